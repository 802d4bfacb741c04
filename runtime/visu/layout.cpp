/*
 * Turns a block's chains of nodes into a chart of placed figures and finds the element an arrow
 * key leads to. Chains are laid out from left to right. Within one, columns grow downwards in
 * repeated sweeps: plain nodes fill a column, an opening branch adds columns to its right, and a
 * closing branch levels the columns it joins. A last pass stretches and shifts figures until
 * branch neighbours meet. Navigation follows the nodes' links and falls back on the drawn
 * positions.
 */
#include "runtime/visu/layout.h"

#include <algorithm>

#include "platform/com/activation.h"
#include "platform/ui/messages.h"
#include "runtime/visu/figures.h"

namespace qor::visu {

namespace {

// Every value from tqAltBranchOpen to tqSimBranchClose counts, so the branch kinds must stay
// adjacent in the enumeration.
bool LayIsBranch(LONG type) { return type >= tqAltBranchOpen && type <= tqSimBranchClose; }

LONG LayType(ITqNodeNavigator* node) {
  LONG type = tqUnknown;
  if (node) node->GetElementType(&type);
  return type;
}

using NavStep = HRESULT (ITqNodeNavigator::*)(ITqNodeNavigator**);
using NavAsk = HRESULT (ITqNodeNavigator::*)(VARIANT_BOOL*);

// A null node and a failed step both give null, so callers can chain steps and end loops on null
// alone.
ComPtr<ITqNodeNavigator> LayGo(ITqNodeNavigator* node, NavStep step) {
  ComPtr<ITqNodeNavigator> next;
  if (node == nullptr || FAILED((node->*step)(&next))) return nullptr;
  return next;
}

bool LayHas(ITqNodeNavigator* node, NavAsk ask) {
  VARIANT_BOOL b = VARIANT_FALSE;
  return node != nullptr && SUCCEEDED((node->*ask)(&b)) && b == VARIANT_TRUE;
}

// COM gives one object the same IUnknown pointer however it is reached, so the pointer serves as a
// set key for the node; it carries no reference.
IUnknown* LayIdentity(ITqNodeNavigator* node) {
  ComPtr<IUnknown> unknown;
  node->QueryInterface(tk::com::IidOf<IUnknown>(), unknown.PutVoid());
  return unknown.Get();  // the node keeps the object alive
}

}  // namespace

// ---- build ---------------------------------------------------------------------

std::unique_ptr<CGraphic> CTqGraphicFactory::Build(ITqBlock* block) {
  short count = 0;
  ITqNodeNavigator** starts = nullptr;
  if (block == nullptr || FAILED(block->GetNets(&count, &starts))) return nullptr;
  auto chart = std::make_unique<CGraphic>();
  m_chart = chart.get();
  // The set spans all chains: a node that two chains reach gets its figure in the first only.
  m_placed.clear();
  int x = 20;
  for (short i = 0; i < count; ++i) {
    if (starts[i] == nullptr) continue;
    LayoutChain(starts[i], x, 20);
    // With a right edge of 220 the next chain starts at 260.
    if (!chart->Figures().empty()) x = chart->Bounds().right + 40;
  }
  for (short i = 0; i < count; ++i)
    if (starts[i]) starts[i]->Release();
  CoTaskMemFree(starts);
  m_chart = nullptr;
  m_tracks.clear();
  m_placed.clear();
  return chart;
}

// The done flag keeps m_active exact; counting a track twice would end the sweeps while other
// columns still wait.
void CTqGraphicFactory::EndTrack(Track& track) {
  if (track.done) return;
  track.done = true;
  --m_active;
}

bool CTqGraphicFactory::Append(Track& track, ITqNodeNavigator* node) {
  // A node met again (a network that loops back) ends the column.
  if (!m_placed.insert(LayIdentity(node)).second) return false;
  // The track moves on even when CreateFigure yields nothing, so the walk continues below such a
  // node.
  track.last = node;
  if (track.figures.empty()) return true;
  const CGraphicObj* below = track.figures.back();
  if (auto figure = CreateFigure(node, below->X(), below->Bottom())) track.figures.push_back(m_chart->Add(std::move(figure)));
  return true;
}

// Stops before a branch node without placing it; the sweep then finds it below last and hands it
// to VisitOpen or VisitClose.
void CTqGraphicFactory::FillColumn(std::size_t index, ComPtr<ITqNodeNavigator> node) {
  while (node && !LayIsBranch(LayType(node.Get()))) {
    if (!Append(m_tracks[index], node.Get())) {
      EndTrack(m_tracks[index]);
      return;
    }
    node = LayGo(node.Get(), &ITqNodeNavigator::GetDown);
  }
}

void CTqGraphicFactory::LayoutChain(ITqNodeNavigator* start, int x, int y) {
  m_tracks.clear();
  m_active = 0;
  auto figure = CreateFigure(start, x, y);
  if (!figure || !m_placed.insert(LayIdentity(start)).second) return;
  Track first;
  first.last = start;
  first.figures.push_back(m_chart->Add(std::move(figure)));
  m_tracks.push_back(std::move(first));
  m_active = 1;
  while (m_active > 0) {
    const int activeBefore = m_active;
    const std::size_t figuresBefore = m_chart->Figures().size();
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
      Track& track = m_tracks[i];
      if (track.done) continue;
      ComPtr<ITqNodeNavigator> next = LayGo(track.last.Get(), &ITqNodeNavigator::GetDown);
      if (!next) {
        EndTrack(track);
        continue;
      }
      const LONG type = LayType(next.Get());
      if (type == tqAltBranchOpen || type == tqSimBranchOpen) {
        // VisitOpen can insert into m_tracks, which invalidates track, so the reference must not
        // be used after this call.
        VisitOpen(i, next.Get());
      } else if (type == tqAltBranchClose || type == tqSimBranchClose) {
        VisitClose(i, next.Get());
      } else {
        FillColumn(i, next);
        // At column 0 the index wraps and the loop's increment brings it back to 0.
        --i;  // the same track again
      }
    }
    // A sweep that placed nothing and ended nothing would never end.
    if (m_active == activeBefore && m_chart->Figures().size() == figuresBefore) break;
  }
  Align();
}

