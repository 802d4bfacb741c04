// The overview and the step detail view.
#include <algorithm>

#include "graphics/layout/chain_layout.h"
#include "model/block.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/step.h"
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
    m_blockComment = Adopt(block->CreateGrBlockComment(x, y, 0));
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

CRect CGridFactoryDetailView::BuildAroundStep(int, int, CNode*, CGrDrawInfo*, BOOL) {
  NotBuilt("the step detail layout");
}

CRect CGridFactoryDetailView::PlaceSuccessors(CNode*, int, int, CNode*&, int, CGrDrawInfo*) {
  NotBuilt("the step detail layout");
}

CRect CGridFactoryDetailView::PlaceBranch(CNode*, int, int, CNode*&, int, CGrDrawInfo*) {
  NotBuilt("the step detail layout");
}
