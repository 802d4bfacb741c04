// What the tests of the content insert and paste commands share: a
// reference chart's document with an undo history, change counters and the
// editing layer's clipboard object, and the paste command built the way the
// clipboard manager builds it: the store's chart XML read by the chart XML
// reader for the targets, then the command of the chain context and format.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edit/clipboard/clip_payload.h"
#include "edit/commands/cmd_content.h"
#include "edit/commands/cmd_document.h"
#include "edit/commands/undo_manager.h"
#include "model/chart_xml.h"
#include "model/kop.h"
#include "tests/edit/paste_support.h"

namespace content_support {

class CContentDoc : public paste_support::CPasteDoc, public ICmdDocument {
 public:
  CContentDoc() : undo(this) {}
  ~CContentDoc() override { undo.DeleteHistory(); }
  CExtUndoManager* GetCmdUndoManager() override { return &undo; }
  void AddCmdChanges(CmdChangeKind kind, int n) override { changes[kind] += n; }
  void BeginCmdOperandUpdate() override {}
  void EndCmdOperandUpdate() override {}
  int StartCmdCheck(int now, int) override {
    checks.push_back(now);
    return 0;
  }
  void JumpToModelObject(const CSelectionState&) override {}
  IViewSelSet* GetActiveSelSet() override { return nullptr; }
  CEditCmdHelper* GetCmdEditHelper() override { return nullptr; }
  BOOL UndoCmdStep(bool) override { return undo.CanUndo() ? undo.Undo(1) : FALSE; }
  BOOL RedoCmdStep(bool) override { return undo.CanRedo() ? undo.Redo(1) : FALSE; }
  bool IsStatusDisplayShown() override { return statusShown; }

  int Changes(CmdChangeKind kind) { return changes[kind]; }
  size_t HistorySize() { return undo.GetHistory().GetCount(); }

  CExtUndoManager undo;
  std::map<int, int> changes;
  std::vector<int> checks;
  bool statusShown = false;
};

// The paste command for what the document's store holds, built for the
// targets in the chain context; null when the reader built nothing or no
// command pastes that format in the context.
inline std::unique_ptr<CTqCommand> BuildPaste(CContentDoc& doc, int context, int position,
                                              const std::vector<CLObject*>& targets) {
  CClipboardObj clip(&doc.store);
  if (!clip.ReadClipboard()) return nullptr;
  const CClipboardPayload payload = clip.GetPayload();
  CModelDescription description;
  description.SetActionMode(context);
  std::unique_ptr<CTqCommand> command;
  if (description.BuildFromXml(targets, position, &payload, &doc))
    command = CreatePasteCommand(&doc, context, GetChartXmlTypeCode(), position, targets, description);
  description.DiscardObjects();
  return command;
}

// Runs the command into the document's history as its one entry and checks
// do -> undo -> redo byte for byte on the block source text; answers the
// command, done again, as T (null when it is none).
template <class T>
T* RunAndRoundTrip(CContentDoc& doc, std::unique_ptr<CTqCommand> command) {
  auto* typed = dynamic_cast<T*>(command.get());
  EXPECT_NE(typed, nullptr);
  if (!typed) return nullptr;
  const std::string before = cmd_struct_support::Source(doc);
  EXPECT_NE(RunCommandOwned(std::move(command), doc.undo.GetCommandList()), nullptr);
  EXPECT_EQ(doc.HistorySize(), 1u);
  const std::string after = cmd_struct_support::Source(doc);
  EXPECT_NE(after, before);
  EXPECT_TRUE(doc.UndoCmdStep(false));
  EXPECT_EQ(cmd_struct_support::Source(doc), before);
  EXPECT_TRUE(doc.RedoCmdStep(false));
  EXPECT_EQ(cmd_struct_support::Source(doc), after);
  return typed;
}

// The expression of a condition (after its ":=").
inline std::string Body(CKop* kop) {
  std::string text;
  kop->GetText(text, TRUE);
  return text;
}

// The format index under which the store holds its text; -1 for none.
inline int StoredFormat(CContentDoc& doc) {
  return doc.store.data.size() == 1 ? doc.store.data.begin()->first : -1;
}

}  // namespace content_support
