// Errors reported on a thread other than the user's (the background check)
// never show a window nor bring one to the front: they reach the user's
// thread as queued messages and are reported there.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "front/tq_error.h"
#include "host/objbase/objbase.h"

namespace worker_errors_test {

class WorkerErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) AUTSetErrMode(i, j, AUT_ERRMODE_SHOW);
    // Keeps the calling thread beside the text, because these tests are about where a box opens as
    // much as whether it does.
    tk::objbase::SetErrorBox([this](const tk::objbase::ErrorBox& b) {
      boxes.push_back({b.text, std::this_thread::get_id()});
      return AUT_ANSWER_OK;
    });
    shared_ = AUTCreateTraceBuffer(50, 0);
    AUTSetActiveTraceBuffer(shared_);
    tk::online::SetTraceBuffers(nullptr, shared_);
    tk::online::ErrorHooks hooks;
    hooks.bringMainWindowToFront = [this] { fronts.push_back(std::this_thread::get_id()); };
    hooks.postToUserThread = [this] { ++posts; };
    tk::online::SetErrorHooks(hooks);  // this thread is the user's
  }
  // Errors still queued are delivered first, while the box, hooks and buffer exist, so none
  // reaches the next test. The user's thread is cleared after the hooks, since setting hooks is
  // what names this thread as the user's.
  void TearDown() override {
    tk::online::DeliverPostedErrors();
    tk::online::SetErrorHooks({});
    tk::online::SetUserThread(std::thread::id());
    tk::online::SetTraceBuffers(nullptr, nullptr);
    AUTSetActiveTraceBuffer(nullptr);
    AUTDeleteTraceBuffer(shared_);
    tk::objbase::SetErrorBox({});
  }
  struct Box {
    std::string text;
    std::thread::id thread;
  };
  std::vector<Box> boxes;
  std::vector<std::thread::id> fronts;
  // Atomic because the hook runs on the worker. The two vectors are plain, as boxes and window
  // raises are expected on the user's thread only.
  std::atomic<int> posts{0};
  HAUTTRACE shared_ = nullptr;
};

TEST_F(WorkerErrorsTest, WorkerErrorsAreQueuedAndShownOnTheUsersThread) {
  std::thread worker([] {
    // Each temporary reports in its constructor. The three lines cover the forms with a number,
    // with texts and with a host code.
    CTqError(1077, 0, 3);
    CTqError(1078, 0, "first", "second", 3);
    CTqError(CTqError::HostCode{static_cast<LONG>(0xFFDE0005)}, 0, 3);
    // Called from the worker, delivery does nothing and returns 0; all three errors are still
    // queued afterwards.
    EXPECT_EQ(0, tk::online::DeliverPostedErrors()) << "only the user's thread delivers";
  });
  // Joined before any check, so the worker has finished with everything read below.
  worker.join();
  EXPECT_TRUE(boxes.empty()) << "the worker showed no window";
  EXPECT_TRUE(fronts.empty()) << "the worker brought no window to the front";
  EXPECT_EQ(3u, tk::online::PostedErrorCount());
  EXPECT_EQ(3, posts.load()) << "the user's thread is woken for each";

  // Returns the number of errors delivered. They come out in the order they were reported, so
  // boxes[0] is 1077 and boxes[1] carries "first".
  EXPECT_EQ(3, tk::online::DeliverPostedErrors());
  ASSERT_EQ(3u, boxes.size());
  for (const Box& b : boxes) EXPECT_EQ(std::this_thread::get_id(), b.thread);
  EXPECT_NE(std::string::npos, boxes[0].text.find("1077")) << boxes[0].text;
  EXPECT_NE(std::string::npos, boxes[1].text.find("first")) << boxes[1].text;
  EXPECT_EQ(0u, tk::online::PostedErrorCount());
  EXPECT_FALSE(fronts.empty()) << "on the user's thread the main window comes to the front as before";
}

// On the user's thread the queue is bypassed: the box opens within the constructor and no wake-up
// is posted.
TEST_F(WorkerErrorsTest, UsersThreadReportsAtOnce) {
  CTqError(1077, 0, 3);
  EXPECT_EQ(1u, boxes.size());
  EXPECT_EQ(0u, tk::online::PostedErrorCount());
  EXPECT_EQ(0, posts.load());
}

TEST_F(WorkerErrorsTest, CompileMessagesOfAWorkerGoToTheirOwnBufferUnshown) {
  HAUTTRACE own = AUTCreateTraceBuffer(56, 3);
  // The worker writes straight into the buffer it was given, so the message is neither shown nor
  // queued for delivery. The buffer is read only after the join.
  std::thread worker([own] {
    CCompilerError error(own);
    CCompileMessage m;
    m.locationKind = 200;
    m.element = 4;
    m.number = 251;
    error.LogMessage(m);
  });
  worker.join();
  EXPECT_EQ(1, AUTGetNumberOfTraceEntries(own));
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(fronts.empty());
  EXPECT_EQ(0u, tk::online::PostedErrorCount());
  AUTDeleteTraceBuffer(own);
}

}  // namespace worker_errors_test
