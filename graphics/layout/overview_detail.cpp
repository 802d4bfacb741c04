// The overview and the step detail view.
#include <algorithm>
#include <cstdint>

#include "graphics/figures/gr_tree_row.h"
#include "graphics/layout/chain_layout.h"
#include "model/figure_factory.h"
#include "model/op_list.h"
#include "model/operand_table.h"
#include "model/block.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/kop.h"
#include "model/step.h"
#include "model/transition.h"
#include "model/takro_net.h"
#include "platform/base/not_built.h"

CGridFactoryOverView::CGridFactoryOverView(CModelDoc* doc, CWnd* view, CLObject* start, bool panel)
    : CGridFactorySingleView(doc, view, start), m_panel(panel) {
  m_compact = true;
}

// The list and row pointers only borrow figures that were handed to Adopt. They are dropped with
// the figures, so that GetStartFigure cannot step through the rows of an earlier build.
void CGridFactoryOverView::Clear(bool destroy) {
  m_pre = nullptr;
  m_post = nullptr;
  m_rows.clear();
  CGridFactorySingleView::Clear(destroy);
}

// Makes one permanent list and returns its figure, or null without a block or when the list makes
// none; Build tests for both. Container children are collected into the figure list too, so that
// they are drawn and found like top-level figures.
CGrObj* CGridFactoryOverView::PlacePanelList(BOOL atBegin, int x, int y, CGrDrawInfo* info, bool print) {
  CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
  if (!block) return nullptr;
  COpList* list = block->GetPermanentList(atBegin);
  CGrObj* figure = nullptr;
  if (print) {
    // The list figure, with its entries' figures in the figure list as the
    // permanent view has them.
    figure = Adopt(list->CreateGrObj(x, y, Context(info)));
    if (figure) {
      Figures().AddTail(figure);
      if (auto* container = dynamic_cast<CGrContainer*>(figure)) container->CollectChildren(&Figures());
    }
  } else {
    // The row made by the list, its conditions laid out as the view lays
    // conditions out.
    CLayoutContext* ctx = Context(info);
    ctx->SetTreeView(m_tree);
    if (ILayoutFigures* figures = GetLayoutFigures())
      ctx->SetConditionFigures([figures](CLObject* condition, int cx, int cy, CGrDrawInfo* di) {
        // The cast is unchecked, so this callback may be given CKop objects only. It passes no
        // node figure, because these conditions are laid out without one.
        return figures->CreateCondition(static_cast<CKop*>(condition), cx, cy, nullptr, di);
      });
    figure = Adopt(list->CreateGrListItem(m_view, x, y, ctx));
    if (figure) {
      Figures().AddTail(figure);
      if (auto* container = dynamic_cast<CGrContainer*>(figure)) container->CollectChildren(&Figures());
    }
  }
  return figure;
}

