/*
 * Turns the raw bytes of a sequencer's data block back into a chart. ReadBlockImage checks the
 * trailer, computes where the topology tables lie, cuts them out and proves that their entries are
 * in range and their rings close. PlanChart then walks the tables from each chain start and lists
 * the links and initial steps, and BuildChart replays that list on a document factory. The walk
 * indexes the tables without further checks, so it must be given an image that ReadBlockImage
 * accepted. Steps and transitions are numbered from 1, with 0 standing for no element.
 */
#include "runtime/recomp/block_image.h"

#include <utility>

namespace qor::recomp {

namespace {

// High byte first: 0x01 0x09 reads as 0x109.
int Word16(const uint8_t* p) { return p[0] << 8 | p[1]; }
// Rounds up to an even length: 5 becomes 6, and 6 stays 6.
int64_t EvenUp(int64_t v) { return v + (v & 1); }

CReadResult Refuse(std::string problem) { return {false, std::move(problem)}; }

// Reads one table of `length` bytes at `at` (advancing by the even length).
bool TakeTable(const std::vector<uint8_t>& data, int64_t& at, int64_t end, int64_t length,
               std::vector<uint8_t>& out) {
  // On failure neither the position nor the output changes. Only the real length has to fit, so
  // the padding byte may put the position one past the end, where the next table is refused.
  if (at < 0 || length < 0 || at + length > end) return false;
  out.assign(data.begin() + at, data.begin() + at + length);
  at += EvenUp(length);
  return true;
}

// Every entry 1..count of `table` lies in lo..hi.
bool InRange(const std::vector<uint8_t>& table, int count, int lo, int hi) {
  // Entry 0 is not looked at. The table must hold at least count + 1 bytes; a count of 0 passes.
  for (int e = 1; e <= count; ++e)
    if (table[static_cast<size_t>(e)] < lo || table[static_cast<size_t>(e)] > hi) return false;
  return true;
}

// Every element 1..count lies on a ring of `next` that leads back to it.
bool Rings(const std::vector<uint8_t>& next, int count) {
  // Entries must already be known to lie in 1..count, because they are used as indexes here. A
  // ring has at most count members, so a longer search means it never returns: with next[1] = 2
  // and next[2] = 2, starting at 1 stays on 2 and is refused.
  for (int e = 1; e <= count; ++e) {
    int x = next[static_cast<size_t>(e)];
    for (int steps = 0; x != e; ++steps) {
      if (steps > count) return false;
      x = next[static_cast<size_t>(x)];
    }
  }
  return true;
}

// The walk over the tables that states a chart link by link.
class CPlanner {
 public:
  CPlanner(const CBlockImage& image, CChartPlan& plan) : m_im(image), m_plan(plan) {}
  CReadResult Run();

 private:
  enum : int { kOk = 0, kFailed = 1 };
  int Walk(int e, int state);
  // A full list means that the tables queue more branches than Run counted, and the chart is
  // refused.
  bool Push(int e, int state) {
    if (m_work.size() >= m_capacity) return false;
    m_work.emplace_back(e, state);
    return true;
  }
  void StepToTransition(int s, int t) {
    m_plan.links.push_back({CStatement::kStepToTransition, s, t, tqLinkNormal});
  }
  void TransitionToStep(int t, int s, LONG type) {
    m_plan.links.push_back({CStatement::kTransitionToStep, t, s, type});
  }
  static int At(const std::vector<uint8_t>& table, int e) { return table[static_cast<size_t>(e)]; }
  // Step e leads to transition t and to the others of t's ring, which are
  // walked later when `walkLater`.
  bool StepToRing(int e, int t, bool walkLater) {
    StepToTransition(e, t);
    for (int u : Others(m_im.atab, t)) {
      StepToTransition(e, u);
      if (walkLater && !Push(u, 5)) return false;
    }
    return true;
  }
  // Transition e leads to step c and to the others of c's ring.
  bool TransitionToRing(int e, int c, bool walkLater) {
    TransitionToStep(e, c, tqLinkNormal);
    for (int s : Others(m_im.assb, c)) {
      TransitionToStep(e, s, tqLinkNormal);
      if (walkLater && !Push(s, 3)) return false;
    }
    return true;
  }
  // The members of e's ring other than e, in ring order.
  std::vector<int> Others(const std::vector<uint8_t>& ring, int e) const {
    // For the ring 2, 5, 3 and back to 2, element 2 gives 5 and 3; an element alone on its ring
    // gives nothing. The loop ends only because Rings has accepted the table.
    std::vector<int> out;
    for (int x = At(ring, e); x != e; x = At(ring, x)) out.push_back(x);
    return out;
  }

