// The structure delete commands: a step or transition (marked first, then
// taken out in pairs), a branch path, a chain, a branch end piece, a jump
// with its destination, a chain end, a permanent instruction, an action
// line; and the placeholder delete. Removed nodes stay owned by the block,
// so that undo can put them back; the commands only relink them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "edit/commands/cmd_list.h"
#include "edit/commands/node_commands.h"
#include "model/node.h"
#include "model/delete_commands.h"

class CActItem;
class CActList;
class CTakroNet;

// Marks the target deleted (or revives it) and takes out the pair of marked
// neighbours, or a marked node at the open end of its path, that results.
// The target moves up to the upper node of a pair (upper set).
void MarkNodeDeleted(CNode*& target, CNode*& partner, BOOL& upper, BOOL& single, CModelDoc* doc, int check,
                     int symbols);

class CCmdDeleteJump : public CCmdDeleteNode {
 public:
  explicit CCmdDeleteJump(CModelDoc* doc, CNode* target = nullptr) : CCmdDeleteNode(doc, target) {}
  std::unique_ptr<CTqCommand> Clone() override { return std::make_unique<CCmdDeleteJump>(GetDocument()); }
  static BOOL CanExecute(CNode* node);
  BOOL SetTargetModel(CLObject* object) override;
  int CanApplyToModel(CLObject* object) override;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  int GetToolKind() override { return 20; }
  std::string GetName() override;

 private:
  CNode* m_partner = nullptr;
};

// Jump deletes that a branch, chain or step delete runs as members.
class CJumpMembers {
 public:
  void DeleteAll(CModelDoc* doc, const std::vector<CNode*>& nodes, int counts);
  void Undo();
  void Redo();
  void SetCountsChange(int counts);

 private:
  std::vector<std::unique_ptr<CCmdDeleteJump>> m_members;
};

class CCmdDeleteST : public CCmdDeleteNode {
 public:
  explicit CCmdDeleteST(CModelDoc* doc, CNode* target = nullptr) : CCmdDeleteNode(doc, target) {}
  std::unique_ptr<CTqCommand> Clone() override { return std::make_unique<CCmdDeleteST>(GetDocument()); }
  static BOOL CanExecute(CNode* node);
  // The branch begin whose path the node's deletion would leave empty.
  static BOOL FindBranchBegin(CNode* node, CNode*& begin);
  BOOL SetTargetModel(CLObject* object) override;
  int CanApplyToModel(CLObject* object) override;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  int GetToolKind() override { return 4; }
  std::string GetName() override;

 private:
  void RemoveMarked(int restore);
  CNode* m_user = nullptr;  // the node the user deleted
  CNode* m_partner = nullptr;
  BOOL m_upper = FALSE;
  BOOL m_single = FALSE;
  int m_number = -1;
  bool m_wasStep = true;
  CJumpMembers m_jumps;
  // The compound delete of a marked node's content.
  std::unique_ptr<CTqCommand> m_content;
};

class CCmdDeleteBranch : public CCmdDeleteNode {
 public:
  CCmdDeleteBranch(CModelDoc* doc, CNode* cause) : CCmdDeleteNode(doc, static_cast<CNode*>(nullptr)), m_cause(cause) {}
  // The node whose deletion asked for the branch delete.
  CNode* GetNode() const { return m_cause; }
  std::unique_ptr<CTqCommand> Clone() override { return std::make_unique<CCmdDeleteBranch>(GetDocument(), nullptr); }
  static BOOL CanExecute(CNode* begin);
  BOOL SetTargetModel(CLObject* object) override;
  int CanApplyToModel(CLObject* object) override;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  int GetToolKind() override { return 26; }
  std::string GetName() override;
  CLObject* GetSelectObject() override;

 private:
  void DetachBegin();
  void DetachEnd();
  void PathSymbols(int define);
  void Refresh();
  CNode* m_begin = nullptr;
  CNode* m_cause;
  CNode* m_end = nullptr;
  CNode* m_remainingBegin = nullptr;
  CNode* m_remainingEnd = nullptr;
  std::vector<CNode*> m_pathNodes;
  BOOL m_hasNodes = FALSE;
  BOOL m_pathDone = FALSE;
  CJumpMembers m_jumps;
};

class CCmdDeleteChain : public CTqCommand {
 public:
  explicit CCmdDeleteChain(CModelDoc* doc) : CTqCommand(doc) {}
  std::unique_ptr<CTqCommand> Clone() override { return std::make_unique<CCmdDeleteChain>(GetDocument()); }
  static BOOL CanExecute(CLObject* object);
  // Takes a chain node or a chain entry.
  BOOL SetTargetModel(CLObject* object) override;
  CLObject* GetTargetModel() const override { return m_object; }
  int CanApplyToModel(CLObject* object) override { return CanExecute(object); }
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  int GetToolKind() override { return 2; }
  std::string GetName() override;
  CLObject* GetSelectObject() override;

