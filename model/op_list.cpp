/*
 * Keeps an ordered list of model objects that it owns through unique pointers, and guards it
 * against holding the same object twice. Entries are told apart by address through Find, which
 * adding, inserting, moving over from another list and the selection check rely on. The methods
 * that alter the list also note a change of the model structure. Figures and operand tables are
 * not made here but asked for through the document and its block.
 */
#include "model/op_list.h"

#include <algorithm>
#include <string>

#include "model/block.h"
#include "model/model_doc.h"
#include "model/operand_table.h"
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

// A list at the end uses the block's post table, one at the begin the pre table. Without a block
// or a table nothing happens.
void COpList::UpdateOperandTable() {
  CModelDoc* doc = GetDocument();
  CBlock* block = GetBlock();
  if (!block) return;
  COperandTable* table = m_atEnd ? block->GetPostOperandTable(doc) : block->GetPreOperandTable(doc);
  if (table) table->Notify();
}

void COpList::GetSearchPos(CSearchPos& pos) { pos = {kSearchPermanent, this, nullptr, 0, 0}; }

std::unique_ptr<IGrObj> COpList::CreateGrObj(int x, int y, CLayoutContext* ctx) {
  return FiguresOf(GetDocument()).CreateOpListFigure(this, x, y, ctx);
}
std::unique_ptr<IGrObj> COpList::CreateGrListWithParent(IGrObj* parent, int x, int y, CLayoutContext* ctx) {
  return FiguresOf(GetDocument()).CreateOpListFigureUnder(this, parent, x, y, ctx);
}
// The window must point to a CWnd, as the cast from void is unchecked.
std::unique_ptr<IGrObj> COpList::CreateGrListItem(void* window, int x, int y, CLayoutContext* ctx) {
  return FiguresOf(GetDocument()).CreateOpListItem(this, x, y, ctx, static_cast<CWnd*>(window));
}

CBlock* COpList::GetBlock() const {
  CModelDoc* doc = GetDocument();
  return doc ? doc->GetBlock() : nullptr;
}

CLObject* COpList::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? m_entries[static_cast<size_t>(index)].get() : nullptr;
}

int COpList::Add(std::unique_ptr<CLObject> entry) {
  int index = -1;
  if (!entry) return -1;
  if (Find(entry.get(), index)) {
    (void)entry.release();  // the list's own pointer keeps the object
    return -1;
  }
  m_entries.push_back(std::move(entry));
  NoteModelStructureChange();
  return GetCount() - 1;
}

void COpList::InsertAt(int index, std::unique_ptr<CLObject> entry) {
  int found = -1;
  if (!entry) return;
  if (Find(entry.get(), found)) {
    (void)entry.release();  // the list's own pointer keeps the object
    return;
  }
  // An index of -5 becomes 0, and one beyond the count appends, so the iterator below stays within
  // the vector.
  index = std::clamp(index, 0, GetCount());
  m_entries.insert(m_entries.begin() + index, std::move(entry));
  NoteModelStructureChange();
}

std::unique_ptr<CLObject> COpList::RemoveAt(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  // The pointer is moved out before the erase, which would otherwise delete the object with its
  // slot.
  std::unique_ptr<CLObject> entry = std::move(m_entries[static_cast<size_t>(index)]);
  m_entries.erase(m_entries.begin() + index);
  NoteModelStructureChange();
  return entry;
}

// Leaves the index untouched when the entry is not found, so callers set it beforehand.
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

std::vector<std::unique_ptr<CLObject>> COpList::RemoveAll() {
  std::vector<std::unique_ptr<CLObject>> out;
  out.swap(m_entries);
  NoteModelStructureChange();
  return out;
}

void COpList::DeleteAll() {
  NoteModelStructureChange();
  m_entries.clear();
}

// Moving empties the pointers in the other list, so its vector is then replaced by the entries it
// keeps. New entries go behind those already here, in their old order; nothing of this list is
// removed, and the entries' document is not changed.
void COpList::CopyFrom(COpList& other) {
  if (&other == this) return;
  m_atEnd = other.m_atEnd;
  std::vector<std::unique_ptr<CLObject>> kept;
  for (auto& entry : other.m_entries) {
    int index = -1;
    if (Find(entry.get(), index)) {
      kept.push_back(std::move(entry));
    } else {
      m_entries.push_back(std::move(entry));
    }
  }
  other.m_entries.swap(kept);
  NoteModelStructureChange();
}

// Counts outward from the first selected object, up and then down, and compares with the number of
// distinct objects. In a list A, B, C, D, selecting C, B, C gives a set of two: C counts going up,
// B going down, so the answer is TRUE. A and C fail, as B breaks the run after one. An object from
// outside the list also makes it FALSE.
BOOL COpList::IsContiguousSelection(const std::vector<CLObject*>& selected) const {
  // The selected objects as a set in selection order.
  std::vector<const CLObject*> set;
  for (const CLObject* o : selected)
    if (o && std::find(set.begin(), set.end(), o) == set.end()) set.push_back(o);
  if (set.empty()) return FALSE;
  int start = -1;
  if (!Find(set.front(), start)) return FALSE;
  auto inSet = [&](int i) { return std::find(set.begin(), set.end(), GetAt(i)) != set.end(); };
  const int wanted = static_cast<int>(set.size());
  int count = 0;
  for (int i = start; i < GetCount() && count < wanted && inSet(i); ++i) ++count;
  for (int i = start - 1; i >= 0 && count < wanted && inSet(i); --i) ++count;
  return count == wanted ? TRUE : FALSE;
}
