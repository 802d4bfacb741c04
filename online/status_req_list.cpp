/*
 * Keeps the status items in a list and an id map and decides which of them really ask the
 * controller. Items are added first, then prepared, which builds their addresses, then sorted by
 * them, then folded, because the folding compares addresses and links forward in list order. An
 * answer goes back through FindById to one item, whose Dispatch passes it along the links to its
 * duplicates.
 */
#include "online/status_req_list.h"

#include "online/status_items.h"

namespace {

// Program-wide: every item gets the next id; 0 only after a wrap.
WORD g_nextItemId = 0;

bool IsOperandClass(int c) {
  return c == kClassActOperand || c == kClassCondOperand || c == kClassOperandValue;
}
WORD Start(const CRequestItem& r) { return static_cast<WORD>(r[4] << 8 | r[5]); }
WORD DbOf(const CRequestItem& r) { return static_cast<WORD>(r[2] << 8 | r[3]); }

}  // namespace

CStatusItem::CStatusItem() : m_id(++g_nextItemId) {}

void CStatusItem::SetRequest(BYTE code, BYTE count, WORD db, WORD start) {
  m_request = tk::onl::StatusItemAt(code, count, db, start);
}

void CStatusItem::Dispatch(const CAnswerItem& item, const CAnswerItem& old, CTqcpu& cpu) {
  // The forward chain is finite: MarkDuplicates links each item forward to
  // a later one only. It ends where the list was cleared meanwhile.
  for (CStatusItem* p = this; p && !p->m_retired; p = p->m_forward)
    if (!p->m_duplicate || p->m_evaluateAsDuplicate) p->Evaluate(item, old, cpu);
}

bool CStatusItem::SameAddress(const CStatusItem& o) const {
  return m_request == o.m_request && m_groupByte == o.m_groupByte;
}

// A higher group byte comes first, then a lower size code, then a lower start. Two operand items
// with equal starts are ordered by bit number, other pairs by DB number.
bool CStatusItem::SortsBefore(const CStatusItem& o) const {
  if (m_groupByte != o.m_groupByte) return m_groupByte > o.m_groupByte;
  if (m_request[1] != o.m_request[1]) return m_request[1] < o.m_request[1];
  if (Start(m_request) != Start(o.m_request)) return Start(m_request) < Start(o.m_request);
  if (IsOperandClass(m_class) && IsOperandClass(o.m_class)) return BitNumber() < o.BitNumber();
  return DbOf(m_request) < DbOf(o.m_request);
}

BOOL CStatusReqList::Add(std::unique_ptr<CStatusReq> req, int kind, BYTE addrByte, WORD addrWord) {
  std::unique_ptr<CStatusItem> item = MakeStatusItem(std::move(req), kind);
  if (!item) return FALSE;
  AddItem(std::move(item), kind, addrByte, addrWord);
  return TRUE;
}

CStatusItem* CStatusReqList::AddItem(std::unique_ptr<CStatusItem> item, int requestClass, BYTE groupByte,
                                     DWORD groupValue) {
  item->m_class = requestClass;
  item->m_groupByte = groupByte;
  item->m_groupValue = groupValue;
  CStatusItem* p = item.get();
  m_ids[p->Id()] = p;
  m_items.push_back(std::move(item));
  return p;
}

void CStatusReqList::PrepareAll(CTqcpu& cpu) {
  for (auto& item : m_items) item->m_prepared = item->Prepare(cpu);
}

// Insertion sort that walks past each item the new one does not sort before, so equal items keep
// the order they were added in.
void CStatusReqList::Sort() {
  std::list<std::unique_ptr<CStatusItem>> sorted;
  while (!m_items.empty()) {
    std::unique_ptr<CStatusItem> item = std::move(m_items.front());
    m_items.pop_front();
    auto at = sorted.begin();
    while (at != sorted.end() && !item->SortsBefore(**at)) ++at;
    sorted.insert(at, std::move(item));
  }
  m_items = std::move(sorted);
}

void CStatusReqList::MarkDuplicates() {
  for (auto& item : m_items) {
    item->m_duplicate = FALSE;
    item->m_forward = nullptr;
  }
  for (auto p = m_items.begin(); p != m_items.end(); ++p) {
    for (auto q = std::next(p); q != m_items.end(); ++q) {
      CStatusItem& a = **p;
      CStatusItem& b = **q;
      if (a.SameAddress(b) && !a.m_constant) {
        // A unit item keeps its own request even at a shared address, and the search goes on
        // behind it.
        if (b.m_class == kClassUnit) {
          b.m_duplicate = FALSE;
          b.m_groupValue = 1;
          continue;
        }
        // The first match ends the search, so three items A, B and C at one address become A to B
        // and B to C: A asks, and its answer reaches C through B.
        b.m_duplicate = TRUE;
        b.m_groupValue = 0;
        a.m_forward = &b;
        break;
      }
      b.m_groupValue = 1;
    }
  }
}

CStatusItem* CStatusReqList::FindById(WORD id) const {
  auto it = m_ids.find(id);
  return it == m_ids.end() ? nullptr : it->second;
}

void CStatusReqList::Unlink(CStatusItem& item, CStatusItem& duplicate) {
  item.m_forward = nullptr;
  duplicate.m_duplicate = FALSE;
  duplicate.m_groupValue = 1;
}

void CStatusReqList::Clear() {
  m_items.clear();
  m_ids.clear();
}

// Splicing moves the list nodes without destroying the items, so pointers a walk still holds stay
// valid while the flag stops their Dispatch.
void CStatusReqList::Retire() {
  for (auto& item : m_items) item->m_retired = true;
  m_retired.splice(m_retired.end(), m_items);
  m_ids.clear();
}
