// Doubles for the editing commands: a chart document with the command side
// (undo manager, counters, operand-update bracket, checks, selection) and a
// command that changes a value of the test, so that undo and redo can be
// followed without a chart.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edit/commands/cmd_document.h"
#include "edit/commands/cmd_list.h"
#include "edit/commands/edit_cmd_helper.h"
#include "edit/commands/tq_command.h"
#include "edit/commands/undo_manager.h"
#include "tests/model/fixture.h"

// A selection set of a view: what commands read and set.
class CTestSelSet : public IViewSelSet {
 public:
  void GetSelectionState(CSelectionState& state) override { state = current; }
  void SetSelectionState(const CSelectionState& state) override {
    current = state;
    ++sets;
  }
  CSelectionState current;
  int sets = 0;
};

// The edit window of an in-place editor: its text and selection.
class CTestEditWindow : public ICmdEditWindow {
 public:
  void SetWindowText(const std::string& t) override { text = t; }
  void GetSelection(long& s, long& e) override {
    s = start;
    e = end;
  }
  void SetSelection(long s, long e) override {
    start = s;
    end = e;
  }
  std::string text;
  long start = 0, end = 0;
};

class CCmdTestDoc : public CTestDoc, public ICmdDocument {
 public:
  CCmdTestDoc() : undo(this) {}
  ~CCmdTestDoc() override { undo.DeleteHistory(); }

  CExtUndoManager* GetCmdUndoManager() override { return withUndo ? &undo : nullptr; }
  void AddCmdChanges(CmdChangeKind kind, int n) override { changes[kind] += n; }
  void BeginCmdOperandUpdate() override {
    ++nesting;
    ++brackets;
  }
  void EndCmdOperandUpdate() override {
    ASSERT_GT(nesting, 0) << "an operand update ends that never began";
    --nesting;
  }
  int StartCmdCheck(int now, int flags) override {
    checks.push_back(now);
    return 0;
  }
  void JumpToModelObject(const CSelectionState& state) override { shown.push_back(state); }
  IViewSelSet* GetActiveSelSet() override { return activeSet; }
  CEditCmdHelper* GetCmdEditHelper() override { return editHelper; }
  BOOL UndoCmdStep(bool) override {
    if (!undo.CanUndo()) return FALSE;
    return undo.Undo(1);
  }
  BOOL RedoCmdStep(bool) override {
    if (!undo.CanRedo()) return FALSE;
    return undo.Redo(1);
  }
  void ShowUndoneCmdObject(CTqCommand* command) override { shownCommands.push_back(command); }
  ICmdEditorView* GetActiveEditorView() override { return activeEditor; }

  CExtUndoManager undo;
  bool withUndo = true;
  std::map<int, int> changes;
  int nesting = 0;
  int brackets = 0;
  std::vector<int> checks;
  std::vector<CSelectionState> shown;
  std::vector<CTqCommand*> shownCommands;
  IViewSelSet* activeSet = nullptr;
  CEditCmdHelper* editHelper = nullptr;
  ICmdEditorView* activeEditor = nullptr;
};

// Sets a value of the test to a new one; undo puts the old one back. Names
// itself after its step; counts destructions.
class CSetValueCmd : public CTqCommand {
 public:
  CSetValueCmd(CModelDoc* doc, std::string* value, std::string to, int* destroyed = nullptr)
      : CTqCommand(doc), m_value(value), m_to(std::move(to)), m_destroyed(destroyed) {
    SetName("set " + m_to);
  }
  ~CSetValueCmd() override {
    if (m_destroyed) ++*m_destroyed;
  }
  using CTqCommand::Do;
  int Do(CCmdList* list) override {
    if (refuse) return 0;
    m_from = *m_value;
    *m_value = m_to;
    const int result = CTqCommand::Do(list);
    SetHasRun(1);
    return result;
  }
  void Undo(CCmdList* list) override {
    if (!IsDone()) return;
    if (failUndo) throw std::runtime_error("undo failed");
    *m_value = m_from;
    CTqCommand::Undo(list);
  }
  void Redo(CCmdList* list) override {
    if (!CanRedo()) return;
    *m_value = m_to;
    CTqCommand::Redo(list);
  }
  CLObject* GetSelectObject() override { return selectObject; }
  int GetObjectsToShow(int direction, CSelectionState& state) override {
    if (!showObject) return 0;
    state.SelectOnly(showObject);
    showDirections.push_back(direction);
    return 1;
  }

  bool refuse = false;
  bool failUndo = false;
  CLObject* selectObject = nullptr;
  CLObject* showObject = nullptr;
  std::vector<int> showDirections;

 private:
  std::string* m_value;
  std::string m_to;
  std::string m_from;
  int* m_destroyed;
};