 private:
  void ChainSymbols(int define);
  CLObject* m_object = nullptr;
  CNode* m_top = nullptr;
  CNode* m_first = nullptr;
  CTakroNet* m_chain = nullptr;
  int m_index = -1;
  std::unique_ptr<CTakroNet> m_removed;
  std::vector<CNode*> m_nodes;
  CJumpMembers m_jumps;
};

// One piece of an alternative (kind 5) or simultaneous (kind 3) end.
class CCmdDeleteEnd : public CCmdDeleteNode {
 public:
  CCmdDeleteEnd(CModelDoc* doc, int endKind) : CCmdDeleteNode(doc, static_cast<CNode*>(nullptr)), m_endKind(endKind) {}
  BOOL SetTargetModel(CLObject* object) override;
  int CanApplyToModel(CLObject* object) override;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  int GetToolKind() override { return 16; }

 private:
  void Detach();
  int m_endKind;
  CNode* m_piece = nullptr;
  CNode* m_remaining = nullptr;
};

class CCmdDeleteAltEnd : public CCmdDeleteEnd {
 public:
  explicit CCmdDeleteAltEnd(CModelDoc* doc) : CCmdDeleteEnd(doc, kTypeAltEnd) {}
  std::unique_ptr<CTqCommand> Clone() override { return std::make_unique<CCmdDeleteAltEnd>(GetDocument()); }
  static BOOL CanExecute(CNode* node);
  std::string GetName() override;
};

class CCmdDeleteSimEnd : public CCmdDeleteEnd {
 public:
  explicit CCmdDeleteSimEnd(CModelDoc* doc) : CCmdDeleteEnd(doc, kTypeSimEnd) {}
  std::unique_ptr<CTqCommand> Clone() override { return std::make_unique<CCmdDeleteSimEnd>(GetDocument()); }
  static BOOL CanExecute(CNode* node);
  std::string GetName() override;
};

class CCmdDeletePitTrans : public CCmdDeleteNode {
 public:
  explicit CCmdDeletePitTrans(CModelDoc* doc) : CCmdDeleteNode(doc, static_cast<CNode*>(nullptr)) {}
  std::unique_ptr<CTqCommand> Clone() override { return std::make_unique<CCmdDeletePitTrans>(GetDocument()); }
  BOOL SetTargetModel(CLObject* object) override;
  int CanApplyToModel(CLObject* object) override;
  int Do(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  int GetToolKind() override { return 20; }
  std::string GetName() override;
};

// A permanent condition or block call of the block's permanent lists.
class CCmdDeletePermanent : public CTqCommand {
 public:
  explicit CCmdDeletePermanent(CModelDoc* doc) : CTqCommand(doc) {}
  std::unique_ptr<CTqCommand> Clone() override { return std::make_unique<CCmdDeletePermanent>(GetDocument()); }
  BOOL SetTargetModel(CLObject* object) override;
  CLObject* GetTargetModel() const override { return m_object; }
  int CanApplyToModel(CLObject* object) override;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  int GetToolKind() override { return 29; }
  std::string GetName() override;
  CLObject* GetSelectObject() override;

 private:
  int Remove();
  CLObject* m_object = nullptr;
  std::unique_ptr<CLObject> m_owned;
  int m_list = 1;
  int m_index = -1;
  BOOL m_lastList = TRUE;
  int m_lastIndex = -1;
};

class CCmdDeleteAItem : public CTqCommand {
 public:
  explicit CCmdDeleteAItem(CModelDoc* doc) : CTqCommand(doc) {}
  void SetItem(CActItem* item);
  CLObject* GetTargetModel() const override;
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  std::string GetName() override;
  CLObject* GetSelectObject() override;

 private:
  void Remove();
  CActList* m_list = nullptr;
  CActItem* m_item = nullptr;
  std::unique_ptr<CActItem> m_owned;
  int m_position = -1;
};

// Stands for a delete that changes nothing.
class CCmdFakeDelete : public CTqCommand {
 public:
  explicit CCmdFakeDelete(CModelDoc* doc) : CTqCommand(doc) {}
  BOOL SetTargetModel(CLObject* object) override {
    m_object = object;
    return TRUE;
  }
  CLObject* GetTargetModel() const override { return m_object; }
  int Do(CCmdList*) override { return 1; }
  bool IsPlaceholder() override { return true; }
  CLObject* GetSelectObject() override { return m_object; }

 private:
  CLObject* m_object = nullptr;
};

// The editor's answer to the model's IDeleteCommands.
class CEditDeleteCommands : public IDeleteCommands {
 public:
  BOOL CanExecute(DeleteCmdKind kind, CNode* node) override;
  BOOL FindPartner(CNode* node, CNode*& partner) override;
  std::unique_ptr<ITqCommand> Create(DeleteCmdKind kind, CModelDoc* doc, CNode* node) override;
  std::unique_ptr<ITqCommand> CreateActionDelete(CModelDoc* doc, CActItem* item) override;
  std::unique_ptr<ITqCommand> CreatePermanentDelete(CModelDoc* doc, CLObject* object) override;
};
