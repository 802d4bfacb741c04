/*
 * Carries the editor's calls to one condition control over its dispatch interface, and keeps a
 * view's controls alive between relayouts. The wrapper methods fetch the control's interface anew
 * on each call and report failure through a result or a zero value, while the settings driver
 * holds one interface and throws when a put fails. The cache owns its controls through unique
 * pointers and hands out raw ones. A relayout has to mark the entries, ask for those still shown
 * and then release the rest, in that order.
 */
#include "views/hosting/zem_ocx.h"

#include <algorithm>

#include "model/tq_condition.h"
#include "platform/com/bstr.h"
#include "platform/com/connection.h"
#include "platform/com/errorinfo.h"
#include "platform/ui/mini_frame.h"  // SWP_*

namespace {

using tk::com::Variant;

// A by-reference argument for an out value of the control.
template <class T>
Variant ByRef(VARTYPE type, T* target) {
  // VT_BYREF makes the variant only point at `target`: clearing it frees nothing, and `target`
  // must outlive the call it is passed to.
  VARIANT v;
  VariantInit(&v);
  v.vt = static_cast<VARTYPE>(VT_BYREF | type);
  v.byref = target;
  Variant out;
  out.Attach(&v);
  return out;
}

// GetErrorInfo hands over the calling thread's error object and clears it, so this has to run
// straight after the failing call, on the same thread; a second call would find nothing. The
// result is empty when no description was left.
std::string LastErrorDescription() {
  tk::com::ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, &info) != S_OK || !info) return {};
  BSTR text = nullptr;
  if (FAILED(info->GetDescription(&text))) return {};
  tk::com::Bstr owned;
  owned.Attach(text);
  return owned.ToUtf8();
}

// Null when there is no control, when it offers no connection points, or when it has none for this
// event interface. Advise and unadvise each look the point up again, so no reference to it is kept
// between them.
tk::com::ComPtr<IConnectionPoint> EventPoint(IUnknown* control) {
  tk::com::ComPtr<IConnectionPointContainer> points;
  tk::com::ComPtr<IConnectionPoint> point;
  if (control != nullptr && SUCCEEDED(control->QueryInterface(IConnectionPointContainer::iid, points.PutVoid())))
    points->FindConnectionPoint(_IZemOcxEvents2::iid, &point);
  return point;
}

// A property of the control read as a long (with `args`, the property's
// parameters); 0 when the call fails.
HRESULT GetLong(IDispatch* control, DISPID member, const std::vector<Variant>& args, LONG* value) {
  *value = 0;
  if (control == nullptr) return E_FAIL;
  Variant out;
  const HRESULT hr = tk::com::InvokeDispatch(control, member, DISPATCH_PROPERTYGET, args, &out);
  if (FAILED(hr)) return hr;
  // A successful call whose answer can't be converted to a long still counts as a failure, and
  // `*value` keeps its 0.
  if (FAILED(out.ChangeType(VT_I4))) return DISP_E_TYPEMISMATCH;
  *value = out.lVal;
  return hr;
}

HRESULT CutNear(IDispatch* control, DISPID member, LONG position, LONG* cut) {
  return GetLong(control, member, {Variant(static_cast<int>(position))}, cut);
}

}  // namespace

// The base class keeps the text for what(); an empty description is replaced so that a caught
// exception still says something.
COleDispatchException::COleDispatchException(HRESULT hr, DISPID member, const std::string& description)
    : std::runtime_error(description.empty() ? "dispatch call failed" : description), m_hr(hr), m_member(member) {}

// ---- CZemOcx ---------------------------------------------------------------------------

BOOL CZemOcx::Create(const char* windowName, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateControl(CLSID_ZemOcx2, windowName, style, rect, parent, id);
}

HRESULT CZemOcx::SetFont(IDispatch* font) {
  tk::com::ComPtr<IDispatch> control = GetDispatch();
  if (!control) return E_FAIL;
  Variant value;
  value.vt = VT_DISPATCH;
  value.pdispVal = font;
  // The variant releases its pointer when it is cleared, so it needs a reference of its own;
  // without this the caller's font would lose one.
  if (font != nullptr) font->AddRef();
  return tk::com::InvokeDispatch(control.Get(), kDispidFont, DISPATCH_PROPERTYPUTREF, {value});
}

