/*
 * Macro commands that delete several selected things in one undoable step: action lines, permanent
 * instructions, the texts of conditions, the contents of steps and transitions, or chain nodes.
 * Each constructor turns figures into model objects where needed and collects entries from them;
 * Do changes the model from these entries and keeps in them what Undo puts back, and Redo repeats
 * the deletion. Undo walks the entries or members backwards, because recorded positions and links
 * hold only for the state right after the step being reversed. The content macro for steps and
 * transitions wraps the one for lines and conditions, which in turn runs one macro for each of the
 * two. Change counts go up by one on Do and Redo and down by one on Undo, provided the command is
 * set to count.
 */
#include "edit/commands/cmd_compound.h"

#include <algorithm>
#include <set>
#include <utility>

#include "model/act_list.h"
#include "model/block.h"
#include "model/kop.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/object.h"
#include "model/op_list.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/transition.h"

namespace {

// Each macro answers GetName with its own id even when it runs other macros as members, so the
// user sees one name for the whole operation and not those of the parts.
constexpr UINT kNameDeleteActitems = 32856;
constexpr UINT kNameDeleteStructure = 32857;
constexpr UINT kNameDeleteContentLupe = 32933;
constexpr UINT kNameDeleteContentZem = 32935;
constexpr UINT kNameDeleteContentStructure = 32937;
constexpr UINT kNameDeletePermanent = 32939;

// The step a condition or line belongs to: its owner node, walked up to
// the step above (bounded by the chain's length).
CStep* OwnerStepOf(CLObject* object) {
  // An object inside a step has that step as its owner node and is done here. For a transition's
  // condition the owner is the transition, so the search goes on to the step above it. The type is
  // tested again before the cast because the walk may end without a step; callers then get null,
  // which AddOnce drops.
  CNode* node = object ? object->GetOwnerNode() : nullptr;
  if (node && node->GetType() != kTypeStep) node = node->FindPrevStep();
  return node && node->GetType() == kTypeStep ? static_cast<CStep*>(node) : nullptr;
}

// Keeps the first-seen order and ignores null, so a step with several changed lines or conditions
// has its operand tables updated once per run.
void AddOnce(std::vector<CStep*>& steps, CStep* step) {
  if (step && std::find(steps.begin(), steps.end(), step) == steps.end()) steps.push_back(step);
}

// Gives 0 for null and for objects that are no condition. Apply below shifts by role - 1, so the
// real roles start at 1 and 0 cannot be mistaken for kKopPermanent.
int ConditionRole(CLObject* object) {
  return object && object->GetType() == kTypeCondition ? static_cast<CKop*>(object)->GetRole() : 0;
}

}  // namespace

// Figures without a model object are dropped. Two figures of the same object yield it twice; the
// collecting code that receives the list filters such repeats.
std::vector<CLObject*> ModelObjectsOfFigures(const std::vector<CGrObj*>& figures) {
  std::vector<CLObject*> objects;
  for (CGrObj* figure : figures)
    if (CLObject* object = FigureModelObject(figure)) objects.push_back(object);
  return objects;
}

// ---- action lines -------------------------------------------------------------------

CCmdMakroDeleteActitems::CCmdMakroDeleteActitems(CModelDoc* doc, const std::vector<CLObject*>& objects)
    : CTqCommand(doc) {
  Collect(objects);
}

CCmdMakroDeleteActitems::CCmdMakroDeleteActitems(CModelDoc* doc, const std::vector<CGrObj*>& figures)
    : CTqCommand(doc) {
  Collect(ModelObjectsOfFigures(figures));
}

CCmdMakroDeleteActitems::~CCmdMakroDeleteActitems() = default;

void CCmdMakroDeleteActitems::Collect(const std::vector<CLObject*>& objects) {
  std::set<CActItem*> seen;
  auto add = [&](CActItem* item, CActList* list) {
    // The set is asked last on purpose: an item that arrives without a list is not marked as seen,
    // so it can still be entered later through its action list. An item given both directly and
    // through its list gets one entry and is removed once.
    if (!item || !list || !seen.insert(item).second) return;
    // The index is the zero-based place at collection time and serves GetSelectObject only. The
    // position for Undo stays 0 here, because Remove has to read it at the moment the item leaves.
    Entry entry{item, static_cast<int>(item->GetLineNumber()) - 1, list, 0, nullptr};
    m_entries.push_back(std::move(entry));
  };
  for (CLObject* object : objects) {
    if (!object) continue;
    if (object->GetType() == kTypeAction) {
      auto* item = static_cast<CActItem*>(object);
      CStep* step = item->GetOwnerStep();
      add(item, step ? step->GetActList() : nullptr);
    } else if (object->GetType() == kTypeActList) {
      auto* list = static_cast<CActList*>(object);
      for (int i = 0; i < list->GetCount(); ++i) add(list->GetAt(i), list);
    }
  }
}

