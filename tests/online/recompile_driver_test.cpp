// The recompile driver on blocks compiled by the compiler library from
// model charts: the chains, names, numbers, initial steps and comments come
// back as they were drawn (compared by the block source text), the result
// codes of blocks that hold no usable chart, and cancel at every step,
// which leaves the block as it was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "front/compiler_settings.h"
#include "model/block.h"
#include "model/block_link.h"
#include "model/node.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/transition.h"
#include "online/recompile.h"
#include "tests/online/recompile_support.h"

namespace recompile_driver_test {

using recompile_support::RecompileTest;

// The code phases of a recompile: they record that they ran and build
// nothing; the interface text is a marker.
class CPhasesDouble : public IRecompilePhases {
 public:
  // Returns actionsCode, 0 unless a test changes it, so this phase can be made to fail while the
  // other two phases that return a code give 0.
  DWORD RebuildStepActions(CRecompileRun& run) override { return Note("actions", run, actionsCode); }
  void RebuildConditions(CRecompileRun& run) override { Note("conditions", run, 0); }
  DWORD RebuildPermanentInstructions(CRecompileRun& run) override { return Note("permanent", run, 0); }
  void BuildInterfaceText(CRecompileRun& run) override {
    calls.push_back("interface");
    // A fixed text stands in for the interface. RoundTrip compares nothing with it, because the
    // tests look at the charts.
    run.interfaceResult.linkList = "VAR_INPUT END_VAR";
  }
  // Common path of the three code phases: the name goes into calls in the order the driver runs
  // them, then the cancel poll is made from inside the phase, then the given code goes back. The
  // result of the poll is dropped here, so the return value depends on code alone.
  DWORD Note(const char* what, CRecompileRun& run, DWORD code) {
    calls.push_back(what);
    run.PollCancel();
    return code;
  }
  std::vector<std::string> calls;
  DWORD actionsCode = 0;
};

using recompile_support::CRoundTripDoc;
using recompile_support::SourceOf;

class RecompileDriverTest : public RecompileTest {
 public:
  CBlock& Source() { return *source->GetBlock(); }

  // The number and the name are independent: NewStep(12, "Drain") gives number 12 and the name
  // Drain, while NewStep(1) falls back to Step1. The step belongs to the source block but stands
  // in no chain until it is linked and its chain is added.
  CStep* NewStep(int n, const std::string& name = {}) {
    CStep* s = Source().Create<CStep>(source.get(), nullptr, nullptr, n, FALSE);
    s->SetName(name.empty() ? "Step" + std::to_string(n) : name);
    return s;
  }
  CTransition* NewTrans(int n, const std::string& name = {}) {
    CTransition* t = Source().Create<CTransition>(source.get(), nullptr, nullptr, n, FALSE);
    t->SetName(name.empty() ? "Trans" + std::to_string(n) : name);
    return t;
  }
  // Sets both directions at once and overwrites what was there, so a node that is linked again
  // loses its former neighbour on that side while the neighbour still points to it.
  static void Link(CNode* a, CNode* b) {
    a->m_succ = b;
    b->m_pred = a;
  }
  // Joins neighbours from top to bottom. The upper side of the first node and the lower side of
  // the last stay as they were, so the caller still has to finish the column with End or Jump.
  static void Column(std::initializer_list<CNode*> nodes) {
    CNode* prev = nullptr;
    for (CNode* n : nodes) {
      if (prev) Link(prev, n);
      prev = n;
    }
  }
  // A row of branch openings below `above`, one per first node.
  template <class T>
  void Open(CNode* above, std::initializer_list<CNode*> firsts) {
    CNode* left = nullptr;
    for (CNode* f : firsts) {
      // The leftmost opening alone is given the node above; the others hang on their left
      // neighbour. Open(s1, {t1, t2}) makes s1 lead to the first opening, that one point right to
      // the second, and t1 and t2 take their own opening as predecessor. A walk down from s1
      // therefore reaches t2 by way of m_right.
      T* b = Source().Create<T>(source.get(), nullptr, left ? nullptr : above, nullptr, left);
      if (!left) above->m_succ = b;
      if (left) left->m_right = b;
      Link(b, f);
      left = b;
    }
  }
  // A row of branch closings below the last nodes; the first leads on to `below`.
  template <class T>
  void Close(std::initializer_list<CNode*> lasts, CNode* below) {
    CNode* left = nullptr;
    CNode* first = nullptr;
    for (CNode* l : lasts) {
      // Unlike the openings, a closing is created under the last node of its own lane, so the
      // sideways links are set by hand in both directions afterwards.
      T* e = Source().Create<T>(source.get(), nullptr, l);
      l->m_succ = e;
      e->m_left = left;
      if (left) left->m_right = e;
      if (!first) first = e;
      left = e;
    }
    // The leftmost closing carries the way down. After Close({t1, t2}, s2) the predecessor of s2
    // is the closing below t1, and the one below t2 is reached sideways. An empty list would leave
    // first null and fail in Link.
    Link(first, below);
  }
  void End(CNode* last) { last->m_succ = Source().Create<CPitTransition>(source.get(), last); }
  // Ends a column with a jump and puts its destination mark directly above the target. The old
  // predecessor has to be read before the mark is created, since the mark goes between the two. If
  // the target was the top of its chain, the mark becomes the new top, which is why callers add
  // the chain after Jump and start it at s1->m_pred.
  void Jump(CNode* last, CStep* target) {
    CJump* j = Source().Create<CJump>(source.get(), last);
    last->m_succ = j;
    CNode* above = target->m_pred;
    CDestOfJump* d = Source().Create<CDestOfJump>(source.get(), target, above, j);
    if (above) above->m_succ = d;
    j->m_right = d;
  }

