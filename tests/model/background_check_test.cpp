// The background check: one check at a time, cancel and restart, the
// inline check taking over a waiting worker, errors of the worker routed to
// the user's thread, and the check of a block while the user's thread
// changes it.
#include "front/background_check.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "front/tq_error.h"
#include "host/objbase/aut.h"
#include "host/objbase/aut_ids.h"
#include "model/block.h"
#include "model/op_list.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/transition.h"
#include "online/block_check.h"
#include "tests/model/compiler_fixture.h"
#include "tests/model/kop_support.h"

namespace background_check_test {

using namespace std::chrono_literals;

class Notify : public ICheckNotify {
 public:
  void PostCheckDone() override { ++done; }
  void PostError(const tk::objbase::ErrorBox& box) override {
    std::lock_guard lock(mutex);
    errors.push_back(box.text);
  }
  std::atomic<int> done{0};
  std::mutex mutex;
  std::vector<std::string> errors;
};

// A check of `elements` elements that notes how many it checked; one
// element may wait for a gate.
class Body : public ICheckBody {
 public:
  explicit Body(int elements = 3) : m_elements(elements) {}
  bool Run(const std::function<bool()>& shouldContinue) override {
    started = true;
    for (int i = 0; i < m_elements; ++i) {
      if (!shouldContinue()) return true;
      if (i == 1 && gate) {
        std::unique_lock lock(m);
        inside = true;
        cv.notify_all();
        cv.wait(lock, [this] { return open; });
      }
      ++checked;
      if (action) action();
    }
    return true;
  }
  void WaitInside() {
    std::unique_lock lock(m);
    cv.wait(lock, [this] { return inside; });
  }
  void Open() {
    std::lock_guard lock(m);
    open = true;
    cv.notify_all();
  }
  std::atomic<bool> started{false};
  std::atomic<int> checked{0};
  bool gate = false;
  std::function<void()> action;

