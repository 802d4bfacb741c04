// The project store at scale: a project of 100,000 objects (blocks with
// their attributes, and sources) and what a user waits for on it: the list,
// an object found by name, shown, changed. The commands run as `ovrin` runs
// them (opening and closing the project each time), without the process start.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/objbase/objbase.h"
#include "host/ovrin/ovrin.h"

namespace {

// Objects of each type that MakeProject writes, named from 0 up to the count less one, so a random
// number modulo the count always names an existing object. main builds the project once; the
// benchmarks then work on that same file, most of them through Ovrin, and the folder goes when
// they are done.
constexpr int kFbs = 40000, kDbs = 30000, kFcs = 20000, kSources = 10000;  // 100,000 objects

// Empty until MakeProject sets it, so ProjectPath is of use only after that. The string is never
// destroyed.
std::string& Folder() {
  static std::string& folder = *new std::string;
  return folder;
}
std::string ProjectPath() { return Folder() + "/plant.tkp"; }

// Ends the whole program on a failure, as the benchmarks have nothing to measure without a
// complete project.
void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s: %s\n", what, tk::objbase::LastError().c_str());
    std::exit(1);
  }
}

// The project as `ovrin create` would fill it, in one update.
void MakeProject() {
  std::string pattern = (std::filesystem::temp_directory_path() / "objbase_bench_XXXXXX").string();
  // mkdtemp writes the real name over the X characters in place, which is why the pattern is
  // copied to Folder only afterwards.
  Check(mkdtemp(pattern.data()) != nullptr, "temporary folder");
  Folder() = pattern;
  Check(AUTOpenProject(ProjectPath().c_str(), AUT_OPEN_CREATE) == AUT_OK, "create the project file");
  Check(tk::objbase::BeginUpdate() == AUT_OK, "update");
  HAUTOBJ project = AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, "Plant", 0);
  HAUTOBJ program = AUTCreateWithName(AUT_TYPE_PROGRAM, project, "Program", 0);
  HAUTOBJ blocks = AUTCreateWithName(AUT_TYPE_OFFLINE_CONTAINER, program, "Blocks", 0);
  HAUTOBJ sources = AUTCreateWithName(AUT_TYPE_SOURCE_CONTAINER, program, "Sources", 0);
  Check(AUTCreateWithName(AUT_TYPE_SYMBOL_TABLE, program, "Symbols", 0) != nullptr, "folders");
  // One fixed stamp serves as both the created and the modified time of every block.
  unsigned char stamp[6] = {0, 0, 0, 1, 0x10, 0x20};
  struct Kind {
    int type;
    const char* prefix;
    int count;
  };
  // The three kinds differ in type, prefix and count alone; all go into the one block folder.
  for (Kind k : {Kind{AUT_TYPE_FB, "FB", kFbs}, Kind{AUT_TYPE_DB, "DB", kDbs}, Kind{AUT_TYPE_FC, "FC", kFcs}}) {
    for (int n = 0; n < k.count; ++n) {
      std::string name = k.prefix + std::to_string(n);
      HAUTOBJ obj = AUTCreateWithName(k.type, blocks, name.c_str(), 0);
      char numberText[16];
      // Padded with zeros to five digits: block 7 gets 00007.
      std::snprintf(numberText, sizeof numberText, "%05d", n);
      bool ok = obj && AUTSetShortAttribute(obj, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(n)) == AUT_OK &&
                AUTSetStringAttribute(obj, AUT_ATTR_NUMBER_TEXT, numberText) == AUT_OK &&
                AUTSetStringAttribute(obj, AUT_ATTR_LANGUAGE, "Takro") == AUT_OK &&
                AUTSetLongAttribute(obj, AUT_ATTR_FORMAT, 3) == AUT_OK &&
                AUTSetTimestampAttribute(obj, AUT_ATTR_CREATED, stamp) == AUT_OK &&
                AUTSetTimestampAttribute(obj, AUT_ATTR_MODIFIED, stamp) == AUT_OK;
      Check(ok, "block");
    }
  }
  for (int n = 0; n < kSources; ++n) {
    HAUTOBJ obj = AUTCreateWithName(AUT_TYPE_SOURCE, sources, ("Source" + std::to_string(n)).c_str(), 0);
    Check(obj && AUTSetStringAttribute(obj, AUT_ATTR_SOURCE_BODY, "FUNCTION_BLOCK FB1\nEND_FUNCTION_BLOCK\n") == AUT_OK,
          "source");
  }
  // Ends the update begun above before the project is closed; the benchmarks open the file again
  // by its path.
  Check(AUTEndUpdate(nullptr) == AUT_OK, "save");
  AUTCloseProject();
}

