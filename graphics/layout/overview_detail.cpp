// The overview and the step detail view.
#include <algorithm>

#include "graphics/layout/chain_layout.h"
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

CRect CGridFactoryOverView::Build(int x, int y, CGrDrawInfo* info, BOOL showComment) {
  Clear(true);
  CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
  int commentHeight = y;
  if (block && showComment) {
    m_blockComment = Adopt(block->CreateGrBlockComment(x, y, Context(info)));
    if (m_blockComment) commentHeight = m_blockComment->GetBottom() + 100;
  }
  if (m_panel) NotBuilt("the overview panel rows");
  const bool print = m_printMode && (GetPrintJob().blockPrint || GetPrintJob().startedByHost);
  CNode* last = nullptr;
  if (block && block->GetChainCount() > 0) {
    if (!print) {
      CNode* startNode = m_start ? m_start->GetOwnerNode() : nullptr;
      const int index = startNode ? std::max(block->FindNetIndex(startNode), 0) : 0;
      PlaceChain(block->GetChain(static_cast<size_t>(index)), x, commentHeight, last, info);
      OverviewPass();
    } else if (m_settings.pageBreakAtChainEnd && m_pageHeightForChains > 0) {
      int top = commentHeight;
      for (size_t i = 0; i < block->GetChainCount(); ++i) {
        const CRect r = PlaceChain(block->GetChain(i), x, top, last, info);
        OverviewPass();
        const int h = m_pageHeightForChains;
        top = std::max(h, ((static_cast<int>(r.bottom) + h - 1) / h) * h);
      }
    } else {
      int left = x;
      for (size_t i = 0; i < block->GetChainCount(); ++i) {
        const CRect r = PlaceChain(block->GetChain(i), left, commentHeight, last, info);
        OverviewPass();
        int right = static_cast<int>(r.right);
        for (CGrObj* f : m_nodes.List()) right = std::max(right, f->GetRight());
        left = right + 10;
      }
    }
  }
  CRect extent = FinishBuild(0, 0);
  extent.OffsetRect(20, 20);
  return extent;
}

// The branch pieces of a row share one bottom; a piece right of its linked
// piece is widened to it or the linked piece lowered.
void CGridFactoryOverView::OverviewPass() { RunPasses(false, true, false, 20); }

// ---- step detail view ------------------------------------------------------------------------------

CGridFactoryDetailView::CGridFactoryDetailView(CModelDoc* doc, CWnd* view, CLObject* step)
    : CGridFactorySingleView(doc, view, step) {}

CRect CGridFactoryDetailView::Build(int x, int y, CGrDrawInfo* info, BOOL showComment) {
  CNode* node = m_start ? m_start->GetOwnerNode() : nullptr;
  return BuildAroundStep(x, y, node, info, showComment);
}

int CGridFactoryDetailView::GetStartFigure(int, CGrObj*& figure) {
  if (m_stepComment && m_stepComment != figure) {
    figure = m_stepComment;
    return 1;
  }
  if (!m_stepFigure) return 0;
  figure = m_stepFigure;
  return 1;
}

void CGridFactoryDetailView::NumberPages(int first) {
  const CGridPrintJob& job = GetPrintJob();
  if (!job.blockPrint && !job.startedByHost) first = 1;
  const int count = static_cast<int>(m_pages.size());
  if (job.direction == 0) first = first >= count ? first + 1 - count : 1;
  const int n = m_pagesAcross;
  for (int i = 0; i < count; ++i) {
    CPrPage& page = *m_pages[static_cast<size_t>(i)];
    const int c = first + i;
    page.left = (n == 1 || (i + 1) % n == 1) ? 0 : c - 1;
    page.right = (n == 1 || (i + 1) % n == 0 || i + 1 == count) ? 0 : c + 1;
    page.above = i >= n ? c - n : 0;
    page.below = i + n < count ? c + n : 0;
    AppendPageReference(page);
  }
}

CGrObj* CGridFactoryDetailView::AddLabel(const std::string& text, int left, int top, int width) {
  CGrObj* label = Adopt(LayoutFigures("CGrConnector").CreateConnector(text, CRect(left, top, left + width, top + 50)));
  if (label) {
    m_labels.push_back(label);
    m_nodes.AddTail(label);
  }
  return label;
}

namespace {

constexpr int kDetailWalkLimit = 100000;

void AppendNumber(std::string& out, char letter, int number) {
  if (!out.empty()) out += ", ";
  out += letter;
  out += std::to_string(number);
}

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
      continue;
    }
    if (t != kTypeDestOfJump && t != kTypeStep) return;
    if (t == kTypeStep && g > 0) return;
  }
}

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

