// The chart view as the host of its condition controls: the control of the
// condition selected is the active one, a control that takes the focus
// selects its condition, and the element commands reach the focused control.
#include <algorithm>

#include "graphics/figures/gr_condition.h"
#include "model/kop.h"
#include "model/tq_condition.h"
#include "views/chart/tq_view.h"

namespace {

constexpr DISPID kDispidInsertMode = 10;

// The cast is right only for a pointer that was an IConditionControl* when it became a void*. One
// taken from another base of the same object would not be adjusted.
IConditionControl* ControlOf(void* conditionObject) {
  return static_cast<IConditionControl*>(conditionObject);
}

}  // namespace

// Goes from the control to its condition, to the condition's owner and to the figure drawn for
// that owner. Any missing link gives null.
CGrCondition* CTqView::FigureOfControl(const IConditionControl* control) {
  const auto* zem = dynamic_cast<const CZemOcxEx*>(control);
  CTqCondition* condition = zem != nullptr ? zem->GetCondition() : nullptr;
  auto* figure =
      condition != nullptr ? dynamic_cast<CGrCondition*>(m_core.GetGrObjOf(condition->GetOwner())) : nullptr;
  // The way back must lead to the same control: a figure that holds another control by now, or
  // none, does not count as this control's figure.
  return figure != nullptr && figure->GetControl() == control ? figure : nullptr;
}

CGrCondition* CTqView::GetFocusConditionFigure() {
  CZemOcxEx* control = GetFocusZemControl();
  return control != nullptr ? FigureOfControl(control) : nullptr;
}

// Rebuilds the list of condition sites when the build count, the container, the number of sites or
// the client size differs from the last call, and answers true then. PlaceControls takes true as
// the order to place every site, since the list of sites on the screen starts empty again.
bool CTqView::IndexControlSites(COleControlContainerEx& container, CSize client) {
  const size_t count = container.GetSiteCount();
  if (m_siteIndexBuild == m_core.GetBuildCount() && m_siteIndexContainer == &container &&
      m_siteIndexSites == count && m_siteIndexClient == client)
    return false;
  m_siteIndexBuild = m_core.GetBuildCount();
  m_siteIndexContainer = &container;
  m_siteIndexSites = count;
  m_siteIndexClient = client;
  m_siteIndex.clear();
  m_sitesOnScreen.clear();
  m_siteIndexTallest = 0;
  for (COleControlSiteEx* site : container.GetSites()) {
    auto* figure = dynamic_cast<CGrCondition*>(site->GetPositionProvider());
    // Sites positioned by something other than a condition figure stay out of the index, so
    // PlaceControls does not move them.
    if (figure == nullptr) continue;
    CRect logical(figure->GetLeft(), figure->GetTop(), figure->GetRight(), figure->GetBottom());
    logical.NormalizeRect();
    m_siteIndexTallest = std::max(m_siteIndexTallest, logical.Height());
    m_siteIndex.push_back({figure, site, logical});
  }
  // The order by top edge is what the binary search in PlaceControls relies on.
  std::sort(m_siteIndex.begin(), m_siteIndex.end(),
            [](const CIndexedSite& a, const CIndexedSite& b) { return a.logical.top < b.logical.top; });
  return true;
}

