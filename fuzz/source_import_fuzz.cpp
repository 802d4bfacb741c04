// A block source file imported into a new block: the parser reads it and the
// block builds itself through the import callbacks (steps, transitions,
// actions, conditions, permanent operations, compile settings, the header's
// number and name). The first byte chooses the document's answers: the
// source form of the editor setting, the condition language, whether the
// block link refuses the number or the name, an instance data block of
// another block, and the poll at which the user presses Escape; the rest is
// the file.
//
// A failed or cancelled import leaves nothing behind: no chain, node or
// permanent operation, and the settings, comment and interface of a new
// block. A successful one holds at most 250 steps and 250 transitions, and
// the text it writes imports into a new block that writes the same text.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "condition/model/include/cond_server_interfaces.h"
#include "front/compiler_front.h"
#include "fuzz/com_module.h"
#include "fuzz/fuzz_support.h"
#include "host/srcparse/srcparse.h"
#include "model/block.h"
#include "model/block_link.h"
#include "model/block_source.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/source_import.h"
#include "model/takro_net.h"
#include "platform/base/not_built.h"

namespace {

using tkfuzz::Require;

// Every step and transition number from 1 to 999 is free.
class CFront : public CCompilerV3 {
 public:
  CFront() : CCompilerV3(ModelLock()) {}
  int32_t DefineStep(int32_t n, const std::string&) override { return n < 1 || n > 999 ? 205 : 0; }
  int32_t UndefineStep(int32_t, const std::string&) override { return 0; }
  int32_t DefineTransition(int32_t n, const std::string&) override { return n < 1 || n > 999 ? 205 : 0; }
  int32_t UndefineTransition(int32_t, const std::string&) override { return 0; }
};

class CLink : public IBlockLink {
 public:
  std::string GetSymbol() override { return symbol; }
  WORD GetNumber() override { return number; }
  int GetFormatVersion() override { return 3; }
  std::string symbol;
  WORD number = 1;
};

class CDoc : public CModelDoc,
             public IDocCompileFront,
             public IDocConditions,
             public IDocNotices,
             public IDocSourceWriter,
             public IDocSourceImport {
 public:
  CDoc() : m_block(this) {
    ServicesToFill().compileFront = this;
    ServicesToFill().conditions = this;
    ServicesToFill().notices = this;
    ServicesToFill().sourceWriter = this;
    ServicesToFill().sourceImport = this;
  }
  CBlock* GetBlock() override { return &m_block; }
  CCompiler* GetCompiler() override { return &front; }
  LONG GetConditionLanguage() override { return language; }
  void ShowMessageBox(const std::string&) override {}

  IBlockLink* GetBlockLink() override { return &link; }
  std::string GetLinkedProgram(int index) override {
    return index < static_cast<int>(programs.size()) ? programs[static_cast<size_t>(index)] : std::string();
  }
  BOOL GetInterfaceText(std::string& text, DWORD& number) override {
    text = m_block.GetInterfaceSource();
    number = m_block.GetInitVarStat();
    return TRUE;
  }
  BOOL UsesExtendedActions() override { return FALSE; }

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
  void SetInstanceDBNumber(WORD) override {}
  BOOL HasForeignInstanceDB() override { return foreignDb; }
  BOOL AskTargetFBNumber(WORD& number) override {
    number = 7;
    return TRUE;
  }
  void SetLinkedPrograms(const std::string& text) override {
    programs.clear();
    std::string item;
    for (char c : text) {
      if (c != ';') {
        item += c;
        continue;
      }
      programs.push_back(item);
      item.clear();
    }
  }
  int GetSourceForm() override { return sourceForm; }
  BOOL PollEscapeKey() override { return ++polls == escapeAtPoll ? TRUE : FALSE; }

  CFront front;  // outlives the block
  CLink link;
  std::vector<std::string> programs;
  LONG language = 2;
  int sourceForm = kSourceSymbolic;
  bool refuseNumber = false, refuseName = false;
  BOOL foreignDb = FALSE;
  int polls = 0;
  int escapeAtPoll = -1;

 private:
  CBlock m_block;
};

// The active document for the length of a scope.
class CActive {
 public:
  explicit CActive(CModelDoc& doc) { SetActiveModelDoc(&doc); }
  ~CActive() { SetActiveModelDoc(nullptr); }
  CActive(const CActive&) = delete;
  CActive& operator=(const CActive&) = delete;
};

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  ::setenv("TK_REGISTRY", (tkfuzz::ScratchDir("source_import") / "registry.db").c_str(), 1);
  // The block makes its parser, and its conditions their condition objects,
  // by class id.
  tkfuzz::ServeClasses(TK_SRCPARSE_MODULE, {CLSID_TqSourceParser});
  tkfuzz::ServeClasses(TK_PELMODEL_MODULE, {condserver::CLSID_Condition, condserver::CLSID_CheckStrings});
}

