// The condition of one place of the chart: the supervision or the interlock
// of a step, the condition of a transition, or a permanent condition of the
// block. Its content lives in the condition object of its wrapper
// (CTqCondition); text, language, emptiness, syntax check and online status
// all go through that object. A condition whose object could not be made is
// an empty condition.
#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <string>

#include "model/cond_network.h"
#include "model/model_doc.h"
#include "model/object.h"
#include "model/search_pos.h"

class CCheckJob;
class CConditionOperandsIterator;
class CKop;
class CTqCondition;
namespace condserver {
struct ICheckStrings;
struct ICondition;
}  // namespace condserver

// Roles of a condition, told by the node that owns it.
enum CKopRole : int {
  kKopNone = 0,
  kKopSupervision = 1,
  kKopInterlock = 2,
  kKopTransition = 3,
  kKopPermanent = 4,
};

// Online status gathered for one element of a condition.
struct CKopStatus {
  LONG first = 0;
  LONG second = 0;
  LONG firstElement = 0;
  LONG secondElement = 0;
  LONG hasFirst = 0;
  LONG hasSecond = 0;
  BYTE isComparison = 0;
  LONG extra = 0;
};

// Status requests of conditions (the online test reads them).
// The permanent condition at `index` of the list at the begin (or end).
class CStatusReqPermCond : public CStatusReq {
 public:
  CStatusReqPermCond(BOOL atBegin, int index) : m_atBegin(atBegin), m_index(index) {}
  BOOL IsAtBegin() const { return m_atBegin; }
  int GetIndex() const { return m_index; }

 private:
  BOOL m_atBegin;
  int m_index;
};

// The condition of the transition with this number as a whole.
class CStatusReqTKop : public CStatusReq {
 public:
  explicit CStatusReqTKop(LONG transition) : m_transition(transition) {}
  LONG GetTransition() const { return m_transition; }

 private:
  LONG m_transition;
};

// One operand of a condition: its element number and absolute text; an
// operand of a comparison names the comparison's element number.
class CStatusReqCondElem : public CStatusReq {
 public:
  CStatusReqCondElem(CKop* kop, LONG element, std::string absolute, BOOL ofComparison, LONG comparison)
      : m_kop(kop), m_element(element), m_absolute(std::move(absolute)), m_ofComparison(ofComparison),
        m_comparison(comparison) {}
  CKop* GetKop() const { return m_kop; }
  LONG GetElement() const { return m_element; }
  const std::string& GetAbsolute() const { return m_absolute; }
  BOOL IsComparisonOperand() const { return m_ofComparison; }
  LONG GetComparison() const { return m_comparison; }

 private:
  CKop* m_kop;
  LONG m_element;
  std::string m_absolute;
  BOOL m_ofComparison;
  LONG m_comparison;
};

class CKop : public CLObject {
 public:
  // Creates the wrapper and its condition object, and the string comparer.
  explicit CKop(CModelDoc* doc);
  ~CKop() override;

  int GetType() const override { return kTypeCondition; }
  int GetPasteType() const override { return 3; }
  BOOL AcceptsPasteType(int kind) const override { return kind == 3 || kind == 4 || kind == 5 || kind == 7; }
  // Kind 3 with mode flag 1 or 2, unless locked against the mode and place.
  BOOL CanPaste(int kind, int mode, int place) const override;
  BOOL CanCopy() const override { return FALSE; }
  // A permanent condition can always be deleted, others when not empty.
  BOOL CanDelete() const override;
  CNode* GetOwnerNode() override { return m_owner; }
  // 600 supervision, 700 interlock (step number), 500 transition condition
  // (transition number), 800/900 with the index in the permanent list at
  // the begin or the end, 100 without a role; sub-index -1.
  void GetLocation(CLocation& loc) const override;
  void Accept(CModelVisitor* visitor) override;
  // Element-level status off: one request for a permanent condition or a
  // transition's condition as a whole; on, with full status: one request
  // per operand. Operand values need the operand tables, which are not
  // built yet: asked for, they throw CNotBuiltError.
  int AddStatusRequests(CStatusReqContext* ctx) override;
  BOOL HasContent() const override { return IsEmpty() ? FALSE : TRUE; }
  // The online refresh (RefreshOnline).
  void UpdateOperandTable() override;
  void SetOnlineState(LONG state) override;
  void SetOnlineValue(LONG value) override;
  // SUPERVISION, INTERLOCK or CONDITION with the symbolic and absolute
  // texts ("??.? := " and the body; a permanent condition's whole text);
  // nothing for an empty condition.
  std::string GetXmlText(CExtendedSelection* selection) override;

