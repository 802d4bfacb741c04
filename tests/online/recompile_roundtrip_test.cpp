// Charts with actions, conditions and permanent instructions, compiled by
// the compiler front and recompiled with the built code phases, come back
// as they were drawn: compared by their block source text.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/act_list.h"
#include "model/block.h"
#include "model/block_link.h"
#include "model/function_call.h"
#include "model/permanent_kop.h"
#include "online/kop_statements.h"
#include "online/recompile.h"
#include "tests/online/recompile_support.h"

namespace recompile_roundtrip_test {

using CDoc = recompile_support::CRoundTripDoc;
using recompile_support::SourceOf;

// The expression goes through ComposeText first, and the kop must accept the composed text. A
// failed ASSERT leaves only this helper, so the test goes on without the condition.
void SetCondition(CKop* kop, const std::string& expression) {
  std::string text;
  kop->ComposeText(expression, text);
  ASSERT_TRUE(kop->SetConditionText(text)) << text;
}

// Two documents keep the drawn and the recompiled chart apart. The source chart is compiled into
// the project's block, the recompiler reads that block into the target document, and the block
// source texts of both are compared.
class RecompileRoundTripTest : public recompile_support::RecompileTest {
 protected:
  CBlock& Source() { return *source->GetBlock(); }

  // The node is created without neighbours; Chain links it afterwards.
  CStep* NewStep(int n, const std::string& name) {
    CStep* s = Source().Create<CStep>(source.get(), nullptr, nullptr, n, FALSE);
    s->SetName(name);
    return s;
  }
  CTransition* NewTrans(int n, const std::string& name, const std::string& condition) {
    CTransition* t = Source().Create<CTransition>(source.get(), nullptr, nullptr, n, FALSE);
    t->SetName(name);
    if (!condition.empty()) SetCondition(t->GetCondition(), condition);
    return t;
  }
  void Action(CStep* s, const std::string& op, const std::string& a, const std::string& b = {}) {
    CActItem* item = s->GetActList()->InsertItem(std::make_unique<CActItem>(source.get(), op, a, b), -1);
    // A second operand makes the operator take two, as the line check would.
    if (!b.empty()) item->GetOperator().SplitOperator(2);
  }
  // A linear chain of the nodes, closed by a chain end.
  void Chain(std::initializer_list<CNode*> nodes) {
    // Both directions are linked, successor and predecessor. At least one node is needed, because
    // the chain end is hung on the last one.
    CNode* prev = nullptr;
    for (CNode* n : nodes) {
      if (prev) {
        prev->m_succ = n;
        n->m_pred = prev;
      }
      prev = n;
    }
    prev->m_succ = Source().Create<CPitTransition>(source.get(), prev);
    Source().AddChain(*nodes.begin());
  }

  // Compiles the source chart with its conditions and recompiles it into
  // the target document's block.
  DWORD RoundTrip() {
    CBlock& b = Source();
    // The block takes over the settings the front compiles with. This must happen before
    // generating, or the SSB level chosen by the test would not be in the source block.
    b.CopySettings(env.settings);
    PrepareGenerate();
    {
      // The front holds the block open until it goes.
      CCompilerV3 front(ModelLock(), env);
      EXPECT_TRUE(front.HasSession());
      // The front must know the names of all steps and transitions before Generate runs.
      for (size_t i = 0; i < b.GetChainCount(); ++i)
        ForEachNode(b.GetChain(i)->GetHead(), [&](CNode* n) {
          if (n->IsStep()) front.DefineStep(n->GetNumber(), n->GetName());
          if (n->IsTransition()) front.DefineTransition(n->GetNumber(), n->GetName());
          return true;
        });
      // Declared before the record source, which keeps a pointer to it, so it is destroyed after
      // it.
      CKopStatements conditions;
      CModelRecordSource records(b, &conditions);
      EXPECT_LE(front.Generate(records), 1);
      EXPECT_EQ(0, front.GetErrors());
      for (const auto& e : front.GetErrorCopy()) ADD_FAILURE() << "compile message " << e.message.number;
    }
    CVK2RecompilerV3 reco(target.get());
    return reco.Recompile(target->GetBlock(), &renv, FALSE);
  }

