// The dialog service that control modules reach through their sites: modal
// dialogs and child dialogs from a layout given as data or from the
// language resources, driven only through IControlDialogs/IControlDialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/object.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/control_dialogs.h"
#include "platform/ui/dialog.h"
#include "platform/ui/key_state.h"
#include "platform/ui/message_queue.h"
#include "tests/ui/gui_test.h"

namespace ctl_dlg_service_test {

using tk::com::ComPtr;

// The tests drive the real dialog service with an Events double that keeps the dialog pointer it
// is handed, so calls can be made during a run and after the window is gone. RunModal returns only
// when its dialog ends, so the modal tests post the closing command from onInit and check the
// dialog from onCommand. A child dialog returns at once and is driven from the test body. This
// layout serves both kinds; its button has id 1, which is IDOK.
constexpr const char* kLayout = R"(<dialog id="900" caption="Probe" cx="160" cy="80">
  <control kind="static" id="10" x="8" y="8" cx="60" cy="8" text="Label"/>
  <control kind="edit" id="11" x="8" y="20" cx="80" cy="12"/>
  <control kind="checkbox" id="12" x="8" y="36" cx="80" cy="10" text="Check"/>
  <control kind="combobox" id="13" x="8" y="50" cx="60" cy="40" style="CBS_DROPDOWNLIST"><item>a</item><item>b</item></control>
  <control kind="button" id="1" x="100" y="60" cx="50" cy="14" text="OK"/>
</dialog>)";

// The module side of a dialog, as a test double: it records what the
// dialog told it; `onInit` and `onCommand` act for the test.
class Events : public tk::com::ComObject<IControlDialogEvents> {
 public:
  std::function<void(IControlDialog*)> onInit;
  // The result goes back to the dialog: S_OK claims the command, S_FALSE leaves it to the dialog's
  // own handling.
  std::function<HRESULT(IControlDialog*, int)> onCommand;
  std::vector<std::pair<int, UINT>> commands;
  // Kept after the dialog has ended, so a test can check what the object answers once its window
  // is gone.
  ComPtr<IControlDialog> dialog;
  HRESULT OnInitDialog(IControlDialog* d) override {
    dialog = ComPtr<IControlDialog>(d);
    if (onInit) onInit(d);
    return S_OK;
  }
  HRESULT OnCommand(IControlDialog* d, int id, UINT code) override {
    // Recorded before the handler runs, so a command that ends the dialog is in the list too.
    commands.emplace_back(id, code);
    return onCommand ? onCommand(d, id) : S_FALSE;
  }
};

class CtlDlgService : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    // A skip inside the base SetUp only leaves that function, so it has to be asked for here
    // before the guard is made.
    if (IsSkipped()) return;
    guard = std::make_unique<tk::ui::testing::ModalRunGuard>();
  }
  void TearDown() override {
    // The guard goes before the frame. After a skipped SetUp it is still null, and the reset does
    // nothing.
    guard.reset();
    WithFrame::TearDown();
  }
  IControlDialogs* service = tk::ui::ControlDialogService();
  std::unique_ptr<tk::ui::testing::ModalRunGuard> guard;
};

