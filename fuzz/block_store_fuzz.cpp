// What the block library reads back from a project: the stored section
// blobs of a block (code, auxiliary code, network texts), its interface in
// binary and text form, the kind record of an instance data block, the
// title record, and the interfaces of the user types the block's interface
// names. The input puts any bytes into those attributes of a block (of the
// kind the first byte picks) and of two user types; then the block is
// opened and read the way the compiler and the editor read it: sections and
// their elements, the statement lists in the code elements (checked against
// the block's interface), the interface and the called interface.
//
// A damaged blob must be reported (BC_E_DAMAGED) and refused for writing;
// reading changes nothing stored; a block whose sections read can take a
// new network and store it.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz/sqlite_pool.h"
#include "fuzz/fuzz_project.h"

namespace {

using tkfuzz::Require;

constexpr int kSections[] = {BC_SECTION_CODE, BC_SECTION_CODE_AUX, BC_SECTION_NETWORK_TEXT};
constexpr int kAttrs[] = {BC_SECTION_CODE,     BC_SECTION_CODE_AUX,    BC_SECTION_NETWORK_TEXT,
                          BC_ATTR_INTERFACE,   BC_ATTR_INTERFACE_TEXT, BC_ATTR_TITLE_RECORD};
constexpr int kKinds[] = {AUT_TYPE_FB, AUT_TYPE_FC, AUT_TYPE_DB, AUT_TYPE_SFB, tkfuzz::kTypeUdt, AUT_TYPE_BLOCK_OTHER};

const tkfuzz::Project& Project() {
  static const tkfuzz::Project& p = [] () -> const tkfuzz::Project& {
    const tkfuzz::Project& made = tkfuzz::FuzzProject("block_store");
    // The function block an instance data block may name ({10, 0, 4}).
    const std::string fb = "VAR_INPUT GO : BOOL; END_VAR VAR CNT : INT; U : UDT 1; END_VAR";
    made.SetAttr(made.NewBlock(AUT_TYPE_FB, "FB4", 4), BC_ATTR_INTERFACE_TEXT, fb.data(), fb.size());
    return made;
  }();
  return p;
}

void Put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
}

// A section blob of elements taken from the input.
std::string BuiltSection(tkfuzz::Input& in) {
  std::string b = "TKS1";
  Put32(b, in.Byte());
  const int count = in.Byte() % 8;
  Put32(b, static_cast<uint32_t>(count));
  for (int i = 0; i < count; ++i) {
    Put32(b, in.Byte());
    const std::string_view bytes = in.Bytes(in.Word() % 2048);
    Put32(b, static_cast<uint32_t>(bytes.size()));
    b += bytes;
  }
  return b;
}

using Snapshot = std::map<std::pair<HAUTOBJ, int>, std::string>;

Snapshot Stored(const std::vector<HAUTOBJ>& objects) {
  Snapshot s;
  for (HAUTOBJ o : objects) {
    for (int attr : kAttrs) {
      const int n = AUTGetLongBinaryAttributeSize(o, attr);
      if (n < 0) continue;
      std::string bytes(static_cast<size_t>(n), '\0');
      Require(AUTGetLongBinaryAttribute(o, attr, bytes.data(), n) == n, "read a stored attribute");
      s[{o, attr}] = bytes;
    }
  }
  return s;
}

void ReadCode(HAUTOBJ block, const std::vector<uint8_t>& bytes) {
  blkcomp_CodeList* list = nullptr;
  if (blkcomp_CodeFromMachineCode(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, nullptr, block, &list) !=
      BLKCOMP_OK) {
    Require(list == nullptr, "refused machine code leaves no list");
    return;
  }
  (void)blkcomp_CodeGetNetwork(list, 0, 0, Project().context);
  blkcomp_CodeInfo info{};
  Require(blkcomp_CodeGetInfo(list, &info) == BLKCOMP_OK, "code list information");
  for (uint32_t i = 1; i < info.statement_count; ++i) {
    blkcomp_StatementRecord r{};
    Require(blkcomp_CodeGetStatement(list, i, &r) == BLKCOMP_OK, "a statement of the list");
    char text[4096];
    Require(blkcomp_DisassembleStatement(Project().context, &r, nullptr, nullptr, 0, text, sizeof text) == BLKCOMP_OK,
            "a read statement disassembles");
  }
  blkcomp_CodeFree(&list);
}

void ReadInterface(HBCDECL list) {
  uint32_t size = 0;
  Require(blkcomp_DeclToBuffer(nullptr, nullptr, nullptr, list, nullptr, &size) == BC_E_TOO_SMALL, "text size");
  std::string text(size, '\0');
  Require(blkcomp_DeclToBuffer(nullptr, nullptr, nullptr, list, text.data(), &size) == BC_OK, "interface text");
  BCDECLINFO info{};
  Require(blkcomp_DeclGetInfo(list, &info) == BC_OK, "interface information");
  for (uint32_t i = 1; i <= info.itemCount; ++i) {
    BCDECLITEM item{};
    Require(blkcomp_DeclGetItem(list, i, &item, 1) == BC_OK, "an interface item");
  }
  blkcomp_DeclFreeNext(list);
}

