// What a controller answers to the runtime monitor: a block read from the
// controller (its trailer made from the first input bytes, so that the
// request is reached) and a row of block-status answers, each evaluated
// against the one before into the steps and transitions of a runtime block.
//
// Whatever the bytes, the request stays inside its PDU, no entry is read
// beyond the answer, and the block's states are only set through its nodes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/com/object.h"
#include "runtime/block/block.h"
#include "runtime/online/tq_cpu.h"

namespace {

using tk::com::ComPtr;
namespace qo = qor::online;

// Opens the block on a chart of the given size: steps and transitions, no links.
class CSizedChart final : public tk::com::ComObject<ITqRecompiler> {
 public:
  CSizedChart(LONG steps, LONG transitions) : m_steps(steps), m_transitions(transitions) {}
  HRESULT OpenTakroBlock(ITqDocFactory* f, LONG, LONG, LONG, LONG, LONG, LONG) override {
    LONG last = 0;
    if (m_steps) f->CreateSteps(m_steps, &last);
    if (m_transitions) f->CreateTransitions(m_transitions, &last);
    return S_OK;
  }
  HRESULT OpenTakroBlockPath(ITqDocFactory*, LONG*, LONG*, LONG*, LONG*, LONG*, LONG*, BSTR) override {
    return E_NOTIMPL;
  }

 private:
  LONG m_steps, m_transitions;
};

class COwner final : public qo::ICpuOwner {
 public:
  ITqBlock* Client() override { return block.Get(); }
  qo::CMonitorState& State() override { return state; }
  void SetPositionNumber(LONG) override {}
  void QueueIdle(qo::CAsyncSRV*) override {}
  ComPtr<ITqBlock> block;
  qo::CMonitorState state;
};

void Require(bool ok) {
  if (!ok) std::abort();
}

void CheckRequest(qo::CTqcpu& cpu) {
  const qo::CStatusRequest* q = cpu.Request();
  if (!q) return;
  Require(q->params.size() <= q->paramCapacity);
  Require(q->answerLength <= q->answerCapacity);
  Require(q->params[25] == q->ItemCount() && q->params.size() == 26 + 6 * q->ItemCount());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
  if (size < 8) return 0;
  const int steps = in[0] % 40, transitions = in[1] % 40;
  std::vector<uint8_t> data(4096, 0);
  uint8_t* t = data.data() + data.size() - 40;
  t[6] = in[2] % 48, t[7] = in[3] % 48, t[9] = static_cast<uint8_t>(transitions),
  t[12] = static_cast<uint8_t>(steps);
  t[36] = (in[4] & 1) ? 60 : 29;
  if (t[36] >= 50) {
    t[25] = 252;
    t[28] = 1, t[29] = (in[4] & 2) ? 0x0A : 0x06;
    t[33] = in[4] >> 2;
  } else {
    t[30] = 0, t[31] = 250 + (in[4] >> 6), t[32] = 1, t[33] = 6;
  }
  t[38] = 'q', t[39] = 'T';
  COwner owner;
  ComPtr<qor::CTqBlock> block = tk::com::MakeComObject<qor::CTqBlock>();
  ComPtr<CSizedChart> chart = tk::com::MakeComObject<CSizedChart>(steps, transitions);
  block->OpenBlock(chart.Get());
  owner.block = block.Get();
  {
    qo::CTqcpu cpu(owner);
    if (cpu.TakeBlock(data, 900, static_cast<uint16_t>(52 + 4 * in[5])) != 0) return 0;
    for (int i = 0; i < in[6] % 8; ++i) cpu.FaultSteps().push_back(i + 1);
    if (cpu.BuildRequest() != 0) return 0;
    CheckRequest(cpu);
    cpu.firstAnswer = in[7] & 1;
    cpu.forceFull = in[7] & 2;
    // The rest: answers, each behind its 2-byte length.
    for (size_t at = 8; at + 2 <= size;) {
      const size_t n = std::min<size_t>(static_cast<size_t>(in[at] << 8 | in[at + 1]), size - at - 2);
      cpu.TakeAnswer(in + at + 2, n);
      cpu.EvaluateAnswer(cpu.Request()->jobKey);
      at += 2 + n;
      if (cpu.rebuildRequested) {
        cpu.rebuildRequested = false;
        Require(cpu.BuildRequest() == 0);
        CheckRequest(cpu);
      }
    }
  }
  block->OpenBlock(chart.Get());
  return 0;
}
