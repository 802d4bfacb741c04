/*
 * Drives the compiler front on a real temporary project and checks that the library's answers
 * reach the caller unchanged. Definitions go through the front into the library's symbol tables,
 * and the interface updater is told only when the library accepts them. Operand checks read the
 * same tables, so a step has to be defined before its name can appear as an alternative. A front
 * without an instance answers with zeros and empty texts instead of failing.
 */
#include <functional>

#include "tests/model/compiler_fixture.h"

namespace {

struct SymbolCase {
  bool step;  // else transition
  int number;
  const char* name;
  int32_t code;
};

int32_t Define(CCompiler& c, const SymbolCase& k) {
  return k.step ? c.DefineStep(k.number, k.name) : c.DefineTransition(k.number, k.name);
}

}  // namespace

// The rows run in order on one compiler and build on each other. Once step 3 is Fill, number 3
// gives 201 for another step, and the name Fill gives 202 for a step or a transition. Transition 3
// is still accepted, so numbers are separate while names are shared. 205 is a number outside 1 to
// 999, 206 a name that is not allowed.
TEST_F(CompilerTest, SymbolTablesAnswerEveryCodeAndTellTheUpdaterOnlyOnSuccess) {
  const SymbolCase cases[] = {
      {true, 3, "Fill", 0},     {true, 3, "Drain", 201},  {true, 4, "Fill", 202},  {false, 4, "Fill", 202},
      {true, 0, "Zero", 205},   {true, 1000, "Big", 205}, {true, 5, "1st", 206},   {true, 5, "Step?", 206},
      {true, 5, "TRANSITION", 206}, {false, 3, "Go", 0},  {false, 3, "Stop", 201}, {true, 5, "Go", 202},
  };
  for (const SymbolCase& k : cases) {
    updater.calls.clear();
    EXPECT_EQ(k.code, Define(*compiler, k)) << k.number << " " << k.name;
    std::vector<std::string> told;
    if (k.code == 0) told.push_back(std::string(k.step ? "+S " : "+T ") + k.name);
    EXPECT_EQ(told, updater.calls) << k.name;
  }
  // The index is the place in the table and not the step number: step 3 is at 1, and 0 means not
  // defined.
  EXPECT_EQ(1, compiler->GetStepIndex(3));
  EXPECT_EQ(0, compiler->GetStepIndex(4));
  EXPECT_EQ(1, compiler->GetTransitionIndex(3));

  updater.calls.clear();
  EXPECT_EQ(0, compiler->UndefineStep(3, "Fill"));
  EXPECT_EQ(205, compiler->UndefineStep(3, "Fill"));
  EXPECT_EQ(0, compiler->UndefineTransition(3, "Go"));
  EXPECT_EQ((std::vector<std::string>{"-S Fill", "-T Go"}), updater.calls);
  EXPECT_EQ(0, compiler->GetStepIndex(3));

  // A suspended updater hears nothing and gets its flag back.
  {
    // The suspension lasts as long as this object, so the checks of the flag and the calls stand
    // behind the closing brace.
    CIfcUpdateSuspend quiet(&updater);
    EXPECT_EQ(0, compiler->DefineStep(7, "Quiet"));
  }
  EXPECT_TRUE(updater.IsEnabled());
  EXPECT_EQ((std::vector<std::string>{"-S Fill", "-T Go"}), updater.calls);
}

TEST_F(CompilerTest, FullTablesAnswer101And102) {
  int32_t step = 0, trans = 0;
  // Ends at the first code other than 0. The table must be full before the numbers run out at 999,
  // or step would still be 0.
  for (int n = 1; n <= 999 && step == 0; ++n) step = compiler->DefineStep(n, "S" + std::to_string(n));
  for (int n = 1; n <= 999 && trans == 0; ++n) trans = compiler->DefineTransition(n, "T" + std::to_string(n));
  EXPECT_EQ(101, step);
  EXPECT_EQ(102, trans);
}