TEST_F(CtlDlgService, AModalDialogShowsWhatTheModuleSetAndEndsAsItSays) {
  const ComPtr<Events> events = tk::com::MakeComObject<Events>();
  events->onInit = [](IControlDialog* d) {
    EXPECT_EQ(d->SetItemText(11, "Grüße"), S_OK);
    EXPECT_EQ(d->SetCheck(12, 1), S_OK);
    // Indexes count from 0, so 1 selects "b".
    EXPECT_EQ(d->SetSelection(13, 1), S_OK);
    EXPECT_EQ(d->ShowItem(10, FALSE), S_OK);
    EXPECT_EQ(d->EnableItem(11, FALSE), S_OK);
    EXPECT_EQ(d->SetItemText(77, "x"), E_INVALIDARG);  // no such item
    // The click is posted, not sent: it waits in the queue until the modal loop runs, so onCommand
    // meets a dialog that is already up.
    HWND hwnd = 0;
    ASSERT_EQ(d->GetWindow(&hwnd), S_OK);
    ::PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);  // the user presses OK
  };
  // Checked after the run. Without it, a handler that was never called would let its expectations
  // pass unnoticed.
  bool sawRunningDialog = false;
  events->onCommand = [&](IControlDialog* d, int id) -> HRESULT {
    if (id != IDOK) return S_FALSE;
    // The dialog runs, shown with the module's values.
    CWnd* running = tk::ui::testing::RunningModalDialog();
    HWND hwnd = 0;
    d->GetWindow(&hwnd);
    sawRunningDialog = running != nullptr && running->m_hWnd == hwnd && running->IsWindowVisible();
    if (running != nullptr) {
      EXPECT_EQ(running->GetWindowText(), "Probe");
    }
    // "Grüße" takes 7 bytes in UTF-8: 1 + 1 + 2 + 2 + 1. Four bytes leave room for three and the
    // terminator; "Gr" uses two, and the two-byte "ü" no longer fits. S_FALSE reports the cut,
    // while length still gives the full 7 without the terminator.
    char cut[4] = {};
    UINT length = 0;
    EXPECT_EQ(d->GetItemText(11, cut, sizeof cut, &length), S_FALSE);  // cut at a character boundary
    EXPECT_STREQ(cut, "Gr");
    EXPECT_EQ(length, 7u);
    // The start values differ from the expected ones, so a getter that succeeds without writing
    // its result is caught.
    int state = -1, index = -2;
    BOOL visible = TRUE, enabled = TRUE;
    EXPECT_EQ(d->GetCheck(12, &state), S_OK);
    EXPECT_EQ(d->GetSelection(13, &index), S_OK);
    EXPECT_EQ(d->IsItemVisible(10, &visible), S_OK);
    EXPECT_EQ(d->IsItemEnabled(11, &enabled), S_OK);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(visible);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(d->Show(SW_HIDE), E_UNEXPECTED);  // a modal dialog is no child
    // 42 is no button's id, so finding it in the result shows that EndDialog set it and not the
    // dialog's own handling of OK.
    EXPECT_EQ(d->EndDialog(42), S_OK);
    return S_OK;
  };
  INT_PTR result = 0;
  ASSERT_EQ(service->RunModal(0, kLayout, events.Get(), &result), S_OK);
  EXPECT_TRUE(sawRunningDialog);
  EXPECT_EQ(result, 42);
  ASSERT_FALSE(events->commands.empty());
  // Only the last entry is compared; notifications that came before the click are allowed.
  EXPECT_EQ(events->commands.back(), std::make_pair(static_cast<int>(IDOK), BN_CLICKED));
  // The window is gone with the run: the dialog object refuses every call.
  HWND hwnd = 0;
  EXPECT_EQ(events->dialog->GetWindow(&hwnd), E_UNEXPECTED);
  EXPECT_EQ(events->dialog->SetItemText(11, "x"), E_UNEXPECTED);
}

TEST_F(CtlDlgService, OkOrCancelTheModuleLeavesToTheDialogEndTheRunWithTheirId) {
  for (int button : {IDOK, IDCANCEL}) {
    // onCommand stays empty, so Events answers S_FALSE and the dialog itself must end the run.
    const ComPtr<Events> events = tk::com::MakeComObject<Events>();
    events->onInit = [button](IControlDialog* d) {
      HWND hwnd = 0;
      d->GetWindow(&hwnd);
      ::PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    };
    INT_PTR result = 0;
    ASSERT_EQ(service->RunModal(0, kLayout, events.Get(), &result), S_OK);
    EXPECT_EQ(result, button);
  }
}

