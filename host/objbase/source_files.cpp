// The files of block sources beside a project: see source_files.h.
#include "host/objbase/source_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/base/file_io.h"

namespace tk::objbase {

namespace {

constexpr std::string_view kSourceSuffix = ".awl";
constexpr std::size_t kUniqueChars = 6;  // mkstemps' XXXXXX

// The folder of the source files, made the user's only: 0 or why not. A
// folder of the user's that others may enter (made so by an earlier version)
// is closed.
int MakeSourceFolder(const std::filesystem::path& folder) {
  // EEXIST is no failure, since later stores find the folder already there; but a plain file of
  // that name gives EEXIST too, so the stat below must still tell the two apart.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  // Masking with 0700 drops the group and other bits and adds none for the owner: 0755 becomes
  // 0700, 0550 becomes 0500.
  if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0 && ::chmod(folder.c_str(), st.st_mode & 0700) != 0)
    return errno;
  return 0;
}

}  // namespace

std::filesystem::path SourceFolder(const std::string& projectFile) {
  // Made absolute and normalised because IsSourceFileOf compares folders as path text: "/w/x/../p"
  // gives "/w/p.sources".
  return std::filesystem::absolute(projectFile).lexically_normal().string() + ".sources";
}

bool IsSourceFileName(int id, std::string_view name) {
  const std::string head = std::to_string(id);
  // The length picks the form first: for id 12, "12.awl" has 6 characters and "12.XXXXXX.awl" has
  // 13. This also keeps the substr below within the name.
  if (name.size() == head.size() + kSourceSuffix.size()) return name == head + std::string(kSourceSuffix);
  if (name.size() != head.size() + 1 + kUniqueChars + kSourceSuffix.size() || !name.starts_with(head + ".") ||
      !name.ends_with(kSourceSuffix))
    return false;
  const std::string_view unique = name.substr(head.size() + 1, kUniqueChars);
  return std::all_of(unique.begin(), unique.end(),
                     [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)); });
}

bool IsSourceFileOf(const std::filesystem::path& folder, int id, const std::string& file) {
  const std::filesystem::path path(file);
  return path.parent_path() == folder && IsSourceFileName(id, path.filename().string());
}

void RemoveSourceFiles(const std::filesystem::path& folder, int id, const std::string& keep) {
  // Only the file name of `keep` counts. An empty `keep` matches no entry, so every file of the
  // source goes.
  const std::string kept = std::filesystem::path(keep).filename().string();
  std::error_code ec;
  // With `ec`, a folder that cannot be opened yields an empty loop instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (IsSourceFileName(id, name) && name != kept) ::unlink(entry.path().c_str());
  }
}

NewSourceFile::~NewSourceFile() {
  if (made_ && !kept_) ::unlink(path_.c_str());
}

bool NewSourceFile::Failed(const std::string& what, int err) {
  if (made_) ::unlink(path_.c_str());
  // Cleared so that the destructor does not unlink the same path a second time.
  made_ = false;
  problem_ = what + ": " + std::strerror(err);
  return false;
}

bool NewSourceFile::Write(const std::filesystem::path& folder, int id, const std::string& body) {
  if (int err = MakeSourceFolder(folder))
    return Failed("cannot make the source folder " + folder.string(), err);
  // mkstemps replaces the X characters in place, so path_ then holds the real name.
  path_ = (folder / (std::to_string(id) + "." + std::string(kUniqueChars, 'X') + std::string(kSourceSuffix)))
              .string();
  const std::string what = "cannot write the source file ";
  // Mode 0600, and never a file that exists.
  int fd = ::mkstemps(path_.data(), static_cast<int>(kSourceSuffix.size()));
  if (fd < 0) return Failed(what + path_, errno);
  made_ = true;
  int err = 0;
  bool ok = tk::WriteAll(fd, body, err) && ::fsync(fd) == 0;
  if (!ok && err == 0) err = errno;
  // A close error counts only when nothing failed before it, so the first cause is the one
  // reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) return Failed(what + path_, err);
  // The file's name reaches the disk before the project names it.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ok = dir >= 0 && ::fsync(dir) == 0;
  // errno is taken before the close below, which may overwrite it.
  err = ok ? 0 : errno;
  if (dir >= 0) ::close(dir);
  if (!ok) return Failed(what + path_, err);
  return true;
}

}  // namespace tk::objbase
