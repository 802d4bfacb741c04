/*
 * Sizes a job entry from the PDU and books request items into it, each against the answer room and
 * the request room.
 */
#include "online/status_job.h"

DWORD InitJobEntry(CStatusJobEntry& entry, WORD pduSize) {
  entry = CStatusJobEntry{};
  tk::onl::StatusRequestRoom room;
  if (!tk::onl::StatusRequestRoomOf(pduSize, room)) return kHostNoMemory;
  entry.requestCapacity = static_cast<WORD>(room.blockCapacity);
  entry.itemCapacity = static_cast<WORD>(room.itemCapacity);
  entry.answerCapacity = static_cast<WORD>(room.answerCapacity);
  entry.answerLength = tk::onl::kStatusAnswerHead;
  entry.keys.assign(entry.itemCapacity, CItemKey{});
  entry.request = tk::onl::StatusRequestHead();
  return 0;
}

DWORD AddItemToJob(CStatusJobEntry& entry, const CRequestItem& item, const CItemKey& key) {
  const size_t answer = tk::onl::StatusAnswerBytes(item.data());
  if (answer == 0) return kHostBadAnswer;
  // Every check comes before the first change, so a refused item leaves the entry as it was and
  // can be offered to the next job. An answer that exactly fills the room is accepted.
  if (entry.answerCapacity < answer + entry.answerLength) return kStatusJobFull;
  if (entry.request.size() + kRequestItem > entry.requestCapacity || entry.itemCount >= entry.itemCapacity)
    return kHostNoMemory;
  tk::onl::AppendStatusItem(entry.request, item.data());
  entry.answerLength = static_cast<WORD>(entry.answerLength + answer);
  entry.keys[entry.itemCount] = key;
  ++entry.itemCount;
  return 0;
}
