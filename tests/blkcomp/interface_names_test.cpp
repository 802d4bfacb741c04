// Names of the block's interface in statement-list code: placed at their
// items' addresses when assembled with the declaration list, carried through
// the machine code, and checked against the block's stored interface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/blkcomp/blkcomp.h"
#include "tests/blkcomp/fixture.h"

namespace {

const char* kInterface =
    "VAR_INPUT OFF_SQ : BOOL; S_SEL : INT; END_VAR\n"
    "VAR SQ_FLAGS : STRUCT ERR_FLT : BOOL; CYC_OP : BOOL; END_STRUCT;\n"
    "    TqS : ARRAY [0..2] OF STRUCT S1 : BOOL; SNO : INT; END_STRUCT;\n"
    "    GRID : ARRAY [1..2, 0..3] OF BYTE; CNT : DWORD; INST : FB 12; END_VAR\n"
    "VAR_TEMP TMP : WORD; END_VAR";

HBCDECL ParseInterface(const char* text, BCRESULT expect = BC_OK) {
  HBCDECL list = nullptr;
  EXPECT_EQ(expect, blkcomp_DeclFromSource(nullptr, text, &list, nullptr, nullptr)) << text;
  return list;
}

struct CodeList {
  blkcomp_CodeList* list = nullptr;
  ~CodeList() { blkcomp_CodeFree(&list); }
};

uint32_t Append(blkcomp_CodeList* list, HBCDECL decls, const char* text) {
  blkcomp_StatementRecord record;
  uint32_t kind = 0;
  uint32_t r = blkcomp_AssembleStatement(nullptr, text, nullptr, decls, nullptr, &kind, &record, nullptr);
  if (r != 0) return r;
  uint16_t pos = 0;
  r = blkcomp_CodeAppend(list, &record, &pos);
  for (blkcomp_Operand*& op : record.operand)
    if (op) blkcomp_ReleaseOperand(nullptr, nullptr, nullptr, nullptr, 0, &op);
  return r;
}

blkcomp_OperandRecord Operand1(blkcomp_CodeList* list, uint32_t index) {
  blkcomp_StatementRecord record;
  blkcomp_OperandRecord out{};
  EXPECT_EQ(0u, blkcomp_CodeGetStatement(list, index, &record));
  EXPECT_EQ(0u, blkcomp_DecodeParameter(nullptr, record.operand[0], &out));
  return out;
}

std::vector<uint8_t> Generate(blkcomp_CodeList* list) {
  std::vector<uint8_t> buffer(65535);
  uint32_t length = 0, count = 0;
  EXPECT_EQ(0u, blkcomp_CodeGenerate(list, static_cast<uint32_t>(buffer.size()), buffer.data(), &length, &count));
  buffer.resize(length);
  return buffer;
}

std::string Text(blkcomp_CodeList* list, uint32_t index) {
  blkcomp_StatementRecord record;
  char text[BLKCOMP_TEXT_SIZE] = "";
  EXPECT_EQ(0u, blkcomp_CodeGetStatement(list, index, &record));
  EXPECT_EQ(0u, blkcomp_DisassembleStatement(nullptr, &record, nullptr, nullptr, 0, text, sizeof text));
  return text;
}

const struct Placed {
  const char* text;
  uint8_t area;  // 6 instance data, 7 temporary
  uint8_t size;  // 0 none, 1 bit .. 4 double word
  uint32_t address;
  uint8_t bit;
  uint8_t type;  // 0: not placed
} kPlaced[] = {
    {"U OFF_SQ", 6, 1, 0, 0, BC_TYPE_BOOL},
    {"L #S_SEL", 6, 3, 2, 0, BC_TYPE_INT},
    {"S SQ_FLAGS.CYC_OP", 6, 1, 4, 1, BC_TYPE_BOOL},
    {"U TqS[2].S1", 6, 1, 14, 0, BC_TYPE_BOOL},
    {"T TqS[1].SNO", 6, 3, 12, 0, BC_TYPE_INT},
    {"L GRID[2,1]", 6, 2, 23, 0, BC_TYPE_BYTE},
    {"T CNT", 6, 4, 26, 0, BC_TYPE_DWORD},
    {"CALL #INST", 6, 0, 30, 0, BC_TYPE_BLOCK_FB},
    {"T TMP", 7, 3, 0, 0, BC_TYPE_WORD},
    {"U NOPE", 6, 0, 0, 0, 0},          // not in the interface: stays a name
    {"U TqS[3].S1", 6, 0, 0, 0, 0},     // index out of bounds
    {"U SQ_FLAGS.NOPE", 6, 0, 0, 0, 0},
};

TEST(InterfaceNames, PlacedWhenAssembledAndKeptThroughTheMachineCode) {
  HBCDECL decls = ParseInterface(kInterface, BC_E_TYPE_UNRESOLVED);  // FB 12 is in no project
  ASSERT_NE(nullptr, decls);
  CodeList code;
  ASSERT_EQ(0u, blkcomp_CodeCreate(&code.list, nullptr));
  for (const Placed& p : kPlaced) ASSERT_EQ(0u, Append(code.list, decls, p.text)) << p.text;
  std::vector<uint8_t> machine = Generate(code.list);
  CodeList back;
  ASSERT_EQ(0u, blkcomp_CodeFromMachineCode(machine.data(), static_cast<uint32_t>(machine.size()), 0, nullptr,
                                            nullptr, &back.list));
  for (blkcomp_CodeList* list : {code.list, back.list}) {
    for (uint32_t i = 0; i < std::size(kPlaced); ++i) {
      const Placed& p = kPlaced[i];
      blkcomp_OperandRecord r = Operand1(list, i + 1);
      EXPECT_EQ(p.area, r.area & 0x1F) << p.text;
      EXPECT_EQ(p.size, r.area >> 5) << p.text;
      EXPECT_EQ(p.address, r.address) << p.text;
      EXPECT_EQ(p.bit, r.bit) << p.text;
      EXPECT_EQ(p.type, r.type_code) << p.text;
      EXPECT_EQ(p.text, Text(list, i + 1));
    }
  }
  EXPECT_EQ(machine, Generate(back.list));

  // ParseOperand with the declaration list places the name as well.
  blkcomp_OperandRecord record{};
  uint8_t kind = 0;
  blkcomp_Operand* op = nullptr;
  ASSERT_EQ(0u, blkcomp_ParseOperand(nullptr, "INST", nullptr, decls, nullptr, &record, &kind, &op, nullptr));
  EXPECT_EQ(BC_TYPE_BLOCK_FB, record.type_code);
  EXPECT_EQ(12, kind);
  blkcomp_ReleaseOperand(nullptr, nullptr, nullptr, nullptr, 0, &op);
  blkcomp_DeclFreeNext(decls);
}

class InterfaceCheck : public blkcomp_test::ProjectTest {
 protected:
  static std::vector<uint8_t> Binary(const char* text) {
    HBCDECL list = ParseInterface(text);
    std::vector<uint8_t> bin(4096);
    uint32_t size = static_cast<uint32_t>(bin.size());
    EXPECT_EQ(BC_OK, blkcomp_DeclToBinary(list, bin.data(), &size, 72));
    blkcomp_DeclFreeNext(list);
    bin.resize(size);
    return bin;
  }
  void StoreInterface(HAUTOBJ block, const char* text) {
    const std::vector<uint8_t> bin = Binary(text);
    ASSERT_EQ(AUT_OK,
              AUTSetLongBinaryAttribute(block, BC_ATTR_INTERFACE, bin.data(), static_cast<int>(bin.size())));
  }
  // Statement-list code of the block with names of the interface `text`,
  // as machine code.
  std::vector<uint8_t> NamedCode(HAUTOBJ block, const char* text) {
    HBCDECL decls = ParseInterface(text);
    CodeList code;
    EXPECT_EQ(0u, blkcomp_CodeCreate(&code.list, block));
    for (const char* statement : {"U A", "= F.X", "L F.Y", "L MW 4"})
      EXPECT_EQ(0u, Append(code.list, decls, statement)) << statement;
    blkcomp_DeclFreeNext(decls);
    return Generate(code.list);
  }
};

const char* const kBefore = "VAR A : BOOL; F : STRUCT X : BOOL; Y : INT; END_STRUCT; END_VAR";
const char* const kMoved = "VAR NEW : DWORD; A : BOOL; F : STRUCT X : BOOL; Y : INT; END_STRUCT; END_VAR";
const char* const kLost = "VAR A : BOOL; F : STRUCT X : BOOL; END_STRUCT; END_VAR";

// An open block answers from its working copy, whose interface is decoded
// once for all the names that resolve against it: each change of the
// working copy's interface is seen by the next network read, whichever
// handle of the block the code names.
TEST_F(InterfaceCheck, AnOpenBlocksInterfaceChangesAreSeenByTheNextResolve) {
  HAUTOBJ fb = NewBlock(AUT_TYPE_FB, "FB5", 5);
  StoreInterface(fb, kBefore);
  const std::vector<uint8_t> machine = NamedCode(fb, kBefore);
  ASSERT_EQ(BC_OK, blkcomp_OpenBlock(fb, session_, 0));
  // Another handle of the block, from an object set.
  HAUTSET set = AUTOpenObjectSet(AUT_SET_WORKING);
  HAUTOBJ other = AUTOSEnterObjectSet(set, fb);
  ASSERT_NE(nullptr, other);
  ASSERT_NE(fb, other);
  struct Step {
    const char* what;
    bool write;             // else the working copy is read from the store
    const char* interface;  // written into the working copy; null: emptied
    uint32_t result;
    uint32_t yAddress;
  };
  const Step steps[] = {
      {"as stored", false, nullptr, 0, 4},
      {"moved", true, kMoved, BLKCOMP_W_ADDRESS_MOVED, 8},
      {"lost", true, kLost, BLKCOMP_W_TYPE_UNRESOLVED, 4},
      {"emptied", true, nullptr, BLKCOMP_W_TYPE_UNRESOLVED, 4},
      {"back", true, kBefore, 0, 4},
  };
  for (const Step& step : steps) {
    if (!step.write) {
      // Read on first use.
    } else if (step.interface) {
      const std::vector<uint8_t> bin = Binary(step.interface);
      ASSERT_EQ(BC_OK,
                blkcomp_WriteAttr(fb, BC_ATTR_INTERFACE, static_cast<uint32_t>(bin.size()), bin.data(), 0));
    } else {
      ASSERT_EQ(BC_OK, blkcomp_ResetAttr(fb, BC_ATTR_INTERFACE, 0, 0));
    }
    for (HAUTOBJ handle : {fb, other, fb}) {
      CodeList back;
      ASSERT_EQ(0u, blkcomp_CodeFromMachineCode(machine.data(), static_cast<uint32_t>(machine.size()), 0,
                                                nullptr, handle, &back.list));
      EXPECT_EQ(step.result, blkcomp_CodeGetNetwork(back.list, 0, 0, nullptr)) << step.what;
      EXPECT_EQ(step.yAddress, Operand1(back.list, 3).address) << step.what;
    }
  }
  // Closed unstored, the block answers from the store again.
  ASSERT_EQ(BC_OK, blkcomp_CloseBlock(fb));
  AUTCloseObjectSet(set);
  StoreInterface(fb, kMoved);
  CodeList back;
  ASSERT_EQ(0u, blkcomp_CodeFromMachineCode(machine.data(), static_cast<uint32_t>(machine.size()), 0, nullptr,
                                            fb, &back.list));
  EXPECT_EQ(BLKCOMP_W_ADDRESS_MOVED, blkcomp_CodeGetNetwork(back.list, 0, 0, nullptr));
}

// The recompiler reads a network with the block it belongs to: names the
// interface still has are 0, moved items are followed (0xA9), lost names are
// 0x3A, and without a block interface names cannot be checked (0x22).
TEST_F(InterfaceCheck, GetNetworkChecksNamesAgainstTheStoredInterface) {
  const char* before = kBefore;
  HAUTOBJ fb = NewBlock(AUT_TYPE_FB, "FB5", 5);
  StoreInterface(fb, before);
  const std::vector<uint8_t> machine = NamedCode(fb, before);

  struct Case {
    const char* name;
    const char* interface;  // null: the block is not given
    uint32_t result;
    uint32_t yAddress;      // where F.Y is afterwards
  };
  const Case cases[] = {
      {"unchanged", before, 0, 4},
      {"moved", kMoved, BLKCOMP_W_ADDRESS_MOVED, 8},
      {"lost", kLost, BLKCOMP_W_TYPE_UNRESOLVED, 4},
      {"no block", nullptr, BLKCOMP_W_NO_INTERFACE, 4},
  };
  for (const Case& c : cases) {
    if (c.interface) StoreInterface(fb, c.interface);
    CodeList back;
    ASSERT_EQ(0u, blkcomp_CodeFromMachineCode(machine.data(), static_cast<uint32_t>(machine.size()), 0, nullptr,
                                              c.interface ? fb : nullptr, &back.list));
    EXPECT_EQ(c.result, blkcomp_CodeGetNetwork(back.list, 0, 0, nullptr)) << c.name;
    EXPECT_EQ(c.yAddress, Operand1(back.list, 3).address) << c.name;
    EXPECT_EQ("L F.Y", Text(back.list, 3)) << c.name;
  }
  // Without names there is nothing to check.
  CodeList plain;
  ASSERT_EQ(0u, blkcomp_CodeCreate(&plain.list, nullptr));
  ASSERT_EQ(0u, Append(plain.list, nullptr, "L MW 4"));
  EXPECT_EQ(0u, blkcomp_CodeGetNetwork(plain.list, 0, 0, nullptr));
}

}  // namespace
