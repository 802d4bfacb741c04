// The recent-file list and its place on the frame's file menu.
#include <gtest/gtest.h>


#include "platform/ui/frame.h"
#include "platform/ui/recent_files.h"
#include "tests/ui/gui_test.h"

namespace {

TEST(RecentFiles, AddMovesUpAndDropsTheOldest) {
  CRecentFileList list(3);
  for (const char* p : {"/a", "/b", "/c", "/b", "", "/d"}) list.Add(p);
  EXPECT_EQ(list.GetEntries(), (std::vector<std::string>{"/d", "/b", "/c"}));
  list.Remove(1);
  list.Remove(7);
  EXPECT_EQ(list.GetEntries(), (std::vector<std::string>{"/d", "/c"}));
  list.SetEntries({"/x", "", "/y", "/x", "/z", "/w"});
  EXPECT_EQ(list.GetEntries(), (std::vector<std::string>{"/x", "/y", "/z"}));
  EXPECT_EQ(CRecentFileList(0).GetMaxSize(), 1);
  EXPECT_EQ(CRecentFileList(99).GetMaxSize(), 16);
}

TEST(RecentFiles, MenuTextsAreNumberedAndShortened) {
  CRecentFileList list(16);
  for (int i = 12; i >= 1; --i) list.Add("/p/f" + std::to_string(i));
  EXPECT_EQ(list.GetMenuText(0), "&1 /p/f1");
  EXPECT_EQ(list.GetMenuText(9), "1&0 /p/f10");
  EXPECT_EQ(list.GetMenuText(10), "11 /p/f11");
  EXPECT_EQ(list.GetMenuText(12), "");
  list.Add("/home/anna/R&D/plan.tkb");
  EXPECT_EQ(list.GetMenuText(0), "&1 /home/anna/R&&D/plan.tkb");

  const struct {
    const char* path;
    std::size_t max;
    const char* shown;
  } cases[] = {
      {"/home/user/projects/z9/anlage/block.tkb", 100, "/home/user/projects/z9/anlage/block.tkb"},
      {"/home/user/projects/z9/anlage/block.tkb", 30, "/home/.../z9/anlage/block.tkb"},
      {"/home/user/projects/z9/anlage/block.tkb", 20, "/home/.../block.tkb"},
      {"/home/user/projects/z9/anlage/block.tkb", 10, ".../block.tkb"},  // the name is never cut
      {"projekte/z9/anlage/block.tkb", 22, "projekte/.../block.tkb"},
      {"/nur-ein-ordner/block.tkb", 5, "/nur-ein-ordner/block.tkb"},
      {"/bl\xC3\xB6" "cke/a/b/c/d/\xC3\xA4.tkb", 19, "/bl\xC3\xB6" "cke/.../d/\xC3\xA4.tkb"},  // characters, not bytes
  };
  for (const auto& c : cases) EXPECT_EQ(tk::ui::AbbreviatePath(c.path, c.max), c.shown) << c.path << " " << c.max;
}

TEST(RecentFiles, FileMenuShowsTheListAndSendsItsCommands) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  struct Frame : CFrameWnd {
    Frame() { MapCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](UINT id) { chosen.push_back(id); }); }
    std::vector<UINT> chosen;
  } frame;
  ASSERT_TRUE(frame.Create("mru"));
  auto file = std::make_unique<CMenu>();
  file->AppendMenu(MF_STRING, 57601, "&Öffnen");
  file->AppendMenu(MF_SEPARATOR);
  file->AppendMenu(MF_STRING, ID_FILE_MRU_FILE1, "Zuletzt geöffnete Datei");
  file->AppendMenu(MF_SEPARATOR);
  file->AppendMenu(MF_STRING, 57665, "&Beenden");
  std::vector<std::pair<std::string, std::unique_ptr<CMenu>>> bar;
  bar.emplace_back("&Datei", std::move(file));
  frame.SetMenuBar(std::move(bar));
  auto labels = [&frame] {
    std::vector<std::string> out;
    for (const auto& item : tk::ui::testing::MenuItems(frame, 0)) out.push_back(item.label);
    return out;
  };

  CRecentFileList list(4);
  list.SetEntries({"/a/eins.tkb", "/a/zwei.tkb"});
  frame.SetRecentFileList(&list);
  EXPECT_EQ(labels(), (std::vector<std::string>{"&Öffnen", "-", "&1 /a/eins.tkb", "&2 /a/zwei.tkb", "-", "&Beenden"}));

  list.Add("/a/drei.tkb");
  frame.RefreshRecentFileMenu();
  EXPECT_EQ(labels()[2], "&1 /a/drei.tkb");
  EXPECT_EQ(labels().size(), 7u);
  ASSERT_TRUE(tk::ui::testing::ChooseMenuItem(frame, 0, 4));  // the third entry
  EXPECT_EQ(frame.chosen, (std::vector<UINT>{ID_FILE_MRU_FILE1 + 2}));

  list.SetEntries({});
  frame.RefreshRecentFileMenu();
  EXPECT_EQ(labels(), (std::vector<std::string>{"&Öffnen", "-", "Zuletzt geöffnete Datei", "-", "&Beenden"}));
  EXPECT_FALSE(tk::ui::testing::MenuItems(frame, 0).at(2).enabled);
  frame.SetRecentFileList(nullptr);
  frame.DestroyWindow();
}

}  // namespace
