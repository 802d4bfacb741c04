// The document core: change counters and what is derived from them, the
// limits of the model, undo through the undo manager, views, the status
// display's state and what the compile session reads of the document.
#include "app/doc/tq_doc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "front/compiler_front.h"
#include "model/act_list.h"
#include "model/node.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "online/compile_records.h"
#include "platform/base/not_built.h"
#include "platform/resources/language_resources.h"
#include "tests/app_doc/app_doc_fixture.h"

namespace tq_doc_test {

using app_doc_fixture::ProjectTest;

// A document whose hooks for making the CPU link, the compiler and the recompiler do nothing, so
// it has only the parts a test hands in. Closing and showing an undone command are recorded
// instead of carried out, which lets a test go on using the document after a close. SetCpuLink is
// made public here so that tests can plug in a fake link.
class CTestTqDoc : public CTqDoc {
 public:
  void CreateCpuLink() override {}
  void CreateCompiler() override {}
  void CreateRecompiler() override {}
  void CloseDocument() override { ++closes; }
  void ShowUndoneObject(ITqCommand* command) override { shown.push_back(command); }
  using CTqDoc::SetCpuLink;

  int closes = 0;
  std::vector<ITqCommand*> shown;
};

// A link whose running state is a plain flag that a test may set again after a stop. The poll
// count starts at 1 because 0 puts the mode state into its own "no poll yet" answer; a test that
// wants that answer sets 0 itself.
class CFakeCpuLink : public ITqCpuLink {
 public:
  bool IsRunning() override { return running; }
  void Stop() override {
    running = false;
    ++stops;
  }
  int GetStatusCycleCount() override { return cycles; }
  DWORD StartDisplay() override { return 1; }
  void Disconnect() override {}
  DWORD OnStatusTimer() override { return 0; }
  bool running = false;
  int cycles = 1;
  int stops = 0;
};

// A command without any effect. The tests only compare its address to see which command was passed
// on.
class CNoCommand : public ITqCommand {
 public:
  BOOL SetTargetModel(CLObject*) override { return TRUE; }
  CLObject* GetTargetModel() const override { return nullptr; }
  void Do() override {}
};

// Undo and Redo count their calls and leave undoable and redoable alone, so one TRUE permits any
// number of steps. The command handed out is a member, so its address is good only as long as the
// manager lives.
class CFakeUndo : public ITqUndoManager {
 public:
  BOOL CanUndo() override { return undoable; }
  BOOL CanRedo() override { return redoable; }
  BOOL Undo() override {
    ++undos;
    return TRUE;
  }
  BOOL Redo() override {
    ++redos;
    return TRUE;
  }
  void CommitCommand() override { ++commits; }
  // Null stands for "no group is being recorded", which DoInCurrentCmdList answers with an
  // exception.
  ITqCommandList* GetCommandList() override { return nullptr; }
  ITqCommand* GetUndoCommand() override { return &command; }
  void Run(ITqCommand& c) override { ran.push_back(&c); }
  BOOL undoable = FALSE, redoable = FALSE;
  int undos = 0, redos = 0, commits = 0;
  std::vector<ITqCommand*> ran;
  CNoCommand command;
};

// A view that logs what the document asks of it. With accepts false it plays an editor that
// refuses to end its edit. Nothing in it clears focus, so once set, by a test or by SetFocus, it
// stays set.
class CFakeView : public ITqDocView {
 public:
  CFakeView(bool chain, bool message) : chain(chain), message(message) {}
  bool IsChainView() override { return chain; }
  bool IsMessageView() override { return message; }
  void OnUpdate(ITqDocView*, LPARAM hint, void*) override { hints.push_back(hint); }
  bool EndTextEdit(bool, int mode) override {
    modes.push_back(mode);
    return accepts;
  }
  bool HasFocus() override { return focus; }
  void SetFocus() override { focus = true; }
  // Kills and sets go into one list, so a test can check their order as well as their values.
  void KillTimer(UINT id) override { timers.push_back("kill " + std::to_string(id)); }
  void SetTimer(UINT id, UINT period) override {
    timers.push_back("set " + std::to_string(id) + " " + std::to_string(period));
  }
  bool chain, message, accepts = true, focus = false;
  std::vector<LPARAM> hints;
  std::vector<std::string> timers;
  std::vector<int> modes;
};

class TqDocTest : public ProjectTest {
 protected:
  // A document on an opened block link of FB 5.
  std::unique_ptr<CTestTqDoc> Opened(HAUTOBJ object) {
    // The link is opened with mode 0, and the document takes ownership of it. Tests that need
    // another open mode attach their own link.
    auto doc = std::make_unique<CTestTqDoc>();
    doc->AttachBlockLink(std::make_unique<CBlockLink>(object, 0, "", FALSE));
    return doc;
  }
};

TEST_F(TqDocTest, ChangeCountersGiveTheMaskAndTheTotal) {
  CTestTqDoc doc;
  // Each row names a counter by its add and has member functions, so a single loop can put all of
  // them through the same checks.
  struct Case {
    void (CTqDoc::*add)(int);
    BOOL (CTqDoc::*has)() const;
    int bit;
    bool marksSearchList;
  };
  const Case cases[] = {
      {&CTqDoc::AddBlockCommentChanges, &CTqDoc::HasBlockCommentChanges, 0, false},
      {&CTqDoc::AddStepCommentChanges, &CTqDoc::HasStepCommentChanges, 1, false},
      {&CTqDoc::AddActionChanges, &CTqDoc::HasActionChanges, 2, true},
      {&CTqDoc::AddSupervisionChanges, &CTqDoc::HasSupervisionChanges, 3, false},
      {&CTqDoc::AddInterlockChanges, &CTqDoc::HasInterlockChanges, 4, false},
      {&CTqDoc::AddTransitionChanges, &CTqDoc::HasTransitionChanges, 5, false},
      {&CTqDoc::AddStructureChanges, &CTqDoc::HasStructureChanges, 6, true},
      {&CTqDoc::AddCompilerSettingChanges, &CTqDoc::HasCompilerSettingChanges, 7, false},
      {&CTqDoc::AddSettingsChanges, &CTqDoc::HasSettingsChanges, 8, false},
      {&CTqDoc::AddPermanentListChanges, &CTqDoc::HasPermanentListChanges, 9, true},
      {&CTqDoc::AddPermanentContentChanges, &CTqDoc::HasPermanentContentChanges, 10, false},
      {&CTqDoc::AddInterfaceChanges, &CTqDoc::HasInterfaceChanges, 11, false},
      {&CTqDoc::AddRecompiledChanges, &CTqDoc::HasRecompiledChanges, 12, false},
  };
  // Runs on across the rows, because ClearChanges leaves the document's total alone: 13 rows of 3
  // changes end at 39.
  int total = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bit);
    // All three are reset for each row, or a mark would leak into the next one: the action row
    // leaves the search list outdated and a recompile due, and the supervision row after it
    // expects neither.
    doc.ClearChanges();
    doc.SetSearchListOutdated(FALSE);
    doc.SetRecompileNeeded(false);
    (doc.*c.add)(0);
    EXPECT_EQ(0u, doc.GetChangeMask()) << "a change of size 0 changes nothing";
    EXPECT_FALSE((doc.*c.has)());
    (doc.*c.add)(3);
    total += 3;
    // Comparing the whole mask also proves that no other counter moved. For actions, bit 2, the
    // mask must be exactly 4, however large the change was.
    EXPECT_EQ(DWORD{1} << c.bit, doc.GetChangeMask());
    EXPECT_TRUE((doc.*c.has)());
    EXPECT_EQ(total, doc.GetTotalChanges());
    EXPECT_EQ(c.marksSearchList, doc.IsSearchListOutdated() != FALSE);
    EXPECT_EQ(c.marksSearchList, doc.IsRecompileNeeded()) << "the same kinds need a recompile";
  }
  doc.ClearChanges();
  EXPECT_EQ(0u, doc.GetChangeMask());
  EXPECT_EQ(total, doc.GetTotalChanges()) << "clearing keeps the total";
}