std::string CCmdMakroDeleteActitems::GetName() { return ResourceText(kNameDeleteActitems, ""); }

// Runs after all lines have moved, so each step's tables are built from the final lists. However
// many lines were deleted, the change counts once; when the command is set not to count, the
// operand tables are left alone too.
void CCmdMakroDeleteActitems::Refresh(const std::vector<CStep*>& steps, int delta) {
  if (!CountsChange()) return;
  for (CStep* step : steps) step->UpdateOperandTables(GetDocument(), TRUE);
  AddChanges(kCmdChangeAction, delta);
}

void CCmdMakroDeleteActitems::Remove(bool) {
  std::vector<CStep*> steps;
  for (Entry& entry : m_entries) {
    entry.position = static_cast<int>(entry.item->GetLineNumber());
    // Ownership passes from the list to the entry, so the removed item lives as long as this
    // command does, and the raw item pointer stays usable for Redo.
    entry.owned = entry.list->RemoveItem(entry.item);
    AddOnce(steps, entry.list->GetOwnerStep());
  }
  Refresh(steps, 1);
}

int CCmdMakroDeleteActitems::Do(CCmdList* list) {
  Remove(true);
  const int result = CTqCommand::Do(list);
  SetHasRun(1);
  return result;
}

void CCmdMakroDeleteActitems::Undo(CCmdList* list) {
  // A second Undo would find no owned items to insert but would still count the change down, so
  // the state is checked before anything is touched.
  if (!IsDone()) return;
  // Back in the reverse order, each at the place it had when it left: every
  // list is restored exactly.
  std::vector<CStep*> steps;
  for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
    // The insertion hands the item back to its list and leaves the entry's owner empty until Redo
    // removes the item again. Entries whose removal yielded nothing are skipped.
    if (it->owned) it->list->InsertItem(std::move(it->owned), it->position);
    AddOnce(steps, it->list->GetOwnerStep());
  }
  Refresh(steps, -1);
  CTqCommand::Undo(list);
}

void CCmdMakroDeleteActitems::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  Remove(false);
  CTqCommand::Redo(list);
}

CLObject* CCmdMakroDeleteActitems::GetSelectObject() {
  const Entry* first = nullptr;
  for (const Entry& entry : m_entries)
    if (!first || entry.index < first->index) first = &entry;
  if (!first) return nullptr;
  CActList* list = first->list;
  if (first->index < list->GetCount()) return list->GetAt(first->index);
  if (list->GetCount() > 0) return list->GetAt(list->GetCount() - 1);
  return list;
}

// ---- permanent instructions -----------------------------------------------------

CCmdMakroDeletePermanent::CCmdMakroDeletePermanent(CModelDoc* doc, const std::vector<CLObject*>& objects)
    : CTqCommand(doc) {
  Collect(objects);
}

CCmdMakroDeletePermanent::CCmdMakroDeletePermanent(CModelDoc* doc, const std::vector<CGrObj*>& figures)
    : CTqCommand(doc) {
  Collect(ModelObjectsOfFigures(figures));
}

CCmdMakroDeletePermanent::~CCmdMakroDeletePermanent() = default;

void CCmdMakroDeletePermanent::Collect(const std::vector<CLObject*>& objects) {
  std::set<CLObject*> seen;
  auto add = [&](CLObject* op) {
    // List and index start at -1, meaning not removed. Remove fills them in, and GetSelectObject
    // passes over entries that still hold -1.
    if (op && seen.insert(op).second) m_entries.push_back(Entry{op, -1, -1, nullptr});
  };
  for (CLObject* object : objects) {
    if (!object) continue;
    // Permanent instructions are either calls or conditions with the permanent role; a condition
    // of a step or transition that is part of the selection is ignored here. A whole list is
    // expanded into its single instructions.
    if (object->GetType() == kTypeCall || ConditionRole(object) == kKopPermanent) {
      add(object);
    } else if (object->GetType() == kTypePermList) {
      auto* ops = static_cast<COpList*>(object);
      for (int i = 0; i < ops->GetCount(); ++i) add(ops->GetAt(i));
    }
  }
}

