// A block source opened in its document: the import through the source
// parser, the compile of the source into its FB, and the FB read back by
// the recompile; a source the import refuses; the source saved beside the
// project and in it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <set>

#include "app/doc/doc_versions.h"
#include "host/srcparse/srcparse.h"
#include "host/symtable/symtable.h"
#include "model/net_iterator.h"
#include "platform/com/activation.h"
#include "tests/app_doc/doc_open_fixture.h"
#include "tests/app_doc/source_fixture.h"
#include "tests/reference/reference_charts.h"

namespace doc_import_test {

using doc_open_fixture::CSourceDoc;
using doc_open_fixture::DocumentTest;
using doc_open_fixture::SourceTest;

class DocImportTest : public SourceTest {
 protected:
  static size_t Steps(CTqDoc& doc) {
    return CNetIterator(doc.GetBlock(), kFilterSteps, kModeColumnFirst, nullptr).size();
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static unsigned Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
  }
  static std::string Attribute(HAUTOBJ object, int id) {
    return tk::objbase::GetString(object, id).value_or("(none)");
  }
  std::string SourceFolder() const { return dir_ + "/plant.tkp.sources"; }
  std::set<std::string> SourceFiles() const {
    std::set<std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(SourceFolder(), ec))
      files.insert(e.path().string());
    return files;
  }
};

TEST_F(DocImportTest, ASourceOpensCompilesIntoItsFBAndOpensAgainFromThere) {
  ASSERT_EQ(AUT_OK, SymtabAdd(symbols, "Linear", "FB 1", "FB1", ""));
  HAUTOBJ source = Source("Linear", tk::reference::ReadReferenceChartFile("linear"));
  BOOL opened = FALSE;
  auto doc = Open(source, opened);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(doc->IsSource());
  EXPECT_TRUE(doc->IsImportedCleanly());
  EXPECT_TRUE(doc->IsOpenedCleanly());
  EXPECT_EQ(1, doc->GetTotalChanges()) << "an imported source counts as changed";
  EXPECT_EQ(4u, Steps(*doc));
  EXPECT_EQ(0, doc->GetCompiler()->GetFirstCompile()) << "a source's front is past its first compile";
  ASSERT_EQ(1, doc->GetLink()->GetNumber());

  // The compile of the source stores FB 1.
  doc->GetBlock()->GetSettings().targetMachine = 233;
  ASSERT_TRUE(doc->SaveBlock());
  EXPECT_EQ(0, doc->GetMessageList().GetErrorCount());
  HAUTOBJ fb = doc->GetLink()->GetOfflineFB();
  ASSERT_NE(nullptr, fb);
  unsigned char stamp[6];
  EXPECT_TRUE(Stamped(fb, stamp));
  const int fbId = AUTGetObjectID(fb);
  doc.reset();

  HAUTOBJ found = tk::objbase::FindById(fbId);
  ASSERT_NE(nullptr, found) << "the compiled FB stays in the project";
  auto reopened = Open(found, opened);
  ASSERT_TRUE(opened);
  EXPECT_FALSE(reopened->IsSource());
  EXPECT_EQ(4u, Steps(*reopened));
  EXPECT_EQ(0, reopened->GetMessageList().GetErrorCount());
}

