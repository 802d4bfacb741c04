// Starting a program of the installation. The program is named by its
// absolute place on this machine and started directly (no search of PATH, no
// shell) with the installer's own rights: nothing is ever raised, also when a
// caller asks for a start with raised rights (such a start that fails is
// reported with the system's text of the error). Waited for, its standard
// output and error reach the setup log at level 11 in chunks of up to 100
// bytes, read while it runs so that a program with much output never blocks,
// and the wait has a limit: a program still running then is stopped. Not
// waited for, it runs on its own with no output and no link to the installer.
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
constexpr int kLaunchStillActive = 259;  // started and not waited for
// A start with raised rights asked that failed.
constexpr int kLaunchElevatedFailed = 1;

struct LaunchRequest {
  std::filesystem::path program;  // absolute
  std::vector<std::string> arguments;
  std::filesystem::path working_folder;  // empty: the installer's current folder
  // The program's environment is then two entries: PWD, the folder it starts
  // in, and PATH, these folders; nothing: the installer's environment.
  std::optional<std::vector<std::filesystem::path>> search_path;
  std::chrono::milliseconds limit{std::chrono::minutes(10)};
  bool wait = true;
  // No window: the program gets no display to open one on.
  bool hidden = false;
  // The caller would start the program with raised rights; it runs with the
  // installer's, and the start is logged as such.
  bool elevated = false;
};

// Waited for: the program's exit code; the system's code when it cannot be
// started (2: no such file, 5: not allowed, 87: a relative program path);
// kLaunchTimedOut or kLaunchAborted. Not waited for: kLaunchStillActive once
// it runs, or the system's code when it cannot be started. An elevated
// request that cannot be started answers kLaunchElevatedFailed.
int LaunchProcess(const LaunchRequest& request, CLogFile& log);

// The system's text of an error code in a language (a language identifier;
// 0: the language of the installer's locale), one line; the code in decimal
// when there is none.
std::string FormatSystemMessage(int code, int language);

}  // namespace tk::setup
