// Alarm message classes and the block's text library as a generating
// compile of a block with interlocks and supervisions leaves them at the
// host's message server and text service (recording stand-ins bound where
// the host binds its libraries).
#include "compiler/lang/alarm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "compiler/lang/alarm_services.h"
#include "tests/compiler/chart_builder.h"
#include "tests/compiler/gen_test_support.h"
#include "tests/compiler/tkcomp_fixture.h"

namespace alarm_test {

using tk::comp::lang::AlarmData;
using tk::comp::lang::AlarmTexts;
using tk::comp::lang::TextEntry;
using tkcomp_test::Chart;

// Runs compiles of a small three-step chart against two in-memory services and checks what is left
// in them and in the project. The fixture binds FakeServer and FakeTexts before it opens the
// block, Build fills the chart record, and Generate passes it to the compiler, which calls back
// into the bound services. The services keep their contents between compiles of one test, so a
// later compile sees the classes and entries that an earlier one left. Tests steer them through
// public flags and then read their maps, call logs and the compiler's messages. The last test
// calls the text builder alone.
constexpr int kMarkType = 17960961;
constexpr int kLibraryType = 1458182;

// The message server: classes per object id and class name.
class FakeServer : public tk::comp::lang::MessageServer {
 public:
  // Texts and data are stored apart: WriteTexts fills only the one and SetData only the other, so
  // a test can see which way a class was written.
  struct Class {
    int32_t number = 0;
    AlarmTexts texts;
    AlarmData data;
  };
  // While this is false, GetDataBase leaves the caller's form untouched and reports that there is
  // no database, so form has no effect.
  bool has_database = false;
  int32_t form = 2;
  bool has_data = false;
  // Refuses SetData and WriteTexts only. Create and Delete still work, so a class can exist whose
  // contents were never written.
  bool fail_writes = false;
  std::map<std::pair<int, std::string>, Class> classes;
  // Holds the calls in order, with refused ones included, because each method logs before it
  // decides. ReadTexts and Number leave no trace here, so an empty log does not rule them out.
  std::vector<std::string> calls;
  int32_t next_number = 100;

  // Uses the object id, not the handle value, so that a class is found through any handle to the
  // same object.
  static std::pair<int, std::string> Key(HAUTOBJ o, const std::string& n) { return {AUTGetObjectID(o), n}; }

  bool GetDataBase(HAUTOBJ, int32_t* f) override {
    calls.push_back("database");
    if (has_database) *f = form;
    return has_database;
  }
  bool HasDataFunctions() const override { return has_data; }
  int32_t GetData(HAUTOBJ o, const std::string& n, AlarmData& d) override {
    calls.push_back("get " + n);
    auto it = classes.find(Key(o, n));
    if (it == classes.end()) return -1;
    d = it->second.data;
    return 0;
  }
  // Replaces the whole record and never makes a class: without an earlier Create it fails, like a
  // write to an unknown class.
  int32_t SetData(HAUTOBJ o, const AlarmData& d) override {
    calls.push_back("set " + d.class_name);
    if (fail_writes) return -1;
    auto it = classes.find(Key(o, d.class_name));
    if (it == classes.end()) return -1;
    it->second.data = d;
    return 0;
  }
  // Creating a class that already exists succeeds and keeps its texts, but gives it a new number.
  // The first class created in a test gets 100, the next 101.
  int32_t Create(HAUTOBJ o, const std::string& n, const std::string& type) override {
    calls.push_back("create " + n + " " + type);
    Class& c = classes[Key(o, n)];
    c.number = next_number++;
    c.data.object = o;
    c.data.class_name = n;
    return 0;
  }
  int32_t Delete(HAUTOBJ o, const std::string& n, const std::string& type) override {
    calls.push_back("delete " + n + " " + type);
    return classes.erase(Key(o, n)) == 1 ? 0 : -1;
  }
  int32_t ReadTexts(HAUTOBJ o, const std::string& n, AlarmTexts& t) override {
    auto it = classes.find(Key(o, n));
    if (it == classes.end()) return -1;
    t = it->second.texts;
    return 0;
  }
  int32_t Number(HAUTOBJ o, const std::string& n, int32_t* number) override {
    auto it = classes.find(Key(o, n));
    if (it == classes.end()) return -1;
    *number = it->second.number;
    return 0;
  }
  int32_t WriteTexts(HAUTOBJ o, const std::string& n, const AlarmTexts& t) override {
    calls.push_back("texts " + n);
    if (fail_writes) return -1;
    auto it = classes.find(Key(o, n));
    if (it == classes.end()) return -1;
    it->second.texts = t;
    return 0;
  }
};

// The text service: libraries are objects of the project, entries kept here.
class FakeTexts : public tk::comp::lang::TextService {
 public:
  std::map<std::string, HAUTOBJ> libraries;
  // Looking up an unknown library id makes an empty entry set, so a new library needs no setting
  // up before its first Add.
  std::map<int, std::map<int32_t, std::string>> entries;  // by library object id
  std::vector<std::string> calls;
  bool find_fails = false;
  int searched_in = 0;  // the program object the library was looked for in

