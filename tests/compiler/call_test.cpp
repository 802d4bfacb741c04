// Block calls through gc_parse_call as the editor calls it: the called
// block and its interface from the project, the instance data block checks
// and the pairing of actual with formal parameters. A check reports; it
// never creates, copies or replaces a block in the project.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/frame/instance.h"
#include "compiler/lang/call.h"
#include "tests/compiler/tkcomp_fixture.h"

namespace call_test {

// The editor's list: calloc'd records, freed with free().
class CallList {
 public:
  CallList(const std::string& call, const std::vector<std::string>& actuals) {
    first_ = New(call);
    gc_call_line* last = first_;
    for (const std::string& a : actuals) last = last->next = New(a);
  }
  ~CallList() {
    for (gc_call_line* line = first_; line;) {
      gc_call_line* next = line->next;
      std::free(line);
      line = next;
    }
  }
  CallList(const CallList&) = delete;
  CallList& operator=(const CallList&) = delete;

  gc_call_line* first() { return first_; }
  const gc_call_line& at(size_t index) const {
    const gc_call_line* line = first_;
    for (size_t i = 0; i < index && line; ++i) line = line->next;
    EXPECT_NE(nullptr, line) << "no record " << index;
    static const gc_call_line none{};
    return line ? *line : none;
  }
  size_t size() const {
    size_t n = 0;
    for (const gc_call_line* line = first_; line; line = line->next) ++n;
    return n;
  }
  std::vector<int32_t> codes() const {
    std::vector<int32_t> out;
    for (const gc_call_line* line = first_; line; line = line->next) out.push_back(line->code);
    return out;
  }

 private:
  static gc_call_line* New(const std::string& text) {
    auto* line = static_cast<gc_call_line*>(std::calloc(1, sizeof(gc_call_line)));
    std::strncpy(line->text, text.c_str(), sizeof line->text - 1);
    return line;
  }
  gc_call_line* first_ = nullptr;
};

const unsigned char kStampA[6] = {1, 2, 3, 4, 5, 6};
const unsigned char kStampB[6] = {9, 9, 9, 9, 9, 9};

// A project with a caller block (an instance open on it) and the blocks it
// calls: FB5 (instance DB7), FB6, FC3, SFB4 (instance DB8); DB9 is a
// shared data block, DB10 an instance of FB6.
class BlockCallTest : public tkcomp_test::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    Block(AUT_TYPE_FB, 5,
          "VAR_INPUT START : BOOL; LIMIT : INT; END_VAR\n"
          "VAR_OUTPUT DONE : BOOL; END_VAR\n"
          "VAR COUNT : INT; END_VAR\n");
    Block(AUT_TYPE_FB, 6, "VAR_INPUT X : BOOL; END_VAR\n");
    Block(AUT_TYPE_FC, 3, "VAR_INPUT ON : BOOL; END_VAR\n");
    Block(AUT_TYPE_FC, 2, "VAR_INPUT ON : BOOL; LEVEL : INT; END_VAR\nVAR_IN_OUT V : WORD; END_VAR\n");
    Block(AUT_TYPE_SFB, 4, "VAR_INPUT SRV { Z9_server := 'alarm' } : WORD; IN : INT; END_VAR\n");
    caller_ = Block(AUT_TYPE_FB, 1,
                    "VAR_INPUT GO : BOOL; END_VAR\nVAR MOTOR : FB 5; OTHER : FB 6; END_VAR\n"
                    "VAR_TEMP T : INT; END_VAR\n");
    gc_open_record r = Record(caller_);
    gc_open_result result{};
    ASSERT_EQ(0, gc_com_open(&r, &result));
    handle_ = result.handle;
    handles_.push_back(handle_);
    context_ = result.context;
    ASSERT_EQ(0, InstanceData(7, "FB 5"));
    ASSERT_EQ(0, InstanceData(8, "SFB 4"));
    ASSERT_EQ(0, InstanceData(10, "FB 6"));
    // A shared data block with its binary interface, whose first bytes
    // could be read as those of an instance of FB5.
    HAUTOBJ shared = AUTCreateWithName(AUT_TYPE_DB, blocks_, "DB9", 0);
    AUTSetStringAttribute(shared, AUT_ATTR_NUMBER_TEXT, "00009");
    AUTSetShortAttribute(shared, AUT_ATTR_BLOCK_NUMBER, 9);
    const unsigned char binary[8] = {10, 0, 5, 0, 0, 0, 0, 0};
    AUTSetLongBinaryAttribute(shared, 0x1200010, binary, sizeof binary);
  }

  HAUTOBJ Block(int type, int number, const std::string& declaration) {
    const char* prefix = type == AUT_TYPE_FB ? "FB" : type == AUT_TYPE_FC ? "FC" : "SFB";
    return tkcomp_test::MakeBlock(blocks_, type, prefix + std::to_string(number), number, declaration);
  }

  int InstanceData(int db, const std::string& of) {
    const std::string source = "DATA_BLOCK DB " + std::to_string(db) + " " + of + " BEGIN END_DATA_BLOCK\n";
    return blkcomp_CompileSource(context_, source.c_str(), static_cast<uint32_t>(source.size()), blocks_,
                                 program_, 3, nullptr);
  }

  HAUTOBJ Find(int type, int number) {
    char text[16];
    snprintf(text, sizeof text, "%05d", number);
    HAUTFILTER f = AUTCreateFilter();
    AUTAddFilterTextItem(f, 0, AUT_ATTR_NUMBER_TEXT, 0, text, 0, 1);
    HAUTOBJ found = AUTFindObject(type, blocks_, f);
    AUTDestroyFilter(f);
    return found;
  }

  std::vector<uint8_t> Attr(HAUTOBJ object, int id) {
    int n = AUTGetLongBinaryAttributeSize(object, id);
    if (n <= 0) return {};
    std::vector<uint8_t> v(static_cast<size_t>(n));
    AUTGetLongBinaryAttribute(object, id, v.data(), n);
    return v;
  }

  int Count(int type) {
    HAUTARRAY array = AUTObjectArrayCreate();
    AUTGetObjectArray(type, blocks_, nullptr, 0, array);
    int n = AUTObjectArraySize(array);
    AUTObjectArrayDelete(array);
    return n;
  }

  int32_t handle_ = 0;
  HBCCONTEXT context_ = nullptr;
  HAUTOBJ caller_ = nullptr;
};

