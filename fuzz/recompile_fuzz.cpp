// Compiled blocks into the recompiler. The input is a compiled block as the
// project stores it: a flag byte (bit 0 the document shows the online
// block, bit 1 the interface time stamps differ, bit 2 the code and text
// time stamps differ), the 16-bit instance data length, then the stored
// bytes of the code section, the network text section, the binary
// interface, the interface text and the title record, each a 32-bit length
// and its bytes. The seeds are blocks the compiler library wrote for test
// charts.
//
// Whatever the bytes, the recompile ends with one of its results; a result
// other than 0 and 1 leaves the block as it was (its chart stays); a
// rebuilt chart has every node owned by the block and bounded links, and
// the host block is closed again.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "fuzz/fuzz_project.h"
#include "model/block.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "online/recompile.h"

namespace {

using tkfuzz::Require;

constexpr int kStored[] = {BC_SECTION_CODE, BC_SECTION_NETWORK_TEXT, BC_ATTR_INTERFACE, BC_ATTR_INTERFACE_TEXT,
                           BC_ATTR_TITLE_RECORD};
constexpr int kDataLength = 0x120000C;
constexpr int kStamps[] = {0x1200012, 0x1200076, 0x1200014, 0x12000DA};

class Doc final : public CModelDoc {
 public:
  Doc() : block_(this) {}
  CBlock* GetBlock() override { return &block_; }

 private:
  CBlock block_;
};

class Env final : public IRecompileEnv {
 public:
  HAUTOBJ GetBlockObject() override { return block; }
  HAUTOBJ GetContainer() override { return container; }
  HAUTOBJ GetSessionProgram() override { return program; }
  bool IsOnline() override { return online; }
  bool IsReadOnly() override { return false; }
  int GetVersionWord() override { return 3; }
  bool GetSymbolReload() override { return false; }
  void SetRebuiltWithoutSymbols(bool) override {}
  HAUTOBJ GetOfflineInstanceDB(bool) override { return nullptr; }
  char GetMnemonic() override { return 'S'; }
  HAUTTRACE GetTraceBuffer() override { return nullptr; }
  std::string GetHostVersionText() override { return "5.1"; }
  void SetProgressRange(int, int) override {}
  void SetProgressStep(int) override {}
  void StepProgress() override {}
  bool PollEscapeKey() override { return false; }
  void AddStructureChanges(int) override {}
  void AddActionChanges(int) override {}
  void AddRecompiledChanges(int) override {}
  bool HasRecompiledChanges() override { return false; }
  void AddPermanentListChanges(int) override {}
  void AddInterfaceChanges(int) override {}
  int RegisterAlarmMessages() override { return 1; }
  int LoadAlarmTexts(bool, bool) override { return 1; }
  LONG GetMessageClassNumber(HAUTOBJ, const std::string&) override { return -1; }

  HAUTOBJ block = nullptr, container = nullptr, program = nullptr;
  bool online = false;
};

bool Documented(DWORD rc) {
  switch (rc) {
    case kRecoDone:
    case kRecoDoneWithMessages:
    case kRecoOutOfMemory:
    case kRecoTimeStamp:
    case kRecoNotCompiledChart:
    case kRecoOpenBlock:
    case kRecoDamaged:
    case kRecoSession:
    case kRecoShortInterface:
    case kRecoNoChart:
    case kRecoReleaseTooHigh:
      return true;
    default:
      return false;
  }
}

// Every node reachable from the chains is owned by the block; the walk over
// successors and neighbours ends within the block's node count.
void CheckChains(CBlock& block) {
  const size_t owned = block.GetNodeCount();
  std::set<const CNode*> seen;
  for (size_t c = 0; c < block.GetChainCount(); ++c) {
    std::vector<const CNode*> stack{block.GetChain(c)->GetHead()};
    while (!stack.empty()) {
      const CNode* n = stack.back();
      stack.pop_back();
      if (!n || !seen.insert(n).second) continue;
      Require(seen.size() <= owned, "the rebuilt chains reach more nodes than the block owns");
      for (const CNode* next : {n->m_succ, n->m_pred, n->m_right, n->m_left}) stack.push_back(next);
    }
  }
}

}  // namespace

// Campaign inputs are bounded: the largest seed (a block of two chains with
// actions, conditions and permanent operations) whole, and not much more.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tkfuzz::DefaultMaxLen(argc, argv, 40 * 1024);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const tkfuzz::Project& project = tkfuzz::FuzzProject("recompile");
  static HAUTOBJ block = project.NewBlock(AUT_TYPE_FB, "FB1", 1);
  tkfuzz::Input in(data, size);
  const uint8_t flags = in.Byte();
  const uint16_t dataLength = in.Word();
  for (int attr : kStored) {
    uint32_t n = in.Word();
    n |= static_cast<uint32_t>(in.Word()) << 16;
    const std::string_view bytes = in.Bytes(n);
    tkfuzz::Project::SetAttr(block, attr, bytes.data(), bytes.size());
  }
  Require(AUTSetShortAttribute(block, kDataLength, static_cast<short>(dataLength)) == AUT_OK, "store the length");
  unsigned char stamp[6] = {0, 0, 1, 0, 0, 7};
  for (size_t i = 0; i < 4; ++i) {
    stamp[5] = static_cast<unsigned char>(7 + ((i == 1 && (flags & 2)) || (i == 3 && (flags & 4)) ? 1 : 0));
    Require(AUTSetTimestampAttribute(block, kStamps[i], stamp) == AUT_OK, "store a time stamp");
  }

  Doc doc;
  Env env;
  env.block = block;
  env.container = project.blocks;
  env.program = project.program;
  env.online = (flags & 1) != 0;
  CBlock& target = *doc.GetBlock();
  CStep* kept = target.Create<CStep>(&doc, nullptr, nullptr, 1);
  target.AddChain(kept);
  CVK2RecompilerV3 reco(&doc);
  const DWORD rc = reco.Recompile(&target, &env, FALSE);
  Require(Documented(rc), "an undocumented recompile result");
  if (rc == kRecoDone || rc == kRecoDoneWithMessages) {
    CheckChains(target);
  } else {
    Require(target.GetChainCount() == 1 && target.GetChain(0)->GetHead() == kept, "a failed recompile changed the block");
  }
  // The recompile closed the block: it opens again.
  Require(blkcomp_OpenBlock(block, project.session, 0) == BC_OK, "the recompile left the block open");
  blkcomp_CloseBlock(block);
  FreeRecompileMessages();
  return 0;
}
