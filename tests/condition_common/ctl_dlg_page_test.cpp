// The multi-object property page as a property frame drives it: through
// IPropertyPage, with a page site that offers the window layer's dialog
// service, on two objects reached by property name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "condition/common/multi_page_object.h"
#include "platform/base/codepage.h"
#include "platform/com/bstr.h"
#include "platform/ui/key_state.h"
#include "platform/ui/window_image.h"
#include "tests/condition_common/common_test_support.h"
#include "tests/ui/gui_lsan.h"
#include "tests/ui/gui_test.h"
#include "tests/ui/page_site.h"

namespace ctl_dlg_page_test {

using pel::CComMultiPPG;
using pel::CComMultiPPGObject;
using pel::PageControlKind;
using pel::test::PropertyObject;
using tk::com::ComPtr;
using tk::testing::PageSite;

// The ids 135, 137 and 202 must agree with those in Page, which finds its controls by them. The
// text is XML, so an ampersand that marks a mnemonic is written as an entity.
constexpr const char* kLayout = R"(<dialog id="143" cx="271" cy="105">
  <control kind="static" x="14" y="13" cx="81" cy="10" text="&amp;Appearance:"/>
  <control kind="combobox" id="135" x="102" y="11" cx="94" cy="73" style="CBS_DROPDOWNLIST|WS_TABSTOP">
    <item>0 - Flat</item><item>1 - ThreeD</item>
  </control>
  <control kind="checkbox" id="137" x="102" y="33" cx="114" cy="10" style="WS_TABSTOP" text="&amp;Enabled"/>
  <control kind="static" x="14" y="55" cx="81" cy="10" text="&amp;Line Width"/>
  <control kind="edit" id="202" x="102" y="53" cx="32" cy="14" style="ES_AUTOHSCROLL|WS_TABSTOP"/>
</dialog>)";

// A page of three controls; it counts the calls of its help.
class Page : public CComMultiPPG {
 public:
  // 139, 140 and 141 are string ids that the loader in MakePage resolves: title, help file and
  // description. The table ties each control id to a property name and to the kind of control that
  // shows it.
  explicit Page(int dialogId = 143)
      : CComMultiPPG(139, 140, 141, dialogId,
                     {{135, "Appearance", PageControlKind::comboBox},
                      {137, "Enabled", PageControlKind::checkBox},
                      {202, "LineWidth", PageControlKind::edit}}) {}
  // The failure code is deliberate input for the tests: it comes back unchanged from the page
  // object's Help, and F1 ends in S_FALSE although the help was called.
  HRESULT Help() const override {
    ++helps;
    return E_FAIL;
  }
  // Mutable because Help is const and still has to count.
  mutable int helps = 0;

 protected:
  // Called when objects arrive or the dialog opens; each id is loaded from the objects through the
  // table given to the constructor.
  HRESULT LoadValues() override {
    for (int id : {135, 137, 202}) LoadControl(id);
    return S_OK;
  }
  // The pass visits each control, changed or not; the first test shows that an untouched combo box
  // leaves the objects' differing values alone.
  HRESULT ApplyValues() override {
    for (int id : {135, 137, 202}) ApplyControl(id);
    return S_OK;
  }
};

tk::com::Variant I4(LONG v) {
  tk::com::Variant x;
  x.vt = VT_I4;
  x.lVal = v;
  return x;
}

// A null pointer gets a text of its own, so a check for "" fails when the page hands out null
// instead of an empty string.
std::string Wide(LPCOLESTR text) { return text != nullptr ? tk::Utf16ToUtf8(text) : std::string("(null)"); }

