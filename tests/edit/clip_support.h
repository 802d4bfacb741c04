// What the clipboard manager tests share: a chart document with an undo
// history and the drag state, a chart view that shows every node of the
// block by a figure (stacked in walk order), and a strategy that makes the
// editor's own delete and structure paste commands.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edit/clipboard/clip_manager.h"
#include "edit/commands/cmd_compound.h"
#include "edit/commands/cmd_document.h"
#include "edit/commands/cmd_paste_structure.h"
#include "edit/commands/undo_manager.h"
#include "edit/selection/view_sel_set.h"
#include "graphics/figures/gr_obj.h"
#include "model/act_list.h"
#include "model/tq_view.h"
#include "tests/edit/paste_support.h"

namespace clip_support {

// The document side of a pane, which commands and drags both work on. Commands reach the one undo
// history through the command interface, while the drag calls read and write plain fields that a
// test can set or check. Several panes may share one document and so one history, each with a
// selection of its own.
class CClipDoc : public paste_support::CPasteDoc, public ICmdDocument, public IDragDocument {
 public:
  CClipDoc() : undo(this) {}
  // The history goes in the destructor body, while the members and the base document still exist
  // for commands that refer to them.
  ~CClipDoc() override { undo.DeleteHistory(); }
  // ---- ICmdDocument ----
  CExtUndoManager* GetCmdUndoManager() override { return &undo; }
  // Adds up per kind; a kind seen for the first time starts at 0.
  void AddCmdChanges(CmdChangeKind kind, int n) override { changes[kind] += n; }
  void BeginCmdOperandUpdate() override {}
  void EndCmdOperandUpdate() override {}
  int StartCmdCheck(int, int) override { return 0; }
  void JumpToModelObject(const CSelectionState&) override {}
  IViewSelSet* GetActiveSelSet() override { return nullptr; }
  CEditCmdHelper* GetCmdEditHelper() override { return nullptr; }
  // Goes back one entry and ignores the flag; an empty history gives FALSE, so a test that expects
  // an entry fails here.
  BOOL UndoCmdStep(bool) override { return undo.CanUndo() ? undo.Undo(1) : FALSE; }
  BOOL RedoCmdStep(bool) override { return undo.CanRedo() ? undo.Redo(1) : FALSE; }
  void UpdateAllViews() override { ++viewUpdates; }
  // ---- IDragDocument ----
  CViewSelSet* GetDragSourceSet() override { return dragSource; }
  void SetDragSourceSet(CViewSelSet* set) override { dragSource = set; }
  bool IsDropHandled() override { return dropHandled; }
  void SetDropHandled(bool handled) override { dropHandled = handled; }
  bool IsReadOnlyOrOnline() override { return readOnly; }

  // The tests use the size of this list as the number of undo entries, so a cut done as one
  // command gives 1.
  std::vector<std::string> UndoTexts() {
    std::vector<std::string> texts;
    undo.GetUndoTexts(-1, texts);
    return texts;
  }

  CExtUndoManager undo;
  std::map<int, int> changes;
  int viewUpdates = 0;
  // Not owned; null when no drag is going on.
  CViewSelSet* dragSource = nullptr;
  bool dropHandled = false;
  bool readOnly = false;
};

// Ties a figure to a model object that it does not own.
class CNodeFigure : public CGrObj {
 public:
  explicit CNodeFigure(CLObject* object) : m_object(object) {}
  CLObject* GetModelObject() const override { return m_object; }
  // Every point of the figure takes a drop below it.
  int GetConnectorKindAt(int, int, int, DWORD) override { return kDropBelow; }

 private:
  CLObject* m_object;
};

// Every node of the block, one figure each, 100 units apart in walk order;
// Layout again after a change of the block, as a relayout does.
class CChartView : public ISelView {
 public:
  // Lays out at once, so the block has to be built before the view is made.
  explicit CChartView(CModelDoc& doc, int kind = ITqView::kSingleChain) : m_doc(doc), m_kind(kind) { Layout(); }
  void Layout() {
    // Destroys the old figures, so pointers from Fig, a selection or the active control must not
    // be used after a new layout.
    m_figures.clear();
    int y = 0;
    for (CNode* node : cmd_struct_support::Nodes(*m_doc.GetBlock())) {
      auto figure = std::make_unique<CNodeFigure>(node);
      // The third node, for example, lies at y 200 and reaches to 250; the next starts at 300, so
      // figures never overlap.
      figure->SetPosition(0, y);
      figure->SetSize(100, 50);
      y += 100;
      m_figures.push_back(std::move(figure));
    }
  }
  // Compares by identity and gives null for an object without a figure, such as a node added since
  // the last layout.
  CGrObj* Fig(const CLObject* object) {
    for (auto& figure : m_figures)
      if (figure->GetModelObject() == object) return figure.get();
    return nullptr;
  }

