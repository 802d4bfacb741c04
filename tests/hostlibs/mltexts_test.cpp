// The text service as its callers reach it: text libraries of numbered
// entries, kept in the project.
#include "host/mltexts/mltexts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/objbase/project_fixture.h"

namespace mltexts_test {

using Listing = std::vector<std::pair<int, std::string>>;

// Collects the entries in the order of the array that MLT_GetEntries fills. A failed
// MLT_GetEntries also yields an empty listing, so an empty result alone does not prove that the
// text has no entries.
Listing List(HAUTOBJ text) {
  Listing out;
  HAUTARRAY a = AUTObjectArrayCreate();
  if (MLT_GetEntries(text, a) == AUT_OK) {
    for (int i = 0, n = AUTObjectArraySize(a); i < n; ++i) {
      char buffer[MLT_MAX_ENTRY + 1] = {};
      int number = -1;
      EXPECT_EQ(AUT_OK, MLT_GetEntry(AUTObjectArrayGetAt(a, i), &number, buffer, sizeof buffer));
      out.emplace_back(number, buffer);
    }
  }
  AUTObjectArrayDelete(a);
  return out;
}

// Tests only compare two results: a different value means the text object was changed in between.
int Touch(HAUTOBJ text) {
  int value = -1;
  AUTGetLongAttribute(text, MLT_ATTR_TOUCH, &value);
  return value;
}

class MlTextsTest : public objbase_test::ProjectTest {
 protected:
  // The base class has to set up the project before a block can be had from it. A failed assertion
  // here makes GoogleTest skip the test body, so tests use block_ without checking it.
  void SetUp() override {
    ProjectTest::SetUp();
    block_ = Block("FB5");
    ASSERT_NE(nullptr, block_);
  }
  HAUTOBJ block_ = nullptr;
};

TEST_F(MlTextsTest, LibraryOfEntriesLivesWithTheProject) {
  HAUTOBJ found = nullptr;
  // MLT_FindText has three kinds of result: 0 for found, 1 for not found and a negative code for
  // bad arguments.
  EXPECT_EQ(1, MLT_FindText(program_, "Z9TakroFB5", &found));
  EXPECT_EQ(nullptr, found);
  HAUTOBJ text = MLT_CreateText(block_, "Z9TakroFB5");
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(MLT_TYPE_TEXT, AUTGetObjectType(text));
  EXPECT_EQ(nullptr, MLT_CreateText(block_, "Z9TakroFB5"));    // names are unique below a parent
  ASSERT_EQ(0, MLT_FindText(program_, "Z9TakroFB5", &found));  // found anywhere below the program
  EXPECT_EQ(AUTGetObjectID(text), AUTGetObjectID(found));

  ASSERT_EQ(AUT_OK, MLT_AddEntry(text, 12, "Heat up"));
  ASSERT_EQ(AUT_OK, MLT_AddEntry(text, 3, "Fill tank"));
  ASSERT_EQ(AUT_OK, MLT_AddEntry(text, 7, ""));
  EXPECT_EQ(AUT_E_EXISTS, MLT_AddEntry(text, 3, "again"));
  // The entries were added as 12, 3, 7 and come back sorted by number. The refused second entry 3
  // has not replaced the first text, and an empty text still counts as an entry.
  EXPECT_EQ((Listing{{3, "Fill tank"}, {7, ""}, {12, "Heat up"}}), List(text));

  // Only a change touches the text object.
  const int touched = Touch(text);
  ASSERT_EQ(AUT_OK, MLT_WriteEntry(text, 1, 2, 7, "Wait"));
  const int rewritten = Touch(text);
  EXPECT_NE(touched, rewritten);
  ASSERT_EQ(AUT_OK, MLT_WriteEntry(text, 1, 2, 7, "Wait"));
  EXPECT_EQ(rewritten, Touch(text));
  // The same text under language 3 instead of 2 is a change, so the language is part of what is
  // compared.
  ASSERT_EQ(AUT_OK, MLT_WriteEntry(text, 1, 3, 7, "Wait"));
  EXPECT_NE(rewritten, Touch(text));
  // Writing does not create an entry: number 8 would have to be added first.
  EXPECT_EQ(MLT_E_NO_ENTRY, MLT_WriteEntry(text, 1, 2, 8, "none"));
  EXPECT_EQ(MLT_E_NO_ENTRY, MLT_RemoveEntry(text, 1, 8));
  ASSERT_EQ(AUT_OK, MLT_RemoveEntry(text, 1, 12));

  int language = 0;
  ASSERT_EQ(AUT_OK, MLT_GetLanguage(project_, &language));
  EXPECT_EQ(MLT_DEFAULT_LANGUAGE, language);
  ASSERT_EQ(AUT_OK, AUTSetLongAttribute(project_, MLT_ATTR_LANGUAGE, 3));

  Reopen();
  // The search starts from a program found anew, not from a handle obtained before the reopening.
  // Entry 12 was removed and entry 7 rewritten earlier, so the listing below shows that both
  // changes were stored.
  ASSERT_EQ(0, MLT_FindText(AUTFindObject(AUT_TYPE_PROGRAM, nullptr, nullptr), "Z9TakroFB5", &found));
  EXPECT_EQ((Listing{{3, "Fill tank"}, {7, "Wait"}}), List(found));
  ASSERT_EQ(AUT_OK, MLT_GetLanguage(AUTGetEnvObject(found), &language));
  EXPECT_EQ(3, language);
  ASSERT_EQ(AUT_OK, MLT_DeleteText(found));
  EXPECT_EQ(1, MLT_FindText(AUTFindObject(AUT_TYPE_PROGRAM, nullptr, nullptr), "Z9TakroFB5", &found));
}

// Every argument comes from outside: bad ones fail and change nothing.
TEST_F(MlTextsTest, BadArgumentsFailAndChangeNothing) {
  HAUTOBJ text = MLT_CreateText(block_, "Z9TakroFB5");
  ASSERT_NE(nullptr, text);
  ASSERT_EQ(AUT_OK, MLT_AddEntry(text, 1, "Start"));
  const std::string long_name(MLT_MAX_NAME + 1, 'n');
  const std::string long_entry(MLT_MAX_ENTRY + 1, 'e');
  HAUTOBJ found = nullptr;
  int language = 0;
  int number = 0;
  char small[4] = {};
  HAUTARRAY array = AUTObjectArrayCreate();
  struct Case {
    const char* what;
    int result;
  };
  // The calls run in this order while the array is initialised; the loop below only looks at their
  // results. Each must be negative, which rules out 1, the ordinary answer for a name that is not
  // found.
  const Case cases[] = {
      {"find, null name", MLT_FindText(program_, nullptr, &found)},
      {"find, null out", MLT_FindText(program_, "Z9TakroFB5", nullptr)},
      {"find, null container", MLT_FindText(nullptr, "Z9TakroFB5", &found)},
      {"language, null out", MLT_GetLanguage(project_, nullptr)},
      {"language, null object", MLT_GetLanguage(nullptr, &language)},
      {"add to a block", MLT_AddEntry(block_, 2, "x")},
      {"add, negative number", MLT_AddEntry(text, -1, "x")},
      {"add, null text", MLT_AddEntry(text, 2, nullptr)},
      {"add, long text", MLT_AddEntry(text, 2, long_entry.c_str())},
      {"write, flags", MLT_WriteEntry(text, 0, 1, 1, "x")},
      {"write, long text", MLT_WriteEntry(text, 1, 1, 1, long_entry.c_str())},
      {"write, negative language", MLT_WriteEntry(text, 1, -1, 1, "x")},
      {"remove, flags", MLT_RemoveEntry(text, 2, 1)},
      {"entries, null array", MLT_GetEntries(text, nullptr)},
      {"entries of a block", MLT_GetEntries(block_, array)},
      {"entry of a text object", MLT_GetEntry(text, &number, small, sizeof small)},
      {"delete a block", MLT_DeleteText(block_)},
  };
  for (const Case& c : cases) EXPECT_LT(c.result, 0) << c.what;
  // MLT_CreateText returns an object and no code, so a refusal shows as null. The name here is one
  // character over the limit.
  EXPECT_EQ(nullptr, MLT_CreateText(block_, long_name.c_str()));
  EXPECT_EQ(nullptr, MLT_CreateText(block_, ""));
  EXPECT_EQ(nullptr, MLT_CreateText(block_, "a\tb"));
  EXPECT_EQ(nullptr, MLT_CreateText(nullptr, "x"));
  // A text that does not fit is cut and reported.
  ASSERT_EQ(AUT_OK, MLT_GetEntries(text, array));
  ASSERT_EQ(1, AUTObjectArraySize(array));
  EXPECT_EQ(AUT_E_BUFFER, MLT_GetEntry(AUTObjectArrayGetAt(array, 0), &number, small, sizeof small));
  // Four bytes hold three characters and the terminator, so "Start" is cut to "Sta".
  EXPECT_STREQ("Sta", small);
  AUTObjectArrayDelete(array);
  EXPECT_EQ((Listing{{1, "Start"}}), List(text));
  // MLT_DeleteText was given block_ above; a positive type shows that the block is still there.
  EXPECT_GT(AUTGetObjectType(block_), 0);
}

}  // namespace mltexts_test