// The text search asks the document whether its list of objects is still
// good: made anew only after a change of the chart's objects.
TEST_F(TqDocTest, TheTextSearchListIsMadeAgainOnlyAfterTheObjectsChanged) {
  CTestTqDoc doc;
  IDocTextSearch& search = doc.Services().TextSearch();
  EXPECT_TRUE(search.IsSearchListOutdated()) << "no list is made yet";
  // A new document starts out with the list outdated, so the mark has to be cleared before the
  // next checks can show which change sets it.
  search.SetSearchListOutdated(FALSE);
  doc.AddStepCommentChanges(1);
  EXPECT_FALSE(search.IsSearchListOutdated()) << "a comment's text adds or takes no object";
  doc.AddStructureChanges(1);
  EXPECT_TRUE(search.IsSearchListOutdated());
}

// Copies go to the clipboard handed to the document, drags into their own data;
// without a clipboard a copy fails. The document keeps the drag state the
// clipboard manager asks for and answers the replace commands.
TEST_F(TqDocTest, ClipboardDragAndReplaceSides) {
  CTestTqDoc doc;
  CMemoryClipStore clipboard, drag;
  doc.AttachClipboard(&clipboard);
  std::unique_ptr<IClipboardObj> payload = doc.NewClipboardObj();
  ASSERT_NE(payload, nullptr);
  payload->SetData("<TqNET/>", kXmlTypeStep);
  // The pointer is turned into the interface type before it becomes a void pointer. A void pointer
  // carries only an address, so whoever casts it back must name the type it was made from.
  IClipboardStore* dragStore = &drag;
  EXPECT_EQ(payload->WriteClipboard(static_cast<void*>(dragStore), FALSE), S_OK);
  EXPECT_TRUE(clipboard.IsEmpty());
  EXPECT_EQ(payload->WriteClipboard(nullptr, TRUE), S_OK);
  EXPECT_EQ(clipboard.GetData().at(kXmlTypeStep), "<TqNET/>");
  // With the clipboard detached, a new payload has nowhere to write and must report failure
  // instead of dropping the copy silently.
  doc.AttachClipboard(nullptr);
  EXPECT_EQ(doc.NewClipboardObj()->WriteClipboard(nullptr, TRUE), E_FAIL);

  IDragDocument* dragging = DragDocumentOf(&doc);
  ASSERT_EQ(dragging, static_cast<IDragDocument*>(&doc));
  EXPECT_EQ(dragging->GetDragSourceSet(), nullptr);
  EXPECT_FALSE(dragging->IsDropHandled());
  EXPECT_FALSE(dragging->IsReadOnlyOrOnline());

  // The route of a caller that knows only the model document: it starts from CModelDoc and asks at
  // run time whether the object also answers the replace commands.
  auto* replacing = dynamic_cast<IReplaceDocument*>(static_cast<CModelDoc*>(&doc));
  ASSERT_NE(replacing, nullptr);
  CFakeView chain(true, false);
  doc.AddView(&chain);
  replacing->UpdateAllViewsAndObservers(2);
  EXPECT_EQ(chain.hints, std::vector<LPARAM>{2});
  EXPECT_TRUE(replacing->FinishViewEdits(0));
  chain.accepts = false;
  EXPECT_FALSE(replacing->FinishViewEdits(0));
  // The view is declared after the document and so is destroyed before it; it must be taken out
  // first, or the document would keep a pointer to a dead view.
  doc.RemoveView(&chain);
}

