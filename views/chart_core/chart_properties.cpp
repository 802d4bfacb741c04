// The chart view's properties command: the focus figure shows its dialog
// through the view's window and the change it answers runs as one step of
// the document's undo.
#include <memory>

#include "edit/commands/cmd_document.h"
#include "edit/commands/tq_command.h"
#include "edit/commands/undo_manager.h"
#include "graphics/figures/gr_obj.h"
#include "model/model_doc.h"
#include "model/object.h"
#include "platform/base/not_built.h"
#include "views/chart_core/chart_view_core.h"
#include "views/dialogs_core/prop_data.h"

// These default bodies serve a window that does not supply the dialog. They return no value after
// NotBuilt, so that call must not come back.
bool IChartWindow::RunStepProperties(CStep&, CStepPropData&, bool) { NotBuilt("the step properties dialog"); }

bool IChartWindow::RunTransitionProperties(CTransition&, CTransPropData&, bool) {
  NotBuilt("the transition properties dialog");
}

bool IChartWindow::RunActionProperties(CActItem&, CActPropData&, bool) {
  NotBuilt("the action properties dialog");
}

void IChartWindow::RunBlockProperties() { NotBuilt("the document's block properties command"); }

std::unique_ptr<ITqCommand> CChartViewCore::EditStepProperties(CStep* step, bool readOnly) {
  if (m_doc == nullptr || step == nullptr) return nullptr;
  // Two copies of the data are kept: the dialog changes one, and the other still holds what was
  // shown, so that the command can be made from the difference.
  const CStepPropData shown = CStepPropData::Of(*step);
  CStepPropData edited = shown;
  // Either the caller or the view can make the dialog read-only. A false answer means no command;
  // an accepted one is only turned into a command here, and running it is left to the caller.
  if (!m_window.RunStepProperties(*step, edited, readOnly || IsReadOnly())) return nullptr;
  return MakeStepChange(m_doc, step, shown, edited);
}

std::unique_ptr<ITqCommand> CChartViewCore::EditTransitionProperties(CTransition* transition, bool readOnly) {
  if (m_doc == nullptr || transition == nullptr) return nullptr;
  // Works as for a step, with the data as shown kept beside the edited copy.
  const CTransPropData shown = CTransPropData::Of(*transition);
  CTransPropData edited = shown;
  if (!m_window.RunTransitionProperties(*transition, edited, readOnly || IsReadOnly())) return nullptr;
  return MakeTransitionChange(m_doc, transition, shown, edited);
}

std::unique_ptr<ITqCommand> CChartViewCore::EditActionProperties(CActItem* item, bool readOnly) {
  if (m_doc == nullptr || item == nullptr) return nullptr;
  // Here no copy of the shown data is kept: MakeActionChange gets only the item and the edited
  // data. Without drawing settings, the data is read as if symbols were not shown.
  CActPropData edited =
      CActPropData::Of(*item, m_drawing.info != nullptr && m_drawing.info->GetShowSymbols());
  if (!m_window.RunActionProperties(*item, edited, readOnly || IsReadOnly())) return nullptr;
  return MakeActionChange(m_doc, item, edited);
}

bool CChartViewCore::CanEditFocusProperties() const {
  // Exactly one figure must be selected, and not online. A read-only view is not ruled out,
  // because the dialogs can open read-only.
  if (m_doc == nullptr || IsOnline() || m_selection->GetFigures().size() != 1) return false;
  const CLObject* focus = m_selection->GetCurrentObject();
  if (focus == nullptr) return false;
  switch (focus->GetType()) {
    case kTypeStep:
    case kTypeTransition:
    case kTypeAction:
    case kTypeActList:
    case kTypeStepComment:
    case kTypeComment:  // the block comment: the block's properties
      return true;
    default:
      return false;
  }
}

bool CChartViewCore::EditFocusProperties() {
  if (!CanEditFocusProperties()) {
    m_window.Beep(kBeepRefused);
    return false;
  }
  // Ending a running tool or text edit can be refused, and then no dialog opens. The focus figure
  // is fetched only afterwards, since a committed edit may have built the figures anew.
  if (!CancelToolAndEdit(true)) return false;
  CGrObj* focus = GetFocusFigure();
  if (focus == nullptr) return false;
  m_selection->SelectObject(focus, kSelectPlain, true, true);
  std::unique_ptr<ITqCommand> answer = focus->EditProperties(m_doc, this);
  auto* command = dynamic_cast<CTqCommand*>(answer.get());
  // No command, or one that is not valid, ends here without a beep, and the answer is still freed
  // by its owner.
  if (command == nullptr || command->IsValid() == 0) return false;
  // From here on the raw pointer carries the command, because running it may hand it to the undo
  // list. Freeing it here as well would then delete it twice.
  answer.release();
  ICmdDocument* cmdDoc = CmdDocumentOf(m_doc);
  CExtUndoManager* undo = cmdDoc != nullptr ? cmdDoc->GetCmdUndoManager() : nullptr;
  CCmdList* list = undo != nullptr ? undo->GetCommandList() : nullptr;
  // The build count is read before the command runs, as UpdateAfterChange is given the count from
  // before the change.
  const int builds = m_builds;
  // The list takes the command when it registers itself.
  std::unique_ptr<CTqCommand> own;
  try {
    command->Do(list);
  } catch (...) {
    // On failure too, the command is freed only if the list has not taken it.
    if (!command->IsHeld()) own.reset(command);
    throw;
  }
  // A command the list did not take, for instance without an undo manager, lives until the end of
  // this method, so HasRun can still be asked.
  if (!command->IsHeld()) own.reset(command);
  if (command->HasRun() == 0) {
    // The model refused what the dialog let through: nothing changed.
    m_window.Beep(kBeepRefused);
    return false;
  }
  UpdateAfterChange(builds);
  return true;
}
