// IDispatch: calls by member id with VARIANT arguments, ids looked up by name.
#pragma once

#include <exception>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/errorinfo.h"
#include "platform/com/variant.h"

struct ITypeInfo;  // type information is not offered: GetTypeInfo answers E_NOTIMPL

using DISPID = LONG;
using MEMBERID = DISPID;

constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr DISPID DISPID_NEWENUM = -4;

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

// Arguments of Invoke: rgvarg holds them in reverse order, the named ones
// (rgdispidNamedArgs) first. A property put passes the new value as the one
// named argument DISPID_PROPERTYPUT.
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};

struct IDispatch : IUnknown {
  TK_COM_INTERFACE(IDispatch, IUnknown, "{00020400-0000-0000-C000-000000000046}")
  virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;
  virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                DISPID* rgDispId) = 0;
  virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                         DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                         UINT* puArgErr) = 0;
};
using LPDISPATCH = IDispatch*;

namespace tk::com {

// ---- server side -------------------------------------------------------------

// One call as a handler sees it.
struct DispCall {
  // The arguments in their natural order, converted to the declared types;
  // an omitted optional argument is VT_ERROR with DISP_E_PARAMNOTFOUND. For a
  // property put the new value is the last one.
  std::vector<Variant> args;
  // The value to return (methods and property gets).
  Variant result;
  // The caller's parameters as passed (for by-reference out arguments).
  DISPPARAMS* params = nullptr;

  static bool IsMissing(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }
};

// One entry of a dispatch table. A property has one entry per kind (get, put)
// with the same name and id.
template <class T>
struct DispMember {
  std::string name;                 // matched without regard to case
  DISPID id;
  WORD kind;                        // one of DISPATCH_METHOD/PROPERTYGET/PROPERTYPUT/PROPERTYPUTREF
  std::vector<VARTYPE> params;      // declared types; VT_VARIANT takes any value unchanged
  std::function<HRESULT(T& self, DispCall& call)> handler;
  std::size_t optional = 0;         // how many trailing parameters may be left out
};

namespace detail {
bool DispNameEquals(std::string_view a, std::string_view b);
std::string OleToUtf8(const OLECHAR* text);
// Checks and converts the arguments, runs the handler and turns a failure
// with error information into EXCEPINFO and DISP_E_EXCEPTION.
HRESULT RunDispatchCall(std::span<const VARTYPE> types, std::size_t optional, WORD kind,
                        DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep, UINT* argErr,
                        const std::function<HRESULT(DispCall&)>& handler) noexcept;
}  // namespace detail

// Implements IDispatch over `Derived::DispatchMembers()`, which returns a
// `const std::vector<DispMember<Derived>>&`. Base is the object's ComObject<...>:
//
//   class Calc : public DispatchImpl<Calc, ComObject<ICalc>> { ... };
//
// Unknown names -> DISP_E_UNKNOWNNAME (DISPID_UNKNOWN in their slots), unknown
// ids or kinds -> DISP_E_MEMBERNOTFOUND, wrong argument count ->
// DISP_E_BADPARAMCOUNT, an argument that does not convert ->
// DISP_E_TYPEMISMATCH (or DISP_E_OVERFLOW) with its rgvarg index in puArgErr,
// a handler failing with error information -> EXCEPINFO and DISP_E_EXCEPTION.
template <class Derived, class Base>
class DispatchImpl : public Base {
 public:
  using Base::Base;

  HRESULT GetTypeInfoCount(UINT* pctinfo) override {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
    if (ppTInfo) *ppTInfo = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids) return E_POINTER;
    try {
      HRESULT hr = S_OK;
      for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
      if (count == 0) return S_OK;
      const std::string name = detail::OleToUtf8(names[0]);
      const auto& table = Derived::DispatchMembers();
      for (const auto& m : table) {
        if (detail::DispNameEquals(m.name, name)) {
          ids[0] = m.id;
          break;
        }
      }
      // Names after the first would be parameter names; they are not known.
      if (ids[0] == DISPID_UNKNOWN || count > 1) hr = DISP_E_UNKNOWNNAME;
      return hr;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* argErr) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!params) return E_INVALIDARG;
    const DispMember<Derived>* member = nullptr;
    try {
      static constexpr WORD kOrder[] = {DISPATCH_METHOD, DISPATCH_PROPERTYGET,
                                        DISPATCH_PROPERTYPUT, DISPATCH_PROPERTYPUTREF};
      const auto& table = Derived::DispatchMembers();
      for (WORD kind : kOrder) {
        if (!(flags & kind)) continue;
        for (const auto& m : table) {
          if (m.id == id && m.kind == kind) {
            member = &m;
            break;
          }
        }
        if (member) break;
      }
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    if (!member) return DISP_E_MEMBERNOTFOUND;
    Derived& self = static_cast<Derived&>(*this);
    return detail::RunDispatchCall(member->params, member->optional, member->kind, params, result,
                                   excep, argErr,
                                   [&](DispCall& call) { return member->handler(self, call); });
  }
};

// ---- client side ---------------------------------------------------------------

HRESULT GetDispId(IDispatch* object, std::string_view name, DISPID* id);
// Invokes `id` with `args` in their natural order (for a property put the
// last one is the new value). A DISP_E_EXCEPTION answer becomes this thread's
// error information and its scode is returned.
HRESULT InvokeDispatch(IDispatch* object, DISPID id, WORD flags, const std::vector<Variant>& args,
                       Variant* result = nullptr);
HRESULT CallMethod(IDispatch* object, std::string_view name, const std::vector<Variant>& args = {},
                   Variant* result = nullptr);
HRESULT GetProperty(IDispatch* object, std::string_view name, Variant* result);
HRESULT PutProperty(IDispatch* object, std::string_view name, const Variant& value);

}  // namespace tk::com
