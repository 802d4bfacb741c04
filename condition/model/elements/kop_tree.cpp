#include "condition/model/elements/kop_tree.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "condition/model/com/com_guard.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/model_helpers.h"
#include "condition/model/xml/xml_model_reader.h"
#include "condition/model/xml/xml_vocabulary.h"
#include "platform/com/errorinfo.h"

namespace zem {

using NodePtr = std::unique_ptr<CKopTreeNode>;

namespace {

using detail::IsBase;
bool IsOpener(const CElement* e) { return IsBase(e, zemKOPOpenElement); }
bool IsTarget(const CElement* e) { return IsBase(e, zemTargetElement); }

// Elements that take the logic in front of them as their input: negations,
// coils, boxes, midlines and box pins.
bool IsTerminating(const CElement* e) {
  if (!e) return false;
  switch (e->GetBaseType()) {
    case zemKOPNegationElement:
    case zemTargetElement:
    case zemTargetElementEMPTY:
    case zemFunctionElement:
    case zemMidlineElement:
    case zemKOPConnectElement:
      return true;
    default:
      return false;
  }
}

// Elements that only give the grid its shape.
bool IsStructural(const CElement* e) {
  if (!e) return false;
  switch (e->GetBaseType()) {
    case zemKOPStartElement:
    case zemKOPOpenElement:
    case zemKOPCloseElement:
      return true;
    case zemKOPOpenBranchElement:
      return e->up == nullptr;
    default:
      return false;
  }
}

bool IsLogicNode(const CKopTreeNode* n) { return n->Kind() == kKopParallel || n->Kind() == kKopSeries; }

bool IsElementNodeOf(const CKopTreeNode* n, std::initializer_list<LONG> bases) {
  if (!n || n->Kind() != kKopElement || !n->GetElement()) return false;
  const LONG base = n->GetElement()->GetBaseType();
  return std::find(bases.begin(), bases.end(), base) != bases.end();
}

// A coil that hangs below a branch point: its left neighbour is an open
// element of the branch point's column (one with an upper link).
bool IsBranchCoil(const CElement* e) { return IsTarget(e) && IsOpener(e->left) && e->left->up; }

// Nesting of the tree, counted without recursion.
int TreeDepth(const CKopTreeNode* root) {
  int deepest = 0;
  std::vector<std::pair<const CKopTreeNode*, int>> stack{{root, 1}};
  while (!stack.empty()) {
    auto [n, d] = stack.back();
    stack.pop_back();
    deepest = std::max(deepest, d);
    for (size_t i = 0; i < n->ChildCount(); ++i)
      if (const CKopTreeNode* c = n->GetChild(i)) stack.emplace_back(c, d + 1);
  }
  return deepest;
}

// The nesting of the XML that the tree writes, counted generously against
// the reader's limit: an element with the element it encloses (its line-in
// or parameter), every container one level.
int XmlDepth(const CKopTreeNode* n) {
  int inner = 0;
  for (size_t i = 0; i < n->ChildCount(); ++i)
    if (const CKopTreeNode* c = n->GetChild(i)) inner = std::max(inner, XmlDepth(c));
  return inner + (n->Kind() == kKopElement ? 2 : 1);
}

}  // namespace

// ---- CKopTreeNode ------------------------------------------------------------------

CKopTreeNode::CKopTreeNode(KopNodeKind kind, CElement* element, bool keepingMode)
    : kind_(kind), element_(element), keepingMode_(keepingMode) {
  children_.reserve(7);
  if (keepingMode_ && element_) {
    hold_ = element_->Unknown();
    element_->treeNode = this;
  }
}

CKopTreeNode::~CKopTreeNode() {
  if (keepingMode_ && element_ && element_->treeNode == this) element_->treeNode = nullptr;
  std::vector<NodePtr> pending = std::move(children_);
  while (!pending.empty()) {
    NodePtr n = std::move(pending.back());
    pending.pop_back();
    if (!n) continue;
    for (NodePtr& c : n->children_) pending.push_back(std::move(c));
    n->children_.clear();
  }
}

CKopTreeNode* CKopTreeNode::GetChild(size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

ptrdiff_t CKopTreeNode::IndexInParent() const {
  if (!parent_) return -1;
  const auto& siblings = parent_->children_;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<ptrdiff_t>(i);
  return -1;
}

CKopTreeNode* CKopTreeNode::NextSibling() const {
  const ptrdiff_t i = IndexInParent();
  return i < 0 ? nullptr : parent_->GetChild(static_cast<size_t>(i) + 1);
}

CKopTreeNode* CKopTreeNode::PreviousSibling() const {
  const ptrdiff_t i = IndexInParent();
  return i <= 0 ? nullptr : parent_->GetChild(static_cast<size_t>(i) - 1);
}

CKopTreeNode* CKopTreeNode::GetRoot() {
  CKopTreeNode* n = this;
  while (n->parent_) n = n->parent_;
  return n;
}

bool CKopTreeNode::AddChild(NodePtr child) {
  if (!child) return false;
  child->parent_ = this;
  children_.push_back(std::move(child));
  return true;
}

void CKopTreeNode::Compact() {
  children_.erase(std::remove(children_.begin(), children_.end(), nullptr), children_.end());
}

CElement* KopRowEnd(CElement* e) {
  if (!e) return nullptr;
  CElement* end = e;
  std::unordered_set<const CElement*> seen{e};
  while (end->right && seen.insert(end->right).second) end = end->right;
  return end->right ? e : end;
}

// ---- building ------------------------------------------------------------------------

// One build over a network. Every walk is bounded by the number of elements
// the network links (more steps mean links that run in a circle), and the
// nesting of parallel sections by what XML can hold; either makes the whole
// build fail, as does a row that does not join the network.
class CKopTree::Builder {
 public:
  explicit Builder(bool keepingMode) : keeping_(keepingMode) {}

  NodePtr Run(CElement* first, CElement* last) {
    if (!first || !last) return nullptr;
    limit_ = 4 * LinkedCount(first) + 16;
    if (!Reachable(first, last) || !ReachableThroughBranches(first, last)) return nullptr;
    NodePtr root = BuildSeries(first, last, nullptr, false);
    return failed_ ? nullptr : std::move(root);
  }

 private:
  // Parallel sections nested deeper than this could never be written.
  static constexpr int kMaxNesting = kMaxXmlReadDepth;

  // Counts one step of a walk; false (and the build fails) past the limit.
  class Walk {
   public:
    explicit Walk(Builder& b) : b_(b) {}
    bool Step() {
      if (++steps_ <= b_.limit_) return true;
      b_.failed_ = true;
      return false;
    }

   private:
    Builder& b_;
    size_t steps_ = 0;
  };

  static size_t LinkedCount(CElement* first) {
    std::unordered_set<const CElement*> seen{first};
    std::vector<CElement*> stack{first};
    while (!stack.empty()) {
      CElement* e = stack.back();
      stack.pop_back();
      for (CElement* n : {e->left, e->right, e->up, e->down})
        if (n && seen.insert(n).second) stack.push_back(n);
    }
    return seen.size();
  }

  NodePtr New(KopNodeKind kind, CElement* element) {
    return std::make_unique<CKopTreeNode>(kind, element, keeping_);
  }

  // Following right links from a reaches b (a and b differ).
  bool Reachable(const CElement* a, const CElement* b) {
    if (!a || !b || a == b) return false;
    Walk walk(*this);
    for (const CElement* e = a->right; e && walk.Step(); e = e->right)
      if (e == b) return true;
    return false;
  }

  // A walk from a reaches b going down at every opener with rows below, up
  // at every row end and right otherwise.
  bool ReachableThroughBranches(const CElement* a, const CElement* b) {
    if (!a || !b || a == b) return false;
    Walk walk(*this);
    for (const CElement* e = a; e != b;) {
      if (!walk.Step()) return false;
      if (e->down && IsOpener(e))
        e = e->down;
      else if (!e->right)
        e = e->up;
      else
        e = e->right;
      if (!e) return false;
    }
    return true;
  }

  CElement* Lowest(CElement* e) {
    Walk walk(*this);
    while (e->down && walk.Step()) e = e->down;
    return e;
  }

  CElement* RowEnd(CElement* e) {
    Walk walk(*this);
    while (e->right && walk.Step()) e = e->right;
    return e;
  }

  // The element in the row of `open` into which the lowest row of its
  // parallel section (ending at `bottom`) joins; null when it does not join.
  CElement* FindClose(CElement* open, CElement* bottom) {
    if (!open->down || !bottom) return nullptr;
    bool below = false;
    Walk up(*this);
    for (CElement* e = bottom; e && !below && up.Step(); e = e->up) below = e == open;
    if (!below) return nullptr;
    Walk walk(*this);
    for (CElement* e = bottom; e && walk.Step();) {
      if (IsOpener(e) && e->down && e != bottom) {
        e = e->down;
      } else if (!e->right) {
        e = e->up;
        if (e && Reachable(open, e)) return e;
      } else {
        e = e->right;
      }
    }
    return nullptr;
  }

  // Where the row from `start` joins the section that ends at `close`:
  // `close` itself, or the element of an upper row from which it goes on.
  CElement* FindRowEnd(CElement* start, CElement* close) {
    if (Reachable(start, close)) return close;
    CElement* turned = nullptr;
    Walk walk(*this);
    for (CElement* e = RowEnd(start)->up; e && walk.Step();) {
      if (e == close) return turned ? turned : close;
      if (Reachable(e, close)) return e;
      if (e->up) {
        e = e->up;
      } else if (e->right) {
        turned = e;
        e = RowEnd(e);
      } else {
        return nullptr;
      }
    }
    return nullptr;
  }

  // The coil behind a branch point when `stop` ends one: walking left from
  // `stop`, the first coil met stands right of an open element.
  CElement* BranchPointEnd(CElement* stop) {
    Walk walk(*this);
    for (CElement* e = stop; e && walk.Step(); e = e->left)
      if (IsTarget(e)) return IsOpener(e->left) ? e : nullptr;
    return nullptr;
  }

  NodePtr BuildSeries(CElement* from, CElement* to, CElement* bottom, bool skipFirstOpener) {
    if (failed_) return nullptr;
    if (depth_ >= kMaxNesting) {
      failed_ = true;
      return nullptr;
    }
    ++depth_;
    NodePtr series = New(kKopSeries, nullptr);
    CElement* stop = to;
    bool branchPointMade = false;
    bool first = true;
    Walk walk(*this);
    for (CElement* cur = from; cur && !failed_ && walk.Step();) {
      CElement* coil = !first && !branchPointMade && stop ? BranchPointEnd(stop) : nullptr;
      if (coil) {
        branchPointMade = true;
        stop = coil;
        cur = coil->left;
        series->AddChild(BuildBranchPoint(from, cur));
      } else if (IsOpener(cur) && cur != stop && !(first && skipFirstOpener)) {
        CElement* lowest = first && bottom ? bottom : Lowest(cur);
        CElement* close = FindClose(cur, lowest);
        if (close) {
          series->AddChild(BuildParallel(cur, close, lowest));
          cur = close;
          stop = to;
        } else if (cur->down) {
          failed_ = true;  // rows below that never join this one
        } else {
          series->AddChild(New(kKopElement, cur));
        }
      } else {
        series->AddChild(New(kKopElement, cur));
      }
      first = false;
      if (cur == stop) break;
      cur = cur->right;
    }
    --depth_;
    return series;
  }

  // The rows of the section from `open` down to `bottom` that join at
  // `close`, bottom row first.
  NodePtr BuildParallel(CElement* open, CElement* close, CElement* bottom) {
    NodePtr parallel = New(kKopParallel, nullptr);
    Walk walk(*this);
    for (CElement* row = bottom; row && !failed_ && walk.Step();) {
      CElement* end = FindRowEnd(row, close);
      if (!end) {
        failed_ = true;
        break;
      }
      if (end == close) {
        parallel->AddChild(BuildSeries(row, row == open ? close : RowEnd(row), nullptr, true));
      } else {
        // The rows from `s` down to this one form a section of their own,
        // which joins the row of `s` at `end`.
        CElement* s = end;
        Walk left(*this);
        while (s->left && !IsOpener(s) && left.Step()) s = s->left;
        if (!IsOpener(s) || s == row) {
          failed_ = true;
          break;
        }
        parallel->AddChild(BuildSeries(s, s == open ? close : RowEnd(s), row, false));
        row = s;
      }
      if (row == open) break;
      row = row->up;
      if (!row) failed_ = true;
    }
    return parallel;
  }

  // Several coils: the logic from `from` to the open element feeds the coil
  // right of it and every coil of the rows below it.
  NodePtr BuildBranchPoint(CElement* from, CElement* open) {
    NodePtr point = New(kKopBranchPoint, open);
    NodePtr input = New(kKopBranchInput, nullptr);
    input->AddChild(BuildSeries(from, open, nullptr, false));
    point->AddChild(std::move(input));
    NodePtr output = New(kKopBranchOutput, open);
    Walk walk(*this);
    for (CElement* r = open->down; r && !failed_ && walk.Step(); r = r->down) {
      CElement* coil = r;
      Walk right(*this);
      while (coil && !IsTarget(coil) && right.Step()) coil = coil->right;
      if (!IsTarget(coil) || !r->right) {
        failed_ = true;
        break;
      }
      output->AddChild(BuildSeries(r->right, coil, nullptr, false));
    }
    point->AddChild(std::move(output));
    return point;
  }

  bool keeping_;
  size_t limit_ = 0;
  int depth_ = 0;
  bool failed_ = false;
};

std::unique_ptr<CKopTreeNode> CKopTree::Build(CElement* first, CElement* last) {
  return Builder(keepingMode_).Run(first, last);
}

// ---- restructuring for XML ---------------------------------------------------------

namespace {

// Deeper trees are refused before the recursive passes run; what they could
// write is far beyond what the reader takes anyway.
constexpr int kMaxRestructuredDepth = 4 * kMaxXmlReadDepth;

}  // namespace

class CKopTree::Restructure {
 public:
  // Every negation, coil, box, midline and pin takes the logic in front of
  // it (the series' members before it) as its last child.
  static void Split(CKopTreeNode* node) {
    if (node->kind_ == kKopSeries) {
      SplitSeries(node);
      return;
    }
    for (NodePtr& c : node->children_)
      if (c) Split(c.get());
  }

  // Logic that feeds a box pin moves to the pin's box.
  static void AttachPins(CKopTreeNode* node, CKopTreeNode* root) {
    auto& kids = node->children_;
    for (size_t i = kids.size(); i-- > 0;) {
      CKopTreeNode* c = kids[i].get();
      if (!c) continue;
      CKopTreeNode* pin =
          c->kind_ == kKopSeries && c->children_.size() == 1 ? c->children_[0].get() : nullptr;
      if (!IsElementNodeOf(pin, {zemKOPConnectElement})) {
        AttachPins(c, root);
        continue;
      }
      AttachPins(pin, root);
      CKopTreeNode* box = FindElementNode(root, pin->element_->up);
      if (!box || Within(box, c)) continue;
      if (!pin->children_.empty() && pin->children_[0]) box->AddChild(std::move(pin->children_[0]));
      kids[i].reset();
    }
    node->Compact();
  }

  static void RemoveStructural(CKopTreeNode* node) {
    auto& kids = node->children_;
    for (size_t i = kids.size(); i-- > 0;) {
      CKopTreeNode* c = kids[i].get();
      if (!c) continue;
      RemoveStructural(c);
      if ((c->kind_ == kKopElement && IsStructural(c->element_)) || (IsLogicNode(c) && c->children_.empty()))
        kids[i].reset();
    }
    node->Compact();
  }

  // A series or parallel node with one child gives way to that child. In a
  // branch input, once a lone contact or negation came up, the rest stays.
  static void Collapse(CKopTreeNode* node) {
    bool frozen = false;
    for (NodePtr& slot : node->children_) {
      CKopTreeNode* c = slot.get();
      if (!c) continue;
      Collapse(c);
      if (frozen || !IsLogicNode(c) || c->children_.size() != 1 || !c->children_[0]) continue;
      NodePtr only = std::move(c->children_[0]);
      frozen =
          node->kind_ == kKopBranchInput &&
          IsElementNodeOf(only.get(), {zemKOPContactElement, zemKOPNegContactElement, zemKOPNegationElement});
      only->parent_ = node;
      slot = std::move(only);
    }
  }

  static NodePtr CollapseRoot(NodePtr root) {
    Collapse(root.get());
    if (IsLogicNode(root.get()) && root->children_.size() == 1 && root->children_[0]) {
      NodePtr only = std::move(root->children_[0]);
      only->parent_ = nullptr;
      return only;
    }
    return root;
  }

  // What the reader takes back: branch points only in the line-in of the
  // network's coil, each with plain branch coils below it, and no branch
  // coil anywhere else; no empty series or parallel node.
  static bool Writable(const CKopTreeNode* root) {
    std::vector<const CKopTreeNode*> stack{root};
    while (!stack.empty()) {
      const CKopTreeNode* n = stack.back();
      stack.pop_back();
      switch (n->kind_) {
        case kKopParallel:
        case kKopSeries:
          if (n->children_.empty()) return false;
          break;
        case kKopBranchPoint:
          if (!n->parent_ || n->parent_->parent_ || !IsElementNodeOf(n->parent_, {zemTargetElement}) ||
              n->parent_->children_.size() != 1)
            return false;
          break;
        case kKopBranchOutput:
          if (n->children_.empty()) return false;
          for (const NodePtr& c : n->children_)
            if (!c || c->kind_ != kKopElement || !IsBranchCoil(c->element_) || !c->children_.empty())
              return false;
          break;
        case kKopElement:
          if (IsBranchCoil(n->element_) && (!n->parent_ || n->parent_->kind_ != kKopBranchOutput))
            return false;
          break;
        default:
          break;
      }
      for (const NodePtr& c : n->children_)
        if (c) stack.push_back(c.get());
    }
    return true;
  }

 private:
  // Splits a series and then, one after the other, the series each split
  // makes (a row of many negations gives a long chain, so no recursion).
  static void SplitSeries(CKopTreeNode* series) {
    for (CKopTreeNode* s = series; s;) {
      CKopTreeNode* next = nullptr;
      auto& kids = s->children_;
      for (size_t i = kids.size(); i-- > 0;) {
        CKopTreeNode* c = kids[i].get();
        if (!c) continue;
        if (i > 0 && c->kind_ == kKopElement && IsTerminating(c->element_)) {
          NodePtr inner = std::make_unique<CKopTreeNode>(kKopSeries, nullptr, false);
          for (size_t j = 0; j < i; ++j) inner->AddChild(std::move(kids[j]));
          next = inner.get();
          c->AddChild(std::move(inner));
          s->Compact();
          break;
        }
        if (c->kind_ != kKopElement) Split(c);
      }
      s = next;
    }
  }

  static CKopTreeNode* FindElementNode(CKopTreeNode* node, const CElement* element) {
    if (!element) return nullptr;
    if (node->kind_ == kKopElement && node->element_ == element) return node;
    for (NodePtr& c : node->children_)
      if (c)
        if (CKopTreeNode* found = FindElementNode(c.get(), element)) return found;
    return nullptr;
  }

  static bool Within(const CKopTreeNode* node, const CKopTreeNode* ancestor) {
    for (const CKopTreeNode* n = node; n; n = n->parent_)
      if (n == ancestor) return true;
    return false;
  }
};

std::unique_ptr<CKopTreeNode> CKopTree::BuildForXml(CElement* first, CElement* last) {
  NodePtr root = Build(first, last);
  if (!root) return nullptr;
  Restructure::Split(root.get());
  if (TreeDepth(root.get()) > kMaxRestructuredDepth) return nullptr;
  Restructure::AttachPins(root.get(), root.get());
  if (TreeDepth(root.get()) > kMaxRestructuredDepth) return nullptr;
  Restructure::RemoveStructural(root.get());
  root = Restructure::CollapseRoot(std::move(root));
  // Never write what the reader would refuse: every text written here (the
  // undo snapshots too) must read back.
  if (XmlDepth(root.get()) > kMaxXmlReadDepth || !Restructure::Writable(root.get())) return nullptr;
  return root;
}

// ---- writing ---------------------------------------------------------------------------

namespace {

// A coil written inside a branch point names the branch point.
void MarkBranchCoil(const CKopTreeNode* container, const CKopTreeNode* child) {
  if (child->Kind() != kKopElement) return;
  auto* coil = dynamic_cast<CSimpleObject*>(child->GetElement());
  if (coil && IsTarget(coil))
    coil->SetBranchPointRef(container->GetElement() ? container->GetElement()->Id() : 0);
}

void WriteContainer(const CKopTreeNode* node, xml::Word tag, xml::XmlWriter& w) {
  w.Start(tag);
  if (node->Kind() == kKopBranchPoint)
    w.AttributeNumber(xml::kBPId, node->GetElement() ? node->GetElement()->Id() : 0);
  w.EndStart();
  for (size_t i = 0; i < node->ChildCount(); ++i) {
    const CKopTreeNode* c = node->GetChild(i);
    if (!c) continue;
    if (node->Kind() == kKopBranchPoint || node->Kind() == kKopBranchOutput) MarkBranchCoil(node, c);
    CKopTree::WriteXml(c, w);
  }
  w.End(tag);
}

}  // namespace

void CKopTree::WriteXml(const CKopTreeNode* node, xml::XmlWriter& w) {
  if (!node) return;
  switch (node->Kind()) {
    case kKopParallel:
      // The top row first.
      w.Start(xml::kOr);
      w.EndStart();
      for (size_t i = node->ChildCount(); i-- > 0;) WriteXml(node->GetChild(i), w);
      w.End(xml::kOr);
      break;
    case kKopSeries:
      WriteContainer(node, xml::kAnd, w);
      break;
    case kKopElement: {
      CElement* e = node->GetElement();
      if (!e) break;
      e->WriteXml(w);
      const size_t count = node->ChildCount();
      if (count > 0 && e->GetXmlBranchCount() == static_cast<LONG>(count)) {
        for (size_t i = 0; i < count; ++i) {
          WriteXml(node->GetChild(i), w);
          e->WriteXmlBranchEnd(static_cast<LONG>(i), w);
        }
      }
      e->WriteXmlEnd(w);
      break;
    }
    case kKopBranchPoint:
      WriteContainer(node, xml::kBranchPoint, w);
      break;
    case kKopBranchInput:
      WriteContainer(node, xml::kBranchInput, w);
      break;
    case kKopBranchOutput:
      WriteContainer(node, xml::kBranchOutput, w);
      break;
  }
}

// ---- the navigator ------------------------------------------------------------------

namespace {

using detail::kNullPointer;
constexpr char kInvalid[] = "Navigator is invalid due to changed condition!";
constexpr char kCorrupted[] = "Navigator is corrupted!";

HRESULT NavigatorError(std::string_view text, HRESULT hr) {
  return tk::com::ReportError(CLSID_Condition3, text, IKopTreeNavigator::iid, hr);
}

}  // namespace

HRESULT CKopTreeCom::Usable() {
  if (!condition_) return NavigatorError(kInvalid, E_ACCESSDENIED);
  if (!node_) return NavigatorError(kCorrupted, E_FAIL);
  return S_OK;
}

template <class F>
HRESULT CKopTreeCom::Ask(VARIANT_BOOL* pb, F&& test) {
  return Guarded(IKopTreeNavigator::iid, [&]() -> HRESULT {
    if (!pb) return NavigatorError(kNullPointer, E_POINTER);
    *pb = VARIANT_FALSE;
    if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
    *pb = test(node_) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

template <class F>
HRESULT CKopTreeCom::Move(F&& target) {
  return Guarded(IKopTreeNavigator::iid, [&]() -> HRESULT {
    if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
    CKopTreeNode* to = target(node_);
    if (!to) return S_FALSE;
    node_ = to;
    return S_OK;
  });
}

HRESULT CKopTreeCom::Clone(IKopTreeNavigator** ppNav) {
  return Guarded(IKopTreeNavigator::iid, [&]() -> HRESULT {
    if (!ppNav) return NavigatorError(kNullPointer, E_POINTER);
    *ppNav = nullptr;
    if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
    return condition_->CreateTreeNavigatorAt(node_, ppNav);
  });
}

HRESULT CKopTreeCom::IsEqual(IKopTreeNavigator* pOther, VARIANT_BOOL* pbEqual) {
  return Guarded(IKopTreeNavigator::iid, [&]() -> HRESULT {
    if (!pbEqual) return NavigatorError("Null pointer assignment (VARIANT_BOOL*)!", E_POINTER);
    *pbEqual = VARIANT_FALSE;
    if (!pOther) return NavigatorError("Null pointer assignment (IKopTreeNavigator*)!", E_POINTER);
    if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
    return condition_->IsTreeNavigatorOf(node_, pOther, pbEqual);
  });
}

HRESULT CKopTreeCom::IsRoot(VARIANT_BOOL* pb) {
  return Ask(pb, [](CKopTreeNode* n) { return !n->HasParent(); });
}
HRESULT CKopTreeCom::IsLeaf(VARIANT_BOOL* pb) {
  return Ask(pb, [](CKopTreeNode* n) { return !n->HasChildren(); });
}
HRESULT CKopTreeCom::HasChildren(VARIANT_BOOL* pb) {
  return Ask(pb, [](CKopTreeNode* n) { return n->HasChildren(); });
}
HRESULT CKopTreeCom::HasParent(VARIANT_BOOL* pb) {
  return Ask(pb, [](CKopTreeNode* n) { return n->HasParent(); });
}

HRESULT CKopTreeCom::GetKind(LONG* pKind) {
  return Guarded(IKopTreeNavigator::iid, [&]() -> HRESULT {
    if (!pKind) return NavigatorError(kNullPointer, E_POINTER);
    *pKind = 0;
    if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
    *pKind = node_->Kind();
    return S_OK;
  });
}

HRESULT CKopTreeCom::MoveToRoot() {
  return Move([](CKopTreeNode* n) { return n->GetRoot(); });
}
HRESULT CKopTreeCom::MoveToParent() {
  return Move([](CKopTreeNode* n) { return n->Parent(); });
}
HRESULT CKopTreeCom::MoveToFirstChild() {
  return Move([](CKopTreeNode* n) { return n->FirstChild(); });
}
HRESULT CKopTreeCom::MoveToLastChild() {
  return Move([](CKopTreeNode* n) { return n->LastChild(); });
}
HRESULT CKopTreeCom::MoveToNextSibling() {
  return Move([](CKopTreeNode* n) { return n->NextSibling(); });
}
HRESULT CKopTreeCom::MoveToPreviousSibling() {
  return Move([](CKopTreeNode* n) { return n->PreviousSibling(); });
}

HRESULT CKopTreeCom::Reserved(LONG) { return E_NOTIMPL; }

HRESULT CKopTreeCom::GetElement(IConditionElement** ppElement) {
  return Guarded(IKopTreeNavigator::iid, [&]() -> HRESULT {
    if (!ppElement) return NavigatorError(kNullPointer, E_POINTER);
    *ppElement = nullptr;
    if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
    CElement* e = node_->GetElement();
    if (!e) return S_FALSE;
    return e->Unknown()->QueryInterface(IConditionElement::iid, reinterpret_cast<void**>(ppElement));
  });
}

HRESULT CKopTreeCom::IsValid(VARIANT_BOOL* pb) {
  return Guarded(IKopTreeNavigator::iid, [&]() -> HRESULT {
    if (!pb) return NavigatorError(kNullPointer, E_POINTER);
    *pb = condition_ && node_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CKopTreeCom::InterfaceSupportsErrorInfo(REFIID riid) {
  return riid == IKopTreeNavigator::iid ? S_OK : S_FALSE;
}

}  // namespace zem