TEST_F(CtlDlgService, UnknownLayoutsAndMissingArgumentsAreRefused) {
  const ComPtr<Events> events = tk::com::MakeComObject<Events>();
  INT_PTR result = 0;
  SIZE size{};
  // Each half is a valid layout by itself. The string has to outlive the cases, which keep only
  // its c_str() pointer.
  const std::string two = std::string(kLayout) + kLayout;
  struct Case {
    const char* what;
    // With a null layout the id is looked up in the language resources; the other cases pass 0 and
    // give the text.
    UINT id;
    const char* layout;
  };
  const Case cases[] = {
      {"an id no resource file has", 64999, nullptr},
      {"malformed text", 0, "<dialog id=\"1\""},
      {"two dialogs", 0, two.c_str()},
      {"a menu, not a dialog", 0, "<menu id=\"5\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(service->RunModal(c.id, c.layout, events.Get(), &result), E_INVALIDARG);
    EXPECT_EQ(service->GetLayoutSize(c.id, c.layout, &size), E_INVALIDARG);
    ComPtr<IControlDialog> child;
    EXPECT_EQ(service->CreateChild(c.id, c.layout, frame.m_hWnd, events.Get(), &child), E_INVALIDARG);
    EXPECT_FALSE(child);
  }
  EXPECT_TRUE(events->commands.empty());
  EXPECT_FALSE(events->dialog);  // no dialog was made
  // From here on the layout is valid, so the refusal comes from the one missing argument:
  // E_INVALIDARG for the parent window, E_POINTER for a null result pointer.
  ComPtr<IControlDialog> child;
  EXPECT_EQ(service->CreateChild(0, kLayout, 0, events.Get(), &child), E_INVALIDARG);  // no parent window
  EXPECT_EQ(service->RunModal(0, kLayout, events.Get(), nullptr), E_POINTER);
  EXPECT_EQ(service->CreateChild(0, kLayout, frame.m_hWnd, events.Get(), nullptr), E_POINTER);
  EXPECT_EQ(service->GetLayoutSize(0, kLayout, nullptr), E_POINTER);
  EXPECT_EQ(service->GetModifierKeys(nullptr), E_POINTER);
}

TEST_F(CtlDlgService, AChildDialogShowsMovesReportsChangesAndGoes) {
  // A separate parent inside the frame, so that it can be destroyed near the end while the frame
  // lives on.
  CWnd host;
  ASSERT_TRUE(host.Create(&frame, CRect(0, 0, 480, 360), WS_CHILD | WS_VISIBLE, 1));
  const ComPtr<Events> events = tk::com::MakeComObject<Events>();
  // This change must not show up in commands: the list compared below holds the user's two actions
  // alone.
  events->onInit = [](IControlDialog* d) { d->SetItemText(11, "7"); };
  ComPtr<IControlDialog> child;
  ASSERT_EQ(service->CreateChild(0, kLayout, host.m_hWnd, events.Get(), &child), S_OK);
  ASSERT_EQ(events->dialog.Get(), child.Get());  // initialised before CreateChild returned
  HWND hwnd = 0;
  ASSERT_EQ(child->GetWindow(&hwnd), S_OK);
  // Valid only until Destroy; after that the test goes by the handle.
  CWnd* wnd = CWnd::FromHandle(hwnd);
  ASSERT_NE(wnd, nullptr);
  EXPECT_EQ(wnd->GetParent(), &host);
  // A new child stays hidden until Show, which leaves time to place it.
  EXPECT_FALSE(wnd->IsWindowVisible());
  EXPECT_EQ(child->Show(SW_SHOW), S_OK);
  EXPECT_TRUE(wnd->IsWindowVisible());
  // Left, top, right, bottom: 320 - 20 gives the width 300 and 230 - 30 the height 200. The
  // position counts from the parent's corner.
  const CRect place(20, 30, 320, 230);
  EXPECT_EQ(child->Move(&place), S_OK);
  CRect client, hostScreen, screen;
  wnd->GetClientRect(&client);
  wnd->GetWindowRect(&screen);
  host.GetWindowRect(&hostScreen);
  EXPECT_EQ(client.Width(), 300);
  EXPECT_EQ(client.Height(), 200);
  EXPECT_EQ(screen.left - hostScreen.left, 20);
  EXPECT_EQ(screen.top - hostScreen.top, 30);
  EXPECT_EQ(child->Move(nullptr), E_POINTER);
  EXPECT_EQ(child->EndDialog(1), E_UNEXPECTED);  // no modal run

  // What the user changes is told with the control's notification.
  auto* items = dynamic_cast<CDialogControls*>(wnd);
  ASSERT_NE(items, nullptr);
  ASSERT_TRUE(tk::ui::testing::EnterText(*items, 11, "8"));
  ASSERT_TRUE(tk::ui::testing::ClickCheckBox(*items, 12));
  // The comparison covers order and number: one notification for each action, the edit's first.
  const std::vector<std::pair<int, UINT>> told = {{11, EN_CHANGE}, {12, BN_CLICKED}};
  EXPECT_EQ(events->commands, told);

  // Tab is the dialog's own key; other messages and other windows' keys are not.
  MSG tab{hwnd, WM_KEYDOWN, VK_TAB, 0};
  MSG letter{hwnd, WM_KEYDOWN, 'A', 0};
  MSG paint{hwnd, WM_PAINT, 0, 0};
  MSG elsewhere{frame.m_hWnd, WM_KEYDOWN, VK_TAB, 0};
  // S_OK means the dialog used the key; S_FALSE leaves the message to the caller.
  EXPECT_EQ(child->TranslateKey(&tab), S_OK);
  EXPECT_EQ(child->TranslateKey(&letter), S_FALSE);
  EXPECT_EQ(child->TranslateKey(&paint), S_FALSE);
  EXPECT_EQ(child->TranslateKey(&elsewhere), S_FALSE);

  EXPECT_EQ(child->Destroy(), S_OK);
  Pump();
  EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr);
  EXPECT_EQ(child->Show(SW_SHOW), E_UNEXPECTED);
  EXPECT_EQ(child->Destroy(), E_UNEXPECTED);
  // The message still carries the old handle, yet the answer is E_UNEXPECTED and not S_FALSE: a
  // destroyed dialog refuses before it looks at the key.
  EXPECT_EQ(child->TranslateKey(&tab), E_UNEXPECTED);

  // A parent that goes takes the child dialog along; Destroy then only lets go.
  ComPtr<IControlDialog> orphan;
  ASSERT_EQ(service->CreateChild(0, kLayout, host.m_hWnd, events.Get(), &orphan), S_OK);
  host.DestroyWindow();
  Pump();
  // The lost window and the letting go are separate states: Show fails at once, while the first
  // Destroy still succeeds and only the second is refused.
  EXPECT_EQ(orphan->Show(SW_SHOW), E_UNEXPECTED);
  EXPECT_EQ(orphan->Destroy(), S_OK);
  EXPECT_EQ(orphan->Destroy(), E_UNEXPECTED);
}

