// Recompile tests: a document's side of the recompiler on the compiler
// fixture's project, and a fixture that compiles the model's chart into the
// project's block through the compiler front, so that a test recompiles
// what the editor compiled.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/block_link.h"
#include "model/model_doc.h"
#include "model/net_iterator.h"
#include "model/takro_net.h"
#include "model/step.h"
#include "model/transition.h"
#include "online/compile_records.h"
#include "online/recompile.h"
#include "tests/model/compile_support.h"
#include "tests/model/fixture.h"

namespace recompile_support {

// The document, block link and application as the recompiler asks them.
class CRecompileEnvDouble : public IRecompileEnv {
 public:
  HAUTOBJ GetBlockObject() override { return block; }
  HAUTOBJ GetContainer() override { return container; }
  HAUTOBJ GetSessionProgram() override { return program; }
  bool IsOnline() override { return online; }
  bool IsReadOnly() override { return readOnly; }
  int GetVersionWord() override { return versionWord; }
  bool GetSymbolReload() override { return false; }
  void SetRebuiltWithoutSymbols(bool flag) override { rebuiltWithoutSymbols = flag; }
  HAUTOBJ GetOfflineInstanceDB(bool) override { return nullptr; }
  char GetMnemonic() override { return mnemonic; }
  HAUTTRACE GetTraceBuffer() override { return nullptr; }
  std::string GetHostVersionText() override { return "5.1"; }
  void SetProgressRange(int low, int high) override { progress.push_back("range " + std::to_string(low) + " " + std::to_string(high)); }
  void SetProgressStep(int step) override { progress.push_back("step " + std::to_string(step)); }
  void StepProgress() override {
    ++steps;
    progress.push_back("+");
  }
  // The key is down at the poll with the number cancelAt (1-based).
  bool PollEscapeKey() override { return ++polls == cancelAt; }
  void AddStructureChanges(int n) override { structureChanges += n; }
  void AddActionChanges(int n) override { actionChanges += n; }
  void AddRecompiledChanges(int n) override { recompiledChanges += n; }
  bool HasRecompiledChanges() override { return recompiledChanges != 0; }
  void AddPermanentListChanges(int n) override { permanentChanges += n; }
  void AddInterfaceChanges(int n) override { interfaceChanges += n; }
  int RegisterAlarmMessages() override { return alarmsRegistered; }
  int LoadAlarmTexts(bool, bool) override { return alarmTextsLoaded; }
  LONG GetMessageClassNumber(HAUTOBJ, const std::string&) override { return -1; }

  HAUTOBJ block = nullptr, container = nullptr, program = nullptr;
  bool online = false, readOnly = false, rebuiltWithoutSymbols = false;
  int versionWord = 3;
  char mnemonic = 'S';
  std::vector<std::string> progress;
  int steps = 0, polls = 0, cancelAt = -1;
  int structureChanges = 0, actionChanges = 0, recompiledChanges = 0, permanentChanges = 0, interfaceChanges = 0;
  int alarmsRegistered = 1, alarmTextsLoaded = 1;
};

// A document whose block can be written as block source text, and that text.
class CSourceLink : public IBlockLink {
 public:
  std::string GetSymbol() override { return {}; }
  WORD GetNumber() override { return 1; }
  int GetFormatVersion() override { return 3; }
};
class CRoundTripDoc : public CCompilerDoc, public IDocSourceWriter {
 public:
  CRoundTripDoc() { ServicesToFill().sourceWriter = this; }
  // The services go before the block of the base document does.
  ~CRoundTripDoc() override { ServicesToFill().sourceWriter = nullptr; }
  IBlockLink* GetBlockLink() override { return &link; }
  std::string GetLinkedProgram(int) override { return {}; }
  BOOL GetInterfaceText(std::string& text, DWORD& number) override {
    text.clear();
    number = 0;
    return TRUE;
  }
  BOOL UsesExtendedActions() override { return FALSE; }
  CSourceLink link;
};

inline std::string SourceOf(CBlock& block) {
  std::ostringstream out;
  EXPECT_TRUE(block.WriteSource(out, 0));
  return out.str();
}

class RecompileTest : public compile_support::CompileSessionTest {
 public:
  void SetUp() override {
    CompileSessionTest::SetUp();
    renv.block = env.record.block;
    renv.container = env.record.container;
    renv.program = env.record.program;
    env.settings.targetMachine = 233;
  }

