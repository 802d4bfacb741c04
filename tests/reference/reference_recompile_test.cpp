// Every reference chart compiled into a project and recompiled from the
// compiled block gives back the same chart: compared by its block source
// text (structure, names, numbers, comments, actions, conditions, permanent
// instructions, settings and interface text).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "online/recompile.h"
#include "tests/reference/reference_project.h"

namespace reference_recompile_test {

using namespace tk::reference;

class ConditionServer : public ::testing::Environment {
 public:
  void SetUp() override {
    registry_ = std::make_unique<CTemporaryRegistry>();
    ASSERT_TRUE(registry_->IsReady());
    std::string problem;
    ASSERT_TRUE(ServeConditionClasses(problem)) << problem;
  }
  void TearDown() override { registry_.reset(); }

 private:
  std::unique_ptr<CTemporaryRegistry> registry_;
};

[[maybe_unused]] ::testing::Environment* const g_condition_server =
    ::testing::AddGlobalTestEnvironment(new ConditionServer);

// Where the compiled block cannot hold what was drawn, the recompiled chart
// differs from the drawing in exactly these texts (every occurrence in the
// chart named): the drawn text and what the recompile gives instead.
struct CExpectedChange {
  const char* chart;
  const char* drawn;
  const char* rebuilt;
};
constexpr CExpectedChange kExpectedChanges[] = {
    // The code addresses a step by its table index: the recompile names the
    // step by its number, in conditions as "S" and three digits with the
    // member, in step switches as "S" and the number.
    {"supervision", "Open.T", "S001.T"},
    {"supervision", "Move.U", "S002.U"},
    {"supervision", "Close.T", "S003.T"},
    {"actions", "\nQualifiers   (", "\nS1   ("},
    // An assignment "=" leaves no operation letter, and the target comes
    // back without blanks, directly followed by its letter.
    {"permanent", " (=) := ", " := "},
    {"permanent", " (S) := ", "(S) := "},
    {"permanent", " (R) := ", "(R) := "},
    // The minimum interface has no acknowledgement: the compiler clears it.
    {"interface_minimum", "AckReq: T", "AckReq: F"},
    // The rebuilt block's interface text is the host's declaration list with
    // the generated statics replaced by the marker item; the host ends the
    // text with a line end.
    {"interface_user", "  Busy : BOOL;\r\nEND_VAR\r\n",
     "  Busy : BOOL;\r\nEND_VAR\r\nVAR\r\n  PERM_CONDITION_AT_BEGIN : BOOL;\r\nEND_VAR\r\n\r\n"},
    // The marker follows the user's own statics.
    {"user_forms", "  Level : REAL;\r\nEND_VAR\r\n",
     "  Level : REAL;\r\n  PERM_CONDITION_AT_BEGIN : BOOL;\r\nEND_VAR\r\n\r\n"},
    // The target comes back as the operand it names.
    {"user_forms", "#\"M11.0\"# (=) := ", "M11.0 := "},
    // A comparator typed without its type letter compares as DINT; the code
    // keeps the type, not whether it was typed.
    {"user_forms", " > ", " >D "},
    {"user_forms", " < ", " <D "},
    {"user_forms", " <> ", " <>D "},
    {"user_forms", " == ", " ==D "},
    {"user_forms", " >= ", " >=D "},
    {"user_forms", " <= ", " <=D "},
};

std::string ExpectedText(const std::string& chart, std::string text) {
  for (const CExpectedChange& c : kExpectedChanges) {
    if (chart != c.chart) continue;
    const std::string drawn = c.drawn, rebuilt = c.rebuilt;
    size_t count = 0;
    for (size_t at = text.find(drawn); at != std::string::npos; at = text.find(drawn, at + rebuilt.size())) {
      text.replace(at, drawn.size(), rebuilt);
      ++count;
    }
    EXPECT_NE(count, 0u) << chart << ": the stored text no longer holds \"" << drawn << "\"";
  }
  return text;
}

TEST(ReferenceRecompile, EveryCompiledChartComesBackAsItWasDrawn) {
  for (const CReferenceChart& chart : ReferenceCharts()) {
    SCOPED_TRACE(chart.name);
    CProjectChart built(chart);
    ASSERT_TRUE(built.IsReady()) << built.Problem();
    const CChartCompile compiled = CompileChart(built.Front(), built.Block());
    ASSERT_LE(compiled.generate, 1);
    CReferenceDoc rebuilt;
    rebuilt.link = built.Doc().link;
    built.CloseFront();

    const DWORD result = RecompileChart(built.Project(), rebuilt);
    RecoMessage m;
    for (DWORD r = NextRecompileMessage(1, &m); r == 0; r = NextRecompileMessage(2, &m))
      ADD_FAILURE() << "recompile message " << m.number;
    ASSERT_LE(result, static_cast<DWORD>(kRecoDoneWithMessages));
    rebuilt.interfaceText = rebuilt.GetBlock()->GetInterfaceSource();
    const std::string text = WriteReferenceChart(rebuilt);
    if (text != ExpectedText(chart.name, ReadReferenceChartFile(chart.name))) {
      const std::string kept = ::testing::TempDir() + "recompiled_" + chart.name + ".txt";
      std::ofstream(kept, std::ios::binary) << text;
      ADD_FAILURE() << "the recompiled chart differs from the stored text; it is kept in " << kept;
    }
  }
}

}  // namespace reference_recompile_test
