// The type library of the version-3 condition control: class ids, ProgIDs,
// the control's dual interface in its slot order, the event interfaces,
// dispatch ids and enumerations, as the control and its containers see them.
#pragma once

#include "condition/model/include/zem_interfaces.h"
#include "platform/base/types.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace pelctl {

// An OLE colour: a COLORREF, or 0x80000000 | a system colour index.
using OLE_COLOR = DWORD;

// These ids are what containers, registrations and saved documents know the control by, so a
// published value has to stay as it is. They are constexpr, so MakeGuid parses the text while
// compiling and nothing depends on the order in which static objects are initialised.
inline constexpr GUID LIBID_pelctlLib = tk::com::MakeGuid("{04B1C91B-C6C6-4AEC-A4D3-4BB800753E1C}");
inline constexpr CLSID CLSID_ZemOcx3 = tk::com::MakeGuid("{A9FBE52F-91D5-4615-9375-F100373AC319}");
inline constexpr CLSID CLSID_Z9ZEMOCX3PPG = tk::com::MakeGuid("{345BF1CD-BFB2-4B3D-B227-D54C8FE7A7E3}");
inline constexpr CLSID CLSID_Z9ZEMOCX3PPG2 = tk::com::MakeGuid("{4E25A770-CA04-46FA-BDDC-422A409D95BF}");
// The dispatch source's id, under which a container looks for the connection point. It differs
// from the id of _IZemOcxEvents3 below, so a sink for one interface can't be connected as the
// other.
inline constexpr IID DIID__DIZemOcxEvents3 = tk::com::MakeGuid("{45E6579D-27B7-4E08-BA78-83C67C7059E9}");
// The ProgID with a version number names exactly this class version. The form without the number,
// on the next line, is the version-independent one that COM resolves to the current version. Both
// property pages follow the same pattern.
inline constexpr const char* kProgIdZemOcx3 = "Korvath.ZemOcx3.1";
inline constexpr const char* kViProgIdZemOcx3 = "Korvath.ZemOcx3";
inline constexpr const char* kProgIdPage1 = "Korvath.Z9ZEM3PPG.1";
inline constexpr const char* kViProgIdPage1 = "Korvath.Z9ZEM3PPG";
inline constexpr const char* kProgIdPage2 = "Korvath.Z9ZEM3PPG2.1";
inline constexpr const char* kViProgIdPage2 = "Korvath.Z9ZEM3PPG2";

// Bits to be combined with OR and tested with &: 2 | 32 = 34 sets the X raster for both KOP and
// FUP. The FUP builder tests zem3FupRasterX this way and then lengthens a pin line by 50 instead
// of 20, plus the line width. A new setting needs a free power of two.
enum GraphicSettingsConstants3 : LONG {
  zem3DefaultGraphic = 0,
  zem3KopMinSize = 1,
  zem3KopRasterX = 2,
  zem3KopRasterY = 4,
  zem3FupMinSize = 16,
  zem3FupRasterX = 32,
  zem3FupRasterY = 64,
};
// Alternatives, not bits: 3 is a choice of its own, so compare for equality and don't test with &.
// The LONG base lets the values pass unchanged through get_ShowRequiredOnly and
// put_ShowRequiredOnly.
enum zemShowRequiredOptions : LONG {
  zemSRAllParameter = 0,
  zemSRNoParam = 1,
  zemSROnlyUsed = 2,
  zemSROnlyUsedAndRequired = 3,
};

