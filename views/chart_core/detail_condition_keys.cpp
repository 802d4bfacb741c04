// The step detail view's arrow keys while a condition has the focus: they
// walk to the branch pieces, jumps and neighbouring conditions around the
// shown step, and with Alt+Ctrl from step to step along the chain.
#include "graphics/figures/gr_obj.h"
#include "model/kop.h"
#include "model/node.h"
#include "model/step.h"
#include "model/tq_view.h"
#include "views/chart_core/chart_view_core.h"

namespace {

constexpr unsigned kDetailLeft = 0x25;
constexpr unsigned kDetailUp = 0x26;
constexpr unsigned kDetailRight = 0x27;
// Long rows and chains are walked at most this far.
constexpr int kDetailWalkSteps = 100000;

// Branch begins and ends, jumps and jump targets: the only targets of Left
// and Right.
bool IsDetailSideTarget(const CLObject* object) {
  const int type = object->GetType();
  return type >= kTypeSimBegin && type <= kTypeDestOfJump;
}

bool IsDetailBranchPiece(const CLObject* object) {
  const int type = object->GetType();
  return type >= kTypeSimBegin && type <= kTypeAltEnd;
}

bool IsDetailNode(const CLObject* object) {
  const int type = object->GetType();
  return type >= kTypeStep && type <= kTypeChainEnd;
}

// The walk of Alt+Ctrl+Up: from `node` up to the first step; an
// alternative branch begin goes to the last piece of its row first, a
// simultaneous branch end up the branch that holds the shown step.
CNode* DetailWalkUpToStep(CNode* node, const CNode* shown) {
  for (int g = 0; node != nullptr && !node->IsStep() && g < kDetailWalkSteps; ++g) {
    if (node->GetType() == kTypeAltBegin) {
      for (int k = 0; node->m_right != nullptr && k < kDetailWalkSteps; ++k) node = node->m_right;
    } else if (node->GetType() == kTypeSimEnd) {
      for (CNode* piece = node->GetFirstSibling(); piece != nullptr; piece = piece->m_right) {
        if (piece->m_pred != nullptr && piece->m_pred->FindPrevStep() == shown) {
          node = piece;
          break;
        }
      }
    }
    node = node->m_pred;
  }
  return node;
}

}  // namespace

bool CChartViewCore::DetailConditionKey(unsigned key, bool altCtrl, int mode) {
  if (m_kind != ITqView::kStepDetail || m_builder == nullptr) return false;
  CGrObj* focus = GetFocusFigure();
  CLObject* focusObject = focus != nullptr ? focus->GetModelObject() : nullptr;
  if (focusObject == nullptr || focusObject->GetType() != kTypeCondition) return false;
  auto* condition = static_cast<CKop*>(focusObject);
  CNode* owner = condition->GetOwnerNode();
  const CNode* shown = GetCurrentStep();
  CLObject* reached = nullptr;
  switch (key) {
    case kDetailLeft:
    case kDetailRight: {
      const bool left = key == kDetailLeft;
      reached = left ? focus->GetLeftLink() : focus->GetRightLink();
      if (reached != nullptr && altCtrl && IsDetailBranchPiece(reached)) {
        auto* piece = static_cast<CNode*>(reached);
        for (int k = 0; (left ? piece->m_left : piece->m_right) != nullptr && k < kDetailWalkSteps; ++k)
          piece = left ? piece->m_left : piece->m_right;
        reached = piece;
      }
      if (reached == nullptr || !IsDetailSideTarget(reached)) return false;
      break;
    }
    case kDetailUp:
      if (altCtrl) {
        reached = owner != nullptr ? DetailWalkUpToStep(owner->m_pred, shown) : nullptr;
        break;
      }
      reached = focus->GetUpLink();
      if (reached == nullptr && condition->GetRole() == kKopInterlock) {
        reached = const_cast<CNode*>(shown);
      } else if (reached == nullptr) {
        MoveByKey(key, mode);
        reached = m_selection->GetCurrentObject();
      }
      break;
    default:
      if (altCtrl) {
        reached = owner != nullptr ? owner->m_succ : nullptr;
        break;
      }
      reached = focus->GetDownLink();
      if (condition->GetRole() == kKopSupervision) {
        MoveByKey(key, mode);
        reached = m_selection->GetCurrentObject();
      }
      break;
  }
  // Nothing to reach: the key is used up, the focus stays.
  if (reached == nullptr) return true;
  if (IsDetailNode(reached) && (altCtrl || GetGrObjOf(reached) == nullptr)) {
    auto* node = static_cast<CNode*>(reached);
    CStep* step = node->IsStep()     ? static_cast<CStep*>(node)
                  : key == kDetailUp ? node->FindPrevStep()
                                     : node->FindNextStep();
    // The view switches to the step, which it selects.
    if (step != nullptr) SetCurrentObject(step);
  }
  if (CGrObj* figure = GetGrObjOf(reached)) SelectFigure(figure, mode);
  return true;
}