// Lays out one of four arrangements: printed chains each on a new page, printed chains side by
// side, panel rows, or just the start chain. The panel's two permanent lists frame the first
// three, so the leading list is placed before the chains and the closing one after them.
CRect CGridFactoryOverView::Build(int x, int y, CGrDrawInfo* info, BOOL showComment) {
  Clear(true);
  ReadSettings(info);
  CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
  const bool print = IsPrinting();
  const int commentHeight = showComment ? PlaceBlockComment(x, y, info, 100) : y;
  int listHeight = y;
  int chainX = x;
  if (m_panel && block) {
    m_pre = PlacePanelList(TRUE, x, print ? y + 20 : y, info, print);
    // An empty leading list takes no room: the chains then start as if it were not there. `chainX`
    // matters only for the side-by-side print, where the chains stand right of the list.
    if (m_pre && m_pre->GetHeight() > 0) {
      listHeight = m_pre->GetBottom() + (print ? 150 : 0);
      chainX = m_pre->GetRight();
    }
  }
  CNode* last = nullptr;
  const size_t chains = block ? block->GetChainCount() : 0;
  if (print && m_settings.pageBreakAtChainEnd && m_pageHeightForChains > 0) {
    int top = listHeight + commentHeight;
    for (size_t i = 0; i < chains; ++i) {
      const CRect r = PlaceChain(block->GetChain(i), x, top, last, info);
      OverviewPass();
      const int h = m_pageHeightForChains;
      // Rounds the chain's bottom up to a page boundary. With a page height of 1000, a bottom of
      // 2300 gives 3000 and one of exactly 2000 stays 2000; the maximum moves the next chain on by
      // at least one page even for a bottom of 0.
      top = std::max(h, ((static_cast<int>(r.bottom) + h - 1) / h) * h);
    }
  } else if (print) {
    int left = chainX;
    for (size_t i = 0; i < chains; ++i) {
      const CRect r = PlaceChain(block->GetChain(i), left, commentHeight, last, info);
      OverviewPass();
      int right = static_cast<int>(r.right);
      // The pass may have widened figures after `r` was taken, so the right edge is read again
      // from the figures before the next chain is set 10 beyond it.
      for (CGrObj* f : m_nodes.List()) right = std::max(right, f->GetRight());
      left = right + 10;
    }
  } else if (m_panel) {
    // One row per chain, stacked without gaps; an expanded row lays its
    // chain out through the tree view, which comes back to PlaceChainInto.
    int rowY = listHeight;
    for (size_t i = 0; i < chains; ++i) {
      CTqNetwork* network = block->GetChain(i)->GetNetwork();
      if (!network) continue;
      CLayoutContext* ctx = Context(info);
      ctx->SetTreeView(m_tree);
      CGrObj* row = Adopt(network->CreateListItem(m_view, x, rowY, ctx));
      if (!row) continue;
      m_rows.push_back(row);
      Figures().AddTail(row);
      // An expanded row's figures are drawn, hit and found like the chart's.
      if (auto* container = dynamic_cast<CGrContainer*>(row)) container->CollectChildren(&Figures());
      rowY = row->GetBottom();
    }
  } else if (chains > 0) {
    PlaceChain(block->GetChain(StartChainIndex()), x, commentHeight, last, info);
    OverviewPass();
  }
  if (m_panel && block) {
    // The lowest bottom of the chains or rows; y without any.
    int lowest = INT32_MIN;
    for (CGrObj* f : m_nodes.List()) lowest = std::max(lowest, f->GetBottom());
    for (CGrObj* f : m_rows) lowest = std::max(lowest, f->GetBottom());
    // INT32_MIN can only remain when neither a node nor a row was placed; the closing list then
    // goes to `y` instead of an absurd height.
    if (lowest == INT32_MIN) lowest = y;
    m_post = PlacePanelList(FALSE, x, print ? lowest + 20 : lowest, info, print);
  }
  CRect extent = FinishBuild(0, 0);
  // Only the returned rectangle is shifted; no figure moves here.
  extent.OffsetRect(20, 20);
  return extent;
}

// Lays out a single chain chosen by its index, without the permanent lists. If there is no block
// or no such chain, the totals are zero and the result is an empty rectangle at (x, y).
CRect CGridFactoryOverView::BuildChain(size_t index, int x, int y, CGrDrawInfo* info, BOOL showComment) {
  Clear(true);
  ReadSettings(info);
  CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
  CTakroNet* chain = block ? block->GetChain(index) : nullptr;
  if (!chain) {
    SetTotals(CRect());
    return CRect(x, y, x, y);
  }
  const int commentHeight = showComment ? PlaceBlockComment(x, y, info, 100) : y;
  CNode* last = nullptr;
  PlaceChain(chain, x, commentHeight, last, info);
  OverviewPass();
  CRect extent = FinishBuild(0, 0);
  extent.OffsetRect(20, 20);
  return extent;
}

// Lays out a chain for an expanded row and appends its figures to `list`. The figures stay owned
// by this builder; the caller gets plain pointers. The returned rectangle is enlarged to the right
// and bottom edges the figures have after the pass.
CRect CGridFactoryOverView::PlaceChainInto(CTakroNet* chain, int x, int y, CGrDrawInfo* info,
                                           std::vector<CGrObj*>& list) {
  // The builder's own lists wait aside while the chain is placed.
  struct Aside {
    CGridFactoryOverView& b;
    CGrListEx nodes, conditions, actions;
    explicit Aside(CGridFactoryOverView& builder) : b(builder) {
      // Swapping with empty lists makes the pass see this chain alone. The destructor swaps back
      // on every way out, also when a missing figure throws, so the outer build keeps its own
      // lists.
      std::swap(nodes, b.m_nodes);
      std::swap(conditions, b.m_conditions);
      std::swap(actions, b.m_actions);
    }
    ~Aside() {
      std::swap(nodes, b.m_nodes);
      std::swap(conditions, b.m_conditions);
      std::swap(actions, b.m_actions);
    }
  } aside(*this);
  CNode* last = nullptr;
  CRect r = PlaceChain(chain, x, y, last, info);
  OverviewPass();
  for (const CGrListEx* l : {&m_nodes, &m_actions})
    for (CGrObj* f : l->List()) {
      list.push_back(f);
      r.right = std::max<LONG>(r.right, f->GetRight());
      r.bottom = std::max<LONG>(r.bottom, f->GetBottom());
    }
  return r;
}

