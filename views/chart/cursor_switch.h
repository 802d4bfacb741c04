// Small helpers of the editor's windows: the scoped cursor that the chart
// views respect while it lives, and the table of online status values a
// condition control takes.
#pragma once

#include "platform/com/safearray.h"
#include "platform/ui/wnd.h"

// Shows a system cursor while it lives and puts the previous one back.
// While any is alive the chart views leave the cursor alone.
class CCursorSwitch {
 public:
  explicit CCursorSwitch(UINT_PTR systemCursorId = IDC_WAIT);
  ~CCursorSwitch();
  CCursorSwitch(const CCursorSwitch&) = delete;
  CCursorSwitch& operator=(const CCursorSwitch&) = delete;
  static bool IsAnyActive();

 private:
  HCURSOR m_previous;
};

class COleSafeArray2D {
 public:
  // 32 rows of two VARIANTs: for row i below `count` (at most 32) the
  // number base + i (VT_I4) and bit i of `mask` (VT_BOOL); the other rows
  // empty. The caller owns the array (SafeArrayDestroy); null when it
  // could not be made.
  static SAFEARRAY* Create(DWORD mask, LONG base, int count);
  static constexpr int kRows = 32;
};
