// Sequences of structural chart operations on one block, as the editing
// commands call them: appending, branching, jumps, chain ends, removal and
// its undo, numbering and the object collections. After every operation
// every chain walk must visit each node once and end, and the block's node
// collection must stay within the nodes the block owns. A model limit and an operation that is not built
// yet are expected answers; anything else is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "model/block.h"
#include "model/lobject_iterator.h"
#include "model/model_doc.h"
#include "model/net_iterator.h"
#include "model/node.h"
#include "model/numbers.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/transition.h"
#include "tests/support/bare_model_doc.h"

namespace {

class CInput {
 public:
  CInput(const uint8_t* data, size_t size) : m_p(data), m_left(size) {}
  bool Empty() const { return m_left == 0; }
  uint8_t Byte() {
    if (m_left == 0) return 0;
    --m_left;
    return *m_p++;
  }

 private:
  const uint8_t* m_p;
  size_t m_left;
};

// Nodes any one operation creates at most (an opened branch: a begin, its
// sibling and the sibling's first node; a row closed: one end per column).
constexpr size_t kNodesPerOp = 8;
constexpr size_t kMaxOps = 64;

class CHarness {
 public:
  CHarness() {
    SetActiveModelDoc(&m_doc);
    ClearWalkTable();
  }
  ~CHarness() {
    ClearWalkTable();
    SetActiveModelDoc(nullptr);
  }

  void Run(CInput& in) {
    NewChain();
    Check();
    for (size_t op = 0; op < kMaxOps && !in.Empty(); ++op) {
      try {
        Step(in);
      } catch (const CModelLimitError&) {
      } catch (const CNotBuiltError&) {
      }
      Check();
    }
  }

 private:
  CBlock* Block() { return m_doc.GetBlock(); }

  void NewChain() {
    Block()->NewChain();
    m_owned += 2;
  }

  std::vector<CNode*> Nodes(int filter) {
    CNetIterator it(Block(), filter, kModeColumnFirst, nullptr);
    return {it.begin(), it.end()};
  }

  CNode* Pick(CInput& in, int filter) {
    std::vector<CNode*> nodes = Nodes(filter);
    if (nodes.empty()) return nullptr;
    return nodes[in.Byte() % nodes.size()];
  }

  CTakroNet* ChainOf(CNode* node) {
    if (!node) return nullptr;
    return Block()->FindChainByHead(node->FindChainHead());
  }

  // The last node of a column: the one without successor.
  static CNode* LastOf(CNode* node) {
    size_t guard = 0;
    while (node && node->m_succ && ++guard < 100000) node = node->m_succ;
    return node;
  }

  // Closes the branch of a row of begins, as the close command does: an
  // end below every column's last node, linked as a row. Every column but
  // the first must stop open; the first may close above the rest of the
  // chain (depth picks its node), which then continues below the branch.
  void CloseRow(CNode* begin, CNode* picked, uint8_t depth) {
    if (!begin || !begin->IsBranchBegin()) return;
    CNode* first = begin->GetFirstSibling();
    const int kind = first->GetType() == kTypeSimBegin ? kTypeStep : kTypeTransition;
    std::vector<CNode*> lasts;
    for (CNode* b = first; b; b = b->m_right) {
      if (!b->m_succ) return;
      CNode* last = nullptr;
      if (b == first) {
        std::vector<CNode*> candidates;
        for (CNode* n = b->m_succ; n && (n->IsStep() || n->IsTransition()); n = n->m_succ)
          if (n->GetType() == kind) candidates.push_back(n);
        if (candidates.empty()) return;
        last = candidates[depth % candidates.size()];
      } else {
        last = LastOf(b->m_succ);
        // Columns that ended in a jump or a chain end take no end.
        if (last->GetType() == kTypeJump || last->GetType() == kTypeChainEnd) continue;
        if (last->GetType() != kind) return;
      }
      lasts.push_back(last);
    }
    std::vector<CNode*> ends;
    for (CNode* last : lasts) {
      CNode* end = last->CloseBranch(picked);
      if (!end) return;
      m_owned += 1;
      ends.push_back(end);
    }
    for (size_t i = 0; i + 1 < ends.size(); ++i) {
      ends[i]->m_right = ends[i + 1];
      ends[i + 1]->m_left = ends[i];
    }
  }

