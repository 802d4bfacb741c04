// Declaration source text: any text is parsed or refused with a position
// inside it; what is accepted writes back to a text that parses to itself,
// and its binary form reads back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/blkcomp/blkcomp.h"
#include "platform/base/codepage.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

std::string Text(HBCDECL list) {
  uint32_t size = 0;
  Require(blkcomp_DeclToBuffer(nullptr, nullptr, nullptr, list, nullptr, &size) == BC_E_TOO_SMALL);
  std::string text(size, '\0');
  Require(blkcomp_DeclToBuffer(nullptr, nullptr, nullptr, list, text.data(), &size) == BC_OK);
  text.resize(size);
  return text;
}

HBCDECL Parse(const std::string& text, uint32_t* pos) {
  HBCDECL list = nullptr;
  BCRESULT rc = blkcomp_DeclFromSource(nullptr, text.c_str(), &list, pos, nullptr);
  Require(rc == BC_OK || rc == BC_E_SYNTAX || rc == BC_E_TYPE_UNRESOLVED);
  Require((rc == BC_E_SYNTAX) == (list == nullptr));
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  input = input.c_str();  // the text ends at its first NUL
  uint32_t pos = 0;
  HBCDECL list = Parse(input, &pos);
  if (!list) {
    Require(pos <= input.size());
    return 0;
  }
  std::string first = Text(list);
  HBCDECL again = Parse(first, &pos);
  Require(again != nullptr);
  Require(Text(again) == first);

  if (tk::IsCp1252Representable(first)) {
    uint32_t n = 0;
    Require(blkcomp_DeclToBinary(list, nullptr, &n, 72) == BC_E_TOO_SMALL);
    std::vector<uint8_t> bytes(n);
    Require(blkcomp_DeclToBinary(list, bytes.data(), &n, 72) == BC_OK);
    HBCDECL fromBinary = nullptr;
    Require(blkcomp_DeclFromBinary(&fromBinary, nullptr, nullptr, bytes.data(), n, 8) == BC_OK);
    Require(Text(fromBinary) == first);
    blkcomp_DeclFreeNext(fromBinary);
  }
  // The input read as a binary interface is refused or read, never a crash.
  HBCDECL raw = nullptr;
  if (blkcomp_DeclFromBinary(&raw, nullptr, nullptr, data, static_cast<uint32_t>(size), 8) == BC_OK)
    blkcomp_DeclFreeNext(raw);
  blkcomp_DeclFreeNext(again);
  blkcomp_DeclFreeNext(list);
  return 0;
}
