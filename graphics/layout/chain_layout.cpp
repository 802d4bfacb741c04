/*
 * Turns a chain of model nodes into placed figures. A build clears the old figures, reads the
 * settings and lets PlaceChain walk the nodes along rails, one rail per vertical path, placing
 * figures downwards from two shared height cursors. Repeated passes then stretch and join the
 * branch pieces until nothing moves. Afterwards the nodes shift right to make room for the
 * conditions column, and the action lists take their final horizontal place, which depends on the
 * nodes being final. FinishBuild hands the collected figures to the base class. Rails belong to
 * m_rails and the columns merely borrow them, so both exist just while one chain is being placed.
 */
#include "graphics/layout/chain_layout.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "graphics/figures/gr_common.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/kop.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/transition.h"

namespace {

using graphics_detail::kWalkLimit;
constexpr int kPasses = 20;

bool IsBegin(const CNode* n) { return n && (n->GetType() == kTypeSimBegin || n->GetType() == kTypeAltBegin); }
bool IsEnd(const CNode* n) { return n && (n->GetType() == kTypeSimEnd || n->GetType() == kTypeAltEnd); }
bool IsPiece(const CNode* n) { return IsBegin(n) || IsEnd(n); }

// The downcast rests on the type range: an object whose type lies between kTypeStep and
// kTypeChainEnd is taken as a node, and anything else yields null. Callers pass figures straight
// from m_nodes, which also holds condition figures, so they must be ready for null.
CNode* NodeOf(const CGrObj* f) {
  CLObject* m = f ? f->GetModelObject() : nullptr;
  if (!m) return nullptr;
  const int t = m->GetType();
  if (t < kTypeStep || t > kTypeChainEnd) return nullptr;
  return static_cast<CNode*>(m);
}

}  // namespace

CGridFactorySingleView::CGridFactorySingleView(CModelDoc* doc, CWnd* view, CLObject* start)
    : CGridFactory(doc, view), m_start(start) {}

CGridFactorySingleView::~CGridFactorySingleView() = default;

void CGridFactorySingleView::Clear(bool destroy) {
  // The lists and the comment pointer only refer to figures, so they are emptied before the base
  // class clears its own state and keep no stale pointers.
  m_conditions.RemoveAll();
  m_nodes.RemoveAll();
  m_actions.RemoveAll();
  m_blockComment = nullptr;
  CGridFactory::Clear(destroy);
}

// Offers the block comment first. When the caller already stands on it, or there is none, the
// answer is the head figure of the start chain. Without such a figure the result is 0 and the
// argument stays as it was.
int CGridFactorySingleView::GetStartFigure(int, CGrObj*& figure) {
  if (m_blockComment && m_blockComment != figure) {
    figure = m_blockComment;
    return 1;
  }
  CGrObj* first = nullptr;
  CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
  if (block) {
    CTakroNet* chain = block->GetChain(StartChainIndex());
    if (chain) first = FindGrObj(chain->GetHead());
  }
  if (!first) return 0;
  figure = first;
  return 1;
}

CGrObj* CGridFactorySingleView::ActListFigure(const CStep* step) const {
  return step && step->GetActList() ? m_actions.Lookup(step->GetActList()) : nullptr;
}

// Takes the figure over through Adopt and appends it to m_nodes, so that list keeps the order of
// the walk. The answer is null when no figure was made, and then nothing is listed.
CGrObj* CGridFactorySingleView::PlaceNode(CNode* node, int x, int y, CGrDrawInfo* info) {
  CLayoutContext* ctx = Context(info);
  std::unique_ptr<IGrObj> made = (m_compact && node->IsTransition()) ? node->CreateGrObj2(x, y, ctx)
                                                                      : node->CreateGrObj(x, y, ctx);
  CGrObj* f = Adopt(std::move(made));
  if (f) m_nodes.AddTail(f);
  return f;
}

// ---- runs ----------------------------------------------------------------------------------

