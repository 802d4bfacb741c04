/*
 * Puts nodes into a chart chain or takes them out, and reverses either by relinking the same node
 * objects. Concrete commands change the chain first and then call the base Do here, which adjusts
 * the document's structure-change counter and registers the command. Undo and Redo work from the
 * node pointers kept since Do, so those nodes must outlive the command. Deleting a branch node can
 * also make two marked-deleted neighbours redundant; they leave the chain as a pair, and the
 * compiler front's symbols follow them.
 */
#include "edit/commands/node_commands.h"

#include "edit/edit_common.h"
#include "front/compiler_front.h"
#include "model/block.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/takro_net.h"

namespace {

constexpr int kDetachAll = kRemovePred | kRemoveSucc | kRemoveLeft | kRemoveRight;

using edit_detail::AsNode;

CNode* FigureNode(CGrObj* figure) { return figure ? AsNode(FigureModelObject(figure)) : nullptr; }

bool IsBranchBoundary(const CNode* node) {
  const int type = node->GetType();
  return type == kTypeSimBegin || type == kTypeSimEnd || type == kTypeAltBegin || type == kTypeAltEnd;
}

bool Deleted(const CNode* node) { return node && node->IsDeleted(); }

}  // namespace

// ---- insert -------------------------------------------------------------------------------

CCmdInsertNode::CCmdInsertNode(CModelDoc* doc, CNode* target) : CTqCommand(doc), m_target(target) {}

CCmdInsertNode::CCmdInsertNode(CModelDoc* doc, CGrObj* figure) : CTqCommand(doc), m_target(FigureNode(figure)) {}

BOOL CCmdInsertNode::SetTargetModel(CLObject* object) {
  CNode* node = AsNode(object);
  if (!node) return FALSE;
  m_target = node;
  return TRUE;
}

CLObject* CCmdInsertNode::GetTargetModel() const { return m_target; }

int CCmdInsertNode::SetTargetGrObj(CGrObj* figure) { return SetTargetModel(FigureModelObject(figure)); }

// The base Do comes first here, whereas deletion counts first. Do adds 1, Undo takes 1 off and
// Redo adds it again, so the counter balances over any number of rounds.
int CCmdInsertNode::Do(CCmdList* list) {
  const int result = CTqCommand::Do(list);
  AddChanges(kCmdChangeStructure, 1);
  return result;
}

// The IsDone guard keeps a second Undo from detaching the node and lowering the counter twice. The
// node is only unlinked, because Redo relinks the same object.
void CCmdInsertNode::Undo(CCmdList* list) {
  if (!IsDone()) return;
  if (m_newNode) m_newNode->Remove(kDetachAll);
  AddChanges(kCmdChangeStructure, -1);
  CTqCommand::Undo(list);
}

void CCmdInsertNode::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  if (m_newNode) m_newNode->Relink();
  AddChanges(kCmdChangeStructure, 1);
  CTqCommand::Redo(list);
}

CLObject* CCmdInsertNode::GetSelectObject() {
  if (!IsDone() && m_target) return m_target;
  return m_newNode;
}

// ---- delete -------------------------------------------------------------------------------

CCmdDeleteNode::CCmdDeleteNode(CModelDoc* doc, CGrObj* figure) : CTqCommand(doc), m_target(FigureNode(figure)) {}

CCmdDeleteNode::CCmdDeleteNode(CModelDoc* doc, CNode* target) : CTqCommand(doc), m_target(target) {}

BOOL CCmdDeleteNode::SetTargetModel(CLObject* object) {
  CNode* node = AsNode(object);
  if (!node) return FALSE;
  m_target = node;
  return TRUE;
}

CLObject* CCmdDeleteNode::GetTargetModel() const { return m_target; }

int CCmdDeleteNode::Do(CCmdList* list) {
  MergeBranch();
  AddChanges(kCmdChangeStructure, 1);
  return CTqCommand::Do(list);
}

// Reverses Do backwards: the pair was taken out after the target was detached, so it goes back in
// before the target is relinked.
void CCmdDeleteNode::Undo(CCmdList* list) {
  if (!IsDone()) return;
  if (m_merged1 && m_merged2) RemoveNodePair(m_merged1, m_merged2, GetDocument(), 1, CountsChange(), 1);
  if (m_target) m_target->Relink();
  AddChanges(kCmdChangeStructure, -1);
  CTqCommand::Undo(list);
}

// Reuses the pair found by the first Do instead of searching again; both pointers are null when
// nothing was merged.
void CCmdDeleteNode::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  if (m_merged1 && m_merged2) RemoveNodePair(m_merged1, m_merged2, GetDocument(), 0, CountsChange(), 1);
  AddChanges(kCmdChangeStructure, 1);
  CTqCommand::Redo(list);
}

