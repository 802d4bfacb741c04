// Steps of a chain and the step comment.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "model/act_list.h"
#include "model/comment.h"
#include "model/kop.h"
#include "model/numbered_node.h"
#include "model/search_pos.h"
#include "model/syntax_string.h"

class CCheckJob;
class COperandTable;
class CLocalReferences;
class CTransition;

class CStep : public CNumberedNode<CSyntaxStepName> {
 public:
  // The name "Step" + number ("Step?" without a number) is held unchecked
  // until the step's next check when deferred, else checked at once. The
  // step starts with an empty action list, an empty interlock and an empty
  // supervision.
  CStep(CModelDoc* doc, CNode* succ, CNode* pred, int number, BOOL deferred = TRUE, BOOL attached = TRUE);
  ~CStep() override;

  int GetType() const override { return kTypeStep; }
  BOOL IsDeleted() const override;
  void SetOnlineState(LONG state) override;
  void SetOnlineValue(LONG value) override;
  void GetLocation(CLocation& loc) const override;
  BOOL CanCopy() const override { return TRUE; }
  BOOL CanDelete() const override { return TRUE; }
  BOOL AcceptsPasteType(int kind) const override { return kind >= 0 && kind <= 2; }
  int GetPasteType() const override { return 7; }
  BOOL CanPaste(int kind, int mode, int place) const override;
  std::unique_ptr<IGrObj> CreateGrObj(int x, int y, CLayoutContext* ctx) override;
  std::unique_ptr<ITqCommand> CreateDeleteCmd(CModelDoc* doc) override;
  int AddStatusRequests(CStatusReqContext* ctx) override;
  // Visits the step only, not its contents.
  void Accept(CModelVisitor* visitor) override;

  // A non-empty supervision or interlock, or at least one action.
  BOOL HasContent() const override;
  // 2 for the interlock, 1 for the supervision, 0 for any other condition.
  int GetKopRole(const CKop* kop) const override;
  // Hands the flag on to the interlock and the supervision when they are
  // not empty.
  void SetAttached(BOOL attached) override;
  BOOL IsAttached() const { return m_attached; }
  // Rebuilds the step's operand table, creating it when needed.
  void UpdateOperandTable() override;
  // The STEP element; "Deleted" unless the step is selected and not
  // deleted, and then without interlock, supervision and actions unless
  // those are selected themselves.
  std::string GetXmlText(CExtendedSelection* selection) override;

  // Text search: field 0 is the name.
  BOOL GetSearchText(int field, std::string& text, int variant = 0) const override;
  // A checked rename when the text differs from the name.
  BOOL ReplaceSearchText(int field, const std::string& text) override;
  void GetSearchEnd(int& field, int& character, int variant = 0) const override;
  void GetSearchPos(CSearchPos& pos) override;

  CNode* AppendSuccessor() override;
  CNode* OpenBranch() override;
  CNode* AppendJump() override;
  CNode* AppendChainEnd() override;
  CNode* AttachJump(CJump* jump, CDestOfJump* dest) override;
  CNode* CloseBranch(CNode* node) override;
  CNode* RemoveFromNet(CTakroNet* chain) override;

  static BOOL IsCustomName(const std::string& text);

  // Comment: title before the first '@', comment proper after it.
  CStepComment& GetCommentObject() { return m_comment; }
  std::string GetComment() const { return m_comment.GetText(); }
  void SetComment(const std::string& text);
  std::string GetCommentHead() const;
  std::string GetCommentBody() const;
  void SetCommentHead(const std::string& text);
  void SetCommentBody(const std::string& text);

  void SetSyncPoint(BOOL flag);
  void SetMarkActivate(BOOL flag);
  BOOL GetSyncPoint() const { return m_syncPoint; }
  BOOL GetMarkActivate() const { return m_markActivate; }

  // The chain entry of the step's chain.
  CTqNetwork* GetNetwork();

  BOOL CollectNextTransitions(std::vector<CTransition*>& out);
  BOOL CollectPrevTransitions(std::vector<CTransition*>& out);

