// Action lines and assignments on variables of the block interface: what
// may be written decides, and code addresses the variables by "#" name.
#include <gtest/gtest.h>

#include <string>

#include "compiler/frame/instance.h"
#include "compiler/lang/action_line.h"
#include "tests/compiler_interface/editor_instance_fixture.h"

namespace action_link_test {

// Checks action lines and assignment texts against an open instance whose block interface holds
// two inputs and two statics. SetUp inserts these variables after the base has opened the
// instance, because the checks find a name in the interface and decide from its section and type
// whether it may be written. The tests use the exported line checks first and then run the
// assignment compiler on the same handle to see its operands.
class ActionLinkTest : public tkcomp_test::EditorInstanceTest {
 protected:
  void SetUp() override {
    EditorInstanceTest::SetUp();
    // An input may only be read; statics may be written.
    Insert(IFX_KIND_INPUT, "Release", "BOOL");
    Insert(IFX_KIND_STATIC, "Lamp", "BOOL");
    Insert(IFX_KIND_STATIC, "Speed", "INT");
    Insert(IFX_KIND_INPUT, "Limit", "INT");
  }
};

TEST_F(ActionLinkTest, ABooleanThatMayNotBeWrittenIsRefused) {
  char op[22], a1[256], s1[256], a2[256], s2[256];
  EXPECT_EQ(420, gc_act_line(h, "N", "Release", "", op, a1, s1, a2, s2));
  EXPECT_EQ(0, gc_act_line(h, "S1 S", "#lamp", "", op, a1, s1, a2, s2));
  EXPECT_STREQ("Lamp", a1);

  int32_t kind = 0, op_code = -1, c1 = -1, c2 = -1;
  // A refused line still returns 0 here; the refusal stands in the first code, which starts at -1
  // to show that it was written.
  EXPECT_EQ(0, gc_act_line_full(h, "N", "Release", "", &kind, op, a1, s1, a2, s2, &op_code, &c1, &c2));
  EXPECT_EQ(420, c1);
  EXPECT_EQ(0, gc_act_line_full(h, "N", "Speed", "", &kind, op, a1, s1, a2, s2, &op_code, &c1, &c2));
  EXPECT_EQ(420, c1) << "an INT is nothing an action writes";
}

TEST_F(ActionLinkTest, AssignmentsWriteOnlyWhatMayBeWritten) {
  const struct {
    const char* text;
    int32_t code;
    const char* normalised;
  } cases[] = {
      {"Speed := MW2", 0, "Speed := MW2"},
      {"#Speed := Limit + MW2", 0, "Speed := Limit + MW2"},
      {"Limit := MW2", 440, nullptr},
      {"Lamp := Release", 7642, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t kind = 0, op_code = -1, c1 = -1, c2 = -1;
    char op[22], a1[256], s1[256], a2[256], s2[256];
    EXPECT_EQ(0, gc_act_line_full(h, "N", c.text, "", &kind, op, a1, s1, a2, s2, &op_code, &c1, &c2));
    EXPECT_EQ(c.code, c1);
    // Refused texts have no normalised form to compare.
    if (c.normalised) {
      EXPECT_STREQ(c.normalised, a1);
    }
  }

  // The generator addresses interface variables by their "#" name.
  tk::comp::ActionCompiler compiler(*tk::comp::InstanceTable::Get()->Find(h));
  int32_t code = -1;
  std::string normalised, alternative;
  ASSERT_TRUE(compiler.CheckAssignment("Speed := Limit + MW2", &code, &normalised, &alternative));
  EXPECT_EQ(0, code);
  // The normalised text drops the "#", while the code text adds it to interface variables; the
  // address MW2 stays bare.
  EXPECT_EQ("#Speed", compiler.State().destination.CodeText());
  EXPECT_EQ("#Limit", compiler.State().first.CodeText());
  EXPECT_EQ("MW2", compiler.State().second.CodeText());
  EXPECT_EQ(0xD2, compiler.State().statement_code);
}

}  // namespace action_link_test