  // The library is a real project object below the parent, so tests can check where it was put.
  // "Dummy" is logged but not listed, so Find cannot return this probe as a library.
  HAUTOBJ CreateText(HAUTOBJ parent, const std::string& name) override {
    calls.push_back("create " + name);
    HAUTOBJ o = AUTCreateWithName(kLibraryType, parent, name.c_str(), 0);
    if (o && name != "Dummy") libraries[name] = o;
    return o;
  }
  // The log entry has no name, so tests can only count deletions.
  int32_t DeleteText(HAUTOBJ o) override {
    calls.push_back("delete");
    return AUTDeleteObject(o);
  }
  // Has three results that the caller must keep apart: 0 for found, 1 for no such library, and -1
  // for a lookup that failed. Only on 0 is the output set.
  int32_t Find(HAUTOBJ program, const std::string& name, HAUTOBJ* library) override {
    searched_in = AUTGetObjectID(program);
    if (find_fails) return -1;
    auto it = libraries.find(name);
    if (it == libraries.end()) return 1;
    *library = it->second;
    return 0;
  }
  int32_t Language(HAUTOBJ, int32_t* language) override {
    *language = 1;
    return 0;
  }
  // The map is ordered by number, so the entries come out ascending whatever the order in which
  // they were added.
  int32_t Entries(HAUTOBJ library, std::vector<TextEntry>& out) override {
    out.clear();
    for (const auto& [n, t] : entries[AUTGetObjectID(library)]) out.push_back({n, t});
    return 0;
  }
  int32_t Add(HAUTOBJ library, int32_t number, const std::string& text) override {
    calls.push_back("add " + std::to_string(number));
    entries[AUTGetObjectID(library)][number] = text;
    return 0;
  }
  // Changes existing entries only; a missing one gives kNoSuchEntry, which is distinct from
  // success and leaves the set as it was. Writes are not logged, so a changed text shows in the
  // entries alone.
  int32_t Write(HAUTOBJ library, int32_t, int32_t number, const std::string& text) override {
    auto& e = entries[AUTGetObjectID(library)];
    if (e.count(number) == 0) return tk::comp::lang::kNoSuchEntry;
    e[number] = text;
    return 0;
  }
  int32_t Remove(HAUTOBJ library, int32_t number) override {
    calls.push_back("remove " + std::to_string(number));
    return entries[AUTGetObjectID(library)].erase(number) == 1 ? 0 : -1;
  }
  // The count check comes first because indexing an unknown name would insert a null handle, and
  // Find would then report that library as found.
  std::map<int32_t, std::string> Of(const std::string& name) {
    return libraries.count(name) ? entries[AUTGetObjectID(libraries[name])]
                                 : std::map<int32_t, std::string>{};
  }
};

using Msg = std::tuple<int32_t, int32_t, int32_t, int32_t>;

class AlarmTest : public tkcomp_test::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    // The services are bound by address and are members of this fixture. TearDown has to unbind
    // them, or the next compile in the process would reach destroyed objects.
    tk::comp::lang::BindMessageServer(&server);
    tk::comp::lang::BindTextService(&texts);
    block = NewBlock(5);
    db = AUTCreateWithName(AUT_TYPE_DB, blocks_, "DB7", 0);
    AUTSetShortAttribute(db, AUT_ATTR_BLOCK_NUMBER, 7);
    mark = AUTCreateWithName(kMarkType, blocks_, "Messages", 0);
    // The mark object is linked to the data block because the compile is given only the data block
    // and has no other pointer to the mark in its record.
    ASSERT_EQ(AUT_OK, AUTCreateLink(db, mark, 88));
    gen_test::AddSystemFunctions(blocks_);
    gc_open_record r = Record(block);
    gc_open_result result{};
    ASSERT_EQ(0, gc_com_open(&r, &result));
    h = result.handle;
    handles_.push_back(h);
  }
  void TearDown() override {
    tk::comp::lang::BindMessageServer(nullptr);
    tk::comp::lang::BindTextService(nullptr);
    ProjectTest::TearDown();
  }

  // A chain of steps 1 to 3 ("Fill tank@level switch", no "@", empty
  // comment); steps 1 and 2 with an interlock, step 2 with a supervision.
  void Build(Chart& chart) {
    auto column = chart.Linear(1, 3);
    const char* comments[] = {"Fill tank@level switch", "Heat up", nullptr};
    // The steps stand at the even places of the column: 0, 2 and 4 for steps 1, 2 and 3.
    for (int i = 0; i < 3; ++i) column[static_cast<size_t>(2 * i)]->comment = comments[i];
    // All three conditions point to the same fixture array, which outlives the chart; a local
    // array would be gone when Build returns.
    column[0]->interlock = condition;
    column[2]->interlock = condition;
    column[2]->supervision = condition;
    gc_chart_record& rec = chart.Record();
    rec.program = program_;
    rec.container = blocks_;
    rec.block = block;
    rec.instance_db = db;
    rec.interlock_alarm_text = "Interlock";
    rec.supervision_alarm_text = "Supervision";
    // The two switches differ on purpose, so that a mix-up of interlock and supervision shows in
    // no_switch and in the modes.
    rec.interlock_alarm_switch = 1;
    rec.supervision_alarm_switch = 0;
    rec.diagnostic_structures = 1;
  }
  // Copies the messages out of the compiler's array, so the result can be compared freely after
  // further compiles.
  std::vector<Msg> Messages(bool errors) {
    const gc_message* a = nullptr;
    const int32_t n = errors ? gc_res_get_err(h, &a) : gc_res_get_warn(h, &a);
    std::vector<Msg> out;
    for (int32_t i = 0; i < n; ++i) out.emplace_back(a[i].location, a[i].element, a[i].detail, a[i].number);
    return out;
  }
  // Builds a fresh chart each time, so only the project, the services and the options of the
  // handle carry over from one compile to the next. The last argument 1 asks for generation.
  int32_t Generate() {
    Chart chart;
    Build(chart);
    return gc_com_compile_code(h, &chart.Record(), 1);
  }
  // The pointer leads into the map and stays good while other classes come and go, but not once
  // this class itself is erased.
  FakeServer::Class* ClassOf(const char* name) {
    auto it = server.classes.find({AUTGetObjectID(db), name});
    return it == server.classes.end() ? nullptr : &it->second;
  }
  int Mark() {
    int value = 0;
    AUTGetLongAttribute(mark, 7023, &value);
    return value;
  }

  FakeServer server;
  FakeTexts texts;
  // A condition as the editor hands it over: criteria part, NOP, logic part.
  gc_statement condition[5] = {{"U", "E 1.0"}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"U", "CRIT[0]"}, {"", ""}};
  HAUTOBJ block = nullptr;
  HAUTOBJ db = nullptr;
  HAUTOBJ mark = nullptr;
  int32_t h = 0;
  // The generators are test stages that emit nothing.
  gen_test::ScopedStages stages_;
};