void CTqGraphicFactory::VisitOpen(std::size_t& index, ITqNodeNavigator* open) {
  if (!Append(m_tracks[index], open)) {
    EndTrack(m_tracks[index]);
    return;
  }
  const CGraphicObj* openFigure = m_tracks[index].figures.back();
  if (LayHas(open, &ITqNodeNavigator::HasDown))
    FillColumn(index, LayGo(open, &ITqNodeNavigator::GetDown));
  else
    EndTrack(m_tracks[index]);
  int x = openFigure->X() + kFigureWidth;
  const int y = openFigure->Y();
  std::size_t column = index;
  for (ComPtr<ITqNodeNavigator> right = LayGo(open, &ITqNodeNavigator::GetRight); right;
       right = LayGo(right.Get(), &ITqNodeNavigator::GetRight)) {
    if (!m_placed.insert(LayIdentity(right.Get())).second) break;
    auto created = CreateFigure(right.Get(), x, y);
    if (!created) break;
    CGraphicObj* figure = m_chart->Add(std::move(created));
    x += figure->Width();
    Track track;
    track.last = right;
    track.figures.push_back(figure);
    column += 1;
    // A finished column's slot is reused; its figures stay in the chart.
    if (column < m_tracks.size() && m_tracks[column].done) {
      m_tracks[column] = std::move(track);
    } else if (column < m_tracks.size()) {
      // This column and those after it move right by the new figure's width before the new track
      // goes in ahead of them.
      for (std::size_t t = column; t < m_tracks.size(); ++t)
        for (CGraphicObj* f : m_tracks[t].figures) f->Offset(figure->Width(), 0);
      m_tracks.insert(m_tracks.begin() + static_cast<std::ptrdiff_t>(column), std::move(track));
      m_chart->SetDirty();
    } else {
      m_tracks.push_back(std::move(track));
    }
    ++m_active;
  }
  --index;  // the branch's first column again
}

