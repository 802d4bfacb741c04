// Test doubles of the condition control's neighbours: a condition of the
// earlier interfaces with its event point, a container's property-notify
// sink, and event sinks of both kinds.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "condition/control2/zem_ocx.h"
#include "platform/com/com.h"
#include "platform/control/ole_font.h"
#include "tests/condition_control2_layout/layout_test_support.h"

namespace control2_support {

// Stands in for what surrounds the control in a test: the condition it shows, the container's
// site, and the sinks its events go to. A test writes public fields to choose the answers, drives
// the control, then reads the vectors and counters in which the doubles note what they were asked.
// Placed ties the parts together: its constructor makes the control and prepares the condition,
// Activate connects site and condition, and its destructor disconnects both. Fields the control
// reads while activating therefore have to be set between construction and Activate.
#define CONTROL2_UNUSED(n) \
  HRESULT Unused##n() override { return E_NOTIMPL; }

// A condition whose answers the test sets.
class CConditionDouble
    : public tk::com::DispatchImpl<CConditionDouble,
                                   tk::com::ComObject<legacy::ICondition2, IConnectionPointContainer>> {
 public:
  CConditionDouble() : events_(this) {}
  static const std::vector<tk::com::DispMember<CConditionDouble>>& DispatchMembers() {
    // Allocated once and never freed, so the returned reference stays valid even during static
    // destruction. The table is empty: the double offers no dispatch members of its own.
    static const auto& none = *new std::vector<tk::com::DispMember<CConditionDouble>>;
    return none;
  }

  LONG language = 0;
  LONG workMode = legacy::kModeEdit;
  LONG maxOperandLength = 24;
  std::string name = "T1";
  std::string text = "M 1.0 & E 2.0";

  // The start element of the network (none: no graphic).
  tk::com::ComPtr<pel2::ICondElement> start;
  // Further interfaces a test gives the condition (must AddRef what it gives).
  std::function<HRESULT(REFIID, void**)> extra;
  // An empty std::function tests false, so without a hook the answer is E_NOINTERFACE. A hook's
  // result goes back unchanged.
  HRESULT QueryOtherInterface(REFIID riid, void** ppv) override {
    return extra ? extra(riid, ppv) : E_NOINTERFACE;
  }

  // The number passed in is ignored: whichever representation is asked for, the caller gets the
  // same text.
  HRESULT GetText(LONG, BSTR* out) override {
    *out = tk::com::Utf8ToBstr(text);
    return S_OK;
  }
  HRESULT get_Language(LONG* out) override {
    *out = language;
    return S_OK;
  }
  HRESULT get_StartElement(pel2::ICondElement** out) override { return start.CopyTo(out); }
  HRESULT get_WorkMode(LONG* out) override {
    *out = workMode;
    return S_OK;
  }
  // Refuses every id, and clears the out pointer first so the caller is not left with a stale
  // element.
  HRESULT GetElementByID(LONG, pel2::ICondElement** out) override {
    *out = nullptr;
    return E_INVALIDARG;
  }
  // Whether IsElementValid takes every element for one of the condition's.
  bool elementsValid = false;
  // The element is not examined. A negative answer still returns S_OK, so callers have to read the
  // out value rather than the HRESULT.
  HRESULT IsElementValid(pel2::ICondElement*, VARIANT_BOOL* out) override {
    *out = elementsValid ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_IsExpressionEmpty(VARIANT_BOOL* out) override {
    *out = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_NoExplicitTarget(VARIANT_BOOL* out) override {
    *out = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_EditableTarget(VARIANT_BOOL* out) override {
    *out = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT get_ConnectedEmptyKop(VARIANT_BOOL* out) override {
    *out = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_Name(BSTR* out) override {
    *out = tk::com::Utf8ToBstr(name);
    return S_OK;
  }
  HRESULT get_MaxOperandLength(LONG* out) override {
    *out = maxOperandLength;
    return S_OK;
  }
  // The setters fail and store nothing, so the values change only when a test writes the fields
  // directly.
  HRESULT SetText(LONG, BSTR) override { return E_NOTIMPL; }
  HRESULT put_Language(LONG) override { return E_NOTIMPL; }
  HRESULT put_WorkMode(LONG) override { return E_NOTIMPL; }
  HRESULT put_NoExplicitTarget(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT put_EditableTarget(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT put_ConnectedEmptyKop(VARIANT_BOOL) override { return E_NOTIMPL; }
  // Expands to a method Unused12() returning E_NOTIMPL. Because of override, a number for which no
  // base declares a matching virtual breaks the build. The vtable slot comes from the base
  // interface, so the order of these lines does not matter.
  CONTROL2_UNUSED(12)
  CONTROL2_UNUSED(15)
  CONTROL2_UNUSED(16)
  CONTROL2_UNUSED(17)
  CONTROL2_UNUSED(18)
  CONTROL2_UNUSED(19)
  CONTROL2_UNUSED(20)
  CONTROL2_UNUSED(23)
  CONTROL2_UNUSED(24)
  CONTROL2_UNUSED(32)
  CONTROL2_UNUSED(33)
  CONTROL2_UNUSED(34)
  CONTROL2_UNUSED(35)
  HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
  HRESULT CanRemoveMany(VARIANT, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT RemoveMany(VARIANT, pel2::ICondElement**) override { return E_NOTIMPL; }
  HRESULT put_MaxOperandLength(LONG) override { return E_NOTIMPL; }
  CONTROL2_UNUSED(38)
  CONTROL2_UNUSED(39)
  CONTROL2_UNUSED(40)
  CONTROL2_UNUSED(41)
  CONTROL2_UNUSED(42)
  CONTROL2_UNUSED(43)
  CONTROL2_UNUSED(44)
  CONTROL2_UNUSED(45)
  CONTROL2_UNUSED(48)
  CONTROL2_UNUSED(49)
  CONTROL2_UNUSED(50)

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) override {
    // Lists the same single point as FindConnectionPoint below. A further event interface has to
    // be added to both lists, or the two ways of finding a point would disagree.
    return tk::com::EnumConnectionPointsOf({&events_}, out);
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** out) override {
    return tk::com::FindConnectionPointIn({&events_}, riid, out);
  }
  std::size_t Listeners() const { return events_.SinkCount(); }
  template <class F>
  void Fire(F&& f) {
    // Passed as an lvalue rather than forwarded, because one callable serves however many sinks
    // are advised and must not be used up by the first.
    events_.ForEachSink(f);
  }

 private:
  tk::com::ConnectionPoint<condserver::_IConditionEvents> events_;
};

// A container's property-notify sink: records requests and changes, and
// refuses edits when asked to.
class CNotifySink : public tk::com::ComObject<IPropertyNotifySink> {
 public:
  HRESULT OnChanged(DISPID id) override {
    changed.push_back(id);
    return S_OK;
  }
  HRESULT OnRequestEdit(DISPID id) override {
    // Noted before the answer is chosen, so refused edits appear in the list too.
    requested.push_back(id);
    // S_FALSE is the refusal, yet it is a success code: SUCCEEDED() accepts it, and a caller must
    // compare with S_OK to notice it.
    return refuse ? S_FALSE : S_OK;
  }
  std::vector<DISPID> changed;
  std::vector<DISPID> requested;
  bool refuse = false;
};

// A sink of the dispatch events of one dispinterface.
class CDispatchSink : public tk::com::ComObject<IDispatch> {
 public:
  explicit CDispatchSink(const IID& iid) : iid_(iid) {}
  // An event source may ask its sink for the dispinterface's own id, which the base class does not
  // know as IDispatch. That id is answered here with the same IDispatch pointer; other ids, and a
  // null ppv, go on to the base.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == iid_) {
      AddRef();
      *ppv = static_cast<IDispatch*>(this);
      return S_OK;
    }
    return ComObject::QueryInterface(riid, ppv);
  }
  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Keeps the event's id and drops its arguments. Any id is accepted, so a test sees unexpected
  // events in the list instead of an error at the source.
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    calls.push_back(id);
    return S_OK;
  }
  std::vector<DISPID> calls;

 private:
  IID iid_;
};

// Takes events as direct interface calls and writes them as text: BeginEdit(5) is kept as
// "BeginEdit 5".
class CVtableSink : public tk::com::ComObject<_IZemOcxEvents> {
 public:
  HRESULT BeginEdit(LONG hwnd) override {
    calls.push_back("BeginEdit " + std::to_string(hwnd));
    return S_OK;
  }
  std::vector<std::string> calls;
};

// The same for the second event interface, with both kinds of call in one list so their order can
// be checked: RequestTracker(3, 4) is kept as "RequestTracker 3 4".
class CVtableSink2 : public tk::com::ComObject<_IZemOcxEvents2> {
 public:
  HRESULT BeginEdit(LONG hwnd) override {
    calls.push_back("BeginEdit " + std::to_string(hwnd));
    return S_OK;
  }
  HRESULT RequestTracker(LONG x, LONG y) override {
    calls.push_back("RequestTracker " + std::to_string(x) + " " + std::to_string(y));
    return S_OK;
  }
  std::vector<std::string> calls;
};

// A LAD series of the layout tests' elements: start, contact "E 1.0",
// negated contact "M 2.0", coil "A 4.0".
struct LadSeries {
  LadSeries() {
    start = net.Make(pel2::zemKOPStartElement);
    first = net.Contact("E 1.0");
    second = net.Contact("M 2.0", true);
    coil = net.Coil("A 4.0", "=");
    pel2::test::Net::Series({start, first, second, coil});
  }
  pel2::test::Net net;
  // Plain pointers to elements made through net. Nothing here releases them, so use them only
  // while this struct lives.
  pel2::test::FakeElement* start;
  pel2::test::FakeElement* first;
  pel2::test::FakeElement* second;
  pel2::test::FakeElement* coil;
};

// The description of this thread's error object.
inline std::string LastError() {
  tk::com::ComPtr<IErrorInfo> info;
  // GetErrorInfo answers S_FALSE, not a failure code, when no error is set, hence the comparison
  // with S_OK. Reading also takes the error object off the thread, so a second call yields an
  // empty string until another error is set.
  if (GetErrorInfo(0, &info) != S_OK || !info) return {};
  tk::com::Bstr text;
  info->GetDescription(&text);
  return text.ToUtf8();
}

// Advises sink on the control's point for iid; the cookie.
inline DWORD Advise(IUnknown* control, const IID& iid, IUnknown* sink) {
  tk::com::ComPtr<IConnectionPointContainer> points;
  tk::com::ComPtr<IConnectionPoint> point;
  DWORD cookie = 0;
  if (FAILED(control->QueryInterface(IConnectionPointContainer::iid, points.PutVoid()))) return 0;
  // The cookie starts at 0 and stays so when the point is missing. A return of 0 thus means that
  // nothing was advised.
  if (SUCCEEDED(points->FindConnectionPoint(iid, &point))) point->Advise(sink, &cookie);
  return cookie;
}

}  // namespace control2_support

namespace control2_support {

// A windowless in-place site of a container: it activates, gives a
// recording DC, and records focus, invalidations and scroll requests.
class CSiteDouble : public tk::com::ComObject<IOleClientSite, IOleInPlaceSiteWindowless> {
 public:
  CRect pos{0, 0, 200, 100};
  CRect clip{0, 0, 200, 100};
  // What RequestUIActivate returns. Setting S_FALSE lets a test play a container that refuses UI
  // activation.
  HRESULT uiActivateAnswer = S_OK;
  std::vector<std::string> calls;
  std::vector<CSize> scrolls;
  int invalidations = 0;
  int layouts = 0;
  // GetDC hands out this one object each time and ReleaseDC leaves it alone, so records from
  // successive drawings gather here.
  CRecordingDC dc;

  // IOleClientSite
  HRESULT SaveObject() override { return S_OK; }
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL) override { return S_OK; }
  HRESULT RequestNewObjectLayout() override {
    ++layouts;
    return S_OK;
  }
  // IOleWindow, IOleInPlaceSite(Ex)
  HRESULT GetWindow(HWND* hwnd) override {
    *hwnd = 1;
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT CanInPlaceActivate() override { return S_OK; }
  HRESULT OnInPlaceActivate() override { return S_OK; }
  HRESULT OnUIActivate() override {
    calls.push_back("OnUIActivate");
    return S_OK;
  }
  HRESULT GetWindowContext(RECT* p, RECT* c) override {
    *p = pos;
    *c = clip;
    return S_OK;
  }
  // BOOL is an integer, so the entry ends in a digit: "OnUIDeactivate 1" for TRUE.
  HRESULT OnUIDeactivate(BOOL undoable) override {
    calls.push_back("OnUIDeactivate " + std::to_string(undoable));
    return S_OK;
  }
  HRESULT OnInPlaceDeactivate() override { return S_OK; }
  HRESULT OnPosRectChange(LPCRECT) override { return S_OK; }
  HRESULT Scroll(SIZE extent) override {
    scrolls.emplace_back(extent.cx, extent.cy);
    return S_OK;
  }
  HRESULT DiscardUndoState() override { return S_OK; }
  HRESULT DeactivateAndUndo() override { return S_OK; }
  HRESULT OnInPlaceActivateEx(BOOL*, DWORD) override { return S_OK; }
  HRESULT OnInPlaceDeactivateEx(BOOL) override { return S_OK; }
  // The request is logged whatever the answer, so a refused one is visible as well.
  HRESULT RequestUIActivate() override {
    calls.push_back("RequestUIActivate");
    return uiActivateAnswer;
  }
  // IOleInPlaceSiteWindowless
  HRESULT CanWindowlessActivate() override { return S_OK; }
  HRESULT GetCapture() override { return S_FALSE; }
  HRESULT SetCapture(BOOL) override { return S_OK; }
  // Does not follow SetFocus: the site reports no focus even after granting it. Tests read the
  // focus changes from calls.
  HRESULT GetFocus() override { return S_FALSE; }
  HRESULT SetFocus(BOOL focus) override {
    calls.push_back("SetFocus " + std::to_string(focus));
    return S_OK;
  }
  HRESULT GetDC(LPCRECT, DWORD, CDC** out) override {
    *out = &dc;
    return S_OK;
  }
  HRESULT ReleaseDC(CDC*) override { return S_OK; }
  // Counts just the requests that also erase. Those with erase FALSE, and those made through
  // InvalidateRgn, leave the counter unchanged.
  HRESULT InvalidateRect(LPCRECT, BOOL erase) override {
    if (erase) ++invalidations;
    return S_OK;
  }
  HRESULT InvalidateRgn(const RECT*, UINT, BOOL) override { return S_OK; }
  HRESULT ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return S_OK; }
  HRESULT AdjustRect(LPRECT) override { return S_OK; }
  HRESULT OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) override { return S_FALSE; }
};

// A user interactor with a fixed focus rectangle and an empty selection.
class CInteractorDouble : public pellegacy::IUserInteractor {
 public:
  // The log belongs to the caller and must outlive this object. It has the type of
  // CSiteDouble::calls, so site and interactor can write to one list and show their common order.
  explicit CInteractorDouble(CRect focus, std::vector<std::string>* log) : focus_(focus), log_(log) {}
  void SaveSelection() override { log_->push_back("save"); }
  void RestoreSelection() override { log_->push_back("restore"); }
  void RememberEditedOperand() override { log_->push_back("remember"); }
  void ReopenEditedOperand() override { log_->push_back("reopen"); }
  void EndOperandEdit(bool keep) override { log_->push_back(keep ? "end keep" : "end drop"); }
  void ClearOperands() override { log_->push_back("clear operands"); }
  // Fixed, so it stays true even after SelectDefault.
  bool SelectionEmpty() const override { return true; }
  void SelectDefault(bool notify) override { log_->push_back(notify ? "default notify" : "default"); }
  void UnmarkSelection() override { log_->push_back("unmark"); }
  CRect GetFocusRect() const override { return focus_; }

 private:
  CRect focus_;
  std::vector<std::string>* log_;
};

}  // namespace control2_support

namespace control2_support {

// A site that also converts container units to HIMETRIC: one container
// unit is `scale` pixels at 96 dpi.
class CCoordSite : public CSiteDouble, public IOleControlSite {
 public:
  int scale = 2;
  // IUnknown is inherited along both bases. These three overrides send either path to CSiteDouble,
  // so the object has one identity and one reference count.
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return CSiteDouble::QueryInterface(riid, ppv); }
  ULONG AddRef() override { return CSiteDouble::AddRef(); }
  ULONG Release() override { return CSiteDouble::Release(); }
  HRESULT OnControlInfoChanged() override { return S_OK; }
  HRESULT LockInPlaceActive(BOOL) override { return S_OK; }
  HRESULT TranslateAccelerator(MSG*, DWORD) override { return S_FALSE; }
  HRESULT OnFocus(BOOL) override { return S_OK; }
  HRESULT ShowPropertyFrame() override { return E_NOTIMPL; }
  HRESULT TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) override {
    // Accepts exactly this pair of flags. Positions, or the opposite direction, fail and leave the
    // output untouched.
    if (flags != (XFORMCOORDS_SIZE | XFORMCOORDS_CONTAINERTOHIMETRIC)) return E_INVALIDARG;
    // An inch has 2540 HIMETRIC units and 96 pixels. With scale 2, 10 container units are 20
    // pixels, and 20 * 2540 / 96 = 529.17 is rounded to 529. The cast drops fractions first, so
    // 10.9 gives the same result.
    himetric->x = MulDiv(static_cast<int>(container->x) * scale, 2540, 96);
    himetric->y = MulDiv(static_cast<int>(container->y) * scale, 2540, 96);
    return S_OK;
  }

 protected:
  HRESULT QueryOtherInterface(REFIID riid, void** ppv) override {
    if (riid != IOleControlSite::iid) return E_NOINTERFACE;
    *ppv = static_cast<IOleControlSite*>(this);
    AddRef();
    return S_OK;
  }
};

// A version-2 control in place in a site of type Site, showing the LAD
// series of the test support, with a property-notify sink advised.
template <class Site = CSiteDouble>
struct Placed {
  Placed() : site(tk::com::MakeComObject<Site>()) {
    EXPECT_EQ(pellegacy::CZemOcx::CreateVersion(2, IZemOcx2::iid, ocx.PutVoid()), S_OK);
    // Borrowed from ocx without a reference of its own, giving tests the class behind the
    // interface. It is valid only as long as ocx holds the control.
    object = static_cast<pellegacy::CZemOcx*>(ocx.Get());
    notify = tk::com::MakeComObject<CNotifySink>();
    // The cookie is dropped, so the fixture never unadvises this sink.
    Advise(ocx.Get(), IPropertyNotifySink::iid, static_cast<IPropertyNotifySink*>(notify.Get()));
    condition->language = legacy::kLanguageLad;
    condition->start = static_cast<pel2::ICondElement*>(lad.start);
  }
  // The order is site, in-place activation, condition: the control is already in place when the
  // condition arrives. Failures are recorded by EXPECT and do not stop the sequence.
  void Activate() {
    tk::com::ComPtr<IOleObject> ole;
    EXPECT_EQ(ocx.As(&ole), S_OK);
    EXPECT_EQ(ole->SetClientSite(static_cast<IOleClientSite*>(static_cast<CSiteDouble*>(site.Get()))), S_OK);
    // The site's own rectangle is passed, so the verb and GetWindowContext agree on the position.
    EXPECT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, 0, &site->pos), S_OK);
    EXPECT_EQ(ocx->putref_Condition(static_cast<legacy::ICondition*>(condition.Get())), S_OK);
  }
  // Also runs when Activate was never called; clearing a condition or site that was not set is
  // then part of normal teardown. Detaching the site makes the control give up its reference to
  // it.
  ~Placed() {
    ocx->putref_Condition(nullptr);
    tk::com::ComPtr<IOleObject> ole;
    if (SUCCEEDED(ocx.As(&ole))) ole->SetClientSite(nullptr);
  }
  // Yields a null pointer when the control has no font object, so callers should check before use.
  tk::com::ComPtr<IFont> Font() {
    tk::com::ComPtr<IDispatch> disp;
    EXPECT_EQ(ocx->get_Font(&disp), S_OK);
    tk::com::ComPtr<IFont> font;
    if (disp) {
      EXPECT_EQ(disp.As(&font), S_OK);
    }
    return font;
  }
  // Returns void because ASSERT_EQ needs that. A failed assertion leaves this function but not the
  // calling test.
  void Draw(CDC& dc, const CRect& bounds) {
    tk::com::ComPtr<IViewObject> view;
    ASSERT_EQ(ocx.As(&view), S_OK);
    const RECTL r{bounds.left, bounds.top, bounds.right, bounds.bottom};
    ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &dc, &r, &r, nullptr, 0), S_OK);
  }
  // Members are destroyed in reverse order, so the control goes before the site, the condition and
  // these elements. Keep lad and condition declared ahead of ocx.
  const LadSeries lad;
  tk::com::ComPtr<CConditionDouble> condition = tk::com::MakeComObject<CConditionDouble>();
  tk::com::ComPtr<Site> site;
  tk::com::ComPtr<IZemOcx2> ocx;
  pellegacy::CZemOcx* object = nullptr;
  tk::com::ComPtr<CNotifySink> notify;
};

}  // namespace control2_support
