/*
 * Keeps the selection of one chart view in step with its figures, the selection manager and the
 * document. Requests arrive as figures or as model objects; objects are resolved to figures
 * through the view, figures get or lose their marks, and with `broadcast` set the change goes on
 * to the manager. The strategy decides clicks, rubber bands and edit requests, and the commands it
 * makes run through ExecuteCommand, which can put a command's own selection in place afterwards.
 * SaveForRebuild and Reselect bracket a rebuild of the figures: the first runs while the old
 * figures exist, the second once the new ones can be found.
 */
#include "edit/selection/view_sel_set.h"

#include "edit/clipboard/clip_manager.h"
#include "edit/clipboard/cmd_cut.h"
#include "edit/commands/cmd_list.h"
#include "edit/commands/tq_command.h"
#include "edit/commands/undo_manager.h"
#include "edit/edit_common.h"
#include "edit/selection/selection_tracker.h"
#include "graphics/figures/gr_obj.h"
#include "model/model_doc.h"
#include "model/object.h"
#include "platform/base/not_built.h"

namespace {
constexpr int kShowCondition = 4;
constexpr int kShowPlain = 0;
constexpr int kFocusStay = 2;

// Virtual key codes of the selection gestures.
constexpr unsigned kVkLButton = 0x01;
using edit_detail::kVkControl;
using edit_detail::kVkRButton;
using edit_detail::kVkShift;
constexpr unsigned kVkSpace = 0x20;
constexpr unsigned kVkLeft = 0x25;
constexpr unsigned kVkUp = 0x26;
constexpr unsigned kVkRight = 0x27;
constexpr unsigned kVkDown = 0x28;

// A figure may have no model object, so null is tested before its type is read.
bool IsCondition(const CGrObj* figure) {
  const CLObject* object = figure->GetModelObject();
  return object != nullptr && object->GetType() == kTypeCondition;
}
}  // namespace

CViewSelSet::CViewSelSet(ISelView* view) : m_view(view) {}

CViewSelSet::~CViewSelSet() = default;

// Without a view, or for null, the object comes back as it is, so callers can compare the result
// with their argument without testing for a view.
CLObject* CViewSelSet::Map(CLObject* object) const {
  return m_view != nullptr && object != nullptr ? m_view->MapToShownObject(object) : object;
}

// Null covers four cases: no view, no object, no layout yet, or no figure for the object. A result
// that is not null therefore proves that m_view is set, and several callers use m_view after it
// without a test of their own.
CGrObj* CViewSelSet::FigureOf(const CLObject* object) const {
  if (m_view == nullptr || object == nullptr || !m_view->HasLayout()) return nullptr;
  return m_view->FindGrObj(object);
}

void CViewSelSet::Redraw(CGrObj* figure) {
  if (figure != nullptr) Redraw(std::vector<CGrObj*>{figure});
}

// The whole list goes to the view in one call, which is why SelectObjects and ClearSelection
// collect their figures first instead of redrawing each.
void CViewSelSet::Redraw(const std::vector<CGrObj*>& figures) {
  if (m_view != nullptr && !figures.empty()) m_view->RedrawFigures(figures, m_invalidate);
}

// The set keeps the mapped object but broadcasts the one it was given, because the mapping belongs
// to this view alone.
void CViewSelSet::SetHotObject(CLObject* object, bool broadcast) {
  m_hot = Map(object);
  if (broadcast && m_manager != nullptr) m_manager->Broadcast(this, object);
}

void CViewSelSet::MarkCurrent(CLObject* object, bool on, bool ensureVisible) {
  CGrObj* figure = FigureOf(object);
  if (figure == nullptr) return;
  figure->SetFocusFlag(on ? TRUE : FALSE);
  if (!on) {
    // Taking the current mark away also ends an open text edit, unless the pending tool refuses
    // the figure. The result of EndTextEdit is not looked at here; CanChangeSelection is the place
    // where a refused edit stops a change.
    if (m_view->HasTextEdit() && !m_view->PendingToolRefuses(figure)) m_view->EndTextEdit(true, kFocusStay);
  } else if (ensureVisible) {
    m_view->ShowModelObject(object, object->GetType() == kTypeCondition ? kShowCondition : kShowPlain);
  }
}

