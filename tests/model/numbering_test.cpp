// The numbering dialog's runs: which steps and transitions are handed to the
// numbering command together, in which order the columns are visited, and
// where a sequence run stops. The view, dialog, main frame and command are
// doubles of the model's interfaces, handed down by the document.
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "edit/commands/cmd_numbers.h"
#include "model/main_frame.h"
#include "model/number_dlg.h"
#include "model/numbers.h"
#include "model/tq_command.h"
#include "model/tq_view.h"
#include "tests/model/fixture.h"

namespace {

struct Log {
  std::vector<std::string> numbered;  // "steps | transitions" per command run
  std::vector<int> chainOfRun;        // chain index at each command run
  int commandsMade = 0;
  std::vector<BOOL> firstCalls;  // first-call flag of each command made
  int created = 0, activated = 0, destroyed = 0;
  std::vector<int> idleTexts;
  std::vector<CNode*> shown;
  int viewUpdates = 0;
};

std::string Names(const std::vector<CNode*>& nodes) {
  std::string s;
  for (CNode* n : nodes) {
    if (!s.empty()) s += ' ';
    s += (n->IsStep() ? "S" : "T") + std::to_string(n->GetNumber());
  }
  return s;
}

class CViewDouble : public ITqView {
 public:
  CViewDouble(CModelDoc* doc, Log& log, int kind = kOverview) : m_doc(doc), m_log(log), m_kind(kind) {}
  int GetViewKind() const override { return m_kind; }
  CModelDoc* GetDocument() override { return m_doc; }
  CLObject* GetSelectedModelObject() override { return selected; }
  IGrObj* ShowModelObject(CLObject* object, int a, int b, int c) override {
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 1);
    m_log.shown.push_back(static_cast<CNode*>(object));
    selected = object;
    return nullptr;
  }
  void SelectObject(CLObject*, int) override {}

  CLObject* selected = nullptr;

 private:
  CModelDoc* m_doc;
  Log& m_log;
  int m_kind;
};

class CFrameDouble : public IMainFrame {
 public:
  explicit CFrameDouble(Log& log) : m_log(log) {}
  void SetIdleText(int id, CModelDoc*) override { m_log.idleTexts.push_back(id); }
  void SetIdleMessage(const std::string&) override {}
  ITqView* GetActiveTqView() override { return active; }

  ITqView* active = nullptr;

 private:
  Log& m_log;
};

class CDialogDouble : public INumberDlg {
 public:
  CDialogDouble(Log& log, BOOL canCreate) : m_log(log), m_canCreate(canCreate) {}
  BOOL Create() override {
    ++m_log.created;
    return m_canCreate;
  }
  void Activate() override { ++m_log.activated; }
  void DestroyWindow() override { ++m_log.destroyed; }
  int GetStepStart() override { return 1; }
  int GetTransitionStart() override { return 1; }
  BOOL IsStepNumbering() override { return TRUE; }
  BOOL IsTransitionNumbering() override { return TRUE; }
  void SetStartNumbers(int, int) override {}

 private:
  Log& m_log;
  BOOL m_canCreate;
};

class CCommandDouble : public ITqCommand {
 public:
  CCommandDouble(CNumbers* numbers, Log& log) : m_numbers(numbers), m_log(log) {}
  BOOL SetTargetModel(CLObject*) override { return TRUE; }
  CLObject* GetTargetModel() const override { return nullptr; }
  void Do() override {
    m_log.numbered.push_back(Names(m_numbers->GetSteps()) + " | " + Names(m_numbers->GetTransitions()));
    m_log.chainOfRun.push_back(m_numbers->GetChainIndex());
  }

 private:
  CNumbers* m_numbers;
  Log& m_log;
};

// A document that hands its main frame, numbering dialogs and numbering
// commands down to the model: doubles, the real ones of the layers above
// (not built yet), or none.
class CNumberingDoc : public CTestDoc, public IDocNotices {
 public:
  enum class Parts { kDoubles, kReal, kNone };
  explicit CNumberingDoc(Log& log) : log(&log) { ServicesToFill().notices = this; }
  // The services go before the block of the base document does.
  ~CNumberingDoc() override { ServicesToFill().notices = nullptr; }
  void UpdateAllViews() override { ++log->viewUpdates; }
  std::unique_ptr<INumberDlg> NewNumberDlg(ITqView*, CNumbers*) override {
    // The dialog's window is the program's: a document without one makes none.
    if (parts != Parts::kDoubles) return nullptr;
    return std::make_unique<CDialogDouble>(*log, canCreateDialog);
  }
  std::unique_ptr<ITqCommand> NewCmdNumbers(CNumbers* numbers, BOOL firstCall) override {
    if (parts == Parts::kReal) return std::make_unique<CCmdNumbers>(this, numbers, firstCall);
    if (parts == Parts::kNone) return nullptr;
    ++log->commandsMade;
    log->firstCalls.push_back(firstCall);
    return std::make_unique<CCommandDouble>(numbers, *log);
  }

