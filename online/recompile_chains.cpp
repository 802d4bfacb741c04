/*
 * Rebuilds the node graph of the sequence chains from the byte tables in m_run.tables, which name
 * the neighbours of steps and transitions by number. BuildChains checks the tables, walks down
 * from each step without a preceding transition and lets Advance choose what follows a node.
 * Branches opened on the way wait in m_pending; joins whose key node does not exist yet wait in
 * m_deferred. ConnectDeferredJoins therefore has to run after BuildChains. InsertJumpDestinations
 * then puts nodes above the jump targets, and MakeChainObjects comes after it because it climbs to
 * the top of each chain.
 */
#include "online/recompile_chains.h"

#include <memory>
#include <type_traits>

#include "model/block.h"
#include "model/node.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/transition.h"

namespace {

constexpr int kMaxRing = 255;

// Diagnostic codes of the rebuild (0x4xxxx).
constexpr DWORD kCodeTableSize = 0x40001;
constexpr DWORD kCodeTableValue = 0x40002;
constexpr DWORD kCodeChainCount = 0x40003;
constexpr DWORD kCodeNoNodes = 0x40004;
constexpr DWORD kCodeCapacity = 0x40005;
constexpr DWORD kCodeTwice = 0x40006;
constexpr DWORD kCodeRing = 0x40007;
constexpr DWORD kCodeStepCase = 0x40010;
constexpr DWORD kCodeTransitionCase = 0x40011;
constexpr DWORD kCodeSimEndCase = 0x40012;
constexpr DWORD kCodeAltEndCase = 0x40013;
constexpr DWORD kCodeJoin = 0x40014;
constexpr DWORD kCodeDeferred = 0x40015;
constexpr DWORD kCodeEndKind = 0x40016;
constexpr DWORD kCodeJumpTarget = 0x40017;
constexpr DWORD kCodeWalk = 0x40018;
constexpr DWORD kCodeChainHead = 0x40019;

// A position outside the table gives -1, so nested lookups such as At(tb.pstt, At(tb.ntts, i))
// need only one range test on the final result.
int At(const RecoByteTable& t, int i) { return i >= 0 && static_cast<size_t>(i) < t.size() ? t[i] : -1; }

}  // namespace

int CRecompileChains::IndexOf(const CNode* node) const {
  auto it = m_index.find(node);
  return it == m_index.end() ? -1 : it->second;
}

// Nodes are numbered from 1, so a table has one entry more than its nodes. An entry of 0 passes
// the value checks and stands for no neighbour.
DWORD CRecompileChains::CheckTables() const {
  const RecoTables& t = m_run.tables;
  const size_t tn = static_cast<size_t>(t.tCount) + 1, sn = static_cast<size_t>(t.sCount) + 1;
  for (const RecoByteTable* table : {&t.lstt, &t.ataj, &t.atab, &t.pstt, &t.nstt})
    if (table->size() != tn) return kCodeTableSize;
  for (const RecoByteTable* table : {&t.assj, &t.assb, &t.ptts, &t.ntts})
    if (table->size() != sn) return kCodeTableSize;
  // Every entry of a node names a node of the table it points into.
  for (const RecoByteTable* table : {&t.nstt, &t.pstt, &t.lstt, &t.assb, &t.assj})
    for (size_t i = 1; i < table->size(); ++i)
      if ((*table)[i] > t.sCount) return kCodeTableValue;
  for (const RecoByteTable* table : {&t.ntts, &t.ptts, &t.atab, &t.ataj})
    for (size_t i = 1; i < table->size(); ++i)
      if ((*table)[i] > t.tCount) return kCodeTableValue;
  // Advance looks up assb[nstt[t]] even when nstt[t] is 0, and its chain end case relies on
  // getting 0 back.
  if (t.assb[0] != 0) return kCodeTableValue;
  return 0;
}