LONG CZemOcx::GetVerticalCutNear(LONG position) {
  LONG cut = 0;
  // The temporary pointer from GetDispatch lives until the end of the whole expression, so the raw
  // pointer stays valid during the call. A result of 0 may be a cut at 0 or a failure;
  // VerticalCutNear keeps the two apart.
  return SUCCEEDED(CutNear(GetDispatch().Get(), dispidVerticalCutNear, position, &cut)) ? cut : 0;
}

LONG CZemOcx::GetHorizontalCutNear(LONG position) {
  LONG cut = 0;
  return SUCCEEDED(CutNear(GetDispatch().Get(), dispidHorizontalCutNear, position, &cut)) ? cut : 0;
}

// ---- CZemOcxEx ---------------------------------------------------------------------------

CZemOcxEx::~CZemOcxEx() {
  // The condition is forgotten and the control destroyed while this object is still whole, before
  // the base destructors run.
  m_condition = nullptr;
  DestroyWindow();
}

HRESULT CZemOcxEx::SetCondition(CTqCondition* condition) {
  // Stored before the control is checked, so GetCondition returns the new condition even when this
  // fails for want of a control.
  m_condition = condition;
  tk::com::ComPtr<IDispatch> control = GetDispatch();
  if (!control) return E_FAIL;
  // The condition object, or null when there is none; the reference taken
  // here goes with the argument.
  tk::com::ComPtr<condserver::ICondition> object;
  // Attach takes over the reference that comes with the returned object instead of adding another.
  if (condition != nullptr) object.Attach(condition->GetConditionObject());
  Variant value;
  value.vt = VT_DISPATCH;
  value.pdispVal = nullptr;
  // QueryInterface adds the reference that `value` later releases. If the object has no dispatch
  // interface the pointer stays null, and the control is given no condition.
  if (object) object->QueryInterface(IDispatch::iid, reinterpret_cast<void**>(&value.pdispVal));
  return tk::com::InvokeDispatch(control.Get(), dispidCondition, DISPATCH_PROPERTYPUTREF, {value});
}

HRESULT CZemOcxEx::Call(DISPID member, WORD kind, const std::vector<Variant>& args, Variant* result) {
  tk::com::ComPtr<IDispatch> control = GetDispatch();
  if (!control) return E_FAIL;
  return tk::com::InvokeDispatch(control.Get(), member, kind, args, result);
}

void CZemOcxEx::SetPositionProvider(IProvidePosition* provider) {
  if (COleControlSiteEx* site = GetControlSite(); site != nullptr) site->SetPositionProvider(provider);
}

void CZemOcxEx::SetWindowPos(const CRect& device) {
  // The base method must be named in full because this class's one-argument SetWindowPos hides it.
  // The rectangle becomes origin and size: left 10 and right 110 give x 10 and width 100.
  CWindowlessControl::SetWindowPos(nullptr, device.left, device.top, device.Width(), device.Height(), SWP_NOZORDER);
}

void CZemOcxEx::Draw(CDC* dc) {
  if (COleControlSiteEx* site = GetControlSite(); site != nullptr) site->Draw(dc);
}

BOOL CZemOcxEx::IsFocusControl() const {
  COleControlSiteEx* site = GetControlSite();
  // The container has at most one focus site, so comparing pointers is enough; a wrapper without a
  // site never has the focus.
  return site != nullptr && site->GetContainer()->GetFocusSite() == site;
}

HRESULT CZemOcxEx::GetExtent(SIZE* himetric) {
  tk::com::ComPtr<IOleObject> object;
  IUnknown* control = GetControlUnknown();
  if (control == nullptr || FAILED(control->QueryInterface(IOleObject::iid, object.PutVoid()))) return E_FAIL;
  // The size is in HIMETRIC units of 0.01 mm, so 2540 is one inch, not pixels as in SetWindowPos.
  return object->GetExtent(DVASPECT_CONTENT, himetric);
}

