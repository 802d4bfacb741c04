// Instance operand texts in the chart's form, the generated element names
// and the type texts of call parameters.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "online/recompile_operands.h"

namespace recompile_operands_test {

// Steps 1..3 numbered 12, 13, 14; transitions 1..3 numbered 5, 7, 9.
CRecoOperandLayout Layout(bool binary, int release, bool named = false, bool reduced = false) {
  CRecoOperandLayout layout;
  layout.fromBinary = binary;
  layout.release = release;
  layout.namedRecords = named;
  layout.reducedRecords = reduced;
  layout.transitionCount = 3;
  layout.stepCount = 3;
  // Turns a record index into the element's number. Index 0, the head record, and indexes above 3
  // give -1, which the resolver treats as no such element. The numbers differ from the indexes, so
  // a mix-up of the two shows.
  layout.numberOf = [](bool transition, int index) {
    static const std::map<int, int> steps = {{1, 12}, {2, 13}, {3, 14}};
    static const std::map<int, int> transitions = {{1, 5}, {2, 7}, {3, 9}};
    const auto& table = transition ? transitions : steps;
    const auto it = table.find(index);
    return it == table.end() ? -1 : it->second;
  };
  return layout;
}

struct Case {
  const char* text;
  const char* resolved;
};

void Expect(const CRecoOperandLayout& layout, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The operand is changed in place, so an operand that is not recognised has to come out
    // exactly as it went in.
    std::string text = c.text;
    ResolveInstanceOperand(text, layout);
    EXPECT_EQ(c.resolved, text) << c.text;
  }
}

TEST(RecompileOperandsTest, SymbolicRecordMembersGoByNumber) {
  // The index picks the record, and the number of that element is written with three digits:
  // #TqS[1].X becomes S012.X. A leading # and blanks around the operand fall away when it is
  // resolved.
  Expect(Layout(false, 40), {
                                {"#TqS[1].X", "S012.X"},
                                {"TqS[3].T", "S014.T"},
                                {"  #TqT[2].TS ", "T007.TS"},
                                {"#TqT[1]", "#TqT[1]"},      // no member: unchanged
                                {"#TqS[9].X", "#TqS[9].X"},  // no such step
                                {"#TqS[0].X", "#TqS[0].X"},  // the head record
                                {"MW10", "MW10"},
                                {"#Fill.X", "#Fill.X"},
                                {"#TqS", "#TqS"},
                            });
}

TEST(RecompileOperandsTest, GeneratedElementNamesOfArrayRecords) {
  // Release 40, array records, 20 parameter elements: transitions from
  // STAT20 (9 elements), steps from STAT29 (31 elements), H = 60.
  CRecoOperandLayout layout = Layout(true, 40);
  // Trace for STAT20[2].STAT24: STAT20 is the transition array, index 2 has the number 7, and 24 -
  // 20 = 4 picks the fourth member, CF_IV. For steps, STAT38 is 38 - 29 = 9, which is X. Behind
  // the records, S_DISPLAY is H + 11 = 71 and MOP is H + 47 = 107; its members end at 138, so
  // STAT139 does not belong to it.
  layout.paramCount = 20;
  Expect(layout, {
                     {"STAT20[2].STAT24", "T007.CF_IV"},
                     {"#STAT20[1].STAT21", "T005.TV"},
                     {"STAT29[1].STAT38", "S012.X"},
                     {"STAT29[3].STAT59", "S014.RESERVED"},
                     {"STAT29[4].STAT38", "STAT29[4].STAT38"},  // no such step
                     {"STAT21[2].STAT24", "STAT21[2].STAT24"},  // not a record array
                     {"STAT71", "S_DISPLAY"},
                     {"STAT74", "T_DISPIDX"},
                     {"STAT75", "STAT75"},
                     {"STAT5", "STAT5"},
                     {"STAT107.STAT117", "MOP.SUP"},
                     {"STAT107.STAT138", "MOP.ILP_MAN"},
                     {"STAT107.STAT139", "STAT107.STAT139"},
                     {"STAT139.STAT140", "TICKS.DELTA"},
                     {"STAT143.STAT145", "SQ_FLAGS.ERROR"},
                     {"STAT143.STAT159", "SQ_FLAGS.AS_SIG"},
                     {"STAT1.STAT2.STAT3", "STAT1.STAT2.STAT3"},
                     {"STATX.STAT2", "STATX.STAT2"},
                 });
  // Permanent lists and switch memory move the fixed structures and records.
  layout.preCount = 1;
  layout.postCount = 2;
  layout.saveSwitching = true;
  // The records move by 3, from STAT20 to STAT23, and the fixed structures by 5: S_DISPLAY from 71
  // to 76 and MOP from 107 to 112. The distance of a member from its structure stays the same, as
  // in 27 - 23 = 4 for CF_IV.
  Expect(layout, {{"STAT76", "S_DISPLAY"}, {"STAT23[2].STAT27", "T007.CF_IV"}, {"STAT112.STAT122", "MOP.SUP"}});
}

