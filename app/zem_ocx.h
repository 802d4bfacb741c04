// The hosted condition control (versions 1 and 2) as the drawing info
// reaches it: its dispatch interface's members by dispatch id, the property
// propagator of the condition UI library that repeats puts on every control
// of a view, and the control's freezing while its font changes.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/data_formats.h"  // DVASPECT_CONTENT
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"

// The control's dispatch interface: the propagator is told to repeat calls
// with its dispatch ids, and every control advised to it answers it.
inline constexpr IID IID_IZemOcx = tk::com::MakeGuid("{AA2DE9EA-C001-4F2D-8D3B-6B708E902B12}");

// Members of IZemOcx that the drawing info sets.
enum ZemOcxDispid : DISPID {
  zemDispidBackColor = -501,
  zemDispidBorderStyle = -504,
  zemDispidFillColor = -510,
  zemDispidFont = -512,
  zemDispidForeColor = -513,
  zemDispidEnabled = -514,
  zemDispidAppearance = -520,
  zemDispidCondition = 1,
  zemDispidSelectionColor = 2,
  zemDispidOnlineActiveColor = 3,
  zemDispidOnlineInactiveColor = 4,
  zemDispidOnlineUnknownColor = 5,
  zemDispidLineWidth = 6,
  zemDispidOperandCharsPerLine = 7,
  zemDispidOperandMaxLines = 8,
  zemDispidInsertMode = 10,
  zemDispidDrawOptions = 12,
  zemDispidActiveBackColor = 14,
  zemDispidLocked = 15,
  zemDispidShowSymbols = 17,
  zemDispidGraphicSettings = 31,
  zemDispidHandleOperandCursor = 37,
  zemDispidEnableDragDrop = 38,
  zemDispidEnableMultiselection = 39,
  zemDispidLineBreakSigns = 41,
};

// The condition UI library's property propagator, created by its class id.
// Its interface as clients see it: the same name, identity and members as
// the library's declaration (condition/ui/include/pelui_interfaces.h).
inline constexpr CLSID CLSID_PropertyPropagator = tk::com::MakeGuid("{13C65AA4-212F-418D-8BF1-E2B1F994C49E}");

struct IPropertyPropagator : IDispatch {
  TK_COM_INTERFACE(IPropertyPropagator, IDispatch, "{26727EFA-E39E-4491-93E1-5FFBB65735E9}")
  virtual HRESULT ResetExcludes() = 0;
  virtual HRESULT Exclude(BSTR bstrMethodName) = 0;
  virtual HRESULT get_InterfaceType(BSTR* pVal) = 0;
  virtual HRESULT put_InterfaceType(BSTR newVal) = 0;
  virtual HRESULT PPAdvise(IUnknown* pUnkSink, LONG* plCookie) = 0;
  virtual HRESULT PPUnadvise(LONG lCookie) = 0;
};

// Freezing a control's drawing (its view object's Freeze and Unfreeze).
struct IViewObjectFreeze : IUnknown {
  TK_COM_INTERFACE(IViewObjectFreeze, IUnknown, "{3AF24292-0C96-11CE-A0CF-00AA00600AB8}")
  virtual HRESULT Freeze(DWORD aspect, LONG index, void* aspectData, DWORD* freeze) = 0;
  virtual HRESULT Unfreeze(DWORD freeze) = 0;
};
