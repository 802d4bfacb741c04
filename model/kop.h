// The condition of a step or a transition, held as its formal text until
// the condition object of the editor is connected to the model.
#pragma once

#include <string>

#include "model/object.h"
#include "model/search_pos.h"

class CCheckJob;

// Roles of a condition, told by the node that owns it.
enum CKopRole : int {
  kKopNone = 0,
  kKopSupervision = 1,
  kKopInterlock = 2,
  kKopTransition = 3,
  kKopPermanent = 4,
};

class CKop : public CLObject {
 public:
  explicit CKop(CModelDoc* doc) : CLObject(doc) {}

  int GetType() const override { return kTypeCondition; }
  int GetPasteType() const override { return 3; }
  CNode* GetOwnerNode() override { return m_owner; }
  // 600 supervision, 700 interlock (step number), 500 transition condition
  // (transition number), 800/900 with the index in the permanent list at
  // the begin or the end, 100 without a role; sub-index -1.
  void GetLocation(CLocation& loc) const override;
  void Accept(CModelVisitor* visitor) override;
  // Not built yet: throws CNotBuiltError.
  int AddStatusRequests(CStatusReqContext* ctx) override;
  BOOL HasContent() const override { return IsEmpty() ? FALSE : TRUE; }
  // The online refresh and the chart XML of conditions are not built yet:
  // these throw CNotBuiltError.
  void UpdateOperandTable() override;
  std::string GetXmlText(CExtendedSelection* selection) override;

  // Records the node whose condition this is; the node tells the role.
  void AttachToNode(CNode* node) { m_owner = node; }
  // The owner node's role for this condition; permanent without an owner.
  int GetRole() const;

  virtual void SetAttached(BOOL attached) { m_attached = attached; }
  BOOL IsAttached() const { return m_attached; }

  // A text without ":=" gets the head "CONDITION := " in front.
  BOOL SetConditionText(const std::string& text);
  std::string GetConditionText() const { return m_text; }
  // The formal text of an empty condition of a role (0: its own role).
  std::string GetEmptyText(int role = 0) const;
  // Empty when nothing but blanks follows the first ":=".
  BOOL IsEmpty() const;

  // An empty condition passes; the check of a condition with content is
  // not built yet and throws CNotBuiltError.
  BOOL CheckSyntax(CCheckJob* job);

  // The search in a condition's operands is not built yet: these three
  // throw CNotBuiltError.
  BOOL GetSearchText(int field, std::string& text, int variant = 0) const override;
  BOOL ReplaceSearchText(int field, const std::string& text) override;
  void GetSearchEnd(int& field, int& character, int variant = 0) const override;
  // Kind 7 supervision, 6 interlock, 11 transition condition, 17 permanent.
  void GetSearchPos(CSearchPos& pos) override;

 private:
  CNode* m_owner = nullptr;
  BOOL m_attached = FALSE;
  std::string m_text;
};

// Formal texts of empty supervisions and interlocks.
std::string DefaultSupervisionText();
std::string DefaultInterlockText();
