#include "platform/base/heap_reserve.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/base/sanitizers.h"

namespace {

#if !TK_ASAN
long MinorFaults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// The reserve is back in the heap once the heap holds that much free memory.
bool ReserveReturned(std::size_t bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (mallinfo2().fordblks >= bytes) return true;
    std::this_thread::yield();
  }
  return false;
}
#endif

// Small blocks taken after the reserve came back find their pages there:
// a fraction of the faults that fresh heap pages would cost.
TEST(HeapReserveTest, AllocationsAfterTheReserveMeetFewPageFaults) {
#if TK_ASAN
  GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
#else
  constexpr std::size_t kReserve = std::size_t{32} << 20;
  constexpr std::size_t kUsed = std::size_t{16} << 20;
  constexpr std::size_t kBlock = 1024;
  tk::base::ReserveHeap(kReserve);
  ASSERT_TRUE(ReserveReturned(kReserve - (std::size_t{4} << 20)));
  std::vector<void*> blocks;
  blocks.reserve(kUsed / kBlock);
  const long before = MinorFaults();
  for (std::size_t i = 0; i < kUsed / kBlock; ++i) {
    void* block = std::malloc(kBlock);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5a, kBlock);
    blocks.push_back(block);
  }
  const long faults = MinorFaults() - before;
  for (void* block : blocks) std::free(block);
  // Fresh pages would fault about once per 4 KiB page: 4096 times here.
  EXPECT_LT(faults, 400);
#endif
}

}  // namespace
