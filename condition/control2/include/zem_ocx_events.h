// The condition control's event interfaces and the constants of its
// rubber-band selection, as the control fires them and its hosts listen:
// the one declaration that the control and the chart figures and views
// that host it both include.
#pragma once

#include "platform/base/types.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"

// The vtable event interfaces (sinks implement them).
struct _IZemOcxEvents : IUnknown {
  TK_COM_INTERFACE(_IZemOcxEvents, IUnknown, "{4A8CEC8B-81CF-429B-9E1C-AD54541D8ED4}")
  // The control opened its operand edit field (that window).
  virtual HRESULT BeginEdit(LONG nHWND) = 0;
};

struct _IZemOcxEvents2 : IUnknown {
  TK_COM_INTERFACE(_IZemOcxEvents2, IUnknown, "{183202FC-EDAC-4AAF-BAFA-ABFA3BD355A3}")
  // The control opened its operand edit field (that window).
  virtual HRESULT BeginEdit(LONG nHWND) = 0;
  // A press in the control asks for a selection rectangle from that point.
  virtual HRESULT RequestTracker(LONG nX, LONG nY) = 0;
};

// Their dispatch ids in the dispatch event interfaces.
inline constexpr DISPID kDispidBeginEdit = 1;
inline constexpr DISPID kDispidRequestTracker = 2;

// Combining and state values of SelectElementsInRect.
enum zemSEIRCombiningConstants : LONG { zemSEIR_RectOnly = 0, zemSEIR_Or = 1, zemSEIR_Xor = 2 };
enum zemSEIRStateConstants : LONG { zemSEIR_Abort = 0, zemSEIR_Intermediate = 1, zemSEIR_Final = 2 };
