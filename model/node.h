// Nodes of a chain and the structural node kinds: branch begins and ends,
// jumps, jump destinations and chain ends.
#pragma once

#include <string>

#include "model/object.h"

class CBlock;
class CTakroNet;
class CTqNetwork;
class CStep;
class CJump;
class CDestOfJump;
class CKop;

// Remove flags.
enum : int {
  kRemovePred = 0x1,
  kRemoveSucc = 0x2,
  kRemoveLeft = 0x4,
  kRemoveRight = 0x8,
  kRemoveHandAbove = 0x10,
  kRemoveHandBelow = 0x20,
  kRemoveClearPredSucc = 0x100,
  kRemoveClearSuccPred = 0x200,
  kRemoveClearLeftRight = 0x400,
  kRemoveClearRightLeft = 0x800,
};

class CNode : public CLinkedObj {
 public:
  // Makes the successor point back at the new node; the predecessor's
  // successor link is left to the caller.
  CNode(CModelDoc* doc, CNode* succ, CNode* pred);
  ~CNode() override;
  // Nodes that exist in the program now: no walk of a chain, however its
  // links were bent, visits more nodes than this without visiting one twice.
  static size_t LiveCount();

  CNode* GetOwnerNode() override { return this; }
  BOOL IsDeleted() const override { return m_deleted; }

  virtual void Relink();
  virtual int Remove(int flags);
  virtual void SetDeleted(BOOL deleted) { m_deleted = deleted; }
  // The role of a condition held by this node.
  virtual int GetKopRole(const CKop* kop) const { return 0; }
  virtual int GetNumber() const { return 0; }
  virtual std::string GetName() const { return {}; }
  virtual CNode* AppendSuccessor() { return nullptr; }
  virtual CNode* OpenBranch() { return nullptr; }
  virtual CNode* AppendJump() { return nullptr; }
  virtual CNode* AppendChainEnd() { return nullptr; }
  virtual CNode* AttachJump(CJump* jump, CDestOfJump* dest) { return nullptr; }
  virtual CNode* CloseBranch(CNode* node) { return nullptr; }
  virtual CNode* RemoveFromNet(CTakroNet* chain) { return nullptr; }
  virtual std::unique_ptr<IGrObj> CreateGrObj2(int x, int y, CLayoutContext* ctx) { return nullptr; }
  // Whether the node belongs to a document's live model; nodes that hold
  // conditions hand it on to them.
  virtual void SetAttached(BOOL attached) {}

  // Only steps and transitions carry search fields; a node stands at
  // itself.
  BOOL GetSearchText(int field, std::string& text, int variant = 0) const override { return FALSE; }
  BOOL ReplaceSearchText(int field, const std::string& text) override { return FALSE; }
  void GetSearchPos(CSearchPos& pos) override;

  bool IsBranchBegin() const;
  bool IsBranchEnd() const;
  bool IsStep() const { return GetType() == kTypeStep; }
  bool IsTransition() const { return GetType() == kTypeTransition; }

  CNode* GetFirstSibling();
  CStep* FindNextStep();
  CStep* FindPrevStep();
  CNode* FindStepOrTransitionBelow();
  CNode* FindChainHead();
  void InsertAfter(CNode* node);
  void RemoveFromChain();
  CNode* RemoveFromRow();
  BOOL IsInChain();
  std::unique_ptr<IGrObj> CreateGrObj(int x, int y, CLayoutContext* ctx) override { return nullptr; }

  // The online status display wrote the node's status (steps and
  // transitions).
  void SetStatusShown(BOOL shown) { m_statusShown = shown; }
  BOOL IsStatusShown() const { return m_statusShown; }

  int m_rail = 0;
  BOOL m_deleted = FALSE;
  DWORD m_elementIndex = 0;
  CTqNetwork* m_network = nullptr;
  int m_walkSeq = -1;