std::string CCmdMakroDeletePermanent::GetName() { return ResourceText(kNameDeletePermanent, ""); }

void CCmdMakroDeletePermanent::Remove() {
  CModelDoc* doc = GetDocument();
  CBlock* block = doc ? doc->GetBlock() : nullptr;
  if (!block) return;
  for (Entry& entry : m_entries) {
    BOOL atBegin = FALSE;
    int index = -1;
    // The search runs at removal time, so the index already allows for instructions taken out
    // before this one. Undo relies on that when it inserts in reverse order. An instruction found
    // in neither list keeps its entry without an owner, and Undo inserts nothing for it.
    if (!block->FindPermanentOp(entry.op, atBegin, index)) continue;
    entry.list = atBegin ? 1 : 0;
    entry.index = index;
    entry.owned = block->RemovePermanentOp(index, atBegin);
  }
  if (CountsChange()) {
    AddChanges(kCmdChangePermanentList, 1);
    block->UpdateOperandTables(doc);
  }
}

int CCmdMakroDeletePermanent::Do(CCmdList* list) {
  Remove();
  const int result = CTqCommand::Do(list);
  SetHasRun(1);
  return result;
}

void CCmdMakroDeletePermanent::Undo(CCmdList* list) {
  if (!IsDone()) return;
  CModelDoc* doc = GetDocument();
  CBlock* block = doc ? doc->GetBlock() : nullptr;
  if (!block) return;
  for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
    if (it->owned) block->InsertPermanentOp(it->index, std::move(it->owned), it->list == 1 ? TRUE : FALSE);
    // Marks the entry as back in the block, so GetSelectObject finds no removed entry after Undo
    // and returns null. Redo looks up the list and index afresh.
    it->list = it->index = -1;
  }
  if (CountsChange()) {
    AddChanges(kCmdChangePermanentList, -1);
    block->UpdateOperandTables(doc);
  }
  CTqCommand::Undo(list);
}

void CCmdMakroDeletePermanent::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  Remove();
  CTqCommand::Redo(list);
}

CLObject* CCmdMakroDeletePermanent::GetSelectObject() {
  const Entry* first = nullptr;
  for (const Entry& entry : m_entries)
    if (entry.list >= 0 && (!first || entry.index < first->index)) first = &entry;
  CModelDoc* doc = GetDocument();
  CBlock* block = doc ? doc->GetBlock() : nullptr;
  if (!first || !block) return nullptr;
  const BOOL atBegin = first->list == 1 ? TRUE : FALSE;
  // Selects the instruction just above the removed one: for index 2 that is the one at index 1.
  // Nothing stands above index 0, so the list itself is selected there.
  if (first->index <= 0) return block->GetPermanentList(atBegin);
  return block->GetPermanentOp(first->index - 1, atBegin);
}

// ---- condition contents ---------------------------------------------------------

CCmdMakroDeleteContentZem::CCmdMakroDeleteContentZem(CModelDoc* doc, const std::vector<CLObject*>& objects)
    : CTqCommand(doc) {
  Collect(objects);
}

CCmdMakroDeleteContentZem::CCmdMakroDeleteContentZem(CModelDoc* doc, const std::vector<CGrObj*>& figures)
    : CTqCommand(doc) {
  Collect(ModelObjectsOfFigures(figures));
}

// The text that Undo writes back is read here, when the command is built, and not in Do. A
// condition edited between construction and Do would therefore come back with the older text, so
// the command should be built right before it runs.
void CCmdMakroDeleteContentZem::Collect(const std::vector<CLObject*>& objects) {
  CModelDoc* doc = GetDocument();
  const int mode = doc && doc->Services().Conditions().GetOperandPriority() ? 1 : 0;
  std::set<CKop*> seen;
  for (CLObject* object : objects) {
    if (!object || object->GetType() != kTypeCondition) continue;
    auto* kop = static_cast<CKop*>(object);
    if (!seen.insert(kop).second) continue;
    std::string text;
    kop->GetText(text, FALSE, mode);
    m_entries.push_back(Entry{kop, text});
  }
}

std::string CCmdMakroDeleteContentZem::GetName() { return ResourceText(kNameDeleteContentZem, ""); }

