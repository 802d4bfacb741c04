// Commands that change existing chart objects without a text edit: the
// renumbering of one or all chains, the time supervision added to a
// condition, and the marks of steps that the online test activates.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "edit/commands/cmd_list.h"
#include "edit/commands/node_commands.h"
#include "model/node.h"
#include "edit/commands/cmd_change.h"

class CKop;
class CNumbers;
class CStep;
class CTransition;

// Numbers the steps and transitions the numbering object collected,
// consecutively from the dialog's start numbers (999 is followed by 1). A
// number another node holds is exchanged: that node moves to the highest
// free number first and takes the old number of the renumbered node
// afterwards. Every single number change is recorded, so that undo puts
// back every number, including those of exchanged nodes.
//
// The numbering object keeps its command for all passes. When the numbering
// is complete and a command list is given, the changes go to a record of
// their own that the list (the undo history) takes, so that the history and
// the numbering object never hold the same command; without a list the
// command itself is done and can be undone.
class CCmdNumbers : public CTqCommand {
 public:
  using CTqCommand::Do;
  CCmdNumbers(CModelDoc* doc, CNumbers* numbers, BOOL firstPass);
  std::unique_ptr<CTqCommand> Clone() override;
  CNumbers* GetNumbers() const { return m_numbers; }
  BOOL IsFirstPass() const { return m_firstPass; }
  int CanApplyToModel(CLObject*) override { return 0; }
  // One pass over what the numbering object collected.
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  int GetToolKind() override { return 33; }
  std::string GetName() override;
  // The nodes numbered so far, in assignment order.
  const std::vector<CNode*>& GetSteps() const { return m_steps; }
  const std::vector<CNode*>& GetTransitions() const { return m_transitions; }
  // The next number after n in the numbering sequence.
  static int Next(int n, int count);

 private:
  struct Change {
    CNode* node;
    int from;
    int to;
  };
  void Number(const std::vector<CNode*>& nodes, int start, std::vector<CNode*>& done, std::vector<int>& old);
  void Give(CNode* node, int number);
  void Set(CNode* node, int number);
  void Finish(int delta);
  CNumbers* m_numbers;
  BOOL m_firstPass;
  int m_mode = 0;
  BOOL m_stepChecked = FALSE, m_transChecked = FALSE;
  int m_stepStart = 1, m_transStart = 1;
  std::vector<CNode*> m_steps, m_transitions;
  std::vector<int> m_oldSteps, m_oldTransitions;
  std::vector<Change> m_changes;
  int m_chainIndex = 0;
  int m_chainCount = 0;
  bool m_entered = false;
  bool m_record = false;
};

// The steps marked for activation: adding marks a step, removing and
// destroying the list unmark it. Newest first.
class CMarkActivateList {
 public:
  CMarkActivateList() = default;
  ~CMarkActivateList();
  CMarkActivateList(const CMarkActivateList&) = delete;
  CMarkActivateList& operator=(const CMarkActivateList&) = delete;
  void AddHead(CStep* step);
  BOOL Remove(CStep* step);
  BOOL Contains(CStep* step) const;
  const std::list<CStep*>& GetSteps() const { return m_steps; }

 private:
  std::list<CStep*> m_steps;
};

// The tool that marks and unmarks steps for activation. It never enters
// the undo history.
class CCmdMarkActivate : public CTqCommand {
 public:
  explicit CCmdMarkActivate(CModelDoc* doc) : CTqCommand(doc) {}
  int CanApplyToModel(CLObject* object) override;
  BOOL SetTargetModel(CLObject* object) override;
  CLObject* GetTargetModel() const override;
  int Do(CCmdList* list) override;
  int CanRedo() override { return 0; }
  void Undo(CCmdList*) override {}
  void Redo(CCmdList*) override {}
  int GetToolKind() override { return 32; }
  CLObject* GetSelectObject() override;
  // Appends the numbers of the marked steps, newest first; their count.
  int GetMarkedNumbers(std::vector<int>& numbers) const;

 private:
  CStep* m_pending = nullptr;
  CStep* m_last = nullptr;
  CMarkActivateList m_marks;
};

// The default times of the editor settings ("DefaultSupervisionTimeT" and
// "DefaultSupervisionTimeU", milliseconds), handed to the command by whoever
// makes it.
class ISupervisionTimeSettings {
 public:
  virtual ~ISupervisionTimeSettings() = default;
  // kind 34 (T) or 35 (U); FALSE when there are no settings.
  virtual BOOL GetDefaultTime(int kind, int& milliseconds) = 0;
};

// Adds " <step>.T > t#<time>@99 " (kind 34) or ".U" (kind 35) to a step's
// supervision or a transition's condition; without settings the time is
// "??".
class CCmdInsertSupervisionTime : public CCmdModifyNode {
 public:
  CCmdInsertSupervisionTime(CModelDoc* doc, int kind, ISupervisionTimeSettings* settings)
      : CCmdModifyNode(doc), m_kind(kind), m_settings(settings) {}
  std::unique_ptr<CTqCommand> Clone() override { return nullptr; }
  int CanApplyToModel(CLObject* object) override;
  BOOL SetTargetModel(CLObject* object) override;
  CLObject* GetTargetModel() const override { return m_node; }
  int Do(CCmdList* list) override;
  void Undo(CCmdList* list) override;
  void Redo(CCmdList* list) override;
  int GetToolKind() override { return m_kind; }
  std::string GetName() override;
  CLObject* GetSelectObject() override;
  // Before an undo the selection before the first run, before a redo the
  // condition.
  int GetObjectsToShow(int direction, CSelectionState& state) override;
  // The expression the command adds for the step name.
  std::string BuildExpression(const std::string& stepName) const;

 private:
  CKop* ConditionOf(CNode* node) const;
  void Count(int delta);
  // Swaps the stored condition text with the condition's.
  void SwapText(int delta);
  // Selects the added comparison in the condition's control.
  void SelectComparison() const;
  int m_kind;
  ISupervisionTimeSettings* m_settings;
  CStep* m_step = nullptr;
  CTransition* m_transition = nullptr;
  CKop* m_kop = nullptr;
  std::string m_text;
};
