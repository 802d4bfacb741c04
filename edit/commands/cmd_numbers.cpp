/*
 * Holds three commands on steps and transitions: renumbering, toggling activation marks, and
 * adding a time comparison to a condition. Renumbering may take several Do passes, which collect
 * their changes until the run is complete; then one record command takes them over and enters the
 * history. The time comparison is undone and redone by exchanging the condition's whole text. The
 * marks command ignores the command list and keeps its state in its own list of steps.
 */
#include "edit/commands/cmd_numbers.h"

#include <algorithm>

#include "edit/commands/cmd_content.h"
#include "edit/commands/cmd_node_rules.h"
#include "front/compiler_front.h"
#include "model/block.h"
#include "model/comment.h"
#include "model/kop.h"
#include "model/number_dlg.h"
#include "model/numbers.h"
#include "model/step.h"
#include "model/tq_condition.h"
#include "model/transition.h"
#include "platform/base/not_built.h"

namespace {

// Whatever is not a step is cast to a transition, so only these two kinds may be passed in.
BOOL SetNumberOf(CNode* node, int number) {
  if (node->IsStep()) return static_cast<CStep*>(node)->SetNumber(number, TRUE);
  return static_cast<CTransition*>(node)->SetNumber(number, TRUE);
}

// The node of the same kind that holds the number, other than `self`.
CNode* Holder(CBlock* block, CNode* self, int number) {
  CNode* n = block ? block->FindNode(self->IsStep() ? 0 : 1, number) : nullptr;
  return n == self ? nullptr : n;
}

// A number counts as used when a node of the same kind in the block has it or when the compiler
// front knows it. It can therefore be used without a holder in the block, a case that Give has to
// handle.
bool NumberUsed(CModelDoc* doc, CNode* self, int number) {
  if (Holder(doc->GetBlock(), self, number)) return true;
  CCompiler* front = doc->Services().CompileFront().GetCompiler();
  if (!front) return false;
  return (self->IsStep() ? front->GetStepIndex(number) : front->GetTransitionIndex(number)) != 0;
}

}  // namespace

// ---- renumbering --------------------------------------------------------------------

CCmdNumbers::CCmdNumbers(CModelDoc* doc, CNumbers* numbers, BOOL firstPass)
    : CTqCommand(doc), m_numbers(numbers), m_firstPass(firstPass) {
  // Do asks the dialog again for the start numbers, because each pass moves them on.
  INumberDlg* dlg = numbers ? numbers->GetDialog() : nullptr;
  if (numbers) m_mode = numbers->GetMode();
  if (dlg) {
    m_stepChecked = dlg->IsStepNumbering();
    m_transChecked = dlg->IsTransitionNumbering();
    m_stepStart = dlg->GetStepStart();
    m_transStart = dlg->GetTransitionStart();
  }
}

std::unique_ptr<CTqCommand> CCmdNumbers::Clone() { return std::make_unique<CCmdNumbers>(GetDocument(), m_numbers, m_firstPass); }

// Wraps past 999 back to 1, so 0 is skipped: 998 + 3 gives 1001, which becomes 2.
int CCmdNumbers::Next(int n, int count) {
  int next = n + count;
  while (next >= 1000) next -= 999;
  return next;
}

void CCmdNumbers::Set(CNode* node, int number) {
  const int from = node->GetNumber();
  if (from == number) return;
  // Only a change that the node accepted is recorded, so Undo and Redo replay nothing that did not
  // happen.
  if (SetNumberOf(node, number)) m_changes.push_back({node, from, number});
}

// Gives the node its number even if another node has it, by exchanging the two. If node A has 5
// and wants 8, which B holds, B goes to 999 (if free), A to 8 and B to 5. The detour keeps two
// nodes from having the same number at any moment, and all three moves are recorded.
void CCmdNumbers::Give(CNode* node, int number) {
  if (node->GetNumber() == number) return;
  CBlock* block = GetDocument()->GetBlock();
  if (!NumberUsed(GetDocument(), node, number)) {
    Set(node, number);
    return;
  }
  // The holder moves to the highest free number, the node takes the number,
  // the holder takes the node's old number.
  CNode* holder = Holder(block, node, number);
  const int old = node->GetNumber();
  int spare = 999;
  while (spare > 0 && NumberUsed(GetDocument(), node, spare)) --spare;
  // With no holder to move, or no free number to park it on, the number is tried directly and the
  // node decides whether it takes it.
  if (!holder || spare <= 0) {
    Set(node, number);
    return;
  }
  Set(holder, spare);
  Set(node, number);
  Set(holder, old);
}