 private:
  int m_elements;
  std::mutex m;
  std::condition_variable cv;
  bool inside = false;
  bool open = false;
};

TEST(BackgroundCheck, ASecondWorkerIsNotStartedWhileTheFirstWaitsForTheCheckLock) {
  Notify notify;
  CBackgroundCheck check;
  auto first = std::make_shared<Body>();
  auto second = std::make_shared<Body>();
  {
    std::lock_guard busy(CheckLock());  // another document's check runs
    EXPECT_EQ(check.StartWorker(first, &notify), 0);
    EXPECT_TRUE(check.IsRegistered());
    EXPECT_FALSE(check.IsRunning());
    EXPECT_EQ(check.StartWorker(second, &notify), 0);
  }
  check.Wait();
  EXPECT_EQ(first->checked, 3);
  EXPECT_FALSE(second->started);
  EXPECT_EQ(notify.done, 1);
  EXPECT_FALSE(check.IsRegistered());
}

TEST(BackgroundCheck, ACancelStopsItsCheckAndEveryLaterCheckRunsAgain) {
  Notify notify;
  CBackgroundCheck check;
  {
    // Cancelled while it waits: it checks nothing and posts nothing.
    std::lock_guard busy(CheckLock());
    check.StartWorker(std::make_shared<Body>(), &notify);
    check.RequestCancel();
  }
  check.Wait();
  EXPECT_EQ(notify.done, 0);
  // Cancelled while it runs: it stops between two elements.
  auto running = std::make_shared<Body>();
  running->gate = true;
  check.StartWorker(running, &notify);
  running->WaitInside();
  check.RequestCancel();
  running->Open();
  check.Wait();
  EXPECT_EQ(running->checked, 2);
  // The next checks run in full, worker and inline.
  auto later = std::make_shared<Body>();
  check.StartWorker(later, &notify);
  check.Wait();
  EXPECT_EQ(later->checked, 3);
  Body inlineBody;
  EXPECT_EQ(check.RunInline(inlineBody), 0);
  EXPECT_EQ(inlineBody.checked, 3);
  // A cancel with no check registered touches no later check.
  check.RequestCancel();
  auto after = std::make_shared<Body>();
  check.StartWorker(after, &notify);
  check.Wait();
  EXPECT_EQ(after->checked, 3);
}

TEST(BackgroundCheck, AnInlineCheckTakesOverAWaitingWorker) {
  Notify notify;
  CBackgroundCheck check;
  auto worker = std::make_shared<Body>();
  Body inlineBody;
  std::thread user;
  {
    std::unique_lock busy(CheckLock());
    check.StartWorker(worker, &notify);
    user = std::thread([&] { EXPECT_EQ(check.RunInline(inlineBody), 0); });
    while (!check.IsRegistered()) std::this_thread::yield();
    std::this_thread::sleep_for(20ms);  // both wait for the lock now
  }
  user.join();
  check.Wait();
  EXPECT_EQ(inlineBody.checked, 3);
  EXPECT_EQ(worker->checked, 0);  // stopped at its first element
}

TEST(BackgroundCheck, AWorkerStartedWhileOneRunsStopsTheRunningOne) {
  Notify notify;
  CBackgroundCheck check;
  auto running = std::make_shared<Body>();
  running->gate = true;
  check.StartWorker(running, &notify);
  running->WaitInside();
  auto next = std::make_shared<Body>();
  check.StartWorker(next, &notify);
  running->Open();
  check.Wait();
  EXPECT_EQ(running->checked, 2);
  EXPECT_EQ(next->checked, 3);
}

TEST(BackgroundCheck, TheWorkerShowsNoErrorBoxItsErrorsReachTheUsersThread) {
  Notify notify;
  std::vector<std::string> shown;
  std::thread::id shownOn;
  tk::objbase::SetErrorBox(RouteWorkerErrors(
      [&](const tk::objbase::ErrorBox& box) {
        shown.push_back(box.text);
        shownOn = std::this_thread::get_id();
        return AUT_ANSWER_OK;
      },
      [&](const tk::objbase::ErrorBox& box) { notify.PostError(box); }));
  int saved[3][3];
  for (int g = 0; g < 3; ++g)
    for (int k = 0; k < 3; ++k) saved[g][k] = AUTSetErrMode(g, k, AUT_ERRMODE_SHOW);
  CBackgroundCheck check;
  auto body = std::make_shared<Body>(1);
  body->action = [] { AUTLogError("TKR", 11, 11, 3); };
  check.StartWorker(body, &notify);
  check.Wait();
  EXPECT_TRUE(shown.empty());
  ASSERT_EQ(notify.errors.size(), 1u);
  // On the user's thread the box shows.
  AUTLogError("TKR", 11, 11, 3);
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(shownOn, std::this_thread::get_id());
  for (int g = 0; g < 3; ++g)
    for (int k = 0; k < 3; ++k) AUTSetErrMode(g, k, saved[g][k]);
  tk::objbase::SetErrorBox(nullptr);
}

TEST(BackgroundCheck, AnErrorOfTheWorkerBringsNoWindowToTheFront) {
  std::atomic<int> fronts{0};
  std::atomic<int> raised{0};
  tk::online::ErrorHooks hooks;
  hooks.bringMainWindowToFront = [&] { ++fronts; };
  hooks.raiseAndShowMainWindow = [&] { ++raised; };
  tk::online::SetErrorHooks(hooks);
  Notify notify;
  CBackgroundCheck check;
  auto body = std::make_shared<Body>(1);
  body->action = [] {
    CTqError(11, 0, 3);
    tk::online::FlushDelayedErrors();
  };
  check.StartWorker(body, &notify);
  check.Wait();
  EXPECT_EQ(body->checked, 1);
  EXPECT_EQ(fronts, 0);
  EXPECT_EQ(raised, 0);
  CTqError(11, 0, 3);  // the user's thread still brings the main window up
  EXPECT_EQ(fronts, 1);
  tk::online::DeliverPostedErrors();  // what the worker queued for the user's thread
  EXPECT_EQ(tk::online::PostedErrorCount(), 0u);
  tk::online::SetErrorHooks({});
}

// The block check on the worker while the user's thread changes the block
// under the model lock, cancels and restarts: every check ends, no element
// is checked after it left the block (the sanitizers see every access).
class BackgroundCheckOfABlock : public KopDocTest {};

TEST_F(BackgroundCheckOfABlock, RunsWhileTheModelChangesCancelsAndRestarts) {
  std::recursive_mutex modelLock;
  CStep* s1 = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 1);
  doc.GetBlock()->AddChain(s1);
  CNode* last = s1;
  for (int i = 0; i < 6; ++i) last = last->AppendSuccessor();
  COpList* permanent = doc.GetBlock()->GetPermanentList(TRUE);
  Notify notify;
  {
    CBackgroundCheck check;
    for (int round = 0; round < 40; ++round) {
      check.StartWorker(std::make_shared<CBlockSyntaxCheck>(*doc.GetBlock(), nullptr, modelLock), &notify);
      {
        std::lock_guard model(modelLock);
        if (round % 2 == 0) {
          auto kop = std::make_unique<CPermanentKop>(doc.GetBlock());
          kop->SetConditionText("M1.0 (=) := E1.0 AND E1.1");
          permanent->Add(std::move(kop));
        } else if (permanent->GetCount() > 0) {
          permanent->RemoveAt(0);  // deleted at once: the check must not hold it
        }
        s1->GetSupervision()->SetConditionText(round % 3 ? "Ueberwachung ( V ) := E2.0"
                                                         : "Ueberwachung ( V ) := ");
      }
      if (round % 5 == 0) check.RequestCancel();
    }
    check.Wait();
    // After all that, a check runs to its end again.
    const int before = notify.done;
    auto final = std::make_shared<CBlockSyntaxCheck>(*doc.GetBlock(), nullptr, modelLock);
    check.StartWorker(final, &notify);
    check.Wait();
    EXPECT_EQ(notify.done, before + 1);
    EXPECT_EQ(final->Checked(), 7);  // four steps and three transitions
  }
}

