#include "model/op_list.h"

#include <string>

#include "model/model_doc.h"
#include "model/search_pos.h"
#include "model/visitor.h"

void COpList::GetLocation(CLocation& loc) const {
  loc.kind = m_atEnd ? 900 : 800;
  loc.number = -1;
}

BOOL COpList::CanPaste(int kind, int mode, int) const {
  return (mode & 3) != 0 && AcceptsPasteType(kind) ? TRUE : FALSE;
}

void COpList::Accept(CModelVisitor* visitor) {
  if (visitor) visitor->VisitOpList(this);
}

void COpList::UpdateOperandTable() { NotBuilt("the operand tables"); }

void COpList::GetSearchPos(CSearchPos& pos) { pos = {kSearchPermanent, this, nullptr, 0, 0}; }

std::unique_ptr<IGrObj> COpList::CreateGrObj(int, int, CLayoutContext*) {
  NotBuilt("the permanent list figures");
}

CLObject* COpList::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? m_entries[static_cast<size_t>(index)].get() : nullptr;
}

int COpList::Add(std::unique_ptr<CLObject> entry) {
  if (!entry) return -1;
  m_entries.push_back(std::move(entry));
  return GetCount() - 1;
}

BOOL COpList::Find(const CLObject* entry, int& index) const {
  if (!entry) return FALSE;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (m_entries[i].get() == entry) {
      index = static_cast<int>(i);
      return TRUE;
    }
  }
  return FALSE;
}
