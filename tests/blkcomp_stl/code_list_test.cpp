// Code lists: labels and jump lists, call parameters, editing operations and
// damaged machine code.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "host/blkcomp/stl/stl.h"
#include "host/blkcomp/stl/vk2.h"
#include "tests/blkcomp_stl/test_support.h"

namespace {

using namespace blkstl_test;

// A failed ASSERT leaves only this helper and not the calling test, which then goes on with a
// shorter list. The message names the statement that was refused.
void Fill(blkcomp_CodeList* list, std::initializer_list<const char*> texts) {
  for (const char* t : texts) ASSERT_EQ(Append(list, GermanContext(), t), 0u) << t;
}

// The kind is optional for callers, but the parser is always given a place to write it, the local
// k if need be.
uint32_t Parse(const char* text, blkcomp_Operand** handle, uint8_t* kind = nullptr) {
  uint8_t k = 0;
  return blkcomp_ParseOperand(GermanContext(), text, nullptr, nullptr, nullptr, nullptr, kind ? kind : &k, handle,
                              nullptr);
}

// The symbolic part is fetched but left out, so the result is the operand in its absolute
// spelling. A failed conversion gives "<error>", which cannot equal any expected operand and so
// fails the comparison.
std::string OperandText(blkcomp_Operand* handle) {
  char prefix[BLKCOMP_TEXT_SIZE], absolute[BLKCOMP_TEXT_SIZE], symbolic[BLKCOMP_TEXT_SIZE], suffix[BLKCOMP_TEXT_SIZE];
  if (blkcomp_OperandToText(GermanContext(), handle, 12, nullptr, nullptr, nullptr, prefix, absolute, symbolic,
                            suffix) != 0)
    return "<error>";
  return std::string(prefix) + absolute + suffix;
}

// The result code is dropped: a refused code leaves a null pointer, which the callers assert
// against first. blkcomp_CodeFree takes the address of a pointer, so the deleter hands it its own
// parameter.
std::unique_ptr<blkcomp_CodeList, void (*)(blkcomp_CodeList*)> ReadBack(const std::vector<uint8_t>& code) {
  blkcomp_CodeList* list = nullptr;
  blkcomp_CodeFromMachineCode(code.data(), static_cast<uint32_t>(code.size()), 0, nullptr, nullptr, &list);
  return {list, [](blkcomp_CodeList* l) {
            if (l) blkcomp_CodeFree(&l);
          }};
}

// The emitter's way: append the target first, label it afterwards.
TEST(CodeList, LabelsAndJumpListResolve) {
  List list;
  uint16_t pos = 0;
  // Index 0 is the head that every list starts with, so these five statements take 1 to 5, the
  // first NOP 0 lands on 6 and the second on 9.
  Fill(list.get(), {"L DIB [T_PTR]", "SPL SPL0", "SPA TEND", "SPA T1", "SPA T2"});
  ASSERT_EQ(Append(list.get(), GermanContext(), "NOP 0", &pos), 0u);
  // Jumps are stored by label name when appended, so SPL0 may be defined after the jump that uses
  // it.
  ASSERT_EQ(blkcomp_CodeLabelStatement(list.get(), pos, "SPL0"), 0u);
  Fill(list.get(), {"U L 0.0", "SPA TRET"});
  ASSERT_EQ(Append(list.get(), GermanContext(), "NOP 0", &pos), 0u);
  ASSERT_EQ(blkcomp_CodeLabelStatement(list.get(), pos, "TENDXX"), 0u);  // cut to four characters
  // Linking comes after the last label is set. Labels that are not defined in this list, such as
  // T1, do not make it fail.
  ASSERT_EQ(blkcomp_CodeLink(list.get(), 0, 0), 0u);

  auto back = ReadBack(Generate(list.get()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Text(back.get(), GermanContext(), 6), "SPL0: NOP 0");
  EXPECT_EQ(Text(back.get(), GermanContext(), 9), "TEND: NOP 0");

  // Inside the network the jumps name their statement; T1, T2 and TRET lie
  // in other networks and stay open.
  tk::blkcomp::CodeList decoded;
  // The code is generated a second time from the list that was read back, so the jump targets
  // below have survived a full round trip.
  std::vector<uint8_t> code = Generate(back.get());
  ASSERT_EQ(tk::blkcomp::vk2::Decode(code.data(), code.size(), decoded), 0u);
  EXPECT_EQ(decoded.statements[2].target_index, 6);  // SPL SPL0
  EXPECT_EQ(decoded.statements[3].target_index, 9);  // SPA TEND
  // A target index of -1 marks an open jump. Statement 4 is SPA T1, statement 8 is SPA TRET.
  EXPECT_EQ(decoded.statements[4].target_index, -1);
  EXPECT_EQ(decoded.statements[8].target_index, -1);

  // A label set after a jump labels the jump itself.
  ASSERT_EQ(Append(list.get(), GermanContext(), "SPA SRET", &pos), 0u);
  ASSERT_EQ(blkcomp_CodeLabelStatement(list.get(), pos, "S1"), 0u);
  // The jump keeps its own target; "S1" is only put in front of it.
  EXPECT_EQ(Text(list.get(), GermanContext(), pos), "S1: SPA SRET");
}

TEST(CodeList, DuplicateLabelIsRefused) {
  List list;
  // Appending accepts the second M1. The conflict is found later, by each of the three calls that
  // look at the list as a whole.
  Fill(list.get(), {"M1: NOP 0", "SPA M1", "M1: SET"});
  EXPECT_EQ(blkcomp_CodeLink(list.get(), 0, 0), BLKCOMP_E_LABEL);
  EXPECT_EQ(blkcomp_CodeCheckFormat(list.get(), 4, 0), BLKCOMP_E_LABEL);
  // The buffer is ample, so the refusal must come from the label and not from a lack of space.
  std::vector<uint8_t> buffer(1024);
  uint32_t length = 0, count = 0;
  EXPECT_EQ(blkcomp_CodeGenerate(list.get(), 1024, buffer.data(), &length, &count), BLKCOMP_E_LABEL);
  // The list ends at index 3, so 99 names no statement. The next call uses a valid index, and
  // there it is the leading digit that makes the label invalid.
  EXPECT_EQ(blkcomp_CodeLabelStatement(list.get(), 99, "X"), BLKCOMP_E_NOT_FOUND);
  EXPECT_EQ(blkcomp_CodeLabelStatement(list.get(), 1, "9X"), BLKCOMP_E_SYNTAX);
}

// The emitter's set_call_param: parse, set, read back, release.
TEST(CodeList, CallParametersSurviveTheMachineCode) {
  List list;
  uint16_t pos = 0;
  Fill(list.get(), {"U TqS[1].X", "SPBN C0"});
  ASSERT_EQ(Append(list.get(), GermanContext(), "CALL FB 10,DB 11", &pos), 0u);
  // The parameter numbers leave a gap at 2 and end at 6; both limits are tested after the round
  // trip. Kinds 8 and 12 belong to the operands given by name, 9 to addresses and constants.
  const struct {
    uint32_t n;
    const char* actual;
    uint8_t expected_kind;
  } params[] = {{1, "E 1.0", 9}, {3, "MW 10", 9}, {4, "SQ_FLAGS.CYC_OP", 12}, {5, "T#2s", 9}, {6, "#IN1", 8}};
  for (const auto& p : params) {
    blkcomp_Operand* handle = nullptr;
    uint8_t kind = 0;
    ASSERT_EQ(Parse(p.actual, &handle, &kind), 0u) << p.actual;
    EXPECT_EQ(kind, p.expected_kind) << p.actual;
    // The caller chooses this flag, and the list has to store it with the parameter: it is
    // compared again after reading back.
    uint8_t bit_flag = (kind == 8 || kind == 12) ? 1 : 0;
    ASSERT_EQ(blkcomp_CodeSetCallParam(list.get(), pos, p.n, handle, bit_flag), 0u);
    // Releasing straight after setting shows that the list holds a copy of its own, since the
    // parameter must still be there when the code is generated. The release also clears the
    // handle.
    ASSERT_EQ(blkcomp_ReleaseOperand(GermanContext(), nullptr, nullptr, nullptr, 0, &handle), 0u);
    EXPECT_EQ(handle, nullptr);
  }
  // SPBN C0 above jumps over the call to this label, so it has to be appended before linking.
  Fill(list.get(), {"C0: SET"});
  ASSERT_EQ(blkcomp_CodeLink(list.get(), 0, 0), 0u);

  auto back = ReadBack(Generate(list.get()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Text(back.get(), GermanContext(), pos), "CALL FB 10,DB 11");
  for (const auto& p : params) {
    blkcomp_Operand* handle = nullptr;
    // 9 is neither of the two valid values, so a flag that was not written would be noticed.
    uint8_t flag = 9;
    ASSERT_EQ(blkcomp_CodeGetCallParam(back.get(), pos, p.n, &handle, &flag), 0u) << p.n;
    EXPECT_EQ(OperandText(handle), p.actual);
    EXPECT_EQ(flag, (p.expected_kind == 8 || p.expected_kind == 12) ? 1 : 0);
    blkcomp_ReleaseOperand(GermanContext(), nullptr, nullptr, nullptr, flag, &handle);
  }
  blkcomp_Operand* handle = nullptr;
  uint8_t flag = 0;
  // Three ways to miss: a number skipped when setting, a number past the last one, and a statement
  // that is no call.
  EXPECT_EQ(blkcomp_CodeGetCallParam(back.get(), pos, 2, &handle, &flag), BLKCOMP_E_NOT_FOUND);
  EXPECT_EQ(blkcomp_CodeGetCallParam(back.get(), pos, 7, &handle, &flag), BLKCOMP_E_NOT_FOUND);
  EXPECT_EQ(blkcomp_CodeGetCallParam(back.get(), 1, 1, &handle, &flag), BLKCOMP_E_NOT_FOUND);

  // The call's operands decode to block kind and number.
  blkcomp_StatementRecord record;
  ASSERT_EQ(blkcomp_CodeGetStatement(back.get(), pos, &record), 0u);
  EXPECT_EQ(record.operand_kind, 2);
  // The five parameters are not counted; the two operands are the FB and its instance DB.
  EXPECT_EQ(record.operand_count, 2);
  blkcomp_OperandRecord decoded;
  ASSERT_EQ(blkcomp_DecodeParameter(nullptr, record.operand[0], &decoded), 0u);
  // The mask keeps the low five bits, the area, and drops the width bits above them. An FB decodes
  // to 13 and a DB to 5, each with its number as the address.
  EXPECT_EQ(decoded.area & 0x1F, 13);
  EXPECT_EQ(decoded.address, 10u);
  ASSERT_EQ(blkcomp_DecodeParameter(nullptr, record.operand[1], &decoded), 0u);
  EXPECT_EQ(decoded.area & 0x1F, 5);
  EXPECT_EQ(decoded.address, 11u);
  // Parameters belong to calls only.
  ASSERT_EQ(Parse("E 1.0", &handle), 0u);
  // The handle is a valid operand, so the refusal is due to statement 1, a bit operation.
  EXPECT_EQ(blkcomp_CodeSetCallParam(list.get(), 1, 1, handle, 0), BLKCOMP_E_NOT_FOUND);
  blkcomp_ReleaseOperand(nullptr, nullptr, nullptr, nullptr, 0, &handle);
}

// The recompiler's frame removal and criteria rewriting.
TEST(CodeList, EditingOperations) {
  List list;
  // These nine statements take indexes 1 to 9. Later calls depend on how each deletion moves the
  // rest, so the order of the steps below matters.
  Fill(list.get(), {"NOP 0", "U E 1.0", "= L 0.0", "U E 1.1", "= L 0.1", "NOP 1", "U L 0.0", "U L 0.1",
                    "SPA TRET"});
  ASSERT_EQ(Count(list.get()), 10u);
  // The last index is inclusive: 9 is the return jump, and 10 is already outside.
  EXPECT_EQ(blkcomp_CodeGetNetwork(list.get(), 1, 9, GermanContext()), 0u);
  EXPECT_EQ(blkcomp_CodeGetNetwork(list.get(), 1, 10, GermanContext()), BLKCOMP_E_NOT_FOUND);
  EXPECT_EQ(blkcomp_CodeCheckFormat(list.get(), 4, 0), 0u);

  // Mode 2 takes a single index. Everything behind it moves down by one, which is why the return
  // jump, first at 9, is deleted at 8 in the next call.
  ASSERT_EQ(blkcomp_CodeDeleteStatements(list.get(), 2, 1, 0), 0u);  // the NOP 0
  ASSERT_EQ(blkcomp_CodeDeleteStatements(list.get(), 2, 8, 0), 0u);  // the return jump
  ASSERT_EQ(Count(list.get()), 8u);
  // Copy the first assignment behind the last statement, then drop the criteria part.
  ASSERT_EQ(blkcomp_CodeCopyRange(list.get(), list.get(), 2, 2, 8, 1, 2), 0u);
  // Mode 4 takes a first and a last index, both included. Dropping 1 to 5 leaves the two U
  // statements and the copied assignment behind the head.
  ASSERT_EQ(blkcomp_CodeDeleteStatements(list.get(), 4, 1, 5), 0u);
  ASSERT_EQ(Count(list.get()), 4u);
  EXPECT_EQ(Text(list.get(), GermanContext(), 1), "U L 0.0");
  EXPECT_EQ(Text(list.get(), GermanContext(), 2), "U L 0.1");
  EXPECT_EQ(Text(list.get(), GermanContext(), 3), "= L 0.0");

  // Rewrite a statement through its record: A becomes AN with a new operand.
  blkcomp_StatementRecord record;
  ASSERT_EQ(blkcomp_CodeGetStatement(list.get(), 2, &record), 0u);
  blkcomp_Operand* handle = nullptr;
  ASSERT_EQ(Parse("M 5.5", &handle), 0u);
  record.op = 2;
  // The handle that was in the record came from the list and is simply replaced, not released.
  // Only the handle parsed here is released, after the list has taken its copy.
  record.operand[0] = handle;
  ASSERT_EQ(blkcomp_CodeSetStatement(list.get(), 2, &record), 0u);
  blkcomp_ReleaseOperand(nullptr, nullptr, nullptr, nullptr, 0, &handle);
  EXPECT_EQ(Text(list.get(), GermanContext(), 2), "UN M 5.5");
  // A record that is no valid statement is refused and changes nothing.
  record.op = 16;  // L on a bit
  ASSERT_EQ(blkcomp_CodeGetStatement(list.get(), 1, &record), 0u);
  // Reading the record overwrites it, so the operation has to be set after the read. The operand
  // is then still the bit L 0.0, which a load does not accept.
  record.op = 16;
  EXPECT_EQ(blkcomp_CodeSetStatement(list.get(), 1, &record), BLKCOMP_E_SYNTAX);
  EXPECT_EQ(Text(list.get(), GermanContext(), 1), "U L 0.0");

  // The list now ends at index 3, so a range reaching to 9 is refused as a whole.
  EXPECT_EQ(blkcomp_CodeDeleteStatements(list.get(), 4, 2, 9), BLKCOMP_E_NOT_FOUND);
  EXPECT_EQ(blkcomp_CodeDeleteStatements(list.get(), 4, 0, 1), BLKCOMP_E_NOT_FOUND);  // the head stays
  // Inserting is allowed up to one past the last statement, here 4; 9 would leave a gap.
  EXPECT_EQ(blkcomp_CodeCopyRange(list.get(), list.get(), 1, 1, 9, 1, 2), BLKCOMP_E_NOT_FOUND);

  blkcomp_CodeInfo info{};
  List empty;
  EXPECT_EQ(blkcomp_CodeGetNetwork(empty.get(), 0, 0, GermanContext()), BLKCOMP_E_NOT_FOUND);
  ASSERT_EQ(blkcomp_CodeGetInfo(empty.get(), &info), 0u);
  // An empty list still counts its head, yet it has no network to return.
  EXPECT_EQ(info.statement_count, 1u);
}

TEST(CodeList, FreeAndBufferLimits) {
  blkcomp_CodeList* list = nullptr;
  ASSERT_EQ(blkcomp_CodeCreate(&list, nullptr), 0u);
  Fill(list, {"U E 1.0", "= A 4.0"});
  std::vector<uint8_t> buffer(8);
  uint32_t length = 0, count = 0;
  // Eight bytes hold no more than what precedes the first statement. The failure must leave the
  // list usable, since the same list is generated again with a larger buffer.
  EXPECT_EQ(blkcomp_CodeGenerate(list, 8, buffer.data(), &length, &count), BLKCOMP_E_TOO_SMALL);
  buffer.resize(256);
  ASSERT_EQ(blkcomp_CodeGenerate(list, 256, buffer.data(), &length, &count), 0u);
  // This count leaves out the head, unlike the count in the list's info.
  EXPECT_EQ(count, 2u);
  ASSERT_EQ(blkcomp_CodeFree(&list), 0u);
  EXPECT_EQ(list, nullptr);
  // The first free has set the pointer to null, so a second one is answered with a code of its
  // own.
  EXPECT_EQ(blkcomp_CodeFree(&list), BLKCOMP_E_NOTHING_TO_FREE);
}

// FNV-1a as the machine code's trailer, for altered code that carries a
// correct hash.
void Rehash(std::vector<uint8_t>& code) {
  // The hash covers everything except its own last four bytes. Writing i + 4 on the left keeps the
  // unsigned comparison from wrapping on short input, but the store below still needs at least
  // four bytes.
  uint32_t h = 2166136261u;
  for (size_t i = 0; i + 4 < code.size(); ++i) {
    h ^= code[i];
    h *= 16777619u;
  }
  // The hash is stored with its low byte first: 0x11223344 becomes 44 33 22 11.
  for (int i = 0; i < 4; ++i) code[code.size() - 4 + i] = static_cast<uint8_t>(h >> (8 * i));
}

uint32_t Decode(const std::vector<uint8_t>& code) {
  // The pointer starts with an invalid non-null value, so the null check after a failure passes
  // only if the reader has cleared it itself.
  blkcomp_CodeList* list = reinterpret_cast<blkcomp_CodeList*>(1);
  uint32_t r = blkcomp_CodeFromMachineCode(code.data(), static_cast<uint32_t>(code.size()), 0, nullptr, nullptr,
                                           &list);
  if (r == 0) blkcomp_CodeFree(&list);
  else EXPECT_EQ(list, nullptr);
  return r;
}

TEST(CodeList, DamagedMachineCodeIsRejected) {
  List list;
  uint16_t pos = 0;
  // The statements cover a bit, a conditional jump, an indirect access through AR1, a name and,
  // with the line after, a labelled call with a parameter, so that damage hits many kinds of
  // content.
  Fill(list.get(), {"U E 1.0", "SPB M1", "L DIW [AR1,P#2.0]", "T SQ_FLAGS.X"});
  ASSERT_EQ(Append(list.get(), GermanContext(), "M1: CALL SFC 64", &pos), 0u);
  blkcomp_Operand* handle = nullptr;
  ASSERT_EQ(Parse("TICKS.OLD", &handle), 0u);
  ASSERT_EQ(blkcomp_CodeSetCallParam(list.get(), pos, 1, handle, 0), 0u);
  blkcomp_ReleaseOperand(nullptr, nullptr, nullptr, nullptr, 0, &handle);
  const std::vector<uint8_t> code = Generate(list.get());
  // The unaltered code must be readable, otherwise the rejections below would prove nothing.
  ASSERT_EQ(Decode(code), 0u);

  // Every proper prefix is tried, from no bytes at all up to one byte short of the whole.
  for (size_t n = 0; n < code.size(); ++n) {
    std::vector<uint8_t> cut(code.begin(), code.begin() + static_cast<long>(n));
    EXPECT_EQ(Decode(cut), BLKCOMP_E_BAD_CODE) << "truncated to " << n;
  }
  for (size_t i = 0; i < code.size(); ++i) {
    std::vector<uint8_t> bad = code;
    // The altered byte always differs, since the mask is not zero. Every step of the hash can be
    // reversed, so one changed byte before the trailer always gives another hash.
    bad[i] ^= 0x5A;
    EXPECT_EQ(Decode(bad), BLKCOMP_E_BAD_CODE) << "byte " << i;
  }
  // Contents a generator never writes are refused although the hash fits.
  const struct {
    const char* what;
    size_t offset;
    uint8_t value;
  } forged[] = {
      {"version", 3, 2},       {"statement count", 4, 9}, {"unknown operation", 8, 99},
      {"unknown flags", 9, 0x80}, {"operand kind", 10, 42}, {"area of E 1.0", 11, 31},
  };
  for (const auto& f : forged) {
    std::vector<uint8_t> bad = code;
    bad[f.offset] = f.value;
    // With the hash made to fit again, only the check of the contents can refuse the code.
    Rehash(bad);
    EXPECT_EQ(Decode(bad), BLKCOMP_E_BAD_CODE) << f.what;
  }
  std::vector<uint8_t> tail = code;
  // The extra byte goes in before the trailer. All statements are intact, so the refusal is due to
  // the bytes left over after the last one.
  tail.insert(tail.end() - 4, 0);
  Rehash(tail);
  EXPECT_EQ(Decode(tail), BLKCOMP_E_BAD_CODE);
  EXPECT_EQ(Decode({}), BLKCOMP_E_BAD_CODE);
}

// Duration constants in machine code carry 64 bits; the reader checks them
// by their text, which must exist for every value, also the smallest.
TEST(CodeList, DurationConstantsOutOfRangeAreRefused) {
  tk::blkcomp::Operand t;
  t.kind = tk::blkcomp::OperandKind::Constant;
  t.area = tk::blkcomp::kAreaConstant;
  t.form = tk::blkcomp::ConstForm::Time;
  // The smallest value has no positive counterpart in 64 signed bits, so the text cannot be made
  // by just negating it. Both time forms must give the same digits.
  t.value = INT64_MIN;
  EXPECT_EQ(tk::blkcomp::OperandText(t, tk::blkcomp::Mnemonics::German),
            "T#-106751991167d7h12m55s808ms");
  t.form = tk::blkcomp::ConstForm::Y4Time;
  EXPECT_EQ(tk::blkcomp::OperandText(t, tk::blkcomp::Mnemonics::German),
            "Y4T#-106751991167d7h12m55s808ms");

  List list;
  Fill(list.get(), {"L T#-24D20H31M23S647MS"});
  const std::vector<uint8_t> code = Generate(list.get());
  ASSERT_EQ(Decode(code), 0u);
  // This is the constant above in milliseconds: 24 days, 20 hours, 31 minutes and 23 seconds are
  // 2147483 seconds, and 647 ms are added.
  const int64_t smallest = -2147483647;
  std::vector<uint8_t> le(8);
  for (int i = 0; i < 8; ++i) le[i] = static_cast<uint8_t>(static_cast<uint64_t>(smallest) >> (8 * i));
  // The value is searched for by its eight bytes, low byte first, so the test does not depend on
  // where the operand is stored.
  const auto at = std::search(code.begin(), code.end(), le.begin(), le.end());
  ASSERT_NE(at, code.end());
  // Besides the two extremes, the last two values lie just one step beyond -2147483647 and
  // 2147483647.
  for (int64_t forged : {INT64_MIN, INT64_MAX, int64_t{-2147483648LL}, int64_t{2147483648LL}}) {
    std::vector<uint8_t> bad = code;
    for (int i = 0; i < 8; ++i)
      bad[static_cast<size_t>(at - code.begin()) + i] = static_cast<uint8_t>(static_cast<uint64_t>(forged) >> (8 * i));
    Rehash(bad);
    EXPECT_EQ(Decode(bad), BLKCOMP_E_BAD_CODE) << forged;
  }
}

// Registers written as operands ("L DINO", "TAR1 AR2") are operations of
// their own; an interface item of such a name is written with '#'. A
// statement that names it without '#' would read back as the register form,
// so it is refused as a statement and as machine code.
TEST(CodeList, RegisterFormsAreNoInterfaceNames) {
  using tk::blkcomp::Statement;
  // A register form has an operation of its own and no operand. With '#', or with a name that is
  // no register such as S_PTR, the same mnemonic takes one operand.
  const struct {
    const char* text;
    uint8_t op;
    size_t operands;
  } cases[] = {
      {"L DINO", tk::blkcomp::kOpLoadDiNumber, 0}, {"L DBNO", tk::blkcomp::kOpLoadDbNumber, 0},
      {"L DILG", tk::blkcomp::kOpLoadDiLength, 0}, {"L DBLG", tk::blkcomp::kOpLoadDbLength, 0},
      {"TAR1 AR2", tk::blkcomp::kOpAr1ToAr2, 0},    {"LAR1 AR2", tk::blkcomp::kOpAr2ToAr1, 0},
      {"TAR", tk::blkcomp::kOpSwapAr, 0},          {"L #DINO", tk::blkcomp::kOpL, 1},
      {"TAR1 #AR2", 132, 1},                       {"TAR1 S_PTR", 132, 1},
  };
  for (const auto& c : cases) {
    Statement st;
    ASSERT_EQ(tk::blkcomp::AssembleText(c.text, tk::blkcomp::Mnemonics::German, st), 0u) << c.text;
    EXPECT_EQ(st.op, c.op) << c.text;
    EXPECT_EQ(st.operands.size(), c.operands) << c.text;
    EXPECT_TRUE(tk::blkcomp::CheckStatement(st)) << c.text;
  }
  // Lower case makes no difference: "ar2" without '#' would be read as the register just the same.
  for (const char* text : {"L #DINO", "TAR1 #AR2", "LAR1 #ar2"}) {
    Statement st;
    ASSERT_EQ(tk::blkcomp::AssembleText(text, tk::blkcomp::Mnemonics::German, st), 0u) << text;
    st.operands[0].reg = 0;  // the name without '#'
    EXPECT_FALSE(tk::blkcomp::CheckStatement(st)) << text;
    tk::blkcomp::CodeList list;
    list.statements.push_back(st);
    std::vector<uint8_t> code;
    // Encoding such a statement succeeds, so it is the reader that has to refuse it.
    ASSERT_EQ(tk::blkcomp::vk2::Encode(list, code), 0u);
    EXPECT_EQ(Decode(code), BLKCOMP_E_BAD_CODE) << text;
  }
}

}  // namespace
