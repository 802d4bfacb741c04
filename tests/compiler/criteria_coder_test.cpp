// The criteria lists of a condition for the online display: the address
// codes of criteria operands in every form, and the operation and address
// lists of whole statement lists with their fallbacks.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "compiler/frame/instance.h"
#include "compiler/gen/criteria.h"
#include "compiler/lang/operand.h"
#include "host/blkcomp/blkcomp.h"
#include "tests/compiler/tkcomp_fixture.h"

namespace criteria_coder_test {

using tk::comp::gen::AppendCriterionCode;
using tk::comp::gen::CriteriaCoder;
using tk::comp::gen::CriterionAddress;
using Bytes = std::vector<uint8_t>;

TEST(CriteriaAddressCode, EveryAreaAndSizeGetsItsForm) {
  using namespace tk::comp;
  struct Row {
    const char* what;
    CriterionAddress a;
    int32_t instance_db;
    Bytes code;
    int32_t result;
  } rows[] = {
      {"input 1.0", {kAreaInputs, kTypeBool, 0, 1, 0}, 0, {0x80, 0x08}, 0},
      {"output 511.7", {kAreaOutputs, kTypeBool, 0, 511, 7}, 0, {0x9F, 0xFF}, 0},
      {"memory 2.3", {kAreaMemory, kTypeBool, 0, 2, 3}, 0, {0xA0, 0x13}, 0},
      {"local 0.0 (comparison)", {kAreaLocal, kTypeBool, 0, 0, 0}, 0, {0xB0, 0x00}, 0},
      {"instance without block", {kAreaInstance, kTypeBool, 0, 3, 1}, 0, {0xC0, 0x19}, 0},
      // 600 * 8 = 4800 = 0x12C0.
      {"input 600.0", {kAreaInputs, kTypeBool, 0, 600, 0}, 0, {240, 0x12, 0xC0}, 0},
      {"memory 8191.7", {kAreaMemory, kTypeBool, 0, 8191, 7}, 0, {242, 0xFF, 0xFF}, 0},
      // 9000 * 8 = 72000 = 0x011940.
      {"input 9000.0", {kAreaInputs, kTypeBool, 0, 9000, 0}, 0, {244, 0x01, 0x19, 0x40}, 0},
      {"local 600.1", {kAreaLocal, kTypeBool, 0, 600, 1}, 0, {251, 0x00, 0x12, 0xC1}, 0},
      {"data block 5 bit 10.2", {kAreaDataBlock, kTypeBool, 5, 10, 2}, 0, {248, 5, 0x00, 0x52}, 0},
      {"data block 300 bit 10.0", {kAreaDataBlock, kTypeBool, 300, 10, 0}, 0, {249, 0x01, 0x2C, 0x00, 0x50}, 0},
      // D = 300, A = 72001: 300 >> 13 = 0, (300 >> 5) & 0xFF = 9, ((300 << 3) | 1) & 0xFF = 0x61.
      {"data block 300 bit 9000.1", {kAreaDataBlock, kTypeBool, 300, 9000, 1}, 0, {250, 0, 9, 0x61, 0x19, 0x41}, 0},
      {"instance bit with instance block 7", {kAreaInstance, kTypeBool, 0, 4, 0}, 7, {248, 7, 0x00, 0x20}, 0},
      {"timer 5", {kAreaTimer, kTypeTimer, 0, 5, 0}, 0, {0xD0, 0x05}, 0},
      {"counter 300", {kAreaCounter, kTypeCounter, 0, 300, 0}, 0, {0xE1, 0x2C}, 0},
      {"timer 5000", {kAreaTimer, kTypeTimer, 0, 5000, 0}, 0, {251, 0xD0, 0x13, 0x88}, 0},
      {"data block 0", {kAreaDataBlock, kTypeBool, 0, 1, 0}, 0, {255, 255}, 422},
      {"bit 8", {kAreaMemory, kTypeBool, 0, 1, 8}, 0, {255, 255}, 422},
      {"a word", {kAreaMemory, kTypeWord, 0, 10, 0}, 0, {255, 255}, 0},
      {"a constant", {kAreaConstant, kTypeBool, 0, 0, 0}, 0, {255, 255}, 0},
  };
  for (const Row& r : rows) {
    Bytes out{0x55};
    EXPECT_EQ(r.result, AppendCriterionCode(r.a, r.instance_db, &out)) << r.what;
    Bytes expected{0x55};
    expected.insert(expected.end(), r.code.begin(), r.code.end());
    EXPECT_EQ(expected, out) << r.what;
  }
}

// gc_statement lists for the coder.
class Statements {
 public:
  Statements(std::initializer_list<std::pair<const char*, const char*>> lines) {
    for (const auto& [op, operand] : lines) {
      gc_statement s{};
      std::snprintf(s.operation, sizeof s.operation, "%s", op);
      std::snprintf(s.operand, sizeof s.operand, "%s", operand);
      list_.push_back(s);
    }
    list_.push_back(gc_statement{});
  }
  const gc_statement* get() const { return list_.data(); }

