// The chain view's layout worked out by hand from the placement rules, on
// boxes of fixed sizes (see lay_support.h): the shared chain and condition
// cursors, the conditions column, both walk orders, the branch alignment
// and both action-list placements.
#include <gtest/gtest.h>

#include "tests/graphics/lay_support.h"

namespace lay_chain_test {

using laytest::LayoutTest;

// One row of a layout table: the model object whose figure is looked up, and the rectangle it must
// fill as left, top, right, bottom. The text in what names the row when a check fails.
struct Expect {
  const char* what;
  CLObject* object;
  CRect rect;
};

// Looks up the figure of each row and compares its edges. A missing figure ends the helper, so the
// rows after it go unchecked, but the calling test runs on. Figures that are not in the table are
// not noticed.
void CheckAll(const CGridFactory& b, const std::vector<Expect>& table) {
  for (const Expect& e : table) {
    CGrObj* f = b.FindGrObj(e.object);
    ASSERT_NE(f, nullptr) << e.what;
    EXPECT_EQ(CRect(f->GetLeft(), f->GetTop(), f->GetRight(), f->GetBottom()), e.rect) << e.what;
  }
}

// SimBranch fills the fixture's pointers from the chain it has just built, so they describe the
// latest call only. A test that builds several chains in turn has to call it again before using
// them.
class LayChainTest : public LayoutTest {
 protected:
  // S1 T1 SB[S2 | S3] SE T2 END: a simultaneous branch of two paths.
  void SimBranch() {
    // This local hides the member of the same name, so the member stays null until the assignment
    // near the end of the method.
    CStep* s1 = nullptr;
    NewChain(&s1, 1);
    t1 = AddTrans(s1, 1);
    s2 = AddStep(t1, 2);
    s3 = S(t1->OpenBranch());
    s3->SetNumber(3, FALSE);
    // The row is closed on the last nodes of both paths, left to right. The left end piece comes
    // back, and T2 is appended to it, which is why T2 later stands in the left column.
    seLeft = CloseRow({s2, s3}, nullptr);
    seRight = seLeft->m_right;
    t2 = T(seLeft->AppendSuccessor());
    t2->SetNumber(2, FALSE);
    end = t2->AppendChainEnd();
    this->s1 = s1;
    // Read only after OpenBranch: S2 was appended directly to T1, and the begin piece is its
    // predecessor once the second path exists.
    sbLeft = s2->m_pred;
    sbRight = sbLeft->m_right;
  }
  CStep *s1 = nullptr, *s2 = nullptr, *s3 = nullptr;
  CTransition *t1 = nullptr, *t2 = nullptr;
  CNode *sbLeft = nullptr, *sbRight = nullptr, *seLeft = nullptr, *seRight = nullptr, *end = nullptr;
};

TEST_F(LayChainTest, ALinearChainStandsRightOfItsConditionsColumn) {
  Linear();
  auto b = Make<CGridFactorySingleView>();
  const CRect answer = b->Build(0, 0, &info, FALSE);
  CNode* s1 = Block()->GetChain(0)->GetHead();
  CNode* t1 = s1->m_succ;
  CNode* s2 = t1->m_succ;
  CNode* t2 = s2->m_succ;
  CheckAll(*b, {
                   {"S1", s1, CRect(500, 0, 900, 200)},
                   {"T1", t1, CRect(500, 200, 900, 300)},
                   {"C1", T(t1)->GetCondition(), CRect(0, 200, 500, 300)},
                   {"S2", s2, CRect(500, 300, 900, 500)},
                   {"T2", t2, CRect(500, 500, 900, 600)},
                   {"C2", T(t2)->GetCondition(), CRect(0, 500, 500, 600)},
                   {"end", t2->m_succ, CRect(500, 600, 900, 680)},
               });
  // 900 is the 500 wide conditions column plus the 400 wide chain. 680 is the sum of the heights:
  // 200 + 100 + 200 + 100 + 80.
  EXPECT_EQ(b->GetTotalWidth(), 900);
  EXPECT_EQ(b->GetTotalHeight(), 680);
  // The returned rectangle has the size of the totals but is shifted by 10 and 50, while the
  // figures themselves start at 0, 0.
  EXPECT_EQ(answer, CRect(10, 50, 910, 730));
  EXPECT_EQ(b->GetNetwork(0), b->FindGrObj(s1));
  // With one chain in the block, index 7 gives the same figure as index 0 and not null.
  EXPECT_EQ(b->GetNetwork(7), b->FindGrObj(s1));
}

// The condition keeps its top at 200, so its line lies at 200 + 250 = 450. The bar is 50 below the
// transition's top, so T1 moves from 200 to 400, and S1 moves from 0 to 200 to stay joined to it.
TEST_F(LayChainTest, ATallConditionPushesItsTransitionAndTheStepAboveDown) {
  Linear();
  // T1's condition is 300 high with its line 250 below its top: 200 lower
  // than the bar of a transition placed at the same height.
  figures.conditionSizes[1] = {300, 250};
  auto b = Make<CGridFactorySingleView>();
  b->Build(0, 0, &info, FALSE);
  CNode* s1 = Block()->GetChain(0)->GetHead();
  CNode* t1 = s1->m_succ;
  CheckAll(*b, {
                   {"S1", s1, CRect(500, 200, 900, 400)},
                   {"T1", t1, CRect(500, 400, 900, 500)},
                   {"C1", T(t1)->GetCondition(), CRect(0, 200, 500, 500)},
                   {"S2", t1->m_succ, CRect(500, 500, 900, 700)},
               });
  // The condition's line meets the bar.
  EXPECT_EQ(figures.ConditionLineY(*b->FindGrObj(T(t1)->GetCondition())),
            figures.TransitionBarY(*b->FindGrObj(t1)));
}

TEST_F(LayChainTest, ActionListsKeepTheNextStepBelowThemAndStandBesideTheirSteps) {
  Linear();
  // The map goes from step number to list height and has to be filled before Build. The list of S1
  // reaches below its step and makes T1 300 high instead of 100; the list of S2 is shorter than
  // its step.
  factory.actionHeights = {{1, 300}, {2, 80}};
  auto b = Make<CGridFactorySingleView>();
  b->Build(0, 0, &info, FALSE);
  CNode* s1 = Block()->GetChain(0)->GetHead();
  CNode* t1 = s1->m_succ;
  CNode* s2 = t1->m_succ;
  CheckAll(*b, {
                   {"S1", s1, CRect(500, 0, 900, 200)},
                   // stretched down to the next step
                   {"T1", t1, CRect(500, 200, 900, 500)},
                   {"S2", s2, CRect(500, 500, 900, 700)},
                   {"actions 1", S(s1)->GetActList(), CRect(910, 0, 1210, 300)},
                   {"actions 2", S(s2)->GetActList(), CRect(910, 500, 1210, 580)},
               });
  EXPECT_LE(b->FindGrObj(s2)->GetTop() - b->FindGrObj(s1)->GetTop(), 500);
}

// S3 is placed first, at 440 to 640, and S2 starts where S3 ended, so the left begin piece
// stretches from 300 to 640. S2 ends at 840 and its end piece at 880; the right end piece
// stretches from 640 down to that same bottom, where T2 begins.
TEST_F(LayChainTest, RightToLeftWalkLaysTheRightPathOutFirstAndEndPiecesShareABottom) {
  SimBranch();
  auto b = Make<CGridFactorySingleView>();
  b->Build(0, 0, &info, FALSE);
  CheckAll(*b, {
                   {"S1", s1, CRect(500, 0, 900, 200)},
                   {"T1", t1, CRect(500, 200, 900, 300)},
                   {"C1", t1->GetCondition(), CRect(0, 200, 500, 300)},
                   {"begin left", sbLeft, CRect(500, 300, 900, 640)},
                   {"begin right", sbRight, CRect(900, 300, 1300, 440)},
                   {"S3", s3, CRect(900, 440, 1300, 640)},
                   {"end right", seRight, CRect(900, 640, 1300, 880)},
                   {"S2", s2, CRect(500, 640, 900, 840)},
                   {"end left", seLeft, CRect(500, 840, 900, 880)},
                   {"T2", t2, CRect(500, 880, 900, 980)},
                   {"C2", t2->GetCondition(), CRect(0, 880, 500, 980)},
                   {"end", end, CRect(500, 980, 900, 1060)},
               });
}

// The mirror image of the right-to-left case: S2 takes 440 to 640, S3 follows at 640 to 840, and
// now the right begin and the left end piece are the stretched ones. T2 starts at 880 in both
// orders.
TEST_F(LayChainTest, LeftToRightWalkLaysTheLeftPathOutFirst) {
  SimBranch();
  auto b = Make<CGridFactorySingleView>({.layoutOrder = 0});
  b->Build(0, 0, &info, FALSE);
  CheckAll(*b, {
                   {"S1", s1, CRect(500, 0, 900, 200)},
                   {"begin left", sbLeft, CRect(500, 300, 900, 440)},
                   {"begin right", sbRight, CRect(900, 300, 1300, 640)},
                   {"S2", s2, CRect(500, 440, 900, 640)},
                   {"end left", seLeft, CRect(500, 640, 900, 880)},
                   {"S3", s3, CRect(900, 640, 1300, 840)},
                   {"end right", seRight, CRect(900, 840, 1300, 880)},
                   {"T2", t2, CRect(500, 880, 900, 980)},
                   {"C2", t2->GetCondition(), CRect(0, 880, 500, 980)},
                   {"end", end, CRect(500, 980, 900, 1060)},
               });
}

TEST_F(LayChainTest, BothPlacementsOfTheActionLists) {
  SimBranch();
  factory.actionHeights = {{2, 100}, {3, 100}};
  struct Case {
    // Passed on as actListAdjustment: 1 puts a list beside its own step, 0 puts the lists in one
    // column to the right of the whole branch.
    int placement;
    // Placement 1: S2 ends at 900, so its list starts at 910 and ends at 1210; S3 then spans 1210
    // to 1610 and its list starts at 1620. Placement 0: the branch ends at 1300, so both lists
    // start at 1310.
    int left2, left3;
  };
  // Beside its step, S2's list would cover the column of S3 (900): that
  // column moves to the list's right edge (1210).
  for (const Case& c : {Case{1, 910, 1620}, Case{0, 1310, 1310}}) {
    auto b = Make<CGridFactorySingleView>({.actListAdjustment = c.placement});
    b->Build(0, 0, &info, FALSE);
    EXPECT_EQ(b->FindGrObj(s2->GetActList())->GetLeft(), c.left2) << c.placement;
    EXPECT_EQ(b->FindGrObj(s3->GetActList())->GetLeft(), c.left3) << c.placement;
    // The action list stays at its step's height.
    EXPECT_EQ(b->FindGrObj(s3->GetActList())->GetTop(), b->FindGrObj(s3)->GetTop()) << c.placement;
  }
}

TEST_F(LayChainTest, AnActionListBesideItsStepMovesTheColumnsItWouldCover) {
  // S1's list stands above the branch and covers nothing; S2's list covers
  // the column of S3 at its height unless that column moves right.
  struct Case {
    const char* what;
    std::map<int, int> heights;
    int left3;  // the left edge of S3's column
  };
  const Case cases[] = {
      {"above the branch", {{1, 250}}, 900},
      {"in the left path", {{2, 100}}, 1210},
      {"in both paths", {{1, 250}, {2, 100}, {3, 100}}, 1210},
  };
  for (int order : {1, 0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", order " << order);
      SimBranch();
      // Replaces the whole map, so no height from the previous case remains.
      factory.actionHeights = c.heights;
      auto b = Make<CGridFactorySingleView>({.layoutOrder = order});
      b->Build(0, 0, &info, FALSE);
      EXPECT_EQ(RectOf(*b, s3).left, c.left3);
      // The column keeps its width of 400 when it moves, so the begin and end pieces must have
      // moved together with S3.
      EXPECT_EQ(RectOf(*b, sbRight).right, c.left3 + 400);
      EXPECT_EQ(RectOf(*b, seRight).right, c.left3 + 400);
      // No list covers another node or a branch line.
      for (CGrObj* list : b->GetActionFigures().List()) {
        const CRect r(list->GetLeft(), list->GetTop(), list->GetRight(), list->GetBottom());
        for (CGrObj* f : b->GetNodeFigures().List()) {
          auto* node = dynamic_cast<CNode*>(f->GetModelObject());
          // Skips figures that do not belong to a node, and the step that owns the list, since the
          // two stand side by side by design.
          if (!node || node == list->GetModelObject()->GetOwnerNode()) continue;
          CRect covered(f->GetLeft(), f->GetTop(), f->GetRight(), f->GetBottom());
          // A begin or end piece may be stretched far beyond its line, and a list may stand beside
          // the stretched part. Only the height of the line counts: measured from the top for a
          // begin, which grows downwards, and from the bottom for an end, which grows upwards.
          if (node->GetType() == kTypeSimBegin)
            covered.top = covered.bottom = f->GetTop() + f->GetLineOffset();
          if (node->GetType() == kTypeSimEnd) covered.top = covered.bottom = f->GetBottom() - 20;
          // The comparison with covered.bottom includes equality, so a branch line reduced to zero
          // height is still caught when it lies exactly on the list's top. Sideways, touching is
          // allowed: a list ending at 1210 does not meet a column starting there.
          const bool meets = covered.left < r.right && r.left < covered.right && covered.top < r.bottom &&
                             r.top <= covered.bottom;
          EXPECT_FALSE(meets) << "list of step " << list->GetModelObject()->GetOwnerNode()->GetNumber()
                              << " covers the figure at " << covered.left << "," << covered.top;
        }
      }
      // The branch lines stay joined: each piece meets its left neighbour.
      for (CNode* piece : {sbRight, seRight})
        EXPECT_EQ(RectOf(*b, piece).left, RectOf(*b, piece->m_left).right);
      // The begin's two lines run above the first step of each path.
      for (auto [piece, first] : {std::pair<CNode*, CNode*>{sbLeft, s2}, {sbRight, s3}})
        EXPECT_LT(RectOf(*b, piece).top + b->FindGrObj(piece)->GetLineOffset() + 10, RectOf(*b, first).top);
      // The next round builds its own chain and on the screen only the first chain is laid out, so
      // a chain left behind would be laid out in its place.
      Block()->RemoveChain(Block()->GetChain(0));
    }
  }
}