void CCmdNumbers::Number(const std::vector<CNode*>& nodes, int start, std::vector<CNode*>& done,
                         std::vector<int>& old) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    done.push_back(nodes[i]);
    // An exchange for an earlier node may already have moved this one, so this is its number just
    // before its turn, not necessarily the one before the run. Undo works from m_changes instead.
    old.push_back(nodes[i]->GetNumber());
    Give(nodes[i], Next(start, static_cast<int>(i)));
  }
}

int CCmdNumbers::Do(CCmdList* list) {
  if (m_record) {
    // A record made by a complete numbering: it enters the list.
    Finish(1);
    CTqCommand::Do(list);
    SetHasRun(1);
    return 1;
  }
  if (!m_numbers) return 0;
  // The start numbers and what to number come from the numbering dialog.
  INumberDlg* dlg = m_numbers->GetDialog();
  if (!dlg) NotBuilt("the numbering dialog the numbering command reads");
  // The batch is opened before the first number changes and finished after the last, so it spans
  // the whole pass. Undo and Redo do the same.
  CReferenceRenameBatch renames(GetDocument());
  // Counted from 1 so that it compares with the chain count: index 1 of 2 chains gives 2, the last
  // one.
  m_chainIndex = m_numbers->GetChainIndex() + 1;
  m_chainCount = m_numbers->GetChainCount();
  int stepStart = dlg->GetStepStart();
  int transStart = dlg->GetTransitionStart();
  const BOOL steps = dlg->IsStepNumbering();
  const BOOL transitions = dlg->IsTransitionNumbering();
  if (steps) {
    const auto& nodes = m_numbers->GetSteps();
    Number(nodes, stepStart, m_steps, m_oldSteps);
    stepStart = Next(stepStart, static_cast<int>(nodes.size()));
  }
  if (transitions) {
    const auto& nodes = m_numbers->GetTransitions();
    Number(nodes, transStart, m_transitions, m_oldTransitions);
    transStart = Next(transStart, static_cast<int>(nodes.size()));
  }
  renames.Finish();
  // The next pass carries on from here: a start of 10 with three steps leaves 13 in the dialog.
  dlg->SetStartNumbers(stepStart, transStart);
  // Every pass of the run is recorded before the command enters the
  // history: a pass at a branch node still has the nodes below it and the
  // further columns to come.
  const bool noneLeft = !m_numbers->HasNodesLeft();
  const bool complete = m_mode == CNumbers::kModeSequence || (m_mode == CNumbers::kModeChain && noneLeft) ||
                        (m_mode == CNumbers::kModeAll && noneLeft && m_chainIndex >= m_chainCount);
  m_firstPass = FALSE;
  // An unfinished pass leaves its changes in this command and does not mark it as run. m_entered
  // keeps a further Do from entering the run a second time.
  if (!complete || m_entered) return 1;
  m_entered = true;
  // Without a list there is no record, and this command keeps the changes itself.
  if (!list) {
    Finish(1);
    CTqCommand::Do(list);
    SetHasRun(1);
    return 1;
  }
  // The record has no CNumbers, so its Do takes the branch at the top and renumbers nothing. The
  // changes are moved, not copied, which leaves one command responsible for undoing them.
  auto record = std::make_unique<CCmdNumbers>(GetDocument(), nullptr, FALSE);
  record->m_record = true;
  record->m_mode = m_mode;
  record->m_steps = std::move(m_steps);
  record->m_transitions = std::move(m_transitions);
  record->m_oldSteps = std::move(m_oldSteps);
  record->m_oldTransitions = std::move(m_oldTransitions);
  record->m_changes = std::move(m_changes);
  record->SetCountsChange(CountsChange());
  RunCommandOwned(std::move(record), list);
  return 1;
}

// The delta is 1 for doing and redoing and -1 for undoing, so the change counts balance. The views
// are refreshed even when the command does not count as a change.
void CCmdNumbers::Finish(int delta) {
  GetDocument()->Services().Notices().UpdateAllViews();
  if (CountsChange()) {
    AddChanges(kCmdChangeStructure, delta);
    StartCheck();
  }
}

void CCmdNumbers::Undo(CCmdList* list) {
  if (!IsDone()) return;
  CReferenceRenameBatch renames(GetDocument());
  // Backwards, because an exchange passes through a spare number: the holder must leave the node's
  // old number before the node can have it back.
  for (auto it = m_changes.rbegin(); it != m_changes.rend(); ++it) SetNumberOf(it->node, it->from);
  renames.Finish();
  Finish(-1);
  CTqCommand::Undo(list);
}