// Moves the control windows to where their figures are now. After a rebuild of the index it visits
// every site; otherwise just those near the client area and those that were on the screen last
// time, so scrolling a large chart stays cheap. While the layout is dirty nothing is touched, and
// the index keeps its old keys for the next call.
void CTqView::PlaceControls() {
  COleControlContainerEx* container = GetControlContainer();
  if (container == nullptr || GetSafeHwnd() == 0 || m_core.IsLayoutDirty()) return;
  CRect client;
  GetClientRect(&client);
  const bool all = IndexControlSites(*container, client.Size());
  // The sites follow the view's mapping, whose change drew the view anew:
  // moving them draws nothing more. A site off the screen before and after
  // stays where it is until it comes into view. Answers whether the site
  // is on the screen now.
  constexpr UINT kNoRedraw = 0x0008;
  auto place = [&](const CIndexedSite& entry) {
    CGrCondition* figure = entry.figure;
    // The position is read from the figure itself; the rectangle stored in the index serves the
    // search alone.
    const CRect device(LogicalToDevice(CPoint(figure->GetLeft(), figure->GetTop())),
                       LogicalToDevice(CPoint(figure->GetRight(), figure->GetBottom())));
    const CRect old = entry.site->GetRect();
    CRect meet;
    const bool shown = meet.IntersectRect(&device, &client) != FALSE;
    // With a client 600 high, a site going from top 700 to 650 is left alone, one going from 700
    // to 590 is moved, and so is one going from 590 to 700, or its window would remain visible at
    // the old place.
    if (device == old || (!shown && !meet.IntersectRect(&old, &client))) return shown;
    entry.site->SetWindowPos(device.left, device.top, device.Width(), device.Height(), SWP_NOZORDER | kNoRedraw);
    return shown;
  };
  std::vector<size_t> shown;
  if (all) {
    for (size_t i = 0; i < m_siteIndex.size(); ++i)
      if (place(m_siteIndex[i])) shown.push_back(i);
    m_sitesOnScreen = std::move(shown);
    return;
  }
  // The client area in logical units, a few pixels wider for the rounding
  // between the two: the sites that may come into view.
  CRect area = client;
  area.InflateRect(4, 4);
  CRect logical(m_core.Coordinates().DeviceToLogical(area.TopLeft()),
                m_core.Coordinates().DeviceToLogical(area.BottomRight()));
  logical.NormalizeRect();
  // The sort is by top, but a site that starts above the area can still reach into it, by the
  // tallest height at most. With a tallest of 50 and an area from 1000 on, the search starts at
  // top 950: a site at 960 may end at 1010, one at 940 ends by 990.
  const auto first = std::lower_bound(
      m_siteIndex.begin(), m_siteIndex.end(), logical.top - m_siteIndexTallest,
      [](const CIndexedSite& entry, int top) { return entry.logical.top < top; });
  std::vector<size_t> look;
  for (auto it = first; it != m_siteIndex.end() && it->logical.top <= logical.bottom; ++it)
    if (it->logical.bottom >= logical.top && it->logical.right >= logical.left && it->logical.left <= logical.right)
      look.push_back(static_cast<size_t>(it - m_siteIndex.begin()));
  // Those on the screen before leave it.
  const size_t coming = look.size();
  look.insert(look.end(), m_sitesOnScreen.begin(), m_sitesOnScreen.end());
  // Both halves are ascending, as the merge needs: the first comes from a scan in index order, the
  // second was filled in that order by the previous call. The stored numbers still fit, because a
  // rebuild of the index clears them.
  std::inplace_merge(look.begin(), look.begin() + static_cast<std::ptrdiff_t>(coming), look.end());
  // A site found by both ways is placed once. From 3, 4, 5 coming and 2, 3, 4 on the screen come
  // 2, 3, 4, 5; if 2 has left the client it is moved out and dropped from the list.
  look.erase(std::unique(look.begin(), look.end()), look.end());
  for (size_t i : look)
    if (place(m_siteIndex[i])) shown.push_back(i);
  m_sitesOnScreen = std::move(shown);
}

// A null figure, or one without a condition control, leads to a null site, which takes the
// activation away from the control that had it.
void CTqView::ActivateConditionControl(CGrObj* figure) {
  auto* condition = dynamic_cast<CGrCondition*>(figure);
  auto* control = condition != nullptr ? dynamic_cast<CZemOcxEx*>(condition->GetControl()) : nullptr;
  COleControlSiteEx* site = control != nullptr ? control->GetControlSite() : nullptr;
  // A site that is active but lacks the container's focus goes through activation again.
  if (site == GetActiveControlSite() && (site == nullptr || GetControlContainer()->GetFocusSite() == site))
    return;
  OnControlSiteActivated(site);
  // The active control draws its selection, the one before shows none.
  Invalidate(nullptr, false);
}

// A mapped command of 0 stands for an id with no control command and is refused before the control
// is asked.
bool CTqView::DoConditionCommand(UINT id) {
  const LONG command = MapToControlCommand(id);
  return command != 0 && SUCCEEDED(CZemView::DoControlCommand(command));
}

bool CTqView::CanDoConditionCommand(UINT id) { return CanDoControlCommand(MapToControlCommand(id)) != FALSE; }

void CTqView::OnOperandEditBegun(CGrCondition* figure, LONG hwnd) {
  // The old editor must go first: its destructor takes back its open command and unhooks its box.
  // Assignment alone would build the new editor, hook included, while the old one was still
  // attached.
  m_zemEdit.reset();
  m_zemEdit = std::make_unique<CZemEditCtrl>(figure, static_cast<HWND>(hwnd), m_core.GetDocument());
}

void CTqView::OnControlFocus() { m_core.OnControlFocus(GetFocusConditionFigure(), IsActivatingControl()); }

BOOL CTqView::CanActivateControl(COleControlSiteEx* site) {
  auto* control = site != nullptr ? dynamic_cast<CZemOcxEx*>(site->GetWrapper()) : nullptr;
  CGrCondition* figure = FigureOfControl(control);
  return figure != nullptr && m_core.CanActivateControl(figure) ? TRUE : FALSE;
}

void CTqView::TrackRubberBand(CPoint point) { m_core.TrackControlRubberBand(point); }

BOOL CTqView::OnKeyBeforeControl(UINT virtualKey) {
  if (virtualKey != VK_ESCAPE) return FALSE;
  m_core.OnKeyDown(virtualKey, Modifiers());
  return TRUE;
}

