/*
 * Resolves a position record to a model object in one pass. Locate switches on the location kind,
 * gets a step or transition by number from the block, and then takes a part of it or follows the
 * chain links to a structural node. The locator keeps the block pointer and a reference to the
 * record, so both must outlive it. Nothing is changed or cached, and calls may come in any order.
 */
#include "views/chart_core/position_locator.h"

#include "model/act_list.h"
#include "model/block.h"
#include "model/comment.h"
#include "model/kop.h"
#include "model/node.h"
#include "model/op_list.h"
#include "model/step.h"
#include "model/transition.h"

namespace {

// The location kinds of a position record.
enum LocationKind : int {
  kLocStep = 200,
  kLocTransition = 300,
  kLocAction = 400,
  kLocCondition = 500,
  kLocTransitionOther = 550,
  kLocSupervision = 600,
  kLocStepOther = 650,
  kLocInterlock = 700,
  kLocStepThird = 750,
  kLocPreEntry = 800,
  kLocPreCall = 850,
  kLocPostEntry = 900,
  kLocPostCall = 950,
  kLocBlockComment = 910,
  kLocStepComment = 920,
  kLocAltBegin = 930,
  kLocAltEnd = 931,
  kLocSimBegin = 932,
  kLocSimEnd = 933,
  kLocJump = 934,
  kLocJumpTarget = 935,
  kLocChainEnd = 936,
};

}  // namespace

// The first argument of FindNode selects the numbering: 0 here for steps, 1 in Transition. Locate
// relies on this when it casts the results to CStep and CTransition without a type check.
CNode* CPositionLocator::Step() const { return m_block->FindNode(0, m_position.objectNumber); }

CNode* CPositionLocator::Transition() const { return m_block->FindNode(1, m_position.objectNumber); }

CNode* CPositionLocator::Walk(CNode* from, int type, bool forward) const {
  // Every node is passed at most once: a broken link cannot loop.
  CNode* node = from;
  // The start node itself is not tested, as the first pass already moves to its neighbour. In a
  // block of 10 nodes at most 11 links are followed.
  for (size_t left = m_block->GetNodeCount() + 1; node != nullptr && left > 0; --left) {
    node = forward ? node->m_succ : node->m_pred;
    if (node != nullptr && node->GetType() == type) return node;
  }
  return nullptr;
}

CLObject* CPositionLocator::PermanentEntry(bool atBegin) const {
  COpList* list = m_block->GetPermanentList(atBegin ? TRUE : FALSE);
  // A negative number must not reach GetAt, so it is sorted out first and ends at the list.
  CLObject* entry = m_position.objectNumber >= 0 ? list->GetAt(m_position.objectNumber) : nullptr;
  return entry != nullptr ? entry : list;
}

CLObject* CPositionLocator::RightSibling(CNode* piece, int count) {
  CNode* node = piece;
  // With two pieces to the right, a count of 2 gives the last one, while 3 runs off the row and
  // gives the starting piece. Zero or a negative count also stays on the piece.
  for (int i = 0; i < count && node != nullptr; ++i) node = node->m_right;
  return node != nullptr ? node : piece;
}

CLObject* CPositionLocator::Locate() const {
  // This check comes first because the helpers below use the block unchecked.
  if (m_block == nullptr) return nullptr;
  const int sub = m_position.subIndex;
  // A structural node from a step or transition: the node of the type,
  // else the step or transition itself.
  const auto structural = [&](CNode* from, int type, bool forward) -> CNode* {
    if (from == nullptr) return nullptr;
    CNode* found = Walk(from, type, forward);
    return found != nullptr ? found : from;
  };
  switch (m_position.locationKind) {
    case kLocStep:
    case kLocStepOther:
    case kLocStepThird:
      return Step();
    case kLocTransition:
    case kLocTransitionOther:
      return Transition();
    case kLocAction: {
      auto* step = static_cast<CStep*>(Step());
      CActList* list = step != nullptr ? step->GetActList() : nullptr;
      if (list == nullptr) return step;
      // The sub-index is the action's line number, counted from 1.
      CLObject* item = sub >= 1 && sub <= list->GetCount() ? list->GetItem(sub - 1) : nullptr;
      return item != nullptr ? item : list;
    }
    case kLocCondition: {
      auto* trans = static_cast<CTransition*>(Transition());
      CKop* condition = trans != nullptr ? trans->GetCondition() : nullptr;
      return condition != nullptr ? static_cast<CLObject*>(condition) : trans;
    }
    case kLocSupervision:
    case kLocInterlock: {
      auto* step = static_cast<CStep*>(Step());
      if (step == nullptr) return nullptr;
      CKop* condition =
          m_position.locationKind == kLocSupervision ? step->GetSupervision() : step->GetInterlock();
      return condition != nullptr ? static_cast<CLObject*>(condition) : step;
    }
    case kLocPreEntry:
    case kLocPreCall:
      return PermanentEntry(true);
    case kLocPostEntry:
    case kLocPostCall:
      return PermanentEntry(false);
    case kLocBlockComment:
      return m_block->GetBlockComment();
    case kLocStepComment: {
      auto* step = static_cast<CStep*>(Step());
      return step != nullptr ? &step->GetCommentObject() : nullptr;
    }
    case kLocAltBegin: {
      CNode* step = Step();
      CNode* begin = structural(step, kTypeAltBegin, true);
      // Getting the start node back means the walk found no branch, so the sub-index is not
      // applied. A missing step ends here too, as both are null then.
      return begin != step ? RightSibling(begin, sub) : step;
    }
    case kLocAltEnd:
      return structural(Transition(), kTypeAltEnd, true);
    case kLocSimBegin: {
      CNode* trans = Transition();
      CNode* begin = structural(trans, kTypeSimBegin, true);
      return begin != trans ? RightSibling(begin, sub) : trans;
    }
    case kLocSimEnd:
      return structural(Step(), kTypeSimEnd, true);
    case kLocJump:
      return structural(Transition(), kTypeJump, true);
    case kLocJumpTarget:
      // The one backward walk: a jump target is looked for before its step.
      return structural(Step(), kTypeDestOfJump, false);
    case kLocChainEnd:
      return structural(Transition(), kTypeChainEnd, true);
    default:
      return nullptr;
  }
}
