// A stand-in for the version-2 condition control, served under its class id
// from the process class table: windowless, drawn through IViewObject, with
// the dispatch members the editor calls and the vtable event interface. It
// records what the editor did to it and answers what the test sets.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "graphics/figures/gr_condition_host.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/connection.h"
#include "platform/com/safearray.h"
#include "platform/control/control_base.h"
#include "platform/draw/gdi_objects.h"
#include "views/hosting/zem_ocx.h"

namespace condition_control_double {

using tk::com::Variant;

class CConditionControlDouble;

// An element of the condition as the control hands it out: its Type and ID.
class CElementDouble : public tk::com::DispatchImpl<CElementDouble, tk::com::ComObject<IDispatch>> {
 public:
  LONG type = 0;
  LONG id = 0;
  static const std::vector<tk::com::DispMember<CElementDouble>>& DispatchMembers() {
    static const auto& members = *new std::vector<tk::com::DispMember<CElementDouble>>{
        {"Type", 1, DISPATCH_PROPERTYGET, {}, [](CElementDouble& e, tk::com::DispCall& c) {
           c.result = Variant(static_cast<int>(e.type));
           return S_OK;
         }},
        {"ID", 2, DISPATCH_PROPERTYGET, {}, [](CElementDouble& e, tk::com::DispCall& c) {
           c.result = Variant(static_cast<int>(e.id));
           return S_OK;
         }},
    };
    return members;
  }
};

// A one-dimensional array of element references (type, id), as VARIANTs.
inline Variant ElementArray(const std::vector<std::pair<LONG, LONG>>& elements) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(elements.size()));
  for (LONG i = 0; i < static_cast<LONG>(elements.size()); ++i) {
    auto element = tk::com::MakeComObject<CElementDouble>();
    element->type = elements[static_cast<std::size_t>(i)].first;
    element->id = elements[static_cast<std::size_t>(i)].second;
    Variant item(static_cast<IDispatch*>(element.Get()));
    SafeArrayPutElement(array, &i, static_cast<VARIANT*>(&item));
  }
  Variant out;
  out.vt = VT_ARRAY | VT_VARIANT;
  out.parray = array;
  return out;
}

// A one-dimensional array of object references as the control hands out its
// selected elements and operands: VT_ARRAY | VT_DISPATCH, each object's
// IDispatch (null for an object without one).
inline Variant ObjectArray(const std::vector<tk::com::ComPtr<IUnknown>>& objects) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_DISPATCH, 0, static_cast<ULONG>(objects.size()));
  for (LONG i = 0; i < static_cast<LONG>(objects.size()); ++i) {
    tk::com::ComPtr<IDispatch> dispatch;
    objects[static_cast<std::size_t>(i)]->QueryInterface(IDispatch::iid, dispatch.PutVoid());
    SafeArrayPutElement(array, &i, dispatch.Get());
  }
  Variant out;
  out.vt = VT_ARRAY | VT_DISPATCH;
  out.parray = array;
  return out;
}

// Every double made in this program, live or gone, in the order made.
struct Made {
  CConditionControlDouble* control;
  bool live;
};
inline std::vector<Made>& AllMade() {
  static std::vector<Made>& made = *new std::vector<Made>;
  return made;
}
inline int LiveCount() {
  int n = 0;
  for (const Made& m : AllMade()) n += m.live ? 1 : 0;
  return n;
}

class CConditionControlDouble : public tk::control::CControl<IDispatch> {
 public:
  CConditionControlDouble()
      : CControl(CLSID_ZemOcx2, DIID__DIZemOcxEvents2, tk::control::ControlKind::windowless),
        vtableEvents_(this) {
    AllMade().push_back({this, true});
  }
  ~CConditionControlDouble() override {
    for (Made& m : AllMade())
      if (m.control == this) m.live = false;
  }

