#include "platform/ui/window_table.h"

#include <mutex>
#include <unordered_map>

namespace tk::ui {
namespace {

struct Table {
  std::mutex lock;
  std::unordered_map<HWND, IMessageTarget*> targets;
  HWND next = 0x10000;  // far from 0 and from HWND_BROADCAST
};

// Never destroyed: windows and queued messages may still reach it while the
// process ends.
Table& table() {
  static Table& t = *new Table;
  return t;
}

}  // namespace

HWND RegisterWindowHandle(IMessageTarget* target) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  HWND id = t.next++;
  while (id < 0x10000 || t.targets.count(id) != 0) id = t.next++;  // after wrap-around
  t.targets.emplace(id, target);
  return id;
}

void UnregisterWindowHandle(HWND hwnd) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  t.targets.erase(hwnd);
}

IMessageTarget* LookupWindowHandle(HWND hwnd) {
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.targets.find(hwnd);
  return it == t.targets.end() ? nullptr : it->second;
}

}  // namespace tk::ui

BOOL IsWindow(HWND hwnd) { return tk::ui::LookupWindowHandle(hwnd) != nullptr ? TRUE : FALSE; }
