/*
 * Lays out a LAD network in two passes. The first pass recurses: a series hands each opening it
 * meets to the branch layout, which lays out every level as a series again, and a shared cursor
 * element tells the caller where the walk stopped. The second pass runs only for certain settings;
 * it pulls lower levels up into free space and works out their row depths. Both passes share the
 * step counter, the nesting depth and the branch records, so Build has to reset these first and
 * run the compaction while the groups still exist.
 */
#include "condition/control2/layout/graphic_factory_kop.h"

#include <algorithm>
#include <climits>


namespace pel2 {

using pel::LadLink;

namespace {
// The walks here all draw on one counter, steps_, which Build resets once; when it is used up, the
// loops end and the layout stays partial.
constexpr int kMaxSteps = 100000;  // more elements than any condition holds
// Parallel structures nested deeper than this are not laid out: the series
// ends at the opening (a damaged condition whose links lead back into a
// stack would otherwise recurse without end).
constexpr int kMaxNesting = 64;

// Counts one more nesting level for as long as it lives.
class Nesting {
 public:
  explicit Nesting(int& depth) : depth_(depth) { ++depth_; }
  ~Nesting() { --depth_; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
  bool TooDeep() const { return depth_ > kMaxNesting; }

 private:
  int& depth_;
};
}  // namespace

struct CGraphicFactoryKop2::Group {
  std::vector<pel::CGraphicObj*> figures;
  std::vector<std::unique_ptr<Group>> subs;
  int railY = INT_MIN;