DWORD CRecompileChains::BuildChains() {
  const RecoTables& t = m_run.tables;
  if (const DWORD rc = CheckTables()) return rc;
  // These counts predict how many nodes the walk will create. A ring entry that names its own
  // index is a node without partners and needs no branch node.
  size_t a = 0, j = 0, e = 0, sj = 0, sb = 0, h = 0;
  for (int i = 1; i <= t.tCount; ++i) {
    a += t.atab[i] != i;
    j += t.ataj[i] != i;
    e += t.lstt[i] != 0 || t.nstt[i] == 0;
  }
  for (int s = 1; s <= t.sCount; ++s) {
    sj += t.assj[s] != s;
    // A step without a preceding transition is a chain head, so it is not counted as a member of
    // an opening row.
    sb += t.assb[s] != s && t.ptts[s] != 0;
    h += t.ptts[s] == 0;
  }
  if (h != t.sqCount) return kCodeChainCount;
  // An end counts twice: once for the jump or chain end, once for the jump destination added
  // later. Two steps and two transitions in sequence with a jump back give 2 * 1 + 2 + 2 = 6
  // nodes.
  m_allCapacity = static_cast<uint16_t>(j + 2 * e + t.sCount + t.tCount + a + sj + sb);
  if (m_allCapacity == 0) return kCodeNoNodes;
  m_headCapacity = h;
  m_endCapacity = e;
  m_pendingCapacity = a + sb + 10;
  m_deferredCapacity = j + sj + 10;
  m_all.reserve(m_allCapacity);
  m_run.reco.m_stepNodes.assign(static_cast<size_t>(t.sCount) + 1, nullptr);
  m_run.reco.m_transitionNodes.assign(static_cast<size_t>(t.tCount) + 1, nullptr);

  // The counts of heads and chains were found equal above, so each head step starts exactly one
  // chain.
  for (int s = 1; s <= t.sCount && m_chain < t.sqCount; ++s) {
    if (t.ptts[s] != 0) continue;
    if (m_run.reco.m_stepNodes[s]) return kCodeTwice;
    CNode* step = nullptr;
    if (const DWORD rc = NewStep(nullptr, s, step)) return rc;
    m_heads.push_back(step);
    if (const DWORD rc = WalkChain(step)) return rc;
    // Every branch opened on the way, first pending first, until none is left.
    for (size_t guard = 0; guard <= m_pendingCapacity; ++guard) {
      size_t k = 0;
      while (k < m_pending.size() && !m_pending[k]) ++k;
      if (k == m_pending.size()) break;
      CNode* from = m_pending[k];
      // The slot is emptied rather than erased, and before the walk, because the walk may append
      // further branches. m_pending therefore keeps growing over all chains, and its capacity
      // limits the branches ever opened.
      m_pending[k] = nullptr;
      if (const DWORD rc = WalkChain(from)) return rc;
    }
    ++m_chain;
  }
  return 0;
}

// The index is the number under which later lookups find the node's table entries. Jumps, chain
// ends and jump destinations carry the number of their transition.
DWORD CRecompileChains::Add(CNode* node, int index) {
  if (m_all.size() >= m_allCapacity) return kCodeCapacity;
  m_all.push_back(node);
  m_index[node] = index;
  return 0;
}

// The checks come before Create, so a failure leaves no unregistered node behind. An occupied
// table slot means that the tables reach the same step by two ways; above is null for a chain
// head.
DWORD CRecompileChains::NewStep(CNode* above, int s, CNode*& made) {
  auto& table = m_run.reco.m_stepNodes;
  if (s < 1 || static_cast<size_t>(s) >= table.size()) return kCodeTableValue;
  if (table[s]) return kCodeTwice;
  if (m_all.size() >= m_allCapacity) return kCodeCapacity;
  CStep* step = m_run.block.Create<CStep>(m_run.doc, nullptr, above, s, FALSE, TRUE);
  if (above) above->m_succ = step;
  table[s] = step;
  step->SetNumber(s, FALSE);
  made = step;
  return Add(step, s);
}

