// The editor's companion of one condition object: it creates and configures
// the object, answers its operand checks through the document's compiler
// front, and turns the object's undo events into change commands of the
// document and its content events into operand-table refreshes.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "condition/model/include/cond_server_interfaces.h"
#include "model/tq_command.h"
#include "platform/base/types.h"
#include "platform/com/com_ptr.h"

class CCompiler;
struct COperandCheck;
class CKop;
class CModelDoc;
class CTqCondition;

// While one lives on a thread, the factories of the condition classes are
// looked up once and kept: opening a block makes two condition objects and
// a comparer for every step, and each lookup reads the registry. Outside a
// scope every object is made by class id as the class table and the
// registry say at that moment. Scopes nest; the outermost lets go.
class CConditionClassScope {
 public:
  CConditionClassScope();
  ~CConditionClassScope();
  CConditionClassScope(const CConditionClassScope&) = delete;
  CConditionClassScope& operator=(const CConditionClassScope&) = delete;

  struct CKept;

 private:
  std::unique_ptr<CKept> m_kept;  // the outermost scope's
};

// An object of a condition class (the condition, the comparer) as
// CoCreateInstance makes it, through the factory a scope keeps when one
// lives on this thread.
HRESULT CreateConditionClassObject(REFCLSID clsid, DWORD context, REFIID iid, void** object);

// The operands of one condition object, in the order of the network, each
// held with one reference. Filled at construction; a condition without an
// object has none.
class CConditionOperandsIterator {
 public:
  explicit CConditionOperandsIterator(CKop* condition);
  explicit CConditionOperandsIterator(CTqCondition* wrapper);
  CConditionOperandsIterator(const CConditionOperandsIterator&) = delete;
  CConditionOperandsIterator& operator=(const CConditionOperandsIterator&) = delete;

  int GetCount() const { return static_cast<int>(m_operands.size()); }
  // The operand at `position` (AddRef'd) and the position after it; null
  // once the list is through.
  condserver::IOperand* GetNext(int& position) const;
  // AddRef'd; null outside 0 .. count - 1.
  condserver::IOperand* GetAt(int index) const;
  // The first operand whose element has this number, -1 when none has.
  int IndexOfElement(LONG element) const;

 private:
  void Fill(condserver::ICondition* condition);
  std::vector<tk::com::ComPtr<condserver::IOperand>> m_operands;
};

// The in-place edit helper of the document (text edits of a condition's
// operands): while it has an edit command open, a change made inside a
// condition becomes part of that command.
class IEditCmdHelper {
 public:
  virtual ~IEditCmdHelper() = default;
  virtual BOOL HasOpenCommand() const = 0;
  // The open command takes the wrapper's change (its last undo record).
  virtual void TakeConditionChange(CTqCondition* wrapper) = 0;
};

// The document's condition property propagator: a property put through it
// reaches every connected condition object. The document shares it with its
// conditions and detaches it when it goes; a detached one connects nothing
// and ignores a disconnect, so a condition never reaches a document that is
// gone.
class IConditionPropagator {
 public:
  virtual ~IConditionPropagator() = default;
  virtual void Connect(condserver::ICondition* condition) = 0;
  // An object that is not connected is ignored.
  virtual void Disconnect(condserver::ICondition* condition) = 0;
};

