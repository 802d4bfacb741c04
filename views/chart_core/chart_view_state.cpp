// The chart view's display state and the settings it takes over, its
// active and inactive colours, what the step detail view shows besides
// its own figures, and the help contexts of the view kinds.
#include "model/object.h"
#include "model/tq_view.h"
#include "views/chart_core/chart_view_core.h"

namespace {

// The help ids of the view kinds.
constexpr int kHelpOverview = 120;
constexpr int kHelpSingleChain = 121;
constexpr int kHelpStepDetail = 122;
constexpr int kHelpTables = 128;  // the permanent view and the operand table

}  // namespace

// Without the option hook, the four drawing options keep the values a new CViewState has.
CViewState CChartViewCore::GetViewState() const {
  CViewState state;
  if (m_drawing.getOptions) {
    const CChartDrawOptions options = m_drawing.getOptions();
    state.symbols = options.symbols;
    state.operandColumns = options.operandColumns;
    state.operandList = options.operandList;
    state.crossReferences = options.crossReferences;
  }
  state.activeColours = m_active ? 1 : 0;
  state.comments = m_showComments ? 1 : 0;
  state.editEnabled = m_editEnabled ? 1 : 0;
  state.autoFit = m_autoFit ? 1 : 0;
  state.zoom = m_coords.GetZoom();
  return state;
}

void CChartViewCore::ApplyViewState(const CViewState& state) {
  // The overview panes show no comments, whatever the state says.
  m_showComments = state.comments != 0 && m_pane == kPaneMain;
  m_editEnabled = state.editEnabled != 0;
  m_active = state.activeColours != 0;
  if (m_drawing.getOptions && m_drawing.setOptions) {
    // The current options are fetched, changed and set again as a whole, so that a field the state
    // does not carry, such as further, keeps its value. The active colours travel with them; the
    // separate hook below is needed only if the options cannot be set.
    CChartDrawOptions options = m_drawing.getOptions();
    options.activeColours = m_active ? TRUE : FALSE;
    options.symbols = state.symbols != 0 ? TRUE : FALSE;
    options.operandColumns = state.operandColumns;
    options.operandList = state.operandList != 0 ? TRUE : FALSE;
    options.crossReferences = state.crossReferences != 0 ? TRUE : FALSE;
    m_drawing.setOptions(options);
  } else if (m_drawing.setActive) {
    m_drawing.setActive(m_active ? TRUE : FALSE);
  }
  m_autoFit = state.autoFit != 0;
  // The comments and the options change what the figures show.
  if (m_doc != nullptr) {
    m_layoutDirty = true;
    m_window.UpdateWithHint(kHintDisplayOption);
    if (m_layoutDirty) OnUpdate(kHintDisplayOption, nullptr);
  }
  // Zoom comes after the update, and the automatic fit last, so that the fit wins over a stored
  // zoom. A zoom of 0 or less leaves the present one.
  if (state.zoom > 0) ZoomTo(static_cast<int>(state.zoom));
  if (m_autoFit && m_builder != nullptr) ZoomToFit();
}

// Packs the view's place into numbers that ApplyViewState for a record reads back by the same
// indices. SavePosition supplies the object and the place in it.
CViewRecord CChartViewCore::GetViewRecord() {
  using namespace view_record;
  CViewPosition position;
  SavePosition(position);
  const CPoint scroll = m_coords.GetScrollUnits();
  CViewRecord record{};
  record[kKind] = m_kind;
  record[kObject] = position.objectNumber;
  record[kLocation] = position.locationKind;
  record[kSubIndex] = position.subIndex;
  // The scroll is kept in logical units, not pixels; ApplyStoredScroll turns it into pixels again
  // for the zoom valid at that time.
  record[kScroll] = PackScroll(scroll.x, scroll.y);
  record[kZoom] = position.zoom;
  record[kAutoFit] = position.autoFit;
  return record;
}