// Steps through the panel rows and wraps at both ends. With three rows, direction 1 goes from row
// 2 to row 0, and direction 0 goes from row 0 to row 2. A figure that belongs to no row counts as
// index -1, so it leads to the first or the last row. Other directions keep the figure as it is.
int CGridFactoryOverView::GetStartFigure(int direction, CGrObj*& figure) {
  if (!m_panel) return CGridFactorySingleView::GetStartFigure(direction, figure);
  const int n = static_cast<int>(m_rows.size());
  if (n == 0) return 0;
  int index = -1;
  CLObject* model = figure ? figure->GetModelObject() : nullptr;
  for (int i = 0; i < n && model; ++i) {
    CGrObj* row = m_rows[static_cast<size_t>(i)];
    auto* item = dynamic_cast<CGrListItem*>(row);
    if (row->GetModelObject() == model || (item && item->Contains(model))) index = i;
  }
  if (direction == 1)
    index = index < 0 || index + 1 >= n ? 0 : index + 1;
  else if (direction == 0)
    index = index <= 0 ? n - 1 : index - 1;
  else
    return figure ? 1 : 0;
  CGrObj* row = m_rows[static_cast<size_t>(index)];
  auto* network = dynamic_cast<CTqNetwork*>(row->GetModelObject());
  CTakroNet* chain = network ? network->GetChain() : nullptr;
  // The chain's head has a figure only while its row is expanded, so a collapsed row is itself the
  // start figure.
  CGrObj* head = chain ? FindGrObj(chain->GetHead()) : nullptr;
  figure = head ? head : row;
  return 1;
}

// The branch pieces of a row share one bottom; a piece right of its linked
// piece is widened to it or the linked piece lowered.
void CGridFactoryOverView::OverviewPass() { RunPasses(false, true, false, 20); }

// ---- chain overview pane ---------------------------------------------------------------------------

CGridChainOverView::CGridChainOverView(CModelDoc* doc, CWnd* view, CLObject* start)
    : CGridFactoryOverView(doc, view, start, false) {}

// Places the chains side by side and records the left edge of each. The block comment is not shown
// here, whatever the caller asks for.
CRect CGridChainOverView::Build(int x, int y, CGrDrawInfo* info, BOOL) {
  Clear(true);
  ReadSettings(info);
  m_chainLefts.clear();
  CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
  const size_t chains = block ? block->GetChainCount() : 0;
  CNode* last = nullptr;
  int left = x;
  for (size_t i = 0; i < chains; ++i) {
    CTakroNet* chain = block->GetChain(i);
    // Stopping, rather than skipping, keeps entry i of `m_chainLefts` the left edge of chain i.
    if (!chain) break;
    // The node list grows over all chains. Remembering its size lets the loop below measure only
    // the figures this chain added.
    const size_t before = m_nodes.List().size();
    const CRect r = PlaceChain(chain, left, y, last, info);
    OverviewPass();
    // The chain's right edge over all its figures (a pass may widen them).
    int right = static_cast<int>(r.right);
    int chainLeft = static_cast<int>(r.left);
    const auto& nodes = m_nodes.List();
    for (auto it = std::next(nodes.begin(), static_cast<std::ptrdiff_t>(before)); it != nodes.end(); ++it) {
      right = std::max(right, (*it)->GetRight());
      chainLeft = std::min(chainLeft, (*it)->GetLeft());
    }
    m_chainLefts.push_back(chainLeft);
    left = right + kChainGap;
  }
  CRect extent = FinishBuild(0, 0);
  extent.OffsetRect(20, 20);
  return extent;
}

// ---- step detail view ------------------------------------------------------------------------------

CGridFactoryDetailView::CGridFactoryDetailView(CModelDoc* doc, CWnd* view, CLObject* step)
    : CGridFactorySingleView(doc, view, step) {}

CRect CGridFactoryDetailView::Build(int x, int y, CGrDrawInfo* info, BOOL showComment) {
  CNode* node = m_start ? m_start->GetOwnerNode() : nullptr;
  return BuildAroundStep(x, y, node, info, showComment);
}

// Alternates between the step's comment and the step: from the comment it goes to the step, from
// anything else to the comment. Without a comment it always gives the step, and before a layout
// has placed a step it returns 0.
int CGridFactoryDetailView::GetStartFigure(int, CGrObj*& figure) {
  if (m_stepComment && m_stepComment != figure) {
    figure = m_stepComment;
    return 1;
  }
  if (!m_stepFigure) return 0;
  figure = m_stepFigure;
  return 1;
}

