// The online protocol between the controller simulator and its clients
// (the editor's online test, ovrin): length-framed requests and answers
// over a Unix stream socket.
//
// A frame is a 32-bit big-endian length followed by that many bytes. A
// request's first byte is the operation; an answer's first byte is the
// result (kOk or a kErr... code), the operation's data follow. Frames are
// bounded by kMaxFrame; a frame that is longer, shorter than its operation
// needs, or names an unknown operation ends the connection.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tk::cpu::online {

inline constexpr uint32_t kMaxFrame = 64 * 1024;

// The socket of a project's controller in the user's private runtime
// folder, named after the project file, so that each project has its own.
inline std::string ProjectSocketPath(const std::string& project_file) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(project_file, ec);
  if (ec) p = project_file;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string base = runtime && *runtime ? std::string(runtime) + "/tkeditor"
                                         : "/tmp/tkeditor-" + std::to_string(::geteuid());
  const size_t hash = std::hash<std::string>{}(p.string());
  char name[40];
  std::snprintf(name, sizeof name, "/plc-%016zx.sock", hash);
  return base + name;
}
// The largest status job the controller takes: the PDU size it reports.
inline constexpr uint16_t kPduSize = 480;

enum Op : uint8_t {
  kOpHello = 1,          // -> PDU size (16), state (8)
  kOpReadDataBlock = 2,  // DB number (16) -> the block's bytes
  kOpStatus = 3,         // count (8), count x 6-byte request items -> the status answer
  kOpRead = 4,           // area (8), byte (32), size (8), DB (16), bit (8) -> value (32)
  kOpWrite = 5,          // area (8), byte (32), size (8), DB (16), bit (8), value (32)
  kOpSetState = 6,       // 0 stop, 1 run
  kOpGetState = 7,       // -> state (8), cycles (64), fault text
  kOpDiagnostics = 8,    // -> count (16), then per entry: event (16), text length (16), text
  kOpDownload = 9,       // loads the project's online folder again (the controller stops first)
  kOpShutdown = 10,      // ends the simulator process
  // A job's operands as one request: count (16), then per operand the
  // address as kOpRead has it and the value (32). The controller writes
  // them all between two cycles, or none when one address is refused.
  kOpModify = 11,        // -> on kErrAddress: the index (16) of the first refused operand
  kOpReadList = 12,      // count (16), count x address -> per operand: status (8), value (32)
  // The controller's force list (input bits that keep their value whatever
  // the process gives): byte (32), bit (8), action (8: 0 or 1 forces that
  // value, 2 releases the bit).
  kOpForce = 13,
  kOpForceState = 14,  // -> forced bits (32)
};

enum Result : uint8_t {
  kOk = 0,
  kErrBadRequest = 1,  // the request does not fit its operation
  kErrNoBlock = 2,     // no such data block
  kErrAddress = 3,     // address outside its area
  kErrState = 4,       // not possible in this operating state
  kErrDownload = 5,    // the download failed; the text follows
  kErrBusy = 6,        // the controller serves its most clients; the connection ends
};

// Bytes of one operand address in kOpRead, kOpModify and kOpReadList.
inline constexpr size_t kAddressBytes = 9;
// Operands of one modify or read-list request at most.
inline constexpr size_t kMaxOperands = 1024;

// Big-endian numbers into and out of byte strings.
inline void Put(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads a request's or answer's fields in order; every read is checked
// against the bytes received, a short frame makes ok() false.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit Reader(const std::vector<uint8_t>& v) : Reader(v.data(), v.size()) {}
  uint64_t Get(int bytes) {
    if (!ok_ || size_ - at_ < static_cast<size_t>(bytes)) {
      ok_ = false;
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | data_[at_++];
    return v;
  }
  const uint8_t* Take(size_t n) {
    if (!ok_ || size_ - at_ < n) {
      ok_ = false;
      return nullptr;
    }
    const uint8_t* p = data_ + at_;
    at_ += n;
    return p;
  }
  size_t left() const { return size_ - at_; }
  bool ok() const { return ok_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  bool ok_ = true;
};

// Request item of a status job: area and size code, count, DB, start.
inline constexpr size_t kItemBytes = 6;
// Answer of a status request: a 10-byte head (byte 9 the item count), then
// per item: return code (0xFF data present, 0x0A no such address),
// transport size (4 bytes), data length in bytes (16), data, a filler byte
// after an odd length.
inline constexpr size_t kAnswerHead = 10;
inline constexpr uint8_t kItemOk = 0xFF, kItemBadAddress = 0x0A, kTransportBytes = 4;

// Bytes one request item reads: the low nibble of the code gives the
// element size; nothing for an unknown size.
inline std::optional<uint32_t> ItemDataBytes(uint8_t code, uint8_t count) {
  switch (code & 0x0F) {
    case 1:
      return count;
    case 2:
    case 4:
      return 2u * count;
    case 3:
      return 4u * count;
    default:
      return std::nullopt;
  }
}

}  // namespace tk::cpu::online
