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

}  // namespace tk::testing
