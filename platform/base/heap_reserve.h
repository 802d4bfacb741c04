#pragma once
#include <cstddef>

namespace tk::base {

// Makes `bytes` of the main heap ready to use ahead of need: the pages are
// taken from the system in one go, by a thread of their own, and stay with
// the heap once given back, so that the allocations of a large piece of
// work later (a block opened) meet no page faults one page at a time. Does
// nothing under a sanitizer, whose allocator is its own.
void ReserveHeap(std::size_t bytes);

}  // namespace tk::base