CRect CGridFactorySingleView::PlaceRun(CNode* node, int x, int y, _branch_rail* rail, CNode*& next,
                                       CGrDrawInfo* info) {
  const int startY = y;
  int right = x;
  next = nullptr;
  int guard = 0;
  // The guard ends the walk after kWalkLimit nodes, so a successor loop in the model cannot hang
  // the layout. In that case next stays null, which the callers treat as the end of the path.
  for (CNode* n = node; n && guard < kWalkLimit; ++guard) {
    if (IsPiece(n)) {
      next = n;
      break;
    }
    CGrObj* f = nullptr;
    const int type = n->GetType();
    if (m_compact) {
      f = PlaceNode(n, x, y, info);
      if (f) y = f->GetBottom();
    } else if (type == kTypeStep) {
      auto* step = static_cast<CStep*>(n);
      // A step starts at or below m_chainCursor, which an earlier action list may have pushed
      // further down than the figure just above.
      y = std::max(y, m_chainCursor);
      f = PlaceNode(n, x, y, info);
      if (f) {
        // A step must not end above the conditions placed so far. With the cursor at 400 and the
        // step's bottom at 340, the step drops by 60, the jump destinations directly above it drop
        // with it, and the first other node above is stretched by 60 so that the path has no gap.
        if (m_conditionCursor > f->GetBottom()) {
          const int d = m_conditionCursor - f->GetBottom();
          f->Offset(0, d);
          CNode* above = n->m_pred;
          int g = 0;
          for (; above && above->GetType() == kTypeDestOfJump && g < kWalkLimit; above = above->m_pred, ++g)
            if (CGrObj* t = NodeFigure(above)) t->Offset(0, d);
          StretchBottom(NodeFigure(above), NodeFigure(above) ? NodeFigure(above)->GetBottom() + d : 0);
        }
        y = f->GetTop();
        CGrObj* list = PlaceActList(step, f, x, y, info);
        const int listHeight = list ? list->GetHeight() : 0;
        const int listBottom = list ? list->GetBottom() : y;
        // Reserves height for the next step, not for the next transition, which follows
        // m_conditionCursor instead. With the step's top at 100, its height 80 and a list 150
        // high, the next step waits until 450, while a transition may start right at 180. Without
        // a list the reserve still reaches 200 below the step's top.
        m_chainCursor = std::max({m_chainCursor, y + f->GetHeight(), y + listHeight + 200});
        if (m_placement == 1) m_pendingStepBottom = std::max(y + f->GetHeight(), listBottom + 100);
        y = f->GetBottom();
      }
    } else if (type == kTypeTransition) {
      auto* trans = static_cast<CTransition*>(n);
      y = std::max(y, m_conditionCursor);
      // A transition that does not directly follow a step, for example one behind a branch piece,
      // must also clear the action list of the last step placed. The remembered height is used
      // once and then reset, so later transitions are not held back by it.
      if (m_placement == 1 && n->m_pred && !n->m_pred->IsStep()) {
        y = std::max(y, m_pendingStepBottom);
        m_pendingStepBottom = 0;
      }
      f = PlaceNode(n, x, y, info);
      if (f) {
        CGrObj* cond = nullptr;
        if (trans->GetCondition()) {
          ILayoutFigures& figures = LayoutFigures("the transition condition figures");
          // The condition is created at the chain's left edge whatever the x of its branch. This
          // makes the conditions of parallel paths form one column, and the shared
          // m_conditionCursor keeps them from overlapping in height.
          cond = Adopt(figures.CreateCondition(trans->GetCondition(), m_chainX, y, f, info));
        }
        if (cond) {
          // Brings the condition's line and the transition's bar to one height by moving whichever
          // is higher. If the line is at 260 and the bar at 230, the transition goes down by 30,
          // together with the steps, action lists and jump destinations directly above it. The
          // first other node above is stretched by 30 to stay connected.
          const int line = LayoutFigures("").ConditionLineY(*cond);
          const int bar = LayoutFigures("").TransitionBarY(*f);
          if (line <= bar) {
            cond->Offset(0, bar - line);
          } else {
            const int d = line - bar;
            f->Offset(0, d);
            m_chainCursor += d;
            CNode* above = n->m_pred;
            int g = 0;
            for (; above && (above->IsStep() || above->GetType() == kTypeDestOfJump) && g < kWalkLimit;
                 above = above->m_pred, ++g) {
              if (CGrObj* a = NodeFigure(above)) a->Offset(0, d);
              if (above->IsStep())
                if (CGrObj* al = ActListFigure(static_cast<CStep*>(above))) al->Offset(0, d);
            }
            if (CGrObj* other = NodeFigure(above)) StretchBottom(other, other->GetBottom() + d);
          }
          // The condition is listed among the nodes as well as in m_conditions. Loops over m_nodes
          // therefore meet conditions too, and ConditionsColumn has to tell them apart.
          m_nodes.AddTail(cond);
          m_conditions.AddTail(cond);
          m_conditionCursor = std::max(f->GetBottom(), cond->GetBottom() + 50);
        } else {
          m_conditionCursor = std::max(m_conditionCursor, f->GetBottom());
        }
        m_chainCursor = std::max(m_chainCursor, f->GetBottom());
        CNode* after = n->m_succ;
        if (after && (after->IsStep() || after->GetType() == kTypeDestOfJump)) {
          // The probe is built only to learn the height of the next figure and is dropped at the
          // end of the block. With the condition cursor at 500 and a step 80 high, the chain
          // cursor rises to at least 420, so the step ends no higher than the condition area. The
          // transition is then stretched down to meet it.
          std::unique_ptr<IGrObj> probe = after->CreateGrObj(x, 0, Context(info));
          const auto* pf = dynamic_cast<CGrObj*>(probe.get());
          const int h = pf ? pf->GetHeight() : 0;
          m_chainCursor = std::max(m_chainCursor, m_conditionCursor - h);
          StretchBottom(f, m_chainCursor);
        }
        y = f->GetBottom();
      }
    } else if (type == kTypeDestOfJump) {
      y = std::max(y, m_chainCursor);
      f = PlaceNode(n, x, y, info);
      if (f) y = f->GetBottom();
    } else {
      f = PlaceNode(n, x, y, info);
      if (f) y += f->GetHeight();
    }
    // Both cursors are members and survive the run, so the next rail continues below what this one
    // placed, even when it stands in another column.
    m_chainCursor = std::max(m_chainCursor, y);
    m_conditionCursor = std::max(m_conditionCursor, y);
    if (f) {
      right = std::max(right, f->GetRight());
      if (rail) {
        rail->figures.push_back(f);
        rail->rect.right = std::max<LONG>(rail->rect.right, f->GetRight());
        const bool extra = type == kTypeTransition || type == kTypeJump || type == kTypeChainEnd;
        // Outside the compact form the rail keeps 100 free below a transition, jump or chain end.
        // Advance starts the next branch begin or run from this bottom, so the gap shows up there.
        rail->rect.bottom = std::max<LONG>(rail->rect.bottom, f->GetBottom() + (extra && !m_compact ? 100 : 0));
        rail->last = n;
      }
    }
    n = n->m_succ;
    if (!n) next = nullptr;
  }
  return CRect(x, startY, right, std::max(m_chainCursor, m_conditionCursor));
}