  Log* log;
  Parts parts = Parts::kDoubles;
  BOOL canCreateDialog = TRUE;
};

// A stretch of a column: a single node, or a branch from its leftmost begin to
// its leftmost end.
struct Stretch {
  CNode* top;
  CNode* bottom;
};

class NumberingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetActiveModelDoc(&doc);
    doc.frame = &frame;
    frame.active = &view;
  }
  void TearDown() override { SetActiveModelDoc(nullptr); }

  CBlock* Block() { return doc.GetBlock(); }
  Stretch S(int n) {
    CNode* s = Block()->Create<CStep>(&doc, nullptr, nullptr, n);
    return {s, s};
  }
  Stretch T(int n) {
    CNode* t = Block()->Create<CTransition>(&doc, nullptr, nullptr, n);
    return {t, t};
  }
  static Stretch Seq(const std::vector<Stretch>& parts) {
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      parts[i].bottom->m_succ = parts[i + 1].top;
      parts[i + 1].top->m_pred = parts[i].bottom;
    }
    return {parts.front().top, parts.back().bottom};
  }
  template <class Begin, class End>
  Stretch Branch(const std::vector<Stretch>& columns) {
    std::vector<CNode*> begins, ends;
    for (const Stretch& c : columns) {
      CNode* b = Block()->Create<Begin>(&doc, nullptr, nullptr, nullptr, nullptr);
      CNode* e = Block()->Create<End>(&doc, nullptr, nullptr);
      b->m_succ = c.top;
      c.top->m_pred = b;
      c.bottom->m_succ = e;
      e->m_pred = c.bottom;
      if (!begins.empty()) {
        begins.back()->m_right = b;
        b->m_left = begins.back();
        ends.back()->m_right = e;
        e->m_left = ends.back();
      }
      begins.push_back(b);
      ends.push_back(e);
    }
    return {begins.front(), ends.front()};
  }
  Stretch Alt(const std::vector<Stretch>& columns) { return Branch<CAltBranchBegin, CAltBranchEnd>(columns); }
  Stretch Sim(const std::vector<Stretch>& columns) { return Branch<CSimBranchBegin, CSimBranchEnd>(columns); }

  // S1 ALT{T1 S2 T2 | T3 S3 T4} S4 T5
  //    SIM{S5 T6 S6 | S7 T7 S8 ALT{T8 S9 T9 | T10} S10 | S11} T11 S12
  CTakroNet* BuildBranchedChain() {
    Stretch s1 = S(1);
    Seq({s1, Alt({Seq({T(1), S(2), T(2)}), Seq({T(3), S(3), T(4)})}), S(4), T(5),
         Sim({Seq({S(5), T(6), S(6)}),
              Seq({S(7), T(7), S(8), Alt({Seq({T(8), S(9), T(9)}), T(10)}), S(10)}), S(11)}),
         T(11), S(12)});
    return Block()->AddChain(s1.top);
  }
  CTakroNet* BuildPlainChain(int step, int trans) {
    Stretch s = S(step);
    Seq({s, T(trans), S(step + 1)});
    return Block()->AddChain(s.top);
  }

  static std::string ShownNames(const std::vector<CNode*>& nodes) { return Names(nodes); }

  Log log;
  CNumberingDoc doc{log};
  CFrameDouble frame{log};
  CViewDouble view{&doc, log};
  CNumbers numbers;
};

// Depth first down the leftmost columns, then the further columns of each
// branch in the order their begins were met.
const std::vector<std::string> kBranchedOrder = {
    "S1 | ",    "S2 | T1 T2",    "S4 | T5", "S5 S6 | T6", "S12 | T11", "S3 | T3 T4",
    "S7 S8 | T7", "S9 | T8 T9", "S10 | ", "S11 | ",     " | T10",
};

