// Every test runs on a store of its own in a temporary folder: TK_REGISTRY
// points there and the default store is reopened. At its end no handle of
// the default store may be open.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/store.h"

namespace tk::registry::test {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tkreg-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    store_path_ = (dir_ / "registry.db").string();
    setenv("TK_REGISTRY", store_path_.c_str(), 1);
    ResetDefaultStore();
  }
  void TearDown() override {
    // Every test closes what it opens.
    EXPECT_EQ(DefaultStore().OpenHandleCount(), 0u) << "registry handles left open";
    ResetDefaultStore();
    unsetenv("TK_REGISTRY");
    std::filesystem::remove_all(dir_);
  }

  std::string File(const std::string& name) const { return (dir_ / name).string(); }

  // Creates `path` below HKEY_CURRENT_USER with full access.
  HKEY Create(const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS)
        << path;
    return key;
  }

  static void SetString(HKEY key, const char* name, const std::string& text) {
    ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
  }
  static void SetDword(HKEY key, const char* name, DWORD v) {
    ASSERT_EQ(RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4),
              ERROR_SUCCESS);
  }
  static DWORD GetDword(HKEY key, const char* name) {
    DWORD v = 0, size = 4, type = 0;
    EXPECT_EQ(RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size),
              ERROR_SUCCESS)
        << name;
    EXPECT_EQ(type, REG_DWORD);
    return v;
  }
  static std::vector<std::string> SubKeys(HKEY key) {
    std::vector<std::string> names;
    char name[1024];
    for (DWORD i = 0;; ++i) {
      DWORD cch = sizeof name;
      LONG rc = RegEnumKeyEx(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(rc, ERROR_SUCCESS);
      if (rc != ERROR_SUCCESS) break;
      names.emplace_back(name, cch);
    }
    return names;
  }
  static std::vector<std::string> ValueNames(HKEY key) {
    std::vector<std::string> names;
    char name[1024];
    for (DWORD i = 0;; ++i) {
      DWORD cch = sizeof name;
      LONG rc = RegEnumValue(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(rc, ERROR_SUCCESS);
      if (rc != ERROR_SUCCESS) break;
      names.emplace_back(name, cch);
    }
    return names;
  }

  std::filesystem::path dir_;
  std::string store_path_;
};

}  // namespace tk::registry::test
