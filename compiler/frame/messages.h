// An instance's error or warning list.
#pragma once

#include <cstdint>
#include <memory>

#include "compiler/tkcomp.h"

namespace tk::comp {

class MessageList {
 public:
  MessageList();

  // Adds (location, element, detail, 0, number) unless an equal record (in
  // these four values) is listed. 0, or 6 when the list cannot grow.
  int32_t Add(int32_t location, int32_t element, int32_t detail, int32_t number);
  // The same comparing all five values.
  int32_t AddFull(const gc_message& message);
  // With the keep flag set only clears the flag.
  void Clear();
  void SetKeep() { keep_ = true; }
  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  const gc_message* Array() const { return records_.get(); }

 private:
  int32_t Append(const gc_message& message);

  int32_t count_ = 0;
  int32_t capacity_ = 0;
  std::unique_ptr<gc_message[]> records_;
  bool keep_ = false;
};

}  // namespace tk::comp
