#include "platform/com/object.h"

namespace tk::com::detail {

namespace {
// One per linked copy of this library: each server library counts its own
// objects (the library is built with hidden symbols, so copies never merge).
std::atomic<long> g_moduleLocks{0};
}  // namespace

void ModuleLock() noexcept { g_moduleLocks.fetch_add(1, std::memory_order_relaxed); }
void ModuleUnlock() noexcept { g_moduleLocks.fetch_sub(1, std::memory_order_acq_rel); }
long ModuleLockCount() noexcept { return g_moduleLocks.load(std::memory_order_acquire); }

}  // namespace tk::com::detail
