// The alarm stage of a generating compile against the host's own message
// server and text service: the shared compiler library, called as the editor
// calls it, loads them from its folder and leaves the alarm classes and the
// text library in the project.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "compiler/lang/alarm_services.h"
#include "compiler/lang/host_libraries.h"
#include "host/mltexts/mltexts.h"
#include "host/msgserver/msgserver.h"
#include "tests/compiler/chart_builder.h"
#include "tests/compiler/gen_test_support.h"
#include "tests/compiler/tkcomp_fixture.h"

namespace alarm_hostlibs_test {

using tkcomp_test::Chart;
using Msg = std::tuple<int32_t, int32_t, int32_t, int32_t>;

constexpr int kMarkType = 17960961;

// The exports of the loaded compiler library.
struct Tkcomp {
  decltype(&gc_com_open) open = nullptr;
  decltype(&gc_com_close) close = nullptr;
  decltype(&gc_com_compile_code) compile = nullptr;
  decltype(&gc_opt_set_as_message_use) message_use = nullptr;
  decltype(&gc_res_get_err) errors = nullptr;
  decltype(&gc_res_get_warn) warnings = nullptr;

  bool Load() {
    void* lib = dlopen(TK_TEST_TKCOMP, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!lib) return false;
    return Get(lib, "gc_com_open", open) && Get(lib, "gc_com_close", close) &&
           Get(lib, "gc_com_compile_code", compile) && Get(lib, "gc_opt_set_as_message_use", message_use) &&
           Get(lib, "gc_res_get_err", errors) && Get(lib, "gc_res_get_warn", warnings);
  }
  template <typename F>
  static bool Get(void* lib, const char* name, F& f) {
    f = reinterpret_cast<F>(dlsym(lib, name));
    return f != nullptr;
  }
};

std::string Str(HAUTOBJ o, int id) {
  char buffer[MSS_MAX_TEXT + 1] = {};
  AUTGetStringAttribute(o, id, buffer, sizeof buffer);
  return buffer;
}

int Long(HAUTOBJ o, int id) {
  int value = -1;
  AUTGetLongAttribute(o, id, &value);
  return value;
}

// The objects of a type below a parent, by name.
std::map<std::string, HAUTOBJ> Below(HAUTOBJ parent, int type) {
  std::map<std::string, HAUTOBJ> out;
  HAUTARRAY a = AUTObjectArrayCreate();
  if (AUTGetObjectArray(type, parent, nullptr, 0, a) == AUT_OK) {
    for (int i = 0, n = AUTObjectArraySize(a); i < n; ++i) {
      HAUTOBJ o = AUTObjectArrayGetAt(a, i);
      char name[80] = {};
      AUTGetName(o, name, sizeof name);
      out[name] = o;
    }
  }
  AUTObjectArrayDelete(a);
  return out;
}

std::map<int, std::string> EntriesOf(HAUTOBJ library) {
  std::map<int, std::string> out;
  for (const auto& [name, e] : Below(library, MLT_TYPE_ENTRY))
    out[Long(e, MLT_ATTR_KEY)] = Str(e, MLT_ATTR_TEXT);
  return out;
}

class AlarmHostLibraries : public tkcomp_test::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    ASSERT_TRUE(lib.Load()) << dlerror();
    block = NewBlock(5);
    db = AUTCreateWithName(AUT_TYPE_DB, blocks_, "DB7", 0);
    AUTSetShortAttribute(db, AUT_ATTR_BLOCK_NUMBER, 7);
    mark = AUTCreateWithName(kMarkType, blocks_, "Messages", 0);
    ASSERT_EQ(AUT_OK, AUTCreateLink(db, mark, 88));
    gen_test::AddSystemFunctions(blocks_);
    gc_open_record r = Record(block);
    gc_open_result result{};
    ASSERT_EQ(0, lib.open(&r, &result));
    h = result.handle;
  }
  void TearDown() override {
    EXPECT_EQ(0, lib.close(h));
    ProjectTest::TearDown();
  }

  // Steps 1 to 3; steps 1 and 2 with an interlock, step 2 with a supervision.
  void Generate(const char* first_comment) {
    Chart chart;
    auto column = chart.Linear(1, 3);
    // "S1X" is a name of the block's own statics.
    const char* names[] = {"Fill", "Heat", "Hold"};
    for (size_t i = 0; i < 3; ++i) std::strncpy(column[2 * i]->name, names[i], sizeof column[0]->name - 1);
    column[0]->comment = first_comment;
    column[0]->interlock = condition;
    column[2]->interlock = condition;
    column[2]->supervision = condition;
    gc_chart_record& rec = chart.Record();
    rec.program = program_;
    rec.container = blocks_;
    rec.block = block;
    rec.instance_db = db;
    rec.interlock_alarm_text = "Verriegelung";
    rec.supervision_alarm_text = "Ueberwachung";
    rec.interlock_alarm_switch = 1;
    rec.supervision_alarm_switch = 0;
    rec.diagnostic_structures = 1;
    lib.compile(h, &rec, 1);
  }
  std::vector<Msg> Messages(bool errors) {
    const gc_message* a = nullptr;
    const int32_t n = errors ? lib.errors(h, &a) : lib.warnings(h, &a);
    std::vector<Msg> out;
    for (int32_t i = 0; i < n; ++i) out.emplace_back(a[i].location, a[i].element, a[i].detail, a[i].number);
    return out;
  }

  Tkcomp lib;
  // A condition as the editor hands it over: criteria part, NOP, logic part.
  gc_statement condition[5] = {{"U", "E 1.0"}, {"=", "CRIT[0]"}, {"NOP", "1"}, {"U", "CRIT[0]"}, {"", ""}};
  HAUTOBJ block = nullptr;
  HAUTOBJ db = nullptr;
  HAUTOBJ mark = nullptr;
  int32_t h = 0;
};