// Numbers the pages row by row, `m_pagesAcross` to a row, and gives each its neighbours' numbers,
// 0 meaning none. With five pages, two across and `first` ending up as 1, page 3 starts the second
// row: left 0, right 4, above 1, below 5. Page 5 stands alone in the last row, so it has only page
// 3 above it.
void CGridFactoryDetailView::NumberPages(int first) {
  const CGridPrintJob& job = GetPrintJob();
  if (!job.blockPrint && !job.startedByHost) first = 1;
  const int count = static_cast<int>(m_pages.size());
  // With direction 0, `first` is the number of the last page: 10 with four pages numbers them 7 to
  // 10. If there are too few numbers for that, counting starts at 1.
  if (job.direction == 0) first = first >= count ? first + 1 - count : 1;
  const int n = m_pagesAcross;
  for (int i = 0; i < count; ++i) {
    CPrPage& page = *m_pages[static_cast<size_t>(i)];
    const int c = first + i;
    // The test for one page across is needed because a remainder by 1 is 0 and never 1; without it
    // each page of a single column would name a left neighbour.
    page.left = (n == 1 || (i + 1) % n == 1) ? 0 : c - 1;
    page.right = (n == 1 || (i + 1) % n == 0 || i + 1 == count) ? 0 : c + 1;
    page.above = i >= n ? c - n : 0;
    page.below = i + n < count ? c + n : 0;
    AppendPageReference(page);
  }
}

// Labels join the node list so that they move with the nodes when the conditions column pushes
// these to the right. The height of 50 is only a minimum, so callers go on from the label's
// bottom, not from `top + 50`.
CGrObj* CGridFactoryDetailView::AddLabel(const std::string& text, int left, int top, int width,
                                         CGrDrawInfo* info) {
  CGrObj* label = Adopt(
      LayoutFigures("CGrConnector").CreateConnector(text, CRect(left, top, left + width, top + 50), info));
  if (label) {
    m_labels.push_back(label);
    m_nodes.AddTail(label);
  }
  return label;
}

namespace {

// Bounds the walks along linked nodes, so that a chain whose links form a ring still ends the
// loop. The recursion depth is bounded separately.
constexpr int kDetailWalkLimit = 100000;

void AppendNumber(std::string& out, char letter, int number) {
  if (!out.empty()) out += ", ";
  out += letter;
  out += std::to_string(number);
}

// Walks upward and adds the number of the transition found on each path, such as "T3, T4" below an
// alternative end with two paths. A step is passed over only as the very first node; a later one
// ends the search with nothing added.
void CollectPredecessors(CNode* n, std::string& out, int depth) {
  for (int g = 0; n && g < kDetailWalkLimit && depth < 255; n = n->m_pred, ++g) {
    const int t = n->GetType();
    if (t == kTypeTransition) {
      AppendNumber(out, 'T', n->GetNumber());
      return;
    }
    if (t == kTypeAltEnd) {
      // Every piece of the end adds the transition above it.
      CNode* first = n;
      for (int k = 0; first->m_left && k < 255; ++k) first = first->m_left;
      for (CNode* p = first; p; p = p->m_right) CollectPredecessors(p->m_pred, out, depth + 1);
      return;
    }
    if (t == kTypeSimBegin) {
      CNode* first = n;
      for (int k = 0; first->m_left && k < 255; ++k) first = first->m_left;
      n = first;
      // `continue` still runs the loop's own step, so the walk goes on at the predecessor of the
      // leftmost piece, the one that is linked upward.
      continue;
    }
    if (t != kTypeDestOfJump && t != kTypeStep) return;
    if (t == kTypeStep && g > 0) return;
  }
}

// Walks downward to the next steps. A transition followed by a parallel begin over steps 4 and 5
// gives "S4, S5". At a branch end the walk returns to the leftmost piece, whose successor link
// leads on; a jump or chain end adds nothing.
void CollectSuccessors(CNode* n, std::string& out, int depth) {
  for (int g = 0; n && g < kDetailWalkLimit && depth < 255; n = n->m_succ, ++g) {
    const int t = n->GetType();
    if (t == kTypeStep) {
      AppendNumber(out, 'S', n->GetNumber());
      return;
    }
    if (t == kTypeSimBegin || t == kTypeAltBegin) {
      for (CNode* p = n; p; p = p->m_right) CollectSuccessors(p->m_succ, out, depth + 1);
      return;
    }
    if (t == kTypeAltEnd || t == kTypeSimEnd) {
      CNode* first = n;
      for (int k = 0; first->m_left && k < 255; ++k) first = first->m_left;
      n = first;
      continue;
    }
    if (t != kTypeTransition && t != kTypeDestOfJump) return;
  }
}

}  // namespace

