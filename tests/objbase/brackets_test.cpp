// Read brackets, update brackets without an object, and what the process
// still holds open.
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/objbase/project_fixture.h"

namespace objbase_test {
namespace {

using ::testing::HasSubstr;

class BracketTest : public ProjectTest {};

TEST_F(BracketTest, AReadBracketSeesOneStateAndRefusesChanges) {
  ASSERT_EQ(AUT_OK, AUTSetLongAttribute(blocks_, 7, 1));
  int blocksId = AUTGetObjectID(blocks_), envId = AUTGetObjectID(project_), programId = AUTGetObjectID(program_);
  auto folder = [&] {
    return AUTGetObject(AUT_TYPE_OFFLINE_CONTAINER, blocksId, AUT_TYPE_PROGRAM, programId, AUT_TYPE_PROJECT, envId);
  };
  // Another process that changes the file when told to.
  ASSERT_EQ(AUT_OK, AUTCloseProject());
  int go[2];
  ASSERT_EQ(0, pipe(go));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    char c;
    bool told = read(go[0], &c, 1) == 1;
    _exit(told && AUTOpenProject(path_.c_str(), 0) == AUT_OK && AUTSetLongAttribute(folder(), 7, 2) == AUT_OK ? 0 : 1);
  }
  ASSERT_EQ(AUT_OK, AUTOpenProject(path_.c_str(), 0));
  Enter();
  blocks_ = folder();
  ASSERT_EQ(AUT_OK, tk::objbase::BeginRead());
  ASSERT_EQ(AUT_OK, tk::objbase::BeginRead());  // nests
  int v = 0;
  ASSERT_EQ(AUT_OK, AUTGetLongAttribute(blocks_, 7, &v));
  EXPECT_EQ(1, v);
  ASSERT_EQ(1, write(go[1], "x", 1));
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(go[0]);
  close(go[1]);
  // The other process changed the file; the bracket goes on seeing the old state.
  ASSERT_EQ(AUT_OK, AUTGetLongAttribute(blocks_, 7, &v));
  EXPECT_EQ(1, v);
  EXPECT_EQ(AUT_E_UPDATE, AUTSetLongAttribute(blocks_, 7, 3));
  EXPECT_EQ(nullptr, Block("FB1"));
  EXPECT_EQ(AUT_E_UPDATE, AUTBeginUpdate(blocks_));
  EXPECT_EQ(AUT_E_UPDATE, AUTOpenProject(path_.c_str(), 0));  // the bracket keeps the project open
  EXPECT_EQ(AUT_OK, tk::objbase::EndRead());
  ASSERT_EQ(AUT_OK, AUTGetLongAttribute(blocks_, 7, &v));
  EXPECT_EQ(1, v);  // still the inner bracket's state
  EXPECT_EQ(AUT_OK, tk::objbase::EndRead());
  ASSERT_EQ(AUT_OK, AUTGetLongAttribute(blocks_, 7, &v));
  EXPECT_EQ(2, v);
  EXPECT_EQ(AUT_E_UPDATE, tk::objbase::EndRead());  // none open
  EXPECT_EQ(AUT_OK, AUTSetLongAttribute(blocks_, 7, 3));
}

TEST_F(BracketTest, AReadBracketInsideAnUpdateReadsItsChanges) {
  ASSERT_EQ(AUT_OK, AUTBeginUpdate(blocks_));
  HAUTOBJ fb = Block("FB1");
  ASSERT_EQ(AUT_OK, tk::objbase::BeginRead());
  EXPECT_EQ("FB1", tk::objbase::Name(fb));
  ASSERT_EQ(AUT_OK, AUTSetName(fb, "FB2"));  // the update's, not the bracket's
  EXPECT_EQ("FB2", tk::objbase::Name(fb));
  // The update ends first: the bracket goes on in a read of its own.
  ASSERT_EQ(AUT_OK, AUTEndUpdate(blocks_));
  EXPECT_EQ("FB2", tk::objbase::Name(fb));
  EXPECT_EQ(AUT_E_UPDATE, AUTSetName(fb, "FB3"));
  ASSERT_EQ(AUT_OK, tk::objbase::EndRead());
  EXPECT_EQ(AUT_OK, AUTSetName(fb, "FB3"));
}

TEST_F(BracketTest, AnAbortedUpdateForgetsTheRowsItRead) {
  HAUTOBJ fb = Block("FB1");
  ASSERT_EQ(AUT_OK, tk::objbase::BeginUpdate());
  ASSERT_EQ(AUT_OK, AUTSetName(fb, "FB2"));
  HAUTOBJ root = AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "Other", 0);  // a root needs no object
  ASSERT_NE(nullptr, root);
  EXPECT_EQ("FB2", tk::objbase::Name(fb));
  ASSERT_EQ(AUT_OK, AUTAbortUpdate(nullptr));
  EXPECT_EQ("FB1", tk::objbase::Name(fb));
  int rc = AUT_OK;
  EXPECT_EQ("", tk::objbase::Name(root, &rc));
  EXPECT_EQ(AUT_E_NOTFOUND, rc);
}

