#include "online/status_job.h"

#include <algorithm>

namespace {

void PutBE16(std::vector<BYTE>& b, size_t at, DWORD v) {
  b[at] = static_cast<BYTE>(v >> 8);
  b[at + 1] = static_cast<BYTE>(v);
}
DWORD GetBE16(const std::vector<BYTE>& b, size_t at) { return DWORD{b[at]} << 8 | b[at + 1]; }

std::vector<BYTE> JobListBlock(const std::vector<BYTE>& numbers, size_t head, DWORD countBytes) {
  std::vector<BYTE> b(head, 0);
  b[1] = 0x14;
  PutBE16(b, 2, countBytes);
  b[9] = 1;
  for (size_t w = 14; w < 22; w += 2) b[w + 1] = 1;
  for (BYTE n : numbers) {
    b.push_back(2);
    b.push_back(n);
  }
  return b;
}

}  // namespace

DWORD RequestDataBytes(const CRequestItem& item) {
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

DWORD InitJobEntry(CStatusJobEntry& entry, WORD pduSize) {
  entry = CStatusJobEntry{};
  if (pduSize <= 52 || pduSize - 26 < 16 || (pduSize - 52) / 6 == 0) return kHostNoMemory;
  entry.requestCapacity = static_cast<WORD>(pduSize - 26);
  entry.itemCapacity = static_cast<WORD>((pduSize - 52) / 6);
  entry.answerCapacity = static_cast<WORD>(pduSize - 26);
  entry.answerLength = kAnswerHead;
  entry.keys.assign(entry.itemCapacity, CItemKey{});
  std::vector<BYTE>& b = entry.request;
  b.assign(kRequestHead, 0);
  b[1] = 0x14;
  b[3] = 2;  // parameter length: 2 + 6 per item
  b[7] = 1;
  b[11] = 2;  // data length: 2 + per item 4 + even(data bytes)
  for (size_t w = 12; w < 22; w += 2) b[w + 1] = 1;
  b[22] = 3;
  return 0;
}

DWORD AddItemToJob(CStatusJobEntry& entry, const CRequestItem& item, const CItemKey& key) {
  const int size = item[0] & 0x0F;
  if (size < 1 || size > 4) return kHostBadAnswer;
  const DWORD n = RequestDataBytes(item);
  const DWORD even = n + (n % 2);
  if (entry.answerCapacity < even + 4 + entry.answerLength) return kStatusJobFull;
  if (entry.request.size() + kRequestItem > entry.requestCapacity || entry.itemCount >= entry.itemCapacity)
    return kHostNoMemory;
  std::vector<BYTE>& b = entry.request;
  PutBE16(b, 2, GetBE16(b, 2) + kRequestItem);
  entry.answerLength = static_cast<WORD>(entry.answerLength + even + 4);
  PutBE16(b, 10, GetBE16(b, 10) + even + 4);
  entry.keys[entry.itemCount] = key;
  ++entry.itemCount;
  b.insert(b.end(), item.begin(), item.end());
  b[25] = static_cast<BYTE>(b[25] + 1);
  return 0;
}

std::vector<BYTE> ActivationBlock(const std::vector<BYTE>& jobNumbers) {
  return JobListBlock(jobNumbers, 24, 2 * static_cast<DWORD>(jobNumbers.size()));
}

std::vector<BYTE> DeletionBlock(const std::vector<BYTE>& jobNumbers) {
  std::vector<BYTE> b = JobListBlock({}, 26, 2 * static_cast<DWORD>(jobNumbers.size()) + 2);
  b[25] = 1;
  for (BYTE n : jobNumbers) {
    b.push_back(2);
    b.push_back(n);
  }
  return b;
}

CAnswerWalk::CAnswerWalk(const BYTE* answer, size_t received) : m_data(answer), m_size(received) {
  if (answer && received >= kAnswerHead)
    m_count = answer[9];
  else
    m_ok = false;
}

bool CAnswerWalk::Next(CAnswerItem& item) {
  if (!m_ok || m_size - m_at < 4) return false;
  const BYTE* p = m_data + m_at;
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