CGrObj* CGridFactorySingleView::PlaceActList(CStep* step, CGrObj* stepFigure, int x, int y, CGrDrawInfo* info) {
  std::vector<IGrObj*> parts;
  CGrObj* list = Adopt(step->CreateGrActList(Context(info), x, y, stepFigure, &parts));
  if (!list) return nullptr;
  // The table is skipped among its own parts and added last, so m_actions holds it once.
  for (IGrObj* p : parts)
    if (auto* pf = dynamic_cast<CGrObj*>(p); pf && pf != list) m_actions.AddTail(pf);
  m_actions.AddTail(list);
  return list;
}

// ---- the walk ------------------------------------------------------------------------------

void CGridFactorySingleView::Advance(_branch_rail& rail, std::vector<_branch_rail*>& opened, bool leftToRight,
                                     CGrDrawInfo* info) {
  // Does one unit of work on the rail, chosen by its next node: open a branch, close one, or place
  // a plain run. The walks call it again until done is set, so each path through it either moves
  // next forward or marks the rail done.
  CNode* n = rail.next;
  if (!n) {
    rail.done = true;
    return;
  }
  CGrObj* lastFig = rail.figures.empty() ? nullptr : rail.figures.back();
  const int x = lastFig ? lastFig->GetLeft() : rail.rect.left;
  if (IsBegin(n)) {
    const int height = m_compact && lastFig ? lastFig->GetBottom() : static_cast<int>(rail.rect.bottom);
    CGrObj* first = PlaceNode(n, x, height, info);
    if (!first) {
      rail.done = true;
      return;
    }
    rail.figures.push_back(first);
    rail.last = n;
    rail.rect.bottom = first->GetBottom();
    rail.rect.right = std::max<LONG>(rail.rect.right, first->GetRight());
    rail.next = n->m_succ;
    int px = first->GetRight();
    int ordinal = 0;
    int guard = 0;
    // The first begin piece stays on the current rail, and each further piece starts a rail of its
    // own, set side by side by their widths. A piece without a figure gets no rail, so its path is
    // not walked.
    for (CNode* piece = n->m_right; piece && guard < kColumns; piece = piece->m_right, ++guard) {
      const int py = leftToRight ? first->GetTop() : height;
      CGrObj* pf = PlaceNode(piece, px, py, info);
      if (!pf) continue;
      auto r = std::make_unique<_branch_rail>();
      r->figures.push_back(pf);
      r->rect = CRect(pf->GetLeft(), pf->GetTop(), pf->GetRight(), pf->GetBottom());
      r->last = piece;
      r->next = piece->m_succ;
      r->branch = ++ordinal;
      px += pf->GetWidth();
      // The raw pointer stays valid when m_rails grows, because the vector moves the owning
      // pointers and not the rails themselves.
      opened.push_back(r.get());
      m_rails.push_back(std::move(r));
    }
    return;
  }
  if (IsEnd(n)) {
    // An end piece attaches to the bottom of the last figure, not to the rail's bottom, which may
    // include the extra 100 below a transition.
    const int ey = lastFig ? lastFig->GetBottom() : static_cast<int>(rail.rect.bottom);
    CGrObj* f = PlaceNode(n, x, ey, info);
    if (f) {
      rail.figures.push_back(f);
      rail.rect.bottom = std::max<LONG>(rail.rect.bottom, f->GetBottom());
      rail.rect.right = std::max<LONG>(rail.rect.right, f->GetRight());
    }
    rail.last = n;
    rail.next = n->m_succ;
    // An end piece without a successor finishes its rail and marks it closed. The path goes on
    // through a piece that has a successor. CheckColumns moves closed rails only, or their
    // children along with them.
    if (!n->m_succ) {
      rail.done = true;
      rail.closed = true;
    }
    return;
  }
  CNode* next = nullptr;
  const int y = m_compact && lastFig ? lastFig->GetBottom() : static_cast<int>(rail.rect.bottom);
  PlaceRun(n, x, y, &rail, next, info);
  rail.next = next;
  if (!next) rail.done = true;
}

void CGridFactorySingleView::WalkRightToLeft(CGrDrawInfo* info) {
  // The open rails form a stack; the top is advanced.
  std::vector<std::pair<_branch_rail*, int>> stack;  // rail, column
  // The rail opened last is on top, so the rightmost branch is finished first, including the
  // branches nested in it. A rail that opened branches resumes once those above it on the stack
  // are done.
  stack.emplace_back(m_rails.front().get(), 0);
  int guard = 0;
  while (!stack.empty() && guard++ < kWalkLimit) {
    auto [rail, column] = stack.back();
    if (rail->done) {
      stack.pop_back();
      continue;
    }
    std::vector<_branch_rail*> opened;
    Advance(*rail, opened, false, info);
    int c = column;
    for (_branch_rail* r : opened) {
      ++c;
      if (c >= kColumns) break;
      m_columns[static_cast<size_t>(c)].push_front(r);
      m_columnCount = std::max(m_columnCount, c + 1);
      stack.emplace_back(r, c);
    }
  }
}