  // Contents. The getters create an empty condition when there is none;
  // the setters delete the condition held so far and own the new one.
  CActList* GetActList() const { return m_actList.get(); }
  CKop* GetSupervision();
  CKop* GetInterlock();
  void SetSupervision(std::unique_ptr<CKop> kop);
  void SetInterlock(std::unique_ptr<CKop> kop);
  // A new supervision or interlock (the role kKopSupervision or
  // kKopInterlock) in place of the one held so far, read from the role's
  // head and `body`; FALSE when the condition object does not read it.
  BOOL PutNewCondition(int role, const std::string& body);
  BOOL HasSupervision() { return GetSupervision()->IsEmpty() ? FALSE : TRUE; }
  BOOL HasInterlock() { return GetInterlock()->IsEmpty() ? FALSE : TRUE; }

  // Figures of the step's parts.
  // The action table beside `stepFigure` (the step's own figure, may be
  // null); its rows and then the table enter parts when given.
  std::unique_ptr<IGrObj> CreateGrActList(CLayoutContext* ctx, int x, int y, IGrObj* stepFigure,
                                          std::vector<IGrObj*>* parts = nullptr);
  std::unique_ptr<IGrObj> CreateGrStepComment(int x, int y, CLayoutContext* ctx);
  // The figures of the operand table and the local references are not
  // built yet: these throw CNotBuiltError.
  std::unique_ptr<IGrOperandTable> CreateGrOperandTable(int a, int b, int c, CModelDoc* doc);
  std::unique_ptr<IGrObj> CreateGrLocalReferences(BOOL flag, int x, int y, CLayoutContext* ctx);

  // Diagnostic structures: the indexes of the transitions that follow the
  // step.
  void CollectSuccessorIndexes(int base, int factor);

  // Name, action list, supervision (location class 600) and interlock
  // (700), all checked; TRUE for a deleted step. Then the operand tables
  // are updated.
  BOOL CheckSyntax(CCheckJob* job);

  // The step's section of the block source text (block_source.cpp): FALSE
  // when a nested writer or the stream fails.
  BOOL WriteSource(std::ostream& out, int form);

  // The step's operand table, made and filled on first use (with the
  // document's compiler front; the step's document when null).
  COperandTable* GetOperandTable(CModelDoc* doc);
  // Local references are not built yet: throws CNotBuiltError.
  CLocalReferences* GetLocalReferences(CModelDoc* doc);
  // Fills the step's references again when they were made.
  void RefreshLocalReferences(CModelDoc* doc);
  // Refills the step's table when it exists and the tables of the
  // transitions that follow the step and belong to it, and when asked the
  // block's; a step that is not attached updates nothing.
  void UpdateOperandTables(CModelDoc* doc, BOOL withBlock);

  CBlock* m_headBlock = nullptr;  // set while the step is first node of a chain
  BOOL m_initial = FALSE;

  // The step's online fields as the status display read them from its
  // record in the controller: the four flags and the active time T and the
  // undisturbed time U (milliseconds).
  struct COnlineFields {
    BOOL interlockFree = FALSE, supervision = FALSE, interlockShown = FALSE, active = FALSE;
    DWORD timeT = 0, timeU = 0;
  };
  COnlineFields& OnlineFields() { return m_onlineFields; }
  const COnlineFields& OnlineFields() const { return m_onlineFields; }

 private:
  void FillLocalReferences(CModelDoc* doc);
  BOOL m_syncPoint = FALSE;
  BOOL m_markActivate = FALSE;
  CStepComment m_comment;
  std::unique_ptr<CActList> m_actList;
  std::unique_ptr<CKop> m_supervision;
  std::unique_ptr<CKop> m_interlock;
  std::unique_ptr<COperandTable> m_operandTable;
  std::unique_ptr<CLocalReferences> m_localRefs;
  BOOL m_attached = TRUE;
  COnlineFields m_onlineFields;
};
