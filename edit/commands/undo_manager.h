// The document's undo history. It is linear and keeps everything: an undo
// does not remove the command, it adds a record of the undo (CCmdUndo), so
// that the undo itself can be undone and every earlier state of the chart
// can be reached again. Redo removes the undo records at the head.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "edit/commands/cmd_list.h"
#include "edit/commands/tq_command.h"

// The undo texts' prefix of an undone undo: string resource 32927 over the
// German text.
inline constexpr UINT kUndoPrefixId = 32927;
std::string UndoPrefix();

class CCmdUndo;

class CUndoManager {
 public:
  virtual ~CUndoManager() = default;
  // The staging list that commands register in.
  virtual CCmdList* GetCommandList() = 0;
  // Moves the newest staged command into the history.
  virtual void CommitCommand() = 0;
  // n steps back (forward); steps that find nothing are skipped. 1.
  virtual int Undo(unsigned n) = 0;
  virtual int Redo(unsigned n) = 0;
  virtual int CanUndo() = 0;
  virtual int CanRedo() = 0;
  // The entry that the next undo takes; null when none.
  virtual CTqCommand* GetUndoCommand() = 0;
  // The undo record that the next redo removes; null when none.
  virtual CCmdUndo* GetRedoCommand() = 0;
  virtual void DeleteHistory() = 0;
  // The texts of the undoable (redoable) steps, next step first, appended
  // to texts; limit is not used (callers pass -1).
  virtual void GetUndoTexts(int limit, std::vector<std::string>& texts) = 0;
  virtual void GetRedoTexts(int limit, std::vector<std::string>& texts) = 0;
};

// The record of an undo in the history: its target is the entry it undid
// (a command or another record), which stays in the history. A record is
// never done and never runs by itself.
class CCmdUndo : public CTqCommand {
 public:
  CCmdUndo(CModelDoc* doc, CTqCommand* target);

  CTqCommand* GetTarget() const { return m_target; }
  // Replays the record backwards (direction 1: undo the target) and
  // forwards (direction 1: redo the target); a nested record replays its
  // target with the opposite direction. Inside the operand-update bracket.
  void ExecuteInverse(int direction);
  void ExecuteForward(int direction);
  // The text of the record: the target's text; a record of a record flips
  // whether the prefix is put in front.
  std::string FormatName(bool withPrefix);
  std::string GetName() override { return FormatName(false); }

  int Do(CCmdList*) override { return 0; }
  void Undo(CCmdList*) override {}
  void Redo(CCmdList*) override {}
  int CanRedo() override { return 0; }
  int GetToolKind() override { return kToolNone; }
  CLObject* GetSelectObject() override { return m_target->GetSelectObject(); }
  CSelectionState& GetSelectionAfter(CSelectionState& state) override { return m_target->GetSelectionAfter(state); }
  CSelectionState* GetTargetSavedSelection() const { return m_target->GetSavedSelection(); }
  int GetObjectsToShow(int, CSelectionState&) override { return 0; }

 private:
  void Replay(int direction, bool inverse);
  CTqCommand* m_target;
};

class CExtUndoManager : public CUndoManager {
 public:
  explicit CExtUndoManager(CModelDoc* doc);
  ~CExtUndoManager() override;
  CExtUndoManager(const CExtUndoManager&) = delete;
  CExtUndoManager& operator=(const CExtUndoManager&) = delete;

  CCmdList* GetCommandList() override { return &m_staging; }
  void CommitCommand() override;
  int Undo(unsigned n) override;
  int Redo(unsigned n) override;
  int CanUndo() override { return FindUndoEntry() != nullptr; }
  int CanRedo() override;
  CTqCommand* GetUndoCommand() override { return FindUndoEntry(); }
  CCmdUndo* GetRedoCommand() override;
  void DeleteHistory() override { m_history.DeleteAll(); }
  void GetUndoTexts(int limit, std::vector<std::string>& texts) override;
  void GetRedoTexts(int limit, std::vector<std::string>& texts) override;

  CModelDoc* GetDocument() const { return m_doc; }
  // The history, newest entry first.
  const CCmdList& GetHistory() const { return m_history; }
  // Takes a command out of the staging list or the history without
  // deleting it (a command its caller owns); null when neither holds it.
  std::unique_ptr<CTqCommand> ReleaseCommand(const CTqCommand* command);

 private:
  // The entry the next undo takes; its index in the history.
  CTqCommand* FindUndoEntry(size_t* index = nullptr) const;

  CModelDoc* m_doc;
  CCmdList m_staging;
  CCmdList m_history;
};
