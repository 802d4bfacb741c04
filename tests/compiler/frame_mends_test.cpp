// The frame as the editor calls it: the symbol cache reload that keeps the
// session working, the one boundary of steps and transitions, and the
// installations the editor finds in the shared library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "host/symtable/symtable.h"
#include "tests/compiler/chart_builder.h"
#include "tests/compiler/tkcomp_fixture.h"

namespace frame_mends_test {

using tkcomp_test::Chart;

class FrameMends : public tkcomp_test::ProjectTest {
 protected:
  // The operand kind the block library gives the text in the instance's
  // program session (10: a symbol of the program).
  static uint8_t KindIn(HBCSESSION session, HAUTOBJ program, const char* text) {
    blkcomp_OperandRecord record{};
    uint8_t kind = 0;
    blkcomp_Operand* operand = nullptr;
    if (blkcomp_ParseOperand(nullptr, text, program, nullptr, session, &record, &kind, &operand, nullptr) !=
        BC_OK)
      kind = 0;
    if (operand) blkcomp_ReleaseOperand(nullptr, nullptr, nullptr, session, kind, &operand);
    return kind;
  }

  static bool HasError(int32_t h, gc_message wanted) {
    const gc_message* list = nullptr;
    const int32_t n = gc_res_get_err(h, &list);
    for (int32_t i = 0; i < n; ++i) {
      const gc_message& m = list[i];
      if (m.location == wanted.location && m.element == wanted.element && m.detail == wanted.detail &&
          m.number == wanted.number)
        return true;
    }
    return false;
  }
};

// Mode 2 makes the program session drop its cache and leaves it working: the
// program's symbols still resolve through it afterwards, and so does a
// symbol added since.
TEST_F(FrameMends, SymbolCacheModeTwoLeavesTheSessionWorking) {
  HAUTOBJ table = SymtabOfProgram(program_, 1);
  ASSERT_EQ(AUT_OK, SymtabAdd(table, "Motor_on", "M 10.0", "BOOL", ""));
  const int32_t h = Open();
  ASSERT_GT(h, 0);
  HBCSESSION session = nullptr;
  ASSERT_EQ(1, gc_get_symtab_handle(h, &session));
  ASSERT_EQ(10, KindIn(session, program_, "\"Motor_on\""));

  EXPECT_EQ(0, gc_sym_update_cache(h, 2));
  EXPECT_EQ(10, KindIn(session, program_, "\"Motor_on\""));

  ASSERT_EQ(AUT_OK, SymtabAdd(table, "Pump_on", "M 10.1", "BOOL", ""));
  EXPECT_EQ(0, gc_sym_update_cache(h, 1));
  EXPECT_EQ(0, gc_sym_update_cache(h, 2));
  EXPECT_EQ(10, KindIn(session, program_, "\"Pump_on\""));
  EXPECT_EQ(120, gc_sym_update_cache(h, 3));
}

// 250 steps and transitions besides the fixed heads are the most a block
// holds: the symbol tables take exactly as many as a compile accepts.
TEST_F(FrameMends, SymbolTablesAndCompileShareTheStepBoundary) {
  const int32_t h = Open();
  ASSERT_GT(h, 0);
  for (int32_t n = 1; n <= 250; ++n) {
    const std::string step = "E" + std::to_string(n), transition = "F" + std::to_string(n);
    ASSERT_EQ(0, gc_sym_def_s(h, n, step.c_str())) << n;
    ASSERT_EQ(0, gc_sym_def_t(h, n, transition.c_str())) << n;
  }
  EXPECT_EQ(101, gc_sym_def_s(h, 251, "Over"));
  EXPECT_EQ(102, gc_sym_def_t(h, 251, "Over"));

  struct Case {
    int32_t last;
    bool refused;
  };
  for (const Case c : {Case{250, false}, Case{251, true}}) {
    SCOPED_TRACE(c.last);
    Chart chart;
    chart.Linear(1, c.last);
    gc_com_compile_code(h, &chart.Record(), 0);
    EXPECT_EQ(c.refused, HasError(h, {100, 0, 0, 0, 101}));
    EXPECT_EQ(c.refused, HasError(h, {100, 0, 0, 0, 102}));
    // What the compile accepted is what the tables now hold.
    if (!c.refused) {
      EXPECT_EQ(250, gc_sym_get_sidx(h, 250));
    }
  }
}

// The editor links the shared library and installs its window and help
// functions, the language and the question to the user there.
TEST_F(FrameMends, EditorInstallationsAreExportedByTheLibrary) {
  void* lib = dlopen(TK_TEST_TKCOMP, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name : {"gc_ifx_set_window_fn", "gc_ifx_set_help_fn", "gc_set_language", "gc_set_question_fn"})
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
}

}  // namespace frame_mends_test
