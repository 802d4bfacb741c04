// The chain structure insert commands: a chain, a step with its transition,
// a chain end, the opening of an alternative or simultaneous path, the
// closing of two paths, and the single-node inserts of which they consist.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "edit/commands/cmd_list.h"
#include "edit/commands/node_commands.h"
#include "model/node.h"

class CTakroNet;

// One new node below the target (or, for a begin on a begin of its kind, a
// new piece to the right of it). Members of the compound inserts; tool
// kinds 3, 5, 7, 11, 13, 15, 17 and, named, 19 (chain end).
class CCmdInsertOne : public CCmdInsertNode {
 public:
  CCmdInsertOne(CModelDoc* doc, CNode* target, int nodeKind) : CCmdInsertNode(doc, target), m_kind(nodeKind) {}
  int CanApplyToModel(CLObject* object) override;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  int GetToolKind() override;
  int GetNodeKind() const { return m_kind; }

 private:
  int m_kind;
};

class CCmdInsertStep : public CCmdInsertOne {
 public:
  CCmdInsertStep(CModelDoc* doc, CNode* target) : CCmdInsertOne(doc, target, kTypeStep) {}
};
class CCmdInsertTrans : public CCmdInsertOne {
 public:
  CCmdInsertTrans(CModelDoc* doc, CNode* target) : CCmdInsertOne(doc, target, kTypeTransition) {}
};
class CCmdInsertJump : public CCmdInsertOne {
 public:
  CCmdInsertJump(CModelDoc* doc, CNode* target) : CCmdInsertOne(doc, target, kTypeJump) {}
};
class CCmdInsertAltBegin : public CCmdInsertOne {
 public:
  CCmdInsertAltBegin(CModelDoc* doc, CNode* target) : CCmdInsertOne(doc, target, kTypeAltBegin) {}
};
class CCmdInsertSimBegin : public CCmdInsertOne {
 public:
  CCmdInsertSimBegin(CModelDoc* doc, CNode* target) : CCmdInsertOne(doc, target, kTypeSimBegin) {}
};
class CCmdInsertAltEnd : public CCmdInsertOne {
 public:
  CCmdInsertAltEnd(CModelDoc* doc, CNode* target) : CCmdInsertOne(doc, target, kTypeAltEnd) {}
};
class CCmdInsertSimEnd : public CCmdInsertOne {
 public:
  CCmdInsertSimEnd(CModelDoc* doc, CNode* target) : CCmdInsertOne(doc, target, kTypeSimEnd) {}
};
class CCmdInsertPitTrans : public CCmdInsertOne {
 public:
  explicit CCmdInsertPitTrans(CModelDoc* doc, CNode* target = nullptr) : CCmdInsertOne(doc, target, kTypeChainEnd) {}
  std::unique_ptr<CTqCommand> Clone() override { return std::make_unique<CCmdInsertPitTrans>(GetDocument()); }
  std::string GetName() override;
};

// A step and a transition below the target: the step first below a node
// that a step may follow, else the transition first.
class CCmdInsertST : public CCmdInsertNode {
 public:
  explicit CCmdInsertST(CModelDoc* doc, CNode* target = nullptr) : CCmdInsertNode(doc, target) {}
  std::unique_ptr<CTqCommand> Clone() override;
  int CanApplyToModel(CLObject* object) override;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  int GetToolKind() override { return 6; }
  std::string GetName() override;
  CLObject* GetSelectObject() override;

 private:
  void RefreshOperandTables();
  std::unique_ptr<CCmdInsertStep> m_step;
  std::unique_ptr<CCmdInsertTrans> m_trans;
  bool m_stepFirst = true;
};

// A new path of an alternative (a transition first) or simultaneous (a
// step first) branch below the target.
class CCmdOpenBranch : public CCmdInsertNode {
 public:
  CCmdOpenBranch(CModelDoc* doc, CNode* target, int beginKind) : CCmdInsertNode(doc, target), m_beginKind(beginKind) {}
  int CanApplyToModel(CLObject* object) override;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;

 private:
  int m_beginKind;
  std::unique_ptr<CCmdInsertOne> m_firstBegin, m_secondBegin, m_path;
};

class CCmdOpenAltBranch : public CCmdOpenBranch {
 public:
  explicit CCmdOpenAltBranch(CModelDoc* doc, CNode* target = nullptr) : CCmdOpenBranch(doc, target, kTypeAltBegin) {}
  std::unique_ptr<CTqCommand> Clone() override;
  int GetToolKind() override { return 22; }
  std::string GetName() override;
};