  // Records the node whose condition this is and gives the condition object
  // the settings and the name of the role.
  void AttachToNode(CNode* node);
  // A new condition's AttachToNode and SetConditionText in one: the
  // condition object reads the text once, under the role's settings, and
  // the network it had before is not rewritten for them first.
  BOOL AttachToNodeWithText(CNode* node, const std::string& text);
  // The owner node's role for this condition; permanent without an owner.
  int GetRole() const;
  // Only an attached condition refreshes operand tables on a change.
  virtual void SetAttached(BOOL attached);
  BOOL IsAttached() const;
  // Switches the condition object's undo recording off while `flag` is 0.
  void SetUndoRecording(BOOL flag);

  // The condition's figure, hosted by the view the layout context names.
  std::unique_ptr<IGrObj> CreateGrCondition(int x, int y, CLayoutContext* ctx);
  std::unique_ptr<IGrObj> CreateGrObj(int x, int y, CLayoutContext* ctx) override { return CreateGrCondition(x, y, ctx); }

  // ---- text ----
  // Reads the text (mode 1: symbolic operands; compilerForm: the form read
  // back into the compiler-interface network), keeps the head's target and
  // kind and answers the whole text or only the expression after ":=".
  // FALSE (and an empty text) when the object does not answer.
  BOOL GetText(std::string& text, BOOL bodyOnly = FALSE, int mode = 0, BOOL compilerForm = FALSE);
  // Gives a whole text to the condition object; a text without ":=" gets
  // "CONDITION := " in front. A text only the other language reads switches
  // the language; FALSE when neither reads it.
  BOOL SetConditionText(const std::string& text);
  // The whole text with absolute operands (empty without object).
  std::string GetConditionText() const;
  // This condition's head in front of an expression.
  void ComposeText(const std::string& body, std::string& text) const;
  // Puts the expression of a text of any role under this condition's head.
  BOOL StripConditionHeader(const std::string& text);
  // The formal text of an empty condition of a role (0: its own role).
  std::string GetEmptyText(int role = 0) const;
  // Target and kind of the head; a null argument leaves its text.
  void SetTexts(const char* target, const char* kind);
  void GetTexts(std::string& target, std::string& kind) const;
  // The name the condition object shows: "S%d / %s : Supervision",
  // "S%d / %s : Interlock", "T%d / %s", empty for a permanent condition.
  std::string GetConditionName() const;
  std::string GetLocationTitle() const { return GetConditionName(); }
  BOOL IsEmpty() const;
  // Whether the expression holds the placeholder "#1#".
  BOOL HasPlaceholder();
  // One line of the block source text.
  BOOL WriteSource(std::ostream& out, int mode);

  // ---- checks ----
  // Files the condition object's findings in the job's message list;
  // always TRUE.
  BOOL CheckSyntax(CCheckJob* job);

  // ---- online ----
  // With the online test's flags of the document.
  void RefreshOnline();
  // The criteria bits of the compiled condition (bit k is the element whose
  // criteria index is k) shown on its elements. A condition no compile has
  // numbered yet (one the recompiler rebuilt) shows rows 1 .. min(highest
  // element, 32), bit n - 1 on element n.
  void ShowStatusValues(DWORD bits);
  // The criteria index of each contact and comparator, by element number,
  // as the last conversion of the condition for a compile gave them (the
  // position of the element's bit in the condition's criteria word); the
  // conversion clears them first, so that a failed one leaves none.
  void ClearCriteriaIndexes() { m_criteria.clear(); }
  void SetCriteriaIndex(LONG element, LONG index) { m_criteria[element] = index; }
  // -1 for an element without one.
  LONG GetCriteriaIndex(LONG element) const;
  const std::map<LONG, LONG>& GetCriteriaIndexes() const { return m_criteria; }
  void SetStatusBit(LONG value, LONG element);
  void SetStatusOperand(LONG value, LONG operandElement, LONG comparisonElement, LONG extra);
  // The result of a comparison record, or FALSE when it cannot be evaluated.
  BOOL EvaluateCompare(const CKopStatus& status, BOOL& result);
  const std::map<LONG, CKopStatus>& GetStatusMap() const { return m_status; }
  LONG GetHighestElement() const { return m_highestElement; }
  void SetHighestElement(LONG element) { m_highestElement = element; }

  // ---- search in the operands ----
  BOOL GetSearchText(int field, std::string& text, int variant = 0) const override;
  // The absolute texts come from the wrapper, which keeps them while the
  // condition object's operands stay as they were.
  void GetSearchTexts(std::vector<std::string>& texts, int variant = 0) const override;
  BOOL ReplaceSearchText(int field, const std::string& text) override;
  void GetSearchEnd(int& field, int& character, int variant = 0) const override;
  // Kind 7 supervision, 6 interlock, 11 transition condition, 17 permanent.
  void GetSearchPos(CSearchPos& pos) override;

