#include "setup/launch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/types.h"
#include "setup/log_file.h"

namespace tk::setup {

namespace fs = std::filesystem;
namespace chr = std::chrono;

namespace {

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
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    read_ = fds[0];
    write_ = fds[1];
    return true;
  }
  void CloseWrite() {
    if (write_ >= 0) close(write_);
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
    return n < 0 && errno == EAGAIN;
  }
  return true;
}

}  // namespace

int LaunchProcess(const LaunchRequest& request, CLogFile& log) {
  if (!request.program.is_absolute()) return ERROR_INVALID_PARAMETER;
  SpawnParts parts;
  if (!parts.OpenPipe()) return SystemCodeOf(errno);
  posix_spawn_file_actions_addopen(parts.Actions(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(parts.Actions(), parts.Write(), 1);
  posix_spawn_file_actions_adddup2(parts.Actions(), parts.Write(), 2);
  if (!request.working_folder.empty())
    posix_spawn_file_actions_addchdir_np(parts.Actions(), request.working_folder.c_str());

  std::vector<std::string> args{request.program.string()};
  args.insert(args.end(), request.arguments.begin(), request.arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::string path_entry;
  std::vector<char*> envp;
  if (request.search_path) {
    path_entry = "PATH=";
    for (const fs::path& p : *request.search_path) {
      if (path_entry.size() > 5) path_entry += ':';
      path_entry += p.string();
    }
    log.Write(11, "CreateProcess, Environment end: %s", path_entry.c_str());
    envp = {path_entry.data(), nullptr};
  }

  pid_t pid = 0;
  const int rc = posix_spawn(&pid, request.program.c_str(), parts.Actions(), nullptr, argv.data(),
                             request.search_path ? envp.data() : environ);
  if (rc != 0) return SystemCodeOf(rc);
  parts.CloseWrite();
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
      if (output_open) Drain(parts.Read(), log);
      log.Write(1, "%s did not end within %lld ms and was stopped", request.program.c_str(),
                static_cast<long long>(request.limit.count()));
      return kLaunchTimedOut;
    }
    // Short polls: the program's end is noticed even when something else
    // keeps its output open.
    pollfd p{parts.Read(), POLLIN, 0};
    const int wait_ms = static_cast<int>(std::min<long long>(left, 50));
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
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return kLaunchAborted;
}

}  // namespace tk::setup
