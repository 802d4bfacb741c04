// The step detail view and the branch layouts that are checked by their
// invariants: a nested alternative branch in a simultaneous one, in both
// walk orders, and a chain that ends in a jump.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/graphics/lay_support.h"

namespace lay_detail_test {

using laytest::LayBox;
using laytest::LayoutTest;

CRect R(const CGrObj* f) { return CRect(f->GetLeft(), f->GetTop(), f->GetRight(), f->GetBottom()); }

class LayDetailTest : public LayoutTest {};

TEST_F(LayDetailTest, TheStepDetailShowsConditionsStepSuccessorsAndLabels) {
  CStep* s1 = nullptr;
  NewChain(&s1, 1);
  CTransition* t1 = AddTrans(s1, 1);
  CStep* s2 = AddStep(t1, 2);
  CTransition* t2 = AddTrans(s2, 2);
  AddStep(t2, 3);
  auto b = Make<CGridFactoryDetailView>();
  const CRect r = b->BuildAroundStep(0, 0, t2, &info, FALSE);  // from a transition up to its step
  struct Row {
    const char* what;
    CLObject* object;
    CRect rect;
  };
  const Row rows[] = {
      {"interlock", s2->GetInterlock(), CRect(502, 0, 1002, 100)},
      {"supervision", s2->GetSupervision(), CRect(502, 100, 1002, 200)},
      {"S2", s2, CRect(502, 300, 902, 500)},
      {"T2", t2, CRect(502, 500, 902, 600)},
      {"C2", t2->GetCondition(), CRect(0, 500, 500, 600)},
  };
  for (const Row& row : rows) EXPECT_EQ(RectOf(*b, row.object), row.rect) << row.what;
  ASSERT_EQ(b->GetLabels().size(), 2u);
  struct Label {
    std::string text;
    CRect rect;
  };
  const Label labels[] = {{"T1", CRect(502, 250, 902, 300)}, {"S3", CRect(502, 600, 902, 650)}};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(static_cast<LayBox*>(b->GetLabels()[i])->text, labels[i].text);
    EXPECT_EQ(R(b->GetLabels()[i]), labels[i].rect) << labels[i].text;
  }
  EXPECT_EQ(r, CRect(0, 0, 1002, 650));
  CGrObj* start = nullptr;
  EXPECT_EQ(b->GetStartFigure(1, start), 1);
  EXPECT_EQ(start, b->FindGrObj(s2));
}

TEST_F(LayDetailTest, AStepAfterAnAlternativeEndNamesEveryTransitionLeadingIntoIt) {
  CStep* s1 = nullptr;
  NewChain(&s1, 1);
  CTransition* t1 = AddTrans(s1, 1);
  CTransition* t2 = T(s1->OpenBranch());
  t2->SetNumber(2, FALSE);
  CNode* end = CloseRow({t1, t2}, nullptr);
  CStep* s3 = S(end->AppendSuccessor());
  s3->SetNumber(3, FALSE);
  EXPECT_EQ(CGridFactoryDetailView::PredecessorLabel(s3), "T1, T2");
  EXPECT_EQ(CGridFactoryDetailView::SuccessorLabel(t1), "S3");
  // The detail of S1: its alternative branch below it, each path with its
  // transition, the paths side by side, the end's label under the left one.
  auto b = Make<CGridFactoryDetailView>();
  b->BuildAroundStep(0, 0, s1, &info, FALSE);
  const CRect r1 = RectOf(*b, t1);
  const CRect r2 = RectOf(*b, t2);
  EXPECT_LT(r1.right, r2.right);
  EXPECT_GE(r2.left, r1.right);
  ASSERT_FALSE(b->GetLabels().empty());
  EXPECT_EQ(static_cast<LayBox*>(b->GetLabels().back())->text, "S3");
}

TEST_F(LayDetailTest, ABranchBelowAStepRunsUnderItsActionList) {
  // S1 with an action list taller than itself, then AB[T1 | T2]: the
  // pieces hang from the step and share one line below the list; T2's
  // path stands below the list, not beside it.
  for (int height : {100, 300}) {
    SCOPED_TRACE(height);
    CStep* s1 = nullptr;
    NewChain(&s1, 1);
    CTransition* t1 = AddTrans(s1, 1);
    CTransition* t2 = T(s1->OpenBranch());
    t2->SetNumber(2, FALSE);
    factory.actionHeights = {{1, height}};
    auto b = Make<CGridFactoryDetailView>();
    b->BuildAroundStep(0, 0, s1, &info, FALSE);
    const CRect step = RectOf(*b, s1);
    const CRect list = RectOf(*b, s1->GetActList());
    CNode* left = t1->m_pred;
    const int line = RectOf(*b, left).top + b->FindGrObj(left)->GetLineOffset();
    for (CNode* piece : {left, left->m_right}) {
      EXPECT_EQ(RectOf(*b, piece).top, step.bottom);
      EXPECT_EQ(RectOf(*b, piece).top + b->FindGrObj(piece)->GetLineOffset(), line);
    }
    EXPECT_GT(line, std::max(list.bottom, step.bottom));
    EXPECT_GE(RectOf(*b, t2).top, list.bottom);
    Block()->RemoveChain(Block()->GetChain(0));
  }
}

