// Identities and interfaces of the condition UI library, shared by the
// library and its clients.
#pragma once

#include "platform/base/types.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"

inline constexpr CLSID CLSID_PropertyPropagator = tk::com::MakeGuid("{13C65AA4-212F-418D-8BF1-E2B1F994C49E}");
inline constexpr const char* kProgIdPropertyPropagator = "Korvath.PropertyPropagator.1";
inline constexpr const char* kViProgIdPropertyPropagator = "Korvath.PropertyPropagator";

// Dispatch ids of IPropertyPropagator's own members.
enum PropertyPropagatorDispids : DISPID {
  dispidResetExcludes = 1,
  dispidExclude = 2,
  dispidInterfaceType = 3,
  dispidPPAdvise = 4,
  dispidPPUnadvise = 5,
};

// Repeats every IDispatch call made on it on each advised sink. With the
// interface type IDispatch (the initial state) calls are matched to the
// sinks' members by name; with any other interface type the sinks share
// that interface's dispatch ids and calls pass by id.
//
// Cookies are ids of the propagator's own, never pointers.
struct IPropertyPropagator : IDispatch {
  TK_COM_INTERFACE(IPropertyPropagator, IDispatch, "{26727EFA-E39E-4491-93E1-5FFBB65735E9}")
  virtual HRESULT ResetExcludes() = 0;
  virtual HRESULT Exclude(BSTR bstrMethodName) = 0;
  virtual HRESULT get_InterfaceType(BSTR* pVal) = 0;
  virtual HRESULT put_InterfaceType(BSTR newVal) = 0;
  virtual HRESULT PPAdvise(IUnknown* pUnkSink, LONG* plCookie) = 0;
  virtual HRESULT PPUnadvise(LONG lCookie) = 0;
};
