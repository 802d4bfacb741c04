#include "model/act_list.h"

#include "model/check_job.h"
#include "model/model_doc.h"
#include "model/search_pos.h"
#include "model/step.h"
#include "model/visitor.h"

CStep* CActItem::GetOwnerStep() const { return m_list ? m_list->GetOwnerStep() : nullptr; }

CNode* CActItem::GetOwnerNode() { return GetOwnerStep(); }

void CActItem::GetLocation(CLocation& loc) const {
  if (m_list) m_list->GetLocation(loc);
  loc.sub = m_line;
}

void CActItem::Accept(CModelVisitor* visitor) {
  if (visitor) visitor->VisitActItem(this);
}

BOOL CActItem::CanPaste(int, int, int) const { NotBuilt("the paste check of actions"); }
std::unique_ptr<IGrObj> CActItem::CreateGrObj(int, int, CLayoutContext*) { NotBuilt("the action figures"); }
std::unique_ptr<ITqCommand> CActItem::CreateDeleteCmd(CModelDoc*, int) { NotBuilt("the delete command of actions"); }
int CActItem::AddStatusRequests(CStatusReqContext*) { NotBuilt("the status requests of actions"); }
BOOL CActItem::Check(CCheckJob*) { NotBuilt("the check of action lines"); }
CSyntaxOpd* CActItem::GetOperand(int) { NotBuilt("the operands of actions"); }
BOOL CActItem::GetOperandInfo(COperandInfo&, int) { NotBuilt("the operands of actions"); }
BOOL CActItem::GetSearchText(int, std::string&, int) const { NotBuilt("the text search in actions"); }
BOOL CActItem::ReplaceSearchText(int, const std::string&) { NotBuilt("the text search in actions"); }
void CActItem::GetSearchPos(CSearchPos&) { NotBuilt("the text search in actions"); }
void CActItem::GetSearchEnd(int&, int&, int) const { NotBuilt("the text search in actions"); }
BOOL CActItem::IsSearchPosValid() const { NotBuilt("the text search in actions"); }
std::string CActItem::GetXmlText(CExtendedSelection*) { NotBuilt("the chart XML of actions"); }
CCallParamString* CActItem::GetParam(int) { NotBuilt("the call actions"); }
int CActItem::GetParamCount() const { NotBuilt("the call actions"); }
int CActItem::FindParam(const std::string&, const std::string&) { NotBuilt("the call actions"); }
void CActItem::SetParamValue(const std::string&, int) { NotBuilt("the call actions"); }
BOOL CActItem::IsCall() const { NotBuilt("the call actions"); }
CCallString* CActItem::GetCallString() { NotBuilt("the call actions"); }
void CActItem::SetDisplayIndex(int) { NotBuilt("the call actions"); }

CNode* CActList::GetOwnerNode() { return m_step; }

void CActList::GetLocation(CLocation& loc) const {
  loc.number = m_step ? m_step->GetNumber() : -1;
  loc.kind = 400;
  loc.sub = -1;
  loc.last = 0;
}

BOOL CActList::CanPaste(int kind, int mode, int) const {
  if (IsLocked()) return FALSE;
  if (mode & 2)
    for (const auto& item : m_items)
      if (item->IsLocked()) return FALSE;
  return (mode & 3) != 0 && (kind == 6 || kind == 7) ? TRUE : FALSE;
}

void CActList::Accept(CModelVisitor* visitor) {
  if (visitor) visitor->VisitActList(this);
}

int CActList::AddStatusRequests(CStatusReqContext*) { NotBuilt("the status requests of actions"); }

std::string CActList::GetXmlText(CExtendedSelection* selection) {
  std::string text;
  for (const auto& item : m_items) text += item->GetXmlText(selection);
  return text;
}

BOOL CActList::GetSearchText(int field, std::string& text, int) const {
  if (field != 0 || !m_step) return FALSE;
  text = m_step->GetCommentHead();
  return TRUE;
}

BOOL CActList::ReplaceSearchText(int field, const std::string& text) {
  if (field != 0 || !m_step || text == m_step->GetCommentHead()) return FALSE;
  m_step->SetCommentHead(text);
  return TRUE;
}

void CActList::GetSearchPos(CSearchPos& pos) { pos = {kSearchAction, this, m_step, m_searchField, m_searchChar}; }

void CActList::GetSearchEnd(int& field, int& character, int) const {
  field = 0;
  character = m_step ? CountChars(m_step->GetCommentHead()) : 0;
}

CActItem* CActList::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

CActItem* CActList::InsertItem(int index, std::unique_ptr<CActItem> item) {
  if (!item) return nullptr;
  CActItem* raw = item.get();
  const size_t at = index >= 0 && index < GetCount() ? static_cast<size_t>(index) : m_items.size();
  m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  raw->m_list = this;
  for (size_t i = 0; i < m_items.size(); ++i) m_items[i]->m_line = static_cast<int>(i) + 1;
  return raw;
}

BOOL CActList::CheckSyntax(CCheckJob* job) {
  if (job) {
    CCompileMessageRecord& record = job->GetMessageRecord();
    record.locationClass = 400;
    record.locationObject = m_step;
  }
  BOOL ok = TRUE;
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (job) job->GetMessageRecord().locationWord = static_cast<int32_t>(i);
    if (!m_items[i]->Check(job)) ok = FALSE;
  }
  return ok;
}