class CtlDlgPage : public WithFrame {
 protected:
  // The base may skip the test, for which neither host nor page is then made; TearDown checks the
  // same condition before it touches them.
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(host.Create(&frame, CRect(0, 0, 480, 360), WS_CHILD | WS_VISIBLE, 1));
    page = MakePage(143, kLayout);
    // The slots are 1 for Appearance, 4 for Enabled and 5 for LineWidth. Only Enabled agrees in
    // both objects, so a loaded page has one control with a value and two without.
    for (auto* o : {a.Get(), b.Get()}) o->values[4] = I4(1);
    a->values[1] = I4(0);
    b->values[1] = I4(1);
    a->values[5] = I4(2);
    b->values[5] = I4(3);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      // The page goes before the host window, which is the parent of its dialog. The key state
      // outlives a test, so it is cleared for the next one.
      page.Reset();
      host.DestroyWindow();
      tk::ui::ResetKeyState();
    }
    WithFrame::TearDown();
  }
  // The layout is passed in as text, so a test can also build a page that has none, as the "lost"
  // page does with an empty string.
  static ComPtr<CComMultiPPGObject> MakePage(int dialogId, std::string layout) {
    pel::StringLoader strings = [](UINT id) -> std::optional<std::string> {
      if (id == 139) return "Presentation";
      if (id == 141) return "Your Help String";
      return std::nullopt;  // no help file name
    };
    return tk::com::MakeComObject<CComMultiPPGObject>(std::make_unique<Page>(dialogId), strings, std::move(layout));
  }
  // The cast holds because MakePage builds each page object around a Page.
  Page& PageLogic() { return static_cast<Page&>(page->Page()); }
  // Null when no dialog exists, so callers check the result before they use it.
  CDialogControls* Items() { return dynamic_cast<CDialogControls*>(CWnd::FromHandle(page->DialogWindow())); }
  void SetObjects() {
    IUnknown* objects[] = {static_cast<IDispatch*>(a.Get()), static_cast<IDispatch*>(b.Get())};
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_EQ(page->SetObjects(2, objects), S_OK);
  }

  CWnd host;
  ComPtr<CComMultiPPGObject> page;
  ComPtr<PageSite> site = tk::com::MakeComObject<PageSite>();
  ComPtr<PropertyObject> a = tk::com::MakeComObject<PropertyObject>();
  ComPtr<PropertyObject> b = tk::com::MakeComObject<PropertyObject>();
};

