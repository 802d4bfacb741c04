/*
 * Starts a program for the installer and reports the outcome as one number: its exit code, or a
 * code for a failed start, a passed time limit or an abnormal end. LaunchProcess hands the request
 * to LaunchDirect, which prepares arguments, environment and working folder. A request that does
 * not wait goes on to StartDetached; otherwise the program is spawned with its output on a pipe,
 * which is logged until it ends or its time is up. FormatSystemMessage gives the text for such a
 * code.
 */
#include "setup/launch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/base/types.h"
#include "setup/log_file.h"

namespace tk::setup {

namespace fs = std::filesystem;
namespace chr = std::chrono;

namespace {

// Callers and kSystemTexts work with Windows error numbers, so errno values are mapped to them.
// Those not listed become ERROR_INVALID_FUNCTION.
int SystemCodeOf(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOEXEC:
      return ERROR_BAD_FORMAT;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_INVALID_FUNCTION;
  }
}

// Owns the two ends of the output pipe and the spawn's attributes.
class SpawnParts {
 public:
  SpawnParts() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnParts() {
    posix_spawn_file_actions_destroy(&actions_);
    CloseWrite();
    if (read_ >= 0) close(read_);
  }
  SpawnParts(const SpawnParts&) = delete;
  SpawnParts& operator=(const SpawnParts&) = delete;

  bool OpenPipe() {
    int fds[2];
    // O_CLOEXEC keeps both ends out of the started program; the copies that dup2 makes on 1 and 2
    // do not carry the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    read_ = fds[0];
    write_ = fds[1];
    return true;
  }
  void CloseWrite() {
    if (write_ >= 0) close(write_);
    // With -1 a second call, such as the destructor's, cannot close a descriptor number that has
    // been reused meanwhile.
    write_ = -1;
  }
  posix_spawn_file_actions_t* Actions() { return &actions_; }
  int Read() const { return read_; }
  int Write() const { return write_; }

 private:
  posix_spawn_file_actions_t actions_;
  int read_ = -1, write_ = -1;
};

// Logs what the program wrote, in chunks of up to 100 bytes.
void LogOutput(const char* data, std::size_t size, CLogFile& log) {
  for (std::size_t at = 0; at < size; at += 100) {
    const std::string chunk(data + at, std::min<std::size_t>(100, size - at));
    log.Write(11, "CreateProcess, StdOut: %s", chunk.c_str());
  }
}

// Reads what is there, at most 256 KiB so that the caller keeps watching
// the time; false at the end of the output.
bool Drain(int fd, CLogFile& log) {
  char buffer[4096];
  for (int reads = 0; reads < 64;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      LogOutput(buffer, static_cast<std::size_t>(n), log);
      ++reads;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN means that the pipe is empty but still open, which needs a non-blocking descriptor.
    // The end of the output and other errors give false.
    return n < 0 && errno == EAGAIN;
  }
  return true;
}

// The installer's environment without what lets a program open a window.
std::vector<char*> EnvironmentWithoutDisplay() {
  // The pointers lead into the live environment, not to copies, so it must not change before the
  // program is started.
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=")) continue;
    env.push_back(*e);
  }
  env.push_back(nullptr);
  return env;
}

