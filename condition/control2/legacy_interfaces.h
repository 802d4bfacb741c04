// The earlier condition interfaces as the condition control of versions 1
// and 2 calls them. Their server lies outside this library; only the
// members the control calls carry a meaning here, the other slots of each
// function table keep the positions in order (named by their position) and
// a server answers them as it likes. All are dual interfaces but for the
// event sink, so own members start at position 7.
#pragma once

#include "platform/base/types.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace legacy {

// Languages of a condition.
enum : LONG { kLanguageFbd = 1, kLanguageLad = 2 };
// Work modes.
enum : LONG { kModeEdit = 1, kModeOnline = 2 };

struct ICondition : IDispatch {
  TK_COM_INTERFACE(ICondition, IDispatch, "{6F5090BE-29B5-410D-A063-F32AE65E20E3}")
  virtual HRESULT GetText(LONG options, BSTR* text) = 0;       // 7: text form
  virtual HRESULT Position8() = 0;                             // 8
  virtual HRESULT get_Language(LONG* language) = 0;           // 9: 1 FBD, 2 LAD
  virtual HRESULT Position10() = 0;                            // 10
  virtual HRESULT get_StartElement(IUnknown** element) = 0;   // 11
  virtual HRESULT Position12() = 0;                            // 12
  virtual HRESULT get_WorkMode(LONG* mode) = 0;               // 13: 1 edit, 2 online
  virtual HRESULT Position14() = 0;
  virtual HRESULT Position15() = 0;
  virtual HRESULT Position16() = 0;
  virtual HRESULT Position17() = 0;
  virtual HRESULT Position18() = 0;
  virtual HRESULT Position19() = 0;
  virtual HRESULT Position20() = 0;
  virtual HRESULT get_ElementById(LONG id, IUnknown** element) = 0;          // 21
  virtual HRESULT get_ElementValid(IUnknown* element, VARIANT_BOOL* valid) = 0;  // 22
  virtual HRESULT Position23() = 0;
  virtual HRESULT Position24() = 0;
  virtual HRESULT get_IsExpressionEmpty(VARIANT_BOOL* empty) = 0;        // 25
  virtual HRESULT get_NoExplicitTarget(VARIANT_BOOL* none) = 0;          // 26
  virtual HRESULT Position27() = 0;
  virtual HRESULT get_EditableTarget(VARIANT_BOOL* editable) = 0;        // 28
  virtual HRESULT Position29() = 0;
  virtual HRESULT get_ConnectedEmptyKop(VARIANT_BOOL* connected) = 0;    // 30
  virtual HRESULT Position31() = 0;
  virtual HRESULT Position32() = 0;
  virtual HRESULT Position33() = 0;
  virtual HRESULT Position34() = 0;
  virtual HRESULT Position35() = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;                                // 36
};

// The condition's second interface: the control reads the longest operand
// text from it.
struct ICondition2 : ICondition {
  TK_COM_INTERFACE(ICondition2, ICondition, "{0AEAD11D-7A6D-4E79-BFD6-67EDE9288DE6}")
  virtual HRESULT Position37() = 0;
  virtual HRESULT Position38() = 0;
  virtual HRESULT Position39() = 0;
  virtual HRESULT Position40() = 0;
  virtual HRESULT Position41() = 0;
  virtual HRESULT Position42() = 0;
  virtual HRESULT Position43() = 0;
  virtual HRESULT Position44() = 0;
  virtual HRESULT Position45() = 0;
  virtual HRESULT Position46() = 0;
  virtual HRESULT Position47() = 0;
  virtual HRESULT Position48() = 0;
  virtual HRESULT Position49() = 0;
  virtual HRESULT Position50() = 0;
  virtual HRESULT get_MaxOperandLength(LONG* length) = 0;  // 51
};

struct ICondElement : IDispatch {
  TK_COM_INTERFACE(ICondElement, IDispatch, "{E5987549-9A52-4221-8A86-39E6881C4767}")
  virtual HRESULT get_Type(LONG* type) = 0;  // 7: element constants
  virtual HRESULT Position8() = 0;
  virtual HRESULT get_OnlineStateIn(LONG* state) = 0;    // 9
  virtual HRESULT get_OnlineStateSelf(LONG* state) = 0;  // 10
  virtual HRESULT get_OnlineStateOut(LONG* state) = 0;   // 11
  virtual HRESULT get_Owner(IUnknown** owner) = 0;       // 12
};

struct ICondContact : IDispatch {
  TK_COM_INTERFACE(ICondContact, IDispatch, "{FA2B26C5-8951-49A2-B1DD-28FF7EBA5731}")
  virtual HRESULT get_Operand(IUnknown** operand) = 0;  // 7
};

struct ICondOperandList : IDispatch {
  TK_COM_INTERFACE(ICondOperandList, IDispatch, "{8EAA863A-917C-4CE8-B0E9-CEC5A8FC3B52}")
  virtual HRESULT get_Operator(IUnknown** op) = 0;  // 7
  virtual HRESULT get_First(IUnknown** operand) = 0;  // 8
  virtual HRESULT get_Second(IUnknown** operand) = 0;  // 9
};

struct ICondAssign : IDispatch {
  TK_COM_INTERFACE(ICondAssign, IDispatch, "{DE04290A-A6C3-4776-B54F-EA26FC5CB1D6}")
  virtual HRESULT get_Operand(IUnknown** operand) = 0;  // 7
};

struct ICondFupConnect : IDispatch {
  TK_COM_INTERFACE(ICondFupConnect, IDispatch, "{81A2F05C-EAFA-4EC2-A273-9D1403763435}")
  virtual HRESULT get_Inverted(VARIANT_BOOL* inverted) = 0;  // 7
  virtual HRESULT get_Operand(IUnknown** operand) = 0;       // 8
  virtual HRESULT Position9() = 0;
  virtual HRESULT get_ConnectedFrom(IUnknown** box) = 0;     // 10
  virtual HRESULT get_Connected(VARIANT_BOOL* connected) = 0;  // 11
};

struct ICondOperand : IDispatch {
  TK_COM_INTERFACE(ICondOperand, IDispatch, "{E5DD66A5-519D-4B35-AE7F-9CDD056F0773}")
  virtual HRESULT Position7() = 0;
  virtual HRESULT put_Text(BSTR text) = 0;             // 8
  virtual HRESULT get_Absolute(BSTR* text) = 0;        // 9
  virtual HRESULT get_Symbolic(BSTR* text) = 0;        // 10
  virtual HRESULT Position11() = 0;
  virtual HRESULT Position12() = 0;
  virtual HRESULT get_IsCorrect(VARIANT_BOOL* correct) = 0;   // 13
  virtual HRESULT get_Editable(VARIANT_BOOL* editable) = 0;   // 14
  virtual HRESULT Position15() = 0;
  virtual HRESULT get_IsOperand(VARIANT_BOOL* isOperand) = 0;  // 16
  virtual HRESULT Position17() = 0;
  virtual HRESULT get_FormalName(BSTR* name) = 0;      // 18
};

// The condition's notifications to its clients (on IUnknown). The condition
// model's server declares the same interface with one further member
// (condition/model/include/cond_server_interfaces.h); the control answers it.

}  // namespace legacy
