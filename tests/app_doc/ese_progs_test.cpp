// The linked programs of a block: the entries the page and the attribute
// text accept, and their round trip through the block's host object.
#include "app/doc/ese_progs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app_doc/doc_open_fixture.h"

namespace ese_progs_test {

TEST(EseProgsTest, AnEntryIsFbAndDbNumbersFrom1To65535) {
  struct Case {
    std::string text;
    bool valid;
    std::string after;  // the text as the check leaves it
  };
  const std::vector<Case> cases = {
      {"FB12, DB7", true, "FB12,DB7"},
      {"FB 012,DB 00007", true, "FB012,DB00007"},
      {"FB65535,DB1", true, "FB65535,DB1"},
      {"FB0,DB7", false, "FB0,DB7"},
      {"FB70000,DB1", false, "FB70000,DB1"},
      {"FB99999999999999999999,DB1", false, "FB99999999999999999999,DB1"},
      {"FB12;DB7", false, "FB12;DB7"},
      {"FB,DB7", false, "FB,DB7"},
      {"FB12,DB", false, "FB12,DB"},
      {"FB1,DB2x", false, "FB1,DB2x"},
      {"fb12,db7", false, "fb12,db7"},
      {"DB7,FB12", false, "DB7,FB12"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(c.valid, CESEProgs::IsValidEntry(text)) << c.text;
    EXPECT_EQ(c.after, text) << c.text;
  }
}

TEST(EseProgsTest, TheTextKeepsTheValidPiecesAndThePageTheNumbers) {
  CESEProgs list;
  list.SetFromText("FB1,DB2;XX;;FB 3, DB4");
  EXPECT_EQ("FB1,DB2;FB3,DB4;", list.GetText());
  EXPECT_EQ("", list.GetAt(2));

  // The page's numbers make the only entry; both empty empty the list.
  EXPECT_TRUE(list.SetFromNumbers("12", "7"));
  EXPECT_EQ("FB12,DB7;", list.GetText());
  std::string fb, db;
  list.GetNumbers(fb, db);
  EXPECT_EQ("12", fb);
  EXPECT_EQ("7", db);
  EXPECT_FALSE(list.SetFromNumbers("0", "7"));
  EXPECT_EQ("FB12,DB7;", list.GetText()) << "a refused entry leaves the list";
  EXPECT_TRUE(list.SetFromNumbers("", ""));
  EXPECT_EQ(0, list.GetCount());
}

class EseProgsDocTest : public doc_open_fixture::DocumentTest {};

TEST_F(EseProgsDocTest, TheListIsReadFromAndWrittenToTheBlocksAttribute) {
  HAUTOBJ fb = FB(1);
  ASSERT_EQ(AUT_OK, AUTSetUserAttribute(fb, CESEProgs::kAttribute, "fb1,db2;xx;FB3,DB4"));
  auto doc = NewChart(fb);
  CESEProgs list;
  EXPECT_EQ(1, list.Load(doc.get()));
  EXPECT_EQ("FB1,DB2;FB3,DB4;", list.GetText()) << "read upper-cased, the invalid piece dropped";

  ASSERT_TRUE(list.SetFromNumbers("12", "7"));
  EXPECT_EQ(1, list.Save(doc.get()));
  char text[64] = {};
  ASSERT_EQ(AUT_OK, AUTGetUserAttribute(fb, CESEProgs::kAttribute, text, sizeof text));
  EXPECT_STREQ("FB12,DB7;", text);

  // A block of format version 2 keeps its list unread.
  HAUTOBJ old = FB(2, 2);
  ASSERT_EQ(AUT_OK, AUTSetUserAttribute(old, CESEProgs::kAttribute, "FB5,DB6;"));
  auto doc2 = NewChart(old);
  ASSERT_EQ(2, doc2->GetLink()->GetFormatVersion());
  CESEProgs kept;
  kept.Add("FB9,DB9");
  EXPECT_EQ(0, kept.Load(doc2.get()));
  EXPECT_EQ("FB9,DB9;", kept.GetText());
  EXPECT_EQ(0, CESEProgs().Load(nullptr));
  EXPECT_EQ(0, CESEProgs().Save(nullptr));
}

}  // namespace ese_progs_test
