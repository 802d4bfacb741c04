// The commands of the operand and cross-reference lists: the jump to the
// cross references of the selected row's operand (32854), reached through
// the rows' context menu 244 while a row is selected, the list's help and
// the header's out-of-date icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "model/model_doc.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/frame.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/ui_testing.h"
#include "platform/ui/window_image.h"
#include "tests/ui/gui_lsan.h"
#include "views/bars/bar_views.h"

namespace bar_commands_test {

void Settle() { tk::ui::testing::Pump(); }

// The block's reference data know M10.1 only; the dialogs opened are kept.
class CReferences : public IDocCrossReferences {
 public:
  bool IsXRefOperand(const std::string& text) override { return text == "M10.1"; }
  bool OpenXRefDialog(const std::string& text) override {
    opened.push_back(text);
    return true;
  }
  // The block's interface knows IN1 only; the selections made are kept.
  bool NamesInterfaceSymbol(const std::string& text) override { return text == "IN1"; }
  bool SelectInInterface(const std::vector<std::string>& texts) override {
    selected.push_back(texts);
    return true;
  }
  std::vector<std::string> opened;
  std::vector<std::vector<std::string>> selected;
};

class CReferenceDoc : public CModelDoc {
 public:
  explicit CReferenceDoc(CReferences& refs) { ServicesToFill().crossReferences = &refs; }
  CBlock* GetBlock() override { return nullptr; }
};

class CContext : public IBarContext {
 public:
  CModelDoc* ActiveDocument() override { return doc; }
  int MainViewKind() override { return kind; }
  CStep* ShownStep() override { return nullptr; }
  int PermanentSelector() override { return -1; }
  bool StatusDisplayOn() override { return false; }
  DWORD ChangeMask() override { return mask; }
  void ShowHelp(DWORD context) override { help.push_back(context); }
  CSelManager* SelectionManager() override { return manager; }
  CSelManager* manager = nullptr;
  CModelDoc* doc = nullptr;
  int kind = 1;
  DWORD mask = 0;
  std::vector<DWORD> help;
};

bool Enabled(CBarListView& view, UINT id) {
  CCmdUI ui;
  ui.m_nID = id;
  view.OnCmdMsg(id, CCmdTarget::Query::update, &ui);
  return ui.enabled();
}

TEST(BarCommands, TheSelectedRowsOperandOpensItsCrossReferencesFromTheContextMenu) {
  if (!tk::ui::testing::ToolkitUp()) GTEST_SKIP() << "no display";
  // The German resources hold the context menu; put away again at the end.
  const char* source = std::getenv("TK_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string folder = std::string(source) + "/platform/resources/res";
  ASSERT_TRUE(tk::resources::AppResources().Load('a', {.directories = {folder}}));
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create("bars", CRect(0, 0, 400, 200)));
  CReferences refs;
  CReferenceDoc doc(refs);
  CContext context;
  context.doc = &doc;
  CXRefView view(context, 1);
  ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 400, 200), WS_CHILD | WS_VISIBLE, 1001));
  frame.ShowWindow(SW_SHOW);
  Settle();
  for (const char* operand : {"M10.1", "E0.0"}) view.List().InsertItem(view.List().GetItemCount(), operand);
  std::vector<std::vector<UINT>> offered;
  UINT choice = 0;
  view.trackMenu = [&](CMenu& menu, CPoint) {
    std::vector<UINT> ids;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) ids.push_back(menu.GetMenuItemID(i));
    offered.push_back(ids);
    return choice;
  };
  const auto select = [&](int row) {
    for (int r = 0; r < view.List().GetItemCount(); ++r)
      view.List().SetItemState(r, r == row ? LVIS_SELECTED : 0, LVIS_SELECTED);
  };
  // Nothing selected: no menu, no jump.
  view.OnContextMenu(&view, CPoint(10, 10));
  EXPECT_TRUE(offered.empty());
  EXPECT_FALSE(Enabled(view, CBarListView::kCmdGotoXRef));
  struct Case {
    int row;
    int kind;
    bool enabled;
  };
  const Case cases[] = {
      {0, 1, true},   // an operand of the reference data, the overview shown
      {0, 5, true},   // the permanent view
      {0, 6, false},  // a text view: no chart view to jump from
      {1, 2, false},  // an operand the reference data do not know
  };
  for (const Case& c : cases) {
    select(c.row);
    context.kind = c.kind;
    EXPECT_EQ(Enabled(view, CBarListView::kCmdGotoXRef), c.enabled) << c.row << " " << c.kind;
  }
  // The menu of the selected row, its jump chosen.
  select(0);
  context.kind = 2;
  choice = CBarListView::kCmdGotoXRef;
  view.OnContextMenu(&view, CPoint(10, 10));
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_NE(std::find(offered[0].begin(), offered[0].end(), CBarListView::kCmdGotoXRef), offered[0].end());
  EXPECT_EQ(refs.opened, std::vector<std::string>{"M10.1"});
  // The list's help: by command and by the help cursor.
  view.OnCmdMsg(CBarListView::kCmdHelp, CCmdTarget::Query::execute, nullptr);
  EXPECT_EQ(context.help, std::vector<DWORD>{0x500CA});
  EXPECT_EQ(view.SendMessage(WM_HELPHITTEST, 0, 0), 0x500CA);
  // Unsaved changes of the structure mark the header with its icon.
  EXPECT_EQ(view.List().GetHeaderImageCount(), 1);
  context.mask = 1u << 5;
  view.OnBarNotify(kBarIdle);
  EXPECT_EQ(view.List().GetColumnImage(1), 0);
  Settle();
  std::filesystem::create_directories(TK_ARTIFACTS_DIR);
  EXPECT_TRUE(SaveWindowImage(&frame, std::string(TK_ARTIFACTS_DIR) + "/bars_xref_outdated.png"));
  context.mask = 0;
  view.OnBarNotify(kBarIdle);
  EXPECT_EQ(view.List().GetColumnImage(1), -1);
  view.DestroyWindow();
  Settle();
  frame.DestroyWindow();
  Settle();
  tk::resources::AppResources().Load('a', {.directories = {folder + "/none"}});
}