TEST_F(CtlDlgPage, TheFramesSequenceShowsTheCommonValuesAndAppliesWhatTheUserChanged) {
  // The site comes first: GetPageInfo and Activate are refused without one, as the next test
  // shows.
  ASSERT_EQ(page->SetPageSite(site.Get()), S_OK);
  SetObjects();
  PROPPAGEINFO info;
  ASSERT_EQ(page->GetPageInfo(&info), S_OK);
  EXPECT_EQ(info.cb, sizeof(PROPPAGEINFO));
  EXPECT_EQ(Wide(info.pszTitle), "Presentation");
  EXPECT_EQ(Wide(info.pszDocString), "Your Help String");
  EXPECT_EQ(Wide(info.pszHelpFile), "");  // a missing string is an empty text
  EXPECT_EQ(info.dwHelpContext, 0u);
  SIZE layoutSize{};
  // The expected size is computed by the dialog service from the same layout, so the check does
  // not depend on the font or scale of the machine.
  ASSERT_EQ(tk::ui::ControlDialogService()->GetLayoutSize(0, kLayout, &layoutSize), S_OK);
  EXPECT_EQ(info.size.cx, layoutSize.cx);
  EXPECT_EQ(info.size.cy, layoutSize.cy);
  // The strings in PROPPAGEINFO belong to the caller, who frees them with the COM task allocator.
  for (LPOLESTR text : {info.pszTitle, info.pszDocString, info.pszHelpFile}) CoTaskMemFree(text);

  // The rectangle starts at 10,10 and is exactly as large as the page asked for, so its width can
  // be compared with PageSize.
  const CRect place(10, 10, 10 + info.size.cx, 10 + info.size.cy);
  ASSERT_EQ(page->Activate(host.m_hWnd, &place, FALSE), S_OK);
  EXPECT_EQ(page->PageSize().cx, place.Width());
  CWnd* dialog = CWnd::FromHandle(page->DialogWindow());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetParent(), &host);
  CDialogControls* items = Items();
  ASSERT_NE(items, nullptr);
  // Differing values show nothing, agreeing ones show the value.
  EXPECT_EQ(items->GetComboSel(135), -1);
  EXPECT_EQ(items->IsDlgButtonChecked(137), 1u);
  EXPECT_EQ(items->GetDlgItemText(202), "");
  // Activate creates the dialog hidden; the frame makes it visible with a separate Show.
  EXPECT_FALSE(dialog->IsWindowVisible());
  ASSERT_EQ(page->Show(SW_SHOW), S_OK);
  EXPECT_TRUE(dialog->IsWindowVisible());
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);

  // The user types a line width: the site hears "dirty, validate" twice.
  ASSERT_TRUE(tk::ui::testing::EnterText(*items, 202, "5"));
  EXPECT_EQ(page->IsPageDirty(), S_OK);
  EXPECT_EQ(site->statuses, (std::vector<DWORD>{PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE,
                                                PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE}));
  // Pending messages are handled first, so the picture saved below can show the typed text.
  Pump();
  const char* artifacts = TK_ARTIFACTS_DIR "/condition_common";
  std::filesystem::create_directories(artifacts);
  EXPECT_TRUE(SaveWindowImage(&frame, std::string(artifacts) + "/property_page.png"));

  ASSERT_EQ(page->Apply(), S_OK);
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);
  for (auto* o : {a.Get(), b.Get()}) {
    // The edit control writes its text as a string, which replaces the VT_I4 values 2 and 3;
    // turning "5" into a number is left to the object.
    ASSERT_EQ(o->values[5].vt, VT_BSTR);
    EXPECT_EQ(tk::com::BstrToUtf8(o->values[5].bstrVal), "5");
  }
  EXPECT_EQ(a->values[1].lVal, 0);  // untouched: the differing values stay
  EXPECT_EQ(b->values[1].lVal, 1);

  // New objects reload the shown dialog.
  b->values[1] = I4(0);
  // Both Appearance values are now 0, so the combo box goes from no selection to its first item.
  // The second object's value was changed behind the page's back, and only the new SetObjects
  // makes the page read it.
  SetObjects();
  EXPECT_EQ(items->GetComboSel(135), 0);
  EXPECT_EQ(items->GetDlgItemText(202), "5");
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);

  const CRect moved(30, 40, 330, 240);
  ASSERT_EQ(page->Move(&moved), S_OK);
  CRect client;
  dialog->GetClientRect(&client);
  // 330 - 30 = 300: the client area takes the full width given to Move, so the dialog has no side
  // borders.
  EXPECT_EQ(client.Width(), 300);

  // The handle is kept because DialogWindow answers 0 after Deactivate, and the test still has to
  // show that the window is gone.
  const HWND hwnd = page->DialogWindow();
  ASSERT_EQ(page->Deactivate(), S_OK);
  Pump();
  EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr);
  EXPECT_EQ(page->DialogWindow(), 0u);
  EXPECT_EQ(page->Show(SW_SHOW), E_UNEXPECTED);
  // A frame lets a page go with no objects and a null site; both must succeed after the dialog is
  // closed.
  EXPECT_EQ(page->SetObjects(0, nullptr), S_OK);
  EXPECT_EQ(page->SetPageSite(nullptr), S_OK);
}

