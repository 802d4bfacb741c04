// The standard interfaces of a control that the condition control answers
// beside its own (property categories and pages, class information, safety).
#pragma once

#include "condition/control2/include/zem_ocx_interfaces.h"
#include "platform/base/types.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/type_info.h"
#include "platform/com/unknown.h"

// Property categories for property browsers.
using PROPCAT = LONG;
inline constexpr PROPCAT PROPCAT_Font = -3;
inline constexpr PROPCAT PROPCAT_Appearance = -5;
inline constexpr PROPCAT PROPCAT_Behavior = -6;

struct ICategorizeProperties : IUnknown {
  TK_COM_INTERFACE(ICategorizeProperties, IUnknown, "{4D07FC10-F931-11CE-B001-00AA006884E5}")
  virtual HRESULT MapPropertyToCategory(DISPID dispid, PROPCAT* ppropcat) = 0;
  virtual HRESULT GetCategoryName(PROPCAT propcat, LCID lcid, BSTR* pbstrName) = 0;
};

// The property pages a control names.
struct CAUUID {
  ULONG cElems;
  GUID* pElems;  // task memory, freed by the caller
};

struct ISpecifyPropertyPages : IUnknown {
  TK_COM_INTERFACE(ISpecifyPropertyPages, IUnknown, "{B196B28B-BAB4-101A-B69C-00AA00341D07}")
  virtual HRESULT GetPages(CAUUID* pPages) = 0;
};

// The default source interface of an object's class.
inline constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;
struct IProvideClassInfo : IUnknown {
  TK_COM_INTERFACE(IProvideClassInfo, IUnknown, "{B196B283-BAB4-101A-B69C-00AA00341D07}")
  // The type information of the object's class.
  virtual HRESULT GetClassInfo(ITypeInfo** ppTI) = 0;
};
struct IProvideClassInfo2 : IProvideClassInfo {
  TK_COM_INTERFACE(IProvideClassInfo2, IProvideClassInfo, "{A6BC3AC0-DBAA-11CE-9DE3-00AA004BB851}")
  virtual HRESULT GetGUID(DWORD dwGuidKind, GUID* pGUID) = 0;
};

struct IObjectSafety : IUnknown {
  TK_COM_INTERFACE(IObjectSafety, IUnknown, "{CB5BDC81-93C1-11CF-8F20-00805F2CD064}")
  virtual HRESULT GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) = 0;
  virtual HRESULT SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) = 0;
};
