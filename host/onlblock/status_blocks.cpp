#include "host/onlblock/status_blocks.h"

#include <algorithm>

namespace tk::onl {

namespace {

void PutBE16(std::vector<uint8_t>& b, size_t at, size_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}
size_t GetBE16(const std::vector<uint8_t>& b, size_t at) { return size_t{b[at]} << 8 | b[at + 1]; }

std::vector<uint8_t> JobListBlock(const std::vector<uint8_t>& numbers, size_t head, size_t countBytes) {
  std::vector<uint8_t> b(head, 0);
  b[1] = 0x14;
  PutBE16(b, 2, countBytes);
  b[9] = 1;
  for (size_t w = 14; w < 22; w += 2) b[w + 1] = 1;
  for (uint8_t n : numbers) {
    b.push_back(2);
    b.push_back(n);
  }
  return b;
}

}  // namespace

bool StatusRequestRoomOf(size_t pduSize, StatusRequestRoom& room) {
  room = StatusRequestRoom{};
  if (pduSize <= 52 || pduSize - 26 < 16 || (pduSize - 52) / kStatusItemBytes == 0) return false;
  room.blockCapacity = pduSize - 26;
  room.itemCapacity = (pduSize - 52) / kStatusItemBytes;
  room.answerCapacity = pduSize - 26;
  return true;
}

std::vector<uint8_t> StatusRequestHead() {
  std::vector<uint8_t> b(kStatusRequestHead, 0);
  b[1] = 0x14;
  b[3] = 2;  // parameter length: 2 + 6 per item
  b[7] = 1;
  b[11] = 2;  // data length: 2 + per item 4 + even(data bytes)
  for (size_t w = 12; w < 22; w += 2) b[w + 1] = 1;
  b[22] = 3;
  return b;
}

uint32_t StatusItemDataBytes(const uint8_t* item) {
  switch (item[0] & 0x0F) {
    case 1:
      return item[1];
    case 2:
    case 4:
      return 2u * item[1];
    case 3:
      return 4u * item[1];
    default:
      return 0;
  }
}

size_t StatusAnswerBytes(const uint8_t* item) {
  const int size = item[0] & 0x0F;
  if (size < 1 || size > 4) return 0;
  const size_t n = StatusItemDataBytes(item);
  return 4 + n + (n % 2);
}

void AppendStatusItem(std::vector<uint8_t>& b, const uint8_t* item) {
  PutBE16(b, 2, GetBE16(b, 2) + kStatusItemBytes);
  PutBE16(b, 10, GetBE16(b, 10) + StatusAnswerBytes(item));
  b.insert(b.end(), item, item + kStatusItemBytes);
  b[25] = static_cast<uint8_t>(b[25] + 1);
}

std::vector<uint8_t> StatusActivationBlock(const std::vector<uint8_t>& jobNumbers) {
  return JobListBlock(jobNumbers, 24, 2 * jobNumbers.size());
}

std::vector<uint8_t> StatusDeletionBlock(const std::vector<uint8_t>& jobNumbers) {
  std::vector<uint8_t> b = JobListBlock({}, 26, 2 * jobNumbers.size() + 2);
  b[25] = 1;
  for (uint8_t n : jobNumbers) {
    b.push_back(2);
    b.push_back(n);
  }
  return b;
}

StatusAnswerWalk::StatusAnswerWalk(const uint8_t* answer, size_t received)
    : m_data(answer), m_size(received) {
  if (answer && received >= kStatusAnswerHead)
    m_count = answer[9];
  else
    m_ok = false;
}

bool StatusAnswerWalk::Next(StatusAnswerItem& item) {
  if (!m_ok || m_size - m_at < 4) return false;
  const uint8_t* p = m_data + m_at;
  const size_t length = size_t{p[2]} << 8 | p[3];
  const size_t padded = length + (length % 2);
  if (m_size - m_at - 4 < length) {
    m_ok = false;
    return false;
  }
  item.returnCode = p[0];
  item.transportSize = p[1];
  item.data = p + 4;
  item.length = length;
  m_at += 4 + std::min(padded, m_size - m_at - 4);
  return true;
}

}  // namespace tk::onl