TEST_F(CtlDlgPage, CallsOutOfTurnOrWithoutWhatTheyNeedAreRefused) {
  const CRect place(0, 0, 200, 100);
  PROPPAGEINFO info;
  // No page site yet.
  EXPECT_EQ(page->Activate(host.m_hWnd, &place, FALSE), E_UNEXPECTED);
  EXPECT_EQ(page->GetPageInfo(&info), E_UNEXPECTED);
  // A site that offers no dialogs.
  site->offersDialogs = false;
  // A site without the dialog service is still accepted; the lack shows only when a later call
  // needs a dialog.
  ASSERT_EQ(page->SetPageSite(site.Get()), S_OK);
  EXPECT_EQ(page->SetPageSite(site.Get()), E_UNEXPECTED);  // one is held
  EXPECT_EQ(page->Activate(host.m_hWnd, &place, FALSE), E_NOINTERFACE);
  EXPECT_EQ(page->GetPageInfo(&info), E_UNEXPECTED);
  // The same site now offers dialogs and is not set again, yet Activate succeeds below, so the
  // earlier refusal does not stick to the page.
  site->offersDialogs = true;
  EXPECT_EQ(page->Activate(host.m_hWnd, nullptr, FALSE), E_POINTER);
  EXPECT_EQ(page->GetPageInfo(nullptr), E_POINTER);
  EXPECT_EQ(page->Show(SW_SHOW), E_UNEXPECTED);  // no dialog
  EXPECT_EQ(page->Move(&place), E_UNEXPECTED);
  EXPECT_EQ(page->Activate(0, &place, FALSE), E_INVALIDARG);  // no parent window
  // None of the refused calls may leave a window behind.
  EXPECT_EQ(page->DialogWindow(), 0u);
  ASSERT_EQ(page->Activate(host.m_hWnd, &place, FALSE), S_OK);
  EXPECT_EQ(page->Activate(host.m_hWnd, &place, FALSE), E_UNEXPECTED);  // active already
  EXPECT_EQ(page->Move(nullptr), E_POINTER);
  EXPECT_EQ(page->Help(nullptr), E_FAIL);
  ASSERT_EQ(page->Deactivate(), S_OK);

  // A page whose dialog layout is nowhere.
  const ComPtr<CComMultiPPGObject> lost = MakePage(64999, "");
  // Without a layout the two calls fail differently: the size query with E_UNEXPECTED, the
  // activation with E_INVALIDARG.
  ASSERT_EQ(lost->SetPageSite(site.Get()), S_OK);
  EXPECT_EQ(lost->GetPageInfo(&info), E_UNEXPECTED);
  EXPECT_EQ(lost->Activate(host.m_hWnd, &place, FALSE), E_INVALIDARG);
}

TEST_F(CtlDlgPage, KeysGoToTheDialogAndF1WithoutModifiersAsksForHelp) {
  ASSERT_EQ(page->SetPageSite(site.Get()), S_OK);
  SetObjects();
  const CRect place(0, 0, 300, 200);
  ASSERT_EQ(page->Activate(host.m_hWnd, &place, FALSE), S_OK);
  // The messages in the table are addressed to this window, so the dialog must be active before
  // the table is built.
  const HWND hwnd = page->DialogWindow();
  EXPECT_EQ(page->TranslateAccelerator(nullptr), E_POINTER);
  struct Case {
    const char* what;
    MSG msg;
    UINT modifier;  // a key held down, 0 for none
    HRESULT answer;
    int helps;
  };
  // S_OK means that the dialog used the key, S_FALSE that the frame may go on with it. F1 alone is
  // S_FALSE as well, because Help fails, so the help count is what tells it from the modified
  // ones. With Alt held, Windows sends F1 as WM_SYSKEYDOWN.
  const Case cases[] = {
      {"Tab moves the focus in the dialog", {hwnd, WM_KEYDOWN, VK_TAB, 0}, 0, S_OK, 0},
      {"F1 alone", {hwnd, WM_KEYDOWN, VK_F1, 0}, 0, S_FALSE, 1},
      {"F1 with Shift", {hwnd, WM_KEYDOWN, VK_F1, 0}, VK_SHIFT, S_FALSE, 0},
      {"F1 with Control", {hwnd, WM_KEYDOWN, VK_F1, 0}, VK_CONTROL, S_FALSE, 0},
      {"F1 with Alt", {hwnd, WM_SYSKEYDOWN, VK_F1, 0}, VK_MENU, S_FALSE, 0},
      {"F1 released", {hwnd, WM_KEYUP, VK_F1, 0}, 0, S_FALSE, 0},
      {"a paint", {hwnd, WM_PAINT, 0, 0}, 0, S_FALSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the modifier of the previous case, which would otherwise still count as held.
    tk::ui::ResetKeyState();
    // A key message does not say which modifiers are down, so the held key is put into the
    // recorded key state.
    if (c.modifier != 0) tk::ui::RecordKey(c.modifier, true);
    PageLogic().helps = 0;
    // The table is const and the call takes a writable message, so each case works on a copy.
    MSG msg = c.msg;
    EXPECT_EQ(page->TranslateAccelerator(&msg), c.answer);
    EXPECT_EQ(PageLogic().helps, c.helps);
  }
  ASSERT_EQ(page->Deactivate(), S_OK);
}

}  // namespace ctl_dlg_page_test
