// The type library of the condition control of versions 1 and 2: classes,
// interfaces, events, dispatch ids and enumerations as containers see them.
// The control and every host include this one declaration.
#pragma once

#include "condition/control2/include/zem_ocx_events.h"
#include "condition/model/include/cond_legacy_interfaces.h"
#include "platform/base/types.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

// An OLE colour: a COLORREF, or 0x80000000 | a system colour index.
using OLE_COLOR = DWORD;

// Containers, the registry and saved documents refer to the library and its classes by these
// values, so a changed digit makes a different class to them.
inline constexpr GUID LIBID_pellegacyLib = tk::com::MakeGuid("{13E0C659-5D94-4660-9569-CC55CD597F43}");
inline constexpr CLSID CLSID_ZemOcx = tk::com::MakeGuid("{9BC340F5-3CA3-4EBD-92B7-1D5AEC4CA4C8}");
inline constexpr CLSID CLSID_ZemOcx2 = tk::com::MakeGuid("{D79A80CB-CD8C-4D4C-A745-15B2DF890C57}");
inline constexpr CLSID CLSID_Z9ZEMOCXPPG = tk::com::MakeGuid("{ED2743C7-462C-4D35-8DFC-7A842A38AE49}");
inline constexpr CLSID CLSID_Z9ZEMOCXPPG2 = tk::com::MakeGuid("{287A2BFC-964E-4A92-B38A-AF40171110CD}");
// The trailing number is the class version, so a script can ask for one version; kViProgIdZemOcx
// is the version-independent form without it.
inline constexpr const char* kProgIdZemOcx = "Korvath.ZemOcx.1";
inline constexpr const char* kProgIdZemOcx2 = "Korvath.ZemOcx.2";
inline constexpr const char* kViProgIdZemOcx = "Korvath.ZemOcx";

// Just the ids are needed for the dispatch event interfaces: their sinks are called through
// IDispatch::Invoke with kDispidBeginEdit and kDispidRequestTracker, not through a vtable declared
// here.
inline constexpr IID DIID__DIZemOcxEvents = tk::com::MakeGuid("{74F44B11-C3F4-4D27-A995-C72237974754}");
inline constexpr IID DIID__DIZemOcxEvents2 = tk::com::MakeGuid("{AB52B75E-39EB-444B-9BF7-3AE4C67163BC}");

// ---- enumerations ------------------------------------------------------------------

enum TDrawOptions : LONG { standard = 0, borders = 1, coordinates = 2, details = 4, raster = 8 };
enum AppearanceConstants : LONG { Flat = 0, ThreeD = 1 };
// These enumerations are unscoped, so short names such as None and Flat land in the global
// namespace of each including file and can collide with macros or other names there.
enum BorderStyleConstants : LONG { None = 0, FixedSingle = 1 };
// Bit flags to be combined with OR: zemKopMinSize | zemKopRasterX is 1 | 2 = 3. The Fup flags are
// the Kop flags shifted left by four bits, for example 2 << 4 = 32, so both groups fit in one
// value.
enum GraphicSettingsConstants : LONG {
  zemDefaultGraphic = 0,
  zemKopMinSize = 1,
  zemKopRasterX = 2,
  zemKopRasterY = 4,
  zemFupMinSize = 16,
  zemFupRasterX = 32,
  zemFupRasterY = 64,
};
// Numbering starts at 1, so a zeroed LONG is neither of the two modes.
enum InsertModeConstants : LONG { zemAppend = 1, zemReplace = 2 };
// The element types are the condition server's earlier-family numbering.
using pel2::ElementConstants;
using enum pel2::ElementConstants;

