// The selection set of a chart view: the selected figures (each with its
// selection mark set), the current object with its current mark, and the
// model objects saved while the view rebuilds its figures.
#pragma once

#include <memory>
#include <string>

#include "edit/commands/cmd_selection.h"
#include "edit/selection/sel_view.h"
#include "edit/selection/selection_set.h"

class CClipboardManager;
class CClipboardObj;
class CGrObj;
class ITrackWindow;
class CModelDescription;
class CModelDoc;
class CTqCommand;

// Flag bits of a selection gesture.
enum SelectFlag : int {
  kSelShift = 1,
  kSelCtrl = 2,
  kSelUp = 4,
  kSelDown = 8,
  kSelLeft = 16,
  kSelRight = 32,
  kSelLButton = 64,
  kSelRButton = 256,
  kSelSpace = 1024,
};

class CViewSelSet : public CSelectionSet {
 public:
  explicit CViewSelSet(ISelView* view);
  ~CViewSelSet() override;

  void SetHotObject(CLObject* object, bool broadcast) override;
  void SetCurrentObject(CLObject* object, bool broadcast, bool redraw, bool ensureVisible) override;
  void AddObject(CLObject* object, bool broadcast, bool redraw) override;
  void RemoveObject(CLObject* object, bool broadcast, bool redraw) override;
  void ClearSelection(bool broadcast, bool redraw) override;
  void ApplySelectionState(const CSelectionState& state, bool broadcast) override;
  void SelectObjects(const CObjectSet& objects, bool broadcast, bool redraw) override;
  void Refresh(bool broadcast) override;
  bool CanChangeSelection(bool broadcast) override;
  void CollectObjects(CObjectSet& objects, CObjectSet& conditions) override;

  void AddFigure(CGrObj* figure, bool broadcast, bool redraw);
  void RemoveFigure(CGrObj* figure, bool broadcast, bool redraw);
  void SelectFigures(const std::vector<CGrObj*>& figures, bool broadcast, bool redraw);
  // A click or key selection: 0 when the selection may not change or
  // without strategy; else the strategy's answer. Shift and Ctrl are given
  // in the flags by the caller.
  int SelectObject(CGrObj* figure, int flags, bool broadcast, bool ensureVisible);
  static int TranslateSelectMode(unsigned virtualKey);
  void SelectGrObject(CGrObj* figure, bool broadcast, bool redraw, bool ensureVisible);
  // A rubber band from (x, y) (device units of the window): 0 without
  // strategy or when the selection may not change; else 1 when the
  // rectangle changed.
  int StartTracking(ITrackWindow* window, int x, int y);

  CLObject* GetCurrentObject() const { return m_current; }
  CLObject* GetHotObject() const { return m_hot; }
  CGrObj* GetFocusCondition() const;
  std::size_t GetCount() const { return m_selected.GetCount(); }
  bool IsEmpty() const { return m_selected.IsEmpty(); }
  bool Contains(const CGrObj* figure) const { return m_selected.Contains(figure); }
  CGrObj* GetFirstInSet() const { return m_selected.First(); }
  const std::vector<CGrObj*>& GetFigures() const { return m_selected.Items(); }
  void SetStrategy(ISelStrategy* strategy) { m_strategy = strategy; }
  ISelStrategy* GetStrategy() const { return m_strategy; }
  bool CanSelect(CGrObj* figure) const;
  int CountOfType(int typeCode) const;
  bool IsActiveCondition(const CGrObj* figure) const;
  void GetSelectionState(CSelectionState& state);
  int GetToggleFlag() const { return m_toggle; }
  void SetToggleFlag(int toggle) { m_toggle = toggle; }
  void SetInvalidate(bool invalidate) { m_invalidate = invalidate; }
  int GetViewKind() const { return m_view != nullptr ? m_view->GetViewKind() : 0; }
  ISelView* GetView() const { return m_view; }

  // The bracket around a rebuild of the view's figures: the selection is
  // kept as model objects and given to the new figures.
  void SaveForRebuild();
  void Reselect();

