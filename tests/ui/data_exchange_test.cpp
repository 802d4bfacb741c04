// Dialog data exchange against a fake dialog: conversions, checks, the
// failure path (report, focus, member unchanged) and both directions.
#include <gtest/gtest.h>

#include <map>

#include "platform/ui/data_exchange.h"

namespace {

// Runs the data exchange without a window: maps stand in for the controls, and a test fills them
// as a user would or reads them after values went out. RunDataExchange calls the test's lambda
// with TRUE to read controls into members and check them, or FALSE to write members to controls. A
// control exists once its id is in one of the maps, so they must be filled first. Failures reach
// the fixture's reporter as text, and the focused id shows which control was blamed.
class FakeItems : public CDialogItems {
 public:
  std::map<int, std::string> text;
  std::map<int, UINT> checks;
  std::map<int, int> sel;
  // 0 stands for no focus request so far.
  int focused = 0;

  bool HasDlgItem(int id) const override { return text.count(id) || checks.count(id) || sel.count(id); }
  // at() throws when the id is known only to another map, so an exchange that reads the wrong kind
  // of control does not pass quietly.
  std::string GetDlgItemText(int id) const override { return text.at(id); }
  void SetDlgItemText(int id, const std::string& t) override { text[id] = t; }
  UINT IsDlgButtonChecked(int id) const override { return checks.at(id); }
  void CheckDlgButton(int id, UINT c) override { checks[id] = c; }
  int GetComboSel(int id) const override { return sel.at(id); }
  void SetComboSel(int id, int i) override { sel[id] = i; }
  void FocusDlgItem(int id) override { focused = id; }
};

class DataExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reporter captures this fixture, so TearDown has to replace it before the fixture is
    // destroyed.
    SetDdxReporter([this](const DdxReport& r) { reports.push_back(DdxMessage(r)); });
  }
  void TearDown() override { SetDdxReporter({}); }
  FakeItems items;
  std::vector<std::string> reports;
};

}  // namespace

TEST_F(DataExchangeTest, IntegerTextIsParsedStrictlyAndRangeChecked) {
  struct Case {
    const char* typed;
    bool ok;
    // The member's value afterwards, starting from 5. "101" leaves 101 although the exchange
    // fails: DDX_Text has stored the number before DDV_MinMaxInt refuses it.
    int value;
    const char* message;
  } cases[] = {
      {"42", true, 42, nullptr},
      {" -7 ", true, -7, nullptr},
      {"+3", true, 3, nullptr},
      {"", false, 5, "Please enter an integer."},
      {"12abc", false, 5, "Please enter an integer."},
      {"99999999999", false, 5, "Please enter an integer."},  // out of int
      {"101", false, 101, "Please enter a value between -10 and 100."},
  };
  for (const Case& c : cases) {
    // Control 11 is exchanged first and succeeds, so focus on 10 shows that the failing control is
    // picked and not simply the first.
    items.text = {{10, c.typed}, {11, "x"}};
    items.focused = 0;
    reports.clear();
    int member = 5;
    std::string before;  // an earlier control exchanges fine
    const BOOL ok = RunDataExchange(&items, TRUE, [&](CDataExchange* dx) {
      DDX_Text(dx, 11, before);
      DDX_Text(dx, 10, member);
      // The check is given no id; it blames the control of the DDX call before it, so it has to
      // follow that call directly.
      DDV_MinMaxInt(dx, member, -10, 100);
    });
    EXPECT_EQ(ok != FALSE, c.ok) << c.typed;
    EXPECT_EQ(member, c.value) << c.typed;  // a text that does not convert leaves the member alone
    if (c.message != nullptr) {
      ASSERT_EQ(reports.size(), 1u) << c.typed;
      EXPECT_EQ(reports[0], c.message);
      EXPECT_EQ(items.focused, 10) << "the failing control gets the focus";
    } else {
      EXPECT_TRUE(reports.empty()) << c.typed;
    }
  }
}

