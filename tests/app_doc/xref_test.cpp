// The block's reference data: written when a block is saved, read back
// sorted through filters, deleted when the setting is off, and kept as they
// were when a write fails part-way; the block address texts.
#include "app/doc/xref.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/doc/doc_app.h"
#include "model/act_list.h"
#include "model/net_iterator.h"
#include "model/step.h"
#include "tests/app_doc/source_fixture.h"
#include "tests/hostext/hostext_fixture.h"
#include "tests/reference/reference_charts.h"

namespace xref_test {

using doc_open_fixture::CSourceDoc;
using doc_open_fixture::SourceTest;

class XRefTest : public SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    DocApp().xrefInfo = true;
  }
  void TearDown() override {
    DocApp().xrefInfo = false;
    SourceTest::TearDown();
  }
  // The largest reference chart imported into its FB, opened from there
  // and saved.
  std::unique_ptr<CTqDocV3> SavedLargest() {
    EXPECT_EQ(AUT_OK, SymtabAdd(symbols, "Largest", "FB 20", "FB20", ""));
    BOOL opened = FALSE;
    auto source =
        Open<CSourceDoc>(Source("Largest", tk::reference::ReadReferenceChartFile("largest")), opened);
    EXPECT_TRUE(opened);
    source->GetBlock()->GetSettings().targetMachine = 233;
    EXPECT_TRUE(source->SaveBlock());
    HAUTOBJ fb = source->GetLink()->GetOfflineFB();
    AUTSetLongAttribute(fb, AUT_ATTR_FORMAT, 3);  // the host's mark of a version-3 block
    const int id = AUTGetObjectID(fb);
    source.reset();
    auto doc = Open(tk::objbase::FindById(id), opened);
    EXPECT_TRUE(opened);
    doc->AddActionChanges(1);
    EXPECT_TRUE(doc->SaveBlock());
    return doc;
  }
  int Read(CTqDoc& doc, const CXRefFilter& filter, CXRefList& list) {
    return list.Build(doc.GetCompiler(), doc.GetLink()->GetOfflineContainer(), filter);
  }
};

TEST_F(XRefTest, TheLargestChartsReferencesAreWrittenAndReadBackSorted) {
  auto doc = SavedLargest();
  CXRefList all;
  const int count = Read(*doc, CXRefFilter(), all);
  // Per step four action lines of one operand each, the timer's duration
  // aside; per transition eight contacts.
  ASSERT_GT(count, 0);
  EXPECT_TRUE(all.IsSorted());
  const auto& entries = all.Entries();
  ASSERT_EQ(static_cast<int>(entries.size()), count);
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), [](const CXRefEntry& a, const CXRefEntry& b) {
    return XRefRecordLess(a.GetRecord(), b.GetRecord());
  }));
  int actions = 0, transitions = 0;
  for (const CXRefEntry& e : entries) {
    const CXRefFields f = e.Fields();
    EXPECT_EQ(e.GetBlockName(), "FB20");
    EXPECT_EQ(f.language, 6);
    if (f.location == kXRefAction) ++actions;
    if (f.location == kXRefTransition) ++transitions;
  }
  EXPECT_EQ(actions, 250 * 4);
  EXPECT_EQ(transitions, 250 * 8);
  EXPECT_EQ(count, actions + transitions);

  // Stage1's first line "A0.1 (N)" writes A0.1.
  CXRefList one;
  CXRefFilter a01("A0.1");
  a01.SetAccess('W');
  ASSERT_EQ(Read(*doc, a01, one), 1);
  const CXRefFields f = one.Entries()[0].Fields();
  EXPECT_EQ(f.location, kXRefAction);
  EXPECT_EQ(f.position, 1u);
  EXPECT_EQ(f.element, 1u);
  EXPECT_EQ(f.access, 2);

  // Its location in the texts of the host extension's module.
  tk::testing::InstallHost(dir_ + "/host");
  ASSERT_TRUE(InitXRefProviders(TK_APP_DOC_HOSTEXT_DIR));
  std::string name = "unchanged", location = "unchanged";
  EXPECT_TRUE(one.Entries()[0].GetLocationText('b', name, location));
  EXPECT_EQ(name + "|" + location, "Sequencer|Step S1 Action 1  ");
  CXRefFields foreign = f;
  foreign.language = 4;
  name = location = "unchanged";
  EXPECT_FALSE(CXRefEntry(foreign.ToRecord()).GetLocationText('b', name, location));
  EXPECT_EQ(name + location, "unchangedunchanged");
  DeleteXRefProviders();

  CXRefList bad;
  CXRefFilter odd;
  odd.SetAccess('x');
  EXPECT_EQ(Read(*doc, odd, bad), -1);
}

