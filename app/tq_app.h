// The editor's application object. For now it holds the application's own
// profile access and the workspace layout; the rest of the application
// (start-up, documents, commands) comes with the window layer.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_frame_layout.h"
#include "app/regable.h"
#include "platform/base/types.h"
#include "platform/registry/registry.h"

// An open registry key, closed through the registry wrappers.
class CRegHandle {
 public:
  CRegHandle() = default;
  explicit CRegHandle(HKEY key) : m_key(key) {}
  ~CRegHandle();
  CRegHandle(CRegHandle&& other) noexcept : m_key(other.m_key) { other.m_key = nullptr; }
  CRegHandle& operator=(CRegHandle&& other) noexcept;
  CRegHandle(const CRegHandle&) = delete;
  CRegHandle& operator=(const CRegHandle&) = delete;

  HKEY Get() const { return m_key; }
  explicit operator bool() const { return m_key != nullptr; }

 private:
  HKEY m_key = nullptr;
};

class CTqApp : public IRegable {
 public:
  static constexpr const char* kDefaultAppName = "Z9-Takro";
  static constexpr const char* kRegistryKey = "Korvath\\Ovrin\\2.0\\Applications";
  static constexpr const char* kWorkspaceKey = "Workspace_V5.1";

  explicit CTqApp(std::string appName = kDefaultAppName);

  // Base of the application's own profile access: the key "profile" below
  // root, "Software", keyPath. A null profile stands for the application name.
  void SetRegistryBase(const char* keyPath, HKEY root, const char* profile);

  // The profile key of the registry base (created when missing); empty on
  // any failure.
  CRegHandle GetAppRegistryKey() const;
  // The section below the profile key (created when missing); empty on any
  // failure.
  CRegHandle GetSectionKey(const char* section) const;

  // Reads a value into `buffer` of `size` bytes. A larger stored value fills
  // the buffer with its leading bytes. `size` becomes the number of bytes
  // copied. FALSE without a registry base, when the section cannot be opened
  // or the value cannot be read.
  BOOL ReadUdaBinary(const char* section, const char* entry, void* buffer, DWORD& size) const;
  BOOL WriteUdaBinary(const char* section, const char* entry, const void* data, DWORD size) const;
  // The same on a section key the caller holds (GetSectionKey): reading or
  // writing several values opens the key once, not once for each.
  static BOOL ReadUdaBinary(HKEY sectionKey, const char* entry, void* buffer, DWORD& size);
  static BOOL WriteUdaBinary(HKEY sectionKey, const char* entry, const void* data, DWORD size);
  // Writes `text` and its terminating zero as REG_SZ.
  BOOL WriteUdaString(const char* section, const char* entry, std::string_view text) const;

  // The framework's profile: values of `section` below the profile key
  // HKEY_CURRENT_USER\Software\<profile base>. A missing value gives the
  // default; a value of another type or size gives the default and a note in
  // the trace (NoteSettingIgnored).
  int GetProfileInt(const char* section, const char* entry, int defaultValue);
  std::string GetProfileString(const char* section, const char* entry, const std::string& defaultValue);
  BOOL WriteProfileInt(const char* section, const char* entry, int value);
  // Writes REG_SZ with its terminating zero.
  BOOL WriteProfileString(const char* section, const char* entry, std::string_view value);

  // A string value of HKEY_LOCAL_MACHINE of at most 260 bytes; the default
  // when the key or the value is missing, the default and a note when it is
  // no string.
  static std::string ReadMachineString(const std::string& key, const char* entry,
                                       const std::string& defaultValue);
  // The same through the keys kept while a CProfileKeys lives: each key is
  // opened once, and one missing at its first read stays missing meanwhile.
  std::string ReadHostString(const std::string& key, const char* entry, const std::string& defaultValue);
  // The host's installation folder ("Ovrin_Dir" of kHostPathsKey); empty
  // when missing.
  static constexpr const char* kHostPathsKey = "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\Paths";
  static std::string GetHostPath();

  const std::string& GetAppName() const { return m_appName; }

  // "Korvath\Ovrin\2.0\Applications\<application name>".
  const std::string& GetProfileBase();
  // "Software\<profile base>\Workspace_V5.1" below HKEY_CURRENT_USER.
  std::string GetWorkspaceKeyPath();

  // The main frame whose layout the workspace holds (not owned).
  void SetMainFrameLayout(IMainFrameLayout* frame) { m_mainFrame = frame; }

  // Write and read the workspace layout; registry failures are dropped.
  void SaveWorkspace();
  void RestoreWorkspace();

  // Main window placement, block window z-order numbers and docking state.
  void StoreLayout(CRegive& key) override;

  // The settings variant (command 32879): the settings sheet edits the
  // compile options, whose pages then show the shared interface check.
  BOOL m_settingsVariant = FALSE;

 private:
  friend class CProfileKeys;
  // Keys this object creates may be ones remembered as missing.
  void ForgetMissingKeys() const;
  // Writes a value of the profile's `section` (its key created when missing,
  // and kept open while a CProfileKeys lives).
  BOOL WriteProfileValue(const char* section, const char* entry, DWORD type, const BYTE* data, DWORD size);

  std::string m_appName;
  std::string m_profileBase;
  // Private registry base.
  std::string m_keyPath;
  std::string m_profile;
  HKEY m_root = nullptr;
  IMainFrameLayout* m_mainFrame = nullptr;
  // Keys kept open while CProfileKeys live: the profile's section keys by
  // section name (m_readKeys, m_writeKeys), the host's keys of
  // HKEY_LOCAL_MACHINE by key path (m_machineKeys). For reading an empty
  // handle marks a key that was missing.
  int m_keepProfileKeys = 0;
  mutable std::map<std::string, CRegHandle, std::less<>> m_readKeys;
  mutable std::map<std::string, CRegHandle, std::less<>> m_machineKeys;
  std::map<std::string, CRegHandle, std::less<>> m_writeKeys;
};

// While one lives, the application's profile access keeps the section keys
// it opens: loading or saving all settings walks each section's key path
// once instead of once for every value. A key that is missing when first
// read is remembered as missing until this object creates a key. The keys
// are closed when the last one goes.
class CProfileKeys {
 public:
  explicit CProfileKeys(CTqApp& app) : m_app(app) { ++m_app.m_keepProfileKeys; }
  ~CProfileKeys();
  CProfileKeys(const CProfileKeys&) = delete;
  CProfileKeys& operator=(const CProfileKeys&) = delete;

 private:
  CTqApp& m_app;
};
