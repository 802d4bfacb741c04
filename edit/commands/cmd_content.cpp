/*
 * Undoable commands that insert or paste action lines, conditions and permanent instructions, or
 * replace the content of a step or transition; one more command only forwards to the condition
 * control of the active chart view. CreatePasteCommand picks the paste command from context and
 * format and hands it the objects of the description. A command that adds objects gives them to
 * the list in Do, takes them back in Undo and keeps raw pointers throughout, so Redo brings back
 * the same objects. Replacing is left to delete commands owned as members, which run before the
 * new content goes in, while the outermost command does the counting.
 */
#include "edit/commands/cmd_content.h"

#include <algorithm>
#include <utility>

#include "edit/commands/cmd_compound.h"
#include "edit/commands/cmd_insert.h"
#include "edit/commands/cmd_paste_structure.h"
#include "edit/edit_common.h"
#include "graphics/figures/gr_obj.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/chart_xml.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/op_list.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/transition.h"
#include "platform/base/not_built.h"

namespace {

constexpr UINT kNameInsertAItem = 32843;
constexpr UINT kNameInsertPermCall = 32904;
constexpr UINT kNameInsertPermCondition = 32910;
constexpr UINT kNamePasteAction = 32943;
constexpr UINT kNamePasteOneZem = 32944;
constexpr UINT kNamePasteZemAndCall = 32946;
constexpr UINT kNamePasteStructureContent = 32949;

// The control commands that append to and replace in a condition.
constexpr LONG kControlAppend = 19;
constexpr LONG kControlReplace = 20;

using edit_detail::BlockOf;

bool IsPermanentCondition(const CLObject* object) {
  // The type test has to come first: the cast to CKop holds only for a condition.
  return object && object->GetType() == kTypeCondition && static_cast<const CKop*>(object)->GetRole() == kKopPermanent;
}

// A permanent instruction: a condition or block call of a permanent list.
bool IsPermanentInstruction(const CLObject* object) {
  return object && (object->GetType() == kTypeCall || IsPermanentCondition(object));
}

// The step whose operand tables show a condition or a line: its owner
// node, walked back to the step above for a transition.
CStep* StepOf(CNode* node) {
  // Anything that is not a step is walked back, so a transition refreshes the tables of the step
  // in front of it. A null node or a search without result gives null, and the callers then skip
  // the refresh.
  if (node && node->GetType() != kTypeStep) node = node->FindPrevStep();
  return node && node->GetType() == kTypeStep ? static_cast<CStep*>(node) : nullptr;
}

// The 0-based place of the first pasted entry (-1: appended): before (and
// instead of) the topmost selected entry, behind the lowest one. `start`
// is the first target's place, -1 when the first target is the list itself,
// which keeps the paste at the end for these codes as well.
int PastePlace(int code, int start, const std::vector<int>& selected) {
  if (code == kPasteBefore || code == kPasteReplace) {
    // With the first target at 4 and the selection {4, 2, 6} the result is 2. A start of -1 is
    // kept, since the minimum would otherwise have to compare a real place with the append mark.
    for (int index : selected)
      if (start != -1) start = std::min(start, index);
  } else if (code == kPasteBehind) {
    // The same selection {4, 2, 6} gives 6 and then 7, the place after the lowest entry. If only
    // the list is selected, start stays -1 and the paste is appended.
    for (int index : selected) start = std::max(start, index);
    if (start != -1) ++start;
  }
  return start;
}

template <class T>
std::unique_ptr<T> Downcast(std::unique_ptr<CLObject> object) {
  // The cast is unchecked, so the caller must have tested the object's type. Ownership passes
  // straight from the old pointer to the new one.
  return std::unique_ptr<T>(static_cast<T*>(object.release()));
}

// A sub-command owned by its command: it never registers itself and never
// counts, so that only the owner touches the change counters.
void MakeMember(CTqCommand& command) {
  command.SetMacroMember(1);
  command.SetCountsChange(0);
}

}  // namespace

// ---- CCmdInsertAItem ------------------------------------------------------------------

CCmdInsertAItem::CCmdInsertAItem(CModelDoc* doc) : CCmdModifyNode(doc) {}

// m_owned holds the new line only while it is outside the list. m_item points to it all the time
// and stays usable after ownership has moved into the list.
CCmdInsertAItem::CCmdInsertAItem(CModelDoc* doc, CActList* list)
    : CCmdModifyNode(doc), m_list(list), m_owned(std::make_unique<CActItem>(doc)), m_clicked(list) {
  m_item = m_owned.get();
}

CCmdInsertAItem::~CCmdInsertAItem() = default;

std::string CCmdInsertAItem::GetName() { return ResourceText(kNameInsertAItem, "Aktion einfügen"); }

std::unique_ptr<CTqCommand> CCmdInsertAItem::Clone() { return std::make_unique<CCmdInsertAItem>(GetDocument()); }

