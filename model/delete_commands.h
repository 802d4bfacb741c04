// The delete commands as the chart model makes them: the seven kinds, and
// the checks the model asks before it makes one. The commands belong to the
// editing layer; the model reaches them only through IDeleteCommands, which
// its document hands down (IDocNeighbours::GetDeleteCommands).
#pragma once

#include <memory>

#include "model/tq_command.h"
#include "platform/base/not_built.h"
#include "platform/base/types.h"

class CActItem;
class CLObject;
class CModelDoc;
class CNode;

enum class DeleteCmdKind {
  kChain,             // CCmdDeleteChain
  kStepOrTransition,  // CCmdDeleteST
  kBranch,            // CCmdDeleteBranch
  kJump,              // CCmdDeleteJump
  kPitTrans,          // CCmdDeletePitTrans
  kSimEnd,            // CCmdDeleteSimEnd
  kAltEnd,            // CCmdDeleteAltEnd
};

class IDeleteCommands {
 public:
  virtual ~IDeleteCommands() = default;
  // The command's own check whether the node may be deleted that way
  // (branch: the node is a branch begin whose branch may go as a whole;
  // ends: the end's column may be removed).
  virtual BOOL CanExecute(DeleteCmdKind kind, CNode* node) = 0;
  // TRUE when deleting the node requires deleting a branch with it; the
  // branch node is returned in partner.
  virtual BOOL FindPartner(CNode* node, CNode*& partner) = 0;
  // A new command, not yet targeted. node is the branch command's node and
  // not read by the other kinds.
  virtual std::unique_ptr<ITqCommand> Create(DeleteCmdKind kind, CModelDoc* doc, CNode* node) = 0;
  // A new delete command of one action line (CCmdDeleteAItem), targeted
  // at the line.
  virtual std::unique_ptr<ITqCommand> CreateActionDelete(CModelDoc* doc, CActItem* item) {
    NotBuilt("the delete command of actions");
  }
  // A new delete command of one permanent instruction (CCmdDeletePermanent),
  // targeted at it; none when the command refuses the object.
  virtual std::unique_ptr<ITqCommand> CreatePermanentDelete(CModelDoc* doc, CLObject* object) {
    NotBuilt("the delete command of permanent instructions");
  }
};
