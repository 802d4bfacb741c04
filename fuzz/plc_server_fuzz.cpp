// What clients send to the running controller: an odd first byte hands the
// rest to the controller as the raw byte stream of one client after
// another (cut into pieces, cycles run between them); otherwise the bytes
// pick a sequence of requests that fit their operations (status jobs,
// modify and read jobs, operating state, downloads), which reach far more
// of the controller than raw bytes do.
//
// Whatever comes: each complete request gets exactly one answer frame no
// longer than a frame may be, a request that fits its operation is never
// refused as a bad one, and a modify job that is refused changes nothing
// in the controller.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/blkcomp/stl/stl.h"
#include "host/cpu/cpu.h"
#include "host/cpu/online_protocol.h"
#include "host/cpu/plc_server.h"

namespace {

namespace proto = tk::cpu::online;
namespace bc = tk::blkcomp;
using tkfuzz::Input;
using tkfuzz::Require;

constexpr uint16_t kDb = 1;

std::unique_ptr<tk::cpu::Cpu> NewController() {
  auto cpu = std::make_unique<tk::cpu::Cpu>();
  std::vector<uint8_t> bytes(64);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  cpu->LoadDataBlock(kDb, bytes);
  cpu->Start();
  return cpu;
}

// The answer frames in `out` from `from` on: how many, each checked.
size_t CheckFrames(const std::vector<uint8_t>& out, size_t from) {
  size_t frames = 0;
  while (from < out.size()) {
    Require(out.size() - from >= 5, "a cut answer frame");
    proto::Reader head(out.data() + from, 4);
    const uint64_t len = head.Get(4);
    Require(len >= 1 && len <= proto::kMaxFrame, "an answer frame of a wrong length");
    Require(out.size() - from >= 4 + len, "an answer frame longer than what was sent");
    Require(out[from + 4] <= proto::kErrBusy, "an unknown result");
    from += 4 + static_cast<size_t>(len);
    ++frames;
  }
  return frames;
}

// The controller's memory a modify job may touch.
std::vector<uint8_t> Memory(tk::cpu::Cpu& cpu) {
  std::vector<uint8_t> m;
  for (uint8_t area : {bc::kAreaInput, bc::kAreaOutput, bc::kAreaMemory})
    for (uint32_t b = 0; b < 160; ++b)
      m.push_back(static_cast<uint8_t>(cpu.Read(area, b, bc::kSizeByte).value_or(0)));
  if (const std::vector<uint8_t>* db = cpu.DataBlock(kDb)) m.insert(m.end(), db->begin(), db->end());
  return m;
}

void PutAddress(std::vector<uint8_t>& q, Input& in) {
  static const uint8_t kAreas[] = {bc::kAreaInput, bc::kAreaOutput, bc::kAreaMemory, bc::kAreaData, 0, 0x7F};
  q.push_back(kAreas[in.Byte() % sizeof kAreas]);
  const uint8_t wide = in.Byte();
  proto::Put(q, wide & 0x80 ? 0xFFFFFF00u | wide : in.Byte() % 170, 4);
  q.push_back(static_cast<uint8_t>(bc::kSizeBit + in.Byte() % 4));
  proto::Put(q, in.Byte() % 4 ? kDb : in.Byte(), 2);
  q.push_back(in.Byte() % 8);
}

// One request that fits its operation.
std::vector<uint8_t> Request(Input& in, uint8_t& op) {
  static const uint8_t kOps[] = {proto::kOpHello,       proto::kOpReadDataBlock, proto::kOpStatus,
                                 proto::kOpRead,        proto::kOpWrite,         proto::kOpModify,
                                 proto::kOpReadList,    proto::kOpSetState,      proto::kOpGetState,
                                 proto::kOpDiagnostics, proto::kOpDownload};
  op = kOps[in.Byte() % sizeof kOps];
  std::vector<uint8_t> q{op};
  switch (op) {
    case proto::kOpReadDataBlock:
      proto::Put(q, in.Byte() % 3, 2);
      break;
    case proto::kOpStatus: {
      const uint8_t n = in.Byte() % 8;
      q.push_back(n);
      for (uint8_t i = 0; i < n; ++i) {
        static const uint8_t kCodes[] = {0x71, 0x72, 0x73, 0x11, 0x21, 0x01, 0x52, 0x62, 0x75};
        q.push_back(kCodes[in.Byte() % sizeof kCodes]);
        q.push_back(in.Byte());
        proto::Put(q, in.Byte() % 3, 2);
        proto::Put(q, in.Byte(), 2);
      }
      break;
    }
    case proto::kOpRead:
      PutAddress(q, in);
      break;
    case proto::kOpWrite:
      PutAddress(q, in);
      proto::Put(q, in.Word(), 4);
      break;
    case proto::kOpModify:
    case proto::kOpReadList: {
      const size_t n = 1 + in.Byte() % 6;
      proto::Put(q, n, 2);
      for (size_t i = 0; i < n; ++i) {
        PutAddress(q, in);
        if (op == proto::kOpModify) proto::Put(q, in.Word(), 4);
      }
      break;
    }
    case proto::kOpSetState:
      q.push_back(in.Byte() & 1);
      break;
    default:
      break;
  }
  return q;
}

void Frame(std::vector<uint8_t>& stream, const std::vector<uint8_t>& request) {
  proto::Put(stream, request.size(), 4);
  stream.insert(stream.end(), request.begin(), request.end());
}

void RawClients(Input& in, tk::cpu::Controller& controller) {
  std::vector<uint8_t> from, out;
  while (!in.Empty()) {
    const std::string_view piece = in.Bytes(1 + in.Byte() % 64);
    from.insert(from.end(), piece.begin(), piece.end());
    const size_t before = out.size();
    const bool goesOn = controller.Serve(from, out, 1 + in.Byte() % 8);
    CheckFrames(out, before);
    if (!goesOn) from.clear();  // the connection ends; a new client comes
    if (out.size() > 4 * proto::kMaxFrame) out.clear();
    controller.Cycle();
  }
}

void Jobs(Input& in, tk::cpu::Controller& controller) {
  std::vector<uint8_t> stream, out;
  while (!in.Empty()) {
    uint8_t op = 0;
    const std::vector<uint8_t> request = Request(in, op);
    Frame(stream, request);
    const std::vector<uint8_t> memory =
        op == proto::kOpModify ? Memory(controller.cpu()) : std::vector<uint8_t>();
    const size_t before = out.size();
    Require(controller.Serve(stream, out, 1), "a request that fits was refused as a bad one");
    Require(stream.empty(), "a request was left unanswered");
    Require(CheckFrames(out, before) == 1, "not one answer to one request");
    if (op == proto::kOpModify && out[before + 4] != proto::kOk)
      Require(Memory(controller.cpu()) == memory, "a refused modify job changed the controller");
    out.clear();
    if (in.Byte() & 1) controller.Cycle();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Input in(data + 1, size - 1);
  std::unique_ptr<tk::cpu::Cpu> first = NewController();
  tk::cpu::ServerOptions options;
  // A download loads a new controller, or is refused.
  bool refuse = false;
  options.download = [&refuse](std::string& problem) -> std::unique_ptr<tk::cpu::Cpu> {
    refuse = !refuse;
    if (refuse) {
      problem = "refused";
      return nullptr;
    }
    return NewController();
  };
  tk::cpu::Controller controller(*first, options);
  if (data[0] & 1)
    RawClients(in, controller);
  else
    Jobs(in, controller);
  return 0;
}