int CCmdInsertAItem::CanExecute(CLObject* object) {
  return object && (object->GetType() == kTypeAction || object->GetType() == kTypeActList) ? 1 : 0;
}

int CCmdInsertAItem::CanApplyToModel(CLObject* object) { return CanExecute(object); }

// Prepares a fresh line for the clicked place. It is refused once the command has been executed,
// because Undo and Redo depend on the list, position and line of that run.
BOOL CCmdInsertAItem::SetTargetModel(CLObject* object) {
  if (WasExecuted() || !CanExecute(object)) return FALSE;
  if (object->GetType() == kTypeAction) {
    auto* line = static_cast<CActItem*>(object);
    if (!line->GetOwnerList()) return FALSE;
    m_list = line->GetOwnerList();
    m_position = line->GetLineNumber() + 1;
  } else {
    m_list = static_cast<CActList*>(object);
    m_position = 1;
  }
  m_clicked = object;
  m_owned = std::make_unique<CActItem>(GetDocument());
  m_item = m_owned.get();
  CTqCommand::SetTargetModel(object);
  return TRUE;
}

int CCmdInsertAItem::Do(CCmdList* list) {
  if (!m_list || !m_owned) return 0;
  m_node = m_list->GetOwnerStep();
  // An open position is turned into a number before the insertion: with three lines it becomes 4.
  // Redo then uses that same number instead of working out the end again.
  if (m_position == -1) m_position = m_list->GetCount() + 1;
  m_list->InsertItem(std::move(m_owned), m_position);
  AddChanges(kCmdChangeAction, 1);
  return CCmdModifyNode::Do(list);
}

void CCmdInsertAItem::Undo(CCmdList* list) {
  if (!IsDone()) return;
  // The list gives ownership back here. Without keeping it, the line would be freed and m_item
  // would dangle; Redo also needs it to insert the very same object.
  m_owned = m_list->RemoveItem(m_item);
  AddChanges(kCmdChangeAction, -1);
  CCmdModifyNode::Undo(list);
}

void CCmdInsertAItem::Redo(CCmdList* list) {
  if (!CanRedo() || !m_owned) return;
  m_list->InsertItem(std::move(m_owned), m_position);
  AddChanges(kCmdChangeAction, 1);
  CCmdModifyNode::Redo(list);
}

// An undone line is out of the list again: the clicked object stands for it.
CLObject* CCmdInsertAItem::GetSelectObject() { return IsDone() ? m_item : m_clicked; }

// ---- CCmdInsertPermanent --------------------------------------------------------------

CCmdInsertPermanent::CCmdInsertPermanent(CModelDoc* doc) : CTqCommand(doc) {}

CCmdInsertPermanent::~CCmdInsertPermanent() = default;

// Accepts a permanent list, or an instruction that is found in one of the block's two permanent
// lists, as long as that list holds fewer than kPermanentListLimit entries.
int CCmdInsertPermanent::CanExecute(CLObject* object) {
  CBlock* block = BlockOf(GetDocument());
  if (!block || !object) return 0;
  const COpList* ops = nullptr;
  if (object->GetType() == kTypePermList) {
    ops = static_cast<COpList*>(object);
  } else if (IsPermanentInstruction(object)) {
    BOOL atBegin = FALSE;
    int index = -1;
    if (!block->FindPermanentOp(object, atBegin, index)) return 0;
    ops = block->GetPermanentList(atBegin);
  }
  return ops && ops->GetCount() < kPermanentListLimit ? 1 : 0;
}

BOOL CCmdInsertPermanent::SetTargetModel(CLObject* object) {
  CBlock* block = BlockOf(GetDocument());
  if (WasExecuted() || !block || !object) return FALSE;
  if (object->GetType() == kTypePermList) {
    auto* ops = static_cast<COpList*>(object);
    // m_atBegin is 1 for the list at the begin of the block and 0 for the one at the end; Do takes
    // a negative value as no target chosen.
    m_atBegin = ops->IsAtEnd() ? 0 : 1;
    m_index = ops->GetCount();
  } else if (IsPermanentInstruction(object)) {
    BOOL atBegin = FALSE;
    int index = -1;
    if (!block->FindPermanentOp(object, atBegin, index)) return FALSE;
    m_atBegin = atBegin ? 1 : 0;
    // Indexes count from 0 here: a click on the instruction at index 2 inserts at index 3, behind
    // it. A click on the list uses its count, which is the index after the last entry.
    m_index = index + 1;
  } else {
    return FALSE;
  }
  CTqCommand::SetTargetModel(object);
  return TRUE;
}

