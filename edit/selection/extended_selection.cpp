#include "edit/selection/extended_selection.h"

#include <algorithm>
#include <tuple>

#include "edit/selection/sel_view.h"
#include "edit/selection/selection_state.h"
#include "graphics/figures/gr_obj.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/op_list.h"
#include "model/step.h"
#include "model/takro_net.h"

namespace {

bool IsContentType(int type) {
  return type == kTypeAction || type == kTypeCall || type == kTypeActList || type == kTypeCondition;
}
bool IsNodeType(int type) { return type >= kTypeStep && type <= kTypeChainEnd; }
bool IsStepOrTransition(int type) { return type == kTypeStep || type == kTypeTransition; }

bool AllOfType(const std::vector<CGrObj*>& figures, int type) {
  for (CGrObj* figure : figures) {
    const CLObject* object = figure->GetModelObject();
    if (object == nullptr || object->GetType() != type) return false;
  }
  return true;
}

// Drops begin..end of a branch whose inside nothing selected, and the runs
// a node brings that is listed without its predecessor.
void Prune(std::vector<CLObject*>& list, const CObjectSet& base) {
  auto listed = [&](const CLObject* object) {
    return std::find(list.begin(), list.end(), object) != list.end();
  };
  std::vector<CLObject*> drop;
  const std::size_t limit = list.size();
  for (std::size_t i = 0; i < limit; ++i) {
    CLObject* object = list[i];
    const int type = object->GetType();
    if (!IsNodeType(type)) continue;
    auto* node = static_cast<CNode*>(object);
    if (type == kTypeSimBegin || type == kTypeAltBegin) {
      const int endType = type == kTypeSimBegin ? kTypeSimEnd : kTypeAltEnd;
      std::vector<CLObject*> between{node};
      bool keep = false;
      CNode* end = nullptr;
      // Bounded by the list's owner chain: every step leaves a node behind.
      for (CNode* n = node->m_succ; n != nullptr && between.size() <= 100000; n = n->m_succ) {
        between.push_back(n);
        const int t = n->GetType();
        if (t == kTypeSimBegin || t == kTypeAltBegin) {
          keep = true;
          break;
        }
        if (t == endType) {
          end = n;
          break;
        }
        if (IsStepOrTransition(t) && base.Contains(n)) keep = true;
      }
      if (end == nullptr || end->m_succ != nullptr) keep = true;
      if (!keep) drop.insert(drop.end(), between.begin(), between.end());
      continue;
    }
    if (base.Contains(object)) continue;
    if (node->m_pred != nullptr && listed(node->m_pred)) continue;
    drop.push_back(node);
    for (CNode* n = node->m_succ; n != nullptr && drop.size() <= limit + 100000; n = n->m_succ) {
      if (base.Contains(n) || !IsStepOrTransition(n->GetType())) break;
      drop.push_back(n);
    }
  }
  std::erase_if(list,
                [&](CLObject* object) { return std::find(drop.begin(), drop.end(), object) != drop.end(); });
}

int ActionLine(const CLObject* object) {
  const auto* item = static_cast<const CActItem*>(object);
  const CActList* list = item->GetOwnerList();
  if (list == nullptr) return -1;
  for (int i = 0; i < list->GetCount(); ++i)
    if (list->GetItem(i) == item) return i;
  return -1;
}

}  // namespace