TEST_F(DocImportTest, ASourceOverwritesAnFBItDidNotMakeOnlyOnYes) {
  ASSERT_EQ(AUT_OK, SymtabAdd(symbols, "Linear", "FB 1", "FB1", ""));
  const std::string text = tk::reference::ReadReferenceChartFile("linear");
  struct Case {
    int answer;
    bool saved;
  };
  const Case cases[] = {{7, false}, {2, false}, {6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    HAUTOBJ existing = FB(1);
    HAUTOBJ source = Source("Linear" + std::to_string(c.answer), text);
    BOOL opened = FALSE;
    auto doc = Open(source, opened);
    ASSERT_TRUE(opened);
    ASSERT_EQ(AUTGetObjectID(existing), AUTGetObjectID(doc->GetLink()->GetOfflineFB()));
    doc->GetBlock()->GetSettings().targetMachine = 233;
    boxes.clear();
    answer = c.answer;
    EXPECT_EQ(c.saved, doc->SaveBlock() != FALSE);
    EXPECT_TRUE(Shown(1095));
    unsigned char stamp[6];
    EXPECT_EQ(c.saved, Stamped(existing, stamp));
    EXPECT_EQ(c.saved ? 0 : 1, doc->GetTotalChanges());
    EXPECT_TRUE(doc->IsIdle());
    doc.reset();
    AUTDeleteObject(existing);
  }
}

TEST_F(DocImportTest, ASourceTheImportRefusesStaysOpenWithItsMessages) {
  HAUTOBJ source = Source("Broken", "FUNCTION_BLOCK FB3\r\nSTEP\r\n");
  BOOL opened = TRUE;
  auto doc = Open(source, opened);
  EXPECT_TRUE(opened) << "a failed import still opens the document";
  EXPECT_FALSE(doc->IsImportedCleanly());
  EXPECT_FALSE(doc->IsOpenedCleanly());
  EXPECT_FALSE(doc->IsUsable()) << "nothing is compiled or saved from it";
  EXPECT_TRUE(doc->KeepsAfterFailedOpen());
  EXPECT_GT(doc->GetMessageList().GetErrorCount(), 0);
  EXPECT_EQ(nullptr, doc->GetCompiler()) << "no front for a source that did not import";
  EXPECT_EQ(0, frameworkCloses);
  EXPECT_TRUE(doc->OnSaveDocument("")) << "an unusable document saves nothing and says so";
}

// A saved source is the project's text and the text of the new file its
// source attribute names, a file of the user's only in a folder of the
// user's only; the file named before goes once the project names the new one.
TEST_F(DocImportTest, ASavedSourceIsTheProjectsTextAndTheFileTheProjectNames) {
  ASSERT_EQ(AUT_OK, SymtabAdd(symbols, "Linear", "FB 1", "FB1", ""));
  const std::string text = tk::reference::ReadReferenceChartFile("linear");
  HAUTOBJ source = Source("Linear", text);
  const std::string outside = Attribute(source, AUT_ATTR_SOURCE_ATTR);
  BOOL opened = FALSE;
  auto doc = Open<CSourceDoc>(source, opened);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(doc->IsUsable());
  std::string first;
  for (int save = 1; save <= 2; ++save) {
    SCOPED_TRACE(save);
    if (save == 2) doc->GetBlock()->SetComment("second save");
    ASSERT_TRUE(doc->DoSave("", TRUE));
    EXPECT_FALSE(Shown(7402));
    const std::string named = Attribute(source, AUT_ATTR_SOURCE_ATTR);
    EXPECT_EQ(named, doc->GetLink()->GetSourceAttribute());
    const std::string body = Attribute(source, AUT_ATTR_SOURCE_BODY);
    EXPECT_EQ(body, ReadFile(named));
    EXPECT_NE(std::string::npos, body.find("END_FUNCTION_BLOCK\r\n")) << "the whole text in the file form";
    EXPECT_EQ(save == 2, body.find("second save") != std::string::npos);
    EXPECT_EQ(0600u, Mode(named));
    EXPECT_EQ(0700u, Mode(SourceFolder()));
    EXPECT_EQ(std::set<std::string>{named}, SourceFiles()) << "the file named before is gone";
    int made = 0;
    EXPECT_EQ(AUT_OK, AUTGetLongAttribute(source, AUT_ATTR_SOURCE_MADE, &made));
    EXPECT_EQ(1, made);
    if (save == 1) first = named;
  }
  EXPECT_EQ(text, ReadFile(outside)) << "a file outside the source folder is not the editor's to remove";
  EXPECT_NE(first, doc->GetLink()->GetSourceAttribute());
}

// A document whose linked programs fail while its source text is written.
class CFailingProgramsDoc : public CTqDocV3 {
 public:
  std::string GetLinkedProgram(int) override { throw CNotBuiltError("the linked programs"); }
};

// A save that cannot place its file leaves the project and the file named
// before as they were, and says so.
TEST_F(DocImportTest, ASaveThatCannotWriteTheFileChangesNothing) {
  ASSERT_EQ(AUT_OK, SymtabAdd(symbols, "Linear", "FB 1", "FB1", ""));
  const std::string text = tk::reference::ReadReferenceChartFile("linear");
  HAUTOBJ source = Source("Linear", text);
  ASSERT_EQ(AUT_OK, AUTSetStringAttribute(source, AUT_ATTR_SOURCE_BODY, "the stored text"));
  const std::string named = Attribute(source, AUT_ATTR_SOURCE_ATTR);
  BOOL opened = FALSE;
  // A section of the text that fails stores none of it.
  auto unfinished = Open<CFailingProgramsDoc>(source, opened);
  ASSERT_TRUE(opened);
  EXPECT_THROW(unfinished->DoSave("", TRUE), CNotBuiltError);
  EXPECT_FALSE(std::filesystem::exists(SourceFolder()));
  unfinished.reset();
  // Where the folder would go is a file.
  std::ofstream(SourceFolder()) << "in the way";
  auto doc = Open<CSourceDoc>(source, opened);
  ASSERT_TRUE(opened);
  EXPECT_FALSE(doc->DoSave("", TRUE));
  EXPECT_TRUE(Shown(7402));
  EXPECT_EQ(named, Attribute(source, AUT_ATTR_SOURCE_ATTR));
  EXPECT_EQ(named, doc->GetLink()->GetSourceAttribute());
  EXPECT_EQ("the stored text", Attribute(source, AUT_ATTR_SOURCE_BODY));
  EXPECT_EQ(text, ReadFile(named));
  int made = 0;
  EXPECT_EQ(AUT_E_NOATTR, AUTGetLongAttribute(source, AUT_ATTR_SOURCE_MADE, &made));
  EXPECT_GT(doc->GetTotalChanges(), 0) << "the changes stay to be saved";
}

// A save inside a make's transaction that is dropped after it: the project
// names the file it named before, which is still there; the next save
// removes what the dropped one left.
TEST_F(DocImportTest, ASaveInADroppedTransactionKeepsTheFileTheProjectNames) {
  ASSERT_EQ(AUT_OK, SymtabAdd(symbols, "Linear", "FB 1", "FB1", ""));
  HAUTOBJ source = Source("Linear", tk::reference::ReadReferenceChartFile("linear"));
  BOOL opened = FALSE;
  auto doc = Open<CSourceDoc>(source, opened);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(doc->DoSave("", TRUE));
  const std::string named = Attribute(source, AUT_ATTR_SOURCE_ATTR);
  const std::string body = Attribute(source, AUT_ATTR_SOURCE_BODY);
  for (int save = 1; save <= 2; ++save) {
    SCOPED_TRACE(save);
    ASSERT_EQ(AUT_OK, tk::objbase::BeginTransaction());
    doc->GetBlock()->SetComment("dropped " + std::to_string(save));
    ASSERT_TRUE(doc->DoSave("", TRUE));
    ASSERT_EQ(AUT_OK, tk::objbase::RollbackTransaction());
    EXPECT_EQ(named, Attribute(source, AUT_ATTR_SOURCE_ATTR));
    EXPECT_EQ(body, Attribute(source, AUT_ATTR_SOURCE_BODY));
    EXPECT_EQ(body, ReadFile(named));
  }
  doc->GetBlock()->SetComment("kept");
  ASSERT_TRUE(doc->DoSave("", TRUE));
  EXPECT_EQ(std::set<std::string>{Attribute(source, AUT_ATTR_SOURCE_ATTR)}, SourceFiles());
}

}  // namespace doc_import_test
