// The recently opened objects in the application's profile: what a start
// reads back, and how closed blocks move to the front.
#include "app/recent_objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tq_app.h"
#include "tests/app/app_test_support.h"

namespace recent_objects_test {

CTODListElement Element(int id, const std::string& name, int pathId = 0) {
  return CTODListElement({1, id, 2, 3, 4, 5}, pathId, name);
}

class RecentObjectsTest : public ::testing::Test {
 protected:
  RegistrySandbox sandbox_;
  CTqApp app_;
  std::vector<std::string> Stored(int count) {
    std::vector<std::string> names;
    for (int n = 0; n < count; ++n) {
      CTODListElement e;
      names.push_back(e.Read(app_, n) ? e.GetName() : "-");
    }
    return names;
  }
};

TEST_F(RecentObjectsTest, LoadingSkipsGapsInvalidEntriesAndRepeats) {
  struct Case {
    const char* what;
    std::vector<CTODListElement> stored;  // an entry with object type 0 stands for a gap
    std::vector<std::string> loaded;
  };
  const std::vector<Case> cases = {
      {"a gap", {Element(1, "FB1"), CTODListElement(), Element(3, "FB3")}, {"FB1", "FB3"}},
      {"no name", {Element(1, ""), Element(2, "FB2")}, {"FB2"}},
      {"the same object with another open mode", {Element(1, "FB1", 0), Element(1, "FB1", 7)}, {"FB1"}},
      {"the same number under another name", {Element(1, "FB1"), Element(1, "FB1 (2)")}, {"FB1", "FB1 (2)"}},
  };
  for (const Case& c : cases) {
    for (int n = 0; n < 4; ++n) CTODListElement::Clear(app_, n);
    for (std::size_t n = 0; n < c.stored.size(); ++n) c.stored[n].Write(app_, static_cast<int>(n));
    CTODList list;
    list.Load(app_, 4);
    EXPECT_EQ(c.loaded, list.MenuNames()) << c.what;
    if (!c.loaded.empty()) {
      EXPECT_EQ(0, list.At(0).PathId()) << c.what << ": the first one stays";
    }
  }
}

TEST_F(RecentObjectsTest, AClosedBlockGoesFirstAndTheProfileHoldsTheFirstFour) {
  CTODList list;
  list.Load(app_, 4);
  EXPECT_EQ(0, list.GetCount());
  for (int id = 1; id <= 5; ++id) list.AddFront(app_, Element(id, "FB" + std::to_string(id)));
  EXPECT_EQ(5, list.GetCount()) << "the first one closed stays in memory";
  EXPECT_EQ((std::vector<std::string>{"FB5", "FB4", "FB3", "FB2"}), list.MenuNames());
  EXPECT_EQ((std::vector<std::string>{"FB5", "FB4", "FB3", "FB2", "-"}), Stored(5));

  // Closed again: the third entry moves up, nothing appears twice.
  list.AddFront(app_, Element(3, "FB3", 9));
  EXPECT_EQ((std::vector<std::string>{"FB3", "FB5", "FB4", "FB2"}), list.MenuNames());
  EXPECT_EQ((std::vector<std::string>{"FB3", "FB5", "FB4", "FB2"}), Stored(4));
  CTODListElement first;
  ASSERT_TRUE(first.Read(app_, 0));
  EXPECT_EQ(9, first.PathId());

  // A new start reads the same four.
  CTODList again;
  again.Load(app_, 4);
  EXPECT_EQ(list.MenuNames(), again.MenuNames());

  // An entry that is removed is cleared in the profile under its number.
  again.RemoveAt(app_, 1);
  EXPECT_EQ((std::vector<std::string>{"FB3", "FB4", "FB2"}), again.MenuNames());
  EXPECT_EQ((std::vector<std::string>{"FB3", "-", "FB4", "FB2"}), Stored(4));
  again.RemoveAt(app_, 7);
  EXPECT_EQ(3, again.GetCount());
}

}  // namespace recent_objects_test
