// A host installation in a temporary folder: the registry values that name
// it and the editor's language files in its editor folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/registry/registry.h"

namespace tk::testing {

inline void SetHostValue(const std::string& keyPath, const std::string& name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, ("SOFTWARE\\Korvath\\Ovrin\\2.0\\" + keyPath).c_str(), &key),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

inline void RemoveHostValue(const std::string& keyPath, const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKey(HKEY_LOCAL_MACHINE, ("SOFTWARE\\Korvath\\Ovrin\\2.0\\" + keyPath).c_str(), &key) !=
      ERROR_SUCCESS)
    return;
  RegDeleteValue(key, name.c_str());
  RegCloseKey(key);
}

// The host's folder `host` with the editor's language files in its editor
// folder, named by the registry values.
inline void InstallHost(const std::filesystem::path& host) {
  const std::filesystem::path editor = host / "Z9TKR";
  std::filesystem::create_directories(editor / "res");
  for (const char* name : {"tkresa.xml", "tkresb.xml"})
    std::filesystem::copy_file(std::filesystem::path(TK_HOSTEXT_LANGUAGE_FILES) / name,
                               editor / "res" / name);
  SetHostValue("General\\Paths", "Ovrin_Dir", host.string());
  RemoveHostValue("Applications\\tkeditor", "Path");
  SetHostValue("General\\Languages", "Current", "English");
  SetHostValue("General\\LangExtensions", "English", "b");
  SetHostValue("General\\LangExtensions", "Deutsch", "A");
}

class HostInstallation : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tk_hostext_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    host_ = pattern;
    editor_ = host_ / "Z9TKR";
    InstallHost(host_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(host_, ec);
  }

  std::filesystem::path host_;
  std::filesystem::path editor_;
};

// One host installation for every test that loads tkhostext: the library
// keeps the folders it found at its first use for as long as it is loaded.
// Each test sets the host's language values again.
class LoadedHost : public ::testing::Test {
 protected:
  static const std::filesystem::path& Host() {
    static const std::filesystem::path& host = *new std::filesystem::path([] {
      std::string pattern = (std::filesystem::temp_directory_path() / "tk_hostext_XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) return std::string();
      ::testing::AddGlobalTestEnvironment(new Remover(pattern));  // gtest owns it
      InstallHost(pattern);
      return pattern;
    }());
    return host;
  }
  void SetUp() override {
    ASSERT_FALSE(Host().empty());
    SetHostValue("General\\Paths", "Ovrin_Dir", Host().string());
    SetHostValue("General\\Languages", "Current", "English");
    SetHostValue("General\\LangExtensions", "English", "b");
  }

 private:
  struct Remover : ::testing::Environment {
    explicit Remover(std::filesystem::path path) : path_(std::move(path)) {}
    void TearDown() override {
      std::error_code ec;
      std::filesystem::remove_all(path_, ec);
    }
    std::filesystem::path path_;
  };
};

}  // namespace tk::testing
