#include "edit/delete_cmds.h"

#include <string>

#include "model/node.h"
#include "platform/base/not_built.h"

BOOL CCmdDeleteChain::SetTargetModel(CLObject* target) {
  if (!target) return FALSE;
  const int type = target->GetType();
  const bool accepted = (type >= kTypeStep && type <= kTypeChainEnd) || type == kTypeNetwork;
  if (!accepted) return FALSE;
  return CDeleteCmd::SetTargetModel(target);
}

BOOL CCmdDeleteChain::CanExecute(CNode*) { NotBuilt("CCmdDeleteChain::CanExecute"); }
BOOL CCmdDeleteST::CanExecute(CNode*) { NotBuilt("CCmdDeleteST::CanExecute"); }
BOOL CCmdDeleteST::FindPartner(CNode*, CNode*&) { NotBuilt("CCmdDeleteST::FindPartner"); }
BOOL CCmdDeleteBranch::CanExecute(CNode*) { NotBuilt("CCmdDeleteBranch::CanExecute"); }
BOOL CCmdDeleteSimEnd::CanExecute(CNode*) { NotBuilt("CCmdDeleteSimEnd::CanExecute"); }
BOOL CCmdDeleteAltEnd::CanExecute(CNode*) { NotBuilt("CCmdDeleteAltEnd::CanExecute"); }

BOOL CCmdDeleteJump::CanExecute(CNode* node) {
  if (!node) return FALSE;
  if (node->GetType() == kTypeJump) return static_cast<CJump*>(node)->GetDestination() ? TRUE : FALSE;
  if (node->GetType() == kTypeDestOfJump) return node->m_right ? TRUE : FALSE;  // the jump stands to its right
  return FALSE;
}

BOOL CEditDeleteCommands::CanExecute(DeleteCmdKind kind, CNode* node) {
  switch (kind) {
    case DeleteCmdKind::kChain: return CCmdDeleteChain::CanExecute(node);
    case DeleteCmdKind::kStepOrTransition: return CCmdDeleteST::CanExecute(node);
    case DeleteCmdKind::kBranch: return CCmdDeleteBranch::CanExecute(node);
    case DeleteCmdKind::kJump: return CCmdDeleteJump::CanExecute(node);
    case DeleteCmdKind::kSimEnd: return CCmdDeleteSimEnd::CanExecute(node);
    case DeleteCmdKind::kAltEnd: return CCmdDeleteAltEnd::CanExecute(node);
    case DeleteCmdKind::kPitTrans: break;
  }
  NotBuilt("the chain end delete check");
}

BOOL CEditDeleteCommands::FindPartner(CNode* node, CNode*& partner) {
  return CCmdDeleteST::FindPartner(node, partner);
}

std::unique_ptr<ITqCommand> CEditDeleteCommands::Create(DeleteCmdKind kind, CModelDoc* doc, CNode* node) {
  switch (kind) {
    case DeleteCmdKind::kChain: return std::make_unique<CCmdDeleteChain>(doc);
    case DeleteCmdKind::kStepOrTransition: return std::make_unique<CCmdDeleteST>(doc);
    case DeleteCmdKind::kBranch: return std::make_unique<CCmdDeleteBranch>(doc, node);
    case DeleteCmdKind::kJump: return std::make_unique<CCmdDeleteJump>(doc);
    case DeleteCmdKind::kPitTrans: return std::make_unique<CCmdDeletePitTrans>(doc);
    case DeleteCmdKind::kSimEnd: return std::make_unique<CCmdDeleteSimEnd>(doc);
    case DeleteCmdKind::kAltEnd: return std::make_unique<CCmdDeleteAltEnd>(doc);
  }
  return nullptr;
}