void CCmdNumbers::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  CReferenceRenameBatch renames(GetDocument());
  for (const Change& c : m_changes) SetNumberOf(c.node, c.to);
  renames.Finish();
  Finish(1);
  CTqCommand::Redo(list);
}

std::string CCmdNumbers::GetName() { return ResourceText(32855, ""); }

// ---- activation marks ---------------------------------------------------------------

CMarkActivateList::~CMarkActivateList() {
  // The list holds plain pointers, so its steps must still exist when it is destroyed.
  for (CStep* step : m_steps) step->SetMarkActivate(FALSE);
}

// Does not look for duplicates; Do calls Remove first and adds only a step that was not in the
// list.
void CMarkActivateList::AddHead(CStep* step) {
  m_steps.push_front(step);
  step->SetMarkActivate(TRUE);
}

BOOL CMarkActivateList::Remove(CStep* step) {
  auto it = std::find(m_steps.begin(), m_steps.end(), step);
  if (it == m_steps.end()) return FALSE;
  m_steps.erase(it);
  step->SetMarkActivate(FALSE);
  return TRUE;
}

BOOL CMarkActivateList::Contains(CStep* step) const {
  return std::find(m_steps.begin(), m_steps.end(), step) != m_steps.end();
}

int CCmdMarkActivate::CanApplyToModel(CLObject* object) { return object && object->GetType() == kTypeStep; }

BOOL CCmdMarkActivate::SetTargetModel(CLObject* object) {
  if (!CanApplyToModel(object)) return FALSE;
  // m_pending is used up by the next Do, while m_last stays as the object to select.
  m_pending = m_last = static_cast<CStep*>(object);
  return TRUE;
}

CLObject* CCmdMarkActivate::GetTargetModel() const { return m_last; }

// Toggles the mark of the pending step. Running it again without a new target changes nothing,
// since m_pending is cleared.
int CCmdMarkActivate::Do(CCmdList*) {
  if (m_pending) {
    if (!m_marks.Remove(m_pending)) m_marks.AddHead(m_pending);
  }
  m_pending = nullptr;
  SetDone(1);
  return 1;
}

CLObject* CCmdMarkActivate::GetSelectObject() { return m_last; }

// Appends to the vector without clearing it, latest mark first. The result counts the marked
// steps, not the size of the vector.
int CCmdMarkActivate::GetMarkedNumbers(std::vector<int>& numbers) const {
  for (CStep* step : m_marks.GetSteps()) numbers.push_back(step->GetNumber());
  return static_cast<int>(m_marks.GetSteps().size());
}

// ---- time supervision ---------------------------------------------------------------

CKop* CCmdInsertSupervisionTime::ConditionOf(CNode* node) const {
  if (!node) return nullptr;
  if (node->IsStep()) return static_cast<CStep*>(node)->GetSupervision();
  if (node->IsTransition()) return static_cast<CTransition*>(node)->GetCondition();
  return nullptr;
}

int CCmdInsertSupervisionTime::CanApplyToModel(CLObject* object) {
  if (!object) return 0;
  IConditionControlView* view = nullptr;
  try {
    view = ActiveConditionControlView(GetDocument());
  } catch (const CNotBuiltError&) {
    // A document without chart views: no view to ask.
  }
  const bool isCondition = object->GetType() == kTypeCondition;
  CNode* node = isCondition ? object->GetOwnerNode() : AsChainNode(object);
  // A step itself takes its supervision only where it is shown in detail.
  if (!isCondition && node && node->IsStep() && (!view || !view->IsStepDetailView())) return 0;
  CKop* kop = ConditionOf(node);
  if (!kop || !kop->GetTqCondition()) return 0;
  condserver::ICondition* condition = kop->GetTqCondition()->GetConditionObject();
  if (!condition) return 0;
  LONG max = 0;
  condition->get_MaxElementCount(&max);
  // A maximum of 0 is taken as no limit. Otherwise one operand must still fit: with a maximum of
  // 8, 7 operands pass and 8 do not.
  if (max != 0) {
    // The wrapper keeps its operand list.
    CConditionOperandsIterator* operands = kop->GetTqCondition()->GetOperandsIterator();
    const int count = operands ? operands->GetCount() : 0;
    if (max <= count) return 0;
  }
  if (!view || view->IsInsertMode()) return 1;
  // Overwriting: in place of the one selected element of kind 8 or 12.
  LONG type = 0;
  if (!view->GetSingleSelectedElementType(kop, type)) return 0;
  return type == 8 || type == 12 ? 1 : 0;
}