DWORD CRecompileChains::NewTransition(CNode* above, int t, CNode*& made) {
  auto& table = m_run.reco.m_transitionNodes;
  if (t < 1 || static_cast<size_t>(t) >= table.size()) return kCodeTableValue;
  if (table[t]) return kCodeTwice;
  if (m_all.size() >= m_allCapacity) return kCodeCapacity;
  CTransition* transition = m_run.block.Create<CTransition>(m_run.doc, nullptr, above, t, FALSE, TRUE);
  if (above) above->m_succ = transition;
  table[t] = transition;
  transition->SetNumber(t, FALSE);
  made = transition;
  return Add(transition, t);
}

// Follows the table from start until it comes back to start and makes one branch node per member,
// chained by m_left and m_right. Only the first hangs below x. With atab[2] = 3, atab[3] = 5 and
// atab[5] = 2, start 2 gives a row with the indices 2, 3, 5. A ring that never returns to start
// ends with a code through the ring or capacity limit.
template <class T>
DWORD CRecompileChains::Ring(CNode* x, const RecoByteTable& table, int start, bool opening, CNode*& first) {
  first = nullptr;
  CNode* before = nullptr;
  int member = start;
  for (int count = 0;; ++count) {
    if (count >= kMaxRing || member < 1) return kCodeRing;
    if (m_all.size() >= m_allCapacity) return kCodeCapacity;
    CNode* node = nullptr;
    if constexpr (std::is_base_of_v<CBranchBegin, T>) {
      node = m_run.block.Create<T>(m_run.doc, nullptr, before ? nullptr : x, nullptr, before);
    } else {
      node = m_run.block.Create<T>(m_run.doc, nullptr, before ? nullptr : x);
      node->m_left = before;
    }
    if (before) {
      before->m_right = node;
      // The caller's walk continues below the first member, so the other branches of an opening
      // row must be queued. Members of a closing row are instead reached from above, by their own
      // step or transition.
      if (opening) {
        if (m_pending.size() >= m_pendingCapacity) return kCodeCapacity;
        m_pending.push_back(node);
      }
    } else {
      x->m_succ = node;
      first = node;
    }
    if (const DWORD rc = Add(node, member)) return rc;
    before = node;
    member = At(table, member);
    if (member == start) return 0;
  }
}

// A closing row is built from its key node, so its first member has the key's own index. Checking
// type and index first keeps a search from running along some other row below the key.
CNode* CRecompileChains::RowMember(CNode* keyNode, int keyType, int keyIndex, int index) const {
  if (!keyNode) return nullptr;
  CNode* row = keyNode->m_succ;
  if (!row || row->GetType() != keyType || IndexOf(row) != keyIndex) return nullptr;
  for (int n = 0; row && n <= kMaxRing; ++n, row = row->m_right)
    if (IndexOf(row) == index) return row;
  return nullptr;
}

