// The LAD layout builder of the version-3 control: walks the rung from the
// start element along the right links, places the figures left to right at
// y 0 and then moves figures and groups of figures vertically so that the
// rails of a row meet, each lower branch of a parallel block lies below the
// branch above it, the close bars of a column form one line and parallel
// coils stack below each other.
#pragma once

#include <climits>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "condition/common/graphic.h"
#include "condition/common/graphic_factory.h"
#include "condition/control3/layout/kop_figures3.h"

namespace pel3 {

// Figures and sub-groups that move together while a build runs. The
// figures belong to the graphic; the sub-groups to the group.
class CKopLayoutGroup {
 public:
  void AddObject(CGraphicObj* figure);
  void AddGroup(std::unique_ptr<CKopLayoutGroup> group);
  CRect GetBounds();
  int GetRailY() const { return rail_; }
  void SetRailY(int y) { rail_ = y; }
  void Offset(int dx, int dy);
  void MoveRailTo(int y) { Offset(0, y - rail_); }
  // Puts the rail of every LAD figure of the group at y.
  void AlignRail(int y);
  bool Contains(const CGraphicObj* figure) const;
  // How far the group still has to move down when the branch above it is
  // finished (room a fed box asked for).
  int GetExtra() const { return extra_; }
  void SetExtra(int extra) { extra_ = extra; }

 private:
  std::vector<CGraphicObj*> figures_;
  std::vector<std::unique_ptr<CKopLayoutGroup>> groups_;
  CRect bounds_;
  bool dirty_ = true;
  int rail_ = INT_MIN;
  int extra_ = 0;
};

class CGraphicFactoryKop3 final : public pel::CGraphicFactory {
 public:
  explicit CGraphicFactoryKop3(IKopHost* host) : CGraphicFactory(host), host_(host) {}
  // The drawing of the rung; null when the network is not one the builder
  // can lay out (a walk that does not end, or a branch that stops where
  // no branch may stop).
  std::unique_ptr<pel::CGraphic> Build(IUnknown* startElement, CGraphicCreationInfo& info) override;

 private:
  using Cursor = ComPtr<IKopNavigator>;
  struct RowEnd {
    bool continuesBelow = false;
    bool endedOpen = false;
  };
  // A branch that ends at a line input of a box: the box, where the branch
  // ended, its rail, its open bar and its group.
  struct Feed {
    ComPtr<IUnknown> box;
    CPoint pos;
    int rail = INT_MIN;
    CGraphicObj* bar = nullptr;
    CKopLayoutGroup* group = nullptr;
  };
  using Feeds = std::list<Feed>;
  // The state of one parallel block.
  struct Block {
    int openCount = 0;
    bool continuesBelow = false;
    bool endedOpen = false;
    std::list<CKopLayoutGroup*> branches;  // newest first: top to bottom
    std::vector<CKopLayoutGroup*> rows;
    std::vector<ComPtr<IUnknown>> elements;
    Feeds feeds;  // newest first: upper branches first
    CKopLayoutGroup* group = nullptr;
  };