  std::unique_ptr<CDoc> source = std::make_unique<CDoc>();
  std::unique_ptr<CDoc> target = std::make_unique<CDoc>();
};

TEST_F(RecompileRoundTripTest, ActionsConditionsAndPermanentInstructionsComeBack) {
  struct Case {
    const char* name;
    int ssb;
  };
  // The reduced records need the runtime function's target machine; their
  // code form is read in recompile_conditions_test.cpp.
  for (const Case& c : {Case{"criteria form", 261}, Case{"array records", 263}, Case{"named records", 262}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // SetUp does not renew the two documents. Without this, the nodes of the case before would be
    // compiled again.
    source = std::make_unique<CDoc>();
    target = std::make_unique<CDoc>();
    // Has to follow SetUp, and RoundTrip then copies the level into the source block.
    env.settings.SetSSBLevel(c.ssb);
    // The source document is the active one while the chart is built and compiled; the target
    // takes over only for the comparison.
    SetActiveModelDoc(source.get());
    // The numbers 5, 7, 12 and 8 have gaps and do not follow a plain count, so a recompile that
    // numbered nodes by their position would give a different text.
    CStep* fill = NewStep(5, "Fill");
    Action(fill, "N", "M1.0");
    Action(fill, "S1 S", "M1.1");
    Action(fill, "S1 TL", "T1", "MW20");
    CTransition* full = NewTrans(7, "Full", "E1.0 AND NOT E1.1");
    CStep* drain = NewStep(12, "Drain");
    Action(drain, "S0 R", "M1.1");
    // An assignment is one operand text, sign and all, so the operator is not split for two
    // operands.
    Action(drain, "N", "MW10 := MW12 + MW14");
    Action(drain, "N", "MD20 := NEG( MD24 )");
    Action(drain, "S1 CU", "Z1");
    Action(drain, "S1 CS", "Z2", "MW22");
    // S5 names the step Fill by its number, so actions that refer to another step are covered too.
    Action(drain, "S1 OFF", "S5");
    Action(drain, "L1 ON", "S5");
    Action(drain, "V1 OFF", "S_ALL");
    Action(drain, "D", "A4.2", "T#5s");
    Action(drain, "NC", "M4.0");
    Action(drain, "S0 TR", "T1");
    SetCondition(drain->GetSupervision(), "MW10 >I 5");
    SetCondition(drain->GetInterlock(), "M2.0 OR M2.1");
    CTransition* empty = NewTrans(8, "Empty", "E2.0 AND (E2.1 OR MW4 ==I 3)");
    Chain({fill, full, drain, empty});
    auto before = std::make_unique<CPermanentKop>(&Source());
    before->SetTexts("A4.0", "");
    // Must be set before the move below, which hands the object to the block and leaves `before`
    // empty.
    SetCondition(before.get(), "E3.0 AND E3.1");
    Source().AddPermanentOp(std::move(before), TRUE);
    ASSERT_LE(RoundTrip(), kRecoDoneWithMessages);
    SetActiveModelDoc(target.get());
    EXPECT_EQ(SourceOf(Source()), SourceOf(*target->GetBlock()));
    RecoMessage m;
    // The result may say that there were messages, yet each one fails the test here. This way a
    // failure shows which message it was and where it belongs.
    for (DWORD r = NextRecompileMessage(1, &m); r == 0; r = NextRecompileMessage(2, &m))
      ADD_FAILURE() << "message " << m.number << " value " << m.value << " at " << m.locationKind << "/"
                    << m.locationNumber;
  }
}

}  // namespace recompile_roundtrip_test