// Ids 1 to 27 belong to members of IZemOcx, 28 to 42 to those IZemOcx2 adds. Clients may store the
// numbers when they are built, so an id in use must keep its value. The getter and setter of a
// property share one id, and the numbering does not follow the order of the vtable.
enum ZemOcxDispids : DISPID {
  dispidCondition = 1,
  dispidSelectionColor = 2,
  dispidOnlineActiveColor = 3,
  dispidOnlineInactiveColor = 4,
  dispidOnlineUnknownColor = 5,
  dispidLineWidth = 6,
  dispidOperandCharsPerLine = 7,
  dispidOperandMaxLines = 8,
  dispidZoomFactor = 9,
  dispidInsertMode = 10,
  dispidToolTipMessage = 11,
  dispidDrawOptions = 12,
  dispidInsertionElement = 13,
  dispidActiveBackColor = 14,
  dispidLocked = 15,
  dispidConnectionDistY = 16,
  dispidShowSymbols = 17,
  dispidDoCommand = 18,
  dispidCanDoCommand = 19,
  dispidCanDoCommandAt = 20,
  dispidSelectElement = 21,
  dispidSelectedElements = 22,
  dispidSelectedOperands = 23,
  dispidEditBox = 24,
  dispidGraphicAvailable = 25,
  dispidOperandsLocked = 26,
  dispidEdit = 27,
  dispidActivatedColor = 28,
  dispidVerticalCutNear = 29,
  dispidHorizontalCutNear = 30,
  dispidGraphicSettings = 31,
  dispidResetSelectionOnActivate = 32,
  dispidFinishEditing = 33,
  dispidSelectElementsInRect = 34,
  dispidSelectControl = 35,
  dispidSelectedControl = 36,
  dispidHandleOperandCursor = 37,
  dispidEnableDragDrop = 38,
  dispidEnableMultiselection = 39,
  dispidEnableNullSelectionBorder = 40,
  dispidLineBreakSigns = 41,
  dispidEditedOperandId = 42,
};

// Stock property ids.
inline constexpr DISPID kDispidBackColor = -501;
// The negative values are the standard OLE ids, by which a container recognises a stock property
// whatever its name; they cannot meet the positive ids above.
inline constexpr DISPID kDispidBorderStyle = -504;
inline constexpr DISPID kDispidFillColor = -510;
inline constexpr DISPID kDispidFont = -512;
inline constexpr DISPID kDispidForeColor = -513;
inline constexpr DISPID kDispidEnabled = -514;
inline constexpr DISPID kDispidAppearance = -520;
// Unlike its neighbours this id names a method, which takes no arguments.
inline constexpr DISPID kDispidAboutBox = -552;

// ---- interfaces --------------------------------------------------------------------

