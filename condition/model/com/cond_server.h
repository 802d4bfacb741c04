// The earlier condition object family (cond_server_interfaces.h) served by
// the condition model: each earlier condition object holds a Condition3 and
// passes the calls of the editor and the version-1/2 control on to it, so
// that there is one condition model in the system.
//
// The condition text of the earlier family is "head := expression". The
// head is kept as it was written for as long as the network's target is
// the one read from it (the target of a permanent condition edited in a
// control writes a new head "target (kind) "); the expression is Condition3's
// bool string with plain operand names written without their #"..."# marks.
// A FBD network's text goes through a private LAD copy.
#pragma once

#include <memory>
#include <string>

#include "condition/model/com/com_guard.h"
#include "condition/model/include/cond_server_interfaces.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/connection.h"
#include "platform/com/object.h"

namespace zem {

class CCondServerSink;
class CCondServerUndo;
class CLegacyElements;

class CCondServer final : public tk::com::ComObject<condserver::ICondition, condserver::IConditionPlacement,
                                                    IConnectionPointContainer, ISupportErrorInfo> {
 public:
  CCondServer() = default;
  // The class factory's creation (condserver::CLSID_Condition).
  static HRESULT Create(REFIID riid, void** ppv) noexcept;

  HRESULT FinalConstruct() override;
  void FinalRelease() override;

  // ---- IDispatch: the family is called through its table of methods ----
  HRESULT GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
  HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                 VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

  // ---- ICondition ----
  HRESULT get_Language(LONG* pVal) override;
  HRESULT put_Language(LONG newVal) override;
  HRESULT get_UndoManager(condserver::IUndoManager** ppUndo) override;
  HRESULT get_WorkMode(LONG* pVal) override;
  HRESULT put_WorkMode(LONG newVal) override;
  HRESULT get_OperandChecker(condserver::ICheckOperands** ppChecker) override;
  HRESULT putref_OperandChecker(condserver::ICheckOperands* newVal) override;
  HRESULT get_Lock(LONG* pVal) override;
  HRESULT put_Lock(LONG newVal) override;
  HRESULT get_MaxElementCount(LONG* pVal) override;
  HRESULT put_MaxElementCount(LONG newVal) override;
  HRESULT get_SymbolicLeading(VARIANT_BOOL* pVal) override;
  HRESULT put_SymbolicLeading(VARIANT_BOOL newVal) override;
  HRESULT get_MaxOperandLength(LONG* pVal) override;
  HRESULT put_MaxOperandLength(LONG newVal) override;
  HRESULT GetText(LONG options, BSTR* pVal) override;
  HRESULT SetText(LONG options, BSTR newVal) override;
  HRESULT get_IsExpressionEmpty(VARIANT_BOOL* pVal) override;
  HRESULT get_Name(BSTR* pVal) override;
  HRESULT put_Name(BSTR newVal) override;
  HRESULT get_NoExplicitTarget(VARIANT_BOOL* pVal) override;
  HRESULT put_NoExplicitTarget(VARIANT_BOOL newVal) override;
  HRESULT get_EditableTarget(VARIANT_BOOL* pVal) override;
  HRESULT put_EditableTarget(VARIANT_BOOL newVal) override;
  HRESULT get_ConnectedEmptyKop(VARIANT_BOOL* pVal) override;
  HRESULT put_ConnectedEmptyKop(VARIANT_BOOL newVal) override;
  HRESULT CheckSyntax(VARIANT* pErrors) override;
  HRESULT get_Operands(condserver::IOperands** ppOperands) override;
  HRESULT get_OnlineValid(VARIANT_BOOL* pVal) override;
  HRESULT put_OnlineValid(VARIANT_BOOL newVal) override;
  HRESULT ClearStatusInfo() override;
  HRESULT SetStatusInfo(VARIANT values) override;
  HRESULT get_OperandRevision(LONG* pVal) override;

  // ---- IConditionPlacement ----
  HRESULT PlaceWithText(VARIANT_BOOL noExplicitTarget, VARIANT_BOOL editableTarget, LONG options,
                        BSTR text) override;

  // ---- the earlier condition table (cond_legacy_condition.cpp) ----
  HRESULT get_StartElement(pel2::ICondElement** element) override;
  HRESULT GetElementByID(LONG id, pel2::ICondElement** element) override;
  HRESULT IsElementValid(pel2::ICondElement* element, VARIANT_BOOL* valid) override;
  HRESULT CanRemoveMany(VARIANT selection, VARIANT_BOOL* can) override;
  HRESULT RemoveMany(VARIANT selection, pel2::ICondElement** select) override;
  HRESULT Unused12() override;
  HRESULT Unused15() override;
  HRESULT Unused16() override;
  HRESULT Unused17() override;
  HRESULT Unused18() override;
  HRESULT Unused19() override;
  HRESULT Unused20() override;
  HRESULT Unused23() override;
  HRESULT Unused24() override;
  HRESULT Unused32() override;
  HRESULT Unused33() override;
  HRESULT Unused34() override;
  HRESULT Unused35() override;
  HRESULT Unused38() override;
  HRESULT Unused39() override;
  HRESULT Unused40() override;
  HRESULT Unused41() override;
  HRESULT Unused42() override;
  HRESULT Unused43() override;
  HRESULT Unused44() override;
  HRESULT Unused45() override;
  HRESULT Unused48() override;
  HRESULT Unused49() override;
  HRESULT Unused50() override;

  // ---- IConnectionPointContainer: _IConditionEvents and _IConditionEvents2 ----
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** pp) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** pp) override;
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
  // The family's clipboard actions, over the inner condition's.
  HRESULT QueryOtherInterface(REFIID riid, void** ppv) override;

  // ---- from the Condition3 inside (through the sink) ----
  void OnContentChanged();
  void OnLanguageChanged();
  void OnOnlineStateChanged();
  void OnSyntaxCheckFinished();
  void OnReportProblem(LONG code);
  void OnContentChanging();
  void OnCommandExecuted(LONG record);
  condserver::ICheckOperands* Checker() const { return checker_.Get(); }
  ICondition3* Inner() const { return inner_.Get(); }

 private:
  template <class F>
  HRESULT Guarded(F&& body) noexcept {
    return tk::com::CallGuarded(condserver::CLSID_Condition, condserver::ICondition::iid,
                                std::forward<F>(body));
  }
  HRESULT ReadText(LONG options, std::string& text);

  tk::com::ComPtr<ICondition3> inner_;
  // The family's objects standing for the elements of inner_.
  std::shared_ptr<CLegacyElements> legacy_;
  tk::com::ComPtr<CCondServerSink> sink_;
  tk::com::ComPtr<CCondServerUndo> undo_;
  tk::com::ComPtr<condserver::ICheckOperands> checker_;
  DWORD innerEventsCookie_ = 0;
  DWORD innerUndoCookie_ = 0;
  // The head as last written, the target and coil kind the network read
  // from it, and the blanks that followed ":=" (one at most).
  std::string head_;
  std::string headTarget_;
  std::string headKind_;
  bool headKnown_ = false;
  std::string tail_;
  bool readingText_ = false;  // the inner network is being replaced by a text
  tk::com::ConnectionPoint<condserver::_IConditionEvents> events_{this};
  tk::com::ConnectionPoint<condserver::_IConditionEvents2> events2_{this};
};

// The comparer of the family: two condition texts are equal when earlier
// condition objects that read them write the same text (letter case aside).
class CCondCheckStrings final : public tk::com::ComObject<condserver::ICheckStrings> {
 public:
  static HRESULT Create(REFIID riid, void** ppv) noexcept;
  HRESULT Compare(BSTR first, BSTR second, VARIANT_BOOL* equal) override;
};

// The parts of a bool string of Condition3: the coil kind and target of
// its head ("??" and the name inside #"..."# marks as written), and the
// expression after ":=" with plain operand names unmarked; without
// `withExpression` the head's parts only, the expression left empty.
struct CondServerText {
  std::string kind;
  std::string target;
  std::string expression;
};
CondServerText SplitCondition3Text(const std::string& text, bool withExpression = true);
// #"E1.0"# -> E1.0 where the name reads back as the same operand.
std::string UnmarkPlainOperands(const std::string& expression);

}  // namespace zem