void CTqGraphicFactory::VisitClose(std::size_t& index, ITqNodeNavigator* close) {
  if (!Append(m_tracks[index], close)) {
    EndTrack(m_tracks[index]);
    return;
  }
  CGraphicObj* closeFigure = m_tracks[index].figures.back();
  if (!LayHas(close, &ITqNodeNavigator::HasDown)) EndTrack(m_tracks[index]);
  // Stretches the shorter of each pair so both end on one line: bottoms of 140 and 200 both become
  // 200. A neighbour without a figure yet is left for Align.
  for (ComPtr<ITqNodeNavigator> left = LayGo(close, &ITqNodeNavigator::GetLeft); left;
       left = LayGo(left.Get(), &ITqNodeNavigator::GetLeft)) {
    CGraphicObj* other = m_chart->FigureOf(left.Get());
    if (!other) continue;
    CGraphicObj* shorter = other->Bottom() < closeFigure->Bottom() ? other : closeFigure;
    const int bottom = std::max(other->Bottom(), closeFigure->Bottom());
    shorter->SetBottomRight(shorter->Right(), bottom);
    m_chart->SetDirty();
  }
  // This is the branch's last column, so the sweep returns to the nearest unfinished one on its
  // left.
  if (!LayGo(close, &ITqNodeNavigator::GetRight)) {
    for (std::size_t j = index; j-- > 0;)
      if (!m_tracks[j].done) {
        index = j - 1;  // the loop's step visits j next (wraps for j = 0 as intended)
        return;
      }
  }
}

// ---- alignment -----------------------------------------------------------------

int CTqGraphicFactory::ObstacleLine(int x1, int x2, int y) const {
  // A figure is in the way when it lies wholly between x1 and x2, starts above k and ends no more
  // than 20 above it; k then drops to 100 below that figure. With y 200, a figure from 150 to 190
  // gives 290. An unchanged y means a free path.
  int k = y;
  for (const auto& f : m_chart->Figures())
    if (f->X() >= x1 && f->Right() <= x2 && f->Y() < k && f->Bottom() >= k - 20) k = f->Bottom() + 100;
  return k;
}

void CTqGraphicFactory::MoveColumnDown(ITqNodeNavigator* from, int d) {
  // Columns can meet again below a closing branch; the set keeps a shared node from moving twice
  // and ends loops.
  std::set<IUnknown*> moved;
  std::vector<ComPtr<ITqNodeNavigator>> columns{ComPtr<ITqNodeNavigator>(from)};
  while (!columns.empty()) {
    ComPtr<ITqNodeNavigator> node = std::move(columns.back());
    columns.pop_back();
    for (; node; node = LayGo(node.Get(), &ITqNodeNavigator::GetDown)) {
      if (!moved.insert(LayIdentity(node.Get())).second) break;
      if (CGraphicObj* f = m_chart->FigureOf(node.Get())) f->Offset(0, d);
      const LONG type = LayType(node.Get());
      if (type == tqAltBranchOpen || type == tqSimBranchOpen)
        if (auto right = LayGo(node.Get(), &ITqNodeNavigator::GetRight)) columns.push_back(right);
    }
  }
  m_chart->SetDirty();
}

void CTqGraphicFactory::Align() {
  // Levelling one pair can upset another, so sweeps repeat until nothing changes, at most 20
  // times.
  for (int sweep = 0; sweep < 20; ++sweep) {
    bool changed = false;
    for (std::size_t i = 0; i < m_chart->Figures().size(); ++i) {
      CGraphicObj* f = m_chart->Figures()[i].get();
      ITqNodeNavigator* node = f->Node();
      if (!LayIsBranch(LayType(node)) || !LayHas(node, &ITqNodeNavigator::HasLeft)) continue;
      CGraphicObj* e = m_chart->FigureOf(LayGo(node, &ITqNodeNavigator::GetLeft).Get());
      if (!e || e == f) continue;
      const int line = std::max(e->Bottom(), f->Bottom());
      for (CGraphicObj* g : {e, f}) {
        if (g->Bottom() >= line) continue;
        // The move comes first because its distance uses the old bottom: with bottoms of 120 and
        // 160, the column below the shorter figure goes down 40.
        MoveColumnDown(LayGo(g->Node(), &ITqNodeNavigator::GetDown).Get(), line - g->Bottom());
        g->SetBottomRight(g->Right(), line);
        changed = true;
      }
      if (e->Right() < f->X()) {
        const int k = ObstacleLine(e->Right(), f->X(), f->Bottom());
        if (k == f->Bottom()) {
          // The width takes in the gap before the move changes X: with e ending at 120 and f at
          // 160, 100 wide, f becomes 140 wide and starts at 120.
          f->SetSize(f->Width() + (f->X() - e->Right()), f->Height());
          f->MoveTo(e->Right(), f->Y());
        } else {
          // The path is blocked, so e is lowered to the free line; a further sweep brings f down
          // to it and tries again.
          MoveColumnDown(LayGo(e->Node(), &ITqNodeNavigator::GetDown).Get(), k - f->Bottom());
          e->SetBottomRight(e->Right(), k);
          changed = true;
        }
      }
      m_chart->SetDirty();
    }
    if (!changed) break;
  }
}

