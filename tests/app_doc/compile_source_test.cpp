// The compile of a source into its FB from the block window (32771): the
// FB the link makes is stored and stays once the document closes; an FB the
// source did not make is overwritten only on yes; the source's own change
// counts come back after the compile.
#include <gtest/gtest.h>

#include <cstring>

#include "app/doc/host_db.h"
#include "host/symtable/symtable.h"
#include "tests/app_doc/source_fixture.h"
#include "tests/reference/reference_charts.h"

namespace compile_source_test {

using doc_open_fixture::SourceTest;

// The block window's compile of a source.
constexpr UINT kCompile = 32771;

class CompileSourceTest : public SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    ASSERT_EQ(AUT_OK, SymtabAdd(symbols, "Linear", "FB 1", "FB1", ""));
  }
  // A source of the linear chart, whose symbol names FB1, opened and
  // compiled for the controller kind the tests' project has.
  std::unique_ptr<CTqDocV3> OpenLinear(const std::string& name) {
    BOOL opened = FALSE;
    auto doc = Open(Source(name, tk::reference::ReadReferenceChartFile("linear")), opened);
    EXPECT_TRUE(opened);
    if (opened) doc->GetBlock()->GetSettings().targetMachine = 233;
    return doc;
  }
  static bool Enabled(CTqDoc& doc) {
    CCmdUI ui;
    ui.m_nID = kCompile;
    EXPECT_TRUE(doc.OnCmdMsg(kCompile, CCmdTarget::Query::update, &ui));
    return ui.enabled();
  }
  static bool Compile(CTqDoc& doc) { return doc.OnCmdMsg(kCompile, CCmdTarget::Query::execute, nullptr); }
  HAUTOBJ FindFB1() {
    CAutArray array;
    if (!array || AUTGetObjectArray(AUT_TYPE_FB, blocks, nullptr, 0, array.Get()) != AUT_OK) return nullptr;
    for (int i = 0; i < array.Size(); ++i) {
      short number = 0;
      if (AUTGetShortAttribute(array.At(i), AUT_ATTR_BLOCK_NUMBER, &number) == AUT_OK && number == 1)
        return array.At(i);
    }
    return nullptr;
  }
};

TEST_F(CompileSourceTest, TheCompileStoresTheFBTheSourceMakesWhichStaysAfterTheClose) {
  auto doc = OpenLinear("Linear");
  ASSERT_TRUE(doc->IsSource());
  // The link holds the FB it made for the source, which goes again with
  // the document unless a compile keeps it.
  ASSERT_TRUE(doc->GetLink()->IsCreatedTarget());
  EXPECT_TRUE(Enabled(*doc));
  doc->AddInterfaceChanges(3);
  const DWORD mask = doc->GetChangeMask();
  ASSERT_TRUE(Compile(*doc));
  EXPECT_EQ(0, doc->GetMessageList().GetErrorCount());
  EXPECT_FALSE(doc->IsBusySaving());
  EXPECT_EQ(mask, doc->GetChangeMask()) << "the source's own counts are as they were";
  EXPECT_EQ(3, doc->Changes().Get(kChangeInterface));
  EXPECT_TRUE(doc->IsSource()) << "the window goes on with the source";
  HAUTOBJ fb = FindFB1();
  ASSERT_NE(nullptr, fb);
  EXPECT_FALSE(doc->GetLink()->IsCreatedTarget());
  unsigned char stamp[6];
  EXPECT_TRUE(Stamped(fb, stamp));
  const int id = AUTGetObjectID(fb);
  doc.reset();
  EXPECT_NE(nullptr, tk::objbase::FindById(id)) << "the compiled FB stays once the source closes";
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(CompileSourceTest, AnFBTheSourceDidNotMakeIsOverwrittenOnlyOnYes) {
  struct Case {
    int answer;
    bool stored;
  };
  for (const Case c : {Case{7, false}, Case{6, true}}) {
    SCOPED_TRACE(c.answer);
    HAUTOBJ existing = FB(1);
    auto doc = OpenLinear("Linear" + std::to_string(c.answer));
    boxes.clear();
    answer = c.answer;
    EXPECT_EQ(c.stored, doc->OnCompileSource() != FALSE);
    EXPECT_TRUE(Shown(1095)) << "no question before FB1 is overwritten; " << ::testing::PrintToString(boxes);
    unsigned char stamp[6];
    EXPECT_EQ(c.stored, Stamped(existing, stamp));
    EXPECT_FALSE(doc->IsBusySaving());
    EXPECT_TRUE(doc->IsIdle());
    // The document goes on with its source: a second compile asks again.
    answer = 7;
    boxes.clear();
    EXPECT_FALSE(doc->OnCompileSource());
    EXPECT_TRUE(Shown(1095));
    doc.reset();
    EXPECT_EQ(AUTGetObjectID(existing), AUTGetObjectID(FindFB1())) << "the FB stays whatever the answer";
    AUTDeleteObject(existing);
  }
}

}  // namespace compile_source_test