TEST(RecompileOperandsTest, GeneratedElementNamesOfNamedAndReducedRecords) {
  // Named records: each transition and step a structure of its own behind
  // the head record.
  CRecoOperandLayout named = Layout(true, 40, true);
  named.paramCount = 10;
  // A transition takes 9 elements, so the head is at STAT10 and records 1 to 3 are at 19, 28 and
  // 37. The steps start at 10 + 4 * 9 = 46 and take 31 elements, which puts record 1 at 77 and its
  // X at 77 + 9 = 86. The head record has no element number and stays unresolved.
  Expect(named, {
                    {"STAT19.STAT20", "T005.TV"},  // record 1 of the transitions
                    {"STAT37.STAT41", "T009.CF_IV"},
                    {"STAT77.STAT86", "S012.X"},  // steps from STAT46, record 1 at 77
                    {"STAT10.STAT11", "STAT10.STAT11"},  // the head record
                });
  CRecoOperandLayout reduced = Layout(true, 40, false, true);
  reduced.paramCount = 10;
  // The record size sets where the steps begin. Reduced transition records have three members, so
  // the step array follows at 10 + 4 = 14; in release 28 they have seven and it follows at 18. The
  // member lists differ as well: the fourth transition member is TNO in release 28 and CF_IV in
  // release 40.
  Expect(reduced, {{"STAT10[3].STAT13", "T009.TS"}, {"STAT14[2].STAT31", "S013.T"}});
  CRecoOperandLayout old = Layout(true, 28);
  old.paramCount = 10;
  Expect(old, {{"STAT10[2].STAT14", "T007.TNO"}, {"STAT18[1].STAT46", "S012.RES1"}});
}

TEST(RecompileOperandsTest, ReleasesFrom70OnWriteThePrefixOnly) {
  std::string text;
  // The arguments after the layout are the kind (true for a transition), the record index and the
  // member position counted from 1. From release 70 on the call succeeds with "T007." and without
  // a member name, so success does not mean that the text is a complete operand.
  EXPECT_TRUE(InstanceMemberName(text, Layout(true, 70), true, 2, 4));
  EXPECT_EQ("T007.", text);
  EXPECT_TRUE(InstanceMemberName(text, Layout(true, 69), false, 3, 9));
  EXPECT_EQ("S014.X", text);
  // Three ways to fail: member 31 of a step with 30 members, the head record 0, and transition 4
  // of three. The text must stay as it was, so a caller can go on using it.
  text = "kept";
  EXPECT_FALSE(InstanceMemberName(text, Layout(true, 69), false, 3, 31));
  EXPECT_FALSE(InstanceMemberName(text, Layout(true, 69), false, 0, 1));
  EXPECT_FALSE(InstanceMemberName(text, Layout(true, 69), true, 4, 1));
  EXPECT_EQ("kept", text);
}

