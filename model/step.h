// Steps of a chain and the step comment.
#pragma once

#include <string>
#include <vector>

#include "model/node.h"
#include "model/syntax_string.h"

class CTransition;

class CStep : public CNode {
 public:
  // The name "Step" + number ("Step?" without a number) is held unchecked
  // until the step's next check.
  CStep(CModelDoc* doc, CNode* succ, CNode* pred, int number);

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
  std::unique_ptr<CGrObj> CreateGrObj(int x, int y, CLayoutContext* ctx) override;
  std::unique_ptr<CTqCommand> CreateDeleteCmd(CModelDoc* doc, int unused = 0) override;
  int AddStatusRequests(CStatusReqContext* ctx) override;

  int GetNumber() const override { return m_number; }
  std::string GetName() const override { return m_name.GetText(); }
  CNode* AppendSuccessor() override;
  CNode* OpenBranch() override;
  CNode* AppendJump() override;
  CNode* AppendChainEnd() override;
  CNode* AttachJump(CJump* jump, CDestOfJump* dest) override;
  CNode* CloseBranch(CNode* node) override;
  CNode* RemoveFromNet(CTakroNet* chain) override;

  // Name and number.
  void SetNameUnchecked(const std::string& text);
  // A checked rename (first 24 characters); a name the symbol table
  // refuses falls back to the previous one.
  void SetName(const std::string& text);
  bool IsNameChecked() const { return m_name.IsNameValid() != FALSE; }
  // Registers the number in the compiler front when asked; FALSE when the
  // symbol table refuses it (the previous number stays) or it did not change.
  BOOL SetNumber(int number, BOOL registerIt);
  CSyntaxStepName& GetNameString() { return m_name; }
  static BOOL IsCustomName(const std::string& text);

  // Comment: title before the first '@', comment proper after it.
  std::string GetComment() const { return m_comment; }
  void SetComment(const std::string& text);
  std::string GetCommentHead() const;
  std::string GetCommentBody() const;
  void SetCommentHead(const std::string& text);
  void SetCommentBody(const std::string& text);

  void SetSyncPoint(BOOL flag);
  void SetMarkActivate(BOOL flag);
  BOOL GetSyncPoint() const { return m_syncPoint; }
  BOOL GetMarkActivate() const { return m_markActivate; }
  void SetUserValue(DWORD v) { m_userValue = v; }
  DWORD GetUserValue() const { return m_userValue; }

  // The chain entry of the step's chain.
  CTqNetwork* GetNetwork();

  BOOL CollectNextTransitions(std::vector<CTransition*>& out);
  BOOL CollectPrevTransitions(std::vector<CTransition*>& out);

  CBlock* m_headBlock = nullptr;  // set while the step is first node of a chain
  BOOL m_initial = FALSE;

 private:
  CSyntaxStepName m_name;
  int m_number = 0;
  std::string m_comment;
  DWORD m_userValue = 0;
  BOOL m_syncPoint = FALSE;
  BOOL m_markActivate = FALSE;
};

// Comments keep at most this many characters.
constexpr size_t kMaxCommentLength = 2048;
// Names keep at most this many characters.
constexpr size_t kMaxNameLength = 24;

// First characters of a text, counted in characters of its Windows-1252 form.
std::string TruncateChars(const std::string& text, size_t count);