  void Step(CInput& in) {
    const uint8_t code = in.Byte();
    m_owned += kNodesPerOp;
    switch (code % 16) {
      case 0:
        if (Block()->GetChainCount() < 8) NewChain();
        break;
      case 1:
        if (CNode* n = Pick(in, kFilterAll)) n->AppendSuccessor();
        break;
      case 2:
        if (CNode* n = Pick(in, kFilterAll)) n->OpenBranch();
        break;
      case 3: {
        CNode* begin = Pick(in, kFilterBranchNodes);
        CNode* picked = Pick(in, kFilterStepsAndTransitions);
        CloseRow(begin, picked, in.Byte());
        break;
      }
      case 4:
        // Jumps and chain ends are appended at the end of a column only.
        if (CNode* n = Pick(in, kFilterStepsAndTransitions); n && !n->m_succ) n->AppendJump();
        break;
      case 5:
        if (CNode* n = Pick(in, kFilterStepsAndTransitions); n && !n->m_succ) n->AppendChainEnd();
        break;
      case 6: {
        auto* jump = static_cast<CJump*>(Pick(in, kFilterJumps));
        CNode* target = Pick(in, kFilterSteps);
        if (jump) jump->SetTarget(target && (in.Byte() & 1) ? target->GetNumber() : -1, nullptr);
        break;
      }
      case 7:
        if (CNode* n = Pick(in, kFilterStepsAndTransitions)) n->SetDeleted(!n->IsDeleted());
        break;
      case 8:
        if (CNode* n = Pick(in, kFilterAll)) n->RemoveFromNet(ChainOf(n));
        break;
      case 9:
        // A node taken out of its column and linked in again, as a command
        // and its undo do. Relink restores a plain removal only, so it
        // follows nothing else; a chain's only node is not taken out.
        if (CNode* n = Pick(in, kFilterStepsAndTransitions); n && n->m_succ) {
          n->Remove(kRemovePred | kRemoveSucc);
          Check();
          n->Relink();
        }
        break;
      case 10: {
        CNode* n = Pick(in, kFilterStepsAndTransitions);
        int number = in.Byte() | (in.Byte() & 3) << 8;
        BOOL reg = in.Byte() & 1;
        if (n && n->IsStep()) static_cast<CStep*>(n)->SetNumber(number, reg);
        if (n && n->IsTransition()) static_cast<CTransition*>(n)->SetNumber(number, reg);
        break;
      }
      case 11: {
        CNumbers numbers;
        if (numbers.HasGaps(Block()) && (in.Byte() & 1)) numbers.Compact();
        break;
      }
      case 12: {
        CNode* n = Pick(in, kFilterStepsAndTransitions);
        CNode* other = Pick(in, kFilterStepsAndTransitions);
        if (n && other) CNumbers::SwapNumber(n, other->GetNumber());
        break;
      }
      case 13:
        if (CNode* n = Pick(in, kFilterSteps)) {
          CObjectsOfStep objects(static_cast<CStep*>(n), in.Byte() & 1);
          for (objects.First(); !objects.IsDone(); objects.Next()) (void)objects.Current();
        } else {
          CAllObjIter all(Block());
          for (all.First(); !all.IsDone(); all.Next()) (void)all.Current();
        }
        break;
      case 14: {
        CNode* n = Pick(in, kFilterAll);
        if (CTakroNet* chain = ChainOf(n)) {
          std::vector<CNode*> steps = Nodes(kFilterSteps);
          std::vector<CNode*> transitions = Nodes(kFilterTransitions);
          chain->CheckImported(steps, transitions);
        }
        break;
      }
      default: {
        CAllObjIter all(Block());
        for (all.First(); !all.IsDone(); all.Next()) (void)all.Current();
        break;
      }
    }
  }

  // Every walk visits each node once and ends within the nodes the block
  // owns.
  void Check() {
    for (size_t i = 0; i < Block()->GetChainCount(); ++i) {
      CTakroNet* chain = Block()->GetChain(i);
      try {
        chain->WalkBegin(chain->GetHead());
        size_t seen = 0;
        std::set<CNode*> visited;
        for (CNode* n = chain->WalkNext(); n; n = chain->WalkNext())
          if (++seen > m_owned || !visited.insert(n).second) std::abort();
      } catch (const CModelLimitError&) {
      }
    }
    CNetIterator all(Block(), kFilterAll, kModeRowFirst, nullptr);
    if (all.size() > m_owned) std::abort();
  }

  CBareModelDoc m_doc;
  size_t m_owned = 0;
};

// Conditions look their condition class up in the registry: a scratch
// store, which serves none, so that they stay empty.
void UseScratchRegistry() {
  static bool done = false;
  if (done) return;
  done = true;
  ::setenv("TK_REGISTRY", (tkfuzz::ScratchDir("chart_ops") / "registry.db").c_str(), 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UseScratchRegistry();
  CInput in(data, size);
  CHarness harness;
  harness.Run(in);
  return 0;
}
