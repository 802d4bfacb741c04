// Keys pressed in a window that hosts condition controls, as the container
// hands them to the control with the focus.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/ui/wnd.h"

namespace key_press_support {

// Sends the key with the modifiers ('S' Shift, 'C' Ctrl, 'A' Alt) held
// down around it.
inline void PressKey(CWnd& window, UINT vk, const std::string& modifiers = "") {
  std::vector<UINT> held;
  if (modifiers.find('S') != std::string::npos) held.push_back(VK_SHIFT);
  if (modifiers.find('C') != std::string::npos) held.push_back(VK_CONTROL);
  if (modifiers.find('A') != std::string::npos) held.push_back(VK_MENU);
  for (UINT m : held) window.SendMessage(WM_KEYDOWN, m, 0);
  window.SendMessage(WM_KEYDOWN, vk, 0);
  for (UINT m : held) window.SendMessage(WM_KEYUP, m, 0);
}

// The names of the elements a selection VARIANT holds (one element, or an
// array of elements or of VARIANTs), joined by "+"; "none" when empty.
template <class Name>
std::string SelectionNames(const VARIANT& v, Name&& name) {
  if (v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH) return name(v.punkVal);
  if (!(v.vt & VT_ARRAY) || !v.parray) return "none";
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(v.parray, 1, &lower);
  SafeArrayGetUBound(v.parray, 1, &upper);
  std::string names;
  for (LONG i = lower; i <= upper; ++i) {
    tk::com::Variant item;
    if ((v.vt & VT_TYPEMASK) == VT_VARIANT) {
      SafeArrayGetElement(v.parray, &i, &item);
    } else {
      SafeArrayGetElement(v.parray, &i, &item.punkVal);
      item.vt = VT_UNKNOWN;
    }
    names += (names.empty() ? "" : "+") + name(item.punkVal);
  }
  return names.empty() ? "none" : names;
}

struct KeyMove {
  const char* from;
  UINT key;
  const char* modifiers;
  const char* to;  // "-": the key is not taken, the selection stays
};

// Per move: select(from) selects the element, the key is pressed, and
// selected() is to name the target.
template <class Select, class Selected>
void RunKeyMoves(CWnd& window, const std::vector<KeyMove>& moves, Select&& select, Selected&& selected) {
  for (const KeyMove& m : moves) {
    SCOPED_TRACE(std::string(m.from) + " key " + std::to_string(m.key) + " " + m.modifiers);
    select(std::string(m.from));
    if (::testing::Test::HasFatalFailure()) return;
    PressKey(window, m.key, m.modifiers);
    EXPECT_EQ(selected(), std::string(m.to) == "-" ? std::string(m.from) : std::string(m.to));
  }
}

}  // namespace key_press_support
