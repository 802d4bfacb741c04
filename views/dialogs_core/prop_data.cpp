/*
 * Copies the fields of a step, transition or action line into plain structs and turns edited
 * structs into change commands. For steps and transitions the struct from Of is passed back beside
 * the edited one, and equal structs yield no command; MakeActionChange has no such comparison. The
 * Make functions only fill a command and hand its ownership to the caller, who has to run it.
 * CNodeFieldCheck works apart from them and keeps one validity flag each for name and number.
 */
#include "views/dialogs_core/prop_data.h"

#include <cstdlib>

#include "edit/commands/cmd_change.h"
#include "model/act_list.h"
#include "model/step.h"
#include "model/transition.h"

namespace {

// Negative numbers become 0; a plain cast would turn -1 into 4294967295.
unsigned NumberOf(int number) { return number > 0 ? static_cast<unsigned>(number) : 0u; }

// A substring test, so an event in front or the interlock "C" behind does not matter: "S1 CALLC"
// is a call too.
bool ContainsCall(const std::string& op) { return op.find("CALL") != std::string::npos; }

}  // namespace

CStepPropData CStepPropData::Of(CStep& step) {
  CStepPropData data;
  data.body = step.GetCommentBody();
  data.initial = step.m_initial ? TRUE : FALSE;
  data.name = step.GetName();
  data.number = NumberOf(step.GetNumber());
  data.head = step.GetCommentHead();
  return data;
}

std::unique_ptr<ITqCommand> MakeStepChange(CModelDoc* doc, CStep* step, const CStepPropData& shown,
                                           const CStepPropData& edited) {
  if (step == nullptr || shown == edited) return nullptr;
  // The "@" is written even without a body: name "S5" with empty head and body gives "S5@".
  const std::string comment = (edited.head.empty() ? edited.name : edited.head) + "@" + edited.body;
  auto command = std::make_unique<CCmdChangeStep>(doc, 0);
  command->SetTarget(step);
  command->SetFromText(edited.name, CCmdChangeStep::kName);
  command->SetFromText(comment, CCmdChangeStep::kComment);
  command->SetValue(static_cast<int>(edited.number), CCmdChangeStep::kNumber);
  command->SetValue(edited.initial ? 1 : 0, CCmdChangeStep::kInitial);
  return command;
}

CTransPropData CTransPropData::Of(CTransition& transition) {
  CTransPropData data;
  data.name = transition.GetName();
  data.number = NumberOf(transition.GetNumber());
  return data;
}

std::unique_ptr<ITqCommand> MakeTransitionChange(CModelDoc* doc, CTransition* transition,
                                                 const CTransPropData& shown, const CTransPropData& edited) {
  if (transition == nullptr || shown == edited) return nullptr;
  auto command = std::make_unique<CCmdChangeTransition>(doc, 0);
  command->SetTarget(transition);
  // Slot 2 takes the name and slot 1 the number.
  command->SetFromText(edited.name, 2);
  command->SetValue(static_cast<int>(edited.number), 1);
  return command;
}

CActPropData CActPropData::Of(CActItem& item, bool symbols) {
  CActPropData data;
  data.op = item.GetOperator().GetText();
  // A call leaves `second` empty and is not affected by `symbols`.
  if (item.IsCall()) {
    data.first = item.GetCallee().GetText();
    return data;
  }
  data.first = item.GetOperand1().GetText();
  data.second = item.GetOperand2().GetText();
  if (symbols) {
    const std::string first = item.GetOperand1().GetDisplayText();
    const std::string second = item.GetOperand2().GetDisplayText();
    // An operand without display text keeps its plain text.
    if (!first.empty()) data.first = first;
    if (!second.empty()) data.second = second;
  }
  return data;
}

std::unique_ptr<ITqCommand> MakeActionChange(CModelDoc* doc, CActItem* item, const CActPropData& edited) {
  if (item == nullptr) return nullptr;
  auto command = std::make_unique<CCmdChangeActItem>(doc, CCmdChangeActItem::kOperator, 0);
  command->SetItem(item);
  command->SetFromText(edited.op, CCmdChangeActItem::kOperator);
  // The edited operator decides, not the item's present kind, so a line changed from "N" to "CALL"
  // gets its call text.
  if (ContainsCall(edited.op)) {
    command->SetFromText(edited.first, CCmdChangeActItem::kCall);
  } else {
    command->SetFromText(edited.first, CCmdChangeActItem::kOperand1);
    command->SetFromText(edited.second, CCmdChangeActItem::kOperand2);
  }
  return command;
}

CNodeFieldCheck CNodeFieldCheck::ForStep(CStep& step, CCompiler* compiler) {
  return CNodeFieldCheck(step.GetNameString(), compiler, IDS_STEP_FIELD_USED, IDS_STEP_FIELD_INVALID);
}

CNodeFieldCheck CNodeFieldCheck::ForTransition(CTransition& transition, CCompiler* compiler) {
  return CNodeFieldCheck(transition.GetNameString(), compiler, IDS_TRANS_FIELD_USED, IDS_TRANS_FIELD_INVALID);
}

UINT CNodeFieldCheck::TextOf(int32_t answer, int32_t used) const {
  if (answer == 0) return 0;
  // Each check passes its own "used" code: 202 from CheckName means already used, while any other
  // nonzero answer shows the invalid text.
  return answer == used ? m_usedText : m_invalidText;
}

UINT CNodeFieldCheck::CheckName(const std::string& text) {
  const UINT shown = TextOf(m_syntax.CheckName(text, m_compiler), kNameUsed);
  m_nameValid = shown == 0;
  return shown;
}

UINT CNodeFieldCheck::CheckNumber(const std::string& text) {
  // Text without leading digits, the empty one included, becomes 0, and the symbol table check
  // judges that number.
  const int number = static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
  const UINT shown = TextOf(m_syntax.CheckNumber(number, m_compiler), kNumberUsed);
  m_numberValid = shown == 0;
  return shown;
}
