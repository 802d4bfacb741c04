/*
 * Moves data between the package, the file system, ini files and the registry for the custom
 * actions. Package rows are read whole into memory and then written to the place HostPath gives
 * for an installation path; ini lookups parse the complete file again on each call. Handles opened
 * from the installer are held by a small owner class, so early returns release them. Failures come
 * back as small negative codes, empty texts or false, and some are logged as well. No state is
 * kept here between calls apart from the process-wide log.
 */
#include "setup/package_data.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

#include "platform/base/codepage.h"
#include "platform/base/file_io.h"
#include "platform/installer/files.h"
#include "platform/installer/session.h"
#include "setup/log_file.h"
#include "setup/msi_text.h"

namespace tk::setup {

namespace fs = std::filesystem;
using detail::GetRecordText;

namespace {

// Closes installer handles when it goes.
class MsiHandle {
 public:
  explicit MsiHandle(MSIHANDLE h = 0) : h_(h) {}
  ~MsiHandle() { MsiCloseHandle(h_); }
  // A copy would close the same handle a second time.
  MsiHandle(const MsiHandle&) = delete;
  MsiHandle& operator=(const MsiHandle&) = delete;
  // For calls that fill in a handle. Use it only on an empty object: a handle already held would
  // be overwritten without being closed.
  MSIHANDLE* Out() { return &h_; }
  MSIHANDLE Get() const { return h_; }

