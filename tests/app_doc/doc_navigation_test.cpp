// Going to objects of the block: the view kind that shows an object, the
// host's location texts and object numbers with their errors, the numbers
// of the document's block windows, and the host's way into the status
// display.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/doc/doc_app.h"
#include "app/doc/doc_view.h"
#include "model/act_list.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/transition.h"
#include "tests/app_doc/doc_open_fixture.h"

namespace doc_navigation_test {

using doc_open_fixture::DocumentTest;

// A chain view of a block window: what it was asked to show, and the
// window number it holds.
class CShowView : public ITqDocView {
 public:
  // The document reads these three values back through GetViewKind, GetShownStepNumber and
  // GetShownChainIndex; step and chain stay 0 for a view that shows none in particular.
  explicit CShowView(int kind, int step = 0, int chain = 0) : kind(kind), step(step), chain(chain) {}
  bool IsChainView() override { return true; }
  bool IsMessageView() override { return false; }
  void OnUpdate(ITqDocView*, LPARAM, void*) override {}
  bool EndTextEdit(bool, int) override { return true; }
  bool HasFocus() override { return false; }
  void SetFocus() override {}
  void KillTimer(UINT) override {}
  void SetTimer(UINT, UINT) override {}
  int GetViewKind() override { return kind; }
  // Returning this view lets a test compare the result of ShowObject with the view it added, while
  // the arguments are kept for checking afterwards.
  ITqDocView* ShowObjectAs(int k, CLObject* openFor, CLObject* object) override {
    shown.push_back({k, openFor, object});
    return this;
  }
  bool RefreshConditionControl(CLObject* condition, int element) override {
    refreshed.push_back({condition, element});
    return true;
  }
  // Each double reports itself as its frame, so two views count as two separate block windows.
  const void* GetFrameId() override { return this; }
  int GetShownStepNumber() override { return step; }
  int GetShownChainIndex() override { return chain; }
  void SetFrameNumber(int n) override { number = n; }
  int GetFrameNumber() override { return number; }
  void RefreshFrameTitle() override { ++titles; }
  // Another kind in the same window: a view of it, made here.
  ITqDocView* OpenViewOfKind(int k) override {
    // Asking for the kind already shown makes nothing. A view of another kind is owned by this
    // one, so the returned pointer is valid as long as this view lives.
    if (k == kind) return this;
    opened.push_back(std::make_unique<CShowView>(k));
    return opened.back().get();
  }
  void ApplyPrintOptions(const std::array<LONG, 10>& o) override { options.push_back(o); }

