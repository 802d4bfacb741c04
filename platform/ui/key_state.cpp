/*
 * Keeps one atomic word for each of 256 key codes, so a reader gets a key's down bit and toggle
 * bit from the same moment.
 */
#include "platform/ui/key_state.h"

#include <array>
#include <atomic>

namespace {

// bit 0: down, bit 1: toggled
std::array<std::atomic<unsigned>, 256>& keys() {
  static std::array<std::atomic<unsigned>, 256> k{};
  return k;
}

std::atomic<bool (*)(int)> g_physical{nullptr};

bool isToggle(UINT vk) { return vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL; }

}  // namespace

namespace tk::ui {

void RecordKey(UINT vk, bool down) {
  if (vk >= 256) return;
  auto& k = keys()[vk];
  unsigned old = k.load();
  unsigned now = down ? (old | 1u) : (old & ~1u);
  // A held key may report down repeatedly without an up between. Only the step from up to down
  // flips: caps lock off goes 0, then 3 on the press, stays 3 on repeats and is 2 after release.
  if (down && (old & 1u) == 0 && isToggle(vk)) now ^= 2u;  // a fresh press flips the toggle
  k.store(now);
}

void ResetKeyState() {
  for (auto& k : keys()) k.store(0);
}

void SetPhysicalKeyQuery(bool (*query)(int vk)) { g_physical.store(query); }

}  // namespace tk::ui

SHORT GetKeyState(int vk) {
  if (vk < 0 || vk >= 256) return 0;
  const unsigned k = keys()[static_cast<std::size_t>(vk)].load();
  return static_cast<SHORT>(((k & 1u) != 0 ? 0x8000 : 0) | ((k & 2u) != 0 ? 1 : 0));
}

SHORT GetAsyncKeyState(int vk) {
  bool (*physical)(int) = g_physical.load();
  if (physical != nullptr && vk >= 0 && vk < 256 && physical(vk)) return static_cast<SHORT>(0x8000);
  return static_cast<SHORT>(GetKeyState(vk) & static_cast<SHORT>(0x8000));
}
