// The framework's profile access of the application and the host's values
// in HKEY_LOCAL_MACHINE, through the registry wrappers.
#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings_note.h"
#include "app/tq_app.h"
#include "compiler/registry/z9reg.h"

namespace {

constexpr DWORD kMachineStringMax = 260;

// Room for a number or a short text: most settings are read in one call,
// without a buffer from the heap.
constexpr DWORD kFirstRead = 64;

// A value's type and bytes.
struct RawValue {
  DWORD type = REG_NONE;
  DWORD size = 0;
  BYTE small[kFirstRead];
  std::vector<BYTE> large;  // a value longer than `small`

  const BYTE* Data() const { return large.empty() ? small : large.data(); }
};

// The registry's error when the value is missing or cannot be read.
LONG ReadRaw(HKEY key, const char* entry, RawValue& out) {
  out.large.clear();
  DWORD size = kFirstRead;
  LONG rc = Z9RegQueryValueEx(key, entry, nullptr, &out.type, out.small, &size);
  if (rc == ERROR_MORE_DATA) {
    // `size` is the stored size: read again with room for it.
    out.large.assign(size, 0);
    rc = Z9RegQueryValueEx(key, entry, nullptr, &out.type, out.large.data(), &size);
  }
  if (rc != ERROR_SUCCESS) return rc;
  out.size = size;
  return ERROR_SUCCESS;
}

// A REG_SZ value's text: up to its first zero.
std::string TextOf(const RawValue& raw) {
  const std::string_view bytes(reinterpret_cast<const char*>(raw.Data()), raw.size);
  return std::string(bytes.substr(0, bytes.find('\0')));
}

std::string KeyEntry(const std::string& key, const char* entry) { return key + "\\" + (entry ? entry : ""); }

// The name a section's key is kept under.
std::string_view SectionName(const char* section) { return section ? section : ""; }

// Built in one piece, only when a section's key is opened or created: while
// keys are kept, a setting finds its key by the section's name.
std::string SectionPath(const std::string& profileBase, const char* section) {
  constexpr std::string_view kSoftware = "Software\\";
  const std::string_view name = SectionName(section);
  std::string path;
  path.reserve(kSoftware.size() + profileBase.size() + 1 + name.size());
  path.append(kSoftware).append(profileBase).append(1, '\\').append(name);
  return path;
}

// The key for reading; empty when it is missing.
CRegHandle OpenKey(HKEY root, const std::string& path) {
  HKEY raw = nullptr;
  if (Z9RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) return CRegHandle();
  return CRegHandle(raw);
}

// HKEY_CURRENT_USER\<path> for writing, created when missing.
CRegHandle CreateKey(const std::string& path) {
  HKEY raw = nullptr;
  DWORD disposition = 0;
  if (Z9RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                       nullptr, &raw, &disposition) != ERROR_SUCCESS)
    return CRegHandle();
  return CRegHandle(raw);
}

using KeptKeys = std::map<std::string, CRegHandle, std::less<>>;

}  // namespace

CProfileKeys::~CProfileKeys() {
  if (--m_app.m_keepProfileKeys > 0) return;
  m_app.m_readKeys.clear();
  m_app.m_machineKeys.clear();
  m_app.m_writeKeys.clear();
}

namespace {

// Reads a value of the key kept under `name` in `kept` while keys are kept
// (`keep`): the key, at `path()` below `root`, is opened at its first read,
// and a missing key is remembered as missing. The registry's error;
// ERROR_FILE_NOT_FOUND when the key is missing.
template <class Path>
LONG ReadKeptValue(KeptKeys& kept, bool keep, HKEY root, std::string_view name, const Path& path,
                   const char* entry, RawValue& value) {
  if (keep) {
    if (auto it = kept.find(name); it != kept.end()) {
      if (!it->second) return ERROR_FILE_NOT_FOUND;
      const LONG rc = ReadRaw(it->second.Get(), entry, value);
      if (rc != ERROR_KEY_DELETED && rc != ERROR_INVALID_HANDLE) return rc;
      kept.erase(it);  // deleted or closed meanwhile: opened again below
    }
  }
  CRegHandle key = OpenKey(root, path());
  const LONG rc = key ? ReadRaw(key.Get(), entry, value) : ERROR_FILE_NOT_FOUND;
  if (keep) kept.emplace(name, std::move(key));
  return rc;
}

}  // namespace

void CTqApp::ForgetMissingKeys() const {
  for (auto* kept : {&m_readKeys, &m_machineKeys})
    std::erase_if(*kept, [](const auto& entry) { return !entry.second; });
}