TEST_F(NumberingTest, NumberAllRunsThroughEveryColumnWithOneCommand) {
  BuildBranchedChain();
  BuildPlainChain(20, 20);
  numbers.ShowDialog(&view);
  numbers.NumberAll();

  std::vector<std::string> expect = kBranchedOrder;
  expect.push_back("S20 S21 | T20");
  EXPECT_EQ(log.numbered, expect);
  std::vector<int> chains(kBranchedOrder.size(), 0);
  chains.push_back(1);
  EXPECT_EQ(log.chainOfRun, chains);
  // One command for the whole run, made on the first call.
  EXPECT_EQ(log.commandsMade, 1);
  EXPECT_EQ(log.firstCalls, std::vector<BOOL>{TRUE});
  EXPECT_EQ(numbers.GetMode(), CNumbers::kModeAll);
  EXPECT_EQ(numbers.GetChainCount(), 2);
  EXPECT_TRUE(numbers.GetBeginsToVisit().empty());
  EXPECT_TRUE(log.shown.empty());
  EXPECT_EQ(log.viewUpdates, 1);
  EXPECT_EQ(log.destroyed, 1);
  EXPECT_EQ(numbers.GetDialog(), nullptr);
  ASSERT_FALSE(log.idleTexts.empty());
  for (int id : log.idleTexts) EXPECT_EQ(id, CNumbers::kNumberingIdleText);
}

TEST_F(NumberingTest, SequenceStopsAtEachBranchNodeAndColumn) {
  BuildBranchedChain();
  numbers.ShowDialog(&view);
  view.selected = Block()->GetChain(0)->GetHead();

  // Where each press stops: the node shown (and selected) for the next one.
  const char* stops[] = {"T1", "S4", "S5", "T11", "T3", "S7", "T8", "S10", "S11", "T10"};
  for (size_t press = 0; press < kBranchedOrder.size(); ++press) {
    SCOPED_TRACE(press);
    numbers.NumberSequence();
    ASSERT_EQ(log.numbered.size(), press + 1);
    EXPECT_EQ(log.numbered.back(), kBranchedOrder[press]);
    if (press < std::size(stops)) {
      ASSERT_EQ(log.shown.size(), press + 1);
      EXPECT_EQ(ShownNames({log.shown.back()}), stops[press]);
      EXPECT_NE(numbers.GetDialog(), nullptr);
    }
  }
  // The last press ends the run and closes the dialog.
  EXPECT_EQ(log.shown.size(), std::size(stops));
  EXPECT_EQ(log.destroyed, 1);
  EXPECT_EQ(numbers.GetDialog(), nullptr);
  EXPECT_TRUE(numbers.GetBeginsToVisit().empty());
  EXPECT_EQ(numbers.GetVisitedBegin(), nullptr);
  // Every press numbers with a command of its own.
  EXPECT_EQ(log.commandsMade, static_cast<int>(kBranchedOrder.size()));
  for (BOOL first : log.firstCalls) EXPECT_TRUE(first);
  EXPECT_EQ(numbers.GetMode(), CNumbers::kModeSequence);
}

TEST_F(NumberingTest, SequenceFromABranchNodeStartsInTheColumnBelowIt) {
  BuildBranchedChain();
  // The simultaneous begin's middle column: that column, then the one right
  // of it, then the nested branch's second column.
  CNode* sim = Block()->GetChain(0)->GetHead();
  while (sim->GetType() != kTypeSimBegin) sim = sim->m_succ;
  view.selected = sim->m_right;
  numbers.ShowDialog(&view);
  for (int press = 0; press < 20 && numbers.GetDialog(); ++press) numbers.NumberSequence();
  EXPECT_EQ(log.numbered, (std::vector<std::string>{"S7 S8 | T7", "S9 | T8 T9", "S10 | ", "S11 | ", " | T10"}));
}

TEST_F(NumberingTest, NumberChainNumbersTheSelectedChainAndShowsTheNext) {
  BuildPlainChain(1, 1);
  CTakroNet* second = BuildBranchedChain();
  numbers.ShowDialog(&view);
  view.selected = Block()->GetChain(0)->GetHead()->m_succ;  // a transition of chain 0

  numbers.NumberChain();
  EXPECT_EQ(log.numbered, std::vector<std::string>{"S1 S2 | T1"});
  EXPECT_EQ(numbers.GetChainIndex(), 0);
  ASSERT_EQ(log.shown.size(), 1u);
  EXPECT_EQ(log.shown[0], second->GetHead());
  EXPECT_NE(numbers.GetDialog(), nullptr);

  // The next press numbers the shown chain, all of it, with one command, and
  // closes the dialog after the last chain.
  log.numbered.clear();
  numbers.NumberChain();
  EXPECT_EQ(log.numbered, kBranchedOrder);
  EXPECT_EQ(log.commandsMade, 2);
  EXPECT_EQ(log.firstCalls, (std::vector<BOOL>{TRUE, TRUE}));
  EXPECT_EQ(numbers.GetChainIndex(), 1);
  EXPECT_EQ(numbers.GetDialog(), nullptr);
  EXPECT_EQ(log.shown.size(), 1u);
}