  // ---- what the test sets
  SIZE extent{3000, 1500};  // HIMETRIC
  LONG connectionDistY = 450;
  std::string tooltip = "Contact E 1.0";
  std::map<LONG, bool> canDo;  // command -> CanDoCommand answer
  LONG editBox = 0;
  HRESULT failing = S_OK;  // every member answers this when it is a failure
  COLORREF paint = RGB(200, 230, 255);
  std::vector<std::pair<LONG, LONG>> selection;  // selected elements: type, id
  // Objects handed out as the selection instead, when there are any.
  std::vector<tk::com::ComPtr<IUnknown>> selectedObjects;

  // ---- what the test reads
  std::vector<std::pair<DISPID, Variant>> puts;  // property puts, in order
  tk::com::ComPtr<IDispatch> condition;
  int conditionPuts = 0;
  std::vector<LONG> commands;      // DoCommand
  std::vector<Variant> selected;   // SelectElement
  int edits = 0;
  std::vector<BOOL> finished;      // FinishEditing
  std::vector<CRect> draws;        // IViewObject bounds
  std::function<void()> onDraw;    // runs as the control is drawn
  std::vector<UINT> messages;      // window messages it got
  std::vector<SIZE> extentsSet;

  // The last value put for a property; VT_EMPTY when none.
  Variant Property(DISPID id) const {
    for (auto it = puts.rbegin(); it != puts.rend(); ++it)
      if (it->first == id) return it->second;
    return Variant();
  }
  HRESULT FireBeginEdit(LONG hwnd) {
    vtableEvents_.ForEachSink([&](_IZemOcxEvents2* sink) { sink->BeginEdit(hwnd); });
    return S_OK;
  }
  HRESULT FireRequestTracker(LONG x, LONG y) {
    vtableEvents_.ForEachSink([&](_IZemOcxEvents2* sink) { sink->RequestTracker(x, y); });
    return S_OK;
  }
  int EventSinks() {
    int n = 0;
    vtableEvents_.ForEachSink([&](_IZemOcxEvents2*) { ++n; });
    return n;
  }

  // ---- IOleObject extents
  HRESULT GetExtent(DWORD, SIZE* size) override {
    if (size == nullptr) return E_POINTER;
    *size = extent;
    return S_OK;
  }
  HRESULT SetExtent(DWORD, SIZE* size) override {
    if (size == nullptr) return E_POINTER;
    extentsSet.push_back(*size);
    return S_OK;
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** out) override {
    if (riid == _IZemOcxEvents2::iid) {
      if (out == nullptr) return E_POINTER;
      *out = &vtableEvents_;
      (*out)->AddRef();
      return S_OK;
    }
    return CControl::FindConnectionPoint(riid, out);
  }

