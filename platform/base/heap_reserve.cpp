#include "platform/base/heap_reserve.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "platform/base/sanitizers.h"

#if defined(__SANITIZE_THREAD__)
#define TK_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TK_OWN_ALLOCATOR 1
#endif
#endif
#if TK_ASAN
#define TK_OWN_ALLOCATOR 1
#endif

void tk::base::ReserveHeap(std::size_t bytes) {
#ifndef TK_OWN_ALLOCATOR
  if (bytes == 0) return;
  // Blocks up to this size come from the heap rather than mappings of their
  // own (each mapping is faulted in anew and given back when freed), and the
  // heap keeps what is freed at its top up to twice the reserve.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(bytes + (1u << 20)));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * bytes));
  void* block = std::malloc(bytes);
  if (block == nullptr) return;
  try {
    std::thread([block, bytes] {
      // Below the user's work: on one core the window goes first.
      ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
      const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
      const auto begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
      const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(page - 1);
      // Whole huge pages where the system gives them on request: fewer
      // faults, and fewer misses of the address cache in the work after.
      constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
      const auto hugeBegin = (begin + kHuge - 1) & ~(kHuge - 1);
      const auto hugeEnd = end & ~(kHuge - 1);
      if (hugeEnd > hugeBegin) ::madvise(reinterpret_cast<void*>(hugeBegin), hugeEnd - hugeBegin, MADV_HUGEPAGE);
      // A piece at a time: the address space stays free between the pieces
      // for the main thread's own mappings.
      for (auto at = begin; at < end; at += kHuge) {
        const auto to = std::min(end, at + kHuge);
        if (::madvise(reinterpret_cast<void*>(at), to - at, MADV_POPULATE_WRITE) != 0) {
          // An older kernel: one write a page.
          for (auto p = at; p < to; p += page) *reinterpret_cast<volatile char*>(p) = 0;
        }
      }
      std::free(block);
    }).detach();
  } catch (...) {
    std::free(block);
  }
#else
  (void)bytes;
#endif
}
