// The condition control's about box as a container reaches it: the real
// control module's class, created by class id in a view's control
// container, shows the about dialog through its site when its AboutBox
// method is called; in a container whose sites offer no dialogs the call
// fails with a reason.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "condition/control2/include/zem_ocx_interfaces.h"
#include "platform/com/errorinfo.h"
#include "platform/registry/registry.h"
#include "platform/registry/store.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/control_host.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window_image.h"
#include "tests/ui/gui_test.h"
#include "views/hosting/ole_control_ex.h"

namespace ctl_dlg_about_box_test {

namespace fs = std::filesystem;
using tk::com::ComPtr;

// Command id that the first test posts to its own window; every other command id goes on to CWnd.
constexpr UINT kProbe = 0x7101;

// Serves the module's version-1 class from the process class table while it lives.
class CServeControl {
 public:
  CServeControl() {
    // The handle is static and never closed, so the module is loaded once and its code stays
    // mapped for every later instance in the process.
    static void* const module = ::dlopen(PELLEGACY_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return;
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(::dlsym(module, "DllGetClassObject"));
    ComPtr<IClassFactory> factory;
    // The factory comes straight from the module's own export. An early return here or above
    // leaves cookie_ at 0, which Serving() reports and SetUp turns into a failed assertion.
    if (get == nullptr || FAILED(get(CLSID_ZemOcx, IClassFactory::iid, factory.PutVoid()))) return;
    CoRegisterClassObject(CLSID_ZemOcx, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
  }
  ~CServeControl() {
    if (cookie_ != 0) CoRevokeClassObject(cookie_);
  }
  // A copy would carry the same cookie, and both destructors would revoke it.
  CServeControl(const CServeControl&) = delete;
  CServeControl& operator=(const CServeControl&) = delete;
  bool Serving() const { return cookie_ != 0; }

 private:
  DWORD cookie_ = 0;
};

// The view's window. A posted probe command looks at the running modal
// dialog, keeps its picture and presses its OK button.
class CProbeWnd : public CWnd {
 public:
  // Runs nested inside the AboutBox call, from the dialog's message loop, so it only stores what
  // it sees and the test checks it after the call has returned.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) != kProbe) return CWnd::OnCommand(wParam, lParam);
    CWnd* dialog = tk::ui::testing::RunningModalDialog();
    auto* items = dynamic_cast<CDialogControls*>(dialog);
    // With nothing to read, the members keep their defaults; the empty caption then fails the
    // test's comparison.
    if (items == nullptr) return TRUE;
    caption = dialog->GetWindowText();
    for (int id : {122, 123, 124, 126, 127, 128}) texts[id] = items->GetDlgItemText(id);
    revisionLabelShown = items->IsDlgItemVisible(129);
    const fs::path folder = fs::path(TK_ARTIFACTS_DIR) / "condition_common";
    fs::create_directories(folder);
    // The picture is taken while the dialog is still up. The OK below is posted, not sent, so it
    // is handled only after this handler has returned.
    saved = SaveWindowImage(dialog, (folder / "about_box.png").string());
    ::PostMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return TRUE;
  }
  std::string caption;
  std::map<int, std::string> texts;
  bool revisionLabelShown = false;
  bool saved = false;
};

class CtlDlgAboutBox : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(serve.Serving());
    // mkdtemp replaces the six X characters in place, so the pattern must be writable, and
    // afterwards it holds the real path.
    std::string pattern = (fs::temp_directory_path() / "ctl_dlg_about-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    setenv("TK_REGISTRY", (dir / "registry.db").c_str(), 1);
    tk::registry::ResetDefaultStore();
    const char* source = std::getenv("TK_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(tk::resources::AppResources().Load('b', {.directories = {(fs::path(source) / "platform/resources/res").string()}}));
    guard = std::make_unique<tk::ui::testing::ModalRunGuard>();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      // The guard was made last in SetUp and goes first here.
      guard.reset();
      // AppResources is shared by the process, so the set loaded in SetUp is replaced. The fixture
      // never creates the "none" folder, and the result of the load is not checked.
      tk::resources::AppResources().Load('a', {.directories = {(dir / "none").string()}});
      tk::registry::ResetDefaultStore();
      unsetenv("TK_REGISTRY");
      fs::remove_all(dir);
    }
    WithFrame::TearDown();
  }
  // The ASSERT macros need a void function. A failure in here ends only this helper; the calling
  // test runs on.
  static void SetText(const char* path, const char* name, const std::string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value counts its terminating null, so "3" is stored as 2 bytes.
    const std::string bytes = text + '\0';
    ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                            static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // Calls the control's AboutBox method by its dispatch id, as a container does.
  static HRESULT CallAboutBox(IDispatch* control, std::string& description) {
    DISPPARAMS none{};
    EXCEPINFO exception{};
    tk::com::Variant result;
    const HRESULT hr = control->Invoke(kDispidAboutBox, GUID_NULL, 0, DISPATCH_METHOD, &none, &result, &exception, nullptr);
    if (exception.bstrDescription != nullptr) description = tk::com::BstrToUtf8(exception.bstrDescription);
    // The caller of Invoke owns the three strings of the exception record; SysFreeString accepts
    // null for those not filled in.
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrHelpFile);
    // Without a description in the exception record, the reason is taken from the thread's error
    // object. The caller must pass an empty string, as any earlier text would skip this step.
    if (description.empty()) {
      ComPtr<IErrorInfo> info;
      BSTR text = nullptr;
      if (GetErrorInfo(0, &info) == S_OK && info && SUCCEEDED(info->GetDescription(&text)) && text != nullptr) {
        description = tk::com::BstrToUtf8(text);
        SysFreeString(text);
      }
    }
    return hr;
  }