// The shared part of both permanent inserts: the subclass only supplies the new object through
// CreateObject. Nothing in the block changes until all the checks have passed and the object
// exists.
int CCmdInsertPermanent::Do(CCmdList* list) {
  CBlock* block = BlockOf(GetDocument());
  if (!block || m_atBegin < 0 || m_index < 0) return 0;
  // SetTargetModel does not test the limit, and the list may have grown since the target was
  // chosen, so the check of CanExecute is repeated right before the insertion.
  if (block->GetPermanentCount(m_atBegin == 1) >= kPermanentListLimit) return 0;
  std::unique_ptr<CLObject> object = CreateObject();
  if (!object) return 0;
  // The raw pointer must be taken before the move, which leaves `object` empty. Undo finds the
  // instruction again by this pointer.
  m_object = object.get();
  block->InsertPermanentOp(m_index, std::move(object), m_atBegin == 1);
  AddChanges(kCmdChangePermanentList, 1);
  const int result = CTqCommand::Do(list);
  SetHasRun(1);
  return result;
}

void CCmdInsertPermanent::Undo(CCmdList* list) {
  CBlock* block = BlockOf(GetDocument());
  if (!IsDone() || !block) return;
  BOOL atBegin = FALSE;
  int index = -1;
  // The instruction is looked up by its pointer, so the removal uses its actual list and index and
  // not the stored ones. Ownership returns to m_owned, without which Redo does nothing.
  if (block->FindPermanentOp(m_object, atBegin, index)) m_owned = block->RemovePermanentOp(index, atBegin);
  AddChanges(kCmdChangePermanentList, -1);
  CTqCommand::Undo(list);
}

void CCmdInsertPermanent::Redo(CCmdList* list) {
  CBlock* block = BlockOf(GetDocument());
  if (!CanRedo() || !block || !m_owned) return;
  block->InsertPermanentOp(m_index, std::move(m_owned), m_atBegin == 1);
  AddChanges(kCmdChangePermanentList, 1);
  CTqCommand::Redo(list);
}

// After an undo the selection falls back to the instruction in front of the insert place: for
// index 2 the one at index 1, for index 0 the list itself. Before the first run there is nothing
// to select.
CLObject* CCmdInsertPermanent::GetSelectObject() {
  if (!HasRun()) return nullptr;
  if (IsDone()) return m_object;
  CBlock* block = BlockOf(GetDocument());
  if (!block) return nullptr;
  const BOOL atBegin = m_atBegin == 1 ? TRUE : FALSE;
  if (m_index <= 0) return block->GetPermanentList(atBegin);
  return block->GetPermanentOp(m_index - 1, atBegin);
}

CCmdInsertPermanentCondition::CCmdInsertPermanentCondition(CModelDoc* doc) : CCmdInsertPermanent(doc) {}

std::unique_ptr<CTqCommand> CCmdInsertPermanentCondition::Clone() {
  return std::make_unique<CCmdInsertPermanentCondition>(GetDocument());
}

std::string CCmdInsertPermanentCondition::GetName() {
  return ResourceText(kNameInsertPermCondition, "Permanente Bedingung einfügen");
}

std::unique_ptr<CLObject> CCmdInsertPermanentCondition::CreateObject() {
  CBlock* block = BlockOf(GetDocument());
  if (!block) return nullptr;
  auto kop = std::make_unique<CPermanentKop>(block);
  // The new condition starts with the text that stands for an empty permanent condition, taken
  // from the condition itself.
  kop->SetConditionText(kop->GetEmptyText(kKopPermanent));
  return kop;
}

CCmdInsertPermanentCall::CCmdInsertPermanentCall(CModelDoc* doc) : CCmdInsertPermanent(doc) {}

std::unique_ptr<CTqCommand> CCmdInsertPermanentCall::Clone() {
  return std::make_unique<CCmdInsertPermanentCall>(GetDocument());
}

std::string CCmdInsertPermanentCall::GetName() {
  return ResourceText(kNameInsertPermCall, "Permanenten Aufruf einfügen");
}

std::unique_ptr<CLObject> CCmdInsertPermanentCall::CreateObject() {
  CBlock* block = BlockOf(GetDocument());
  return block ? std::make_unique<CFunctionCall>(block) : nullptr;
}

// ---- CCmdInsertZemSomething -------------------------------------------------------------

IConditionControlView* ActiveConditionControlView(CModelDoc* doc) {
  auto* source = dynamic_cast<IConditionControlSource*>(CmdDocumentOf(doc));
  if (!source) NotBuilt("Content commands: the condition controls of the chart views");
  return source->GetActiveConditionControlView();
}

CCmdInsertZemSomething::CCmdInsertZemSomething(CModelDoc* doc, int toolKind) : CTqCommand(doc), m_toolKind(toolKind) {}

std::unique_ptr<CTqCommand> CCmdInsertZemSomething::Clone() {
  return std::make_unique<CCmdInsertZemSomething>(GetDocument(), m_toolKind);
}