TEST(RecompileOperandsTest, GeneratedNameForms) {
  int n = 0, o = 0, k = 0, t = 0;
  EXPECT_TRUE(ParseStatName("#STAT12", &n));
  EXPECT_EQ(12, n);
  // The whole text has to match: one # at most, then STAT and digits up to the end. A number of
  // ten digits is refused as well.
  for (const char* no : {"STAT", "STAT1.STAT2", "STAT1[2]", "STA12", "STAT12x", "##STAT1", "STAT1234567890"})
    EXPECT_FALSE(ParseStatName(no, &n)) << no;
  EXPECT_TRUE(ParseStatMember("STAT3.STAT9", &o, &t));
  EXPECT_EQ(3, o);
  EXPECT_EQ(9, t);
  for (const char* no : {"STAT3.STAT9.STAT1", "STAT3[1].STAT9", "STAT3.", "STAT3.X"})
    EXPECT_FALSE(ParseStatMember(no, &o, &t)) << no;
  // The three numbers are the array, the index and the member. The forms exclude each other: a
  // plain member is refused here and an indexed one by ParseStatMember, so an operand fits one
  // parser at most.
  EXPECT_TRUE(ParseStatArrayMember("#STAT3[4].STAT9", &o, &k, &t));
  EXPECT_EQ(3, o);
  EXPECT_EQ(4, k);
  EXPECT_EQ(9, t);
  for (const char* no : {"STAT3[4]", "STAT3[4].STAT9[1]", "STAT3[].STAT9", "STAT3[4]STAT9", "STAT3.STAT9"})
    EXPECT_FALSE(ParseStatArrayMember(no, &o, &k, &t)) << no;
}

TEST(RecompileOperandsTest, CopyWithoutBlanksFitsTheCapacity) {
  std::string out;
  // The capacity includes a terminating zero: the four characters left of the text need 5, and
  // with 4 the call fails. Blanks, tabs and line ends are dropped before the count. An empty text
  // fails whatever room there is.
  EXPECT_TRUE(CopyWithoutBlanks(" A B\tC\r\nD ", 5, &out));
  EXPECT_EQ("ABCD", out);
  EXPECT_FALSE(CopyWithoutBlanks("ABCD", 4, &out));
  EXPECT_FALSE(CopyWithoutBlanks("", 1, &out));
  EXPECT_TRUE(CopyWithoutBlanks(std::string(31, 'U'), 32, &out));
  EXPECT_FALSE(CopyWithoutBlanks(std::string(32, 'U'), 32, &out));
}

TEST(RecompileOperandsTest, TypeTextsOfParameters) {
  struct TypeCase {
    BCTYPEREC type;
    const char* name;
    bool known;
  };
  // The third field depends on the type: it is the length for a string and the number for a UDT.
  // An unknown type returns false but still writes a placeholder, so the text can be shown in
  // either case.
  const std::vector<TypeCase> cases = {
      {{BC_TYPE_INT, 1, 0, 0}, "INT", true},
      {{BC_TYPE_STRING, 1, 30, 0}, "STRING[30]", true},
      {{BC_TYPE_UDT, 1, 5, 0}, "UDT5", true},
      {{99, 1, 0, 0}, "TYPE???", false},
  };
  for (const TypeCase& c : cases) {
    std::string text;
    EXPECT_EQ(c.known, GetTypeNameText(nullptr, c.type, &text)) << c.name;
    EXPECT_EQ(c.name, text);
  }
  BCDECLITEM item{};
  item.type = BC_TYPE_WORD;
  std::string text;
  EXPECT_TRUE(GetTypeText(nullptr, item, &text));
  EXPECT_EQ("WORD", text);
  item.type = BC_TYPE_BLOCK_FB;
  item.typeNumber = 12;
  // With this flag set, a function block type succeeds with an empty text. The variable still
  // holds WORD from the call before, so the check also proves that it is cleared.
  item.typeFlag = 1;
  EXPECT_TRUE(GetTypeText(nullptr, item, &text));
  EXPECT_EQ("", text);
  item.type = 99;
  item.typeFlag = 0;
  EXPECT_FALSE(GetTypeText(nullptr, item, &text));
  EXPECT_EQ("???", text);
}

}  // namespace recompile_operands_test
