// Drags through the clipboard manager with the structure strategy of a
// chain view: an open path dragged onto the last node of another path
// (the link effect) closes the branch there as one command; dragged with
// copy it is pasted.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "edit/clipboard/clip_manager.h"
#include "edit/clipboard/clip_paste.h"
#include "edit/commands/cmd_insert.h"
#include "tests/edit/strat_support.h"

namespace clip_link_test {

// Runs the drop that the test gives while the drag is going on.
class CDropDuringDrag : public IChartDragSource {
 public:
  int DoDragDrop(const CMemoryClipStore& data, int allowed) override {
    offered = allowed;
    return drop ? drop(data) : kDragEffectNone;
  }
  std::function<int(const CMemoryClipStore&)> drop;
  int offered = 0;
};

// S1 T1 S2 AB[T2 | T3] with both paths open.
class ClipLinkDrop : public strattest::StrategyTest {
 protected:
  void SetUp() override {
    StrategyTest::SetUp();
    CStep* first = nullptr;
    NewChain(&first, 1);
    s1 = first;
    CTransition* t1 = AddTrans(s1, 1);
    s2 = AddStep(t1, 2);
    t2 = AddTrans(s2, 2);
    t3 = T(s2->OpenBranch());
    t3->SetNumber(3, FALSE);
    Open<CStructureStrategy>(std::make_unique<CGridFactorySingleView>(&doc, nullptr));
  }

  // Drops the drag's data onto the figure of an object with the effect at
  // the position its figure reports.
  int DropOnto(CClipboardManager& manager, const CMemoryClipStore& data, CLObject* target, int effect) {
    CMemoryClipStore received = data;
    CClipboardObj payload(&received);
    CGrObj* figure = view->Fig(target);
    const CPoint at = view->Centre(target);
    const int position = figure->GetConnectorKindAt(at.x, at.y, payload.GetFormatIndex(), effect);
    return manager.Drop(*set, figure, payload, effect, position, &doc, at.x, at.y) ? effect : kDragEffectNone;
  }

  CStep *s1 = nullptr, *s2 = nullptr;
  CTransition *t2 = nullptr, *t3 = nullptr;
};

TEST_F(ClipLinkDrop, DraggingAnOpenPathOntoAnotherClosesTheBranch) {
  CDropDuringDrag drags;
  CClipboardManager manager(&clipboard, &drags);
  Click(t3);
  drags.drop = [&](const CMemoryClipStore& data) {
    EXPECT_TRUE(t3->IsLocked()) << "the dragged path is marked";
    return DropOnto(manager, data, t2, kDragEffectLink);
  };
  ASSERT_EQ(manager.StartDrag(*set, &doc), 1);
  EXPECT_NE(drags.offered & kDragEffectLink, 0);
  ASSERT_NE(t2->m_succ, nullptr);
  ASSERT_NE(t3->m_succ, nullptr);
  EXPECT_EQ(t2->m_succ->GetType(), kTypeAltEnd);
  EXPECT_EQ(t2->m_succ->m_right, t3->m_succ) << "both paths end in one row of alternative ends";
  EXPECT_FALSE(t3->IsLocked());
  EXPECT_NE(t3->GetDocument(), nullptr);
}

// A link drop whose data name no single node, or a node that closes
// nothing at the target, changes nothing.
TEST_F(ClipLinkDrop, ALinkThatClosesNothingChangesNothing) {
  CClipboardManager manager(&clipboard);
  CMemoryClipStore fragment;
  ASSERT_EQ(CopyChartObjects(fragment, &doc, {s2, t2}), 1);
  EXPECT_EQ(DropOnto(manager, fragment, t2, kDragEffectLink), kDragEffectNone);
  CMemoryClipStore step;
  ASSERT_EQ(CopyChartObjects(step, &doc, {t3}), 1);
  EXPECT_EQ(DropOnto(manager, step, s1, kDragEffectLink), kDragEffectNone);
  EXPECT_EQ(t2->m_succ, nullptr);
  EXPECT_EQ(t3->m_succ, nullptr);
}

// A step's description dropped onto another step at its inner position
// replaces that step's content with the dropped one (one command); the step
// keeps its name and number.
class ClipContentDrop : public strattest::StrategyTest {
 protected:
  void SetUp() override {
    StrategyTest::SetUp();
    n = BuildNested();
    Open<CStructureStrategy>(std::make_unique<CGridFactorySingleView>(&doc, nullptr));
  }
  Nested n;
};

TEST_F(ClipContentDrop, AStepDroppedOntoAStepPastesItsContent) {
  CClipboardManager manager(&clipboard);
  Click(n.s2);  // the dragged step, as when the drag starts in this view
  CMemoryClipStore data;
  ASSERT_EQ(CopyChartObjects(data, &doc, {n.s2}), 1);
  CClipboardObj payload(&data);
  ASSERT_EQ(payload.GetFormatIndex(), kXmlTypeStep);
  const std::string name = n.s1->GetName();
  const int number = n.s1->GetNumber();
  const CPoint at = view->Centre(n.s1);
  ASSERT_EQ(manager.Drop(*set, view->Fig(n.s1), payload, kDragEffectCopy, kDropOnto, &doc, at.x, at.y), 1);
  ASSERT_EQ(n.s1->GetActList()->GetCount(), 1);
  EXPECT_EQ(ActionXmlText(*n.s1->GetActList()->GetItem(0)), ActionXmlText(*n.a3));
  EXPECT_EQ(n.s1->GetName(), name);
  EXPECT_EQ(n.s1->GetNumber(), number);
  EXPECT_EQ(n.s2->GetActList()->GetCount(), 1) << "the source keeps its content";
}

}  // namespace clip_link_test