class CCmdOpenSimBranch : public CCmdOpenBranch {
 public:
  explicit CCmdOpenSimBranch(CModelDoc* doc, CNode* target = nullptr) : CCmdOpenBranch(doc, target, kTypeSimBegin) {}
  std::unique_ptr<CTqCommand> Clone() override;
  int GetToolKind() override { return 24; }
  std::string GetName() override;
};

// Joins two end pieces A and B into one row of pieces, and takes the join
// back exactly.
class CSiblingJoin {
 public:
  enum State { kNew, kInitialised, kJoined, kUnjoined, kRejoined };
  void Init(CNode* a, CNode* b);
  void Join();
  void Unjoin();
  void Rejoin();
  State GetState() const { return m_state; }

 private:
  void Splice();
  State m_state = kNew;
  CNode* m_a = nullptr;
  CNode* m_b = nullptr;
  CNode* m_r = nullptr;  // A's right sibling before the join
  CNode* m_z = nullptr;  // rightmost piece of B's row
  CNode* m_l = nullptr;  // B's left sibling before the join
  bool m_firstSplice = false, m_secondSplice = false;
};

// The joining of two open paths by ends of the command's kind. Picked in
// two steps, the two paths in either order: the chart decides which end
// becomes the left piece of the row.
class CCmdCloseBranch : public CCmdInsertNode {
 public:
  CCmdCloseBranch(CModelDoc* doc, int endKind) : CCmdInsertNode(doc, static_cast<CNode*>(nullptr)), m_endKind(endKind) {}
  int CanApplyToModel(CLObject* object) override;
  BOOL SetTargetModel(CLObject*) override { return FALSE; }
  // A pick of a node of one of the two paths, drawn in the figure's
  // rectangle `drawn` (logical units; null without a figure).
  BOOL Pick(CLObject* object, const RECT* drawn = nullptr);
  CLObject* MapTarget(CLObject* object) override;
  // After the first pick the second-pick cursors of the kind.
  UINT GetCursor(int allowed) override;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  CLObject* GetSelectObject() override;

 private:
  std::unique_ptr<CCmdInsertOne> NewEnd(CNode* below);
  // Whether the first pick's end goes left of the second's by where their
  // figures lie; with equal edges the message says that the rectangles
  // cannot tell (`told`), and the pick order stands.
  bool FirstDrawnLeft(bool& told);
  int m_endKind;
  CSiblingJoin m_join;
  std::unique_ptr<CCmdInsertOne> m_firstInsert, m_secondInsert;
  CNode* m_firstEnd = nullptr;
  CNode* m_secondEnd = nullptr;
  CNode* m_second = nullptr;  // the node the second pick stands for
  std::optional<RECT> m_firstRect, m_secondRect;
  int m_bothPicked = 0;
};

class CCmdCloseAltBranch : public CCmdCloseBranch {
 public:
  explicit CCmdCloseAltBranch(CModelDoc* doc) : CCmdCloseBranch(doc, kTypeAltEnd) {}
  std::unique_ptr<CTqCommand> Clone() override { return std::make_unique<CCmdCloseAltBranch>(GetDocument()); }
  int GetToolKind() override { return 23; }
  std::string GetName() override;
};

class CCmdCloseSimBranch : public CCmdCloseBranch {
 public:
  explicit CCmdCloseSimBranch(CModelDoc* doc) : CCmdCloseBranch(doc, kTypeSimEnd) {}
  std::unique_ptr<CTqCommand> Clone() override { return std::make_unique<CCmdCloseSimBranch>(GetDocument()); }
  int GetToolKind() override { return 25; }
  std::string GetName() override;
};

// A new chain with its default content appended to the block.
class CCmdInsertNet : public CTqCommand {
 public:
  explicit CCmdInsertNet(CModelDoc* doc) : CTqCommand(doc) {}
  // A chain made of pasted nodes: the first pasted object is the chain's
  // head; the nodes are the reader's created objects. Until the command has
  // run, and after an undo, the command answers for them.
  CCmdInsertNet(CModelDoc* doc, std::vector<CLObject*> pasted);
  ~CCmdInsertNet() override;
  std::unique_ptr<CTqCommand> Clone() override { return std::make_unique<CCmdInsertNet>(GetDocument()); }
  int CanApplyToModel(CLObject*) override { return 1; }
  BOOL SetTargetModel(CLObject*) override { return TRUE; }
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  int GetToolKind() override { return 1; }
  std::string GetName() override;
  CLObject* GetSelectObject() override;

 private:
  void DefineSymbols(int define);
  std::vector<CLObject*> m_pasted;
  bool m_everRun = false;
  CNode* m_head = nullptr;
  CTakroNet* m_chain = nullptr;
  std::unique_ptr<CTakroNet> m_removed;
};