// Success with next left null ends the walk at x: the chain ended, the join was deferred, or
// another member of the row carries on below.
DWORD CRecompileChains::Advance(CNode* x, CNode*& next) {
  const RecoTables& tb = m_run.tables;
  auto& steps = m_run.reco.m_stepNodes;
  auto& transitions = m_run.reco.m_transitionNodes;
  next = nullptr;
  const int xi = IndexOf(x);
  switch (x->GetType()) {
    case kTypeStep: {
      const int s = xi, t = At(tb.ntts, s);
      if (t < 1) return kCodeStepCase;
      const int a = At(tb.atab, t), j = At(tb.assj, s);
      if (j == s && a == t) return NewTransition(x, t, next);
      if (j == s) return Ring<CAltBranchBegin>(x, tb.atab, t, true, next);
      // From here s is one of several steps joining before t, and pstt[t] names the key step that
      // builds the row. If steps 3 and 4 join before transition 5 and pstt[5] is 3, step 3 creates
      // both CSimBranchEnd nodes and step 4 only attaches to the one with index 4.
      const int k = At(tb.pstt, t);
      if (!(a == t || At(tb.pstt, a) == s || At(tb.pstt, a) == k)) return kCodeStepCase;
      if (k == s) return Ring<CSimBranchEnd>(x, tb.assj, s, false, next);
      if (k < 1 || static_cast<size_t>(k) >= steps.size()) return kCodeStepCase;
      // Without the key step there is no row to attach to yet, so the step waits for
      // ConnectDeferredJoins.
      if (!steps[k]) {
        if (m_deferred.size() >= m_deferredCapacity) return kCodeCapacity;
        m_deferred.push_back(x);
        return 0;
      }
      CNode* member = RowMember(steps[k], kTypeSimEnd, k, s);
      // A member that already has a predecessor would be joined twice.
      if (!member || member->m_pred) return kCodeJoin;
      member->m_pred = x;
      x->m_succ = member;
      next = member;
      return 0;
    }
    case kTypeTransition: {
      const int t = xi, s = At(tb.nstt, t), l = At(tb.lstt, t), j = At(tb.ataj, t);
      const int b = At(tb.assb, s);
      if (j == t && l == 0 && s != 0 && b == s) return NewStep(x, s, next);
      if (j == t && l == 0 && s != 0) return Ring<CSimBranchBegin>(x, tb.assb, s, true, next);
      // A jump must still name a following step in nstt; a transition with neither jump nor
      // follower closes the chain.
      if (j == t && (l != 0 || (s == 0 && b == 0))) {
        if (l != 0 && s == 0) return kCodeTransitionCase;
        if (m_all.size() >= m_allCapacity || m_ends.size() >= m_endCapacity) return kCodeCapacity;
        CNode* end = l != 0 ? static_cast<CNode*>(m_run.block.Create<CJump>(m_run.doc, x))
                            : static_cast<CNode*>(m_run.block.Create<CPitTransition>(m_run.doc, x));
        x->m_succ = end;
        m_ends.push_back(end);
        return Add(end, t);
      }
      if (j == t || l != 0 || s == 0) return kCodeTransitionCase;
      // The mirror image of the step join: ptts[s] names the key transition that builds the
      // CAltBranchEnd row, and the others attach to it or are deferred.
      const int k = At(tb.ptts, s);
      if (!(b == s || At(tb.ptts, b) == t || At(tb.ptts, b) == k)) return kCodeTransitionCase;
      if (k == t) return Ring<CAltBranchEnd>(x, tb.ataj, t, false, next);
      if (k < 1 || static_cast<size_t>(k) >= transitions.size()) return kCodeTransitionCase;
      if (!transitions[k]) {
        if (m_deferred.size() >= m_deferredCapacity) return kCodeCapacity;
        m_deferred.push_back(x);
        return 0;
      }
      CNode* member = RowMember(transitions[k], kTypeAltEnd, k, t);
      if (!member || member->m_pred) return kCodeJoin;
      member->m_pred = x;
      x->m_succ = member;
      next = member;
      return 0;
    }
    case kTypeSimBegin:
      return NewStep(x, xi, next);
    case kTypeAltBegin:
      return NewTransition(x, xi, next);
    case kTypeSimEnd: {
      const int s = xi, t = At(tb.ntts, s);
      if (t < 1) return kCodeSimEndCase;
      const int a = At(tb.atab, t), p = At(tb.pstt, t);
      if (p == s && a == t) return NewTransition(x, t, next);
      if (p == s) return Ring<CAltBranchBegin>(x, tb.atab, t, true, next);
      // Only the key member continues below the join; for the others the walk stops here, or the
      // following transition would be created twice.
      if (a == t || At(tb.pstt, a) == p) return 0;
      return kCodeSimEndCase;
    }
    case kTypeAltEnd: {
      const int t = xi, s = At(tb.nstt, t);
      if (s < 1) return kCodeAltEndCase;
      const int b = At(tb.assb, s), p = At(tb.ptts, s);
      if (p == t && b == s) return NewStep(x, s, next);
      if (p == t) return Ring<CSimBranchBegin>(x, tb.assb, s, true, next);
      if (b == s || At(tb.ptts, b) == p) return 0;
      return kCodeAltEndCase;
    }
    default:
      return 0;
  }
}