TEST_F(DataExchangeTest, OtherConversions) {
  // 4294967295 is the largest 32-bit UINT and too big for an int, so the unsigned overload needs
  // its own conversion.
  items.text = {{1, "4294967295"}, {2, "-1"}, {3, "2.5e3"}, {4, "nan"}};
  UINT u = 0;
  double d = 0;
  EXPECT_TRUE(RunDataExchange(&items, TRUE, [&](CDataExchange* dx) { DDX_Text(dx, 1, u); }));
  EXPECT_EQ(u, 4294967295u);
  // u already holds 4294967295, which a wrapped -1 would also give, so the return value and the
  // message are what tell.
  EXPECT_FALSE(RunDataExchange(&items, TRUE, [&](CDataExchange* dx) { DDX_Text(dx, 2, u); }));
  EXPECT_EQ(reports.back(), "Please enter a positive integer.");
  EXPECT_TRUE(RunDataExchange(&items, TRUE, [&](CDataExchange* dx) { DDX_Text(dx, 3, d); }));
  EXPECT_DOUBLE_EQ(d, 2500.0);
  // "nan" is refused although the C library's number parsing would accept it.
  EXPECT_FALSE(RunDataExchange(&items, TRUE, [&](CDataExchange* dx) { DDX_Text(dx, 4, d); }));
  EXPECT_EQ(reports.back(), "Please enter a number.");
}

TEST_F(DataExchangeTest, MaxCharsCountsWindows1252Characters) {
  // "Größe" is 5 characters (7 bytes of UTF-8)
  std::string name = "Größe";
  // No control is needed, since the check looks only at the string. Counting bytes would give 7
  // and fail here; counting characters gives 5, which the limit still allows.
  EXPECT_TRUE(RunDataExchange(&items, TRUE, [&](CDataExchange* dx) { DDV_MaxChars(dx, name, 5); }));
  EXPECT_FALSE(RunDataExchange(&items, TRUE, [&](CDataExchange* dx) { DDV_MaxChars(dx, name, 4); }));
  EXPECT_EQ(reports.back(), "Please enter no more than 4 characters.");
  // checks do nothing while values go out to the controls
  EXPECT_TRUE(RunDataExchange(&items, FALSE, [&](CDataExchange* dx) { DDV_MaxChars(dx, name, 1); }));
}

TEST_F(DataExchangeTest, BothDirectionsForButtonsAndCombos) {
  items.checks = {{20, BST_UNCHECKED}, {30, BST_UNCHECKED}, {31, BST_UNCHECKED}, {32, BST_UNCHECKED}};
  items.sel = {{40, -1}};
  items.text = {{41, ""}, {42, ""}};
  int check = BST_CHECKED, radio = 2, index = 1, number = 17;
  std::string combo = "100%";
  // One lambda serves both directions, as a dialog's DoDataExchange does; only the flag given to
  // RunDataExchange differs.
  auto exchange = [&](CDataExchange* dx) {
    DDX_Check(dx, 20, check);
    // The group is the three ids from 30 on, and the member is an offset into it: 2 checks 32 and
    // clears 30 and 31.
    DDX_Radio(dx, 30, radio, 3);
    DDX_CBIndex(dx, 40, index);
    DDX_CBString(dx, 41, combo);
    DDX_Text(dx, 42, number);
  };
  ASSERT_TRUE(RunDataExchange(&items, FALSE, exchange));
  EXPECT_EQ(items.checks[20], BST_CHECKED);
  EXPECT_EQ(items.checks[30], BST_UNCHECKED);
  EXPECT_EQ(items.checks[32], BST_CHECKED);
  EXPECT_EQ(items.sel[40], 1);
  EXPECT_EQ(items.text[41], "100%");
  EXPECT_EQ(items.text[42], "17");

  // Control 42 keeps the "17" written before, so number reads back unchanged.
  items.checks = {{20, BST_INDETERMINATE}, {30, BST_UNCHECKED}, {31, BST_UNCHECKED}, {32, BST_UNCHECKED}};
  items.sel[40] = 3;
  items.text[41] = "75%";
  ASSERT_TRUE(RunDataExchange(&items, TRUE, exchange));
  EXPECT_EQ(check, static_cast<int>(BST_INDETERMINATE));
  EXPECT_EQ(radio, -1);  // none of the group checked
  EXPECT_EQ(index, 3);
  EXPECT_EQ(combo, "75%");
}

TEST_F(DataExchangeTest, AMissingControlFailsInsteadOfTouchingNothing) {
  int v = 1;
  // Id 99 is in none of the maps. The exchange has to ask HasDlgItem before it reads, or at()
  // would throw instead of a report being made.
  EXPECT_FALSE(RunDataExchange(&items, TRUE, [&](CDataExchange* dx) { DDX_Text(dx, 99, v); }));
  EXPECT_EQ(reports.back(), "The dialog has no control 99.");
  int radio = 0;
  // Button 30 is checked and would already give the answer 0, but the group also needs 31, so the
  // exchange fails.
  items.checks = {{30, BST_CHECKED}};  // group of two, second missing
  EXPECT_FALSE(RunDataExchange(&items, TRUE, [&](CDataExchange* dx) { DDX_Radio(dx, 30, radio, 2); }));
}