TEST_F(CtlDlgService, LayoutSizesFollowTheDialogUnitsAndTheAboutLayoutIsInTheResourceFiles) {
  SIZE small{}, large{};
  ASSERT_EQ(service->GetLayoutSize(0, R"(<dialog id="1" cx="100" cy="40"/>)", &small), S_OK);
  ASSERT_EQ(service->GetLayoutSize(0, R"(<dialog id="1" cx="200" cy="80"/>)", &large), S_OK);
  EXPECT_GT(small.cx, 100);  // a dialog unit is more than a pixel wide at any dialog font
  EXPECT_GT(small.cy, 40);
  // Rounding to whole pixels allows a difference of one: if 100 units came to 150.4 pixels, that
  // would give 150, and 200 units 301 instead of 300.
  EXPECT_NEAR(large.cx, 2 * small.cx, 1);
  EXPECT_NEAR(large.cy, 2 * small.cy, 1);

  const char* source = std::getenv("TK_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string folder = (std::filesystem::path(source) / "platform/resources/res").string();
  for (char language : {'a', 'b'}) {
    ASSERT_TRUE(tk::resources::AppResources().Load(language, {.directories = {folder}}));
    ASSERT_EQ(tk::resources::AppResources().Language(), language);
    SIZE about{};
    // A null layout makes the service read dialog 121 from the resources loaded just above, once
    // for each language.
    EXPECT_EQ(service->GetLayoutSize(121, nullptr, &about), S_OK);
    EXPECT_GT(about.cx, 240);
    const std::optional<tk::resources::DialogTemplate> layout = tk::resources::AppResources().LoadDialog(121);
    ASSERT_TRUE(layout.has_value());
    // Controls without a positive id are left out. The rest must match in order as well, so both
    // languages have to list the same ids in the same sequence.
    std::vector<int> ids;
    for (const auto& c : layout->controls)
      if (c.id > 0) ids.push_back(c.id);
    const std::vector<int> expected = {122, 123, 124, 129, 128, 126, 127, 1};
    EXPECT_EQ(ids, expected);
  }
  tk::resources::AppResources().Load('a', {.directories = {folder + "/none"}});
}

TEST_F(CtlDlgService, ModifierKeysComeFromTheKeyState) {
  // The key state is shared beyond this test, so it is cleared before the first reading and again
  // at the end; otherwise the recorded keys would stay down for later tests.
  tk::ui::ResetKeyState();
  // Neither expected value is 99, so the call has to write its result even when no key is down.
  DWORD keys = 99;
  ASSERT_EQ(service->GetModifierKeys(&keys), S_OK);
  EXPECT_EQ(keys, 0u);
  tk::ui::RecordKey(VK_SHIFT, true);
  tk::ui::RecordKey(VK_MENU, true);
  ASSERT_EQ(service->GetModifierKeys(&keys), S_OK);
  // Equality, not a bit test: no other modifier may be reported along with Shift and Alt
  // (VK_MENU).
  EXPECT_EQ(keys, kModifierShift | kModifierAlt);
  tk::ui::ResetKeyState();
}

}  // namespace ctl_dlg_service_test