CExtendedSelection BuildExtendedSelection(const std::vector<CGrObj*>& figures, ISelView* view) {
  CObjectSet base;
  CObjectSet working;
  bool structure = false;
  if (!figures.empty() && AllOfType(figures, kTypeNetwork)) {
    structure = true;
    auto* network = static_cast<CTqNetwork*>(figures.front()->GetModelObject());
    if (CTakroNet* chain = network->GetChain()) {
      chain->WalkBegin(chain->GetHead());
      for (CNode* node = chain->WalkNext(); node != nullptr; node = chain->WalkNext()) {
        base.Add(node);
        working.Add(node);
      }
    }
  } else if (!figures.empty() && AllOfType(figures, kTypePermList)) {
    auto* list = static_cast<COpList*>(figures.front()->GetModelObject());
    for (int i = 0; i < list->GetCount(); ++i) {
      base.Add(list->GetAt(i));
      working.Add(list->GetAt(i));
    }
  } else {
    const bool structural = std::any_of(figures.begin(), figures.end(), [](CGrObj* figure) {
      const CLObject* object = figure->GetModelObject();
      return object != nullptr && !IsContentType(object->GetType());
    });
    if (structural) {
      structure = true;
      CRect bounds;
      bool first = true;
      for (CGrObj* figure : figures) {
        if (CLObject* object = figure->GetModelObject()) base.Add(object);
        CRect rect;
        figure->GetBoundingRect(rect);
        rect.NormalizeRect();
        if (first)
          bounds = rect;
        else
          bounds.UnionRect(&bounds, &rect);
        first = false;
      }
      std::vector<CGrObj*> hit;
      if (view != nullptr) view->CollectFigures(bounds, hit);
      for (CGrObj* figure : hit) {
        CLObject* object = figure->GetModelObject();
        if (object != nullptr && !IsContentType(object->GetType())) working.Add(object);
      }
    } else {
      for (CGrObj* figure : figures)
        if (CLObject* object = figure->GetModelObject()) {
          base.Add(object);
          working.Add(object);
        }
    }
  }

  std::vector<CLObject*> list;
  for (CLObject* object : working) {
    CNode* owner = object->GetOwnerNode();
    if (owner != nullptr && owner != object && working.Contains(owner)) continue;
    list.push_back(object);
  }
  Prune(list, base);
  if (base.GetCount() == 1) {
    CLObject* only = base.First();
    const int type = only->GetType();
    if (type == kTypeSimEnd || type == kTypeAltEnd) {
      CNode* pred = static_cast<CNode*>(only)->m_pred;
      if (pred != nullptr && IsStepOrTransition(pred->GetType())) list = {pred};
    }
  }

  if (structure) {
    CTakroNet* chain = nullptr;
    for (CLObject* object : list) {
      CNode* owner = object->GetOwnerNode();
      if (owner == nullptr || owner->GetType() != kTypeStep) continue;
      if (CTqNetwork* network = static_cast<CStep*>(owner)->GetNetwork()) {
        chain = network->GetChain();
        break;
      }
    }
    if (chain != nullptr) {
      chain->NumberNodes();
      auto walkIndex = [](CLObject* object) {
        CNode* owner = object->GetOwnerNode();
        return owner != nullptr ? owner->m_walkSeq : -1;
      };
      std::stable_sort(list.begin(), list.end(),
                       [&](CLObject* a, CLObject* b) { return walkIndex(a) < walkIndex(b); });
    }
  } else {
    // Permanent entries by their place in the lists (the begin list
    // first), actions by their line; anything else after them in the order
    // it had.
    std::vector<std::tuple<int, int, int>> keys;
    for (std::size_t i = 0; i < list.size(); ++i) {
      CLObject* object = list[i];
      CModelDoc* doc = object->GetDocument();
      CBlock* block = doc != nullptr ? doc->GetBlock() : nullptr;
      BOOL atBegin = FALSE;
      int index = 0;
      if (block != nullptr && block->FindPermanentOp(object, atBegin, index))
        keys.emplace_back(atBegin ? 0 : 1, index, 0);
      else if (object->GetType() == kTypeAction)
        keys.emplace_back(2, ActionLine(object), 0);
      else
        keys.emplace_back(3, static_cast<int>(i), 0);
    }
    std::vector<std::size_t> order(list.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<CLObject*> sorted;
    for (std::size_t i : order) sorted.push_back(list[i]);
    list = std::move(sorted);
  }

  CExtendedSelection selection;
  for (CLObject* object : base) selection.Select(object);
  for (CLObject* object : list) selection.AddObject(object);
  return selection;
}