int Import(CDoc& doc, const std::string& bytes) {
  const std::filesystem::path path = tkfuzz::ScratchDir("source_import") / "block.awl";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) tkfuzz::Fail("write the source file");
  }
  CActive active(doc);
  return doc.GetBlock()->ImportSource(path.string());
}

// The symbolic text of the block; empty when the writer refuses.
std::string Written(CDoc& doc) {
  CActive active(doc);
  std::ostringstream out;
  try {
    if (!doc.GetBlock()->WriteSource(out, kSourceSymbolic)) return {};
  } catch (const CNotBuiltError&) {
    return {};
  }
  return out.str();
}

void RequireNothingLeft(CDoc& doc, const char* what) {
  const CBlock& block = *doc.GetBlock();
  Require(block.GetChainCount() == 0 && block.GetNodeCount() == 0, what);
  Require(block.GetPermanentCount(TRUE) == 0 && block.GetPermanentCount(FALSE) == 0, what);
  Require(block.GetSettings() == DefaultCompilerSettings(), what);
  Require(block.GetComment().empty() && block.GetInterfaceSource().empty(), what);
}

// Steps and transitions of the block's chains.
void Count(CBlock& block, int& steps, int& transitions) {
  std::set<CNode*> seen;
  for (size_t i = 0; i < block.GetChainCount(); ++i) {
    CTakroNet* chain = block.GetChain(i);
    if (!chain) continue;
    chain->WalkBegin(chain->GetHead());
    for (CNode* n = chain->WalkNext(); n; n = chain->WalkNext()) {
      Require(seen.size() <= block.GetNodeCount(), "a chain walk ends");
      if (!seen.insert(n).second) continue;
      steps += n->GetType() == kTypeStep;
      transitions += n->GetType() == kTypeTransition;
    }
  }
}

}  // namespace

// Campaigns work on texts of a few steps; the seeds of the step limits are
// longer and run in the replay.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tkfuzz::DefaultMaxLen(argc, argv, 4096);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Setup();
  tkfuzz::Input in(data, size);
  const std::uint8_t choice = in.Byte();
  const std::string bytes(in.Rest());

  CDoc doc;
  doc.sourceForm = choice & 1 ? kSourceProgram : kSourceSymbolic;
  doc.language = choice & 2 ? 1 : 2;
  doc.refuseNumber = (choice & 0x0C) == 0x04;
  doc.refuseName = (choice & 0x0C) == 0x08;
  doc.foreignDb = (choice & 0x0C) == 0x0C ? TRUE : FALSE;
  doc.escapeAtPoll = choice >> 4 ? static_cast<int>(choice >> 4) * 3 : -1;

  int result = 0;
  try {
    result = Import(doc, bytes);
  } catch (const CImportCancelled&) {
    RequireNothingLeft(doc, "a cancelled import leaves nothing behind");
    return 0;
  } catch (const CNotBuiltError&) {
    return 0;
  }
  Require(result >= -1 && result <= 1, "an import answers 1, 0 or -1");
  if (result < 0) {
    RequireNothingLeft(doc, "a failed import leaves nothing behind");
    return 0;
  }
  int steps = 0, transitions = 0;
  Count(*doc.GetBlock(), steps, transitions);
  Require(steps <= 250 && transitions <= 250, "a block holds at most 250 steps and 250 transitions");

  // Saved and opened again, the block is the same. (An empty source makes
  // the new block's default chain, whose names the front has not checked.)
  if (result == 0) return 0;
  const std::string text = Written(doc);
  if (text.empty()) return 0;
  CDoc again;
  again.language = doc.language;
  int second = 0;
  try {
    second = Import(again, SourceTextToFile(text));
  } catch (const CNotBuiltError&) {
    return 0;
  }
  Require(second == 1, "a written block imports");
  Require(Written(again) == text, "a written block imports into the same block");
  return 0;
}
