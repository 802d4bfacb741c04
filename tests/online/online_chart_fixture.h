// The online tests' chart against a running controller: a small chart
// compiled by the compiler front into its block and instance data block 20,
// and the controller simulator started on that project as a process of its
// own, with inputs set through `ovrin plc set`.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>

#include "host/objbase/aut_ids.h"
#include "host/onlblock/onlblock.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/kop.h"
#include "model/step.h"
#include "model/transition.h"
#include "online/kop_statements.h"
#include "tests/online/recompile_support.h"
#include "tests/support/child_process.h"

namespace online_fixture {

using CDoc = recompile_support::CRoundTripDoc;

inline constexpr WORD kDb = 20;

class OnlineChartTest : public recompile_support::RecompileTest {
 protected:
  void TearDown() override {
    StopController();
    front.reset();
    source.reset();
    RecompileTest::TearDown();
  }

  CStep* NewStep(int n, const std::string& name, const std::string& output) {
    CStep* s = Source().Create<CStep>(source.get(), nullptr, nullptr, n, FALSE);
    s->SetName(name);
    s->GetActList()->InsertItem(std::make_unique<CActItem>(source.get(), "N", output, ""), -1);
    return s;
  }
  CTransition* NewTrans(int n, const std::string& name, const std::string& expression) {
    CTransition* t = Source().Create<CTransition>(source.get(), nullptr, nullptr, n, FALSE);
    t->SetName(name);
    std::string text;
    t->GetCondition()->ComposeText(expression, text);
    EXPECT_TRUE(t->GetCondition()->SetConditionText(text)) << text;
    return t;
  }
  CBlock& Source() { return *source->GetBlock(); }

  // Fill (A 4.0) -> "E 0.0" -> Drain (A 4.1) -> "E 0.1 AND MW 10 >I 5" ->
  // chain end; compiled with its instance data block 20.
  void Compile() {
    SetActiveModelDoc(source.get());
    fill = NewStep(1, "Fill", "A4.0");
    fill->m_initial = TRUE;
    full = NewTrans(1, "Full", "E0.0");
    drain = NewStep(2, "Drain", "A4.1");
    empty = NewTrans(2, "Empty", "E0.1 AND MW10 >I 5");
    CNode* prev = nullptr;
    for (CNode* n : std::initializer_list<CNode*>{fill, full, drain, empty}) {
      if (prev) {
        prev->m_succ = n;
        n->m_pred = prev;
      }
      prev = n;
    }
    prev->m_succ = Source().Create<CPitTransition>(source.get(), prev);
    Source().AddChain(fill);
    Source().CopySettings(env.settings);
    PrepareGenerate();
    front = std::make_unique<CCompilerV3>(ModelLock(), env);
    ASSERT_TRUE(front->HasSession());
    for (CNode* n : std::initializer_list<CNode*>{fill, full, drain, empty}) {
      if (n->IsStep())
        front->DefineStep(n->GetNumber(), n->GetName());
      else
        front->DefineTransition(n->GetNumber(), n->GetName());
    }
    CKopStatements conditions;
    CModelRecordSource records(Source(), &conditions);
    ASSERT_LE(front->Generate(records), 1);
    ASSERT_EQ(0, front->GetErrors());
    // The data block source names the block by its number text.
    AUTSetStringAttribute(env.record.block, AUT_ATTR_NUMBER_TEXT, "00001");
    ASSERT_EQ(0, front->CompileData(1, kDb, 0, 0, 0));
  }

  void StartController() {
    socket = Folder() + "/run/plc.sock";
    const std::string project = Folder() + "/project.tkp";
    // The controller goes with the test, however the test ends.
    controller = tk::testing::StartChild({OVRIN_PROGRAM, "--project", project, "plc", "serve", "FB1/DB20",
                                          "--offline", "--socket", socket, "--cycle", "5"});
    ASSERT_GT(controller, 0);
    std::unique_ptr<tk::onl::Connection> probe;
    for (int i = 0; i < 200 && tk::onl::Connection::Open(socket, probe, nullptr); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(probe) << "the controller does not answer on " << socket;
  }
  void StopController() { tk::testing::KillChild(controller); }
  void Set(const std::string& assignment) {
    ASSERT_EQ(0, tk::testing::RunProgram({OVRIN_PROGRAM, "plc", "set", "--socket", socket, assignment}))
        << assignment;
  }

  std::unique_ptr<CDoc> source = std::make_unique<CDoc>();
  std::unique_ptr<CCompilerV3> front;
  CStep *fill = nullptr, *drain = nullptr;
  CTransition *full = nullptr, *empty = nullptr;
  std::string socket;
  pid_t controller = 0;
};

}  // namespace online_fixture
