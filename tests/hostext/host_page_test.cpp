// The print-description page as the host reaches it: tkhostext loaded by
// name, its exports called through the C interface, its page placed in the
// host's sheet and asked by window message.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/tkeditor/help_viewer.h"
#include "host/docprint/print_description_page.h"
#include "platform/base/print_description.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/object.h"
#include "platform/draw/targets.h"
#include "platform/ui/app.h"
#include "platform/ui/frame.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/testing/ui_testing.h"
#include "platform/ui/window_table.h"
#include "tests/hostext/hostext_fixture.h"
#include "tests/hostext/page_screenshot.h"
#include "tests/hostext/print_descriptions.h"

namespace {

namespace uit = tk::ui::testing;
using tk::docprint::CPrintDescriptionPage;

using EditTypeFn = int (*)(long, HWND*, int*, BSTR*, long);
using EditObjectFn = int (*)(void*, HWND*, int*, BSTR*, long);

class HostPage : public tk::testing::LoadedHost {
 protected:
  void SetUp() override {
    if (!uit::ToolkitUp()) GTEST_SKIP() << "no display";
    LoadedHost::SetUp();
    void* library = ::dlopen(TK_HOSTEXT_MODULE, RTLD_NOW | RTLD_LOCAL);  // kept loaded, as the host keeps it
    ASSERT_NE(library, nullptr) << ::dlerror();
    editType_ = reinterpret_cast<EditTypeFn>(::dlsym(library, "EditPrintTypeDescription"));
    editObject_ = reinterpret_cast<EditObjectFn>(::dlsym(library, "EditPrintObjectDescription"));
    ASSERT_NE(editType_, nullptr);
    ASSERT_NE(editObject_, nullptr);
  }