// Asks the control whether the command could be carried out at the point x, y. The control's
// insert mode is changed for the question only.
int CCmdInsertZemSomething::CanApplyTo(CGrObj* figure, int x, int y) {
  void* control = figure ? figure->GetConditionObject() : nullptr;
  if (!control) return 0;
  IConditionControlView* view = ActiveConditionControlView(GetDocument());
  if (!view) return 0;
  // The mode is saved first and set back after the question, so that a mere test leaves the
  // control as it was. An early return between the two would leave the probing mode switched on.
  const LONG mode = view->GetControlInsertMode(control);
  if (m_controlCommand == kControlReplace) view->SetControlInsertMode(control, 2);
  if (m_controlCommand == kControlAppend) view->SetControlInsertMode(control, 1);
  const BOOL can = view->CanDoControlCommandAt(control, m_controlCommand, x, y);
  view->SetControlInsertMode(control, mode);
  return can ? 1 : 0;
}

// Any target is accepted, because Do addresses the active view and not a stored object.
// CanApplyToModel answers 0, since the test above needs a figure and a point.
int CCmdInsertZemSomething::SetTargetGrObj(CGrObj*) { return 1; }

BOOL CCmdInsertZemSomething::SetTargetModel(CLObject*) { return TRUE; }

int CCmdInsertZemSomething::CanApplyToModel(CLObject*) { return 0; }

// The control carries out the command itself. The base class's Do is not called and the has-run
// flag stays 0 even on success, so this class does no bookkeeping for an undo.
int CCmdInsertZemSomething::Do(CCmdList*) {
  SetHasRun(0);
  IConditionControlView* view = ActiveConditionControlView(GetDocument());
  if (!view) return 0;
  return SUCCEEDED(view->DoControlCommand(m_controlCommand)) ? 1 : 0;
}

// ---- CCmdPasteAction --------------------------------------------------------------------

CCmdPasteAction::CCmdPasteAction(CModelDoc* doc, int position, const std::vector<CLObject*>& targets,
                                 std::vector<std::unique_ptr<CLObject>> pasted)
    : CCmdModifyNode(doc), m_code(position) {
  // Only action lines are taken; other objects stay in `pasted` and are freed with it. m_items and
  // m_owned run in parallel: the same index means the same line, and a slot of m_owned is filled
  // only while the line is outside the list.
  for (auto& object : pasted)
    if (object && object->GetType() == kTypeAction) {
      m_items.push_back(static_cast<CActItem*>(object.get()));
      m_owned.push_back(Downcast<CActItem>(std::move(object)));
    }
  CLObject* first = targets.empty() ? nullptr : targets.front();
  if (first && first->GetType() == kTypeAction) {
    auto* line = static_cast<CActItem*>(first);
    m_list = line->GetOwnerList();
    // From here on the place counts from 0, one less than the line number; -1 stands for
    // appending.
    m_start = line->GetLineNumber() - 1;
  } else if (first && first->GetType() == kTypeActList) {
    m_list = static_cast<CActList*>(first);
    m_start = -1;
  }
  // Without a list the command stays invalid, and the lines it has taken are freed together with
  // it.
  if (!m_list) return;
  std::vector<int> selected;
  for (CLObject* object : targets)
    if (object && object->GetType() == kTypeAction)
      selected.push_back(static_cast<CActItem*>(object)->GetLineNumber() - 1);
  m_start = PastePlace(m_code, m_start, selected);
  if (m_code == kPasteReplace) {
    m_replace = std::make_unique<CCmdMakroDeleteActitems>(doc, targets);
    MakeMember(*m_replace);
  }
  m_position = m_start;
}

CCmdPasteAction::~CCmdPasteAction() = default;

std::string CCmdPasteAction::GetName() {
  // A caller that pastes for a purpose of its own names the step.
  std::string named = CTqCommand::GetName();
  return named.empty() ? ResourceText(kNamePasteAction, "") : named;
}

int CCmdPasteAction::IsValid() { return m_list && !m_items.empty() ? 1 : 0; }

// Puts the lines in as one block, in pasted order. It starts from m_start each time, since
// m_position moves on with every line; that way Redo lands where Do did.
void CCmdPasteAction::Insert() {
  m_position = m_start;
  for (size_t i = 0; i < m_items.size(); ++i) {
    // A slot is empty when its line was not handed back; skipping it keeps a null line out of the
    // list.
    if (!m_owned[i]) continue;
    if (m_position == -1 || m_position >= m_list->GetCount()) {
      m_list->InsertItem(std::move(m_owned[i]), -1);
      // Set past the end on purpose, so that the next line takes this branch too and is appended
      // behind this one.
      m_position = m_list->GetCount() + 1;
    } else {
      // One step does two jobs: it turns the 0-based place into the 1-based position InsertItem
      // takes, and leaves the 0-based place of the next line. Starting at 2, the lines go in at
      // positions 3, 4 and so on.
      ++m_position;
      m_list->InsertItem(std::move(m_owned[i]), m_position);
    }
  }
}

