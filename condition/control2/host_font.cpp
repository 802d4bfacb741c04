// The host's default font, read from the host's language settings.
#include <cstdlib>
#include <string>

#include "condition/control2/zem_ocx.h"
#include "platform/registry/registry.h"

namespace pellegacy {

namespace {

constexpr DWORD kTextLimit = 20;

// A string value of at most 20 bytes; false when it cannot be read.
bool ReadText(HKEY key, const char* name, std::string& out) {
  char buffer[kTextLimit + 1] = {};
  DWORD size = kTextLimit;
  DWORD type = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
    return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  buffer[std::min<DWORD>(size, kTextLimit)] = '\0';
  out = buffer;
  return true;
}

// An open key, closed when it goes.
class Key {
 public:
  Key(HKEY parent, const std::string& path) {
    if (RegOpenKeyEx(parent, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

HostFont GetHostDefaultFont(bool fixed) {
  HostFont font{fixed ? "Courier New" : "Arial", 1, 8};
  try {
    std::string language;
    {
      const Key languages(HKEY_LOCAL_MACHINE, "SOFTWARE\\KORVATH\\OVRIN\\2.0\\General\\Languages");
      if (!languages.Get() || !ReadText(languages.Get(), "Current", language)) return font;
    }
    const Key fonts(HKEY_LOCAL_MACHINE, "SOFTWARE\\KORVATH\\OVRIN\\2.0\\General\\DefaultFont\\" + language);
    if (!fonts.Get()) return font;
    std::string face, charset, size;
    if (!ReadText(fonts.Get(), fixed ? "Fixed" : "Proportional", face) ||
        !ReadText(fonts.Get(), "CharSet", charset) || !ReadText(fonts.Get(), "FontSize", size))
      return font;
    font.face = face;
    font.charset = std::atoi(charset.c_str());
    font.size = std::atoi(size.c_str());
  } catch (...) {
    // A registry that cannot be reached leaves the fall-back font.
  }
  return font;
}

}  // namespace pellegacy