// Once the target is removed, the choice reads the target's own links, so removal must leave them
// in place. Neighbours are tried in the order predecessor, left, successor, right; a
// marked-deleted successor is skipped for the node after it. The head of chain 0 is the last
// resort.
CLObject* CCmdDeleteNode::GetSelectObject() {
  if (!IsDone() || !m_target) return m_target;
  CNode* n = m_target;
  if (n->m_pred) return n->m_pred;
  if (n->m_left) return n->m_left;
  if (n->m_succ && !n->m_succ->IsDeleted()) return n->m_succ;
  if (n->m_succ && n->m_succ->m_succ) return n->m_succ->m_succ;
  if (n->m_right) return n->m_right;
  CModelDoc* doc = GetDocument();
  CBlock* block = doc ? doc->GetBlock() : nullptr;
  CTakroNet* chain = block ? block->GetChain(0) : nullptr;
  return chain ? chain->GetHead() : nullptr;
}

void CCmdDeleteNode::MergeBranch() {
  CNode* n = m_target;
  if (!n || !IsBranchBoundary(n)) return;
  CNode* first = nullptr;
  CNode* second = nullptr;
  if (CNode* left = n->m_left) {
    // Only two pieces are left. The left one becomes the target, so Undo relinks that piece and
    // the neighbours are looked up from it.
    if (!left->m_left && !n->m_right) {
      n = left;
      m_target = left;
    }
    CNode* p = n->m_pred;
    CNode* x = n->m_succ;
    if (Deleted(p) && Deleted(x) && x->m_succ) {
      first = p;
      second = x;
    }
  } else {
    CNode* right = n->m_right;
    // From the leftmost piece a merge is possible only when exactly one piece stands to its right.
    if (!right || right->m_right) return;
    const int type = n->GetType();
    // The pair straddles the two pieces. For an end node it is the right piece's predecessor and
    // this node's successor; for a begin node it is this node's predecessor and the right piece's
    // successor. The second must have a successor of its own, to which the chain can be bridged.
    if (type == kTypeAltEnd || type == kTypeSimEnd) {
      if (Deleted(right->m_pred) && Deleted(n->m_succ) && n->m_succ->m_succ) {
        first = right->m_pred;
        second = n->m_succ;
      }
    } else if (Deleted(right->m_succ) && Deleted(n->m_pred) && right->m_succ->m_succ) {
      first = n->m_pred;
      second = right->m_succ;
    }
  }
  if (!first) return;
  m_merged1 = first;
  m_merged2 = second;
  RemoveNodePair(first, second, GetDocument(), 0, CountsChange(), 1);
}

// ---- node pairs ---------------------------------------------------------------------------

void RemoveNodePair(CNode* first, CNode* second, CModelDoc* doc, int restore, int check, int symbols) {
  if (restore) {
    second->Relink();
    first->Relink();
  } else {
    first->Remove(kRemovePred | kRemoveSucc);
    second->Remove(kRemoveSucc);
    // With A, first, second, D in a row, A's successor becomes D and D's predecessor becomes A.
    // The outer links are read from the removed nodes themselves, and either may be null at a
    // chain end.
    if (first->m_pred) first->m_pred->m_succ = second->m_succ;
    if (second->m_succ) second->m_succ->m_pred = first->m_pred;
  }
  if (symbols) {
    UpdateNodeSymbol(first, restore, doc);
    UpdateNodeSymbol(second, restore, doc);
  }
  if (check)
    if (ICmdDocument* cmdDoc = CmdDocumentOf(doc)) cmdDoc->StartCmdCheck(0, 0);
}

void RemoveSingleNode(CNode* node, CModelDoc* doc, int restore, int check, int symbols) {
  if (restore)
    node->Relink();
  else
    node->Remove(kRemovePred | kRemoveSucc);
  if (symbols) UpdateNodeSymbol(node, restore, doc);
  if (check)
    if (ICmdDocument* cmdDoc = CmdDocumentOf(doc)) cmdDoc->StartCmdCheck(0, 0);
}

// Only steps and transitions have symbols, so other nodes count as success. A missing compiler
// answers 0. The front reports success as 0, which is turned into 1 here.
int UpdateNodeSymbol(CNode* node, int define, CModelDoc* doc) {
  if (!node) return 1;
  const int type = node->GetType();
  if (type != kTypeStep && type != kTypeTransition) return 1;
  CCompiler* compiler = doc ? doc->Services().CompileFront().GetCompiler() : nullptr;
  if (!compiler) return 0;
  const int32_t number = node->GetNumber();
  const std::string name = node->GetName();
  int32_t result;
  if (type == kTypeStep)
    result = define ? compiler->DefineStep(number, name) : compiler->UndefineStep(number, name);
  else
    result = define ? compiler->DefineTransition(number, name) : compiler->UndefineTransition(number, name);
  return result == 0 ? 1 : 0;
}
