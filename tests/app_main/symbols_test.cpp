// The symbol lookup, the host's verbs and the scripted instance data block
// in the running editor as a user and the host reach them: the context
// menu's "Symbole zuordnen" on an action line lists its operand in the
// host's operand dialog; the host's "edit" with a cross-reference place
// shows that place; "Tq_INSERT_ACTION" adds an action line and
// "Tq_GENERATE_DB" makes the instance data block.
// Pictures <build>/artifacts/editor_symbols_*.png.
#include <X11/keysym.h>

#include "host/objbase/aut.h"
#include "tests/app_main/editor_screen.h"

namespace frames_test {

// The host's folder, where the log of the scripted commands goes.
void SetHostFolder(const std::string& registry, const std::string& folder) {
  auto store = tk::registry::Store::Open(registry);
  ASSERT_TRUE(store);
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, store->CreateKeyEx(HKEY_LOCAL_MACHINE, CTqApp::kHostPathsKey, 0, nullptr, 0,
                                              KEY_ALL_ACCESS, nullptr, &key, nullptr));
  store->SetValueEx(key, "Ovrin_Dir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                    static_cast<DWORD>(folder.size() + 1));
  store->CloseKey(key);
}

TEST_F(FramesTest, TheSymbolCommandListsTheOperandsOfTheSelectedLine) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  const XWindowAttributes at = screen.Attributes(main);
  // S2's action line "N A0.1".
  const int lineX = at.x + 627, lineY = at.y + 452;
  const bool clicked = screen.Click(lineX, lineY);
  Settle();
  screen.Click(lineX, lineY, 3);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("symbols_menu")));
  screen.Key(XK_y);
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("symbols_dialog")));
  screen.Key(XK_Return);
  Settle();
  screen.Key(XK_Escape);
  Settle();
  screen.Close(main);
  const Result r = Collect(editor);
  EXPECT_EQ(0, r.code) << r.err;
  if (!clicked) GTEST_SKIP() << "the display server takes no input from a test";
  EXPECT_EQ(r.err.find("not built"), std::string::npos) << r.err;
}

TEST_F(FramesTest, TheHostsEditVerbShowsTheCrossReferencePlace) {
  if (display_.empty()) GTEST_SKIP() << "no display";
  ASSERT_NO_FATAL_FAILURE(SetHostFolder(dir_ + "/registry.db", dir_));
  Screen screen(display_);
  Child editor;
  Window main = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLinear(screen, editor, main));
  // The editor's boxes on the way are answered.
  auto edit = [&](const std::string& options, const std::string& stem) {
    const Result r = OvrinAnsweringBoxes(screen, {"editor", "edit", "FB1", "--options", options}, stem);
    EXPECT_EQ(0, r.code) << options << ": " << r.err;
    Settle();
  };
  // The condition of transition 3, then the actions of step 2.
  edit("XREF 20 3 1 0 0", "symbols_xref_t3");
  EXPECT_TRUE(screen.Save(Artifact("symbols_xref_t3")));
  edit("XREF 10 2 1 4294967295 4294967295", "symbols_xref_s2");
  EXPECT_TRUE(screen.Save(Artifact("symbols_xref_s2")));
  // Too few numbers: reported (into the trace), nothing shown.
  edit("XREF 10 2", "symbols_xref_short");
  // A scripted action line in S3.
  edit("Tq_INSERT_ACTION S3 N M1.0", "symbols_insert_action");
  EXPECT_TRUE(screen.Save(Artifact("symbols_action_inserted")));
  // The scripted instance data block: made, the document closed.
  edit("Tq_GENERATE_DB 7", "symbols_generate_db");
  Settle();
  EXPECT_TRUE(screen.Save(Artifact("symbols_generated")));
  const Result shown = Ovrin({"show", "DB7"}, "symbols_show_db7");
  screen.Close(main);
  const Result r = Collect(editor);
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_EQ(r.err.find("not built"), std::string::npos) << r.err;
  EXPECT_EQ(0, shown.code) << shown.err;
  std::ifstream log(dir_ + "/Z9tmp/TqPym.log");
  const std::string logged((std::istreambuf_iterator<char>(log)), {});
  EXPECT_EQ("", logged);
}

}  // namespace frames_test