// Elements the user's thread adds or removes between two elements of a run
// are seen by the rest of the run.
TEST_F(BackgroundCheckOfABlock, SeesElementsAddedAndRemovedDuringTheRun) {
  std::recursive_mutex modelLock;
  CStep* s1 = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 1);
  doc.GetBlock()->AddChain(s1);
  CNode* last = s1->AppendSuccessor()->AppendSuccessor();
  COpList* permanent = doc.GetBlock()->GetPermanentList(FALSE);
  permanent->Add(std::make_unique<CPermanentKop>(doc.GetBlock()));
  CBlockSyntaxCheck check(*doc.GetBlock(), nullptr, modelLock);
  int element = 0;
  check.Run([&] {
    std::lock_guard model(modelLock);
    if (++element == 2) {
      last->AppendSuccessor()->AppendSuccessor();
      permanent->RemoveAt(0);  // already checked: the rest moves up one place
    }
    return true;
  });
  // The permanent instruction, then the new list from its second place:
  // two of its three steps and both transitions.
  EXPECT_EQ(check.Checked(), 5);
}

// The symbol table handle is taken under the model lock, which the
// background check's thread holds for its library calls.
class BackgroundCheckSymtab : public CompilerTest {};

TEST_F(BackgroundCheckSymtab, TheSymbolTableHandleWaitsForTheModelLock) {
  ASSERT_TRUE(compiler->HasSession());
  EXPECT_NE(compiler->GetSymtabHandle(), nullptr);
  std::atomic<bool> locked{false};
  std::atomic<bool> released{false};
  std::atomic<bool> answered{false};
  std::thread worker([&] {
    std::lock_guard model(ModelLock());
    locked = true;
    std::this_thread::sleep_for(50ms);
    released = true;
  });
  while (!locked) std::this_thread::yield();
  HBCSESSION session = compiler->GetSymtabHandle();
  answered = true;
  EXPECT_TRUE(released.load());  // not before the worker let go
  EXPECT_NE(session, nullptr);
  worker.join();
  CCompiler without(ModelLock());
  EXPECT_EQ(without.GetSymtabHandle(), nullptr);
}

}  // namespace background_check_test
