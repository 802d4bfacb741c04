// The editor's dialog base gives the cursor back after its modal run; the
// read-only helper disables the tab order of a dialog but the controls it
// keeps (the step properties' template).
#include "views/dialogs/tq_dialog_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "platform/ui/messages.h"
#include "platform/ui/testing/ui_testing.h"
#include "tests/views_chart/dialog_fixture.h"

namespace {

class TqDialogBase : public WithDialogResources {};

// The step properties: number, name, initial step, comment title and
// comment, OK and Cancel are its tab order.
constexpr UINT kStepTemplate = 134;
constexpr int kStepControls[] = {1004, 1005, 1006, 1010, 1007, IDOK, IDCANCEL};

TEST_F(TqDialogBase, DisablesTheTabOrderButTheControlsKept) {
  struct Case {
    std::initializer_list<int> keep;
    std::vector<int> enabled;
  };
  const Case cases[] = {
      {{IDOK, IDCANCEL, 0}, {IDOK, IDCANCEL}},
      {{IDCANCEL, 57670, 0}, {IDCANCEL}},
      // The list ends at its first 0.
      {{IDOK, 0, IDCANCEL}, {IDOK}},
      {{0}, {}},
  };
  for (const Case& c : cases) {
    CDialog dialog(kStepTemplate);
    ASSERT_TRUE(dialog.CreateModeless(&frame));
    EXPECT_EQ(TRUE, DisableDlgItemsExcept(dialog, c.keep));
    for (const int id : kStepControls) {
      const bool kept = std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end();
      EXPECT_EQ(kept, dialog.IsDlgItemEnabled(id)) << id;
    }
    dialog.DestroyWindow();
    Pump();
  }
}

// A dialog that shows the wait cursor while it runs and ends at once.
class CWaitingDialog : public CTqDialogBase {
 public:
  explicit CWaitingDialog(CWnd* parent) : CTqDialogBase(kStepTemplate, parent) {}
  BOOL OnInitDialog() override {
    ::SetCursor(::LoadCursor(IDC_WAIT));
    PostMessage(WM_COMMAND, IDCANCEL, 0);
    return CTqDialogBase::OnInitDialog();
  }
};

TEST_F(TqDialogBase, TheModalRunGivesTheCursorBack) {
  const HCURSOR arrow = ::LoadCursor(IDC_ARROW);
  ::SetCursor(arrow);
  CWaitingDialog dialog(&frame);
  const tk::ui::testing::ModalRunGuard guard(5000);
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_EQ(arrow, ::GetCursor());
}

}  // namespace