void CViewSelSet::SetCurrentObject(CLObject* object, bool broadcast, bool redraw, bool ensureVisible) {
  CLObject* mapped = Map(object);
  // Only a real change takes the mark from the old object. Setting the same object again skips
  // this part but still shows and marks it below.
  if (mapped != m_current) {
    MarkCurrent(m_current, false, true);
    if (redraw) Redraw(FigureOf(m_current));
  }
  m_current = mapped;
  if (m_current != nullptr && m_view != nullptr) m_view->ShowOrSwitch(m_current);
  MarkCurrent(m_current, true, ensureVisible);
  // The hot object follows the current one, silently: the broadcast at the end already reports the
  // change.
  SetHotObject(m_current, false);
  if (redraw) Redraw(FigureOf(m_current));
  // The object as given is passed on, not the mapped one, which holds for this view only.
  if (broadcast && m_manager != nullptr) m_manager->BroadcastCurrent(this, object, redraw);
}

void CViewSelSet::AddFigure(CGrObj* figure, bool broadcast, bool redraw) {
  if (figure == nullptr) return;
  figure->SetSelected(TRUE);
  // The strategy is told while the figure already carries its mark but is not yet in m_selected,
  // so a strategy that reads the set here does not find this figure through this call.
  if (m_focus == nullptr && m_strategy != nullptr) m_strategy->OnSelectWithoutFocus(figure);
  m_selected.Add(figure);
  if (broadcast && m_manager != nullptr) m_manager->BroadcastAdd(this, figure->GetModelObject(), redraw);
  if (redraw) Redraw(figure);
}

void CViewSelSet::AddObject(CLObject* object, bool broadcast, bool redraw) {
  // An object that the view shows through another one is ignored rather than replaced by it.
  // SetCurrentObject differs: it accepts the object and works with the mapped one.
  if (object == nullptr || Map(object) != object) return;
  if (CGrObj* figure = FigureOf(object)) AddFigure(figure, broadcast, redraw);
}

void CViewSelSet::Unmark(CGrObj* figure) {
  figure->SetSelected(FALSE);
  if (m_view != nullptr && IsCondition(figure) && m_view->IsActiveControl(figure))
    m_view->DropActiveControl();
}

// Membership is not tested: a figure outside the set is still unmarked, broadcast and redrawn as
// asked.
void CViewSelSet::RemoveFigure(CGrObj* figure, bool broadcast, bool redraw) {
  if (figure == nullptr) return;
  Unmark(figure);
  m_selected.Remove(figure);
  if (broadcast && m_manager != nullptr) m_manager->BroadcastRemove(this, figure->GetModelObject(), redraw);
  if (redraw) Redraw(figure);
}

void CViewSelSet::RemoveObject(CLObject* object, bool broadcast, bool redraw) {
  if (object == nullptr || Map(object) != object) return;
  if (CGrObj* figure = FigureOf(object)) RemoveFigure(figure, broadcast, redraw);
}

void CViewSelSet::ClearSelection(bool broadcast, bool redraw) {
  // The copy outlives m_selected.Clear() and supplies the figures to redraw once their marks are
  // gone.
  std::vector<CGrObj*> cleared = m_selected.Items();
  for (CGrObj* figure : cleared) Unmark(figure);
  m_selected.Clear();
  if (redraw) Redraw(cleared);
  if (broadcast && m_manager != nullptr) m_manager->BroadcastClear(this);
}

// Changes only the difference between the old and the new selection. With A and B selected and B
// and C requested, `unwanted` starts as A, B; B is struck off it and stays untouched, C is added,
// and the A left over is removed. Only C and A are redrawn.
void CViewSelSet::SelectObjects(const CObjectSet& objects, bool broadcast, bool redraw) {
  CInsertionSet<CGrObj> unwanted = m_selected;
  std::vector<CGrObj*> changed;
  for (CLObject* object : objects) {
    if (Map(object) != object) continue;
    CGrObj* figure = FigureOf(object);
    if (figure == nullptr) continue;
    if (unwanted.Remove(figure)) continue;
    if (m_selected.Contains(figure)) continue;  // named twice
    AddFigure(figure, false, false);
    changed.push_back(figure);
  }
  // `unwanted` is a copy of the set, so RemoveFigure may change m_selected during this loop.
  for (CGrObj* figure : unwanted) {
    RemoveFigure(figure, false, false);
    changed.push_back(figure);
  }
  if (redraw) Redraw(changed);
  // The manager gets the full request, including objects that have no figure in this view.
  if (broadcast && m_manager != nullptr) m_manager->BroadcastSelect(this, objects, redraw);
}