// The errors of a generating compile of a sound chart: none.
const std::vector<Msg> kNotBuilt = {};

TEST_F(AlarmTest, AcknowledgedAlarmsCreateBothClassesAndTheStepTextLibrary) {
  ASSERT_EQ(1, gc_opt_set_as_message_use(h, 242));
  Generate();
  EXPECT_EQ(Messages(true), kNotBuilt);
  EXPECT_TRUE(Messages(false).empty());

  FakeServer::Class* il = ClassOf("TAKRO_INTERLOCK_ERROR");
  FakeServer::Class* sv = ClassOf("TAKRO_SUPERVISION_FAULT");
  ASSERT_TRUE(il && sv);
  // The parts are the record's text, a blank, block 5 and data block 7, the step placeholder, and
  // a reference to the library, whose name ends in the block number.
  EXPECT_EQ(il->texts.text, "Interlock FB5, DB7, S@1W%03u@  @1W%t#Z9TakroFB5@");
  EXPECT_EQ(sv->texts.text, "Supervision FB5, DB7, S@1W%03u@  @1W%t#Z9TakroFB5@");
  EXPECT_EQ(il->texts.no_switch, 0);  // switch 1
  EXPECT_EQ(sv->texts.no_switch, 1);
  EXPECT_EQ(il->texts.branches, 2);  // one chain: one parallel branch, plus one
  EXPECT_EQ(Mark(), 514);

  // The library lives below the block and lists every step: the comment's
  // part before "@" with diagnostic structures, else the step's name.
  EXPECT_EQ(texts.Of("Z9TakroFB5"),
            (std::map<int32_t, std::string>{{1, "Fill tank"}, {2, "S2x"}, {3, "S3x"}}));
  EXPECT_EQ(texts.searched_in, AUTGetObjectID(program_));
  ASSERT_TRUE(texts.libraries.count("Z9TakroFB5"));
  EXPECT_EQ(AUTGetUnitID(texts.libraries["Z9TakroFB5"]), AUTGetObjectID(block));
  // One probe object is created and the single deletion matches it, so the real library was not
  // deleted and made again.
  EXPECT_EQ(std::count(texts.calls.begin(), texts.calls.end(), "create Dummy"), 1);
  EXPECT_EQ(std::count(texts.calls.begin(), texts.calls.end(), "delete"), 1);
}