CRect CGridFactoryDetailView::BuildAroundStep(int x, int y, CNode* node, CGrDrawInfo* info, BOOL showComment) {
  Clear(true);
  m_labels.clear();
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
  const bool print = m_printMode && (GetPrintJob().blockPrint || GetPrintJob().startedByHost);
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
  for (CNode* n = m_step->m_pred; n && !n->IsTransition() && !n->IsStep() && g < kDetailWalkLimit; n = n->m_pred, ++g)
    between.insert(between.begin(), n);
  const int labelTop = y;
  y += 50;
  CGrObj* topmost = nullptr;
  for (CNode* n : between) {
    CGrObj* f = PlaceNode(n, x, y, info);
    if (!f) continue;
    if (!topmost) topmost = f;
    y = f->GetBottom();
  }
  m_stepFigure = PlaceNode(m_step, x, y, info);
  if (!m_stepFigure) NotBuilt("CGrStep");
  if (!topmost) topmost = m_stepFigure;
  AddLabel(PredecessorLabel(m_step), topmost->GetLeft(), labelTop, topmost->GetWidth());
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
    if (info && info->GetDefaultAdjustment())
      for (CGrObj* c : m_conditions.List()) LayoutFigures("").AdjustConditionWidth(*c, width);
    for (CGrObj* f : m_nodes.List())
      if (m_conditions.Lookup(f->GetModelObject()) != f) f->Offset(width + x + 2, 0);
  }
  PlaceActionLists();
  for (CGrObj* f : m_nodes.List()) Figures().AddTail(f);
  for (CGrObj* f : m_actions.List()) Figures().AddTail(f);
  const CRect extent = GetExtent(Figures().List());
  SetTotals(extent);
  return extent;
}

CRect CGridFactoryDetailView::PlaceSuccessors(CNode* node, int x, int y, CNode*& last, int columnX, CGrDrawInfo* info) {
  const int startY = y;
  int right = x;
  last = nullptr;
  for (int g = 0; node && g < kDetailWalkLimit; ++g) {
    const int t = node->GetType();
    if (t == kTypeTransition) {
      auto* trans = static_cast<CTransition*>(node);
      CGrObj* f = PlaceNode(node, x, std::max(y, m_conditionCursor), info);
      if (!f) break;
      CGrObj* cond = trans->GetCondition()
                         ? Adopt(LayoutFigures("the transition condition figures")
                                     .CreateCondition(trans->GetCondition(), m_chainX, f->GetTop(), f, info))
                         : nullptr;
      if (cond) {
        const int line = LayoutFigures("").ConditionLineY(*cond);
        const int bar = LayoutFigures("").TransitionBarY(*f);
        if (line <= bar)
          cond->Offset(0, bar - line);
        else
          f->Offset(0, line - bar);
        m_nodes.AddTail(cond);
        m_conditions.AddTail(cond);
      }
      y = f->GetBottom();
      if (!(node->m_succ && node->m_succ->GetType() == kTypeAltEnd)) {
        if (CGrObj* label = AddLabel(SuccessorLabel(node), f->GetLeft(), y, f->GetWidth())) y = label->GetBottom();
      }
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
          if (under) AddLabel(SuccessorLabel(first->m_pred), under->GetLeft(), f->GetBottom(), under->GetWidth());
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

CRect CGridFactoryDetailView::PlaceBranch(CNode* node, int x, int y, CNode*& last, int columnX, CGrDrawInfo* info) {
  int px = x;
  int bottom = y;
  int right = x;
  CGrObj* previous = nullptr;
  int k = 0;
  for (CNode* piece = node; piece && k < kColumns; piece = piece->m_right, ++k) {
    CGrObj* f = PlaceNode(piece, px, y, info);
    if (!f) continue;
    if (previous && f->GetLeft() > previous->GetRight()) WidenLeft(f, previous->GetRight());
    if (k == 0 && m_stepFigure) {
      f->SetTop(m_stepFigure->GetBottom());
      SetBranchLineOffset(piece, f, 0);
    }
    CNode* pathLast = nullptr;
    const CRect r = PlaceSuccessors(piece->m_succ, px, f->GetBottom(), pathLast, columnX, info);
    if (pathLast && pathLast->GetType() == kTypeAltEnd) last = pathLast;
    bottom = std::max(bottom, static_cast<int>(r.bottom));
    right = std::max({right, static_cast<int>(r.right), f->GetRight()});
    int pathRight = f->GetRight();
    for (CGrObj* g : m_nodes.List())
      if (g->GetLeft() >= px && m_conditions.Lookup(g->GetModelObject()) != g) pathRight = std::max(pathRight, g->GetRight());
    px = pathRight;
    previous = f;
  }
  return CRect(x, y, right, bottom);
}
