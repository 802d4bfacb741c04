/*
 * Converts what the online display shows into read requests to the controller and writes the
 * answers into the chart's objects. Prepare sets an item's request or returns FALSE when there is
 * nothing to read; Evaluate then gets the new answer with the previous one and updates steps,
 * transitions, criteria or operand values. The items share state through CTqcpu: the ticks unit
 * decides whether the sequencer runs, the mode unit sets the permanent-processing switches, and
 * the lists set the online values and states of nodes. Step and criteria items read these, so
 * their result depends on the units evaluated before them. MakeStatusItem builds the items for
 * requests coming from the model.
 */
#include "online/status_items.h"

#include <algorithm>
#include <cstring>

#include "front/compiler_front.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/kop.h"
#include "model/operand_table.h"
#include "model/step.h"
#include "model/transition.h"
#include "online/op_converter.h"
#include "online/status_bytes.h"
#include "online/tq_cpu.h"

namespace {

// Counts are in the code's own unit: four bytes are asked for as count 4 with the byte code and as
// count 1 with the double-word code.
constexpr BYTE kCodeDbByte = 0x71, kCodeDbDword = 0x73;

using detail::ReadBE16;
using detail::ReadBE32;

bool Has(const CAnswerItem& item, size_t n) { return item.data && item.length >= n; }
// A missing or short answer on either side counts as different, so a first answer is not taken for
// an unchanged one.
bool SameData(const CAnswerItem& a, const CAnswerItem& b, size_t n) {
  return Has(a, n) && Has(b, n) && std::memcmp(a.data, b.data, n) == 0;
}

// Clamped, not wrapped: 70000 becomes 65535, where a bare cast would give 4464 and read an
// unrelated address.
WORD ToWord(int v) { return static_cast<WORD>(std::clamp(v, 0, 0xFFFF)); }

}  // namespace

// ---- sequencer units ----