TEST_F(BlockCallTest, CallLineCodesForBlocksAndInstances) {
  AUTSetTimestampAttribute(Find(AUT_TYPE_FB, 6), 0x1200012, kStampA);
  struct Case {
    const char* call;
    int32_t code;
    const char* normalised;
    const char* kind_field;
  } cases[] = {
      {"FB5,DB7", 0, "FB5,DB7", "FB_SFB"},
      {" fb 5 , db 7 ", 0, "FB5,DB7", "FB_SFB"},
      {"SFB4,DB8", 0, "SFB4,DB8", "FB_SFB"},
      {"FB5,#MOTOR", 0, "FB5,MOTOR", "FB_SFB"},  // a multiple instance
      {"FB5", 114, "FB5", "FB_SFB"},              // a function block needs its instance
      {"FB5,DB11", 114, "FB5,DB11", "FB_SFB"},    // no such data block
      {"FB5,DB9", 114, "FB5,DB9", "FB_SFB"},      // a shared data block is no instance
      {"FB5,MW10", 114, "FB5", "FB_SFB"},         // not a whole data block
      {"FB5,DB8", 115, "FB5,DB8", "FB_SFB"},      // the instance of SFB4
      {"FB5,DB10", 115, "FB5,DB10", "FB_SFB"},    // the instance of FB6
      {"SFB4,DB7", 115, "SFB4,DB7", "FB_SFB"},    // an FB instance for a system block
      {"FB5,#OTHER", 115, "FB5,OTHER", "FB_SFB"},  // a multiple instance of FB6
      {"FB6,DB10", 116, "FB6,DB10", "FB_SFB"},    // the interface is newer than the data block
      {"FC3,DB7", 428, "FC3", ""},                // a function takes no instance
      {"FB99,DB7", 113, "FB99", "FB_SFB"},
      {"FC99", 112, "FC99", ""},
      {"SFB99,DB8", 111, "SFB99", "FB_SFB"},
      {"SFC99", 106, "SFC99", ""},
      {"MW10", 420, "", ""},
      {"\"Pump,Main\"", 420, "", ""},  // the comma inside the quotes does not split
  };
  for (const Case& c : cases) {
    CallList list(c.call, {});
    const int32_t rc = gc_parse_call(handle_, list.first());
    EXPECT_EQ(c.code, rc) << c.call;
    EXPECT_EQ(c.code, list.at(0).code) << c.call;
    EXPECT_STREQ(c.normalised, list.at(0).normalised) << c.call;
    EXPECT_STREQ(c.kind_field, list.at(0).type_name) << c.call;
    EXPECT_STREQ("CODE", list.at(0).section) << c.call;
    EXPECT_STREQ("CALL", list.at(0).name) << c.call;
  }
}