  // A branch while it is built: its group, its open bar and its rail.
  struct Branch {
    std::unique_ptr<CKopLayoutGroup> group = std::make_unique<CKopLayoutGroup>();
    CGraphicObj* bar = nullptr;
    int rail = INT_MIN;
  };
  // The group that takes the rows after a box while branches below the box
  // are still open; null when there is none.
  using Pending = std::unique_ptr<CKopLayoutGroup>;
  // The branch of an open element, with its bar at the block's start; the
  // cursor stands right of the open element.
  Branch StartBranch(IUnknown* open, CPoint& pos, Cursor& cursor);
  // The next row of a branch, added to it and to the block's rows.
  void AddRow(Branch& branch, Cursor& cursor, CPoint& pos, RowEnd& end, Block& block, Pending& pending);
  // A box fed by branches of the block, in a branch above them: placed in
  // the branch or in a new pending group while branches stay open, moved
  // right to where its feeding branches end, its line inputs lined up with
  // them.
  void PlaceFedBox(IUnknown* box, Branch& branch, CPoint& pos, Block& block, Pending& pending);
  // The feed record of a branch that stops at a box connection.
  void AddFeed(IUnknown* connection, const CPoint& pos, const Branch& branch, Block& block);
  static bool HasFeed(IUnknown* box, const Feeds* feeds);
  static int CountFeeds(IUnknown* box, const Feeds& feeds);
  int AlignBoxInputs(IUnknown* box, CGraphicObj* figure, int y, int rail, int x0, CKopLayoutGroup* boxGroup,
                     Block& block);
  // The largest distance by which a branch below the rows built so far of
  // the branch being built will move down when that branch is finished.
  int GetBranchShift(int rail, Block& block);
  // Visits each row of the branch being built with its bottom and the
  // branch group directly below it (null when none); own is the branch's
  // group when the branch list holds it already.
  void WalkRows(int rail, Block& block, const CKopLayoutGroup* own,
                const std::function<void(int, CKopLayoutGroup*)>& visit);
  CGraphicObj* Place(std::unique_ptr<CGraphicObj> figure, CPoint& pos);
  int AddToGroup(CKopLayoutGroup* group, CGraphicObj* figure, CPoint& pos, int rail);
  CGraphicObj* Create(IUnknown* element, const CPoint& pos);
  // The pin lines of a comparator, an edge or a box, after their owner.
  void AddConnects(CGraphicObj* owner, CKopLayoutGroup* group, IUnknown* element);
  // A row ends at a box that a branch of the block feeds (feeds may be
  // null).
  std::unique_ptr<CKopLayoutGroup> BuildRow(Cursor& cursor, CPoint& pos, RowEnd& end,
                                            const Feeds* feeds = nullptr);
  std::unique_ptr<CKopLayoutGroup> BuildParallel(Cursor& cursor, CPoint& pos, RowEnd& end);
  void BuildLowestBranch(IUnknown* open, CPoint pos, Block& block);
  void BuildMiddleBranch(IUnknown* open, CPoint pos, Block& block);
  Cursor BuildTopBranch(IUnknown* open, CPoint& pos, Block& block);
  void BuildTargetFan(Cursor& cursor, CPoint& pos);
  void ShiftPendingTargets(CGraphicObj* coil);
  void FinishBranch(std::unique_ptr<CKopLayoutGroup> branch, Block& block, int rail, CGraphicObj* openBar);
  CKopLayoutGroup* FindGroupBelow(IUnknown* anchor, IUnknown* element, Block& block,
                                  std::list<CKopLayoutGroup*>::iterator& from);
  void AlignCloseColumn(IUnknown* close);
  void AlignCloseDown(IUnknown* close);
  void InsertJoinLine(IUnknown* element, int length, CPoint pos, CKopLayoutGroup* group);
  int MaxRightBelow(IUnknown* element) const;
  void AddVerticalCuts(const CGraphicObj* start, const CGraphicObj* coil);
  CGraphicObj* FigureOf(IUnknown* element) const;
  int Raster() const;
  LONG GetGraphicSettings() const;
  // Counts a step of a walk; refuses the build when the walks of one build
  // pass far more elements than any network the model keeps.
  void Step();
  // Moves the cursor; refuses the build when there is no element to go to.
  void Move(Cursor& cursor, HRESULT (IKopNavigator::*step)(IKopNavigator**));

  IKopHost* host_;
  pel::CGraphic* graphic_ = nullptr;
  CGraphicCreationInfo* info_ = nullptr;
  CGraphicObj* fanBar_ = nullptr;
  std::list<CKopLayoutGroup*> pendingCoils_;
  std::vector<std::unique_ptr<CKopLayoutGroup>> fans_;
  int openBranchEndX_ = 0;
  long steps_ = 0;
};

}  // namespace pel3
