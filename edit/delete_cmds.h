// The delete commands of the editor. Their targets are built; their checks
// and execution are not yet and throw CNotBuiltError. The chart model makes
// them through CEditDeleteCommands, which the document hands down.
#pragma once

#include <memory>

#include "edit/tq_command.h"
#include "model/delete_commands.h"

class CModelDoc;

class CDeleteCmd : public CTqCommand {
 public:
  CDeleteCmd(DeleteCmdKind kind, CModelDoc* doc) : m_kind(kind), m_doc(doc) {}
  DeleteCmdKind GetKind() const { return m_kind; }
  CModelDoc* GetDocument() const { return m_doc; }

 private:
  DeleteCmdKind m_kind;
  CModelDoc* m_doc;
};

class CCmdDeleteChain : public CDeleteCmd {
 public:
  explicit CCmdDeleteChain(CModelDoc* doc) : CDeleteCmd(DeleteCmdKind::kChain, doc) {}
  // Accepts a chain node or a chain entry, nothing else.
  BOOL SetTargetModel(CLObject* target) override;
  static BOOL CanExecute(CNode* node);
};

class CCmdDeleteST : public CDeleteCmd {
 public:
  explicit CCmdDeleteST(CModelDoc* doc) : CDeleteCmd(DeleteCmdKind::kStepOrTransition, doc) {}
  static BOOL CanExecute(CNode* node);
  static BOOL FindPartner(CNode* node, CNode*& partner);
};

class CCmdDeleteBranch : public CDeleteCmd {
 public:
  CCmdDeleteBranch(CModelDoc* doc, CNode* node) : CDeleteCmd(DeleteCmdKind::kBranch, doc), m_node(node) {}
  CNode* GetNode() const { return m_node; }
  static BOOL CanExecute(CNode* node);

 private:
  CNode* m_node;
};

class CCmdDeleteJump : public CDeleteCmd {
 public:
  explicit CCmdDeleteJump(CModelDoc* doc) : CDeleteCmd(DeleteCmdKind::kJump, doc) {}
  // TRUE for a jump or jump destination that has its partner.
  static BOOL CanExecute(CNode* node);
};

class CCmdDeletePitTrans : public CDeleteCmd {
 public:
  explicit CCmdDeletePitTrans(CModelDoc* doc) : CDeleteCmd(DeleteCmdKind::kPitTrans, doc) {}
};

class CCmdDeleteSimEnd : public CDeleteCmd {
 public:
  explicit CCmdDeleteSimEnd(CModelDoc* doc) : CDeleteCmd(DeleteCmdKind::kSimEnd, doc) {}
  static BOOL CanExecute(CNode* node);
};

class CCmdDeleteAltEnd : public CDeleteCmd {
 public:
  explicit CCmdDeleteAltEnd(CModelDoc* doc) : CDeleteCmd(DeleteCmdKind::kAltEnd, doc) {}
  static BOOL CanExecute(CNode* node);
};

// The editor's answer to IDeleteCommands, over the classes above.
class CEditDeleteCommands : public IDeleteCommands {
 public:
  BOOL CanExecute(DeleteCmdKind kind, CNode* node) override;
  BOOL FindPartner(CNode* node, CNode*& partner) override;
  std::unique_ptr<ITqCommand> Create(DeleteCmdKind kind, CModelDoc* doc, CNode* node) override;
};