  const CBlockImage& m_im;
  CChartPlan& m_plan;
  // Branches still to be walked, as element and entry state. State 0 marks one as done.
  std::vector<std::pair<int, int>> m_work;
  size_t m_capacity = 0;
  int64_t m_budget = 0;  // walk steps left: a walk that does not end is refused
};

// Follows one branch as a state machine and appends its links to the plan. In states 1, 3 and 4 e
// is a step, in 2, 5 and 6 a transition; 3 and 5 are the entry states of queued branches and pass
// straight to 1 and 2. kOk means the branch has ended, or that another element carries the walk
// on.
int CPlanner::Walk(int e, int state) {
  const CBlockImage& im = m_im;
  for (;;) {
    if (--m_budget < 0) return kFailed;
    switch (state) {
      case 3:
        state = 1;
        break;
      case 5:
        state = 2;
        break;
      case 1: {
        const int t = At(im.ntts, e), j = At(im.assj, e), r = At(im.atab, t);
        if (r == t && j == e) {
          StepToTransition(e, t);
          e = t, state = 2;
        } else if (j == e) {
          // One step leads to several transitions: the first is followed now, the others are
          // queued.
          if (!StepToRing(e, t, true)) return kFailed;
          e = t, state = 5;
        } else {
          // Neighbours on a transition ring must name the same step in front of them, unless the
          // neighbour names e itself.
          if (r != t && At(im.pstt, r) != e && At(im.pstt, r) != At(im.pstt, t)) return kFailed;
          // Several steps lead to t, and only the one named in pstt states the links for all of
          // them. If steps 1 and 2 meet at transition 3 and pstt[3] is 1, the walk at step 1
          // states 1 to 3 and 2 to 3, while the walk at step 2 states nothing here.
          if (At(im.pstt, t) == e) {
            StepToTransition(e, t);
            for (int s : Others(im.assj, e)) StepToTransition(s, t);
          }
          state = 4;
        }
        break;
      }
      case 4: {
        // Decides who continues after steps have met. Only the step named in pstt goes on; the
        // walks of the other steps end, so what follows is not walked once per step. In the last
        // case the step still states its own links to the whole ring before it ends.
        const int t = At(im.ntts, e), p = At(im.pstt, t), r = At(im.atab, t);
        if (r == t) {
          if (p != e) return kOk;
          e = t, state = 2;
        } else if (p == e) {
          if (!StepToRing(e, t, true)) return kFailed;
          e = t, state = 5;
        } else {
          StepToRing(e, t, false);
          return kOk;
        }
        break;
      }
      case 2: {
        const int c = At(im.nstt, e);
        // These three facts choose the case: a plain link goes on below, a jump or a chain end
        // finishes the branch, and transitions that meet go to state 6. Other combinations, such
        // as a jump without a target, are refused.
        const bool jump = At(im.lstt, e) != 0, alone = At(im.ataj, e) == e;
        const int b = c ? At(im.assb, c) : 0;
        if (!jump && c != 0 && alone) {
          if (!TransitionToRing(e, c, b != c)) return kFailed;
          e = c, state = 1;
        } else if (jump && c != 0 && alone) {
          // The target is not walked from here. A jump may lead back up the chart, and following
          // it would go round in circles.
          TransitionToStep(e, c, tqLinkByJump);
          return kOk;
        } else if (!jump && c == 0 && alone) {
          TransitionToStep(e, 0, tqLinkEnd);
          return kOk;
        } else if (!jump && c != 0 && !alone) {
          if (b != c && At(im.ptts, b) != e && At(im.ptts, b) != At(im.ptts, c)) return kFailed;
          // The counterpart of the meeting steps in state 1: if transitions 4 and 5 lead to step 6
          // and ptts[6] is 4, the walk at 4 states both links and the walk at 5 states none.
          if (At(im.ptts, c) == e) {
            TransitionToStep(e, c, tqLinkNormal);
            for (int u : Others(im.ataj, e)) TransitionToStep(u, c, tqLinkNormal);
          }
          state = 6;
        } else {
          return kFailed;
        }
        break;
      }
      case 6: {
        const int c = At(im.nstt, e);
        if (c == 0) return kFailed;
        // Like state 4 with the roles exchanged: the transition named in ptts carries on at step c
        // and queues the rest of c's ring, and the others end.
        const int p = At(im.ptts, c), b = At(im.assb, c);
        if (b == c) {
          if (p != e) return kOk;
          e = c, state = 1;
        } else if (p == e) {
          if (!TransitionToRing(e, c, true)) return kFailed;
          e = c, state = 1;
        } else {
          TransitionToRing(e, c, false);
          return kOk;
        }
        break;
      }
      default:
        return kFailed;
    }
  }
}

CReadResult CPlanner::Run() {
  const CTrailer& tr = m_im.trailer;
  const int S = tr.steps, T = tr.transitions;
  int c1 = 0, c2 = 0, c3 = 0;
  for (int t = 1; t <= T; ++t) c1 += At(m_im.atab, t) != t;
  for (int s = 1; s <= S; ++s) {
    c2 += At(m_im.assb, s) != s && At(m_im.ptts, s) != 0;
    c3 += At(m_im.ptts, s) == 0;
  }
  if (c3 != tr.chains) return Refuse("the chain starts do not match the number of chains");
  // Room for each transition that shares an atab ring and each step that shares an assb ring
  // without starting a chain, plus 10. Three such transitions and two such steps give 15. Finished
  // entries are not removed, so this covers all chains together.
  m_capacity = static_cast<size_t>(c1 + c2 + 10);
  m_work.reserve(m_capacity);
  // Every element is reached a bounded number of times in a chart.
  m_budget = 16 * static_cast<int64_t>(S + T + 2) + 64;
  int chains = 0;
  for (int j = 1; j <= S && chains < tr.chains; ++j) {
    if (At(m_im.ptts, j) != 0) continue;
    if (Walk(j, 1) != kOk) return Refuse("the topology tables do not describe a chart");
    // Walks may append to the list while it is being worked through, so the size is read again
    // each time and the entry is copied before use. Entries finished for an earlier chain are
    // skipped.
    for (size_t i = 0; i < m_work.size(); ++i) {
      if (m_work[i].second == 0) continue;
      const auto [e, state] = m_work[i];
      m_work[i].second = 0;
      if (Walk(e, state) != kOk) return Refuse("the topology tables do not describe a chart");
    }
    ++chains;
  }
  // Each element must have been stated: a step leading on, a transition
  // with something above and below it.
  std::vector<bool> stepOut(static_cast<size_t>(S) + 1), transIn(static_cast<size_t>(T) + 1),
      transOut(static_cast<size_t>(T) + 1);
  for (const CStatement& s : m_plan.links) {
    if (s.kind == CStatement::kStepToTransition) {
      stepOut[static_cast<size_t>(s.from)] = true;
      transIn[static_cast<size_t>(s.to)] = true;
    } else {
      transOut[static_cast<size_t>(s.from)] = true;
    }
  }
  for (int s = 1; s <= S; ++s)
    if (!stepOut[static_cast<size_t>(s)]) return Refuse("a step belongs to no chain");
  for (int t = 1; t <= T; ++t)
    if (!transIn[static_cast<size_t>(t)] || !transOut[static_cast<size_t>(t)])
      return Refuse("a transition belongs to no chain");

  const std::vector<uint8_t>& sini = m_im.sini;
  // The first byte counts itself and the entries after it: 3, 1, 4 names steps 1 and 4. A count
  // that does not fit gives no initial steps, and numbers outside 1..S are passed over; neither
  // refuses the chart.
  if (sini.size() >= 2 && sini[0] >= 2 && sini[0] <= sini.size()) {
    for (size_t i = 1; i < sini[0]; ++i)
      if (sini[i] >= 1 && sini[i] <= S) m_plan.initialSteps.push_back(sini[i]);
  }
  return {true, {}};
}

}  // namespace

std::optional<uint16_t> CBlockImage::Word(int64_t offset) const {
  if (offset < 0 || offset + 2 > static_cast<int64_t>(data.size())) return std::nullopt;
  return static_cast<uint16_t>(Word16(data.data() + offset));
}

CReadResult ReadBlockImage(std::vector<uint8_t> data, CBlockImage& out) {
  // Tables are filled in as they are read, so after a refusal the output may be partly set and
  // must not be used.
  out = {};
  const int64_t size = static_cast<int64_t>(data.size());
  if (size < static_cast<int64_t>(kTrailerSize)) return Refuse("the data are shorter than the trailer");
  if (size > 0xFFFF) return Refuse("the data are longer than a data block can be");
  const uint8_t* t = data.data() + size - kTrailerSize;
  CTrailer tr;
  tr.mark = t[36];
  if (t[39] != 'T' || t[38] != 'q' || tr.mark > 0x44) return Refuse("the data end in no sequencer trailer");
  tr.steps = t[12], tr.transitions = t[9], tr.chains = t[13];
  tr.k1 = t[11], tr.k2 = t[10], tr.a = t[6], tr.b = t[7], tr.release = t[37];
  // The mark decides where the fields lie: the kind is a word at 30 in older trailers and a single
  // byte at 25 from 0x32 on, and the layout word moves from 32 to 28.
  if (tr.mark < 0x32) {
    tr.kind = Word16(t + 30), tr.layoutWord = Word16(t + 32);
  } else {
    tr.kind = t[25], tr.layoutWord = Word16(t + 28);
    tr.compact = tr.layoutWord == 0x109 || tr.layoutWord == 0x10A;
  }
  // This 30 is decimal. Below it the trailer takes up 36 bytes, not 40, so these four bytes lie in
  // front of it and are not read as p and q.
  if (tr.mark >= 30) tr.p = Word16(t), tr.q = Word16(t + 2);
  if (tr.kind < 250 || tr.kind > 253) return Refuse("the trailer names no sequencer kind");
  // The base of the transition records: stored from the newer format on,
  // else fixed by the kind (the user-defined interface adds nothing).
  if (tr.mark > 0x31) {
    // The same two bytes hold the layout word in the older format.
    tr.extra = Word16(t + 32);
  } else {
    tr.extra = tr.kind == 253 ? 2 : tr.kind == 250 ? 0 : 10;
  }
  const int64_t S = tr.steps, T = tr.transitions, B = tr.b;
  // With 3 transitions, 4 steps, an extra of 2 and p and q of 0, the full layout gives d = 16 * 4
  // + 2 = 66 and e = 66 + 128 + 32 = 226.
  out.d = static_cast<int32_t>((tr.compact ? 2 : 16) * (T + 1) + tr.extra);
  out.e = static_cast<int32_t>(tr.compact ? out.d + 8 * S + 8 : out.d + 32 * S + 4 * tr.p + 4 * tr.q + 32);
  // The padded length of one transition table, T + 1 rounded up to even: 4 for T = 3 and 6 for T =
  // 4.
  const int64_t tt = (T % 2 == 1) ? T + 1 : T + 2;
  // Counts back from the end so that the padded tables finish exactly at the trailer. For size
  // 400, S = 3, T = 3, B = 1 and a 40-byte trailer z is 320; the tables then take 4 + 5 * 4 + 4 *
  // 4 = 40 bytes and end at 360.
  const int64_t z = size - 50 - B - (B % 2) - 5 * tt - 4 * S + 4 * (S % 2) + (tr.mark < 30 ? 4 : 0);
  // The tables lie behind the records and in front of the trailer.
  const int64_t end = size - (tr.mark < 30 ? 36 : 40);
  if (out.e > z || z < 0) return Refuse("the topology tables overlap the step records");
  int64_t at = z;
  if (!TakeTable(data, at, end, B + 2, out.sini))
    return Refuse("the initial-step table lies outside the data");
  // The order of this list and of the next is the order of the tables in the data; swapping two
  // would still read, but with their contents exchanged.
  for (std::vector<uint8_t>* table : {&out.lstt, &out.ataj, &out.atab, &out.pstt, &out.nstt})
    if (!TakeTable(data, at, end, T + 1, *table)) return Refuse("a transition table lies outside the data");
  for (std::vector<uint8_t>* table : {&out.assj, &out.assb, &out.ptts, &out.ntts})
    if (!TakeTable(data, at, end, S + 1, *table)) return Refuse("a step table lies outside the data");
  const int s = tr.steps, n = tr.transitions;
  // Zero is allowed only in nstt, where the chain ends, and in ptts, where it starts. A block with
  // steps but no transitions fails here, as no ntts entry can lie in 1..0.
  if (!InRange(out.atab, n, 1, n) || !InRange(out.ataj, n, 1, n) || !InRange(out.pstt, n, 1, s) ||
      !InRange(out.nstt, n, 0, s) || !InRange(out.assb, s, 1, s) || !InRange(out.assj, s, 1, s) ||
      !InRange(out.ptts, s, 0, n) || !InRange(out.ntts, s, 1, n))
    return Refuse("a topology table holds an element that does not exist");
  if (!Rings(out.atab, n) || !Rings(out.ataj, n) || !Rings(out.assb, s) || !Rings(out.assj, s))
    return Refuse("a ring of the topology tables does not close");
  out.trailer = tr;
  out.data = std::move(data);
  return {true, {}};
}

CReadResult PlanChart(const CBlockImage& image, CChartPlan& plan) {
  plan = {};
  CReadResult r = CPlanner(image, plan).Run();
  // A refused walk may have listed some links already; the caller gets an empty plan and never
  // half a chart.
  if (!r.ok) plan = {};
  return r;
}

CReadResult BuildChart(ITqDocFactory* factory, const CBlockImage& image, const CChartPlan& plan) {
  const int S = image.trailer.steps, T = image.trailer.transitions;
  LONG last = 0;
  // The last number must equal the count, otherwise the plan's numbers would not match the
  // factory's elements. Elements made before a later refusal are not removed here.
  if (FAILED(factory->CreateSteps(S, &last)) || last != S) return Refuse("the steps cannot be made");
  if (FAILED(factory->CreateTransitions(T, &last)) || last != T)
    return Refuse("the transitions cannot be made");
  for (const CStatement& s : plan.links) {
    const HRESULT hr = s.kind == CStatement::kStepToTransition
                           ? factory->LinkStepToTransition(s.from, s.to)
                           : factory->LinkTransitionToStep(s.from, s.to, s.linkType);
    // E_FAIL is passed over and the next link is tried. The plan can state a link twice, for
    // instance when state 1 and then state 4 both link e to t.
    if (FAILED(hr) && hr != E_FAIL) return Refuse("a link cannot be made");
  }
  for (LONG s : plan.initialSteps)
    if (FAILED(factory->ChangeStepAttributes(s, tqStepInitFlag, nullptr, 0, VARIANT_TRUE, nullptr, nullptr)))
      return Refuse("an initial step cannot be marked");
  return {true, {}};
}

}  // namespace qor::recomp