DWORD CRecompileChains::WalkChain(CNode* start) {
  CNode* x = start;
  // Each round creates a node or links one; the capacity bounds the walk.
  for (size_t round = 0; x; ++round) {
    if (round > m_allCapacity + 1) return kCodeWalk;
    CNode* next = nullptr;
    if (const DWORD rc = Advance(x, next)) return rc;
    x = next;
  }
  return 0;
}

// Finds the key again from the tables, as Advance did when it deferred the member. A row still
// missing now, or a member already joined, is an error.
DWORD CRecompileChains::ConnectDeferredJoins() {
  const RecoTables& tb = m_run.tables;
  auto& steps = m_run.reco.m_stepNodes;
  auto& transitions = m_run.reco.m_transitionNodes;
  for (CNode* member : m_deferred) {
    const int i = IndexOf(member);
    CNode* keyNode = nullptr;
    int k = -1, type = 0;
    if (member->IsStep()) {
      k = At(tb.pstt, At(tb.ntts, i));
      type = kTypeSimEnd;
      keyNode = k >= 1 && static_cast<size_t>(k) < steps.size() ? steps[k] : nullptr;
    } else if (member->IsTransition()) {
      k = At(tb.ptts, At(tb.nstt, i));
      type = kTypeAltEnd;
      keyNode = k >= 1 && static_cast<size_t>(k) < transitions.size() ? transitions[k] : nullptr;
    }
    CNode* row = RowMember(keyNode, type, k, i);
    if (!row || row->m_pred) return kCodeDeferred;
    row->m_pred = member;
    member->m_succ = row;
  }
  return 0;
}

DWORD CRecompileChains::InsertJumpDestinations() {
  const RecoTables& tb = m_run.tables;
  for (CNode* end : m_ends) {
    if (end->GetType() == kTypeChainEnd) continue;
    if (end->GetType() != kTypeJump) return kCodeEndKind;
    const int t = IndexOf(end);
    CStep* target = m_run.StepAt(At(tb.lstt, t));
    if (!target) return kCodeJumpTarget;
    if (m_all.size() >= m_allCapacity) return kCodeCapacity;
    auto* jump = static_cast<CJump*>(end);
    CDestOfJump* dest = m_run.block.Create<CDestOfJump>(m_run.doc, nullptr, nullptr, nullptr);
    if (const DWORD rc = Add(dest, t)) return rc;
    // The destination is spliced in directly above the target, so with several jumps to one step a
    // later one lies below the earlier ones. For a chain head above is null, and the destination
    // becomes the new top.
    CNode* above = target->m_pred;
    dest->m_pred = above;
    if (above) above->m_succ = dest;
    target->m_pred = dest;
    dest->m_succ = target;
    // Jump and destination point at each other through m_right, which links neighbours in branch
    // rows.
    dest->m_right = jump;
    jump->m_right = dest;
  }
  return 0;
}

DWORD CRecompileChains::MakeChainObjects() {
  for (size_t d = 0; d < m_heads.size(); ++d) {
    CNode* first = m_heads[d];
    // Jump destinations may now lie above the head step, so the chain starts at the topmost
    // predecessor. The count stops a cyclic m_pred path.
    for (size_t n = 0; first->m_pred; ++n) {
      if (n > m_all.size()) return kCodeChainHead;
      first = first->m_pred;
    }
    auto chain = std::make_unique<CTakroNet>(&m_run.block, first);
    if (d == 0) chain->SetTail(m_heads[0]);
    m_run.block.SetNetAt(d, std::move(chain));
  }
  return 0;
}

bool CRecompileChains::MarkInitialSteps() {
  const RecoTables& tb = m_run.tables;
  if (tb.sini.empty()) return false;
  // The first entry is the number of initial steps plus one: with 3, entries 1 and 2 name steps.
  // On a failure the steps marked before it stay marked.
  const int c = tb.sini[0];
  if (c < 1 || static_cast<size_t>(c) > tb.sini.size()) return false;
  for (int j = 1; j < c; ++j) {
    CStep* step = m_run.StepAt(tb.sini[j]);
    if (!step) return false;
    step->m_initial = TRUE;
  }
  return true;
}