 protected:
  BOOL m_statusShown = FALSE;
  CBlock* Block() const;
  // Number of the nearest node of a kind above (predecessor links) or below
  // (successor links), -1 when there is none.
  int NumberAbove(int type) const;
  int NumberBelow(int type) const;
  void FillLocation(CLocation& loc, int kind, int number, int sub) const;
  // Answers of rule A and rule B of the paste check.
  BOOL PasteRule(int kind, int mode, int place, int flag4Kind, int flag4PredType) const;
  // The paste check of a step (own kind 1) or a transition (own kind 2);
  // `other` is the kind of the node above that decides a paste before it.
  BOOL PasteAtElement(int kind, int mode, int place, int own, int other) const;
  // Removal of a step or transition from its chain: a node at the end goes
  // alone (answer: its predecessor); a deleted neighbour below or above goes
  // along (answer: the successor); otherwise nothing happens (answer: null).
  CNode* LeaveNetWithDeletedNeighbour();
};

// The step a model object belongs to for its operand table.
CLObject* GetContextStep(CLObject* obj);

class CBranchBegin : public CNode {
 public:
  CBranchBegin(CModelDoc* doc, CNode* succ, CNode* pred, CNode* right, CNode* left);
  int GetPasteType() const override { return 7; }
  BOOL AcceptsPasteType(int kind) const override { return kind >= 0 && kind <= 2; }
  CNode* OpenBranch() override;
  // Merge the nested row below into this row, or drop this begin when its
  // column is empty.
  CNode* MergeOrDrop();

 protected:
  virtual CBranchBegin* NewSibling() = 0;
};

class CBranchEnd : public CNode {
 public:
  CBranchEnd(CModelDoc* doc, CNode* succ, CNode* pred) : CNode(doc, succ, pred) {}
  int GetPasteType() const override { return 7; }
  BOOL AcceptsPasteType(int kind) const override { return !m_left && kind >= 0 && kind <= 2; }
  void GetLocation(CLocation& loc) const override;
  // Takes this end out with its column; answers its former predecessor.
  virtual CNode* RemoveColumnEnd();
};

class CSimBranchBegin : public CBranchBegin {
 public:
  using CBranchBegin::CBranchBegin;
  int GetType() const override { return kTypeSimBegin; }
  // An open side of a copied branch: the row's entries, when two or more.
  std::string GetXmlText(CExtendedSelection* selection) override;
  std::unique_ptr<IGrObj> CreateGrObj(int x, int y, CLayoutContext* ctx) override;
  void Accept(CModelVisitor* visitor) override;
  std::unique_ptr<ITqCommand> CreateDeleteCmd(CModelDoc* doc) override;
  void GetLocation(CLocation& loc) const override;
  BOOL CanPaste(int kind, int mode, int place) const override;
  CNode* AppendSuccessor() override;
  CNode* AttachJump(CJump* jump, CDestOfJump* dest) override;
  CNode* RemoveFromNet(CTakroNet* chain) override { return MergeOrDrop(); }

 protected:
  CBranchBegin* NewSibling() override;
};

class CAltBranchBegin : public CBranchBegin {
 public:
  using CBranchBegin::CBranchBegin;
  int GetType() const override { return kTypeAltBegin; }
  // An open side of a copied branch: the row's entries, when two or more.
  std::string GetXmlText(CExtendedSelection* selection) override;
  std::unique_ptr<IGrObj> CreateGrObj(int x, int y, CLayoutContext* ctx) override;
  void Accept(CModelVisitor* visitor) override;
  std::unique_ptr<ITqCommand> CreateDeleteCmd(CModelDoc* doc) override;
  void GetLocation(CLocation& loc) const override;
  BOOL CanPaste(int kind, int mode, int place) const override;
  CNode* AppendSuccessor() override;

 protected:
  CBranchBegin* NewSibling() override;
};