void CGridFactorySingleView::WalkLeftToRight(CGrDrawInfo* info) {
  // The front of a column is its newest rail, and the walk advances no other one in that column.
  auto head = [&](int c) -> _branch_rail* {
    auto& l = m_columns[static_cast<size_t>(c)];
    return l.empty() ? nullptr : l.front();
  };
  auto anyOpen = [&]() {
    for (int c = 0; c < m_columnCount; ++c)
      if (head(c) && !head(c)->done) return true;
    return false;
  };
  int column = 0;
  int guard = 0;
  while (anyOpen() && guard++ < kWalkLimit) {
    _branch_rail* rail = head(column);
    if (!rail || rail->done) {
      column = column + 1 < m_columnCount ? column + 1 : 0;
      continue;
    }
    // Kept because Advance overwrites next, while the choice of the following column depends on
    // the node that was just handled.
    CNode* before = rail->next;
    std::vector<_branch_rail*> opened;
    Advance(*rail, opened, true, info);
    int c = column;
    for (_branch_rail* r : opened) {
      ++c;
      if (c >= kColumns) break;
      if (c < m_columnCount && head(c) && !head(c)->done) {
        // Make room: the columns from here move one further right.
        const int width = r->rect.Width();
        // Shifts from the right so that no column is overwritten before it has been copied. With
        // three columns and a new rail for column 1, column 2 becomes 3, column 1 becomes 2, and
        // column 1 is emptied for the new rail. Of the shifted rails, the ones still open also
        // move right by the new rail's width, while finished rails keep their place.
        for (int k = std::min(m_columnCount, kColumns - 1); k > c; --k)
          m_columns[static_cast<size_t>(k)] = std::move(m_columns[static_cast<size_t>(k - 1)]);
        m_columns[static_cast<size_t>(c)].clear();
        m_columnCount = std::min(m_columnCount + 1, static_cast<int>(kColumns));
        for (int k = c + 1; k < m_columnCount; ++k)
          for (_branch_rail* moved : m_columns[static_cast<size_t>(k)])
            if (!moved->done) {
              MoveFigures(moved->figures, width, 0);
              moved->rect.OffsetRect(width, 0);
            }
      }
      m_columns[static_cast<size_t>(c)].push_front(r);
      m_columnCount = std::max(m_columnCount, c + 1);
    }
    if (IsEnd(before)) {
      // The last end piece completes the branch, so the walk returns to the rail that ends in the
      // first piece, where the path can continue. If that rail is already done, it steps left to
      // one that is still open. After any other end piece the next column gets its turn.
      const bool rightmost = !before->m_succ && !before->m_right && before->m_left;
      if (rightmost) {
        CNode* firstPiece = before;
        for (int g = 0; firstPiece->m_left && g < kColumns; ++g) firstPiece = firstPiece->m_left;
        int target = column;
        for (int k = 0; k < m_columnCount; ++k)
          if (head(k) && head(k)->last == firstPiece) target = k;
        while (target > 0 && head(target) && head(target)->done) --target;
        column = target;
      } else {
        column = column + 1 < m_columnCount ? column + 1 : 0;
      }
    } else if (rail->done) {
      column = column + 1 < m_columnCount ? column + 1 : 0;
    }
  }
}

// ---- moving and aligning --------------------------------------------------------------------

void CGridFactorySingleView::MoveNodesDown(CNode* from, int d, int depth) {
  // A fresh set for each call: paths rejoin at branch ends, so a node can be reached in several
  // ways but must move by d just once.
  std::set<CNode*> seen;
  MoveNodesDownOnce(from, d, seen, depth);
}

void CGridFactorySingleView::MoveNodesDownOnce(CNode* from, int d, std::set<CNode*>& seen, int depth) {
  if (d == 0 || depth > kColumns) return;
  for (CNode* n = from; n && seen.size() < kWalkLimit && seen.insert(n).second; n = n->m_succ) {
    if (CGrObj* f = NodeFigure(n)) f->Offset(0, d);
    if (n->IsStep()) {
      if (CGrObj* al = ActListFigure(static_cast<CStep*>(n))) al->Offset(0, d);
    } else if (n->IsTransition()) {
      auto* t = static_cast<CTransition*>(n);
      if (CGrObj* c = t->GetCondition() ? m_conditions.Lookup(t->GetCondition()) : nullptr) c->Offset(0, d);
    }
    if (IsBegin(n))
      for (CNode* p = n->m_right; p; p = p->m_right) MoveNodesDownOnce(p, d, seen, depth + 1);
    // From an end piece the move continues through its left neighbour, and so on from piece to
    // piece. This way the nodes that follow the whole branch move too, even when the starting path
    // ends here.
    if (IsEnd(n) && n->m_left) MoveNodesDownOnce(n->m_left, d, seen, depth + 1);
  }
}

// Sets how far below the piece's top the branch line is drawn, using the action list of the
// nearest step above or, failing that, below. With the piece's top at 500, its height 300, the
// list's bottom at 560 and no extra, d is 60 and the offset becomes 80. A list ending above the
// piece or beyond its height gives the default of 20.
void CGridFactorySingleView::SetBranchLineOffset(CNode* piece, CGrObj* figure, int extra) {
  CStep* step = nullptr;
  int g = 0;
  for (CNode* p = piece->m_pred; p && g < kWalkLimit; p = p->m_pred, ++g)
    if (p->IsStep()) {
      step = static_cast<CStep*>(p);
      break;
    }
  if (!step) {
    g = 0;
    for (CNode* s = piece->m_succ; s && g < kWalkLimit; s = s->m_succ, ++g)
      if (s->IsStep()) {
        step = static_cast<CStep*>(s);
        break;
      }
  }
  CGrObj* list = ActListFigure(step);
  int d = list ? list->GetBottom() - figure->GetTop() + extra : 0;
  if (d < 0 || d > figure->GetHeight()) d = 0;
  // Below the list, but the lines stay above the path's first node, which
  // the piece reaches down to.
  figure->SetLineOffset(d > 0 ? std::max(20, std::min(d + 20, figure->GetHeight() - 20)) : 20);
}

