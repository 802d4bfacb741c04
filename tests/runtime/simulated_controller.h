// A compiled chart run by the controller simulator: the project gets a CPU
// module with its online folder, the function block and its instance data
// block are copied there, and `ovrin plc serve` runs them as a process of
// its own on a socket under a private runtime folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "host/objbase/aut_ids.h"
#include "host/objbase/objbase.h"
#include "host/onlblock/onlblock.h"
#include "tests/runtime/compiled_chart.h"
#include "tests/support/child_process.h"

namespace runtime_test {

class CSimulatedController {
 public:
  ~CSimulatedController() { Stop(); }

  // Links the controller into the compiled chart's project and prepares
  // the socket; `db` is the compiled instance data block.
  void Add(CReferenceProject& project, HAUTOBJ db) {
    HAUTOBJ program = project.GetProgramObject();
    HAUTOBJ blocks = project.GetContainerObject();
    HAUTARRAY parents = AUTObjectArrayCreate();
    ASSERT_EQ(AUTGetLinkedObjects(program, AUT_LINK_PARENT, 0, parents), AUT_OK);
    HAUTOBJ root = AUTObjectArrayGetAt(parents, 0);
    AUTObjectArrayDelete(parents);
    HAUTOBJ module = AUTCreateWithName(AUT_TYPE_CPU_MODULE, root, "CPU", 0);
    online = AUTCreateWithName(AUT_TYPE_ONLINE_CONTAINER, module, "Blocks", 0);
    ASSERT_NE(online, nullptr);
    const int id = AUTGetObjectID(module);
    const unsigned char ref[4] = {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                                  static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
    ASSERT_EQ(AUTSetLongBinaryAttribute(program, AUT_ATTR_PROGRAM_REF, ref, 4), AUT_OK);
    ASSERT_EQ(AUTCreateLink(program, blocks, AUT_LINK_BLOCK_FOLDER), AUT_OK);
    ASSERT_EQ(AUTCreateLink(blocks, program, AUT_LINK_PROGRAM_OF), AUT_OK);
    ASSERT_EQ(AUTCreateLink(module, online, AUT_LINK_UNIT), AUT_OK);
    ASSERT_EQ(AUTCreateLink(online, module, AUT_LINK_CPU), AUT_OK);
    // The blocks carry the time stamp of their compile.
    const unsigned char stamp[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(AUTSetTimestampAttribute(db, AUT_ATTR_CODE_STAMP, stamp), AUT_OK);
    ASSERT_NE(AUTCopyObject(project.GetBlockObject(), online, 1), nullptr);
    onlineDb = AUTCopyObject(db, online, 1);
    ASSERT_NE(onlineDb, nullptr);
    char pattern[] = "/tmp/tk_runtime_online_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    runtimeDir = pattern;
    setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    socket = tk::onl::ProjectOnlinePath(tk::objbase::ProjectFile());
  }

  // Starts the simulator on FB1/DB900 and waits until it answers.
  void Start() {
    pid = tk::testing::StartChild({OVRIN_PROGRAM, "--project", tk::objbase::ProjectFile(), "plc", "serve",
                                   "FB1/DB900", "--socket", socket, "--cycle", "5"});
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 200 && tk::onl::Connection::Open(socket, probe, nullptr); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(probe) << "the controller does not answer on " << socket;
  }
  // Sets an input ("E0.1=1") in the running simulator.
  void Set(const std::string& assignment) {
    ASSERT_EQ(0, tk::testing::RunProgram({OVRIN_PROGRAM, "plc", "set", "--socket", socket, assignment}))
        << assignment;
  }
  void Kill() { tk::testing::KillChild(pid); }
  // Kills the simulator and removes the runtime folder.
  void Stop() {
    Kill();
    if (runtimeDir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(runtimeDir, ec);
    unsetenv("XDG_RUNTIME_DIR");
    runtimeDir.clear();
  }

  HAUTOBJ online = nullptr, onlineDb = nullptr;
  std::string runtimeDir, socket;
  pid_t pid = 0;
  std::unique_ptr<tk::onl::Connection> probe;
};

// Pumps until done() holds, for about three seconds at most.
inline bool PumpUntil(const std::function<void()>& pump, const std::function<bool()>& done) {
  for (int i = 0; i < 300; ++i) {
    pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace runtime_test
