/*
 * Turns typed C++ calls into late-bound calls on the editor's dispatch object. The public methods
 * choose a dispatch id and hand it to a few private helpers, which end in InvokeDispatch as a
 * method call, a property get or a property put. Error codes stop there: a method call that fails
 * answers 0, and a property read without a dispatch object answers an empty value.
 */
#include "views/ifx/ifx_ctrl.h"

using tk::com::ComPtr;
using tk::com::Variant;

namespace {
constexpr DISPID kDispidFont = -512;

// Converts into a second variant, so the argument keeps its type. A value that has no VT_I4 form
// gives 0.
LONG AsLong(const Variant& v) {
  Variant c;
  return SUCCEEDED(c.ChangeType(VT_I4, &v)) ? c.lVal : 0;
}
}  // namespace

BOOL CIfxCtrl::Create(const std::string& windowName, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  if (!Control() || !CWnd::Create(parent, rect, style, id)) return FALSE;
  SetWindowText(windowName);
  return TRUE;
}

// An answer of 0 stands for a missing dispatch object and a failed call as well as for a 0 from
// the editor.
long CIfxCtrl::Method(DISPID id, const std::vector<Variant>& args) {
  Variant result;
  if (!GetDispatch() || FAILED(tk::com::InvokeDispatch(GetDispatch(), id, DISPATCH_METHOD, args, &result)))
    return 0;
  return AsLong(result);
}

// A VT_BOOL true becomes -1 as a long, so the answer is compared with 0 and not with 1.
BOOL CIfxCtrl::Test(DISPID id) { return Method(id) != 0 ? TRUE : FALSE; }

ComPtr<IDispatch> CIfxCtrl::GetObject(DISPID id) {
  const Variant v = Get(id);
  // Any other type, also the empty value of a read without a dispatch object, gives a null
  // pointer.
  return v.vt == VT_DISPATCH ? ComPtr<IDispatch>(v.pdispVal) : ComPtr<IDispatch>();
}

Variant CIfxCtrl::Get(DISPID id) {
  Variant v;
  if (GetDispatch()) tk::com::InvokeDispatch(GetDispatch(), id, DISPATCH_PROPERTYGET, {}, &v);
  return v;
}

void CIfxCtrl::Put(DISPID id, const Variant& value) {
  if (GetDispatch()) tk::com::InvokeDispatch(GetDispatch(), id, DISPATCH_PROPERTYPUT, {value});
}

ComPtr<IDispatch> CIfxCtrl::GetFont() { return GetObject(kDispidFont); }
void CIfxCtrl::SetFont(IDispatch* font) { Put(kDispidFont, Variant(font)); }
void CIfxCtrl::SetInterfaceObject(IDispatch* object) { Put(IFXED_INTERFACE, Variant(object)); }
ComPtr<IDispatch> CIfxCtrl::GetInterfaceObject() { return GetObject(IFXED_INTERFACE_GET); }

Variant CIfxCtrl::GetState() { return Get(IFXED_STATE); }
void CIfxCtrl::SetState(const VARIANT& state) { Put(IFXED_STATE, Variant(state)); }

long CIfxCtrl::CallDispid16() { return Method(IFXED_NEW_LINE); }
long CIfxCtrl::Delete() { return Method(IFXED_DELETE); }
long CIfxCtrl::Properties() { return Method(IFXED_PROPERTIES); }
long CIfxCtrl::Cut() { return Method(IFXED_CUT); }
long CIfxCtrl::Copy() { return Method(IFXED_COPY); }
long CIfxCtrl::Paste() { return Method(IFXED_PASTE); }
long CIfxCtrl::CallDispid32() { return Method(IFXED_REFRESH); }
long CIfxCtrl::CallDispid40() { return Method(IFXED_CANCEL_LINE); }
BOOL CIfxCtrl::CanDelete() { return Test(IFXED_CAN_DELETE); }
BOOL CIfxCtrl::CanCopy() { return Test(IFXED_CAN_COPY); }
BOOL CIfxCtrl::CanPaste() { return Test(IFXED_CAN_PASTE); }
BOOL CIfxCtrl::CallDispid42() { return Test(IFXED_CAN_NEW_LINE); }
// The comparison makes a bool for the VT_BOOL parameter that the editor declares; a BOOL is a
// plain int.
BOOL CIfxCtrl::CallDispid36(BOOL flag) {
  return Method(IFXED_PREPARE, {Variant(flag != FALSE)}) != 0 ? TRUE : FALSE;
}
long CIfxCtrl::CallDispid39(const std::string& text) { return Method(IFXED_FIND, {Variant(text)}); }
long CIfxCtrl::SetResourceLibrary(const VARIANT& name) { return Method(IFXED_RESOURCES, {Variant(name)}); }
void CIfxCtrl::SetReplaceMode(BOOL replace) { Method(IFXED_REPLACE_MODE, {Variant(replace != FALSE)}); }