HRESULT CZemOcxEx::SetExtent(SIZE himetric) {
  tk::com::ComPtr<IOleObject> object;
  IUnknown* control = GetControlUnknown();
  if (control == nullptr || FAILED(control->QueryInterface(IOleObject::iid, object.PutVoid()))) return E_FAIL;
  return object->SetExtent(DVASPECT_CONTENT, &himetric);
}

HRESULT CZemOcxEx::AdviseEvents(IUnknown* sink, DWORD* cookie) {
  tk::com::ComPtr<IConnectionPoint> point = EventPoint(GetControlUnknown());
  // The cookie written here identifies the connection and must be handed to UnadviseEvents to end
  // it.
  return point ? point->Advise(sink, cookie) : E_FAIL;
}

HRESULT CZemOcxEx::UnadviseEvents(DWORD cookie) {
  tk::com::ComPtr<IConnectionPoint> point = EventPoint(GetControlUnknown());
  return point ? point->Unadvise(cookie) : E_FAIL;
}

HRESULT CZemOcxEx::ConnectionDistY(LONG* value) {
  return GetLong(GetDispatch().Get(), dispidConnectionDistY, {}, value);
}

HRESULT CZemOcxEx::ToolTipMessage(LONG x, LONG y, Variant* text) {
  return Call(dispidToolTipMessage, DISPATCH_PROPERTYGET,
              {Variant(static_cast<int>(x)), Variant(static_cast<int>(y))}, text);
}

HRESULT CZemOcxEx::DoCommand(LONG id) {
  return Call(dispidDoCommand, DISPATCH_METHOD, {Variant(static_cast<int>(id))}, nullptr);
}

HRESULT CZemOcxEx::CanDoCommand(LONG id, VARIANT_BOOL* can) {
  // Through dispatch the flag is the call's result.
  *can = VARIANT_FALSE;
  Variant answer;
  const HRESULT hr = Call(dispidCanDoCommand, DISPATCH_METHOD, {Variant(static_cast<int>(id))}, &answer);
  // `*can` turns true only if the call succeeds and its answer converts to a boolean. The returned
  // result is that of the call alone, so success with a false flag is also what an unconvertible
  // answer gives.
  if (SUCCEEDED(hr) && SUCCEEDED(answer.ChangeType(VT_BOOL))) *can = answer.boolVal;
  return hr;
}

HRESULT CZemOcxEx::SelectElement(const Variant& element) {
  return Call(dispidSelectElement, DISPATCH_METHOD, {element}, nullptr);
}

HRESULT CZemOcxEx::SelectedElements(Variant* elements) {
  return Call(dispidSelectedElements, DISPATCH_PROPERTYGET, {}, elements);
}

HRESULT CZemOcxEx::SelectedOperands(Variant* operands) {
  return Call(dispidSelectedOperands, DISPATCH_PROPERTYGET, {}, operands);
}

// The window handle travels as a long; it is 0 when the call fails.
HRESULT CZemOcxEx::EditBox(LONG* hwnd) { return GetLong(GetDispatch().Get(), dispidEditBox, {}, hwnd); }

HRESULT CZemOcxEx::Edit() { return Call(dispidEdit, DISPATCH_METHOD, {}, nullptr); }

HRESULT CZemOcxEx::FinishEditing(BOOL keepChanges) {
  // The comparison turns any nonzero BOOL, such as 2, into a plain true before it is packed.
  return Call(dispidFinishEditing, DISPATCH_METHOD, {Variant(keepChanges != FALSE)}, nullptr);
}

HRESULT CZemOcxEx::EditedOperandId(LONG* id, BOOL* ok) {
  *id = 0;
  *ok = FALSE;
  // A VARIANT_BOOL is two bytes and a BOOL four, so the control writes into this local and the
  // flag is converted afterwards: -1 becomes TRUE.
  VARIANT_BOOL valid = VARIANT_FALSE;
  const HRESULT hr =
      Call(dispidEditedOperandId, DISPATCH_METHOD, {ByRef(VT_I4, id), ByRef(VT_BOOL, &valid)}, nullptr);
  *ok = valid != VARIANT_FALSE;
  return hr;
}

