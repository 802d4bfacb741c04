// The notification view over a project of its own: what it does with the
// host's notifications of the block's symbol table and of other blocks, and
// how it restarts the background check one second after the last of them;
// a notification that comes while the check runs waits until it has ended.
#include "views/bars/notify_view.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/objbase/aut.h"
#include "platform/ui/message_queue.h"

namespace {

class FakeDocument : public INotifyDocument {
 public:
  HAUTOBJ HostObject() override { return host; }
  bool CheckRegistered() override { return false; }
  bool CheckActive() override { return checkRunning; }
  bool CheckOnThisThread() override { return false; }
  void StartCheck(ICheckNotify*) override { ++checksStarted; }
  void CancelCheck() override { ++cancels; }
  void CheckDone() override { ++checksDone; }
  std::optional<CHostIdentity> SymbolTable() override { return symbolTable; }
  void ForgetSymbolTable() override { symbolTable.reset(); }
  bool ReloadBlockObjects() override { return false; }
  void ReloadSymbolTable() override { ++symbolReloads; }
  CHostIdentity BlockIdentity() override { return HostIdentityOf(block); }
  std::optional<CHostIdentity> InstanceDBIdentity() override { return dbIdentity; }
  void ForgetInstanceDB() override {
    ++dbForgotten;
    dbIdentity.reset();
  }
  void ReloadContainerSet() override { ++setReloads; }
  void UpdateLocalReferences() override { ++referenceUpdates; }

  HAUTOBJ host = nullptr, block = nullptr, db = nullptr;
  std::optional<CHostIdentity> dbIdentity;
  std::optional<CHostIdentity> symbolTable;
  bool checkRunning = false;
  int checksStarted = 0, cancels = 0, checksDone = 0, symbolReloads = 0, dbForgotten = 0, setReloads = 0,
      referenceUpdates = 0;
};

class NotifyView : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() / ("tk_notify_" + std::to_string(::getpid()) + ".db"))
                .string();
    std::filesystem::remove(path_);
    ASSERT_EQ(AUT_OK, AUTOpenProject(path_.c_str(), AUT_OPEN_CREATE));
    tk::ui::ThreadQueue().BindToCurrentThread();
    CNotifyView::InstallNotifySink();
    root_ = AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "Anlage", 0);
    ASSERT_NE(root_, nullptr);
    doc_.host = AUTCreateWithName(AUT_TYPE_OFFLINE_CONTAINER, root_, "Bausteine", 0);
    ASSERT_NE(doc_.host, nullptr);
    doc_.block = AUTCreateWithName(AUT_TYPE_FB, doc_.host, "FB1", 0);
    doc_.db = AUTCreateWithName(AUT_TYPE_DB, doc_.host, "DB1", 0);
    doc_.dbIdentity = HostIdentityOf(doc_.db);
    table_ = AUTCreateWithName(AUT_TYPE_SYMBOL_TABLE, root_, "Symbole", 0);
    ASSERT_NE(table_, nullptr);
    doc_.symbolTable = HostIdentityOf(table_);
  }
  void TearDown() override {
    AUTCloseProject();
    std::filesystem::remove(path_);
  }
  // One tick of the restart timer.
  static void Tick(CNotifyView& view) { view.WindowProc(WM_TIMER, CNotifyView::kRestartTimer, 0); }
  std::string path_;
  HAUTOBJ root_ = nullptr, table_ = nullptr;
  FakeDocument doc_;
};

TEST_F(NotifyView, SymbolTableChangeReloadsTheSymbolsAndRestartsTheCheckOnce) {
  CNotifyView view(doc_);
  ASSERT_NE(view.Environment(), nullptr);
  ASSERT_TRUE(view.CreateHidden());
  // Two changes within one second: one reload each, one check after the
  // last of them.
  ASSERT_EQ(AUT_OK, AUTSetStringAttribute(table_, 1, "E 1.0 Band"));
  ASSERT_EQ(AUT_OK, AUTSetStringAttribute(table_, 1, "E 1.0 Motor"));
  EXPECT_EQ(doc_.symbolReloads, 2);
  EXPECT_EQ(doc_.referenceUpdates, 2);
  EXPECT_TRUE(view.IsTimerRunning());
  EXPECT_TRUE(view.IsRearmPending());
  Tick(view);  // postponed by one period
  EXPECT_EQ(doc_.checksStarted, 0);
  Tick(view);
  EXPECT_EQ(doc_.checksStarted, 1);
  EXPECT_FALSE(view.IsTimerRunning());
  // The check's end updates the views.
  view.WindowProc(WM_COMMAND, CNotifyView::kCmdCheckDone, 0);
  EXPECT_EQ(doc_.checksDone, 1);
  // Deleted: the identity is forgotten, the symbols read once more.
  ASSERT_EQ(AUT_OK, AUTDeleteObject(table_));
  EXPECT_EQ(doc_.symbolReloads, 3);
  EXPECT_FALSE(doc_.symbolTable.has_value());
  view.Close();
}

TEST_F(NotifyView, NotificationDuringTheCheckIsHandledOnceTheCheckHasEnded) {
  CNotifyView view(doc_);
  ASSERT_TRUE(view.CreateHidden());
  doc_.checkRunning = true;
  ASSERT_EQ(AUT_OK, AUTSetStringAttribute(table_, 1, "E 1.0 Band"));
  EXPECT_EQ(doc_.symbolReloads, 0);
  EXPECT_EQ(view.PendingCount(), 1u);
  EXPECT_TRUE(view.IsTimerRunning());
  Tick(view);  // still running: asked to stop, the timer goes on
  EXPECT_EQ(doc_.cancels, 1);
  EXPECT_EQ(doc_.symbolReloads, 0);
  doc_.checkRunning = false;
  Tick(view);  // ended: the kept notice is handled, the check waits a period more
  EXPECT_EQ(doc_.symbolReloads, 1);
  EXPECT_EQ(view.PendingCount(), 0u);
  EXPECT_EQ(doc_.checksStarted, 0);
  Tick(view);
  EXPECT_EQ(doc_.checksStarted, 1);
  view.Close();
}

TEST_F(NotifyView, BlockNotificationsOfTheEnvironment) {
  CNotifyView view(doc_);
  ASSERT_TRUE(view.CreateHidden());
  // The block itself: nothing.
  ASSERT_EQ(AUT_OK, AUTSetStringAttribute(doc_.block, 1, "x"));
  EXPECT_EQ(doc_.setReloads, 0);
  EXPECT_FALSE(view.IsTimerRunning());
  // Its instance data block deleted: forgotten, no reload.
  ASSERT_EQ(AUT_OK, AUTDeleteObject(doc_.db));
  EXPECT_EQ(doc_.dbForgotten, 1);
  EXPECT_EQ(doc_.setReloads, 0);
  // Another block: the container's set reloaded, the check restarted later.
  ASSERT_NE(AUTCreateWithName(AUT_TYPE_FC, doc_.host, "FC7", 0), nullptr);
  EXPECT_EQ(doc_.setReloads, 1);
  EXPECT_TRUE(view.IsTimerRunning());
  view.Close();
}

TEST_F(NotifyView, WithoutHostObjectTheViewReceivesNothing) {
  doc_.host = nullptr;
  CNotifyView view(doc_);
  EXPECT_EQ(view.Environment(), nullptr);
  EXPECT_FALSE(view.CreateHidden());
  EXPECT_EQ(view.GetSafeHwnd(), 0);
  ASSERT_EQ(AUT_OK, AUTSetStringAttribute(table_, 1, "E 1.0 Band"));
  EXPECT_EQ(doc_.symbolReloads, 0);
}

}  // namespace
