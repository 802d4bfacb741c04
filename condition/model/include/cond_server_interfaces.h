// Interfaces of the earlier condition object family, served by the condition
// model server beside Condition3 (one condition model behind both). The
// editor's chart model and the version-1/2 control use this family. Every
// method answers an HRESULT; the [out,retval] argument comes last; a
// property is a get_/put_ (or putref_) pair.
#pragma once

#include "condition/model/include/cond_legacy_interfaces.h"
#include "platform/base/types.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace condserver {

// ---- classes ---------------------------------------------------------------

// The condition object and the string comparer.
inline constexpr CLSID CLSID_Condition = tk::com::MakeGuid("{6171B7D2-E266-4177-A06D-E6491DE697D3}");
inline constexpr CLSID CLSID_CheckStrings = tk::com::MakeGuid("{C3553770-BD51-4B35-BB9F-E6706D579384}");
inline constexpr const char* kProgIdCondition = "Korvath.Condition.1";
inline constexpr const char* kViProgIdCondition = "Korvath.Condition";
inline constexpr const char* kProgIdCheckStrings = "Korvath.CheckStrings.1";
inline constexpr const char* kViProgIdCheckStrings = "Korvath.CheckStrings";

// ---- constants -------------------------------------------------------------

// Condition languages.
enum ConditionLanguage : LONG {
  condFup = 1,
  condKop = 2,
};

// Option bits of the text getter: symbolic operands (else absolute ones),
// and the form that the compiler-interface network reads back.
enum TextOptions : LONG {
  condTextAbsolute = 0,
  condTextSymbolic = 1,
  condTextCompilerForm = 8,
};

// Work modes.
enum WorkMode : LONG {
  condEdit = 1,
  condOnline = 2,
};

// Element types of the family (of an element behind an operand). The two
// comparison types are 4 (LAD) and 13 (FBD); the others name the parts the
// callers tell apart.
enum ElementType : LONG {
  condUndefinedElement = 0,
  condContactElement = 2,
  condNegContactElement = 3,
  condKopCompareElement = 4,
  condFupAndElement = 11,
  condFupOrElement = 12,
  condFupCompareElement = 13,
  condTargetElement = 17,
  condOtherElement = 99,
};

// Problems the condition reports to its client (ReportProblem).
enum ProblemCode : LONG {
  condProblemPaste = 1,
};

// ---- interfaces -------------------------------------------------------------

struct IOperand;

// The element an operand belongs to.
struct IConditionElement : IUnknown {
  TK_COM_INTERFACE(IConditionElement, IUnknown, "{E5987549-9A52-4221-8A86-39E6881C4767}")
  virtual HRESULT get_ID(LONG* pVal) = 0;
  virtual HRESULT get_Type(LONG* pVal) = 0;  // ElementType
  virtual HRESULT get_Owner(IConditionElement** ppOwner) = 0;
  // A comparison's operator text with its type ("==I", ">=D"); empty for
  // other elements.
  virtual HRESULT get_OperatorText(BSTR* pVal) = 0;
  // A comparison's first (0) and second (1) operand; E_INVALIDARG otherwise.
  virtual HRESULT get_Operand(LONG index, IOperand** ppOperand) = 0;
};

struct IOperand : IUnknown {
  TK_COM_INTERFACE(IOperand, IUnknown, "{E5DD66A5-519D-4B35-AE7F-9CDD056F0773}")
  virtual HRESULT get_Text(BSTR* pVal) = 0;
  virtual HRESULT put_Text(BSTR newVal) = 0;
  virtual HRESULT get_Absolute(BSTR* pVal) = 0;
  virtual HRESULT get_Symbolic(BSTR* pVal) = 0;
  virtual HRESULT get_Element(IConditionElement** ppElement) = 0;
};

// The operands of a condition in the order of the network.
struct IOperands : IUnknown {
  TK_COM_INTERFACE(IOperands, IUnknown, "{4E0C1C0B-7D2A-4F54-9B0A-2C61A7A03E51}")
  virtual HRESULT get_Count(LONG* pVal) = 0;
  virtual HRESULT get_Item(LONG index, IOperand** ppOperand) = 0;  // 0-based
};

