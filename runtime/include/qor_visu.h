// Identities, enumerations and the interface of the chart visualisation
// control, shared by the control and its containers.
#pragma once

#include "platform/base/types.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "platform/control/ole_font.h"
#include "runtime/include/qor_interfaces.h"

// Defines the contract between a control that displays a block's chart and the container that
// hosts it. The container either hands over a ready block through putref_DisplayedBlock or names
// one by its numbers with DisplayObject. Monitoring, mode and sync calls then repeat those of
// ITqBlock, but the step commands take no id, so the control must supply the step itself. Colours,
// font and drawing options also have fixed dispatch ids.
inline constexpr CLSID CLSID_TakroVisu = tk::com::MakeGuid("{9E8BCD21-DA22-4948-97AD-8D5967A6691B}");
inline constexpr const char* kProgIdTakroVisu = "Korvath.TakroVisu.1";
inline constexpr const char* kViProgIdTakroVisu = "Korvath.TakroVisu";
inline constexpr GUID LIBID_qorvisuLib = tk::com::MakeGuid("{D47FB972-C16B-4FA0-83C7-F99C6F4CB3D1}");
inline constexpr IID DIID__ITakroVisuEvents = tk::com::MakeGuid("{CDC42600-1F21-427D-B5B2-E2747B736FCE}");
inline constexpr DISPID kDispidTakroVisuErrorEvent = 1;

enum TqDetailConstants : LONG { TqDisplayNumbers = 1, TqDisplayNames = 2 };
// Bits: borders with details is 1 | 4 = 5, and standard is simply 0. The enumeration is unscoped,
// so short names such as standard and details land in the global namespace of every file that
// includes this header.
enum TDrawOptions : LONG { standard = 0, borders = 1, coordinates = 2, details = 4 };
enum TqVisuNavigationMode : LONG { TqVNextElement = 0, TqVNextCrossing = 1, TqVToTheEnd = 2 };
// The first two values name a fixed zoom, the last two a change from the current one, so repeating
// TqZoomIn is not the same as sending it once.
enum TqZoomConstants : LONG { TqZoomToFit = 0, TqZoomStandard = 1, TqZoomIn = 2, TqZoomOut = 3 };
enum TqVisuScrollingMode : LONG {
  TqVScrollTop = 0,
  TqVScrollBottom = 1,
  TqVScrollPageUp = 2,
  TqVScrollPageDown = 3,
  TqVScrollPageLeft = 4,
  TqVScrollPageRight = 5
};

// Dispatch ids of the control's properties and methods.
enum TakroVisuDispids : DISPID {
  // The negative ids are the standard OLE ones for BackColor, Font and ForeColor, by which
  // containers recognise these properties; the positive ids are the control's own.
  dispidVisuBackColor = -501,
  dispidVisuFont = -512,
  dispidVisuForeColor = -513,
  dispidVisuDisplayedBlock = 1,
  dispidVisuSelectionColor = 2,
  dispidVisuStepColor = 3,
  dispidVisuDetailLevel = 4,
  dispidVisuDrawOptions = 5,
  dispidVisuActivationColor = 25,
};

using OLE_COLOR = DWORD;
// Cannot be mistaken for a real colour: white is 0x00FFFFFF, and system colours have 0x80 in the
// top byte.
inline constexpr OLE_COLOR kOleColorUnset = 0xFFFFFFFFu;

