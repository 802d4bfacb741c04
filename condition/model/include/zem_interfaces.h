// Interfaces of the condition server's type library. Every method answers an
// HRESULT; the [out,retval] argument comes last; a property is a get_/put_
// (or putref_) pair.
#pragma once

#include "condition/model/include/zem_types.h"
#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

// Clipboard data objects are the platform's own interface; the condition
// server only passes them through.
struct IDataObject;

// The interfaces refer to one another in both directions, so the names are declared ahead of the
// first definition: IFupNavigator hands out connections, and these lead back to navigators. They
// are global names. The condserver namespace has its own IConditionElement, IOperand, IOperands
// and _IUndoEvents with other IIDs and partly other slots, so a pointer of one family must not be
// cast to the other.
struct IConditionElement;
struct IOperand;
struct IOperands;
struct IKopNavigator;
struct IKopConnect;
struct IKopConnections;
struct IFupNavigator;
struct IFupConnect;
struct IFupConnections;
struct ICondition3;
struct IZemUndoManager;

// Dispatch ids of the members of a vtable (non-dual) interface: the first
// member after IUnknown's three has this id, each further one the next; a
// put or putref shares the id of the get before it.
inline constexpr DISPID kFirstVtableMemberId = 0x60010000;

// The first four slots are those of condserver::IOperand, but the fifth is get_OnlineValue here
// and get_Element there. This interface has no way back from an operand to its element, so a
// caller that needs both keeps the element too.
struct IOperand : IUnknown {
  // The IID stands for exactly this list of slots and signatures. Clients call by slot position,
  // so inserting, moving or retyping a member under the same IID breaks those already built.
  TK_COM_INTERFACE(IOperand, IUnknown, "{F2C86278-2698-413D-84FB-92D577511E22}")
  virtual HRESULT get_Text(BSTR* pVal) = 0;
  // Takes its dispatch id from the getter before it: get_Text is 0x60010000, and so is put_Text. A
  // setter must therefore stay directly behind its getter.
  virtual HRESULT put_Text(BSTR newVal) = 0;
  virtual HRESULT get_Absolute(BSTR* pVal) = 0;
  virtual HRESULT get_Symbolic(BSTR* pVal) = 0;
  // The value's type can differ from call to call, so the caller looks at vt before reading it and
  // frees the content with VariantClear.
  virtual HRESULT get_OnlineValue(VARIANT* pVal) = 0;
  virtual HRESULT get_TypeString(BSTR* pVal) = 0;
  virtual HRESULT get_IsCorrect(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT get_Editable(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_Editable(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_IsOperand(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT get_AccessMode(AccessModeConstants* pVal) = 0;
  virtual HRESULT get_FormalName(BSTR* pVal) = 0;
};

// The type behind both get_Operands and get_AllOperands of ICondition3, so the object alone does
// not tell which of the two lists it holds.
struct IOperands : IUnknown {
  TK_COM_INTERFACE(IOperands, IUnknown, "{24CF78DC-E678-4B68-9F24-042972782CA0}")
  virtual HRESULT get_Count(LONG* pVal) = 0;
  virtual HRESULT get_Item(LONG Index, IOperand** ppIOperand) = 0;
  // The second underscore belongs to the property's name, _NewEnum, by which COM collections offer
  // their enumerator to For Each loops. It is typed IUnknown, so the caller asks it for the
  // enumerator interface by QueryInterface.
  virtual HRESULT get__NewEnum(IUnknown** ppUnk) = 0;
};

// The type comes first and the ID second, the reverse of condserver::IConditionElement. Both
// getters fill in a single number, so a call through the wrong family's type would give an ID
// where a type is expected, with no error to show it.
struct IConditionElement : IUnknown {
  TK_COM_INTERFACE(IConditionElement, IUnknown, "{BAB39E46-0423-4CF5-8679-4063B2F9E083}")
  virtual HRESULT get_Type(ElementConstants* pType) = 0;
  // The number by which an element is named where no pointer is passed, as in LookUp, CheckOperand
  // and the ObjectDeleted event.
  virtual HRESULT get_ID(LONG* pVal) = 0;
  virtual HRESULT get_OnlineStateIn(OnlineStateConstants* pVal) = 0;
  virtual HRESULT get_OnlineStateSelf(OnlineStateConstants* pVal) = 0;
  virtual HRESULT get_OnlineStateOut(OnlineStateConstants* pVal) = 0;
  virtual HRESULT get_Owner(IConditionElement** ppCndElem) = 0;
  virtual HRESULT get_ConcreteType(LONG* pType) = 0;
  virtual HRESULT get_ToolTipText(VARIANT_BOOL bFormalvalue, BSTR* pVal) = 0;
  virtual HRESULT get_OnlineStateString(BSTR* pOnlineString) = 0;
  virtual HRESULT get_Valid(VARIANT_BOOL* pbFormalvalue) = 0;
  virtual HRESULT get_Hostdata(BSTR* pbstrVal) = 0;
  // Worked ids for this interface: get_Type is 0x60010000, get_ID 0x60010001, and get_Hostdata,
  // the eleventh member, 0x6001000A. This setter shares 0x6001000A.
  virtual HRESULT put_Hostdata(BSTR newVal) = 0;
  virtual HRESULT get_LockOptions(LONG* pZemLockElementOptions) = 0;
  virtual HRESULT put_LockOptions(LONG newVal) = 0;
};

// No method of ICondition3 or IConditionElement returns a navigator, and the types do not derive
// from each other, so getting from an element pointer to this interface takes QueryInterface. Each
// move hands out another navigator, which the caller releases; a walk in a loop has to release the
// one it leaves.
struct IKopNavigator : IUnknown {
  TK_COM_INTERFACE(IKopNavigator, IUnknown, "{72E12486-BD42-4D41-8C70-8E22B0DA0430}")
  virtual HRESULT GetLeft(IKopNavigator** ppKopNav) = 0;
  virtual HRESULT GetRight(IKopNavigator** ppKopNav) = 0;
  virtual HRESULT GetUp(IKopNavigator** ppKopNav) = 0;
  virtual HRESULT GetDown(IKopNavigator** ppKopNav) = 0;
  virtual HRESULT GetRightmost(IKopNavigator** ppKopNav) = 0;
  virtual HRESULT GetLeftmost(IKopNavigator** ppKopNav) = 0;
  virtual HRESULT GetUpmost(IKopNavigator** ppKopNav) = 0;
  virtual HRESULT GetDownmost(IKopNavigator** ppKopNav) = 0;
  // The four questions pair with the single steps GetLeft, GetRight, GetUp and GetDown; the four
  // far moves have no question of their own. A true VARIANT_BOOL is -1, so compare with
  // VARIANT_FALSE, not with 1.
  virtual HRESULT HasLeft(VARIANT_BOOL* bYesNo) = 0;
  virtual HRESULT HasRight(VARIANT_BOOL* bYesNo) = 0;
  virtual HRESULT HasUp(VARIANT_BOOL* bYesNo) = 0;
  virtual HRESULT HasDown(VARIANT_BOOL* bYesNo) = 0;
};

// A connection leads to a navigator on either side and may name an operand. IKopNavigator has no
// method that returns connections; they come from IKopBox and ISimpleObject.
struct IKopConnect : IUnknown {
  TK_COM_INTERFACE(IKopConnect, IUnknown, "{F41BA8C0-7B18-40E0-AADB-4863BD25FED9}")
  virtual HRESULT get_Operand(IOperand** pVal) = 0;
  virtual HRESULT get_Left(IKopNavigator** pVal) = 0;
  virtual HRESULT get_Right(IKopNavigator** pVal) = 0;
  virtual HRESULT get_IsConnected(VARIANT_BOOL* pVal) = 0;
};

// Has the same three slots as IOperands and IFupConnections and differs in the item type. A cast
// to the wrong one would compile and run but hand back objects of another interface.
struct IKopConnections : IUnknown {
  TK_COM_INTERFACE(IKopConnections, IUnknown, "{056572D7-1EC4-4F19-8715-9EBC09906183}")
  virtual HRESULT get_Count(LONG* pVal) = 0;
  virtual HRESULT get_Item(LONG Index, IKopConnect** ppItem) = 0;
  virtual HRESULT get__NewEnum(IUnknown** ppUnk) = 0;
};

// Outputs come before Inputs, as in IFupBox but unlike IFupNavigator, where Inputs come first. The
// two signatures are alike, so swapping them would still compile and would exchange the lists for
// every client.
struct IKopBox : IUnknown {
  TK_COM_INTERFACE(IKopBox, IUnknown, "{EE6FE3D6-E2BF-48D0-991E-ECB06838F8DB}")
  virtual HRESULT get_Operator(IOperand** pVal) = 0;
  virtual HRESULT get_Instance(IOperand** pVal) = 0;
  virtual HRESULT get_Outputs(IKopConnections** pVal) = 0;
  virtual HRESULT get_Inputs(IKopConnections** pVal) = 0;
};

// Offers two operands and two connections by fixed getters instead of collections, so there is no
// count to ask for. Its connections are IKopConnect objects; there is no counterpart here that
// returns IFupConnect.
struct ISimpleObject : IUnknown {
  TK_COM_INTERFACE(ISimpleObject, IUnknown, "{FA2B26C5-8951-49A2-B1DD-28FF7EBA5731}")
  virtual HRESULT get_Operator(IOperand** pVal) = 0;
  virtual HRESULT get_Instance(IOperand** pVal) = 0;
  virtual HRESULT get_Operand1(IOperand** pVal) = 0;
  virtual HRESULT get_Operand2(IOperand** pVal) = 0;
  virtual HRESULT get_Connect1(IKopConnect** ppConn) = 0;
  virtual HRESULT get_Connect2(IKopConnect** ppConn) = 0;
};

// Besides the two collections there is a getter for a single output, which saves a caller the step
// through get_Outputs and get_Item.
struct IFupNavigator : IUnknown {
  TK_COM_INTERFACE(IFupNavigator, IUnknown, "{FC180518-AACD-4182-95E2-C69F8D327C3C}")
  virtual HRESULT get_Output(IFupConnect** pVal) = 0;
  virtual HRESULT get_Inputs(IFupConnections** pVal) = 0;
  virtual HRESULT get_Outputs(IFupConnections** pVal) = 0;
};

// A walk through the network alternates between two interfaces: a navigator gives its connections,
// and ConnectsTo or ConnectsFrom of a connection gives the next navigator.
struct IFupConnect : IUnknown {
  TK_COM_INTERFACE(IFupConnect, IUnknown, "{B8E9489C-A35F-44EB-919F-B31FD1AFE2B7}")
  virtual HRESULT get_Inverted(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT get_Operand(IOperand** pVal) = 0;
  virtual HRESULT get_ConnectsTo(IFupNavigator** pVal) = 0;
  virtual HRESULT get_ConnectsFrom(IFupNavigator** pVal) = 0;
  virtual HRESULT get_IsConnected(VARIANT_BOOL* pVal) = 0;
};

struct IFupConnections : IUnknown {
  TK_COM_INTERFACE(IFupConnections, IUnknown, "{19148506-F9A4-48B4-A88D-A508521E8AEF}")
  virtual HRESULT get_Count(LONG* pVal) = 0;
  virtual HRESULT get_Item(LONG Index, IFupConnect** ppItem) = 0;
  virtual HRESULT get__NewEnum(IUnknown** ppUnk) = 0;
};

struct IFupBox : IUnknown {
  TK_COM_INTERFACE(IFupBox, IUnknown, "{11F000A4-E557-44AD-9F0D-633DF3751CAF}")
  virtual HRESULT get_Operator(IOperand** pVal) = 0;
  virtual HRESULT get_Instance(IOperand** pVal) = 0;
  virtual HRESULT get_Outputs(IFupConnections** pVal) = 0;
  virtual HRESULT get_Inputs(IFupConnections** pVal) = 0;
};

// The elements' interface for the condition control: commands, type
// choices and the descriptions of the element and its parameters.
struct IConditionElementPriv : IUnknown {
  TK_COM_INTERFACE(IConditionElementPriv, IUnknown, "{A106C67E-FEB6-442B-A6D2-B295ADD1C1E0}")
  virtual HRESULT CheckEditable(LONG reserved) = 0;
  virtual HRESULT CanEdit(LONG reserved, VARIANT_BOOL* pb) = 0;
  // Takes the same command and insert mode as DoCommand, so the question can be put with exactly
  // the arguments of the later call. The answer is in pbCanDo; a success HRESULT alone does not
  // mean yes.
  virtual HRESULT CanDoCommand(LONG cmdId, LONG insertMode, VARIANT_BOOL* pbCanDo) = 0;
  virtual HRESULT DoCommand(LONG cmdId, LONG insertMode, IConditionElement** ppNew) = 0;
  // The method hands out the array itself, with its length in pCount. Each BSTR in it is an
  // allocation of its own, apart from the array.
  virtual HRESULT GetTypeChoices(LONG* pCount, BSTR** ppNames) = 0;
  // The caller provides the structure and the method fills it in, as in GetParamDesc, which also
  // takes the parameter's index.
  virtual HRESULT GetObjectDesc(ZemMetaObjectDesc* desc) = 0;
  virtual HRESULT GetParamDesc(LONG index, ZemMetaParamDesc* desc) = 0;
  virtual HRESULT get_IsDynamic(VARIANT_BOOL* pb) = 0;
  virtual HRESULT SetInsertBeforeMark(LONG mark) = 0;
};

// Copy, Cut, Paste and Drop each have a Can method that takes the same selection or data and
// answers in a VARIANT_BOOL. For dragging, get_AllowedDragEffects and get_DragDropData serve the
// side the data come from, CanDrop and Drop the side they go to, and Dropped then tells the source
// which effect was used.
struct IClipboardActions : IUnknown {
  TK_COM_INTERFACE(IClipboardActions, IUnknown, "{12CEC9E7-A212-402A-A9DC-4D07969D8EAC}")
  virtual HRESULT CanCopy(VARIANT saSelection, VARIANT_BOOL* pbCanCopy) = 0;
  virtual HRESULT Copy(VARIANT saSelection, IDataObject** ppDataObject) = 0;
  virtual HRESULT CanCut(VARIANT saSelection, VARIANT_BOOL* pbCanCut) = 0;
  // The selection goes in by pointer, unlike in CanCut and Copy, so the call can change the
  // caller's variant. Read the selection again from it afterwards instead of using a copy made
  // before. Paste takes its selection in the same way.
  virtual HRESULT Cut(VARIANT* psaSelection, IDataObject** ppDataObject) = 0;
  virtual HRESULT CanPaste(VARIANT saSelection, LONG cfFormat, VARIANT varData, InsertModeConstants eInMode,
                           VARIANT_BOOL* pbCanPaste) = 0;
  virtual HRESULT Paste(VARIANT* psaSelection, LONG cfFormat, VARIANT varData,
                        InsertModeConstants eInMode) = 0;
  virtual HRESULT get_AllowedDragEffects(VARIANT saSelection, LONG* pAllowedDragEffects) = 0;
  virtual HRESULT get_AllowedDropEffects(LONG* pAllowedDropEffects) = 0;
  virtual HRESULT get_DragDropData(VARIANT saSelection, IDataObject** ppDataObject) = 0;
  virtual HRESULT CanDrop(LONG cfFormat, VARIANT varData, VARIANT_BOOL bOCXinternal, LONG nDropEffect,
                          IConditionElement** ppElem, VARIANT_BOOL* pbCanDrop) = 0;
  virtual HRESULT Drop(LONG cfFormat, VARIANT varData, VARIANT_BOOL bOCXinternal, LONG nDropEffect) = 0;
  // Takes the effect that was really used, which can differ from those offered by
  // get_AllowedDragEffects.
  virtual HRESULT Dropped(LONG nDropEffectUsed, VARIANT saSelection, IConditionElement** ppElem) = 0;
  virtual HRESULT Close() = 0;
};

// Derives from IUnknown, where condserver::ICheckOperands derives from IDispatch, so this checker
// is called through the vtable and not by Invoke. The texts travel in one OperandDescription per
// call instead of separate BSTR arguments.
struct ICheckOperands2 : IUnknown {
  TK_COM_INTERFACE(ICheckOperands2, IUnknown, "{141EF21C-1389-46CC-AE59-B0FB7667ACC7}")
  virtual HRESULT CheckOperand(VARIANT_BOOL bXMLPaste, LONG objType, LONG* objID, LONG* objValid,
                               SHORT nChangedIndex, SHORT m, OperandDescription* OpDesc) = 0;
  virtual HRESULT GetOperandDescription(LONG objType, LONG objID, OperandDescription* pOpDesc,
                                        BSTR* pbstrDescription) = 0;
};

// Implemented by an object that ICondition3 takes as a plain IUnknown in putref_EmptyBoxRange, so
// reaching this method from that pointer needs QueryInterface.
struct IEmptyBoxRange : IUnknown {
  TK_COM_INTERFACE(IEmptyBoxRange, IUnknown, "{E4F9CC6A-7641-408D-BAE6-666815338AD3}")
  virtual HRESULT GetEmptyBoxStrings(LONG* pCount, BSTR** ppBuffer) = 0;
};

// The XML is passed as a BSTR pointer, so the implementer can replace the text; by the COM rule
// for in-out strings it frees the old BSTR when it does. Whether to paste is answered in
// pbDoPaste, apart from the HRESULT.
struct IXMLPrePasteCheck : IUnknown {
  TK_COM_INTERFACE(IXMLPrePasteCheck, IUnknown, "{B98A7388-7CBB-4AD4-B66B-51E711336507}")
  virtual HRESULT Check(BSTR* pbstrXML, VARIANT_BOOL* pbDoPaste) = 0;
};

// The slots run in the order of kConditionEvents3Members, so ContentChanged is event 1 and
// CanceledCmdExecution event 9. Change the two together. ReportProblem carries a type, a text and
// a number, where the condserver event has a single code.
struct _IConditionEvents3 : IUnknown {
  TK_COM_INTERFACE(_IConditionEvents3, IUnknown, "{74E9E549-0F5D-480D-9CDD-121D7322A02C}")
  virtual HRESULT ContentChanged() = 0;
  virtual HRESULT LanguageChanged() = 0;
  virtual HRESULT OnlineStateChanged() = 0;
  virtual HRESULT SyntaxCheckFinished() = 0;
  virtual HRESULT ReportProblem(ProblemType eType, BSTR bstrInfo, LONG lInfo) = 0;
  virtual HRESULT BeforeCmdExecution() = 0;
  virtual HRESULT AfterCmdExecution() = 0;
  // Passes the number and no pointer, so a client finds what it stored for the element by the ID
  // it read earlier with get_ID.
  virtual HRESULT ObjectDeleted(LONG nID) = 0;
  virtual HRESULT CanceledCmdExecution() = 0;
};

// The slots after IDispatch match kCondition3Members row by row, and the dispatch ids come from
// that table, not from kFirstVtableMemberId. With three slots of IUnknown and four of IDispatch
// before it, GetBoolString is slot 7 counted from 0, and SetBoolString is slot 8.
struct ICondition3 : IDispatch {
  TK_COM_INTERFACE(ICondition3, IDispatch, "{CF54A633-663B-450D-8D8E-73630505291D}")
  virtual HRESULT GetBoolString(StringOptionsConstants Options, BSTR* pVal) = 0;
  // Has no options argument, unlike SetBoolString of condserver::ICondition and unlike
  // SetXmlString below.
  virtual HRESULT SetBoolString(BSTR newVal) = 0;
  virtual HRESULT get_Language(ConditionConstants* pVal) = 0;
  virtual HRESULT put_Language(ConditionConstants newVal) = 0;
  virtual HRESULT get_StartElement(IConditionElement** pStart) = 0;
  virtual HRESULT get_UndoManager(IZemUndoManager** ppIUndoMgr) = 0;
  virtual HRESULT get_WorkMode(WorkModeConstants* pVal) = 0;
  virtual HRESULT put_WorkMode(WorkModeConstants newVal) = 0;
  // Values and strings come in two separate variants; the condserver method of this name takes
  // one.
  virtual HRESULT SetStatusInfo(VARIANT saNewValues, VARIANT saNewStrings) = 0;
  virtual HRESULT ClearStatusInfo() = 0;
  virtual HRESULT RemoveMany(VARIANT saElements) = 0;
  virtual HRESULT LookUp(LONG nID, IConditionElement** ppICndElem) = 0;
  virtual HRESULT IsValidConditionElement(IConditionElement* pICndElem, VARIANT_BOOL* pbValid) = 0;
  virtual HRESULT get_OnlineValid(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_OnlineValid(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_IsExpressionEmpty(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT get_NoExplicitTarget(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_NoExplicitTarget(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_EditableTarget(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_EditableTarget(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_ConnectedEmptyKop(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_ConnectedEmptyKop(VARIANT_BOOL newVal) = 0;
  virtual HRESULT CheckSyntax(VARIANT* saErrors) = 0;
  virtual HRESULT get_Operands(IOperands** ppIOperands) = 0;
  virtual HRESULT get_Name(BSTR* pVal) = 0;
  virtual HRESULT put_Name(BSTR newVal) = 0;
  virtual HRESULT get_AllowNegatedSubTrees(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_AllowNegatedSubTrees(VARIANT_BOOL newVal) = 0;
  // A SHORT, so at most 32767, while condserver::ICondition uses a LONG for the same property. A
  // value passed from there to here has to be checked against that range first.
  virtual HRESULT get_MaxElementCount(SHORT* pVal) = 0;
  virtual HRESULT put_MaxElementCount(SHORT newVal) = 0;
  virtual HRESULT get_ActElementCount(SHORT* pVal) = 0;
  virtual HRESULT get_SymbolicLeading(VARIANT_BOOL* pbSymbolicLeads) = 0;
  virtual HRESULT put_SymbolicLeading(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_SubCondition(VARIANT saElements, ICondition3** pSubCnd) = 0;
  virtual HRESULT CanRemoveMany(VARIANT saElements, VARIANT_BOOL* pbCanDo) = 0;
  // Unlike RemoveMany, it also hands back an element, which the caller releases.
  virtual HRESULT RemoveManyEx(VARIANT saElements, IConditionElement** ppCndElem) = 0;
  virtual HRESULT get_HasCloneStartElement(VARIANT_BOOL* pbHas) = 0;
  virtual HRESULT get_HasCloneTargetAssignElement(VARIANT_BOOL* pbHas) = 0;
  virtual HRESULT get_OpenBranchesInClone(SHORT* pnOpenBr) = 0;
  virtual HRESULT get_MaxOperandLength(LONG* pnMaxLength) = 0;
  virtual HRESULT put_MaxOperandLength(LONG newVal) = 0;
  virtual HRESULT get_OperandChecker2(IUnknown** pVal) = 0;
  // Takes any object, since the parameter is a plain IUnknown; the methods of a checker can be
  // reached from it only after QueryInterface.
  virtual HRESULT putref_OperandChecker2(IUnknown* newVal) = 0;
  virtual HRESULT CheckOperand(LONG nID) = 0;
  // The setter's slot comes before the getter's here, as for several properties that follow, while
  // Language and others have the getter first. Both orders are part of the layout and must not be
  // made uniform.
  virtual HRESULT put_DefaultBinOpndText(BSTR newVal) = 0;
  virtual HRESULT get_DefaultBinOpndText(BSTR* pVal) = 0;
  virtual HRESULT put_DefaultOpndText(BSTR newVal) = 0;
  virtual HRESULT get_DefaultOpndText(BSTR* pVal) = 0;
  virtual HRESULT get_AllOperands(IOperands** ppIOperands) = 0;
  virtual HRESULT put_MnemonicMode(MnemonicModeConstants newVal) = 0;
  virtual HRESULT get_MnemonicMode(MnemonicModeConstants* pVal) = 0;
  virtual HRESULT get_ZemSetDescription(IUnknown** pVal) = 0;
  virtual HRESULT putref_ZemSetDescription(IUnknown* newVal) = 0;
  virtual HRESULT SetResLanguage(BSTR bstrLanguage) = 0;
  virtual HRESULT GetXmlString(StringOptionsConstants Options, BSTR* pbstrXmlString) = 0;
  virtual HRESULT SetXmlString(StringOptionsConstants Options, BSTR bstrXmlString) = 0;
  virtual HRESULT put_DefaultNotRequiredOpndText(BSTR newVal) = 0;
  virtual HRESULT get_DefaultNotRequiredOpndText(BSTR* pVal) = 0;
  virtual HRESULT CanSwitchLanguageTo(ConditionConstants desiredLanguage, VARIANT_BOOL* pbYesNo) = 0;
  virtual HRESULT put_DisplayDynBoxInEmptyBox(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_DisplayDynBoxInEmptyBox(VARIANT_BOOL* pbEnable) = 0;
  virtual HRESULT put_DisplayComboInDynBox(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_DisplayComboInDynBox(VARIANT_BOOL* pbEnable) = 0;
  virtual HRESULT put_LineInAlwaysNotRequired(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_LineInAlwaysNotRequired(VARIANT_BOOL* pbEnable) = 0;
  virtual HRESULT get_HasPreConnectFunction(VARIANT_BOOL* pbHas) = 0;
  virtual HRESULT put_EnableIncrementalCheck(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_EnableIncrementalCheck(VARIANT_BOOL* pbEnable) = 0;
  virtual HRESULT get_EmptyBoxRange(IUnknown** pVal) = 0;
  virtual HRESULT putref_EmptyBoxRange(IUnknown* newVal) = 0;
  virtual HRESULT get_XMLPrePasteCheck(IUnknown** pVal) = 0;
  virtual HRESULT putref_XMLPrePasteCheck(IUnknown* newVal) = 0;
  virtual HRESULT get_Lock(LONG* pLockOptions) = 0;
  virtual HRESULT put_Lock(LONG newVal) = 0;
  virtual HRESULT GetDragElement(IConditionElement** ppICndElem) = 0;
  virtual HRESULT get_EnableMultipleTargets(VARIANT_BOOL* pbEnable) = 0;
  virtual HRESULT put_EnableMultipleTargets(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_EnableKopPreConnection(VARIANT_BOOL* pbEnable) = 0;
  virtual HRESULT put_EnableKopPreConnection(VARIANT_BOOL newVal) = 0;
};
// The events of Condition3 as a dispatch interface; ids 1 to 9 in the order
// of _IConditionEvents3.
struct _DIConditionEvents3 : IDispatch {
  // Adds no slots of its own: a sink receives each event through Invoke with its id. ReportProblem
  // comes as id 5 with three arguments, and since DISPPARAMS holds arguments in reverse, lInfo is
  // rgvarg[0] and eType is rgvarg[2].
  TK_COM_INTERFACE(_DIConditionEvents3, IDispatch, "{D0E36DBA-B9D7-4DE4-9448-6A1A422AB8B2}")
};

// ---- object types and object sets -----------------------------------------

struct IZemMetaDescription : IUnknown {
  // Works with two numberings, element ids and command ids, and converts between them with
  // GetElementIdOfCmdId and GetCmdIdOfElementId. A type can be read by id or by index from 0 up to
  // the count; the two are not interchangeable, although both are LONG.
  TK_COM_INTERFACE(IZemMetaDescription, IUnknown, "{D26ACCC7-7C0D-4DBB-9D2D-BBBBA620AA54}")
  virtual HRESULT GetElementBaseId(LONG elemId, ElementConstants* pBaseId) = 0;
  // Goes from LONG to the enumeration because ids can also arise at run time, through
  // AddObjectMetaDescription, and these have no enumerator of their own.
  virtual HRESULT GetCmdBaseId(LONG cmdId, CommandConstants* pBaseCmdId) = 0;
  virtual HRESULT GetElementIdOfCmdId(LONG cmdId, LONG* pElemId) = 0;
  virtual HRESULT GetCmdIdOfElementId(LONG elemId, LONG* pCmdId) = 0;
  virtual HRESULT GetObjectTypeInfoByElementId(LONG elemId, ZemMetaObjectDesc* pDesc) = 0;
  virtual HRESULT GetParamInfoByElementId(LONG elemId, LONG paramIndex, ZemMetaParamDesc* pDesc) = 0;
  virtual HRESULT GetCountObjectTypes(LONG* pCount) = 0;
  virtual HRESULT GetCountParamOfType(LONG elemId, ZemMetaParamSpecifier specifier, LONG* pCount) = 0;
  virtual HRESULT GetObjectTypeInfoByIndex(LONG index, ZemMetaObjectDesc* pDesc) = 0;
  virtual HRESULT GetParamInfoByIndex(LONG index, LONG paramIndex, ZemMetaParamDesc* pDesc) = 0;
  virtual HRESULT GetElementIdFromName(BSTR bstrName, LONG* pElemId) = 0;
  // Arrays handed out are freed by the caller with CoTaskMemFree.
  virtual HRESULT AddObjectMetaDescription(BSTR bstrDescription, LONG* pProblem, LONG* pElemId) = 0;
  // One count covers both arrays, so an entry in ppProblems and the entry in ppElemIds at the same
  // index belong together.
  virtual HRESULT AddObjectMetaDescriptions(BSTR bstrDescription, LONG* pCount, LONG** ppProblems,
                                            LONG** ppElemIds) = 0;
  virtual HRESULT RemoveObjectMetaDescription(LONG elemId) = 0;
  virtual HRESULT UpdateObjectMetaDescription(LONG elemId, BSTR bstrDescription, LONG* pProblem) = 0;
  virtual HRESULT GetDescriptionOfDynamicObject(LONG elemId, BSTR* pbstrDescription) = 0;
  virtual HRESULT GetDescriptionOfDynamicObjects(SHORT count, LONG* pElemIds, BSTR* pbstrDescription) = 0;
  virtual HRESULT GetCountDynamicObjects(LONG* pCount) = 0;
  // The caller provides the array and gives its length in count; ask GetCountDynamicObjects first.
  // That count is a LONG and this one a SHORT, so it must not exceed 32767.
  virtual HRESULT GetIdsOfDynamicObjects(SHORT count, LONG* pElemIds) = 0;
};

// The reading side of a set: what it contains, by element, command, index or identifier. Changes
// go through IZemSetConfigure, so an index or count read here should not be kept across them.
struct IZemSetDescription : IUnknown {
  TK_COM_INTERFACE(IZemSetDescription, IUnknown, "{1FC30A4D-8832-4188-B215-B03D113DDC56}")
  virtual HRESULT IsElementContained(LONG elemId, VARIANT_BOOL* pContained) = 0;
  virtual HRESULT IsCmdContained(LONG cmdId, VARIANT_BOOL* pContained) = 0;
  virtual HRESULT GetCountObjects(LONG* pCount) = 0;
  virtual HRESULT GetObjectInfoByIndex(LONG index, ZemMetaObjectDesc* pDesc) = 0;
  // Fills an array of count descriptions that the caller has allocated; GetCountObjects tells how
  // many are needed.
  virtual HRESULT GetAllObjectInfos(SHORT count, ZemMetaObjectDesc* pDescs) = 0;
  virtual HRESULT GetObjectInfoByElementId(LONG elemId, ZemMetaObjectDesc* pDesc) = 0;
  virtual HRESULT GetCountDynamicObjectsInSet(LONG* pCount) = 0;
  virtual HRESULT GetIdsOfDynamicObjectsInSet(SHORT count, LONG* pElemIds) = 0;
  virtual HRESULT IsIdentifierContained(BSTR bstrMnemonic, VARIANT_BOOL* pContained) = 0;
  virtual HRESULT GetObjectInfoByIdentifier(BSTR bstrMnemonic, ZemMetaObjectDesc* pDesc) = 0;
};

struct IZemSetConfigure : IUnknown {
  TK_COM_INTERFACE(IZemSetConfigure, IUnknown, "{90284827-AA2B-41D9-A285-D368919F9CAF}")
  virtual HRESULT Remove(LONG elemId) = 0;
  virtual HRESULT Add(LONG elemId) = 0;
  // Target names "OVRIN" and "TESSAM".
  virtual HRESULT LoadSet(BSTR bstrTarget) = 0;
};

// ---- undo manager and string comparison ------------------------------------

struct IZemUndoManager : IUnknown {
  TK_COM_INTERFACE(IZemUndoManager, IUnknown, "{8D5FB5F4-C1DF-4F75-9316-80D3C7DB5C45}")
  virtual HRESULT get_Disable(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_Disable(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_Description(LONG lPosition, BSTR* pbInfo) = 0;
  virtual HRESULT Undo(LONG lPosition) = 0;
  virtual HRESULT Redo(LONG lPosition) = 0;
  // The five members before this one have the order and arguments of condserver::IUndoManager;
  // Clear is the addition of this family.
  virtual HRESULT Clear() = 0;
};

// Has the same single method as condserver::_IUndoEvents but another IID, so a sink written for
// one is not found when it is asked for the other.
struct _IUndoEvents : IUnknown {
  TK_COM_INTERFACE(_IUndoEvents, IUnknown, "{7DEA26AE-8D19-48FB-A9FF-E076BB004A2D}")
  virtual HRESULT CommandExecuted(LONG nID) = 0;
};

// CommandExecuted(nID) has the id 1.
struct _DIUndoEvents : IDispatch {
  TK_COM_INTERFACE(_DIUndoEvents, IDispatch, "{13A76BA7-3935-41BE-8964-4D14D1F21D8D}")
};

// The outcome is in bEqual and the HRESULT tells whether the comparison took place, so a failed
// call must not be read as "different".
struct ICheckStrings3 : IUnknown {
  TK_COM_INTERFACE(ICheckStrings3, IUnknown, "{F015AF80-E4BB-4B83-8D14-F058F3AF10E4}")
  virtual HRESULT Compare(BSTR bstrA, BSTR bstrB, VARIANT_BOOL* bEqual) = 0;
  virtual HRESULT CompareXML(StringOptionsConstants Options, BSTR bstrA, BSTR bstrB,
                             VARIANT_BOOL* bEqual) = 0;
  // The language comes first, ahead of the options, although the parameter is called newVal;
  // nothing is set through it by name, it is an argument of this one comparison.
  virtual HRESULT CompareXMLInLanguage(ConditionConstants newVal, StringOptionsConstants Options, BSTR bstrA,
                                       BSTR bstrB, VARIANT_BOOL* bEqual) = 0;
};
