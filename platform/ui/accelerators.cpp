#include "platform/ui/accelerators.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/ui/key_state.h"
#include "platform/ui/message_queue.h"

namespace {

struct Tables {
  std::mutex lock;
  std::unordered_map<HACCEL, std::vector<ACCEL>> byHandle;
  HACCEL next = 1;
};

Tables& tables() {
  static Tables& t = *new Tables;  // never destroyed: frames may release theirs while the process ends
  return t;
}

bool down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
  if (entries == nullptr || count <= 0) return 0;
  Tables& t = tables();
  std::lock_guard g(t.lock);
  const HACCEL h = t.next++;
  t.byHandle.emplace(h, std::vector<ACCEL>(entries, entries + count));
  return h;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  Tables& t = tables();
  std::lock_guard g(t.lock);
  return t.byHandle.erase(table) != 0 ? TRUE : FALSE;
}

int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count) {
  Tables& t = tables();
  std::lock_guard g(t.lock);
  auto it = t.byHandle.find(table);
  if (it == t.byHandle.end()) return 0;
  const int n = static_cast<int>(it->second.size());
  if (entries == nullptr) return n;
  const int copied = count < n ? count : n;
  for (int i = 0; i < copied; ++i) entries[i] = it->second[static_cast<std::size_t>(i)];
  return copied;
}

namespace tk::ui {

WORD MatchAccelerator(HACCEL table, UINT message, WPARAM key, bool shift, bool control, bool alt) {
  const bool keyDown = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  if (!keyDown && message != WM_CHAR) return 0;
  Tables& t = tables();
  std::lock_guard g(t.lock);
  auto it = t.byHandle.find(table);
  if (it == t.byHandle.end()) return 0;
  for (const ACCEL& a : it->second) {
    if (a.fVirt & FVIRTKEY) {
      if (!keyDown || a.key != key) continue;
      if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != control ||
          ((a.fVirt & FALT) != 0) != alt)
        continue;
      return a.cmd;
    }
    // A character: the typed character itself; Alt must match when asked for.
    if (message == WM_CHAR && a.key == key && (((a.fVirt & FALT) != 0) == alt)) return a.cmd;
  }
  return 0;
}

}  // namespace tk::ui

int TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg) {
  if (msg == nullptr || table == 0 || !IsWindow(hwnd)) return 0;
  const WORD cmd = tk::ui::MatchAccelerator(table, msg->message, msg->wParam, down(VK_SHIFT), down(VK_CONTROL),
                                            down(VK_MENU));
  if (cmd == 0) return 0;
  SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(cmd, 1), 0);
  return 1;
}