// Reads everything of the block; true when its sections read.
bool ReadBlock(HAUTOBJ block, std::vector<int>* damaged) {
  const tkfuzz::Project& p = Project();
  Require(blkcomp_OpenBlock(block, p.session, 0) == BC_OK, "open the block");
  const BCRESULT prepared = blkcomp_PrepareBlock(block);
  Require(prepared == BC_OK || prepared == BC_E_DAMAGED, "a block prepares or is damaged");
  uint32_t info[10];
  const BCRESULT rc = blkcomp_GetBlockInfo(block, info);
  Require(rc == BC_OK || rc == BC_E_DAMAGED, "block information or damage");
  for (int section : kSections) {
    int state = 0;
    if (blkcomp_GetSectionState(block, section, &state) == BC_E_DAMAGED) {
      damaged->push_back(section);
      continue;
    }
    for (uint32_t i = 1;; ++i) {
      uint32_t size = 0;
      if (blkcomp_GetElementSize(block, section, i, &size) != BC_OK) break;
      std::vector<uint8_t> bytes(size);
      uint32_t got = size, extra = 0;
      Require(blkcomp_ReadElement(block, section, i, &got, bytes.data(), &extra) == BC_OK && got == size,
              "an element reads at its size");
      if (section != BC_SECTION_NETWORK_TEXT) ReadCode(block, bytes);
    }
  }
  Require((prepared == BC_E_DAMAGED) == !damaged->empty(), "preparing finds the damaged sections");
  HBCDECL list = nullptr;
  uint8_t flag = 0;
  const BCRESULT iface = blkcomp_DeclFromBlock(&list, block, &flag);
  Require(iface == BC_OK || iface == BC_E_DAMAGED || iface == BC_E_TYPE_UNRESOLVED, "an interface or damage");
  Require((list != nullptr) == (iface != BC_E_DAMAGED), "a list exactly when the interface reads");
  if (list) ReadInterface(list);
  HBCDECL called = nullptr;
  if (blkcomp_GetCalledInterface(p.session, block, &called) != BC_E_DAMAGED) ReadInterface(called);
  for (int attr : {BC_ATTR_INTERFACE, BC_ATTR_TITLE_RECORD}) {
    uint32_t size = 0;
    if (blkcomp_GetAttrSize(block, attr, &size) == BC_OK && size) {
      std::vector<uint8_t> bytes(size);
      Require(blkcomp_ReadAttr(block, attr, &size, bytes.data()) == BC_OK, "an attribute reads at its size");
    }
  }
  return prepared == BC_OK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#ifdef TK_FUZZ_CAMPAIGN
  [[maybe_unused]] static const bool pooled = (tk_fuzz::SqlitePool::Install(), true);
#endif
  const tkfuzz::Project& p = Project();
  const tkfuzz::InputObjectSet handles;
  tkfuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  HAUTOBJ block = p.NewBlock(kKinds[mode % std::size(kKinds)], "B", 7);
  HAUTOBJ udt1 = p.NewBlock(tkfuzz::kTypeUdt, "UDT1", 1);
  HAUTOBJ udt2 = p.NewBlock(tkfuzz::kTypeUdt, "UDT2", 2);
  const std::vector<HAUTOBJ> objects = {block, udt1, udt2};
  for (int n = 0; n < 16 && !in.Empty(); ++n) {
    const uint8_t slot = in.Byte();
    HAUTOBJ target = slot & 0x80 ? (slot & 0x40 ? udt2 : udt1) : block;
    const size_t which = (slot & 0x3F) % (std::size(kAttrs) + 1);
    std::string bytes;
    if (which == std::size(kAttrs)) {
      bytes = BuiltSection(in);  // a well-formed code section around the input's elements
      p.SetAttr(target, BC_SECTION_CODE, bytes.data(), bytes.size());
      continue;
    }
    bytes = in.Bytes(in.Word() % 4096);
    p.SetAttr(target, kAttrs[which], bytes.data(), bytes.size());
  }

  const Snapshot before = Stored(objects);
  std::vector<int> damaged;
  const bool readable = ReadBlock(block, &damaged);
  // A damaged section takes no writes; storing leaves it as it was.
  for (int section : damaged) {
    const uint8_t element = 1;
    Require(blkcomp_WriteSection(block, section, 0, 1, &element, 0, BC_WRITE_APPEND) == BC_E_DAMAGED,
            "a damaged section takes no writes");
  }
  Require(blkcomp_StoreBlock(block, 2) == BC_OK, "storing an unchanged block");
  Require(blkcomp_CloseBlock(block) == BC_OK, "close the block");
  Require(Stored(objects) == before, "reading a block changes nothing stored");

  if (readable && (mode & 0x80)) {
    // A new network appended and stored reads back after the old ones.
    Require(blkcomp_OpenBlock(block, p.session, 0) == BC_OK, "open the block again");
    uint32_t info[10];
    Require(blkcomp_GetBlockInfo(block, info) == BC_OK, "block information");
    const uint8_t network[] = {1, 2, 3};
    Require(blkcomp_WriteSection(block, BC_SECTION_CODE, 0, sizeof network, network, 9, BC_WRITE_APPEND) == BC_OK,
            "append a network");
    const BCRESULT stored = blkcomp_StoreBlock(block, 2);
    Require(stored == BC_OK || stored == BC_E_TOO_SMALL, "store the block");
    blkcomp_CloseBlock(block);
    if (stored == BC_OK) {
      Require(blkcomp_OpenBlock(block, p.session, 0) == BC_OK, "open the stored block");
      uint32_t after[10];
      Require(blkcomp_GetBlockInfo(block, after) == BC_OK && after[3] == info[3] + 1, "the network was stored");
      uint8_t back[3];
      uint32_t n = sizeof back, extra = 0;
      Require(blkcomp_ReadElement(block, BC_SECTION_CODE, after[3], &n, back, &extra) == BC_OK && n == 3 &&
                  std::memcmp(back, network, 3) == 0 && extra == 9,
              "the stored network reads back");
      blkcomp_CloseBlock(block);
    }
  }
  for (HAUTOBJ o : objects) Require(AUTDeleteObject(o) == AUT_OK, "remove the input's objects");
  return 0;
}
