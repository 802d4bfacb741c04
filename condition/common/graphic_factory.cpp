/*
 * Computes cut lines and aligns branch ends while a LAD or FBD drawing is being built. The LAD
 * helpers walk from element to element over the links of IElementAccess, look up each element's
 * figure in the graphic and change its edges. AddLevelCuts works from the records that
 * AddBranchInfo collected, so these and the largest depth have to be set before it runs. The FBD
 * helpers go over the figures already added and choose them by role. Graphic() throws outside a
 * build, because the creation info is set only while one runs.
 */
#include "condition/common/graphic_factory.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace pel {

using tk::com::ComPtr;
using tk::com::IsSameObject;

namespace {
constexpr LONG kOpening = 6;
constexpr LONG kClosing = 7;
constexpr LONG kOpenBranch = 9;
constexpr int kColumnGap = 80;
}  // namespace

// Link walks are bounded by the size of the drawing: a damaged condition
// with cyclic links never loops the layout.
int CGraphicFactoryKop::MaxSteps() const { return 2 * static_cast<int>(Graphic().Figures().size()) + 16; }

// ---- LAD ---------------------------------------------------------------------

CGraphic& CGraphicFactoryKop::Graphic() const {
  if (!CreationInfo() || !CreationInfo()->graphic) throw std::logic_error("LAD layout helper outside a build");
  return *CreationInfo()->graphic;
}

const IElementAccess& CGraphicFactoryKop::Access() const { return Graphic().Access(); }

CGraphicObj* CGraphicFactoryKop::FigureOf(IUnknown* element) const { return Graphic().FindFigure(element); }

LONG CGraphicFactoryKop::TypeOf(IUnknown* element) const { return Access().TypeOf(element); }

ComPtr<IUnknown> CGraphicFactoryKop::Furthest(IUnknown* element, LadLink link) const {
  ComPtr<IUnknown> cur(element);
  for (int i = 0; i < MaxSteps(); ++i) {
    ComPtr<IUnknown> next = Access().Neighbour(cur.Get(), link);
    if (!next) break;
    cur = next;
  }
  return cur;
}

// The figure needs its final width before it is handed over, since Right() is read straight after.
// A figure at x 100 with width 60 moves pos.x to 160; when Add returns null, pos stays as it was.
CGraphicObj* CGraphicFactoryKop::AddAndAdvance(std::unique_ptr<CGraphicObj> figure, CPoint& pos) {
  CGraphicObj* added = Graphic().Add(std::move(figure));
  if (added) pos.x = added->Right();
  return added;
}

int CGraphicFactoryKop::RightEdgeBelow(IUnknown* element) const {
  int edge = INT_MIN;
  ComPtr<IUnknown> cur = Access().Neighbour(element, LadLink::down);
  for (int i = 0; cur && i < MaxSteps(); ++i) {
    if (CGraphicObj* f = FigureOf(cur.Get())) edge = std::max(edge, f->Right());
    cur = Access().Neighbour(cur.Get(), LadLink::down);
  }
  return edge;
}

int CGraphicFactoryKop::ColumnWidth() const {
  const CDrawTools* tools = CreationInfo() ? CreationInfo()->tools : nullptr;
  return (tools ? tools->GetOperandLineWidth() : 0) + kColumnGap;
}

// Integer division cuts towards zero, so each sign needs its own formula. With a column of 100,
// 250 gives 349 / 100 * 100 = 300, and -250 gives -(250 / 100) * 100 = -200.
int CGraphicFactoryKop::RoundUpToColumns(int d) const {
  const int column = ColumnWidth();
  if (column <= 0) return d;
  if (d <= 0) return -((-d) / column) * column;
  return (d + column - 1) / column * column;
}

