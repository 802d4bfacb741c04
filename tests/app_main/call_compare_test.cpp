// The block call comparison and the jump back to the operator screens in
// the running editor. A call of FC2 whose interface changed after the call
// was written (IN2 gave way to IN3): the selection's context menu compares
// it, the dialog shows the old call beside the new one, the old IN2 value
// dragged onto IN3, OK replaces the call (its texts no longer red), undo
// brings the old one back. A block the host opens into the
// status display gets the menu item of the operator screens, which jumps
// to a stand-in operator-screen system listening on a socket of the case;
// the editor closes after the jump. Pictures
// <build>/artifacts/editor_call_compare_*.png.
#include <X11/keysym.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/store.h"
#include "tests/app_main/editor_screen.h"
#include "tests/support/operator_screens.h"

namespace frames_test {

namespace {

std::string Hex(const std::string& text) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text + std::string(1, '\0')) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace

class CallCompareTest : public FramesTest {
 protected:
  // A new editor, the host's "edit" with the arguments, the main window
  // with the focus (0 when it does not show).
  Window Open(Screen& screen, Child& editor, const std::vector<std::string>& arguments) {
    editor = StartEditor("editor1");
    std::vector<std::string> args{"editor", "edit"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // The editor's messages on the way (the block changed since it was
    // made) are boxes the user answers.
    const Result edit = OvrinAnsweringBoxes(screen, args, "edit");
    EXPECT_EQ(0, edit.code) << edit.err;
    const Window main = WaitForWindow(screen, "Z9-TAKRO");
    Settle();
    if (main) screen.Focus(main);
    Settle();
    return main;
  }
  void SetInterface(const std::string& declaration) {
    const Result r = Ovrin({"set", "FC2", std::to_string(0x120006B), "binary", Hex(declaration)});
    ASSERT_EQ(0, r.code) << r.err;
  }
};

TEST_F(CallCompareTest, ACallOfAChangedInterfaceIsComparedAndReplaced) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  // S2 calls FC2 (IN1, IN2) instead of its action; then FC2 takes IN3 in
  // the place of IN2.
  ASSERT_NO_FATAL_FAILURE(ImportLinear([&](std::string& text) {
    ASSERT_EQ(0, Ovrin({"create", "fc", "2"}).code);
    ASSERT_NO_FATAL_FAILURE(SetInterface("VAR_INPUT IN1 : BOOL; IN2 : BOOL; END_VAR\n"));
    const size_t at = text.find("A0.1   (N)");
    ASSERT_NE(std::string::npos, at);
    text.replace(at, std::string("A0.1   (N)").size(), "(FC2) (SYM_CALL   IN1 := M1.0   IN2 := M1.1)");
  }));
  ASSERT_NO_FATAL_FAILURE(SetInterface("VAR_INPUT IN1 : BOOL; IN3 : BOOL; END_VAR\n"));
  ASSERT_EQ(0, Ovrin({"set", "Linear", "4104", "long", "3"}).code);
  Child editor;
  const Window main = Open(screen, editor, {"Linear"});
  ASSERT_NE(0u, main);
  const XWindowAttributes at = screen.Attributes(main);
  EXPECT_TRUE(screen.Save(Artifact("call_compare_chart")));

