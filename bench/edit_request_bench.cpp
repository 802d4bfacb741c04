// The host's request to open a block, end to end: `ovrin editor edit` on the
// largest reference chart (250 steps, 250 transitions), made once into a
// compiled block of a project of the run's own. Each round starts the
// request with no editor running, as the host's first request of a session
// does: ovrin creates the editor's document object, which starts tkeditor
// as local server (without a display: the automation server alone), the
// editor recompiles the block into a document, checks it and answers; the
// time is the wall time until ovrin returns (the editor's end, after the
// last client has gone, is not in it). Settings, the socket folder and the
// project belong to the run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bench/largest_project.h"
#include "platform/com/guid.h"
#include "tests/support/local_server_probe.h"

extern char** environ;

namespace {

constexpr GUID kEditorDocument = tk::com::MakeGuid("{193697AB-66D0-41CB-B825-557753267749}");

class EditRequestRun {
 public:
  EditRequestRun() {
    char dir[] = "/tmp/tk_edit_request_XXXXXX";
    if (!::mkdtemp(dir)) return;
    dir_ = dir;
    if (::mkdir((dir_ + "/rt").c_str(), 0700) != 0) return;
    ::setenv("TK_REGISTRY", (dir_ + "/registry.db").c_str(), 1);
    ::setenv("TK_COM_RUNTIME_DIR", (dir_ + "/rt").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    ::unsetenv("TK_PROJECT");
    ::unsetenv("TK_RESOURCE_DIR");
    ::unsetenv("DISPLAY");
    project_ = dir_ + "/plant.tkp";
    problem_ = Prepare();
  }
  ~EditRequestRun() {
    WaitUntilEditorGone();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  EditRequestRun(const EditRequestRun&) = delete;
  EditRequestRun& operator=(const EditRequestRun&) = delete;

  const std::string& Problem() const { return problem_; }

  // The request; false when ovrin did not answer success.
  bool Edit() { return Ovrin({"editor", "edit", "FB1"}) == 0; }

  bool WaitUntilEditorGone() {
    for (int i = 0; i < 3000; ++i) {
      if (!EditorListening()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

 private:
  int Ovrin(std::vector<std::string> args) {
    return largest_project::Ovrin(project_, std::move(args), dir_ + "/log.txt");
  }

  // The registered editor and servers, and the largest chart made as FB1.
  std::string Prepare() {
    const std::string made =
        largest_project::Make(dir_, project_, {SRCPARSE_SERVER, PELMODEL_SERVER, IFXEDITOR_SERVER});
    if (!made.empty()) return made;
    if (!WaitUntilEditorGone()) return "the editor did not end";
    return {};
  }

  static bool EditorListening() { return local_server_probe::LocalServerListening(kEditorDocument); }

  std::string dir_;
  std::string project_;
  std::string problem_ = "no temporary folder";
};

void BM_EditRequestLargestChart(benchmark::State& state) {
  EditRequestRun run;
  if (!run.Problem().empty()) {
    state.SkipWithError(run.Problem().c_str());
    return;
  }
  bool ok = true;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ok = run.Edit();
    const auto answered = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(answered - start).count());
    // The next round starts without an editor again.
    ok = run.WaitUntilEditorGone() && ok;
    if (!ok) break;
  }
  if (!ok) state.SkipWithError("the edit request failed");
}

}  // namespace

BENCHMARK(BM_EditRequestLargestChart)->UseManualTime()->Unit(benchmark::kMillisecond);