TEST_F(TqDocTest, UnchangedMeansTheTotalForASourceAndTheMaskForABlock) {
  HAUTOBJ source = AUTCreateWithName(AUT_TYPE_SOURCE, sources, "Main", 0);
  AUTSetStringAttribute(source, AUT_ATTR_SOURCE_ATTR, "");
  for (HAUTOBJ object : {FB(5), source}) {
    auto doc = Opened(object);
    const bool isSource = doc->IsSource() != FALSE;
    SCOPED_TRACE(isSource ? "source" : "block");
    EXPECT_TRUE(doc->IsUnchanged());
    doc->AddActionChanges(1);
    // Clearing empties the mask but leaves the total at 1. The block, judged by its mask, counts
    // as unchanged again, while the source, judged by its total, stays changed until the total is
    // set to 0.
    doc->ClearChanges();
    EXPECT_EQ(!isSource, doc->IsUnchanged() != FALSE);
    doc->SetTotalChanges(0);
    EXPECT_TRUE(doc->IsUnchanged());
  }
}

TEST_F(TqDocTest, StepAndTransitionLimits) {
  CTestTqDoc doc;
  // Each chain brings one step towards a limit of 250. With 249 present one more fits and two do
  // not; the chain added below fills the last place.
  for (int i = 0; i < 249; ++i) doc.GetBlock()->NewChain();
  EXPECT_TRUE(doc.CanAddSteps(1));
  EXPECT_TRUE(doc.CanAddTransitions(1));
  EXPECT_FALSE(doc.CanAddSteps(2));
  doc.GetBlock()->NewChain();
  EXPECT_FALSE(doc.CanAddSteps(1));
  EXPECT_FALSE(doc.CanAddTransitions(1));
  // The question is whether the sum stays within the limit, not whether the model is full, so
  // adding nothing is allowed even at 250.
  EXPECT_TRUE(doc.CanAddSteps(0));

  // This document has no chains, so the refusals below can come only from the editable flag and
  // the running display, not from the limit.
  CTestTqDoc small;
  small.SetEditable(FALSE);
  EXPECT_FALSE(small.CanAddSteps(1));
  small.SetEditable(TRUE);
  small.Status().displayOn = TRUE;
  EXPECT_FALSE(small.CanAddSteps(1)) << "online";
  EXPECT_TRUE(small.IsReadOnlyOrOnline());
}