  // ---- drawing and messages
  void OnDraw(CDC& dc, const CRect& bounds) override {
    draws.push_back(bounds);
    if (onDraw) onDraw();
    dc.FillSolidRect(&bounds, paint);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 160));
    CPen* old = dc.SelectObject(&pen);
    const int y = bounds.top + connectionDistY / 10 - 10;
    dc.MoveTo(bounds.left, y);
    dc.LineTo(bounds.right, y);
    dc.SelectObject(old);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(bounds.left + 4, bounds.top + 4, tooltip);
  }
  bool OnMessage(UINT message, WPARAM, LPARAM, LRESULT& result) override {
    messages.push_back(message);
    result = 0;
    return true;
  }

  // ---- IDispatch
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    if (FAILED(failing)) return failing;
    auto arg = [&](UINT i) -> VARIANT& { return params->rgvarg[params->cArgs - 1 - i]; };
    auto answer = [&](const Variant& v) {
      if (result != nullptr) Variant(v).Detach(result);
    };
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      const VARIANT& value = params->rgvarg[0];
      // Boolean properties refuse the value 1 (TRUE where VARIANT_TRUE is meant).
      static constexpr DISPID kBools[] = {-514, 15, 17, 26, 37, 38, 39};
      for (DISPID b : kBools)
        if (id == b && value.vt == VT_I4 && value.lVal == 1) return E_INVALIDARG;
      if (id == dispidCondition) {
        ++conditionPuts;
        condition = value.vt == VT_DISPATCH ? value.pdispVal : nullptr;
      }
      puts.emplace_back(id, Variant(value));
      return S_OK;
    }
    switch (id) {
      case 10: {  // InsertMode
        Variant mode = Property(10);
        answer(mode.Type() == VT_EMPTY ? Variant(1) : mode);
        return S_OK;
      }
      case -514:
      case -504:
      case -520: {
        Variant v = Property(id);
        answer(v.Type() == VT_EMPTY ? Variant(id == -514 ? true : false) : v);
        return S_OK;
      }
      case dispidToolTipMessage:
        answer(Variant(tooltip));
        return tooltip.empty() ? S_FALSE : S_OK;
      case dispidConnectionDistY:
        answer(Variant(static_cast<int>(connectionDistY)));
        return S_OK;
      case dispidDoCommand:
        commands.push_back(arg(0).lVal);
        return S_OK;
      case dispidCanDoCommand:  // the flag is the result
        if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        answer(Variant(canDo[arg(0).lVal]));
        return S_OK;
      case dispidSelectElement:
        selected.emplace_back(arg(0));
        return S_OK;
      case dispidSelectedElements:
      case dispidSelectedOperands:
        if (!selectedObjects.empty()) {
          answer(ObjectArray(selectedObjects));
          return S_OK;
        }
        if (selection.empty()) return E_FAIL;  // "Nothing selected."
        answer(ElementArray(selection));
        return S_OK;
      case dispidEditBox:
        answer(Variant(static_cast<int>(editBox)));
        return S_OK;
      case dispidEdit:
        ++edits;
        return S_OK;
      case dispidFinishEditing:
        finished.push_back(arg(0).boolVal != VARIANT_FALSE);
        return editBox != 0 ? S_OK : S_FALSE;
      case dispidVerticalCutNear:
      case dispidHorizontalCutNear:
        // Cuts every 100 units (a vertical cut for x, horizontal for y).
        answer(Variant(static_cast<int>(arg(0).lVal / 100 * 100 + (id == dispidHorizontalCutNear ? 1 : 0))));
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  tk::com::ConnectionPoint<_IZemOcxEvents2> vtableEvents_;
};

// Serves the double under the condition control's class id while it lives.
class CServeConditionControl {
 public:
  CServeConditionControl() {
    static const tk::com::ServerClass kClass[] = {
        {CLSID_ZemOcx2, nullptr, nullptr, "condition control double",
         &tk::com::CreateComObjectFor<CConditionControlDouble>}};
    tk::com::ComPtr<IClassFactory> factory;
    if (SUCCEEDED(tk::com::ServerGetClassObject(kClass, CLSID_ZemOcx2, IClassFactory::iid, factory.PutVoid())))
      CoRegisterClassObject(CLSID_ZemOcx2, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
  }
  ~CServeConditionControl() {
    if (cookie_ != 0) CoRevokeClassObject(cookie_);
  }
  CServeConditionControl(const CServeConditionControl&) = delete;
  CServeConditionControl& operator=(const CServeConditionControl&) = delete;
  bool Serving() const { return cookie_ != 0; }

 private:
  DWORD cookie_ = 0;
};

// The double behind a control wrapper (null without one).
inline CConditionControlDouble* DoubleOf(const CWindowlessControl* control) {
  IUnknown* unknown = control != nullptr ? control->GetControlUnknown() : nullptr;
  if (unknown == nullptr) return nullptr;
  for (const Made& m : AllMade())
    if (m.live && static_cast<IUnknown*>(static_cast<IOleObject*>(m.control)) == unknown) return m.control;
  return nullptr;
}

}  // namespace condition_control_double