// A begin piece is hung under its predecessor and passes its top and line offset to the pieces on
// its right. An end piece is stretched to its successor and brought level with its left neighbour.
// Only the latter can push nodes, so a begin piece never asks for another pass.
bool CGridFactorySingleView::AlignPiece(CGrObj* f, CNode* n, bool combined) {
  bool moved = false;
  {
    if (IsBegin(n)) {
      if (CGrObj* s = NodeFigure(n->m_succ)) StretchBottom(f, s->GetTop());
      if (CGrObj* p = NodeFigure(n->m_pred)) {
        const int top = p->GetBottom();
        f->SetTop(top);
        if (m_placement == 1) SetBranchLineOffset(n, f, combined ? 200 : 0);
        for (CNode* q = n->m_right; q; q = q->m_right)
          if (CGrObj* qf = NodeFigure(q)) {
            qf->SetTop(top);
            if (m_placement == 1) qf->SetLineOffset(f->GetLineOffset());
          }
      }
    } else {
      if (CGrObj* s = NodeFigure(n->m_succ)) {
        int bottom = s->GetTop();
        // Outside the combined mode this end piece reaches at least 50 below the action list of
        // the nearest step above it, so its line does not run through that list.
        if (!combined && m_placement == 1 && n->GetType() == kTypeSimEnd) {
          CStep* step = nullptr;
          for (CNode* p = n->m_pred; p; p = p->m_pred)
            if (p->IsStep()) {
              step = static_cast<CStep*>(p);
              break;
            }
          if (CGrObj* al = ActListFigure(step)) bottom = std::max(bottom, al->GetBottom() + 50);
        }
        StretchBottom(f, bottom);
      }
      if (CGrObj* l = NodeFigure(n->m_left)) {
        // Both linked pieces get the lower of the two bottoms. With 700 and 640, the second is
        // stretched by 60 and its followers move down by 60, which may upset pieces already
        // aligned in this pass, hence the request for another.
        const int b = std::max(f->GetBottom(), l->GetBottom());
        for (CGrObj* g : {f, l}) {
          if (g->GetBottom() < b) {
            const int d = b - g->GetBottom();
            StretchBottom(g, b);
            MoveNodesDown(NodeOf(g)->m_succ, d);
            moved = true;
          }
        }
      }
    }
  }
  return moved;
}

// Finds a height at which a line from the linked piece to this one passes the figures standing
// between them. With the piece's bottom at 600 and a tolerance of 10, a figure from 550 to 640
// pushes the height to 740, while one ending at 585 is ignored. An unchanged bottom means the way
// is free.
int CGridFactorySingleView::FreeHeight(CGrObj* linked, CGrObj* piece, int tolerance) const {
  int c = piece->GetBottom();
  for (CGrObj* f : m_nodes.List())
    if (f->GetLeft() >= linked->GetRight() && f->GetRight() <= piece->GetLeft())
      if (f->GetTop() < c && f->GetBottom() >= c - tolerance) c = f->GetBottom() + 100;
  return c;
}

bool CGridFactorySingleView::JoinPiece(CGrObj* f, CNode* n, int tolerance) {
  bool moved = false;
  CGrObj* linked = NodeFigure(n->m_left);
  if (IsBegin(n)) {
    if (linked && linked->GetRight() < f->GetLeft()) WidenLeft(f, linked->GetRight());
    return false;
  }
  if (CGrObj* s = NodeFigure(n->m_succ)) StretchBottom(f, s->GetTop());
  if (!linked) return false;
  const int b = std::max(f->GetBottom(), linked->GetBottom());
  for (CGrObj* g : {f, linked})
    if (g->GetBottom() < b) {
      const int d = b - g->GetBottom();
      StretchBottom(g, b);
      MoveNodesDown(NodeOf(g)->m_succ, d);
      moved = true;
    }
  // The end line may be drawn when the way is free. Otherwise the linked piece is stretched to the
  // free height and its followers move down. This piece catches up in the next pass, through the
  // common bottom above, and is widened then.
  if (linked->GetRight() < f->GetLeft()) {
    const int c = FreeHeight(linked, f, tolerance);
    if (c == f->GetBottom()) {
      WidenLeft(f, linked->GetRight());
    } else {
      const int d = c - linked->GetBottom();
      MoveNodesDown(n->m_left->m_succ, d);
      StretchBottom(linked, c);
      moved = true;
    }
  }
  return moved;
}

void CGridFactorySingleView::RunPasses(bool vertical, bool join, bool combined, int tolerance) {
  for (int pass = 0; pass < kPasses; ++pass) {
    bool moved = false;
    const std::vector<CGrObj*> order(m_nodes.List().begin(), m_nodes.List().end());
    for (CGrObj* f : order) {
      CNode* n = NodeOf(f);
      if (!IsPiece(n)) continue;
      // The call stands before the test of moved, because the short circuit would otherwise skip
      // the remaining pieces once one had moved.
      if (vertical) moved = AlignPiece(f, n, combined) || moved;
      if (join) moved = JoinPiece(f, n, tolerance) || moved;
    }
    if (!moved) break;
  }
}

