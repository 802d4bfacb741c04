// Menus, accelerator tables, toolbars and dialogs made from the language
// resources.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <wx/aui/auibar.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>

#include "platform/resources/language_resources.h"
#include "platform/ui/bars.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "tests/ui/wx_test.h"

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
    if (!WxUp()) GTEST_SKIP() << "no display";
    std::string pattern = (fs::temp_directory_path() / "tk_uires_XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    std::ofstream(root_ / "tkresa.xml", std::ios::binary) << kFile;
    // A row of three 4 x 3 images: red, green, blue.
    wxImage strip(12, 3);
    const unsigned char colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int x = 0; x < 12; ++x)
      for (int y = 0; y < 3; ++y) strip.SetRGB(x, y, colours[x / 4][0], colours[x / 4][1], colours[x / 4][2]);
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    ASSERT_TRUE(strip.SaveFile(wxString::FromUTF8((root_ / "tb186.png").string()), wxBITMAP_TYPE_PNG));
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
  wxMenuBar* bar = static_cast<wxFrame*>(frame.GetWxWindow())->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetMenuCount(), 2u);
  EXPECT_EQ(bar->GetMenuLabel(1).utf8_string(), "&Bearbeiten");
  EXPECT_EQ(bar->GetMenu(0)->GetMenuItemCount(), 3u);
  EXPECT_FALSE(bar->GetMenu(1)->FindItemByPosition(0)->IsEnabled());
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
  wxMenu* file = static_cast<wxFrame*>(cmds.GetWxWindow())->GetMenuBar()->GetMenu(0);
  for (size_t pos : {size_t{2}, size_t{0}}) {
    wxCommandEvent chosen(wxEVT_MENU, file->FindItemByPosition(pos)->GetId());
    cmds.GetWxWindow()->GetEventHandler()->ProcessEvent(chosen);
  }
  EXPECT_EQ(cmds.seen, (std::vector<UINT>{57665, 57600}));
  cmds.DestroyWindow();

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
  auto* aui = static_cast<wxAuiToolBar*>(tb.GetWxWindow());
  EXPECT_EQ(aui->GetToolShortHelp(32968).utf8_string(), "Seite");        // after the line break
  EXPECT_EQ(aui->GetToolShortHelp(32969).utf8_string(), "Ganze Kette");  // the whole text
  // Each button shows its image of the row; an image past the row keeps the plain one.
  const struct {
    int id;
    unsigned char r, g, b;
  } cases[] = {{32968, 255, 0, 0}, {32969, 0, 0, 255}};
  for (const auto& c : cases) {
    const wxImage img = aui->FindTool(c.id)->GetBitmapFor(aui).ConvertToImage();
    ASSERT_EQ(img.GetWidth(), 4) << c.id;
    EXPECT_EQ(img.GetRed(1, 1), c.r) << c.id;
    EXPECT_EQ(img.GetGreen(1, 1), c.g) << c.id;
    EXPECT_EQ(img.GetBlue(1, 1), c.b) << c.id;
  }
  EXPECT_NE(aui->FindTool(32970)->GetBitmapFor(aui).GetWidth(), 4);
  EXPECT_TRUE(tb.SetButtonImage(32970, 1));
  EXPECT_EQ(aui->FindTool(32970)->GetBitmapFor(aui).ConvertToImage().GetGreen(1, 1), 255);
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
  wxWindow* w = dlg.GetWxWindow();
  EXPECT_EQ(dlg.GetWindowText(), "Symbolleisten");
  EXPECT_EQ(w->GetClientSize(), w->ConvertDialogToPixels(wxSize(160, 80)));

  auto* check = dynamic_cast<wxCheckBox*>(dlg.GetDlgItemWx(1000));
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->GetPosition(), w->ConvertDialogToPixels(wxPoint(8, 8)));
  EXPECT_EQ(dlg.GetDlgItemText(1000), "Kette");
  auto* edit = dynamic_cast<wxTextCtrl*>(dlg.GetDlgItemWx(1001));
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(edit->IsEditable());
  auto* combo = dynamic_cast<wxChoice*>(dlg.GetDlgItemWx(1002));
  ASSERT_NE(combo, nullptr);  // a drop-down list
  EXPECT_EQ(combo->GetCount(), 2u);
  EXPECT_FALSE(combo->IsEnabled());
  EXPECT_NE(dlg.GetDlgItemWx(IDOK), nullptr);
  dlg.DestroyWindow();

  CDialog missing(4711u);
  EXPECT_EQ(missing.DoModal(&frame), -1);

  CPropertyPage page(1289u);
  EXPECT_EQ(page.GetCaption(), "Symbolleisten");
}

}  // namespace
