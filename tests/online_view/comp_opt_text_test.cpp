// The compile options page: its two columns from the block's compile
// options (line for line as the labels and values must stand beside each
// other) and its title.
#include "online/comp_opt_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources/language_resources.h"

namespace comp_opt_view_test {

// Short texts, so that the expected columns are readable.
const tk::resources::BuiltinString kStrings[] = {
    {50440, "%s: Optionen"}, {50249, "H"},    {50250, "FB"},   {50251, "SSB"},  {50252, "TM"},
    {50253, "Opt"},          {50254, "W"},    {50255, "M"},    {50269, "User"}, {50234, "Cx"},
    {50233, "Std"},          {50232, "Min"},  {50235, "Arr"},  {50236, "Ind"},  {50237, "ArrN"},
    {50238, "IndN"},         {50424, "Low"},  {50239, "K5"},   {50240, "K5F"},  {50015, "FC "},
    {50260, "Crit"},         {50258, "Skip"}, {50259, "Ack"},  {50014, "Sync"}, {50013, "PIM"},
    {50425, "Save"},         {50426, "Lock"}, {50242, "None"}, {50243, "All"},  {50244, "No"},
    {50245, "Yes"},          {50246, "YesS"}, {50247, "IlA"},  {50248, "IlN"},  {50010, "SvN"},
    {50011, "SvA"},
};

// The string table is global, so it is cleared after each test.
class CompOptTextTest : public ::testing::Test {
 protected:
  void SetUp() override { tk::resources::RegisterBuiltinStrings(kStrings); }
  void TearDown() override { tk::resources::ClearBuiltinStrings(); }
};

// Both columns have 15 line ends here, which keeps each label beside its value. FC 72 takes a
// second line under TM, so one more empty line stands in the labels.
TEST_F(CompOptTextTest, ColumnsStandLineForLine) {
  CCompilerSettings o;  // FB 252, SSB 261, target 235 / FC 72, acknowledgement, warnings all, no messages
  CCompOptText page;
  page.Fill(o);
  EXPECT_EQ(page.Labels(), "H\n\n\nFB\n\nSSB\n\nTM\n\n\nOpt\n\nW\n\nM\n");
  EXPECT_EQ(page.Values(), "\n\n\nStd\n\nArr\n\nK5F\nFC 72\n\nAck\n\nAll\n\nNo\n");

  struct Case {
    int32_t fb, ssb, target, warning, message;
    int32_t crit, skip, ack, sync, perm, save, lock;
    const char* labels;
    const char* values;
  };
  // The first case lists six options, so six empty label lines and a gap follow "Opt". Its message
  // value fills two lines, which makes the values one line longer than the labels. In the second,
  // target 234 drops the TM part, and 260 and 212 leave their value lines empty. In the third,
  // permInterlockManual alone adds no option line, and "W" follows "Opt" directly.
  for (const Case& c : {
           Case{250, 265, 233, 210, 1026, 1, 1, 0, 1, 1, 1, 1,
                "H\n\n\nFB\n\nSSB\n\nTM\n\nOpt\n\n\n\n\n\n\nW\n\nM\n",
                "\n\n\nUser\n\nLow\n\nK5\n\nCrit\nSkip\nPIM\nSync\nSave\nLock\n\nNone\n\nIlA\nSvN\n"},
           Case{253, 260, 234, 212, 516, 0, 0, 0, 1, 0, 0, 0, "H\n\n\nFB\n\nSSB\n\nOpt\n\nW\n\nM\n",
                "\n\n\nMin\n\n\n\nSync\n\n\n\nIlN\nSvA\n"},
           Case{251, 264, 233, 213, 246, 0, 0, 0, 0, 1, 0, 0, "H\n\n\nFB\n\nSSB\n\nTM\n\nOpt\nW\n\nM\n",
                "\n\n\nCx\n\nIndN\n\nK5\n\n\nAll\n\nYesS\n"},
       }) {
    CCompilerSettings s;
    s.fbInterface = c.fb;
    s.ssbLevel = c.ssb;
    s.targetMachine = c.target;
    s.warningLevel = c.warning;
    s.messageUse = c.message;
    s.critAvail = c.crit;
    s.stepSkipOn = c.skip;
    s.ackRequired = c.ack;
    s.syncAvail = c.sync;
    s.permInterlockManual = c.perm;
    s.saveSwitching = c.save;
    s.modeSwitchLock = c.lock;
    // The same page is filled again for each case, so Fill must replace the earlier columns rather
    // than add to them.
    page.Fill(s);
    EXPECT_EQ(page.Labels(), c.labels) << c.fb;
    EXPECT_EQ(page.Values(), c.values) << c.fb;
  }
  // The title string is "%s: Optionen"; the placeholder and its colon are left out.
  EXPECT_EQ(CCompOptText::Title(), "Optionen");
}

// Line ends do not depend on the strings, so both columns keep their 15. Only 72 remains among the
// values, on the line where "FC 72" stood, because it comes from the settings and not from the
// string table.
TEST(CompOptTextMissingTest, MissingStringsLeaveTheirPlacesEmpty) {
  tk::resources::ClearBuiltinStrings();
  CCompOptText page;
  page.Fill(CCompilerSettings());
  EXPECT_EQ(page.Labels(), std::string(15, '\n'));
  EXPECT_EQ(page.Values(), "\n\n\n\n\n\n\n\n72\n\n\n\n\n\n\n");
  EXPECT_EQ(CCompOptText::Title(), "");
}

}  // namespace comp_opt_view_test