TEST_F(LayChainTest, ABlockWithoutChainsLaysOutNothing) {
  auto b = Make<CGridFactorySingleView>();
  // The answer is an empty rectangle at the given origin, without the shift that a laid out chain
  // gets.
  EXPECT_EQ(b->Build(30, 40, &info, TRUE), CRect(30, 40, 30, 40));
  EXPECT_EQ(b->GetFigures().GetCount(), 0u);
  EXPECT_EQ(b->GetNetwork(0), nullptr);
}

TEST_F(LayChainTest, WithoutConditionFiguresTheLayoutFailsLoudly) {
  Linear();
  // Made directly and given no layout figures, so there is nothing to measure the conditions with.
  // Build has to throw instead of returning a layout.
  auto b = std::make_unique<CGridFactorySingleView>(&doc, nullptr);
  EXPECT_THROW(b->Build(0, 0, &info, FALSE), CNotBuiltError);
}

}  // namespace lay_chain_test

namespace lay_chain_test {

class LayPrintTest : public LayoutTest {
 protected:
  // Makes a builder with print mode on and a block print job, both set before the caller runs
  // Build. This is what brings in the chains after the first.
  template <class Builder>
  std::unique_ptr<Builder> Printing(const CChainLayoutSettings& settings = {}) {
    auto b = Make<Builder>(settings);
    b->SetPrintMode(true);
    CGridPrintJob job;
    job.blockPrint = true;
    b->SetPrintJob(job);
    return b;
  }
};

TEST_F(LayPrintTest, PrintedChainsFollowEachOther) {
  const std::vector<CStep*> steps = ThreeChains();
  struct Case {
    const char* what;
    bool pageBreak;
    // The expected top left corner of the first step of each chain. Without page breaks the tops
    // are 700 apart, 500 of it the gap; with them a chain starts at the next multiple of 1000.
    std::vector<CPoint> tops;
  };
  const Case cases[] = {
      {"500 below the previous chain", false, {CPoint(0, 0), CPoint(0, 700), CPoint(0, 1400)}},
      {"each on a new page of 1000", true, {CPoint(0, 0), CPoint(0, 1000), CPoint(0, 2000)}},
  };
  for (const Case& c : cases) {
    auto b = Printing<CGridFactorySingleView>({.pageBreakAtChainEnd = c.pageBreak});
    // Set in both cases: the page height alone moves nothing as long as pageBreakAtChainEnd is
    // off.
    b->SetChainPageHeight(1000);
    b->Build(0, 0, &info, FALSE);
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(b->FindGrObj(steps[i])->GetTopLeft(), c.tops[i]) << c.what;
  }
  // On the screen only the first chain.
  auto screen = Make<CGridFactorySingleView>();
  screen->Build(0, 0, &info, FALSE);
  EXPECT_NE(screen->FindGrObj(steps[0]), nullptr);
  EXPECT_EQ(screen->FindGrObj(steps[1]), nullptr);
}

TEST_F(LayPrintTest, TheOverviewStacksCompactFiguresWithoutGapsAndPrintsChainsSideBySide) {
  factory.compact = true;
  Linear();
  auto b = Make<CGridFactoryOverView>();
  CNode* s1 = Block()->GetChain(0)->GetHead();
  const CRect answer = b->Build(0, 0, &info, FALSE);
  CheckAll(*b, {
                   {"S1", s1, CRect(0, 0, 200, 100)},
                   {"T1", s1->m_succ, CRect(0, 100, 200, 130)},
                   {"S2", s1->m_succ->m_succ, CRect(0, 130, 200, 230)},
                   {"T2", s1->m_succ->m_succ->m_succ, CRect(0, 230, 200, 260)},
               });
  // Without condition figures there is no conditions column, which is why the chain starts at x =
  // 0.
  EXPECT_EQ(b->GetConditionFigures().GetCount(), 0u);
  // 400 wide for the chain end and 340 high, as T2 ends at 260 and the end adds 80; the whole is
  // shifted by 20 both ways.
  EXPECT_EQ(answer, CRect(20, 20, 420, 360));

  // In print every chain, side by side, 10 apart.
  CStep* second = nullptr;
  NewChain(&second, 7);
  auto printed = Printing<CGridFactoryOverView>();
  printed->Build(0, 0, &info, FALSE);
  EXPECT_EQ(printed->FindGrObj(second)->GetTopLeft(), CPoint(410, 0));  // the chain end is 400 wide
}

}  // namespace lay_chain_test
