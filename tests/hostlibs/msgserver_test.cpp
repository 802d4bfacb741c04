// The message server as its callers reach it: alarm message classes of an
// instance data block, kept in the project.
#include "host/msgserver/msgserver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/objbase/project_fixture.h"

namespace msgserver_test {

constexpr char kClass[] = "TAKRO_INTERLOCK_ERROR";
constexpr char kOther[] = "TAKRO_SUPERVISION_FAULT";

// Builds a record for one class of an object, zeroed so that unset fields are 0. The server
// refuses a record whose kind or size is wrong, so both are set here. A name longer than
// MSS_MAX_CLASS is cut, so this helper cannot pass on an over-long name.
MSS_DATA DataOf(HAUTOBJ object, const char* class_name, int32_t kind = MSS_DATA_KIND) {
  MSS_DATA d{};
  d.kind = kind;
  d.size = sizeof d;
  d.object = object;
  d.one = 1;
  std::strncpy(d.class_name, class_name, MSS_MAX_CLASS);
  return d;
}

// The size must be right even when the record is only to be filled: msgserver_GetTexts refuses a
// wrong one.
MSS_TEXTS Texts() {
  MSS_TEXTS t{};
  t.size = sizeof t;
  t.kind = MSS_TEXTS_KIND;
  return t;
}

// Adds two data blocks to the project, so that a test can use the same class name on different
// objects. The base class must have run its SetUp first, because the blocks are created below
// blocks_.
class MsgServerTest : public objbase_test::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    db_ = AUTCreateWithName(AUT_TYPE_DB, blocks_, "DB7", 0);
    db2_ = AUTCreateWithName(AUT_TYPE_DB, blocks_, "DB8", 0);
    ASSERT_NE(nullptr, db2_);
  }
  // Turns every failure into -1, which cannot be mistaken for a message number as those are
  // expected to be above 0.
  int Number(HAUTOBJ o, const char* c) {
    int n = -1;
    return msgserver_GetMessageNumber(o, c, &n) == AUT_OK ? n : -1;
  }
  HAUTOBJ db_ = nullptr;
  HAUTOBJ db2_ = nullptr;
};

TEST_F(MsgServerTest, ClassesLiveWithTheProject) {
  int form = 0;
  ASSERT_EQ(AUT_OK, MSS_GetDataBase(db_, &form));
  EXPECT_EQ(MSS_FORM_DATA, form);

  EXPECT_EQ(AUT_E_NOTFOUND, msgserver_GetMessageNumber(db_, kClass, &form));
  ASSERT_EQ(AUT_OK, msgserver_CreateMessage(0, db_, kClass, "alarm_s", 0));
  EXPECT_EQ(AUT_E_EXISTS, msgserver_CreateMessage(0, db_, kClass, "alarm_s", 0));
  ASSERT_EQ(AUT_OK, msgserver_CreateMessage(0, db_, kOther, "alarm_s", 0));
  // A class name is unique per object only: the repeat on db_ fails, while the same name on db2_
  // is accepted.
  ASSERT_EQ(AUT_OK, msgserver_CreateMessage(0, db2_, kClass, "alarm_s", 0));
  // Message numbers are unique in the project, also for equal class names.
  const int a = Number(db_, kClass), b = Number(db_, kOther), c = Number(db2_, kClass);
  EXPECT_GT(a, 0);
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(b, c);

  MSS_TEXTS t = Texts();
  t.no_switch = 1;
  t.branches = 3;
  // The %03u is stored as plain text and must come back character for character.
  std::strcpy(t.text, "Verriegelung FB5, DB7, S@1W%03u@");
  ASSERT_EQ(AUT_OK, msgserver_SetTexts(db_, kClass, &t));

  MSS_DATA d = DataOf(db_, kClass);
  ASSERT_EQ(AUT_OK, MSS_GetData(&d));
  EXPECT_STREQ("Verriegelung FB5, DB7, S@1W%03u@", d.text);
  EXPECT_EQ(3, d.branches);
  // The record just read is changed and sent back whole, so branches goes back as 3, which is
  // checked again after the reopening.
  d.state = 514;
  d.mode1 = 7;
  d.mode2 = 10;
  d.acknowledge = 1;
  d.text[0] = '\0';  // keeps the text
  ASSERT_EQ(AUT_OK, MSS_SetData(&d));

  Reopen();
  // The search names no block, so the name check below makes sure that the later comparisons are
  // about DB7 and not DB8.
  HAUTOBJ db = AUTFindObject(AUT_TYPE_DB, nullptr, nullptr);
  ASSERT_NE(nullptr, db);
  char name[16] = {};
  AUTGetName(db, name, sizeof name);
  ASSERT_STREQ("DB7", name);
  EXPECT_EQ(a, Number(db, kClass));
  // The flags form of the record reads the same fields.
  MSS_DATA flags = DataOf(db, kClass, MSS_DATA_KIND_FLAGS);
  ASSERT_EQ(AUT_OK, MSS_GetData(&flags));
  EXPECT_EQ(514, flags.state);
  EXPECT_EQ(7, flags.mode1);
  EXPECT_EQ(10, flags.mode2);
  EXPECT_EQ(1, flags.acknowledge);
  EXPECT_STREQ("Verriegelung FB5, DB7, S@1W%03u@", flags.text);
  MSS_TEXTS back = Texts();
  ASSERT_EQ(AUT_OK, msgserver_GetTexts(db, kClass, &back));
  EXPECT_EQ(1, back.no_switch);
  EXPECT_EQ(3, back.branches);

  // Removing takes the message type; the number goes with the class.
  EXPECT_EQ(AUT_E_NOTFOUND, msgserver_DeleteMessage(db, kClass, "alarm"));
  ASSERT_EQ(AUT_OK, msgserver_DeleteMessage(db, kClass, "alarm_s"));
  EXPECT_EQ(-1, Number(db, kClass));
  EXPECT_EQ(AUT_E_NOTFOUND, msgserver_DeleteMessage(db, kClass, "alarm_s"));
  // The other class of the same block keeps its number.
  EXPECT_EQ(b, Number(db, kOther));
}