HRESULT CZemOcxEx::SelectElementsInRect(LONG left, LONG top, LONG right, LONG bottom, LONG combine, LONG state) {
  return Call(dispidSelectElementsInRect, DISPATCH_METHOD,
              {Variant(static_cast<int>(left)), Variant(static_cast<int>(top)),
               Variant(static_cast<int>(right)), Variant(static_cast<int>(bottom)),
               Variant(static_cast<int>(combine)), Variant(static_cast<int>(state))},
              nullptr);
}

HRESULT CZemOcxEx::VerticalCutNear(LONG position, LONG* cut) {
  return CutNear(GetDispatch().Get(), dispidVerticalCutNear, position, cut);
}

HRESULT CZemOcxEx::HorizontalCutNear(LONG position, LONG* cut) {
  return CutNear(GetDispatch().Get(), dispidHorizontalCutNear, position, cut);
}

// ---- CZemOcxDispatch ---------------------------------------------------------------------

void CZemOcxDispatch::Put(DISPID member, const Variant& value) {
  // A driver built from a wrapper without a control holds null; that shows only here, at the first
  // put.
  if (!m_control) throw COleDispatchException(E_POINTER, member, "no control to set the property of");
  const HRESULT hr = tk::com::InvokeDispatch(m_control.Get(), member, DISPATCH_PROPERTYPUT, {value});
  // The description is fetched before any other COM call can replace the thread's error object.
  if (FAILED(hr)) throw COleDispatchException(hr, member, LastErrorDescription());
}

namespace {
Variant Long(LONG value) { return Variant(static_cast<int>(value)); }
// The cast keeps all 32 bits, so a colour with the top bit set travels as a negative number.
Variant Color(COLORREF value) { return Variant(static_cast<int>(value)); }
// TRUE goes as VARIANT_TRUE (-1): the control refuses the value 1.
Variant Bool(BOOL value) { return Variant(value != FALSE); }
}  // namespace

// The negative ids in these setters are COM's stock properties, the positive ones the control's
// own. Each setter is a separate put, so when one throws, the settings put before it stay in
// force.
void CZemOcxDispatch::SetBackColor(COLORREF color) { Put(-501, Color(color)); }
void CZemOcxDispatch::SetBorderStyle(LONG style) { Put(-504, Long(style)); }
void CZemOcxDispatch::SetForeColor(COLORREF color) { Put(-513, Color(color)); }
void CZemOcxDispatch::SetEnabled(BOOL enabled) { Put(-514, Bool(enabled)); }
void CZemOcxDispatch::SetAppearance(LONG appearance) { Put(-520, Long(appearance)); }
void CZemOcxDispatch::SetFillColor(COLORREF color) { Put(-510, Color(color)); }
void CZemOcxDispatch::SetDrawOptions(LONG options) { Put(12, Long(options)); }
void CZemOcxDispatch::SetSelectionColor(COLORREF color) { Put(2, Color(color)); }
void CZemOcxDispatch::SetOnlineActiveColor(COLORREF color) { Put(3, Color(color)); }
void CZemOcxDispatch::SetOnlineInactiveColor(COLORREF color) { Put(4, Color(color)); }
void CZemOcxDispatch::SetOnlineUnknownColor(COLORREF color) { Put(5, Color(color)); }
void CZemOcxDispatch::SetOperandCharsPerLine(LONG chars) { Put(7, Long(chars)); }
void CZemOcxDispatch::SetOperandMaxLines(LONG lines) { Put(8, Long(lines)); }
void CZemOcxDispatch::SetInsertMode(LONG mode) { Put(10, Long(mode)); }
void CZemOcxDispatch::SetActiveBackColor(COLORREF color) { Put(14, Color(color)); }
void CZemOcxDispatch::SetLocked(BOOL locked) { Put(15, Bool(locked)); }
void CZemOcxDispatch::SetLineWidth(LONG width) { Put(6, Long(width)); }
void CZemOcxDispatch::SetShowSymbols(BOOL show) { Put(17, Bool(show)); }
void CZemOcxDispatch::SetOperandsLocked(BOOL locked) { Put(26, Bool(locked)); }
void CZemOcxDispatch::SetGraphicSettings(LONG settings) { Put(31, Long(settings)); }
void CZemOcxDispatch::SetHandleOperandCursor(BOOL handle) { Put(37, Bool(handle)); }
void CZemOcxDispatch::SetEnableDragDrop(BOOL enable) { Put(38, Bool(enable)); }
void CZemOcxDispatch::SetEnableMultiselection(BOOL enable) { Put(39, Bool(enable)); }
void CZemOcxDispatch::SetLineBreakSigns(const std::string& signs) { Put(41, Variant(signs)); }