TEST_F(TqDocTest, ReadOnlyFromTheBlockLink) {
  // The protection is set on the container of the blocks, not on FB 5 and not on the document, and
  // still makes the document read-only.
  AUTSetLongAttribute(blocks, AUT_ATTR_WRITE_PROTECTED, 1);
  auto doc = Opened(FB(5));
  EXPECT_TRUE(doc->IsReadOnlyOrOnline());
  EXPECT_FALSE(doc->CanAddSteps(1));
}

TEST_F(TqDocTest, DecoratedTitle) {
  auto doc = Opened(FB(5));
  // While the status display runs the block is shown online.
  const std::string offline = "Plant\\Program\\...\\FB5, DB5 - <Offline>";
  const std::string online = "Plant\\Program\\...\\FB5, DB5 - <Online>";
  EXPECT_EQ(offline, doc->GetTitle());
  struct Case {
    bool decorate, online, changed;
    std::string expected;
  };
  // The "@" in front stands for online and the " *" at the end for unsaved changes. The first row
  // is online and changed but asks for no decoration, so it must give the bare title.
  const Case cases[] = {
      {false, true, true, online},
      {true, false, false, offline},
      {true, true, false, "@" + online},
      {true, false, true, offline + " *"},
      {true, true, true, "@" + online + " *"},
  };
  for (const Case& c : cases) {
    doc->ClearChanges();
    if (c.changed) doc->AddInterfaceChanges(1);
    // The display flag is a plain field that tells nobody of its change, so the title is rebuilt
    // afterwards to take up the online or offline part.
    doc->Status().displayOn = c.online;
    doc->UpdateTitle();
    EXPECT_EQ(c.expected, doc->GetDecoratedTitle(c.decorate));
  }
}