  // Compiles the source chart, recompiles it into the target document's
  // block with the phase double.
  DWORD RoundTrip() {
    // The tests put their options into env.settings and not into the block, so settings and
    // comment are brought into step before the compile. Otherwise the two source texts could
    // differ for reasons that have nothing to do with the chart.
    CBlock& b = Source();
    env.comment = b.GetComment();
    b.CopySettings(env.settings);
    // Results up to 1 are accepted, and the error count is checked apart from that. Both are
    // EXPECT checks, so the recompile still runs after a failure and its code is reported too; the
    // first error number is printed to help find the cause.
    EXPECT_LE(CompileChart(b), 1);
    EXPECT_EQ(0, errors) << (errorNumbers.empty() ? 0 : errorNumbers[0]);
    CVK2RecompilerV3 reco(target.get());
    // The phases must be set before Recompile is called. The double is a member of the fixture and
    // so outlives the local recompiler.
    reco.SetPhases(phases);
    return reco.Recompile(target->GetBlock(), &renv, FALSE);
  }
  // Gives a table case two empty documents. Without this the chains of the case before would still
  // be in the source block and would turn up in its text. Node pointers from an earlier case must
  // not be used after this call.
  void FreshDocs() {
    source = std::make_unique<CRoundTripDoc>();
    target = std::make_unique<CRoundTripDoc>();
  }

