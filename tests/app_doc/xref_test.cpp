// The block's reference data: written when a block is saved, read back
// sorted through filters, deleted when the setting is off, and kept as they
// were when a write fails part-way; the block address texts.
#include "app/doc/xref.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/doc/doc_app.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/local_references.h"
#include "model/net_iterator.h"
#include "model/step.h"
#include "platform/resources/language_resources.h"
#include "tests/app_doc/source_fixture.h"
#include "tests/app_doc/xref_fixture.h"
#include "tests/hostext/hostext_fixture.h"
#include "tests/reference/reference_charts.h"

namespace xref_test {

using doc_open_fixture::CSourceDoc;
using doc_open_fixture::SourceTest;

using xref_fixture::XRefTest;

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

// Counts the notices of local references.
struct Watch : Observer<CLocalReferences> {
  void OnSubjectUpdate(CLocalReferences*) override { ++updates; }
  void OnSubjectGone(CLocalReferences*) override { ++gone; }
  int updates = 0, gone = 0;
};

// Local references from the saved references: T3 reads A0.1, which S2
// writes; the step finds its reader, the block finds the writer of what is
// read, the permanent lists and steps take theirs from the block's.
TEST_F(XRefTest, LocalReferencesFindTheOtherUsesOfAnOperand) {
  auto doc = SavedLinearReadingA01("Linear", 21);
  tk::testing::InstallHost(dir_ + "/host");
  ASSERT_TRUE(InitXRefProviders(TK_APP_DOC_HOSTEXT_DIR));
  // The places come in the editor's language.
  ASSERT_TRUE(tk::resources::AppResources().Load('b', {.directories = {TK_HOSTEXT_LANGUAGE_FILES}}));

  Watch watch;
  CBlock* block = doc->GetBlock();
  auto* s2 = dynamic_cast<CStep*>(block->FindNode(0, 2));
  ASSERT_NE(s2, nullptr);
  CLocalReferences* step = s2->GetLocalReferences(doc.get());
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->GetNames(true), std::set<std::string>{"A0.1"});
  ASSERT_EQ(step->GetCount(true), 1);
  EXPECT_EQ(step->GetNameAt(true, 0), "A0.1");
  CReference* readers = step->GetAt(true, 0, CLocalReferences::kByName);
  ASSERT_NE(readers, nullptr);
  ASSERT_EQ(readers->GetCount(), 1);
  const std::string place = readers->GetLocationAt(0);
  EXPECT_EQ(place.rfind("FB21:", 0), 0u) << place;
  EXPECT_EQ(place.find(' '), std::string::npos) << place;
  EXPECT_EQ(step->GetLocationsAt(true, 0), place);
  EXPECT_EQ(step->GetCount(false), 0) << "S2 reads nothing";

  CLocalReferences* whole = block->GetLocalReferences(doc.get());
  whole->Attach(&watch);
  EXPECT_EQ(whole->GetNames(true), (std::set<std::string>{"A0.0", "A0.1", "A0.2", "A0.3"}));
  // The inputs are of an area the local references leave out; only A0.1 is
  // both written and read in the block.
  EXPECT_EQ(whole->GetNames(false), std::set<std::string>{"A0.1"});
  ASSERT_EQ(whole->GetCount(false), 1);
  EXPECT_EQ(whole->GetNameAt(false, 0), "A0.1");
  EXPECT_EQ(whole->GetAt(false, 0, CLocalReferences::kByDescription)->GetCount(), 1);
  block->UpdateLocalReferences(doc.get());
  EXPECT_EQ(watch.updates, 1);
  // The step's own references were refilled from the block's.
  EXPECT_EQ(s2->GetLocalReferences(doc.get())->GetCount(true), 1);
  EXPECT_EQ(block->GetPreLocalReferences(doc.get())->GetCount(true), 0) << "no permanent instructions";
  whole->Detach(&watch);
  DeleteXRefProviders();
  tk::resources::AppResources().Load('b', {.directories = {dir_ + "/none"}});
}

// Places joined for the bar: a cut with "..." where the next would reach the
// limit; places compared without case; nothing without a compiler front.
TEST(LocalReferences, PlacesJoinedAndCollectedWithoutAFront) {
  CReference ref("A0.1");
  auto place = [](const std::string& location, const std::string& name) {
    CXRefPlace p;
    p.blockName = "FB1";
    p.hasLocation = true;
    p.location = location;
    p.name = name;
    return p;
  };
  const std::string thirty(20, 'x');  // "FB1:" + 20 + "(abcd)" = 30 characters
  EXPECT_TRUE(ref.AddLocation(place(thirty, "abcd")));
  EXPECT_FALSE(ref.AddLocation(place(thirty, "ABCD"))) << "the same place in other case";
  EXPECT_TRUE(ref.AddLocation(place("y" + thirty.substr(1), "abcd")));
  EXPECT_TRUE(ref.AddLocation(place("z" + thirty.substr(1), "abcd")));
  CXRefPlace none = place("Step 1", "n");
  none.hasLocation = false;
  EXPECT_FALSE(ref.AddLocation(none));
  ASSERT_EQ(ref.GetCount(), 3);
  EXPECT_EQ(ref.GetLocationAt(0).size(), 30u);
  EXPECT_EQ(ref.JoinLocationsLimited(70, ","), ref.GetLocationAt(0) + "," + ref.GetLocationAt(1) + ",...");
  EXPECT_EQ(ref.JoinLocationsLimited(30, ""), "...");
  EXPECT_EQ(ref.JoinLocations(""),
            ref.GetLocationAt(0) + "," + ref.GetLocationAt(1) + "," + ref.GetLocationAt(2));
  EXPECT_EQ(place("Step 1 Action 2", "n").location, "Step 1 Action 2");
  CReference blanks("x");
  blanks.AddLocation(place("Step 1 Action 2", "Seq"));
  EXPECT_EQ(blanks.GetLocationAt(0), "FB1:Step1Action2(Seq)");

  Watch watch;
  {
    CLocalReferences refs;
    refs.Attach(&watch);
    CBlock block(nullptr);
    refs.ForBlock(&block, nullptr);
    EXPECT_EQ(refs.GetCount(true) + refs.GetCount(false), 0);
    EXPECT_EQ(watch.updates, 1) << "told also without a front";
  }
  EXPECT_EQ(watch.gone, 1);
}

}  // namespace xref_test