// Goes through the model objects, so figures without one drop out, and an empty list deselects
// everything.
void CViewSelSet::SelectFigures(const std::vector<CGrObj*>& figures, bool broadcast, bool redraw) {
  CObjectSet objects;
  for (CGrObj* figure : figures)
    if (CLObject* object = figure->GetModelObject()) objects.Add(object);
  SelectObjects(objects, broadcast, redraw);
}

void CViewSelSet::ApplySelectionState(const CSelectionState& state, bool broadcast) {
  m_toggle = state.GetMode();
  // The single steps run without broadcast; the manager hears of the whole state once, at the end.
  SelectObjects(state.GetObjects(), false, false);
  const CObjectSet& objects = state.GetObjects();
  // A condition selected alone becomes the active control and loses its whole mark, even if the
  // state lists it as whole. With any other selection, the listed conditions that have a figure
  // here are marked whole.
  if (objects.GetCount() == 1 && objects.First()->GetType() == kTypeCondition) {
    if (CGrObj* figure = FigureOf(objects.First())) {
      m_view->ActivateControl(figure);
      m_view->MarkWhole(figure, false);
    }
  } else {
    for (CLObject* condition : state.GetWholeConditions())
      if (CGrObj* figure = FigureOf(condition)) m_view->MarkWhole(figure, true);
  }
  CLObject* focus = state.GetFocusObject();
  SetCurrentObject(focus, false, true, true);
  // Reselect restores m_savedCurrent, so it is brought up to date here as well. The hot object is
  // then set to the focus object as the state names it, replacing the mapped one SetCurrentObject
  // left.
  m_savedCurrent = focus;
  m_hot = focus;
  if (broadcast && m_manager != nullptr) m_manager->BroadcastState(this, state);
}

void CViewSelSet::GetSelectionState(CSelectionState& state) {
  CObjectSet objects;
  CObjectSet whole;
  for (CGrObj* figure : m_selected) {
    CLObject* object = figure->GetModelObject();
    if (object == nullptr) continue;
    objects.Add(object);
    if (object->GetType() == kTypeCondition && m_view != nullptr && m_view->IsMarkedWhole(figure))
      whole.Add(object);
  }
  // When no selected figure yields an object, the manager is asked to fill both sets. The toggle
  // mode still comes from this set.
  if (objects.IsEmpty() && m_manager != nullptr) m_manager->FindSelection(this, objects, whole);
  state = CSelectionState(objects, whole, m_toggle);
}

void CViewSelSet::Refresh(bool broadcast) {
  Redraw(FigureOf(m_current));
  if (broadcast && m_manager != nullptr) m_manager->BroadcastRefresh(this);
}

bool CViewSelSet::CanChangeSelection(bool broadcast) {
  // An open text edit has to end first; if it will not, the answer is no and the manager is not
  // asked.
  if (m_view != nullptr && m_view->HasTextEdit() && !m_view->EndTextEdit(true, kFocusStay)) return false;
  if (broadcast && m_manager != nullptr) return m_manager->CanAllChange(this);
  return true;
}

void CViewSelSet::CollectObjects(CObjectSet& objects, CObjectSet& conditions) {
  for (CGrObj* figure : m_selected)
    if (CLObject* object = figure->GetModelObject()) objects.Add(object);
}

