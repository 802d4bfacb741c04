// The setup log of the custom actions: a text file with a level ceiling, and
// the log bound to a running installation that counts errors and warnings
// into installer properties.
//
// Levels: 0 error, 1 to 6 warning (always written), 7 to 9 information, 10
// detail, 11 trace (written when at most the ceiling). Each entry is appended
// in the file's own form: Windows-1252 text with CR LF line ends. Several
// processes may log into one file at once: an entry waits for the file's lock
// and no entry is lost.
//
// The two libraries log alike but count differently (LogVariant): setupcust's
// installation log raises the properties with every entry and sends every
// entry to the installer's log; setupcomp's adds its counts to the properties
// when it is destroyed.
#pragma once

#include <cstdarg>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/installer/msi.h"

namespace tk::setup {

enum class LogVariant { kComp, kCust };

constexpr int kLogLevels = 12;
constexpr int kDefaultCeiling = 9;

class CLogFile {
 public:
  explicit CLogFile(LogVariant variant = LogVariant::kComp) : variant_(variant) {}
  virtual ~CLogFile() = default;
  CLogFile(const CLogFile&) = delete;
  CLogFile& operator=(const CLogFile&) = delete;

  virtual int DeleteLog();
  virtual int SetLogFile(const std::string& path, int level);
  int Write(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  int WriteRaw(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual std::string GetLevelPrefix(int level) const;

  const std::string& Path() const { return path_; }
  int Ceiling() const { return ceiling_; }
  LogVariant Variant() const { return variant_; }

 protected:
  virtual int WriteV(int level, const char* format, va_list args);
  // The file behind the log path; nothing when there is none.
  virtual std::optional<std::filesystem::path> FileOf(const std::string& path) const;
  // Appends `text` (UTF-8, "\n" line ends) to the file; false when it does
  // not open.
  bool Append(const std::string& path, const std::string& text) const;

  LogVariant variant_;
  std::string path_;
  int ceiling_ = kDefaultCeiling;
};

class CRuntimeLogFile : public CLogFile {
 public:
  explicit CRuntimeLogFile(LogVariant variant = LogVariant::kComp) : CLogFile(variant) {}
  ~CRuntimeLogFile() override;

  // Binds the log to the installation: ceiling and path from its properties.
  // The result of the last read or write of LOGFILENAME.
  UINT StartLog(MSIHANDLE install);
  MSIHANDLE Handle() const { return install_; }

 protected:
  int WriteV(int level, const char* format, va_list args) override;
  std::optional<std::filesystem::path> FileOf(const std::string& path) const override;

 private:
  void MoveCountsToProperties();

  MSIHANDLE install_ = 0;
};

// The level counters shared by every log of the library: nothing until the
// first SetLogFile sized them.
std::optional<int> LevelCount(int level);
void ResetLevelCounters();  // back to "not sized" (tests)

// setupcomp's process-wide log: never started, so its entries reach no file,
// but they are counted.
CRuntimeLogFile& ProcessLog();

// printf-style formatting into a string; nothing when the format fails.
std::optional<std::string> FormatText(const char* format, va_list args);

}  // namespace tk::setup