void CChartViewCore::ApplyViewState(const CViewRecord& record) {
  using namespace view_record;
  m_autoFit = record[kAutoFit] != 0;
  // Has to come before the position is filled: its zoom is read back from m_coords and so is the
  // one really reached, which may differ from the recorded one.
  if (record[kZoom] > 0) ZoomTo(static_cast<int>(record[kZoom]));
  CViewPosition position;
  position.viewKind = m_kind;
  position.objectNumber = static_cast<int>(record[kObject]);
  position.locationKind = static_cast<int>(record[kLocation]);
  position.subIndex = static_cast<int>(record[kSubIndex]);
  position.zoom = m_coords.GetZoom();
  position.autoFit = m_autoFit ? 1 : 0;
  RestorePosition(position);
  if (m_autoFit) {
    // With automatic fit the recorded scroll is not used.
    if (m_builder != nullptr) ZoomToFit();
    return;
  }
  // The part of the chart the view showed, where its object left it. The
  // window may still change its size (its bars are placed after it): the
  // scroll comes again with each new size until the view scrolls otherwise.
  const CPoint units(ScrollX(record[kScroll]), ScrollY(record[kScroll]));
  // A scroll of 0, 0 counts as none recorded; the view stays where RestorePosition has put it.
  if (units == CPoint(0, 0)) return;
  m_storedScroll = units;
  ApplyStoredScroll();
}

void CChartViewCore::ApplyStoredScroll() {
  if (!m_storedScroll) return;
  // Copied first and put back afterwards: RestoreScroll reports to OnScrolled like any other
  // scroll, and the stored position has to outlast this one for the next change of size.
  const CPoint units = *m_storedScroll;
  RestoreScroll(ScrollPixelsOf(units));
  m_storedScroll = units;
}

// Fills in just the seven values of the table; automatic fit and cross references stay as the
// caller had them. For a kind without a row the state is untouched and the result is false.
bool CChartViewCore::GetDefaultViewState(CViewState& state) const {
  // active colours, symbols, comments, operand columns, operand lists,
  // editing, zoom
  struct Default {
    int kind;
    LONG words[7];
  };
  // The words follow the order above. The overview's row reads: inactive colours, symbols on, no
  // comments, operand columns 1, no operand lists, editing on, zoom 40.
  static constexpr Default kDefaults[] = {{ITqView::kOverview, {0, 1, 0, 1, 0, 1, 40}},
                                          {ITqView::kSingleChain, {1, 1, 1, 1, 0, 1, 100}}};
  for (const Default& d : kDefaults) {
    if (d.kind != m_kind) continue;
    state.activeColours = d.words[0];
    state.symbols = d.words[1];
    state.comments = d.words[2];
    state.operandColumns = d.words[3];
    state.operandList = d.words[4];
    state.editEnabled = d.words[5];
    state.zoom = d.words[6];
    return true;
  }
  return false;
}

void CChartViewCore::ApplySettings(const CViewSettings& settings) {
  m_silentPrint = true;
  m_startPages = settings.startPages;
  ApplyDisplaySettings(settings);
}

// Takes over what the settings say about the display. The permanent view and the operand table
// match no comment branch and keep their m_showComments.
void CChartViewCore::ApplyDisplaySettings(const CViewSettings& settings) {
  if (m_hooks.setConditionLanguage) m_hooks.setConditionLanguage(settings.ladLanguage != 0);
  if (m_pane != kPaneMain)
    m_showComments = false;  // the overview panes show none
  else if (m_kind == ITqView::kOverview || m_kind == ITqView::kSingleChain)
    m_showComments = settings.chainComments != 0;
  else if (m_kind == ITqView::kStepDetail)
    m_showComments = settings.detailComments != 0;
  if (m_drawing.getOptions && m_drawing.setOptions) {
    CChartDrawOptions options = m_drawing.getOptions();
    options.operandList = settings.operandList != 0 ? TRUE : FALSE;
    options.further = settings.further != 0 ? TRUE : FALSE;
    options.symbols = settings.symbols != 0 ? TRUE : FALSE;
    // Fixed at 1, unlike its neighbours, which follow the settings.
    options.operandColumns = 1;
    options.crossReferences = settings.crossReferences != 0 ? TRUE : FALSE;
    m_drawing.setOptions(options);
  }
  // Without a document there is nothing to lay out; the values set above apply once there is one.
  if (m_doc == nullptr) return;
  m_layoutDirty = true;
  m_window.UpdateWithHint(kHintDisplayOption);
  if (m_layoutDirty) OnUpdate(kHintDisplayOption, nullptr);
}

