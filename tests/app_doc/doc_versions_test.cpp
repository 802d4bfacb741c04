// The documents of the two block format versions: their fronts and
// recompilers, the version-2 restriction of the compile options, and the
// version-3 document that takes over a version-2 one.
#include "app/doc/doc_versions.h"

#include <gtest/gtest.h>

#include "front/compiler_front.h"
#include "online/recompile.h"
#include "tests/app_doc/doc_open_fixture.h"

namespace doc_versions_test {

using doc_open_fixture::DocumentTest;

// The tests run the version 2 and version 3 documents side by side through the common CTqDoc
// interface and compare what each creates, restricts or keeps. Front and recompiler are made on an
// attached block link, so a link comes first wherever they are needed. In a takeover the link,
// chart and change state move to the version 3 document, and the old one is left empty.
class DocVersionsTest : public DocumentTest {};

TEST_F(DocVersionsTest, EachVersionMakesItsOwnFrontAndRecompiler) {
  CTqDocV2 v2;
  CTqDocV3 v3;
  struct Case {
    CTqDoc* doc;
    HAUTOBJ fb;
  };
  // The calls go through the base class pointer, so the dynamic casts below show which types each
  // version's own overrides create.
  for (const Case& c : {Case{&v2, FB(5, 2)}, Case{&v3, FB(6)}}) {
    c.doc->AttachBlockLink(std::make_unique<CBlockLink>(c.fb, 0, "", FALSE));
    c.doc->CreateCompiler();
    c.doc->CreateRecompiler();
    EXPECT_TRUE(c.doc->GetCompiler()->HasSession());
  }
  EXPECT_NE(nullptr, dynamic_cast<CCompilerV2*>(v2.GetCompiler()));
  EXPECT_NE(nullptr, dynamic_cast<CCompilerV3*>(v3.GetCompiler()));
  EXPECT_NE(nullptr, dynamic_cast<CVK2RecompilerV2*>(v2.GetRecompiler()));
  EXPECT_NE(nullptr, dynamic_cast<CVK2RecompilerV3*>(v3.GetRecompiler()));
  EXPECT_EQ(nullptr, v2.GetCpuLink()) << "no CPU link before the online test exists";
}

TEST_F(DocVersionsTest, AVersion2DocumentRestrictsTheOptionsBeforeItReads) {
  HAUTOBJ fb = FB(5);
  AUTSetLongAttribute(fb, AUT_ATTR_NO_RECOMPILE, 3);  // the read fails
  CTqDocV2 doc;
  CCompilerSettings& settings = doc.GetBlock()->GetSettings();
  settings.fbInterface = 253;
  settings.targetMachine = 233;
  settings.ssbLevel = 264;
  settings.syncAvail = 1;
  // The expected settings come from RestrictToVersion2 itself, applied to a copy. The test
  // therefore checks that the open applies the restriction, not which options it changes.
  CCompilerSettings restricted = settings;
  restricted.RestrictToVersion2();
  ASSERT_FALSE(restricted == settings) << "the case must show the restriction";
  EXPECT_FALSE(doc.OpenBlock(std::make_unique<CBlockLink>(fb, 0, "", FALSE), 0));
  EXPECT_TRUE(Shown(1060));
  // The open failed, yet the settings are restricted, so the restriction must have come before the
  // read.
  EXPECT_TRUE(restricted == doc.GetBlock()->GetSettings());

  CTqDocV3 v3;
  v3.GetBlock()->GetSettings() = CCompilerSettings(restricted);
  v3.GetBlock()->GetSettings().fbInterface = 253;
  const CCompilerSettings before = v3.GetBlock()->GetSettings();
  // The same FB still refuses the recompile, so this open stops at the same point and its result
  // is not needed; only the settings are compared.
  v3.OpenBlock(std::make_unique<CBlockLink>(fb, 0, "", FALSE), 0);
  EXPECT_TRUE(before == v3.GetBlock()->GetSettings()) << "version 3 keeps what it has";
}

TEST_F(DocVersionsTest, AVersion3DocumentTakesOverAVersion2One) {
  HAUTOBJ fb = FB(5);
  auto v2 = NewChart<CTqDocV2>(fb);
  AddAction(*v2, "N", "M1.0");
  v2->AddInterfaceChanges(2);
  // Mask, total, link and step number are noted now because the takeover strips the old document
  // of its link and chart.
  const DWORD mask = v2->GetChangeMask();
  const int total = v2->GetTotalChanges();
  CBlockLink* link = v2->GetLink();
  const int step = FirstStep(*v2)->GetNumber();

  CTqDocV3 v3;
  ASSERT_TRUE(v3.TakeOverDocument(*v2));
  EXPECT_EQ(link, v3.GetLink()) << "the block link moves";
  EXPECT_EQ(nullptr, v2->GetLink());
  EXPECT_EQ(nullptr, v2->GetCompiler()) << "the block is compiled by one front at a time";
  EXPECT_EQ(mask, v3.GetChangeMask());
  EXPECT_EQ(total, v3.GetTotalChanges());
  EXPECT_EQ(1u, v3.GetBlock()->GetChainCount());
  EXPECT_EQ(0u, v2->GetBlock()->GetChainCount());
  ASSERT_NE(nullptr, FirstStep(v3));
  EXPECT_EQ(1, FirstStep(v3)->GetActList()->GetCount());
  ASSERT_NE(nullptr, dynamic_cast<CCompilerV3*>(v3.GetCompiler()));
  EXPECT_GT(v3.GetCompiler()->GetStepIndex(step), 0) << "the new front knows the chart";
  EXPECT_EQ(link->GetTitle(0), v3.GetTitle());
  // Taking over itself must be refused without moving anything, since the same document is saved
  // below.
  EXPECT_FALSE(v3.TakeOverDocument(v3));
  // The taken-over chart saves as version 3.
  v2.reset();
  // The old document is destroyed before this save, so the chart must no longer depend on anything
  // it owned.
  EXPECT_TRUE(v3.DoSave("", TRUE));
  unsigned char stamp[6];
  EXPECT_TRUE(Stamped(fb, stamp));
}

// Save-as itself: tests/app_doc/save_as_test.cpp.
TEST_F(DocVersionsTest, SaveAsWithoutABlockDoesNothing) {
  // Neither document has a block link attached, so both versions must turn the command down by
  // returning false.
  CTqDocV2 v2;
  CTqDocV3 v3;
  EXPECT_FALSE(v2.OnFileSaveAs());
  EXPECT_FALSE(v3.OnFileSaveAs());
}

}  // namespace doc_versions_test