// The condition's undo history; fires _IUndoEvents.
struct IUndoManager : IUnknown {
  TK_COM_INTERFACE(IUndoManager, IUnknown, "{A5B7E2C4-3D19-4C8E-8F6A-1B2D3E4F5A61}")
  virtual HRESULT get_Disable(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_Disable(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_Description(LONG record, BSTR* pVal) = 0;
  virtual HRESULT Undo(LONG record) = 0;
  virtual HRESULT Redo(LONG record) = 0;
};

// A change was made inside the condition; `record` names it for undo, redo
// and description at the undo manager.
struct _IUndoEvents : IUnknown {
  TK_COM_INTERFACE(_IUndoEvents, IUnknown, "{8566BF34-5163-4AC0-BA77-CBBD5236D766}")
  virtual HRESULT CommandExecuted(LONG record) = 0;
};

struct _IConditionEvents : IUnknown {
  TK_COM_INTERFACE(_IConditionEvents, IUnknown, "{1AD23218-9C04-450F-99E8-5BBE21092F2B}")
  virtual HRESULT ContentChanged() = 0;
  virtual HRESULT LanguageChanged() = 0;
  virtual HRESULT OnlineStateChanged() = 0;
  virtual HRESULT SyntaxCheckFinished() = 0;
  virtual HRESULT ReportProblem(LONG code) = 0;
};

// Adds the notice before a change.
struct _IConditionEvents2 : _IConditionEvents {
  TK_COM_INTERFACE(_IConditionEvents2, _IConditionEvents, "{3CCDAD20-AF51-4A82-87E7-C90B1F29B9B4}")
  virtual HRESULT ContentChanging() = 0;
};

// The client's operand checks. In-texts belong to the caller; out-texts are
// new BSTRs that the caller frees. Results are 0 or a message number; -1
// when the client could not check.
struct ICheckOperands : IDispatch {
  TK_COM_INTERFACE(ICheckOperands, IDispatch, "{0C039670-6CCB-47FD-A809-1EDA0CF3EBCB}")
  virtual HRESULT CheckOperand(BSTR operand, BSTR* text, BSTR* comment, LONG* result) = 0;
  virtual HRESULT CheckCoil(BSTR operand, BSTR coilKind, BSTR* text, BSTR* comment, BSTR* coilKindOut,
                            LONG* result, LONG* coilKindResult) = 0;
  // first, second: the operands; third: the comparator. Out: both operands'
  // texts and comments, the comparator without and with its type; the
  // three parts' results, then the whole result.
  virtual HRESULT CheckComparator(BSTR first, BSTR second, BSTR third, BSTR* firstText, BSTR* firstComment,
                                  BSTR* secondText, BSTR* secondComment, BSTR* comparator,
                                  BSTR* typedComparator, LONG* firstResult, LONG* secondResult,
                                  LONG* comparatorResult, LONG* result) = 0;
  // An empty operand asks for the title of the condition's place; a
  // non-zero message number for that message's text.
  virtual HRESULT GetOperandDescription(BSTR operand, LONG message, BSTR* description) = 0;
};

// The condition object's interface of this family: the earlier condition
// table (pel2::ICondition2, through which the version-1/2 control reads the
// condition) continued with the members the editor sets up and reads.
struct ICondition : pel2::ICondition2 {
  TK_COM_INTERFACE(ICondition, pel2::ICondition2, "{0AEAD11D-7A6D-4E79-BFD6-67EDE9288DE6}")
  // The condition text "head := expression" (TextOptions, at positions 7
  // and 8); the setter fails on a text it cannot read and then keeps the
  // condition.
  HRESULT GetBoolString(LONG options, BSTR* pVal) { return GetText(options, pVal); }
  HRESULT SetBoolString(LONG options, BSTR newVal) { return SetText(options, newVal); }

  // The set-up calls of the editor beside language, work mode, name, the
  // target settings and the maximum operand length of the earlier table.
  virtual HRESULT get_UndoManager(IUndoManager** ppUndo) = 0;
  virtual HRESULT get_OperandChecker(ICheckOperands** ppChecker) = 0;
  virtual HRESULT putref_OperandChecker(ICheckOperands* newVal) = 0;  // null disconnects
  virtual HRESULT get_Lock(LONG* pVal) = 0;
  virtual HRESULT put_Lock(LONG newVal) = 0;
  virtual HRESULT get_MaxElementCount(LONG* pVal) = 0;
  virtual HRESULT put_MaxElementCount(LONG newVal) = 0;
  virtual HRESULT get_SymbolicLeading(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_SymbolicLeading(VARIANT_BOOL newVal) = 0;

  // Syntax check: a two-dimensional array of VT_I4, one row per finding
  // (element number, message number); an empty variant when all is well.
  virtual HRESULT CheckSyntax(VARIANT* pErrors) = 0;
  virtual HRESULT get_Operands(IOperands** ppOperands) = 0;

  // Online display.
  virtual HRESULT get_OnlineValid(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_OnlineValid(VARIANT_BOOL newVal) = 0;
  virtual HRESULT ClearStatusInfo() = 0;
  // A two-dimensional array of rows (element number VT_I4, state VT_BOOL).
  virtual HRESULT SetStatusInfo(VARIANT values) = 0;

  // The operands' revision: it moves on whenever an operand changes its
  // text, its absolute or symbolic form or its validity, is deleted, or the
  // content changes; what a client read from the operands holds while the
  // revision stays.
  virtual HRESULT get_OperandRevision(LONG* pVal) = 0;
};

// A new condition set up for its place and given its first text in one
// step: the place's target switches (put_NoExplicitTarget and
// put_EditableTarget) and then the text (SetText). The text's network is
// read once, under the switches, instead of the network before it being
// rewritten for them first. A text the condition cannot read fails as
// SetText fails and leaves the network before it, brought to the switches.
struct IConditionPlacement : IUnknown {
  TK_COM_INTERFACE(IConditionPlacement, IUnknown, "{D8D467F0-D5F5-4E9E-825E-848092B8370F}")
  virtual HRESULT PlaceWithText(VARIANT_BOOL noExplicitTarget, VARIANT_BOOL editableTarget, LONG options,
                                BSTR text) = 0;
};

// Compares two condition texts by their meaning.
struct ICheckStrings : IUnknown {
  TK_COM_INTERFACE(ICheckStrings, IUnknown, "{01B5A8A0-170D-477B-B87C-6CA5A57BA9E6}")
  virtual HRESULT Compare(BSTR first, BSTR second, VARIANT_BOOL* equal) = 0;
};

}  // namespace condserver