 private:
  MSIHANDLE h_;
};

const char* MsiErrorName(UINT rc) {
  switch (rc) {
    case ERROR_MORE_DATA:
      return "ERROR_MORE_DATA";
    case ERROR_INVALID_PARAMETER:
      return "ERROR_INVALID_PARAMETER";
    case ERROR_INVALID_HANDLE:
      return "ERROR_INVALID_HANDLE";
    default:
      return "UNKNOWN_ERROR";
  }
}

// The stream of field 2 of a record: -3 when its size cannot be read, -2
// when the data cannot.
int ReadStream(MSIHANDLE record, std::string& bytes) {
  DWORD size = 0;
  // Without a buffer the call only reports the size; the second call fetches the data. `got` is a
  // separate variable so that a short read shows up as a difference from `size`.
  if (MsiRecordReadStream(record, 2, nullptr, &size) != ERROR_SUCCESS) return -3;
  bytes.assign(size, '\0');
  DWORD got = size;
  if (MsiRecordReadStream(record, 2, bytes.data(), &got) != ERROR_SUCCESS || got != size) return -2;
  return 0;
}

// A new file with `bytes`; false when it cannot be made.
bool WriteNewFile(const std::optional<fs::path>& file, const std::string& bytes) {
  // Accepts the result of HostPath as it comes, so a path without a place on this machine is
  // reported like a file that cannot be made.
  if (!file) return false;
  std::ofstream out(*file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings out write errors that buffering would hide until the stream is destroyed,
  // when the result has already been returned.
  return static_cast<bool>(out.flush());
}

// A table name as the package's SQL quotes it; nothing for a name that
// cannot be one.
std::optional<std::string> QuotedTableName(const std::string& name) {
  // A query parameter cannot stand for a table name, so the name has to go into the SQL text. Only
  // letters, digits, '_' and '.' pass; a backquote is refused because it would end the quoting.
  if (name.empty() || name.size() > 64) return std::nullopt;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return std::nullopt;
  return "`" + name + "`";
}

std::string TrimmedIni(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

struct IniEntry {
  std::string section, key, value;
};

// The entries of an ini file in file order (lines outside a section are
// ignored, as are comments).
std::vector<IniEntry> ReadIni(const fs::path& ini, std::vector<std::string>* sections = nullptr) {
  std::vector<IniEntry> entries;
  std::optional<std::string> bytes = ReadWholeFile(ini.string());
  // A file that cannot be read looks like an empty one to the callers.
  if (!bytes) return entries;
  // Converted before parsing, so sections, keys and values are all UTF-8 from here on.
  std::string text = Cp1252ToUtf8(*bytes);
  std::string section;
  bool in_section = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = TrimmedIni(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      // For "[AB]" the bracket is at 3, which gives a length of 2. A header without a closing
      // bracket takes the rest of the line as its name.
      section = TrimmedIni(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      in_section = true;
      // Recorded even if the section has no entries, and again for each repeated header.
      if (sections) sections->push_back(section);
      continue;
    }
    if (!in_section) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = TrimmedIni(line.substr(eq + 1));
    // Takes off one matching pair of quotes after trimming, so blanks inside the quotes survive.
    // The size check keeps a value that is a single quote character from being treated as a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    entries.push_back({section, TrimmedIni(line.substr(0, eq)), value});
  }
  return entries;
}

bool SameName(const std::string& a, const std::string& b) { return AnsiCompareNoCase(a, b) == 0; }

// Leaves files without the mark untouched. The outcome is not passed on, since the tree deletion
// checks at its end whether the folder is gone.
void ClearReadOnlyQuietly(const fs::path& file) {
  if (installer::FileReadOnly(file)) installer::ClearReadOnly(file);
}

}  // namespace

std::optional<fs::path> HostPath(MSIHANDLE install, const std::string& path) {
  installer::Session* session = installer::SessionOf(install);
  return session ? session->HostPath(path) : std::nullopt;
}

// Compares whole parts between separators of either kind: "a\..\b" is refused, while "a\..b"
// passes because its second part is only a name starting with dots.
bool StaysInFolder(const std::string& name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos) return false;
  std::size_t pos = 0;
  // With `<=` the empty part after a trailing separator is visited too; `pos` then becomes size +
  // 1, which ends the loop.
  while (pos <= name.size()) {
    std::size_t end = name.find_first_of("\\/", pos);
    if (end == std::string::npos) end = name.size();
    if (name.compare(pos, end - pos, "..") == 0) return false;
    pos = end + 1;
  }
  return true;
}

int ReadProperty(MSIHANDLE install, const std::string& name, std::string& out) {
  out.clear();
  UINT rc = 0;
  std::string value = detail::GetPropertyText(install, name, 2048, rc);
  // A value that does not fit into 2048 characters with its terminator fails here as well, and
  // `out` stays empty instead of holding the cut text.
  if (rc != ERROR_SUCCESS) {
    ProcessLog().Write(0, "%s - Cannot read property: %s", MsiErrorName(rc), name.c_str());
    return -1;
  }
  out = value;
  if (out.empty())
    ProcessLog().Write(10, "Read: '%s': ..is empty!", name.c_str());
  else
    ProcessLog().Write(10, "Read: '%s': %s", name.c_str(), out.c_str());
  return 0;
}

std::string GetSupportDir(MSIHANDLE install) {
  std::string dir;
  ReadProperty(install, "SUPPORTDIR", dir);
  // A backslash is added in every case and the loop below turns a pair into one, so "C:\Tmp" and
  // "C:\Tmp\" both give "C:\Tmp\". An unreadable property leaves just "\".
  dir += '\\';
  std::string out;
  for (std::size_t i = 0; i < dir.size(); ++i) {
    out += dir[i];
    if (dir[i] == '\\' && i + 1 < dir.size() && dir[i + 1] == '\\') ++i;
  }
  return out;
}

std::string GetControlFilePath(MSIHANDLE install) {
  std::string name;
  ReadProperty(install, "INIFILE", name);
  // The folder already ends in a backslash. With INIFILE empty or unreadable the result is the
  // folder alone.
  return GetSupportDir(install) + name;
}

int StreamOutBinaryRow(MSIHANDLE install, const std::string& row, const std::string& target) {
  MsiHandle db(MsiGetActiveDatabase(install));
  MsiHandle view;
  // The row name is a parameter of the query, never part of its text.
  if (MsiDatabaseOpenView(db.Get(), "SELECT * FROM `Binary` WHERE `Name` = ?", view.Out()) != ERROR_SUCCESS)
    return -6;
  MsiHandle params(MsiCreateRecord(1));
  MsiRecordSetString(params.Get(), 1, row.c_str());
  if (MsiViewExecute(view.Get(), params.Get()) != ERROR_SUCCESS) return -5;
  MsiHandle record;
  if (MsiViewFetch(view.Get(), record.Out()) != ERROR_SUCCESS) {
    MsiViewClose(view.Get());
    return -4;
  }
  std::string bytes;
  // The data is complete before the target is opened, so an unreadable stream does not truncate a
  // file that already exists there.
  if (int rc = ReadStream(record.Get(), bytes); rc != 0) return rc;
  const int result = WriteNewFile(HostPath(install, target), bytes) ? 0 : -1;
  MsiViewClose(view.Get());
  return result;
}

int StreamOutTableRows(MSIHANDLE install, const std::string& table, const std::string& folder) {
  std::optional<std::string> quoted = QuotedTableName(table);
  // A refused name gets the same code as a query that cannot be opened.
  if (!quoted) return -6;
  MsiHandle db(MsiGetActiveDatabase(install));
  MsiHandle view;
  if (MsiDatabaseOpenView(db.Get(), ("SELECT * FROM " + *quoted).c_str(), view.Out()) != ERROR_SUCCESS)
    return -6;
  if (MsiViewExecute(view.Get(), 0) != ERROR_SUCCESS) return -5;
  int result = 0;
  UINT rc = 0;
  for (;;) {
    // Made anew in each pass, so the record of the previous row is closed before the next fetch.
    MsiHandle record;
    rc = MsiViewFetch(view.Get(), record.Out());
    if (rc != ERROR_SUCCESS) break;
    UINT text_rc = 0;
    const std::string name = GetRecordText(record.Get(), 1, 1024, text_rc);
    std::string bytes;
    if (int stream_rc = ReadStream(record.Get(), bytes); stream_rc != 0) {
      // An unreadable stream skips only its own row: later rows are still written, and the code of
      // the last such failure is returned. A file that cannot be written ends the whole run
      // instead.
      result = stream_rc;
      continue;
    }
    // A row name with folder parts would put the file elsewhere.
    if (!StaysInFolder(name) || name.find_first_of("\\/") != std::string::npos ||
        !WriteNewFile(HostPath(install, folder + name), bytes)) {
      MsiViewClose(view.Get());
      return -1;
    }
  }
  // Running out of rows is the normal end. Another fetch error gives -4 and replaces a stream
  // error noted earlier.
  if (rc != ERROR_NO_MORE_ITEMS) result = -4;
  MsiViewClose(view.Get());
  return result;
}

int ExpandProperties(MSIHANDLE install, std::string& text) {
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = text.find('[', pos);
    if (open == std::string::npos) return 0;
    const std::size_t close = text.find(']', open + 1);
    // "[]" and an open bracket without its partner stop the work; references further left have
    // already been replaced in `text`.
    if (close == std::string::npos || close == open + 1) return -1;
    const std::string name = text.substr(open + 1, close - open - 1);
    UINT rc = 0;
    const std::string value = detail::GetPropertyText(install, name, 2048, rc);
    // Done before `rc` is checked, so a failed reference is replaced too, by nothing or by the cut
    // value.
    text.replace(open, close - open + 1, value);
    // Continues behind the inserted value, so brackets inside it are not expanded. Otherwise a
    // property whose value contains its own reference would loop without end.
    pos = open + value.size();
    if (rc != ERROR_SUCCESS) return static_cast<int>(rc);
  }
}

// Installed and action states both arrive as plain numbers; 1 means something different in each,
// hence the double name.
std::string InstallStateName(int state) {
  switch (state) {
    case 0:
      return "INSTALLSTATE_BROKEN";
    case 1:
      return "INSTALLSTATE_REMOVED (action state) or INSTALLSTATE_ADVERTISED";
    case 2:
      return "INSTALLSTATE_ABSENT";
    case 3:
      return "INSTALLSTATE_LOCAL";
    case 4:
      return "INSTALLSTATE_SOURCE";
    case 5:
      return "INSTALLSTATE_DEFAULT";
    case -1:
      return "INSTALLSTATE_UNKNOWN";
    case -2:
      return "INSTALLSTATE_INVALIDARG";
    case -3:
      return "INSTALLSTATE_MOREDATA";
    case -4:
      return "INSTALLSTATE_SOURCEABSENT";
    case -5:
      return "INSTALLSTATE_INCOMPLETE";
    case -6:
      return "INSTALLSTATE_BADCONFIG";
    case -7:
      return "INSTALLSTATE_NOTUSED";
    default:
      return "UNDEFINED - NO STATE - ERROR";
  }
}

int GetProfString(const fs::path& ini, const std::string& section, const std::string& key, std::string& out) {
  out.clear();
  // The first match wins when a key or section is repeated. A missing key leaves `out` empty and
  // ends in -1, just like an empty value.
  for (const IniEntry& e : ReadIni(ini)) {
    if (SameName(e.section, section) && SameName(e.key, key)) {
      out = e.value;
      break;
    }
  }
  // The value as a 2048-character buffer holds it.
  if (Cp1252Length(out) > 2047) {
    // Steps over whole characters, as the limit counts Windows-1252 characters while `out` holds
    // UTF-8, where one character can take several bytes. A cut at byte 2047 could split one.
    std::size_t cut = 0, chars = 0;
    while (cut < out.size() && chars < 2047) {
      DecodeUtf8(out, cut);
      ++chars;
    }
    out.resize(cut);
  }
  const std::size_t count = Cp1252Length(out);
  // `out` keeps its text in this case. The greatest length returned as a success is therefore
  // 2045.
  if (count == 2047 || count == 2046) return -2;
  if (out.empty()) return -1;
  return static_cast<int>(count);
}

std::vector<std::string> GetProfSectionNames(const fs::path& ini) {
  std::vector<std::string> sections;
  ReadIni(ini, &sections);
  std::vector<std::string> unique;
  // Names differing only in case count as the same section; the first spelling and position are
  // kept.
  for (const std::string& s : sections)
    if (std::none_of(unique.begin(), unique.end(), [&](const std::string& u) { return SameName(u, s); }))
      unique.push_back(s);
  return unique;
}

int ReadRegString(HKEY root, const std::string& key, const std::string& value, std::string& out) {
  out.clear();
  HKEY k = nullptr;
  if (RegOpenKeyEx(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return -3;
  DWORD type = 0, size = 0;
  int result = 0;
  if (RegQueryValueEx(k, value.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
    result = -2;
  } else if (size == 0) {
    // Only for a value with no bytes at all. An empty string stored with its terminator has size 1
    // and gives 0 with an empty `out`.
    result = 1;
  } else {
    std::string data(size, '\0');
    if (RegQueryValueEx(k, value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS) {
      result = -2;
    } else {
      data.resize(size);
      // Registry strings usually carry their terminator in the data, so the text ends at the first
      // zero byte; without one it is taken whole.
      out = data.substr(0, data.find('\0'));
    }
  }
  RegCloseKey(k);
  return result;
}

bool GetCommonPath(std::string& out) {
  out.clear();
  if (ReadRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Kelbo\\Global", "SharedPath", out) == 0 &&
      out.size() <= 2048 && !out.empty() && out.back() != '\\')
    out += '\\';
  // A lone backslash does not count as a path.
  if (out.size() > 1) return true;
  ProcessLog().Write(2, "Common path not found in registry !");
  out.clear();
  return false;
}

bool GetWindowsFolder(MSIHANDLE install, std::string& out) {
  UINT rc = 0;
  out = detail::GetPropertyText(install, "WindowsFolder", 261, rc);
  // Lets callers append a file name directly. The test for emptiness must come first, because
  // back() on an empty string is undefined.
  if (!out.empty() && out.back() != '\\') out += '\\';
  if (out.empty()) {
    ProcessLog().Write(0, "WindowsFolder not found!!!");
    return false;
  }
  return true;
}

std::string GetFileVers(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    ProcessLog().Write(10, "GetFileVers: File not found: %s", file.c_str());
    return "-2";
  }
  std::optional<std::string> bytes = ReadWholeFile(file.string());
  // The version resource: the key "VS_VERSION_INFO" in UTF-16, then, on the
  // next 32-bit boundary, the fixed part with its signature 0xFEEF04BD, the
  // structure version and the file version (most significant half first).
  static constexpr char kKey[] = "V\0S\0_\0V\0E\0R\0S\0I\0O\0N\0_\0I\0N\0F\0O\0\0";
  static constexpr char kSignature[] = "\xBD\x04\xEF\xFE";
  if (bytes) {
    // The length is given explicitly because the key is full of zero bytes; the subtraction drops
    // the terminator the compiler adds to the literal.
    const std::string key(kKey, sizeof kKey - 1);
    for (std::size_t at = bytes->find(key); at != std::string::npos; at = bytes->find(key, at + 1)) {
      // Rounds up to a multiple of 4: a key found at 70 ends at 101, so the fixed part is expected
      // at 104.
      std::size_t fixed = (at + key.size() + 3) & ~std::size_t{3};
      // The same text may occur in the file as ordinary data, so a hit without the signature only
      // moves the search on. The 16 bytes reach from the signature to the end of the file version.
      if (fixed + 16 > bytes->size() || bytes->compare(fixed, 4, kSignature, 4) != 0) continue;
      auto word = [&](std::size_t o) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes->data() + o);
        return static_cast<unsigned>(p[0] | p[1] << 8);
      };
      const std::size_t ms = fixed + 8, ls = fixed + 12;
      // Each half is stored with its low word first, hence the offset of 2: the bytes 02 00 07 00
      // at `ms` give "7.2".
      return std::to_string(word(ms + 2)) + "." + std::to_string(word(ms)) + "." +
             std::to_string(word(ls + 2)) + "." + std::to_string(word(ls));
    }
  }
  ProcessLog().Write(1, "File version couldn\u00b4t be determined: %s", file.c_str());
  return "-1";
}

int DeleteDirectoryTree(const fs::path& folder) {
  // Trailing separators must go, because a path such as "link/" would be resolved to the folder
  // behind the link and pass the check below.
  std::string text = folder.string();
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  const fs::path dir(text);
  std::error_code ec;
  // Looks at the entry itself, so a `folder` that is a link is neither entered nor removed and
  // yields -100. A folder that does not exist yields 0.
  if (fs::is_directory(fs::symlink_status(dir, ec))) {
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
      std::error_code entry_ec;
      if (entry.is_symlink(entry_ec)) {
        fs::remove(entry.path(), entry_ec);  // the link itself, never what it names
      } else if (entry.is_directory(entry_ec)) {
        // The result can be ignored: anything left inside keeps this folder from being removed,
        // and the check at the end reports it.
        DeleteDirectoryTree(entry.path());
      } else {
        ClearReadOnlyQuietly(entry.path());
        fs::remove(entry.path(), entry_ec);
      }
    }
    fs::remove(dir, ec);
  }
  return fs::exists(fs::symlink_status(dir, ec)) ? -100 : 0;
}

}  // namespace tk::setup