TEST_F(XRefTest, SavingWithoutTheSettingDeletesTheBlocksRecords) {
  auto doc = SavedLargest();
  CXRefList before;
  ASSERT_GT(Read(*doc, CXRefFilter(), before), 0);
  DocApp().xrefInfo = false;
  doc->AddActionChanges(1);
  ASSERT_TRUE(doc->SaveBlock());
  CXRefList after;
  EXPECT_EQ(Read(*doc, CXRefFilter(), after), 0);
}

// A store whose record objects run out after a number of them.
class CRunningOut : public CXRefStore {
 public:
  explicit CRunningOut(int left) : m_left(left) {}

 protected:
  HAUTOBJ CreateRecordObject(int type, HAUTOBJ parent) override {
    return m_left-- > 0 ? CXRefStore::CreateRecordObject(type, parent) : nullptr;
  }

 private:
  int m_left;
};

TEST_F(XRefTest, AWriteThatFailsPartWayKeepsThePreviousRecords) {
  auto doc = SavedLargest();
  CXRefList before;
  const int count = Read(*doc, CXRefFilter(), before);
  ASSERT_GT(count, 0);
  // The chart grows by one step's worth of lines: the existing record
  // objects are used up before a new one is needed.
  HAUTOBJ fb = doc->GetLink()->GetOfflineFB();
  int reported = 0;
  tk::objbase::SetErrorBox([&](const tk::objbase::ErrorBox&) {
    ++reported;
    return AUT_ANSWER_OK;
  });
  auto* first =
      static_cast<CStep*>(CNetIterator(doc->GetBlock(), kFilterSteps, kModeColumnFirst, nullptr).at(0));
  SetActiveModelDoc(doc.get());
  first->GetActList()->InsertItem(std::make_unique<CActItem>(doc.get(), "N", "A99.0", ""), -1);
  SetActiveModelDoc(nullptr);
  CRunningOut store(0);
  EXPECT_FALSE(store.Collect(*doc->GetBlock(), doc->GetCompiler(), doc->GetLink()->GetOfflineContainer(), fb,
                             doc->GetLink()->GetNumber(), true));
  store.Unlock();
  tk::objbase::SetErrorBox(nullptr);
  CXRefList after;
  ASSERT_EQ(Read(*doc, CXRefFilter(), after), count);
  for (int i = 0; i < count; ++i) EXPECT_EQ(after.Entries()[i].GetRecord(), before.Entries()[i].GetRecord());
}

TEST(XRefAddress, BlockAddressTexts) {
  struct Case {
    const char* text;
    BOOL allowAll;
    BOOL ok;
    int kind, number;
  } cases[] = {
      {" fb12 ", FALSE, TRUE, 14, 12}, {"OB1", FALSE, TRUE, 8, 1},  {"FC7", FALSE, TRUE, 12, 7},
      {"SFB4", FALSE, FALSE, 0, 0},    {"SFB4", TRUE, TRUE, 15, 4}, {"sfc46", TRUE, TRUE, 13, 46},
      {"DB7", FALSE, FALSE, 0, 0},     {"DB7", TRUE, TRUE, 10, 7},  {"XY3", TRUE, FALSE, 0, 0},
      {"DB", TRUE, FALSE, 0, 0},       {"FBx", FALSE, TRUE, 14, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int kind = 0, number = 0;
    EXPECT_EQ(ParseXRefBlockAddress(c.text, kind, number, c.allowAll), c.ok);
    if (c.ok) {
      EXPECT_EQ(kind, c.kind);
      EXPECT_EQ(number, c.number);
    }
  }
  CXRefFields f;
  f.usingKind = 9;
  EXPECT_EQ(CXRefEntry(f.ToRecord()).GetBlockName(), "??");
  f.usingKind = 13;
  f.usingNumber = 46;
  EXPECT_EQ(CXRefEntry(f.ToRecord()).GetBlockName(), "SFC46");
}

}  // namespace xref_test
