// Saving, checking and closing a document: the compile that stores the
// block, what a failed compile leaves, the status text, the messages of a
// compile, the question before a changed block goes, and the close.
#include <gtest/gtest.h>

#include <cstring>

#include "app/doc/doc_versions.h"
#include "tests/app_doc/doc_open_fixture.h"

namespace doc_save_test {

using doc_open_fixture::DocumentTest;

// Apart from the close test, the tests start from NewChart, which leaves a compilable chart with
// unsaved changes and a ready compiler front. They then run a document command such as DoSave,
// CheckBlock, StartCheck or SaveModified and read its effect in the change mask, the message list
// and the idle state. Whether a block was really stored is read from the code stamp on the FB,
// which exists only after a successful compile.
class DocSaveTest : public DocumentTest {};

// The attribute 0x1200016 is written before the first compile, so finding it unchanged afterwards
// shows that storing the block leaves the host's own attributes alone.
TEST_F(DocSaveTest, ASaveCompilesAndStoresTheBlock) {
  HAUTOBJ fb = FB(5);
  AUTSetStringAttribute(fb, 0x1200016, "kept by the host");
  auto doc = NewChart(fb);
  AddAction(*doc, "N", "M1.0");
  unsigned char stamp[6];
  ASSERT_FALSE(Stamped(fb, stamp)) << "never compiled";
  EXPECT_TRUE(doc->DoSave("", TRUE));
  EXPECT_TRUE(Stamped(fb, stamp));
  EXPECT_EQ(0u, doc->GetChangeMask());
  EXPECT_EQ(0, doc->GetTotalChanges());
  EXPECT_TRUE(doc->IsIdle()) << "idle again after the save";
  EXPECT_FALSE(doc->IsBusySaving());
  char kept[64] = {};
  EXPECT_EQ(AUT_OK, AUTGetStringAttribute(fb, 0x1200016, kept, sizeof kept));
  EXPECT_STREQ("kept by the host", kept);
  EXPECT_EQ(0, doc->GetMessageList().GetErrorCount());
}

TEST_F(DocSaveTest, AFailedCompileLeavesTheStoredBlockAsItWas) {
  HAUTOBJ fb = FB(5);
  auto doc = NewChart(fb);
  ASSERT_TRUE(doc->DoSave("", TRUE));
  unsigned char before[6], after[6];
  ASSERT_TRUE(Stamped(fb, before));
  // A chain that ends in the middle of nowhere does not compile.
  CNode* last = doc->GetBlock()->GetChain(0)->GetHead();
  while (last->m_succ && last->m_succ->GetType() != kTypeChainEnd) last = last->m_succ;
  // The loop stops at the node before the chain end, so clearing m_succ here cuts the end off and
  // leaves a chain the compiler rejects.
  last->m_succ = nullptr;
  AddAction(*doc, "N", "M2.0");
  // Taken after AddAction, so the mask compared after the failed save already includes the new
  // action.
  const DWORD changes = doc->GetChangeMask();
  EXPECT_FALSE(doc->DoSave("", TRUE));
  EXPECT_GT(doc->GetMessageList().GetErrorCount(), 0);
  ASSERT_TRUE(Stamped(fb, after));
  EXPECT_EQ(0, std::memcmp(before, after, sizeof before)) << "the stored block is the earlier one";
  EXPECT_EQ(changes, doc->GetChangeMask()) << "the changes stay to be saved";
  EXPECT_TRUE(doc->IsIdle());
}

// Levels 210 and 213 give FB 215 and FB 218, so each case compiles a block of its own. The same
// chart yields the text without a warning count at 210 and with one at 213. The words come from
// the strings that the fixture's SetUp registers.
TEST_F(DocSaveTest, TheStatusTextFollowsTheWarningLevel) {
  struct Case {
    int32_t level;
    const char* text;
  };
  // The new chart compiles with three warnings.
  const Case cases[] = {{210, "Unverändert: 0 Fehler"}, {213, "Unverändert: 0 Fehler, 3 Warnungen"}};
  for (const Case& c : cases) {
    auto doc = NewChart(FB(5 + c.level));
    doc->GetBlock()->GetSettings().warningLevel = c.level;
    ASSERT_TRUE(doc->Save());
    EXPECT_EQ(c.text, doc->GetIdleText());
  }
  auto doc = NewChart(FB(7));
  // A check without a save changes the first word of the status text. The warning level is left at
  // its default here, and the three warnings are counted.
  doc->CheckBlock(2);
  EXPECT_EQ("Geprüft: 0 Fehler, 3 Warnungen", doc->GetIdleText());
}

// The compiler numbers only the filled actions, while the list also holds the empty ones. With the
// items empty, N, empty, S, compile index 0 is list item 1 and index 1 is item 3. Index 2 lies
// past the last filled action and becomes 4, the end of the list. Other modes and locations keep
// their index.
TEST_F(DocSaveTest, CompileMessagesOfActionsSkipTheEmptyItems) {
  auto doc = NewChart(FB(5));
  AddAction(*doc, "", "");
  AddAction(*doc, "N", "M1.0");
  AddAction(*doc, "", "");
  AddAction(*doc, "S", "M1.1");
  const int step = FirstStep(*doc)->GetNumber();
  struct Case {
    const char* name;
    int mode, location, index, filed;
  };
  const Case cases[] = {
      {"empty first item", 0, 400, 0, 1},
      {"past both empty items", 0, 400, 2, 4},
      {"the third action is the fourth item", 0, 400, 1, 3},
      {"only a compile moves it", 1, 400, 2, 2},
      {"only action messages", 0, 200, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCompileMessageList& list = doc->GetMessageList();
    list.SetMode(0);
    CCompileMessageCopy m;
    m.reserved = 1;
    m.message = gc_message{c.location, step, c.index, 0, 11};
    // The document and its list are shared by the cases, so the count of one is asserted before
    // message 0 is read; a message left from the case before would otherwise be taken for this
    // one.
    doc->AddMessages(c.mode, 0, 1, {}, {m});
    ASSERT_EQ(1, list.GetErrorCount());
    EXPECT_EQ(c.filed, list.GetMessage(0)->index);
  }
}

// The CPU link of the online test as the check asks it.
class CRunningCpuLink : public ITqCpuLink {
 public:
  // This answer is what makes StartCheck hold the check back; the other overrides only complete
  // the interface.
  bool IsRunning() override { return true; }
  void Stop() override {}
  int GetStatusCycleCount() override { return 1; }
  DWORD StartDisplay() override { return 1; }
  void Disconnect() override {}
  DWORD OnStatusTimer() override { return 0; }
};

// Makes SetCpuLink callable from the test. NewChart takes the document class as its template
// argument, so the chart is built directly in this type.
class CCheckedDoc : public CTqDocV3 {
 public:
  using CTqDoc::SetCpuLink;
};

TEST_F(DocSaveTest, ChecksRunInlineOrOnTheWorkerAndWaitForTheCpuLink) {
  struct Case {
    const char* name;
    bool cpuLinkRuns;
    int inlineRun;
    int completed;  // checks that ran to their end
  };
  const Case cases[] = {
      {"inline", false, 1, 1},
      {"worker", false, 0, 1},
      {"the running CPU link checks later", true, 1, 0},
      {"nor on the worker", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = NewChart<CCheckedDoc>(FB(5));
    if (c.cpuLinkRuns) doc->SetCpuLink(std::make_unique<CRunningCpuLink>());
    EXPECT_EQ(0, doc->StartCheck(c.inlineRun, 0));
    // With inlineRun 0 the check runs on the worker, so the counter and the messages may be read
    // only after this wait. StartCheck returns 0 even when the CPU link holds the check back,
    // which leaves the completed count as the way to tell the cases apart.
    doc->GetCheck().Wait();
    EXPECT_EQ(c.completed, doc->GetCheck().CompletedChecks());
    EXPECT_EQ(0, doc->GetMessageList().GetErrorCount()) << "the chart's names are the front's";
  }
}

// NewChart has already made a front and defined the names in it. The replacement starts without
// them, so RecreateCompiler must define them again; a step index above 0 shows that it did.
TEST_F(DocSaveTest, ARecreatedFrontKnowsTheChart) {
  auto doc = NewChart(FB(5));
  doc->RecreateCompiler();
  ASSERT_NE(nullptr, doc->GetCompiler());
  EXPECT_TRUE(doc->GetCompiler()->HasSession()) << "the old front let the block go";
  EXPECT_GT(doc->GetCompiler()->GetStepIndex(FirstStep(*doc)->GetNumber()), 0);
  EXPECT_TRUE(doc->Save());
}

TEST_F(DocSaveTest, SaveModifiedAsksBeforeAChangedBlockGoes) {
  struct Case {
    const char* name;
    bool changed;
    int answer;
    BOOL result;
    bool asked, saved;
  };
  // The answers are the message box codes 6 for yes, 7 for no and 2 for cancel. The unchanged case
  // has 0 because no question is put.
  const Case cases[] = {
      {"unchanged", false, 0, TRUE, false, false},
      {"yes saves", true, 6, TRUE, true, true},
      {"no discards", true, 7, TRUE, true, false},
      {"cancel keeps it open", true, 2, FALSE, true, false},
  };
  int number = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HAUTOBJ fb = FB(++number);
    auto doc = NewChart(fb);
    // A new chart already counts as changed through AddStructureChanges, so only the unchanged
    // case needs a step of its own.
    if (!c.changed) doc->ClearChanges();
    boxes.clear();
    answer = c.answer;
    EXPECT_EQ(c.result, doc->SaveModified());
    EXPECT_EQ(c.asked, Shown(1096));
    unsigned char stamp[6];
    EXPECT_EQ(c.saved, Stamped(fb, stamp));
  }
}

TEST_F(DocSaveTest, SaveModifiedWaitsForALongOperation) {
  auto doc = NewChart(FB(5));
  // Keeps the document from being idle until the end of the test. It is declared after doc, so it
  // is released while the document still exists.
  CTqDoc::CIdleOff busy(*doc);
  EXPECT_FALSE(doc->SaveModified());
  EXPECT_FALSE(Shown(1096));
}

TEST_F(DocSaveTest, ClosingTheHostsLastDocumentClosesTheMainWindow) {
  struct Case {
    bool hostControlled;
    int documents;
    int mainWindowCloses;
  };
  const Case cases[] = {{true, 1, 1}, {true, 2, 0}, {false, 1, 0}};
  for (const Case& c : cases) {
    DocApp().hostControlled = c.hostControlled;
    mainWindowCloses = frameworkCloses = 0;
    CTqDocV3 doc;
    std::unique_ptr<CTqDocV3> other;
    // A second document counts as open merely by existing, without a block, and so keeps the main
    // window from closing.
    if (c.documents == 2) other = std::make_unique<CTqDocV3>();
    doc.OnCloseDocument();
    EXPECT_TRUE(doc.IsClosed());
    EXPECT_EQ(1, frameworkCloses);
    EXPECT_EQ(c.mainWindowCloses, mainWindowCloses);
  }
}

TEST_F(DocSaveTest, ASaveNeedingTheInstanceDataBlockGeneratesItFittingTheFB) {
  HAUTOBJ fb = FB(5);
  auto doc = NewChart(fb);
  // The number and instanceDBAuto must be set before the save, which then generates the missing
  // data block as part of its work.
  doc->GetLink()->SetDBNumber(5);
  DocApp().instanceDBAuto = true;
  EXPECT_TRUE(doc->Save());
  EXPECT_TRUE(doc->IsIdle());
  int code = 0;
  EXPECT_NE(doc->GetLink()->FindInstanceDB(nullptr, FALSE, FALSE, code), nullptr);
  EXPECT_TRUE(doc->GetLink()->CheckOfflineDBMatchesBlock(FALSE));
}

}  // namespace doc_save_test