void CCmdPasteAction::Refresh(int delta) {
  // When another command owns this one, counting is switched off, and the refresh of the operand
  // tables is skipped with it; the owner does both once for the whole paste.
  if (!CountsChange()) return;
  if (CStep* step = m_list->GetOwnerStep()) step->UpdateOperandTables(GetDocument(), TRUE);
  AddChanges(kCmdChangeAction, delta);
}

int CCmdPasteAction::Do(CCmdList* list) {
  if (!IsValid()) return 0;
  // The deletion must come first. Replacing B and C in A, B, C, D by X gives start 1; the deletion
  // leaves A, D and X goes in at position 2: A, X, D. The start stays right because no selected
  // line lies above it. If nothing is left, Insert appends.
  if (m_replace) m_replace->Do(list);
  Insert();
  Refresh(1);
  m_node = m_list->GetOwnerStep();
  return CCmdModifyNode::Do(list);
}

void CCmdPasteAction::Undo(CCmdList* list) {
  if (!IsDone()) return;
  // The pasted lines must be out before the replaced ones return, because those go back to places
  // that were counted without the pasted lines. Going backwards takes the block out from its end.
  for (size_t i = m_items.size(); i-- > 0;) m_owned[i] = m_list->RemoveItem(m_items[i]);
  if (m_replace) m_replace->Undo(list);
  Refresh(-1);
  CCmdModifyNode::Undo(list);
}

void CCmdPasteAction::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  if (m_replace) m_replace->Redo(list);
  Insert();
  Refresh(1);
  CCmdModifyNode::Redo(list);
}

CSelectionState& CCmdPasteAction::GetSelectionAfter(CSelectionState& state) {
  // Once undone, the pasted lines are no longer in the list, so they must not be selected.
  if (!IsDone()) return CTqCommand::GetSelectionAfter(state);
  state.Clear();
  for (CActItem* item : m_items) state.AddObject(item);
  return state;
}

// ---- CCmdPasteZemAndCall ----------------------------------------------------------------

CCmdPasteZemAndCall::CCmdPasteZemAndCall(CModelDoc* doc, int position, const std::vector<CLObject*>& targets,
                                         std::vector<std::unique_ptr<CLObject>> pasted)
    : CTqCommand(doc), m_code(position) {
  // Takes every object that is not null, whatever its type; the raw pointers and the owning slots
  // share their indexes, as in CCmdPasteAction.
  for (auto& object : pasted)
    if (object) {
      m_objects.push_back(object.get());
      m_owned.push_back(std::move(object));
    }
  CBlock* block = BlockOf(doc);
  CLObject* first = targets.empty() ? nullptr : targets.front();
  if (!block || !first) return;
  // Gives the permanent list an instruction stands in and writes its 0-based index. Null means the
  // object is no permanent instruction or is not found in the block.
  auto find = [&](CLObject* object, int& index) -> COpList* {
    BOOL atBegin = FALSE;
    if (!IsPermanentInstruction(object) || !block->FindPermanentOp(object, atBegin, index)) return nullptr;
    return block->GetPermanentList(atBegin);
  };
  if (first->GetType() == kTypePermList) {
    m_list = static_cast<COpList*>(first);
    m_start = -1;
  } else {
    m_list = find(first, m_start);
  }
  if (!m_list) return;
  std::vector<int> selected;
  for (CLObject* object : targets) {
    int index = -1;
    if (find(object, index)) selected.push_back(index);
  }
  // The same rule as for action lines, without conversion, since these lists already count from 0.
  m_start = PastePlace(m_code, m_start, selected);
  if (m_code == kPasteReplace) {
    m_replace = std::make_unique<CCmdMakroDeletePermanent>(doc, targets);
    MakeMember(*m_replace);
  }
  m_index = m_start;
}

CCmdPasteZemAndCall::~CCmdPasteZemAndCall() = default;

std::string CCmdPasteZemAndCall::GetName() {
  std::string named = CTqCommand::GetName();
  return named.empty() ? ResourceText(kNamePasteZemAndCall, "") : named;
}

int CCmdPasteZemAndCall::IsValid() { return m_list && !m_objects.empty() ? 1 : 0; }

// Starts again from m_start on each run. Pasting X and Y at index 1 of A, B, C puts X at 1 and Y
// at 2, which gives A, X, Y, B, C.
void CCmdPasteZemAndCall::Insert() {
  m_index = m_start;
  for (size_t i = 0; i < m_objects.size(); ++i) {
    if (!m_owned[i]) continue;
    if (m_index == -1 || m_index >= m_list->GetCount()) {
      // Appended; the objects after it are appended behind it.
      m_list->Add(std::move(m_owned[i]));
      m_index = m_list->GetCount();
    } else {
      m_list->InsertAt(m_index, std::move(m_owned[i]));
      ++m_index;
    }
  }
}

