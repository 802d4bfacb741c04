// The earlier condition interface family: the condition server's objects
// answer it beside Condition3 (cond_legacy_*.cpp), and the version-1/2
// condition control's figures, layout builders and command strategies call
// it. Every method answers an HRESULT and writes its out-value, element
// results are references the caller releases, and an absent neighbour or
// element comes back as null.
//
// The function tables keep their positions (0 to 2 IUnknown, 3 to 6
// IDispatch, own methods from 7); entries that no caller uses are kept as
// placeholders so that the positions stay where the server has them.
//
// Some IIDs of this family are also used by interfaces with another layout:
// ICondContact's by Condition3's ISimpleObject (zem_interfaces.h), and
// ICondElement's and ICondOperand's by the operand objects that the
// editor's condition interface hands out (condserver::IConditionElement and
// condserver::IOperand, cond_server_interfaces.h). The server answers this
// family through objects of its own that stand for Condition3's elements,
// so one object never answers an IID with two layouts. An object whose
// origin is a condition control (its selection) is read through this
// family's layout only, never through the editor's. The condition's
// ICondition2 is the editor's interface itself: that one continues this
// table.
#pragma once

#include "platform/base/types.h"
#include "platform/com/bstr.h"
#include "platform/com/data_object.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace pel2 {

// Element types.
enum ElementConstants : LONG {
  zemUndefinedElement = 0,
  zemOperandElement = 1,
  zemKOPContactElement = 2,
  zemKOPNegContactElement = 3,
  zemKOPCompareElement = 4,
  zemKOPStartElement = 5,
  zemKOPOpenElement = 6,
  zemKOPCloseElement = 7,
  zemKOPTargetElement = 8,
  zemKOPOpenBranchElement = 9,
  zemFUPOrElement = 10,
  zemFUPAndElement = 11,
  zemFUPAssignElement = 12,
  zemFUPCompareElement = 13,
  zemFUPConnectElement = 14,
  zemFUPNegConnectElement = 15,
};

// Layout options of the GraphicSettings property (may be combined).
enum GraphicSettingsConstants : LONG {
  zemDefaultGraphic = 0,
  zemKopMinSize = 1,
  zemKopRasterX = 2,
  zemKopRasterY = 4,
  zemFupMinSize = 16,
  zemFupRasterX = 32,
  zemFupRasterY = 64,
};

// Online states of an element.
enum ElementOnlineState : LONG { zemStateUndefined = 0, zemStateActive = 1, zemStateInactive = 2 };

struct ICondElement;
struct ICondKopNavigator;
struct ICondFupNavigator;
struct ICondInputs;

struct ICondition : IDispatch {
  TK_COM_INTERFACE(ICondition, IDispatch, "{6F5090BE-29B5-410D-A063-F32AE65E20E3}")
  virtual HRESULT GetText(LONG options, BSTR* text) = 0;                     // 7
  virtual HRESULT SetText(LONG options, BSTR text) = 0;                      // 8
  virtual HRESULT get_Language(LONG* language) = 0;                          // 9: 1 FBD, 2 LAD
  virtual HRESULT put_Language(LONG language) = 0;                           // 10
  virtual HRESULT get_StartElement(ICondElement** element) = 0;              // 11
  virtual HRESULT Unused12() = 0;                                            // 12
  virtual HRESULT get_WorkMode(LONG* mode) = 0;                              // 13: 1 edit, 2 online
  virtual HRESULT put_WorkMode(LONG mode) = 0;                               // 14
  virtual HRESULT Unused15() = 0;                                            // 15
  virtual HRESULT Unused16() = 0;                                            // 16
  virtual HRESULT Unused17() = 0;                                            // 17
  virtual HRESULT Unused18() = 0;                                            // 18
  virtual HRESULT Unused19() = 0;                                            // 19
  virtual HRESULT Unused20() = 0;                                            // 20
  virtual HRESULT GetElementByID(LONG id, ICondElement** element) = 0;       // 21
  virtual HRESULT IsElementValid(ICondElement* element, VARIANT_BOOL* valid) = 0;  // 22
  virtual HRESULT Unused23() = 0;                                            // 23
  virtual HRESULT Unused24() = 0;                                            // 24
  virtual HRESULT get_IsExpressionEmpty(VARIANT_BOOL* empty) = 0;            // 25
  virtual HRESULT get_NoExplicitTarget(VARIANT_BOOL* none) = 0;              // 26
  virtual HRESULT put_NoExplicitTarget(VARIANT_BOOL none) = 0;               // 27
  virtual HRESULT get_EditableTarget(VARIANT_BOOL* editable) = 0;            // 28
  virtual HRESULT put_EditableTarget(VARIANT_BOOL editable) = 0;             // 29
  virtual HRESULT get_ConnectedEmptyKop(VARIANT_BOOL* connected) = 0;        // 30
  virtual HRESULT put_ConnectedEmptyKop(VARIANT_BOOL connected) = 0;         // 31
  virtual HRESULT Unused32() = 0;                                            // 32
  virtual HRESULT Unused33() = 0;                                            // 33
  virtual HRESULT Unused34() = 0;                                            // 34
  virtual HRESULT Unused35() = 0;                                            // 35
  virtual HRESULT get_Name(BSTR* name) = 0;                                  // 36
};

