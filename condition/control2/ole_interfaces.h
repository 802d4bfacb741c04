// The standard interfaces of a control that the condition control answers
// beside its own (property categories and pages, class information, safety).
#pragma once

#include "condition/common/property_categories.h"
#include "condition/control2/include/zem_ocx_interfaces.h"
#include "platform/base/types.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/property_pages.h"
#include "platform/com/type_info.h"
#include "platform/com/unknown.h"

struct IObjectSafety : IUnknown {
  TK_COM_INTERFACE(IObjectSafety, IUnknown, "{CB5BDC81-93C1-11CF-8F20-00805F2CD064}")
  virtual HRESULT GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) = 0;
  virtual HRESULT SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) = 0;
};