std::string CGridFactoryDetailView::PredecessorLabel(CStep* step) {
  std::string out;
  if (step) CollectPredecessors(step->m_pred, out, 0);
  return out;
}

std::string CGridFactoryDetailView::SuccessorLabel(CNode* from) {
  std::string out;
  if (from) CollectSuccessors(from->m_succ, out, 0);
  return out;
}

namespace {

// Finds the step to show for a node. The direction is chosen once from the starting node: upward
// for transitions, jumps and the ends, downward for the rest. Going up, a piece without a
// predecessor passes to its left neighbour until one is linked upward. A null node gives null.
CStep* StepOf(CNode* node) {
  int g = 0;
  const int t = node ? node->GetType() : -1;
  const bool up = t == kTypeTransition || t == kTypeJump || t == kTypeChainEnd || t == kTypeSimEnd ||
                  t == kTypeAltEnd || t == kTypeAltBegin;
  for (CNode* n = node; n && g < kDetailWalkLimit; ++g) {
    if (n->IsStep()) return static_cast<CStep*>(n);
    if (up) {
      n = n->m_pred ? n->m_pred : n->m_left;
    } else {
      n = n->m_succ;
    }
  }
  return nullptr;
}

}  // namespace

// Lays out one step from top to bottom: comment, its own conditions, predecessor label, connecting
// nodes, step, then the paths below. All state of an earlier layout is reset first, because the
// placing methods share the cursors and the step figure. Without a step the result is an empty
// rectangle at (x, y).
CRect CGridFactoryDetailView::BuildAroundStep(int x, int y, CNode* node, CGrDrawInfo* info, BOOL showComment) {
  Clear(true);
  m_labels.clear();
  m_tables.clear();
  m_showComment = showComment;
  m_stepComment = nullptr;
  m_stepFigure = nullptr;
  m_step = StepOf(node);
  m_chainX = x;
  m_chainCursor = y;
  m_conditionCursor = y;
  m_placement = 1;
  if (!m_step) {
    SetTotals(CRect());
    return CRect(x, y, x, y);
  }
  const bool print = IsPrinting();
  if (showComment) {
    m_stepComment = Adopt(m_step->CreateGrStepComment(x, y, Context(info)));
    if (m_stepComment) {
      m_nodes.AddTail(m_stepComment);
      y += m_stepComment->GetHeight() + 100;
    }
  }
  for (CKop* kop : {m_step->GetInterlock(), m_step->GetSupervision()}) {
    if (!kop || (print && kop->IsEmpty())) continue;
    CGrObj* f = Adopt(LayoutFigures("the step condition figures").CreateCondition(kop, x, y, nullptr, info));
    if (!f) continue;
    m_nodes.AddTail(f);
    y = f->GetBottom();
  }
  y += 50;
  // The predecessors' label, then the nodes between the preceding
  // transition and the step.
  std::vector<CNode*> between;
  int g = 0;
  // The walk goes upward, so each node is inserted at the front; the vector then runs from top to
  // bottom, the order in which the nodes are placed.
  for (CNode* n = m_step->m_pred; n && !n->IsTransition() && !n->IsStep() && g < kDetailWalkLimit; n = n->m_pred, ++g)
    between.insert(between.begin(), n);
  // The label comes first: the nodes start below it, however high its font
  // makes it. It takes the left edge and width of the topmost node.
  CGrObj* label = AddLabel(PredecessorLabel(m_step), x, y, 0, info);
  y = label ? label->GetBottom() : y + 50;
  CGrObj* topmost = nullptr;
  for (CNode* n : between) {
    CGrObj* f = PlaceNode(n, x, y, info);
    if (!f) continue;
    if (!topmost) topmost = f;
    y = f->GetBottom();
  }
  m_stepFigure = PlaceNode(m_step, x, y, info);
  // The successors, the action list and the label's edges all depend on this figure, so the layout
  // does not go on without it.
  if (!m_stepFigure) NotBuilt("CGrStep");
  if (!topmost) topmost = m_stepFigure;
  if (label) {
    label->SetLeft(topmost->GetLeft());
    label->SetRight(topmost->GetRight());
  }
  // Must come before PlaceSuccessors, since PlaceBranch reads the bottom of this list to decide
  // how far down the branch pieces reach.
  PlaceActList(m_step, m_stepFigure, m_stepFigure->GetRight() + 10, m_stepFigure->GetTop(), info);
  m_chainCursor = m_stepFigure->GetBottom();
  m_conditionCursor = m_stepFigure->GetBottom();
  CNode* last = nullptr;
  PlaceSuccessors(m_step->m_succ, x, m_stepFigure->GetBottom(), last, x, info);
  // Conditions column over the transition conditions only.
  if (m_conditions.GetCount() > 0) {
    int left = INT32_MAX, right = INT32_MIN;
    for (CGrObj* c : m_conditions.List()) {
      left = std::min(left, c->GetLeft());
      right = std::max(right, c->GetRight());
    }
    const int width = right - left;
    // The widths derive from where the nodes stand now, so they are set before the shift below.
    // `width` was measured earlier and is not affected by them.
    if (info && info->GetDefaultAdjustment())
      for (CGrObj* c : m_conditions.List()) LayoutFigures("").AdjustConditionWidth(*c, AdjustmentOf(*c));
    // Transition conditions are also in the node list and must stay in their column, hence the
    // lookup. Everything else moves, including the step's comment and its own conditions. A column
    // from 0 to 300 with x = 0 moves the nodes by 302.
    for (CGrObj* f : m_nodes.List())
      if (m_conditions.Lookup(f->GetModelObject()) != f) f->Offset(width + x + 2, 0);
  }
  PlaceActionLists();
  // Comes after the action lists are placed, because the tables go below the lowest node or action
  // figure.
  if (print) PlacePrintTables(x, info);
  for (CGrObj* f : m_nodes.List()) Figures().AddTail(f);
  for (CGrObj* f : m_actions.List()) Figures().AddTail(f);
  for (CGrObj* f : m_tables) Figures().AddTail(f);
  const CRect extent = GetExtent(Figures().List());
  SetTotals(extent);
  return extent;
}