// One condition with content is enough. If all are empty already, or none was collected, there is
// nothing to delete and the result is 0.
int CCmdMakroDeleteContentZem::IsValid() {
  for (const Entry& entry : m_entries)
    if (!entry.kop->IsEmpty()) return 1;
  return 0;
}

CLObject* CCmdMakroDeleteContentZem::GetSelectObject() {
  return m_entries.empty() ? nullptr : m_entries.back().kop;
}

// Shared by Do, Undo and Redo: forward writes the empty text, backward the saved one. Texts are
// all set first and the tables and counters handled afterwards, once per step and once per kind of
// condition.
void CCmdMakroDeleteContentZem::Apply(bool forward, bool test, int delta) {
  unsigned bits = 0;
  std::vector<CStep*> steps;
  auto visit = [&](Entry& entry) {
    CKop* kop = entry.kop;
    const int role = kop->GetRole();
    const bool guarded = role == kKopSupervision || role == kKopInterlock;
    const bool emptyBefore = guarded && kop->IsEmpty();
    kop->SetConditionText(forward ? kop->GetEmptyText() : entry.text);
    // Gathers the kinds touched, one bit per role. The tests below read 1 as supervision, 2 as
    // interlock, 4 as transition and 8 as permanent, so the four role values must stay consecutive
    // from 1 in that order. Two interlocks and a transition give 2 | 4 = 6, and hence two change
    // counts, not three.
    if (role >= kKopSupervision && role <= kKopPermanent) bits |= 1u << (role - 1);
    AddOnce(steps, OwnerStepOf(kop));
    // Only Do tests this. The flag then stays set, so Undo takes back and Redo repeats exactly the
    // structure change that Do counted. An interlock that held a text goes from not empty to empty
    // and sets it; one that was empty before does not.
    if (test && guarded && emptyBefore != (kop->IsEmpty() != FALSE)) m_emptinessChanged = 1;
  };
  if (forward) {
    for (Entry& entry : m_entries) visit(entry);
  } else {
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) visit(*it);
  }
  if (CountsChange()) {
    if (bits & 1) AddChanges(kCmdChangeSupervision, delta);
    if (bits & 2) AddChanges(kCmdChangeInterlock, delta);
    if (bits & 4) AddChanges(kCmdChangeTransition, delta);
    if (bits & 8) {
      AddChanges(kCmdChangePermanentContent, delta);
      if (CModelDoc* doc = GetDocument())
        if (CBlock* block = doc->GetBlock()) block->UpdateOperandTables(doc);
    }
    for (CStep* step : steps) step->UpdateOperandTables(GetDocument(), TRUE);
  }
  // The emptiness of a supervision or interlock shows in the chain's
  // picture: that is a change of the structure even when the command
  // itself does not count.
  if (m_emptinessChanged && m_countStructure)
    if (ICmdDocument* doc = GetCmdDocument()) doc->AddCmdChanges(kCmdChangeStructure, delta);
}

int CCmdMakroDeleteContentZem::Do(CCmdList* list) {
  Apply(true, true, 1);
  const int result = CTqCommand::Do(list);
  SetHasRun(1);
  return result;
}

void CCmdMakroDeleteContentZem::Undo(CCmdList* list) {
  if (!IsDone()) return;
  Apply(false, false, -1);
  CTqCommand::Undo(list);
}

void CCmdMakroDeleteContentZem::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  Apply(true, false, 1);
  CTqCommand::Redo(list);
}

// ---- action lines and condition contents ----------------------------------------

CCmdMakroDeleteContentLupe::CCmdMakroDeleteContentLupe(CModelDoc* doc, const std::vector<CLObject*>& objects)
    : CTqCommand(doc),
      m_actions(std::make_unique<CCmdMakroDeleteActitems>(doc, objects)),
      m_conditions(std::make_unique<CCmdMakroDeleteContentZem>(doc, objects)) {
  Init();
}

CCmdMakroDeleteContentLupe::CCmdMakroDeleteContentLupe(CModelDoc* doc, const std::vector<CGrObj*>& figures)
    : CTqCommand(doc),
      m_actions(std::make_unique<CCmdMakroDeleteActitems>(doc, figures)),
      m_conditions(std::make_unique<CCmdMakroDeleteContentZem>(doc, figures)) {
  Init();
}

