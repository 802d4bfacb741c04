#include "platform/base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

namespace tk {
namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

bool Fail(std::string* error, const std::string& what, const std::string& path, int err) {
  if (error) *error = what + " \"" + path + "\": " + ErrnoText(err);
  return false;
}

// Closes a descriptor on scope exit unless released.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the result of close().
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd);
  }

 private:
  int fd_;
};

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string TempNameFor(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  static const unsigned seed = std::random_device{}();
  const std::string folder = FolderOf(path);
  const auto slash = path.find_last_of('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return (folder == "/" ? "" : folder) + "/." + base + ".tmp" + std::to_string(::getpid()) + "-" +
         std::to_string(seed ^ counter.fetch_add(1));
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes, int& err) {
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    if (w == 0) {  // nothing taken: no room left, never loop on it
      err = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
  if (path.empty() || path.back() == '/') return Fail(error, "Cannot write", path, EINVAL);

  // Keep the permission bits of an existing target.
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = TempNameFor(path);
    // A new file is the user's only.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Fail(error, "Cannot create a temporary file for", path, errno);
  Fd file(fd);

  const auto abandon = [&](const std::string& what, int err) {
    if (file.get() >= 0) file.Close();
    ::unlink(temp.c_str());
    return Fail(error, what, path, err);
  };

  int err = 0;
  if (exists && ::fchmod(file.get(), st.st_mode & 07777) != 0) return abandon("Cannot write", errno);
  if (!WriteAll(file.get(), bytes, err)) return abandon("Cannot write", err);
  if (::fsync(file.get()) != 0) return abandon("Cannot flush", errno);
  if (file.Close() != 0) return abandon("Cannot write", errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return abandon("Cannot replace", errno);

  // The new name must reach the disk too. Some file systems cannot flush a
  // folder; that is not an error.
  Fd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0 && ::fsync(folder.get()) != 0 && errno != EINVAL && errno != ENOTSUP) {
    return Fail(error, "Cannot flush the folder of", path, errno);
  }
  return true;
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error) {
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    Fail(error, "Cannot open", path, errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(file.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
    Fail(error, "Cannot read", path, EISDIR);
    return std::nullopt;
  }
  std::string content;
  char buf[65536];
  for (;;) {
    const ssize_t r = ::read(file.get(), buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      Fail(error, "Cannot read", path, errno);
      return std::nullopt;
    }
    if (r == 0) break;
    content.append(buf, static_cast<std::size_t>(r));
  }
  return content;
}

bool MakePrivateFolders(const std::string& folder, std::string* error) {
  for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
    const std::string part = folder.substr(0, at);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      if (error) *error = "cannot make " + part + ": " + std::strerror(errno);
      return false;
    }
    if (at == std::string::npos) break;
  }
  struct stat st {};
  if (!folder.empty() && (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
    if (error) *error = folder + " is no folder";
    return false;
  }
  return true;
}

bool PreparePrivateFile(const std::string& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
  if (ok && (st.st_mode & 077) != 0) ok = ::fchmod(fd, st.st_mode & 0700) == 0;
  const int err = errno;
  ::close(fd);
  if (!ok && error) *error = "cannot write " + path + " for this user alone: " + std::strerror(err);
  return ok;
}

}  // namespace tk