// The condition's second interface: ICondition's table continued.
struct ICondition2 : ICondition {
  TK_COM_INTERFACE(ICondition2, ICondition, "{0AEAD11D-7A6D-4E79-BFD6-67EDE9288DE6}")
  virtual HRESULT put_Name(BSTR name) = 0;                                         // 37
  virtual HRESULT Unused38() = 0;                                                  // 38
  virtual HRESULT Unused39() = 0;                                                  // 39
  virtual HRESULT Unused40() = 0;                                                  // 40
  virtual HRESULT Unused41() = 0;                                                  // 41
  virtual HRESULT Unused42() = 0;                                                  // 42
  virtual HRESULT Unused43() = 0;                                                  // 43
  virtual HRESULT Unused44() = 0;                                                  // 44
  virtual HRESULT Unused45() = 0;                                                  // 45
  // The selection: VT_DISPATCH for one element, VT_ARRAY|VT_DISPATCH for
  // several.
  virtual HRESULT CanRemoveMany(VARIANT selection, VARIANT_BOOL* can) = 0;         // 46
  virtual HRESULT RemoveMany(VARIANT selection, ICondElement** select) = 0;        // 47
  virtual HRESULT Unused48() = 0;                                                  // 48
  virtual HRESULT Unused49() = 0;                                                  // 49
  virtual HRESULT Unused50() = 0;                                                  // 50
  virtual HRESULT get_MaxOperandLength(LONG* length) = 0;                          // 51
  virtual HRESULT put_MaxOperandLength(LONG length) = 0;                           // 52
};

struct ICondElement : IDispatch {
  TK_COM_INTERFACE(ICondElement, IDispatch, "{E5987549-9A52-4221-8A86-39E6881C4767}")
  virtual HRESULT get_Type(LONG* type) = 0;                     // 7: ElementConstants
  virtual HRESULT get_ID(LONG* id) = 0;                         // 8
  virtual HRESULT get_OnlineStateIn(LONG* state) = 0;           // 9: ElementOnlineState
  virtual HRESULT get_OnlineStateSelf(LONG* state) = 0;         // 10
  virtual HRESULT get_OnlineStateOut(LONG* state) = 0;          // 11
  virtual HRESULT get_Owner(ICondElement** owner) = 0;          // 12
  // Editing an element. Callers that only read a network need not provide
  // these; such elements refuse them.
  // 13: removes the element; out the element to select afterwards.
  virtual HRESULT Remove(ICondElement** select) {
    if (select) *select = nullptr;
    return E_NOTIMPL;
  }
  // 14
  virtual HRESULT CanRemove(VARIANT_BOOL* can) {
    if (can) *can = VARIANT_FALSE;
    return E_NOTIMPL;
  }
  // 15: inserts an element of `type` (ElementConstants) here, appending or
  // replacing (insertMode 1 or 2); out the new element.
  virtual HRESULT Insert(LONG type, LONG insertMode, ICondElement** inserted) {
    (void)type;
    (void)insertMode;
    if (inserted) *inserted = nullptr;
    return E_NOTIMPL;
  }
  // 16
  virtual HRESULT CanInsert(LONG type, LONG insertMode, VARIANT_BOOL* can) {
    (void)type;
    (void)insertMode;
    if (can) *can = VARIANT_FALSE;
    return E_NOTIMPL;
  }
};

