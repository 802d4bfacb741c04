// The block-status jobs of the online status display: the entry kept per
// job with its request block, answer buffers and item keys. The blocks
// themselves and the walk over an answer are the online access's
// (status_blocks.h); the display spreads its items over several jobs.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "host/onlblock/onlblock.h"
#include "platform/base/types.h"

inline constexpr DWORD kStatusJobFull = 111;
inline constexpr DWORD kHostNoMemory = 0xFFDE0001;
inline constexpr DWORD kHostBadAnswer = 0xFFDE0004;
inline constexpr DWORD kHostNoSequencer = 0xFFDE001D;
inline constexpr DWORD kHostBlockMismatch = 0xFFDE003A;

inline constexpr size_t kRequestItem = tk::onl::kStatusItemBytes;

// Request item: area and size code, element count, DB number, start.
using CRequestItem = tk::onl::StatusItemAddress;
// Item key: request kind code, item id (16-bit).
using CItemKey = std::array<BYTE, 3>;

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

// An answer's items and the walk over them.
using CAnswerItem = tk::onl::StatusAnswerItem;
using CAnswerWalk = tk::onl::StatusAnswerWalk;
