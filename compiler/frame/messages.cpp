/*
 * Stores message records in one growing array and drops a record that is already listed. Both add
 * methods search from the front and pass a new record to Append, the one place where the array
 * grows.
 */
#include "compiler/frame/messages.h"

#include <algorithm>
#include <new>

namespace tk::comp {

namespace {
constexpr int32_t kGrowth = 100;
}

MessageList::MessageList() : capacity_(kGrowth), records_(new (std::nothrow) gc_message[kGrowth]()) {
  if (!records_) capacity_ = 0;
}

int32_t MessageList::Add(int32_t location, int32_t element, int32_t detail, int32_t number) {
  for (int32_t i = 0; i < count_; ++i) {
    const gc_message& m = records_[i];
    if (m.location == location && m.element == element && m.detail == detail && m.number == number)
      return 0;
  }
  return Append(gc_message{location, element, detail, 0, number});
}

int32_t MessageList::AddFull(const gc_message& n) {
  for (int32_t i = 0; i < count_; ++i) {
    const gc_message& m = records_[i];
    if (m.location == n.location && m.element == n.element && m.detail == n.detail &&
        m.reserved == n.reserved && m.number == n.number)
      return 0;
  }
  return Append(n);
}

int32_t MessageList::Append(const gc_message& message) {
  if (!records_) return GC_E_MEMORY;
  if (count_ == capacity_) {
    std::unique_ptr<gc_message[]> grown(new (std::nothrow) gc_message[capacity_ + kGrowth]());
    if (!grown) return GC_E_MEMORY;
    // The old array goes only after the copy, so a failed allocation keeps the listed records; a
    // pointer from Array() is stale once the array has grown.
    std::copy(records_.get(), records_.get() + count_, grown.get());
    records_ = std::move(grown);
    capacity_ += kGrowth;
  }
  records_[count_++] = message;
  return 0;
}

void MessageList::Clear() {
  if (keep_) {
    keep_ = false;
    return;
  }
  // Only the count falls: the array and its capacity stay for the next records.
  count_ = 0;
}

}  // namespace tk::comp
