// The chart view's block call comparison: after the interface of a called
// block changed, the selected call is shown beside a call built afresh from
// the callee's interface, and on OK the new call takes the old one's place
// as one step of the document's undo.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "edit/commands/cmd_content.h"
#include "edit/selection/view_sel_set.h"
#include "model/act_list.h"
#include "model/function_call.h"
#include "model/model_doc.h"
#include "platform/base/not_built.h"
#include "views/chart_core/chart_view_core.h"

namespace {

// Undo text of the replaced call.
constexpr UINT kNameCompareCall = 32961;
// The callee's parameters do not fit the call any more.
constexpr uint32_t kInterfaceMismatch = 7648;

// The command texts of the language files.
struct CCommandTexts : CTqCommand {
  using CTqCommand::ResourceText;
};

// The selected call when it is one whose callee was found: a call action or
// a permanent call.
CLObject* ComparableCall(CLObject* object) {
  if (object == nullptr) return nullptr;
  CLObject* call = nullptr;
  if (object->GetType() == kTypeAction && static_cast<CActItem*>(object)->IsCall())
    call = object;
  else if (object->GetType() == kTypeCall)
    call = object;
  if (call == nullptr) return nullptr;
  CCallString* callee = call->GetCallString();
  if (callee == nullptr || callee->GetText().empty()) return nullptr;
  // A callee whose parameters no longer fit still names a block.
  const uint32_t code = callee->GetErrorNumber();
  return code == 0 || code == kInterfaceMismatch ? call : nullptr;
}

// The new call: the same callee with the parameters its interface has now,
// each taking the old actual parameter of the same formal name.
std::unique_ptr<CLObject> BuildNewCall(CModelDoc* doc, CLObject& old) {
  const std::string callee = old.GetCallString()->GetText();
  std::unique_ptr<CLObject> made;
  if (old.GetType() == kTypeAction) {
    made = std::make_unique<CActItem>(doc, "CALL", callee, "");
  } else {
    auto call = std::make_unique<CFunctionCall>(static_cast<CFunctionCall&>(old).GetBlock());
    call->SetTextMember(callee);
    made = std::move(call);
  }
  for (int i = 0; i < old.GetParamCount(); ++i) {
    CCallParamString* p = old.GetParam(i);
    if (p == nullptr || p->GetText().empty()) continue;
    made->FindParam(p->GetFormalName(), p->GetText());
  }
  return made;
}

}  // namespace

bool IChartWindow::RunCallCompare(int, CLObject&, CLObject&) { NotBuilt("the block call comparison dialog"); }

bool CChartViewCore::CanCompareCall() const {
  if (m_doc == nullptr || IsReadOnly() || m_selection->GetFigures().size() != 1) return false;
  return ComparableCall(m_selection->GetCurrentObject()) != nullptr;
}

bool CChartViewCore::CompareCall() {
  if (!CanCompareCall()) {
    m_window.Beep(kBeepRefused);
    return false;
  }
  if (!CancelToolAndEdit(true)) return false;
  CLObject* old = ComparableCall(m_selection->GetCurrentObject());
  if (old == nullptr) return false;
  std::unique_ptr<CLObject> made = BuildNewCall(m_doc, *old);
  if (!m_window.RunCallCompare(m_coords.GetZoom(), *old, *made)) return false;

  const std::vector<CLObject*> targets{old};
  std::vector<std::unique_ptr<CLObject>> pasted;
  const bool action = old->GetType() == kTypeAction;
  pasted.push_back(std::move(made));
  std::unique_ptr<CTqCommand> command;
  if (action)
    command = std::make_unique<CCmdPasteAction>(m_doc, kPasteReplace, targets, std::move(pasted));
  else
    command = std::make_unique<CCmdPasteZemAndCall>(m_doc, kPasteReplace, targets, std::move(pasted));
  if (!command->IsValid()) {
    m_window.Beep(kBeepRefused);
    return false;
  }
  command->SetName(CCommandTexts::ResourceText(kNameCompareCall, "Bausteinaufruf abgleichen"));
  const int builds = m_builds;
  if (m_selection->ExecuteCommand(std::move(command), m_doc, false, true) == 0) {
    m_window.Beep(kBeepRefused);
    return false;
  }
  UpdateAfterChange(builds);
  return true;
}
