// The control's module registered and hosted by a container window, as an
// operator screen embeds it: it shows a compiled reference chart given to
// it, takes keys, draws only its name in design mode, and is captured as
// a picture.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/draw/targets.h"
#include "platform/registry/registry.h"
#include "platform/ui/control_host.h"
#include "platform/ui/frame.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/testing/ui_testing.h"
#include "platform/ui/window_image.h"
#include "tests/runtime/compiled_chart.h"
#include "tests/runtime_visu/visu_fixture.h"
#include "tests/ui/gui_lsan.h"

namespace visu_hosting_test {

using namespace runtime_test;
using visu_test::RegisterVisuModule;

// The default value of HKCR\CLSID\{TakroVisu}\<sub> (and `name` there);
// nothing when the key or value is missing.
std::optional<std::string> VisuClassValue(const std::string& sub, const char* name = nullptr) {
  const std::string path =
      "CLSID\\" + tk::com::GuidToString(CLSID_TakroVisu) + (sub.empty() ? "" : "\\" + sub);
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  char buffer[1024] = {};
  DWORD size = sizeof buffer - 1;
  const LONG rc = RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::optional<std::string>(buffer) : std::optional<std::string>("");
}

TEST(VisuHosting, RegistersAsAControlAndUnregistersCompletely) {
  ASSERT_TRUE(RegisterVisuModule()) << ::dlerror();
  const std::string module = std::filesystem::absolute(QORVISU_MODULE).lexically_normal().string();
  struct Case {
    const char* sub;
    const char* name;
    std::string value;
  };
  const Case cases[] = {
      {"", nullptr, "TakroVisu Class"},
      {"InprocServer32", nullptr, module},
      {"InprocServer32", "ThreadingModel", "Apartment"},
      {"Programmable", nullptr, ""},
      {"Control", nullptr, ""},
      {"Insertable", nullptr, ""},
      {"ToolboxBitmap32", nullptr, module + ", 101"},
      {"MiscStatus", nullptr, "0"},
      {"MiscStatus\\1", nullptr, "131473"},
      {"TypeLib", nullptr, tk::com::GuidToString(LIBID_qorvisuLib)},
      {"Version", nullptr, "1.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(VisuClassValue(c.sub, c.name), c.value) << c.sub;

  void* lib = ::dlopen(QORVISU_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr);
  auto unreg = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, "DllUnregisterServer"));
  ASSERT_NE(unreg, nullptr);
  EXPECT_EQ(unreg(), S_OK);
  EXPECT_EQ(VisuClassValue(""), std::nullopt);
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyEx(HKEY_CLASSES_ROOT, kProgIdTakroVisu, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_TRUE(RegisterVisuModule());  // for the other tests
  ::dlclose(lib);
}

TEST(VisuHosting, ShowsAChartInItsContainersWindow) {
  if (!tk::ui::testing::ToolkitUp()) GTEST_SKIP() << "no display";
  ASSERT_TRUE(RegisterVisuModule()) << ::dlerror();
  CCompiledChart compiled(*FindReferenceChart("branches"));
  ASSERT_NE(compiled.db, nullptr);
  ComPtr<qor::CTqBlock> block = NewBlock();
  ASSERT_EQ(OpenInstance(block.Get(), compiled.db), S_OK);

  CFrameWnd frame;
  CControlHost host;
  ASSERT_TRUE(frame.Create("operator screen", CRect(0, 0, 520, 460)));
  ASSERT_TRUE(host.Create(&frame, CRect(0, 0, 500, 440), WS_CHILD | WS_VISIBLE, 1));
  frame.ShowWindow(SW_SHOW);
  ASSERT_EQ(host.CreateControl(kProgIdTakroVisu, CRect(10, 10, 490, 430), 7), S_OK);
  auto visu = host.GetControlInterface<ITakroVisu2>(7);
  ASSERT_TRUE(visu);
  ASSERT_EQ(visu->putref_DisplayedBlock(block.Get()), S_OK);
  tk::ui::testing::Pump();

  // Keys reach the control's window: down from the first step.
  const HWND window = host.GetControlWindow(7);
  ASSERT_NE(window, 0u);
  SendMessage(window, WM_KEYDOWN, VK_DOWN, 0);
  LONG type = -1, number = -1, id = -1;
  BSTR name = nullptr, extension = nullptr;
  ASSERT_EQ(visu->GetFocusObjectInfo(&type, &number, &id, &name, &extension), S_OK);
  EXPECT_EQ(type, tqStep);
  SysFreeString(name);
  SysFreeString(extension);
  EXPECT_EQ(visu->ChangeZoom(TqZoomIn), S_OK);
  tk::ui::testing::Pump();

  // The chart is taller than the window: the vertical bar shows the window's
  // part of it, and the wheel moves both.
  CWnd* controlWindow = CWnd::FromHandle(window);
  ASSERT_NE(controlWindow, nullptr);
  SCROLLINFO bar;
  ASSERT_TRUE(controlWindow->GetScrollInfo(SB_VERT, &bar));
  EXPECT_EQ(bar.nMin, 0);
  EXPECT_GT(bar.nMax + 1, static_cast<int>(bar.nPage));
  EXPECT_EQ(bar.nPage, 420u);
  const int before = bar.nPos;
  SendMessage(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(-120))), 0);
  ASSERT_TRUE(controlWindow->GetScrollInfo(SB_VERT, &bar));
  EXPECT_EQ(bar.nPos, before + 3 * ((bar.nMax + 1) / 100));
  SendMessage(window, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
  tk::ui::testing::Pump();

  const std::string dir = std::string(TK_ARTIFACTS_DIR) + "/runtime_visu";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(SaveWindowImage(&host, dir + "/hosted.png"));

  // In the container's design mode only the centred name is drawn.
  host.SetUserMode(FALSE);
  auto drawing = host.GetControlInterface<IControlWindow>(7);
  ASSERT_TRUE(drawing);
  CRecordingDC dc;
  const CRect bounds(0, 0, 480, 420);
  ASSERT_EQ(drawing->Draw(&dc, &bounds), S_OK);
  const std::string log = dc.Dump();
  EXPECT_NE(log.find("Z9 Takro Visualisation"), std::string::npos) << log;
  EXPECT_EQ(log.find("roundrect"), std::string::npos) << log;
  host.SetUserMode(TRUE);

  ASSERT_EQ(visu->putref_DisplayedBlock(nullptr), S_OK);
  visu = nullptr;
  ASSERT_TRUE(host.DestroyControl(7));
  frame.DestroyWindow();
  tk::ui::testing::Pump();
}

}  // namespace visu_hosting_test
