// SQLite's memory from a pool of size classes, for the targets whose inputs
// are whole databases: each input opens a connection and prepares its
// statements anew, thousands of small blocks, and the sanitizer's allocator
// with its quarantine would otherwise take most of the time. SQLite itself
// is not instrumented, so its blocks gain nothing from the sanitizer; our
// code's own memory stays checked. Blocks go back to their class's free list
// and are reused; nothing is returned to the system. A campaign runs on one
// thread, so SQLite is put in single-thread mode without memory statistics:
// no mutex is taken for a block. Page caches take their pages one by one
// as they need them: by default each one (every temporary table of a
// statement) starts with a bulk of twenty pages that the pool would not keep.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The pool is the campaign's own machinery: no coverage of it, else block
// sizes would count as new behaviour of the reader and every size class
// loop would be traced.
#if defined(__clang__)
#define TK_FUZZ_POOL_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define TK_FUZZ_POOL_UNTRACED
#endif

namespace tk_fuzz {

class SqlitePool {
 public:
  // Installs the pool; call once, before the first connection is opened.
  static void Install() {
    static sqlite3_mem_methods methods = {&Malloc, &Free, &Realloc, &Size, &Roundup, &Init, &Shutdown, nullptr};
    if (sqlite3_config(SQLITE_CONFIG_SINGLETHREAD) != SQLITE_OK ||
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) != SQLITE_OK ||
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0) != SQLITE_OK ||
        sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) != SQLITE_OK)
      std::abort();
  }

 private:
  // 16 bytes .. 4 MiB: the room of a database in memory (grown by doubling)
  // is kept too, else every input would take fresh pages from the system.
  static constexpr int kClasses = 19;
  static constexpr std::size_t kHeader = 16;    // keeps the block 16-byte aligned
  struct Node {
    Node* next;
  };
  struct State {
    std::array<Node*, kClasses> free{};
  };
  TK_FUZZ_POOL_UNTRACED static State& S() {
    static State& s = *new State;
    return s;
  }
  TK_FUZZ_POOL_UNTRACED static int ClassOf(std::size_t n) {
    int c = 0;
    for (std::size_t size = 16; size < n; size <<= 1) ++c;
    return c;
  }
  TK_FUZZ_POOL_UNTRACED static std::size_t ClassSize(int c) { return std::size_t{16} << c; }

  TK_FUZZ_POOL_UNTRACED static void* Malloc(int n) {
    if (n <= 0) return nullptr;
    const int c = ClassOf(static_cast<std::size_t>(n));
    unsigned char* raw = nullptr;
    if (c < kClasses) {
      State& s = S();
      if (Node* node = s.free[static_cast<std::size_t>(c)]) {
        s.free[static_cast<std::size_t>(c)] = node->next;
        raw = reinterpret_cast<unsigned char*>(node);
      }
    }
    const std::size_t size = c < kClasses ? ClassSize(c) : static_cast<std::size_t>(n);
    if (!raw) raw = static_cast<unsigned char*>(std::malloc(kHeader + size));
    if (!raw) return nullptr;
    std::memcpy(raw, &size, sizeof size);
    return raw + kHeader;
  }
  TK_FUZZ_POOL_UNTRACED static void Free(void* p) {
    if (!p) return;
    unsigned char* raw = static_cast<unsigned char*>(p) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, raw, sizeof size);
    const int c = ClassOf(size);
    if (c >= kClasses || ClassSize(c) != size) {
      std::free(raw);
      return;
    }
    State& s = S();
    Node* node = reinterpret_cast<Node*>(raw);
    node->next = s.free[static_cast<std::size_t>(c)];
    s.free[static_cast<std::size_t>(c)] = node;
  }
  TK_FUZZ_POOL_UNTRACED static int Size(void* p) {
    if (!p) return 0;
    std::size_t size = 0;
    std::memcpy(&size, static_cast<unsigned char*>(p) - kHeader, sizeof size);
    return static_cast<int>(size);
  }
  TK_FUZZ_POOL_UNTRACED static void* Realloc(void* p, int n) {
    if (!p) return Malloc(n);
    const int old = Size(p);
    if (n <= old) return p;
    void* q = Malloc(n);
    if (!q) return nullptr;
    std::memcpy(q, p, static_cast<std::size_t>(old));
    Free(p);
    return q;
  }
  TK_FUZZ_POOL_UNTRACED static int Roundup(int n) {
    const int c = ClassOf(static_cast<std::size_t>(n));
    return c < kClasses ? static_cast<int>(ClassSize(c)) : (n + 7) & ~7;
  }
  static int Init(void*) { return SQLITE_OK; }
  static void Shutdown(void*) {}
};

}  // namespace tk_fuzz
