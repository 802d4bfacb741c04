// The block-status jobs of the online status display: the entry kept per
// job with its request block, answer buffers and item keys, the blocks
// that install, activate and delete jobs, and the walk over a job's answer.
// All numbers in the blocks and answers are big-endian.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "platform/base/types.h"

inline constexpr DWORD kStatusJobFull = 111;
inline constexpr DWORD kHostNoMemory = 0xFFDE0001;
inline constexpr DWORD kHostBadAnswer = 0xFFDE0004;
inline constexpr DWORD kHostNoSequencer = 0xFFDE001D;
inline constexpr DWORD kHostBlockMismatch = 0xFFDE003A;

inline constexpr size_t kRequestHead = 26;
inline constexpr size_t kRequestItem = 6;
inline constexpr size_t kAnswerHead = 10;

// Request item: area and size code, element count, DB number, start.
using CRequestItem = std::array<BYTE, kRequestItem>;
// Item key: request kind code, item id (16-bit).
using CItemKey = std::array<BYTE, 3>;

// Data bytes of a request item by the low nibble of its code; 0 for a code
// that names no element size.
DWORD RequestDataBytes(const CRequestItem& item);

struct CStatusJobEntry {
  WORD requestCapacity = 0;
  WORD itemCapacity = 0;
  WORD itemCount = 0;
  WORD answerCapacity = 0;
  WORD answerLength = 0;
  std::vector<BYTE> request;  // its size is the request length
  std::vector<BYTE> answer, previous;
  size_t answerReceived = 0, previousReceived = 0;  // bytes the controller sent
  bool outstanding = false;
  std::array<BYTE, 16> descriptor{};  // byte 0 the job number, 2..5 notification, 6..7 key
  std::vector<CItemKey> keys;

  WORD Key() const { return static_cast<WORD>(descriptor[6] << 8 | descriptor[7]); }
};

// Fills a fresh entry for the PDU size: 0, or kHostNoMemory when the PDU
// leaves no room for items.
DWORD InitJobEntry(CStatusJobEntry& entry, WORD pduSize);
// Adds a request item: 0, kStatusJobFull when the answer would not fit,
// kHostBadAnswer for an unknown size code, kHostNoMemory when the request
// block is full.
DWORD AddItemToJob(CStatusJobEntry& entry, const CRequestItem& item, const CItemKey& key);

// The activation (service 14) and deletion (service 15) blocks of jobs by
// their numbers.
std::vector<BYTE> ActivationBlock(const std::vector<BYTE>& jobNumbers);
std::vector<BYTE> DeletionBlock(const std::vector<BYTE>& jobNumbers);

// One answer item: its return code, transport size and data.
struct CAnswerItem {
  BYTE returnCode = 0;
  BYTE transportSize = 0;
  const BYTE* data = nullptr;
  size_t length = 0;
  bool Evaluated() const { return returnCode == 0xFF || transportSize == 9; }
};

// Walks the items of an answer; every length is checked against the bytes
// received, so a short or damaged answer ends the walk (ok() false).
class CAnswerWalk {
 public:
  CAnswerWalk(const BYTE* answer, size_t received);
  // The item count the answer states (byte 9); -1 without a head.
  int Count() const { return m_count; }
  bool Next(CAnswerItem& item);
  bool ok() const { return m_ok; }

 private:
  const BYTE* m_data;
  size_t m_size;
  size_t m_at = kAnswerHead;
  int m_count = -1;
  bool m_ok = true;
};