// ---- CZemOcxCache -------------------------------------------------------------------------

CZemOcxCache::~CZemOcxCache() { Clear(); }

CZemOcxEx* CZemOcxCache::GetOrCreate(CTqCondition* condition, int x, int y) {
  for (Entry& e : m_controls) {
    if (e.condition == condition) {
      // Asking for a control is what saves it from the next ReleaseUnused. The position is ignored
      // for an existing entry; it only reaches the creator.
      e.candidate = false;
      return e.control.get();
    }
  }
  std::unique_ptr<CZemOcxEx> control = m_creator != nullptr ? m_creator->CreateControl(condition, x, y) : nullptr;
  // The raw pointer is taken before the move empties `control`. It stays valid when the vector
  // grows, since only the owning pointer moves, and ends when the entry is released or cleared.
  CZemOcxEx* made = control.get();
  // A null control is entered too, so later requests for this condition return null without asking
  // the creator again until the entry is removed.
  m_controls.push_back({condition, std::move(control), false});
  return made;
}

// Unlike GetOrCreate this leaves the candidate flag alone, so a marked control that was merely
// found is still released. Null means no entry or an entry without a control.
CZemOcxEx* CZemOcxCache::Find(CTqCondition* condition) const {
  for (const Entry& e : m_controls)
    if (e.condition == condition) return e.control.get();
  return nullptr;
}

void CZemOcxCache::MarkAllUnused() {
  // With entries A, B and C all marked, asking again for A and C clears their flags, and
  // ReleaseUnused then lets only B go.
  for (Entry& e : m_controls) e.candidate = true;
}

void CZemOcxCache::ReleaseUnused() {
  // Taken out first: a release may reach back into the cache.
  std::vector<Entry> released;
  for (auto it = m_controls.begin(); it != m_controls.end();) {
    if (it->candidate) {
      released.push_back(std::move(*it));
      // erase returns the following entry, so the loop advances only in the other branch and the
      // kept entries stay in order.
      it = m_controls.erase(it);
    } else {
      ++it;
    }
  }
  for (Entry& e : released) {
    // Entries with a null control are passed on as well, so the creator must accept one. Without a
    // creator the controls are destroyed with `released`.
    if (m_creator != nullptr) m_creator->ReleaseControl(std::move(e.control), e.condition);
  }
}

void CZemOcxCache::KeepAll() {
  // Calls off a marking, so that a following ReleaseUnused releases nothing.
  for (Entry& e : m_controls) e.candidate = false;
}

std::unique_ptr<CZemOcxEx> CZemOcxCache::Remove(CTqCondition* condition) {
  for (auto it = m_controls.begin(); it != m_controls.end(); ++it) {
    if (it->condition == condition) {
      // Ownership is moved out before the erase, which would otherwise destroy the control.
      std::unique_ptr<CZemOcxEx> control = std::move(it->control);
      m_controls.erase(it);
      return control;
    }
  }
  return nullptr;
}

void CZemOcxCache::ReleaseAll() {
  // Every control goes through the creator's ReleaseControl, and the creator is kept, so the cache
  // can be filled again; Clear does neither.
  MarkAllUnused();
  ReleaseUnused();
}

void CZemOcxCache::Clear() {
  // Dropped first, so nothing that runs while the controls are destroyed can reach the creator
  // through the cache. It can't be set again: a later GetOrCreate only enters null controls.
  m_creator = nullptr;
  m_controls.clear();
}
