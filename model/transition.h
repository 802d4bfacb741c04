// Transitions of a chain and time texts.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "model/kop.h"
#include "model/numbered_node.h"
#include "model/search_pos.h"
#include "model/syntax_string.h"

class CCheckJob;
class COperandTable;

class CTransition : public CNumberedNode<CSyntaxTransName> {
 public:
  // The name "Trans" + number ("Trans?" without a number) is held
  // unchecked until the next check when deferred, else checked at once.
  // The transition starts with an empty condition.
  CTransition(CModelDoc* doc, CNode* succ, CNode* pred, int number, BOOL deferred = TRUE, BOOL attached = TRUE);
  ~CTransition() override;

  int GetType() const override { return kTypeTransition; }
  void GetLocation(CLocation& loc) const override;
  BOOL CanCopy() const override { return TRUE; }
  BOOL CanDelete() const override { return TRUE; }
  BOOL AcceptsPasteType(int kind) const override { return kind >= 0 && kind <= 2; }
  int GetPasteType() const override { return 7; }
  BOOL CanPaste(int kind, int mode, int place) const override;
  std::unique_ptr<IGrObj> CreateGrObj(int x, int y, CLayoutContext* ctx) override;
  std::unique_ptr<ITqCommand> CreateDeleteCmd(CModelDoc* doc) override;
  int AddStatusRequests(CStatusReqContext* ctx) override;
  void Accept(CModelVisitor* visitor) override;

  // A condition that is not empty.
  BOOL HasContent() const override;
  // 3 for its condition, 0 for any other.
  int GetKopRole(const CKop* kop) const override;
  // Hands the flag on to the condition.
  void SetAttached(BOOL attached) override;
  // The figure, as CreateGrObj.
  std::unique_ptr<IGrObj> CreateGrObj2(int x, int y, CLayoutContext* ctx) override { return CreateGrObj(x, y, ctx); }
  // Rebuilds the operand table, creating it when needed.
  void UpdateOperandTable() override;
  // The TRANS element with the FROM and TO steps in the selection's
  // objects; END and JUMP targets only when selected.
  std::string GetXmlText(CExtendedSelection* selection) override;

  // The condition; null only after SetCondition(nullptr).
  CKop* GetCondition() const { return m_condition.get(); }
  // Deletes the condition held so far and owns the new one.
  void SetCondition(std::unique_ptr<CKop> kop);

  // Text search: field 0 is the name.
  BOOL GetSearchText(int field, std::string& text, int variant = 0) const override;
  // A checked rename when the text differs from the name.
  BOOL ReplaceSearchText(int field, const std::string& text) override;
  void GetSearchEnd(int& field, int& character, int variant = 0) const override;
  void GetSearchPos(CSearchPos& pos) override;

  // Diagnostic structures: the indexes of the steps that follow the
  // transition (a jump's target too).
  void CollectSuccessorIndexes(int base, int factor);

  // Name and condition (location class 500); TRUE for a deleted transition.
  BOOL CheckSyntax(CCheckJob* job);
  // The transition's section of the block source text (block_source.cpp):
  // FALSE when its sources or targets have no form in the text, or when a
  // nested writer or the stream fails.
  BOOL WriteSource(std::ostream& out, int form, int formatVersion);

  // The operand table, made and filled on first use (with the document's
  // compiler front; the transition's document when null); Refresh refills
  // it when it exists.
  COperandTable* GetOperandTable(CModelDoc* doc);
  void RefreshOperandTable(CModelDoc* doc);

  CNode* AppendSuccessor() override;
  CNode* OpenBranch() override;
  CNode* AppendJump() override;
  CNode* AppendChainEnd() override;
  CNode* AttachJump(CJump* jump, CDestOfJump* dest) override;
  CNode* CloseBranch(CNode* node) override;
  CNode* RemoveFromNet(CTakroNet* chain) override;

  static BOOL IsCustomName(const std::string& text);

  // FROM steps; FALSE when the predecessor does not lead to steps.
  BOOL CollectSources(std::vector<CStep*>& steps);
  // TO steps, and jump targets and chain ends in others.
  BOOL CollectTargets(std::vector<CStep*>& steps, std::vector<CNode*>& others);

  // Block source import: links the transition below its FROM steps and
  // above its TO targets, building the branch rows needed. 0, or
  // kMsgNoSourceStep, kMsgSecondPredecessor / kMsgSecondSuccessor (of a step
  // that is not a transition), kMsgBranchMismatch (branch nodes that do not
  // fit); front/message_numbers.h. Every node made is appended to
  // created; a failure leaves what was linked.
  int LinkSources(const std::vector<CNode*>& steps, std::vector<CNode*>& created);
  int LinkTargets(const std::vector<CNode*>& targets, std::vector<CNode*>& created);

 private:
  int LinkBelowStep(CNode* step, CNode* node, std::vector<CNode*>& created);
  int LinkAboveStep(CNode* step, CNode* node, std::vector<CNode*>& created);
  int JoinBelowEndRow(CNode* leftmostEnd, std::vector<CNode*>& created);
  int JoinAboveBeginRow(CNode* leftmostBegin, std::vector<CNode*>& created);

  std::unique_ptr<CKop> m_condition;
  std::unique_ptr<COperandTable> m_operandTable;
};

class CTimeString {
 public:
  explicit CTimeString(DWORD ms) : m_ms(ms) {}
  // "T#" with days, hours, minutes and seconds from the first non-zero unit
  // on, and always three-digit milliseconds.
  std::string GetText() const;

 private:
  DWORD m_ms;
};