  // Constructed before SetUp and destroyed after TearDown, so the class stays registered for the
  // whole test.
  CServeControl serve;
  fs::path dir;
  std::unique_ptr<tk::ui::testing::ModalRunGuard> guard;
};

TEST_F(CtlDlgAboutBox, AControlInAViewShowsTheAboutDialogWithTheRegistryTexts) {
  SetText("SOFTWARE\\Korvath\\Shared Tools\\Z9ZEM", "Corr", "3");
  SetText("SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\UserInfo", "Company", "A & B");
  CProbeWnd view;
  ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 480, 360), WS_CHILD | WS_VISIBLE, 1));
  COleControlContainerEx container(&view);
  CWindowlessControl control;
  ASSERT_TRUE(control.CreateControl(CLSID_ZemOcx, "", WS_VISIBLE, CRect(10, 10, 200, 100), &view, 100));
  const ComPtr<IDispatch> dispatch = control.GetDispatch();
  ASSERT_TRUE(dispatch);

  // The probe must be queued before the call, because AboutBox returns only once the dialog has
  // closed, and it is the probe that closes it.
  ASSERT_TRUE(view.PostMessage(WM_COMMAND, MAKEWPARAM(kProbe, 0), 0));  // handled while the dialog runs
  std::string description;
  EXPECT_EQ(CallAboutBox(dispatch.Get(), description), S_OK) << description;
  EXPECT_EQ(view.caption, "Info");
  EXPECT_EQ(view.texts[122], "Velumar Condition Editor");
  EXPECT_EQ(view.texts[124], "5.0");
  EXPECT_EQ(view.texts[126], "A  B");  // this control drops every "&"
  EXPECT_EQ(view.texts[127], "???");
  // The "Corr" value written at the start of the test.
  EXPECT_EQ(view.texts[128], "3");
  EXPECT_FALSE(view.texts[123].empty());  // the host product line of the layout
  EXPECT_TRUE(view.revisionLabelShown);
  EXPECT_TRUE(view.saved);
  // The control goes before the window that hosts it.
  control.DestroyWindow();
  view.DestroyWindow();
}

TEST_F(CtlDlgAboutBox, AContainerWithoutDialogsMakesAboutBoxFailWithAReason) {
  CControlHost host;
  ASSERT_TRUE(host.Create(&frame, CRect(0, 0, 480, 360), WS_CHILD | WS_VISIBLE, 1));
  ASSERT_EQ(host.CreateControl(CLSID_ZemOcx, CRect(10, 10, 200, 100), 100), S_OK);
  const ComPtr<IDispatch> dispatch = host.GetControlInterface<IDispatch>(100);
  ASSERT_TRUE(dispatch);
  std::string description;
  // No probe is posted here, since the call is expected to return without running a dialog; the
  // check for a running modal dialog below confirms that.
  EXPECT_TRUE(FAILED(CallAboutBox(dispatch.Get(), description)));
  EXPECT_NE(description.find("offers no dialogs"), std::string::npos) << description;
  EXPECT_EQ(tk::ui::testing::RunningModalDialog(), nullptr);
  host.DestroyAllControls();
  host.DestroyWindow();
}

}  // namespace ctl_dlg_about_box_test
