// The page count of a print job: unknown until the printable sets it, and
// then a page count whatever its number.
#include <gtest/gtest.h>

#include "platform/ui/print.h"

namespace {

TEST(PrintInfo, EveryPageCountIsAPageCount) {
  CPrintable printable;
  for (const UINT count : {432u, 0xFFFEu, 0xFFFFu, 0x10000u}) {
    SCOPED_TRACE(count);
    CPrintInfo info;
    info.SetMaxPage(count);
    EXPECT_TRUE(info.IsMaxPageKnown());
    EXPECT_EQ(info.GetToPage(), count);
    info.m_nCurPage = 2;
    printable.OnPrepareDC(nullptr, &info);
    EXPECT_TRUE(info.m_bContinuePrinting) << "page 2 of " << count;
  }
  // Unknown: the first page only.
  CPrintInfo unknown;
  EXPECT_FALSE(unknown.IsMaxPageKnown());
  unknown.m_nCurPage = 1;
  printable.OnPrepareDC(nullptr, &unknown);
  EXPECT_TRUE(unknown.m_bContinuePrinting);
  unknown.m_nCurPage = 2;
  printable.OnPrepareDC(nullptr, &unknown);
  EXPECT_FALSE(unknown.m_bContinuePrinting);
}

}  // namespace