void CTqView::ApplyDrawSettingsToControl(CZemOcxEx& control) {
  IUnknown* unknown = control.GetControlUnknown();
  if (unknown == nullptr) return;
  // Attached once; a later layout gives it the settings again.
  if (std::find(m_attachedControls.begin(), m_attachedControls.end(), unknown) != m_attachedControls.end()) {
    if (m_applyControl) m_applyControl(unknown);
    return;
  }
  // Entered before the callback runs, so a nested call for the same control takes the branch above
  // and does not attach twice.
  m_attachedControls.push_back(unknown);
  if (m_attachControl) m_attachControl(unknown);
}

// Forgetting the pointer lets a later control at the same address be attached afresh. The detach
// callback runs even for a control that was not in the list.
void CTqView::PreReleaseControl(CZemOcxEx& control) {
  IUnknown* unknown = control.GetControlUnknown();
  if (unknown == nullptr) return;
  std::erase(m_attachedControls, unknown);
  if (m_detachControl) m_detachControl(unknown);
}

// ---- IConditionControlView ---------------------------------------------------------------------

BOOL CTqView::CanDoControlCommandAt(void* conditionObject, LONG command, LONG, LONG) {
  IConditionControl* control = ControlOf(conditionObject);
  VARIANT_BOOL can = VARIANT_FALSE;
  return control != nullptr && command != 0 && SUCCEEDED(control->CanDoCommand(command, &can)) &&
                 can == VARIANT_TRUE
             ? TRUE
             : FALSE;
}

// Reads the mode through the control's dispatch interface and converts it to a long. A missing
// control or a failed call gives 0, which the caller cannot tell from a mode of 0.
LONG CTqView::GetControlInsertMode(void* conditionObject) {
  auto* control = dynamic_cast<CZemOcxEx*>(ControlOf(conditionObject));
  tk::com::ComPtr<IDispatch> dispatch = control != nullptr ? control->GetDispatch() : nullptr;
  tk::com::Variant mode;
  if (!dispatch ||
      FAILED(tk::com::InvokeDispatch(dispatch.Get(), kDispidInsertMode, DISPATCH_PROPERTYGET, {}, &mode)) ||
      FAILED(mode.ChangeType(VT_I4)))
    return 0;
  return mode.lVal;
}

void CTqView::SetControlInsertMode(void* conditionObject, LONG mode) {
  auto* control = dynamic_cast<CZemOcxEx*>(ControlOf(conditionObject));
  tk::com::ComPtr<IDispatch> dispatch = control != nullptr ? control->GetDispatch() : nullptr;
  if (dispatch)
    tk::com::InvokeDispatch(dispatch.Get(), kDispidInsertMode, DISPATCH_PROPERTYPUT,
                            {tk::com::Variant(static_cast<int>(mode))});
}

// Selects the element at once if the figure has a control, and also keeps the request, so that
// ApplyPendingElement can repeat it later when the control may have come into being.
void CTqView::SelectConditionElement(CLObject* condition, LONG element) {
  m_elementCondition = condition;
  m_pendingElement = element;
  auto* figure = dynamic_cast<CGrCondition*>(m_core.GetGrObjOf(condition));
  if (IConditionControl* control = figure != nullptr ? figure->GetControl() : nullptr)
    control->SelectElement(tk::com::Variant(static_cast<int>(element)));
}

BOOL CTqView::IsStepDetailView() { return m_core.GetViewKind() == ITqView::kStepDetail ? TRUE : FALSE; }

// Without a callback the view counts as being in insert mode.
BOOL CTqView::IsInsertMode() { return !insertMode || insertMode() ? TRUE : FALSE; }

// Answers TRUE for exactly one selected element; with none or several, type is left as the caller
// set it.
BOOL CTqView::GetSingleSelectedElementType(CLObject* condition, LONG& type) {
  auto* figure = condition != nullptr ? dynamic_cast<CGrCondition*>(m_core.GetGrObjOf(condition)) : nullptr;
  std::vector<tk::com::ComPtr<pel2::ICondElement>> elements;
  if (figure == nullptr || figure->GetSelectedElements(elements) != 1 || !elements.front()) return FALSE;
  return SUCCEEDED(elements.front()->get_Type(&type)) ? TRUE : FALSE;
}

void CTqView::ApplyPendingElement() {
  CLObject* condition = m_elementCondition;
  // Cleared before the look-up, so a request is used up by one call, even when no figure or
  // control is found for it.
  m_elementCondition = nullptr;
  auto* figure = condition != nullptr ? dynamic_cast<CGrCondition*>(m_core.GetGrObjOf(condition)) : nullptr;
  if (IConditionControl* control = figure != nullptr ? figure->GetControl() : nullptr)
    control->SelectElement(tk::com::Variant(static_cast<int>(m_pendingElement)));
}
