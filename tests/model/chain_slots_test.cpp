// Storing chains into the block's chain slots.
#include <memory>

#include "model/numbers.h"
#include "tests/model/fixture.h"

namespace {

class ChainSlotsTest : public ModelTest {
 protected:
  std::unique_ptr<CTakroNet> NewNet(int stepNumber, CStep** head = nullptr) {
    CStep* s = Block()->Create<CStep>(&doc, nullptr, nullptr, stepNumber);
    AddTrans(s, stepNumber);
    if (head) *head = s;
    return std::make_unique<CTakroNet>(Block(), s);
  }
};

TEST_F(ChainSlotsTest, SlotsGrowAndChainsCountUpToTheFirstEmptySlot) {
  CStep* third = nullptr;
  Block()->SetNetAt(2, NewNet(3, &third));
  // Slots 0 and 1 are still empty: no chain counts yet.
  EXPECT_EQ(Block()->GetChainCount(), 0u);
  EXPECT_EQ(Block()->GetChain(2)->GetHead(), third);
  EXPECT_EQ(Block()->FindChainByHead(third), Block()->GetChain(2));
  EXPECT_EQ(Block()->IndexOf(nullptr), -1);

  Block()->SetNetAt(0, NewNet(1));
  Block()->SetNetAt(1, NewNet(2));
  EXPECT_EQ(Block()->GetChainCount(), 3u);
  // The gap check sees all three chains now.
  CNumbers numbers;
  EXPECT_EQ(numbers.HasGaps(Block()), 0);

  // Replacing a chain deletes the one held before; null empties the slot.
  CStep* replacement = nullptr;
  Block()->SetNetAt(1, NewNet(7, &replacement));
  EXPECT_EQ(Block()->GetChain(1)->GetHead(), replacement);
  Block()->SetNetAt(1, nullptr);
  EXPECT_EQ(Block()->GetChainCount(), 1u);
  EXPECT_EQ(Block()->GetChain(1), nullptr);
  EXPECT_EQ(numbers.HasGaps(Block()), 0);

  // Clearing past the end changes nothing.
  Block()->SetNetAt(40, nullptr);
  EXPECT_EQ(Block()->GetChain(40), nullptr);
}

TEST_F(ChainSlotsTest, AppendingAfterEmptiedTrailingSlotsStaysVisible) {
  Block()->SetNetAt(0, NewNet(1));
  Block()->SetNetAt(3, NewNet(2));
  Block()->SetNetAt(3, nullptr);
  CStep* head = Block()->Create<CStep>(&doc, nullptr, nullptr, 5);
  CTakroNet* added = Block()->AddChain(head);
  EXPECT_EQ(Block()->GetChainCount(), 2u);
  EXPECT_EQ(Block()->GetChain(1), added);
}

TEST_F(ChainSlotsTest, AnIndexBeyondTheLimitIsRefused) {
  EXPECT_THROW(Block()->SetNetAt(CBlock::kMaxChainSlots, NewNet(1)), CModelLimitError);
  EXPECT_THROW(Block()->SetNetAt(static_cast<size_t>(-1), nullptr), CModelLimitError);
  EXPECT_EQ(Block()->GetChainCount(), 0u);
}

}  // namespace