struct ICondKopNavigator : IDispatch {
  TK_COM_INTERFACE(ICondKopNavigator, IDispatch, "{0092A71C-1E18-48A4-AAE1-560078629407}")
  virtual HRESULT GetLeft(ICondKopNavigator** element) = 0;       // 7
  virtual HRESULT GetRight(ICondKopNavigator** element) = 0;      // 8
  virtual HRESULT GetUpper(ICondKopNavigator** element) = 0;      // 9
  virtual HRESULT GetLower(ICondKopNavigator** element) = 0;      // 10
  virtual HRESULT GetRightmost(ICondKopNavigator** element) = 0;  // 11: the end of the series
  virtual HRESULT Unused12() = 0;                                 // 12
  virtual HRESULT GetUppermost(ICondKopNavigator** element) = 0;  // 13: first of the stack
  virtual HRESULT GetLowermost(ICondKopNavigator** element) = 0;  // 14: last of the stack
  virtual HRESULT HasLeft(VARIANT_BOOL* has) = 0;                 // 15
  virtual HRESULT HasRight(VARIANT_BOOL* has) = 0;                // 16
  virtual HRESULT HasUpper(VARIANT_BOOL* has) = 0;                // 17
  virtual HRESULT HasLower(VARIANT_BOOL* has) = 0;                // 18
};

struct ICondOperand : IDispatch {
  TK_COM_INTERFACE(ICondOperand, IDispatch, "{E5DD66A5-519D-4B35-AE7F-9CDD056F0773}")
  virtual HRESULT get_Text(BSTR* text) = 0;                  // 7
  virtual HRESULT put_Text(BSTR text) = 0;                   // 8
  virtual HRESULT get_AbsoluteText(BSTR* text) = 0;          // 9
  virtual HRESULT get_SymbolicText(BSTR* text) = 0;          // 10
  virtual HRESULT Unused11() = 0;                            // 11
  virtual HRESULT Unused12() = 0;                            // 12
  virtual HRESULT get_IsCorrect(VARIANT_BOOL* correct) = 0;  // 13
  virtual HRESULT get_IsEditable(VARIANT_BOOL* editable) = 0;  // 14
  virtual HRESULT Unused15() = 0;                            // 15
  virtual HRESULT get_IsOperand(VARIANT_BOOL* real) = 0;     // 16: a real operand (drop target)
  virtual HRESULT Unused17() = 0;                            // 17
  virtual HRESULT get_FormalName(BSTR* name) = 0;            // 18
};

// The three operands of a comparator.
struct ICondOperandList : IDispatch {
  TK_COM_INTERFACE(ICondOperandList, IDispatch, "{8EAA863A-917C-4CE8-B0E9-CEC5A8FC3B52}")
  virtual HRESULT get_OperatorElement(ICondElement** element) = 0;  // 7
  virtual HRESULT get_FirstInput(ICondElement** element) = 0;       // 8
  virtual HRESULT get_SecondInput(ICondElement** element) = 0;      // 9
};

struct ICondContact : IDispatch {
  TK_COM_INTERFACE(ICondContact, IDispatch, "{FA2B26C5-8951-49A2-B1DD-28FF7EBA5731}")
  virtual HRESULT get_ContactOperand(ICondElement** element) = 0;  // 7
  virtual HRESULT get_IsNegated(VARIANT_BOOL* negated) = 0;        // 8
};

