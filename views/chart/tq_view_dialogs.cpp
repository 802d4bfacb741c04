// The chart view's property dialogs: modal over the view, their status
// texts in the view's status bar.
#include "model/model_doc.h"
#include "views/chart/tq_view.h"
#include "views/dialogs/act_property_dlg.h"
#include "views/dialogs/call_compare_dlg.h"
#include "views/dialogs/step_properties.h"

// Null when the view has no document; the step and transition dialogs are handed that null as it
// is.
CCompiler* CTqView::Compiler() {
  CModelDoc* doc = m_core.GetDocument();
  return doc != nullptr ? doc->Services().CompileFront().GetCompiler() : nullptr;
}

// The dialog edits its own copy of the data. The caller's data is overwritten on OK alone, so
// after a cancel it still holds the values it came with. The transition and action dialogs below
// keep the same rule.
bool CTqView::RunStepProperties(CStep& step, CStepPropData& data, bool readOnly) {
  CStepProperties dialog(step, Compiler(), readOnly);
  dialog.data = data;
  dialog.onIdleText = [this](UINT id) { SetIdleText(id); };
  if (dialog.DoModal(this) != IDOK) return false;
  data = dialog.data;
  return true;
}

bool CTqView::RunTransitionProperties(CTransition& transition, CTransPropData& data, bool readOnly) {
  CTransProperties dialog(transition, Compiler(), readOnly);
  dialog.data = data;
  dialog.onIdleText = [this](UINT id) { SetIdleText(id); };
  if (dialog.DoModal(this) != IDOK) return false;
  data = dialog.data;
  return true;
}

bool CTqView::RunActionProperties(CActItem&, CActPropData& data, bool readOnly) {
  CActPropertyDlg dialog(m_core.GetDocument(), readOnly);
  dialog.data = data;
  if (dialog.DoModal(this) != IDOK) return false;
  data = dialog.data;
  return true;
}

// Asks the document's command handler whether the command is enabled before having it executed.
// Without a handler nothing happens at all; a command that is unknown or disabled gives the
// refusal beep.
void CTqView::RunBlockProperties() {
  constexpr UINT kCmdObjectProperties = 32774;
  if (!documentCommands) return;
  CCmdUI state;
  state.m_nID = kCmdObjectProperties;
  if (!documentCommands(kCmdObjectProperties, CCmdTarget::Query::update, &state) || !state.enabled()) {
    Beep(kBeepRefused);
    return;
  }
  documentCommands(kCmdObjectProperties, CCmdTarget::Query::execute, nullptr);
}

// Hands no data back: the answer just tells whether the user confirmed with OK, and acting on it
// is up to the caller.
bool CTqView::RunCallCompare(int zoom, CLObject& oldCall, CLObject& newCall) {
  CFBAbgleichDlg dialog(zoom, &oldCall, &newCall);
  return dialog.DoModal(this) == IDOK;
}
