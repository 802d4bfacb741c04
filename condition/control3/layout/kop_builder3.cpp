/*
 * Lays out a LAD network by following the navigator links from the start element to the target.
 * BuildRow walks to the right and hands each parallel block to BuildParallel, which builds the
 * lowest branch first and the top one last, so that a finished branch can push the ones below it
 * down. Block carries the shared state between branches: open ends, boxes waiting for feeds, and
 * groups to move. Groups only borrow the figures, which the graphic owns. A network with an
 * unexpected shape throws LadLayoutRefused, and Build then answers null.
 */
#include "condition/control3/layout/kop_builder3.h"

#include <algorithm>
#include <functional>

#include "condition/control3/include/zem_ocx3_interfaces.h"
#include "condition/control3/layout/kop_box3.h"
#include "condition/control3/layout/kop_symbols3.h"

namespace pel3 {

namespace {

// Far more steps than the walks of any network the model keeps take.
constexpr long kMaxLadSteps = 1L << 20;

// A build that cannot go on: the network is not one the builder knows.
struct LadLayoutRefused {};

// Both sides go through ElementOf, so two interface pointers of one element compare equal. Null
// equals nothing, not even null, so loops that run until an element is reached must test for a
// null cursor themselves.
bool SameElement(IUnknown* a, IUnknown* b) {
  if (!a || !b) return false;
  return ElementOf(a).Get() == ElementOf(b).Get();
}

bool HasLink(IUnknown* element, HRESULT (IKopNavigator::*get)(IKopNavigator**)) {
  return KopStep(element, get) != nullptr;
}

CGrKopObj* AsKop(CGraphicObj* figure) { return dynamic_cast<CGrKopObj*>(figure); }

// The element that feeds the last fed input of a box; null when no input
// is fed.
ComPtr<IKopNavigator> FedElement(IUnknown* box) {
  ComPtr<IKopBox> kopBox;
  ComPtr<IKopConnections> inputs;
  LONG count = 0;
  if (!box || FAILED(box->QueryInterface(IKopBox::iid, kopBox.PutVoid()))) return nullptr;
  // The query's result is in `kopBox` from here on, not within its statement.
  if (!kopBox || FAILED(kopBox->get_Inputs(&inputs)) || !inputs || FAILED(inputs->get_Count(&count)))
    return nullptr;
  ComPtr<IKopNavigator> fed;
  for (LONG i = 1; i <= count; ++i) {
    ComPtr<IKopConnect> input;
    VARIANT_BOOL on = VARIANT_FALSE;
    // Unreadable and unfed inputs are passed over. A later fed input replaces an earlier one, so
    // with inputs 1 and 3 fed the element left of input 3 is returned.
    if (FAILED(inputs->get_Item(i, &input)) || !input || FAILED(input->get_IsConnected(&on)) || !on) continue;
    ComPtr<IKopNavigator> left;
    if (SUCCEEDED(input->get_Left(&left))) fed = left;
  }
  return fed;
}

}  // namespace

// ---- layout groups -------------------------------------------------------------------------

void CKopLayoutGroup::AddObject(CGraphicObj* figure) {
  if (!figure) return;
  figures_.push_back(figure);
  // The attached child is listed as well, so its rectangle counts in the group's bounds.
  if (figure->AttachedChild()) figures_.push_back(figure->AttachedChild());
  if (CGrKopObj* kop = AsKop(figure); kop && !dynamic_cast<CGrKopOr3*>(figure))
    rail_ = std::max(rail_, kop->GetRailY());
  dirty_ = true;
}

// Takes ownership but leaves this group's rail alone; the caller sets it when the nested rail
// matters.
void CKopLayoutGroup::AddGroup(std::unique_ptr<CKopLayoutGroup> group) {
  groups_.push_back(std::move(group));
  dirty_ = true;
}

// The union is cached until the group changes. Empty rectangles are skipped, so a group without
// visible content answers a zero rectangle, which WalkRows recognises by its bottom of 0.
CRect CKopLayoutGroup::GetBounds() {
  if (!dirty_) return bounds_;
  bounds_ = CRect(0, 0, 0, 0);
  bool first = true;
  auto take = [&](const CRect& rc) {
    if (rc.IsRectEmpty()) return;
    pel::TakeIntoUnion(bounds_, rc, first);
  };
  for (CGraphicObj* figure : figures_) take(figure->GetRect());
  for (auto& group : groups_) take(group->GetBounds());
  dirty_ = false;
  return bounds_;
}

void CKopLayoutGroup::Offset(int dx, int dy) {
  // INT_MIN means that no rail is known yet; adding to it would turn the marker into a false
  // position.
  if (rail_ != INT_MIN) rail_ += dy;
  for (CGraphicObj* figure : figures_) figure->Offset(dx, dy, true);
  for (auto& group : groups_) group->Offset(dx, dy);
  dirty_ = true;
}

// Brings the figures and nested groups to one rail. A nested group without a rail only records the
// value. The group's own rail_ is not set here, so callers pair this with SetRailY where it must
// change.
void CKopLayoutGroup::AlignRail(int y) {
  for (CGraphicObj* figure : figures_)
    if (CGrKopObj* kop = AsKop(figure)) kop->MoveRailTo(y);
  for (auto& group : groups_) {
    if (group->GetRailY() == INT_MIN)
      group->SetRailY(y);
    else
      group->MoveRailTo(y);
  }
  dirty_ = true;
}

bool CKopLayoutGroup::Contains(const CGraphicObj* figure) const {
  if (std::find(figures_.begin(), figures_.end(), figure) != figures_.end()) return true;
  return std::any_of(groups_.begin(), groups_.end(), [&](const auto& g) { return g->Contains(figure); });
}

// ---- the builder's steps ----------------------------------------------------------------------

void CGraphicFactoryKop3::Step() {
  // Each walk over the links counts here, so links that form a circle end in a refusal instead of
  // an endless loop. Build resets the counter.
  if (++steps_ > kMaxLadSteps) throw LadLayoutRefused{};
}

void CGraphicFactoryKop3::Move(Cursor& cursor, HRESULT (IKopNavigator::*step)(IKopNavigator**)) {
  Step();
  cursor = KopStep(cursor.Get(), step);
}

int CGraphicFactoryKop3::Raster() const {
  return (info_ && info_->tools ? info_->tools->GetOperandLineWidth() : 0) + 80;
}

CGraphicObj* CGraphicFactoryKop3::FigureOf(IUnknown* element) const {
  return element ? graphic_->FigureOf(element) : nullptr;
}

// The graphic takes the figure over, and pos.x advances to its right edge; pos.y stays as it was.
CGraphicObj* CGraphicFactoryKop3::Place(std::unique_ptr<CGraphicObj> figure, CPoint& pos) {
  if (!figure) return nullptr;
  CGraphicObj* placed = graphic_->Add(std::move(figure));
  pos.x = placed->Right();
  return placed;
}

// The returned figure has no owner until it is passed to Place or AddToGroup, so callers hand it
// on directly. Null means the element's type has no figure.
CGraphicObj* CGraphicFactoryKop3::Create(IUnknown* element, const CPoint& pos) {
  // Every element is met once; meeting one again means the links go round.
  if (FigureOf(element)) throw LadLayoutRefused{};
  return CreateKopFigure(element, pos.x, pos.y, *info_, host_).release();
}

// Returns the lower of the given rail and the figure's, which is the greater y. Passing INT_MIN
// therefore means no rail so far, and a null figure leaves the value unchanged.
int CGraphicFactoryKop3::AddToGroup(CKopLayoutGroup* group, CGraphicObj* figure, CPoint& pos, int rail) {
  if (!figure) return rail;
  Place(std::unique_ptr<CGraphicObj>(figure), pos);
  if (group) group->AddObject(figure);
  const CGrKopObj* kop = AsKop(figure);
  return kop ? std::max(rail, kop->GetRailY()) : rail;
}

std::unique_ptr<pel::CGraphic> CGraphicFactoryKop3::Build(IUnknown* startElement,
                                                          CGraphicCreationInfo& info) {
  const ComPtr<IKopNavigator> start = KopStep(startElement, nullptr);
  auto graphic = std::make_unique<pel::CGraphic>(host_->Elements());
  graphic_ = graphic.get();
  info_ = &info;
  info.graphic = graphic_;
  SetCreationInfo(&info);
  fanBar_ = nullptr;
  pendingCoils_.clear();
  fans_.clear();
  steps_ = 0;
  // Clears the state on each way out, including a refusal. pendingCoils_ points into groups owned
  // by fans_, so it is emptied first.
  struct EndOfBuild {
    CGraphicFactoryKop3& self;
    CGraphicCreationInfo& info;
    ~EndOfBuild() {
      self.pendingCoils_.clear();
      self.fans_.clear();
      self.fanBar_ = nullptr;
      self.graphic_ = nullptr;
      self.SetCreationInfo(nullptr);
      info.graphic = nullptr;
    }
  } end{*this, info};
  try {
    if (KopTypeOf(startElement) != zemKOPStartElement) throw LadLayoutRefused{};
    CPoint pos(0, 0);
    CGraphicObj* startFigure = Create(startElement, pos);
    Place(std::unique_ptr<CGraphicObj>(startFigure), pos);
    Cursor cursor = KopStep(startElement, &IKopNavigator::GetRight);
    // When the network opens with a parallel block, its bars start at x 0 instead of right of the
    // start figure.
    if (KopTypeOf(cursor.Get()) == zemKOPOpenElement) pos.x = 0;
    RowEnd rowEnd;
    const std::unique_ptr<CKopLayoutGroup> row = BuildRow(cursor, pos, rowEnd);
    // The row stops at the first element it cannot place; here that has to be the target.
    if (KopTypeOf(cursor.Get()) != zemTargetElement) throw LadLayoutRefused{};
    CGraphicObj* coil = Create(cursor.Get(), pos);
    Place(std::unique_ptr<CGraphicObj>(coil), pos);
    const int rail = std::max({AsKop(startFigure)->GetRailY(), AsKop(coil)->GetRailY(), row->GetRailY()});
    AsKop(startFigure)->MoveRailTo(rail);
    AsKop(coil)->MoveRailTo(rail);
    // A row that stops at once on the target has no figures and no rail, so there is nothing to
    // move.
    if (row->GetRailY() != INT_MIN) row->MoveRailTo(rail);
    // The further coils are stacked under this one, so it must already lie on the common rail.
    ShiftPendingTargets(coil);
    // The top bar of a target fan was created before its coil existed. It now takes the coil's
    // height and moves directly to its left.
    if (fanBar_) {
      fanBar_->SetSize(fanBar_->Width(), coil->Height());
      fanBar_->MoveTo(coil->X() - fanBar_->Width(), coil->Y());
      AsKop(fanBar_)->MoveRailTo(rail);
    }
    if (GetGraphicSettings() & pelctl::zem3KopRasterX) AddVerticalCuts(startFigure, coil);
    graphic_->MoveOrigin(info.originX, info.originY);
  } catch (const LadLayoutRefused&) {
    // The partly built graphic is destroyed with its figures. Other exceptions pass through to the
    // caller.
    return nullptr;
  }
  return graphic;
}

LONG CGraphicFactoryKop3::GetGraphicSettings() const { return host_ ? host_->GraphicSettings() : 0; }

void CGraphicFactoryKop3::AddConnects(CGraphicObj* owner, CKopLayoutGroup* group, IUnknown* element) {
  auto add = [&](std::unique_ptr<CGraphicObj> line) {
    CGraphicObj* added = graphic_->Add(std::move(line));
    if (group) group->AddObject(added);
    return added;
  };
  if (auto* box = dynamic_cast<CGrKopBox3*>(owner)) {
    // The shown inputs' pin lines also go to the box's list of connects.
    for (std::size_t index = 0; IUnknown* pin = box->PinElement(index); ++index) {
      CGraphicObj* line = add(std::make_unique<CGrKopConnect3>(0, 0, pin, *info_, host_, box, index));
      if (index < box->ShownInputs()) box->AddConnect(line);
    }
    return;
  }
  const auto* pins = dynamic_cast<const CGrKopPinOwner3*>(owner);
  ComPtr<ISimpleObject> simple;
  const HRESULT qi = element ? element->QueryInterface(ISimpleObject::iid, simple.PutVoid()) : E_POINTER;
  if (!pins || FAILED(qi) || !simple) return;
  // The second pin only after a first one.
  std::size_t index = 0;
  for (auto get : {&ISimpleObject::get_Connect1, &ISimpleObject::get_Connect2}) {
    ComPtr<IKopConnect> connect;
    // A missing or failed pin ends the search, so the second one is not asked for alone.
    if (FAILED(((*simple).*get)(&connect)) || !connect) return;
    add(std::make_unique<CGrKopConnect3>(0, 0, ElementOf(connect.Get()).Get(), *info_, host_, pins, index++));
  }
}

// Null feeds mean that no box is held back; BuildLowestBranch uses this, as no branch lies below
// it.
bool CGraphicFactoryKop3::HasFeed(IUnknown* box, const Feeds* feeds) {
  return feeds && CountFeeds(box, *feeds) > 0;
}

int CGraphicFactoryKop3::CountFeeds(IUnknown* box, const Feeds& feeds) {
  return static_cast<int>(std::count_if(feeds.begin(), feeds.end(),
                                        [&](const Feed& f) { return SameElement(f.box.Get(), box); }));
}

void CGraphicFactoryKop3::AddFeed(IUnknown* connection, const CPoint& pos, const Branch& branch,
                                  Block& block) {
  const ComPtr<IKopNavigator> box = KopStep(connection, &IKopNavigator::GetUp);
  // A box connection names the box it feeds.
  if (KopTypeOf(box.Get()) != zemFunctionElement) throw LadLayoutRefused{};
  // Branches are built from the bottom up, so adding at the front keeps the uppermost feeding
  // branch first, the order AlignBoxInputs needs. The group pointer stays valid because
  // FinishBranch passes the group on to the block.
  block.feeds.push_front(Feed{ElementOf(box.Get()), pos, branch.rail, branch.bar, branch.group.get()});
}

std::unique_ptr<CKopLayoutGroup> CGraphicFactoryKop3::BuildRow(Cursor& cursor, CPoint& pos, RowEnd& end,
                                                               const Feeds* feeds) {
  auto group = std::make_unique<CKopLayoutGroup>();
  // The empty group keeps INT_MIN as its rail, which Build checks before moving it.
  if (KopTypeOf(cursor.Get()) == zemTargetElement) return group;
  end.endedOpen = false;
  int rail = pos.y;
  while (cursor) {
    Step();
    const LONG type = KopTypeOf(cursor.Get());
    // These elements belong to the caller: the cursor stays on them, and the caller decides
    // whether they join, end or continue the branch.
    if (type == zemKOPCloseElement || type == zemKOPOpenBranchElement || type == zemTargetElement ||
        type == zemKOPConnectElement)
      break;
    // A box that a branch of the block feeds: the branch handles it.
    if (type == zemFunctionElement && HasFeed(cursor.Get(), feeds)) break;
    if (type == zemKOPOpenElement) {
      const ComPtr<IKopNavigator> right = KopStep(cursor.Get(), &IKopNavigator::GetRight);
      // An open element directly before a target splits the network into several coils. Other open
      // elements start a parallel block.
      if (KopTypeOf(right.Get()) == zemTargetElement) {
        BuildTargetFan(cursor, pos);
      } else {
        std::unique_ptr<CKopLayoutGroup> block = BuildParallel(cursor, pos, end);
        rail = std::max(rail, block->GetRailY());
        group->AddGroup(std::move(block));
      }
    } else if (CGraphicObj* figure = Create(cursor.Get(), pos)) {
      rail = AddToGroup(group.get(), figure, pos, rail);
      AddConnects(figure, group.get(), cursor.Get());
    }
    // BuildParallel leaves the cursor on the last element it handled, so one step to the right
    // fits every case above.
    Move(cursor, &IKopNavigator::GetRight);
  }
  // The row takes the lowest rail met on the way, and the figures placed earlier move down to it.
  group->AlignRail(rail);
  group->SetRailY(rail);
  return group;
}

// The lower branches get a copy of pos and so start at the same x. Only the top branch changes it,
// which is where the row goes on after the block.
std::unique_ptr<CKopLayoutGroup> CGraphicFactoryKop3::BuildParallel(Cursor& cursor, CPoint& pos,
                                                                    RowEnd& end) {
  openBranchEndX_ = 0;
  auto blockGroup = std::make_unique<CKopLayoutGroup>();
  Block block;
  block.group = blockGroup.get();
  const ComPtr<IKopNavigator> top = cursor;
  Cursor branch = KopStep(top.Get(), &IKopNavigator::GetDownmost);
  // A block needs at least one branch below the top one; otherwise the open element leads nowhere.
  if (!branch || SameElement(branch.Get(), top.Get())) throw LadLayoutRefused{};
  BuildLowestBranch(branch.Get(), pos, block);
  for (Move(branch, &IKopNavigator::GetUp); !SameElement(branch.Get(), top.Get());
       Move(branch, &IKopNavigator::GetUp)) {
    if (!branch || KopTypeOf(branch.Get()) != zemKOPOpenElement) throw LadLayoutRefused{};
    BuildMiddleBranch(branch.Get(), pos, block);
  }
  cursor = BuildTopBranch(top.Get(), pos, block);
  end.continuesBelow = block.continuesBelow;
  end.endedOpen = block.endedOpen;
  return blockGroup;
}

CGraphicFactoryKop3::Branch CGraphicFactoryKop3::StartBranch(IUnknown* open, CPoint& pos, Cursor& cursor) {
  Branch s;
  // Each branch is laid out from y 0 on its own. FinishBranch moves it down once the branch above
  // is known.
  s.bar = Create(open, CPoint(pos.x, 0));
  s.rail = AddToGroup(s.group.get(), s.bar, pos, INT_MIN);
  cursor = KopStep(open, &IKopNavigator::GetRight);
  return s;
}

void CGraphicFactoryKop3::AddRow(Branch& branch, Cursor& cursor, CPoint& pos, RowEnd& end, Block& block,
                                 Pending& pending) {
  std::unique_ptr<CKopLayoutGroup> row = BuildRow(cursor, pos, end, &block.feeds);
  branch.rail = std::max(branch.rail, row->GetRailY());
  if (pending) {
    // The row after a box whose feeding branches stay open moves with the
    // box.
    row->SetRailY(branch.rail);
    row->AlignRail(branch.rail);
    pending->AddGroup(std::move(row));
    pending->SetRailY(branch.rail);
    pending->AlignRail(branch.rail);
    // Recorded before the move, because pending is null afterwards. Box and following row then
    // count as one row when the space to the branches below is measured.
    block.rows.push_back(pending.get());
    branch.group->AddGroup(std::move(pending));
    return;
  }
  block.rows.push_back(row.get());
  branch.group->AddGroup(std::move(row));
}

void CGraphicFactoryKop3::PlaceFedBox(IUnknown* box, Branch& branch, CPoint& pos, Block& block,
                                      Pending& pending) {
  const int x0 = pos.x;
  CGraphicObj* figure = Create(box, pos);
  CKopLayoutGroup* boxGroup = branch.group.get();
  // Some feeding branches are still open, so the box waits in its own group for the row after it.
  // The caller must already have subtracted this box's feeds from openCount.
  if (block.openCount != 0) {
    pending = std::make_unique<CKopLayoutGroup>();
    boxGroup = pending.get();
  }
  branch.rail = AddToGroup(boxGroup, figure, pos, branch.rail);
  if (!figure) return;
  // The feeding branches are measured against the rail the box lies on:
  // the rows before it, and the box, move to it first.
  branch.group->AlignRail(branch.rail);
  if (boxGroup != branch.group.get()) boxGroup->AlignRail(branch.rail);
  AlignBoxInputs(box, figure, figure->Y(), branch.rail, x0, boxGroup, block);
  AddConnects(figure, boxGroup, box);
  // The box may have been moved to the right to meet its feeds, so its end is read again.
  pos.x = figure->Right();
}

int CGraphicFactoryKop3::AlignBoxInputs(IUnknown* box, CGraphicObj* figure, int y, int rail, int x0,
                                        CKopLayoutGroup* boxGroup, Block& block) {
  auto* kopBox = dynamic_cast<CGrKopBox3*>(figure);
  // c becomes the rightmost end among the row and all branches feeding this box; every shorter one
  // is extended to it.
  int c = x0;
  for (const Feed& feed : block.feeds)
    if (SameElement(feed.box.Get(), box)) c = std::max<int>(c, feed.pos.x);
  // The upper feeding branch goes to the first line input, the next one to
  // the second, and so on.
  int acc = 0;
  int n = 0;
  for (Feed& feed : block.feeds) {
    if (!SameElement(feed.box.Get(), box) || !feed.group) continue;
    const int d = GetBranchShift(rail, block);
    // t is where the branch's line will lie relative to the box's rail after the pending shift.
    // With box rail 50, branch rail 60 and shift 70 it is 80: an input line at 50 moves down by
    // 30. At t 35 the input stays and the branch must go 15 lower.
    const int t = feed.group->GetRailY() + acc + d - rail;
    const int g = kopBox ? kopBox->AdjustInputs(n, t) : 0;
    ++n;
    // FinishBranch moves each lower group along with the upper ones, so the extra room asked here
    // also counts for the next branch.
    acc += g;
    feed.group->SetExtra(g);
    if (feed.pos.x < c) {
      IUnknown* open = feed.bar ? feed.bar->Element() : nullptr;
      const ComPtr<IKopNavigator> last = KopStep(open, &IKopNavigator::GetRightmost);
      // The filler line belongs to the branch's last element, or to its open element when there is
      // none. It is then brought to the branch's rail.
      InsertJoinLine(last ? last.Get() : open, c - feed.pos.x, feed.pos, feed.group);
      feed.group->AlignRail(feed.group->GetRailY());
    }
  }
  if (x0 >= c) return 0;
  // With the row ending at 200 and a feed at 260, the box moves to 260 and a line of 60 fills the
  // gap.
  figure->MoveTo(c, y);
  InsertJoinLine(box, c - x0, CPoint(x0, y), boxGroup);
  return c - x0;
}

void CGraphicFactoryKop3::WalkRows(int rail, Block& block, const CKopLayoutGroup* own,
                                   const std::function<void(int, CKopLayoutGroup*)>& visit) {
  auto from = block.branches.begin();
  // The lowest branch is in the list already; the others find only the
  // branches below them.
  if (from != block.branches.end() && *from == own) ++from;
  IUnknown* anchor = block.elements.empty() ? nullptr : block.elements.front().Get();
  for (std::size_t i = 0; i < block.rows.size(); ++i) {
    const CRect rowBounds = block.rows[i]->GetBounds();
    // A row without visible figures still needs room: with rail 50 its bottom counts as 85.
    const int b = rowBounds.bottom != 0 ? rowBounds.bottom : rail + 35;
    IUnknown* e = i < block.elements.size() ? block.elements[i].Get() : nullptr;
    // Row and element are paired by index. from is passed by reference and only advances, so later
    // rows do not look at groups above the one already found.
    visit(b, FindGroupBelow(anchor, e, block, from));
  }
}

// Answers the greatest overlap of a row with the group below it, without moving anything. A row
// bottom of 120 over a group top of 40 gives 80.
int CGraphicFactoryKop3::GetBranchShift(int rail, Block& block) {
  int shift = 0;
  WalkRows(rail, block, nullptr, [&](int b, CKopLayoutGroup* below) {
    if (below && below->GetBounds().top < b) shift = std::max(shift, b - below->GetBounds().top);
  });
  return shift;
}

void CGraphicFactoryKop3::BuildLowestBranch(IUnknown* open, CPoint pos, Block& block) {
  Cursor cursor;
  Branch s = StartBranch(open, pos, cursor);
  block.openCount = 0;
  block.continuesBelow = false;
  block.rows.clear();
  block.elements.clear();
  RowEnd rowEnd;
  std::unique_ptr<CKopLayoutGroup> row = BuildRow(cursor, pos, rowEnd);
  s.rail = std::max(s.rail, row->GetRailY());
  s.group->AddGroup(std::move(row));
  s.group->SetRailY(s.rail);
  block.branches.push_front(s.group.get());
  const LONG type = KopTypeOf(cursor.Get());
  if (type == zemKOPConnectElement) {
    // openCount is the number of branch ends that no higher branch has met yet; the block is
    // complete when the top branch brings it to 0.
    ++block.openCount;
    AddFeed(cursor.Get(), pos, s, block);
  } else if (type == zemKOPCloseElement || type == zemKOPOpenBranchElement) {
    s.rail = AddToGroup(s.group.get(), Create(cursor.Get(), pos), pos, s.rail);
    // A link further down means the end also belongs to something below this block. If an inner
    // block ended open, its own answer is taken over.
    if (HasLink(cursor.Get(), &IKopNavigator::GetDown))
      block.continuesBelow = rowEnd.endedOpen ? rowEnd.continuesBelow : true;
    ++block.openCount;
  } else {
    throw LadLayoutRefused{};  // a branch ends at a close, an arrow or a box input
  }
  FinishBranch(std::move(s.group), block, s.rail, s.bar);
}

void CGraphicFactoryKop3::BuildMiddleBranch(IUnknown* open, CPoint pos, Block& block) {
  Cursor cursor;
  Branch s = StartBranch(open, pos, cursor);
  block.rows.clear();
  // The open element stands for the first row; elements met later stand for the rows that follow
  // them.
  block.elements.assign(1, ElementOf(open));
  RowEnd rowEnd;
  Pending pending;
  // Counts the end of this branch. An end linked downwards normally shares its column with an end
  // already counted, so a count of 1 stays 1. With nothing open it becomes 1 and the block is
  // marked as continuing below.
  auto endRule = [&](IUnknown* e) {
    if (!HasLink(e, &IKopNavigator::GetDown)) {
      ++block.openCount;
    } else if (rowEnd.endedOpen && !rowEnd.continuesBelow) {
      ++block.openCount;
    } else if (block.openCount == 0) {
      block.openCount = 1;
      block.continuesBelow = true;
    }
  };
  for (;;) {
    AddRow(s, cursor, pos, rowEnd, block, pending);
    IUnknown* e = cursor.Get();
    const LONG type = KopTypeOf(e);
    const bool right = HasLink(e, &IKopNavigator::GetRight);
    if (type == zemKOPOpenBranchElement && !right) {
      s.rail = AddToGroup(s.group.get(), Create(e, pos), pos, s.rail);
      // Remembers how far this arrow reaches, so that a higher branch is drawn at least that far
      // before it passes the column.
      openBranchEndX_ = pos.x;
      block.elements.push_back(ElementOf(e));
      endRule(e);
      break;
    }
    if (type == zemKOPOpenBranchElement && HasLink(e, &IKopNavigator::GetDown)) {
      if (pos.x < openBranchEndX_) {
        InsertJoinLine(KopStep(e, &IKopNavigator::GetLeft).Get(), openBranchEndX_ - pos.x, pos,
                       s.group.get());
        pos.x = openBranchEndX_;
      }
      Move(cursor, &IKopNavigator::GetRight);
      // A lower branch meets this one here and the row goes on, so one open end fewer remains.
      --block.openCount;
      continue;
    }
    if (type == zemKOPCloseElement) {
      CGraphicObj* close = Create(e, pos);
      s.rail = AddToGroup(s.group.get(), close, pos, s.rail);
      if (!right) {
        endRule(e);
        break;
      }
      AlignCloseColumn(e);
      block.elements.push_back(ElementOf(e));
      // Aligning the column may have moved the close to the right, so the next figure starts from
      // its new edge.
      pos.x = close->Right();
      Move(cursor, &IKopNavigator::GetRight);
      --block.openCount;
      continue;
    }
    if (type == zemFunctionElement) {
      if (!right) {
        ++block.openCount;
        break;
      }
      // Must come before PlaceFedBox, which decides by the remaining count whether the box waits
      // in a group of its own.
      block.openCount -= CountFeeds(e, block.feeds);
      PlaceFedBox(e, s, pos, block, pending);
      block.elements.push_back(ElementOf(e));
      Move(cursor, &IKopNavigator::GetRight);
      continue;
    }
    if (type == zemKOPConnectElement) {
      ++block.openCount;
      AddFeed(e, pos, s, block);
      break;
    }
    // An arrow that leads on but not down, or anything else: the branch
    // ends here.
    if (type != zemKOPOpenBranchElement) throw LadLayoutRefused{};
    break;
  }
  if (pending) s.group->AddGroup(std::move(pending));
  CKopLayoutGroup* raw = s.group.get();
  // Finished before it enters the list, so the search for groups below does not find the branch
  // itself. The raw pointer stays valid because the block takes the group over.
  FinishBranch(std::move(s.group), block, s.rail, s.bar);
  block.rows.clear();
  raw->SetRailY(s.rail);
  block.branches.push_front(raw);
}

CGraphicFactoryKop3::Cursor CGraphicFactoryKop3::BuildTopBranch(IUnknown* open, CPoint& pos, Block& block) {
  Cursor cursor;
  Branch s = StartBranch(open, pos, cursor);
  block.endedOpen = false;
  block.rows.clear();
  block.elements.assign(1, ElementOf(open));
  RowEnd rowEnd;
  Pending pending;
  bool endsOpen = false;
  for (;;) {
    AddRow(s, cursor, pos, rowEnd, block, pending);
    IUnknown* e = cursor.Get();
    const LONG type = KopTypeOf(e);
    const bool right = HasLink(e, &IKopNavigator::GetRight);
    if (type == zemKOPOpenBranchElement) {
      --block.openCount;
      // Either nothing follows, or all branches are met but the block continues below. The element
      // then belongs to the enclosing level and gets no figure here.
      if (!right || (block.openCount == 0 && block.continuesBelow)) {
        endsOpen = true;
        break;
      }
      block.elements.push_back(ElementOf(e));
      if (block.openCount != 0) {
        if (pos.x < openBranchEndX_) {
          InsertJoinLine(KopStep(e, &IKopNavigator::GetLeft).Get(), openBranchEndX_ - pos.x, pos,
                         s.group.get());
          pos.x = openBranchEndX_;
        }
        Move(cursor, &IKopNavigator::GetRight);
        continue;
      }
      // The top line reaches 20 past the rightmost arrow below it.
      const int m = MaxRightBelow(e) + 20;
      const int r = s.group->GetBounds().right;
      if (r < m) {
        // With m 320 and r 250 the gap is 70, or 100 when rounded to a raster of 100. Starting at
        // pos.x 250, the line is 100 long and the row goes on at 350.
        int extra = m - r;
        if (GetGraphicSettings() & pelctl::zem3KopRasterX)
          extra = (extra + Raster() - 1) / Raster() * Raster();
        const int x0 = std::min<int>(pos.x, r);
        const int length = extra + r - pos.x;
        InsertJoinLine(open, length, CPoint(x0, pos.y), s.group.get());
        pos.x = x0 + length;
      }
      break;
    }
    if (type == zemKOPCloseElement) {
      --block.openCount;
      if (!right || (block.openCount == 0 && block.continuesBelow)) {
        endsOpen = true;
        break;
      }
      CGraphicObj* close = Create(e, pos);
      s.rail = AddToGroup(s.group.get(), close, pos, s.rail);
      AlignCloseColumn(e);
      block.elements.push_back(ElementOf(e));
      pos.x = close->Right();
      // Every lower branch has been met, so this close ends the block and the cursor stays on it.
      if (block.openCount == 0) break;
      Move(cursor, &IKopNavigator::GetRight);
      continue;
    }
    if (type == zemFunctionElement && right) {
      block.openCount -= CountFeeds(e, block.feeds);
      if (block.openCount == 0 && block.continuesBelow) {
        endsOpen = true;
        break;
      }
      PlaceFedBox(e, s, pos, block, pending);
      if (block.openCount == 0) break;
      block.elements.push_back(ElementOf(e));
      Move(cursor, &IKopNavigator::GetRight);
      continue;
    }
    throw LadLayoutRefused{};  // the top branch ends at a close, an arrow or a fed box
  }
  if (pending) s.group->AddGroup(std::move(pending));
  if (endsOpen) {
    // BuildRow steps right after each block. Going one back makes that step land on the same
    // element again, where it ends the enclosing row.
    Move(cursor, &IKopNavigator::GetLeft);
    block.endedOpen = true;
  }
  FinishBranch(std::move(s.group), block, s.rail, s.bar);
  // The block takes part in its row by the rail of its top branch.
  block.group->SetRailY(s.rail);
  return cursor;
}

void CGraphicFactoryKop3::FinishBranch(std::unique_ptr<CKopLayoutGroup> branch, Block& block, int rail,
                                       CGraphicObj* openBar) {
  // The rail is fixed first, since the rows' bottoms measured next depend on it.
  branch->AlignRail(rail);
  int openBottom = 0;
  WalkRows(rail, block, branch.get(), [&](int b, CKopLayoutGroup* below) {
    if (!below || below->GetBounds().top >= b) return;
    // Each lower group moves as far as the one above it, and further by
    // the room a fed box asked of it.
    int d = b - below->GetBounds().top;
    for (auto it = std::find(block.branches.begin(), block.branches.end(), below); it != block.branches.end();
         ++it) {
      // The shift grows on the way down and the extra is cleared once used. With row bottom 120,
      // group top 40 and an extra of 15, this group moves by 95 and the next one by at least 95.
      d += (*it)->GetExtra();
      (*it)->SetExtra(0);
      (*it)->Offset(0, d);
    }
    openBottom = block.branches.back()->GetBounds().top;
  });
  openBottom = std::min<int>(openBottom, branch->GetBounds().Height());
  if (openBar) openBar->SetSize(openBar->Width(), openBottom);
  // The lower groups have moved by now, so the closes are stretched again to reach them.
  for (const ComPtr<IUnknown>& e : block.elements) {
    const LONG type = KopTypeOf(e.Get());
    if (type == zemFunctionElement || type == zemKOPOpenBranchElement || type == zemKOPOpenElement) continue;
    AlignCloseColumn(e.Get());
    AlignCloseDown(e.Get());
  }
  block.group->AddGroup(std::move(branch));
}

// Walks back from the element to the anchor's column of open elements. At a close it goes to the
// lowest branch joined there and then left to that branch's start, so the next open element below
// is the first branch not joined by the close. Null means no such branch; when the walk runs out,
// the current start of the search is taken.
CKopLayoutGroup* CGraphicFactoryKop3::FindGroupBelow(IUnknown* anchor, IUnknown* element, Block& block,
                                                     std::list<CKopLayoutGroup*>::iterator& from) {
  auto start = [&]() -> CKopLayoutGroup* { return from != block.branches.end() ? *from : nullptr; };
  if (!element) return start();
  auto inOpenColumn = [&](IUnknown* e) {
    for (ComPtr<IKopNavigator> c = KopStep(anchor, nullptr); c;
         c = KopStep(c.Get(), &IKopNavigator::GetDown)) {
      Step();
      if (SameElement(c.Get(), e)) return true;
    }
    return false;
  };
  ComPtr<IKopNavigator> e = KopStep(element, nullptr);
  bool wentUp = false;
  while (e) {
    Step();
    const LONG type = KopTypeOf(e.Get());
    ComPtr<IKopNavigator> next;
    if (type == zemKOPOpenElement && inOpenColumn(e.Get())) {
      const ComPtr<IKopNavigator> down = KopStep(e.Get(), &IKopNavigator::GetDown);
      if (!down) return nullptr;
      const CGraphicObj* g = FigureOf(down.Get());
      if (!g || from == block.branches.end()) return start();
      for (auto it = from; it != block.branches.end(); ++it) {
        if ((*it)->Contains(g)) {
          // The next search begins at this group.
          from = it;
          return *it;
        }
      }
      return nullptr;
    }
    if (type == zemFunctionElement) {
      // A box goes on along the branch that feeds its last fed input.
      next = FedElement(e.Get());
      if (!next) next = KopStep(e.Get(), &IKopNavigator::GetLeft);
      wentUp = false;
    } else if (type == zemKOPOpenElement) {
      next = KopStep(e.Get(), &IKopNavigator::GetLeft);
      wentUp = !next;
      if (!next) next = KopStep(e.Get(), &IKopNavigator::GetUp);
    } else if (HasLink(e.Get(), &IKopNavigator::GetDown) && !wentUp) {
      // Not taken right after a step up, because the link down would lead back to where the walk
      // came from.
      next = KopStep(e.Get(), &IKopNavigator::GetDownmost);
      wentUp = false;
    } else {
      next = KopStep(e.Get(), &IKopNavigator::GetLeft);
      wentUp = !next;
      if (!next) next = KopStep(e.Get(), &IKopNavigator::GetUp);
    }
    e = next;
  }
  return start();
}

// Gives the closes of a column one right edge and stacks them without gaps. Other elements need 20
// to their right: a close ending at 300 and an arrow at 290 give 310.
void CGraphicFactoryKop3::AlignCloseColumn(IUnknown* close) {
  int a = 0;
  int b = -32768;
  for (ComPtr<IKopNavigator> e = KopStep(close, nullptr); e; e = KopStep(e.Get(), &IKopNavigator::GetDown)) {
    Step();
    const CGraphicObj* o = FigureOf(e.Get());
    if (!o) continue;
    if (KopTypeOf(e.Get()) == zemKOPCloseElement) {
      a = std::max(a, o->Right());
      b = o->Bottom();
    } else {
      a = std::max(a, o->Right() + 20);
    }
  }
  for (ComPtr<IKopNavigator> e = KopStep(close, &IKopNavigator::GetDownmost);
       e && !SameElement(e.Get(), close); e = KopStep(e.Get(), &IKopNavigator::GetUp)) {
    Step();
    CGraphicObj* o = FigureOf(e.Get());
    if (!o || KopTypeOf(e.Get()) != zemKOPCloseElement) continue;
    o->SetBottomRight(a, b);
    // Going upwards, the top of each close becomes the bottom of the next. The uppermost close
    // gets only its right edge here; AlignCloseDown sets its bottom.
    b = o->Y();
  }
  if (CGraphicObj* o = FigureOf(close)) o->SetBottomRight(a, o->Bottom());
}

void CGraphicFactoryKop3::AlignCloseDown(IUnknown* close) {
  ComPtr<IKopNavigator> e = KopStep(close, &IKopNavigator::GetDown);
  // Arrows are passed over, so the bar reaches down to the first other element, or to the last
  // arrow when nothing follows it.
  while (e && KopTypeOf(e.Get()) == zemKOPOpenBranchElement) {
    Step();
    ComPtr<IKopNavigator> down = KopStep(e.Get(), &IKopNavigator::GetDown);
    if (!down) break;
    e = down;
  }
  CGraphicObj* own = FigureOf(close);
  const CGraphicObj* target = e ? FigureOf(e.Get()) : nullptr;
  if (own && target) own->SetBottomRight(own->Right(), target->Y());
}

void CGraphicFactoryKop3::InsertJoinLine(IUnknown* element, int length, CPoint pos, CKopLayoutGroup* group) {
  const ComPtr<IUnknown> owner = ElementOf(element);
  // A filler line has no element of its own and borrows a neighbour's; without one the build is
  // refused.
  if (!owner) throw LadLayoutRefused{};
  CGraphicObj* line =
      graphic_->Add(std::make_unique<CGrKopJoinLine3>(length, pos.x, pos.y, owner.Get(), host_));
  if (group) group->AddObject(line);
}

int CGraphicFactoryKop3::MaxRightBelow(IUnknown* element) const {
  // Without figures below, INT_MIN remains. The caller adds 20, which does not overflow and leaves
  // the top line as it is.
  int right = INT_MIN;
  for (ComPtr<IKopNavigator> e = KopStep(element, &IKopNavigator::GetDown); e;
       e = KopStep(e.Get(), &IKopNavigator::GetDown)) {
    const_cast<CGraphicFactoryKop3*>(this)->Step();
    if (const CGraphicObj* o = FigureOf(e.Get())) right = std::max(right, o->Right());
  }
  return right;
}

// Builds the lower coils from the bottom up, all from the same x. For the top branch only the bar
// is made: the cursor stays on its open element, BuildRow steps to the target, and Build places
// that coil.
void CGraphicFactoryKop3::BuildTargetFan(Cursor& cursor, CPoint& pos) {
  auto fan = std::make_unique<CKopLayoutGroup>();
  const CPoint p0 = pos;
  for (Cursor c = KopStep(cursor.Get(), &IKopNavigator::GetDownmost); !SameElement(c.Get(), cursor.Get());
       Move(c, &IKopNavigator::GetUp)) {
    if (!c || KopTypeOf(c.Get()) != zemKOPOpenElement) throw LadLayoutRefused{};
    const ComPtr<IKopNavigator> target = KopStep(c.Get(), &IKopNavigator::GetRight);
    if (KopTypeOf(target.Get()) != zemTargetElement) throw LadLayoutRefused{};
    auto sub = std::make_unique<CKopLayoutGroup>();
    CPoint at = p0;
    CGraphicObj* bar = Create(c.Get(), at);
    int rail = AddToGroup(sub.get(), bar, at, INT_MIN);
    CGraphicObj* coil = Create(target.Get(), at);
    rail = AddToGroup(sub.get(), coil, at, rail);
    sub->SetRailY(rail);
    sub->AlignRail(rail);
    bar->SetSize(bar->Width(), coil->Height());
    // Called before this coil joins the list, so only the coils below it move. Adding at the front
    // afterwards keeps the uppermost coil first.
    ShiftPendingTargets(coil);
    pendingCoils_.push_front(sub.get());
    fan->AddGroup(std::move(sub));
  }
  auto sub = std::make_unique<CKopLayoutGroup>();
  pos = p0;
  fanBar_ = Create(cursor.Get(), pos);
  AddToGroup(sub.get(), fanBar_, pos, INT_MIN);
  fan->AddGroup(std::move(sub));
  // Keeps the groups alive, since pendingCoils_ holds plain pointers into them until Build ends.
  fans_.push_back(std::move(fan));
}

void CGraphicFactoryKop3::ShiftPendingTargets(CGraphicObj* coil) {
  if (pendingCoils_.empty()) return;
  // Measured at the uppermost waiting coil and applied to all, so their distances stay. A coil
  // bottom of 90 over a top of 0 moves each by 90.
  const int d = coil->Bottom() - pendingCoils_.front()->GetBounds().top;
  for (CKopLayoutGroup* group : pendingCoils_) group->Offset(0, d);
}

void CGraphicFactoryKop3::AddVerticalCuts(const CGraphicObj* start, const CGraphicObj* coil) {
  const int raster = Raster();
  // With the start ending at 50, the coil at 360 and a raster of 100, n is 3 and the cuts lie at
  // 55, 155, 255 and 355.
  const int n = (coil->X() - start->Right()) / raster;
  for (int i = 0; i <= n; ++i) graphic_->AddVerticalCut(start->Right() + 5 + i * raster);
}

}  // namespace pel3
