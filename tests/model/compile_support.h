// A compile session's environment on the compiler fixture's project and a
// fixture whose chains close with a chain end, for the tests of the compile
// session and the compile message list.
#pragma once

#include <cstring>
#include <string>

#include "front/compile_session.h"
#include "model/node.h"
#include "tests/model/compiler_fixture.h"

namespace compile_support {

// The document's side of a session on the fixture's project.
class CSessionEnv : public ICompileSessionEnv {
 public:
  bool HasBlockLink() override { return hasLink; }
  HAUTOBJ GetProgramObject() override { return record.program; }
  HAUTOBJ GetContainer() override { return record.container; }
  HAUTOBJ GetBlockObject() override { return record.block; }
  HAUTOBJ GetInstanceDB(bool) override { return nullptr; }
  int32_t GetFBNumber() override { return 1; }
  void* GetInterfaceObject() override { return nullptr; }
  void* GetMainWindow() override { return nullptr; }
  const CCompilerSettings* GetSettings() override { return hasSettings ? &settings : nullptr; }
  const CCompilerSettings* GetApplicationSettings() override { return &app; }
  char GetMnemonic() override { return mnemonic; }
  std::string GetLinkList() override { return {}; }
  uint32_t GetInputPresenceMask() override { return 0; }
  uint32_t GetOutputPresenceMask() override { return 0; }
  uint32_t GetSwitchDefaults() override { return 0; }
  bool IsReadOnlyOrOnline() override { return false; }
  bool IsFromSource() override { return false; }
  bool IsUnsaved() override { return false; }
  bool IsNewBlock() override { return false; }
  bool IsNewDocument() override { return false; }
  uint8_t GetLinkFlag() override { return 0; }
  bool GetRenewFlag() override { return false; }
  std::string GetParentPath() override { return {}; }
  std::string GetBlockComment() override { return comment; }
  int32_t GetChangeBits() override { return 4; }
  bool DiagnosticStructures() override { return false; }
  bool IsSecondProductMode() override { return false; }

  gc_open_record record{};
  CCompilerSettings settings, app;
  bool hasLink = true, hasSettings = true;
  char mnemonic = 'S';
  std::string comment;
};

inline std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

class CompileSessionTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    env.record = Record();
    // The block is attached to one instance at a time: the session opens its own.
    doc.compiler = nullptr;
    compiler.reset();
  }
  // S<n> -> T<n> -> chain end: the model's default chain closed by a chain end.
  CTakroNet* DefaultChain() {
    CTakroNet* chain = doc.GetBlock()->NewChain();
    CNode* last = chain->GetHead();
    while (last->m_succ) last = last->m_succ;
    if (last->GetType() != kTypeChainEnd) {
      CNode* end = doc.GetBlock()->Create<CPitTransition>(&doc, last);
      last->m_succ = end;
    }
    return chain;
  }

  // The system functions a generating compile makes sure of; the plain
  // target machine needs no runtime function.
  void PrepareGenerate() {
    for (int n : {64, 52, 17, 18}) {
      HAUTOBJ f = AUTCreateWithName(1138951, env.record.container, ("SFC" + std::to_string(n)).c_str(), 0);
      AUTSetStringAttribute(f, AUT_ATTR_NUMBER_TEXT, NumberText(n).c_str());
      AUTSetShortAttribute(f, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(n));
    }
    env.settings.targetMachine = 233;
  }

  static std::string Kinds(const gc_chart_node* head, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += (i ? " " : "") + std::to_string(head[i].kind);
    return s;
  }

  CSessionEnv env;
};

}  // namespace compile_support
