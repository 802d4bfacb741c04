/*
 * Text, path and registry helpers that hold no state between calls. The text functions treat an
 * empty search term as no match. The path functions compare or collect folders on this machine,
 * and the registry functions read all key names before anything is deleted.
 */
#include "setup/setup_text.h"

#include <cctype>

#include "setup/package_data.h"

namespace tk::setup::detail {

namespace fs = std::filesystem;

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  // The search resumes behind the inserted text, so replacing "%" with "%%" ends instead of
  // matching its own output.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

std::vector<std::string> SplitText(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find(separator, pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos) parts.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

bool HasIdentifier(const std::string& text, const std::string& id) {
  if (id.empty()) return false;
  std::string run;
  // Runs one step past the end so that a number closing the text is tested too: "1033,1031"
  // contains "1031" but not "103".
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      run += text[i];
      continue;
    }
    if (run == id) return true;
    run.clear();
  }
  return false;
}

bool StrictlyBelow(const fs::path& base, const fs::path& path) {
  // Normalising first resolves "..": "/a/b/../c" becomes "/a/c" and is not below "/a/b". Comparing
  // whole parts keeps "/a/bc" out as well.
  const fs::path b = base.lexically_normal(), p = path.lexically_normal();
  auto bi = b.begin(), pi = p.begin();
  for (; bi != b.end(); ++bi) {
    if (bi->empty()) continue;  // the empty part after a trailing separator
    if (pi == p.end() || *pi != *bi) return false;
    ++pi;
  }
  for (; pi != p.end(); ++pi)
    if (!pi->empty()) return true;
  return false;
}

std::vector<fs::path> InstallationFolders(MSIHANDLE install) {
  std::vector<std::string> folders;
  for (const char* name : {"INSTALLDIR", "COMMONDIR"}) {
    std::string value;
    if (ReadProperty(install, name, value) == 0) folders.push_back(value);
  }
  std::string common;
  if (ReadRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Kelbo\\Global", "SharedPath", common) == 0)
    folders.push_back(common);
  std::vector<fs::path> places;
  for (const std::string& f : folders) {
    auto host = HostPath(install, f);
    // A drive alone is no installation folder (HostPath gives nothing for it).
    if (host) places.push_back(*host);
  }
  return places;
}

std::vector<std::string> SubKeyNames(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    // The call overwrites size with the name's length, so it is set anew for each key.
    DWORD size = sizeof name;
    if (RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

LONG DeleteKeyTree(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  LONG rc = RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key);
  if (rc != ERROR_SUCCESS) return rc;
  // RegDeleteKey refuses a key that has sub-keys, so the children go first. A failure ends the
  // walk, and children already deleted stay deleted.
  const std::vector<std::string> children = SubKeyNames(key);
  RegCloseKey(key);
  for (const std::string& child : children) {
    rc = DeleteKeyTree(root, path + "\\" + child);
    if (rc != ERROR_SUCCESS) return rc;
  }
  return RegDeleteKey(root, path.c_str());
}

}  // namespace tk::setup::detail
