// What a controller sends to the online status display: the input is read
// both as an instance data block (its trailer decoded, the offsets of its
// areas computed, its step and transition records taken) and as the answer
// of a status job (walked item by item and evaluated by the sequencer's
// unit items and the operand value texts).
//
// Whatever the bytes, no reader looks beyond them: a record handed out lies
// inside the data, every answer item's data lies inside the answer, and the
// walk never yields more items than fit.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "online/inst_db.h"
#include "online/status_items.h"
#include "online/tq_cpu.h"

namespace {

using tkfuzz::Require;

class Doc final : public ITqCpuDocument {
 public:
  CBlock* GetBlock() override { return nullptr; }
  CCompiler* GetCompiler() override { return nullptr; }
  std::string GetOnlinePath() override { return {}; }
  WORD GetInstanceDBNumber() override { return 1; }
  BOOL CheckOnlineBlock() override { return TRUE; }
  HAUTOBJ GetOnlineInstanceDB() override { return nullptr; }
  void CollectViewStatusRequests(CStatusParamBlock&) override {}
  void ReportError(LONG, UINT) override {}
  void ReportHostError(DWORD, UINT) override {}
  void RefreshOnlineObjects(const std::vector<CLObject*>&) override {}
};

bool Inside(const BYTE* p, size_t n, const std::vector<BYTE>& data) {
  return p >= data.data() && p + n <= data.data() + data.size();
}

void AsInstanceData(const std::vector<BYTE>& data) {
  CInstDB idb(nullptr);
  if (idb.Decode(data.data(), data.size()) != 0) return;
  idb.ComputeOffsets();
  for (int i = 0; i < 30; ++i) (void)idb.ModeMask(i);
  CIDBContent content(idb, nullptr);
  content.Assign(data);
  const CTrailer& t = idb.Trailer();
  const int record = t.reduced ? 8 : 32, transition = t.reduced ? 2 : 16;
  for (int i = -1; i <= t.sCnt + 2; ++i)
    if (const BYTE* p = content.GetStepRecord(i))
      Require(Inside(p, record, content.Data()), "step record outside");
  for (int i = -1; i <= t.tCnt + 2; ++i)
    if (const BYTE* p = content.GetTransitionRecord(i))
      Require(Inside(p, transition, content.Data()), "transition record outside");
  for (int offset : {idb.Sax(), idb.Serrx(), idb.Mop(), idb.Ticks(), idb.SqFlags(), idb.SDisplay()})
    (void)content.ReadBitWord(static_cast<size_t>(offset < 0 ? 0 : offset));
}

void AsAnswer(const std::vector<BYTE>& data) {
  Doc doc;
  CTqcpu cpu(doc);
  CAnswerWalk walk(data.data(), data.size());
  CAnswerWalk before(data.data(), data.size());
  std::vector<std::unique_ptr<CUnitStatusItem>> units;
  for (int kind : {kUnitActiveSteps, kUnitFaultySteps, kUnitValidTransitions, kUnitSwitchingTransitions,
                   kUnitTicks, kUnitMode, kUnitFlags, kUnitDisplay})
    units.push_back(std::make_unique<CUnitStatusItem>(kind));
  size_t n = 0;
  CAnswerItem item;
  while (walk.Next(item)) {
    Require(++n <= data.size() / 4, "more items than fit");
    Require(item.length == 0 || Inside(item.data, item.length, data), "answer item outside");
    CAnswerItem old;
    if (!before.Next(old)) old = CAnswerItem{};
    for (auto& u : units) u->Evaluate(item, old, cpu);
    for (int type : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) {
      COperandRead read;
      read.typeCode = type;
      read.timer = type == 12;
      Require(!COpValueItem::ValueText(read, item).empty(), "empty value text");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<BYTE> bytes(data, data + size);
  AsInstanceData(bytes);
  AsAnswer(bytes);
  return 0;
}
