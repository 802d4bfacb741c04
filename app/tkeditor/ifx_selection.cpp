/*
 * Walks from a block window down to its interface editor's core, selects the names there, and only
 * then brings window, bar and tab into view.
 */
#include "app/tkeditor/ifx_selection.h"

#include "views/frames/ifx_bar.h"
#include "views/frames/main_frame.h"
#include "views/frames/tq_mdi_child_wnd.h"
#include "views/ifx/ifx_ctrl.h"
#include "views/ifx/view_ifx.h"

bool SelectInterfaceNames(CTqMDIChildWnd& window, const std::vector<std::string>& names) {
  CIfxBar* bar = window.GetInterfaceBar();
  CViewIfx* view = bar ? bar->GetInterfaceView() : nullptr;
  CIfxCtrl* ctrl = view ? view->GetControl() : nullptr;
  CIfxEditorControl* control = ctrl ? ctrl->Control() : nullptr;
  if (!control) return false;
  CIfxEditorCore& core = control->Core();
  // The interface as it is now (a script or the chart may have changed it).
  core.Refresh();
  // A count of 0 leaves before the window is activated or the tab switched.
  if (core.SelectNames(names) == 0) return false;
  window.MDIActivate();
  // SendMessage returns once the command is handled, so the tab is selected after that.
  if (!bar->IsWindowVisible()) window.SendMessage(WM_COMMAND, ID_INTERFACE_BAR, 0);
  bar->SelectTab(CIfxBar::kInterfaceTab);
  control->Changed();
  return true;
}
