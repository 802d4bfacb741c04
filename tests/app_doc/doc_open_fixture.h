// Documents opened on blocks of a temporary project: the block-interface
// editor's server registered in a temporary registry, the system functions
// a generating compile makes sure of, and the texts of the status line.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/doc/doc_versions.h"
#include "model/act_list.h"
#include "model/node.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "platform/com/activation.h"
#include "platform/resources/language_resources.h"
#include "tests/app_doc/app_doc_fixture.h"
#include "tests/reference/reference_project.h"

namespace doc_open_fixture {

// Serves `clsid` of the server library at `path` from the process class
// table for the rest of the program (the library stays loaded).
inline bool ServeModuleClass(const char* path, REFCLSID clsid) {
  void* lib = ::dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!lib) return false;
  using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
  auto get = reinterpret_cast<GetClassObject>(::dlsym(lib, "DllGetClassObject"));
  IClassFactory* factory = nullptr;  // kept by the class table for the program's life
  DWORD cookie = 0;
  const bool ok = get && get(clsid, IClassFactory::iid, reinterpret_cast<void**>(&factory)) == S_OK &&
                  CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie) == S_OK;
  if (factory) factory->Release();
  return ok;
}

class DocumentTest : public app_doc_fixture::ProjectTest {
 protected:
  void SetUp() override {
    registry_ = std::make_unique<tk::reference::CTemporaryRegistry>();
    ASSERT_TRUE(registry_->IsReady());
    ASSERT_EQ(S_OK, ServerEntry("DllRegisterServer"));
    ProjectTest::SetUp();
    for (int n : {64, 52, 17, 18}) {
      HAUTOBJ f = AUTCreateWithName(1138951, blocks, ("SFC" + std::to_string(n)).c_str(), 0);
      AUTSetStringAttribute(f, AUT_ATTR_NUMBER_TEXT, NumberText(n).c_str());
      AUTSetShortAttribute(f, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(n));
    }
    static const tk::resources::BuiltinString strings[] = {
        {50117, "Unverändert:"}, {50119, "Geprüft:"}, {50074, "%d Fehler"}, {50086, "%d Fehler, %d Warnungen"}};
    tk::resources::RegisterBuiltinStrings(strings);
    DocApp().closeDocument = [this](CTqDoc&) { ++frameworkCloses; };
    DocApp().closeMainWindow = [this] { ++mainWindowCloses; };
  }
  void TearDown() override {
    tk::resources::ClearBuiltinStrings();
    ProjectTest::TearDown();
    registry_.reset();
  }
  // DllRegisterServer or DllUnregisterServer of the editor's server module.
  static HRESULT ServerEntry(const char* name) {
    void* lib = ::dlopen(TK_APP_DOC_IFXEDITOR, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return E_FAIL;
    auto entry = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, name));
    HRESULT hr = entry ? entry() : E_FAIL;
    ::dlclose(lib);
    return hr;
  }

  // A document of the kind opened on the object; `opened` gets the answer.
  template <class Doc = CTqDocV3>
  std::unique_ptr<Doc> Open(HAUTOBJ object, BOOL& opened, int mode = 0) {
    auto doc = std::make_unique<Doc>();
    opened = doc->OpenBlock(std::make_unique<CBlockLink>(object, 0, "", FALSE), mode);
    return doc;
  }
  // A document on the FB with the default chain of a new block, its front
  // made (the opening of a block the host creates); `extend` adds to the
  // default chain before it is ended.
  template <class Doc = CTqDocV3>
  std::unique_ptr<Doc> NewChart(HAUTOBJ fb, const std::function<void(CTqDoc&)>& extend = {}) {
    auto doc = std::make_unique<Doc>();
    doc->AttachBlockLink(std::make_unique<CBlockLink>(fb, 0, "", FALSE));
    EXPECT_TRUE(doc->InitInterfaceServices());
    doc->GetBlock()->GetSettings().targetMachine = 233;
    SetActiveModelDoc(doc.get());
    CBlock& block = *doc->GetBlock();
    block.CreateDefaultNet();
    if (extend) extend(*doc);
    // The chain ends after its transition.
    CNode* last = block.GetChain(0)->GetHead();
    while (last->m_succ) last = last->m_succ;
    if (last->GetType() != kTypeChainEnd) last->m_succ = block.Create<CPitTransition>(doc.get(), last);
    SetActiveModelDoc(nullptr);
    doc->CreateCompiler();
    doc->DefineChartNames();
    doc->AddStructureChanges(1);
    return doc;
  }
  static CStep* FirstStep(CTqDoc& doc) {
    CTakroNet* chain = doc.GetBlock()->GetChainCount() ? doc.GetBlock()->GetChain(0) : nullptr;
    return chain ? static_cast<CStep*>(chain->GetHead()) : nullptr;
  }
  static void AddAction(CTqDoc& doc, const std::string& op, const std::string& operand) {
    SetActiveModelDoc(&doc);
    FirstStep(doc)->GetActList()->InsertItem(std::make_unique<CActItem>(&doc, op, operand, ""), -1);
    SetActiveModelDoc(nullptr);
    doc.AddActionChanges(1);
  }
  static bool Stamped(HAUTOBJ fb, unsigned char stamp[6]) {
    return AUTGetTimestampAttribute(fb, AUT_ATTR_CODE_STAMP, stamp) == AUT_OK;
  }

  int frameworkCloses = 0;
  int mainWindowCloses = 0;

 private:
  std::unique_ptr<tk::reference::CTemporaryRegistry> registry_;
};

}  // namespace doc_open_fixture
