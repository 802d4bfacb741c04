/*
 * Each switch swaps the cursor when built and puts back the one it found when destroyed, so nested
 * switches must end in reverse order. A shared count tells whether one is alive. The array factory
 * is independent of both.
 */
#include "views/chart/cursor_switch.h"

#include <algorithm>

#include "platform/com/variant.h"

namespace {

// The switches alive; user-interface thread only.
int g_cursorSwitches = 0;

}  // namespace

CCursorSwitch::CCursorSwitch(UINT_PTR systemCursorId)
    : m_previous(::SetCursor(::LoadCursor(systemCursorId))) {
  ++g_cursorSwitches;
}

CCursorSwitch::~CCursorSwitch() {
  ::SetCursor(m_previous);
  --g_cursorSwitches;
}

bool CCursorSwitch::IsAnyActive() { return g_cursorSwitches > 0; }

SAFEARRAY* COleSafeArray2D::Create(DWORD mask, LONG base, int count) {
  SAFEARRAYBOUND bounds[2] = {{kRows, 0}, {2, 0}};
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
  if (array == nullptr) return nullptr;
  const int rows = std::clamp(count, 0, kRows);
  for (LONG row = 0; row < rows; ++row) {
    tk::com::Variant number(static_cast<int>(base + row));
    // With mask 5, base 10 and count 3 the rows hold 10 true, 11 false and 12 true.
    tk::com::Variant flag(((mask >> row) & 1u) != 0);
    LONG at[2] = {row, 0};
    HRESULT hr = SafeArrayPutElement(array, at, &number);
    at[1] = 1;
    if (SUCCEEDED(hr)) hr = SafeArrayPutElement(array, at, &flag);
    if (FAILED(hr)) {
      SafeArrayDestroy(array);
      return nullptr;
    }
  }
  return array;
}
