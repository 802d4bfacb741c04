// A document test beside a controller simulator run as a process of its
// own: the condition classes served, the user's runtime folder (where the
// controller's socket lies) in the case's folder, and the controller
// stopped and the runtime folder given back when the case ends.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app_doc/doc_open_fixture.h"
#include "tests/reference/reference_project.h"
#include "tests/support/child_process.h"

namespace doc_open_fixture {

class ControllerDocumentTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    std::string problem;
    ASSERT_TRUE(tk::reference::ServeConditionClasses(problem)) << problem;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime) savedRuntime_ = runtime;
    hadRuntime_ = runtime != nullptr;
    std::filesystem::create_directories(dir_ + "/run");
    setenv("XDG_RUNTIME_DIR", (dir_ + "/run").c_str(), 1);
  }
  void TearDown() override {
    tk::testing::KillChild(controller_);
    if (hadRuntime_)
      setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    DocumentTest::TearDown();
  }

  pid_t controller_ = 0;

 private:
  std::string savedRuntime_;
  bool hadRuntime_ = false;
};

}  // namespace doc_open_fixture
