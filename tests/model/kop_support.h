// Doubles for the tests of conditions and their wrapper: a document that
// records the change commands, operand-table refreshes and in-place edits a
// condition asks of it.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/kop.h"
#include "model/tq_condition.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/registry/store.h"
#include "tests/model/fixture.h"

// A change command that notes when it runs.
class CCmdZemDouble : public ITqCommand {
 public:
  CCmdZemDouble(std::vector<std::string>& log, LONG record) : m_log(log), m_record(record) {}
  BOOL SetTargetModel(CLObject*) override { return TRUE; }
  CLObject* GetTargetModel() const override { return nullptr; }
  void Do() override { m_log.push_back("do " + std::to_string(m_record)); }

 private:
  std::vector<std::string>& m_log;
  LONG m_record;
};

class CEditHelperDouble : public IEditCmdHelper {
 public:
  BOOL HasOpenCommand() const override { return open; }
  void TakeConditionChange(CTqCondition* wrapper) override { taken.push_back(wrapper->GetLastUndoRecord()); }
  BOOL open = FALSE;
  std::vector<LONG> taken;
};

class CKopDoc : public CTestDoc, public IDocOperandTables, public IDocConditions, public IDocCompileFront {
 public:
  CKopDoc() {
    ServicesToFill().operandTables = this;
    ServicesToFill().conditions = this;
    ServicesToFill().compileFront = this;
  }
  // The services go before the block of the base document does.
  ~CKopDoc() override {
    ServicesToFill().operandTables = nullptr;
    ServicesToFill().conditions = nullptr;
    ServicesToFill().compileFront = nullptr;
  }
  std::unique_ptr<ITqCommand> NewCmdZem(CTqCondition*, LONG record, BOOL withRecord) override {
    log.push_back("new " + (withRecord ? std::to_string(record) : std::string("-")));
    return std::make_unique<CCmdZemDouble>(log, record);
  }
  void DoInCurrentCmdList(std::unique_ptr<ITqCommand> command) override { command->Do(); }
  void RefreshOperandTables(CModelDoc&, CStep* step) override {
    refreshed.push_back(step ? "S" + std::to_string(step->GetNumber()) : std::string("block"));
  }
  IEditCmdHelper* GetEditCmdHelper() override { return helper; }
  CCompiler* GetCompiler() override { return compiler; }
  LONG GetConditionLanguage() override { return language; }
  COnlineDisplayFlags GetOnlineDisplayFlags() override { return online; }

  std::vector<std::string> log;
  std::vector<std::string> refreshed;
  IEditCmdHelper* helper = nullptr;
  CCompiler* compiler = nullptr;
  LONG language = condserver::condKop;
  COnlineDisplayFlags online;
};

// The condition server's class objects that serve the tests of this
// program from the process class table (kop_environment_test.cpp), with
// their registration cookies.
struct CServedClass {
  CLSID clsid{};
  tk::com::ComPtr<IClassFactory> factory;
  DWORD cookie = 0;
};
inline std::vector<CServedClass>& ServedConditionClasses() {
  static std::vector<CServedClass>& classes = *new std::vector<CServedClass>;
  return classes;
}

// A test program's environment that serves the condition server's classes
// of the earlier condition family from the process class table, as
// registered classes would, with a temporary registry store. The library
// (its path in `server`) stays loaded: the server pins itself when it
// serves. When another environment of the program serves them already, it
// does nothing.
class CConditionClassesEnvironment : public ::testing::Environment {
 public:
  CConditionClassesEnvironment(const char* server, const char* prefix) : m_server(server), m_prefix(prefix) {}
  void SetUp() override {
    if (!ServedConditionClasses().empty()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / (m_prefix + "_XXXXXX")).string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    ::setenv("TK_REGISTRY", (m_dir / "registry.db").c_str(), 1);
    tk::registry::ResetDefaultStore();
    void* lib = ::dlopen(m_server, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(::dlsym(lib, "DllGetClassObject"));
    ASSERT_NE(get, nullptr);
    for (const CLSID& clsid : {condserver::CLSID_Condition, condserver::CLSID_CheckStrings}) {
      CServedClass served;
      served.clsid = clsid;
      ASSERT_EQ(get(clsid, IClassFactory::iid, served.factory.PutVoid()), S_OK);
      EXPECT_EQ(CoRegisterClassObject(clsid, served.factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                      &served.cookie),
                S_OK);
      ServedConditionClasses().push_back(std::move(served));
    }
    ::dlclose(lib);
  }
  void TearDown() override {
    if (m_dir.empty()) return;
    for (CServedClass& served : ServedConditionClasses()) {
      if (served.cookie) CoRevokeClassObject(served.cookie);
      served.factory.Reset();
    }
    ServedConditionClasses().clear();
    tk::registry::ResetDefaultStore();
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }

 private:
  const char* m_server;
  std::string m_prefix;
  std::filesystem::path m_dir;
};

// Takes a served class out of the class table for its lifetime.
class CWithoutClass {
 public:
  explicit CWithoutClass(const CLSID& clsid) {
    for (CServedClass& c : ServedConditionClasses())
      if (c.clsid == clsid && c.cookie) {
        CoRevokeClassObject(c.cookie);
        c.cookie = 0;
        m_class = &c;
      }
  }
  ~CWithoutClass() {
    if (m_class)
      CoRegisterClassObject(m_class->clsid, m_class->factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                            &m_class->cookie);
  }
  CWithoutClass(const CWithoutClass&) = delete;
  CWithoutClass& operator=(const CWithoutClass&) = delete;

 private:
  CServedClass* m_class = nullptr;
};

inline std::string KopText(BSTR b) { return b ? tk::com::BstrToUtf8(b) : std::string(); }

// Changes operand `index` inside the condition object, as a condition
// control does.
inline HRESULT ChangeOperandInside(CKop& kop, int index, const std::string& text) {
  CConditionOperandsIterator operands(&kop);
  tk::com::ComPtr<condserver::IOperand> operand;
  operand.Attach(operands.GetAt(index));
  if (!operand) return E_INVALIDARG;
  tk::com::Bstr value(text);
  return operand->put_Text(value);
}

// A test with a condition document as the active document.
class KopDocTest : public ::testing::Test {
 protected:
  void SetUp() override { SetActiveModelDoc(&doc); }
  void TearDown() override { SetActiveModelDoc(nullptr); }
  CKopDoc doc;
};
