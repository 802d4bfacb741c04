/*
 * Formats log entries, counts them by level and appends them to the setup log. Counters are shared
 * by all logs in the process and guarded by one mutex; they count only once a SetLogFile has sized
 * them. A runtime log needs StartLog first: it takes ceiling and path from installer properties
 * and ends in SetLogFile. After that an entry runs from Write through the virtual WriteV to
 * Append, where the virtual FileOf turns the logged path into a real one.
 */
#include "setup/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/file_io.h"
#include "platform/installer/session.h"
#include "setup/msi_text.h"

namespace tk::setup {

namespace fs = std::filesystem;
using detail::DecimalOf;
using detail::GetPropertyText;

namespace {

struct LevelCounters {
  std::mutex mutex;
  bool sized = false;
  std::array<unsigned, kLogLevels> counts{};
};

// Never destroyed, so a log that ends late in the process can still count.
LevelCounters& Counters() {
  static LevelCounters& counters = *new LevelCounters;
  return counters;
}

// Does nothing before the counters are sized or for a level outside 0 to 11. Counts stay within 16
// bits: 65535 plus one is 0 again.
void CountLevel(int level) {
  LevelCounters& c = Counters();
  std::lock_guard lock(c.mutex);
  if (c.sized && level >= 0 && level < kLogLevels) c.counts[level] = (c.counts[level] + 1) & 0xFFFF;
}

bool Written(int level, int ceiling) { return level <= 6 || level <= ceiling; }

// The file's form of an entry: Windows-1252 with CR LF.
std::string FileForm(const std::string& text) {
  std::string out;
  for (char c : Utf8ToCp1252(text)) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Adds one to the decimal value of a property; failures are left alone.
void RaiseByOne(MSIHANDLE install, const char* name) {
  UINT rc = 0;
  const std::string value = GetPropertyText(install, name, 1024, rc);
  MsiSetProperty(install, name, std::to_string(DecimalOf(value) + 1).c_str());
}

// "[" and "]" would make the installer expand the text.
std::string WithoutReferences(std::string text) {
  // "[INSTALLDIR]" becomes "{INSTALLDIR}". Only the installer's copy of an entry passes through
  // here; the file keeps its brackets.
  for (char& c : text) {
    if (c == '[') c = '{';
    if (c == ']') c = '}';
  }
  return text;
}

// Trailing backslashes of a Windows path removed.
std::string WithoutTrailingBackslashes(std::string path) {
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

std::string Trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  // Text of blanks alone ends here; substr with npos as its start would throw.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

std::optional<std::string> FormatText(const char* format, va_list args) {
  if (!format) return std::nullopt;
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures and uses up its argument list, so it works on a copy and leaves
  // `args` for the second. The length excludes the terminating zero, hence the extra byte in the
  // buffer.
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) return std::nullopt;
  std::vector<char> buf(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(buf.data(), buf.size(), format, args);
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::optional<int> LevelCount(int level) {
  LevelCounters& c = Counters();
  std::lock_guard lock(c.mutex);
  if (!c.sized || level < 0 || level >= kLogLevels) return std::nullopt;
  return static_cast<int>(c.counts[level]);
}

void ResetLevelCounters() {
  LevelCounters& c = Counters();
  std::lock_guard lock(c.mutex);
  c.sized = false;
  c.counts.fill(0);
}

CRuntimeLogFile& ProcessLog() {
  static CRuntimeLogFile& log = *new CRuntimeLogFile(LogVariant::kComp);
  return log;
}

int CLogFile::DeleteLog() {
  if (auto file = FileOf(path_)) {
    std::error_code ec;
    fs::remove(*file, ec);
  }
  return 0;
}

// Opens no file; each Append does that itself. Only the first call sizes the counters, so a second
// log in the process keeps the counts gathered so far.
int CLogFile::SetLogFile(const std::string& path, int level) {
  path_ = path;
  ceiling_ = level;
  LevelCounters& c = Counters();
  std::lock_guard lock(c.mutex);
  if (!c.sized) {
    c.sized = true;
    c.counts.fill(0);
  }
  return 0;
}

std::string CLogFile::GetLevelPrefix(int level) const {
  if (level == 0) return "      ** ERROR: ";
  if (level >= 1 && level <= 6) return "       * WARNING: ";
  if (level == 10) return "    ";
  if (level == 11) return "    TRACE: ";
  return {};
}

int CLogFile::Write(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int rc = WriteV(level, format, args);
  va_end(args);
  return rc;
}

// Goes past the ceiling, the level prefix and the counters, and adds no line end: the caller's
// format must bring its own.
int CLogFile::WriteRaw(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::optional<std::string> text = FormatText(format, args);
  va_end(args);
  if (text) Append(path_, *text);
  return 0;
}

int CLogFile::WriteV(int level, const char* format, va_list args) {
  // An entry above the ceiling leaves before CountLevel, so on this path it is not counted either.
  // The installation log's override counts first and checks the ceiling later.
  if (!Written(level, ceiling_)) return 0;
  std::optional<std::string> text = FormatText(format, args);
  if (!text) return 0;
  CountLevel(level);
  Append(path_, GetLevelPrefix(level) + *text + "\n");
  return 0;
}

std::optional<fs::path> CLogFile::FileOf(const std::string& path) const {
  if (path.empty()) return std::nullopt;
  return fs::path(path);
}

bool CLogFile::Append(const std::string& path, const std::string& text) const {
  std::optional<fs::path> file = FileOf(path);
  if (!file) return false;
  // The log is the user's only, and never a link to somewhere else.
  const int fd = ::open(file->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // Entries of other processes wait for each other here: none is lost.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  // The lock is held over the whole write, so entries of two processes do not mix; closing the
  // descriptor releases it.
  int err = 0;
  const bool ok = WriteAll(fd, FileForm(text), err);
  ::close(fd);
  return ok;
}

// A log that was never started leaves the shared counters alone. Otherwise the counts are moved
// before they are cleared, and the lock is taken only afterwards because MoveCountsToProperties
// locks the same mutex itself.
CRuntimeLogFile::~CRuntimeLogFile() {
  if (install_ == 0) return;
  if (variant_ == LogVariant::kComp) MoveCountsToProperties();
  LevelCounters& c = Counters();
  std::lock_guard lock(c.mutex);
  c.counts.fill(0);
}

void CRuntimeLogFile::MoveCountsToProperties() {
  unsigned errors = 0, warnings = 0, warnings1 = 0;
  {
    // The counts are copied in a scope of their own: the Write calls below reach CountLevel, which
    // takes this mutex, and would deadlock if it were still held.
    LevelCounters& c = Counters();
    std::lock_guard lock(c.mutex);
    errors = c.counts[0];
    // Level 6 is written as a warning but not added here. Two entries of level 1 and three of
    // level 4 give 5 warnings, of which `warnings1` is 2.
    for (int l = 1; l <= 5; ++l) warnings += c.counts[l];
    warnings1 = c.counts[1];
  }
  const std::pair<const char*, unsigned> raises[] = {
      {"KYB_ERRORCOUNT", errors}, {"KYB_WARNINGCOUNT", warnings}, {"KYB_WARNING1COUNT", warnings1}};
  for (const auto& [name, amount] : raises) {
    if (amount == 0) continue;
    UINT rc = 0;
    const std::string value = GetPropertyText(install_, name, 0, rc);
    if (rc != ERROR_SUCCESS) {
      Write(8, "Read Property '%s' failed %u", name, rc);
      continue;
    }
    const int raised = DecimalOf(value) + static_cast<int>(amount);
    MsiSetProperty(install_, name, std::to_string(raised).c_str());
    Write(10, "Increase Property '%s': to %d", name, raised);
  }
}

// The handle is stored first because FileOf finds the session through it.
UINT CRuntimeLogFile::StartLog(MSIHANDLE install) {
  install_ = install;
  int ceiling = kDefaultCeiling;
  const bool comp = variant_ == LogVariant::kComp;
  UINT rc = 0;
  const std::string max = GetPropertyText(install, "LOGGINGMAX", 1024, rc);
  if ((rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) && !max.empty()) ceiling = 11;
  const std::string level = GetPropertyText(install, "LOGGINGLEVEL", 10, rc);
  // LOGGINGLEVEL is read last and wins: with LOGGINGMAX set and LOGGINGLEVEL at 7 the ceiling is
  // 7, not 11.
  if (rc == ERROR_SUCCESS && !level.empty()) ceiling = DecimalOf(level);

  UINT result = 0;
  std::string path = GetPropertyText(install, "LOGFILENAME", comp ? 0 : 1024, result);
  if (result != ERROR_SUCCESS) path.clear();
  // A LOGFILENAME already set is used as it stands; the folder is worked out and created only
  // without one.
  if (path.empty()) {
    const std::string name = GetPropertyText(install, "LogFile", comp ? 260 : 1024, rc);
    const int version = DecimalOf(GetPropertyText(install, "VersionNT", 1024, rc));
    installer::Session* session = installer::SessionOf(install);
    std::string folder;
    if (version < 600) {
      folder = GetPropertyText(install, "WindowsFolder", 261, rc);
      if (folder.empty() || folder.back() != '\\') folder += '\\';
    } else {
      folder = WithoutTrailingBackslashes(GetPropertyText(install, "CommonAppDataFolder", 1024, rc));
      // Creates a single level, since create_directory makes no parents; the loop below therefore
      // calls it after each part it adds.
      auto make = [&](const std::string& dir) {
        if (!session) return;
        if (auto host = session->HostPath(dir)) {
          std::error_code ec;
          fs::create_directory(*host, ec);  // an existing one is fine, failures show later
        }
      };
      make(folder);
      for (const char* part : {"\\Korvath", "\\Automation", "\\Logfiles", "\\Setup"}) {
        folder += part;
        make(folder);
      }
      folder += '\\';
    }
    if (comp) {
      MsiSetProperty(install, "KORVATH_LOG", folder.c_str());
    } else if (Trimmed(GetPropertyText(install, "AUTINSTLOG", 1024, rc)).size() < 3) {
      MsiSetProperty(install, "AUTINSTLOG", folder.c_str());
      MsiSetProperty(install, "AUTINSTLOG_WOS", WithoutTrailingBackslashes(folder).c_str());
    }
    path = folder + name;
    // Stored so that the next log started on this installation takes the same file.
    result = MsiSetProperty(install, "LOGFILENAME", path.c_str());
  }
  SetLogFile(path, ceiling);
  return result;
}

std::optional<fs::path> CRuntimeLogFile::FileOf(const std::string& path) const {
  if (path.empty()) return std::nullopt;
  installer::Session* session = installer::SessionOf(install_);
  if (!session) return std::nullopt;  // unbound logs write nowhere
  return session->HostPath(path);
}

int CRuntimeLogFile::WriteV(int level, const char* format, va_list args) {
  // From here on only a started installation log: each entry is counted and sent to the installer
  // whatever the ceiling, which holds back the file alone. A format that fails is treated as an
  // error of level 0.
  if (variant_ == LogVariant::kComp || install_ == 0) return CLogFile::WriteV(level, format, args);
  std::optional<std::string> text = FormatText(format, args);
  const std::string installer_text = "KYB: " + (text ? *text : std::string());
  std::string file_text;
  if (text) {
    file_text = GetLevelPrefix(level) + *text + "\n";
  } else {
    file_text = "Error in Format String";
    level = 0;
  }
  CountLevel(level);
  if (level == 0) RaiseByOne(install_, "KYB_ERRORCOUNT");
  if (level >= 1 && level <= 5) RaiseByOne(install_, "KYB_WARNINGCOUNT");
  // A level 1 entry raises both warning properties, levels 2 to 5 only the general one, level 6
  // none.
  if (level == 1) RaiseByOne(install_, "KYB_WARNING1COUNT");
  if (Written(level, ceiling_)) Append(path_, file_text);

  MSIHANDLE record = MsiCreateRecord(1);
  // Field 0 is the record's template, in which "[1]" would be replaced by field 1; brackets in the
  // entry's text must be gone before it is set.
  MsiRecordSetString(record, 0, WithoutReferences(installer_text).c_str());
  MsiRecordSetString(record, 1, "Test");
  const int answer = MsiProcessMessage(install_, INSTALLMESSAGE_INFO, record);
  MsiCloseHandle(record);
  return answer;
}

}  // namespace tk::setup
