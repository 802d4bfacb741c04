// The about box's texts from the registry, on a registry store of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "condition/common/about_box.h"
#include "platform/base/not_built.h"
#include "platform/registry/registry.h"
#include "platform/registry/store.h"

namespace about_box_test {

using pel::CAboutBox;

class AboutBox : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelabout-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    setenv("TK_REGISTRY", (dir_ / "registry.db").c_str(), 1);
    tk::registry::ResetDefaultStore();
  }
  void TearDown() override {
    EXPECT_EQ(tk::registry::DefaultStore().OpenHandleCount(), 0u);
    tk::registry::ResetDefaultStore();
    unsetenv("TK_REGISTRY");
    std::filesystem::remove_all(dir_);
  }
  static void Set(const char* path, const char* name, DWORD type, const std::string& bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                            static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static void SetText(const char* path, const char* name, const std::string& text, DWORD type = REG_SZ) {
    Set(path, name, type, text + '\0');
  }
  std::filesystem::path dir_;
};

constexpr const char* kZem = "SOFTWARE\\Korvath\\Shared Tools\\Z9ZEM";
constexpr const char* kUser = "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\UserInfo";

TEST_F(AboutBox, DefaultsWithoutRegistryKeys) {
  for (const CAboutBox::Style& style : {CAboutBox::Version3(), CAboutBox::Earlier()}) {
    CAboutBox box(style);
    box.Initialize();
    EXPECT_EQ(box.ItemText(CAboutBox::kProductItem), style.product);
    EXPECT_EQ(box.ItemText(CAboutBox::kVersionItem), "5.0");
    EXPECT_EQ(box.ItemText(CAboutBox::kUserItem), "???");
    EXPECT_EQ(box.ItemText(CAboutBox::kCompanyItem), "???");
    EXPECT_EQ(box.ItemText(CAboutBox::kRevisionItem), "");
    EXPECT_FALSE(box.IsItemVisible(CAboutBox::kRevisionLabelItem));
    EXPECT_TRUE(box.IsItemVisible(CAboutBox::kRevisionItem));
  }
  EXPECT_EQ(CAboutBox::Earlier().product, "Velumar Condition Editor");
}

TEST_F(AboutBox, RegistryTextsReplaceTheDefaultsWithTheAmpersandsOfTheStyle) {
  SetText(kZem, "Version", "5.2", REG_EXPAND_SZ);
  SetText(kZem, "Corr", "17");
  SetText(kZem, "DisplayName", "Editor & Co");
  SetText(kUser, "Name", "Ann");
  SetText(kUser, "Company", "A & B");
  CAboutBox earlier(CAboutBox::Earlier());
  earlier.Initialize();
  EXPECT_EQ(earlier.ItemText(CAboutBox::kVersionItem), "5.2");
  EXPECT_EQ(earlier.ItemText(CAboutBox::kRevisionItem), "17");
  EXPECT_TRUE(earlier.IsItemVisible(CAboutBox::kRevisionLabelItem));
  EXPECT_EQ(earlier.ItemText(CAboutBox::kProductItem), "Editor  Co");
  EXPECT_EQ(earlier.ItemText(CAboutBox::kUserItem), "Ann");
  EXPECT_EQ(earlier.ItemText(CAboutBox::kCompanyItem), "A  B");
  CAboutBox v3(CAboutBox::Version3());
  v3.Initialize();
  EXPECT_EQ(v3.ItemText(CAboutBox::kCompanyItem), "A && B");
}

TEST_F(AboutBox, UnfitValuesKeepTheDefaults) {
  SetText(kZem, "Corr", "");                                    // empty revision: label hidden
  Set(kZem, "Version", REG_DWORD, std::string("\x05\0\0\0", 4));  // not a string
  SetText(kZem, "DisplayName", std::string(255, 'x'));           // 256 bytes with its zero
  SetText(kUser, "Name", std::string(254, 'n'));                 // 255 bytes: fits
  CAboutBox box(CAboutBox::Version3());
  box.Initialize();
  EXPECT_FALSE(box.IsItemVisible(CAboutBox::kRevisionLabelItem));
  EXPECT_EQ(box.ItemText(CAboutBox::kVersionItem), "5.0");
  EXPECT_EQ(box.ItemText(CAboutBox::kProductItem), "VELUMAR Condition Editor");
  EXPECT_EQ(box.ItemText(CAboutBox::kUserItem), std::string(254, 'n'));

  SetText(kZem, "Corr", "3", REG_DWORD);
  box.Initialize();
  EXPECT_FALSE(box.IsItemVisible(CAboutBox::kRevisionLabelItem));
}

TEST(AboutBoxText, DoublingStopsOnceTheTextIsLongEnough) {
  EXPECT_EQ(CAboutBox::PrepareText("&a&", CAboutBox::Ampersands::doubled), "&&a&&");
  const std::string many(200, '&');
  const std::string doubled = CAboutBox::PrepareText(many, CAboutBox::Ampersands::doubled);
  EXPECT_EQ(doubled.size(), 254u);  // 54 doublings, then the scan stops
  EXPECT_EQ(CAboutBox::PrepareText(many, CAboutBox::Ampersands::removed), "");
}

TEST(AboutBoxCommands, OkAndCancelEndTheDialogAndTheWindowIsNotBuilt) {
  EXPECT_EQ(CAboutBox::OnCommand(1), 1);
  EXPECT_EQ(CAboutBox::OnCommand(2), 2);
  EXPECT_EQ(CAboutBox::OnCommand(122), 0);
  CAboutBox box(CAboutBox::Version3());
  EXPECT_THROW(box.DoModal(), CNotBuiltError);
}

}  // namespace about_box_test
