/*
 * Implements the nodes of the network: their links, their attributes and the COM properties that
 * expose them. Links are raw pointers without ownership, and the setters keep both ends in
 * agreement, so that whatever is below a node also names that node as above it. Down and right do
 * the work, while up and left delegate to them. Steps and transitions add stored values behind
 * small copy helpers, and jumps add a cross link to their other half, which their labels follow.
 */
#include "runtime/block/nodes.h"

#include <atomic>
#include <cstdio>

namespace qor {

namespace {

std::atomic<long>& LiveNodes() {
  // Allocated once and not freed, so a node destroyed late in program shutdown can still count
  // itself out. The counter is atomic because nodes may be made and released on different threads.
  static std::atomic<long>& live = *new std::atomic<long>(0);
  return live;
}

// A walk along one direction stops after this many nodes: a network
// never holds more (255 steps and transitions with their branch rows).
constexpr int kMaxWalk = 1 << 16;

// The caller owns the string and frees it with SysFreeString, as COM requires.
HRESULT CopyText(const std::string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = tk::com::Utf8ToBstr(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT PutLong(LONG value, LONG* out) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

HRESULT PutBool(bool value, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT Store16(uint16_t& field, LONG value) {
  // Keeps the low 16 bits: 65536 is stored as 0 and then reads as false, while -1 becomes 65535
  // and reads as true.
  field = static_cast<uint16_t>(value);
  return S_OK;
}

std::string Numbered(const char* prefix, LONG n) {
  char text[32];
  // The buffer has room for the longest case, "Trans" with a sign and ten digits. The cast matches
  // %ld on platforms where LONG is not a long.
  std::snprintf(text, sizeof text, "%s%ld", prefix, static_cast<long>(n));
  return text;
}

}  // namespace

CNodeBase::CNodeBase(LONG type, LONG id) : m_type(type), m_id(id) { ++LiveNodes(); }

CNodeBase::~CNodeBase() { --LiveNodes(); }

long CNodeBase::LiveCount() { return LiveNodes().load(); }

// Releases the old lower neighbour, then takes `node` away from whatever was above it. Null just
// detaches.
void CNodeBase::SetDown(CNodeBase* node) {
  if (m_down && m_down->m_up == this) m_down->m_up = nullptr;
  m_down = node;
  if (node) {
    // Example: S1 is above T1 and a branch node u takes T1 as its lower neighbour. S1's lower link
    // is cleared here; otherwise S1 and u would both lead to T1. The last test spares a former
    // neighbour that already points elsewhere.
    if (node->m_up && node->m_up != this && node->m_up->m_down == node) node->m_up->m_down = nullptr;
    node->m_up = this;
  }
}

void CNodeBase::SetUp(CNodeBase* node) {
  if (node) {
    // Delegating keeps the repair of both ends in one place.
    node->SetDown(this);
  } else {
    if (m_up && m_up->m_down == this) m_up->m_down = nullptr;
    m_up = nullptr;
  }
}

// Works along a row as SetDown does along a chain, with the same care for both old neighbours.
void CNodeBase::SetRight(CNodeBase* node) {
  if (m_right && m_right->m_left == this) m_right->m_left = nullptr;
  m_right = node;
  if (node) {
    if (node->m_left && node->m_left != this && node->m_left->m_right == node)
      node->m_left->m_right = nullptr;
    node->m_left = this;
  }
}

void CNodeBase::SetLeft(CNodeBase* node) {
  if (node) {
    node->SetRight(this);
  } else {
    if (m_left && m_left->m_right == this) m_left->m_right = nullptr;
    m_left = nullptr;
  }
}

// A node outside any row is its own leftmost node, so callers need no special case.
CNodeBase* CNodeBase::Leftmost() {
  CNodeBase* n = this;
  for (int i = 0; n->m_left && i < kMaxWalk; ++i) n = n->m_left;
  return n;
}

CNodeBase* CNodeBase::Rightmost() {
  CNodeBase* n = this;
  for (int i = 0; n->m_right && i < kMaxWalk; ++i) n = n->m_right;
  return n;
}

// Clears this side alone; neighbours would go on pointing here. It therefore suits taking down a
// whole network, where every node is cut, and not the removal of a single one.
void CNodeBase::Cut() { m_left = m_right = m_up = m_down = nullptr; }

template <class... I>
CNodeBase* CNodeObject<I...>::Last(CNodeBase* (CNodeBase::*next)() const) {
  // The member pointer chooses the direction, so one loop serves all four. Without a neighbour
  // that way the result is the node itself.
  CNodeBase* n = this;
  for (int i = 0; (n->*next)() && i < kMaxWalk; ++i) n = (n->*next)();
  return n;
}

// The template body is in this source file, so each interface needs its instantiation here; a new
// kind of node without one would fail to link.
template class CNodeObject<ITqStep>;
template class CNodeObject<ITqTransition>;
template class CNodeObject<ITqBranch>;
template class CNodeObject<ITqJump>;
template class CNodeObject<ITqChainEnd>;

// ---- steps ------------------------------------------------------------------

CTqStep::CTqStep(LONG id) : CNodeObject(tqStep, id), name(Numbered("Step", id)), number(id) {}

// Selection flags, names and numbers are not online data and stay.
void CTqStep::ResetOnline() { state = 0, interlock = interlockValid = supervision = supervisionValid = 0; }

HRESULT CTqStep::get_StepName(BSTR* pVal) { return CopyText(name, pVal); }
HRESULT CTqStep::get_StepNumber(LONG* pVal) { return PutLong(number, pVal); }
HRESULT CTqStep::get_Comment(BSTR* pVal) { return CopyText(comment, pVal); }
HRESULT CTqStep::get_LongName(BSTR* pVal) { return CopyText(longName, pVal); }
HRESULT CTqStep::get_InitialStep(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = static_cast<VARIANT_BOOL>(initial);
  return S_OK;
}
HRESULT CTqStep::get_StepContentsFlags(LONG* pVal) { return PutLong(contents, pVal); }
HRESULT CTqStep::get_StepStateFlags(LONG* pVal) { return PutLong(state, pVal); }
// Replaces all flags at once; the four setters below change one bit each and ignore their
// argument.
HRESULT CTqStep::put_StepStateFlags(LONG newVal) {
  state = newVal;
  return S_OK;
}
HRESULT CTqStep::put_StepStateActive(LONG) {
  state |= StateActive;
  return S_OK;
}
HRESULT CTqStep::put_StepStateNotActive(LONG) {
  state &= ~StateActive;
  return S_OK;
}
HRESULT CTqStep::put_StepStateFault(LONG) {
  state |= StateFault;
  return S_OK;
}
HRESULT CTqStep::put_StepStateNotFault(LONG) {
  state &= ~StateFault;
  return S_OK;
}
HRESULT CTqStep::get_StepSyncFlags(LONG* pVal) { return PutLong(sync, pVal); }
HRESULT CTqStep::put_StepSyncFlags(LONG newVal) {
  sync = newVal;
  return S_OK;
}
// Together with the NOT form this lets a client change some flags without reading the others
// first.
HRESULT CTqStep::put_StepSyncFlagOR(LONG newVal) {
  sync |= newVal;
  return S_OK;
}
HRESULT CTqStep::put_StepSyncFlagNOT(LONG newVal) {
  sync &= ~newVal;
  return S_OK;
}
HRESULT CTqStep::get_StepID(LONG* pVal) { return PutLong(Id(), pVal); }
HRESULT CTqStep::SetStatInterlock(LONG newVal) { return Store16(interlock, newVal); }
HRESULT CTqStep::SetInterlockValid(LONG newVal) { return Store16(interlockValid, newVal); }
HRESULT CTqStep::SetStatSupervision(LONG newVal) { return Store16(supervision, newVal); }
HRESULT CTqStep::SetSupervisionValid(LONG newVal) { return Store16(supervisionValid, newVal); }
HRESULT CTqStep::get_IsStatInterlockTrue(VARIANT_BOOL* pVal) { return PutBool(interlock != 0, pVal); }
HRESULT CTqStep::get_IsInterlockValid(VARIANT_BOOL* pVal) { return PutBool(interlockValid != 0, pVal); }
HRESULT CTqStep::get_IsStatSupervisionTrue(VARIANT_BOOL* pVal) { return PutBool(supervision != 0, pVal); }
HRESULT CTqStep::get_IsSupervisionValid(VARIANT_BOOL* pVal) { return PutBool(supervisionValid != 0, pVal); }

// ---- transitions --------------------------------------------------------------

CTqTransition::CTqTransition(LONG id)
    : CNodeObject(tqTransition, id), name(Numbered("Trans", id)), number(id) {}

HRESULT CTqTransition::get_TransitionNumber(LONG* pVal) { return PutLong(number, pVal); }
HRESULT CTqTransition::get_TransitionName(BSTR* pVal) { return CopyText(name, pVal); }
HRESULT CTqTransition::get_HasContent(VARIANT_BOOL* pVal) { return PutBool(hasContent, pVal); }
HRESULT CTqTransition::get_TransitionID(LONG* pVal) { return PutLong(Id(), pVal); }
// The truth of a condition and the validity of that value are stored separately, so setting one
// does not touch the other.
HRESULT CTqTransition::SetTransitionStateTrue(LONG newVal) { return Store16(stateTrue, newVal); }
HRESULT CTqTransition::get_IsTransitionStateTrue(VARIANT_BOOL* pVal) { return PutBool(stateTrue != 0, pVal); }
HRESULT CTqTransition::SetTransitionStateValid(LONG newVal) { return Store16(stateValid, newVal); }
HRESULT CTqTransition::get_IsTransitionStateValid(VARIANT_BOOL* pVal) { return PutBool(stateValid != 0, pVal); }

// ---- jumps ------------------------------------------------------------------------

HRESULT CTqJump::GetConnectedJump(ITqJump** ppJump) {
  if (!ppJump) return E_POINTER;
  *ppJump = nullptr;
  // The result was nulled first, so the caller does not find an old pointer there after a failure.
  if (!m_connected) return E_FAIL;
  // A successful QueryInterface adds a reference, which the caller has to release.
  return m_connected->QueryInterface(ITqJump::iid, reinterpret_cast<void**>(ppJump));
}

// A source is labelled with its target step and a destination with the transition it comes from.
// If the transition numbered 2 jumps to the step numbered 5, the source shows S5 and the
// destination T2.
HRESULT CTqJump::GetLabel(BSTR* pLabel) {
  if (!pLabel) return E_POINTER;
  *pLabel = nullptr;
  // Null is a valid empty BSTR, so a jump without a partner has an empty label and no error.
  if (!m_connected) return S_OK;
  CNodeBase* n = m_connected;
  std::string label;
  if (Type() == tqJumpSource) {
    // Starts at the other half and passes any destinations stacked between it and the step.
    for (int i = 0; n->Down() && n->Type() != tqStep && i < kMaxWalk; ++i) n = n->Down();
    if (n->Type() == tqStep) label = Numbered("S", static_cast<CTqStep*>(n)->number);
  } else {
    for (int i = 0; n->Up() && n->Type() != tqTransition && i < kMaxWalk; ++i) n = n->Up();
    if (n->Type() == tqTransition) label = Numbered("T", static_cast<CTqTransition*>(n)->number);
  }
  if (label.empty()) return S_OK;
  *pLabel = tk::com::Utf8ToBstr(label);
  return *pLabel ? S_OK : E_OUTOFMEMORY;
}

// The cross link is raw too and has to go with the others, since the other half may be released
// first. Afterwards the label is empty and GetConnectedJump gives E_FAIL.
void CTqJump::Cut() {
  CNodeBase::Cut();
  m_connected = nullptr;
}

}  // namespace qor
