// Starting a program of the installation and waiting for its end. The program
// is named by its absolute place on this machine and started directly (no
// search of PATH, no shell, no elevation); its standard output and error reach
// the setup log at level 11 in chunks of up to 100 bytes, read while it runs so
// that a program with much output never blocks. The wait has a limit: a program
// still running then is stopped.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tk::setup {

class CLogFile;

// Results besides the program's exit code.
constexpr int kLaunchTimedOut = 1460;  // the limit passed; the program was stopped
constexpr int kLaunchAborted = 1067;   // the program ended by a signal

struct LaunchRequest {
  std::filesystem::path program;  // absolute
  std::vector<std::string> arguments;
  std::filesystem::path working_folder;  // empty: the installer's current folder
  // The program's PATH, its only environment entry; nothing: the installer's
  // environment.
  std::optional<std::vector<std::filesystem::path>> search_path;
  std::chrono::milliseconds limit{std::chrono::minutes(10)};
};

// The program's exit code; the system's code when it cannot be started (2: no
// such file, 5: not allowed, 87: a relative program path); kLaunchTimedOut or
// kLaunchAborted.
int LaunchProcess(const LaunchRequest& request, CLogFile& log);

}  // namespace tk::setup
