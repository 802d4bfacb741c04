// Machine code into the decoder: anything it accepts encodes again and
// decodes to the same code list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/blkcomp/stl/stl.h"
#include "host/blkcomp/stl/vk2.h"

using namespace tk::blkcomp;

namespace {

void Check(const uint8_t* data, size_t size) {
  CodeList list;
  if (vk2::Decode(data, size, list) != 0) return;
  std::vector<uint8_t> code;
  CodeList back;
  if (vk2::Encode(list, code) != 0 || vk2::Decode(code.data(), code.size(), back) != 0 || !(back == list))
    std::abort();
  for (size_t i = 1; i < list.statements.size(); ++i) {
    if (DisassembleText(list.statements[i], Mnemonics::German).empty()) std::abort();
    DisassembleText(list.statements[i], Mnemonics::International);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check(data, size);
  // Once more with a fitting hash trailer, so that the contents are read.
  if (size >= vk2::kHeaderSize + vk2::kTrailerSize) {
    std::vector<uint8_t> copy(data, data + size);
    uint32_t h = 2166136261u;
    for (size_t i = 0; i + vk2::kTrailerSize < size; ++i) {
      h ^= copy[i];
      h *= 16777619u;
    }
    for (size_t i = 0; i < 4; ++i) copy[size - 4 + i] = static_cast<uint8_t>(h >> (8 * i));
    Check(copy.data(), copy.size());
  }
  return 0;
}