int CViewSelSet::SelectObject(CGrObj* figure, int flags, bool broadcast, bool ensureVisible) {
  // Ending an open text edit takes it and may build the view's layout
  // anew: the figure is found again by its object then.
  CLObject* object = figure != nullptr ? figure->GetModelObject() : nullptr;
  // Read before CanChangeSelection, which may end the edit and so make HasTextEdit false.
  const bool editing = m_view != nullptr && m_view->HasTextEdit();
  if (!CanChangeSelection(true) || m_strategy == nullptr) return 0;
  // If an edit was open and the object has no figure any more, the old pointer may be stale and is
  // dropped. Without an edit the caller's figure is kept when the lookup finds none.
  if (object != nullptr) {
    if (CGrObj* own = FigureOf(object))
      figure = own;
    else if (editing)
      figure = nullptr;
  }
  return m_strategy->OnClick(figure, flags, broadcast, ensureVisible);
}

// Each known key gives one separate bit, so results can be combined with the modifier bits: Shift
// with the left arrow is 1 | 16 = 17. An unknown key gives 0 and adds nothing.
int CViewSelSet::TranslateSelectMode(unsigned virtualKey) {
  switch (virtualKey) {
    case kVkLButton:
      return kSelLButton;
    case kVkRButton:
      return kSelRButton;
    case kVkShift:
      return kSelShift;
    case kVkControl:
      return kSelCtrl;
    case kVkSpace:
      return kSelSpace;
    case kVkLeft:
      return kSelLeft;
    case kVkUp:
      return kSelUp;
    case kVkRight:
      return kSelRight;
    case kVkDown:
      return kSelDown;
    default:
      return 0;
  }
}

// A null figure, or one without an object, leaves the view with no current object.
void CViewSelSet::SelectGrObject(CGrObj* figure, bool broadcast, bool redraw, bool ensureVisible) {
  SetCurrentObject(figure != nullptr ? figure->GetModelObject() : nullptr, broadcast, redraw, ensureVisible);
}

CGrObj* CViewSelSet::GetFocusCondition() const { return FigureOf(m_current); }

// Without a strategy there is nothing to object, so the answer is true, unlike the edit tests,
// which answer false then.
bool CViewSelSet::CanSelect(CGrObj* figure) const {
  return m_strategy == nullptr || m_strategy->CanActivateControl(figure);
}

int CViewSelSet::CountOfType(int typeCode) const {
  int count = 0;
  for (CGrObj* figure : m_selected) {
    const CLObject* object = figure->GetModelObject();
    if (object != nullptr && object->GetType() == typeCode) ++count;
  }
  return count;
}

bool CViewSelSet::IsActiveCondition(const CGrObj* figure) const {
  return figure != nullptr && m_view != nullptr && IsCondition(figure) && !m_view->IsMarkedWhole(figure) &&
         m_view->IsActiveControl(figure);
}

// Keeps the selection as model objects, because the figure pointers do not survive the rebuild. It
// reads the old figures, so it has to run before they are destroyed.
void CViewSelSet::SaveForRebuild() {
  m_savedObjects.Clear();
  m_savedWhole.Clear();
  for (CGrObj* figure : m_selected) {
    CLObject* object = figure->GetModelObject();
    if (object == nullptr) continue;
    m_savedObjects.Add(object);
    if (object->GetType() == kTypeCondition && m_view != nullptr && m_view->IsMarkedWhole(figure))
      m_savedWhole.Add(object);
  }
  // The hot object takes precedence over the current one, so after Reselect it is the hot object
  // that becomes current.
  m_savedCurrent = m_hot != nullptr ? m_hot : m_current;
  CGrObj* currentFigure = FigureOf(m_savedCurrent);
  m_savedSubPosition = currentFigure != nullptr ? currentFigure->GetActivePart() : 0;
  // The marks are cleared directly instead of through ClearSelection, so no control is dropped,
  // nothing is redrawn and the manager hears nothing.
  for (CGrObj* figure : m_selected) figure->SetSelected(FALSE);
  m_selected.Clear();
}