TEST_F(AlarmTest, MessageUseDecidesWhichClassesExist) {
  struct Case {
    int32_t use;
    bool interlock, supervision;
  };
  // Bit forms for one error alone: those a block keeps (an acknowledged
  // message for one error needs version 4; others fall back to their code).
  const Case cases[] = {
      {241, true, true},     {242, true, true},     {245, false, false}, {246, false, false},
      {0x0002, true, false}, {0x0200, false, true}, {516, true, true},   {240, false, false},
  };
  // All cases share one handle and one server, so each starts with what the previous one left. 245
  // has to remove the two classes made under 242, and 0x0200 has to remove the interlock class of
  // 0x0002 while it adds the supervision class.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.use);
    ASSERT_EQ(1, gc_opt_set_as_message_use(h, c.use));
    Generate();
    EXPECT_EQ(Messages(true), kNotBuilt);
    EXPECT_EQ(ClassOf("TAKRO_INTERLOCK_ERROR") != nullptr, c.interlock);
    EXPECT_EQ(ClassOf("TAKRO_SUPERVISION_FAULT") != nullptr, c.supervision);
  }
  // Message use 240 removed both classes that the earlier compiles made.
  EXPECT_TRUE(server.classes.empty());
}

TEST_F(AlarmTest, CheckingCompileLeavesTheHostAlone) {
  ASSERT_EQ(1, gc_opt_set_as_message_use(h, 242));
  Chart chart;
  Build(chart);
  // The chart and the message use are the same as for a generating compile; only the last argument
  // 0 keeps the services from being called.
  gc_com_compile_code(h, &chart.Record(), 0);
  EXPECT_TRUE(server.calls.empty());
  EXPECT_TRUE(texts.calls.empty());
}

