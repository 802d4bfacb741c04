/*
 * Adds the host's items to the main frame's edit and help menus and holds the one helper object
 * for the operator-screen coupling. InstallHostMenu creates the helper and stores a callback in
 * DocApp, which runs CompleteHostMenu on the frame. The callback keeps a bare frame pointer, so
 * RemoveHostMenu has to run before the frame goes.
 */
#include "app/tkeditor/hmi_jump.h"

#include <memory>
#include <string>

#include "app/doc/doc_app.h"
#include "online/nuvex_helper.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/frame.h"

namespace {

constexpr UINT kMenuJumpToHmi = 32957;
constexpr UINT kMenuHostTool = 32958;
// Labels have ids of their own: command 32957 takes its text from 32972, and 32958 from 32959.
constexpr UINT kMenuTextJumpToHmi = 32972;
constexpr UINT kMenuTextHostTool = 32959;
// The block windows are tabs of the main frame: no window menu stands in
// front of the edit and help menus.
constexpr int kHostMenuEdit = 1;
constexpr int kHostMenuHelp = 6;

std::string MenuText(UINT id, const char* fallback) {
  return tk::resources::AppResources().LoadString(id).value_or(fallback);
}

// Looks at the last item only; this is what keeps repeated runs from adding an item twice.
bool MenuEndsWith(CMenu& menu, UINT id) {
  const int count = menu.GetMenuItemCount();
  return count > 0 && menu.GetMenuItemID(count - 1) == id;
}

}  // namespace

CNuvexHelper& GetNuvexHelper() {
  // Runs once; the helper is not deleted and lasts until the process ends.
  static CNuvexHelper& helper = []() -> CNuvexHelper& {
    auto* made = new CNuvexHelper;
    made->SetPath(made->FindCouplingLibrary());
    return *made;
  }();
  return helper;
}

void CompleteHostMenu(CFrameWnd& frame) {
  if (frame.GetMenuBarCount() == 0) return;
  if (std::unique_ptr<CMenu> edit = frame.GetMenuBarMenu(kHostMenuEdit);
      edit && !MenuEndsWith(*edit, kMenuJumpToHmi))
    edit->AppendMenu(MF_STRING, kMenuJumpToHmi, MenuText(kMenuTextJumpToHmi, "Zu den &Bedienbildern"));
  if (std::unique_ptr<CMenu> help = frame.GetMenuBarMenu(kHostMenuHelp)) {
    const bool last = MenuEndsWith(*help, kMenuHostTool);
    if (DocApp().writeProtected) {
      if (last) help->RemoveMenu(static_cast<UINT>(help->GetMenuItemCount() - 1), MF_BYPOSITION);
    } else if (!last) {
      help->AppendMenu(MF_STRING, kMenuHostTool, MenuText(kMenuTextHostTool, "Ovrin-&Werkzeug"));
    }
  }
}

void InstallHostMenu(CFrameWnd* frame) {
  // The coupling library is looked up at start-up.
  GetNuvexHelper();
  DocApp().completeHostMenu = [frame] {
    if (frame != nullptr) CompleteHostMenu(*frame);
  };
}

void RemoveHostMenu() { DocApp().completeHostMenu = nullptr; }