  struct Shown {
    int kind;
    CLObject* openFor;
    CLObject* object;
  };
  struct Refreshed {
    CLObject* condition;
    int element;
  };
  int kind, step, chain;
  int number = 0;
  int titles = 0;
  std::vector<Shown> shown;
  std::vector<Refreshed> refreshed;
  std::vector<std::unique_ptr<CShowView>> opened;
  std::vector<std::array<LONG, 10>> options;
};

// Fixture with a small chart whose objects all have known numbers. The tests go to these objects
// by pointer, location text or id and read from CShowView what the document asked for.
class NavigationTest : public DocumentTest {
 protected:
  // S1 (one action "N A4.0") -> T1 -> S2 -> T2 -> chain end; a condition
  // in each permanent list and a block call after the sequencer.
  void SetUp() override {
    DocumentTest::SetUp();
    doc_ = NewChart(FB(1), [](CTqDoc& chart) {
      CBlock& block = *chart.GetBlock();
      // The fresh chart is taken to begin with a step followed by a transition; S1 and T1 are not
      // created here but found through the chain.
      auto* s1 = static_cast<CStep*>(block.GetChain(0)->GetHead());
      auto* t1 = static_cast<CTransition*>(s1->m_succ);
      auto* s2 = block.Create<CStep>(&chart, nullptr, nullptr, 2, FALSE);
      auto* t2 = block.Create<CTransition>(&chart, nullptr, nullptr, 2, FALSE);
      // S2 and T2 were created without neighbours, so the chain is closed by hand in both
      // directions: each m_succ needs its matching m_pred.
      t1->m_succ = s2;
      s2->m_pred = t1;
      s2->m_succ = t2;
      t2->m_pred = s2;
      // This is S1's single action, so GetItem(0) finds it, while the location text "10 1 2 0 0"
      // asks for a second one and finds nothing.
      s1->GetActList()->InsertItem(std::make_unique<CActItem>(&chart, "N", "A4.0", ""), -1);
      // The TRUE list gets one entry, the FALSE list two. The block call is therefore index 1 of
      // the FALSE list, which location texts, counting from 1, reach as "40 2".
      block.AddPermanentOp(std::make_unique<CPermanentKop>(&block), TRUE);
      block.AddPermanentOp(std::make_unique<CPermanentKop>(&block), FALSE);
      block.AddPermanentOp(std::make_unique<CFunctionCall>(&block), FALSE);
    });
    CBlock& block = *doc_->GetBlock();
    // The first argument selects the node type, 0 for steps and 1 for transitions; the second is
    // the node's number, not its position in the chain.
    s1_ = static_cast<CStep*>(block.FindNode(0, 1));
    s2_ = static_cast<CStep*>(block.FindNode(0, 2));
    t1_ = static_cast<CTransition*>(block.FindNode(1, 1));
    ASSERT_NE(nullptr, s1_);
    ASSERT_NE(nullptr, s2_);
    ASSERT_NE(nullptr, t1_);
  }
  void TearDown() override {
    // The document holds raw view pointers, so the views leave it before it is destroyed, and it
    // goes before the base fixture is torn down.
    for (CShowView* view : views_) doc_->RemoveView(view);
    doc_.reset();
    DocumentTest::TearDown();
  }
  // Moving the unique_ptr does not move the view itself, so the raw pointers already given to doc_
  // and views_ stay valid. Views added here are removed in TearDown; a test that calls
  // doc_->AddView directly must remove its view itself.
  CShowView& AddView(std::unique_ptr<CShowView> view) {
    doc_->AddView(view.get());
    views_.push_back(view.get());
    owned_.push_back(std::move(view));
    return *owned_.back();
  }