  // S2's call, its context menu, "Bausteinaufruf abgleichen" (key b).
  const int callX = at.x + 627, callY = at.y + 452;
  // The call's texts are red while its parameters do not fit FC2.
  auto red = [&] { return screen.CountColour(0xFF0000, at.x + 520, at.y + 430, 400, 120); };
  const int redBefore = red();
  const bool clicked = screen.Click(callX, callY);
  Settle();
  screen.Click(callX, callY, 3);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("call_compare_menu")));
  screen.Key(XK_b);
  const Window dialog = WaitForWindow(screen, "Bausteinaufruf abgleichen");
  bool closedByOk = false;
  int redReplaced = -1, redUndone = -1;
  if (dialog) {
    Settle();
    screen.Focus(dialog);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("call_compare_dialog")));
    const XWindowAttributes box = screen.Attributes(dialog);
    // Rows of 19 pixels from 48 below the dialog's top; the old pane's
    // values about 140 pixels from its left, the new pane's 470.
    auto rowY = [&](int r) { return box.y + 48 + r * 19; };
    // IN2's value dragged from the old call onto IN3 of the new one.
    screen.DragAndDrop(box.x + 140, rowY(2), box.x + 470, rowY(2), 0,
                       [&] { EXPECT_TRUE(screen.Save(Artifact("call_compare_dragging"))); });
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("call_compare_pasted")));
    // OK.
    screen.Click(box.x + box.width - 187, box.y + box.height - 27);
    Settle();
    closedByOk = screen.FindTopLevel("Bausteinaufruf abgleichen") == 0;
    if (!closedByOk) screen.Key(XK_Escape);
    Settle();
    screen.Focus(main);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("call_compare_replaced")));
    redReplaced = red();
    screen.KeyWith(XK_Control_L, XK_z);
    Settle();
    EXPECT_TRUE(screen.Save(Artifact("call_compare_undone")));
    redUndone = red();
  } else {
    // The menu goes before the window can close.
    screen.Key(XK_Escape);
    Settle();
  }
  CloseEditor(screen, main, editor);
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  ASSERT_NE(0u, dialog) << "the context menu opened no comparison";
  EXPECT_TRUE(closedByOk) << "OK left the dialog open";
  EXPECT_GT(redBefore, 0) << "the old call is not marked";
  EXPECT_EQ(0, redReplaced) << "the new call still does not fit";
  EXPECT_GT(redUndone, 0) << "undo did not bring the old call back";
}

TEST_F(CallCompareTest, TheHostsStatusDisplayOffersTheJumpToTheOperatorScreens) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  ASSERT_TRUE(screen.ok());
  Result started;
  std::unique_ptr<Controller> controller;
  ASSERT_NO_FATAL_FAILURE(StartLinearController(started, controller));
  // The block of the format whose front gives operand addresses.
  ASSERT_EQ(0, Ovrin({"set", "FB1", "4104", "long", "3"}).code);
  // The operator-screen installation with our coupling library, and the
  // operator screens listening.
  const std::string install = dir_ + "/nuvex";
  std::filesystem::create_directories(install + "/bin");
  std::filesystem::copy_file(VISKEL_MODULE, install + "/bin/viskel.so");
  tk::registry::ResetDefaultStore();
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\NUVEX\\Setup", 0, nullptr,
                                          0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegSetValueEx(key, "Inst_Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(install.c_str()),
                static_cast<DWORD>(install.size() + 1));
  RegCloseKey(key);
  tk::registry::ResetDefaultStore();
  const std::string socket = dir_ + "/pdl.sock";
  tk::testing::OperatorScreens screens(socket);
  ASSERT_TRUE(screens.ok());
  ::setenv("TK_NUVEX_SOCKET", socket.c_str(), 1);

  Child editor;
  const Window main = Open(screen, editor, {"FB1", "--open-mode", "1", "--flags", "3"});
  ASSERT_NE(0u, main);
  const XWindowAttributes at = screen.Attributes(main);
  // S2's action line "N A0.1", then the edit menu.
  screen.Click(at.x + 627, at.y + 452);
  Settle();
  const bool keyed = screen.KeyWith(XK_Alt_L, XK_b);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("call_compare_hmi_menu")));
  screen.Key(XK_b);
  bool closed = false;
  for (int i = 0; i < 100 && !closed; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    closed = screen.FindTopLevel("Z9-TAKRO") == 0;
  }
  const std::vector<std::string> requests = screens.Requests();
  if (!closed) {
    EXPECT_TRUE(screen.Save(Artifact("call_compare_hmi_left")));
    screen.Key(XK_Escape);
    Settle();
    CloseEditor(screen, main, editor);
  } else {
    Collect(editor);
  }
  ::unsetenv("TK_NUVEX_SOCKET");
  if (!keyed) GTEST_SKIP() << "the display server takes no input from a test";
  ASSERT_EQ(1u, requests.size()) << "no jump reached the operator screens";
  // The simulator in slot 2 of rack 0 (slot PLC, address 3); A0.1.
  EXPECT_EQ(0u, requests[0].rfind("PDL 3 030000000000 0 0 2 2 ", 0)) << requests[0];
  EXPECT_TRUE(closed) << "the editor stayed open after the jump";
}

}  // namespace frames_test
