// A list of commands, newest at the head, owning them. The undo manager's
// staging list and history and the compound commands' member lists are
// command lists.
#pragma once

#include <deque>
#include <memory>

#include "platform/base/types.h"

class CModelDoc;
class CTqCommand;

class CCmdList {
 public:
  // maxLength 0: unlimited; otherwise the oldest commands go (deleted) as
  // soon as the list is longer.
  explicit CCmdList(WORD maxLength = 0, CModelDoc* doc = nullptr);
  virtual ~CCmdList();
  CCmdList(const CCmdList&) = delete;
  CCmdList& operator=(const CCmdList&) = delete;

  CModelDoc* GetDocument() const { return m_doc; }
  void SetDocument(CModelDoc* doc) { m_doc = doc; }
  WORD GetMaxLength() const { return m_maxLength; }

  // Takes the command at the head. A command that another list holds
  // stays there (a command has one holder); null is ignored.
  void AddCommand(CTqCommand* command);
  void AddCommand(std::unique_ptr<CTqCommand> command);
  // Removes and deletes every command.
  void DeleteAll();

  // n times: the oldest command is taken out and done into the list (its
  // Do registers it there). Nothing when the list holds fewer than n or n
  // is not positive. Answers 0.
  virtual int DoCommands(CCmdList* list, int n);
  // n times: the newest command is taken out and, when done, undone into
  // the list (brought into view first when it asks for it); without a list
  // each command taken out is deleted. 1 when a command was undone.
  virtual int UndoCommands(CCmdList* list, WORD n);
  // The same with redo for commands that can be redone.
  virtual int RedoCommands(CCmdList* list, WORD n);

  size_t GetCount() const { return m_commands.size(); }
  bool IsEmpty() const { return m_commands.empty(); }
  // Index 0 is the newest command; null past the end.
  CTqCommand* GetAt(size_t index) const;
  CTqCommand* GetHead() const { return GetAt(0); }
  bool Contains(const CTqCommand* command) const;
  // Takes the newest (oldest) command out without deleting it; null when
  // empty.
  std::unique_ptr<CTqCommand> RemoveHead();
  std::unique_ptr<CTqCommand> RemoveTail();
  // Takes the command out wherever it stands; null when the list does not
  // hold it.
  std::unique_ptr<CTqCommand> Remove(const CTqCommand* command);

 private:
  std::unique_ptr<CTqCommand> Release(std::unique_ptr<CTqCommand> command);
  int RunBack(CCmdList* list, WORD n, bool undo);

  std::deque<std::unique_ptr<CTqCommand>> m_commands;
  WORD m_maxLength;
  CModelDoc* m_doc;
};
