// The core the benchmarks that start the editor run it on.
// TK_BENCH_EDITOR_CORE=N puts the editor (and what it starts) on core N
// alone, while the benchmark, its watching of the screen and the display
// server stay where the system puts them: the editor's figures are then
// those of one core, and the measuring does not take that core's time.
// Unset, the editor runs where the benchmark may.
#pragma once

#include <sched.h>

#include <cstdlib>

namespace editor_core {

// While it lives, what the calling thread starts inherits the editor's core.
class Held {
 public:
  Held() {
    const char* core = std::getenv("TK_BENCH_EDITOR_CORE");
    if (core == nullptr || *core == '\0') return;
    char* end = nullptr;
    const long n = std::strtol(core, &end, 10);
    if (*end != '\0' || n < 0 || n >= CPU_SETSIZE) return;
    if (::sched_getaffinity(0, sizeof(before_), &before_) != 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(static_cast<int>(n), &one);
    held_ = ::sched_setaffinity(0, sizeof(one), &one) == 0;
  }
  ~Held() {
    if (held_) ::sched_setaffinity(0, sizeof(before_), &before_);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  cpu_set_t before_{};
  bool held_ = false;
};

}  // namespace editor_core