// Shifts the rail by the width of its first step or transition, or by nothing when it has neither.
// Children are recognised in the next column by a top equal to that of a begin piece on this rail,
// and they are moved on first. The column count is raised when a new column is needed, and a rail
// in the last possible column stays put.
void CGridFactorySingleView::ResolveColumn(int column, int& columns, _branch_rail* rail, int top, int bottom) {
  if (column + 1 >= kColumns) return;
  auto& list = m_columns[static_cast<size_t>(column)];
  list.remove(rail);
  const int target = column + 1;
  int width = 0;
  for (CGrObj* f : rail->figures) {
    CNode* n = NodeOf(f);
    if (n && (n->IsStep() || n->IsTransition())) {
      width = f->GetWidth();
      break;
    }
  }
  MoveFigures(rail->figures, width, 0);
  rail->rect.OffsetRect(width, 0);
  if (target >= columns) {
    columns = target + 1;
  } else {
    // The child paths of the moved rail come with it.
    std::vector<_branch_rail*> children;
    for (_branch_rail* other : m_columns[static_cast<size_t>(target)])
      for (CGrObj* f : rail->figures)
        if (IsBegin(NodeOf(f)) && other->rect.top == f->GetTop()) {
          children.push_back(other);
          break;
        }
    for (_branch_rail* child : children) ResolveColumn(target, columns, child, child->rect.top, child->rect.bottom);
  }
  m_columns[static_cast<size_t>(target)].push_front(rail);
}

void CGridFactorySingleView::CheckColumns() {
  // Column 0 holds only the chain's first rail and needs no check. Rails move to the right, and
  // the count is read anew each round, so columns that receive or gain rails are checked
  // afterwards.
  for (int column = 1; column < m_columnCount; ++column) {
    auto& list = m_columns[static_cast<size_t>(column)];
    if (list.size() < 2) continue;
    // A copy, because ResolveColumn removes rails from the list being examined.
    const std::vector<_branch_rail*> rails(list.begin(), list.end());
    for (_branch_rail* rail : rails) {
      if (!rail->closed || rail->figures.empty()) continue;
      const int top = rail->figures.front()->GetTop();
      const int bottom = rail->figures.back()->GetBottom();
      bool overlaps = false;
      for (_branch_rail* other : rails)
        if (other != rail && !other->figures.empty()) {
          const int t = other->figures.front()->GetTop();
          // Tests whether the other rail starts within this one. With this rail from 300 to 700,
          // another starting at 500 overlaps. One that starts above and reaches in is found when
          // its own turn comes, provided it is closed.
          if (t >= top && t <= bottom) overlaps = true;
        }
      if (overlaps) ResolveColumn(column, m_columnCount, rail, top, bottom);
    }
  }
}

namespace {

// The heights of a rail that show something: a branch begin's lines start
// at its line offset, a branch end's end 20 above its bottom.
std::pair<int, int> DrawnSpan(const _branch_rail& rail) {
  const CGrObj* first = rail.figures.front();
  const CGrObj* last = rail.figures.back();
  const int top = first->GetTop() + (IsBegin(NodeOf(first)) ? first->GetLineOffset() : 0);
  const int bottom = last->GetBottom() - (IsEnd(NodeOf(last)) ? 20 : 0);
  return {top, std::max(top, bottom)};
}

// Spans that merely touch do not meet: 100 to 200 and 200 to 300 can stand one below the other.
bool Meet(std::pair<int, int> a, std::pair<int, int> b) { return a.first < b.second && b.first < a.second; }

}  // namespace

void CGridFactorySingleView::MoveRailsRight(_branch_rail* first, int dx) {
  std::vector<_branch_rail*> moving{first};
  // Repeats until no rail joins, since each newcomer may bring others along. With first from 100
  // to 300, a rail from 250 to 500 joins directly, and one from 450 to 600 joins through it.
  // Moving them together keeps their spacing.
  for (bool grew = true; grew;) {
    grew = false;
    for (auto& r : m_rails) {
      if (r->figures.empty() || r->rect.left < first->rect.left) continue;
      if (std::find(moving.begin(), moving.end(), r.get()) != moving.end()) continue;
      const auto span = DrawnSpan(*r);
      if (std::any_of(moving.begin(), moving.end(),
                      [&](_branch_rail* m) { return Meet(span, DrawnSpan(*m)); })) {
        moving.push_back(r.get());
        grew = true;
      }
    }
  }
  for (_branch_rail* m : moving) {
    MoveFigures(m->figures, dx, 0);
    m->rect.OffsetRect(dx, 0);
  }
}

void CGridFactorySingleView::SpaceColumnsForActionLists() {
  // Each move only takes columns further right, so a pass per step settles it.
  const size_t limit = m_nodes.GetCount() + 1;
  for (size_t pass = 0; pass < limit; ++pass) {
    bool moved = false;
    for (CGrObj* f : m_nodes.List()) {
      CNode* n = NodeOf(f);
      CGrObj* list = n && n->IsStep() ? ActListFigure(static_cast<CStep*>(n)) : nullptr;
      if (!list) continue;
      // Where the list will stand: beside its step.
      const int right = f->GetRight() + 10 + list->GetWidth();
      const std::pair<int, int> rows(list->GetTop(), list->GetBottom());
      _branch_rail* covered = nullptr;
      for (auto& r : m_rails) {
        // Considers rails that begin between the step's right edge and the future right edge of
        // the list. With the step ending at 300 and a list 400 wide, that edge is 710, and a
        // covered rail at 500 moves right by 210. The leftmost one is taken, so the rails beside
        // it come along.
        if (r->figures.empty() || r->rect.left < f->GetRight() || r->rect.left >= right) continue;
        if (!Meet(DrawnSpan(*r), rows)) continue;
        if (!covered || r->rect.left < covered->rect.left) covered = r.get();
      }
      if (!covered) continue;
      MoveRailsRight(covered, right - covered->rect.left);
      moved = true;
    }
    if (!moved) break;
    // The pieces left behind reach over to the ones that moved.
    for (CGrObj* f : m_nodes.List()) {
      CNode* n = NodeOf(f);
      CGrObj* linked = IsPiece(n) ? NodeFigure(n->m_left) : nullptr;
      if (linked && linked->GetRight() < f->GetLeft()) WidenLeft(f, linked->GetRight());
    }
  }
}