// Both members were built from the same objects and each picks out the types it handles, so their
// entries never overlap. They are marked as parts of a macro before either can run.
void CCmdMakroDeleteContentLupe::Init() {
  m_actions->SetMacroMember(1);
  m_conditions->SetMacroMember(1);
}

std::string CCmdMakroDeleteContentLupe::GetName() { return ResourceText(kNameDeleteContentLupe, ""); }

int CCmdMakroDeleteContentLupe::IsValid() { return (m_actions->IsValid() || m_conditions->IsValid()) ? 1 : 0; }

CLObject* CCmdMakroDeleteContentLupe::GetSelectObject() {
  if (CLObject* object = m_actions->GetSelectObject()) return object;
  return m_conditions->GetSelectObject();
}

// The members do the counting and ask their own flag, while this command adds no counts itself.
// Setting the flag on the outer command alone would leave the members counting as before.
void CCmdMakroDeleteContentLupe::SetCountsChangeAll(int counts) {
  SetCountsChange(counts);
  m_actions->SetCountsChange(counts);
  m_conditions->SetCountsChange(counts);
}

int CCmdMakroDeleteContentLupe::Do(CCmdList* list) {
  m_actions->Do(list);
  m_conditions->Do(list);
  const int result = CTqCommand::Do(list);
  SetHasRun(1);
  return result;
}

void CCmdMakroDeleteContentLupe::Undo(CCmdList* list) {
  if (!IsDone()) return;
  // Reverse of the order in Do: the conditions were emptied last and are restored first.
  m_conditions->Undo(list);
  m_actions->Undo(list);
  CTqCommand::Undo(list);
}

void CCmdMakroDeleteContentLupe::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  m_actions->Redo(list);
  m_conditions->Redo(list);
  CTqCommand::Redo(list);
}

// ---- contents of steps and transitions ------------------------------------------

namespace {

// Names the contents and leaves out the steps and transitions themselves, which therefore stay in
// the chain. The action list goes in as one object; the action line macro expands it into its
// lines. Other types contribute nothing.
std::vector<CLObject*> ContentsOf(const std::vector<CLObject*>& objects) {
  std::vector<CLObject*> contents;
  auto add = [&](CLObject* object) {
    if (object && std::find(contents.begin(), contents.end(), object) == contents.end())
      contents.push_back(object);
  };
  for (CLObject* object : objects) {
    if (!object) continue;
    if (object->GetType() == kTypeStep) {
      auto* step = static_cast<CStep*>(object);
      add(step->GetActList());
      add(step->GetSupervision());  // made when the step has none yet
      add(step->GetInterlock());
    } else if (object->GetType() == kTypeTransition) {
      add(static_cast<CTransition*>(object)->GetCondition());
    }
  }
  return contents;
}

}  // namespace

// Contents and their lines are resolved while the command is being built, so a line added to one
// of the steps afterwards is not covered by Do.
CCmdMakroDeleteContentStructure::CCmdMakroDeleteContentStructure(CModelDoc* doc,
                                                                 const std::vector<CLObject*>& objects)
    : CTqCommand(doc), m_member(std::make_unique<CCmdMakroDeleteContentLupe>(doc, ContentsOf(objects))) {
  m_member->SetMacroMember(1);
}

CCmdMakroDeleteContentStructure::CCmdMakroDeleteContentStructure(CModelDoc* doc,
                                                                 const std::vector<CGrObj*>& figures)
    : CCmdMakroDeleteContentStructure(doc, ModelObjectsOfFigures(figures)) {}

std::string CCmdMakroDeleteContentStructure::GetName() { return ResourceText(kNameDeleteContentStructure, ""); }

void CCmdMakroDeleteContentStructure::SetCountsChangeAll(int counts) {
  SetCountsChange(counts);
  m_member->SetCountsChangeAll(counts);
}

int CCmdMakroDeleteContentStructure::Do(CCmdList* list) {
  m_member->Do(list);
  const int result = CTqCommand::Do(list);
  SetHasRun(1);
  return result;
}

void CCmdMakroDeleteContentStructure::Undo(CCmdList* list) {
  if (!IsDone()) return;
  m_member->Undo(list);
  CTqCommand::Undo(list);
}

void CCmdMakroDeleteContentStructure::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  m_member->Redo(list);
  CTqCommand::Redo(list);
}

// ---- several chain nodes --------------------------------------------------------

