// A dialog with a list box and a spin control exchanging data with its
// members: the user picks an entry and counts with the arrows, the dialog
// reads both back on OK.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/message_queue.h"
#include "tests/ui/gui_test.h"

namespace dialog_lists_test {

constexpr int kKinds = 10, kCount = 11, kSpin = 12;
// An id of the framework's range, above what the toolkit takes as it stands.
constexpr int kMarked = 0xE146;

// Chooses the kind of a new step and how many of it, 1 to 8.
class StepsDialog : public CDialog {
 public:
  StepsDialog() : CDialog("Schritte") {
    AddListBox(kKinds, CRect(10, 10, 160, 120), {"Schritt", "Initialschritt", "Makroschritt", "Sprung"});
    AddEdit(kCount, CRect(170, 10, 230, 36));
    AddSpinButton(kSpin, CRect(232, 10, 250, 36), 1, 8, kCount);
    AddCheckBox(kMarked, "Markiert", CRect(10, 130, 160, 150));
    AddButton(IDOK, "OK", CRect(170, 90, 250, 120));
  }
  void DoDataExchange(CDataExchange* dx) override {
    DDX_LBIndex(dx, kKinds, kind);
    DDX_LBString(dx, kKinds, kindName);
    DDX_Text(dx, kCount, count);
    DDV_MinMaxInt(dx, count, 1, 8);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    notices.emplace_back(LOWORD(wParam), HIWORD(wParam));
    return CDialog::OnCommand(wParam, lParam);
  }
  // The user's actions, once the dialog is up.
  std::function<void(StepsDialog&)> user;
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (user) ::PostMessage(m_hWnd, WM_USER + 1, 0, 0);
    return TRUE;
  }
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_USER + 1) {
      user(*this);
      ::PostMessage(m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return 0;
    }
    return CDialog::WindowProc(m, w, l);
  }
  int kind = 2;
  std::string kindName;
  int count = 3;
  std::vector<std::pair<UINT, UINT>> notices;
};

using tk::ui::testing::ChooseListEntry;
using tk::ui::testing::ClickSpin;

TEST(DialogLists, ListBoxAndSpinControlExchangeData) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create("dialogs", CRect(0, 0, 500, 400)));
  frame.ShowWindow(SW_SHOW);
  auto guard = std::make_unique<tk::ui::testing::ModalRunGuard>();

  struct Case {
    const char* what;
    std::function<void(StepsDialog&)> user;
    INT_PTR result;
    int kind, count;
    std::string kindName;
  } cases[] = {
      {"untouched: what the members held", [](StepsDialog& d) { EXPECT_EQ(d.GetDlgItemText(kCount), "3"); },
       IDOK, 2, 3, "Makroschritt"},
      {"another entry, two up",
       [](StepsDialog& d) {
         EXPECT_TRUE(ChooseListEntry(d, kKinds, 3));
         EXPECT_TRUE(ClickSpin(d, kSpin, true));
         EXPECT_TRUE(ClickSpin(d, kSpin, true));
       },
       IDOK, 3, 5, "Sprung"},
      {"counting stops at the top",
       [](StepsDialog& d) {
         for (int i = 0; i < 9; ++i) EXPECT_TRUE(ClickSpin(d, kSpin, true));
       },
       IDOK, 2, 8, "Makroschritt"},
      {"counting goes on from a typed number and stops at the bottom",
       [](StepsDialog& d) {
         d.SetDlgItemText(kCount, "2");
         for (int i = 0; i < 3; ++i) EXPECT_TRUE(ClickSpin(d, kSpin, false));
       },
       IDOK, 2, 1, "Makroschritt"},
  };
  for (const Case& c : cases) {
    StepsDialog dlg;
    dlg.user = c.user;
    EXPECT_EQ(dlg.DoModal(&frame), c.result) << c.what;
    EXPECT_EQ(dlg.kind, c.kind) << c.what;
    EXPECT_EQ(dlg.kindName, c.kindName) << c.what;
    EXPECT_EQ(dlg.count, c.count) << c.what;
  }

  // The dialog hears the selection change and the count's edit changing.
  StepsDialog dlg;
  dlg.user = [](StepsDialog& d) {
    d.notices.clear();
    EXPECT_TRUE(ChooseListEntry(d, kKinds, 0));
    EXPECT_TRUE(ClickSpin(d, kSpin, true));
    EXPECT_FALSE(ChooseListEntry(d, kKinds, 4));  // no such entry
    tk::ui::testing::DialogItemInfo info;
    ASSERT_TRUE(tk::ui::testing::DialogItem(d, kKinds, info));
    EXPECT_EQ(info.kind, "listbox");
    EXPECT_EQ(info.count, 4);
    ASSERT_TRUE(tk::ui::testing::DialogItem(d, kSpin, info));
    EXPECT_EQ(info.kind, "spin");
    // A control of the framework's range is reached and heard by its id.
    ASSERT_TRUE(tk::ui::testing::DialogItem(d, kMarked, info));
    EXPECT_EQ(info.kind, "check");
    EXPECT_EQ(d.GetDlgItemText(kMarked), "Markiert");
    EXPECT_TRUE(tk::ui::testing::ClickCheckBox(d, kMarked));
    EXPECT_EQ(d.IsDlgButtonChecked(kMarked), static_cast<UINT>(BST_CHECKED));
  };
  EXPECT_EQ(dlg.DoModal(&frame), IDOK);
  const std::vector<std::pair<UINT, UINT>> expected = {
      {kKinds, CBN_SELCHANGE}, {kCount, EN_CHANGE}, {kMarked, BN_CLICKED}, {IDOK, BN_CLICKED}};
  EXPECT_EQ(dlg.notices, expected);
  EXPECT_EQ(dlg.kindName, "Schritt");
  EXPECT_EQ(dlg.count, 4);
  guard.reset();
  frame.DestroyWindow();
  Pump();
}

}  // namespace dialog_lists_test