TEST_F(AlarmTest, FormZeroWithoutAlarmsChangesNothing) {
  server.has_database = true;
  server.form = 0;
  // Planted by hand, this class would be lost if the compile cleaned up; no message use is set, so
  // the block runs with its default.
  server.classes[{AUTGetObjectID(db), "TAKRO_INTERLOCK_ERROR"}].number = 9;
  HAUTSET before = AUTGetCurrentObjectSet();
  Generate();
  EXPECT_EQ(server.calls, std::vector<std::string>{"database"});
  EXPECT_EQ(server.classes.size(), 1u);
  EXPECT_EQ(Mark(), 0);
  // A compile that switches the current object set has to put the caller's set back.
  EXPECT_EQ(AUTGetCurrentObjectSet(), before);
}

// The data functions: acknowledgement per error, the modes by the switch.
TEST_F(AlarmTest, DataFunctionsSetAcknowledgementAndModes) {
  server.has_database = true;
  server.form = 1;
  // With the data functions present, the checks below read the data record, not the separate
  // texts.
  server.has_data = true;
  ASSERT_EQ(1, gc_opt_set_as_message_use(h, 1026));  // interlock acknowledged, supervision not
  Generate();
  EXPECT_EQ(Messages(true), kNotBuilt);
  FakeServer::Class* il = ClassOf("TAKRO_INTERLOCK_ERROR");
  FakeServer::Class* sv = ClassOf("TAKRO_SUPERVISION_FAULT");
  ASSERT_TRUE(il && sv);
  EXPECT_EQ(il->data.state, 514);
  EXPECT_EQ(il->data.branches, 2);
  EXPECT_EQ(std::tie(il->data.mode1, il->data.mode2, il->data.acknowledge),
            std::make_tuple(1, 1, 1));  // switch 1
  EXPECT_EQ(std::tie(sv->data.mode1, sv->data.mode2, sv->data.acknowledge),
            std::make_tuple(8, 10, 0));  // switch 0
  EXPECT_EQ(il->data.text, "Interlock FB5, DB7, S@1W%03u@  @1W%t#Z9TakroFB5@");
  EXPECT_EQ(Mark(), 514);

  // The supervision now acknowledged: its existing record changes.
  ASSERT_EQ(1, gc_opt_set_as_message_use(h, 0x0202));
  Generate();
  // Acknowledgement moves the first mode from 8 to 7 and sets the flag, while the second mode
  // stays 10. The old pointer sees this only because the record is changed in place; deleting and
  // creating the class again would leave it dangling.
  EXPECT_EQ(std::tie(sv->data.mode1, sv->data.mode2, sv->data.acknowledge), std::make_tuple(7, 10, 1));
}

