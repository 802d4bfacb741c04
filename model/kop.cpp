#include "model/kop.h"

#include "model/block.h"
#include "model/comment.h"
#include "model/model_doc.h"
#include "model/op_list.h"
#include "model/step.h"
#include "model/transition.h"
#include "model/visitor.h"

std::string DefaultSupervisionText() { return ModelResourceText(50288, "Ueberwachung ( V ) := "); }
std::string DefaultInterlockText() { return ModelResourceText(50287, "Verriegelung ( C ) := "); }

int CKop::GetRole() const {
  if (!m_owner) return kKopPermanent;
  if (m_owner->IsStep()) return static_cast<const CStep*>(m_owner)->GetKopRole(this);
  if (m_owner->IsTransition()) return static_cast<const CTransition*>(m_owner)->GetKopRole(this);
  return kKopNone;
}

void CKop::GetLocation(CLocation& loc) const {
  loc.sub = -1;
  loc.last = 0;
  switch (GetRole()) {
    case kKopSupervision:
      loc.kind = 600;
      loc.number = m_owner->GetNumber();
      return;
    case kKopInterlock:
      loc.kind = 700;
      loc.number = m_owner->GetNumber();
      return;
    case kKopTransition:
      loc.kind = 500;
      loc.number = m_owner->GetNumber();
      return;
    case kKopPermanent: {
      loc.number = -1;
      CModelDoc* doc = GetDocument();
      CBlock* block = doc ? doc->GetBlock() : nullptr;
      if (!block) return;
      for (BOOL atBegin : {TRUE, FALSE}) {
        int index = -1;
        if (block->GetPermanentList(atBegin)->Find(this, index)) {
          loc.kind = atBegin ? 800 : 900;
          loc.number = index;
          return;
        }
      }
      return;
    }
    default:
      loc.kind = 100;
      loc.number = -1;
      return;
  }
}

void CKop::Accept(CModelVisitor* visitor) {
  if (visitor) visitor->VisitKop(this);
}

int CKop::AddStatusRequests(CStatusReqContext*) { NotBuilt("the status requests of conditions"); }
void CKop::UpdateOperandTable() { NotBuilt("the online refresh of conditions"); }
std::string CKop::GetXmlText(CExtendedSelection*) { NotBuilt("the chart XML of conditions"); }

std::string CKop::GetEmptyText(int role) const {
  switch (role ? role : GetRole()) {
    case kKopSupervision: return DefaultSupervisionText();
    case kKopInterlock: return DefaultInterlockText();
    case kKopTransition: return "CONDITION :=";
    case kKopPermanent: return "??.? (=)  := ";
    default: return {};
  }
}

BOOL CKop::SetConditionText(const std::string& text) {
  m_text = text.find(":=") == std::string::npos ? "CONDITION := " + text : text;
  return TRUE;
}

BOOL CKop::IsEmpty() const {
  size_t at = m_text.find(":=");
  if (at == std::string::npos) return TRUE;
  return m_text.find_first_not_of(" \t\r\n", at + 2) == std::string::npos ? TRUE : FALSE;
}

BOOL CKop::CheckSyntax(CCheckJob*) {
  if (IsEmpty()) return TRUE;
  NotBuilt("the check of a condition");
}

BOOL CKop::GetSearchText(int, std::string&, int) const { NotBuilt("the text search in conditions"); }
BOOL CKop::ReplaceSearchText(int, const std::string&) { NotBuilt("the text search in conditions"); }
void CKop::GetSearchEnd(int&, int&, int) const { NotBuilt("the text search in conditions"); }
void CKop::GetSearchPos(CSearchPos& pos) {
  int kind = kSearchPermanent;
  switch (GetRole()) {
    case kKopSupervision: kind = kSearchSupervision; break;
    case kKopInterlock: kind = kSearchInterlock; break;
    case kKopTransition: kind = kSearchTransCondition; break;
    default: break;
  }
  pos = {kind, this, m_owner, m_searchField, m_searchChar};
}
