// The two bases of the chain-structure commands (one node put into a chain,
// one node taken out) and the routines that take pairs of marked-deleted
// nodes out of a chain and put them back.
//
// Nodes belong to their block for the block's whole life (a removed node can
// be linked in again), so the commands link and unlink nodes but never
// delete them.
#pragma once

#include "edit/commands/tq_command.h"

class CNode;

class CCmdInsertNode : public CTqCommand {
 public:
  CCmdInsertNode(CModelDoc* doc, CNode* target);
  // The figure's model object becomes the target when it is a node.
  CCmdInsertNode(CModelDoc* doc, CGrObj* figure);

  // Accepts a node as target (1); anything else keeps the old target (0).
  BOOL SetTargetModel(CLObject* object) override;
  CLObject* GetTargetModel() const override;
  int SetTargetGrObj(CGrObj* figure) override;
  // Called by the concrete Do after it created the new node and linked it
  // in: base Do, one structure change.
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  // The target while not done, else the new node.
  CLObject* GetSelectObject() override;

  CNode* GetTarget() const { return m_target; }
  CNode* GetNewNode() const { return m_newNode; }

 protected:
  void SetNewNode(CNode* node) { m_newNode = node; }

 private:
  CNode* m_target = nullptr;
  CNode* m_newNode = nullptr;
};

class CCmdDeleteNode : public CTqCommand {
 public:
  CCmdDeleteNode(CModelDoc* doc, CGrObj* figure);
  CCmdDeleteNode(CModelDoc* doc, CNode* target);

  BOOL SetTargetModel(CLObject* object) override;
  CLObject* GetTargetModel() const override;
  // Called by the concrete Do after it detached the target: the branch
  // merge, one structure change, base Do.
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  // The concrete Redo detaches the target again before calling this.
  void Redo(CCmdList* list) override;
  CLObject* GetSelectObject() override;

  CNode* GetTarget() const { return m_target; }
  CNode* GetFirstMerged() const { return m_merged1; }
  CNode* GetSecondMerged() const { return m_merged2; }

 protected:
  void SetTarget(CNode* target) { m_target = target; }

 private:
  // Takes a now redundant pair of marked-deleted neighbours of a removed
  // branch node out of the chain (may move the target to the left piece).
  void MergeBranch();

  CNode* m_target = nullptr;
  CNode* m_merged1 = nullptr;
  CNode* m_merged2 = nullptr;
};

// restore 1 links second, then first, in again; restore 0 takes first and
// second out and bridges the chain over them as one piece. symbols updates
// the compiler front's names, check starts the document's check.
void RemoveNodePair(CNode* first, CNode* second, CModelDoc* doc, int restore, int check, int symbols);
void RemoveSingleNode(CNode* node, CModelDoc* doc, int restore, int check, int symbols);
// Defines (define 1) or undefines a step's or transition's number and name
// in the compiler front; 1 when the front's call succeeded (or nothing was
// to do).
int UpdateNodeSymbol(CNode* node, int define, CModelDoc* doc);
