// The scoped cursor and the status table of the condition controls.
#include "views/chart/cursor_switch.h"

#include <gtest/gtest.h>

#include "platform/com/variant.h"
#include "tests/ui/gui_test.h"

namespace {

// Nested switches: the cursor of before the outer one comes back only when
// the outer one ends, and the views leave the cursor alone until then.
TEST(CursorSwitch, NestedSwitchesRestoreTheCursorOfBeforeTheOuterOne) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  ::SetCursor(::LoadCursor(IDC_ARROW));
  const HCURSOR before = ::GetCursor();
  EXPECT_FALSE(CCursorSwitch::IsAnyActive());
  {
    CCursorSwitch outer;
    EXPECT_EQ(::GetCursor(), ::LoadCursor(IDC_WAIT));
    {
      CCursorSwitch inner(IDC_NO);
      EXPECT_EQ(::GetCursor(), ::LoadCursor(IDC_NO));
    }
    EXPECT_TRUE(CCursorSwitch::IsAnyActive());
    EXPECT_EQ(::GetCursor(), ::LoadCursor(IDC_WAIT));
  }
  EXPECT_FALSE(CCursorSwitch::IsAnyActive());
  EXPECT_EQ(::GetCursor(), before);
}

// Row i: the number base + i and bit i of the mask; a count above 32 fills
// 32 rows, the rows past the count stay empty.
TEST(OleSafeArray2D, RowsOfNumbersAndMaskBits) {
  struct Case {
    int count;
    int filled;
  };
  for (const Case c : {Case{40, 32}, Case{3, 3}, Case{0, 0}}) {
    SAFEARRAY* array = COleSafeArray2D::Create(0x80000005u, 100, c.count);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(SafeArrayGetDim(array), 2u);
    LONG upper = 0;
    ASSERT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    EXPECT_EQ(upper, 31);
    for (LONG row = 0; row < 32; ++row) {
      tk::com::Variant number, flag;
      LONG at[2] = {row, 0};
      ASSERT_EQ(SafeArrayGetElement(array, at, &number), S_OK);
      at[1] = 1;
      ASSERT_EQ(SafeArrayGetElement(array, at, &flag), S_OK);
      if (row >= c.filled) {
        EXPECT_EQ(number.vt, VT_EMPTY) << c.count << " " << row;
        EXPECT_EQ(flag.vt, VT_EMPTY) << c.count << " " << row;
        continue;
      }
      ASSERT_EQ(number.vt, VT_I4);
      EXPECT_EQ(number.lVal, 100 + row);
      ASSERT_EQ(flag.vt, VT_BOOL);
      const bool set = row == 0 || row == 2 || row == 31;
      EXPECT_EQ(flag.boolVal, set ? VARIANT_TRUE : VARIANT_FALSE) << row;
    }
    SafeArrayDestroy(array);
  }
}

}  // namespace