// A LAD coil or an FBD assignment.
struct ICondAssign : IDispatch {
  TK_COM_INTERFACE(ICondAssign, IDispatch, "{DE04290A-A6C3-4776-B54F-EA26FC5CB1D6}")
  virtual HRESULT get_TargetOperand(ICondElement** element) = 0;  // 7
  virtual HRESULT get_AssignOperator(ICondElement** element) = 0;  // 8
};

// An input of an FBD box or assignment.
struct ICondFupConnect : IDispatch {
  TK_COM_INTERFACE(ICondFupConnect, IDispatch, "{81A2F05C-EAFA-4EC2-A273-9D1403763435}")
  virtual HRESULT get_Inverted(VARIANT_BOOL* inverted) = 0;             // 7
  virtual HRESULT get_InputOperand(ICondElement** element) = 0;         // 8
  virtual HRESULT get_ConnectsTo(ICondFupNavigator** element) = 0;      // 9: the box it leads into
  virtual HRESULT get_ConnectedFrom(ICondFupNavigator** element) = 0;   // 10
  virtual HRESULT get_IsConnected(VARIANT_BOOL* connected) = 0;         // 11
};

struct ICondFupNavigator : IDispatch {
  TK_COM_INTERFACE(ICondFupNavigator, IDispatch, "{D7ADF452-480F-48DF-9903-47B58B96E690}")
  // 7: the input of the box this box feeds; none for the network's end.
  virtual HRESULT get_OutputElement(ICondElement** element) = 0;
  virtual HRESULT get_Inputs(ICondInputs** inputs) = 0;   // 8
};

// The inputs collection of an FBD box or assignment.
struct ICondInputs : IDispatch {
  TK_COM_INTERFACE(ICondInputs, IDispatch, "{FEAB2016-19B2-477F-A8DD-2D488DBFF4AD}")
  virtual HRESULT get_Count(LONG* count) = 0;                     // 7
  virtual HRESULT get_Item(LONG index, ICondElement** input) = 0;  // 8: counted from 1
};

// Cut, copy, paste, drag and drop as the condition and its elements offer
// them (the layout and IID of Condition3's clipboard actions, with this
// family's elements). A selection is a VARIANT of the family's elements
// (VT_DISPATCH or VT_UNKNOWN of one, or an array of them); an empty one
// stands for the element asked. Insert modes: 1 append, 2 replace.
struct IClipboardActions : IUnknown {
  TK_COM_INTERFACE(IClipboardActions, IUnknown, "{12CEC9E7-A212-402A-A9DC-4D07969D8EAC}")
  virtual HRESULT CanCopy(VARIANT selection, VARIANT_BOOL* can) = 0;  // 3
  virtual HRESULT Copy(VARIANT selection, IDataObject** data) = 0;    // 4
  virtual HRESULT CanCut(VARIANT selection, VARIANT_BOOL* can) = 0;   // 5
  virtual HRESULT Cut(VARIANT* selection, IDataObject** data) = 0;    // 6
  virtual HRESULT CanPaste(VARIANT selection, LONG format, VARIANT data, LONG insertMode,
                           VARIANT_BOOL* can) = 0;                                            // 7
  virtual HRESULT Paste(VARIANT* selection, LONG format, VARIANT data, LONG insertMode) = 0;  // 8
  virtual HRESULT get_AllowedDragEffects(VARIANT selection, LONG* effects) = 0;               // 9
  virtual HRESULT get_AllowedDropEffects(LONG* effects) = 0;                                  // 10
  virtual HRESULT get_DragDropData(VARIANT selection, IDataObject** data) = 0;                // 11
  virtual HRESULT CanDrop(LONG format, VARIANT data, VARIANT_BOOL internal, LONG effect,
                          ICondElement** element,
                          VARIANT_BOOL* can) = 0;                                           // 12
  virtual HRESULT Drop(LONG format, VARIANT data, VARIANT_BOOL internal, LONG effect) = 0;  // 13
  // 14: the end of a drag of `selection`; out the element to select afterwards.
  virtual HRESULT Dropped(LONG effectUsed, VARIANT selection, ICondElement** element) = 0;
  virtual HRESULT Close() = 0;  // 15
};

}  // namespace pel2