// A generating compile of a sound chart has no error.
const std::vector<Msg> kNoErrors = {};

TEST_F(AlarmHostLibraries, CompileLeavesClassesAndTextLibraryInTheProject) {
  ASSERT_EQ(1, lib.message_use(h, 242));
  Generate("Fill tank@level switch");
  EXPECT_EQ(Messages(true), kNoErrors);
  // No warning of the alarm stage (the generators warn of empty conditions).
  for (const Msg& w : Messages(false)) EXPECT_NE(7633, std::get<3>(w));

  auto classes = Below(db, MSS_TYPE_CLASS);
  ASSERT_EQ(2u, classes.size());
  HAUTOBJ il = classes["TAKRO_INTERLOCK_ERROR"];
  HAUTOBJ sv = classes["TAKRO_SUPERVISION_FAULT"];
  ASSERT_TRUE(il && sv);
  EXPECT_EQ("alarm_s", Str(il, MSS_ATTR_TYPE));
  EXPECT_EQ("Verriegelung FB5, DB7, S@1W%03u@  @1W%t#Z9TakroFB5@", Str(il, MSS_ATTR_TEXT));
  EXPECT_EQ("Ueberwachung FB5, DB7, S@1W%03u@  @1W%t#Z9TakroFB5@", Str(sv, MSS_ATTR_TEXT));
  EXPECT_GT(Long(il, MSS_ATTR_NUMBER), 0);
  EXPECT_NE(Long(il, MSS_ATTR_NUMBER), Long(sv, MSS_ATTR_NUMBER));
  // Acknowledged messages: switch 1 gives modes 1 and 1, otherwise 7 and 10.
  for (HAUTOBJ c : {il, sv}) {
    EXPECT_EQ(514, Long(c, MSS_ATTR_STATE));
    EXPECT_EQ(2, Long(c, MSS_ATTR_BRANCHES));
    EXPECT_EQ(1, Long(c, MSS_ATTR_ACKNOWLEDGE));
  }
  EXPECT_EQ(std::make_pair(1, 1), std::make_pair(Long(il, MSS_ATTR_MODE1), Long(il, MSS_ATTR_MODE2)));
  EXPECT_EQ(std::make_pair(7, 10), std::make_pair(Long(sv, MSS_ATTR_MODE1), Long(sv, MSS_ATTR_MODE2)));
  EXPECT_EQ(514, Long(mark, 7023));

  // The library below the block lists every step; the probe object is gone.
  auto texts = Below(block, MLT_TYPE_TEXT);
  ASSERT_EQ(1u, texts.size());
  HAUTOBJ library = texts["Z9TakroFB5"];
  ASSERT_NE(nullptr, library);
  EXPECT_EQ((std::map<int, std::string>{{1, "Fill tank"}, {2, "Heat"}, {3, "Hold"}}), EntriesOf(library));

  // The next compile brings the library up to date: a changed step text is
  // rewritten, an entry of no step removed, and the library touched.
  HAUTOBJ stale = AUTCreateWithName(MLT_TYPE_ENTRY, library, "9", 0);
  AUTSetLongAttribute(stale, MLT_ATTR_KEY, 9);
  AUTSetStringAttribute(stale, MLT_ATTR_TEXT, "old");
  const int touched = Long(library, MLT_ATTR_TOUCH);
  const int number = Long(il, MSS_ATTR_NUMBER);
  Generate("Drain@");
  EXPECT_EQ(Messages(true), kNoErrors);
  EXPECT_EQ((std::map<int, std::string>{{1, "Drain"}, {2, "Heat"}, {3, "Hold"}}), EntriesOf(library));
  EXPECT_NE(touched, Long(library, MLT_ATTR_TOUCH));
  // An unchanged step table leaves the library as it was.
  const int updated = Long(library, MLT_ATTR_TOUCH);
  Generate("Drain@");
  EXPECT_EQ(updated, Long(library, MLT_ATTR_TOUCH));
  EXPECT_EQ(number, Long(Below(db, MSS_TYPE_CLASS)["TAKRO_INTERLOCK_ERROR"], MSS_ATTR_NUMBER));

  // Without alarms both classes go; the library stays.
  ASSERT_EQ(1, lib.message_use(h, 240));
  Generate("Drain@");
  EXPECT_EQ(Messages(true), kNoErrors);
  EXPECT_TRUE(Below(db, MSS_TYPE_CLASS).empty());
  EXPECT_EQ(1u, Below(block, MLT_TYPE_TEXT).size());
}

