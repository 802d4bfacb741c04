/*
 * Answers what the shared interactor asks of its surroundings by handing each question to the
 * control: the current graphic, events, coordinates, locks, drag and edit settings. It keeps no
 * state of its own but the reference to the control, which must outlive it. Answers that come as
 * an HRESULT with an out value are reduced to a plain value, and a failed read counts as no.
 */
#include "condition/control2/user_interactor.h"

#include "condition/control2/zem_ocx.h"

namespace pellegacy {

using tk::com::ComPtr;

namespace {
// A row longer than this is taken for a broken network.
constexpr int kRowSteps = 100000;
// These must match the numbers TypeOf answers; get_SelectedOperands in zem_ocx.cpp reads a target
// operand for the same 8 and 12.
constexpr LONG kTypeCoil = 8;
constexpr LONG kTypeFbdAssign = 12;
constexpr LONG kReplaceMode = 2;
}  // namespace

// The site base is listed before CInteractor and so exists when it is handed over, but control_ is
// set only after CInteractor is built. That constructor must therefore not call back into the
// site.
CUserInteractor::CUserInteractor(CZemOcx& control)
    : pel::CInteractor(static_cast<pel::IInteractorSite&>(*this), control.Elements(),
                       pel::SelectionRules{true, false, true}),
      control_(control) {
  SetNavigator(&control.Navigator());
}

// Follows GetRight from the start element until there is no further element. When the language
// cannot be read, or the start element has no LAD links, the start element itself is the answer.
ComPtr<IUnknown> CUserInteractor::DefaultElement() {
  legacy::ICondition* condition = control_.Condition();
  ComPtr<legacy::ICondElement> start;
  LONG language = 0;
  if (!condition || FAILED(condition->get_StartElement(&start)) || !start) return nullptr;
  if (FAILED(condition->get_Language(&language)) || language != legacy::kLanguageLad)
    return ComPtr<IUnknown>(start.Get());
  ComPtr<pel2::ICondKopNavigator> step;
  start->QueryInterface(pel2::ICondKopNavigator::iid, step.PutVoid());
  for (int i = 0; step && i < kRowSteps; ++i) {
    ComPtr<pel2::ICondKopNavigator> next;
    if (FAILED(step->GetRight(&next)) || !next) break;
    step = next;
  }
  return step ? control_.Elements().ElementOf(step.Get()) : ComPtr<IUnknown>(start.Get());
}

pel::CGraphic* CUserInteractor::CurrentGraphic() { return control_.Graphic(); }
void CUserInteractor::FireBeginEdit(LONG hwnd) { control_.FireBeginEdit(hwnd); }
void CUserInteractor::FireRequestTracker(LONG x, LONG y) { control_.FireRequestTracker(x, y); }
void CUserInteractor::RequestRedraw() { control_.RequestUpdate(pel::kUpdateRepaint); }
// Focus is asked for only when the control is not UI active yet.
bool CUserInteractor::ActivateForInput() { return control_.IsUIActive() || control_.TakeFocus(true, true); }
bool CUserInteractor::ReadOnly() { return control_.IsLocked() || control_.IsOnline(); }
bool CUserInteractor::OperandsLocked() { return control_.OperandsLocked(); }
bool CUserInteractor::ReplaceMode() {
  LONG mode = 0;
  return SUCCEEDED(control_.get_InsertMode(&mode)) && mode == kReplaceMode;
}
LONG CUserInteractor::MaxOperandLength() { return control_.MaxOperandLength(); }
CPoint CUserInteractor::ToLogical(CPoint client) { return control_.ClientToDrawing(client); }
CRect CUserInteractor::ToClient(const CRect& logical) { return control_.DrawingToClient(logical); }
ComPtr<IControlEditSite> CUserInteractor::EditSite() { return control_.EditSite(); }
bool CUserInteractor::DragStarts(CPoint press, CPoint now, DWORD held) {
  return control_.DetectDragStart(press, now, held);
}
// Failures are in the control's error object.
void CUserInteractor::DragSelection(const VARIANT& selection) { control_.DragSelection(selection); }
bool CUserInteractor::AnnouncesEdit(IUnknown* operand) {
  return control_.Elements().OperandFlagOf(operand, pel::OperandFlag::real);
}
// Compared with FALSE and not with TRUE, since a set flag may be VARIANT_TRUE, which is -1.
bool CUserInteractor::ShowSymbols() {
  BOOL symbols = FALSE;
  return SUCCEEDED(control_.get_ShowSymbols(&symbols)) && symbols != FALSE;
}
// Without an element the type is -1, which matches neither kind of target, so the condition is not
// asked.
bool CUserInteractor::IsImplicitTarget(IUnknown* element) {
  legacy::ICondition* condition = control_.Condition();
  const LONG type = element ? control_.Elements().TypeOf(element) : -1;
  VARIANT_BOOL none = VARIANT_FALSE;
  return condition && (type == kTypeCoil || type == kTypeFbdAssign) &&
         SUCCEEDED(condition->get_NoExplicitTarget(&none)) && none != VARIANT_FALSE;
}
void CUserInteractor::ReportNotBuilt(const char* what) { control_.ReportInputProblem(what); }
bool CUserInteractor::EditorFont(LOGFONT& font) { return control_.EditorFont(font); }
bool CUserInteractor::HandlesOperandCursor() { return control_.HandlesOperandCursor(); }
// Null when the control has no site or the site does not offer a cursor interface.
ComPtr<IControlCursorSite> CUserInteractor::CursorSite() {
  ComPtr<IControlCursorSite> cursor;
  if (control_.Site()) control_.Site()->QueryInterface(IControlCursorSite::iid, cursor.PutVoid());
  return cursor;
}
void CUserInteractor::ForwardToControl(UINT message, WPARAM wParam, LPARAM lParam) {
  control_.ForwardMessage(message, wParam, lParam);
}

}  // namespace pellegacy
