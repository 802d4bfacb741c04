// Menus, accelerator tables, toolbars and dialogs made from the language
// resources.
#include <gtest/gtest.h>

#include <stdlib.h>


#include <filesystem>
#include <fstream>

#include "platform/draw/targets.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/bars.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "tests/ui/gui_test.h"

namespace {

namespace fs = std::filesystem;

const char* const kFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<resources language="a">
  <strings>
    <string id="32968">Zoom auf Seite
Seite</string>
    <string id="32969">Ganze Kette</string>
  </strings>
  <menus>
    <menu id="128">
      <popup text="&amp;Datei"><item id="57600" text="&amp;Neu&#9;Strg+N"/><separator/><item id="57665" text="&amp;Beenden"/></popup>
      <popup text="&amp;Bearbeiten"><item id="57637" text="&amp;Einf&#252;gen" grayed="1"/></popup>
    </menu>
    <menu id="164">
      <popup text="Auswahl">
        <item id="57634" text="&amp;Kopieren"/>
        <popup text="Mehr"><item id="100" text="Tief" checked="1"/></popup>
      </popup>
    </menu>
  </menus>
  <accelerators>
    <table id="128"><accel key="F7" cmd="32800"/><accel key="N" modifiers="ctrl" cmd="57600"/></table>
  </accelerators>
  <toolbars>
    <toolbar id="186" bitmap="tb186.png" cx="4" cy="3">
      <button id="32968"/><separator/><button id="32969" image="2"/><button id="32970" image="7"/>
    </toolbar>
  </toolbars>
  <dialogs>
    <dialog id="1289" caption="Symbolleisten" cx="160" cy="80">
      <control kind="checkbox" id="1000" x="8" y="8" cx="100" cy="10" text="Kette"/>
      <control kind="edit" id="1001" x="8" y="24" cx="100" cy="12" style="ES_READONLY"/>
      <control kind="combobox" id="1002" x="8" y="40" cx="60" cy="50" style="CBS_DROPDOWNLIST | WS_DISABLED">
        <item>50 %</item><item>100 %</item>
      </control>
      <control kind="button" id="1" x="100" y="60" cx="50" cy="14" text="OK"/>
    </dialog>
  </dialogs>
</resources>
)";

class ResourceWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GuiUp()) GTEST_SKIP() << "no display";
    std::string pattern = (fs::temp_directory_path() / "tk_uires_XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    std::ofstream(root_ / "tkresa.xml", std::ios::binary) << kFile;
    // A row of three 4 x 3 images: red, green, blue.
    CImageDC strip(12, 3);
    const COLORREF colours[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    for (int i = 0; i < 3; ++i) {
      const CRect part(i * 4, 0, i * 4 + 4, 3);
      strip.FillSolidRect(&part, colours[i]);
    }
    ASSERT_TRUE(strip.WritePng((root_ / "tb186.png").string()));
    ASSERT_TRUE(tk::resources::AppResources().Load('a', {.directories = {root_.string()}}));
    ASSERT_TRUE(frame.Create("res", CRect(0, 0, 500, 400)));
    frame.ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    tk::resources::AppResources().Load('a', {.directories = {(root_ / "none").string()}});
    if (!root_.empty()) fs::remove_all(root_);
  }
  fs::path root_;
  CFrameWnd frame;
};

