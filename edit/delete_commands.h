// The delete commands as the chart model makes them: the command base with
// its target, the seven delete commands, and the checks the model asks
// before it makes one. The model reaches them only through CDeleteCommands,
// which its document provides.
#pragma once

#include <memory>

#include "platform/base/types.h"

class CLObject;
class CNode;
class CModelDoc;

class CTqCommand {
 public:
  CTqCommand() = default;
  virtual ~CTqCommand() = default;
  CTqCommand(const CTqCommand&) = delete;
  CTqCommand& operator=(const CTqCommand&) = delete;

  // Gives the command the model object it will work on; FALSE when the
  // command does not accept it.
  virtual BOOL SetTargetModel(CLObject* target) {
    m_target = target;
    return TRUE;
  }
  CLObject* GetTargetModel() const { return m_target; }

  // Carries the command out; the document's command list calls it and
  // keeps the command for undo. Commands that are not built yet throw
  // CNotBuiltError.
  virtual void Do();

 private:
  CLObject* m_target = nullptr;
};

enum class DeleteCmdKind {
  kChain,             // CCmdDeleteChain
  kStepOrTransition,  // CCmdDeleteST
  kBranch,            // CCmdDeleteBranch
  kJump,              // CCmdDeleteJump
  kPitTrans,          // CCmdDeletePitTrans
  kSimEnd,            // CCmdDeleteSimEnd
  kAltEnd,            // CCmdDeleteAltEnd
};

// What the model asks of the delete commands.
class CDeleteCommands {
 public:
  virtual ~CDeleteCommands() = default;
  // The command's own check whether the node may be deleted that way
  // (branch: the node is a branch begin whose branch may go as a whole;
  // ends: the end's column may be removed).
  virtual BOOL CanExecute(DeleteCmdKind kind, CNode* node) = 0;
  // TRUE when deleting the node requires deleting a branch with it; the
  // branch node is returned in partner.
  virtual BOOL FindPartner(CNode* node, CNode*& partner) = 0;
  // A new command, not yet targeted. node is the branch command's node and
  // not read by the other kinds.
  virtual std::unique_ptr<CTqCommand> Create(DeleteCmdKind kind, CModelDoc* doc, CNode* node) = 0;
};