TEST_F(AlarmTest, ExistingLibraryIsBroughtUpToDate) {
  HAUTOBJ library = AUTCreateWithName(kLibraryType, block, "Z9TakroFB5", 0);
  // The library was made directly in the project and not through CreateText, so it must be listed
  // here for Find to return it.
  texts.libraries["Z9TakroFB5"] = library;
  AUTSetLongAttribute(library, 7001, 42);
  // Covers every way an entry can stand to the steps: 1 is already right, 2 has an outdated text,
  // 9 belongs to no step, and 3 is missing. They are kept, rewritten, removed and added in turn.
  texts.entries[AUTGetObjectID(library)] = {{1, "Fill tank"}, {2, "old"}, {9, "gone"}};
  ASSERT_EQ(1, gc_opt_set_as_message_use(h, 241));
  Generate();
  EXPECT_EQ(Messages(true), kNotBuilt);
  EXPECT_EQ(texts.Of("Z9TakroFB5"),
            (std::map<int32_t, std::string>{{1, "Fill tank"}, {2, "S2x"}, {3, "S3x"}}));
  EXPECT_NE(std::find(texts.calls.begin(), texts.calls.end(), "remove 9"), texts.calls.end());
  EXPECT_NE(std::find(texts.calls.begin(), texts.calls.end(), "add 3"), texts.calls.end());
  // Starts at 0 so that a failed read cannot look like the 42 stored before the compile.
  int touched = 0;
  EXPECT_EQ(AUT_OK, AUTGetLongAttribute(library, 7001, &touched));
  EXPECT_EQ(touched, 42);
}

TEST_F(AlarmTest, FailuresBecomeTheirMessages) {
  ASSERT_EQ(1, gc_opt_set_as_message_use(h, 242));
  // A library that cannot be looked up: a warning, and the compile goes on.
  texts.find_fails = true;
  Generate();
  EXPECT_EQ(Messages(true), kNotBuilt);
  EXPECT_EQ(Messages(false), (std::vector<Msg>{{0, 0, 0, 7633}}));

  // Classes the server refuses to write: errors 12 and 13, no library.
  texts.find_fails = false;
  server.fail_writes = true;
  // Reset so that the 0 expected after the refused writes is not hidden by a value from the
  // compile before.
  AUTSetLongAttribute(mark, 7023, 0);
  Generate();
  EXPECT_EQ(Messages(true), (std::vector<Msg>{{0, 0, 0, 12}, {0, 0, 0, 13}}));
  EXPECT_EQ(Mark(), 0);

  // An instance data block that cannot be entered into an object set.
  server.fail_writes = false;
  // Creating and deleting the block leaves a handle that is not null but whose object no longer
  // exists.
  HAUTOBJ gone = AUTCreateWithName(AUT_TYPE_DB, blocks_, "DB8", 0);
  ASSERT_EQ(AUT_OK, AUTDeleteObject(gone));
  {
    // Generate always passes the fixture's own data block, so this compile builds its record by
    // hand and swaps the block after Build.
    Chart chart;
    Build(chart);
    chart.Record().instance_db = gone;
    gc_com_compile_code(h, &chart.Record(), 1);
  }
  EXPECT_EQ(Messages(true), (std::vector<Msg>{{100, 0, 0, 114}}));

  // Without a bound message server the wanted classes fail as refused ones.
  tk::comp::lang::BindMessageServer(nullptr);
  Generate();
  EXPECT_EQ(Messages(true), (std::vector<Msg>{{0, 0, 0, 12}, {0, 0, 0, 13}}));
}

TEST_F(AlarmTest, MessageTextForms) {
  using tk::comp::lang::AlarmText;
  // This call and the next differ only in the last argument: with true there is neither the blank
  // after the text nor the library reference, with false there are both.
  EXPECT_EQ(AlarmText("Interlock", 5, 7, "", true), "InterlockFB5, DB7, S@1W%03u@");
  EXPECT_EQ(AlarmText("Interlock", 5, 7, "", false), "Interlock FB5, DB7, S@1W%03u@  @1W%t#@");
  // A null text counts as empty, so the result begins with the blank that separates text and block
  // name.
  EXPECT_EQ(AlarmText(nullptr, 65535, 1, "Z9TakroFB65535", true),
            " FB65535, DB1, S@1W%03u@  @1W%t#Z9TakroFB65535@");
  const std::string long_text(300, 'x');
  // Of the 300 characters 220 are kept: positions 218 and 219 are still "x", and the blank before
  // the block name stands at 220.
  EXPECT_EQ(AlarmText(long_text.c_str(), 1, 2, "L", true).substr(218, 8), "xx FB1, ");
}

}  // namespace alarm_test