// Gives the width for a condition: 200 less than the left edge of the chosen figure. If a node
// beside the transition starts at 500, the result is 300. A condition whose transition has no
// figure keeps its own width.
int CGridFactoryDetailView::AdjustmentOf(const CGrObj& condition) const {
  // The left edge of the node figure that stands left of the transition at
  // the height of its bottom (the nearest one), else of the transition's own.
  CNode* owner = condition.GetModelObject() ? condition.GetModelObject()->GetOwnerNode() : nullptr;
  CGrObj* transition = NodeFigure(owner);
  if (!transition) return condition.GetWidth();
  const int bottom = transition->GetBottom();
  CGrObj* beside = nullptr;
  for (CGrObj* f : m_nodes.List()) {
    if (f == transition || m_conditions.Lookup(f->GetModelObject()) == f) continue;
    const CLObject* model = f->GetModelObject();
    // Leaves out labels, which have no model object, and figures such as comments. The range test
    // relies on the node types being numbered from step to chain end without foreign types
    // between.
    const bool node = model && model->GetType() >= kTypeStep && model->GetType() <= kTypeChainEnd;
    if (!node || f->GetRight() > transition->GetLeft()) continue;
    if (f->GetTop() < bottom && f->GetBottom() >= bottom && (!beside || f->GetRight() > beside->GetRight()))
      beside = f;
  }
  return (beside ? beside->GetLeft() : transition->GetLeft()) - 200;
}

void CGridFactoryDetailView::PlacePrintTables(int x, CGrDrawInfo* info) {
  if (!info || !m_step) return;
  int lowest = 0;
  for (const CGrListEx* l : {&m_nodes, &m_actions})
    for (CGrObj* f : l->List()) lowest = std::max(lowest, f->GetBottom());
  int cursor = lowest;
  if (info->GetShowOperandList()) {
    // The step's table, followed by the tables of the transitions after it.
    std::unique_ptr<IGrOperandTable> made =
        FiguresOf(m_doc).CreateOperandTableFigure(m_step->GetOperandTable(m_doc), x + 100, lowest + 300, Context(info), m_doc);
    if (made) {
      std::vector<CTransition*> next;
      m_step->CollectNextTransitions(next);
      // The tables are added while `made` still holds the figure; the move below leaves it null.
      for (CTransition* t : next)
        if (COperandTable* table = t->GetOperandTable(m_doc)) made->AddTable(table);
    }
    if (CGrObj* table = Adopt(std::unique_ptr<IGrObj>(std::move(made)))) {
      m_tables.push_back(table);
      cursor = table->GetBottom();
    }
  }
  if (info->GetShowCrossReferences()) {
    // The backward and then the forward references, 100 apart.
    int y = cursor + 100;
    // If no backward figure is made, `y` stays and the forward references take its place.
    for (BOOL forward : {FALSE, TRUE}) {
      CGrObj* refs = Adopt(m_step->CreateGrLocalReferences(forward, x, y, Context(info)));
      if (!refs) continue;
      m_tables.push_back(refs);
      y = refs->GetBottom() + 100;
    }
  }
}