class LayNestedTest : public LayoutTest {
 protected:
  // S1 T1 SB[ S2 AB[T2 | T3] AE S4 | S5 ] SE T4 END
  void Nested() {
    CNode* se = NestedBranches();
    CTransition* t4 = T(se->AppendSuccessor());
    t4->SetNumber(4, FALSE);
    t4->AppendChainEnd();
  }
};

TEST_F(LayNestedTest, AnAlternativeInsideASimultaneousBranchKeepsItsLinesHorizontal) {
  for (int order : {1, 0}) {
    Nested();
    auto b = Make<CGridFactorySingleView>({.layoutOrder = order});
    b->Build(0, 0, &info, FALSE);
    std::vector<CGrObj*> conditions(b->GetConditionFigures().List().begin(), b->GetConditionFigures().List().end());
    ASSERT_EQ(conditions.size(), 4u) << order;
    // No two conditions share a height in the column.
    std::sort(conditions.begin(), conditions.end(), [](CGrObj* a, CGrObj* c) { return a->GetTop() < c->GetTop(); });
    for (size_t i = 1; i < conditions.size(); ++i)
      EXPECT_LE(conditions[i - 1]->GetBottom(), conditions[i]->GetTop()) << order;
    // Every branch row: begins share their top, ends their bottom; every
    // node touches its successor (figures stretched so that lines join).
    for (CGrObj* f : b->GetNodeFigures().List()) {
      auto* n = dynamic_cast<CNode*>(f->GetModelObject());
      if (!n) continue;
      if (n->m_right && (n->GetType() == kTypeSimBegin || n->GetType() == kTypeAltBegin)) {
        EXPECT_EQ(f->GetTop(), b->FindGrObj(n->m_right)->GetTop()) << order;
      }
      if (n->m_right && (n->GetType() == kTypeSimEnd || n->GetType() == kTypeAltEnd)) {
        EXPECT_EQ(f->GetBottom(), b->FindGrObj(n->m_right)->GetBottom()) << order;
      }
      if (n->m_succ && b->FindGrObj(n->m_succ) && n->GetType() != kTypeStep) {
        EXPECT_EQ(f->GetBottom(), b->FindGrObj(n->m_succ)->GetTop()) << order << " type " << n->GetType();
      }
    }
    // The conditions line up with their bars.
    for (CGrObj* c : conditions) {
      CNode* owner = c->GetModelObject()->GetOwnerNode();
      EXPECT_EQ(figures.ConditionLineY(*c), figures.TransitionBarY(*b->FindGrObj(owner))) << order;
    }
    // Right-to-left: the closed path of S5 held a column that the nested
    // alternative's right path needs below its top: it moved one column on.
    if (order == 1) {
      CNode* head = Block()->GetChain(0)->GetHead();
      CNode* s2 = head->m_succ->m_succ->m_succ;  // S1 T1 SB S2
      CNode* s5 = head->m_succ->m_succ->m_right->m_succ;
      CNode* t3 = s2->m_succ->m_right->m_succ;
      EXPECT_EQ(b->FindGrObj(s5)->GetLeft(), b->FindGrObj(t3)->GetLeft() + b->FindGrObj(t3)->GetWidth());
    }
    Block()->RemoveChain(Block()->GetChain(0));
  }
}

TEST_F(LayoutTest, AJumpEndsItsPathBelowTheTransition) {
  CStep* s1 = nullptr;
  NewChain(&s1, 1);
  CTransition* t1 = AddTrans(s1, 1);
  CNode* jump = t1->AppendJump();
  ASSERT_NE(jump, nullptr);
  auto b = Make<CGridFactorySingleView>();
  b->Build(0, 0, &info, FALSE);
  EXPECT_EQ(RectOf(*b, jump), CRect(500, 300, 900, 380));
  EXPECT_EQ(b->GetTotalHeight(), 380);
}

}  // namespace lay_detail_test