void CCmdPasteZemAndCall::Count(int delta) {
  if (!CountsChange()) return;
  AddChanges(kCmdChangePermanentList, delta);
  // Permanent instructions belong to the block and to no step, so the block's own operand tables
  // are refreshed.
  if (CBlock* block = BlockOf(GetDocument())) block->UpdateOperandTables(GetDocument());
}

int CCmdPasteZemAndCall::Do(CCmdList* list) {
  if (!IsValid()) return 0;
  // Old instructions go first, so that m_start, the index of the topmost one, is the place the new
  // ones take over.
  if (m_replace) m_replace->Do(list);
  Insert();
  Count(1);
  const int result = CTqCommand::Do(list);
  SetHasRun(1);
  return result;
}

void CCmdPasteZemAndCall::Undo(CCmdList* list) {
  if (!IsDone()) return;
  for (size_t i = m_objects.size(); i-- > 0;) {
    int index = -1;
    // Each object is searched by pointer and removed at the index it has now; the list hands back
    // ownership, which Insert needs on Redo. This has to be finished before the replaced
    // instructions are put back.
    if (m_list->Find(m_objects[i], index)) m_owned[i] = m_list->RemoveAt(index);
  }
  if (m_replace) m_replace->Undo(list);
  Count(-1);
  CTqCommand::Undo(list);
}

void CCmdPasteZemAndCall::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  if (m_replace) m_replace->Redo(list);
  Insert();
  Count(1);
  CTqCommand::Redo(list);
}

CSelectionState& CCmdPasteZemAndCall::GetSelectionAfter(CSelectionState& state) {
  if (!IsDone()) return CTqCommand::GetSelectionAfter(state);
  state.Clear();
  for (CLObject* object : m_objects) state.AddObject(object);
  return state;
}

// ---- CCmdPasteOneZem --------------------------------------------------------------------

CCmdPasteOneZem::CCmdPasteOneZem(CModelDoc* doc, const std::vector<CLObject*>& targets,
                                 std::vector<std::unique_ptr<CLObject>> pasted)
    : CCmdModifyNode(doc) {
  CLObject* first = targets.empty() ? nullptr : targets.front();
  CLObject* source = pasted.empty() ? nullptr : pasted.front().get();
  // Both the first target and the first pasted object must be conditions. Otherwise m_target stays
  // unset and IsValid reports 0.
  if (!first || first->GetType() != kTypeCondition || !source || source->GetType() != kTypeCondition) return;
  m_target = static_cast<CKop*>(first);
  const int mode = doc && doc->Services().Conditions().GetOperandPriority() ? 1 : 0;
  // The text is fetched now, because the condition it comes from is freed once the constructor is
  // done. The mode follows the operand priority set in the document's services.
  static_cast<CKop*>(source)->GetText(m_text, FALSE, mode);
  // The clearing command gets all the targets, while the text goes into the first one only.
  m_clear = std::make_unique<CCmdMakroDeleteContentZem>(doc, targets);
  MakeMember(*m_clear);
  // Clearing and refilling an interlock leaves it as filled as before. The clearing command would
  // see only the first half of that, so the structure change is judged here, over both steps.
  m_clear->SetCountStructure(0);
  m_node = m_target->GetOwnerNode();
  // Only the text is used; the pasted condition goes with `pasted`.
}

CCmdPasteOneZem::~CCmdPasteOneZem() = default;

std::string CCmdPasteOneZem::GetName() { return ResourceText(kNamePasteOneZem, ""); }

// An empty text makes the command invalid, so a paste without content does not clear the target.
int CCmdPasteOneZem::IsValid() { return m_target && m_clear && !m_text.empty() ? 1 : 0; }

// Counts the change under the role of the target condition and refreshes the tables that show it.
// Undo passes -1 and so takes back exactly what Do or Redo added.
void CCmdPasteOneZem::Count(int delta) {
  if (!CountsChange() || !m_clear) return;
  switch (m_target->GetRole()) {
    case kKopSupervision:
      AddChanges(kCmdChangeSupervision, delta);
      break;
    case kKopInterlock:
      AddChanges(kCmdChangeInterlock, delta);
      break;
    case kKopTransition:
      AddChanges(kCmdChangeTransition, delta);
      break;
    case kKopPermanent:
      AddChanges(kCmdChangePermanentContent, delta);
      if (CBlock* block = BlockOf(GetDocument())) block->UpdateOperandTables(GetDocument());
      break;
    default:
      break;
  }
  if (CStep* step = StepOf(m_target->GetOwnerNode())) step->UpdateOperandTables(GetDocument(), TRUE);
  // Filling an interlock that was empty counts as a change of the structure too; replacing one
  // text by another does not.
  if (m_emptinessChanged) AddChanges(kCmdChangeStructure, delta);
}