struct IZemOcx : IDispatch {
  // Clients bound to the vtable call by slot position, so the order and signatures below are fixed
  // together with the IID. Inserting or moving a method would send existing clients into the wrong
  // one.
  TK_COM_INTERFACE(IZemOcx, IDispatch, "{AA2DE9EA-C001-4F2D-8D3B-6B708E902B12}")
  virtual HRESULT put_BackColor(OLE_COLOR clr) = 0;
  virtual HRESULT get_BackColor(OLE_COLOR* pclr) = 0;
  virtual HRESULT put_BorderStyle(LONG style) = 0;
  virtual HRESULT get_BorderStyle(LONG* pstyle) = 0;
  // Assignment by reference and the plain put below are separate slots for one property; a call
  // through IDispatch picks between them by its invoke flag.
  virtual HRESULT putref_Font(IDispatch* pFont) = 0;  // IFontDisp
  virtual HRESULT put_Font(IDispatch* pFont) = 0;
  // As for any interface pointer returned through COM, the caller owns a reference and releases
  // it.
  virtual HRESULT get_Font(IDispatch** ppFont) = 0;
  virtual HRESULT put_ForeColor(OLE_COLOR clr) = 0;
  virtual HRESULT get_ForeColor(OLE_COLOR* pclr) = 0;
  // BOOL is 32 bits wide with TRUE as 1, while the VARIANT_BOOL flags of IZemOcx2 are 16 bits with
  // true as -1. Compare with zero rather than with a particular true value when moving between
  // them.
  virtual HRESULT put_Enabled(BOOL vbool) = 0;
  virtual HRESULT get_Enabled(BOOL* pbool) = 0;
  virtual HRESULT put_Appearance(LONG appearance) = 0;
  virtual HRESULT get_Appearance(LONG* pappearance) = 0;
  virtual HRESULT get_FillColor(OLE_COLOR* pclr) = 0;
  virtual HRESULT put_FillColor(OLE_COLOR clr) = 0;
  virtual HRESULT AboutBox() = 0;
  virtual HRESULT get_Condition(IDispatch** pVal) = 0;
  // The condition has no plain put, so a write by name must use put-by-reference, which
  // PutPropertyByName tries first for interface pointers.
  virtual HRESULT putref_Condition(IDispatch* newVal) = 0;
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
  // A property with arguments: through IDispatch::Invoke they arrive in reverse order, nPosY
  // before nPosX. The caller frees the returned BSTR.
  virtual HRESULT get_ToolTipMessage(LONG nPosX, LONG nPosY, BSTR* pVal) = 0;
  virtual HRESULT get_InsertMode(LONG* pVal) = 0;
  virtual HRESULT put_InsertMode(LONG newVal) = 0;
  virtual HRESULT put_InsertionElement(LONG newVal) = 0;
  virtual HRESULT get_ActiveBackColor(OLE_COLOR* pVal) = 0;
  virtual HRESULT put_ActiveBackColor(OLE_COLOR newVal) = 0;
  virtual HRESULT get_Locked(BOOL* pVal) = 0;
  virtual HRESULT put_Locked(BOOL newVal) = 0;
  virtual HRESULT get_LineWidth(LONG* pVal) = 0;
  virtual HRESULT put_LineWidth(LONG newVal) = 0;
  virtual HRESULT get_ConnectionDistY(LONG* pVal) = 0;
  virtual HRESULT get_ShowSymbols(BOOL* pVal) = 0;
  virtual HRESULT put_ShowSymbols(BOOL newVal) = 0;
  virtual HRESULT DoCommand(LONG nID) = 0;
  virtual HRESULT CanDoCommand(LONG nID, BOOL* pbCanDo) = 0;
  virtual HRESULT CanDoCommandAt(LONG nID, LONG nPosX, LONG nPosY, BOOL* pbCanDo) = 0;
  // The VARIANT comes by value but its content stays the caller's, so an implementation copies or
  // adds a reference to what it keeps and does not clear it.
  virtual HRESULT SelectElement(VARIANT varElement) = 0;
  virtual HRESULT get_SelectedElements(VARIANT* pVal) = 0;
  virtual HRESULT get_SelectedOperands(VARIANT* pVal) = 0;
  virtual HRESULT get_EditBox(LONG* pVal) = 0;
  virtual HRESULT get_GraphicAvailable(BOOL* pVal) = 0;
  virtual HRESULT get_OperandsLocked(BOOL* pVal) = 0;
  virtual HRESULT put_OperandsLocked(BOOL newVal) = 0;
  virtual HRESULT Edit() = 0;
};

// Deriving puts the new slots after those of IZemOcx, so a pointer to this interface also serves
// clients of the older one. Later additions need the same step: a further derived interface with
// its own IID.
struct IZemOcx2 : IZemOcx {
  TK_COM_INTERFACE(IZemOcx2, IZemOcx, "{CAD0C1B6-BF99-4DDC-8CD5-3F17DD49B8A8}")
  virtual HRESULT get_ActivatedColor(OLE_COLOR* pVal) = 0;
  virtual HRESULT put_ActivatedColor(OLE_COLOR newVal) = 0;
  virtual HRESULT get_VerticalCutNear(LONG nNear, LONG* pVal) = 0;
  virtual HRESULT get_HorizontalCutNear(LONG nNear, LONG* pVal) = 0;
  virtual HRESULT get_GraphicSettings(LONG* pVal) = 0;
  virtual HRESULT put_GraphicSettings(LONG newVal) = 0;
  virtual HRESULT get_ResetSelectionOnActivate(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_ResetSelectionOnActivate(VARIANT_BOOL newVal) = 0;
  virtual HRESULT FinishEditing(BOOL bKeepChanges) = 0;
  // eCombine takes a zemSEIRCombiningConstants value and eState a zemSEIRStateConstants value.
  // Their numbers equal those of pel::BandCombine and pel::BandStep: zemSEIR_Xor and toggle are
  // both 2, zemSEIR_Intermediate and move both 1.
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
  // The string passed in remains the caller's to free, so an implementation that keeps it needs
  // its own copy.
  virtual HRESULT put_LineBreakSigns(BSTR newVal) = 0;
  virtual HRESULT EditedOperandId(LONG* pValId, VARIANT_BOOL* pValOk) = 0;
};
