// The data-block source parser: "DATA_BLOCK DB n FB m BEGIN END_DATA_BLOCK"
// compiled into a project whose function block (and system function block)
// 4 has the interface the input gives (as text or binary, first byte), and
// which may hold an older data block 9 already. A refused source (syntax,
// missing or damaged function block) must change nothing stored; an
// accepted one creates or replaces exactly one data block, laid out by the
// function block's interface.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz/sqlite_pool.h"
#include "fuzz/fuzz_project.h"

namespace {

using tkfuzz::Require;

struct DbState {
  std::string number, kind, data;
  int length = -1;
  bool operator==(const DbState&) const = default;
};

std::string Attr(HAUTOBJ o, int attr) {
  const int n = AUTGetLongBinaryAttributeSize(o, attr);
  if (n < 0) return "<none>";
  std::string bytes(static_cast<size_t>(n), '\0');
  Require(AUTGetLongBinaryAttribute(o, attr, bytes.data(), n) == n, "read an attribute");
  return bytes;
}

std::map<std::string, DbState> DataBlocks(HAUTOBJ blocks) {
  std::map<std::string, DbState> out;
  HAUTARRAY all = AUTObjectArrayCreate();
  Require(AUTGetObjectArray(AUT_TYPE_DB, blocks, nullptr, 0, all) == AUT_OK, "list the data blocks");
  for (int i = 0; i < AUTObjectArraySize(all); ++i) {
    HAUTOBJ db = AUTObjectArrayGetAt(all, i);
    char name[64] = "", number[16] = "";
    AUTGetName(db, name, sizeof name);
    DbState s;
    if (AUTGetStringAttribute(db, AUT_ATTR_NUMBER_TEXT, number, sizeof number) == AUT_OK) s.number = number;
    s.kind = Attr(db, BC_ATTR_INTERFACE);
    s.data = Attr(db, AUT_ATTR_DATA);
    AUTGetLongAttribute(db, AUT_ATTR_DATA_LENGTH, &s.length);
    out[name] = s;
  }
  AUTObjectArrayDelete(all);
  return out;
}

void DeleteDataBlocks(HAUTOBJ blocks) {
  HAUTARRAY all = AUTObjectArrayCreate();
  Require(AUTGetObjectArray(AUT_TYPE_DB, blocks, nullptr, 0, all) == AUT_OK, "list the data blocks");
  for (int i = 0; i < AUTObjectArraySize(all); ++i)
    Require(AUTDeleteObject(AUTObjectArrayGetAt(all, i)) == AUT_OK, "remove a data block");
  AUTObjectArrayDelete(all);
}

struct Types {
  HAUTOBJ fb = nullptr;
  HAUTOBJ sfb = nullptr;
};

const Types& FunctionBlocks() {
  static const Types t = [] {
    const tkfuzz::Project& p = tkfuzz::FuzzProject("db_source");
    const std::string udt = "VAR A : DWORD; B : BOOL; END_VAR";
    p.SetAttr(p.NewBlock(tkfuzz::kTypeUdt, "UDT1", 1), BC_ATTR_INTERFACE_TEXT, udt.data(), udt.size());
    return Types{p.NewBlock(AUT_TYPE_FB, "FB4", 4), p.NewBlock(AUT_TYPE_SFB, "SFB4", 4)};
  }();
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#ifdef TK_FUZZ_CAMPAIGN
  [[maybe_unused]] static const bool pooled = (tk_fuzz::SqlitePool::Install(), true);
#endif
  const tkfuzz::Project& p = tkfuzz::FuzzProject("db_source");
  const Types& types = FunctionBlocks();
  const tkfuzz::InputObjectSet handles;
  tkfuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  const std::string iface(in.Until('\0'));
  const std::string source(in.Rest());

  // The function blocks' interface: as text, or the text's binary form, or
  // the bytes themselves as a binary interface.
  for (HAUTOBJ fb : {types.fb, types.sfb}) {
    p.SetAttr(fb, BC_ATTR_INTERFACE, nullptr, 0);
    p.SetAttr(fb, BC_ATTR_INTERFACE_TEXT, nullptr, 0);
    switch (mode % 3) {
      case 0:
        p.SetAttr(fb, BC_ATTR_INTERFACE_TEXT, iface.data(), iface.size());
        break;
      case 1: {
        HBCDECL list = nullptr;
        if (blkcomp_DeclFromSource(nullptr, iface.c_str(), &list, nullptr, fb) != BC_E_SYNTAX) {
          uint32_t n = 0;
          blkcomp_DeclToBinary(list, nullptr, &n, 72);
          std::vector<uint8_t> bytes(n);
          Require(blkcomp_DeclToBinary(list, bytes.data(), &n, 72) == BC_OK, "binary interface");
          p.SetAttr(fb, BC_ATTR_INTERFACE, bytes.data(), bytes.size());
          blkcomp_DeclFreeNext(list);
        }
        break;
      }
      default:
        p.SetAttr(fb, BC_ATTR_INTERFACE, iface.data(), iface.size());
        break;
    }
  }
  if (mode & 4) {
    // An older data block 9 of some other layout.
    HAUTOBJ old = p.NewBlock(AUT_TYPE_DB, "DB9", 9);
    const uint8_t kind[3] = {10, 0, 4};
    const uint8_t image[5] = {1, 2, 3, 4, 5};
    p.SetAttr(old, BC_ATTR_INTERFACE, kind, sizeof kind);
    p.SetAttr(old, AUT_ATTR_DATA, image, sizeof image);
    Require(AUTSetLongAttribute(old, AUT_ATTR_DATA_LENGTH, 5) == AUT_OK, "old data length");
  }

  const auto before = DataBlocks(p.blocks);
  uint32_t error = 0xFFFFFFFF;
  const BCRESULT rc = blkcomp_CompileSource(p.context, source.c_str(), static_cast<uint32_t>(source.size()), p.blocks,
                                            p.program, 3, &error);
  const auto after = DataBlocks(p.blocks);
  if (rc == BC_E_SYNTAX) Require(error <= source.size(), "a syntax fault lies inside the text");
  if (rc != BC_OK) {
    Require(after == before, "a refused source changes nothing stored");
  } else {
    // Exactly one data block is new or replaced, laid out by its function block.
    int changed = 0;
    for (const auto& [name, state] : after) {
      const auto it = before.find(name);
      if (it != before.end() && it->second == state) continue;
      ++changed;
      Require(state.kind.size() == 3 && (state.kind[0] == 10 || state.kind[0] == 11), "an instance kind record");
      HAUTOBJ fb = state.kind[0] == 10 ? types.fb : types.sfb;
      Require((static_cast<uint8_t>(state.kind[1]) << 8 | static_cast<uint8_t>(state.kind[2])) == 4,
              "the data block names its function block");
      HBCDECL list = nullptr;
      const BCRESULT got = blkcomp_DeclFromBlock(&list, fb, nullptr);
      Require(got == BC_OK || got == BC_E_TYPE_UNRESOLVED, "the compiled function block's interface reads");
      BCDECLINFO info{};
      blkcomp_DeclGetInfo(list, &info);
      blkcomp_DeclFreeNext(list);
      Require(state.length == static_cast<int>(info.dataLength), "the data length is the interface's");
      Require(state.data.size() == info.dataLength || (info.dataLength == 0 && state.data == "<none>"),
              "the data image has the data length");
    }
    Require(changed == 1, "one data block is compiled");
    for (const auto& [name, state] : before) Require(after.count(name) == 1, "compiling removes no data block");
  }
  DeleteDataBlocks(p.blocks);
  return 0;
}
