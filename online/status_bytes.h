// Byte helpers of the online status readers (private to tk_online).
#pragma once

#include "platform/base/types.h"

namespace detail {

// x rounded up to an even number.
inline int EvenUp(int x) { return x + (x & 1); }
// Big-endian numbers at p.
inline DWORD ReadBE16(const BYTE* p) { return DWORD{p[0]} << 8 | p[1]; }
inline DWORD ReadBE32(const BYTE* p) {
  return DWORD{p[0]} << 24 | DWORD{p[1]} << 16 | DWORD{p[2]} << 8 | p[3];
}

}  // namespace detail