  // ---- edit requests, decided by the strategy and run through the
  // document (a set without strategy refuses every test) ----
  bool CanDelete();
  bool CanDeleteContent();
  // Some selected object is not deleted and the strategy agrees.
  bool CanCopy();
  bool CanCut();
  bool CanPaste(int& intoFlag);
  // Runs the command through the document's command list with the
  // selection saved before and the command's selection applied after
  // (selectAfter); updateAll redraws every view of the document. 1 when
  // the command ran (the list keeps it); a command that did not run is
  // destroyed and the selection is left as it was. 0 for none.
  int ExecuteCommand(std::unique_ptr<CTqCommand> command, CModelDoc* doc, bool updateAll, bool selectAfter);
  int Delete(CModelDoc* doc);
  int DeleteContent(CModelDoc* doc);
  // Copies and deletes as one command; a selection whose delete command is
  // invalid or a placeholder is only copied (1).
  int Cut(CModelDoc* doc, CClipboardManager& manager);
  int ExecuteDrop(CGrObj* figure, CModelDoc* doc, const std::string& description, int nodeNumber, int branchKind);
  // The paste commands over what the description built; the command takes
  // the built objects over when the strategy made one.
  int Paste(const std::vector<CGrObj*>& figures, int formatIndex, CModelDoc* doc, int mode, CModelDescription& objects,
            bool updateAll, bool selectAfter);
  int PasteContent(const std::vector<CGrObj*>& figures, int formatIndex, CModelDoc* doc, CModelDescription& objects,
                   bool updateAll, bool selectAfter);
  // The drop effect for the payload over the figure; 0 without payload or
  // strategy.
  int CanDrop(CGrObj* figure, CClipboardObj* payload, DWORD keyState, int x, int y, int allowedEffects);

  // ---- drag ----
  // The strategy's effects while some selected object is not deleted.
  int GetDragEffects();
  // The selected objects carry the being-dragged mark (a move onto them is
  // refused) until UnmarkDragged.
  void MarkDragged();
  void UnmarkDragged();
  bool IsDragging() const { return m_dragging; }
  const std::vector<CLObject*>& GetDraggedObjects() const { return m_dragged; }
  // The delete command of the dragged selection for a move; null when the
  // selection cannot be deleted.
  std::unique_ptr<CTqCommand> CreateSourceDeleteCommand(CModelDoc* doc);
  // After a drag whose drop was not handled in this document: a move
  // deletes the source (unless the document is read-only). 1 when it did.
  int EndDrag(int effect, CModelDoc* doc);

 private:
  CLObject* Map(CLObject* object) const;
  CGrObj* FigureOf(const CLObject* object) const;
  void MarkCurrent(CLObject* object, bool on, bool ensureVisible);
  void Redraw(CGrObj* figure);
  void Redraw(const std::vector<CGrObj*>& figures);
  // Clears the mark; a condition whose control is active loses it.
  void Unmark(CGrObj* figure);

  ISelView* m_view;
  ISelStrategy* m_strategy = nullptr;
  CInsertionSet<CGrObj> m_selected;
  CObjectSet m_savedObjects;
  CObjectSet m_savedWhole;
  CLObject* m_current = nullptr;
  CLObject* m_hot = nullptr;
  CLObject* m_savedCurrent = nullptr;
  int m_savedSubPosition = 0;
  bool m_invalidate = true;
  int m_toggle = 0;
  std::vector<CLObject*> m_dragged;
  bool m_dragging = false;
};

// A view's selection set as the commands record and apply it.
class CCommandSelSet : public IViewSelSet {
 public:
  explicit CCommandSelSet(CViewSelSet& set) : m_set(set) {}
  void GetSelectionState(CSelectionState& state) override { m_set.GetSelectionState(state); }
  void SetSelectionState(const CSelectionState& state) override { m_set.ApplySelectionState(state, true); }

 private:
  CViewSelSet& m_set;
};
