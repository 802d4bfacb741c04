// Declaration source text, read for a block of a project that holds user
// types (as text and in binary form), function blocks and a system function
// block, so that UDT items and multiple instances resolve against the
// project. Any text is parsed or refused with a position inside it; exactly
// the types the project holds resolve; what is accepted writes back to a
// text that parses to itself, and its binary form reads back to the same
// text. The input read as a binary interface is refused or read, never a
// crash.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_project.h"
#include "platform/base/codepage.h"

namespace {

using tkfuzz::Require;

std::string Text(HBCDECL list) {
  uint32_t size = 0;
  Require(blkcomp_DeclToBuffer(nullptr, nullptr, nullptr, list, nullptr, &size) == BC_E_TOO_SMALL, "text size");
  std::string text(size, '\0');
  Require(blkcomp_DeclToBuffer(nullptr, nullptr, nullptr, list, text.data(), &size) == BC_OK, "text");
  text.resize(size);
  return text;
}

std::vector<uint8_t> Binary(HBCDECL list) {
  uint32_t n = 0;
  Require(blkcomp_DeclToBinary(list, nullptr, &n, 72) == BC_E_TOO_SMALL, "binary size");
  std::vector<uint8_t> bytes(n);
  Require(blkcomp_DeclToBinary(list, bytes.data(), &n, 72) == BC_OK, "binary");
  return bytes;
}

// The block being declared, in a project with the types it may use.
HAUTOBJ Block() {
  static HAUTOBJ block = [] {
    const tkfuzz::Project& p = tkfuzz::FuzzProject("decl_source");
    auto text = [&p](HAUTOBJ o, const std::string& t) { p.SetAttr(o, BC_ATTR_INTERFACE_TEXT, t.data(), t.size()); };
    text(p.NewBlock(tkfuzz::kTypeUdt, "UDT1", 1), "VAR A : DWORD; B : INT; END_VAR");
    text(p.NewBlock(tkfuzz::kTypeUdt, "UDT2", 2), "VAR X : UDT 1; F : BOOL; S : STRING[4]; END_VAR");
    text(p.NewBlock(tkfuzz::kTypeUdt, "UDT9", 9), "VAR broken");  // damaged: never resolves
    HBCDECL bin = nullptr;
    Require(blkcomp_DeclFromSource(nullptr, "VAR R : REAL; G : ARRAY [0 .. 3] OF BYTE; END_VAR", &bin, nullptr,
                                   nullptr) == BC_OK,
            "binary type source");
    const std::vector<uint8_t> bytes = Binary(bin);
    blkcomp_DeclFreeNext(bin);
    p.SetAttr(p.NewBlock(tkfuzz::kTypeUdt, "UDT3", 3), BC_ATTR_INTERFACE, bytes.data(), bytes.size());
    text(p.NewBlock(AUT_TYPE_FB, "FB5", 5), "VAR_INPUT GO : BOOL; END_VAR VAR CNT : INT; U : UDT 2; END_VAR");
    text(p.NewBlock(AUT_TYPE_SFB, "SFB3", 3), "VAR_INPUT REQ : BOOL; END_VAR VAR_OUTPUT DONE : BOOL; END_VAR");
    return p.NewBlock(AUT_TYPE_FB, "FB2", 2);
  }();
  return block;
}

bool Known(const BCDECLITEM& item) {
  if (item.type == BC_TYPE_UDT) return item.typeNumber >= 1 && item.typeNumber <= 3;
  if (item.type == BC_TYPE_SFB) return item.typeNumber == 3;
  return item.typeNumber == 2 || item.typeNumber == 5;  // an FB instance
}

// Exactly the types the project holds resolve; the result says whether all did.
void CheckResolution(HBCDECL list, BCRESULT rc) {
  BCDECLINFO info{};
  Require(blkcomp_DeclGetInfo(list, &info) == BC_OK, "list information");
  bool unresolved = false;
  for (uint32_t i = 1; i <= info.itemCount; ++i) {
    BCDECLITEM item{};
    Require(blkcomp_DeclGetItem(list, i, &item, 1) == BC_OK, "an item of the list");
    if (item.type != BC_TYPE_UDT && !item.typeFlag) continue;
    // Unresolved types carry their number negated (number 0 is never in the project).
    const bool resolved = item.typeNumber != 0 && item.value > 0;
    Require(resolved == Known(item), "a type resolves exactly when the project holds it");
    unresolved = unresolved || !resolved;
  }
  Require((rc == BC_E_TYPE_UNRESOLVED) == unresolved, "the result says whether every type resolved");
}

HBCDECL Parse(const std::string& text, uint32_t* pos, BCRESULT* rc) {
  HBCDECL list = nullptr;
  *rc = blkcomp_DeclFromSource(nullptr, text.c_str(), &list, pos, Block());
  Require(*rc == BC_OK || *rc == BC_E_SYNTAX || *rc == BC_E_TYPE_UNRESOLVED, "a known result");
  Require((*rc == BC_E_SYNTAX) == (list == nullptr), "a list exactly when the text parses");
  if (list) CheckResolution(list, *rc);
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Block();
  const tkfuzz::InputObjectSet handles;
  std::string input(reinterpret_cast<const char*>(data), size);
  input = input.c_str();  // the text ends at its first NUL
  uint32_t pos = 0;
  BCRESULT rc = BC_OK;
  HBCDECL list = Parse(input, &pos, &rc);
  if (!list) {
    Require(pos <= input.size(), "the fault lies inside the text");
  } else {
    const std::string first = Text(list);
    BCRESULT again_rc = BC_OK;
    HBCDECL again = Parse(first, &pos, &again_rc);
    Require(again != nullptr && again_rc == rc, "the written text parses alike");
    Require(Text(again) == first, "the written text is stable");

    if (tk::IsCp1252Representable(first)) {
      const std::vector<uint8_t> bytes = Binary(list);
      HBCDECL fromBinary = nullptr;
      Require(blkcomp_DeclFromBinary(&fromBinary, Block(), nullptr, bytes.data(), static_cast<uint32_t>(bytes.size()),
                                     8) == BC_OK,
              "the binary form reads back");
      Require(Text(fromBinary) == first, "the binary form keeps the text");
      BCDECLINFO a{}, b{};
      blkcomp_DeclGetInfo(list, &a);
      blkcomp_DeclGetInfo(fromBinary, &b);
      Require(a.dataLength == b.dataLength && a.tempLength == b.tempLength && a.itemCount == b.itemCount,
              "the binary form keeps the layout");
      blkcomp_DeclFreeNext(fromBinary);
    }
    blkcomp_DeclFreeNext(again);
    blkcomp_DeclFreeNext(list);
  }
  // The input read as a binary interface is refused or read, never a crash.
  HBCDECL raw = nullptr;
  if (blkcomp_DeclFromBinary(&raw, Block(), nullptr, data, static_cast<uint32_t>(size), 8) == BC_OK)
    blkcomp_DeclFreeNext(raw);
  return 0;
}