  // ---- compiler-interface network (model/cond_network.cpp) ----
  HBCNET GetNetwork() const { return m_compif.network; }
  const CKopOpInfoList& GetRecords() const { return m_compif.records; }
  CKopCompif& Compif() { return m_compif; }
  // Neighbours in the network: the n-th upstream (downstream) element, 0
  // when there is none.
  HBCNETELEM GetUpstream(HBCNETELEM element, int n);
  HBCNETELEM GetDownstream(HBCNETELEM element, int n);
  int GetDownstreamCount(HBCNETELEM element);
  // 1 for a contact or a closing joint; for an opening joint or the start
  // element the 1-based place of from among its downstream elements; 0.
  SHORT GetInputIndex(HBCNETELEM element, HBCNETELEM from);
  // Records: a new one at the head (none for type 1), the first of an
  // element, its removal.
  CKopOpInfo* CreateRecord(HBCNETELEM element, SHORT type);
  CKopOpInfo* FindRecord(HBCNETELEM element) const;
  BOOL RemoveRecord(HBCNETELEM element);
  BOOL SetElementType(CKopOpInfo* record, SHORT type);
  // Builder steps at the cursor.
  void AppendSeries();
  void OpenParallel();
  void ReplaceByBox(SHORT type);
  // A fresh empty network with the end element's record.
  BOOL ResetNetwork();
  // Takes over a network and its records (the recompiler's): 0, or
  // 0xFFDE000B without network, 0xFFDE0004 without records, or the
  // library's error freeing the old network (which then stays).
  LONG SetCompif(HBCNET network, std::unique_ptr<CKopOpInfoList> records);
  // This network a copy of the source's (the first 33 records).
  void CopyCompif(CKop& source);
  // The compile run's copy: 0, -1 for itself, the library's error,
  // 0xFFDE0026 for an element without record, 0xFFDE0035 for a record that
  // cannot be placed (the list is left empty).
  LONG CopyCompifChecked(CKop& source);
  // The contact or box at walk position n (the end element after them).
  HBCNETELEM GetNthElement(int n);
  // text -> network; FALSE when the text cannot be read or parsed.
  BOOL PutCompif();
  BOOL ParseToNetwork(const std::string& text);
  // network -> text with element numbers, given to the condition object.
  BOOL GetCompif();
  // The expression GetCompif writes; highest gets the highest number.
  std::string GetCompifText(LONG& highest);
  // The tree into this condition's fresh network.
  void BuildFromTree(const CKopTreeNode* root);
  // The messages of the network conversions.
  const std::vector<CKopNetMessage>& GetNetworkMessages() const { return m_compif.messages; }

  CTqCondition* GetTqCondition() const { return m_wrapper.get(); }
  // The condition object without a reference; null when none was made.
  condserver::ICondition* ConditionObject() const;
  // The operands of the condition object (the wrapper's cached list);
  // null without wrapper.
  CConditionOperandsIterator* GetOperandsIterator() const;
  // The element tag the chart XML reader saw (3 condition, 2 interlock,
  // 1 supervision), 0 otherwise.
  int m_xmlRole = 0;

 protected:
  // The comparer's verdict on two texts; FALSE without comparer.
  BOOL CompareTexts(const std::string& a, const std::string& b) const;

 private:
  std::unique_ptr<CTqCondition> m_wrapper;
  LONG m_highestElement = 0;
  std::string m_target;
  std::string m_kind;
  CNode* m_owner = nullptr;
  condserver::ICheckStrings* m_comparer = nullptr;  // one reference, released by the destructor
  std::map<LONG, CKopStatus> m_status;
  std::map<LONG, LONG> m_criteria;  // element number -> criteria index
  CKopCompif m_compif;

  // The condition object's settings for the role of the owner node.
  struct RoleSettings {
    VARIANT_BOOL noExplicitTarget = VARIANT_FALSE;
    VARIANT_BOOL editableTarget = VARIANT_FALSE;
    VARIANT_BOOL connectedEmpty = VARIANT_FALSE;
  };
  RoleSettings SettingsOfRole() const;
  // The role's empty-network setting and name, beside its target switches.
  void PutEmptyKopAndName(condserver::ICondition* c, const RoleSettings& settings) const;
  void BuildNode(const CKopTreeNode* node);
};

// Formal texts of empty supervisions and interlocks.
std::string DefaultSupervisionText();
std::string DefaultInterlockText();

// Splits a condition text at ":=" into head and body and the head into
// target and kind (the text inside the parentheses).
struct CKopTextParts {
  std::string head, body, target, kind;
  bool hasAssign = false;
};
CKopTextParts SplitConditionText(const std::string& text);
