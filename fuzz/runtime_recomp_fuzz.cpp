// Compiled sequencer data into the runtime recompiler's reader and, when it
// takes them, through the document factory into a node network, which is
// walked in every direction and must go away completely with its table.
//
// The input is read twice: as the data themselves, and as the topology
// tables behind a well-formed trailer whose counts come from its first
// bytes, so that the walk over the tables is reached.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "runtime/block/doc_factory.h"
#include "runtime/block/node_table.h"
#include "runtime/recomp/block_image.h"

namespace {

using namespace qor;
using tk::com::ComPtr;

void Walk(CTqNodeTable& table) {
  table.CollectChainStarts();
  for (LONG s = 1; s <= table.StepCount(); ++s) {
    for (LONG t : table.PredecessorTransitions(s))
      if (!table.TransitionById(t)) std::abort();
    for (LONG t : table.SuccessorTransitions(s))
      if (!table.TransitionById(t)) std::abort();
  }
  for (CNodeBase* start : table.ChainStarts()) {
    ComPtr<ITqNodeNavigator> nav(start->Navigator()), next;
    nav->GetDownmost(&next);
    nav->GetRightmost(&next);
    nav->GetUpmost(&next);
    nav->GetLeftmost(&next);
  }
}

void Check(std::vector<uint8_t> data) {
  recomp::CBlockImage image;
  if (!recomp::ReadBlockImage(std::move(data), image).ok) return;
  recomp::CChartPlan plan;
  if (!recomp::PlanChart(image, plan).ok) return;
  const long before = CNodeBase::LiveCount();
  {
    CTqNodeTable table;
    ComPtr<CTqDocFactory> factory = tk::com::MakeComObject<CTqDocFactory>(&table);
    if (!factory) std::abort();
    if (recomp::BuildChart(factory.Get(), image, plan).ok) Walk(table);
    factory->Detach();
  }
  if (CNodeBase::LiveCount() != before) std::abort();
}

// The input behind a trailer: byte 0 steps, byte 1 transitions, byte 2
// chains, byte 3 the format (new or old trailer); the rest are the tables.
std::vector<uint8_t> WithTrailer(const uint8_t* in, size_t size) {
  const int steps = in[0] % 24, transitions = in[1] % 24, chains = in[2] % 4;
  const bool old = in[3] & 1;
  std::vector<uint8_t> data(static_cast<size_t>(16 * (transitions + 1) + 10 + 32 * steps + 64), 0);
  data.insert(data.end(), in + 4, in + size);
  std::vector<uint8_t> t(40, 0);
  t[7] = in[3] >> 4;
  t[9] = static_cast<uint8_t>(transitions), t[12] = static_cast<uint8_t>(steps),
  t[13] = static_cast<uint8_t>(chains);
  if (old) {
    t[31] = 252, t[33] = 0x06, t[32] = 0x01;
  } else {
    t[25] = 252, t[28] = 0x01, t[29] = 0x06, t[33] = 10;
  }
  t[36] = old ? 34 : 60, t[37] = t[36], t[38] = 'q', t[39] = 'T';
  data.insert(data.end(), t.begin(), t.end());
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check(std::vector<uint8_t>(data, data + size));
  if (size >= 4) Check(WithTrailer(data, size));
  return 0;
}