// Objects that have no figure after the rebuild are skipped without notice. Nothing is broadcast,
// since the selection as model objects is meant to be the same.
void CViewSelSet::Reselect() {
  for (CLObject* object : m_savedObjects) {
    CGrObj* figure = FigureOf(object);
    if (figure == nullptr) continue;
    AddFigure(figure, false, false);
    if (m_savedWhole.Contains(object)) m_view->MarkWhole(figure, true);
  }
  bool wasLast = false;
  if (CGrObj* figure = FigureOf(m_savedCurrent)) {
    figure->SetActivePart(m_savedSubPosition);
    // Only when the manager's last current object is the saved one does this set select its figure
    // again and redraw it; otherwise the object just gets the current mark back.
    wasLast = m_manager != nullptr && m_manager->GetLastCurrent() == m_savedCurrent;
    if (wasLast) AddFigure(figure, false, false);
  }
  // The old current figure is gone: its mark goes with it, the new figure
  // gets it.
  m_current = nullptr;
  SetCurrentObject(m_savedCurrent, false, wasLast, false);
  // SetCurrentObject has just set the hot object. Clearing it lets the next SaveForRebuild fall
  // back to m_current unless a new hot object is set before then.
  m_hot = nullptr;
}

// The test comes before the loop, so an edit that cannot be ended, or a refusal from the manager,
// prevents the rubber band from starting.
int CViewSelSet::StartTracking(ITrackWindow* window, int x, int y) {
  if (m_strategy == nullptr || !CanChangeSelection(true)) return 0;
  return RunSelectionTracker(m_strategy, window, x, y);
}

// ---- the strategy's edit requests, for a strategy that has none ----

bool ISelStrategy::CanDelete() { NotBuilt("the delete test of this view's strategy"); }
bool ISelStrategy::CanDeleteContent() { NotBuilt("the content delete test of this view's strategy"); }
bool ISelStrategy::CanCopy() { NotBuilt("the copy test of this view's strategy"); }
bool ISelStrategy::CanCut() { NotBuilt("the cut test of this view's strategy"); }
bool ISelStrategy::CanPaste(int&) { NotBuilt("the paste test of this view's strategy"); }
std::unique_ptr<CTqCommand> ISelStrategy::CreateDeleteCommand(CModelDoc*) {
  NotBuilt("the delete command of this view's strategy");
}
std::unique_ptr<CTqCommand> ISelStrategy::CreateDeleteContentCommand(CModelDoc*) {
  NotBuilt("the content delete command of this view's strategy");
}
int ISelStrategy::CanDrop(CGrObj*, CClipboardObj*, DWORD, int, int, int) {
  NotBuilt("the drop test of this view's strategy");
}
// The creators for drop and paste answer null by default, which the callers in the set turn into
// 0: nothing was done.
std::unique_ptr<CTqCommand> ISelStrategy::CreateDropCommand(CGrObj*, CModelDoc*, const std::string&, int, int) {
  return nullptr;
}
std::unique_ptr<CTqCommand> ISelStrategy::CreatePasteCommand(const std::vector<CGrObj*>&, int, CModelDoc*, int,
                                                             CModelDescription&) {
  return nullptr;
}
std::unique_ptr<CTqCommand> ISelStrategy::CreatePasteContentCommand(const std::vector<CGrObj*>&, int, CModelDoc*,
                                                                    CModelDescription&) {
  return nullptr;
}
// Built from the two tests: a selection that can be copied but not cut gives the copy bit alone,
// one that can do neither gives 0.
int ISelStrategy::GetDragEffects() { return (CanCopy() ? kDragEffectCopy : 0) | (CanCut() ? kDragEffectMove : 0); }

// ---- edit requests ----

namespace {

// Some selected figure shows an object that is not deleted.
bool HasLiveObject(const std::vector<CGrObj*>& figures) {
  for (CGrObj* figure : figures) {
    const CLObject* object = figure->GetModelObject();
    if (object != nullptr && !object->IsDeleted()) return true;
  }
  return false;
}

// The set as the command sees it: the selection before is taken from the
// set; the selection after is kept until the command is known to have
// run, and applied only when the caller asks for it.
class CCommandSelection : public IViewSelSet {
 public:
  explicit CCommandSelection(CViewSelSet& set) : m_set(set) {}
  void GetSelectionState(CSelectionState& state) override { m_set.GetSelectionState(state); }
  // A later call replaces an earlier one, so the last selection the command sets is the one
  // applied.
  void SetSelectionState(const CSelectionState& state) override {
    m_after = state;
    m_hasAfter = true;
  }
  bool HasAfter() const { return m_hasAfter; }
  const CSelectionState& After() const { return m_after; }

