// The toolbar combo box's edit field as a window of its own (found, hooked,
// typed into), and the property sheet's buttons as windows a derived sheet
// arranges, with the sheet's OnCmdMsg seeing the buttons' commands first.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/bars.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_queue.h"
#include "tests/ui/gui_test.h"

namespace sheet_buttons_test {

constexpr UINT kZoomBox = 32777;

// Records the keys released in a window and takes Enter.
class ReleasedKeysHook : public CWnd::IWindowHook {
 public:
  BOOL OnHookedMessage(CWnd*, UINT message, WPARAM wParam, LPARAM, LRESULT* result) override {
    if (message != WM_KEYUP) return FALSE;
    released.push_back(static_cast<UINT>(wParam));
    *result = 0;
    return wParam == VK_RETURN;
  }
  std::vector<UINT> released;
};

class ZoomBoxFrame : public CFrameWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND && LOWORD(wParam) == kZoomBox) codes.push_back(HIWORD(wParam));
    return CFrameWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<UINT> codes;
};

TEST(ToolbarCombo, TheEditFieldIsAChildWindowWhoseMessagesAHookSees) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  ZoomBoxFrame frame;
  ASSERT_TRUE(frame.Create("combo", CRect(0, 0, 500, 300)));
  CToolBar bar;
  ASSERT_TRUE(bar.Create(&frame, "Ansicht", AFX_IDW_TOOLBAR));
  CComboBox* box = bar.AddComboBox(kZoomBox, 90, {"200%", "100%", "50%"});
  bar.Realize();
  frame.ShowWindow(SW_SHOW);
  Pump();
  ASSERT_NE(nullptr, box);
  CWnd* field = box->GetEditField();
  ASSERT_NE(nullptr, field);
  EXPECT_EQ(field, box->GetWindow(GW_CHILD));
  EXPECT_EQ(box, field->GetParent());

  // The box's text is the field's.
  box->SetText("80%");
  EXPECT_EQ("80%", field->GetWindowText());
  field->SetWindowText("75%");
  EXPECT_EQ("75%", box->GetText());
  EXPECT_EQ(1, box->SetCurSel(1));
  EXPECT_EQ("100%", box->GetText());

  // A hook on the field sees its messages first and may take them.
  ReleasedKeysHook hook;
  field->AddWindowHook(&hook);
  field->SendMessage(WM_KEYUP, VK_TAB, 0);
  field->SendMessage(WM_KEYUP, VK_RETURN, 0);
  field->RemoveWindowHook(&hook);
  EXPECT_EQ((std::vector<UINT>{VK_TAB, VK_RETURN}), hook.released);

  // The focus in the field is the field's, a child of the box.
  field->SetFocus();
  Pump();
  if (CWnd::GetFocus() != nullptr) {
    EXPECT_EQ(field, CWnd::GetFocus());
  }
  frame.DestroyWindow();
  Pump();
  EXPECT_EQ(nullptr, box->GetEditField());
}

class PostingPage : public CPropertyPage {
 public:
  explicit PostingPage(UINT post) : CPropertyPage("Allgemein"), post_(post) {
    AddEdit(200, CRect(10, 10, 500, 30));
  }
  BOOL OnSetActive() override {
    for (int i = 0; i < 2; ++i)
      ::PostMessage(GetSheet()->m_hWnd, WM_COMMAND, MAKEWPARAM(static_cast<int>(post_), BN_CLICKED), 0);
    return TRUE;
  }

 private:
  UINT post_;
};

// Moves OK to the left, hides Apply, retitles Cancel and takes the first OK.
class ButtonArrangingSheet : public CPropertySheet {
 public:
  using CPropertySheet::CPropertySheet;
  void OnShowWindow(BOOL show, UINT) override {
    shown = show != FALSE;
    for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP}) found.push_back(GetDlgItem(id) != nullptr);
    CWnd* ok = GetDlgItem(IDOK);
    CWnd* apply = GetDlgItem(ID_APPLY_NOW);
    if (ok == nullptr || apply == nullptr) return;
    CRect r;
    ok->GetWindowRect(&r);
    CPoint at(r.left, r.top);
    ScreenToClient(&at);
    ok->MoveWindow(GetTabControlRect().left, at.y, r.Width(), r.Height());
    apply->ShowWindow(SW_HIDE);
    GetDlgItem(IDCANCEL)->SetWindowText("Schließen");
    okAt = CPoint(at.x, at.y);
    ok->GetWindowRect(&r);
    CPoint moved(r.left, r.top);
    ScreenToClient(&moved);
    okMovedTo = moved;
    applyVisible = apply->IsWindowVisible() != FALSE;
    cancelText = GetDlgItem(IDCANCEL)->GetWindowText();
  }
  bool OnCmdMsg(UINT id, Query query, CCmdUI* ui) override {
    if (id == IDOK && query == Query::execute && ++okSeen == 1) return true;  // the first OK stays here
    return CPropertySheet::OnCmdMsg(id, query, ui);
  }
  bool shown = false;
  std::vector<bool> found;
  CPoint okAt, okMovedTo;
  bool applyVisible = true;
  std::string cancelText;
  int okSeen = 0;
};

TEST(SheetButtons, ADerivedSheetArrangesTheButtonsAndSeesOkFirst) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create("sheet", CRect(0, 0, 500, 400)));
  frame.ShowWindow(SW_SHOW);
  tk::ui::testing::ModalRunGuard guard;
  PostingPage page(IDOK);
  ButtonArrangingSheet sheet("Eigenschaften");
  sheet.SetHelpButton(true);
  sheet.AddPage(&page);
  EXPECT_EQ(nullptr, sheet.GetDlgItem(IDOK));  // not before the run
  EXPECT_EQ(IDOK, sheet.DoModal(&frame));
  EXPECT_TRUE(sheet.shown);
  EXPECT_EQ((std::vector<bool>{true, true, true, true}), sheet.found);
  EXPECT_LT(sheet.okMovedTo.x, sheet.okAt.x);
  EXPECT_EQ(sheet.okAt.y, sheet.okMovedTo.y);
  EXPECT_FALSE(sheet.applyVisible);
  EXPECT_EQ("Schließen", sheet.cancelText);
  EXPECT_EQ(2, sheet.okSeen);  // the first OK was the sheet's own, the second closed it
  EXPECT_EQ(nullptr, sheet.GetDlgItem(IDOK));
  frame.DestroyWindow();
  Pump();
}

TEST(SheetButtons, WithoutAskingTheSheetHasNoHelpButton) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create("sheet", CRect(0, 0, 500, 400)));
  frame.ShowWindow(SW_SHOW);
  tk::ui::testing::ModalRunGuard guard;
  PostingPage page(IDCANCEL);
  ButtonArrangingSheet sheet("Eigenschaften");
  sheet.AddPage(&page);
  EXPECT_EQ(IDCANCEL, sheet.DoModal(&frame));
  EXPECT_EQ((std::vector<bool>{true, true, true, false}), sheet.found);
  frame.DestroyWindow();
  Pump();
}

}  // namespace sheet_buttons_test