  // The group's rail is the lowest one among its figures (y grows downwards). CGrKopOr figures do
  // not count towards it.
  void Add(pel::CGraphicObj* f) {
    figures.push_back(f);
    auto* kop = dynamic_cast<CGrKopObj*>(f);
    if (kop && !dynamic_cast<CGrKopOr*>(f)) railY = std::max(railY, kop->GetRailY());
  }
  CRect Bounds() const {
    CRect b;
    bool first = true;
    for (const auto* f : figures) pel::TakeIntoUnion(b, f->GetRect(), first);
    for (const auto& s : subs) {
      if (s->Empty()) continue;
      pel::TakeIntoUnion(b, s->Bounds(), first);
    }
    return b;
  }
  bool Empty() const {
    if (!figures.empty()) return false;
    for (const auto& s : subs)
      if (!s->Empty()) return false;
    return true;
  }
  void Offset(int dx, int dy) {
    for (auto* f : figures) f->Offset(dx, dy, true);
    for (auto& s : subs) s->Offset(dx, dy);
    if (railY != INT_MIN) railY += dy;
  }
  // Own figures move one by one, subgroups as a block so that their inner layout is kept. With y =
  // 65, a figure whose rail is at 45 moves down by 20. The group's own railY is not updated; the
  // callers set it afterwards.
  void AlignRail(int y) {
    for (auto* f : figures)
      if (auto* kop = dynamic_cast<CGrKopObj*>(f)) kop->MoveRailTo(y);
    for (auto& s : subs)
      if (s->railY != INT_MIN) s->Offset(0, y - s->railY);
  }
};

CGraphicFactoryKop2::CGraphicFactoryKop2(IZemControl* control)
    : pel::CGraphicFactoryKop(control), zem_(control) {}
CGraphicFactoryKop2::~CGraphicFactoryKop2() = default;

// Needs the creation info, so it works only between the two SetCreationInfo calls in Build.
// Without a figure, pos stays as it was.
pel::CGraphicObj* CGraphicFactoryKop2::Place(IUnknown* element, CPoint& pos) {
  std::unique_ptr<pel::CGraphicObj> f = CreateFigure(element, pos.x, pos.y, *CreationInfo(), zem_);
  if (!f) return nullptr;
  return AddAndAdvance(std::move(f), pos);
}

// Everything is laid out from (0, 0) and moved to the requested origin at the end. A start element
// without a LAD navigator gives null before any state is touched.
std::unique_ptr<pel::CGraphic> CGraphicFactoryKop2::Build(IUnknown* startElement,
                                                          CGraphicCreationInfo& info) {
  ComPtr<IUnknown> start = AsElement(startElement);
  if (!start || !Query<ICondKopNavigator>(start.Get())) return nullptr;
  SetLargestDepth(0);
  ClearBranchInfos();
  levelGroups_.clear();
  depths_.clear();
  steps_ = 0;
  inProgress_.clear();
  nesting_ = 0;
  auto graphic = std::make_unique<pel::CGraphic>(CElementAccess2::Instance());
  info.graphic = graphic.get();
  SetCreationInfo(&info);
  CPoint pos(0, 0);

  auto* startFig = dynamic_cast<CGrKopObj*>(Place(start.Get(), pos));
  ComPtr<IUnknown> cur = Neighbour(start.Get(), LadLink::right);
  Walk walk;
  std::unique_ptr<Group> main = LayoutSeries(cur, pos, walk);
  // (A damaged network may end the main series at an element that has its
  // figure already.)
  CGrKopObj* endFig =
      cur && !graphic->FindFigure(cur.Get()) ? dynamic_cast<CGrKopObj*>(Place(cur.Get(), pos)) : nullptr;

  // The common rail is the lowest of the start figure, the main series and the end figure. INT_MIN
  // marks a missing rail, as for an empty main series, and must not enter the offset calculation.
  int r = INT_MIN;
  if (startFig) r = std::max(r, startFig->GetRailY());
  if (endFig) r = std::max(r, endFig->GetRailY());
  if (main->railY != INT_MIN && main->railY >= r) r = main->railY;
  if (r != INT_MIN) {
    if (startFig) startFig->MoveRailTo(r);
    if (endFig) endFig->MoveRailTo(r);
    if (main->railY != INT_MIN) main->Offset(0, r - main->railY);
  }

  // The level cuts read the depths that the compaction writes into the records, so they come after
  // it. The groups in levelGroups_ belong to main, which therefore has to live until the
  // compaction is done.
  const LONG settings = GraphicSettingsOf(zem_);
  if ((settings & zemKopRasterX) && cur) AddRasterCuts(start.Get(), cur.Get());
  if ((settings & (zemKopMinSize | zemKopRasterY)) && cur) {
    CompactBranches(cur.Get());
    if (settings & zemKopRasterY) AddLevelCuts();
  }
  ClearBranchInfos();
  levelGroups_.clear();
  depths_.clear();
  graphic->MoveOrigin(info.originX, info.originY);
  SetCreationInfo(nullptr);
  return graphic;
}

// On return cur is the element that ended the series, without a figure from this call, or null at
// the end of the links; the caller decides what to do with it. An immediate end at null or a
// target leaves railY at INT_MIN, which any std::max with a real rail ignores.
std::unique_ptr<CGraphicFactoryKop2::Group> CGraphicFactoryKop2::LayoutSeries(ComPtr<IUnknown>& cur,
                                                                              CPoint& pos, Walk& walk) {
  auto group = std::make_unique<Group>();
  walk.endsOutside = false;
  if (!cur || TypeOf(cur.Get()) == zemKOPTargetElement) return group;
  int railMax = pos.y;
  while (cur && ++steps_ < kMaxSteps) {
    const LONG type = TypeOf(cur.Get());
    // A damaged network whose links lead back to a placed element ends here.
    if (CreationInfo()->graphic->FindFigure(cur.Get())) break;
    if (type == zemKOPContactElement || type == zemKOPNegContactElement || type == zemKOPCompareElement) {
      if (pel::CGraphicObj* f = Place(cur.Get(), pos)) {
        group->Add(f);
        if (auto* kop = dynamic_cast<CGrKopObj*>(f)) railMax = std::max(railMax, kop->GetRailY());
      }
    } else if (type == zemKOPOpenElement) {
      if (nesting_ >= kMaxNesting || IsBeingLaidOut(cur.Get())) break;
      // The branch layout moves cur to the end of the structure, and the step right below goes on
      // from there. If the structure left its end to the enclosing level, cur is one element
      // before that end, so the step lands on it and the series stops.
      std::unique_ptr<Group> sub = LayoutBranches(cur, pos, walk);
      railMax = std::max(railMax, sub->railY);
      group->subs.push_back(std::move(sub));
      if (!cur) break;
    } else if (type == zemKOPCloseElement || type == zemKOPTargetElement || type == zemKOPOpenBranchElement) {
      break;
    }
    cur = Neighbour(cur.Get(), LadLink::right);
  }
  // The rail is known only after the last element, since a tall figure further right can lower it;
  // so the alignment comes after the walk.
  group->AlignRail(railMax);
  group->railY = railMax;
  return group;
}

// Lays out the levels from the lowest to the top one, all at the same height, and lets PlaceLevel
// push the finished ones down. On return, walk.endsOutside says that the closing element was left
// to the enclosing level, and walk.continuesBelow that the end has links reaching below this
// structure.
std::unique_ptr<CGraphicFactoryKop2::Group> CGraphicFactoryKop2::LayoutBranches(ComPtr<IUnknown>& cur,
                                                                                CPoint& pos, Walk& walk) {
  const ComPtr<IUnknown> opening = cur;
  const Nesting nesting(nesting_);
  // The uppermost opening stands for the whole stack, so that IsBeingLaidOut recognises it from
  // any of its openings.
  inProgress_.push_back(Uppermost(opening.Get()) ? Uppermost(opening.Get()) : opening);
  auto result = std::make_unique<Group>();
  // Ends of lower levels that no level above has joined yet. A closing that is passed to the right
  // takes one off.
  int openCount = 0;
  walk.continuesBelow = false;
  walk.endsOutside = false;

  // The openings from the lowermost one up to the given one.
  std::vector<ComPtr<IUnknown>> openings;
  ComPtr<IUnknown> o = Lowermost(opening.Get());
  if (!o) o = opening;
  while (o && ++steps_ < kMaxSteps) {
    openings.push_back(o);
    if (tk::com::IsSameObject(o.Get(), opening.Get())) break;
    o = Neighbour(o.Get(), LadLink::up);
  }

  ComPtr<IUnknown> levelEnd;
  for (std::size_t li = 0; li < openings.size(); ++li) {
    const bool lowest = li == 0;
    const bool top = li + 1 == openings.size();
    // Lower levels advance a copy, so that every level starts at the same x; only the top level
    // moves the caller's position.
    CPoint copy = pos;
    CPoint& p = top ? pos : copy;
    auto level = std::make_unique<Group>();
    pel::CGraphicObj* orFig = Place(openings[li].Get(), p);
    if (orFig) level->Add(orFig);
    int railMax = orFig ? dynamic_cast<CGrKopObj*>(orFig)->GetRailY() : p.y;
    std::vector<pel::CGraphicObj*> closings;
    std::vector<ComPtr<IUnknown>> remembered;
    ComPtr<IUnknown> c = Neighbour(openings[li].Get(), LadLink::right);
    if (top) walk.endsOutside = false;
    bool stop = false;
    while (!stop && ++steps_ < kMaxSteps) {
      Walk series;
      std::unique_ptr<Group> sub = LayoutSeries(c, p, series);
      railMax = std::max(railMax, sub->railY);
      level->subs.push_back(std::move(sub));
      if (!c) break;
      const LONG et = TypeOf(c.Get());
      const bool hasLower = HasNeighbour(c.Get(), LadLink::down);
      const bool hasRight = HasNeighbour(c.Get(), LadLink::right);
      // Places the end on a copy of the position, so p does not advance by itself; branches that
      // go on to the right set p.x. The rail of a closing is left out, because its height is set
      // later from the whole level.
      auto addEnd = [&]() -> pel::CGraphicObj* {
        CPoint at = p;
        pel::CGraphicObj* f = Place(c.Get(), at);
        if (f) {
          level->Add(f);
          if (auto* kop = dynamic_cast<CGrKopObj*>(f); kop && et != zemKOPCloseElement)
            railMax = std::max(railMax, kop->GetRailY());
        }
        return f;
      };
      // Leaves the end to the enclosing level by stepping back one element; the step right in
      // LayoutSeries then meets the end again.
      auto tail = [&]() {
        c = Neighbour(c.Get(), LadLink::left);
        walk.endsOutside = true;
        stop = true;
      };
      if (lowest && !top) {
        if (et == zemKOPOpenBranchElement) {
          addEnd();
          walk.continuesBelow = hasLower;
          ++openCount;
        } else if (et == zemKOPCloseElement) {
          if (pel::CGraphicObj* f = addEnd()) closings.push_back(f);
          // If a nested stack ended at this same closing, the lower link may just lead to that
          // stack's own levels, so its result decides. Otherwise the link leads below the lowest
          // level and thus out of this structure.
          if (hasLower) walk.continuesBelow = series.endsOutside ? series.continuesBelow : true;
          ++openCount;
        }
        stop = true;
      } else if (!top) {
        if (et == zemKOPOpenBranchElement) {
          addEnd();
          if (openCount == 0) {
            if (hasLower) walk.continuesBelow = true;
            ++openCount;
          }
          stop = true;
        } else if (et == zemKOPCloseElement) {
          pel::CGraphicObj* f = addEnd();
          if (f) closings.push_back(f);
          // A middle level that goes on behind its closing has joined an end from below, so the
          // count drops and the next series starts at the closing's right edge.
          if (hasRight) {
            AlignBranchEnds(c.Get());
            remembered.push_back(c);
            if (f) p.x = f->Right();
            c = Neighbour(c.Get(), LadLink::right);
            --openCount;
          } else {
            // With a lower link, the end normally joins one that is already counted. A count of 0
            // means that no level below is waiting for it, so the link must lead out of the
            // structure. If there is no lower link, or it was used up by a nested stack ending
            // here, the closing is a new end and is counted.
            if (hasLower) {
              if (!series.endsOutside) {
                if (openCount == 0) {
                  walk.continuesBelow = true;
                  ++openCount;
                }
              } else if (series.continuesBelow) {
                if (openCount == 0) {
                  openCount = 1;
                  walk.continuesBelow = true;
                }
              } else {
                ++openCount;
              }
            } else {
              ++openCount;
            }
            stop = true;
          }
        } else {
          stop = true;  // a middle level always ends at a closing or an open branch
        }
      } else {
        if (et == zemKOPOpenBranchElement) {
          if (walk.continuesBelow) {
            tail();
          } else {
            openCount = 0;
            // The open end has to lie at least 20 to the right of the figures below it. With those
            // ending at 300 and this level at 240, d is 300 + 20 - 240 = 80: the contents move
            // right by 80 and the opening grows by 80 to stay joined to them. With the column
            // raster, d is rounded up first.
            const int below = RightEdgeBelow(c.Get());
            const CRect b = level->Bounds();
            int d = below == INT_MIN ? 0 : below + 20 - b.right;
            if (d > 0) {
              if (GraphicSettingsOf(zem_) & zemKopRasterX) d = RoundUpToColumns(d);
              for (auto* f : level->figures)
                if (f != orFig) f->Offset(d, 0, true);
              for (auto& s : level->subs) s->Offset(d, 0);
              if (orFig) orFig->SetSize(orFig->Width() + d, orFig->Height());
            }
            p.x = level->Bounds().right;
            stop = true;
          }
        } else if (et == zemKOPCloseElement && hasRight) {
          // A count other than 1 means this closing is not the last one, so the level goes on
          // behind it. At 1 the structure ends here, unless its end continues below; then the
          // closing belongs to the enclosing level.
          const int before = openCount--;
          if (before != 1) {
            pel::CGraphicObj* f = addEnd();
            remembered.push_back(c);
            if (f) p.x = f->Right();
            c = Neighbour(c.Get(), LadLink::right);
          } else if (!walk.continuesBelow) {
            pel::CGraphicObj* f = addEnd();
            remembered.push_back(c);
            if (f) p.x = f->Right();
            stop = true;
          } else {
            tail();
          }
        } else if (et == zemKOPCloseElement) {
          --openCount;
          tail();
        } else {
          stop = true;
        }
      }
    }
    if (top) levelEnd = c;
    // The record names the element that ended the level; after the tail
    // step that is the element right of the current one.
    ComPtr<IUnknown> recordEnd = c;
    if (top && walk.endsOutside && c) {
      const LONG ct = TypeOf(c.Get());
      if (ct != zemKOPCloseElement && ct != zemKOPOpenBranchElement) recordEnd = Neighbour(c.Get(), LadLink::right);
    }
    // The record's group index is the size before the push, so it points to the entry added next.
    // The raw pointer stays valid when the level is moved, since only its unique_ptr changes
    // hands.
    AddBranchInfo(static_cast<int>(levelGroups_.size()), openings[li].Get(), recordEnd.Get(), top, 0);
    levelGroups_.push_back(level.get());
    // The top level's closing may be widened by the alignment: the series
    // goes on at its right edge.
    pel::CGraphicObj* topClosing =
        top && !remembered.empty() ? FigureOf(remembered.back().Get()) : nullptr;
    // Has to be worked out before PlaceLevel, which empties the list of remembered closings.
    const bool continueAtClosing = topClosing && c && tk::com::IsSameObject(c.Get(), remembered.back().Get());
    PlaceLevel(std::move(level), *result, railMax, orFig, closings, remembered);
    if (continueAtClosing) pos.x = topClosing->Right();
    // Set after the last level has been placed, so no later push shifts the rail away from the top
    // level.
    if (top) result->railY = railMax;
  }
  cur = levelEnd;
  inProgress_.pop_back();
  return result;
}

bool CGraphicFactoryKop2::IsBeingLaidOut(IUnknown* opening) const {
  const ComPtr<IUnknown> top = Uppermost(opening);
  for (const auto& e : inProgress_)
    if (tk::com::IsSameObject(e.Get(), top ? top.Get() : opening)) return true;
  return false;
}

// Puts a finished level on top of those already in result by moving these down by its height. With
// heights of 50, 70 and 60 from the lowest level up, the lowest moves by 70 and then 60 and ends
// at 130, the middle one at 60 and the top one at 0.
void CGraphicFactoryKop2::PlaceLevel(std::unique_ptr<Group> level, Group& result, int railMax,
                                     pel::CGraphicObj* opening,
                                     const std::vector<pel::CGraphicObj*>& closings,
                                     std::vector<ComPtr<IUnknown>>& remembered) {
  level->AlignRail(railMax);
  level->railY = railMax;
  // The height is taken after the alignment, which can change the extent. Opening and closings
  // then span the whole level and so reach the one below.
  const int h = level->Bounds().Height();
  if (opening) opening->SetSize(opening->Width(), h);
  for (auto* f : closings) f->SetSize(f->Width(), h);
  result.Offset(0, h);
  // These closings are fitted only now, when the levels below have moved to their new places.
  for (auto& e : remembered) {
    AlignBranchEnds(e.Get());
    StretchClosing(e.Get());
  }
  remembered.clear();
  result.subs.push_back(std::move(level));
}

}  // namespace pel2

// ---- compaction ----------------------------------------------------------------

namespace pel2 {

namespace {

bool IsStackElement(LONG type) {
  return type == zemKOPOpenElement || type == zemKOPCloseElement || type == zemKOPOpenBranchElement;
}

}  // namespace

// Returns the number of records when there is none for the opening. CompactBranches gives depths_
// the same length, so a single bounds check covers both lists.
std::size_t CGraphicFactoryKop2::RecordOf(IUnknown* opening) const {
  const auto& records = BranchInfos();
  for (std::size_t i = 0; i < records.size(); ++i)
    if (tk::com::IsSameObject(records[i].opening.Get(), opening)) return i;
  return records.size();
}

void CGraphicFactoryKop2::CompactBranches(IUnknown* end) {
  depths_.assign(BranchInfos().size(), 0);
  // Walking left meets a stack inside another's top level before the outer opening, so the inner
  // one is already compact when the outer one is measured. An opening with both a left and a lower
  // neighbour is the top of a stack.
  ComPtr<IUnknown> cur = Neighbour(end, LadLink::left);
  while (cur && ++steps_ < kMaxSteps) {
    if (TypeOf(cur.Get()) == zemKOPOpenElement && HasNeighbour(cur.Get(), LadLink::left) &&
        HasNeighbour(cur.Get(), LadLink::down))
      CompactStack(cur.Get());
    cur = Neighbour(cur.Get(), LadLink::left);
  }
  // The records carry the depths from here on (the level cuts read them).
  std::vector<CBranchInfo> records = BranchInfos();
  ClearBranchInfos();
  int largest = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const int depth = i < depths_.size() ? depths_[i] : 0;
    largest = std::max(largest, depth);
    AddBranchInfo(records[i].group, records[i].opening.Get(), records[i].levelEnd.Get(), records[i].top, depth);
  }
  SetLargestDepth(largest);
}

void CGraphicFactoryKop2::CompactStack(IUnknown* opening) {
  const Nesting nesting(nesting_);
  if (nesting.TooDeep()) return;
  // The depth the stack starts from: that of the level it lies in.
  int depth = 0;
  ComPtr<IUnknown> leftmost(opening);
  // The leftmost element tells which level holds the stack: an opening there means a lower level
  // of another stack, whose depth is taken over. Otherwise the stack starts at depth 0.
  for (ComPtr<IUnknown> l = Neighbour(opening, LadLink::left); l && ++steps_ < kMaxSteps;
       l = Neighbour(l.Get(), LadLink::left))
    leftmost = l;
  if (TypeOf(leftmost.Get()) == zemKOPOpenElement) {
    const std::size_t r = RecordOf(leftmost.Get());
    if (r < depths_.size()) depth = depths_[r];
  }
  const ComPtr<IUnknown> stackTop(opening);
  // The top level lies in the row of the level that holds the stack.
  if (const std::size_t top = RecordOf(opening); top < depths_.size()) depths_[top] = depth;
  ComPtr<IUnknown> above(opening);
  ComPtr<IUnknown> lower = Neighbour(opening, LadLink::down);
  while (lower && ++steps_ < kMaxSteps) {
    const std::size_t r = RecordOf(lower.Get());
    const std::size_t ra = RecordOf(above.Get());
    if (r >= depths_.size() || ra >= depths_.size()) break;
    const CBranchInfo& record = BranchInfos()[r];
    const CBranchInfo& recordAbove = BranchInfos()[ra];
    // One row for the level above and one for every level stacked inside it.
    depth += RowsWithin(above.Get(), recordAbove.levelEnd.Get()) + 1;
    depths_[r] = depth;
    // Runs after the depth is stored, because stacks inside this level read it as their starting
    // depth.
    CompactLevelsWithin(lower.Get(), record.levelEnd.Get());

    Group* group = record.group >= 0 && static_cast<std::size_t>(record.group) < levelGroups_.size()
                       ? levelGroups_[static_cast<std::size_t>(record.group)]
                       : nullptr;
    const ComPtr<IUnknown> levelEnd = record.levelEnd;
    if (group && !group->Empty() && levelEnd) {
      const int lowest = LowestBottomAbove(levelEnd.Get(), stackTop.Get());
      // A negative b is the free space above the level; a level is never pushed down. With the
      // lowest bottom at 120 and the level's top at 150, b is -30: the level moves up by 30 and
      // the opening and closing above it shrink by 30. Its own opening grows by 30 if another
      // level follows, to keep reaching that one until it is moved in turn.
      const int b = lowest == INT_MIN ? 0 : lowest - group->Bounds().top;
      if (b < 0) {
        group->Offset(0, b);
        ComPtr<IUnknown> endAbove = Neighbour(levelEnd.Get(), LadLink::up);
        if (endAbove && TypeOf(endAbove.Get()) != zemKOPOpenBranchElement)
          if (pel::CGraphicObj* f = FigureOf(endAbove.Get())) f->SetSize(f->Width(), f->Height() + b);
        if (pel::CGraphicObj* f = FigureOf(above.Get())) f->SetSize(f->Width(), f->Height() + b);
        if (HasNeighbour(lower.Get(), LadLink::down))
          if (pel::CGraphicObj* f = FigureOf(lower.Get())) f->SetSize(f->Width(), f->Height() - b);
        RealignClosings(lower.Get(), levelEnd.Get());
      }
    }
    above = lower;
    lower = Neighbour(lower.Get(), LadLink::down);
  }
}

void CGraphicFactoryKop2::CompactLevelsWithin(IUnknown* levelOpening, IUnknown* levelEnd) {
  ComPtr<IUnknown> cur = Neighbour(levelOpening, LadLink::right);
  while (cur && ++steps_ < kMaxSteps) {
    if (levelEnd && tk::com::IsSameObject(cur.Get(), levelEnd)) break;
    if (TypeOf(cur.Get()) == zemKOPOpenElement && HasNeighbour(cur.Get(), LadLink::left) &&
        HasNeighbour(cur.Get(), LadLink::down))
      CompactStack(cur.Get());
    cur = Neighbour(cur.Get(), LadLink::right);
  }
}

// Stacks side by side in a series share rows, so the largest one counts: stacks needing 1 and 3
// rows give 3.
int CGraphicFactoryKop2::RowsWithin(IUnknown* levelOpening, IUnknown* levelEnd) {
  int rows = 0;
  ComPtr<IUnknown> cur = Neighbour(levelOpening, LadLink::right);
  while (cur && ++steps_ < kMaxSteps) {
    if (levelEnd && tk::com::IsSameObject(cur.Get(), levelEnd)) break;
    if (TypeOf(cur.Get()) == zemKOPOpenElement && HasNeighbour(cur.Get(), LadLink::left) &&
        HasNeighbour(cur.Get(), LadLink::down))
      rows = std::max(rows, RowsOfStack(cur.Get()));
    cur = Neighbour(cur.Get(), LadLink::right);
  }
  return rows;
}

// Each lower level adds one row plus the rows inside it. Two lower levels, the first holding a
// stack with one lower level of its own, give (1 + 1) + (1 + 0) = 3.
int CGraphicFactoryKop2::RowsOfStack(IUnknown* opening) {
  const Nesting nesting(nesting_);
  if (nesting.TooDeep()) return 0;
  const std::size_t top = RecordOf(opening);
  int rows = top < BranchInfos().size() ? RowsWithin(opening, BranchInfos()[top].levelEnd.Get()) : 0;
  for (ComPtr<IUnknown> lower = Neighbour(opening, LadLink::down); lower && ++steps_ < kMaxSteps;
       lower = Neighbour(lower.Get(), LadLink::down)) {
    const std::size_t r = RecordOf(lower.Get());
    rows += 1 + (r < BranchInfos().size() ? RowsWithin(lower.Get(), BranchInfos()[r].levelEnd.Get()) : 0);
  }
  return rows;
}

// Returns INT_MIN if there is no level end above or no figure was found, and the caller then
// leaves the level where it is. A closing above levelEnd is not measured, since it spans down to
// the lower level and would hide the gap; the walk stops at the stack's own opening for the same
// reason.
int CGraphicFactoryKop2::LowestBottomAbove(IUnknown* levelEnd, IUnknown* stackTop) {
  int lowest = INT_MIN;
  auto take = [&](IUnknown* e) {
    if (pel::CGraphicObj* f = e ? FigureOf(e) : nullptr) lowest = std::max(lowest, f->Bottom());
  };
  ComPtr<IUnknown> endAbove = Neighbour(levelEnd, LadLink::up);
  if (!endAbove) return lowest;
  if (TypeOf(endAbove.Get()) == zemKOPOpenBranchElement) take(endAbove.Get());
  ComPtr<IUnknown> cur = Neighbour(endAbove.Get(), LadLink::left);
  while (cur && ++steps_ < kMaxSteps) {
    const LONG type = TypeOf(cur.Get());
    if (type == zemKOPOpenElement && tk::com::IsSameObject(Uppermost(cur.Get()).Get(), stackTop)) break;
    if (IsStackElement(type)) {
      // a nested stack reaches down to its lowest element
      take(Lowermost(cur.Get()).Get());
    } else {
      take(cur.Get());
    }
    cur = Neighbour(cur.Get(), LadLink::left);
  }
  return lowest;
}

}  // namespace pel2
