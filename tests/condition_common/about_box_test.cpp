// The about box's texts from the registry, on a registry store of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "condition/common/about_box.h"
#include "platform/base/not_built.h"
#include "platform/registry/registry.h"
#include "platform/registry/store.h"
#include "platform/ui/control_dialogs.h"
#include "platform/com/object.h"

#include <map>
#include <vector>

namespace about_box_test {

using pel::CAboutBox;
using tk::com::ComPtr;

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

TEST(AboutBoxCommands, OkAndCancelEndTheDialogAndWithoutASiteThereIsNone) {
  EXPECT_EQ(CAboutBox::OnCommand(1), 1);
  EXPECT_EQ(CAboutBox::OnCommand(2), 2);
  EXPECT_EQ(CAboutBox::OnCommand(122), 0);
  CAboutBox box(CAboutBox::Version3());
  std::string error;
  EXPECT_EQ(box.DoModal(nullptr, error), E_NOINTERFACE);
  EXPECT_NE(error.find("offers no dialogs"), std::string::npos) << error;
}

}  // namespace about_box_test

// ---- the about box's dialog, through a dialog service double ----------------------------

namespace about_box_test {

// A dialog with the items of the about layout; it records what the about
// box sets and how it was ended.
class FakeDialog : public tk::com::ComObject<IControlDialog> {
 public:
  std::map<int, std::string> texts{{122, ""}, {123, "host"}, {124, ""}, {126, ""}, {127, ""}, {128, ""}, {129, "Rev"}, {1, "OK"}};
  std::map<int, bool> shown;
  int ended = 0;
  bool Has(int id) const { return texts.count(id) != 0; }
  HRESULT GetWindow(HWND*) override { return E_NOTIMPL; }
  HRESULT GetItemText(int, char*, UINT, UINT*) override { return E_NOTIMPL; }
  HRESULT SetItemText(int id, const char* text) override {
    if (!Has(id)) return E_INVALIDARG;
    texts[id] = text;
    return S_OK;
  }
  HRESULT ShowItem(int id, BOOL show) override {
    if (!Has(id)) return E_INVALIDARG;
    shown[id] = show != FALSE;
    return S_OK;
  }
  HRESULT IsItemVisible(int, BOOL*) override { return E_NOTIMPL; }
  HRESULT EnableItem(int, BOOL) override { return E_NOTIMPL; }
  HRESULT IsItemEnabled(int, BOOL*) override { return E_NOTIMPL; }
  HRESULT GetCheck(int, int*) override { return E_NOTIMPL; }
  HRESULT SetCheck(int, int) override { return E_NOTIMPL; }
  HRESULT GetSelection(int, int*) override { return E_NOTIMPL; }
  HRESULT SetSelection(int, int) override { return E_NOTIMPL; }
  HRESULT EndDialog(int result) override {
    ended = result;
    return S_OK;
  }
  HRESULT Show(int) override { return E_UNEXPECTED; }
  HRESULT Move(LPCRECT) override { return E_UNEXPECTED; }
  HRESULT Destroy() override { return E_UNEXPECTED; }
  HRESULT TranslateKey(MSG*) override { return S_FALSE; }
};

// The service: a modal run opens a FakeDialog, presses `presses` in turn
// until one ends it, and answers the end id.
class FakeDialogs : public tk::com::ComObject<IControlDialogs> {
 public:
  std::vector<int> presses;
  HRESULT failure = S_OK;
  UINT templateId = 0;
  bool layoutGiven = false;
  ComPtr<FakeDialog> dialog;
  HRESULT RunModal(UINT id, const char* layout, IControlDialogEvents* events, INT_PTR* result) override {
    templateId = id;
    layoutGiven = layout != nullptr;
    if (FAILED(failure)) return failure;
    dialog = tk::com::MakeComObject<FakeDialog>();
    events->OnInitDialog(dialog.Get());
    for (int press : presses) {
      if (events->OnCommand(dialog.Get(), press, BN_CLICKED) == S_FALSE) dialog->ended = press;
      if (dialog->ended != 0) break;
    }
    *result = dialog->ended;
    return S_OK;
  }
  HRESULT CreateChild(UINT, const char*, HWND, IControlDialogEvents*, IControlDialog**) override { return E_NOTIMPL; }
  HRESULT GetLayoutSize(UINT, const char*, SIZE*) override { return E_NOTIMPL; }
  HRESULT GetModifierKeys(DWORD*) override { return E_NOTIMPL; }
};

TEST_F(AboutBox, TheDialogShowsTheTextsOfTheRegistryAndEndsWithOkOrCancel) {
  struct Case {
    const char* what;
    bool revision;
    std::vector<int> presses;
    int endedWith;
  };
  const Case cases[] = {
      {"no keys, OK", false, {122, 1}, 1},
      {"a revision and a company, Cancel", true, {2}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.revision) {
      SetText(kZem, "Corr", "17");
      SetText(kUser, "Company", "A & B");
    }
    CAboutBox box(CAboutBox::Earlier());
    const ComPtr<FakeDialogs> dialogs = tk::com::MakeComObject<FakeDialogs>();
    dialogs->presses = c.presses;
    std::string error;
    ASSERT_EQ(box.DoModal(dialogs.Get(), error), S_OK) << error;
    EXPECT_EQ(dialogs->templateId, 121u);
    EXPECT_FALSE(dialogs->layoutGiven);
    const FakeDialog& d = *dialogs->dialog.Get();
    EXPECT_EQ(d.ended, c.endedWith);
    EXPECT_EQ(d.texts.at(122), "Velumar Condition Editor");
    EXPECT_EQ(d.texts.at(123), "host");  // the fixed line stays
    EXPECT_EQ(d.texts.at(124), "5.0");
    EXPECT_EQ(d.texts.at(127), "???");
    EXPECT_EQ(d.texts.at(126), c.revision ? "A  B" : "???");
    EXPECT_EQ(d.texts.at(128), c.revision ? "17" : "");
    EXPECT_EQ(d.shown.at(129), c.revision);
  }
}

TEST_F(AboutBox, WithoutADialogServiceOrWhenTheRunFailsTheCallFailsWithAReason) {
  CAboutBox box(CAboutBox::Version3());
  std::string error;
  // A site that is no dialog service: the dialog object answers no IControlDialogs.
  const ComPtr<FakeDialog> notAService = tk::com::MakeComObject<FakeDialog>();
  EXPECT_EQ(box.DoModal(notAService.Get(), error), E_NOINTERFACE);
  EXPECT_NE(error.find("offers no dialogs"), std::string::npos) << error;
  for (HRESULT failure : {E_INVALIDARG, E_FAIL}) {
    const ComPtr<FakeDialogs> dialogs = tk::com::MakeComObject<FakeDialogs>();
    dialogs->failure = failure;
    error.clear();
    EXPECT_EQ(box.DoModal(dialogs.Get(), error), failure);
    EXPECT_NE(error.find("cannot be shown"), std::string::npos) << error;
  }
}

}  // namespace about_box_test