BOOL CTqApp::WriteProfileValue(const char* section, const char* entry, DWORD type, const BYTE* data,
                               DWORD size) {
  const std::string_view name = SectionName(section);
  if (m_keepProfileKeys > 0) {
    if (auto kept = m_writeKeys.find(name); kept != m_writeKeys.end()) {
      if (Z9RegSetValueEx(kept->second.Get(), entry, 0, type, data, size) == ERROR_SUCCESS) return TRUE;
      m_writeKeys.erase(kept);  // deleted meanwhile: created again below
    }
  }
  ForgetMissingKeys();
  CRegHandle key = CreateKey(SectionPath(GetProfileBase(), section));
  if (!key) return FALSE;
  const BOOL written = Z9RegSetValueEx(key.Get(), entry, 0, type, data, size) == ERROR_SUCCESS;
  if (m_keepProfileKeys > 0) m_writeKeys.emplace(name, std::move(key));
  return written;
}

int CTqApp::GetProfileInt(const char* section, const char* entry, int defaultValue) {
  RawValue value;
  if (ReadKeptValue(
          m_readKeys, m_keepProfileKeys > 0, HKEY_CURRENT_USER, SectionName(section),
          [&] { return SectionPath(GetProfileBase(), section); }, entry, value) != ERROR_SUCCESS)
    return defaultValue;
  if (value.type != REG_DWORD || value.size != 4) {
    NoteSettingIgnored(KeyEntry(section ? section : "", entry), "not a 32-bit number");
    return defaultValue;
  }
  DWORD v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | value.Data()[i];
  return static_cast<int>(v);
}

std::string CTqApp::GetProfileString(const char* section, const char* entry,
                                     const std::string& defaultValue) {
  RawValue value;
  if (ReadKeptValue(
          m_readKeys, m_keepProfileKeys > 0, HKEY_CURRENT_USER, SectionName(section),
          [&] { return SectionPath(GetProfileBase(), section); }, entry, value) != ERROR_SUCCESS)
    return defaultValue;
  if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) {
    NoteSettingIgnored(KeyEntry(section ? section : "", entry), "not a text");
    return defaultValue;
  }
  return TextOf(value);
}

BOOL CTqApp::WriteProfileInt(const char* section, const char* entry, int value) {
  const DWORD v = static_cast<DWORD>(value);
  const BYTE bytes[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                         static_cast<BYTE>(v >> 24)};
  return WriteProfileValue(section, entry, REG_DWORD, bytes, 4);
}

BOOL CTqApp::WriteProfileString(const char* section, const char* entry, std::string_view value) {
  // With its terminating zero; a short text without a buffer from the heap.
  char small[kFirstRead];
  std::string large;
  char* text = small;
  if (value.size() >= sizeof small) {
    large.resize(value.size());
    text = large.data();
  }
  std::copy(value.begin(), value.end(), text);
  text[value.size()] = '\0';
  return WriteProfileValue(section, entry, REG_SZ, reinterpret_cast<const BYTE*>(text),
                           static_cast<DWORD>(value.size() + 1));
}

namespace {

// The machine string `value` read of `keyPath`, or the default and a note.
std::string MachineString(const RawValue& value, const std::string& keyPath, const char* entry,
                          const std::string& defaultValue) {
  if ((value.type != REG_SZ && value.type != REG_EXPAND_SZ) || value.size > kMachineStringMax) {
    NoteSettingIgnored("HKEY_LOCAL_MACHINE\\" + KeyEntry(keyPath, entry), "not a text of at most 260 bytes");
    return defaultValue;
  }
  return TextOf(value);
}

}  // namespace

std::string CTqApp::ReadMachineString(const std::string& keyPath, const char* entry,
                                      const std::string& defaultValue) {
  CRegHandle key = OpenKey(HKEY_LOCAL_MACHINE, keyPath);
  RawValue value;
  if (!key || ReadRaw(key.Get(), entry, value) != ERROR_SUCCESS) return defaultValue;
  return MachineString(value, keyPath, entry, defaultValue);
}

std::string CTqApp::ReadHostString(const std::string& keyPath, const char* entry,
                                   const std::string& defaultValue) {
  RawValue value;
  if (ReadKeptValue(
          m_machineKeys, m_keepProfileKeys > 0, HKEY_LOCAL_MACHINE, keyPath,
          [&]() -> const std::string& { return keyPath; }, entry, value) != ERROR_SUCCESS)
    return defaultValue;
  return MachineString(value, keyPath, entry, defaultValue);
}

std::string CTqApp::GetHostPath() { return ReadMachineString(kHostPathsKey, "Ovrin_Dir", ""); }
