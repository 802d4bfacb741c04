// What the benchmarks that run the editor program share: running a program
// with its output in a log, and the project of the run with the largest
// reference chart (250 steps, 250 transitions) imported and made FB1 by the
// editor. The including benchmark defines TK_EDITOR_PROGRAM,
// TK_OVRIN_PROGRAM and TK_REFERENCE_CHART_DIR.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace largest_project {

// Runs a program with its output in `log`; its exit code.
inline int RunProgram(const std::string& program, std::vector<std::string> args, const std::string& log) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// `ovrin --project <project>` with `args`.
inline int Ovrin(const std::string& project, std::vector<std::string> args, const std::string& log) {
  args.insert(args.begin(), {"--project", project});
  return RunProgram(TK_OVRIN_PROGRAM, std::move(args), log);
}

// The editor and `modules` (servers and controls) registered, the project
// made in `dir` with the largest chart as FB1; what failed, empty when
// nothing did. Settings and sockets are the caller's (its environment).
inline std::string Make(const std::string& dir, const std::string& project, std::vector<std::string> modules) {
  const std::string log = dir + "/log.txt";
  if (RunProgram(TK_EDITOR_PROGRAM, {"-RegServer"}, log) != 0) return "tkeditor -RegServer failed";
  modules.insert(modules.begin(), "register");
  if (RunProgram(TK_OVRIN_PROGRAM, modules, log) != 0) return "the servers were not registered";
  if (Ovrin(project, {"create-project", "Plant"}, log) != 0 ||
      Ovrin(project, {"create", "source", "Largest"}, log) != 0)
    return "no project";
  std::ifstream stored(std::string(TK_REFERENCE_CHART_DIR) + "/largest.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
  const std::string head = "FUNCTION_BLOCK \"Largest\"";
  if (text.rfind(head, 0) != 0) return "the largest chart's source is not there";
  text.replace(0, head.size(), "FUNCTION_BLOCK FB1");
  const std::string source = dir + "/largest.awl";
  std::ofstream(source, std::ios::binary) << text;
  if (Ovrin(project, {"import", "Largest", source}, log) != 0) return "the source was not imported";
  if (Ovrin(project, {"editor", "make", "Largest", "--options", dir + "/make.txt"}, log) != 0)
    return "the editor did not make the block";
  return {};
}

}  // namespace largest_project