// Puts the project in front of the command, so {"show", "FB7"} runs as --project, the path, show,
// FB7. The output is collected in memory, and a failed command marks the benchmark with its error
// text.
void Ovrin(benchmark::State& state, std::vector<std::string> args) {
  args.insert(args.begin(), {"--project", ProjectPath()});
  std::ostringstream out, err;
  if (tk::ovrin::Run(args, out, err) != tk::ovrin::kOk) state.SkipWithError(err.str().c_str());
  benchmark::DoNotOptimize(out.str().size());
}

void BM_List(benchmark::State& state) {
  for (auto _ : state) Ovrin(state, {"--tsv", "list"});
  // Each round lists all 100,000 objects, so the rate reported is in objects per second.
  state.SetItemsProcessed(state.iterations() * (kFbs + kDbs + kFcs + kSources));
}
BENCHMARK(BM_List)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The list as a user meets it: the `ovrin` program beside this one started,
// its table written to a pipe's end that nobody keeps (/dev/null), waited for.
void BM_ListAsProcess(benchmark::State& state) {
  // The link leads to the running benchmark itself, so the program is found whatever the current
  // folder is.
  const std::string ovrin = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ovrin").string();
  const std::string project = ProjectPath();
  std::vector<std::string> args = {ovrin, "--project", project, "--tsv", "list"};
  std::vector<char*> argv;
  // argv points into the strings of args, which must therefore not change or go away while the
  // loop runs.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    // Only standard output is redirected; what the program writes to standard error still appears.
    posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, ovrin.c_str(), &io, nullptr, argv.data(), environ) != 0) {
      posix_spawn_file_actions_destroy(&io);
      state.SkipWithError("ovrin does not start");
      break;
    }
    posix_spawn_file_actions_destroy(&io);
    int status = 0;
    waitpid(pid, &status, 0);
    // Catches both an end by a signal and an exit code other than 0.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("ovrin list failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * (kFbs + kDbs + kFcs + kSources));
}
// The work is done in another process, whose processor time is not counted as this one's, so
// elapsed time is what decides.
BENCHMARK(BM_ListAsProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_Show(benchmark::State& state) {
  // A fixed seed gives the same sequence of names on every run, which keeps runs comparable.
  std::mt19937 rng(1);
  for (auto _ : state) Ovrin(state, {"show", "FB" + std::to_string(rng() % kFbs)});
}
BENCHMARK(BM_Show)->Unit(benchmark::kMillisecond);

// This one writes: each round sets a value from 0 to 999 on a random DB and so changes the file
// the other benchmarks use.
void BM_SetAttribute(benchmark::State& state) {
  std::mt19937 rng(2);
  for (auto _ : state)
    Ovrin(state, {"set", "DB" + std::to_string(rng() % kDbs), "100", "long", std::to_string(rng() % 1000)});
}
BENCHMARK(BM_SetAttribute)->Unit(benchmark::kMillisecond);

// A lookup by name through the store's interface, on an open project.
void BM_FindByName(benchmark::State& state) {
  // Opened once outside the loop, unlike in the benchmarks that go through Ovrin, so the lookup is
  // timed without opening and closing.
  Check(AUTOpenProject(ProjectPath().c_str(), 0) == AUT_OK, "open");
  HAUTOBJ project = AUTFindObject(AUT_TYPE_PROJECT, nullptr, nullptr);
  std::mt19937 rng(3);
  for (auto _ : state) {
    std::string name = "Source" + std::to_string(rng() % kSources);
    // Making and destroying the filter belongs to the measured time, since each name needs a
    // filter of its own.
    HAUTFILTER f = AUTCreateFilter();
    AUTAddFilterTextItem(f, 0, AUT_ATTR_NAME, 0, name.c_str(), 0, 1);
    HAUTOBJ found = AUTFindObject(AUT_TYPE_SOURCE, project, f);
    AUTDestroyFilter(f);
    if (!found) state.SkipWithError("not found");
  }
  AUTCloseProject();
}
BENCHMARK(BM_FindByName)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Tested after Initialize has taken out the options it knows and before the costly building of
  // the project, so a mistyped option ends the program at once.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MakeProject();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Comes last because every benchmark needs the project in this folder.
  std::filesystem::remove_all(Folder());
  return 0;
}
