#include "edit/selection/view_sel_set.h"

#include "edit/selection/selection_tracker.h"
#include "graphics/figures/gr_obj.h"
#include "model/object.h"

namespace {
constexpr int kShowCondition = 4;
constexpr int kShowPlain = 0;
constexpr int kFocusStay = 2;

// Virtual key codes of the selection gestures.
constexpr unsigned kVkLButton = 0x01;
constexpr unsigned kVkRButton = 0x02;
constexpr unsigned kVkShift = 0x10;
constexpr unsigned kVkControl = 0x11;
constexpr unsigned kVkSpace = 0x20;
constexpr unsigned kVkLeft = 0x25;
constexpr unsigned kVkUp = 0x26;
constexpr unsigned kVkRight = 0x27;
constexpr unsigned kVkDown = 0x28;

bool IsCondition(const CGrObj* figure) {
  const CLObject* object = figure->GetModelObject();
  return object != nullptr && object->GetType() == kTypeCondition;
}
}  // namespace

CViewSelSet::CViewSelSet(ISelView* view) : m_view(view) {}

CViewSelSet::~CViewSelSet() = default;

CLObject* CViewSelSet::Map(CLObject* object) const {
  return m_view != nullptr && object != nullptr ? m_view->MapToShownObject(object) : object;
}

CGrObj* CViewSelSet::FigureOf(const CLObject* object) const {
  if (m_view == nullptr || object == nullptr || !m_view->HasLayout()) return nullptr;
  return m_view->FindGrObj(object);
}

void CViewSelSet::Redraw(CGrObj* figure) {
  if (figure != nullptr) Redraw(std::vector<CGrObj*>{figure});
}

void CViewSelSet::Redraw(const std::vector<CGrObj*>& figures) {
  if (m_view != nullptr && !figures.empty()) m_view->RedrawFigures(figures, m_invalidate);
}

void CViewSelSet::SetHotObject(CLObject* object, bool broadcast) {
  m_hot = Map(object);
  if (broadcast && m_manager != nullptr) m_manager->Broadcast(this, object);
}

void CViewSelSet::MarkCurrent(CLObject* object, bool on, bool ensureVisible) {
  CGrObj* figure = FigureOf(object);
  if (figure == nullptr) return;
  figure->SetFocusFlag(on ? TRUE : FALSE);
  if (!on) {
    if (m_view->HasTextEdit() && !m_view->PendingToolRefuses(figure)) m_view->EndTextEdit(true, kFocusStay);
  } else if (ensureVisible) {
    m_view->ShowModelObject(object, object->GetType() == kTypeCondition ? kShowCondition : kShowPlain);
  }
}

void CViewSelSet::SetCurrentObject(CLObject* object, bool broadcast, bool redraw, bool ensureVisible) {
  CLObject* mapped = Map(object);
  if (mapped != m_current) {
    MarkCurrent(m_current, false, true);
    if (redraw) Redraw(FigureOf(m_current));
  }
  m_current = mapped;
  if (m_current != nullptr && m_view != nullptr) m_view->ShowOrSwitch(m_current);
  MarkCurrent(m_current, true, ensureVisible);
  SetHotObject(m_current, false);
  if (redraw) Redraw(FigureOf(m_current));
  if (broadcast && m_manager != nullptr) m_manager->BroadcastCurrent(this, object, redraw);
}

void CViewSelSet::AddFigure(CGrObj* figure, bool broadcast, bool redraw) {
  if (figure == nullptr) return;
  figure->SetSelected(TRUE);
  if (m_focus == nullptr && m_strategy != nullptr) m_strategy->OnSelectWithoutFocus(figure);
  m_selected.Add(figure);
  if (broadcast && m_manager != nullptr) m_manager->BroadcastAdd(this, figure->GetModelObject(), redraw);
  if (redraw) Redraw(figure);
}

void CViewSelSet::AddObject(CLObject* object, bool broadcast, bool redraw) {
  if (object == nullptr || Map(object) != object) return;
  if (CGrObj* figure = FigureOf(object)) AddFigure(figure, broadcast, redraw);
}

