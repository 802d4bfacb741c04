// Doubles for the block source import: a document whose block link takes the
// target number and name the source names (so that the block writes back its
// own header), keeps the linked programs the source lists, answers the
// block's interface text, and counts progress and Escape polls; and helpers
// that import a text through a file and write the block back.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/srcparse/srcparse.h"
#include "model/block.h"
#include "model/block_source.h"
#include "model/source_import.h"
#include "platform/com/activation.h"
#include "tests/model/block_source_support.h"

// The source parser's class, served from its library (the path in
// SRCPARSE_SERVER) through the process class table while a test program
// runs: register it once with ::testing::AddGlobalTestEnvironment.
class SourceParserClass : public ::testing::Environment {
 public:
  explicit SourceParserClass(const char* library) : library_(library) {}
  void SetUp() override {
    void* lib = ::dlopen(library_, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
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
  const char* library_;
  tk::com::ComPtr<IClassFactory> factory_;
  DWORD cookie_ = 0;
};

class CImportDoc : public CSourceDoc, public IDocSourceImport, public IDocNotices {
 public:
  CImportDoc() {
    ServicesToFill().sourceImport = this;
    ServicesToFill().notices = this;
  }
  // The services go before the block of the base document does.
  ~CImportDoc() override {
    ServicesToFill().sourceImport = nullptr;
    ServicesToFill().notices = nullptr;
  }
  BOOL SetTargetFBNumber(WORD number) override {
    if (refuseNumber) return FALSE;
    link.number = number;
    return TRUE;
  }
  BOOL SetTargetBlockName(const std::string& name) override {
    if (refuseName) return FALSE;
    link.symbol = name;
    return TRUE;
  }
  void SetInstanceDBNumber(WORD number) override { instanceDb.push_back(number); }
  BOOL HasForeignInstanceDB() override { return foreignDb; }
  BOOL AskTargetFBNumber(WORD& number) override {
    number = askedNumber;
    return askAnswered;
  }
  void SetLinkedPrograms(const std::string& text) override {
    programs.clear();
    std::string item;
    for (char c : text) {
      if (c == ';') {
        programs.push_back(item);
        item.clear();
      } else {
        item += c;
      }
    }
  }
  BOOL GetInterfaceText(std::string& text, DWORD& number) override {
    text = GetBlock()->GetInterfaceSource();
    number = GetBlock()->GetInitVarStat();
    return TRUE;
  }
  int GetSourceForm() override { return sourceForm; }
  void SetProgressPos(int pos) override { progress.push_back(pos); }
  BOOL PollEscapeKey() override { return ++polls == escapeAtPoll ? TRUE : FALSE; }

  bool refuseNumber = false, refuseName = false;
  BOOL foreignDb = FALSE;
  WORD askedNumber = 0;
  BOOL askAnswered = TRUE;
  int sourceForm = 1;
  std::vector<WORD> instanceDb;
  std::vector<int> progress;
  int polls = 0;
  int escapeAtPoll = -1;
};

// A document with its compiler front, active while it lives.
struct CImportFixture {
  CImportFixture() {
    doc.compiler = &front;
    SetActiveModelDoc(&doc);
  }
  ~CImportFixture() { SetActiveModelDoc(nullptr); }
  CImportFixture(const CImportFixture&) = delete;
  CImportFixture& operator=(const CImportFixture&) = delete;

  CBlock* Block() { return doc.GetBlock(); }

  // Writes `text` (the model's form: UTF-8, LF) as a source file and
  // imports it.
  int Import(const std::string& text) { return ImportBytes(SourceTextToFile(text)); }
  int ImportBytes(const std::string& bytes) {
    const std::string path = ::testing::TempDir() + "source_import_" + std::to_string(::getpid()) + ".awl";
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    const int result = Block()->ImportSource(path);
    std::filesystem::remove(path);
    return result;
  }
  std::string Write(int form = kSourceSymbolic) {
    std::ostringstream out;
    EXPECT_TRUE(Block()->WriteSource(out, form));
    return out.str();
  }
  // "number@line:text" of every message, warnings first.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    const CImportMessages& m = const_cast<CImportFixture*>(this)->Block()->GetImportReport();
    uint16_t count = 0;
    const CImportMessageItem* w = m.GetWarnings(count);
    for (uint16_t i = 0; i < count; ++i) out.push_back(Describe(w[i]));
    const CImportMessageItem* e = m.GetErrors(count);
    for (uint16_t i = 0; i < count; ++i) out.push_back(Describe(e[i]));
    return out;
  }
  static std::string Describe(const CImportMessageItem& m) {
    std::string s = std::to_string(m.number) + " kind " + std::to_string(m.kind);
    if (m.value) s += " value " + std::to_string(m.value);
    if (m.line) s += " line " + std::to_string(m.line);
    if (!m.text.empty()) s += " '" + m.text + "'";
    return s;
  }

  CAcceptingFront front;  // outlives the block of the document
  CImportDoc doc;
};

// The head of a block text as the writer makes it for these settings:
// version 4000 with the runtime block, LAD.
inline std::string SourceHead(const std::string& header = "FUNCTION_BLOCK \"Tank\"",
                              const std::string& comment = "") {
  return header + "\n(*$_COM " + comment +
         "*)\n\n"
         "CMPSET\n"
         "         Z9Takro-Version: 4000\n"
         "         WarningLevel: All\n"
         "         FBInterface: Standard\n"
         "         SSBLevel: Array\n"
         "         ASMsgLevel: No\n"
         "         TargetMachine: KX500StdBlock\n"
         "         RuntimeBlock: FC 72\n"
         "         CritAvail: F\n"
         "         SSkipOn: F\n"
         "         AckReq: T\n"
         "         SyncAvail: F\n"
         "         PermILMan: F\n"
         "END_CMPSET\n"
         "\n"
         "(*$_SETTINGS\n"
         "         ProgLang: LAD\n"
         "*)\n"
         "\n";
}

// The smallest chain: S1 (initial), T1, chain end.
inline std::string MinimalBody() {
  return "INITIAL_STEP S1 (*$_NUM 1*):\n"
         "END_STEP\n"
         "\n"
         "TRANSITION T1 (*$_NUM 1*)\n"
         "  FROM S1\n"
         "  TO (*$_END*)\n"
         "END_TRANSITION\n"
         "\n";
}
