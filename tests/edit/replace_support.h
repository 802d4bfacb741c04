// What the tests of the replace commands and the compound deletes share: a
// reference chart's document with the command side (undo history, change
// counters, checks) and the replace side (view edits, recompile flag, idle
// text), and a chart view that starts the text search at the begin of the
// object it is asked about.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "edit/commands/cmd_document.h"
#include "edit/commands/cmd_replace.h"
#include "edit/commands/undo_manager.h"
#include "model/search_pos.h"
#include "model/tq_view.h"
#include "tests/edit/cmd_struct_support.h"

namespace replace_support {

class CReplaceDoc : public cmd_struct_support::CCmdDoc, public ICmdDocument, public IReplaceDocument {
 public:
  CReplaceDoc() : undo(this) {}
  ~CReplaceDoc() override { undo.DeleteHistory(); }

  // ---- ICmdDocument ----
  CExtUndoManager* GetCmdUndoManager() override { return &undo; }
  void AddCmdChanges(CmdChangeKind kind, int n) override {
    changes[kind] += n;
    // As the editor's document: changes of actions, structure and
    // permanent lists mark the block for a recompile.
    if (kind == kCmdChangeAction || kind == kCmdChangeStructure || kind == kCmdChangePermanentList)
      recompileNeeded = true;
  }
  void BeginCmdOperandUpdate() override { ++nesting; }
  void EndCmdOperandUpdate() override { --nesting; }
  int StartCmdCheck(int now, int) override {
    checks.push_back(now);
    return 0;
  }
  void JumpToModelObject(const CSelectionState&) override {}
  IViewSelSet* GetActiveSelSet() override { return nullptr; }
  CEditCmdHelper* GetCmdEditHelper() override { return nullptr; }
  BOOL UndoCmdStep(bool) override { return undo.CanUndo() ? undo.Undo(1) : FALSE; }
  BOOL RedoCmdStep(bool) override { return undo.CanRedo() ? undo.Redo(1) : FALSE; }

  // ---- IReplaceDocument ----
  bool FinishViewEdits(int) override { return !viewKeepsEdit; }
  void UpdateAllViewsAndObservers(int hint) override { updates.push_back(hint); }
  bool IsRecompileNeeded() override { return recompileNeeded; }
  void SetRecompileNeeded(bool needed) override { recompileNeeded = needed; }
  void SetIdleText(const std::string& text) override { idleTexts.push_back(text); }

  int Changes(CmdChangeKind kind) { return changes[kind]; }

  CExtUndoManager undo;
  std::map<int, int> changes;
  int nesting = 0;
  std::vector<int> checks;
  bool viewKeepsEdit = false;
  bool recompileNeeded = false;
  std::vector<int> updates;
  std::vector<std::string> idleTexts;
};

// A chart view with no selection: the search starts at the begin of the
// first object in scope.
class CSearchView : public ITqView {
 public:
  explicit CSearchView(CModelDoc* d) : doc(d) {}
  int GetViewKind() const override { return kOverview; }
  CModelDoc* GetDocument() override { return doc; }
  CLObject* GetSelectedModelObject() override { return nullptr; }
  IGrObj* ShowModelObject(CLObject*, int, int, int) override { return nullptr; }
  void SelectObject(CLObject*, int) override {}
  void DescribeSelection(CLObject*, CSearchPos& pos, BOOL, int) override {
    pos.field = 0;
    pos.character = 0;
    pos.length = 0;
  }
  CModelDoc* doc;
};

// Every occurrence of `from` in the text replaced by `to`.
inline std::string ReplaceEvery(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

inline size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

}  // namespace replace_support