LONG CChartViewCore::GetPrintStartPage() const {
  switch (m_kind) {
    case ITqView::kOverview:
    case ITqView::kSingleChain:
      return m_startPages[0];
    case ITqView::kStepDetail:
      return m_startPages[1];
    case ITqView::kPermanent:
      return m_startPages[2];
    default:
      return -10;
  }
}

// The drawing hook is called every time, the update only on a real change, so that a repeated
// activation does not run it again.
void CChartViewCore::SetActive(bool active) {
  const bool changed = active != m_active;
  m_active = active;
  if (m_drawing.setActive) m_drawing.setActive(active ? TRUE : FALSE);
  if (changed) OnUpdate(kHintActivation, nullptr);
}

bool CChartViewCore::HasSingleSelection() const {
  if (m_selection->GetCount() == 1) return true;
  // In the step detail view a step comment in focus is one object too.
  const CLObject* focus = m_selection->GetCurrentObject();
  return m_kind == ITqView::kStepDetail && focus != nullptr && focus->GetType() == kTypeStepComment;
}

bool CChartViewCore::CanShowObject(CLObject* object) {
  if (object == nullptr || m_doc == nullptr || m_builder == nullptr) return false;
  if (m_layoutDirty) RecalcLayout();
  if (GetGrObjOf(object) != nullptr) return true;
  // A step without a figure can still be shown in the step detail view, because ShowObject
  // switches the view to it.
  return m_kind == ITqView::kStepDetail && object->GetType() == kTypeStep;
}

// An object with a figure is brought into view. In the step detail view a step without one becomes
// the current object, and any other object clears it. The window is raised in each of these cases.
void CChartViewCore::ShowObject(CLObject* object) {
  if (object == nullptr) return;
  if (m_layoutDirty) RecalcLayout();
  if (GetGrObjOf(object) != nullptr) {
    ShowModelObject(object, 0);
  } else if (m_kind == ITqView::kStepDetail) {
    SetCurrentObject(object->GetType() == kTypeStep ? object : nullptr);
  }
  m_window.BringToTop();
}

int CChartViewCore::GetHelpId() const {
  switch (m_kind) {
    case ITqView::kOverview:
      return kHelpOverview;
    case ITqView::kSingleChain:
      return kHelpSingleChain;
    case ITqView::kStepDetail:
      return kHelpStepDetail;
    case ITqView::kPermanent:
    case ITqView::kOperandTable:
      return kHelpTables;
    default:
      return 0;
  }
}

// The figure under the pointer decides; where there is none, or its kind is 0, the view's own help
// id steps in. Over empty space in an overview the result is kHelpContextBase + 120.
DWORD CChartViewCore::HelpHitTest(CPoint device) {
  const CGrObj* figure = HitTest(device, true);
  const int kind = figure != nullptr ? figure->GetFigureKind() : 0;
  return kHelpContextBase + static_cast<DWORD>(kind != 0 ? kind : GetHelpId());
}

// Unlike HelpHitTest, this does not fall back on the view's help id: 0 means that the focus offers
// no help of its own.
DWORD CChartViewCore::GetObjectHelp() {
  const CGrObj* focus = GetFocusFigure();
  const int kind = focus != nullptr ? focus->GetFigureKind() : 0;
  return kind != 0 ? kHelpContextBase + static_cast<DWORD>(kind) : 0;
}

void CChartViewCore::RestoreScroll(CPoint pixels) {
  m_showFocusAfterUpdate = false;
  m_window.ScrollToPixels(pixels);
  // Called directly, so that the core follows the new position without waiting for the window to
  // report it.
  OnScrolled();
}

void CChartViewCore::ReloadDrawSettings() {
  if (!m_drawing.reloadSettings) return;
  m_drawing.reloadSettings();
  // Marks the placing and not the layout, so this call does not ask for the figures to be built
  // again.
  m_placeDirty = true;
  m_window.Invalidate(nullptr, true);
}
