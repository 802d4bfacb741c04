/*
 * Keeps commands in a deque with the newest at the front and owns them through unique pointers.
 * Each command's m_holder mirrors that ownership: it is set on entry, cleared on the way out, and
 * a command that already has a holder is not taken in. The run methods take commands out of this
 * list, let them act, and leave them in the target list or delete them. Doing works from the
 * oldest end, undo and redo from the newest.
 */
#include "edit/commands/cmd_list.h"

#include <algorithm>

#include "edit/commands/tq_command.h"

CCmdList::CCmdList(WORD maxLength, CModelDoc* doc) : m_maxLength(maxLength), m_doc(doc) {}

CCmdList::~CCmdList() { DeleteAll(); }

void CCmdList::AddCommand(CTqCommand* command) {
  if (!command || command->m_holder) return;
  command->m_holder = this;
  m_commands.emplace_front(command);
  // The trim comes after the insertion, so the new command stays and the oldest goes: with a
  // maximum of 3, the fourth command pushes out the first.
  while (m_maxLength != 0 && m_commands.size() > m_maxLength) {
    std::unique_ptr<CTqCommand> oldest = std::move(m_commands.back());
    m_commands.pop_back();
    oldest->m_holder = nullptr;
  }
}

void CCmdList::AddCommand(std::unique_ptr<CTqCommand> command) {
  if (!command || command->m_holder) return;
  // The test above is the same as in the raw pointer overload, so that overload does not turn the
  // released pointer away.
  AddCommand(command.release());
}

void CCmdList::DeleteAll() {
  // Newest first: a command may refer to older ones, never the other way.
  while (!m_commands.empty()) {
    std::unique_ptr<CTqCommand> command = std::move(m_commands.front());
    m_commands.pop_front();
    command->m_holder = nullptr;
  }
}

CTqCommand* CCmdList::GetAt(size_t index) const {
  return index < m_commands.size() ? m_commands[index].get() : nullptr;
}

bool CCmdList::Contains(const CTqCommand* command) const {
  return std::any_of(m_commands.begin(), m_commands.end(), [&](const auto& c) { return c.get() == command; });
}

std::unique_ptr<CTqCommand> CCmdList::Release(std::unique_ptr<CTqCommand> command) {
  if (command) command->m_holder = nullptr;
  return command;
}

std::unique_ptr<CTqCommand> CCmdList::RemoveHead() {
  if (m_commands.empty()) return nullptr;
  std::unique_ptr<CTqCommand> command = std::move(m_commands.front());
  m_commands.pop_front();
  return Release(std::move(command));
}

std::unique_ptr<CTqCommand> CCmdList::RemoveTail() {
  if (m_commands.empty()) return nullptr;
  std::unique_ptr<CTqCommand> command = std::move(m_commands.back());
  m_commands.pop_back();
  return Release(std::move(command));
}

namespace {

// Runs one command taken out of a list. With a list the command ends there:
// it registers itself, or (a macro member, a command that did not run) the
// list takes it afterwards, so that nothing is lost; without a list it goes.
template <class Run>
void RunTaken(std::unique_ptr<CTqCommand> command, CCmdList* list, Run run) {
  // The run may hand this same pointer to a list, which then owns it. A unique pointer kept here
  // would delete the command a second time, so IsHeld decides afterwards whether it still needs an
  // owner.
  CTqCommand* raw = command.release();
  try {
    run(raw);
  } catch (...) {
    if (!raw->IsHeld()) {
      if (list) list->AddCommand(raw);
      else std::unique_ptr<CTqCommand>(raw).reset();
    }
    throw;
  }
  if (!raw->IsHeld()) {
    if (list) list->AddCommand(raw);
    else std::unique_ptr<CTqCommand>(raw).reset();
  }
}

}  // namespace

int CCmdList::DoCommands(CCmdList* list, int n) {
  if (n <= 0 || m_commands.size() < static_cast<size_t>(n)) return 0;
  for (int i = 0; i < n; ++i) RunTaken(RemoveTail(), list, [&](CTqCommand* c) { c->Do(list); });
  return 0;
}

int CCmdList::UndoCommands(CCmdList* list, WORD n) { return RunBack(list, n, true); }
int CCmdList::RedoCommands(CCmdList* list, WORD n) { return RunBack(list, n, false); }

std::unique_ptr<CTqCommand> CCmdList::Remove(const CTqCommand* command) {
  auto it = std::find_if(m_commands.begin(), m_commands.end(), [&](const auto& c) { return c.get() == command; });
  if (it == m_commands.end()) return nullptr;
  std::unique_ptr<CTqCommand> taken = std::move(*it);
  m_commands.erase(it);
  return Release(std::move(taken));
}

int CCmdList::RunBack(CCmdList* list, WORD n, bool undo) {
  if (m_commands.size() < n) return 0;
  ICmdDocument* doc = CmdDocumentOf(m_doc);
  int ran = 0;
  for (WORD i = 0; i < n; ++i) {
    RunTaken(RemoveHead(), list, [&](CTqCommand* c) {
      // A command skipped here has still left this list and goes to the target list like the
      // others; it just does not count as run.
      if (undo ? !c->IsDone() : !c->CanRedo()) return;
      CSelectionState show;
      if (c->GetObjectsToShow(undo ? 1 : 0, show) && doc) doc->JumpToModelObject(show);
      if (undo)
        c->Undo(list);
      else
        c->Redo(list);
      ++ran;
    });
  }
  return ran > 0 ? 1 : 0;
}
