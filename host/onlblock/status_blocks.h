// The blocks of the block-status jobs and the walk over their answers. A
// job's request is a 26-byte head and 6-byte items (area and size code,
// element count, DB number, start); the activation (service 14) and
// deletion (service 15) blocks name jobs by number; an answer is a 10-byte
// head (byte 9 its item count), then per item a return code, a transport
// size, a 16-bit length, the data and a pad byte after an odd length. All
// numbers are big-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tk::onl {

inline constexpr size_t kStatusRequestHead = 26;
inline constexpr size_t kStatusItemBytes = 6;
inline constexpr size_t kStatusAnswerHead = 10;

// A request item: area and size code, element count, DB number, start.
using StatusItemAddress = std::array<uint8_t, kStatusItemBytes>;
inline StatusItemAddress StatusItemAt(uint8_t code, uint8_t count, uint16_t db, uint16_t start) {
  return {code,
          count,
          static_cast<uint8_t>(db >> 8),
          static_cast<uint8_t>(db),
          static_cast<uint8_t>(start >> 8),
          static_cast<uint8_t>(start)};
}

// What a PDU size leaves for one job: the request block's bytes, its
// items, and the answer's bytes.
struct StatusRequestRoom {
  size_t blockCapacity = 0, itemCapacity = 0, answerCapacity = 0;
};
// The room of a job; false when the PDU size leaves no room for an item.
bool StatusRequestRoomOf(size_t pduSize, StatusRequestRoom& room);

// The head of a job's request block without items.
std::vector<uint8_t> StatusRequestHead();
// Data bytes of a request item by the low nibble of its code (1 bytes,
// 2 and 4 words, 3 double words); 0 for a code that names no size.
uint32_t StatusItemDataBytes(const uint8_t* item);
// The bytes an item adds to the answer (its 4-byte head and its data, even);
// 0 for a code that names no size.
size_t StatusAnswerBytes(const uint8_t* item);
// Appends a 6-byte item to a request block: the block's parameter length,
// data length and item count grow with it.
void AppendStatusItem(std::vector<uint8_t>& block, const uint8_t* item);

// The activation and the deletion block of jobs by their numbers.
std::vector<uint8_t> StatusActivationBlock(const std::vector<uint8_t>& jobNumbers);
std::vector<uint8_t> StatusDeletionBlock(const std::vector<uint8_t>& jobNumbers);

// One answer item: its return code, transport size and data.
struct StatusAnswerItem {
  uint8_t returnCode = 0;
  uint8_t transportSize = 0;
  const uint8_t* data = nullptr;
  size_t length = 0;
  // The controller sent the item's data.
  bool Evaluated() const { return returnCode == 0xFF || transportSize == 9; }
};

// Walks the items of an answer; every length is checked against the bytes
// received, so a short or damaged answer ends the walk (ok() false).
class StatusAnswerWalk {
 public:
  StatusAnswerWalk(const uint8_t* answer, size_t received);
  // The item count the answer states (byte 9); -1 without a head.
  int Count() const { return m_count; }
  bool Next(StatusAnswerItem& item);
  bool ok() const { return m_ok; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = kStatusAnswerHead;
  int m_count = -1;
  bool m_ok = true;
};

}  // namespace tk::onl
