// Several processes on one project file, and writers that die.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/objbase/project_fixture.h"

namespace objbase_test {
namespace {

// Pipe for one byte from one process to the other.
struct Pipe {
  Pipe() { EXPECT_EQ(0, pipe(fd)); }
  ~Pipe() {
    close(fd[0]);
    close(fd[1]);
  }
  void Send() { (void)!write(fd[1], "x", 1); }
  bool Wait() {
    char c;
    return read(fd[0], &c, 1) == 1;
  }
  int fd[2];
};

int CountNamed(const char* prefix) {
  HAUTFILTER f = AUTCreateFilter();
  AUTAddFilterTextItem(f, 0, AUT_ATTR_NAME, 0, prefix, 0, 3);
  HAUTARRAY a = AUTObjectArrayCreate();
  AUTGetObjectArray(AUT_TYPE_FB, nullptr, f, 0, a);
  int n = AUTObjectArraySize(a);
  AUTObjectArrayDelete(a);
  AUTDestroyFilter(f);
  return n;
}

class ProcessTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    blocksId_ = AUTGetObjectID(blocks_);
    envId_ = AUTGetObjectID(project_);
    programId_ = AUTGetObjectID(program_);
  }
  // The block folder in the process's own connection.
  HAUTOBJ Folder() {
    return AUTGetObject(AUT_TYPE_OFFLINE_CONTAINER, blocksId_, AUT_TYPE_PROGRAM, programId_, AUT_TYPE_PROJECT, envId_);
  }
  // In a child: open the project and run `body`; the exit code is its result.
  template <class F>
  [[noreturn]] void Child(F body) {
    int rc = 1;
    if (AUTOpenProject(path_.c_str(), 0) == AUT_OK) {
      HAUTSET set = AUTOpenObjectSet(AUT_SET_PROJECT);
      AUTSetCurrentObjectSet(set);
      rc = body() ? 0 : 2;
    }
    _exit(rc);
  }
  static int ExitCode(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
  }
  // Registers a window for the blocks of the project and records what arrives.
  void RecordingStart() {
    tk::objbase::SetNotifySink(&sink_);
    HAUTOBJ env = AUTGetObject(AUT_TYPE_PROJECT, envId_, 0, 0, AUT_TYPE_PROJECT, envId_);
    ASSERT_EQ(AUT_OK, AUTRegisterNotify(AUT_TYPE_FB, env, AUT_NOTIFY_CODE_ALL, reinterpret_cast<AUTWND>(std::uintptr_t{1})));
  }
  struct Sink : tk::objbase::NotifySink {
    explicit Sink(std::vector<std::pair<int, std::string>>* out) : out(out) {}
    void Notify(AUTWND, int kind, HAUTNOTIFY) override { out->emplace_back(kind, std::string()); }
    std::vector<std::pair<int, std::string>>* out;
  };
  int blocksId_ = 0, envId_ = 0, programId_ = 0;
  std::vector<std::pair<int, std::string>> notes_;
  Sink sink_{&notes_};
};

TEST_F(ProcessTest, TwoProcessesWriteAtOnceAndSeeEachOthersChanges) {
  constexpr int kEach = 40;
  ASSERT_EQ(AUT_OK, AUTCloseProject());
  Pipe go;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Child([&] {
      go.Wait();
      HAUTOBJ folder = Folder();
      for (int i = 0; i < kEach; ++i) {
        std::string name = "C" + std::to_string(i);
        HAUTOBJ o = AUTCreateWithName(AUT_TYPE_FB, folder, name.c_str(), 0);
        if (!o || AUTSetLongAttribute(o, 7, i) != AUT_OK) return false;
      }
      return true;
    });
  }
  ASSERT_EQ(AUT_OK, AUTOpenProject(path_.c_str(), 0));
  Enter();
  RecordingStart();
  go.Send();
  HAUTOBJ folder = Folder();
  ASSERT_NE(nullptr, folder);
  for (int i = 0; i < kEach; ++i) {
    std::string name = "P" + std::to_string(i);
    HAUTOBJ o = AUTCreateWithName(AUT_TYPE_FB, folder, name.c_str(), 0);
    ASSERT_NE(nullptr, o) << tk::objbase::LastError();
    ASSERT_EQ(AUT_OK, AUTSetLongAttribute(o, 7, i));
  }
  ASSERT_EQ(0, ExitCode(pid));
  EXPECT_EQ(kEach, CountNamed("C"));
  EXPECT_EQ(kEach, CountNamed("P"));
  // The other process's creations arrive as notifications when polled.
  AUTPollNotifications();
  int created = 0;
  for (const auto& [kind, name] : notes_) created += kind == AUT_NOTIFY_CREATED;
  EXPECT_EQ(2 * kEach, created);
  tk::objbase::SetNotifySink(nullptr);
}