namespace {

IChartFigureLookup* FigureLookupOf(CModelDoc* doc) { return dynamic_cast<IChartFigureLookup*>(doc); }

// The chain of the block that holds the node.
CTakroNet* ChainOf(CModelDoc* doc, CNode* node) {
  CBlock* block = doc ? doc->GetBlock() : nullptr;
  // A node does not lead to its chain object directly, so the head of its chain is compared with
  // the head of each chain in the block. Without a block, a head or a match the result is null.
  CNode* head = node ? node->FindChainHead() : nullptr;
  if (!block || !head) return nullptr;
  for (size_t i = 0; i < block->GetChainCount(); ++i)
    if (CTakroNet* chain = block->GetChain(i); chain && chain->GetHead() == head) return chain;
  return nullptr;
}

}  // namespace

CCmdMakroDeleteStructure::CCmdMakroDeleteStructure(CModelDoc* doc, const std::vector<CGrObj*>& figures)
    : CTqCommand(doc) {
  Collect(ModelObjectsOfFigures(figures));
}

CCmdMakroDeleteStructure::CCmdMakroDeleteStructure(CModelDoc* doc, const std::vector<CLObject*>& objects)
    : CTqCommand(doc) {
  Collect(objects);
}

CCmdMakroDeleteStructure::~CCmdMakroDeleteStructure() = default;

void CCmdMakroDeleteStructure::Collect(const std::vector<CLObject*>& objects) {
  CTakroNet* chain = nullptr;
  std::vector<CNode*> kept;
  for (CLObject* object : objects) {
    if (!object) continue;
    if (!chain) chain = ChainOf(GetDocument(), object->GetOwnerNode());
    switch (object->GetType()) {
      case kTypeStep:
      case kTypeTransition:
      case kTypeSimEnd:
      case kTypeAltEnd:
      case kTypeJump:
      case kTypeDestOfJump:
      case kTypeChainEnd: {
        auto* node = static_cast<CNode*>(object);
        if (std::find(kept.begin(), kept.end(), node) == kept.end()) kept.push_back(node);
        break;
      }
      default: break;  // branch begins and everything else stay
    }
  }
  // Numbering comes right before the sort, which orders by m_walkSeq. Unmarked nodes with numbers
  // 2 and 5 and a marked one with 7 end up as 5, 2, 7.
  if (chain) chain->NumberNodes();
  // Nodes not marked deleted first, then the marked ones; each group from
  // the bottom of the chain upwards.
  std::stable_sort(kept.begin(), kept.end(), [](CNode* a, CNode* b) {
    const bool ma = a->IsDeleted() != FALSE, mb = b->IsDeleted() != FALSE;
    if (ma != mb) return !ma;
    return a->m_walkSeq > b->m_walkSeq;
  });
  for (CNode* node : kept) m_entries.push_back(Entry{node, nullptr});
}

std::string CCmdMakroDeleteStructure::GetName() { return ResourceText(kNameDeleteStructure, ""); }

std::unique_ptr<CTqCommand> CCmdMakroDeleteStructure::MakeDelete(CNode* node) {
  std::unique_ptr<ITqCommand> made;
  if (IChartFigureLookup* lookup = FigureLookupOf(GetDocument())) {
    made = lookup->CreateFigureDeleteCommand(node);
  } else {
    made = node->CreateDeleteCmd(GetDocument());
  }
  // The created command is taken over only if it really is a CTqCommand. Ownership is released
  // after the cast has succeeded; otherwise the unique_ptr destroys the object and the caller gets
  // null, which RunMember reports as a failed try.
  auto* command = dynamic_cast<CTqCommand*>(made.get());
  if (!command) return nullptr;
  made.release();
  return std::unique_ptr<CTqCommand>(command);
}

// Called after every member's Do, Undo and Redo, because MakeDelete asks the same figure lookup
// for the next node's command and it should not answer from the picture before the last change. A
// document without this interface needs nothing here.
void CCmdMakroDeleteStructure::Touch() {
  if (IChartFigureLookup* lookup = FigureLookupOf(GetDocument())) lookup->UpdateOrInvalidate();
}

// Creates the delete command only now, against the chain as earlier members left it. The member
// does not count its own change, as the macro counts once for all. On false nothing has run and
// the entry stays without a command, so Undo and Redo skip it.
bool CCmdMakroDeleteStructure::RunMember(Entry& entry) {
  std::unique_ptr<CTqCommand> command = MakeDelete(entry.node);
  if (!command) return false;
  command->SetMacroMember(1);
  command->SetCountsChange(0);
  command->Do(nullptr);
  Touch();
  entry.command = std::move(command);
  return true;
}

