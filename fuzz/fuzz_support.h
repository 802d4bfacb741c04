// Helpers shared by the fuzz targets: invariants that stop the run, a reader
// of the input in pieces, and a scratch folder for the stores some readers
// need (registry, project).
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tkfuzz {

// A broken invariant is a finding: say which and stop.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}
inline void Require(bool ok, const char* what) {
  if (!ok) Fail(what);
}

// The input taken apart front to back; reads past the end give zeros and
// empty texts.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}
  bool Empty() const { return left_ == 0; }
  std::size_t Left() const { return left_; }
  std::uint8_t Byte() {
    if (left_ == 0) return 0;
    --left_;
    return *p_++;
  }
  std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
  // The next `n` bytes (fewer at the end).
  std::string_view Bytes(std::size_t n) {
    if (n > left_) n = left_;
    std::string_view s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    left_ -= n;
    return s;
  }
  // Up to the next `separator` (dropped) or the end.
  std::string_view Until(char separator) {
    std::string_view rest(reinterpret_cast<const char*>(p_), left_);
    const std::size_t at = rest.find(separator);
    if (at == std::string_view::npos) return Bytes(left_);
    std::string_view part = Bytes(at);
    Byte();
    return part;
  }
  std::string_view Rest() { return Bytes(left_); }

 private:
  const std::uint8_t* p_;
  std::size_t left_;
};

// For LLVMFuzzerInitialize: libFuzzer makes inputs of at most `limit` bytes
// unless the command line says -max_len. Without it libFuzzer would take the
// longest seed as the bound, and a seed that tests a size limit would make
// most inputs too long to reach anything else.
inline void DefaultMaxLen(int* argc, char*** argv, std::size_t limit) {
  for (int i = 1; i < *argc; ++i)
    if (std::string_view((*argv)[i]).rfind("-max_len=", 0) == 0) return;
  // libFuzzer keeps using the arguments: they stay for the whole run.
  static std::string& flag = *new std::string;
  static std::vector<char*>& args = *new std::vector<char*>;
  flag = "-max_len=" + std::to_string(limit);
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + 1, flag.data());
  args.push_back(nullptr);
  ++*argc;
  *argv = args.data();
}

// For LLVMFuzzerInitialize of a target that changes its working directory:
// the paths on the command line (corpus folders and files, the artifact
// prefix, the dictionary) are made absolute first.
inline void AbsolutePaths(int* argc, char*** argv) {
  static std::vector<std::string>& texts = *new std::vector<std::string>;
  static std::vector<char*>& args = *new std::vector<char*>;
  texts.clear();
  for (int i = 0; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    std::error_code ec;
    if (i > 0 && !arg.empty() && arg[0] != '-') {
      arg = std::filesystem::absolute(arg, ec).string();
    } else {
      for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
        const std::string_view name(flag);
        if (arg.rfind(name, 0) != 0 || arg.size() == name.size() || arg[name.size()] == '/') continue;
        arg = std::string(name) + (std::filesystem::current_path(ec) / arg.substr(name.size())).string();
      }
    }
    texts.push_back(arg);
  }
  args.clear();
  for (std::string& text : texts) args.push_back(text.data());
  args.push_back(nullptr);
  *argv = args.data();
}

namespace detail {

inline std::filesystem::path ScratchBase() {
  std::error_code ec;
  // Memory-backed when there is such a folder: stores sync on every commit.
  if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path(ec);
}

// Folders "<prefix><pid>" whose process is gone (a run that crashed).
inline void RemoveOrphans(const std::filesystem::path& base, const std::string& prefix) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) std::filesystem::remove_all(entry.path(), ec);
  }
}

inline std::filesystem::path& ScratchPath() {
  static std::filesystem::path& path = *new std::filesystem::path;
  return path;
}

inline void RemoveScratch() {
  std::error_code ec;
  std::filesystem::remove_all(ScratchPath(), ec);
}

}  // namespace detail

// The process's scratch folder "tk_fuzz_<name>_<pid>", made on first use.
// The program removes it when it ends normally; folders of runs that died
// are removed by the next run of the same target.
inline const std::filesystem::path& ScratchDir(const std::string& name) {
  std::filesystem::path& path = detail::ScratchPath();
  if (path.empty()) {
    const std::filesystem::path base = detail::ScratchBase();
    const std::string prefix = "tk_fuzz_" + name + "_";
    detail::RemoveOrphans(base, prefix);
    path = base / (prefix + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) Fail("cannot make the scratch folder");
    std::atexit(detail::RemoveScratch);
  }
  return path;
}

}  // namespace tkfuzz
