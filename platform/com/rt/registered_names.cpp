#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "platform/com/rt/process_state.h"

namespace tk::com::rt {

namespace {

struct Names {
  std::mutex lock;
  std::map<std::string, unsigned> ids;  // key: name folded to lower case
  std::vector<std::string> names;       // by id - kFirstRegisteredId, as first spelt
};

Names& names() {
  static Names& n = *new Names;  // never destroyed
  return n;
}

std::string Fold(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

}  // namespace

unsigned RegisterName(std::string_view name) noexcept {
  if (name.empty()) return 0;
  try {
    Names& n = names();
    std::lock_guard<std::mutex> g(n.lock);
    std::string key = Fold(name);
    if (auto it = n.ids.find(key); it != n.ids.end()) return it->second;
    if (n.names.size() > kLastRegisteredId - kFirstRegisteredId) return 0;
    const unsigned id = kFirstRegisteredId + static_cast<unsigned>(n.names.size());
    n.names.emplace_back(name);
    try {
      n.ids.emplace(std::move(key), id);
    } catch (...) {
      n.names.pop_back();
      throw;
    }
    return id;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

bool RegisteredName(unsigned id, std::string* name) noexcept {
  if (name == nullptr) return false;
  try {
    Names& n = names();
    std::lock_guard<std::mutex> g(n.lock);
    if (id < kFirstRegisteredId || id - kFirstRegisteredId >= n.names.size()) return false;
    *name = n.names[id - kFirstRegisteredId];
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace tk::com::rt