class CTqCondition final : public condserver::_IUndoEvents,
                           public condserver::ICheckOperands,
                           public condserver::_IConditionEvents2 {
 public:
  explicit CTqCondition(CKop* owner);
  ~CTqCondition();
  CTqCondition(const CTqCondition&) = delete;
  CTqCondition& operator=(const CTqCondition&) = delete;

  // Creates the condition object by its class id and configures it for the
  // owner's document; FALSE (and no object) when it cannot be created.
  BOOL CreateConditionObject();
  // Leaves the propagator connected so far for `propagator` (null: none),
  // as when a document takes over the block with its own.
  void ConnectPropagator(std::shared_ptr<IConditionPropagator> propagator);
  // AddRef'd; null before creation.
  condserver::ICondition* GetConditionObject() const;
  // The object itself without a reference; null before creation.
  condserver::ICondition* ConditionObject() const { return m_condition.Get(); }
  // AddRef'd; null without object.
  condserver::IUndoManager* GetUndoManager() const;
  // A new change command for this wrapper without undo record; null while
  // undo is disabled.
  std::unique_ptr<ITqCommand> CreateUndoCommand();
  BOOL SetUndoEnabled(BOOL enabled);
  BOOL IsUndoEnabled() const { return m_undoEnabled; }
  // Only an attached wrapper refreshes operand tables on a content change.
  void SetAttached(BOOL attached) { m_updateOperandTables = attached; }
  BOOL IsAttached() const { return m_updateOperandTables; }
  // Built on first demand, dropped when the content changes.
  CConditionOperandsIterator* GetOperandsIterator();
  // The text of the operand at `index`: its absolute form (variant 0) or
  // its symbolic one (1). FALSE when there is none or it cannot be read.
  BOOL ReadOperandText(int index, int variant, std::string& text);
  // The absolute texts of the operands in the order of the network, up to
  // the first that cannot be read. Kept while the condition object's
  // operand revision stays: the object's operand checks rewrite the
  // absolute forms without a content event.
  const std::vector<std::string>& GetAbsoluteOperandTexts();
  BOOL WasEmpty() const { return m_wasEmpty; }
  LONG GetLastUndoRecord() const { return m_lastUndoRecord; }
  CKop* GetOwner() const { return m_owner; }

  // ---- IUnknown (one identity for the three interfaces) ----
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // ---- _IUndoEvents ----
  HRESULT CommandExecuted(LONG record) override;

  // ---- ICheckOperands (its IDispatch part is not served) ----
  HRESULT GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
  HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                 VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
  HRESULT CheckOperand(BSTR operand, BSTR* text, BSTR* comment, LONG* result) override;
  HRESULT CheckCoil(BSTR operand, BSTR coilKind, BSTR* text, BSTR* comment, BSTR* coilKindOut, LONG* result,
                    LONG* coilKindResult) override;
  HRESULT CheckComparator(BSTR first, BSTR second, BSTR third, BSTR* firstText, BSTR* firstComment,
                          BSTR* secondText, BSTR* secondComment, BSTR* comparator, BSTR* typedComparator,
                          LONG* firstResult, LONG* secondResult, LONG* comparatorResult, LONG* result) override;
  HRESULT GetOperandDescription(BSTR operand, LONG message, BSTR* description) override;

  // ---- _IConditionEvents2 ----
  HRESULT ContentChanged() override;
  HRESULT LanguageChanged() override;
  HRESULT OnlineStateChanged() override;
  HRESULT SyntaxCheckFinished() override;
  HRESULT ReportProblem(LONG code) override;
  HRESULT ContentChanging() override;

 private:
  CModelDoc* Document() const;
  // The document's compiler front; null without one.
  CCompiler* Front() const;
  // An operand (without its marks) checked by the front: its code, with the
  // checked text and comment filled in; -1 without front.
  LONG CheckWithFront(COperandCheck (CCompiler::*check)(const std::string&), BSTR operand, BSTR* text,
                      BSTR* comment) const;
  void Disconnect();

  CKop* m_owner;
  tk::com::ComPtr<condserver::ICondition> m_condition;
  tk::com::ComPtr<condserver::IUndoManager> m_undoManager;  // where the undo sink is advised
  DWORD m_undoCookie = 0;
  DWORD m_conditionCookie = 0;
  std::atomic<ULONG> m_refs{0};
  BOOL m_undoEnabled = TRUE;
  BOOL m_updateOperandTables = TRUE;
  std::unique_ptr<CConditionOperandsIterator> m_operands;
  std::vector<std::string> m_absoluteTexts;
  LONG m_absoluteRevision = 0;
  bool m_absoluteKept = false;
  BOOL m_wasEmpty = FALSE;
  LONG m_lastUndoRecord = 0;
  std::shared_ptr<IConditionPropagator> m_propagator;  // the one the object is connected to
};

// An operand text inside the marks #"name"# (the marks at its very begin
// and end) loses them; any other text comes back unchanged.
std::string UnwrapOperandMarks(const std::string& text);