// A second builder with the same document, view, start and print setup. It lets a step be laid out
// without Clear removing the figures of this one.
std::unique_ptr<CGridFactoryDetailView> CGridFactoryDetailView::Sibling() const {
  auto other = std::make_unique<CGridFactoryDetailView>(m_doc, m_view, m_start);
  other->SetLayoutFigures(GetLayoutFigures());
  other->SetPrintMode(m_printMode);
  other->SetPrintJob(GetPrintJob());
  return other;
}

// The trial layout and its figures vanish with the sibling; only the size is kept. Comments count
// as in this builder's latest layout.
CSize CGridFactoryDetailView::MeasureStep(CNode* node, CGrDrawInfo* info) {
  std::unique_ptr<CGridFactoryDetailView> other = Sibling();
  other->BuildAroundStep(0, 0, node, info, m_showComment);
  return CSize(other->GetTotalWidth(), other->GetTotalHeight());
}

CRect CGridFactoryDetailView::AddStep(int x, int y, CNode* node, CGrDrawInfo* info, BOOL showComment) {
  if (!node) node = m_start ? m_start->GetOwnerNode() : nullptr;
  std::unique_ptr<CGridFactoryDetailView> other = Sibling();
  const CRect r = other->BuildAroundStep(x, y, node, info, showComment);
  // The figures of the other layout join this one, which owns them now.
  for (CGrObj* f : other->m_nodes.List()) m_nodes.AddTail(f);
  for (CGrObj* f : other->m_actions.List()) m_actions.AddTail(f);
  for (CGrObj* f : other->m_conditions.List()) m_conditions.AddTail(f);
  m_labels.insert(m_labels.end(), other->m_labels.begin(), other->m_labels.end());
  m_tables.insert(m_tables.end(), other->m_tables.begin(), other->m_tables.end());
  // The lists above received plain pointers, so ownership must pass over before `other` is
  // destroyed on return. The totals are computed afterwards, over the old and new figures
  // together.
  TakeFigures(*other);
  SetTotals(GetExtent(Figures().List()));
  return r;
}

// Places one path downward until a step, jump, chain end or alternative end stops it. `last`
// reports the last node placed, from which PlaceBranch learns whether the path reached an
// alternative end. The returned rectangle's bottom is where the path stopped.
CRect CGridFactoryDetailView::PlaceSuccessors(CNode* node, int x, int y, CNode*& last, int columnX, CGrDrawInfo* info) {
  const int startY = y;
  int right = x;
  last = nullptr;
  for (int g = 0; node && g < kDetailWalkLimit; ++g) {
    const int t = node->GetType();
    if (t == kTypeTransition) {
      auto* trans = static_cast<CTransition*>(node);
      // The conditions of all paths share one column at `m_chainX`. Starting no higher than the
      // condition cursor keeps this condition clear of those placed for earlier transitions.
      CGrObj* f = PlaceNode(node, x, std::max(y, m_conditionCursor), info);
      if (!f) break;
      CGrObj* cond = trans->GetCondition()
                         ? Adopt(LayoutFigures("the transition condition figures")
                                     .CreateCondition(trans->GetCondition(), m_chainX, f->GetTop(), f, info))
                         : nullptr;
      if (cond) {
        const int line = LayoutFigures("").ConditionLineY(*cond);
        const int bar = LayoutFigures("").TransitionBarY(*f);
        // Brings the connection line level with the bar by moving the higher of the two down,
        // never up into what stands above. A line at 120 and a bar at 150 lower the condition by
        // 30.
        if (line <= bar)
          cond->Offset(0, bar - line);
        else
          f->Offset(0, line - bar);
        m_nodes.AddTail(cond);
        m_conditions.AddTail(cond);
      }
      y = f->GetBottom();
      // Directly before an alternative end the label is left out; the joined paths share one label
      // below the end.
      if (!(node->m_succ && node->m_succ->GetType() == kTypeAltEnd)) {
        if (CGrObj* label = AddLabel(SuccessorLabel(node), f->GetLeft(), y, f->GetWidth(), info))
          y = label->GetBottom();
      }
      // With the cursor at 400, a condition 200 high and the transition ending at 500, the next
      // transition starts at 650 or lower.
      m_conditionCursor = std::max(f->GetBottom(), m_conditionCursor + (cond ? cond->GetHeight() : 0) + 50);
      right = std::max(right, f->GetRight());
      last = node;
      node = node->m_succ;
    } else if (t == kTypeSimEnd) {
      CGrObj* f = PlaceNode(node, x, y, info);
      if (f) y = f->GetBottom();
      last = node;
      CNode* first = node;
      for (int k = 0; first->m_left && k < kColumns; ++k) first = first->m_left;
      node = first->m_succ;
    } else if (t == kTypeAltBegin) {
      const CRect r = PlaceBranch(node, x, y, last, columnX, info);
      right = std::max(right, static_cast<int>(r.right));
      y = r.bottom;
      // The walk goes on after the branch end.
      node = last && last->GetType() == kTypeAltEnd ? last : nullptr;
      if (node) {
        CNode* first = node;
        for (int k = 0; first->m_left && k < kColumns; ++k) first = first->m_left;
        node = first->m_succ;
      }
    } else if (t == kTypeAltEnd) {
      CGrObj* f = PlaceNode(node, x, y, info);
      last = node;
      if (f) {
        y = f->GetBottom();
        // Paths are placed from left to right, so only the pieces on the left exist yet. A left
        // piece ending at 600 beside this one ending at 750 is stretched to 750, and what follows
        // it moves down by 150. The difference is taken before stretching, which would make it
        // zero.
        for (CNode* l = node->m_left; l; l = l->m_left) {
          CGrObj* lf = NodeFigure(l);
          if (lf && lf->GetBottom() < f->GetBottom()) {
            const int d = f->GetBottom() - lf->GetBottom();
            StretchBottom(lf, f->GetBottom());
            MoveNodesDown(l->m_succ, d);
          }
        }
        if (!node->m_right) {
          CNode* first = node;
          for (int k = 0; first->m_left && k < kColumns; ++k) first = first->m_left;
          CGrObj* under = NodeFigure(first);
          if (under)
            AddLabel(SuccessorLabel(first->m_pred), under->GetLeft(), f->GetBottom(), under->GetWidth(),
                     info);
        }
      }
      break;
    } else if (t == kTypeJump || t == kTypeChainEnd) {
      if (CGrObj* f = PlaceNode(node, x, y, info)) y = f->GetBottom();
      last = node;
      break;
    } else {
      break;
    }
  }
  return CRect(x, startY, right, y);
}