TEST_F(BlockCallTest, ActualParametersArePairedWithTheFormalOnesInOrder) {
  CallList call("FB5,DB7", {"E1.0", " 12 ", "A2.0"});
  EXPECT_EQ(0, gc_parse_call(handle_, call.first()));
  ASSERT_EQ(4u, call.size());
  EXPECT_STREQ("DB7", call.at(0).type_text);
  const struct {
    const char* section;
    const char* type;
    const char* name;
    const char* normalised;
  } expected[] = {{"IN", "BOOL", "START", "E1.0"}, {"IN", "INT", "LIMIT", "12"}, {"OUT", "BOOL", "DONE", "A2.0"}};
  for (size_t i = 0; i < 3; ++i) {
    const gc_call_line& line = call.at(i + 1);
    EXPECT_STREQ(expected[i].section, line.section) << i;
    EXPECT_STREQ(expected[i].type, line.type_name) << i;
    EXPECT_STREQ(expected[i].name, line.name) << i;
    EXPECT_STREQ(expected[i].normalised, line.normalised) << i;
    EXPECT_STREQ(expected[i].normalised, line.reference) << i;
    EXPECT_STRNE("", line.type_text) << i;
    EXPECT_EQ(0, line.code) << i;
  }
}

TEST_F(BlockCallTest, ParameterCodesForTypesCountsAndEmptyActuals) {
  struct Case {
    const char* call;
    std::vector<std::string> actuals;
    std::vector<int32_t> codes;  // call line first, appended records last
    int32_t result;
  } cases[] = {
      // One formal, two actuals: the second is one too many.
      {"FC3", {"E1.0", "E1.1"}, {0, 0, 428}, 428},
      // Fewer actuals than formals: a function gets the missing ones as
      // empty actuals (424), a function block leaves them unassigned (0).
      {"FC2", {"E1.0"}, {0, 0, 424, 424}, 424},
      {"FB5,DB7", {"E1.0"}, {0, 0, 0, 0}, 0},
      {"FB5,DB7", {"", "", ""}, {0, 0, 0, 0}, 0},
      {"FC3", {"  "}, {0, 424}, 424},
      // Types: a word for a Boolean, a bit for an integer.
      {"FC3", {"MW10"}, {0, 427}, 427},
      {"FB5,DB7", {"E1.0", "M1.0"}, {0, 0, 427, 0}, 427},
      {"FC3", {"#GO"}, {0, 0}, 0},
      {"FC3", {"#T"}, {0, 427}, 427},
      {"FC3", {"#NOSUCH"}, {0, 420}, 420},
      {"FC3", {"no operand"}, {0, 420}, 420},
      // The call line's code comes first.
      {"FB5", {"MW10"}, {114, 427, 0, 0}, 114},
      // A missing block has no formals: every actual is one too many.
      {"FC99", {"E1.0"}, {112, 428}, 112},
  };
  for (const Case& c : cases) {
    CallList list(c.call, c.actuals);
    EXPECT_EQ(c.result, gc_parse_call(handle_, list.first())) << c.call;
    EXPECT_EQ(c.codes, list.codes()) << c.call << " " << c.actuals.size();
  }
}