  // Compiles the document's chart through the front: names every step and
  // transition to it first. The front's result (0 or 1 when generated).
  int32_t CompileChart() { return CompileChart(*doc.GetBlock()); }
  int32_t CompileChart(CBlock& block) {
    PrepareGenerate();
    CCompilerV3 front(ModelLock(), env);
    EXPECT_TRUE(front.HasSession());
    CBlock* b = &block;
    for (size_t i = 0; i < b->GetChainCount(); ++i) {
      size_t guard = 0;
      ForEachNode(b->GetChain(i)->GetHead(), [&](CNode* n) {
        if (n->IsStep()) front.DefineStep(n->GetNumber(), n->GetName());
        if (n->IsTransition()) front.DefineTransition(n->GetNumber(), n->GetName());
        return ++guard < 10000;
      });
    }
    CModelRecordSource source(*b);
    int32_t rc = front.Generate(source);
    errors = front.GetErrors();
    for (const auto& e : front.GetErrorCopy()) errorNumbers.push_back(e.message.number);
    return rc;
  }

  // Every node reachable from the head through successors and right
  // neighbours, once each, in a depth-first order.
  static void ForEachNode(CNode* head, const std::function<bool(CNode*)>& f) {
    std::vector<CNode*> stack{head}, seen;
    while (!stack.empty()) {
      CNode* n = stack.back();
      stack.pop_back();
      if (!n || std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
      seen.push_back(n);
      if (!f(n)) return;
      stack.push_back(n->m_right);
      stack.push_back(n->m_succ);
    }
  }

  // Changes the compiled block in the project: `change` works on the open
  // block, which is stored afterwards.
  void EditBlock(const std::function<void(HAUTOBJ)>& change) {
    HBCSESSION session = nullptr;
    ASSERT_EQ(BC_OK, blkcomp_OpenSession(&session, renv.program));
    ASSERT_EQ(BC_OK, blkcomp_OpenBlock(renv.block, session, 0));
    change(renv.block);
    EXPECT_EQ(BC_OK, blkcomp_StoreBlock(renv.block, 2));
    blkcomp_CloseBlock(renv.block);
    blkcomp_CloseSession(session);
  }
  static std::string ReadAttribute(HAUTOBJ block, int attr) {
    uint32_t size = 0;
    EXPECT_EQ(BC_OK, blkcomp_GetAttrSize(block, attr, &size));
    std::string text(size, '\0');
    EXPECT_EQ(BC_OK, blkcomp_ReadAttr(block, attr, &size, text.data()));
    text.resize(size);
    return text;
  }
  static void WriteAttribute(HAUTOBJ block, int attr, const std::string& bytes) {
    EXPECT_EQ(BC_OK, blkcomp_ResetAttr(block, attr, 1, 0));
    EXPECT_EQ(BC_OK, blkcomp_WriteAttr(block, attr, static_cast<uint32_t>(bytes.size()), bytes.data(), 0));
  }
  // Replaces the first occurrence of `from` in the interface text.
  void EditInterfaceText(const std::string& from, const std::string& to) {
    EditBlock([&](HAUTOBJ b) {
      std::string text = ReadAttribute(b, BC_ATTR_INTERFACE_TEXT);
      const size_t at = text.find(from);
      ASSERT_NE(std::string::npos, at) << from;
      text.replace(at, from.size(), to);
      WriteAttribute(b, BC_ATTR_INTERFACE_TEXT, text);
    });
  }

  // The chain in walk order: S<n>, T<n>, SB, SE, AB, AE, J, D, END.
  static std::string Describe(CTakroNet* chain);

  CRecompileEnvDouble renv;
  int32_t errors = 0;
  std::vector<int32_t> errorNumbers;
};

// The model fixture's chain description.
struct ModelWalk : ModelTest {
  using ModelTest::Describe;
  using ModelTest::Walk;
};
inline std::string RecompileTest::Describe(CTakroNet* chain) {
  return chain ? ModelWalk::Describe(ModelWalk::Walk(chain)) : std::string();
}

}  // namespace recompile_support
