// What several sources of the figures and the chain layout share.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/geometry.h"

namespace graphics_detail {

// Bound of every walk along links: a chain never has more nodes than this.
inline constexpr int kWalkLimit = 100000;

// The texts of a step or transition that its in-place editor edits.
inline constexpr int kEditNumber = 1;
inline constexpr int kEditName = 2;

inline bool Contains(const CRect& r, int x, int y) { return r.PtInRect(CPoint(x, y)) != FALSE; }

inline bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace graphics_detail