// ---- navigation ----------------------------------------------------------------

ComPtr<ITqNodeNavigator> CTqNavigationHelper::First() const {
  ITqBlock* block = m_source.Block();
  short count = 0;
  ITqNodeNavigator** starts = nullptr;
  if (block == nullptr || FAILED(block->GetNets(&count, &starts))) return nullptr;
  ComPtr<ITqNodeNavigator> first;
  for (short i = 0; i < count; ++i) {
    if (i == 0) first = starts[i];
    if (starts[i]) starts[i]->Release();
  }
  CoTaskMemFree(starts);
  return first;
}

ComPtr<ITqNodeNavigator> CTqNavigationHelper::Navigate(UINT key, LONG mode, ITqNodeNavigator* current) const {
  if (current == nullptr) return First();
  if (key != VK_LEFT && key != VK_UP && key != VK_RIGHT && key != VK_DOWN) return nullptr;
  // An unknown mode counts as TqVToTheEnd.
  if (mode != TqVNextElement && mode != TqVNextCrossing) mode = TqVToTheEnd;
  CGraphic* chart = m_source.Chart();
  CGraphicObj* figure = chart ? chart->FigureOf(current) : nullptr;
  const bool vertical = key == VK_UP || key == VK_DOWN;
  ComPtr<ITqNodeNavigator> target;
  if (mode == TqVNextElement) {
    target = LayGo(current, key == VK_LEFT    ? &ITqNodeNavigator::GetLeft
                            : key == VK_RIGHT ? &ITqNodeNavigator::GetRight
                            : key == VK_UP    ? &ITqNodeNavigator::GetUp
                                              : &ITqNodeNavigator::GetDown);
  } else if (mode == TqVNextCrossing && !vertical) {
    target = LayGo(current, key == VK_LEFT ? &ITqNodeNavigator::GetLeftmost : &ITqNodeNavigator::GetRightmost);
  } else if (mode == TqVNextCrossing) {
    const NavAsk has = key == VK_UP ? &ITqNodeNavigator::HasUp : &ITqNodeNavigator::HasDown;
    const NavStep go = key == VK_UP ? &ITqNodeNavigator::GetUp : &ITqNodeNavigator::GetDown;
    ComPtr<ITqNodeNavigator> node(current);
    // The first step ignores the type, so starting on a branch does not stop the search at once.
    // With nothing in that direction the target is current itself.
    if (LayHas(current, has)) node = LayGo(current, go);
    std::set<IUnknown*> seen;
    while (node && LayHas(node.Get(), has) && !LayIsBranch(LayType(node.Get())) &&
           seen.insert(LayIdentity(node.Get())).second) {
      ComPtr<ITqNodeNavigator> next = LayGo(node.Get(), go);
      if (!next) break;
      node = next;
    }
    target = node;
  } else if (vertical) {
    target = LayGo(current, key == VK_UP ? &ITqNodeNavigator::GetUpmost : &ITqNodeNavigator::GetDownmost);
  } else if (figure) {
    CGraphicObj* hit = key == VK_LEFT ? chart->LeftmostInRow(*figure) : chart->RightmostInRow(*figure);
    if (hit) target = hit->Node();
  }
  // Lets a key reach a figure that no link leads to; without a figure for current the result stays
  // null.
  if (!target && figure) {
    CGraphicObj* hit = key == VK_LEFT    ? chart->LeftOf(*figure)
                       : key == VK_RIGHT ? chart->RightOf(*figure)
                       : key == VK_UP    ? chart->Above(*figure)
                                         : chart->Below(*figure);
    if (hit) target = hit->Node();
  }
  return target;
}

}  // namespace qor::visu