TEST_F(ResourceWindows, MenusFromMenuResources) {
  ASSERT_TRUE(frame.LoadMenuBar(128));
  const std::vector<std::string> titles = tk::ui::testing::MenuBarTitles(frame);
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[1], "&Bearbeiten");
  EXPECT_EQ(tk::ui::testing::MenuItems(frame, 0).size(), 3u);
  ASSERT_FALSE(tk::ui::testing::MenuItems(frame, 1).empty());
  EXPECT_FALSE(tk::ui::testing::MenuItems(frame, 1)[0].enabled);
  EXPECT_FALSE(frame.LoadMenuBar(999));

  CMenu popup;
  ASSERT_TRUE(popup.LoadPopupMenu(164));
  EXPECT_EQ(popup.GetMenuItemCount(), 2);
  EXPECT_EQ(popup.GetMenuItemID(0), 57634u);
  EXPECT_EQ(popup.GetMenuItemID(1), static_cast<UINT>(-1));  // a popup
  EXPECT_EQ(popup.GetMenuString(57634), "&Kopieren");
  EXPECT_EQ(popup.GetMenuString(100), "Tief");  // found inside the popup
  EXPECT_EQ(popup.CheckMenuItem(100, MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(popup.GetMenuString(4711), "");

  // Choosing an item sends its command id, also for ids beyond the toolkit's own range.
  struct Commands : CFrameWnd {
    Commands() {
      MapCommand(57600, [this] { seen.push_back(57600); });
      MapCommand(57665, [this] { seen.push_back(57665); });
    }
    std::vector<UINT> seen;
  } cmds;
  ASSERT_TRUE(cmds.Create("cmds"));
  ASSERT_TRUE(cmds.LoadMenuBar(128));
  for (int pos : {2, 0}) ASSERT_TRUE(tk::ui::testing::ChooseMenuItem(cmds, 0, pos));
  EXPECT_EQ(cmds.seen, (std::vector<UINT>{57665, 57600}));
  cmds.DestroyWindow();

  // German key names reach the toolkit in its own names: "Strg+N" is Ctrl+N,
  // not N alone, and "Entf" is not dropped.
  CMenu keys;
  const std::pair<const char*, const char*> kLabels[] = {
      {"&Neu\tStrg+N", "&Neu\tCtrl+N"},
      {"&Löschen\tEntf", "&Löschen\tDel"},
      {"&Fenster\tStrg+Umschalt+F6", "&Fenster\tCtrl+Shift+F6"},
      {"&Hilfe\tUmschalt+F1", "&Hilfe\tShift+F1"},
      {"&Plus\tStrg++", "&Plus\tCtrl++"},
      {"Ohne", "Ohne"}};
  UINT id = 40000;
  for (const auto& [given, shown] : kLabels) {
    ASSERT_TRUE(keys.AppendMenu(MF_STRING, id, given));
    EXPECT_EQ(keys.GetMenuString(id), shown) << given;
    ++id;
  }

  CMenu none;
  EXPECT_FALSE(none.LoadPopupMenu(164, 1));  // the resource has one popup
  EXPECT_FALSE(none.LoadPopupMenu(999));
}

TEST_F(ResourceWindows, AcceleratorsFromTheirResource) {
  ASSERT_TRUE(frame.LoadAccelTable(128));
  const HACCEL table = frame.GetAccelTable();
  ASSERT_EQ(CopyAcceleratorTable(table, nullptr, 0), 2);
  EXPECT_EQ(tk::ui::MatchAccelerator(table, WM_KEYDOWN, 0x76, false, false, false), 32800);
  EXPECT_EQ(tk::ui::MatchAccelerator(table, WM_KEYDOWN, 'N', false, true, false), 57600);
  EXPECT_EQ(tk::ui::MatchAccelerator(table, WM_KEYDOWN, 'N', false, false, false), 0);
  EXPECT_FALSE(frame.LoadAccelTable(999u));
  EXPECT_EQ(frame.GetAccelTable(), table);  // a missing resource leaves the table
  EXPECT_EQ(LoadAccelerators(999), 0u);
}

TEST_F(ResourceWindows, ToolBarButtonsImagesAndTips) {
  CToolBar tb;
  ASSERT_TRUE(tb.Create(&frame, "Ansicht", AFX_IDW_TOOLBAR));
  ASSERT_TRUE(tb.LoadToolBar(186));
  ASSERT_EQ(tb.GetCount(), 4);
  EXPECT_EQ(tb.GetItemID(0), 32968u);
  EXPECT_EQ(tb.GetItemID(1), ID_SEPARATOR);
  EXPECT_EQ(tk::ui::testing::ToolTip(tb, 32968), "Seite");        // after the line break
  EXPECT_EQ(tk::ui::testing::ToolTip(tb, 32969), "Ganze Kette");  // the whole text
  // Each button shows its image of the row; an image past the row keeps the plain one.
  const struct {
    UINT id;
    COLORREF color;
  } cases[] = {{32968, RGB(255, 0, 0)}, {32969, RGB(0, 0, 255)}};
  for (const auto& c : cases) {
    const tk::ui::testing::Image img = tk::ui::testing::ToolImage(tb, c.id);
    ASSERT_EQ(img.width, 4) << c.id;
    EXPECT_EQ(img.At(1, 1), c.color) << c.id;
  }
  EXPECT_NE(tk::ui::testing::ToolImage(tb, 32970).width, 4);
  EXPECT_TRUE(tb.SetButtonImage(32970, 1));
  EXPECT_EQ(tk::ui::testing::ToolImage(tb, 32970).At(1, 1), RGB(0, 255, 0));
  EXPECT_FALSE(tb.SetButtonImage(32970, 3));
  EXPECT_FALSE(tb.SetButtonImage(4711, 0));
  EXPECT_FALSE(tb.LoadToolBar(999));

  // Without its bitmap file the bar still gets its buttons.
  fs::remove(root_ / "tb186.png");
  CToolBar plain;
  ASSERT_TRUE(plain.Create(&frame, "Ohne Bild", AFX_IDW_TOOLBAR + 1));
  ASSERT_TRUE(plain.LoadToolBar(186));
  EXPECT_EQ(plain.GetCount(), 4);
  EXPECT_FALSE(plain.SetButtonImage(32968, 0));
}

TEST_F(ResourceWindows, DialogFromItsLayout) {
  CDialog dlg(1289u);
  ASSERT_TRUE(dlg.CreateModeless(&frame));
  EXPECT_EQ(dlg.GetWindowText(), "Symbolleisten");
  EXPECT_EQ(tk::ui::testing::ClientSize(dlg), tk::ui::testing::DialogUnitsToPixels(dlg, CSize(160, 80)));

  tk::ui::testing::DialogItemInfo item;
  ASSERT_TRUE(tk::ui::testing::DialogItem(dlg, 1000, item));
  EXPECT_EQ(item.kind, "check");
  const CSize at = tk::ui::testing::DialogUnitsToPixels(dlg, CSize(8, 8));
  EXPECT_EQ(item.position, CPoint(at.cx, at.cy));
  EXPECT_EQ(dlg.GetDlgItemText(1000), "Kette");
  ASSERT_TRUE(tk::ui::testing::DialogItem(dlg, 1001, item));
  EXPECT_EQ(item.kind, "edit");
  EXPECT_FALSE(item.editable);
  ASSERT_TRUE(tk::ui::testing::DialogItem(dlg, 1002, item));
  EXPECT_EQ(item.kind, "list");  // a drop-down list
  EXPECT_EQ(item.count, 2);
  EXPECT_FALSE(item.enabled);
  EXPECT_TRUE(tk::ui::testing::DialogItem(dlg, IDOK, item));
  // A control marked in a bold copy of the dialog's font, and back.
  EXPECT_FALSE(dlg.IsDlgItemBold(1000));
  dlg.SetDlgItemBold(1000, true);
  EXPECT_TRUE(dlg.IsDlgItemBold(1000));
  EXPECT_FALSE(dlg.IsDlgItemBold(1001));
  dlg.SetDlgItemBold(1000, false);
  EXPECT_FALSE(dlg.IsDlgItemBold(1000));
  dlg.SetDlgItemBold(4711, true);
  EXPECT_FALSE(dlg.IsDlgItemBold(4711));
  dlg.DestroyWindow();

  CDialog missing(4711u);
  EXPECT_EQ(missing.DoModal(&frame), -1);

  CPropertyPage page(1289u);
  EXPECT_EQ(page.GetCaption(), "Symbolleisten");
}

}  // namespace