TEST_F(TqDocTest, CpuModeStateInItsOrder) {
  struct Case {
    const char* name;
    BOOL on;
    DWORD mask0, mask1, mask2, mask3;
    BOOL first, second;
    int cycles;  // -1: no CPU link
    DWORD bits;
    int state;
  };
  // Rows set several conditions at once to pin down which one wins. Display off or an empty mask 0
  // gives 0, then come the first flag (6), the second flag (5) and a poll count of 0 (7). After
  // that the bits are held against masks 0, 2, 3 and 1, giving 1, 3, 4 and 2. Bits 2 | 8, for
  // example, match masks 1 and 3, and the answer is 4.
  const Case cases[] = {
      {"display off", FALSE, 1, 2, 4, 8, FALSE, FALSE, 1, 1, 0},
      {"mask 0 empty", TRUE, 0, 2, 4, 8, TRUE, FALSE, 1, 2, 0},
      {"first flag before all", TRUE, 1, 2, 4, 8, TRUE, TRUE, 0, 1, 6},
      {"second flag", TRUE, 1, 2, 4, 8, FALSE, TRUE, 0, 1, 5},
      {"no poll yet", TRUE, 1, 2, 4, 8, FALSE, FALSE, 0, 1, 7},
      {"no CPU link: no poll count", TRUE, 1, 2, 4, 8, FALSE, FALSE, -1, 1, 1},
      {"mask 0", TRUE, 1, 2, 4, 8, FALSE, FALSE, 3, 1 | 2 | 4 | 8, 1},
      {"mask 2 before mask 3 and 1", TRUE, 1, 2, 4, 8, FALSE, FALSE, 3, 2 | 4 | 8, 3},
      {"mask 3 before mask 1", TRUE, 1, 2, 4, 8, FALSE, FALSE, 3, 2 | 8, 4},
      {"mask 1", TRUE, 1, 2, 4, 8, FALSE, FALSE, 3, 2, 2},
      {"none", TRUE, 1, 2, 4, 8, FALSE, FALSE, 3, 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTestTqDoc doc;
    // Without a link there is no poll count to be 0, so that row goes straight on to the masks and
    // gets 1 from mask 0.
    if (c.cycles >= 0) {
      auto link = std::make_unique<CFakeCpuLink>();
      link->cycles = c.cycles;
      doc.SetCpuLink(std::move(link));
    }
    CTqDoc::CStatusRecord& s = doc.Status();
    s.displayOn = c.on;
    s.masks[0] = c.mask0;
    s.masks[1] = c.mask1;
    s.masks[2] = c.mask2;
    s.masks[3] = c.mask3;
    s.firstFlag = c.first;
    s.secondFlag = c.second;
    s.modeBits = c.bits;
    EXPECT_EQ(c.state, doc.GetCpuModeState());
  }
}

TEST_F(TqDocTest, StatusStopsAndSuspends) {
  CTestTqDoc doc;
  EXPECT_FALSE(doc.StopCpuLink()) << "no CPU link";
  auto owned = std::make_unique<CFakeCpuLink>();
  // Ownership moves into the document on the next line; this plain pointer stays valid while the
  // document holds the link and lets the test steer it.
  CFakeCpuLink* link = owned.get();
  doc.SetCpuLink(std::move(owned));
  link->running = true;
  doc.Status().displayOn = TRUE;
  EXPECT_FALSE(doc.SuspendStatus()) << "the link still runs";
  EXPECT_TRUE(doc.StopCpuLink());
  EXPECT_EQ(1, link->stops);
  EXPECT_TRUE(doc.SuspendStatus());
  // Started again so that the first StopStatus has a link to stop. That call clears the running
  // flag through the fake, and so the second one, with nothing set in between, finds the link
  // already stopped and succeeds.
  link->running = true;
  EXPECT_FALSE(doc.StopStatus()) << "stopping a running link answers 0";
  EXPECT_TRUE(doc.StopStatus()) << "the display runs without its link";
}

TEST_F(TqDocTest, UndoAndRedoThroughTheUndoManager) {
  {
    // Without an undo manager each of these throws, so a missing part cannot be mistaken for
    // "nothing to undo".
    CTestTqDoc none;
    EXPECT_THROW(none.Undo(true), CNotBuiltError);
    EXPECT_THROW(none.CanRedo(), CNotBuiltError);
    CNoCommand command;
    EXPECT_THROW(none.RunCommand(command), CNotBuiltError);
  }
  auto made = std::make_unique<CFakeUndo>();
  CFakeUndo* undo = made.get();
  int beeps = 0;
  DocApp().beep = [&] { ++beeps; };
  CTestTqDoc doc;
  doc.AttachUndoManager(std::move(made));
  // A step that is not possible answers false and beeps, and the manager is never asked to run it:
  // two beeps, no undo and no redo.
  EXPECT_FALSE(doc.Undo(true));
  EXPECT_FALSE(doc.Redo(true));
  EXPECT_EQ(2, beeps);
  EXPECT_EQ(0, undo->undos + undo->redos);
  undo->undoable = undo->redoable = TRUE;
  EXPECT_TRUE(doc.Undo(true));
  // The argument decides whether the step's object is shown afterwards. Of the three steps run
  // here this one passes false, which leaves two entries in shown.
  EXPECT_TRUE(doc.Redo(false));
  EXPECT_TRUE(doc.Redo(true));
  EXPECT_EQ(1, undo->undos);
  EXPECT_EQ(2, undo->redos);
  EXPECT_EQ(2u, doc.shown.size()) << "only the reselecting steps show their object";
  doc.EndCommandGroup();
  EXPECT_EQ(1, undo->commits);
  CNoCommand command;
  doc.RunCommand(command);
  ASSERT_EQ(1u, undo->ran.size());
  EXPECT_EQ(&command, undo->ran[0]);
  EXPECT_THROW(doc.DoInCurrentCmdList(std::make_unique<CNoCommand>()), CNotBuiltError)
      << "no command list is being recorded";
}

TEST_F(TqDocTest, TheStatusTimerRestartsInTheFirstChainViewOnly) {
  CTestTqDoc doc;
  CFakeView messages(false, true), first(true, false), second(true, false);
  doc.AddView(&messages);
  doc.RestartStatusTimer();
  EXPECT_TRUE(messages.timers.empty()) << "no chain view: nothing happens";
  doc.AddView(&first);
  doc.AddView(&second);
  doc.RestartStatusTimer();
  // The old timer is killed before the new one is set, with the same id, 48059, and a period of
  // 200.
  EXPECT_EQ((std::vector<std::string>{"kill 48059", "set 48059 200"}), first.timers);
  EXPECT_TRUE(second.timers.empty());
  EXPECT_TRUE(messages.timers.empty());
  // The views go out of scope before the document does, so they are taken out of it here.
  for (CFakeView* view : {&messages, &first, &second}) doc.RemoveView(view);
}

TEST_F(TqDocTest, TheMessageBarsThirdTabIsAskedOfTheProgram) {
  CTestTqDoc doc;
  IDocConditions& conditions = doc.Services().Conditions();
  EXPECT_FALSE(conditions.IsMessageBarOnThirdTab()) << "no program to ask";
  bool third = true;
  // The function reads the local variable by reference. Changing that variable alone changes the
  // next answer, which shows that the document asks afresh each time.
  DocApp().messageBarOnThirdTab = [&] { return third; };
  EXPECT_TRUE(conditions.IsMessageBarOnThirdTab());
  third = false;
  EXPECT_FALSE(conditions.IsMessageBarOnThirdTab());
  // The application object outlives this test, and the function refers to a local variable, so it
  // must not stay installed.
  DocApp().messageBarOnThirdTab = nullptr;
}

// The condition accelerators follow the condition language; each table is
// loaded once and kept; a language without a table has none.
TEST_F(TqDocTest, TheConditionAcceleratorsAreThoseOfTheConditionLanguage) {
  // Only table 208, the one for language 1, is registered. Language 2 looks for table 206 and so
  // must come back with no handle.
  ASSERT_TRUE(tk::resources::RegisterBuiltinResources(R"(<?xml version="1.0" encoding="UTF-8"?>
<resources language="a"><accelerators>
  <table id="208"><accel key="F2" cmd="32905"/></table>
</accelerators></resources>)"));
  CTestTqDoc doc;
  ASSERT_TRUE(doc.SetConditionLanguage(1));
  const HACCEL fbd = doc.GetConditionAccelerators();
  ASSERT_NE(0u, fbd);
  EXPECT_EQ(fbd, doc.GetConditionAccelerators());
  ACCEL entry{};
  ASSERT_EQ(1, CopyAcceleratorTable(fbd, &entry, 1));
  EXPECT_EQ(32905, entry.cmd);
  ASSERT_TRUE(doc.SetConditionLanguage(2));
  EXPECT_EQ(0u, doc.GetConditionAccelerators()) << "no table 206";
  // Coming back from another language must give the very same handle: tables are kept per
  // language, not just the one used last.
  ASSERT_TRUE(doc.SetConditionLanguage(1));
  EXPECT_EQ(fbd, doc.GetConditionAccelerators());
  tk::resources::ClearBuiltinResources();
}

TEST_F(TqDocTest, ViewsUpdateAndCloseTheDocument) {
  CTestTqDoc doc;
  CFakeView chain(true, false), overview(true, false), messages(false, true);
  doc.AddView(&chain);
  doc.AddView(&messages);
  doc.AddView(&overview);
  // The chain view is the sender and is left out, since it already knows of its own change; the
  // other views get the hint.
  doc.UpdateAllViewsAndObservers(&chain, 2, nullptr);
  EXPECT_TRUE(chain.hints.empty()) << "the sender is not updated";
  EXPECT_EQ(std::vector<LPARAM>{2}, overview.hints);
  EXPECT_TRUE(doc.SetConditionLanguage(1));
  EXPECT_EQ(1, doc.GetConditionLanguage());
  EXPECT_EQ(226, doc.GetBlock()->GetSettings().conditionEditor);
  // An unknown language is refused before anything is changed, so the language set earlier
  // remains.
  EXPECT_FALSE(doc.SetConditionLanguage(3));
  EXPECT_EQ(1, doc.GetConditionLanguage());

  // An edit refused by the first chain view ends the walk.
  messages.focus = true;
  chain.accepts = false;
  EXPECT_FALSE(doc.FinishViewEdits(true));
  EXPECT_TRUE(chain.focus) << "the first chain view takes the focus first";
  EXPECT_TRUE(overview.modes.empty());
  chain.accepts = true;
  EXPECT_TRUE(doc.FinishViewEdits(true));
  // One entry only: the refused attempt before stopped at the first chain view and never reached
  // this one.
  EXPECT_EQ(std::vector<int>{2}, overview.modes);

  doc.RemoveView(&chain);
  EXPECT_EQ(0, doc.closes);
  doc.SetKeepAfterFailedOpen(TRUE);
  doc.RemoveView(&overview);
  EXPECT_EQ(0, doc.closes) << "kept to show its messages";
  doc.SetKeepAfterFailedOpen(FALSE);
  // The decision to close is taken when a view is removed, so clearing the flag alone closes
  // nothing. The view is added again to have a last chain view to remove.
  doc.AddView(&overview);
  doc.RemoveView(&overview);
  EXPECT_EQ(1, doc.closes) << "only message views left";
}

TEST_F(TqDocTest, CompileSessionReadsTheBlockLink) {
  HAUTOBJ fb = FB(5);
  auto doc = Opened(fb);
  // All questions go through the interface the compile session uses, not through the document's
  // own methods. Objects are compared by their ids, so the test does not rest on handle values.
  ICompileSessionEnv& env = *doc;
  EXPECT_TRUE(env.HasBlockLink());
  EXPECT_EQ(AUTGetObjectID(program), AUTGetObjectID(env.GetProgramObject()));
  EXPECT_EQ(AUTGetObjectID(blocks), AUTGetObjectID(env.GetContainer()));
  EXPECT_EQ(AUTGetObjectID(fb), AUTGetObjectID(env.GetBlockObject()));
  EXPECT_EQ(5, env.GetFBNumber());
  // No data block exists yet, so the answer is null. Once DB 5 is made, the question with true
  // finds it.
  EXPECT_EQ(nullptr, env.GetInstanceDB(false));
  HAUTOBJ db = DB(5);
  EXPECT_EQ(AUTGetObjectID(db), AUTGetObjectID(env.GetInstanceDB(true)));
  EXPECT_EQ(&doc->GetBlock()->GetSettings(), env.GetSettings());
  EXPECT_FALSE(env.IsReadOnlyOrOnline());
  EXPECT_FALSE(env.IsFromSource());
  EXPECT_FALSE(env.IsUnsaved());
  EXPECT_EQ("Plant\\Program\\Blocks\\FB5", env.GetParentPath());
  doc->GetBlock()->SetComment("Filling line");
  EXPECT_EQ("Filling line", env.GetBlockComment());
  DocApp().mnemonic = 'I';
  EXPECT_EQ('I', env.GetMnemonic());
  // The model reaches the link through its document.
  IBlockLink* link = doc->GetBlockLink();
  ASSERT_NE(nullptr, link);
  EXPECT_EQ(5, link->GetNumber());
  EXPECT_EQ(3, link->GetFormatVersion());
}

TEST_F(TqDocTest, ChangeBitsFromTheCounters) {
  struct Case {
    const char* name;
    void (CTqDoc::*add)(int);
    int32_t bits;  // criteria off, block not new
  };
  // Several counters share one bit here, unlike in the change mask. Permanent content is bit 10
  // there, value 1024, but gives 2 here, the same as supervision and interlock. Recompiled changes
  // give no bit at all on their own.
  const Case cases[] = {
      {"nothing", nullptr, 0},
      {"step comment", &CTqDoc::AddStepCommentChanges, 1},
      {"supervision counts as actions", &CTqDoc::AddSupervisionChanges, 2},
      {"permanent content counts as actions", &CTqDoc::AddPermanentContentChanges, 2},
      {"compiler settings count as structure", &CTqDoc::AddCompilerSettingChanges, 4},
      {"settings page", &CTqDoc::AddSettingsChanges, 8},
      {"interface", &CTqDoc::AddInterfaceChanges, 16},
      {"interlock is a condition change", &CTqDoc::AddInterlockChanges, 2},
      {"recompiled without the container mark", &CTqDoc::AddRecompiledChanges, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTestTqDoc doc;
    if (c.add) (doc.*c.add)(1);
    EXPECT_EQ(c.bits, doc.GetChangeBits());
  }
}

TEST_F(TqDocTest, DocumentTakesThePendingMakeRequestAndHoldsTheApplication) {
  // Set before any document exists, because the constructor takes the request and clears it; only
  // the first document made afterwards is opened for the make.
  DocApp().makePending = true;
  {
    CTestTqDoc first;
    EXPECT_TRUE(first.IsOpenedForMake());
    EXPECT_FALSE(DocApp().makePending) << "the request is consumed";
    CTestTqDoc second;
    EXPECT_FALSE(second.IsOpenedForMake());
    // Each living document holds one lock on the application, and its destructor gives it back, so
    // the count is 0 after the scope.
    EXPECT_EQ(2, DocApp().documentLocks);
  }
  EXPECT_EQ(0, DocApp().documentLocks);
}

TEST_F(TqDocTest, HostVerbRunsWithTheLinksOpenModeAndLogsAFailure) {
  HAUTOBJ fb = FB(5);
  auto doc = std::make_unique<CTestTqDoc>();
  // Mode 42 differs from the flags 3 passed below, so the test can tell that the open mode comes
  // from the link and the flags from the call.
  doc->AttachBlockLink(std::make_unique<CBlockLink>(fb, 42, "", FALSE));
  tk::objbase::VerbCall seen;
  int result = AUT_OK;
  tk::objbase::RegisterVerb("xref", [&](const tk::objbase::VerbCall& call) {
    seen = call;
    return result;
  });
  EXPECT_EQ(AUT_OK, doc->DoHostVerb("xref", fb, "-all", 3));
  EXPECT_EQ("-all", seen.parameter);
  EXPECT_EQ(42, seen.openMode);
  EXPECT_EQ(3, seen.flags);
  EXPECT_EQ("Plant\\Program\\Blocks\\FB5", seen.path);
  EXPECT_TRUE(boxes.empty());
  // The registered function returns this variable by reference, so the next call fails without a
  // new registration.
  result = AUT_E_NOTOOL;
  EXPECT_EQ(AUT_E_NOTOOL, doc->DoHostVerb("xref", fb, "", 0));
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("cmnerr 26"));
  // The registered function refers to locals of this test, so it is withdrawn before they go.
  tk::objbase::RegisterVerb("xref", {});
}

// Saving compiles through the compile session on the document's side: the
// block link's objects, the block's settings and the change bits.
TEST_F(TqDocTest, ChartCompilesIntoTheLinkedBlock) {
  HAUTOBJ fb = FB(1);
  for (int n : {64, 52, 17, 18}) {  // the system functions the sequencer calls
    HAUTOBJ f = AUTCreateWithName(1138951, blocks, ("SFC" + std::to_string(n)).c_str(), 0);
    AUTSetStringAttribute(f, AUT_ATTR_NUMBER_TEXT, NumberText(n).c_str());
    AUTSetShortAttribute(f, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(n));
  }
  auto doc = Opened(fb);
  SetActiveModelDoc(doc.get());
  CBlock& block = *doc->GetBlock();
  block.GetSettings().targetMachine = 233;
  CTakroNet* chain = block.NewChain();
  CNode* last = chain->GetHead();
  while (last->m_succ) last = last->m_succ;
  // A chain that does not yet finish with an end node gets a transition after its last node, so
  // that the step is followed by one when the chart is compiled.
  if (last->GetType() != kTypeChainEnd) last->m_succ = block.Create<CPitTransition>(doc.get(), last);
  static_cast<CStep*>(chain->GetHead())
      ->GetActList()
      ->InsertItem(std::make_unique<CActItem>(doc.get(), "N", "M1.0", ""), -1);
  doc->AddStructureChanges(1);
  // The stamp cannot be read before the compile and can be read after it, which is the proof that
  // generating really stored the block.
  unsigned char before[6] = {};
  EXPECT_NE(AUT_OK, AUTGetTimestampAttribute(fb, AUT_ATTR_CODE_STAMP, before)) << "never compiled";
  {
    CCompilerV3 front(ModelLock(), *doc);
    ASSERT_TRUE(front.HasSession());
    // The step and the transition are made known under their numbers before the check, which goes
    // through the records of the chart.
    ASSERT_EQ(0, front.DefineStep(1, "Step1"));
    ASSERT_EQ(0, front.DefineTransition(1, "Trans1"));
    CModelRecordSource source(block);
    // A result of 1 is let through as well; that there were no errors is asked of the front
    // separately below.
    EXPECT_LE(front.Check(source), 1);
    EXPECT_LE(front.Generate(source), 1);
    EXPECT_EQ(0, front.GetErrors());
    CCompileMessageList& list = doc->GetMessageList();
    // The results are handed to the document's list while the front still lives; it ends with this
    // scope.
    list.AddResults(0, front.GetWarnings(), front.GetErrors(), front.GetWarningCopy(), front.GetErrorCopy());
    EXPECT_EQ(front.GetWarnings(), list.GetWarningCount()) << "the document keeps the compile's messages";
  }
  // The document was made the active one for building and compiling the chart; this is taken back
  // before the document is destroyed, so no pointer to it remains.
  SetActiveModelDoc(nullptr);
  unsigned char stamp[6] = {};
  EXPECT_EQ(AUT_OK, AUTGetTimestampAttribute(fb, AUT_ATTR_CODE_STAMP, stamp)) << "the block was stored";
}

}  // namespace tq_doc_test
