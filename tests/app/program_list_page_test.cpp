// The linked programs page without its window: what it makes of the
// numbers and the entries typed, when it marks the document changed, and
// that a cancelled sheet leaves the list as it was.
#include "app/program_list_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace program_list_page_test {

// The block's list as the page sees it: one entry of the two numbers,
// valid when both are decimal (the real check is the document's).
class CListDouble : public IProgramList {
 public:
  void GetNumbers(std::string& f, std::string& d) override {
    f = fb;
    d = db;
  }
  bool SetFromNumbers(const std::string& f, const std::string& d) override {
    if ((f.empty() != d.empty()) || f.find_first_not_of("0123456789") != std::string::npos ||
        d.find_first_not_of("0123456789") != std::string::npos)
      return false;
    fb = f;
    db = d;
    return true;
  }
  std::string GetText() override { return fb.empty() ? "" : "FB" + fb + ",DB" + db + ";"; }
  void SetText(const std::string& text) override {
    restored.push_back(text);
    const std::size_t comma = text.find(',');
    fb = text.empty() ? "" : text.substr(2, comma - 2);
    db = text.empty() ? "" : text.substr(comma + 3, text.size() - comma - 4);
  }
  bool IsValidEntry(std::string& text) override {
    std::string kept;
    for (char c : text)
      if (c != ' ') kept += c;
    text = kept;
    return text.rfind("FB", 0) == 0 && text.find(",DB") != std::string::npos;
  }
  void Save() override { ++saved; }
  void MarkChanged() override { ++marked; }
  void ReportInvalid() override { ++reported; }

  std::string fb = "12", db = "7";
  int saved = 0, marked = 0, reported = 0;
  std::vector<std::string> restored;
};

TEST(ProgramListPageTest, EntriesAreCheckedUpperCasedAndNeverStored) {
  CListDouble list;
  CEsePgLogic page(list);
  page.Init();
  EXPECT_EQ("12", page.m_fbText);
  EXPECT_EQ("7", page.m_dbText);
  EXPECT_TRUE(page.m_lines.empty());

  page.m_newEntry = "fb 3, db 4";
  EXPECT_TRUE(page.Add());
  EXPECT_EQ(std::vector<std::string>{"FB3,DB4"}, page.m_lines);
  EXPECT_EQ("", page.m_newEntry) << "the edit is emptied for the next entry";
  page.m_newEntry = "xx";
  EXPECT_FALSE(page.Add());
  EXPECT_EQ(1, list.reported);
  EXPECT_EQ("XX", page.m_newEntry) << "a refused entry stays to be corrected";
  page.Delete(0);
  page.Delete(5);
  EXPECT_TRUE(page.m_lines.empty());

  // The list box's lines are not the list: OK stores the two numbers.
  ASSERT_TRUE(page.KillActive());
  page.Apply();
  EXPECT_EQ("12", list.fb);
  EXPECT_EQ(1, list.marked);
  EXPECT_EQ(1, list.saved);
}

TEST(ProgramListPageTest, TheNumbersMakeTheListWhenThePageLeavesAndOkStoresIt) {
  struct Case {
    std::string fb, db;
    bool edited;
    bool leaves;        // the page may be left
    std::string after;  // the list after OK
    int marked;
  };
  const std::vector<Case> cases = {
      {"12", "7", false, true, "FB12,DB7;", 0},  // untouched: nothing marked or written
      {"3", "4", true, true, "FB3,DB4;", 1},    {"", "", true, true, "", 1},  // both empty: no linked program
      {"3", "", true, false, "FB12,DB7;", 0},                                 // refused: the page stays
      {"x", "4", true, false, "FB12,DB7;", 0},
  };
  for (const Case& c : cases) {
    CListDouble list;
    CEsePgLogic page(list);
    page.Init();
    page.m_fbText = c.fb;
    page.m_dbText = c.db;
    if (c.edited) page.NumbersEdited();
    EXPECT_EQ(c.leaves, page.KillActive()) << c.fb << "/" << c.db;
    EXPECT_EQ(c.leaves ? 0 : 1, list.reported) << c.fb << "/" << c.db;
    if (c.leaves) page.Apply();
    EXPECT_EQ(c.after, list.GetText()) << c.fb << "/" << c.db;
    EXPECT_EQ(c.marked, list.marked) << c.fb << "/" << c.db;
    EXPECT_EQ(c.marked, list.saved) << c.fb << "/" << c.db;
  }
}

TEST(ProgramListPageTest, CancelGivesBackTheListThePageOpenedWith) {
  CListDouble list;
  CEsePgLogic page(list);
  page.Init();
  page.m_fbText = "3";
  page.m_dbText = "4";
  page.NumbersEdited();
  ASSERT_TRUE(page.KillActive());  // another page was chosen
  EXPECT_EQ("FB3,DB4;", list.GetText());
  page.Cancel();
  EXPECT_EQ("FB12,DB7;", list.GetText());
  EXPECT_EQ(0, list.saved) << "nothing reached the block's object";
  EXPECT_EQ(0, list.marked);

  // A page that was never left changes nothing on cancel.
  CListDouble untouched;
  CEsePgLogic other(untouched);
  other.Init();
  other.Cancel();
  EXPECT_TRUE(untouched.restored.empty());
}

}  // namespace program_list_page_test