// The first pass finds the common right edge a and the bottom b of the lowest closing; the second
// goes bottom up and ends each closing where the one below begins. With closings at y 100, 200 and
// 300 and the last bottom at 340, the third ends at 340 and the second at 300. The first keeps its
// bottom, which StretchClosing sets.
void CGraphicFactoryKop::AlignBranchEnds(IUnknown* upperClosing) {
  CGraphicObj* upper = FigureOf(upperClosing);
  if (!upper) return;
  // The stack from the given closing down.
  std::vector<ComPtr<IUnknown>> stack{ComPtr<IUnknown>(upperClosing)};
  for (int i = 0; i < MaxSteps(); ++i) {
    ComPtr<IUnknown> next = Access().Neighbour(stack.back().Get(), LadLink::down);
    if (!next) break;
    stack.push_back(next);
  }
  int a = INT_MIN;
  int b = upper->Bottom();
  for (const auto& e : stack) {
    CGraphicObj* f = FigureOf(e.Get());
    if (!f) continue;
    if (TypeOf(e.Get()) == kClosing) {
      a = std::max(a, f->Right());
      b = f->Bottom();
    } else {
      // An element of the stack that is not a closing pushes the common edge 20 units past its own
      // right edge.
      a = std::max(a, f->Right() + 20);
    }
  }
  for (std::size_t i = stack.size(); i-- > 1;) {
    if (TypeOf(stack[i].Get()) != kClosing) continue;
    if (CGraphicObj* f = FigureOf(stack[i].Get())) {
      f->SetBottomRight(a, b);
      b = f->Y();
    }
  }
  upper->SetBottomRight(a, upper->Bottom());
}

void CGraphicFactoryKop::StretchClosing(IUnknown* closing) {
  CGraphicObj* f = FigureOf(closing);
  if (!f) return;
  ComPtr<IUnknown> cur = Access().Neighbour(closing, LadLink::down);
  for (int i = 0; cur && i < MaxSteps(); ++i) {
    if (TypeOf(cur.Get()) != kOpenBranch) {
      // SetBottomRight sets both edges, so the current right edge is passed back in to keep the
      // width.
      if (CGraphicObj* below = FigureOf(cur.Get())) f->SetBottomRight(f->Right(), below->Y());
      return;
    }
    cur = Access().Neighbour(cur.Get(), LadLink::down);
  }
}

void CGraphicFactoryKop::RealignClosings(IUnknown* opening, IUnknown* levelEnd) {
  const ComPtr<IUnknown> endTop = Furthest(levelEnd, LadLink::up);
  ComPtr<IUnknown> cur = Access().Neighbour(opening, LadLink::right);
  for (int i = 0; cur && i < MaxSteps(); ++i) {
    const LONG type = TypeOf(cur.Get());
    if (type == kOpening) {
      // the lowermost opening of the stack
      for (int k = 0; k < MaxSteps(); ++k) {
        ComPtr<IUnknown> next = Access().Neighbour(cur.Get(), LadLink::down);
        if (!next || TypeOf(next.Get()) != kOpening) break;
        cur = next;
      }
    } else if (type == kClosing || type == kOpenBranch) {
      cur = Furthest(cur.Get(), LadLink::up);
      if (TypeOf(cur.Get()) == kClosing) {
        // Aligning comes first: it settles the right edge, which StretchClosing then reads and
        // keeps.
        AlignBranchEnds(cur.Get());
        StretchClosing(cur.Get());
      }
    }
    // Tested after the aligning, so the stack that ends the level is realigned too. Comparing the
    // tops lets any member of that stack end the walk.
    if (endTop && IsSameObject(Furthest(cur.Get(), LadLink::up).Get(), endTop.Get())) return;
    cur = Access().Neighbour(cur.Get(), LadLink::right);
  }
}

void CGraphicFactoryKop::AddRasterCuts(IUnknown* start, IUnknown* end) {
  CGraphicObj* s = FigureOf(start);
  CGraphicObj* e = FigureOf(end);
  if (!s || !e) return;
  const int column = ColumnWidth();
  if (column <= 0) return;
  // With the start figure ending at 100, the end figure at 350 and a column of 100, count is 2 and
  // the cuts lie at 105, 205 and 305.
  const int count = (e->X() - s->X() - s->Width()) / column;
  for (int k = 0; k <= count; ++k) Graphic().AddVerticalCut(s->X() + s->Width() + 5 + k * column);
}