void CViewSelSet::Unmark(CGrObj* figure) {
  figure->SetSelected(FALSE);
  if (m_view != nullptr && IsCondition(figure) && m_view->IsActiveControl(figure))
    m_view->DropActiveControl();
}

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
  std::vector<CGrObj*> cleared = m_selected.Items();
  for (CGrObj* figure : cleared) Unmark(figure);
  m_selected.Clear();
  if (redraw) Redraw(cleared);
  if (broadcast && m_manager != nullptr) m_manager->BroadcastClear(this);
}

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
  for (CGrObj* figure : unwanted) {
    RemoveFigure(figure, false, false);
    changed.push_back(figure);
  }
  if (redraw) Redraw(changed);
  if (broadcast && m_manager != nullptr) m_manager->BroadcastSelect(this, objects, redraw);
}

void CViewSelSet::SelectFigures(const std::vector<CGrObj*>& figures, bool broadcast, bool redraw) {
  CObjectSet objects;
  for (CGrObj* figure : figures)
    if (CLObject* object = figure->GetModelObject()) objects.Add(object);
  SelectObjects(objects, broadcast, redraw);
}

void CViewSelSet::ApplySelectionState(const CSelectionState& state, bool broadcast) {
  m_toggle = state.GetMode();
  SelectObjects(state.GetObjects(), false, false);
  const CObjectSet& objects = state.GetObjects();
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
  if (objects.IsEmpty() && m_manager != nullptr) m_manager->FindSelection(this, objects, whole);
  state = CSelectionState(objects, whole, m_toggle);
}

void CViewSelSet::Refresh(bool broadcast) {
  Redraw(FigureOf(m_current));
  if (broadcast && m_manager != nullptr) m_manager->BroadcastRefresh(this);
}

bool CViewSelSet::CanChangeSelection(bool broadcast) {
  if (m_view != nullptr && m_view->HasTextEdit() && !m_view->EndTextEdit(true, kFocusStay)) return false;
  if (broadcast && m_manager != nullptr) return m_manager->CanAllChange(this);
  return true;
}

void CViewSelSet::CollectObjects(CObjectSet& objects, CObjectSet& conditions) {
  for (CGrObj* figure : m_selected)
    if (CLObject* object = figure->GetModelObject()) objects.Add(object);
}

int CViewSelSet::SelectObject(CGrObj* figure, int flags, bool broadcast, bool ensureVisible) {
  if (!CanChangeSelection(true) || m_strategy == nullptr) return 0;
  if (figure != nullptr) {
    if (CLObject* object = figure->GetModelObject())
      if (CGrObj* own = FigureOf(object)) figure = own;
  }
  return m_strategy->OnClick(figure, flags, broadcast, ensureVisible);
}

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

void CViewSelSet::SelectGrObject(CGrObj* figure, bool broadcast, bool redraw, bool ensureVisible) {
  SetCurrentObject(figure != nullptr ? figure->GetModelObject() : nullptr, broadcast, redraw, ensureVisible);
}

CGrObj* CViewSelSet::GetFocusCondition() const { return FigureOf(m_current); }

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
  m_savedCurrent = m_hot != nullptr ? m_hot : m_current;
  CGrObj* currentFigure = FigureOf(m_savedCurrent);
  m_savedSubPosition = currentFigure != nullptr ? currentFigure->GetActivePart() : 0;
  for (CGrObj* figure : m_selected) figure->SetSelected(FALSE);
  m_selected.Clear();
}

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
    wasLast = m_manager != nullptr && m_manager->GetLastCurrent() == m_savedCurrent;
    if (wasLast) AddFigure(figure, false, false);
  }
  // The old current figure is gone: its mark goes with it, the new figure
  // gets it.
  m_current = nullptr;
  SetCurrentObject(m_savedCurrent, false, wasLast, false);
  m_hot = nullptr;
}

int CViewSelSet::StartTracking(ITrackWindow* window, int x, int y) {
  if (m_strategy == nullptr || !CanChangeSelection(true)) return 0;
  return RunSelectionTracker(m_strategy, window, x, y);
}