TEST_F(NumberingTest, RunsWorkOnlyInTheOverviewAndTheSingleChainView) {
  BuildPlainChain(1, 1);
  struct Case {
    int kind;
    bool works;
  } cases[] = {{ITqView::kOverview, true},     {ITqView::kSingleChain, true}, {ITqView::kOperandTable, false},
               {ITqView::kStepDetail, false},  {ITqView::kPermanent, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Log runLog;
    doc.log = &runLog;
    CViewDouble other(&doc, runLog, c.kind);
    CNumbers n;
    n.ShowDialog(&other);
    ASSERT_NE(n.GetDialog(), nullptr);
    n.NumberAll();
    EXPECT_EQ(runLog.numbered.size(), c.works ? 1u : 0u);
    // Either way the dialog is closed: at the end of the run, or refused.
    EXPECT_EQ(n.GetDialog(), nullptr);
    EXPECT_EQ(runLog.destroyed, 1);
  }
  doc.log = &log;
  // Without any view nothing happens: the frame has no active view, or
  // there is no active document to ask.
  frame.active = nullptr;
  CNumbers none;
  none.NumberSequence();
  none.NumberChain();
  none.NumberAll();
  SetActiveModelDoc(nullptr);
  none.NumberAll();
  EXPECT_EQ(none.HasGaps(), 0);
  EXPECT_TRUE(log.numbered.empty());
}

TEST_F(NumberingTest, ShowDialogCreatesOnceAndRemembersTheFirstView) {
  Log otherLog;
  CViewDouble other(&doc, otherLog, ITqView::kSingleChain);
  numbers.ShowDialog(&view);
  numbers.ShowDialog(&other);
  EXPECT_EQ(log.created, 1);
  EXPECT_EQ(log.activated, 1);
  EXPECT_EQ(numbers.GetView(), &view);
  numbers.CloseDialog();
  numbers.CloseDialog();
  EXPECT_EQ(log.destroyed, 1);

  // A dialog that cannot be made is not kept.
  doc.canCreateDialog = FALSE;
  CNumbers failing;
  failing.ShowDialog(&view);
  EXPECT_EQ(failing.GetDialog(), nullptr);
  EXPECT_EQ(log.created, 2);
}

TEST_F(NumberingTest, GapCheckUsesTheViewsBlockAndCompactUpdatesItsViews) {
  Stretch s = S(1);
  Seq({s, T(1), S(4)});
  Block()->AddChain(s.top);

  CNumbers plain;
  frame.active = nullptr;
  EXPECT_EQ(plain.HasGaps(), 0);
  frame.active = &view;
  ASSERT_EQ(plain.HasGaps(), 1);
  EXPECT_EQ(plain.GetMode(), CNumbers::kModeAll);
  EXPECT_EQ(Names(plain.GetSteps()), "S1 S4");
  plain.Compact();
  EXPECT_EQ(s.top->m_succ->m_succ->GetNumber(), 2);
  EXPECT_TRUE(plain.GetSteps().empty());
  EXPECT_EQ(log.viewUpdates, 1);
  EXPECT_EQ(plain.HasGaps(), 0);
}

TEST_F(NumberingTest, NeighboursNotBuiltFailLoudly) {
  BuildPlainChain(1, 1);
  for (auto parts : {CNumberingDoc::Parts::kNone, CNumberingDoc::Parts::kReal}) {
    SCOPED_TRACE(parts == CNumberingDoc::Parts::kNone ? "the document makes no dialog and no command"
                                                      : "no dialog, the real command");
    doc.parts = parts;
    CNumbers real;
    EXPECT_THROW(real.ShowDialog(&view), CNotBuiltError);
    EXPECT_EQ(real.GetDialog(), nullptr);
    EXPECT_THROW(real.NumberAll(), CNotBuiltError);
    // The lists are not left half-collected.
    EXPECT_TRUE(real.GetSteps().empty());
    EXPECT_TRUE(real.GetTransitions().empty());
  }
  doc.parts = CNumberingDoc::Parts::kDoubles;

  // Without a main frame there is neither an active view nor an idle text.
  doc.frame = nullptr;
  EXPECT_THROW(numbers.NumberAll(), CNotBuiltError);
  EXPECT_THROW(numbers.HasGaps(), CNotBuiltError);
  numbers.ShowDialog(&view);
  ASSERT_NE(numbers.GetDialog(), nullptr);
  EXPECT_THROW(numbers.NumberAll(), CNotBuiltError);
  EXPECT_TRUE(log.numbered.empty());
}

}  // namespace
