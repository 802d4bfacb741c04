// Registry test helpers.
//
// RegistrySandbox: a temporary folder with a fresh default registry store
// (TK_REGISTRY) for one test, and clean registry wrapper state.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "compiler/registry/z9reg_testing.h"
#include "platform/registry/registry.h"
#include "platform/registry/store.h"

// Gives one test its own registry: while a RegistrySandbox lives, TK_REGISTRY names a store file
// in a temporary folder, and both its ends reset the default store and the wrapper state. RawKey
// and KeyExists then reach keys through the registry layer to prepare and check contents. Declare
// the sandbox before a RawKey, so that the key closes before the store is reset and the folder
// removed. The environment is process-wide, so two sandboxes alive at once would disturb each
// other.
class RegistrySandbox {
 public:
  RegistrySandbox() {
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, which afterwards holds
    // the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "tkreg-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot create a temporary folder";
    dir_ = pattern;
    setenv("TK_REGISTRY", (dir_ / "registry.db").c_str(), 1);
    unsetenv("TK_REGSERVER_STORE");
    tk::registry::ResetDefaultStore();
    tk::z9reg::ResetForTests();
    tk::z9reg::SetSystemLibraryTestHook({});
  }
  ~RegistrySandbox() {
    tk::z9reg::ResetForTests();
    tk::z9reg::SetSystemLibraryTestHook({});
    tk::registry::ResetDefaultStore();
    unsetenv("TK_REGISTRY");
    unsetenv("TK_REGSERVER_STORE");
    // With an error_code a failed removal does not throw, which matters in a destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  RegistrySandbox(const RegistrySandbox&) = delete;
  RegistrySandbox& operator=(const RegistrySandbox&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// A key of the default store opened (created) through the registry layer.
class RawKey {
 public:
  RawKey(HKEY root, const std::string& path) {
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                             &disposition),
              ERROR_SUCCESS)
        << path;
  }
  ~RawKey() {
    if (key_) RegCloseKey(key_);
  }
  RawKey(const RawKey&) = delete;
  RawKey& operator=(const RawKey&) = delete;
  HKEY get() const { return key_; }

  // A failed ASSERT leaves just this method; the calling test goes on.
  void SetBytes(const char* name, DWORD type, const std::vector<BYTE>& bytes) {
    ASSERT_EQ(RegSetValueEx(key_, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
  }
  void SetText(const char* name, const std::string& text) {
    // The size includes the closing zero: "ab" is stored as 3 bytes, an empty text as 1.
    ASSERT_EQ(RegSetValueEx(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
  }
  void SetDword(const char* name, DWORD v) {
    ASSERT_EQ(RegSetValueEx(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4),
              ERROR_SUCCESS);
  }
  // Type and bytes of a value; type REG_NONE and no bytes when it is missing.
  std::pair<DWORD, std::vector<BYTE>> Get(const char* name) const {
    DWORD type = REG_NONE;
    DWORD size = 0;
    // Without a buffer this query yields type and size; the second one fills a buffer of that
    // size. The empty result has type 0, which is REG_NONE.
    if (RegQueryValueEx(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    std::vector<BYTE> bytes(size);
    EXPECT_EQ(RegQueryValueEx(key_, name, nullptr, &type, bytes.data(), &size), ERROR_SUCCESS);
    bytes.resize(size);
    return {type, bytes};
  }
  DWORD SubKeyCount() const { return Info().first; }
  DWORD ValueCount() const { return Info().second; }

 private:
  std::pair<DWORD, DWORD> Info() const {
    DWORD subKeys = 0, values = 0;
    EXPECT_EQ(RegQueryInfoKey(key_, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                              nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    return {subKeys, values};
  }
  HKEY key_ = nullptr;
};

// Opens without creating, so the check itself adds no key; any error on opening counts as missing.
inline bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}