 private:
  std::vector<gc_statement> list_;
};

class CriteriaCoderTest : public tkcomp_test::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    instance_ = tk::comp::InstanceTable::Get()->Find(Open());
    ASSERT_NE(nullptr, instance_);
  }
  // The errors listed, as (location, detail, number).
  std::vector<std::tuple<int32_t, int32_t, int32_t>> Errors() const {
    std::vector<std::tuple<int32_t, int32_t, int32_t>> out;
    for (int32_t i = 0; i < instance_->errors.Count(); ++i) {
      const gc_message& m = instance_->errors.Array()[i];
      out.emplace_back(m.location, m.detail, m.number);
    }
    return out;
  }
  tk::comp::Instance* instance_ = nullptr;
};

TEST_F(CriteriaCoderTest, ACriteriaConditionGivesBothLists) {
  // Two contacts and a comparator evaluated into criteria bits, then the
  // logic over them as the host writes it.
  Statements lines{{"U", "E 1.0"},  {"=", "CRIT[0]"}, {"L", "MW 10"},   {"L", "5"},        {"==I", ""},
                   {"=", "CRIT[1]"}, {"A", "M 2.3"},  {"=", "CRIT[2]"}, {"NOP", "1"},     {"U", "CRIT[0]"},
                   {"U(", ""},       {"O", "CRIT[1]"}, {"ON", "CRIT[2]"}, {")", ""},       {"O", ""},
                   {"UN", "CRIT[0]"}, {"AN", "CRIT[1]"}, {"O(", ""},     {"A(", ""},        {")", ""},
                   {")", ""}};
  CriteriaCoder coder(*instance_, instance_->errors, 0);
  EXPECT_EQ((Bytes{12, 14, 11, 12, 4, 10, 8, 6, 6, 9, 11, 10, 10}), coder.OperationList(lines.get()));
  EXPECT_EQ((Bytes{6, 0x80, 0x08, 0xB0, 0x00, 0xA0, 0x13}), coder.AddressList(lines.get()));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(CriteriaCoderTest, TheEdgeCasesOfOneCriterion) {
  CriteriaCoder coder(*instance_, instance_->errors, 0);
  Statements one{{"U", "E1.0"}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"U", "CRIT[0]"}};
  EXPECT_EQ((Bytes{1, 14}), coder.OperationList(one.get()));
  EXPECT_EQ((Bytes{2, 0x80, 0x08}), coder.AddressList(one.get()));
  // A data block bit, and an instance bit coded with the instance data block.
  Statements db{{"U", "DB300.DBX10.0"}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"U", "CRIT[0]"}};
  EXPECT_EQ((Bytes{5, 249, 0x01, 0x2C, 0x00, 0x50}), coder.AddressList(db.get()));
  Statements input{{"U", "E 600.0"}, {"=", "CRIT[0]"}, {"U", "E9000.0"}, {"=", "CRIT[1]"}, {"NOP", "1"}};
  EXPECT_EQ((Bytes{7, 240, 0x12, 0xC0, 244, 0x01, 0x19, 0x40}), coder.AddressList(input.get()));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(CriteriaCoderTest, NamesOfTheBlocksInterfaceArePlacedByItsDeclarations) {
  HBCDECL decl = nullptr;
  uint32_t position = 0;
  ASSERT_EQ(BC_OK, blkcomp_DeclFromSource(instance_->host.context,
                                          "VAR_INPUT Start : BOOL; Stop : BOOL; END_VAR VAR Level : INT; END_VAR",
                                          &decl, &position, nullptr));
  Statements lines{{"U", "#Stop"}, {"=", "CRIT[0]"}, {"U", "Level"}, {"=", "CRIT[1]"}, {"NOP", "1"}};
  // Without the declarations a name has no address; with them an input
  // of the block is an instance bit, coded with the instance data block
  // when its number is known; a word is no criterion.
  EXPECT_EQ((Bytes{4, 255, 255, 255, 255}), CriteriaCoder(*instance_, instance_->errors, 0).AddressList(lines.get()));
  EXPECT_EQ((Bytes{4, 0xC0, 0x01, 255, 255}),
            CriteriaCoder(*instance_, instance_->errors, 0, decl).AddressList(lines.get()));
  EXPECT_EQ((Bytes{6, 248, 7, 0x00, 0x01, 255, 255}),
            CriteriaCoder(*instance_, instance_->errors, 7, decl).AddressList(lines.get()));
  EXPECT_TRUE(Errors().empty());
  blkcomp_DeclFreeNext(decl);
}

