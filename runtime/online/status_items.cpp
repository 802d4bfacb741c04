/*
 * Builds the addresses a status request asks for and turns the answers into step, transition and
 * monitor state. The list owns the items, orders them and links those with equal addresses, so
 * that one of them can stand for the others. An answer enters through Dispatch, which evaluates
 * the item and hands the same entry down its chain. Evaluation compares the new entry with the old
 * one to leave unchanged nodes alone, unless the CPU's forceFull asks for a full pass.
 */
#include "runtime/online/status_items.h"

#include <algorithm>

#include "platform/com/com_ptr.h"
#include "runtime/online/tq_cpu.h"

namespace qor::online {

namespace {

// Shared by all items in the process. After 65535 the counter wraps to 0, which the constructor
// skips, so the next id is 1.
uint16_t g_lastItemId = 0;

// A step or transition list in an entry: its used length L (with itself)
// and its ids; null when the entry cannot hold what L claims.
struct CIdList {
  // The length byte counts itself: 03 05 07 means two ids, 5 and 7, and a lone 01 is a valid empty
  // list.
  uint8_t used = 0;
  const uint8_t* ids = nullptr;
  bool ok = false;
  size_t Count() const { return used > 0 ? used - 1u : 0u; }
};

CIdList ListOf(const CAnswerEntry& e) {
  CIdList l;
  if (!e.data || e.length == 0) return l;
  l.used = e.data[0];
  if (l.used == 0 || l.used > e.length) return l;
  l.ids = e.data + 1;
  l.ok = true;
  return l;
}

bool SameList(const CIdList& a, const CIdList& b) {
  // Order matters here: 1,2 and 2,1 differ. An unreadable list equals nothing, so a missing old
  // entry leads to a full update.
  return a.ok && b.ok && a.used == b.used && std::equal(a.ids, a.ids + a.Count(), b.ids);
}

template <class Node, class Get>
void ForEachId(const CIdList& list, int highest, ITqBlock* block, Get get, const auto& apply) {
  if (!list.ok || !block) return;
  for (size_t i = 0; i < list.Count(); ++i) {
    const int id = list.ids[i];
    // The ids come from the answer, so 0 and numbers beyond the layout are skipped, as are ids the
    // block cannot resolve; the rest of the list is still applied.
    if (id == 0 || id > highest) continue;
    tk::com::ComPtr<Node> node;
    if (SUCCEEDED((block->*get)(id, &node)) && node) apply(*node.Get(), id);
  }
}

void ForSteps(const CIdList& list, CTqcpu& cpu, const auto& apply) {
  ForEachId<ITqStep>(list, cpu.Layout().stepCount, cpu.Owner().Client(), &ITqBlock::GetStepByID, apply);
}
void ForTransitions(const CIdList& list, CTqcpu& cpu, const auto& apply) {
  ForEachId<ITqTransition>(list, cpu.Layout().transitionCount, cpu.Owner().Client(),
                           &ITqBlock::GetTransitionByID, apply);
}

}  // namespace

CStatusItem::CStatusItem() : id(++g_lastItemId) {
  if (id == 0) id = ++g_lastItemId;
}

void CStatusItem::SetAddress(uint8_t code, uint32_t count, uint16_t db, uint32_t offset) {
  // The casts cut off what does not fit, so a count of 300 would be stored as 44. The address may
  // therefore be used only while hasAddress is true.
  address = tk::onl::StatusItemAt(code, static_cast<uint8_t>(count), db, static_cast<uint16_t>(offset));
  // An area the 6-byte address cannot name is not requested.
  hasAddress = count <= 0xFF && offset <= 0xFFFF;
}

void CStatusItem::Dispatch(const CAnswerEntry& entry, const CAnswerEntry& old, const CItemKey& key,
                           CTqcpu& cpu, CStatusRequest& request) {
  // A suppressed item still passes the entry on, but evaluates it itself only when dispatchAlways
  // is set.
  if (!suppressed || dispatchAlways) Evaluate(entry, old, key, cpu, request);
  if (chained) chained->Dispatch(entry, old, key, cpu, request);
}

// ---- area items ---------------------------------------------------------------

bool CStatusReqUnit::BuildAddress(const CTqcpu& cpu) {
  const CLayout& l = cpu.Layout();
  const uint16_t db = cpu.DBNumber();
  const auto steps = static_cast<uint32_t>(l.StepListLength());
  const auto transitions = static_cast<uint32_t>(l.TransitionListLength());
  switch (unitKind) {
    case kUnitActiveSteps:
      SetAddress(0x71, steps, db, l.activeSteps);
      break;
    case kUnitFaultySteps:
      SetAddress(0x71, steps, db, l.faultySteps);
      break;
    case kUnitValidTransitions:
      SetAddress(0x71, transitions, db, l.validTransitions);
      break;
    case kUnitTrueTransitions:
      SetAddress(0x71, transitions, db, l.trueTransitions);
      break;
    case kUnitCycle:
      SetAddress(0x71, 4, db, l.cycleValue);
      break;
    case kUnitParameter:
      SetAddress(0x71, 4, db, l.parameterWord);
      break;
    case kUnitWord26:
      SetAddress(0x71, 2, db, l.positionWords + 26);
      break;
    case kUnitPosition:
      SetAddress(0x72, 2, db, l.positionWords);
      break;
    default:
      hasAddress = false;
  }
  return hasAddress;
}

// The kind goes first because Evaluate switches on key[0]; the item id follows, high byte first.
// kUnitWord26 can have an address but gets no key.
bool CStatusReqUnit::GetKey(CItemKey& key) const {
  switch (unitKind) {
    case kUnitActiveSteps:
    case kUnitFaultySteps:
    case kUnitValidTransitions:
    case kUnitTrueTransitions:
    case kUnitCycle:
    case kUnitParameter:
    case kUnitPosition:
      key = {static_cast<uint8_t>(unitKind), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
      return true;
    default:
      return false;
  }
}

void CStatusReqUnit::Evaluate(const CAnswerEntry& entry, const CAnswerEntry& old, const CItemKey& key,
                              CTqcpu& cpu, CStatusRequest& request) {
  const CLayout& l = cpu.Layout();
  CMonitorState& state = cpu.Owner().State();
  const CIdList now = ListOf(entry), before = ListOf(old);
  auto unchanged = [&] { return !cpu.forceFull && SameList(now, before); };
  switch (key[0]) {
    case kUnitActiveSteps: {
      if (!now.ok || now.used > l.StepListLength() - 1 || unchanged()) return;
      // Clearing must come before setting. With 1,2 before and 2,3 now, step 2 goes off and on
      // again and ends active; in the reverse order it would end inactive.
      ForSteps(before, cpu, [&](ITqStep& s, int) {
        s.put_StepStateNotActive(0);
        request.changed = true;
      });
      ForSteps(now, cpu, [](ITqStep& s, int) { s.put_StepStateActive(0); });
      request.changed = true;
      return;
    }
    case kUnitFaultySteps: {
      // At most one entry per step plus the length byte: with 10 steps, 11 is the largest length
      // accepted. A longer list is dropped whole and the old marks stay.
      if (!now.ok || now.used > l.stepCount + 1 || unchanged()) return;
      ForSteps(before, cpu, [&](ITqStep& s, int) {
        s.put_StepStateNotFault(0);
        request.changed = true;
      });
      std::vector<int> faulty;
      ForSteps(now, cpu, [&](ITqStep& s, int id) {
        s.put_StepStateFault(0);
        request.changed = true;
        faulty.push_back(id);
      });
      std::vector<int>& known = cpu.FaultSteps();
      auto missing = [](const std::vector<int>& a, const std::vector<int>& b) {
        return std::any_of(a.begin(), a.end(),
                           [&](int id) { return std::find(b.begin(), b.end(), id) == b.end(); });
      };
      // Compared as sets in both directions, so a mere change of order updates the steps above but
      // raises no event and no rebuild.
      if (missing(faulty, known) || missing(known, faulty)) {
        known.clear();
        // The event names just the first faulty step. When the last fault goes, the known list is
        // emptied without an event, yet the rebuild is still requested.
        if (!faulty.empty()) {
          if (ITqBlock* block = cpu.Owner().Client())
            block->put_MonitorEvent(MonitorEventPosStepByID, faulty[0], 0);
          known = faulty;
        }
        cpu.rebuildRequested = true;
      }
      return;
    }
    case kUnitValidTransitions:
    case kUnitTrueTransitions: {
      if (!now.ok || now.used > l.TransitionListLength() - 1 || unchanged()) return;
      const bool valid = key[0] == kUnitValidTransitions;
      auto set = [valid](ITqTransition& t, LONG v) {
        valid ? t.SetTransitionStateValid(v) : t.SetTransitionStateTrue(v);
      };
      ForTransitions(before, cpu, [&](ITqTransition& t, int) {
        set(t, 0);
        request.changed = true;
      });
      ForTransitions(now, cpu, [&](ITqTransition& t, int) {
        set(t, -1);
        request.changed = true;
      });
      return;
    }
    case kUnitCycle: {
      // The first answer has nothing to be compared with. After that, equal values in two answers
      // mean idle: 100 then 100 sets blockIdle, and 101 clears it. The request is marked as
      // changed only when that state flips.
      if (cpu.firstAnswer || entry.length < 4) return;
      const bool same = old.length >= 4 && std::equal(entry.data, entry.data + 4, old.data);
      if (same) {
        if (!state.blockIdle) request.changed = true;
        state.blockIdle = true;
        state.cycleChanged = false;
      } else {
        if (state.blockIdle) request.changed = true;
        state.blockIdle = false;
        state.cycleChanged = true;
      }
      return;
    }
    case kUnitParameter: {
      if (entry.length < 4) return;
      state.parameterWord = tk::onl::SeqBitWord(entry.data);
      const bool b29 = (state.parameterWord & l.ParameterMask(kParamSync)) != 0;
      const bool b28 = (state.parameterWord & l.ParameterMask(kParamFlag28)) != 0;
      // The word is stored from each answer, but a rebuild is requested only when one of these two
      // bits flips. bit28 also feeds the interlock validity in the step flags.
      if (b29 != cpu.bit29 || b28 != cpu.bit28) cpu.rebuildRequested = true;
      cpu.bit29 = b29;
      cpu.bit28 = b28;
      return;
    }
    case kUnitPosition:
      if (entry.length >= 2) cpu.Owner().SetPositionNumber(BigEndian16(entry.data));
      return;
    default:
      return;
  }
}

// ---- step flags -----------------------------------------------------------------

bool CStatusStepFlags::BuildAddress(const CTqcpu& cpu) {
  hasAddress = false;
  const CLayout& l = cpu.Layout();
  if (stepId <= 0 || stepId > l.stepCount) return false;
  // Step ids start at 1 and are not reduced by one: with 20-byte records, step 3 lies 60 bytes
  // after stepRecords.
  const uint32_t offset = l.stepRecords + static_cast<uint32_t>(stepId) * l.StepRecordSize();
  if (!l.Inside(offset, 2)) return false;
  SetAddress(0x71, 2, cpu.DBNumber(), offset);
  return hasAddress;
}

bool CStatusStepFlags::GetKey(CItemKey& key) const {
  key = {kKeyStepFlags, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
  return true;
}

void CStatusStepFlags::Evaluate(const CAnswerEntry& entry, const CAnswerEntry& old, const CItemKey&,
                                CTqcpu& cpu, CStatusRequest& request) {
  if (entry.length < 2) return;
  // Only the second byte counts; a difference in the first one alone changes nothing.
  const uint8_t flags = entry.data[1];
  if (old.length >= 2 && old.data[1] == flags && !cpu.forceFull) return;
  request.changed = true;
  ITqBlock* block = cpu.Owner().Client();
  tk::com::ComPtr<ITqStep> step;
  if (!block || FAILED(block->GetStepByID(stepId, &step)) || !step) return;
  // Bit 0x40 is inverted while 0x80 is not. Flags 0x81 give interlock 1 and supervision 1, both
  // valid; 0x40 gives 0 for both, with supervision not valid.
  step->SetStatInterlock((flags & 0x40) ? 0 : 1);
  step->SetInterlockValid((flags & 0x01) || cpu.bit28 ? 1 : 0);
  step->SetStatSupervision((flags & 0x80) ? 1 : 0);
  step->SetSupervisionValid((flags & 0x01) ? 1 : 0);
}

// ---- the list -------------------------------------------------------------------

void CStatusReqList::Add(std::unique_ptr<CStatusItem> item, uint8_t itemClass, uint8_t group, uint32_t flag) {
  item->itemClass = itemClass;
  item->group = group;
  item->flag = flag;
  // The map holds a plain pointer to an object m_items owns. Sort moves the owning pointers, not
  // the objects, so these entries stay good.
  m_byId[item->id] = item.get();
  m_items.push_back(std::move(item));
}

CStatusItem* CStatusReqList::Find(uint16_t id) const {
  auto it = m_byId.find(id);
  return it == m_byId.end() ? nullptr : it->second;
}

void CStatusReqList::Clear() {
  m_byId.clear();
  m_items.clear();
}

namespace {

bool Precedes(const CStatusItem& a, const CStatusItem& b) {
  // Higher groups come first, then smaller counts, then lower offsets. The block number decides
  // last, and not when a has class 2, 8 or 9.
  if (b.group != a.group) return b.group < a.group;
  if (a.Count() != b.Count()) return a.Count() < b.Count();
  if (a.Offset() != b.Offset()) return a.Offset() < b.Offset();
  const bool byDb = a.itemClass != 2 && a.itemClass != 8 && a.itemClass != 9;
  return byDb && a.Db() < b.Db();
}

}  // namespace

void CStatusReqList::Sort() {
  std::vector<std::unique_ptr<CStatusItem>> sorted;
  for (auto& item : m_items) {
    // Inserting before the first item it precedes keeps equal items in the order they were added.
    auto at = std::find_if(sorted.begin(), sorted.end(), [&](const auto& s) { return Precedes(*item, *s); });
    sorted.insert(at, std::move(item));
  }
  m_items = std::move(sorted);
}

void CStatusReqList::LinkDuplicates() {
  // Old links are dropped first, so the function can run again after items were added or sorted.
  for (auto& item : m_items) item->suppressed = false, item->chained = nullptr;
  for (size_t i = 0; i < m_items.size(); ++i) {
    CStatusItem& a = *m_items[i];
    for (size_t j = i + 1; j < m_items.size(); ++j) {
      CStatusItem& b = *m_items[j];
      // The search stops at the first match, so three equal items form a chain a, b, c instead of
      // two links from a. A match of class kClassUnit ends the search too, but stays unlinked and
      // unsuppressed.
      if (b.address == a.address && b.group == a.group && !a.noChaining) {
        if (b.itemClass != kClassUnit) {
          a.chained = &b;
          b.suppressed = true;
          b.flag = 0;
        }
        break;
      }
      // This also hits items suppressed in an earlier round if another item lies between the equal
      // ones. Sort should therefore run first, as it brings equal addresses together.
      b.flag = 1;
    }
  }
}

}  // namespace qor::online