CRect CGridFactorySingleView::PlaceChain(CTakroNet* chain, int x, int y, CNode*& last, CGrDrawInfo* info) {
  last = nullptr;
  for (auto& c : m_columns) c.clear();
  m_rails.clear();
  m_columnCount = 1;
  m_chainX = x;
  m_chainCursor = y;
  m_conditionCursor = y;
  m_pendingStepBottom = 0;
  CNode* first = chain ? chain->GetHead() : nullptr;
  if (!first) return CRect(x, y, x, y);
  auto rail0 = std::make_unique<_branch_rail>();
  rail0->rect = CRect(x, y, x, y);
  rail0->next = first;
  _branch_rail* rail = rail0.get();
  m_rails.push_back(std::move(rail0));
  m_columns[0].push_front(rail);
  // The first run of the chain.
  if (!IsPiece(first)) {
    CNode* next = nullptr;
    PlaceRun(first, x, y, rail, next, info);
    rail->next = next;
    if (!next) rail->done = true;
  }
  // The settings are read where the walk needs them, from the drawing
  // information the chain is placed with.
  const bool leftToRight = m_compact || LayoutSettingsOf(info).layoutOrder == 0;
  if (leftToRight) {
    WalkLeftToRight(info);
    if (!m_compact) RunPasses(true, true, true, 10);
  } else {
    WalkRightToLeft(info);
    m_placement = LayoutSettingsOf(info).actListAdjustment;
    RunPasses(true, false, false, 10);
    // Columns are settled after the vertical passes, because overlaps are judged by final heights,
    // and before the joining passes, because the branch lines are widened to the final horizontal
    // positions.
    CheckColumns();
    RunPasses(false, true, false, 10);
  }
  // Must run before the rails are cleared below, as it moves whole rails. It uses the list widths
  // although the lists themselves reach their steps later, in PlaceActionLists.
  if (!m_compact && m_placement == 1) SpaceColumnsForActionLists();
  CRect r(x, y, x, y);
  for (auto& rl : m_rails)
    for (CGrObj* f : rl->figures) {
      r.right = std::max<LONG>(r.right, f->GetRight());
      r.bottom = std::max<LONG>(r.bottom, f->GetBottom());
    }
  // The cursors may lie below the lowest rail figure, for instance because of an action list, so
  // they count towards the chain's height.
  r.bottom = std::max<LONG>(r.bottom, std::max(m_chainCursor, m_conditionCursor));
  last = m_rails.front()->last;
  // The columns point into m_rails, so they are emptied first.
  for (auto& c : m_columns) c.clear();
  m_rails.clear();
  return r;
}

// ---- the chain view ------------------------------------------------------------------------------