// Every argument comes from outside: bad ones fail and change nothing.
TEST_F(MsgServerTest, BadArgumentsFailAndChangeNothing) {
  // This class must exist, so that the refusals below come from the bad arguments and not from a
  // missing class.
  ASSERT_EQ(AUT_OK, msgserver_CreateMessage(0, db_, kClass, "alarm_s", 0));
  // The handle is kept after its object is deleted, for the calls that have to notice this.
  HAUTOBJ gone = AUTCreateWithName(AUT_TYPE_DB, blocks_, "DB9", 0);
  ASSERT_EQ(AUT_OK, AUTDeleteObject(gone));
  const std::string long_name(MSS_MAX_CLASS + 1, 'C');
  int n = 0;
  int form = 0;
  struct Case {
    const char* what;
    int result;
  };
  MSS_DATA wrong_size = DataOf(db_, kClass);
  wrong_size.size = 136;
  MSS_DATA wrong_kind = DataOf(db_, kClass, 1);
  MSS_DATA unterminated = DataOf(db_, kClass);
  // Filling the whole field leaves no terminator in it, which the server has to detect within the
  // size of the field.
  std::memset(unterminated.text, 'x', sizeof unterminated.text);
  MSS_DATA flags_write = DataOf(db_, kClass, MSS_DATA_KIND_FLAGS);
  MSS_DATA unterminated_name = DataOf(db_, kClass);
  std::memset(unterminated_name.class_name, 'C', sizeof unterminated_name.class_name);
  MSS_TEXTS bad_texts = Texts();
  bad_texts.size = 40;
  MSS_TEXTS open_text = Texts();
  // The first text stays empty and valid, so only the unterminated second one can cause the
  // refusal.
  std::memset(open_text.second, 'y', sizeof open_text.second);
  const Case cases[] = {
      {"database of nothing", MSS_GetDataBase(nullptr, &form)},
      {"database without result", MSS_GetDataBase(db_, nullptr)},
      {"create, deleted object", msgserver_CreateMessage(0, gone, kOther, "alarm_s", 0)},
      {"create, null name", msgserver_CreateMessage(0, db_, nullptr, "alarm_s", 0)},
      {"create, empty name", msgserver_CreateMessage(0, db_, "", "alarm_s", 0)},
      {"create, long name", msgserver_CreateMessage(0, db_, long_name.c_str(), "alarm_s", 0)},
      {"create, control character", msgserver_CreateMessage(0, db_, "A\nB", "alarm_s", 0)},
      {"create, no type", msgserver_CreateMessage(0, db_, kOther, nullptr, 0)},
      {"create, flags", msgserver_CreateMessage(1, db_, kOther, "alarm_s", 0)},
      {"number, null out", msgserver_GetMessageNumber(db_, kClass, nullptr)},
      {"number, deleted object", msgserver_GetMessageNumber(gone, kClass, &n)},
      {"get data, null", MSS_GetData(nullptr)},
      {"get data, size", MSS_GetData(&wrong_size)},
      {"get data, kind", MSS_GetData(&wrong_kind)},
      {"get data, open name", MSS_GetData(&unterminated_name)},
      {"set data, open text", MSS_SetData(&unterminated)},
      {"set data, flags form", MSS_SetData(&flags_write)},
      {"get texts, size", msgserver_GetTexts(db_, kClass, &bad_texts)},
      {"set texts, open second", msgserver_SetTexts(db_, kClass, &open_text)},
      {"set texts, null", msgserver_SetTexts(db_, kClass, nullptr)},
      {"delete, null type", msgserver_DeleteMessage(db_, kClass, nullptr)},
  };
  for (const Case& c : cases) EXPECT_LT(c.result, 0) << c.what;
  EXPECT_EQ(AUT_E_NOTFOUND, msgserver_GetMessageNumber(db_, kOther, &n));
  // The over-long name must be refused, not shortened: a class found under its first MSS_MAX_CLASS
  // characters would mean that it had been cut and created.
  EXPECT_EQ(AUT_E_NOTFOUND, msgserver_GetMessageNumber(db_, long_name.substr(0, MSS_MAX_CLASS).c_str(), &n));
  MSS_DATA d = DataOf(db_, kClass);
  ASSERT_EQ(AUT_OK, MSS_GetData(&d));
  // The empty text and the state of 0 show that the refused MSS_SetData and msgserver_SetTexts
  // calls stored nothing.
  EXPECT_STREQ("", d.text);
  EXPECT_EQ(0, d.state);
  // A message text is data: any character but NUL, up to its limit.
  std::memset(d.text, 'x', MSS_MAX_TEXT);
  // Class names are stricter: one with a line break in it was refused above.
  d.text[0] = '\n';
  d.text[MSS_MAX_TEXT] = '\0';
  ASSERT_EQ(AUT_OK, MSS_SetData(&d));
  MSS_DATA back = DataOf(db_, kClass);
  ASSERT_EQ(AUT_OK, MSS_GetData(&back));
  // Both sides are compared up to their terminator, so a text cut short by even one character
  // would differ.
  EXPECT_EQ(std::string(d.text), back.text);
}

}  // namespace msgserver_test
