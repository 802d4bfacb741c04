// Helpers of the statement-list tests: contexts of both mnemonic sets and a
// code list owned by a test.
#pragma once

#include <string>
#include <vector>

#include "host/blkcomp/stl/blkcomp_code.h"

namespace blkstl_test {

// Context handles the test build's blkcomp_ContextMnemonics tells apart.
void* GermanContext();
void* InternationalContext();

class List {
 public:
  List() { blkcomp_CodeCreate(&list_, nullptr); }
  explicit List(blkcomp_CodeList* adopted) : list_(adopted) {}
  ~List() {
    if (list_) blkcomp_CodeFree(&list_);
  }
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  blkcomp_CodeList* get() const { return list_; }
  blkcomp_CodeList** out() { return &list_; }

 private:
  blkcomp_CodeList* list_ = nullptr;
};

// Assembles and appends one statement the way the compiler does; returns the
// result and the position.
uint32_t Append(blkcomp_CodeList* list, void* context, const std::string& text, uint16_t* position = nullptr);
// Text of statement i.
std::string Text(blkcomp_CodeList* list, void* context, uint32_t index, bool symbolic = false);
uint32_t Count(blkcomp_CodeList* list);
// Machine code of the list.
std::vector<uint8_t> Generate(blkcomp_CodeList* list);

}  // namespace blkstl_test