// Only a library that has every function it must have is bound; anything
// else leaves the service unbound, so that the compile reports it missing.
TEST(AlarmHostLibraryBinding, OnlyCompleteLibrariesAreBound) {
  namespace fs = std::filesystem;
  using namespace tk::comp::lang;
  ASSERT_EQ(nullptr, BoundMessageServer());
  ASSERT_EQ(nullptr, BoundTextService());
  std::string pattern = (fs::temp_directory_path() / "hostlibs_XXXXXX").string();
  ASSERT_NE(nullptr, mkdtemp(pattern.data()));
  const fs::path dir = pattern;

  BindHostLibraries(dir.string());  // nothing there
  EXPECT_EQ(nullptr, BoundMessageServer());
  EXPECT_EQ(nullptr, BoundTextService());

  // Libraries of those names that lack the functions.
  fs::copy_file(TK_TEST_PARTIAL_REGSERVER, dir / kMessageServerLibrary);
  fs::copy_file(TK_TEST_PARTIAL_REGSERVER, dir / kTextServiceLibrary);
  BindHostLibraries(dir.string());
  EXPECT_EQ(nullptr, BoundMessageServer());
  EXPECT_EQ(nullptr, BoundTextService());

  // The folder of the installed compiler library holds the real ones.
  BindHostLibraries(fs::path(TK_TEST_TKCOMP).parent_path().string());
  EXPECT_NE(nullptr, BoundMessageServer());
  EXPECT_NE(nullptr, BoundTextService());
  BindMessageServer(nullptr);
  BindTextService(nullptr);
  fs::remove_all(dir);
}

}  // namespace alarm_hostlibs_test