BOOL CUnitStatusItem::Prepare(CTqcpu& cpu) {
  const CStatusOffsets& o = cpu.Offsets();
  const WORD db = cpu.DbNumber();
  switch (m_kind) {
    case kUnitActiveSteps:
      SetRequest(kCodeDbByte, static_cast<BYTE>(cpu.MaxSact2()), db, ToWord(o.activeSteps));
      return TRUE;
    case kUnitFaultySteps:
      SetRequest(kCodeDbByte, static_cast<BYTE>(cpu.MaxSact2()), db, ToWord(o.faultySteps));
      return TRUE;
    case kUnitValidTransitions:
      SetRequest(kCodeDbByte, static_cast<BYTE>(cpu.MaxTval2()), db, ToWord(o.validTransitions));
      return TRUE;
    case kUnitSwitchingTransitions:
      SetRequest(kCodeDbByte, static_cast<BYTE>(cpu.MaxTval2()), db, ToWord(o.trueTransitions));
      return TRUE;
    case kUnitTicks:
      SetRequest(kCodeDbByte, 4, db, ToWord(o.cycle));
      return TRUE;
    case kUnitMode:
      SetRequest(kCodeDbByte, 4, db, ToWord(o.mode));
      return TRUE;
    case kUnitFlags:
      SetRequest(kCodeDbByte, 2, db, ToWord(o.sqFlags));
      return TRUE;
    case kUnitDisplay:
      SetRequest(kCodeDbByte, 2, db, ToWord(o.display));
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CUnitStatusItem::GetItemKey(CTqcpu&, CItemKey& key) {
  key = Key(static_cast<BYTE>(m_kind));
  return TRUE;
}

void CUnitStatusItem::Evaluate(const CAnswerItem& item, const CAnswerItem& old, CTqcpu& cpu) {
  CSequencerStatus& seq = cpu.Sequencer();
  switch (m_kind) {
    case kUnitActiveSteps:
    case kUnitFaultySteps:
    case kUnitValidTransitions:
    case kUnitSwitchingTransitions:
      EvaluateList(item, old, cpu);
      return;
    case kUnitTicks:
      // The sequencer counts as running when the four bytes of this unit differ between two
      // answers: 00 00 10 00 followed by 00 00 10 05 means running, the same bytes again mean
      // stopped. The first answer has nothing to compare with and leaves the state alone.
      if (cpu.IsFirstAnswer() || !Has(item, 4)) return;
      seq.running = SameData(item, old, 4) ? FALSE : TRUE;
      seq.stopped = !seq.running;
      return;
    case kUnitMode: {
      if (!Has(item, 4)) return;
      seq.modeWord = tk::onl::SeqBitWord(item.data);
      const int mark = cpu.Trailer().formatMark;
      // Row 29 is T_PERM and row 28 IL_PERM. The masks are chosen by the block's format mark, so
      // the trailer has to be known by now.
      cpu.SetPermSwitches((seq.modeWord & CInstDB::ModeMask(29, mark)) != 0,
                          (seq.modeWord & CInstDB::ModeMask(28, mark)) != 0);
      return;
    }
    case kUnitFlags:
      // Low byte first, unlike the big-endian display value below: bytes 01 02 give 0x0201.
      if (Has(item, 2)) seq.flagWord = static_cast<WORD>(item.data[0] | item.data[1] << 8);
      return;
    case kUnitDisplay:
      if (Has(item, 2)) cpu.SetStatusRefresh(static_cast<int>(ReadBE16(item.data)));
      return;
    default:
      return;
  }
}

// A list: its first byte is 1 + the number of entries, the entries follow.
void CUnitStatusItem::EvaluateList(const CAnswerItem& item, const CAnswerItem& old, CTqcpu& cpu) {
  if (!Has(item, 1)) return;
  const bool steps = m_kind == kUnitActiveSteps || m_kind == kUnitFaultySteps;
  // The largest count byte accepted. With sCnt 10 the faulty list may start with 11, which stands
  // for ten entries.
  const int limit = m_kind == kUnitActiveSteps   ? cpu.MaxSact2() - 1
                    : m_kind == kUnitFaultySteps ? cpu.Trailer().sCnt + 1
                                                 : cpu.MaxTval2() - 1;
  const BYTE n = item.data[0];
  // A count byte beyond the limit or the answer's own length drops the whole answer, so the
  // display keeps its last state and no entry is read past the end. A count byte of 0 is taken as
  // an empty list, like 1.
  if (n > limit || n > item.length) return;
  const size_t count = n ? n - 1u : 0u;
  const bool oldValid = Has(old, 1) && old.data[0] >= 1 && old.data[0] <= old.length;
  if (oldValid && old.data[0] == n && std::memcmp(old.data + 1, item.data + 1, count) == 0 && !cpu.IsForced())
    return;
  const int highest = steps ? cpu.Trailer().sCnt : cpu.Trailer().tCnt;
  auto node = [&](BYTE entry) -> CNode* {
    if (entry == 0 || entry > highest) return nullptr;
    return steps ? cpu.StepAt(entry) : cpu.TransitionAt(entry);
  };
  if (oldValid) {
    // Old entries are reset before new ones are set, so a node in both lists ends up set. From 03
    // 01 02 to 03 02 04, node 1 is reset, node 2 is reset and set again, and node 4 is set.
    for (size_t i = 1; i < old.data[0]; ++i) {
      CNode* x = node(old.data[i]);
      if (!x) continue;
      x->SetStatusShown(TRUE);
      if (m_kind == kUnitActiveSteps) x->SetOnlineValue(0);
      // The state is inverted for faults: 1 is fault-free, 0 is faulty. CStepStatusItem::Evaluate
      // relies on this.
      if (m_kind == kUnitFaultySteps) x->SetOnlineState(1);
      if (m_kind == kUnitValidTransitions) x->SetOnlineState(0);
      if (m_kind == kUnitSwitchingTransitions) x->SetOnlineValue(0);
    }
  }
  std::vector<int> entries;
  for (size_t i = 1; i <= count; ++i) {
    entries.push_back(item.data[i]);
    CNode* x = node(item.data[i]);
    if (!x) continue;
    x->SetStatusShown(TRUE);
    if (m_kind == kUnitActiveSteps) {
      x->SetOnlineValue(1);
      if (cpu.TakeGoToFirstActiveStep()) cpu.Sequencer().stepToShow = x;
    }
    if (m_kind == kUnitFaultySteps) x->SetOnlineState(0);
    if (m_kind == kUnitValidTransitions) x->SetOnlineState(1);
    if (m_kind == kUnitSwitchingTransitions) x->SetOnlineValue(1);
  }
  if (m_kind == kUnitFaultySteps) cpu.SetFaultySteps(std::move(entries));
}

// ---- steps and transitions ----

int CNodeStatusItem::ResolveIndex(CTqcpu& cpu, int kind) {
  // The number is converted once and m_node then holds the index. Without the flag a second
  // Prepare would look up the index as a number: step number 10 at index 3 would next be sought as
  // number 3.
  if (!m_isIndex) {
    m_node = cpu.FindNodeIndex(m_node, kind);
    m_isIndex = TRUE;
  }
  return m_node;
}

namespace {

// The four flags of the step from its record's second byte; the step's
// status is shown.
void SetStepFlags(CTqcpu& cpu, int index, BYTE b1) {
  CStepOnline* s = cpu.StepOnline(index);
  if (!s) return;
  s->interlockFree = (b1 & 0x40) == 0;
  s->supervision = (b1 >> 7) & 1;
  // Permanent processing shows the interlock of an inactive step too. For b1 = 0x81 the step is
  // active, supervision is set and the interlock is free, as bit 0x40 is clear.
  s->interlockShown = (b1 & 1) || cpu.IlPerm();
  s->active = b1 & 1;
  cpu.StepAt(index)->SetStatusShown(TRUE);
}

// The step records' entry of a step index, with its size.
BOOL StepRecordRequest(CTqcpu& cpu, int index, BYTE count, BYTE reducedCount, WORD& start, BYTE& n) {
  // Full records take 32 bytes, reduced ones 8: with the records at 100, index 3 starts at 196 or
  // at 124. An index of 0 or less means no step and makes the caller's Prepare return FALSE.
  if (index <= 0) return FALSE;
  const int size = cpu.Reduced() ? 8 : 32;
  start = ToWord(cpu.Offsets().stepRecords + index * size);
  n = cpu.Reduced() ? reducedCount : count;
  return TRUE;
}

}  // namespace

BOOL CStepFlagsItem::Prepare(CTqcpu& cpu) {
  WORD start = 0;
  BYTE n = 0;
  if (!StepRecordRequest(cpu, ResolveIndex(cpu, 0), 2, 2, start, n)) return FALSE;
  SetRequest(kCodeDbByte, n, cpu.DbNumber(), start);
  return TRUE;
}

BOOL CStepFlagsItem::GetItemKey(CTqcpu&, CItemKey& key) {
  key = Key(kKeyStepFlags);
  return TRUE;
}

void CStepFlagsItem::Evaluate(const CAnswerItem& item, const CAnswerItem&, CTqcpu& cpu) {
  if (Index() > 0 && Has(item, 2)) SetStepFlags(cpu, Index(), item.data[1]);
}

BOOL CStepStatusItem::Prepare(CTqcpu& cpu) {
  WORD start = 0;
  BYTE n = 0;
  // The 24 bytes reach to the end of the supervision criteria at offset 20; the reduced 6 hold the
  // flags and one time at offset 2.
  if (!StepRecordRequest(cpu, ResolveIndex(cpu, 0), 24, 6, start, n)) return FALSE;
  SetRequest(kCodeDbByte, n, cpu.DbNumber(), start);
  return TRUE;
}

BOOL CStepStatusItem::GetItemKey(CTqcpu&, CItemKey& key) {
  key = Key(kKeyStep);
  return TRUE;
}

void CStepStatusItem::ShowStepTimes(CStep& step, DWORD t, DWORD u) {
  step.OnlineFields().timeT = t;
  step.OnlineFields().timeU = u;
  // The action table shows the times once the step has been active since
  // the display started; a step that never was shows none.
  CActList* list = step.GetActList();
  if (list && (step.GetOnlineValue() != 0 || t != 0 || u != 0)) list->SetOnlineState(1);
}

void CStepStatusItem::Evaluate(const CAnswerItem& item, const CAnswerItem& old, CTqcpu& cpu) {
  const int index = Index();
  auto* step = static_cast<CStep*>(cpu.StepAt(index));
  CSequencerStatus& seq = cpu.Sequencer();
  if (cpu.Reduced()) {
    if (!Has(item, 6) || (SameData(item, old, 6) && !cpu.IsForced())) return;
    if (!step) return;
    SetStepFlags(cpu, index, item.data[1]);
    ShowStepTimes(*step, ReadBE32(item.data + 2), 0);
    return;
  }
  if (!Has(item, 24)) return;
  // The running flag this evaluation saw last, per link.
  if (SameData(item, old, 24) && !cpu.IsForced() && seq.running == m_lastRunning) return;
  // The interlock and supervision display depends on the running flag, so a change of it leads to
  // an evaluation even when the 24 bytes are the same, as when the sequencer stops.
  m_lastRunning = seq.running;
  if (!step) return;
  SetStepFlags(cpu, index, item.data[1]);
  const LONG state = step->GetOnlineState();
  // True for an active step and also for an inactive one that the faulty list has marked with
  // state 0, so the criteria of a faulty step stay shown.
  const BOOL a = !(step->GetOnlineValue() == 0 && state == 1);
  ShowStepTimes(*step, ReadBE32(item.data + 4), ReadBE32(item.data + 8));
  if (CKop* il = step->GetInterlock()) {
    const BOOL on = seq.running && (a || cpu.IlPerm()) && !il->IsEmpty();
    il->SetOnlineState(seq.running ? on : 0);
    il->SetOnlineValue(seq.running ? 1 : 0);
    il->ShowStatusValues(tk::onl::SeqBitWord(item.data + 12));
  }
  if (CKop* sv = step->GetSupervision()) {
    sv->SetOnlineState(seq.running ? (a && !sv->IsEmpty()) : 0);
    sv->SetOnlineValue(seq.running ? 1 : 0);
    sv->ShowStatusValues(tk::onl::SeqBitWord(item.data + 20));
  }
}

BOOL CTransFlagsItem::Prepare(CTqcpu& cpu) {
  const int index = ResolveIndex(cpu, 1);
  if (index <= 0) return FALSE;
  SetRequest(kCodeDbByte, 1, cpu.DbNumber(),
             ToWord(cpu.Offsets().transitionRecords + index * (cpu.Reduced() ? 2 : 16)));
  return TRUE;
}

BOOL CTransFlagsItem::GetItemKey(CTqcpu& cpu, CItemKey& key) {
  key = Key(kKeyTransFlags);
  // The key is filled in either way, but the result is FALSE while T_PERM is off.
  return cpu.TPerm();
}

void CTransFlagsItem::Evaluate(const CAnswerItem& item, const CAnswerItem&, CTqcpu& cpu) {
  CNode* t = cpu.TransitionAt(Index());
  // Bit 0x02 counts when the transition is valid (state 1 from its list) or T_PERM is on; 0x02
  // with neither gives 0.
  if (t && Has(item, 1))
    t->SetOnlineValue((item.data[0] & 2) && (cpu.TPerm() || t->GetOnlineState()) ? 1 : 0);
}

BOOL CTransCriteriaItem::Prepare(CTqcpu& cpu) {
  const int index = ResolveIndex(cpu, 1);
  // The reduced record has just two bytes and no criteria. In the full one they start at offset 4:
  // records at 400 and index 2 give 436.
  if (index <= 0 || cpu.Reduced()) return FALSE;
  SetRequest(kCodeDbDword, 1, cpu.DbNumber(), ToWord(cpu.Offsets().transitionRecords + index * 16 + 4));
  return TRUE;
}

BOOL CTransCriteriaItem::GetItemKey(CTqcpu&, CItemKey& key) {
  key = Key(kKeyTransCriteria);
  return TRUE;
}

void CTransCriteriaItem::Evaluate(const CAnswerItem& item, const CAnswerItem&, CTqcpu& cpu) {
  CNode* t = cpu.TransitionAt(Index());
  if (!t || !t->IsTransition() || !Has(item, 4)) return;
  CKop* kop = static_cast<CTransition*>(t)->GetCondition();
  if (!kop) return;
  cpu.SetTransitionCriteria(Index(), tk::onl::SeqBitWord(item.data));
  const BOOL running = cpu.Sequencer().running;
  kop->SetOnlineState(running ? (t->GetOnlineState() || cpu.TPerm()) : 0);
  kop->SetOnlineValue(running ? 1 : 0);
  kop->ShowStatusValues(tk::onl::SeqBitWord(item.data));
}

BOOL CPermCriteriaItem::Prepare(CTqcpu& cpu) {
  // Offset 0 means the block has no such area. The index counts from 0 here, unlike step and
  // transition indexes, so index 2 lies 8 bytes in.
  const int area = m_before ? cpu.Offsets().critBefore : cpu.Offsets().critAfter;
  if (cpu.Reduced() || area == 0 || m_index < 0) return FALSE;
  SetRequest(kCodeDbDword, 1, cpu.DbNumber(), ToWord(area + m_index * 4));
  return TRUE;
}

BOOL CPermCriteriaItem::GetItemKey(CTqcpu&, CItemKey& key) {
  key = Key(kKeyPermCriteria);
  return TRUE;
}

void CPermCriteriaItem::Evaluate(const CAnswerItem& item, const CAnswerItem&, CTqcpu& cpu) {
  CBlock* block = cpu.GetBlock();
  auto* kop = block ? dynamic_cast<CKop*>(block->GetPermanentOp(m_index, m_before)) : nullptr;
  if (!kop || !Has(item, 4)) return;
  const BOOL running = cpu.Sequencer().running;
  kop->SetOnlineState(running);
  kop->SetOnlineValue(running);
  kop->ShowStatusValues(tk::onl::SeqBitWord(item.data));
}

// ---- operands ----

BOOL COperandStatusItem::Describe(CTqcpu& cpu, BOOL action, char* letter) {
  CCompiler* front = cpu.GetCompiler();
  EnsureStartAddress(front, cpu.GetOnlineInstanceDB());
  COperandDesc desc;
  if (!front || front->GetActOperandDesc(m_operand, desc) != 0) return FALSE;
  *letter = desc.area;
  // Cleared first, so that a timer or counter flag from an earlier Prepare does not survive into
  // BitState.
  m_read = COperandRead{};
  m_read.typeCode = desc.word;
  // 0 to 7 is a bit number, 9 asks for two bytes, 10 for four, other values for one. An action
  // reads one unit whatever the size.
  const int bitOrSize = desc.third;
  const bool bit = bitOrSize >= 0 && bitOrSize < 8;
  m_read.bit = bit ? bitOrSize : 0;
  const BYTE count = action ? 1 : bitOrSize == 9 ? 2 : bitOrSize == 10 ? 4 : 1;
  const WORD start = ToWord(desc.second);
  BYTE code = 0;
  WORD db = 0;
  switch (desc.area) {
    case 'E':
      code = 0x11;
      break;
    case 'A':
      code = 0x21;
      break;
    case 'M':
      code = 0x01;
      break;
    case 'G':
      code = kCodeDbByte;
      db = ToWord(desc.first);
      break;
    case 'I':
      code = kCodeDbByte;
      db = cpu.DbNumber();
      break;
    case 'T':
      m_read.timer = TRUE;
      SetRequest(0x54, count, 1, start);
      return TRUE;
    case 'Z':
      m_read.counter = TRUE;
      SetRequest(0x64, count, 1, start);
      return TRUE;
    case 'K':
      // A constant needs no reading, hence FALSE, but its value is kept for
      // CCondOperandItem::OnNotRequested.
      m_constant = TRUE;
      m_constantValue = static_cast<DWORD>(desc.outWord);
      return FALSE;
    default:
      return FALSE;
  }
  m_read.bitMode = action || bit;
  SetRequest(code, count, db, start);
  return TRUE;
}

BOOL COperandStatusItem::BitState(const CAnswerItem& item) const {
  if (!Has(item, 1)) return FALSE;
  const BYTE d0 = item.data[0];
  // The two top bits are combined by exclusive or: 0x80 and 0x40 give 1, 0x00 and 0xC0 give 0.
  if (m_read.timer) return ((d0 >> 7) ^ (d0 >> 6)) & 1;
  if (m_read.counter) return (d0 >> 7) & 1;
  return (d0 >> m_read.bit) & 1;
}

BOOL CActOperandItem::Prepare(CTqcpu& cpu) {
  char letter = '-';
  const BOOL built = Describe(cpu, TRUE, &letter);
  m_constant = FALSE;
  return built;
}

BOOL CActOperandItem::GetItemKey(CTqcpu&, CItemKey& key) {
  key = Key(kKeyActOperand);
  return TRUE;
}

void CActOperandItem::Evaluate(const CAnswerItem& item, const CAnswerItem&, CTqcpu&) {
  if (!m_action || !Has(item, 1)) return;
  m_action->SetOnlineState(1);
  if (m_read.timer || m_read.counter || m_read.bitMode) m_action->SetOnlineValue(BitState(item));
}

BOOL CCondOperandItem::Prepare(CTqcpu& cpu) {
  char letter = '-';
  // Cleared before Describe, which can only set it, and kept afterwards for OnNotRequested. The
  // action and value items clear it after the call instead, as they show no constants.
  m_constant = FALSE;
  return Describe(cpu, FALSE, &letter);
}

BOOL CCondOperandItem::GetItemKey(CTqcpu&, CItemKey& key) {
  key = Key(kKeyCondOperand);
  return TRUE;
}

void CCondOperandItem::SetValue(LONG value) {
  if (m_ofComparison)
    m_kop->SetStatusOperand(value, m_element, m_comparison, m_read.typeCode);
  else
    m_kop->SetStatusBit(value, m_element);
  m_refresh = TRUE;
}

void CCondOperandItem::Evaluate(const CAnswerItem& item, const CAnswerItem&, CTqcpu&) {
  if (!m_kop || !Has(item, 1)) return;
  if (m_ofComparison) {
    // The count sits second in the request. Values are widened unsigned: two bytes FF FE arrive as
    // 65534, and SetValue passes the type code along with them.
    const BYTE count = Request()[1];
    if (count == 4 && Has(item, 4))
      SetValue(static_cast<LONG>(ReadBE32(item.data)));
    else if (count == 2 && Has(item, 2))
      SetValue(static_cast<LONG>(ReadBE16(item.data)));
    else
      SetValue(item.data[0]);
    return;
  }
  SetValue(BitState(item));
}

void CCondOperandItem::OnNotRequested() {
  if (m_kop && m_constant) SetValue(static_cast<LONG>(m_constantValue));
}

CLObject* CCondOperandItem::GetObjectToRefresh() { return m_refresh ? m_kop : nullptr; }

COpValueItem::COpValueItem(COperand* entry, CLObject* owner)
    : COperandStatusItem(entry ? entry->GetAddress() : std::string()), m_entry(entry), m_owner(owner) {}

BOOL COpValueItem::Prepare(CTqcpu& cpu) {
  char letter = '-';
  const BOOL built = Describe(cpu, FALSE, &letter);
  m_constant = FALSE;
  return built;
}

BOOL COpValueItem::GetItemKey(CTqcpu&, CItemKey& key) {
  key = Key(kKeyOperandValue);
  return TRUE;
}

// Gives a dash for a short answer, or when no conversion fits its length and type code or the
// conversion fails. Type 5 with two bytes goes through IntText, with four bytes it gives a dash;
// type 9 is accepted in both lengths.
std::string COpValueItem::ValueText(const COperandRead& read, const CAnswerItem& item) {
  std::string text;
  if (!Has(item, 1)) return "-";
  const BYTE d0 = item.data[0];
  bool ok = false;
  if (read.timer || read.counter) {
    if (!Has(item, 2)) return "-";
    const COpConverter c(ReadBE16(item.data));
    ok = read.timer ? c.Y4TimeText(text) : c.CounterText(text);
  } else if (read.bitMode) {
    return (d0 >> read.bit) & 1 ? "1" : "0";
  } else if (item.length == 1) {
    const COpConverter c(d0);
    ok = read.typeCode == 2 ? c.ByteText(text) : read.typeCode == 3 && c.CharText(text);
  } else if (item.length == 2) {
    const COpConverter c(ReadBE16(item.data), read.typeCode == 12);
    switch (read.typeCode) {
      case 4:
        ok = c.WordText(text);
        break;
      case 5:
        ok = c.IntText(text);
        break;
      case 9:
        ok = c.DateText(text);
        break;
      case 12:
        ok = c.Y4TimeText(text);
        break;
      default:
        break;
    }
  } else if (item.length == 4) {
    const COpConverter c(ReadBE32(item.data));
    switch (read.typeCode) {
      case 6:
        ok = c.DwordText(text);
        break;
      case 7:
        ok = c.DintText(text);
        break;
      case 8:
        ok = c.RealText(text);
        break;
      case 9:
        ok = c.DateText(text);
        break;
      case 10:
        ok = c.TimeOfDayText(text);
        break;
      case 11:
        ok = c.TimeText(text);
        break;
      default:
        break;
    }
  }
  return ok ? text : "-";
}

void COpValueItem::Evaluate(const CAnswerItem& item, const CAnswerItem&, CTqcpu&) {
  if (!m_entry) return;
  const std::string text = ValueText(m_read, item);
  // Compared as text, so a change of bytes that reads the same neither writes the entry nor
  // notifies its table.
  m_changed = text != m_entry->GetValue();
  if (!m_changed) return;
  m_entry->SetValue(text);
  // The lists that show the value refresh (later, on their own thread).
  if (COperandTable* table = m_entry->GetTable()) table->Notify();
}

// ---- the model's requests ----

std::unique_ptr<CStatusItem> MakeStatusItem(std::unique_ptr<CStatusReq> req, int requestClass) {
  CStatusReq* r = req.get();
  switch (requestClass) {
    case kClassActOperand:
      // The class number picks the item and the cast confirms the request's type; a mismatch ends
      // in the null result at the bottom, which the caller has to expect.
      if (auto* a = dynamic_cast<CStatusReqActItem*>(r))
        return std::make_unique<CActOperandItem>(a->GetOperand(), a->GetItem());
      break;
    case kClassTransCriteria:
      if (auto* t = dynamic_cast<CStatusReqTKop*>(r))
        return std::make_unique<CTransCriteriaItem>(t->GetTransition(), FALSE);
      break;
    case kClassStep:
      // CNumberStatusReq serves three classes, so its type alone cannot tell the item. FALSE marks
      // the number as not yet an index, which ResolveIndex settles in the first Prepare.
      if (auto* s = dynamic_cast<CNumberStatusReq*>(r))
        return std::make_unique<CStepStatusItem>(s->GetNumber(), FALSE);
      break;
    case kClassPermCriteria:
      if (auto* p = dynamic_cast<CStatusReqPermCond*>(r))
        return std::make_unique<CPermCriteriaItem>(p->GetIndex(), p->IsAtBegin());
      break;
    case kClassTransFlags:
      if (auto* t = dynamic_cast<CNumberStatusReq*>(r))
        return std::make_unique<CTransFlagsItem>(t->GetNumber(), FALSE);
      break;
    case kClassStepFlags:
      if (auto* s = dynamic_cast<CNumberStatusReq*>(r))
        return std::make_unique<CStepFlagsItem>(s->GetNumber(), FALSE);
      break;
    case kClassCondOperand:
      if (auto* c = dynamic_cast<CStatusReqCondElem*>(r))
        return std::make_unique<CCondOperandItem>(c->GetKop(), c->GetElement(), c->GetAbsolute(),
                                                  c->IsComparisonOperand(), c->GetComparison());
      break;
    case kClassOperandValue:
      if (auto* v = dynamic_cast<CStatusReqOpValue*>(r))
        return std::make_unique<COpValueItem>(v->GetOperand(), v->GetOwner());
      break;
    default:
      break;
  }
  return nullptr;
}