int CCmdPasteOneZem::Do(CCmdList* list) {
  if (!IsValid()) return 0;
  const int role = m_target->GetRole();
  const bool guarded = role == kKopSupervision || role == kKopInterlock;
  // Must be read before the clearing, after which the target would look empty in any case. Only
  // supervisions and interlocks are watched.
  const bool emptyBefore = guarded && m_target->IsEmpty();
  m_clear->Do(list);
  m_target->StripConditionHeader(m_text);
  // Compared after the text is in: empty before and filled now sets the flag. It then stays set,
  // so that Undo and Redo count the structure the same way; therefore it has to be known before
  // Count.
  if (guarded && emptyBefore != (m_target->IsEmpty() != FALSE)) m_emptinessChanged = TRUE;
  Count(1);
  return CCmdModifyNode::Do(list);
}

void CCmdPasteOneZem::Undo(CCmdList* list) {
  if (!IsDone()) return;
  // Putting back the saved texts also overwrites the pasted one, so the pasted text needs no
  // removal of its own.
  m_clear->Undo(list);
  Count(-1);
  CCmdModifyNode::Undo(list);
}

void CCmdPasteOneZem::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  m_clear->Redo(list);
  m_target->StripConditionHeader(m_text);
  Count(1);
  CCmdModifyNode::Redo(list);
}

CSelectionState& CCmdPasteOneZem::GetSelectionAfter(CSelectionState& state) {
  if (!IsDone()) return CTqCommand::GetSelectionAfter(state);
  state.SelectOnly(m_target);
  return state;
}

// ---- CCmdPasteStructureContent ----------------------------------------------------------

CCmdPasteStructureContent::CCmdPasteStructureContent(CModelDoc* doc, const std::vector<CLObject*>& targets,
                                                     std::vector<std::unique_ptr<CLObject>> pasted)
    : CCmdModifyNode(doc) {
  // Only the first target is used, and it must be a step or a transition. The members are stored
  // in the order they run: clearing, then the action lines, then supervision and interlock.
  CLObject* first = targets.empty() ? nullptr : targets.front();
  if (!first || (first->GetType() != kTypeStep && first->GetType() != kTypeTransition)) return;
  m_targetNode = static_cast<CNode*>(first);
  m_node = m_targetNode;
  // The clearing command has commands nested inside it, so counting is switched off through all
  // its levels, not just on the outer one.
  auto clear = std::make_unique<CCmdMakroDeleteContentStructure>(doc, std::vector<CLObject*>{first});
  clear->SetCountsChangeAll(0);
  m_members.push_back(std::move(clear));
  if (m_targetNode->IsStep()) {
    auto* step = static_cast<CStep*>(m_targetNode);
    std::vector<std::unique_ptr<CLObject>> lines;
    std::unique_ptr<CLObject> supervision, interlock;
    for (auto& object : pasted) {
      if (!object) continue;
      if (object->GetType() == kTypeAction) {
        lines.push_back(std::move(object));
      } else if (object->GetType() == kTypeCondition) {
        const int role = static_cast<CKop*>(object.get())->m_xmlRole;
        // The first condition of each role is used. A second one of the same role stays in
        // `pasted` and is freed with it.
        if (role == kKopSupervision && !supervision) supervision = std::move(object);
        if (role == kKopInterlock && !interlock) interlock = std::move(object);
      }
    }
    // The list itself is the target, which means appending. This matters because the place is
    // fixed now, while the old lines are still there, and the clearing empties the list only when
    // the command runs.
    m_members.push_back(std::make_unique<CCmdPasteAction>(
        doc, kPasteBehind, std::vector<CLObject*>{step->GetActList()}, std::move(lines)));
    auto one = [&](CKop* target, std::unique_ptr<CLObject> condition) {
      // A role that the pasted objects do not contain gets no paste member; its old content is
      // still covered by the clearing.
      if (!condition) return;
      std::vector<std::unique_ptr<CLObject>> list;
      list.push_back(std::move(condition));
      m_members.push_back(
          std::make_unique<CCmdPasteOneZem>(doc, std::vector<CLObject*>{target}, std::move(list)));
    };
    one(step->GetSupervision(), std::move(supervision));
    one(step->GetInterlock(), std::move(interlock));
  } else if (pasted.size() == 1) {
    auto* trans = static_cast<CTransition*>(m_targetNode);
    m_members.push_back(
        std::make_unique<CCmdPasteOneZem>(doc, std::vector<CLObject*>{trans->GetCondition()}, std::move(pasted)));
  }
  for (auto& member : m_members) MakeMember(*member);
  SetCountsChangeAll(CountsChange());
}

