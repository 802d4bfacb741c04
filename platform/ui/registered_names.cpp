#include "platform/ui/registered_names.h"

#include <map>
#include <mutex>
#include <vector>

namespace {

struct Names {
  std::mutex lock;
  std::map<std::string, UINT> ids;  // key: name folded to lower case
  std::vector<std::string> names;   // by id - REGISTERED_ID_FIRST, as first spelt
};

Names& names() {
  static Names& n = *new Names;  // never destroyed
  return n;
}

std::string fold(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

UINT Register(const std::string& name) {
  if (name.empty()) return 0;
  Names& n = names();
  std::lock_guard<std::mutex> g(n.lock);
  std::string key = fold(name);
  auto it = n.ids.find(key);
  if (it != n.ids.end()) return it->second;
  if (n.names.size() > REGISTERED_ID_LAST - REGISTERED_ID_FIRST) return 0;
  UINT id = REGISTERED_ID_FIRST + static_cast<UINT>(n.names.size());
  n.names.push_back(name);
  n.ids.emplace(std::move(key), id);
  return id;
}

}  // namespace

UINT RegisterWindowMessage(const std::string& name) { return Register(name); }
UINT RegisterClipboardFormat(const std::string& name) { return Register(name); }

bool GetRegisteredName(UINT id, std::string& name) {
  Names& n = names();
  std::lock_guard<std::mutex> g(n.lock);
  if (id < REGISTERED_ID_FIRST || id - REGISTERED_ID_FIRST >= n.names.size()) return false;
  name = n.names[id - REGISTERED_ID_FIRST];
  return true;
}
