// Every reference chart imported from its stored text through the source
// parser: the import gives no message, the imported block writes back the
// stored text byte for byte, and it holds the same chart as the builder's.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/srcparse/srcparse.h"
#include "model/block.h"
#include "model/source_import.h"
#include "platform/com/activation.h"
#include "tests/reference/reference_charts.h"

namespace reference_import_test {

using namespace tk::reference;

// The source parser's class, served from its library through the process
// class table.
class SourceParser : public ::testing::Environment {
 public:
  void SetUp() override {
    void* lib = ::dlopen(SRCPARSE_SERVER, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(::dlsym(lib, "DllGetClassObject"));
    ASSERT_NE(get, nullptr);
    ASSERT_EQ(get(CLSID_TqSourceParser, IClassFactory::iid, factory_.PutVoid()), S_OK);
    ASSERT_EQ(CoRegisterClassObject(CLSID_TqSourceParser, factory_.Get(), CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie_),
              S_OK);
    ::dlclose(lib);
  }
  void TearDown() override {
    if (cookie_) CoRevokeClassObject(cookie_);
    factory_.Reset();
  }

 private:
  tk::com::ComPtr<IClassFactory> factory_;
  DWORD cookie_ = 0;
};

[[maybe_unused]] ::testing::Environment* const g_source_parser =
    ::testing::AddGlobalTestEnvironment(new SourceParser);

// A chart document whose block link takes what the source names, and whose
// interface text is the imported block's.
class CImportedDoc : public CReferenceDoc, public IDocSourceImport {
 public:
  CImportedDoc() { ServicesToFill().sourceImport = this; }
  // The services go before the block of the base document does.
  ~CImportedDoc() override { ServicesToFill().sourceImport = nullptr; }
  BOOL SetTargetFBNumber(WORD number) override {
    link.number = number;
    return TRUE;
  }
  BOOL SetTargetBlockName(const std::string& name) override {
    link.symbol = name;
    return TRUE;
  }
  void SetInstanceDBNumber(WORD) override {}
  BOOL HasForeignInstanceDB() override { return FALSE; }
  BOOL AskTargetFBNumber(WORD& number) override {
    number = 1;
    return TRUE;
  }
  void SetLinkedPrograms(const std::string&) override {}
  BOOL GetInterfaceText(std::string& text, DWORD& number) override {
    text = GetBlock()->GetInterfaceSource();
    number = GetBlock()->GetInitVarStat();
    return TRUE;
  }
};

// Nodes by kind and the steps' and transitions' numbers and names, over
// every chain in walk order.
std::map<std::string, int> Shape(CBlock& block) {
  std::map<std::string, int> shape;
  for (size_t c = 0; c < block.GetChainCount(); ++c) {
    CTakroNet* chain = block.GetChain(c);
    chain->WalkBegin(chain->GetHead());
    for (CNode* n = chain->WalkNext(); n; n = chain->WalkNext()) {
      ++shape["kind " + std::to_string(n->GetType())];
      if (n->IsStep() || n->IsTransition()) ++shape[std::to_string(n->GetType()) + ":" + std::to_string(n->GetNumber()) + ":" + n->GetName()];
    }
  }
  shape["permanent before"] = block.GetPermanentList(TRUE) ? block.GetPermanentList(TRUE)->GetCount() : 0;
  shape["permanent after"] = block.GetPermanentList(FALSE) ? block.GetPermanentList(FALSE)->GetCount() : 0;
  return shape;
}

TEST(ReferenceImport, EveryChartImportsAndWritesBackItsStoredText) {
  for (const CReferenceChart& chart : ReferenceCharts()) {
    SCOPED_TRACE(chart.name);
    CImportedDoc imported;
    CModelDoc* before = GetActiveModelDoc();
    SetActiveModelDoc(&imported);
    const int result = imported.GetBlock()->ImportSource(ReferenceChartPath(chart.name));
    SetActiveModelDoc(before);
    uint16_t warnings = 0, errors = 0;
    const CImportMessageItem* w = imported.GetBlock()->GetImportReport().GetWarnings(warnings);
    const CImportMessageItem* e = imported.GetBlock()->GetImportReport().GetErrors(errors);
    for (uint16_t i = 0; i < warnings; ++i) ADD_FAILURE() << "warning " << w[i].number << " line " << w[i].line << " " << w[i].text;
    for (uint16_t i = 0; i < errors; ++i) ADD_FAILURE() << "error " << e[i].number << " line " << e[i].line << " " << e[i].text;
    ASSERT_EQ(result, 1);
    EXPECT_TRUE(WriteReferenceChart(imported) == ReadReferenceChartFile(chart.name));

    CReferenceDoc built;
    BuildReferenceChart(chart, built);
    EXPECT_EQ(Shape(*imported.GetBlock()), Shape(*built.GetBlock()));
  }
}

}  // namespace reference_import_test