void CGraphicFactoryKop::AddLevelCuts() {
  for (int d = 0; d < largestDepth_; ++d) {
    int c = INT_MIN;
    for (const CBranchInfo& info : branches_) {
      if (info.depth != d) continue;
      ComPtr<IUnknown> cur = Access().Neighbour(info.opening.Get(), LadLink::right);
      for (int i = 0; cur && i < MaxSteps(); ++i) {
        const LONG type = TypeOf(cur.Get());
        if (type != kOpening && type != kClosing)
          if (CGraphicObj* f = FigureOf(cur.Get())) c = std::max(c, f->Bottom());
        if (info.levelEnd && IsSameObject(cur.Get(), info.levelEnd.Get())) break;
        cur = Access().Neighbour(cur.Get(), LadLink::right);
      }
    }
    // The cut lies 10 units above the lowest bottom edge. The limit of 11 keeps it at 1 or more
    // and also skips a depth without figures, where c is still INT_MIN.
    if (c >= 11) Graphic().AddHorizontalCut(c - 10);
  }
}

void CGraphicFactoryKop::AddBranchInfo(int group, IUnknown* opening, IUnknown* levelEnd, bool top, int depth) {
  branches_.push_back(CBranchInfo{group, ComPtr<IUnknown>(opening), ComPtr<IUnknown>(levelEnd), top, depth});
}

// The result points into branches_, so it holds only until the next AddBranchInfo or
// ClearBranchInfos. If an opening has several records, the first one is returned.
const CGraphicFactoryKop::CBranchInfo* CGraphicFactoryKop::BranchInfoOf(IUnknown* opening) const {
  for (const CBranchInfo& info : branches_)
    if (IsSameObject(info.opening.Get(), opening)) return &info;
  return nullptr;
}

// ---- FBD ---------------------------------------------------------------------

CGraphic& CGraphicFactoryFup::Graphic() const {
  if (!CreationInfo() || !CreationInfo()->graphic) throw std::logic_error("FBD layout helper outside a build");
  return *CreationInfo()->graphic;
}

CGraphicObj* CGraphicFactoryFup::AddFigure(std::unique_ptr<CGraphicObj> figure) {
  return Graphic().Add(std::move(figure));
}

// Sorts the rows by their top, merges those that overlap and cuts in the middle of each gap. Rows
// 0 to 40, 30 to 60 and 100 to 140 leave one gap, from 60 to 100, with its cut at 80.
void CGraphicFactoryFup::AddRowCuts() {
  struct Span {
    int top, height;
  };
  std::vector<Span> spans;
  const CDrawTools* tools = CreationInfo()->tools;
  const int titleHeight = tools ? std::abs(tools->GetBoxTitleRect().Height()) + 3 : 3;
  for (const auto& f : Graphic().Figures()) {
    if (f->Role() == FigureRole::operand) spans.push_back({f->Y(), f->Height()});
    if (f->Role() == FigureRole::fupCompare) spans.push_back({f->Y(), titleHeight});
  }
  if (spans.empty()) return;
  std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.top < b.top; });
  int end = spans.front().top + spans.front().height;
  for (std::size_t i = 1; i < spans.size(); ++i) {
    const Span& s = spans[i];
    // Rows that just touch are not merged: the cut then falls on their shared edge.
    if (s.top < end) {
      end = std::max(end, s.top + s.height);
    } else {
      Graphic().AddHorizontalCut((end + s.top) / 2);
      end = s.top + s.height;
    }
  }
}

void CGraphicFactoryFup::AddColumnCuts() {
  std::set<int> xs;
  for (const auto& f : Graphic().Figures()) {
    if (f->Role() != FigureRole::fupInputConnection) continue;
    xs.insert(f->Right() - 20);
    // A connection at x 100 with width 60 gets cuts at 140 and 110; one no wider than 30 gets only
    // the right one.
    if (f->Width() > 30) xs.insert(f->X() + 10);
  }
  for (int x : xs)
    if (x != 0) Graphic().AddVerticalCut(x);
}

}  // namespace pel