// Late-bound callers reach members by these numbers and may have them compiled in, so a number is
// neither changed nor reused. They don't follow the slot order: LineWidth is 6 here, yet its
// accessors come long after those of ZoomFactor, which is 9. A new member takes the next number
// after the last.
enum ZemOcx3Dispids : DISPID {
  dispid3Condition = 1,
  dispid3SelectionColor = 2,
  dispid3OnlineActiveColor = 3,
  dispid3OnlineInactiveColor = 4,
  dispid3OnlineUnknownColor = 5,
  dispid3LineWidth = 6,
  dispid3OperandCharsPerLine = 7,
  dispid3OperandMaxLines = 8,
  dispid3ZoomFactor = 9,
  dispid3InsertMode = 10,
  dispid3ToolTipMessage = 11,
  dispid3DrawOptions = 12,
  dispid3InsertionElement = 13,
  dispid3ActiveBackColor = 14,
  dispid3Locked = 15,
  dispid3ConnectionDistY = 16,
  dispid3ShowSymbols = 17,
  dispid3DoCommand = 18,
  dispid3CanDoCommand = 19,
  dispid3CanDoCommandAt = 20,
  dispid3SelectElement = 21,
  dispid3SelectedElements = 22,
  dispid3SelectedOperands = 23,
  dispid3EditBox = 24,
  dispid3GraphicAvailable = 25,
  dispid3OperandsLocked = 26,
  dispid3Edit = 27,
  dispid3ActivatedColor = 28,
  dispid3VerticalCutNear = 29,
  dispid3HorizontalCutNear = 30,
  dispid3GraphicSettings = 31,
  dispid3ResetSelectionOnActivate = 32,
  dispid3FinishEditing = 33,
  dispid3SelectElementsInRect = 34,
  dispid3SelectControl = 35,
  dispid3SelectedControl = 36,
  dispid3HandleOperandCursor = 37,
  dispid3EnableDragDrop = 38,
  dispid3EnableMultiselection = 39,
  dispid3EnableNullSelectionBorder = 40,
  dispid3LineBreakSigns = 41,
  dispid3EditedOperandId = 42,
  dispid3DoCommandAt = 43,
  dispid3OnlineStringBackColor = 44,
  dispid3OnlineStringMaxChars = 45,
  dispid3LineWidthOnlineActive = 46,
  dispid3LineWidthOnlineInactive = 47,
  dispid3LineWidthOnlineUnknown = 48,
  dispid3ElementAt = 49,
  dispid3ShowRequiredOnly = 50,
  dispid3DefaultDragDropAction = 51,
  dispid3ErrorColor = 52,
  dispid3InvalidColor = 53,
  dispid3ElementsInRect = 54,
};

// Stock properties.
enum : DISPID {
  // Negative ids are the standard OLE ones: containers recognise a stock property by its number,
  // not by its name. The control's own ids are positive, so the two sets can't collide.
  kDispid3BackColor = -501,
  kDispid3BorderStyle = -504,
  kDispid3FillColor = -510,
  kDispid3Font = -512,
  kDispid3ForeColor = -513,
  kDispid3Enabled = -514,
  kDispid3Appearance = -520,
  kDispid3AboutBox = -552,
};

