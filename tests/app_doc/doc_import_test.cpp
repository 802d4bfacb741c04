// A block source opened in its document: the import through the source
// parser, the compile of the source into its FB, and the FB read back by
// the recompile; a source the import refuses.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>

#include "app/doc/doc_versions.h"
#include "host/srcparse/srcparse.h"
#include "host/symtable/symtable.h"
#include "model/net_iterator.h"
#include "platform/com/activation.h"
#include "tests/app_doc/doc_open_fixture.h"
#include "tests/reference/reference_charts.h"

namespace doc_import_test {

using doc_open_fixture::DocumentTest;

// The source parser's class in the process class table, from the first
// test that needs it to the end of the program.
bool ServeSourceParser() {
  static const bool served = [] {
    void* lib = ::dlopen(TK_APP_DOC_SRCPARSE, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!lib) return false;
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(::dlsym(lib, "DllGetClassObject"));
    IClassFactory* factory = nullptr;  // kept by the class table for the program's life
    DWORD cookie = 0;
    const bool ok = get && get(CLSID_TqSourceParser, IClassFactory::iid, reinterpret_cast<void**>(&factory)) == S_OK &&
                    CoRegisterClassObject(CLSID_TqSourceParser, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                          &cookie) == S_OK;
    if (factory) factory->Release();
    return ok;
  }();
  return served;
}

class DocImportTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ASSERT_TRUE(ServeSourceParser());
    std::string problem;
    ASSERT_TRUE(tk::reference::ServeConditionClasses(problem)) << problem;
  }
  // A source object whose text is the file `text` in the project's folder.
  HAUTOBJ Source(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name + ".txt";
    std::ofstream(path, std::ios::binary) << text;
    HAUTOBJ source = AUTCreateWithName(AUT_TYPE_SOURCE, sources, name.c_str(), 0);
    AUTSetStringAttribute(source, AUT_ATTR_SOURCE_ATTR, path.c_str());
    return source;
  }
  static size_t Steps(CTqDoc& doc) {
    return CNetIterator(doc.GetBlock(), kFilterSteps, kModeColumnFirst, nullptr).size();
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

}  // namespace doc_import_test
