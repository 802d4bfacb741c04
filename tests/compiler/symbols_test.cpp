// The step and transition symbol tables through the gc_sym_ exports.
#include "compiler/frame/symbols.h"

#include <string>

#include "compiler/frame/options.h"
#include "tests/compiler/tkcomp_fixture.h"

namespace {

using tkcomp_test::ProjectTest;

class SymbolsTest : public ProjectTest {};

struct Kind {
  const char* what;
  int32_t (*def)(int32_t, int32_t, const char*);
  int32_t (*upd_num)(int32_t, const char*, int32_t);
  int32_t (*upd_name)(int32_t, int32_t, const char*);
  int32_t (*undef)(int32_t, int32_t);
  int32_t (*rank)(int32_t, int32_t);
  int32_t full;
};
const Kind kKinds[] = {
    {"steps", gc_sym_def_s, gc_sym_upd_snum, gc_sym_upd_sname, gc_sym_undef_s, gc_sym_get_sidx, 101},
    {"transitions", gc_sym_def_t, gc_sym_upd_tnum, gc_sym_upd_tname, gc_sym_undef_t, gc_sym_get_tidx, 102},
};

TEST_F(SymbolsTest, DefineChecksNumberAndName) {
  struct Case {
    int32_t number;
    const char* name;
    int32_t code;
  } cases[] = {
      {0, "Fill", 205}, {1000, "Fill", 205}, {-1, "Fill", 205},
      {1, "", 206}, {1, "Step", 206}, {1, "initial_step", 206}, {1, "FB12", 206}, {1, "udt7", 206},
      {1, "sfb3", 206}, {1, "TIMER", 206}, {1, "__ERROR", 206},
      {1, "a__b", 206}, {1, "Fill_", 206}, {1, "_Fill", 206}, {1, "9Fill", 206}, {1, "Fill-1", 206},
      {1, "Fill\xe4", 206}, {1, "ABCDEFGHIJKLMNOPQRSTUVWXY", 206},
      {1, "FB1A", 0}, {2, "FC12", 0}, {3, "a_b_c", 0}, {4, "ABCDEFGHIJKLMNOPQRSTUVWX", 0}, {999, "Last", 0},
      {1, "Again", 201}, {5, "fill", 0}, {6, "FILL", 202},
  };
  for (const Kind& k : kKinds) {
    int32_t h = Open();
    for (const Case& c : cases) EXPECT_EQ(c.code, k.def(h, c.number, c.name)) << k.what << " " << c.name;
    gc_com_close(h);
    handles_.clear();
  }
}

TEST_F(SymbolsTest, StepsAndTransitionsShareOneNameSpace) {
  int32_t h = Open();
  ASSERT_EQ(0, gc_sym_def_s(h, 5, "Fill"));
  EXPECT_EQ(202, gc_sym_def_t(h, 7, "FILL"));
  EXPECT_EQ(0, gc_sym_def_t(h, 5, "Drain"));  // numbers are per table
  EXPECT_EQ(202, gc_sym_upd_sname(h, 5, "drain"));
  EXPECT_EQ(202, gc_sym_def_s(h, 8, "TqT_0"));  // the fixed head's name is taken
}

TEST_F(SymbolsTest, RenameRenumberAndRemove) {
  for (const Kind& k : kKinds) {
    int32_t h = Open();
    ASSERT_EQ(0, k.def(h, 3, "Fill"));
    ASSERT_EQ(0, k.def(h, 4, "Heat"));
    struct Step {
      const char* what;
      int32_t result;
      int32_t code;
    } steps[] = {
        {"rename to its own name", k.upd_name(h, 3, "FILL"), 202},
        {"rename to the other's name", k.upd_name(h, 3, "heat"), 202},
        {"rename an undefined number", k.upd_name(h, 9, "New"), 205},
        {"rename to an empty name", k.upd_name(h, 3, ""), 206},
        {"rename to a reserved word", k.upd_name(h, 3, "network"), 206},
        {"rename", k.upd_name(h, 3, "Pour"), 0},
        {"renumber to its own number", k.upd_num(h, "pour", 3), 201},
        {"renumber an unknown name", k.upd_num(h, "Fill", 5), 206},
        {"renumber out of range", k.upd_num(h, "Pour", 1000), 205},
        {"renumber to a used number", k.upd_num(h, "Pour", 4), 201},
        {"renumber", k.upd_num(h, "Pour", 30), 0},
        {"remove an undefined number", k.undef(h, 3), 205},
        {"remove", k.undef(h, 30), 0},
        {"remove twice", k.undef(h, 30), 205},
        {"the name is free again", k.def(h, 31, "Pour"), 0},
        {"the name given up by the rename is free", k.def(h, 32, "fILL"), 0},
        {"a name found in any case", k.upd_num(h, "pOUR", 33), 0},
    };
    for (const Step& s : steps) EXPECT_EQ(s.code, s.result) << k.what << ": " << s.what;
    gc_com_close(h);
    handles_.clear();
  }
}

TEST_F(SymbolsTest, RankCountsSmallerDefinedNumbers) {
  for (const Kind& k : kKinds) {
    int32_t h = Open();
    ASSERT_EQ(0, k.def(h, 30, "A"));
    ASSERT_EQ(0, k.def(h, 10, "B"));
    ASSERT_EQ(0, k.def(h, 20, "C"));
    struct { int32_t number, rank; } ranks[] = {{10, 1}, {20, 2}, {30, 3}, {15, 0}, {0, 0}, {1000, 0}};
    for (auto r : ranks) EXPECT_EQ(r.rank, k.rank(h, r.number)) << k.what << " " << r.number;
    ASSERT_EQ(0, k.undef(h, 10));
    EXPECT_EQ(1, k.rank(h, 20)) << k.what;
    gc_com_close(h);
    handles_.clear();
  }
}

// A definition takes the lowest free entry, which names its record, and a
// number is found at its entry after every removal, renumbering and reset.
TEST(SymbolEntries, DefinitionsTakeTheLowestFreeEntry) {
  tk::comp::Options options;
  tk::comp::SymbolTable table{true, options};
  for (int32_t n = 1; n <= 5; ++n) ASSERT_EQ(0, table.Define(10 * n, "N" + std::to_string(n)));
  ASSERT_EQ(0, table.Remove(40));
  ASSERT_EQ(0, table.Remove(20));
  EXPECT_EQ(tk::comp::SymbolTable::kNone, table.IndexOfNumber(20));
  ASSERT_EQ(0, table.Define(7, "A"));
  ASSERT_EQ(0, table.Define(8, "B"));
  ASSERT_EQ(0, table.Define(9, "C"));
  ASSERT_EQ(0, table.Renumber("N5", 999));
  struct {
    int32_t number;
    int index;
  } expected[] = {{0, 0},
                  {10, 1},
                  {7, 2},
                  {30, 3},
                  {8, 4},
                  {999, 5},
                  {9, 6},
                  {50, tk::comp::SymbolTable::kNone},
                  {40, tk::comp::SymbolTable::kNone},
                  {1000, tk::comp::SymbolTable::kNone}};
  for (const auto& e : expected) EXPECT_EQ(e.index, table.IndexOfNumber(e.number)) << e.number;
  EXPECT_EQ(table.At(2).name, "A");
  EXPECT_EQ(table.At(2).operand, "#A");
  EXPECT_EQ(table.At(5).operand, "#N5");
  // A step keeps at most 2047 characters of its comment; a removed entry
  // keeps nothing.
  ASSERT_EQ(0, table.Define(11, "Commented", std::string(3000, 'x').c_str()));
  const int commented = table.IndexOfNumber(11);
  EXPECT_EQ(table.At(commented).text, std::string(2047, 'x'));
  ASSERT_EQ(0, table.Remove(11));
  const auto& freed = table.At(commented);
  EXPECT_EQ(freed.number, -1);
  EXPECT_TRUE(freed.name.empty() && freed.operand.empty() && freed.text.empty());
  table.Reset();
  EXPECT_EQ(tk::comp::SymbolTable::kNone, table.IndexOfNumber(10));
  EXPECT_EQ(0, table.IndexOfNumber(0));
  ASSERT_EQ(0, table.Define(10, "Again"));
  EXPECT_EQ(1, table.IndexOfNumber(10));
}

// Without records of their own the entries are elements of one array.
TEST(SymbolEntries, OperandsNameTheArrayElementOfTheEntry) {
  tk::comp::Options options;
  options.ssb_level = 261;
  ASSERT_FALSE(options.IndividualRecords());
  tk::comp::SymbolTable steps{true, options}, transitions{false, options};
  for (int32_t n = 1; n <= 12; ++n) {
    ASSERT_EQ(0, steps.Define(n, "S" + std::to_string(n)));
    ASSERT_EQ(0, transitions.Define(n, "T" + std::to_string(n)));
  }
  EXPECT_EQ(steps.At(1).operand, "#TqS[1]");
  EXPECT_EQ(steps.At(12).operand, "#TqS[12]");
  EXPECT_EQ(transitions.At(12).operand, "#TqT[12]");
  ASSERT_EQ(0, steps.Rename(12, "Renamed"));
  EXPECT_EQ(steps.At(12).operand, "#TqS[12]");
}

// The same boundary as the chart analyser's (frame_mends_test.cpp).
TEST_F(SymbolsTest, TableHolds250EntriesBesideTheHead) {
  for (const Kind& k : kKinds) {
    int32_t h = Open();
    for (int32_t n = 1; n <= 250; ++n) {
      std::string name = "E" + std::to_string(n);
      ASSERT_EQ(0, k.def(h, n, name.c_str())) << k.what << " " << n;
    }
    EXPECT_EQ(k.full, k.def(h, 251, "Over")) << k.what;
    EXPECT_EQ(250, k.rank(h, 250)) << k.what;
    ASSERT_EQ(0, k.undef(h, 100));
    EXPECT_EQ(0, k.def(h, 251, "Over")) << k.what;
    gc_com_close(h);
    handles_.clear();
  }
}

}  // namespace
