// Records the compiler's statement emitter builds by hand rather than from
// text: bit operations on named, local and indirect bits, jumps, plain
// operations.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/blkcomp_stl/test_support.h"

namespace {

using namespace blkstl_test;

TEST(EmitterRecords, HandBuiltRecordsAppend) {
  // The table gives the bytes as the emitter sets them. The pointer constants P#1.6 and P#0.3
  // become indirect bit accesses through the second byte: 0x06 gives [AR1,...] and 0x07 gives
  // [AR2,...].
  const struct {
    uint8_t op;
    const char* operand;  // null: none
    uint8_t kind_bits0, kind_bits1;
    const char* target;
    uint8_t expected_kind;
    const char* expected;
  } cases[] = {
      {11, "MOPEDGE.OFF", 0x26, 0x01, nullptr, 12, "FP MOPEDGE.OFF"},
      {1, "L0.0", 0x27, 0x01, nullptr, 9, "U L 0.0"},
      {7, "P#1.6", 0x26, 0x06, nullptr, 9, "S DIX [AR1,P#1.6]"},
      {8, "P#0.3", 0x26, 0x07, nullptr, 9, "R DIX [AR2,P#0.3]"},
      {113, nullptr, 0x10, 0, "ROLL", 0, "SPB ROLL"},
      {128, nullptr, 0x10, 0, "NX_SXYZ", 0, "LOOP NX_S"},  // the label field holds four characters
      {231, nullptr, 0, 0, nullptr, 0, "SET"},
  };
  List list;
  uint32_t index = 0;
  for (const auto& c : cases) {
    blkcomp_StatementRecord record;
    // Clearing the record matters for the steps below: a null operand means that there is none to
    // release, and an empty target means no jump.
    std::memset(&record, 0, sizeof record);
    record.op = c.op;
    record.kind_bits[0] = c.kind_bits0;
    record.kind_bits[1] = c.kind_bits1;
    if (c.operand) {
      uint8_t kind = 0;
      ASSERT_EQ(blkcomp_ParseOperand(GermanContext(), c.operand, nullptr, nullptr, nullptr, nullptr, &kind,
                                     &record.operand[0], nullptr),
                0u);
      EXPECT_EQ(kind, c.expected_kind) << c.operand;
      record.operand_count = 1;
    }
    if (c.target) {
      // At most four characters are copied, with no terminator for names of four or more:
      // "NX_SXYZ" arrives as "NX_S".
      std::strncpy(record.target, c.target, 4);
      // A jump counts its label as an operand although the operand handle stays null.
      record.operand_count = 1;
    }
    uint16_t pos = 0;
    ASSERT_EQ(blkcomp_CodeAppend(list.get(), &record, &pos), 0u) << c.expected;
    // Positions start at 1 because the list's head occupies 0.
    EXPECT_EQ(pos, ++index);
    // The handle is released right after the append; the texts compared below come from the list's
    // own copy.
    if (record.operand[0]) blkcomp_ReleaseOperand(nullptr, nullptr, nullptr, nullptr, 0, &record.operand[0]);
  }
  List back;
  std::vector<uint8_t> code = Generate(list.get());
  ASSERT_EQ(blkcomp_CodeFromMachineCode(code.data(), static_cast<uint32_t>(code.size()), 0, nullptr, nullptr,
                                        back.out()),
            0u);
  // Texts are compared after the round trip through machine code, so the hand-set bytes must
  // produce the same statement that the text form would.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Text(back.get(), GermanContext(), static_cast<uint32_t>(i + 1)), cases[i].expected);

  // The recompiler reads the operation, the instance flag and the area.
  blkcomp_StatementRecord record;
  ASSERT_EQ(blkcomp_CodeGetStatement(back.get(), 1, &record), 0u);
  EXPECT_EQ(record.op, 11);
  // The named bit MOPEDGE.OFF has the instance flag and area 6; the local bit in statement 2 has
  // no flag and area 7. These areas match the low digit of the bytes 0x26 and 0x27 set above.
  EXPECT_EQ(record.instance_flag, 1);
  EXPECT_EQ(record.area, 6);
  EXPECT_EQ(record.operand_kind, 1);
  ASSERT_EQ(blkcomp_CodeGetStatement(back.get(), 2, &record), 0u);
  EXPECT_EQ(record.instance_flag, 0);
  EXPECT_EQ(record.area, 7);
  // Releasing a handle that belongs to the list leaves the list intact.
  blkcomp_Operand* borrowed = record.operand[0];
  EXPECT_EQ(blkcomp_ReleaseOperand(nullptr, nullptr, nullptr, nullptr, 0, &borrowed), 0u);
  EXPECT_EQ(Text(back.get(), GermanContext(), 2), "U L 0.0");
}

TEST(EmitterRecords, InvalidRecordsAreRefused) {
  List list;
  blkcomp_Operand* word = nullptr;
  uint8_t kind = 0;
  ASSERT_EQ(blkcomp_ParseOperand(GermanContext(), "MW 10", nullptr, nullptr, nullptr, nullptr, &kind, &word, nullptr),
            0u);
  // Each row breaks one rule. MW 10 is a valid operand in itself, but it is no bit for operation 1
  // and no pointer for the indirect form 0x06. The jump has a count of 1 but an empty target.
  const struct {
    const char* what;
    uint8_t op;
    uint8_t count;
    blkcomp_Operand* operand;
    uint8_t kind_bits1;
  } cases[] = {
      {"unknown operation", 99, 0, nullptr, 0},
      {"bit operation on a word", 1, 1, word, 0},
      {"operand missing", 1, 1, nullptr, 0},
      {"indirect form without pointer", 1, 1, word, 0x06},
      {"jump without label", 112, 1, nullptr, 0},
      {"operand count out of range", 16, 3, word, 0},
  };
  for (const auto& c : cases) {
    blkcomp_StatementRecord record;
    std::memset(&record, 0, sizeof record);
    record.op = c.op;
    record.operand_count = c.count;
    record.operand[0] = c.operand;
    record.kind_bits[1] = c.kind_bits1;
    uint16_t pos = 0;
    EXPECT_EQ(blkcomp_CodeAppend(list.get(), &record, &pos), BLKCOMP_E_SYNTAX) << c.what;
  }
  // Only the head is left, so no refused record was added even in part.
  EXPECT_EQ(Count(list.get()), 1u);
  // The cases share this one handle, so it is released only after the last of them.
  blkcomp_ReleaseOperand(nullptr, nullptr, nullptr, nullptr, 0, &word);
}

// A name of the block's interface that reads as an address in the other
// mnemonic set is shown there with "#".
TEST(EmitterRecords, NamesStayNamesInTheOtherSet) {
  List list;
  // EB1 is an input byte in the German set but a plain name in the international one, and QD4 is
  // the reverse. Each statement is therefore entered in the set where the word is a name.
  ASSERT_EQ(Append(list.get(), InternationalContext(), "L EB1"), 0u);
  ASSERT_EQ(Append(list.get(), GermanContext(), "L DIB [QD4]"), 0u);
  EXPECT_EQ(Text(list.get(), InternationalContext(), 1), "L EB1");
  // Without the '#' this text would read back in German as the input byte, which is a different
  // statement.
  EXPECT_EQ(Text(list.get(), GermanContext(), 1), "L #EB1");
  EXPECT_EQ(Text(list.get(), GermanContext(), 2), "L DIB [QD4]");
  EXPECT_EQ(Text(list.get(), InternationalContext(), 2), "L DIB [#QD4]");
  std::vector<uint8_t> code = Generate(list.get());
  List back;
  ASSERT_EQ(blkcomp_CodeFromMachineCode(code.data(), static_cast<uint32_t>(code.size()), 0, nullptr, nullptr,
                                        back.out()),
            0u);
  // The machine code must record that EB1 is a name, or the '#' would be lost here.
  EXPECT_EQ(Text(back.get(), GermanContext(), 1), "L #EB1");
}

}  // namespace