  // A page of the block type's description made by the export; 0 when none.
  HWND OpenPage(std::string_view description) const {
    HWND windows[1] = {0};
    int count = 1;
    BSTR text = tk::com::Utf8ToBstr(description);
    const int result = editType_(0, windows, &count, &text, 0);
    SysFreeString(text);
    return result == 1 ? windows[0] : 0;
  }
  static std::string Ask(HWND page, UINT message) {
    const auto* text = reinterpret_cast<const char*>(::SendMessage(page, message, 0, 0));
    return text != nullptr ? text : "";
  }
  // The sheet's OK or Cancel; the library releases the page from the loop.
  static void End(HWND page, int command) {
    ::SendMessage(page, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
    PumpQueue();
    uit::Pump();
  }
  static void PumpQueue() {
    MSG m;
    while (tk::ui::ThreadQueue().Peek(m)) tk::ui::CMessageQueue::Dispatch(m);
  }

  EditTypeFn editType_ = nullptr;
  EditObjectFn editObject_ = nullptr;
};

// A real click of the display's pointer on control `id` of the page `page`.
bool ClickControl(HWND page, int id) {
  RECT r{};
  if (!uit::DialogItemScreenRect(page, id, &r)) return false;
  static void* x11 = ::dlopen("libX11.so.6", RTLD_NOW);
  static void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW);
  if (x11 == nullptr || xtst == nullptr) return false;
  using Open = void* (*)(const char*);
  using Flush = int (*)(void*);
  using Motion = int (*)(void*, int, int, int, unsigned long);
  using Button = int (*)(void*, unsigned, int, unsigned long);
  static void* display = reinterpret_cast<Open>(::dlsym(x11, "XOpenDisplay"))(nullptr);
  auto flush = reinterpret_cast<Flush>(::dlsym(x11, "XFlush"));
  auto motion = reinterpret_cast<Motion>(::dlsym(xtst, "XTestFakeMotionEvent"));
  auto button = reinterpret_cast<Button>(::dlsym(xtst, "XTestFakeButtonEvent"));
  if (display == nullptr || flush == nullptr || motion == nullptr || button == nullptr) return false;
  motion(display, -1, static_cast<int>(r.left) + 6, static_cast<int>(r.top + r.bottom) / 2, 0);
  flush(display);
  uit::PumpUntil([] { return false; }, 100);
  button(display, 1, 1, 0);
  button(display, 1, 0, 0);
  flush(display);
  return true;
}

TEST_F(HostPage, ExportsAnswerAsTheHostExpects) {
  HWND windows[2] = {0, 0};
  int count = 0;
  BSTR text = tk::com::Utf8ToBstr("TKR_51_OD_1_1_1_1_0_1_0_100_-1_0_0_1_1-3;5");
  EXPECT_EQ(editType_(0, windows, &count, &text, 0), -1);  // no count
  EXPECT_EQ(editType_(0, windows, nullptr, &text, 0), -1);
  count = 2;
  windows[0] = 7;
  windows[1] = 9;
  EXPECT_EQ(editObject_(nullptr, windows, &count, &text, 0), -3);  // no free element: the page stays made
  windows[1] = 0;
  ASSERT_EQ(editObject_(nullptr, windows, &count, &text, 0), 1);
  EXPECT_EQ(windows[0], 7u);
  const HWND page = windows[1];
  ASSERT_TRUE(::IsWindow(page));
  EXPECT_EQ(Ask(page, tk::docprint::kMsgGetDescription), "TKR_51_OD_1_1_1_1_0_1_0_100_-1_0_0_1_1-3;5");
  EXPECT_EQ(Ask(page, tk::docprint::kMsgGetSummary), "Overview Detail with cover sheet.");
  End(page, IDCANCEL);
  EXPECT_FALSE(::IsWindow(page));

  // A language the host names without its language file.
  tk::testing::SetHostValue("General\\LangExtensions", "English", "c");
  windows[1] = 0;
  EXPECT_EQ(editType_(0, windows, &count, &text, 0), -2);
  EXPECT_EQ(windows[1], 0u);
  SysFreeString(text);
}

TEST_F(HostPage, DescriptionsPassThroughTheLoadedPageUnchanged) {
  for (const std::string_view description : tk::testing::kPrintDescriptions) {
    SCOPED_TRACE(description);
    const HWND page = OpenPage(description);
    ASSERT_NE(page, 0u);
    EXPECT_EQ(Ask(page, tk::docprint::kMsgGetDescription), description);
    // The editor's reader takes what the page wrote.
    tk::PrintDescription read;
    EXPECT_TRUE(tk::ReadPrintDescription(Ask(page, tk::docprint::kMsgGetDescription), read).Ok());
    End(page, IDOK);
  }
}

// A string in an unknown form or with an unknown part letter: the page
// keeps, and writes, its initial values.
TEST_F(HostPage, UnknownFormsAndLettersKeepTheInitialPage) {
  for (const char* description : {"TKR_51_OX_1_1_1_1_0_1_0_100_-1_0_0_1_1;", "TKR_51_DPX_0_0_0_0_0_0_0_80_80_80_1_1_7",
                                  "TKR_4_OD_1_1_1_1_0_1_0_100_-1_0_0_1_x;"}) {
    SCOPED_TRACE(description);
    const HWND page = OpenPage(description);
    ASSERT_NE(page, 0u);
    EXPECT_EQ(Ask(page, tk::docprint::kMsgGetDescription), tk::testing::kPrintDescriptions[0]);
    End(page, IDCANCEL);
  }
}

// A program that has not started the toolkit: the page cannot be made, so
// the export answers -1 and stores no handle. The child process runs only
// this test and never starts the toolkit.
int EditWithoutTheToolkit() {
  if (AfxToolkitStarted()) return 2;
  void* library = ::dlopen(TK_HOSTEXT_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return 3;
  const auto edit = reinterpret_cast<EditTypeFn>(::dlsym(library, "EditPrintTypeDescription"));
  if (edit == nullptr) return 4;
  HWND windows[2] = {0, 0};
  int count = 2;
  BSTR text = tk::com::Utf8ToBstr("TKR_51_OD_1_1_1_1_0_1_0_100_-1_0_0_1_1-3;5");
  const int result = edit(0, windows, &count, &text, 0);
  SysFreeString(text);
  if (result != -1) return 10 + result;
  return windows[0] == 0 && windows[1] == 0 && !AfxToolkitStarted() ? 0 : 5;
}

using HostWithoutToolkit = tk::testing::LoadedHost;

TEST_F(HostWithoutToolkit, NoPageAndMinusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(EditWithoutTheToolkit()), ::testing::ExitedWithCode(0), "");
}

// The user edits the description in the host's sheet: the extension's page
// shows inside the host's page, a click turns part P on, OK hands the edited
// description back to the host, and the page is released.
TEST_F(HostPage, EditedInTheHostsSheet) {
  CFrameWnd host;
  ASSERT_TRUE(host.Create("Documentation", CRect(0, 0, 640, 560)));
  host.ShowWindow(SW_SHOW);
  CPrintDescriptionPage page("Print description", TK_HOSTEXT_MODULE, CPrintDescriptionPage::Kind::kObject,
                             "TKR_51_OD_1_1_1_1_0_1_0_100_-1_0_0_1_1-3;5");
  CPropertySheet sheet("Documentation settings");
  sheet.AddPage(&page);

  // The user's part, once the sheet runs.
  HWND placed = 0;
  bool clicked = false;
  class CUser : public tk::ui::CMessageWindow {
   public:
    std::function<void()> act;
    LRESULT WindowProc(UINT, WPARAM, LPARAM) override {
      if (act) std::exchange(act, nullptr)();
      return 0;
    }
  } user;
  ASSERT_TRUE(user.CreateHandle());
  user.act = [&] {
    placed = page.PageWindow();
    if (placed == 0) return;
    uit::PumpUntil([&] { return page.IsWindowVisible() != FALSE; }, 2000);
    uit::PumpUntil([] { return false; }, 300);
    clicked = ClickControl(placed, 1147);  // part P
    uit::PumpUntil([&] { return Ask(placed, tk::docprint::kMsgGetDescription).starts_with("TKR_51_ODP_"); },
                   3000);
    uit::PumpUntil([] { return false; }, 300);  // let the page repaint
    tk::testing::Screenshot(sheet, "host_print_description_sheet");
    ::PostMessage(sheet.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
  ::PostMessage(user.Handle(), WM_USER, 0, 0);
  {
    uit::ModalRunGuard guard;
    EXPECT_EQ(sheet.DoModal(&host), IDOK);
  }
  EXPECT_EQ(page.Error(), "");
  ASSERT_NE(placed, 0u);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(page.Description(), "TKR_51_ODP_1_1_1_1_0_1_0_100_-1_0_0_1_1-3;5");
  EXPECT_EQ(page.Summary(), "Overview Detail Permanent instructions with cover sheet.");
  PumpQueue();
  uit::Pump();
  EXPECT_FALSE(::IsWindow(placed));  // released with the sheet
  // The editor's print manager reads the description the host keeps.
  tk::PrintDescription read;
  ASSERT_TRUE(tk::ReadPrintDescription(page.Description(), read).Ok());
  EXPECT_EQ(read.letters, "ODP");
  EXPECT_EQ(read.text, "1-3;5");
  host.DestroyWindow();
  uit::Pump();
}

std::vector<std::string> g_helpShown;

class CHelpViewerDouble : public tk::com::ComObject<IHelpViewer> {
 public:
  HRESULT ShowTopic(BSTR topic) override {
    g_helpShown.push_back(tk::com::BstrToUtf8(topic));
    return S_OK;
  }
  HRESULT ShowContext(BSTR file, DWORD context) override {
    g_helpShown.push_back(tk::com::BstrToUtf8(file) + "#" + std::to_string(context));
    return S_OK;
  }
};

// The page's help button asks the help viewer, made by its class id, for
// the page's help context in the language's help file.
TEST_F(HostPage, HelpButtonAsksTheHelpViewer) {
  CLSID clsid{};
  ASSERT_EQ(S_OK, tk::com::ClsidFromString(kHelpViewerClsid, &clsid));
  tk::com::ComPtr<IClassFactory> factory;
  ASSERT_EQ(S_OK, tk::com::CreateClassFactory(&tk::com::CreateComObjectFor<CHelpViewerDouble>, &factory));
  DWORD cookie = 0;
  ASSERT_EQ(S_OK,
            CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie));
  HWND windows[1] = {0};
  int count = 1;
  BSTR text = tk::com::Utf8ToBstr("");
  ASSERT_EQ(editType_(0, windows, &count, &text, 0), 1);
  SysFreeString(text);
  ::SendMessage(windows[0], WM_COMMAND, MAKEWPARAM(9, BN_CLICKED), 0);
  CoRevokeClassObject(cookie);
  End(windows[0], IDCANCEL);
  EXPECT_EQ(g_helpShown, std::vector<std::string>{(Host() / "Z9TKR" / "tkhelpb.hlp").string() + "#131260"});
}

TEST_F(HostPage, AHostPageWithoutTheExtensionSaysWhy) {
  CFrameWnd host;
  ASSERT_TRUE(host.Create("Documentation", CRect(0, 0, 640, 560)));
  const struct {
    const char* path;
    const char* error;
  } cases[] = {
      {"/nonexistent/tkhostext.so", "cannot be loaded"},
      {"tkhostext.so", "is not absolute"},  // never looked for in the working folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    CPrintDescriptionPage page("Print description", c.path, CPrintDescriptionPage::Kind::kType,
                               "TKR_51_O_1_1_1_1_0_1_0_100_-1_0_0_0_");
    CPropertySheet sheet("Documentation settings");
    sheet.AddPage(&page);
    class CUser : public tk::ui::CMessageWindow {
     public:
      explicit CUser(CPropertySheet& sheet) : sheet_(sheet) {}
      LRESULT WindowProc(UINT, WPARAM, LPARAM) override {
        ::PostMessage(sheet_.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return 0;
      }

     private:
      CPropertySheet& sheet_;
    } user(sheet);
    ASSERT_TRUE(user.CreateHandle());
    ::PostMessage(user.Handle(), WM_USER, 0, 0);
    {
      uit::ModalRunGuard guard;
      EXPECT_EQ(sheet.DoModal(&host), IDOK);
    }
    EXPECT_NE(page.Error().find(c.error), std::string::npos) << page.Error();
    EXPECT_EQ(page.PageWindow(), 0u);
    EXPECT_EQ(page.Description(), "TKR_51_O_1_1_1_1_0_1_0_100_-1_0_0_0_");  // kept
  }
  host.DestroyWindow();
  uit::Pump();
}

}  // namespace