// The control's dual interface, members in slot order.
struct IZemOcx3 : IDispatch {
  // Early-bound callers call by slot, counted after the seven methods of IUnknown and IDispatch,
  // so put_BackColor is slot 7 counted from zero. Moving, inserting or removing a member makes
  // existing callers reach the wrong method. A changed layout therefore needs a new interface id.
  TK_COM_INTERFACE(IZemOcx3, IDispatch, "{5B314361-1A7A-47CA-B84D-9F6985225C36}")
  virtual HRESULT put_BackColor(OLE_COLOR clr) = 0;
  virtual HRESULT get_BackColor(OLE_COLOR* pclr) = 0;
  virtual HRESULT put_BorderStyle(LONG style) = 0;
  virtual HRESULT get_BorderStyle(LONG* pstyle) = 0;
  // Automation keeps two setters apart: putref serves an assignment by reference (Set in Visual
  // Basic), put a plain assignment. Both take the same pointer type, so swapping their slots would
  // compile without a warning.
  virtual HRESULT putref_Font(IDispatch* pFont) = 0;
  virtual HRESULT put_Font(IDispatch* pFont) = 0;
  virtual HRESULT get_Font(IDispatch** ppFont) = 0;
  virtual HRESULT put_ForeColor(OLE_COLOR clr) = 0;
  virtual HRESULT get_ForeColor(OLE_COLOR* pclr) = 0;
  // Enabled travels as BOOL, where true is 1, while Locked and the other switches use
  // VARIANT_BOOL, where true is -1. When passing one on as the other, compare with zero or
  // VARIANT_FALSE instead of copying the value.
  virtual HRESULT put_Enabled(BOOL vbool) = 0;
  virtual HRESULT get_Enabled(BOOL* pbool) = 0;
  virtual HRESULT put_Appearance(LONG appearance) = 0;
  virtual HRESULT get_Appearance(LONG* pappearance) = 0;
  // Here the getter comes before the setter, unlike the other stock properties above. The order is
  // part of the binary layout and must not be evened out.
  virtual HRESULT get_FillColor(OLE_COLOR* pclr) = 0;
  virtual HRESULT put_FillColor(OLE_COLOR clr) = 0;
  virtual HRESULT AboutBox() = 0;
  // By the COM rules the caller receives a reference of its own and releases it. The type is plain
  // IUnknown, so a caller that needs the condition's methods queries for them.
  virtual HRESULT get_Condition(IUnknown** pVal) = 0;
  virtual HRESULT putref_Condition(IUnknown* newVal) = 0;
  virtual HRESULT get_DrawOptions(LONG* pVal) = 0;
  virtual HRESULT put_DrawOptions(LONG newVal) = 0;
  virtual HRESULT get_SelectionColor(OLE_COLOR* pVal) = 0;
  virtual HRESULT put_SelectionColor(OLE_COLOR newVal) = 0;
  virtual HRESULT get_OnlineActiveColor(OLE_COLOR* pVal) = 0;
  virtual HRESULT put_OnlineActiveColor(OLE_COLOR newVal) = 0;
  virtual HRESULT get_OnlineInactiveColor(OLE_COLOR* pVal) = 0;
  virtual HRESULT put_OnlineInactiveColor(OLE_COLOR newVal) = 0;
  virtual HRESULT get_OnlineUnknownColor(OLE_COLOR* pVal) = 0;
  virtual HRESULT put_OnlineUnknownColor(OLE_COLOR newVal) = 0;
  virtual HRESULT get_OperandCharsPerLine(LONG* pVal) = 0;
  virtual HRESULT put_OperandCharsPerLine(LONG newVal) = 0;
  virtual HRESULT get_OperandMaxLines(LONG* pVal) = 0;
  virtual HRESULT put_OperandMaxLines(LONG newVal) = 0;
  virtual HRESULT get_ZoomFactor(LONG* pVal) = 0;
  virtual HRESULT put_ZoomFactor(LONG newVal) = 0;
  // A property with arguments: the position goes in and the text comes out. The caller owns the
  // returned BSTR and frees it with SysFreeString.
  virtual HRESULT get_ToolTipMessage(LONG nPosX, LONG nPosY, BSTR* pVal) = 0;
  virtual HRESULT get_InsertMode(LONG* pVal) = 0;
  virtual HRESULT put_InsertMode(LONG newVal) = 0;
  virtual HRESULT get_ActiveBackColor(OLE_COLOR* pVal) = 0;
  virtual HRESULT put_ActiveBackColor(OLE_COLOR newVal) = 0;
  virtual HRESULT get_Locked(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_Locked(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_LineWidth(LONG* pVal) = 0;
  virtual HRESULT put_LineWidth(LONG newVal) = 0;
  // Read-only: there is no setter slot, so an assignment to this property can't be bound early.
  virtual HRESULT get_ConnectionDistY(LONG* pVal) = 0;
  virtual HRESULT get_ShowSymbols(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_ShowSymbols(VARIANT_BOOL newVal) = 0;
  virtual HRESULT DoCommand(LONG nID) = 0;
  virtual HRESULT CanDoCommand(LONG nID, VARIANT_BOOL* pbool) = 0;
  virtual HRESULT CanDoCommandAt(LONG nID, LONG nPosX, LONG nPosY, VARIANT_BOOL* pbRetval) = 0;
  // The VARIANT is passed by value but stays the caller's, who clears it after the call. The
  // getters that follow work the other way: they fill a VARIANT that the caller must clear.
  virtual HRESULT SelectElement(VARIANT varElement) = 0;
  virtual HRESULT get_SelectedElements(VARIANT* pVal) = 0;
  virtual HRESULT get_SelectedOperands(VARIANT* pVal) = 0;
  virtual HRESULT get_EditBox(LONG* pVal) = 0;
  virtual HRESULT get_GraphicAvailable(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT get_OperandsLocked(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_OperandsLocked(VARIANT_BOOL newVal) = 0;
  virtual HRESULT Edit() = 0;
  virtual HRESULT get_ActivatedColor(OLE_COLOR* pVal) = 0;
  virtual HRESULT put_ActivatedColor(OLE_COLOR newVal) = 0;
  virtual HRESULT get_VerticalCutNear(LONG nNear, LONG* pVal) = 0;
  virtual HRESULT get_HorizontalCutNear(LONG nNear, LONG* pVal) = 0;
  virtual HRESULT get_GraphicSettings(LONG* pVal) = 0;
  virtual HRESULT put_GraphicSettings(LONG newVal) = 0;
  virtual HRESULT get_ResetSelectionOnActivate(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_ResetSelectionOnActivate(VARIANT_BOOL newVal) = 0;
  virtual HRESULT FinishEditing(VARIANT_BOOL bKeepChanges) = 0;
  virtual HRESULT SelectElementsInRect(LONG nLeft, LONG nTop, LONG nRight, LONG nBottom, LONG eCombine,
                                       LONG eState) = 0;
  virtual HRESULT SelectControl(VARIANT_BOOL bSelect) = 0;
  virtual HRESULT get_SelectedControl(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT get_HandleOperandCursor(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_HandleOperandCursor(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_EnableDragDrop(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_EnableDragDrop(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_EnableMultiselection(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_EnableMultiselection(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_EnableNullSelectionBorder(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_EnableNullSelectionBorder(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_LineBreakSigns(BSTR* pVal) = 0;
  virtual HRESULT put_LineBreakSigns(BSTR newVal) = 0;
  virtual HRESULT EditedOperandId(LONG* pValId, VARIANT_BOOL* pValOk) = 0;
  // Kept apart from DoCommand, which it resembles, because placing it there would shift each slot
  // in between.
  virtual HRESULT DoCommandAt(LONG nID, LONG nPosX, LONG nPosY) = 0;
  virtual HRESULT get_OnlineStringBackColor(OLE_COLOR* pVal) = 0;
  virtual HRESULT put_OnlineStringBackColor(OLE_COLOR newVal) = 0;
  virtual HRESULT get_OnlineStringMaxChars(LONG* pVal) = 0;
  virtual HRESULT put_OnlineStringMaxChars(LONG newVal) = 0;
  virtual HRESULT get_LineWidthOnlineActive(LONG* pVal) = 0;
  virtual HRESULT put_LineWidthOnlineActive(LONG newVal) = 0;
  virtual HRESULT get_LineWidthOnlineInactive(LONG* pVal) = 0;
  virtual HRESULT put_LineWidthOnlineInactive(LONG newVal) = 0;
  virtual HRESULT get_LineWidthOnlineUnknown(LONG* pVal) = 0;
  virtual HRESULT put_LineWidthOnlineUnknown(LONG newVal) = 0;
  virtual HRESULT get_ElementAt(LONG nPosX, LONG nPosY, IUnknown** pElement) = 0;
  virtual HRESULT get_ShowRequiredOnly(LONG* pVal) = 0;
  virtual HRESULT put_ShowRequiredOnly(LONG newVal) = 0;
  virtual HRESULT get_DefaultDragDropAction(LONG* pVal) = 0;
  virtual HRESULT put_DefaultDragDropAction(LONG newVal) = 0;
  virtual HRESULT get_ErrorColor(OLE_COLOR* pVal) = 0;
  virtual HRESULT put_ErrorColor(OLE_COLOR newVal) = 0;
  virtual HRESULT get_InvalidColor(OLE_COLOR* pVal) = 0;
  virtual HRESULT put_InvalidColor(OLE_COLOR newVal) = 0;
  // The last slot. Unlike SelectElementsInRect it takes no combine or state argument and returns
  // its result in a VARIANT, which the caller clears.
  virtual HRESULT GetElementsInRect(LONG nLeft, LONG nTop, LONG nRight, LONG nBottom, VARIANT* pVal) = 0;
};

// The events as a vtable interface (the same five events as the dispatch
// source, ids 1 to 5).
struct _IZemOcxEvents3 : IUnknown {
  // A sink of this interface is called directly through its slots, without IDispatch::Invoke. An
  // event added here has to be added to the dispatch source as well, or the two kinds of listener
  // would no longer hear the same.
  TK_COM_INTERFACE(_IZemOcxEvents3, IUnknown, "{A906D9BB-7F8D-4AA0-A5A4-F4F2520E2715}")
  virtual HRESULT BeginEdit(LONG nHWND) = 0;
  virtual HRESULT RequestTracker(LONG nX, LONG nY) = 0;
  // Carries no arguments, so a listener that needs the new selection reads it from the control,
  // for example with get_SelectedElements.
  virtual HRESULT SelectionChanged() = 0;
  virtual HRESULT DoDragBegin() = 0;
  virtual HRESULT DoDropEnd() = 0;
};

}  // namespace pelctl
