// The framework's profile access of the application and the host's values
// in HKEY_LOCAL_MACHINE, through the registry wrappers.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings_note.h"
#include "app/tq_app.h"
#include "compiler/registry/z9reg.h"

namespace {

constexpr DWORD kMachineStringMax = 260;

// A value's type and bytes.
struct RawValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// Room for a number or a short text: most settings are read in one call.
constexpr DWORD kFirstRead = 64;

// The registry's error when the value is missing or cannot be read.
LONG ReadRaw(HKEY key, const char* entry, DWORD& type, std::vector<BYTE>& data) {
  data.assign(kFirstRead, 0);
  DWORD size = kFirstRead;
  LONG rc = Z9RegQueryValueEx(key, entry, nullptr, &type, data.data(), &size);
  if (rc == ERROR_MORE_DATA) {
    // `size` is the stored size: read again with room for it.
    data.assign(size, 0);
    rc = Z9RegQueryValueEx(key, entry, nullptr, &type, data.data(), &size);
  }
  if (rc != ERROR_SUCCESS) return rc;
  data.resize(size);
  return ERROR_SUCCESS;
}

bool ReadRaw(HKEY key, const char* entry, RawValue& out) {
  return ReadRaw(key, entry, out.type, out.data) == ERROR_SUCCESS;
}

// A REG_SZ value's text: up to its first zero.
std::string TextOf(const RawValue& raw) {
  std::string text(raw.data.begin(), raw.data.end());
  if (auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  return text;
}

std::string KeyEntry(const std::string& key, const char* entry) { return key + "\\" + (entry ? entry : ""); }

// Built in one piece: every setting read or written asks for its section's path.
std::string SectionPath(const std::string& profileBase, const char* section) {
  constexpr std::string_view kSoftware = "Software\\";
  const std::string_view name = section ? section : "";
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

}  // namespace

CProfileKeys::~CProfileKeys() {
  if (--m_app.m_keepProfileKeys > 0) return;
  m_app.m_readKeys.clear();
  m_app.m_machineKeys.clear();
  m_app.m_writeKeys.clear();
}

namespace {

// Reads a value of the key at `path` below `root` through `kept` while keys
// are kept (`keep`): the key is opened at its first read, and a missing key
// is remembered as missing. The registry's error; ERROR_FILE_NOT_FOUND when
// the key is missing.
LONG ReadKeptValue(std::map<std::string, CRegHandle>& kept, bool keep, HKEY root, const std::string& path,
                   const char* entry, DWORD& type, std::vector<BYTE>& data) {
  if (keep) {
    if (auto it = kept.find(path); it != kept.end()) {
      if (!it->second) return ERROR_FILE_NOT_FOUND;
      const LONG rc = ReadRaw(it->second.Get(), entry, type, data);
      if (rc != ERROR_KEY_DELETED && rc != ERROR_INVALID_HANDLE) return rc;
      kept.erase(it);  // deleted or closed meanwhile: opened again below
    }
  }
  CRegHandle key = OpenKey(root, path);
  const LONG rc = key ? ReadRaw(key.Get(), entry, type, data) : ERROR_FILE_NOT_FOUND;
  if (keep) kept.emplace(path, std::move(key));
  return rc;
}

}  // namespace

void CTqApp::ForgetMissingKeys() const {
  for (auto* kept : {&m_readKeys, &m_machineKeys})
    std::erase_if(*kept, [](const auto& entry) { return !entry.second; });
}

bool CTqApp::ReadProfileValue(const std::string& path, const char* entry, DWORD& type,
                              std::vector<BYTE>& data) {
  return ReadKeptValue(m_readKeys, m_keepProfileKeys > 0, HKEY_CURRENT_USER, path, entry, type, data) ==
         ERROR_SUCCESS;
}

BOOL CTqApp::WriteProfileValue(const std::string& path, const char* entry, DWORD type, const BYTE* data,
                               DWORD size) {
  if (m_keepProfileKeys > 0) {
    if (auto kept = m_writeKeys.find(path); kept != m_writeKeys.end()) {
      if (Z9RegSetValueEx(kept->second.Get(), entry, 0, type, data, size) == ERROR_SUCCESS) return TRUE;
      m_writeKeys.erase(kept);  // deleted meanwhile: created again below
    }
  }
  ForgetMissingKeys();
  CRegHandle key = CreateKey(path);
  if (!key) return FALSE;
  const BOOL written = Z9RegSetValueEx(key.Get(), entry, 0, type, data, size) == ERROR_SUCCESS;
  if (m_keepProfileKeys > 0) m_writeKeys.emplace(path, std::move(key));
  return written;
}

int CTqApp::GetProfileInt(const char* section, const char* entry, int defaultValue) {
  RawValue value;
  if (!ReadProfileValue(SectionPath(GetProfileBase(), section), entry, value.type, value.data))
    return defaultValue;
  if (value.type != REG_DWORD || value.data.size() != 4) {
    NoteSettingIgnored(KeyEntry(section ? section : "", entry), "not a 32-bit number");
    return defaultValue;
  }
  DWORD v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | value.data[static_cast<std::size_t>(i)];
  return static_cast<int>(v);
}

std::string CTqApp::GetProfileString(const char* section, const char* entry,
                                     const std::string& defaultValue) {
  RawValue value;
  if (!ReadProfileValue(SectionPath(GetProfileBase(), section), entry, value.type, value.data))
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
  return WriteProfileValue(SectionPath(GetProfileBase(), section), entry, REG_DWORD, bytes, 4);
}

BOOL CTqApp::WriteProfileString(const char* section, const char* entry, std::string_view value) {
  const std::string terminated(value);
  return WriteProfileValue(SectionPath(GetProfileBase(), section), entry, REG_SZ,
                           reinterpret_cast<const BYTE*>(terminated.c_str()),
                           static_cast<DWORD>(terminated.size() + 1));
}

namespace {

// The machine string `value` read of `keyPath`, or the default and a note.
std::string MachineString(const RawValue& value, const std::string& keyPath, const char* entry,
                          const std::string& defaultValue) {
  if ((value.type != REG_SZ && value.type != REG_EXPAND_SZ) || value.data.size() > kMachineStringMax) {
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
  if (!key || !ReadRaw(key.Get(), entry, value)) return defaultValue;
  return MachineString(value, keyPath, entry, defaultValue);
}

std::string CTqApp::ReadHostString(const std::string& keyPath, const char* entry,
                                   const std::string& defaultValue) {
  RawValue value;
  if (ReadKeptValue(m_machineKeys, m_keepProfileKeys > 0, HKEY_LOCAL_MACHINE, keyPath, entry, value.type,
                    value.data) != ERROR_SUCCESS)
    return defaultValue;
  return MachineString(value, keyPath, entry, defaultValue);
}

std::string CTqApp::GetHostPath() { return ReadMachineString(kHostPathsKey, "Ovrin_Dir", ""); }