BOOL CCmdInsertSupervisionTime::SetTargetModel(CLObject* object) {
  if (!object) return FALSE;
  CNode* node = object->GetType() == kTypeCondition ? object->GetOwnerNode() : AsChainNode(object);
  if (!node || (!node->IsStep() && !node->IsTransition())) return FALSE;
  // One of m_step and m_transition is set and the other is null, so a target chosen earlier does
  // not linger.
  m_step = node->IsStep() ? static_cast<CStep*>(node) : nullptr;
  m_transition = node->IsTransition() ? static_cast<CTransition*>(node) : nullptr;
  m_node = node;
  return TRUE;
}

std::string CCmdInsertSupervisionTime::BuildExpression(const std::string& stepName) const {
  int ms = 0;
  const std::string time =
      m_settings && m_settings->GetDefaultTime(m_kind, ms) ? std::to_string(ms) + "ms" : "??";
  return " " + stepName + (m_kind == 34 ? ".T" : ".U") + " > t#" + time + "@99 ";
}

void CCmdInsertSupervisionTime::Count(int delta) {
  if (!CountsChange() || !m_kop) return;
  switch (m_kop->GetRole()) {
    case 1: AddChanges(kCmdChangeSupervision, delta); break;
    case 2: AddChanges(kCmdChangeInterlock, delta); break;
    case 3: AddChanges(kCmdChangeTransition, delta); break;
    default: AddChanges(kCmdChangePermanentContent, delta); break;
  }
}

int CCmdInsertSupervisionTime::Do(CCmdList* list) {
  m_kop = ConditionOf(m_node);
  // A transition has no time of its own to compare, so the step before it is named. Without such a
  // step nothing is changed.
  CStep* named = m_step ? m_step : (m_transition ? m_transition->FindPrevStep() : nullptr);
  if (!m_kop || !named) return 0;
  std::string old;
  m_kop->GetText(old, TRUE);
  std::string text = old;
  if (!m_kop->IsEmpty()) text += " AND ";
  text += BuildExpression(named->GetName());
  std::string whole;
  m_kop->ComposeText(text, whole);
  // If the condition refuses the text, the command leaves before it is marked as run or counted.
  if (!m_kop->SetConditionText(whole)) return 0;
  // From here on m_text holds the text that is not in the condition: the old one after Do or Redo,
  // the new one after Undo.
  m_text = old;
  SelectComparison();
  SetHasRun(1);
  Count(1);
  return CCmdModifyNode::Do(list);
}

void CCmdInsertSupervisionTime::SelectComparison() const {
  // The comparison just added is element 99 of the condition.
  constexpr LONG kAddedComparison = 99;
  try {
    if (IConditionControlView* view = ActiveConditionControlView(GetDocument()))
      view->SelectConditionElement(m_kop, kAddedComparison);
  } catch (const CNotBuiltError&) {
    // A document without chart views has no control to select in.
  }
}

// Puts m_text into the condition and keeps the text it replaces, so the same exchange serves both
// directions and only the delta differs. It relies on m_kop, which Do has set.
void CCmdInsertSupervisionTime::SwapText(int delta) {
  std::string current;
  m_kop->GetText(current, TRUE);
  std::string whole;
  m_kop->ComposeText(m_text, whole);
  m_kop->SetConditionText(whole);
  m_text = current;
  Count(delta);
}

void CCmdInsertSupervisionTime::Undo(CCmdList* list) {
  if (!IsDone()) return;
  SwapText(-1);
  CCmdModifyNode::Undo(list);
}

void CCmdInsertSupervisionTime::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  SwapText(1);
  SelectComparison();
  CCmdModifyNode::Redo(list);
}

std::string CCmdInsertSupervisionTime::GetName() {
  return m_kind == 34 ? ResourceText(32929, "Zeitüberwachung T einfügen")
                      : ResourceText(32931, "Zeitüberwachung U einfügen");
}

int CCmdInsertSupervisionTime::GetObjectsToShow(int direction, CSelectionState& state) {
  // Direction 1 is undo, which goes back to the selection saved earlier; any other direction shows
  // the condition that receives the text.
  if (direction == 1) {
    if (!GetSavedSelection()) return 0;
    state = *GetSavedSelection();
    return 1;
  }
  if (!m_kop) return 0;
  state.SelectOnly(m_kop);
  return 1;
}

CLObject* CCmdInsertSupervisionTime::GetSelectObject() {
  // Before the first run m_kop is not yet set by Do, so the chosen step or transition is selected
  // instead.
  if (!WasExecuted()) return m_step ? static_cast<CLObject*>(m_step) : m_transition;
  return m_kop;
}