  int GetViewKind() const override { return m_kind; }
  CLObject* MapToShownObject(CLObject* object) override { return object; }
  bool HasLayout() const override { return true; }
  CGrObj* FindGrObj(const CLObject* object) override { return Fig(object); }
  void ShowOrSwitch(CLObject*) override {}
  void ShowModelObject(CLObject*, int) override {}
  bool HasTextEdit() const override { return false; }
  bool EndTextEdit(bool, int) override { return true; }
  // Compares pointers only, so a test can make a figure active that is not among the view's own.
  bool IsActiveControl(const CGrObj* figure) const override { return figure == activeControl; }
  void DropActiveControl() override { activeControl = nullptr; }
  void ActivateControl(CGrObj* figure) override { activeControl = figure; }
  bool IsMarkedWhole(const CGrObj*) const override { return false; }
  void MarkWhole(CGrObj*, bool) override {}
  void RedrawFigures(const std::vector<CGrObj*>&, bool) override {}
  // Appends in walk order and keeps what the list already holds.
  void CollectFigures(const CRect& rect, std::vector<CGrObj*>& figures) override {
    for (auto& figure : m_figures)
      if (figure->IntersectsRect(rect)) figures.push_back(figure.get());
  }

  const CGrObj* activeControl = nullptr;

 private:
  CModelDoc& m_doc;
  int m_kind;
  std::vector<std::unique_ptr<CNodeFigure>> m_figures;
};

// Deletes the selected nodes and pastes chain fragments behind (before)
// the first target, with the editor's commands; every test answers yes
// unless told otherwise.
class CClipStrategy : public ISelStrategy {
 public:
  explicit CClipStrategy(CViewSelSet& set) : m_set(set) {}
  int OnClick(CGrObj*, int, bool, bool) override { return 0; }
  void OnSelectWithoutFocus(CGrObj*) override {}
  bool CanActivateControl(CGrObj*) override { return true; }

  bool CanDelete() override { return canDelete; }
  bool CanDeleteContent() override { return false; }
  bool CanCopy() override { return true; }
  bool CanCut() override { return canDelete; }
  bool CanPaste(int&) override { return true; }
  // The placeholder lets a test reach the case where a cut only copies. Otherwise the objects are
  // gathered from the selection as it is at this call.
  std::unique_ptr<CTqCommand> CreateDeleteCommand(CModelDoc* doc) override {
    if (placeholderDelete) return std::make_unique<CCmdFakeDelete>(doc);
    std::vector<CLObject*> objects;
    for (CGrObj* figure : m_set.GetFigures()) objects.push_back(figure->GetModelObject());
    return std::make_unique<CCmdMakroDeleteStructure>(doc, objects);
  }
  std::unique_ptr<CTqCommand> CreateDeleteContentCommand(CModelDoc*) override { return nullptr; }
  // Copy wins whenever it is allowed: copy and move together give copy, move alone gives move.
  int CanDrop(CGrObj*, CClipboardObj*, DWORD, int, int, int allowed) override {
    return (allowed & kDragEffectCopy) != 0 ? kDragEffectCopy : allowed;
  }
  std::unique_ptr<CTqCommand> CreatePasteCommand(const std::vector<CGrObj*>& figures, int formatIndex,
                                                 CModelDoc* doc, int mode, CModelDescription& objects) override {
    // Recorded before the checks below, so an empty list proves that no paste command was even
    // asked for.
    pasteFormats.push_back(formatIndex);
    // Formats above the transition index get no command, nor does a paste without a target. Only
    // the first figure counts as the target: with T3 selected, pasting a copy of S2 T2 gives S3 T3
    // S5 T5 S4.
    if (formatIndex > kXmlTypeTransition || figures.empty()) return nullptr;
    return std::make_unique<CCmdPasteStructure>(doc, mode, std::vector<CLObject*>{figures.front()->GetModelObject()},
                                                objects.GetCreatedObjects());
  }

  bool canDelete = true;
  bool placeholderDelete = false;
  std::vector<int> pasteFormats;

 private:
  CViewSelSet& m_set;
};

// One chart view of a document with its selection set, strategy and
// clipboard manager.
struct CClipPane {
  // The members are built in the order of their declaration, which must stay: the set takes the
  // view's address and the strategy refers to the set.
  CClipPane(CClipDoc& d, IClipboardStore* clipboard, IChartDragSource* drags = nullptr,
            int kind = ITqView::kSingleChain)
      : doc(d), view(d, kind), set(&view), strategy(set), manager(clipboard, drags) {
    // Set and strategy need each other, so this half of the link waits until both exist.
    set.SetStrategy(&strategy);
  }
  void Select(const std::vector<CLObject*>& objects) {
    std::vector<CGrObj*> figures;
    // Each object needs a figure from the last layout, otherwise a null pointer goes into the
    // selection.
    for (CLObject* object : objects) figures.push_back(view.Fig(object));
    set.SelectFigures(figures, false, false);
  }

  CClipDoc& doc;
  CChartView view;
  CViewSelSet set;
  CClipStrategy strategy;
  CClipboardManager manager;
};

}  // namespace clip_support