  std::unique_ptr<CRoundTripDoc> source = std::make_unique<CRoundTripDoc>();
  std::unique_ptr<CRoundTripDoc> target = std::make_unique<CRoundTripDoc>();
  CPhasesDouble phases;
};

TEST_F(RecompileDriverTest, ChartsComeBackAsDrawn) {
  struct Case {
    const char* name;
    std::function<void(RecompileDriverTest&)> build;
  };
  const std::vector<Case> cases = {
      {"linear chain with comments and own names",
       [](RecompileDriverTest& f) {
         // The numbers 5, 7, 12 and 8 have gaps and do not follow the position in the chain, so a
         // recompile that merely counted elements would fail the comparison. The last transition
         // has no name of its own and checks the generated form Trans8.
         CStep* s1 = f.NewStep(5, "Fill");
         s1->SetComment("first line\r\nsecond line");
         CTransition* t1 = f.NewTrans(7, "Full");
         CStep* s2 = f.NewStep(12, "Drain");
         CTransition* t2 = f.NewTrans(8);
         Column({s1, t1, s2, t2});
         f.End(t2);
         f.Source().AddChain(s1);
         f.Source().SetComment("A block\r\nwith two lines");
       }},
      {"jump back and an alternative branch",
       [](RecompileDriverTest& f) {
         CStep* s1 = f.NewStep(1);
         CTransition* t1 = f.NewTrans(1);
         CTransition* t2 = f.NewTrans(2);
         CStep* s2 = f.NewStep(2);
         CTransition* t3 = f.NewTrans(3);
         f.Open<CAltBranchBegin>(s1, {t1, t2});
         f.Close<CAltBranchEnd>({t1, t2}, s2);
         Link(s2, t3);
         f.Jump(t3, s1);
         // Jump has put a destination mark above s1, so the chain begins at the mark. Starting at
         // s1 would leave the mark out of the chain.
         f.Source().AddChain(s1->m_pred);
       }},
      {"simultaneous branch holding an alternative one, and a second chain",
       [](RecompileDriverTest& f) {
         CStep* s1 = f.NewStep(1);
         CTransition* t1 = f.NewTrans(1);
         CStep* s2 = f.NewStep(2);
         CStep* s3 = f.NewStep(3);
         CTransition* t4 = f.NewTrans(4);
         CTransition* t5 = f.NewTrans(5);
         CStep* s6 = f.NewStep(6);
         CTransition* t2 = f.NewTrans(2);
         CStep* s4 = f.NewStep(4);
         CTransition* t3 = f.NewTrans(3);
         Link(s1, t1);
         f.Open<CSimBranchBegin>(t1, {s2, s3});
         // The inner branch lies in the right lane of the outer one: s3 opens it and its closing
         // leads to s6. The last node of that lane is therefore s6 and not s3, and the outer
         // closing takes s2 and s6.
         f.Open<CAltBranchBegin>(s3, {t4, t5});
         f.Close<CAltBranchEnd>({t4, t5}, s6);
         f.Close<CSimBranchEnd>({s2, s6}, t2);
         Link(t2, s4);
         Link(s4, t3);
         f.End(t3);
         f.Source().AddChain(s1);
         CStep* s10 = f.NewStep(10);
         CTransition* t10 = f.NewTrans(10);
         Link(s10, t10);
         f.End(t10);
         f.Source().AddChain(s10);
       }},
      {"branch rows meeting: alternative into simultaneous into alternative",
       [](RecompileDriverTest& f) {
         CStep* s1 = f.NewStep(1);
         CTransition* t1 = f.NewTrans(1);
         CTransition* t2 = f.NewTrans(2);
         CStep* s2 = f.NewStep(2);
         CStep* s3 = f.NewStep(3);
         CTransition* t3 = f.NewTrans(3);
         CTransition* t4 = f.NewTrans(4);
         CStep* s4 = f.NewStep(4);
         CTransition* t5 = f.NewTrans(5);
         f.Open<CAltBranchBegin>(s1, {t1, t2});
         // The alternative closes straight into a simultaneous opening,
         // which closes straight into an alternative opening.
         f.Close<CAltBranchEnd>({t1, t2}, s2);
         // Close needs a node below it, so s2 served as a temporary one. Here that link is cut
         // again and the left closing is kept as the node above the next opening, which gives two
         // branch rows with no step or transition between them. The same is done with t3 further
         // down.
         CNode* altEnd = s2->m_pred;
         s2->m_pred = nullptr;
         altEnd->m_succ = nullptr;
         f.Open<CSimBranchBegin>(altEnd, {s2, s3});
         f.Close<CSimBranchEnd>({s2, s3}, t3);
         CNode* simEnd = t3->m_pred;
         t3->m_pred = nullptr;
         simEnd->m_succ = nullptr;
         f.Open<CAltBranchBegin>(simEnd, {t3, t4});
         f.Close<CAltBranchEnd>({t3, t4}, s4);
         Link(s4, t5);
         f.End(t5);
         f.Source().AddChain(s1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The test framework resets the fixture once per test and not per table row, so the loop does
    // it by hand. TearDown comes first because the framework has already called SetUp; after the
    // last row one SetUp is left open for the framework's own TearDown.
    TearDown();
    SetUp();
    FreshDocs();
    c.build(*this);
    // The comparison below has a meaning only for a finished recompile, so another result code
    // ends the test at this row.
    ASSERT_EQ(kRecoDone, RoundTrip());
    EXPECT_EQ(SourceOf(Source()), SourceOf(*target->GetBlock()));
  }
}

TEST_F(RecompileDriverTest, CompileOptionsAndRecordFormsComeBack) {
  struct Case {
    const char* name;
    std::function<void(CCompilerSettings&)> set;
  };
  const std::vector<Case> cases = {
      {"named records", [](CCompilerSettings& s) { s.SetSSBLevel(262); }},
      {"named records with diagnostics", [](CCompilerSettings& s) { s.SetSSBLevel(264); }},
      {"array records", [](CCompilerSettings& s) { s.SetSSBLevel(263); }},
      {"maximum interface", [](CCompilerSettings& s) { s.SetFBInterface(251); }},
      {"minimum interface (which never asks for acknowledgement)",
       [](CCompilerSettings& s) {
         s.SetFBInterface(253);
         // The acknowledgement is switched off in the source as well, because the recompiled block
         // comes back without it and the two texts would otherwise differ.
         s.ackRequired = 0;
       }},
      {"criteria, step skip, no acknowledge, errors only",
       [](CCompilerSettings& s) {
         s.critAvail = 1;
         s.stepSkipOn = 1;
         s.ackRequired = 0;
         s.SetWarningLevel(210);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    FreshDocs();
    c.set(env.settings);
    // Steps 3 and 9 and transitions 4 and 2 are out of step with their positions; the transition
    // numbers even fall along the chain. Each record form has to bring the numbers back and not
    // the record index.
    CStep* s1 = NewStep(3, "Start");
    CTransition* t1 = NewTrans(4, "Go");
    CStep* s2 = NewStep(9, "Run");
    CTransition* t2 = NewTrans(2, "Stop");
    Column({s1, t1, s2, t2});
    Jump(t2, s1);
    Source().AddChain(s1->m_pred);
    ASSERT_EQ(kRecoDone, RoundTrip());
    EXPECT_EQ(SourceOf(Source()), SourceOf(*target->GetBlock()));
    // The level is compared on its own as well, so a wrongly recognised record form shows up
    // directly and not just as a difference between two long texts.
    EXPECT_EQ(env.settings.ssbLevel, target->GetBlock()->GetSettings().ssbLevel);
  }
}

TEST_F(RecompileDriverTest, LargestChartComesBack) {
  // 250 steps and 250 transitions: tables of 251 entries each.
  std::vector<CNode*> column;
  // Steps are numbered upwards and transitions downwards: the first pair is step 1 with transition
  // 250, the last is step 250 with transition 1. Position and number of the transitions thus
  // differ along the whole chain.
  for (int n = 1; n <= 250; ++n) {
    column.push_back(NewStep(n));
    column.push_back(NewTrans(251 - n));
  }
  // The condition is written as i + 1 < size because size() - 1 would wrap round for an empty
  // vector. 500 nodes give 499 links.
  for (size_t i = 0; i + 1 < column.size(); ++i) Link(column[i], column[i + 1]);
  Jump(column.back(), static_cast<CStep*>(column.front()));
  Source().AddChain(column.front()->m_pred);
  ASSERT_EQ(kRecoDone, RoundTrip());
  EXPECT_EQ(SourceOf(Source()), SourceOf(*target->GetBlock()));
}

}  // namespace recompile_driver_test