void CGridFactorySingleView::ConditionsColumn(int x, CGrDrawInfo* info, int extra) {
  if (m_conditions.GetCount() == 0) return;
  CRect column(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
  for (CGrObj* c : m_conditions.List()) {
    column.left = std::min<LONG>(column.left, c->GetLeft());
    column.right = std::max<LONG>(column.right, c->GetRight());
  }
  const int width = column.Width();
  if (info && info->GetDefaultAdjustment())
    for (CGrObj* c : m_conditions.List()) LayoutFigures("").AdjustConditionWidth(*c, width);
  // Moves the figures of m_nodes except the conditions, which it recognises by looking their model
  // object up in m_conditions. With x at 10 and a column 200 wide the nodes go right by 210.
  // Action figures are not moved here, so PlaceActionLists has to follow.
  for (CGrObj* f : m_nodes.List())
    if (!m_conditions.Lookup(f->GetModelObject()) || m_conditions.Lookup(f->GetModelObject()) != f)
      f->Offset(width + x + extra, 0);
}

void CGridFactorySingleView::PlaceActionLists() {
  if (m_actions.GetCount() == 0) return;
  // The free-standing action figures by the node they belong to.
  std::unordered_map<const CNode*, std::vector<CGrObj*>> byNode;
  for (CGrObj* a : m_actions.List())
    if (a->GetOwnerFigure() == nullptr && a->GetModelObject())
      byNode[a->GetModelObject()->GetOwnerNode()].push_back(a);
  auto moveRun = [&](CGrObj* list, int left) {
    const int dx = left - list->GetLeft();
    if (dx == 0) return;
    // The rows of the list, as they stand before it moves.
    std::vector<std::pair<CGrObj*, int>> rows;
    const auto same =
        list->GetModelObject() ? byNode.find(list->GetModelObject()->GetOwnerNode()) : byNode.end();
    if (same != byNode.end())
      for (CGrObj* a : same->second)
        if (a != list) rows.emplace_back(a, a->GetLeft());
    list->Offset(dx, 0);
    // Some rows may already have moved along with the list's own offset. Comparing each left edge
    // with the one noted before finds those still in place, so no row is shifted twice.
    for (auto& [row, before] : rows)
      if (row->GetLeft() == before) row->Offset(dx, 0);
  };
  if (m_placement == 1) {
    for (CGrObj* f : m_nodes.List()) {
      CNode* n = NodeOf(f);
      if (!n || !n->IsStep()) continue;
      if (CGrObj* list = ActListFigure(static_cast<CStep*>(n))) moveRun(list, f->GetRight() + 10);
    }
  } else {
    // Without the placement beside the steps, the lists line up in one column, 10 to the right of
    // the rightmost node or condition figure.
    int right = 0;
    for (CGrObj* f : m_nodes.List()) right = std::max(right, f->GetRight());
    for (CGrObj* a : m_actions.List())
      if (a->GetFigureKind() == kFigActions) moveRun(a, right + 10);
  }
}

CRect CGridFactorySingleView::FinishBuild(int dx, int dy) {
  for (CGrObj* f : m_nodes.List()) Figures().AddTail(f);
  for (CGrObj* f : m_actions.List()) Figures().AddTail(f);
  if (m_blockComment) Figures().AddTail(m_blockComment);
  CRect extent = GetExtent(Figures().List());
  // The totals take the extent as it is, and the margin is applied only to the rectangle handed
  // back.
  SetTotals(extent);
  extent.OffsetRect(dx, dy);
  return extent;
}

int CGridFactorySingleView::PlaceBlockComment(int x, int y, CGrDrawInfo* info, int gap) {
  CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
  m_blockComment = block ? Adopt(block->CreateGrBlockComment(x, y, Context(info))) : nullptr;
  return m_blockComment ? m_blockComment->GetBottom() + gap : y;
}

size_t CGridFactorySingleView::StartChainIndex() const {
  CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
  CNode* startNode = m_start ? m_start->GetOwnerNode() : nullptr;
  // A negative index is raised to 0 before the cast, which would otherwise turn it into a huge
  // chain number.
  return block && startNode ? static_cast<size_t>(std::max(block->FindNetIndex(startNode), 0)) : 0;
}

void CGridFactorySingleView::ReadSettings(CGrDrawInfo* info) {
  m_settings = LayoutSettingsOf(info);
  m_placement = m_settings.actListAdjustment;
}

CRect CGridFactorySingleView::Build(int x, int y, CGrDrawInfo* info, BOOL showComment) {
  Clear(true);
  ReadSettings(info);
  CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
  if (!block || block->GetChainCount() == 0) {
    SetTotals(CRect());
    return CRect(x, y, x, y);
  }
  int cursor = showComment ? PlaceBlockComment(x, y, info, 150) : y;
  CNode* last = nullptr;
  // On the screen just the chain of the start object is placed. In print the chains are stacked,
  // and since PlaceChain leaves the figure lists filled, the conditions of all chains share one
  // column afterwards.
  if (!IsPrinting()) {
    PlaceChain(block->GetChain(StartChainIndex()), x, cursor, last, info);
  } else {
    for (size_t i = 0; i < block->GetChainCount(); ++i) {
      const CRect r = PlaceChain(block->GetChain(i), x, cursor, last, info);
      int lowest = 0;
      for (const CGrListEx* l : {&m_nodes, &m_actions})
        for (CGrObj* f : l->List()) lowest = std::max(lowest, f->GetBottom());
      if (m_settings.pageBreakAtChainEnd && m_pageHeightForChains > 0) {
        const int h = m_pageHeightForChains;
        // Rounds up to the next page start. With pages 1000 high and a chain ending at 2300, the
        // next one starts at 3000, or at the lowest figure if that lies even deeper, say at 3100.
        // The first page is the minimum, even for an empty chain.
        int next = std::max(h, ((static_cast<int>(r.bottom) + h - 1) / h) * h);
        cursor = std::max(next, lowest);
      } else {
        cursor = lowest + 500;
      }
    }
  }
  ConditionsColumn(x, info, 0);
  PlaceActionLists();
  return FinishBuild(10, 50);
}

CRect CGridFactorySingleView::BuildChain(size_t index, int x, int y, CGrDrawInfo* info, BOOL showComment) {
  Clear(true);
  ReadSettings(info);
  CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
  CTakroNet* chain = block ? block->GetChain(index) : nullptr;
  if (!chain) {
    SetTotals(CRect());
    return CRect(x, y, x, y);
  }
  const int cursor = showComment ? PlaceBlockComment(x, y, info, 150) : y;
  CNode* last = nullptr;
  PlaceChain(chain, x, cursor, last, info);
  ConditionsColumn(x, info, 0);
  PlaceActionLists();
  return FinishBuild(10, 50);
}

int CGridFactorySingleView::PrintAllChains(CDC* dc, IGrChainPrinter& printer, const CRect& pageArea,
                                           CGrDrawInfo* info, BOOL showComment) {
  if (!printer.PrintsWholeBlock()) return 0;
  CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
  const size_t chains = block ? block->GetChainCount() : 0;
  int zoom = 0;
  // The page's DC is current in the drawing information while a chain is
  // laid out, and goes again before its pages print.
  struct CurrentDC {
    CGrDrawInfo* info;
    CurrentDC(CGrDrawInfo* i, CDC* dc) : info(i) {
      if (info) info->PushDC(dc);
    }
    ~CurrentDC() {
      if (info) info->PopDC();
    }
    // Copying is ruled out because a second destructor would pop the DC twice.
    CurrentDC(const CurrentDC&) = delete;
    CurrentDC& operator=(const CurrentDC&) = delete;
  };
  for (size_t i = 0; i < chains; ++i) {
    {
      CurrentDC current(info, dc);
      BuildChain(i, 1, 1, info, showComment && i == 0);
    }
    const int used = printer.PrintPages(*this, dc, pageArea);
    // Zero stands for no zoom yet, so the first chain's value is taken as it is and later ones can
    // only lower it: 80, 60 and 75 give 60.
    zoom = zoom == 0 ? used : std::min(zoom, used);
  }
  if (zoom != 0) printer.RecordZoom(zoom);
  return zoom;
}