// Places the begin pieces from left to right, each with its whole path before the next, because
// the width of a path decides where the next piece starts. PlaceSuccessors calls this method and
// is called by it, so nested branches work the same way.
CRect CGridFactoryDetailView::PlaceBranch(CNode* node, int x, int y, CNode*& last, int columnX, CGrDrawInfo* info) {
  int px = x;
  int bottom = y;
  int right = x;
  CGrObj* previous = nullptr;
  CGrObj* first = nullptr;
  // The pieces hang from the step. Its action list beside it may reach
  // lower: the pieces then reach below the list, so that the branch's line
  // runs under the list and no path stands beside it.
  const CGrObj* list = m_stepFigure ? ActListFigure(m_step) : nullptr;
  const int pieceY = list ? std::max(y, list->GetBottom()) : y;
  int k = 0;
  for (CNode* piece = node; piece && k < kColumns; piece = piece->m_right, ++k) {
    CGrObj* f = PlaceNode(piece, px, pieceY, info);
    if (!f) continue;
    // Closes the gap a wide path leaves between two pieces, so that the branch line is unbroken:
    // with the previous piece ending at 200 and this one starting at 260, it is widened left to
    // 200.
    if (previous && f->GetLeft() > previous->GetRight()) WidenLeft(f, previous->GetRight());
    if (m_stepFigure) {
      // One top and one line for all pieces.
      f->SetTop(m_stepFigure->GetBottom());
      if (!first)
        SetBranchLineOffset(piece, f, 0);
      else
        f->SetLineOffset(first->GetLineOffset());
    }
    if (!first) first = f;
    CNode* pathLast = nullptr;
    const CRect r = PlaceSuccessors(piece->m_succ, px, f->GetBottom(), pathLast, columnX, info);
    // A path that ends in a jump must not hide that another one reached the end, so only an
    // alternative end is passed on.
    if (pathLast && pathLast->GetType() == kTypeAltEnd) last = pathLast;
    bottom = std::max(bottom, static_cast<int>(r.bottom));
    right = std::max({right, static_cast<int>(r.right), f->GetRight()});
    int pathRight = f->GetRight();
    // Counts the figures that start at `px` or further right, including nested branches and
    // labels. Conditions are left out, since their column is separate and must not push the next
    // path aside.
    for (CGrObj* g : m_nodes.List())
      if (g->GetLeft() >= px && m_conditions.Lookup(g->GetModelObject()) != g) pathRight = std::max(pathRight, g->GetRight());
    px = pathRight;
    previous = f;
  }
  return CRect(x, y, right, bottom);
}