// Starts the program on its own: a grandchild that init adopts, its output
// gone, so nothing of it waits for the installer and no zombie is left. An
// exec that fails comes back through a pipe closed by a successful one.
int StartDetached(const char* program, char* const* argv, char* const* envp, const char* folder) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return SystemCodeOf(errno);
  // After a fork, a lock held by another thread stays locked in the child, so an allocation there
  // could hang.
  const auto fail = [&](int err) {  // in the child: async-signal-safe calls only
    ssize_t written = write(fds[1], &err, sizeof err);
    (void)written;
    _exit(127);
  };
  const pid_t child = fork();
  if (child == 0) {
    const pid_t grandchild = fork();
    if (grandchild < 0) fail(errno);
    if (grandchild > 0) _exit(0);
    // In a session of its own the program does not get signals the terminal sends to the
    // installer.
    setsid();
    const int null = open("/dev/null", O_RDWR);
    if (null < 0) fail(errno);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (folder && chdir(folder) != 0) fail(errno);
    execve(program, argv, envp);
    fail(errno);
  }
  // Must come before the read below, which would not see the end of the pipe while this process
  // holds a write end.
  close(fds[1]);
  if (child < 0) {
    const int err = errno;
    close(fds[0]);
    return SystemCodeOf(err);
  }
  int status = 0;
  // Reaps the middle process, which ends right after its own fork, so this does not wait for the
  // program.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n = 0;
  while ((n = read(fds[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  close(fds[0]);
  // A successful exec closes the pipe without data, so n is 0 and the program counts as running. A
  // whole int is the errno of the step that failed.
  return n == static_cast<ssize_t>(sizeof err) ? SystemCodeOf(err) : kLaunchStillActive;
}

// The result, and whether the program was started at all.
struct Outcome {
  // The result alone is ambiguous: 5 can be ERROR_ACCESS_DENIED from a failed start or the exit
  // code of a program that ran.
  bool started;
  int result;
};

Outcome NotStarted(int code) { return {false, code}; }

Outcome LaunchDirect(const LaunchRequest& request, CLogFile& log) {
  // The program is not looked up in PATH, and a relative path would depend on the working folder
  // set for it.
  if (!request.program.is_absolute()) return NotStarted(ERROR_INVALID_PARAMETER);
  SpawnParts parts;
  if (!parts.OpenPipe()) return NotStarted(SystemCodeOf(errno));
  // A program that asks for input gets the end of file at once instead of waiting.
  posix_spawn_file_actions_addopen(parts.Actions(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(parts.Actions(), parts.Write(), 1);
  posix_spawn_file_actions_adddup2(parts.Actions(), parts.Write(), 2);
  if (!request.working_folder.empty())
    posix_spawn_file_actions_addchdir_np(parts.Actions(), request.working_folder.c_str());

  std::vector<std::string> args{request.program.string()};
  args.insert(args.end(), request.arguments.begin(), request.arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of `args`, which must be complete before this loop and live until
  // the start.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Declared outside the branch because envp keeps pointers into them until the program is
  // started.
  std::string folder_entry, path_entry;
  std::vector<char*> envp;
  // With a search path the environment consists of PWD and PATH alone; nothing is inherited, and
  // `hidden` changes nothing more.
  if (request.search_path) {
    // The folder the program starts in, as its first entry, so that a
    // program reading PWD finds the right one.
    std::error_code ec;
    const fs::path folder =
        request.working_folder.empty() ? fs::current_path(ec) : fs::absolute(request.working_folder, ec);
    if (ec || folder.empty()) {
      log.Write(1, "Actual Directory not on a local drive: %s", request.working_folder.c_str());
    } else {
      folder_entry = "PWD=" + folder.string();
      envp.push_back(folder_entry.data());
      log.Write(11, "CreateProcess, Environment begin: %s", folder_entry.c_str());
    }
    path_entry = "PATH=";
    for (const fs::path& p : *request.search_path) {
      // "PATH=" has five characters, so a colon is added only after a folder: /a and /b give
      // PATH=/a:/b.
      if (path_entry.size() > 5) path_entry += ':';
      path_entry += p.string();
    }
    log.Write(11, "CreateProcess, Environment end: %s", path_entry.c_str());
    envp.push_back(path_entry.data());
    envp.push_back(nullptr);
  } else if (request.hidden) {
    envp = EnvironmentWithoutDisplay();
  }
  // envp is empty only when neither option was chosen; the program then inherits the installer's
  // environment.
  char* const* const env = envp.empty() ? environ : envp.data();

  if (!request.wait) {
    const int result =
        StartDetached(request.program.c_str(), argv.data(), env,
                      request.working_folder.empty() ? nullptr : request.working_folder.c_str());
    return {result == kLaunchStillActive, result};
  }

  pid_t pid = 0;
  const int rc = posix_spawn(&pid, request.program.c_str(), parts.Actions(), nullptr, argv.data(), env);
  if (rc != 0) return NotStarted(SystemCodeOf(rc));
  // Without this the parent's own write end would keep the pipe open, and Drain would not reach
  // the end of the output.
  parts.CloseWrite();
  // Drain reads until nothing is left; on a blocking descriptor that last read would wait and the
  // limit would go unchecked.
  fcntl(parts.Read(), F_SETFL, O_NONBLOCK);

  log.Write(11, "Write StdOut and StdErr from RegisterProcess");
  const auto deadline = chr::steady_clock::now() + request.limit;
  bool output_open = true;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    const auto left = chr::duration_cast<chr::milliseconds>(deadline - chr::steady_clock::now()).count();
    if (left <= 0) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      // One round only, since processes the program started may still hold the pipe and keep
      // writing.
      if (output_open) Drain(parts.Read(), log);
      log.Write(1, "%s did not end within %lld ms and was stopped", request.program.c_str(),
                static_cast<long long>(request.limit.count()));
      return {true, kLaunchTimedOut};
    }
    // Short polls: the program's end is noticed even when something else
    // keeps its output open.
    pollfd p{parts.Read(), POLLIN, 0};
    const int wait_ms = static_cast<int>(std::min<long long>(left, 50));
    // Once the output is closed, the poll without descriptors serves as a sleep; without it the
    // loop would spin until the program ends.
    if (output_open && poll(&p, 1, wait_ms) > 0)
      output_open = Drain(parts.Read(), log);
    else if (!output_open)
      poll(nullptr, 0, wait_ms);
  }
  while (output_open && Drain(parts.Read(), log)) {
    // What is left in the pipe after the end; a program the child left
    // running may keep writing, so this too is bounded by the limit.
    pollfd p{parts.Read(), POLLIN, 0};
    if (chr::steady_clock::now() >= deadline || poll(&p, 1, 0) <= 0) break;
  }
  // A program ended by a signal has no exit code and is reported as kLaunchAborted.
  return {true, WIFEXITED(status) ? WEXITSTATUS(status) : kLaunchAborted};
}

struct SystemText {
  int code;
  const char* english;
  const char* german;
};

constexpr SystemText kSystemTexts[] = {
    {ERROR_INVALID_FUNCTION, "Incorrect function.", "Unzul\u00e4ssige Funktion."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.",
     "Das System kann die angegebene Datei nicht finden."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.",
     "Das System kann den angegebenen Pfad nicht finden."},
    {ERROR_ACCESS_DENIED, "Access is denied.", "Zugriff verweigert"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command.",
     "Es sind nicht gen\u00fcgend Speicherressourcen f\u00fcr die Verarbeitung dieses Befehls "
     "verf\u00fcgbar."},
    {ERROR_BAD_FORMAT, "An attempt was made to load a program with an incorrect format.",
     "Es wurde versucht, ein Programm mit einem falschen Format zu laden."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.", "Falscher Parameter."},
    {kLaunchAborted, "The process terminated unexpectedly.", "Der Prozess wurde unerwartet beendet."},
    {kLaunchTimedOut, "This operation returned because the timeout period expired.",
     "Dieser Vorgang wurde wegen Zeit\u00fcberschreitung zur\u00fcckgegeben."},
};

// German when the language (or, for 0, the locale) is German.
bool GermanTexts(int language) {
  constexpr int kPrimaryGerman = 0x07;
  // The low ten bits hold the primary language: 0x0407 and 0x0C07 both give 0x07, while 0x0409
  // gives 0x09 and so English.
  if (language != 0) return (language & 0x3FF) == kPrimaryGerman;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first variable that is set and not empty decides: with LC_ALL=en_US and LANG=de_DE the
    // texts are English.
    if (value && *value) return std::strncmp(value, "de", 2) == 0;
  }
  return false;
}

}  // namespace

int LaunchProcess(const LaunchRequest& request, CLogFile& log) {
  if (!request.elevated) return LaunchDirect(request, log).result;
  std::string parameters;
  // Joined for the log only; the program gets its arguments separately, so a space inside one does
  // not split it.
  for (const std::string& a : request.arguments) parameters += (parameters.empty() ? "" : " ") + a;
  log.Write(8, "Start LaunchAppGetExitCodeS");
  log.Write(8, "Start %s with param %s, working dir %s", request.program.c_str(), parameters.c_str(),
            request.working_folder.c_str());
  log.Write(8, "No elevation is asked: %s runs with the installer's rights", request.program.c_str());
  const auto [started, result] = LaunchDirect(request, log);
  if (!started) {
    log.Write(1, "Start of %s failed, GetLastError return %d, description %s", request.program.c_str(),
              result, FormatSystemMessage(result, 0).c_str());
    if (result == ERROR_ACCESS_DENIED)
      log.Write(1, "%s needs rights the installation does not have; it was not started",
                request.program.c_str());
  }
  if (request.wait) log.Write(8, "End LaunchAppGetExitCodeS");
  // The reason for a failed start is only in the log here; the caller gets the same code for each
  // of them.
  return started ? result : kLaunchElevatedFailed;
}

std::string FormatSystemMessage(int code, int language) {
  for (const SystemText& t : kSystemTexts)
    if (t.code == code) return GermanTexts(language) ? t.german : t.english;
  // A code without a text comes back as its decimal number, so a message is not left empty.
  return std::to_string(code);
}

}  // namespace tk::setup