int CCmdMakroDeleteStructure::Do(CCmdList* list) {
  std::vector<size_t> retry;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    // A node that an earlier member took out with it (the jump target above
    // a step with the step's jump, the rest of a path with the path, a
    // marked node with its neighbour as a pair) is no longer shown: it gets
    // no command and no second try. A delete of its own would take it out
    // a second time and overwrite the links that the earlier member's undo
    // puts it back with.
    if (!m_entries[i].node->IsInChain()) continue;
    if (!RunMember(m_entries[i])) retry.push_back(i);
  }
  // A node whose delete depended on one deleted later gets a second try;
  // when it runs then, its entry moves to the end, where it ran.
  std::vector<Entry> moved;
  // Successful retries are only marked here and moved afterwards, so that the indexes in the retry
  // list stay valid. The chain test is repeated because a member that ran after the first try may
  // have taken the node out.
  std::vector<bool> take(m_entries.size(), false);
  for (size_t i : retry)
    if (m_entries[i].node->IsInChain() && RunMember(m_entries[i])) take[i] = true;
  std::vector<Entry> order;
  // Entries must stand in the order in which their commands ran, since Undo goes backwards and
  // Redo forwards through them. If A fails first and B and C run, a successful retry of A gives B,
  // C, A, and Undo then reverses A, C, B.
  for (size_t i = 0; i < m_entries.size(); ++i) (take[i] ? moved : order).push_back(std::move(m_entries[i]));
  for (Entry& entry : moved) order.push_back(std::move(entry));
  m_entries = std::move(order);
  // One structure change for the whole macro, whatever the number of nodes, matched by the single
  // -1 in Undo.
  if (CountsChange()) {
    AddChanges(kCmdChangeStructure, 1);
    StartCheck();
  }
  const int result = CTqCommand::Do(list);
  SetHasRun(1);
  return result;
}

void CCmdMakroDeleteStructure::Undo(CCmdList* list) {
  if (!IsDone()) return;
  for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
    if (!it->command) continue;
    it->command->Undo(nullptr);
    Touch();
  }
  if (CountsChange()) {
    AddChanges(kCmdChangeStructure, -1);
    StartCheck();
  }
  CTqCommand::Undo(list);
}

void CCmdMakroDeleteStructure::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  for (Entry& entry : m_entries) {
    if (!entry.command) continue;
    entry.command->Redo(nullptr);
    Touch();
  }
  if (CountsChange()) {
    AddChanges(kCmdChangeStructure, 1);
    StartCheck();
  }
  CTqCommand::Redo(list);
}

CLObject* CCmdMakroDeleteStructure::GetSelectObject() {
  for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
    if (!it->command) continue;
    CLObject* object = it->command->GetSelectObject();
    // The last member that ran decides alone. If it names no object, or a node marked deleted,
    // nothing is selected and earlier members are not asked.
    if (!object) return nullptr;
    if (auto* node = dynamic_cast<CNode*>(object); node && node->IsDeleted()) return nullptr;
    return object;
  }
  return nullptr;
}

// Direction 1 brings back the selection saved with the command, or an empty one if none was saved.
// Any other direction selects the object from GetSelectObject, which may be null.
int CCmdMakroDeleteStructure::GetObjectsToShow(int direction, CSelectionState& state) {
  if (direction == 1) {
    if (CSelectionState* saved = GetSavedSelection())
      state = *saved;
    else
      state.Clear();
  } else {
    state.SelectOnly(GetSelectObject());
  }
  return 1;
}

// Lists the nodes of all entries, including those without a command of their own. The order is the
// sorted one until Do, which moves retried nodes to the end.
std::vector<CNode*> CCmdMakroDeleteStructure::GetEntryNodes() const {
  std::vector<CNode*> nodes;
  for (const Entry& entry : m_entries) nodes.push_back(entry.node);
  return nodes;
}

// Counts commands that ran, not nodes that vanished. If the second of three nodes left the chain
// together with the first, the result is 2, while GetEntryNodes still returns three. Before Do it
// is 0, and Undo does not lower it because the commands are kept for Redo.
size_t CCmdMakroDeleteStructure::GetDeletedCount() const {
  size_t n = 0;
  for (const Entry& entry : m_entries) n += entry.command ? 1 : 0;
  return n;
}