 private:
  CViewSelSet& m_set;
  CSelectionState m_after;
  // Tells a command that set an empty selection from one that set none; the empty one is still
  // applied.
  bool m_hasAfter = false;
};

}  // namespace

bool CViewSelSet::CanDelete() { return m_strategy != nullptr && m_strategy->CanDelete(); }

bool CViewSelSet::CanDeleteContent() { return m_strategy != nullptr && m_strategy->CanDeleteContent(); }

bool CViewSelSet::CanCopy() {
  return m_strategy != nullptr && HasLiveObject(m_selected.Items()) && m_strategy->CanCopy();
}

bool CViewSelSet::CanCut() { return m_strategy != nullptr && HasLiveObject(m_selected.Items()) && m_strategy->CanCut(); }

bool CViewSelSet::CanPaste(int& intoFlag) { return m_strategy != nullptr && m_strategy->CanPaste(intoFlag); }

// Without a document, command interface or undo manager the list is null, and the command is still
// run with that null list.
int CViewSelSet::ExecuteCommand(std::unique_ptr<CTqCommand> command, CModelDoc* doc, bool updateAll,
                                bool selectAfter) {
  if (!command) return 0;
  ICmdDocument* cmdDoc = CmdDocumentOf(doc);
  CExtUndoManager* undo = cmdDoc != nullptr ? cmdDoc->GetCmdUndoManager() : nullptr;
  CCmdList* list = undo != nullptr ? undo->GetCommandList() : nullptr;
  CCommandSelection selection(*this);
  // The list takes the command when it registers itself; until then (and
  // for a command that did not run) it is ours.
  CTqCommand* raw = command.release();
  // Declared after `selection` and so destroyed before it: a command that is ours goes away while
  // the selection object it was given still exists. A command the list keeps lives longer than
  // `selection` and must not use that pointer after the run.
  std::unique_ptr<CTqCommand> own;
  try {
    raw->DoWithSelection(list, &selection);
  } catch (...) {
    if (!raw->IsHeld()) own.reset(raw);
    throw;
  }
  // `own` holds the command until the function returns, so `raw` stays valid for the tests below
  // whether the list keeps it or not.
  if (!raw->IsHeld()) own.reset(raw);
  // A placeholder counts as done even though it did not execute, so it gets past this test and the
  // call returns 1.
  if (!raw->WasExecuted() && !raw->IsPlaceholder()) return 0;
  if (updateAll && doc != nullptr) doc->Services().Notices().UpdateAllViews();
  if (selectAfter && selection.HasAfter()) ApplySelectionState(selection.After(), true);
  return 1;
}

int CViewSelSet::Delete(CModelDoc* doc) {
  if (m_strategy == nullptr) return 0;
  return ExecuteCommand(m_strategy->CreateDeleteCommand(doc), doc, false, true);
}

int CViewSelSet::DeleteContent(CModelDoc* doc) {
  if (m_strategy == nullptr) return 0;
  std::unique_ptr<CTqCommand> command = m_strategy->CreateDeleteContentCommand(doc);
  if (command == nullptr || !command->IsValid()) return 0;
  return ExecuteCommand(std::move(command), doc, false, true);
}

// Prefers deleting the objects and turns to their content only when the objects themselves cannot
// be deleted. With neither possible nothing is copied and the result is 0.
int CViewSelSet::Cut(CModelDoc* doc, CClipboardManager& manager) {
  if (m_strategy == nullptr) return 0;
  std::unique_ptr<CTqCommand> del;
  if (m_strategy->CanDelete())
    del = m_strategy->CreateDeleteCommand(doc);
  else if (m_strategy->CanDeleteContent())
    del = m_strategy->CreateDeleteContentCommand(doc);
  if (del == nullptr) return 0;
  // Here there is a delete command but nothing it could usefully do, so the selection is only
  // copied and `del` is destroyed on return.
  if (!del->IsValid() || del->IsPlaceholder()) {
    manager.Copy(*this);
    return 1;
  }
  return ExecuteCommand(std::make_unique<CCmdCut>(doc, std::move(del), &manager, this), doc, false, true);
}