// Command 32956 of the operand list: enabled while a selected row names a
// symbol of the interface; the texts of every selected row go to the
// document, which selects them in the interface.
TEST(BarCommands, TheOperandListSelectsItsRowsSymbolsInTheInterface) {
  if (!tk::ui::testing::ToolkitUp()) GTEST_SKIP() << "no display";
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create("bars", CRect(0, 0, 400, 200)));
  CReferences refs;
  CReferenceDoc doc(refs);
  CContext context;
  context.doc = &doc;
  COperandView view(context);
  ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 400, 200), WS_CHILD | WS_VISIBLE, 1001));
  frame.ShowWindow(SW_SHOW);
  Settle();
  for (const char* operand : {"M0.0", "IN1"}) view.List().InsertItem(view.List().GetItemCount(), operand);
  const auto select = [&](std::vector<int> rows) {
    for (int r = 0; r < view.List().GetItemCount(); ++r)
      view.List().SetItemState(r, std::find(rows.begin(), rows.end(), r) != rows.end() ? LVIS_SELECTED : 0,
                               LVIS_SELECTED);
  };
  struct Case {
    std::vector<int> rows;
    bool enabled;
  };
  for (const Case& c : {Case{{}, false}, Case{{0}, false}, Case{{1}, true}, Case{{0, 1}, true}}) {
    select(c.rows);
    EXPECT_EQ(Enabled(view, COperandView::kCmdSelectInInterface), c.enabled) << c.rows.size();
  }
  view.OnCmdMsg(COperandView::kCmdSelectInInterface, CCmdTarget::Query::execute, nullptr);
  ASSERT_EQ(refs.selected.size(), 1u);
  EXPECT_EQ(refs.selected[0], (std::vector<std::string>{"M0.0", "IN1"}));
  // Without a document: nothing.
  context.doc = nullptr;
  EXPECT_FALSE(Enabled(view, COperandView::kCmdSelectInInterface));
  view.OnCmdMsg(COperandView::kCmdSelectInInterface, CCmdTarget::Query::execute, nullptr);
  EXPECT_EQ(refs.selected.size(), 1u);
  view.DestroyWindow();
  Settle();
  frame.DestroyWindow();
  Settle();
}

// A bar view that notes what it was asked to show.
class CNotingBarView : public CBarView {
 public:
  using CBarView::CBarView;
  void Rebuild(CLObject* object) override { shown.push_back(object); }
  std::vector<CLObject*> shown;
};

// A selection set of a block window's pane that broadcasts its current object.
class CPaneSet : public CSelectionSet {
 public:
  void SetHotObject(CLObject*, bool) override {}
  void SetCurrentObject(CLObject* object, bool broadcast, bool, bool) override {
    if (broadcast && m_manager != nullptr) m_manager->BroadcastCurrent(this, object, false);
  }
  void AddObject(CLObject*, bool, bool) override {}
  void RemoveObject(CLObject*, bool, bool) override {}
  void ClearSelection(bool, bool) override {}
};

TEST(BarCommands, TheBarsFollowTheCurrentObjectOfTheActiveBlockWindowsMainView) {
  CContext context;
  CNotingBarView bar(context);
  CLObject* const first = reinterpret_cast<CLObject*>(0x10);
  CLObject* const second = reinterpret_cast<CLObject*>(0x20);
  auto window = std::make_unique<CSelManager>();
  CSelManager other;
  CPaneSet main, elsewhere;
  main.SetManager(window.get());
  elsewhere.SetManager(&other);
  // Without an active block window the bar's set stays alone.
  bar.OnBarNotify(kBarShown);
  main.SetCurrentObject(first, true, false, false);
  EXPECT_TRUE(bar.shown.empty());
  // The window activated: the bar joins its manager and follows its main view.
  context.manager = window.get();
  bar.OnBarNotify(kBarShown);
  EXPECT_EQ(bar.Selection().GetManager(), window.get());
  main.SetCurrentObject(first, true, false, false);
  EXPECT_EQ(bar.shown, std::vector<CLObject*>{first});
  // Another window activated: the bar leaves the first one.
  context.manager = &other;
  bar.OnBarNotify(kBarMainViewSwitched);
  main.SetCurrentObject(second, true, false, false);
  elsewhere.SetCurrentObject(second, true, false, false);
  EXPECT_EQ(bar.shown, (std::vector<CLObject*>{first, second}));
  // A window that goes takes its manager along: the bar's set is let go.
  context.manager = window.get();
  bar.OnBarNotify(kBarShown);
  main.DetachManager();
  window.reset();
  EXPECT_EQ(bar.Selection().GetManager(), nullptr);
  elsewhere.DetachManager();
}

}  // namespace bar_commands_test
