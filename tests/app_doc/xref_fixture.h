// Blocks imported from a source into their FB, opened from there and
// saved with their reference data.
#pragma once

#include <memory>
#include <string>

#include "app/doc/doc_app.h"
#include "app/doc/xref.h"
#include "host/symtable/symtable.h"
#include "tests/app_doc/source_fixture.h"
#include "tests/reference/reference_charts.h"

namespace xref_fixture {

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
    return Saved("Largest", 20, tk::reference::ReadReferenceChartFile("largest"));
  }
  // A block source imported into FB `number`, opened from there and saved
  // (with the instance data block `dbNumber` when it is not 0).
  std::unique_ptr<CTqDocV3> Saved(const std::string& name, int number, const std::string& text,
                                  int dbNumber = 0) {
    const std::string address = "FB" + std::to_string(number);
    EXPECT_EQ(AUT_OK, SymtabAdd(symbols, name.c_str(), ("FB " + std::to_string(number)).c_str(),
                                address.c_str(), ""));
    BOOL opened = FALSE;
    auto source = Open<CSourceDoc>(Source(name, text), opened);
    EXPECT_TRUE(opened);
    source->GetBlock()->GetSettings().targetMachine = 233;
    if (dbNumber) source->GetLink()->SetDBNumber(static_cast<WORD>(dbNumber));
    EXPECT_TRUE(source->SaveBlock());
    HAUTOBJ fb = source->GetLink()->GetOfflineFB();
    AUTSetLongAttribute(fb, AUT_ATTR_FORMAT, 3);  // the host's mark of a version-3 block
    const int id = AUTGetObjectID(fb);
    source.reset();
    auto doc = Open(tk::objbase::FindById(id), opened);
    EXPECT_TRUE(opened);
    if (dbNumber) doc->GetLink()->SetDBNumber(static_cast<WORD>(dbNumber));
    doc->AddActionChanges(1);
    EXPECT_TRUE(doc->SaveBlock());
    return doc;
  }
  // The linear reference chart whose T3 reads A0.1, which S2 writes, saved
  // into FB `number`.
  std::unique_ptr<CTqDocV3> SavedLinearReadingA01(const std::string& name, int number) {
    std::string text = tk::reference::ReadReferenceChartFile("linear");
    const std::string from = "CONDITION :=  E0.2";
    EXPECT_NE(text.find(from), std::string::npos);
    if (text.find(from) != std::string::npos)
      text.replace(text.find(from), from.size(), "CONDITION :=  A0.1");
    return Saved(name, number, text);
  }
  int Read(CTqDoc& doc, const CXRefFilter& filter, CXRefList& list) {
    return list.Build(doc.GetCompiler(), doc.GetLink()->GetOfflineContainer(), filter);
  }
};

}  // namespace xref_fixture