// The control's members in table order. The Font property is a font object;
// none means the container's font.
struct ITakroVisu : IUnknown {
  TK_COM_INTERFACE(ITakroVisu, IUnknown, "{E9134C30-CDB5-4B2D-990F-422A51B3E9B5}")
  virtual HRESULT put_BackColor(OLE_COLOR c) = 0;
  virtual HRESULT get_BackColor(OLE_COLOR* c) = 0;
  // After this call the container and the control share one font object, so later changes to it
  // concern both; after put_Font they do not.
  virtual HRESULT putref_Font(IFontDisp* font) = 0;  // the object itself
  virtual HRESULT put_Font(IFontDisp* font) = 0;     // a copy of it
  virtual HRESULT get_Font(IFontDisp** font) = 0;
  virtual HRESULT put_ForeColor(OLE_COLOR c) = 0;
  virtual HRESULT get_ForeColor(OLE_COLOR* c) = 0;
  virtual HRESULT get_DisplayedBlock(ITqBlock** block) = 0;
  virtual HRESULT putref_DisplayedBlock(ITqBlock* block) = 0;
  virtual HRESULT get_SelectionColor(OLE_COLOR* c) = 0;
  virtual HRESULT put_SelectionColor(OLE_COLOR c) = 0;
  virtual HRESULT get_StepColor(OLE_COLOR* c) = 0;
  virtual HRESULT put_StepColor(OLE_COLOR c) = 0;
  virtual HRESULT get_DetailLevel(LONG* level) = 0;
  virtual HRESULT put_DetailLevel(LONG level) = 0;
  virtual HRESULT get_DrawOptions(LONG* options) = 0;
  virtual HRESULT put_DrawOptions(LONG options) = 0;
  virtual HRESULT get_TqMode(LONG* mode) = 0;
  virtual HRESULT put_TqMode(LONG mode) = 0;
  virtual HRESULT get_SyncMode(VARIANT_BOOL* mode) = 0;
  virtual HRESULT put_SyncMode(VARIANT_BOOL mode) = 0;
  virtual HRESULT get_ActivationColor(OLE_COLOR* c) = 0;
  virtual HRESULT put_ActivationColor(OLE_COLOR c) = 0;
  // The delay and the follow mode have no getter, so a container that needs the current value must
  // remember what it set.
  virtual HRESULT put_MonitorDelay(LONG delay) = 0;
  virtual HRESULT put_FollowMode(VARIANT_BOOL follow) = 0;
  virtual HRESULT DisplayObject(LONG ObjType, LONG ObjID, LONG UnitType, LONG UnitID, LONG EnvType,
                                LONG EnvID) = 0;
  virtual HRESULT Monitor(LONG mode) = 0;
  virtual HRESULT RefreshSyncPoints() = 0;
  // The block's method of this name needs a step id. Here the step has to come from the control's
  // own state, so move to it first, for instance with GotoStepByID.
  virtual HRESULT AddToActivationList() = 0;
  virtual HRESULT Activate() = 0;
  virtual HRESULT Tq_Init_SQ() = 0;
  virtual HRESULT Tq_Off_SQ() = 0;
  virtual HRESULT Tq_S_On() = 0;
  virtual HRESULT Tq_S_Off() = 0;
  virtual HRESULT Tq_S_OnOff_Toggle() = 0;
  virtual HRESULT Tq_T_Push() = 0;
  virtual HRESULT Tq_Ack_EF() = 0;
  virtual HRESULT GoUp(LONG mode) = 0;
  virtual HRESULT GoDown(LONG mode) = 0;
  virtual HRESULT GoLeft(LONG mode) = 0;
  virtual HRESULT GoRight(LONG mode) = 0;
  virtual HRESULT ChangeZoom(LONG zoom) = 0;
  virtual HRESULT ClearActivationList() = 0;
  virtual HRESULT OnIdle() = 0;
  virtual HRESULT GotoStepByNumber(LONG StepNumber) = 0;
  virtual HRESULT GotoStepByID(LONG StepID) = 0;
  // The caller frees both returned strings with SysFreeString.
  virtual HRESULT GetFocusObjectInfo(LONG* ObjectType, LONG* ObjectNumber, LONG* ObjectID, BSTR* ObjectName,
                                     BSTR* ObjectNameExtension) = 0;
  virtual HRESULT GotoTransitionByNumber(LONG TransitionNumber) = 0;
  virtual HRESULT GotoTransitionByID(LONG TransitionID) = 0;
  virtual HRESULT Scrolling(LONG mode) = 0;
  // Inside a class that implements this interface the name hides the Win32 function, which must
  // then be called as ::GetLastError().
  virtual HRESULT GetLastError(LONG* ErrNum, LONG* ErrData) = 0;
  virtual HRESULT IsSyncDone(VARIANT_BOOL* pVal, LONG* SyncCount, LONG* SyncStepID) = 0;
};

// Extends the control by inheritance under a new interface id: the added method follows the
// inherited slots, so clients built against ITakroVisu keep working. Further methods need the same
// treatment.
struct ITakroVisu2 : ITakroVisu {
  TK_COM_INTERFACE(ITakroVisu2, ITakroVisu, "{6F05334A-4916-469D-BAE4-2A51FEAB09B7}")
  virtual HRESULT DisplayObjectByPath(LONG ObjType, LONG ObjID, LONG UnitType, LONG UnitID,
                                      BSTR PhysicalPath) = 0;
};
