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
    CIfcUpdateSuspend quiet(&updater);
    EXPECT_EQ(0, compiler->DefineStep(7, "Quiet"));
  }
  EXPECT_TRUE(updater.IsEnabled());
  EXPECT_EQ((std::vector<std::string>{"-S Fill", "-T Go"}), updater.calls);
}

TEST_F(CompilerTest, FullTablesAnswer101And102) {
  int32_t step = 0, trans = 0;
  for (int n = 1; n <= 999 && step == 0; ++n) step = compiler->DefineStep(n, "S" + std::to_string(n));
  for (int n = 1; n <= 999 && trans == 0; ++n) trans = compiler->DefineTransition(n, "T" + std::to_string(n));
  EXPECT_EQ(101, step);
  EXPECT_EQ(102, trans);
}

TEST_F(CompilerTest, UnbuiltOperandChecksAreRefusedNotPassed) {
  const std::function<COperandCheck()> checks[] = {
      [&] { return compiler->CheckCondOperand("M1.0"); },
      [&] { return compiler->CheckCoil("A2.1"); },
      [&] { return compiler->CheckActOperand2("T#2s"); },
  };
  for (const auto& check : checks) {
    COperandCheck r = check();
    EXPECT_EQ(GC_E_NOT_BUILT, r.code);
    EXPECT_EQ("", r.text);
    EXPECT_EQ("", r.alternative);
  }
}

TEST_F(CompilerTest, FrontWithoutInstanceGivesItsNothingAnswers) {
  gc_open_record bad = Record();
  bad.block = nullptr;  // the library refuses to open
  CCompiler failed(ModelLock(), bad);
  CCompiler none(ModelLock());
  for (CCompiler* c : {&failed, &none}) {
    c->SetInterfaceUpdater(&updater);
    updater.calls.clear();
    EXPECT_FALSE(c->HasSession());
    EXPECT_EQ(0, c->GetHandle());
    EXPECT_EQ(0, c->DefineStep(1, "Fill"));
    EXPECT_EQ(0, c->UndefineTransition(1, "Go"));
    EXPECT_EQ(0, c->GetStepIndex(1));
    EXPECT_EQ(0, c->CheckCondOperand("M1.0").code);
    EXPECT_TRUE(updater.calls.empty());
  }
  EXPECT_TRUE(failed.GetOpenResult() != 0 || failed.GetOpenReason() != 0);
}