TEST_F(BlockCallTest, AppendedRecordsDescribeTheFormalsAndSystemParametersPassUnchanged) {
  CallList fc("FC2", {});
  EXPECT_EQ(424, gc_parse_call(handle_, fc.first()));
  ASSERT_EQ(4u, fc.size());
  EXPECT_STREQ("IN_OUT", fc.at(3).section);
  EXPECT_STREQ("V", fc.at(3).name);
  EXPECT_STREQ("WORD", fc.at(3).type_name);
  EXPECT_STREQ("", fc.at(3).text);

  CallList sfb("SFB4,DB8", {"some text", "#T"});
  EXPECT_EQ(0, gc_parse_call(handle_, sfb.first()));
  EXPECT_STREQ("SYSTEM", sfb.at(1).type_name);
  EXPECT_STREQ("some text", sfb.at(1).normalised);
  EXPECT_STREQ("some text", sfb.at(1).reference);
  EXPECT_STREQ("INT", sfb.at(2).type_name);
  EXPECT_EQ(0, sfb.at(2).code);
  EXPECT_STREQ("T", sfb.at(2).normalised);
  EXPECT_STREQ("#T", sfb.at(2).reference) << "code addresses a variable of the own interface by #name";
}

TEST_F(BlockCallTest, TheEditorsListIsCheckedBeforeAnythingIsWritten) {
  EXPECT_EQ(424, gc_parse_call(handle_, nullptr));
  EXPECT_EQ(4, gc_parse_call(handle_ + 1, nullptr));

  gc_call_line lines[2]{};
  std::strcpy(lines[0].text, "FC3");
  std::strcpy(lines[1].text, "E1.0");
  lines[0].next = &lines[1];
  lines[1].next = &lines[0];  // a cycle
  EXPECT_EQ(424, gc_parse_call(handle_, &lines[0]));
  EXPECT_STREQ("", lines[0].section) << "nothing written";
  EXPECT_EQ(0, lines[1].code);

  std::vector<gc_call_line> many(GC_CALL_MAX_LINES + 1);
  for (size_t i = 0; i + 1 < many.size(); ++i) many[i].next = &many[i + 1];
  std::strcpy(many[0].text, "FC3");
  EXPECT_EQ(424, gc_parse_call(handle_, many.data()));
  EXPECT_STREQ("", many[0].section);

  // A list checked again after its call changed keeps nothing of before.
  CallList again("FB5,DB7", {"E1.0"});
  EXPECT_EQ(0, gc_parse_call(handle_, again.first()));
  EXPECT_STREQ("DB7", again.at(0).type_text);
  std::strcpy(again.first()->text, "FC3");
  EXPECT_EQ(428, gc_parse_call(handle_, again.first())) << "the record appended for LIMIT is one too many";
  EXPECT_STREQ("", again.at(0).type_text);
  EXPECT_STREQ("FC3", again.at(0).normalised);
  EXPECT_EQ((std::vector<int32_t>{0, 0, 428, 428}), again.codes());
  EXPECT_STREQ("", again.at(2).name);

  // Texts filling their fields without a NUL are read to the field's end.
  CallList call("FC3", {});
  std::memset(call.first()->text, 'A', sizeof call.first()->text);
  EXPECT_EQ(420, gc_parse_call(handle_, call.first()));
}