TEST_F(CompilerTest, OperandChecksPassTheLibraryAnswersOn) {
  // Needed for the S6 rows: only a defined step gives Fill.X as the alternative to S006.X.
  ASSERT_EQ(0, compiler->DefineStep(6, "Fill"));
  struct Row {
    std::function<COperandCheck()> check;
    int32_t code;
    const char* text;
    const char* alternative;
  } rows[] = {
      {[&] { return compiler->CheckCondOperand("m 1.0"); }, 0, "M1.0", ""},
      {[&] { return compiler->CheckCondOperand("S6.X"); }, 0, "S006.X", "Fill.X"},
      {[&] { return compiler->CheckCondOperand("MW2"); }, 525, "", ""},
      {[&] { return compiler->CheckCoil("A2.1"); }, 0, "A2.1", ""},
      {[&] { return compiler->CheckCoil("S6.X"); }, 425, "", ""},
      {[&] { return compiler->CheckActOperand2("T#2s"); }, 0, "T#2s", ""},
      {[&] { return compiler->CheckActOperand2(""); }, 424, "", ""},
  };
  for (const Row& r : rows) {
    const COperandCheck c = r.check();
    EXPECT_EQ(r.code, c.code) << r.text;
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.alternative, c.alternative);
  }

  CComparatorCheck box = compiler->CheckComparator("5", "Z1", ">=");
  EXPECT_EQ(0, box.code);
  // A bare 5 next to the counter Z1 is read as a counter constant, and the comparator gets its
  // integer form.
  EXPECT_EQ("C#5", box.opd1);
  EXPECT_EQ("Z1", box.opd2);
  EXPECT_EQ(">=", box.plain);
  EXPECT_EQ(">=I", box.typed);
  box = compiler->CheckComparator("S6.T", "", "=<");
  // The box has a code of its own beside those of its three parts, so a good first operand keeps
  // its 0 and its texts although the whole is refused.
  EXPECT_EQ(529, box.code);
  EXPECT_EQ("S006.T", box.opd1);
  EXPECT_EQ("Fill.T", box.opd1Alternative);
  EXPECT_EQ(0, box.opd1Code);
  EXPECT_EQ(424, box.opd2Code);
  EXPECT_EQ(530, box.comparatorCode);
  EXPECT_EQ("?", box.plain);
  EXPECT_EQ("=<", box.typed);

  COperandDesc desc;
  EXPECT_EQ(0, compiler->GetActOperandDesc("MW4", desc));
  EXPECT_EQ('M', desc.area);
  CSignalDesc signal;
  EXPECT_EQ(0, compiler->GetSignalListDesc("S6", 2, signal));
  EXPECT_EQ("S006", signal.absolute);
  EXPECT_EQ("TqS", signal.dataType);
  EXPECT_EQ("Fill", signal.symbolic);
  CXrefDesc xref;
  EXPECT_EQ(0, compiler->GetXrefDesc("DB5.DBW2", xref));
  EXPECT_EQ(5, xref.area);
  EXPECT_EQ(3, xref.width);
  EXPECT_EQ(2, xref.byteAddress);
  EXPECT_EQ(5, xref.blockNumber);
  // The same xref object is used again on purpose: the area 5 from the call before has to be
  // cleared when the operand is refused.
  EXPECT_EQ(420, compiler->GetXrefDesc("5", xref));
  EXPECT_EQ(0, xref.area);
}

TEST_F(CompilerTest, FrontWithoutInstanceGivesItsNothingAnswers) {
  gc_open_record bad = Record();
  bad.block = nullptr;  // the library refuses to open
  CCompiler failed(ModelLock(), bad);
  CCompiler none(ModelLock());
  // A refused open and a front made without a record must behave alike. The 0 from DefineStep is
  // no success here, as the silent updater shows.
  for (CCompiler* c : {&failed, &none}) {
    c->SetInterfaceUpdater(&updater);
    updater.calls.clear();
    EXPECT_FALSE(c->HasSession());
    EXPECT_EQ(0, c->GetHandle());
    EXPECT_EQ(0, c->DefineStep(1, "Fill"));
    EXPECT_EQ(0, c->UndefineTransition(1, "Go"));
    EXPECT_EQ(0, c->GetStepIndex(1));
    EXPECT_EQ(0, c->CheckCondOperand("M1.0").code);
    const CComparatorCheck box = c->CheckComparator("MW2", "MW4", "==I");
    EXPECT_EQ(0, box.code);
    EXPECT_EQ("", box.opd1);
    EXPECT_EQ("", box.typed);
    EXPECT_TRUE(updater.calls.empty());
  }
  // Only the front whose open was refused has something to report, in the result or in the reason.
  EXPECT_TRUE(failed.GetOpenResult() != 0 || failed.GetOpenReason() != 0);
}