class CSimBranchEnd : public CBranchEnd {
 public:
  using CBranchEnd::CBranchEnd;
  int GetType() const override { return kTypeSimEnd; }
  // An open side of a copied branch: the row's entries, when two or more.
  std::string GetXmlText(CExtendedSelection* selection) override;
  std::unique_ptr<IGrObj> CreateGrObj(int x, int y, CLayoutContext* ctx) override;
  void Accept(CModelVisitor* visitor) override;
  std::unique_ptr<ITqCommand> CreateDeleteCmd(CModelDoc* doc) override;
  BOOL CanPaste(int kind, int mode, int place) const override;
  CNode* AppendSuccessor() override;
  CNode* OpenBranch() override;
  CNode* CloseBranch(CNode* node) override;
};

class CAltBranchEnd : public CBranchEnd {
 public:
  using CBranchEnd::CBranchEnd;
  int GetType() const override { return kTypeAltEnd; }
  // An open side of a copied branch: the row's entries, when two or more.
  std::string GetXmlText(CExtendedSelection* selection) override;
  std::unique_ptr<IGrObj> CreateGrObj(int x, int y, CLayoutContext* ctx) override;
  void Accept(CModelVisitor* visitor) override;
  std::unique_ptr<ITqCommand> CreateDeleteCmd(CModelDoc* doc) override;
  BOOL CanPaste(int kind, int mode, int place) const override;
  CNode* AppendSuccessor() override;
  CNode* OpenBranch() override;
  CNode* AttachJump(CJump* jump, CDestOfJump* dest) override;
  CNode* CloseBranch(CNode* node) override;
};

class CJump : public CNode {
 public:
  CJump(CModelDoc* doc, CNode* pred) : CNode(doc, nullptr, pred) {}
  int GetType() const override { return kTypeJump; }
  std::unique_ptr<IGrObj> CreateGrObj(int x, int y, CLayoutContext* ctx) override;
  void Accept(CModelVisitor* visitor) override;
  std::unique_ptr<ITqCommand> CreateDeleteCmd(CModelDoc* doc) override;
  void GetLocation(CLocation& loc) const override;
  int GetNumber() const override;
  void Relink() override;
  CNode* RemoveFromNet(CTakroNet* chain) override;
  CDestOfJump* GetDestination() const;
  CStep* GetTargetStep() const;
  // Number -1 detaches the jump; else the step with that number of the
  // active document's block becomes its target. FALSE when there is none.
  BOOL SetTarget(int number, CDestOfJump* reuse);
};

class CDestOfJump : public CNode {
 public:
  CDestOfJump(CModelDoc* doc, CNode* succ, CNode* pred, CJump* jump);
  int GetType() const override { return kTypeDestOfJump; }
  std::unique_ptr<IGrObj> CreateGrObj(int x, int y, CLayoutContext* ctx) override;
  void Accept(CModelVisitor* visitor) override;
  std::unique_ptr<ITqCommand> CreateDeleteCmd(CModelDoc* doc) override;
  void GetLocation(CLocation& loc) const override;
  void Relink() override;
  CNode* AppendSuccessor() override;
  CNode* OpenBranch() override { return m_pred ? m_pred->OpenBranch() : nullptr; }
  CNode* AttachJump(CJump* jump, CDestOfJump* dest) override;
  CNode* CloseBranch(CNode* node) override { return m_pred ? m_pred->CloseBranch(node) : nullptr; }
  CNode* RemoveFromNet(CTakroNet* chain) override;
};

class CPitTransition : public CNode {
 public:
  CPitTransition(CModelDoc* doc, CNode* pred) : CNode(doc, nullptr, pred) {}
  int GetType() const override { return kTypeChainEnd; }
  std::unique_ptr<IGrObj> CreateGrObj(int x, int y, CLayoutContext* ctx) override;
  void Accept(CModelVisitor* visitor) override;
  std::unique_ptr<ITqCommand> CreateDeleteCmd(CModelDoc* doc) override;
  void GetLocation(CLocation& loc) const override;
  CNode* RemoveFromNet(CTakroNet* chain) override;
};