// A check leaves the project as it found it: a missing block is not copied
// in, an instance data block that does not fit is neither generated nor
// replaced.
TEST_F(BlockCallTest, ACheckNeverChangesTheProject) {
  AUTSetTimestampAttribute(Find(AUT_TYPE_FB, 6), 0x1200012, kStampB);
  HAUTOBJ db8 = Find(AUT_TYPE_DB, 8);
  HAUTOBJ db10 = Find(AUT_TYPE_DB, 10);
  const auto of8 = Attr(db8, 0x1200010), data8 = Attr(db8, AUT_ATTR_DATA);
  const auto of10 = Attr(db10, 0x1200010);
  const int fbs = Count(AUT_TYPE_FB), dbs = Count(AUT_TYPE_DB), sfbs = Count(AUT_TYPE_SFB);

  for (const char* text : {"FB5,DB8", "FB6,DB10", "FB5,DB11", "FB99,DB12", "SFB99,DB8", "FC99"}) {
    CallList list(text, {"E1.0"});
    EXPECT_NE(0, gc_parse_call(handle_, list.first())) << text;
  }
  EXPECT_EQ(of8, Attr(db8, 0x1200010));
  EXPECT_EQ(data8, Attr(db8, AUT_ATTR_DATA));
  EXPECT_EQ(of10, Attr(db10, 0x1200010));
  EXPECT_EQ(fbs, Count(AUT_TYPE_FB));
  EXPECT_EQ(dbs, Count(AUT_TYPE_DB)) << "no data block was created";
  EXPECT_EQ(sfbs, Count(AUT_TYPE_SFB));
  EXPECT_EQ(nullptr, Find(AUT_TYPE_DB, 11));
}

// The interactive caller (the step-action generator) is asked, and only a
// yes leads to a new instance data block.
class RepairDouble : public tk::comp::InstanceRepair {
 public:
  bool Ask(int32_t code, int32_t db, const std::string& call, bool exists) override {
    asked.push_back(std::to_string(code) + " DB" + std::to_string(db) + " " + call + (exists ? " exists" : ""));
    return yes;
  }
  int32_t Regenerate(int32_t fb, int32_t db, bool sfb) override {
    generated.push_back((sfb ? "SFB" : "FB") + std::to_string(fb) + " DB" + std::to_string(db));
    return result;
  }
  bool yes = false;
  int32_t result = 0;
  std::vector<std::string> asked, generated;
};

TEST_F(BlockCallTest, AnInstanceDataBlockIsRepairedOnlyOnTheUsersYes) {
  tk::comp::Instance* instance = tk::comp::InstanceTable::Get()->Find(handle_);
  ASSERT_NE(nullptr, instance);
  RepairDouble repair;
  {
    CallList list("FB5,DB11", {});
    EXPECT_EQ(114, tk::comp::ParseCall(*instance, list.first(), &repair));
    CallList other("FB5,DB8", {});
    EXPECT_EQ(115, tk::comp::ParseCall(*instance, other.first(), &repair));
  }
  EXPECT_EQ((std::vector<std::string>{"114 DB11 FB5,DB11", "115 DB8 FB5,DB8 exists"}), repair.asked);
  EXPECT_TRUE(repair.generated.empty()) << "no answer, no generation";

  repair.yes = true;
  {
    CallList list("SFB4,DB7", {});
    EXPECT_EQ(0, tk::comp::ParseCall(*instance, list.first(), &repair));
  }
  EXPECT_EQ((std::vector<std::string>{"SFB4 DB7"}), repair.generated);
  repair.result = 24;
  {
    CallList list("FB5,DB11", {});
    EXPECT_EQ(114, tk::comp::ParseCall(*instance, list.first(), &repair)) << "a failed generation stays a failure";
  }
  {
    CallList fits("FB5,DB7", {});
    EXPECT_EQ(0, tk::comp::ParseCall(*instance, fits.first(), &repair));
  }
  EXPECT_EQ(4u, repair.asked.size()) << "a fitting instance asks nothing";
}

TEST(BlockCallSplitTest, FirstCommaOutsideQuotesWithinSixtyFourCharacters) {
  std::string block, instance;
  EXPECT_TRUE(tk::comp::SplitCallText("FB5,DB7", &block, &instance));
  EXPECT_EQ("FB5", block);
  EXPECT_EQ("DB7", instance);
  EXPECT_TRUE(tk::comp::SplitCallText("\"a,b\",DB7,x", &block, &instance));
  EXPECT_EQ("\"a,b\"", block);
  EXPECT_EQ("DB7,x", instance);
  EXPECT_FALSE(tk::comp::SplitCallText("\"a,b\"", &block, &instance));
  EXPECT_FALSE(tk::comp::SplitCallText(std::string(64, 'A') + ",DB7", &block, &instance));
  EXPECT_TRUE(tk::comp::SplitCallText(std::string(63, 'A') + ",DB7", &block, &instance));
}

}  // namespace call_test