int CViewSelSet::ExecuteDrop(CGrObj* figure, CModelDoc* doc, const std::string& description, int nodeNumber,
                             int branchKind) {
  if (m_strategy == nullptr) return 0;
  return ExecuteCommand(m_strategy->CreateDropCommand(figure, doc, description, nodeNumber, branchKind), doc, false,
                        false);
}

int CViewSelSet::Paste(const std::vector<CGrObj*>& figures, int formatIndex, CModelDoc* doc, int mode,
                       CModelDescription& objects, bool updateAll, bool selectAfter) {
  if (m_strategy == nullptr) return 0;
  std::unique_ptr<CTqCommand> command = m_strategy->CreatePasteCommand(figures, formatIndex, doc, mode, objects);
  // Returning before SetTakenOver leaves the description in charge of its objects when the
  // strategy makes no command.
  if (command == nullptr) return 0;
  // The command owns the built objects from here on.
  objects.SetTakenOver(TRUE);
  return ExecuteCommand(std::move(command), doc, updateAll, selectAfter);
}

int CViewSelSet::PasteContent(const std::vector<CGrObj*>& figures, int formatIndex, CModelDoc* doc,
                              CModelDescription& objects, bool updateAll, bool selectAfter) {
  if (m_strategy == nullptr) return 0;
  std::unique_ptr<CTqCommand> command = m_strategy->CreatePasteContentCommand(figures, formatIndex, doc, objects);
  if (command == nullptr) return 0;
  // Set before the run, because ExecuteCommand destroys a command that did not run, and the built
  // objects already belong to it by then.
  objects.SetTakenOver(TRUE);
  return ExecuteCommand(std::move(command), doc, updateAll, selectAfter);
}

int CViewSelSet::CanDrop(CGrObj* figure, CClipboardObj* payload, DWORD keyState, int x, int y, int allowedEffects) {
  if (payload == nullptr || m_strategy == nullptr) return 0;
  return m_strategy->CanDrop(figure, payload, keyState, x, y, allowedEffects);
}

int CViewSelSet::GetDragEffects() {
  // The live-object test comes first, so the strategy is not asked about a selection that is empty
  // or wholly deleted.
  if (m_strategy == nullptr || !HasLiveObject(m_selected.Items())) return 0;
  return m_strategy->GetDragEffects();
}

// Remembers the objects themselves, so UnmarkDragged unlocks exactly those even if the selection
// changed during the drag. They have to stay alive until then.
void CViewSelSet::MarkDragged() {
  for (CGrObj* figure : m_selected) {
    CLObject* object = figure->GetModelObject();
    if (object == nullptr) continue;
    object->SetLocked(TRUE);
    m_dragged.push_back(object);
  }
  m_dragging = true;
}

void CViewSelSet::UnmarkDragged() {
  m_dragging = false;
  for (CLObject* object : m_dragged) object->SetLocked(FALSE);
  m_dragged.clear();
}

std::unique_ptr<CTqCommand> CViewSelSet::CreateSourceDeleteCommand(CModelDoc* doc) {
  // The locks come off before the strategy is asked, so its tests and its command see the objects
  // unlocked. After EndDrag has already done this the list is empty and the call changes nothing.
  UnmarkDragged();
  if (m_strategy == nullptr) return nullptr;
  std::unique_ptr<CTqCommand> command;
  if (m_strategy->CanDelete())
    command = m_strategy->CreateDeleteCommand(doc);
  else if (m_strategy->CanDeleteContent())
    command = m_strategy->CreateDeleteContentCommand(doc);
  if (command == nullptr || !command->IsValid() || command->IsPlaceholder()) return nullptr;
  return command;
}

int CViewSelSet::EndDrag(int effect, CModelDoc* doc) {
  // Runs for every outcome, including a copy or a cancelled drag, so no object stays locked. Only
  // an effect equal to the move value goes on to the delete.
  UnmarkDragged();
  if (effect != kDragEffectMove) return 0;
  if (IDragDocument* drag = DragDocumentOf(doc); drag != nullptr && drag->IsReadOnlyOrOnline()) return 0;
  // If no delete command can be made, the null pointer makes ExecuteCommand return 0 and the
  // source stays in place.
  return ExecuteCommand(CreateSourceDeleteCommand(doc), doc, false, false);
}