TEST_F(BracketTest, ATransactionKeepsWhatItsBracketsAndSavedSetsChangedTogether) {
  HAUTOBJ fb = Block("FB1");
  ASSERT_EQ(AUT_OK, AUTSetLongAttribute(fb, 7, 1));
  // Rolled back: the brackets inside and what a saved set confirmed go too.
  ASSERT_EQ(AUT_OK, tk::objbase::BeginTransaction());
  ASSERT_EQ(AUT_OK, AUTBeginUpdate(fb));
  ASSERT_EQ(AUT_OK, AUTSetLongAttribute(fb, 7, 2));
  EXPECT_EQ(AUT_E_UPDATE, AUTOSSaveObjectSet(set_, 1)) << "inside an update bracket";
  ASSERT_EQ(AUT_OK, AUTEndUpdate(fb));
  EXPECT_EQ(AUT_OK, AUTOSSaveObjectSet(set_, 1)) << "confirmed for the transaction";
  HAUTOBJ made = Block("FB2");
  ASSERT_NE(nullptr, made);
  ASSERT_EQ(AUT_OK, tk::objbase::BeginTransaction());  // nests
  ASSERT_EQ(AUT_OK, AUTSetLongAttribute(fb, 8, 1));
  ASSERT_EQ(AUT_OK, tk::objbase::RollbackTransaction());
  int v = 0;
  EXPECT_EQ(AUT_E_NOATTR, AUTGetLongAttribute(fb, 8, &v));
  ASSERT_EQ(AUT_OK, AUTGetLongAttribute(fb, 7, &v));
  EXPECT_EQ(2, v);
  ASSERT_EQ(AUT_OK, AUTBeginUpdate(fb));  // left open
  ASSERT_EQ(AUT_OK, tk::objbase::RollbackTransaction());
  ASSERT_EQ(AUT_OK, AUTGetLongAttribute(fb, 7, &v));
  EXPECT_EQ(1, v);
  EXPECT_EQ(AUT_E_NOTFOUND, AUTReloadObject(made));
  EXPECT_EQ(AUT_E_UPDATE, AUTEndUpdate(fb)) << "the bracket went with the transaction";

  // A commit with a bracket still open inside keeps nothing.
  ASSERT_EQ(AUT_OK, tk::objbase::BeginTransaction());
  ASSERT_EQ(AUT_OK, AUTSetLongAttribute(fb, 7, 3));
  ASSERT_EQ(AUT_OK, AUTBeginUpdate(fb));
  EXPECT_EQ(AUT_E_UPDATE, tk::objbase::CommitTransaction());
  ASSERT_EQ(AUT_OK, AUTGetLongAttribute(fb, 7, &v));
  EXPECT_EQ(1, v);

  // Committed: all of it, as another process sees it.
  ASSERT_EQ(AUT_OK, tk::objbase::BeginTransaction());
  ASSERT_EQ(AUT_OK, AUTSetLongAttribute(fb, 7, 4));
  ASSERT_NE(nullptr, Block("FB3"));
  ASSERT_EQ(AUT_OK, tk::objbase::CommitTransaction());
  EXPECT_EQ(AUT_E_UPDATE, tk::objbase::CommitTransaction()) << "none open";
  const int id = AUTGetObjectID(fb), unit = AUTGetUnitID(fb), env = AUTGetObjectID(project_);
  Reopen();
  fb = AUTGetObject(AUT_TYPE_FB, id, AUT_TYPE_OFFLINE_CONTAINER, unit, AUT_TYPE_PROJECT, env);
  ASSERT_EQ(AUT_OK, AUTGetLongAttribute(fb, 7, &v));
  EXPECT_EQ(4, v);
}

TEST_F(BracketTest, WhatIsStillOpenIsTold) {
  EXPECT_THAT(tk::objbase::OpenHandles(), HasSubstr("project file " + path_));
  EXPECT_THAT(tk::objbase::OpenHandles(), HasSubstr("1 object sets"));
  HAUTARRAY array = AUTObjectArrayCreate();
  HAUTFILTER filter = AUTCreateFilter();
  HAUTTRACE trace = AUTCreateTraceBuffer(0, 0);
  AUTSetActiveTraceBuffer(trace);
  AUTSetErrMode(2, 0, AUT_ERRMODE_QUIET);
  AUTLogError("T", 1, 1, 0);
  HAUTENTRY entry = AUTGetLastTraceEntry(trace);
  std::string open = tk::objbase::OpenHandles();
  for (const char* what : {"1 object arrays", "1 filters", "1 trace buffers", "1 trace entries"})
    EXPECT_THAT(open, HasSubstr(what));
  AUTReleaseTraceEntry(entry);
  AUTSetActiveTraceBuffer(nullptr);
  AUTDeleteTraceBuffer(trace);
  AUTDestroyFilter(filter);
  AUTObjectArrayDelete(array);
  AUTCloseProject();
  EXPECT_EQ("", tk::objbase::OpenHandles());
}

}  // namespace
}  // namespace objbase_test