CCmdPasteStructureContent::~CCmdPasteStructureContent() = default;

std::string CCmdPasteStructureContent::GetName() { return ResourceText(kNamePasteStructureContent, ""); }

int CCmdPasteStructureContent::IsValid() { return m_targetNode ? 1 : 0; }

// The flag passed in applies to this command alone. The members are set to 0 in either case, since
// Count covers them and each change would otherwise be counted twice.
void CCmdPasteStructureContent::SetCountsChangeAll(int counts) {
  SetCountsChange(counts);
  for (auto& member : m_members) {
    if (auto* clear = dynamic_cast<CCmdMakroDeleteContentStructure*>(member.get()))
      clear->SetCountsChangeAll(0);
    else
      member->SetCountsChange(0);
  }
}

void CCmdPasteStructureContent::Count(int delta) {
  if (!CountsChange()) return;
  // A step counts all three kinds, whichever of them were pasted, because clearing reaches the
  // parts that get nothing new as well.
  if (m_targetNode->IsStep()) {
    AddChanges(kCmdChangeAction, delta);
    AddChanges(kCmdChangeSupervision, delta);
    AddChanges(kCmdChangeInterlock, delta);
  } else {
    AddChanges(kCmdChangeTransition, delta);
  }
  if (CStep* step = StepOf(m_targetNode)) step->UpdateOperandTables(GetDocument(), TRUE);
}

int CCmdPasteStructureContent::Do(CCmdList* list) {
  if (!IsValid()) return 0;
  for (auto& member : m_members)
    if (member->IsValid()) member->Do(list);
  Count(1);
  return CCmdModifyNode::Do(list);
}

void CCmdPasteStructureContent::Undo(CCmdList* list) {
  if (!IsDone()) return;
  // Backwards, so that the clearing, which ran first, is undone last and restores the old content
  // after the pastes are gone. A paste member that Do left out is not done and returns at once.
  for (auto it = m_members.rbegin(); it != m_members.rend(); ++it) (*it)->Undo(list);
  Count(-1);
  CCmdModifyNode::Undo(list);
}

void CCmdPasteStructureContent::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  for (auto& member : m_members) member->Redo(list);
  Count(1);
  CCmdModifyNode::Redo(list);
}

CSelectionState& CCmdPasteStructureContent::GetSelectionAfter(CSelectionState& state) {
  if (!IsDone()) return CTqCommand::GetSelectionAfter(state);
  state.SelectOnly(m_targetNode);
  return state;
}

// ---- the paste command for a built description -------------------------------------------

std::vector<std::unique_ptr<CLObject>> TakeLooseObjects(CModelDescription& description) {
  std::vector<std::unique_ptr<CLObject>> objects;
  bool all = true;
  for (CLObject* object : description.GetCreatedObjects()) {
    if (std::unique_ptr<CLObject> owned = description.ReleaseObject(object))
      objects.push_back(std::move(owned));
    else
      all = false;
  }
  // The created list still names what was taken: the description must not
  // look at those objects again when it is discarded.
  if (all) description.SetTakenOver(TRUE);
  return objects;
}

// Gives null for a combination without a command, such as an action with context 0; the
// description then keeps its objects. TakeLooseObjects is called only inside the chosen branch for
// that reason. The command returned may still be invalid, for instance without targets, so IsValid
// has to be asked.
std::unique_ptr<CTqCommand> CreatePasteCommand(CModelDoc* doc, int chainContext, int format, int position,
                                               const std::vector<CLObject*>& targets,
                                               CModelDescription& description) {
  std::unique_ptr<CTqCommand> command;
  if (chainContext == 0) {
    if (format == kXmlTypeOneZem || format == kXmlTypeMoreZem || format == kXmlTypeZemAndCall ||
        format == kXmlTypeCall)
      command = std::make_unique<CCmdPasteZemAndCall>(doc, position, targets, TakeLooseObjects(description));
  } else if (chainContext == 1) {
    // A fragment without a target becomes a chain of its own.
    if (format >= kXmlTypeStructure && format <= kXmlTypeTransition && targets.empty())
      command = std::make_unique<CCmdInsertNet>(doc, description.GetCreatedObjects());
    else if (format >= kXmlTypeStructure && format <= kXmlTypeTransition)
      command = std::make_unique<CCmdPasteStructure>(doc, position, targets, description.GetCreatedObjects());
    else if (format == kXmlTypeOneZem)
      command = std::make_unique<CCmdPasteOneZem>(doc, targets, TakeLooseObjects(description));
    else if (format == kXmlTypeAction || format == kXmlTypeCall)
      command = std::make_unique<CCmdPasteAction>(doc, position, targets, TakeLooseObjects(description));
  }
  // Needed above all for the two structure commands, which receive the created objects without
  // releasing them from the description one by one.
  if (command) description.SetTakenOver(TRUE);
  return command;
}