TEST_F(CriteriaCoderTest, FaultyListsGiveTheFallbacksAndTheirMessages) {
  struct Row {
    const char* what;
    bool null;
    Statements lines;
    Bytes operations;
    Bytes addresses;
    std::vector<std::tuple<int32_t, int32_t, int32_t>> errors;
  };
  Row rows[] = {
      {"no list", true, Statements{}, {1, 0}, {2, 255, 255}, {{0, 1120, 49}, {0, 1124, 49}}},
      {"empty list", false, Statements{}, {1, 0}, {2, 255, 255}, {{0, 1121, 49}, {0, 1125, 49}}},
      {"no separator", false, Statements{{"U", "E1.0"}, {"=", "CRIT[0]"}}, {1, 0}, {2, 0x80, 0x08}, {{0, 1121, 49}}},
      {"nothing after the separator", false, Statements{{"U", "E1.0"}, {"=", "CRIT[0]"}, {"NOP", "1"}}, {1, 0},
       {2, 0x80, 0x08}, {{0, 1123, 49}}},
      // An unknown line in either part is coded 0 (logic) or 255, 255
      // (criteria) with message 11; an operand the host cannot resolve,
      // and one that is no bit, gets 255, 255 without a message.
      {"unknown lines", false,
       Statements{{"X", "E1.0"}, {"U", "NOSUCHNAME"}, {"=", "CRIT[0]"}, {"U", "MW4"}, {"=", "CRIT[1]"}, {"NOP", "1"},
                  {"X", "CRIT[0]"}, {"UN(", ""}},
       {2, 0, 0}, {6, 255, 255, 255, 255, 255, 255}, {{100, 0, 11}}},
  };
  for (Row& r : rows) {
    instance_->errors.Clear();
    CriteriaCoder coder(*instance_, instance_->errors, 0);
    const gc_statement* list = r.null ? nullptr : r.lines.get();
    EXPECT_EQ(r.operations, coder.OperationList(list)) << r.what;
    EXPECT_EQ(r.addresses, coder.AddressList(list)) << r.what;
    EXPECT_EQ(r.errors, Errors()) << r.what;
  }
}

TEST_F(CriteriaCoderTest, ListsLongerThan255EntriesFallBack) {
  std::vector<gc_statement> lines;
  auto add = [&lines](const char* op, const char* operand) {
    gc_statement s{};
    std::snprintf(s.operation, sizeof s.operation, "%s", op);
    std::snprintf(s.operand, sizeof s.operand, "%s", operand);
    lines.push_back(s);
  };
  // 128 criteria of two bytes each: 256 address bytes.
  for (int i = 0; i < 128; ++i) {
    add("U", "M1.0");
    add("=", "CRIT[0]");
  }
  add("NOP", "1");
  for (int i = 0; i < 256; ++i) add("O", "CRIT[0]");
  lines.push_back(gc_statement{});
  CriteriaCoder coder(*instance_, instance_->errors, 0);
  EXPECT_EQ((Bytes{1, 0}), coder.OperationList(lines.data()));
  EXPECT_EQ((Bytes{2, 255, 255}), coder.AddressList(lines.data()));
  EXPECT_EQ(1, instance_->errors.Count());  // the same message for both lists
  EXPECT_EQ((std::tuple<int32_t, int32_t, int32_t>{100, 0, 118}), Errors().front());
  // One criterion fewer fits: 254 bytes.
  lines.erase(lines.begin(), lines.begin() + 2);
  EXPECT_EQ(255u, coder.AddressList(lines.data()).size());
}

}  // namespace criteria_coder_test
