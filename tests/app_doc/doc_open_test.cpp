// Opening a block into its document: a saved chart read back by the
// recompile, blocks that cannot be read, the interface editor's server, and
// what a failed open leaves.
#include <gtest/gtest.h>

#include "app/doc/doc_versions.h"
#include "online/recompile.h"
#include "tests/app_doc/doc_open_fixture.h"

namespace doc_open_test {

using doc_open_fixture::DocumentTest;

class DocOpenTest : public DocumentTest {
 protected:
  // FB 5 compiled from a chart whose first step has the action "N M1.0".
  HAUTOBJ SavedChart() {
    HAUTOBJ fb = FB(5);
    auto doc = NewChart(fb);
    AddAction(*doc, "N", "M1.0");
    EXPECT_TRUE(doc->DoSave("", TRUE));
    return fb;
  }
};

TEST_F(DocOpenTest, ASavedChartOpensAgainThroughTheRecompile) {
  HAUTOBJ fb = SavedChart();
  boxes.clear();
  BOOL opened = FALSE;
  auto doc = Open(fb, opened, 1);
  ASSERT_TRUE(opened);
  EXPECT_FALSE(doc->IsClosed());
  EXPECT_TRUE(doc->IsOpenedCleanly());
  ASSERT_EQ(1u, doc->GetBlock()->GetChainCount());
  CStep* step = FirstStep(*doc);
  ASSERT_NE(nullptr, step);
  ASSERT_EQ(1, step->GetActList()->GetCount());
  EXPECT_EQ("N", step->GetActList()->GetItem(0)->GetOperator().GetText());
  EXPECT_EQ("M1.0", step->GetActList()->GetItem(0)->GetOperand1().GetText());
  // The front knows the chart's names: the check of the open found no error.
  ASSERT_NE(nullptr, doc->GetCompiler());
  EXPECT_GT(doc->GetCompiler()->GetStepIndex(step->GetNumber()), 0);
  EXPECT_EQ(0, doc->GetMessageList().GetErrorCount());
  EXPECT_EQ(nullptr, doc->GetRecompiler()) << "the recompiler goes after the read";
  EXPECT_EQ(nullptr, GetActiveTqDoc()) << "no document is being opened any more";
  EXPECT_EQ(1, doc->GetOpenMode());
  EXPECT_EQ(0u, doc->GetChangeMask()) << "a recompiled chart is unchanged";
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(DocOpenTest, ABlockThatCannotBeReadClosesTheDocument) {
  struct Case {
    const char* name;
    int refuse;    // the no-recompile attribute of the project entry, -1: not set
    bool compile;  // the block holds a compiled chart
    int error;     // the error shown, 0 for none
  };
  const Case cases[] = {
      {"never compiled", -1, false, kRecoNotCompiledChart},
      {"both low bits refuse", 3, true, 1060},
      {"one bit does not refuse", 1, true, 0},
      {"the other bit neither", 2, true, 0},
  };
  int number = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HAUTOBJ fb = FB(++number);
    if (c.compile) {
      auto doc = NewChart(fb);
      ASSERT_TRUE(doc->DoSave("", TRUE));
    }
    if (c.refuse >= 0) AUTSetLongAttribute(fb, AUT_ATTR_NO_RECOMPILE, c.refuse);
    boxes.clear();
    frameworkCloses = 0;
    BOOL opened = FALSE;
    auto doc = Open(fb, opened);
    EXPECT_EQ(c.error == 0, opened != FALSE);
    EXPECT_EQ(c.error == 0 ? 0 : 1, frameworkCloses) << "a failed open closes the document";
    EXPECT_EQ(c.error != 0, doc->IsClosed() != FALSE);
    if (c.error) {
      EXPECT_TRUE(Shown(c.error));
    }
    EXPECT_EQ(nullptr, GetActiveTqDoc());
  }
}

TEST_F(DocOpenTest, OpeningNeedsTheInterfaceEditorsServer) {
  ASSERT_EQ(S_OK, ServerEntry("DllUnregisterServer"));
  HAUTOBJ fb = FB(5);
  BOOL opened = TRUE;
  auto doc = Open(fb, opened);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(Shown(7620));
  EXPECT_EQ(0u, doc->GetBlock()->GetChainCount()) << "nothing was read";
  EXPECT_EQ(0, frameworkCloses) << "the open ends at once, the caller closes";
}

TEST_F(DocOpenTest, WithoutLinkNothingHappens) {
  CTqDocV3 doc;
  EXPECT_FALSE(doc.OpenBlock(nullptr, 0));
  EXPECT_FALSE(doc.IsClosed());
  EXPECT_EQ(nullptr, doc.GetLink());
  EXPECT_TRUE(boxes.empty());
}

// A host with an access-rights server: no right can be confirmed here (the
// host's access control library is not installed), so the block is not
// opened and the user is told.
TEST_F(DocOpenTest, AnAccessRightThatCannotBeConfirmedIsRefused) {
  DocApp().accessRightsServer = true;
  HAUTOBJ fb = FB(5);
  CTqDocV3 doc;
  EXPECT_FALSE(doc.OpenBlock(std::make_unique<CBlockLink>(fb, 0, "", FALSE), 0));
  EXPECT_TRUE(Shown(1105));
  EXPECT_TRUE(doc.IsClosed());
}

TEST_F(DocOpenTest, HostTimeStampsAsText) {
  struct Case {
    unsigned char stamp[6];
    const char* text;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0}, "01.01.1984 00:00:00"},
      // 13:45:30.250 on day 366 after 1 January 1984 (a leap year).
      {{0x02, 0xF3, 0xC5, 0x8A, 0x01, 0x6E}, "01.01.1985 13:45:30"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0, 1}, "01.01.1984 00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, HostTimeText(c.stamp));
}

// A renumbered step renames the references to it in the document's texts.
TEST_F(DocOpenTest, ARenumberedStepRenamesTheReferencesToIt) {
  auto doc = NewChart(FB(5));
  CStep* step = FirstStep(*doc);
  ASSERT_NE(nullptr, step);
  const int old = step->GetNumber();
  ASSERT_GT(old, 0);
  char reference[16];
  std::snprintf(reference, sizeof reference, "S%03d.X", old);
  AddAction(*doc, "S", reference);
  AddAction(*doc, "N", "M1.0");
  SetActiveModelDoc(doc.get());
  ASSERT_TRUE(step->SetNumber(7, FALSE));
  SetActiveModelDoc(nullptr);
  std::vector<std::string> operands;
  for (int i = 0; i < step->GetActList()->GetCount(); ++i) {
    std::string operand;
    ASSERT_TRUE(step->GetActList()->GetAt(i)->GetSearchText(1, operand, 0));
    operands.push_back(operand);
  }
  EXPECT_EQ((std::vector<std::string>{"S007.X", "M1.0"}), operands);
}

}  // namespace doc_open_test