enum class Death { KilledInUpdate, ExitInUpdate, ExitAfterUpdate, KilledInTransaction };

class KilledWriterTest : public ProcessTest, public ::testing::WithParamInterface<Death> {};

TEST_P(KilledWriterTest, LeavesTheLastCommittedStateReadable) {
  HAUTOBJ fb = Block("FB1");
  ASSERT_EQ(AUT_OK, AUTSetLongAttribute(fb, 7, 1));
  int fbId = AUTGetObjectID(fb);
  ASSERT_EQ(AUT_OK, AUTCloseProject());
  Death death = GetParam();
  Pipe ready;
  Pipe never;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Child([&] {
      HAUTOBJ folder = Folder();
      HAUTOBJ mine = AUTGetObject(AUT_TYPE_FB, fbId, AUT_TYPE_OFFLINE_CONTAINER, blocksId_, AUT_TYPE_PROJECT, envId_);
      const bool transaction = death == Death::KilledInTransaction;
      if (transaction && tk::objbase::BeginTransaction() != AUT_OK) return false;
      if (AUTBeginUpdate(folder) != AUT_OK) return false;
      AUTSetLongAttribute(mine, 7, 2);
      AUTSetUserAttribute(mine, "half", "saved");
      for (int i = 0; i < 20; ++i) AUTCreateWithName(AUT_TYPE_FB, folder, ("X" + std::to_string(i)).c_str(), 0);
      if ((death == Death::ExitAfterUpdate || transaction) && AUTEndUpdate(folder) != AUT_OK) return false;
      // Within a transaction an ended bracket and a saved set are kept only with it.
      if (transaction && AUTOSSaveObjectSet(AUTGetCurrentObjectSet(), 1) != AUT_OK) return false;
      ready.Send();
      if (death == Death::KilledInUpdate || transaction) never.Wait();  // until killed
      _exit(3);  // no end of update, no close
    });
  }
  ASSERT_TRUE(ready.Wait());
  const bool killed = death == Death::KilledInUpdate || death == Death::KilledInTransaction;
  if (killed) kill(pid, SIGKILL);
  int code = ExitCode(pid);
  EXPECT_EQ(killed ? 100 + SIGKILL : 3, code);

  ASSERT_EQ(AUT_OK, AUTOpenProject(path_.c_str(), 0)) << tk::objbase::LastError();
  Enter();
  HAUTOBJ again = AUTGetObject(AUT_TYPE_FB, fbId, AUT_TYPE_OFFLINE_CONTAINER, blocksId_, AUT_TYPE_PROJECT, envId_);
  ASSERT_NE(nullptr, again);
  int v = 0;
  ASSERT_EQ(AUT_OK, AUTGetLongAttribute(again, 7, &v));
  bool committed = death == Death::ExitAfterUpdate;
  EXPECT_EQ(committed ? 2 : 1, v);
  EXPECT_EQ(committed ? 6 : AUT_E_NOATTR, AUTGetUserAttributeSize(again, "half"));
  EXPECT_EQ(committed ? 20 : 0, CountNamed("X"));
  // The file takes writes again.
  EXPECT_EQ(AUT_OK, AUTSetLongAttribute(again, 7, 5));
}

INSTANTIATE_TEST_SUITE_P(Deaths, KilledWriterTest,
                         ::testing::Values(Death::KilledInUpdate, Death::ExitInUpdate, Death::ExitAfterUpdate,
                                           Death::KilledInTransaction),
                         [](const ::testing::TestParamInfo<Death>& info) {
                           switch (info.param) {
                             case Death::KilledInUpdate:
                               return "KilledInUpdate";
                             case Death::ExitInUpdate:
                               return "ExitInUpdate";
                             case Death::KilledInTransaction:
                               return "KilledInTransaction";
                             default:
                               return "ExitAfterUpdate";
                           }
                         });

}  // namespace
}  // namespace objbase_test