  std::unique_ptr<CTqDocV3> doc_;
  CStep* s1_ = nullptr;
  CStep* s2_ = nullptr;
  CTransition* t1_ = nullptr;
  std::vector<CShowView*> views_;
  std::vector<std::unique_ptr<CShowView>> owned_;
};

TEST_F(NavigationTest, TheObjectChoosesTheViewKindThatShowsIt) {
  CBlock& block = *doc_->GetBlock();
  CLObject* action = s1_->GetActList()->GetItem(0);
  // firstKind is the kind of the view present at the call, step the optional second argument of
  // ShowObject; kind and openFor are what the view must then receive.
  struct Case {
    const char* what;
    int firstKind;
    CLObject* object;
    CLObject* step;
    int kind;
    CLObject* openFor;
  };
  // A given step is used as the object to open for. Without one, an interlock or supervision leads
  // to its own step: S2's interlock gives kind 4 opened for S2. An action depends on the present
  // view: from kind 1 it asks for kind 2, from kind 2 it asks for kind 0 with nothing to open for.
  const Case cases[] = {
      {"a step given", 1, s1_->GetInterlock(), s1_, 4, s1_},
      {"a permanent condition", 1, block.GetPermanentOp(0, TRUE), nullptr, 5, block.GetPermanentOp(0, TRUE)},
      {"a block call", 2, block.GetPermanentOp(1, FALSE), nullptr, 5, block.GetPermanentOp(1, FALSE)},
      {"an interlock", 1, s2_->GetInterlock(), nullptr, 4, s2_},
      {"a supervision", 2, s2_->GetSupervision(), nullptr, 4, s2_},
      {"a transition condition", 2, t1_->GetCondition(), nullptr, 2, t1_->GetCondition()},
      {"an action in an overview", 1, action, nullptr, 2, action},
      {"an action in a chain view", 2, action, nullptr, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CShowView view(c.firstKind);
    doc_->AddView(&view);
    EXPECT_EQ(&view, doc_->ShowObject(c.object, c.step));
    // Removed before the ASSERT below, which leaves the test on failure and would otherwise leave
    // the document pointing at a dead local view.
    doc_->RemoveView(&view);
    ASSERT_EQ(1u, view.shown.size());
    EXPECT_EQ(c.kind, view.shown[0].kind);
    EXPECT_EQ(c.openFor, view.shown[0].openFor);
    EXPECT_EQ(c.object, view.shown[0].object);
  }
  // Without a chain view nothing is shown.
  EXPECT_EQ(nullptr, doc_->ShowObject(s1_, nullptr));
}

TEST_F(NavigationTest, LocationTextsGoToStepsTransitionsAndPermanentInstructions) {
  CBlock& block = *doc_->GetBlock();
  struct Case {
    const char* text;
    CLObject* object;  // null: nothing shown
    int kind;
    int error;             // the error box, 0 none
    bool refresh = false;  // a condition: its control refreshed at the element
  };
  // The first number selects the sort of object, the second its number, the third the action or
  // element. "11 2 3 0 0" is S2's interlock at element 3. A step or transition that does not
  // exist, as in "13 7 0 0 0", gives 1088; fewer than five numbers, as in "10 1 1", give 1089. An
  // unknown sort such as 9 does nothing and shows no box.
  const Case cases[] = {
      {"10 1 1 0 0", s1_->GetActList()->GetItem(0), 2, 0},
      {"10 1 2 0 0", nullptr, 0, 0},  // S1 has one action
      {"10 1 0 0 0", nullptr, 0, 0},
      {"11 2 3 0 0", s2_->GetInterlock(), 4, 0, true},
      {"12 1 4 0 0", s1_->GetSupervision(), 4, 0, true},
      {"13 1 0 0 0", nullptr, 0, 0},
      {"13 7 0 0 0", nullptr, 0, 1088},
      {"20 1 2 0 0", t1_->GetCondition(), 2, 0, true},
      {"21 9 0 0 0", nullptr, 0, 1088},
      {"30 1 0 0 0", block.GetPermanentOp(0, TRUE), 5, 0, true},
      {"30 2 0 0 0", nullptr, 0, 0},
      {"40 2 0 0 0", block.GetPermanentOp(1, FALSE), 5, 0},
      {"41 0 0 0 0", nullptr, 0, 0},
      {"9 1 0 0 0", nullptr, 0, 0},
      {"10 1 1", nullptr, 0, 1089},
      {"", nullptr, 0, 1089},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    boxes.clear();
    CShowView view(1);
    doc_->AddView(&view);
    doc_->GotoLocation(c.text);
    doc_->RemoveView(&view);
    if (c.error)
      EXPECT_TRUE(Shown(c.error));
    else
      EXPECT_TRUE(boxes.empty());
    if (!c.object) {
      EXPECT_TRUE(view.shown.empty());
      continue;
    }
    ASSERT_EQ(1u, view.shown.size());
    EXPECT_EQ(c.object, view.shown[0].object);
    EXPECT_EQ(c.kind, view.shown[0].kind);
    ASSERT_EQ(c.refresh ? 1u : 0u, view.refreshed.size());
    if (c.refresh) {
      unsigned element = 0;
      // The expected element is read from the text itself: the first two numbers are skipped, so
      // "20 1 2 0 0" yields 2 and "30 1 0 0 0" yields 0.
      std::sscanf(c.text, "%*u %*u %u", &element);
      EXPECT_EQ(static_cast<int>(element), view.refreshed[0].element);
    }
  }
}

TEST_F(NavigationTest, ObjectNumbersGoThroughTheBlocksIdMap) {
  doc_->GetBlock()->SetObjectForId(7, t1_->GetCondition());
  CShowView& view = AddView(std::make_unique<CShowView>(1));
  // None of these finds the entry: 8 has no object, "x" is no number, and 70000 does not fit into
  // 16 bits.
  for (const char* text : {"8", "x", "70000"}) doc_->GotoObjectNumber(text);
  EXPECT_TRUE(view.shown.empty());
  doc_->GotoObjectNumber("7");
  ASSERT_EQ(1u, view.shown.size());
  EXPECT_EQ(t1_->GetCondition(), view.shown[0].object);
  // Unlike a bad location text, an object number that leads nowhere brings no error box; the three
  // failed attempts above are covered by this check too.
  EXPECT_TRUE(boxes.empty());
}

TEST_F(NavigationTest, WindowsAreNumberedAmongThoseThatShowTheSame) {
  struct Window {
    int kind, step, chain, number;
  };
  // A window alone with its content gets 0; those sharing it count from 1 in the order they were
  // added. Two windows on step 1 get 1 and 2 while step 2 keeps 0. Kinds 1 and 2 on the same chain
  // count together, kinds 5 and 3 do not.
  const std::vector<std::vector<Window>> cases = {
      {{2, 0, 1, 0}},
      {{4, 1, 0, 0}, {4, 2, 0, 0}},
      {{4, 1, 0, 1}, {4, 1, 0, 2}, {4, 2, 0, 0}},
      {{1, 0, 1, 1}, {2, 0, 1, 2}, {2, 0, 2, 0}},
      {{5, 0, 0, 1}, {5, 0, 0, 2}, {3, 0, 0, 0}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<std::unique_ptr<CShowView>> windows;
    for (const Window& w : cases[i]) {
      windows.push_back(std::make_unique<CShowView>(w.kind, w.step, w.chain));
      // A stale number makes sure that an expected 0 was really written and is not just the
      // initial value.
      windows.back()->number = 5;  // left from before
      doc_->AddView(windows.back().get());
    }
    doc_->UpdateFrameCounts();
    for (std::size_t j = 0; j < windows.size(); ++j) {
      EXPECT_EQ(cases[i][j].number, windows[j]->number) << j;
      // Every window's title is refreshed exactly once, also where the number is 0. EXPECT rather
      // than ASSERT lets the loop reach each RemoveView before the windows are destroyed.
      EXPECT_EQ(1, windows[j]->titles);
      doc_->RemoveView(windows[j].get());
    }
  }
}

// Host printing: each item of a print description gets the view that
// prints it; chart views take the ten options, the last number is the
// print scale.
TEST_F(NavigationTest, APrintDescriptionPreparesTheViewOfEachItem) {
  using Options = std::array<LONG, 10>;
  const Options defaults{0, 0, 0, 0, 0, 0, 0, 100, 100, 100};
  const Options twelve{1, 0, 1, 1, 0, 1, 1, 80, -1, 0};
  struct NewWindow {
    int kind;
    bool show;
  };
  std::vector<NewWindow> made;
  std::vector<std::unique_ptr<CShowView>> windows;
  // The hook hands out a raw pointer while windows keeps the view alive. It captures locals by
  // reference, so it is taken out again at the end of the test.
  DocApp().newBlockWindow = [&](CTqDoc&, int kind, bool show) -> ITqDocView* {
    made.push_back({kind, show});
    windows.push_back(std::make_unique<CShowView>(kind));
    return windows.back().get();
  };
  // The index picks a letter after the version: in "SO" item 0 is S, kind 2, and item 1 is O, kind
  // 1. Twelve numbers follow, of which the first ten are the options and the last, 7, the scale.
  // In the version 3 text, dropping both nines leaves the same ten options and the scale 5.
  const struct {
    const char* description;
    int index;
    int viewKind;           // of the answer; 0: none
    const char* newWindow;  // the windows made: kind and "s" shown, "h" not
    std::optional<Options> options;
    int scale;
  } cases[] = {
      {"", 0, 2, "", defaults, 0},
      {"", 1, 0, "", std::nullopt, 0},
      {"TKR_51_SO_1_0_1_1_0_1_1_80_-1_0_1_7_;", 0, 2, "", twelve, 7},
      {"TKR_51_SO_1_0_1_1_0_1_1_80_-1_0_1_7_;", 1, 1, "1s", twelve, 7},
      {"TKR_51_DB_1_0_1_1_0_1_1_80_-1_0_1_7_;", 0, 4, "", twelve, 7},
      {"TKR_51_DB_1_0_1_1_0_1_1_80_-1_0_1_7_;", 1, 6, "6h", std::nullopt, 0},
      // Version 3: the 4th and the 10th number are not used.
      {"TKR_3_S_1_0_1_9_1_0_1_1_80_9_-1_0_5_;", 0, 2, "", twelve, 5},
      {"TKR_51_S_1_0_1_1_0_1_1_80_-1_0_1_7_;", 1, 0, "", std::nullopt, 0},
      // A letter that names no view opens none; the letters after it still do.
      {"TKR_51_XD_1_0_1_1_0_1_1_80_-1_0_1_7_;", 0, 0, "", std::nullopt, 0},
      {"TKR_51_XD_1_0_1_1_0_1_1_80_-1_0_1_7_;", 1, 4, "4s", twelve, 7},
      {"TKR_51_S_1_0_1_;", 0, 0, "", std::nullopt, 0},
      {"TKR_52_S_1_0_1_1_0_1_1_80_-1_0_1_7_;", 0, 0, "", std::nullopt, 0},
      {"XYZ", 0, 0, "", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.description) + " item " + std::to_string(c.index));
    // Item 0 is served from this view: S returns it as it is, D takes a kind 4 view from its
    // OpenViewOfKind, so newBlockWindow is not called. Later items get a window through the hook.
    CShowView given(2);
    made.clear();
    windows.clear();
    ITqDocView* answer = doc_->ApplyPrintDescription(&given, c.description, c.index);
    EXPECT_EQ(c.viewKind, answer ? answer->GetViewKind() : 0);
    std::string newWindows;
    for (const NewWindow& w : made) newWindows += std::to_string(w.kind) + (w.show ? "s" : "h");
    EXPECT_EQ(c.newWindow, newWindows);
    // Every view this test can get back is a CShowView, from given or from the hook, so the cast
    // holds; a null answer stays null.
    auto* shown = static_cast<CShowView*>(answer);
    if (c.options) {
      ASSERT_NE(nullptr, shown);
      ASSERT_EQ(1u, shown->options.size());
      EXPECT_EQ(*c.options, shown->options[0]);
    } else if (shown) {
      EXPECT_TRUE(shown->options.empty());
    }
    // A scale of 0 in the table means that the print scale is not checked for that case.
    if (answer && c.scale) {
      EXPECT_EQ(c.scale, doc_->GetPrintScale());
    }
  }
  DocApp().newBlockWindow = nullptr;
}

TEST_F(NavigationTest, TheHostsWayIntoTheStatusDisplay) {
  std::vector<bool> quiet;
  int listed = 0;
  DocApp().switchQuietMode = [&](bool on) {
    quiet.push_back(on);
    return true;
  };
  // The empty list leaves no other document to consider; the counter shows whether the start got
  // as far as asking for the open documents.
  DocApp().openDocuments = [&] {
    ++listed;
    return std::vector<CTqDoc*>{};
  };
  // A block the host did not open online: nothing happens.
  doc_->StartMonitorFromHost(true, nullptr);
  EXPECT_FALSE(doc_->IsFollowingActiveStep());
  EXPECT_TRUE(quiet.empty());
  EXPECT_EQ(0, listed);

  auto online = std::make_unique<CTqDocV3>();
  // The second argument is the host's open mode. With 1 the document counts as opened by the host,
  // which is what sets it apart from doc_ above.
  online->AttachBlockLink(std::make_unique<CBlockLink>(FB(2), 1, "", FALSE));
  ASSERT_EQ(1, online->GetLink()->GetHostOpenMode());
  online->StartMonitorFromHost(true, online.get());
  // Shown once: following switched on for the jump.
  EXPECT_TRUE(online->IsFollowingActiveStep());
  EXPECT_TRUE(online->IsFollowJumpPending());
  // The start was tried with the quiet mode off, then it came back.
  EXPECT_EQ((std::vector<bool>{false, true}), quiet);
  EXPECT_EQ(1, listed);
  online->StartMonitorFromHost(false, nullptr);
  EXPECT_FALSE(online->IsFollowingActiveStep());
  // Both hooks capture locals of this test, so they must not outlive it in the application object.
  DocApp().switchQuietMode = nullptr;
  DocApp().openDocuments = nullptr;
}

}  // namespace doc_navigation_test
