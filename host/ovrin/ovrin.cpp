#include "host/ovrin/ovrin.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

#include "host/blkcomp/stl/stl.h"
#include "host/cpu/cpu.h"
#include "host/cpu/download.h"
#include "host/cpu/plc_server.h"
#include "host/objbase/objbase.h"
#include "host/objbase/source_files.h"
#include "host/onlblock/onlblock.h"
#include "host/ovrin/include/editor_automation.h"
#include "platform/base/file_io.h"
#include "platform/com/com.h"
#include "platform/com/local_server.h"
#include "platform/registry/registry.h"

namespace tk::ovrin {
namespace {

struct Failure {
  int code;
  std::string message;
};

[[noreturn]] void Fail(const std::string& message) { throw Failure{kFailed, message}; }
[[noreturn]] void Usage(const std::string& message) { throw Failure{kUsage, message}; }

std::string Why(int rc) {
  std::string last = tk::objbase::LastError();
  return last.empty() ? tk::objbase::ResultText(rc) : last;
}

void Check(int rc, const std::string& what) {
  if (rc != AUT_OK) Fail(what + ": " + Why(rc));
}

std::string SystemError(int err) { return std::strerror(err); }

// ---- texts that leave the program ---------------------------------------

enum class Escaping {
  kField,    // names and values: control characters and backslashes escaped
  kMessage,  // messages: control characters escaped
  kLayout,   // a text shown on a terminal: tabs and line ends stay
};

// Writes control characters (C0, DEL, C1) and bytes that are not UTF-8 as
// \xHH, tabs and line breaks as \t, \n and \r, so that nothing reaches a
// terminal as a command and a field never spans a tab or a line.
std::string Escape(std::string_view text, Escaping how = Escaping::kField) {
  std::string out;
  out.reserve(text.size());
  auto hex = [&](unsigned char b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02x", b);
    out += buf;
  };
  for (std::size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (b == '\\' && how == Escaping::kField) {
        out += "\\\\";
      } else if (how == Escaping::kLayout &&
                 (b == '\n' || b == '\t' || (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))) {
        out += static_cast<char>(b);
      } else if (b == '\t') {
        out += "\\t";
      } else if (b == '\n') {
        out += "\\n";
      } else if (b == '\r') {
        out += "\\r";
      } else if (b < 0x20 || b == 0x7F) {
        hex(b);
      } else {
        out += static_cast<char>(b);
      }
      ++i;
      continue;
    }
    // One UTF-8 sequence: its length, whether it is well formed, its code point.
    std::size_t n = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    char32_t cp = n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    bool ok = n != 0 && i + n <= text.size();
    for (std::size_t k = 1; ok && k < n; ++k) {
      auto c = static_cast<unsigned char>(text[i + k]);
      ok = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    ok = ok && !(n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) && !(n == 4 && (cp < 0x10000 || cp > 0x10FFFF));
    if (!ok) {
      hex(b);
      ++i;
    } else if (cp < 0xA0) {  // C1 control characters
      for (std::size_t k = 0; k < n; ++k) hex(static_cast<unsigned char>(text[i + k]));
      i += n;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

// A quoted name in a message.
std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Pads a column; a text that fills it keeps one space to the next.
std::string Column(const std::string& text, std::size_t width) {
  return text.size() < width ? text + std::string(width - text.size(), ' ') : text + ' ';
}

// ---- numbers -------------------------------------------------------------

// Decimal digits only: "010" is 10.
bool ParseDecimal(std::string_view text, unsigned long long max, unsigned long long* out) {
  if (text.empty() || text.size() > 19) return false;
  unsigned long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned long long>(c - '0');
  }
  if (v > max) return false;
  *out = v;
  return true;
}

// A decimal number with an optional minus, or 0x and hexadecimal digits.
bool ParseInt(const std::string& text, long long lo, long long hi, long long* out) {
  long long v = 0;
  std::from_chars_result r;
  const char* end = text.data() + text.size();
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    if (!std::isxdigit(static_cast<unsigned char>(text[2]))) return false;
    r = std::from_chars(text.data() + 2, end, v, 16);
  } else {
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) ||
                          (text[0] == '-' && text.size() > 1 && std::isdigit(static_cast<unsigned char>(text[1])))))
      return false;
    r = std::from_chars(text.data(), end, v, 10);
  }
  if (r.ec != std::errc() || r.ptr != end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// ---- options and context ---------------------------------------------------

struct Options {
  std::string project;      // the project file
  std::string projectName;  // which project in the file (empty: the only one)
  bool tsv = false;
};

struct Context {
  Options options;
  std::vector<std::string> args;  // the command's own arguments
  std::ostream& out;
  std::ostream& err;
  bool terminal = false;
};

// ---- project access ----------------------------------------------------

struct ProjectFile {
  explicit ProjectFile(const Options& o, bool create) {
    if (o.project.empty()) Usage("no project file: use --project FILE or set TK_PROJECT");
    Check(AUTOpenProject(o.project.c_str(), create ? AUT_OPEN_CREATE : 0), "cannot open the project");
    set = AUTOpenObjectSet(AUT_SET_PROJECT);
    if (!set) {
      std::string why = Why(AUT_E_IO);
      AUTCloseProject();
      Fail("cannot open an object set: " + why);
    }
    AUTSetCurrentObjectSet(set);
  }
  ~ProjectFile() {
    AUTOSCloseObjectSet(set);
    AUTCloseProject();
  }
  ProjectFile(const ProjectFile&) = delete;
  ProjectFile& operator=(const ProjectFile&) = delete;
  HAUTSET set = nullptr;
};

// A command that only reads: all of it in one read transaction.
struct Reading {
  Reading() { Check(tk::objbase::BeginRead(), "cannot read the project"); }
  ~Reading() { tk::objbase::EndRead(); }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;
};

// A command that changes the project: all of it or nothing.
class Update {
 public:
  Update() { Check(tk::objbase::BeginUpdate(), "cannot change the project"); }
  ~Update() {
    if (open_) AUTAbortUpdate(nullptr);
  }
  Update(const Update&) = delete;
  Update& operator=(const Update&) = delete;
  void Commit() {
    open_ = false;
    Check(AUTEndUpdate(nullptr), "cannot save the change");
  }

 private:
  bool open_ = true;
};

class ObjectArray {
 public:
  ObjectArray() : a_(AUTObjectArrayCreate()) {
    if (!a_) Fail("cannot read the project: " + Why(AUT_E_IO));
  }
  ~ObjectArray() { AUTObjectArrayDelete(a_); }
  ObjectArray(const ObjectArray&) = delete;
  ObjectArray& operator=(const ObjectArray&) = delete;
  HAUTARRAY get() const { return a_; }
  std::vector<HAUTOBJ> Items() const {
    std::vector<HAUTOBJ> out;
    for (int i = 0, n = AUTObjectArraySize(a_); i < n; ++i) out.push_back(AUTObjectArrayGetAt(a_, i));
    return out;
  }

 private:
  HAUTARRAY a_;
};

// Objects of `type` (0 any) below container (null: the whole file) whose name
// is `name` (null: any).
std::vector<HAUTOBJ> Find(int type, HAUTOBJ container, const std::string* name = nullptr) {
  HAUTFILTER filter = nullptr;
  if (name) {
    filter = AUTCreateFilter();
    if (!filter || AUTAddFilterTextItem(filter, 0, AUT_ATTR_NAME, 0, name->c_str(), 0, 1) != AUT_OK) {
      AUTDestroyFilter(filter);
      Fail("cannot search the project: " + Why(AUT_E_IO));
    }
  }
  ObjectArray array;
  int rc = AUTGetObjectArray(type, container, filter, 0, array.get());
  if (filter) AUTDestroyFilter(filter);
  Check(rc, "cannot read the project");
  return array.Items();
}

std::string NameOf(HAUTOBJ obj) {
  int rc = AUT_OK;
  std::string name = tk::objbase::Name(obj, &rc);
  Check(rc, "cannot read the project");
  return name;
}

std::string PathOf(HAUTOBJ obj) {
  int rc = AUT_OK;
  std::string path = tk::objbase::Path(obj, &rc);
  Check(rc, "cannot read the project");
  return path;
}

int IdOf(HAUTOBJ obj) {
  int id = AUTGetObjectID(obj);
  if (id == 0) Fail("cannot read the project: " + Why(AUT_E_HANDLE));
  return id;
}

HAUTOBJ TheProject(const Options& o) {
  auto projects = Find(AUT_TYPE_PROJECT, nullptr);
  if (!o.projectName.empty()) {
    for (HAUTOBJ p : projects)
      if (NameOf(p) == o.projectName) return p;
    Fail("no project named " + Quoted(o.projectName) + " in " + o.project);
  }
  if (projects.empty()) Fail("the file holds no project: " + o.project);
  if (projects.size() > 1) Fail("the file holds several projects; choose one with --name");
  return projects.front();
}

HAUTOBJ Folder(HAUTOBJ project, int type) {
  auto found = Find(type, project);
  if (found.empty()) Fail("the project has no " + tk::objbase::TypeName(type) + " folder");
  return found.front();
}

// ---- names ------------------------------------------------------------------

struct BlockKind {
  const char* word;
  const char* prefix;
  int type;
};
// The blocks that are made, listed and downloaded.
constexpr BlockKind kBlockKinds[] = {
    {"fb", "FB", AUT_TYPE_FB},
    {"fc", "FC", AUT_TYPE_FC},
    {"db", "DB", AUT_TYPE_DB},
};
// The controller's system functions that a project holds (create-project
// makes those a sequence block calls): named like blocks, but carried out by
// the controller itself.
constexpr BlockKind kSystemKinds[] = {
    {"sfc", "SFC", AUT_TYPE_SFC},
};
constexpr unsigned long long kMaxBlockNumber = 65535;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

const BlockKind* KindOfType(int type) {
  for (const BlockKind& k : kBlockKinds)
    if (k.type == type) return &k;
  return nullptr;
}

// A name like a block's: its kind's letters in any case and decimal digits
// ("fb010" is FB10, "sfc17" SFC17). The number may lie outside the block
// numbers.
struct BlockName {
  const BlockKind* kind;
  unsigned long long number;
  std::string Canonical() const { return kind->prefix + std::to_string(number); }
  bool Valid() const { return number <= kMaxBlockNumber; }
};
std::optional<BlockName> ParseBlockName(const std::string& text) {
  auto parse = [&](const BlockKind& k) -> std::optional<BlockName> {
    const std::size_t letters = std::strlen(k.word);
    if (text.size() <= letters || Lower(text.substr(0, letters)) != k.word) return std::nullopt;
    unsigned long long n;
    if (ParseDecimal(std::string_view(text).substr(letters), ~0ULL, &n)) return BlockName{&k, n};
    if (text.find_first_not_of("0123456789", letters) == std::string::npos)
      return BlockName{&k, ~0ULL};  // too many digits
    return std::nullopt;
  };
  for (const BlockKind& k : kBlockKinds)
    if (auto name = parse(k)) return name;
  for (const BlockKind& k : kSystemKinds)
    if (auto name = parse(k)) return name;
  return std::nullopt;
}

// A source's name must not read as a block or an object id.
void CheckSourceName(const std::string& name) {
  if (name.empty()) Usage("the source name is empty");
  if (ParseBlockName(name)) Usage(Quoted(name) + " is named like a block; a source needs another name");
  if (name[0] == '#') Usage(Quoted(name) + " is named like an object id; a source needs another name");
}

// Objects of `type` named `name` in the project.
std::vector<HAUTOBJ> Named(int type, HAUTOBJ project, const std::string& name) {
  return Find(type, project, &name);
}

HAUTOBJ ParentOf(HAUTOBJ obj) {
  ObjectArray parent;
  Check(AUTGetLinkedObjects(obj, AUT_LINK_PARENT, 0, parent.get()), "cannot read the project");
  auto items = parent.Items();
  return items.empty() ? nullptr : items.front();
}

bool IsOnlineFolder(HAUTOBJ obj) {
  if (!obj) return false;
  int type = AUTGetObjectType(obj);
  return type == AUT_TYPE_ONLINE_CONTAINER || type == AUT_TYPE_ONLINE_UNIT_3 || type == AUT_TYPE_ONLINE_UNIT_4;
}

// An object given on the command line: "#<id>" (decimal), a block ("FB5",
// "fb005") or a source's name. A reference that fits several objects is an
// error, never a guess.
HAUTOBJ Resolve(const Options& o, const std::string& ref) {
  HAUTOBJ project = TheProject(o);
  int projectId = IdOf(project);
  std::vector<HAUTOBJ> found;
  if (ref.size() > 1 && ref[0] == '#') {
    unsigned long long id;
    if (!ParseDecimal(std::string_view(ref).substr(1), INT32_MAX, &id) || id == 0) Usage("bad object id: " + ref);
    int rc = AUT_OK;
    HAUTOBJ obj = tk::objbase::FindById(static_cast<int>(id), &rc);
    Check(rc, "cannot read the project");
    if (obj && AUTGetEnvID(obj) == projectId) found.push_back(obj);
  } else if (auto block = ParseBlockName(ref); block && block->Valid()) {
    // By name, the program's blocks: what was downloaded is reached by #ID.
    for (HAUTOBJ obj : Named(block->kind->type, project, block->Canonical()))
      if (!IsOnlineFolder(ParentOf(obj))) found.push_back(obj);
  }
  for (HAUTOBJ source : Named(AUT_TYPE_SOURCE, project, ref))
    if (std::find(found.begin(), found.end(), source) == found.end()) found.push_back(source);
  if (found.empty()) {
    if (ref.size() > 1 && ref[0] == '#') Fail("no object " + ref + " in the project");
    Fail("no block or source named " + Quoted(ref) + " in the project");
  }
  if (found.size() > 1) {
    std::string which;
    for (HAUTOBJ obj : found)
      which += (which.empty() ? "" : ", ") + tk::objbase::TypeName(AUTGetObjectType(obj)) + " " +
               Quoted(NameOf(obj)) + " (#" + std::to_string(IdOf(obj)) + ")";
    Fail(Quoted(ref) + " is ambiguous: " + which + "; name it by #ID");
  }
  return found.front();
}

// ---- time stamps and values ----------------------------------------------------

// Host time stamp of now: milliseconds of the day and days since
// 1984-01-01, both big-endian, as the editor and the compiler write them.
void Now(unsigned char stamp[6]) {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  std::tm epoch{};
  epoch.tm_year = 84;
  epoch.tm_mday = 1;
  epoch.tm_isdst = -1;
  std::tm today = local;
  today.tm_hour = today.tm_min = today.tm_sec = 0;
  today.tm_isdst = -1;
  long days = std::lround(std::difftime(std::mktime(&today), std::mktime(&epoch)) / 86400.0);
  std::uint32_t ms = static_cast<std::uint32_t>((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000);
  for (int i = 0; i < 4; ++i) stamp[i] = static_cast<unsigned char>(ms >> (8 * (3 - i)));
  stamp[4] = static_cast<unsigned char>(days >> 8);
  stamp[5] = static_cast<unsigned char>(days);
}

std::string StampText(const unsigned char s[6]) {
  std::uint32_t ms = (static_cast<std::uint32_t>(s[0]) << 24) | (s[1] << 16) | (s[2] << 8) | s[3];
  int days = (s[4] << 8) | s[5];
  if (ms >= 86400000u) {
    char raw[40];
    std::snprintf(raw, sizeof raw, "invalid time %02X%02X%02X%02X%02X%02X", s[0], s[1], s[2], s[3], s[4], s[5]);
    return raw;
  }
  std::tm epoch{};
  epoch.tm_year = 84;
  epoch.tm_mday = 1 + days;
  epoch.tm_isdst = -1;
  std::mktime(&epoch);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02u:%02u:%02u.%03u", epoch.tm_year + 1900, epoch.tm_mon + 1,
                epoch.tm_mday, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  return buf;
}

std::string Hex(const std::vector<unsigned char>& bytes) {
  std::ostringstream s;
  for (unsigned char b : bytes) s << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(b);
  return s.str();
}

std::string KindWord(tk::objbase::AttrKind k) {
  switch (k) {
    case tk::objbase::AttrKind::Byte: return "byte";
    case tk::objbase::AttrKind::Short: return "short";
    case tk::objbase::AttrKind::Long: return "long";
    case tk::objbase::AttrKind::String: return "string";
    case tk::objbase::AttrKind::Timestamp: return "time";
    case tk::objbase::AttrKind::Binary: return "binary";
  }
  return "?";
}

// Bytes of a string or binary attribute that `show` prints.
constexpr std::size_t kShownBytes = 4096;

// The length of the longest start of `text` that ends with a whole UTF-8
// sequence (the start of a longer text).
std::size_t Utf8Boundary(const std::string& text) {
  std::size_t end = text.size();
  for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
    auto b = static_cast<unsigned char>(text[text.size() - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte
    std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (n > back) end = text.size() - back;
    break;
  }
  return end;
}

std::string Value(HAUTOBJ obj, int id, tk::objbase::AttrKind k) {
  int rc = AUT_OK;
  std::string text;
  switch (k) {
    case tk::objbase::AttrKind::Byte: {
      unsigned char v = 0;
      rc = AUTGetByteAttribute(obj, id, &v);
      text = std::to_string(v);
      break;
    }
    case tk::objbase::AttrKind::Short: {
      short v = 0;
      rc = AUTGetShortAttribute(obj, id, &v);
      text = std::to_string(v);
      break;
    }
    case tk::objbase::AttrKind::Long: {
      int v = 0;
      rc = AUTGetLongAttribute(obj, id, &v);
      text = std::to_string(v);
      break;
    }
    case tk::objbase::AttrKind::String:
    case tk::objbase::AttrKind::Binary: {
      // A long value is shown by its start and its length.
      auto prefix = tk::objbase::GetPrefix(obj, id, kShownBytes, &rc).value_or(tk::objbase::ValuePrefix{});
      const bool cut = prefix.length > prefix.bytes.size();
      if (k == tk::objbase::AttrKind::Binary) {
        text = Hex(std::vector<unsigned char>(prefix.bytes.begin(), prefix.bytes.end()));
      } else {
        if (cut) prefix.bytes.resize(Utf8Boundary(prefix.bytes));
        text = prefix.bytes;
      }
      if (cut) text += "... (" + std::to_string(prefix.length) + " bytes)";
      break;
    }
    case tk::objbase::AttrKind::Timestamp: {
      unsigned char s[6] = {};
      rc = AUTGetTimestampAttribute(obj, id, s);
      text = StampText(s);
      break;
    }
  }
  Check(rc, "cannot read attribute " + std::to_string(id));
  return text;
}

void Expect(const Context& c, std::size_t min, std::size_t max, const char* usage) {
  if (c.args.size() < min || c.args.size() > max) Usage(std::string("usage: ovrin ") + usage);
}

// ---- files ------------------------------------------------------------------------

std::string ReadWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot read " + path + ": " + SystemError(errno));
  std::string body;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      Fail("cannot read " + path + ": " + SystemError(err));
    }
    if (n == 0) break;
    body.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return body;
}

// Writes beside the target and renames it over the target, so that a
// failure leaves the old file; the target keeps its mode, a link stays and
// the file it names is written. A target that is no file (a device, a pipe)
// is written directly.
void ExportTo(const std::string& target, const std::string& body) {
  auto failed = [&](int err) { Fail("cannot write " + target + ": " + SystemError(err)); };
  std::string path = target;
  struct stat st {};
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists) {
    std::error_code ec;
    auto real = std::filesystem::canonical(target, ec);
    if (!ec) path = real.string();
    if (S_ISDIR(st.st_mode)) failed(EISDIR);
    if (!S_ISREG(st.st_mode)) {
      int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (fd < 0) failed(errno);
      int err = 0;
      bool ok = tk::WriteAll(fd, body, err);
      ::close(fd);
      if (!ok) failed(err);
      return;
    }
  }
  // A new file is the user's only, as the project is; one that was there
  // keeps its mode.
  const mode_t mode = exists ? st.st_mode & 07777 : 0600;
  std::string tmp = path + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) failed(errno);
  int err = 0;
  bool ok = ::fchmod(fd, mode) == 0 && tk::WriteAll(fd, body, err) && ::fsync(fd) == 0;
  if (!ok && err == 0) err = errno;
  ok = ::close(fd) == 0 && ok;
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    std::remove(tmp.c_str());
    failed(err);
  }
}

// ---- source files beside the project ----------------------------------------
//
// A source's text is kept in the project and in a file of its own beside it
// (host/objbase/source_files.h), both named in one commit.

std::filesystem::path SourceFolder(const Options& o) { return tk::objbase::SourceFolder(o.project); }

// ---- commands -------------------------------------------------------------

// Renames an object by the rules of its kind: a block's name is its kind and
// number, and renaming it renumbers it; a source's name reads as neither a
// block nor an id. Inside the command's update.
std::string Rename(HAUTOBJ obj, const std::string& name) {
  int type = AUTGetObjectType(obj);
  if (const BlockKind* kind = KindOfType(type)) {
    auto block = ParseBlockName(name);
    if (name.empty()) Usage("the new name is empty");
    if (!block || block->kind != kind || !block->Valid())
      Usage("a block of this kind is named " + std::string(kind->prefix) + "<number>, 0 to 65535; not " + Quoted(name));
    std::string canonical = block->Canonical();
    char numberText[16];
    std::snprintf(numberText, sizeof numberText, "%05llu", block->number);
    Check(AUTSetName(obj, canonical.c_str()), "cannot rename to " + canonical);
    Check(AUTSetShortAttribute(obj, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(block->number)),
          "cannot renumber " + canonical);
    Check(AUTSetStringAttribute(obj, AUT_ATTR_NUMBER_TEXT, numberText), "cannot renumber " + canonical);
    return canonical;
  }
  if (type == AUT_TYPE_SOURCE) CheckSourceName(name);
  if (name.empty()) Usage("the new name is empty");
  Check(AUTSetName(obj, name.c_str()), "cannot rename to " + Quoted(name));
  return name;
}

// ---- the controller ---------------------------------------------------------
//
// A program runs on a CPU module. The program names its module by a 4-byte
// object reference (attribute 24, the module's object id), the module names
// its program the same way; the module holds one online block folder, which
// is the controller's load memory: a download copies blocks into it, and the
// controller simulator loads what it holds. The links are the host's: program
// to offline block folder (30) and back (31), module to online folder (36)
// and back (37), program to module (37).

std::vector<unsigned char> ObjectRef(HAUTOBJ obj) {
  uint32_t id = static_cast<uint32_t>(IdOf(obj));
  return {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8), static_cast<unsigned char>(id >> 16),
          static_cast<unsigned char>(id >> 24)};
}

HAUTOBJ Referenced(HAUTOBJ obj, int attribute) {
  int rc = AUT_OK;
  auto bytes = tk::objbase::GetBinary(obj, attribute, &rc);
  if (!bytes || bytes->size() != 4) return nullptr;
  uint32_t id = static_cast<uint32_t>((*bytes)[0]) | static_cast<uint32_t>((*bytes)[1]) << 8 |
                static_cast<uint32_t>((*bytes)[2]) << 16 | static_cast<uint32_t>((*bytes)[3]) << 24;
  if (id == 0 || id > INT32_MAX) return nullptr;
  HAUTOBJ found = tk::objbase::FindById(static_cast<int>(id), &rc);
  Check(rc, "cannot read the project");
  return found;
}

// The CPU module's connection attributes.
constexpr int kAttrConnectionType = 54;
constexpr int kAttrRackSlot = 36;
constexpr int kAttrSubnet = 56;

// Adds a CPU module with its online block folder to the project's program,
// inside the caller's update.
void AddController(HAUTOBJ project) {
  auto programs = Find(AUT_TYPE_PROGRAM, project);
  if (programs.size() != 1) Fail("the project needs exactly one program for a CPU module");
  HAUTOBJ program = programs.front();
  if (Referenced(program, AUT_ATTR_PROGRAM_REF)) Fail("the program has a CPU module already");
  HAUTOBJ blocks = Folder(project, AUT_TYPE_OFFLINE_CONTAINER);
  HAUTOBJ module = AUTCreateWithName(AUT_TYPE_CPU_MODULE, project, "CPU", 0);
  if (!module) Fail("cannot create the CPU module: " + Why(AUT_E_IO));
  HAUTOBJ online = AUTCreateWithName(AUT_TYPE_ONLINE_CONTAINER, module, "Blocks", 0);
  if (!online) Fail("cannot create the online block folder: " + Why(AUT_E_IO));
  std::vector<unsigned char> moduleRef = ObjectRef(module), programRef = ObjectRef(program);
  bool ok = AUTSetLongBinaryAttribute(program, AUT_ATTR_PROGRAM_REF, moduleRef.data(), 4) == AUT_OK &&
            AUTSetLongBinaryAttribute(module, AUT_ATTR_PROGRAM_REF, programRef.data(), 4) == AUT_OK &&
            AUTCreateLink(program, blocks, AUT_LINK_BLOCK_FOLDER) == AUT_OK &&
            AUTCreateLink(blocks, program, AUT_LINK_PROGRAM_OF) == AUT_OK &&
            AUTCreateLink(module, online, AUT_LINK_UNIT) == AUT_OK &&
            AUTCreateLink(online, module, AUT_LINK_CPU) == AUT_OK &&
            AUTCreateLink(program, module, AUT_LINK_CPU) == AUT_OK;
  // The connection the operator screens reach the controller by: the
  // simulator sits in a slot of this machine (type 5), rack 0, slot 2, on
  // no subnet.
  const unsigned char subnet[6] = {};
  ok = ok && AUTSetByteAttribute(module, kAttrConnectionType, 5) == AUT_OK &&
       AUTSetByteAttribute(module, kAttrRackSlot, 2) == AUT_OK &&
       AUTSetLongBinaryAttribute(module, kAttrSubnet, subnet, 6) == AUT_OK;
  if (!ok) Fail("cannot connect the CPU module: " + Why(AUT_E_IO));
}

// The online block folder of the program's CPU module.
HAUTOBJ OnlineFolder(HAUTOBJ project) {
  auto programs = Find(AUT_TYPE_PROGRAM, project);
  if (programs.size() != 1) Fail("the project needs exactly one program");
  HAUTOBJ module = Referenced(programs.front(), AUT_ATTR_PROGRAM_REF);
  if (!module) Fail("the program has no CPU module; add one with \"ovrin create-cpu\"");
  ObjectArray linked;
  Check(AUTGetLinkedObjects(module, AUT_LINK_UNIT, AUT_TYPE_ONLINE_CONTAINER, linked.get()), "cannot read the project");
  auto folders = linked.Items();
  if (folders.empty()) Fail("the CPU module has no online block folder");
  if (folders.size() > 1) Fail("the CPU module has several online block folders");
  return folders.front();
}

int CmdCreateCpu(Context& c) {
  Expect(c, 0, 0, "create-cpu");
  ProjectFile file(c.options, false);
  Update update;
  AddController(TheProject(c.options));
  update.Commit();
  c.out << "created CPU module with its online block folder\n";
  return kOk;
}

// Copies blocks of the program into the CPU module's online folder, all or
// none; a block downloaded before is replaced.
int CmdDownload(Context& c) {
  if (c.args.empty()) Usage("usage: download OBJECT...");
  ProjectFile file(c.options, false);
  Update update;
  HAUTOBJ project = TheProject(c.options);
  HAUTOBJ online = OnlineFolder(project);
  ObjectArray blocks, copies;
  std::vector<std::string> names;
  for (const std::string& ref : c.args) {
    HAUTOBJ obj = Resolve(c.options, ref);
    if (AUTGetObjectType(obj) == AUT_TYPE_SFC)
      Usage(Quoted(ref) +
            " is a system function that the controller carries out itself; it is not downloaded");
    if (!KindOfType(AUTGetObjectType(obj))) Usage("only blocks are downloaded (FB, FC, DB): " + Quoted(ref));
    if (IsOnlineFolder(ParentOf(obj))) Usage(Quoted(ref) + " lies in the controller already");
    // What the controller would refuse is not copied into it.
    if (std::string problem; !tk::cpu::CheckBlock(obj, problem)) Fail("cannot download " + problem);
    Check(AUTObjectArrayAdd(blocks.get(), obj), "cannot download");
    names.push_back(NameOf(obj));
  }
  int count = 0;
  Check(AUTCopyManyObjects(blocks.get(), copies.get(), &count, online), "cannot download");
  update.Commit();
  for (const std::string& n : names) c.out << "downloaded " << Escape(n) << "\n";
  return kOk;
}

int CmdCreateProject(Context& c) {
  Expect(c, 1, 1, "create-project NAME");
  const std::string& name = c.args[0];
  if (name.empty()) Usage("the project name is empty");
  ProjectFile file(c.options, true);
  Update update;  // the whole project or nothing
  for (HAUTOBJ p : Find(AUT_TYPE_PROJECT, nullptr))
    if (NameOf(p) == name) Fail("a project named " + Quoted(name) + " exists already in " + c.options.project);
  auto make = [&](int type, HAUTOBJ parent, const char* what) {
    HAUTOBJ obj = AUTCreateWithName(type, parent, what, 0);
    if (!obj) Fail("cannot create the project: " + Why(AUT_E_IO));
    return obj;
  };
  HAUTOBJ project = make(AUT_TYPE_PROJECT, nullptr, name.c_str());
  HAUTOBJ program = make(AUT_TYPE_PROGRAM, project, "Program");
  HAUTOBJ blocks = make(AUT_TYPE_OFFLINE_CONTAINER, program, "Blocks");
  // The controller's system functions that a compiled sequence block calls
  // (the simulator carries them out itself).
  for (int number : {17, 18, 52, 64}) {
    const std::string sfc = "SFC" + std::to_string(number);
    HAUTOBJ obj = make(AUT_TYPE_SFC, blocks, sfc.c_str());
    char numberText[16];
    std::snprintf(numberText, sizeof numberText, "%05d", number);
    Check(AUTSetStringAttribute(obj, AUT_ATTR_NUMBER_TEXT, numberText), "cannot create the project");
    Check(AUTSetShortAttribute(obj, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(number)), "cannot create the project");
  }
  make(AUT_TYPE_SOURCE_CONTAINER, program, "Sources");
  make(AUT_TYPE_SYMBOL_TABLE, program, "Symbols");
  AddController(project);
  int id = IdOf(project);
  update.Commit();
  c.out << "created project " << Escape(Quoted(name)) << " (#" << id << ") in " << Escape(c.options.project) << "\n";
  return kOk;
}

int CmdCreate(Context& c) {
  Expect(c, 2, 2, "create fb|fc|db NUMBER | create source NAME");
  std::string kind = Lower(c.args[0]);
  const BlockKind* k = nullptr;
  for (const BlockKind& b : kBlockKinds)
    if (kind == b.word) k = &b;
  unsigned long long number = 0;
  if (kind == "source") {
    CheckSourceName(c.args[1]);
  } else if (!k) {
    Usage("unknown kind " + Quoted(c.args[0]) + ": use fb, fc, db or source");
  } else if (!ParseDecimal(c.args[1], kMaxBlockNumber, &number)) {
    Usage("bad block number " + Quoted(c.args[1]) + " (decimal, 0 to 65535)");
  }
  ProjectFile file(c.options, false);
  Update update;  // the object with all its attributes, or nothing
  HAUTOBJ project = TheProject(c.options);
  HAUTOBJ obj = nullptr;
  std::string name;
  if (!k) {
    name = c.args[1];
    HAUTOBJ folder = Folder(project, AUT_TYPE_SOURCE_CONTAINER);
    obj = AUTCreateWithName(AUT_TYPE_SOURCE, folder, name.c_str(), 0);
    if (!obj) Fail("cannot create source " + Quoted(name) + ": " + Why(AUT_E_IO));
    Check(AUTSetStringAttribute(obj, AUT_ATTR_SOURCE_BODY, ""), "cannot create source " + Quoted(name));
  } else {
    HAUTOBJ folder = Folder(project, AUT_TYPE_OFFLINE_CONTAINER);
    name = k->prefix + std::to_string(number);
    char numberText[16];
    std::snprintf(numberText, sizeof numberText, "%05llu", number);
    unsigned char stamp[6];
    Now(stamp);
    obj = AUTCreateWithName(k->type, folder, name.c_str(), 0);
    if (!obj) Fail("cannot create " + name + ": " + Why(AUT_E_IO));
    bool ok = AUTSetShortAttribute(obj, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(number)) == AUT_OK &&
              AUTSetStringAttribute(obj, AUT_ATTR_NUMBER_TEXT, numberText) == AUT_OK &&
              AUTSetStringAttribute(obj, AUT_ATTR_LANGUAGE, "Takro") == AUT_OK &&
              AUTSetLongAttribute(obj, AUT_ATTR_FORMAT, 3) == AUT_OK &&
              AUTSetTimestampAttribute(obj, AUT_ATTR_CREATED, stamp) == AUT_OK &&
              AUTSetTimestampAttribute(obj, AUT_ATTR_MODIFIED, stamp) == AUT_OK;
    if (!ok) Fail("cannot create " + name + ": " + Why(AUT_E_IO));
  }
  int id = IdOf(obj);
  update.Commit();
  c.out << "created " << Escape(name) << " (#" << id << ")\n";
  return kOk;
}

int CmdList(Context& c) {
  Expect(c, 0, 1, "list [fb|fc|db|source|all]");
  std::string which = c.args.empty() ? "all" : Lower(c.args[0]);
  std::vector<int> types;
  for (const BlockKind& b : kBlockKinds)
    if (which == "all" || which == b.word) types.push_back(b.type);
  if (which == "all" || which == "source") types.push_back(AUT_TYPE_SOURCE);
  if (types.empty()) Usage("unknown kind " + Quoted(c.args[0]) + ": use fb, fc, db, source or all");
  ProjectFile file(c.options, false);
  Reading reading;
  HAUTOBJ project = TheProject(c.options);
  std::map<int, std::vector<HAUTOBJ>> byType;
  for (HAUTOBJ obj : Find(types.size() == 1 ? types.front() : 0, project))
    byType[AUTGetObjectType(obj)].push_back(obj);
  std::string text;
  if (!c.options.tsv) text = Column("ID", 8) + Column("TYPE", 16) + Column("NAME", 24) + "PATH\n";
  for (int type : types) {
    std::string typeName = tk::objbase::TypeName(type);
    for (HAUTOBJ obj : byType[type]) {
      std::string id = "#" + std::to_string(IdOf(obj));
      std::string name = Escape(NameOf(obj));
      std::string path = Escape(PathOf(obj));
      if (c.options.tsv)
        text += id + '\t' + typeName + '\t' + name + '\t' + path + '\n';
      else
        text += Column(id, 8) + Column(typeName, 16) + Column(name, 24) + path + '\n';
      if (text.size() > 65536) {
        c.out << text;
        text.clear();
      }
    }
  }
  c.out << text;
  return kOk;
}

int CmdRename(Context& c) {
  Expect(c, 2, 2, "rename OBJECT NEW-NAME");
  ProjectFile file(c.options, false);
  Update update;
  HAUTOBJ obj = Resolve(c.options, c.args[0]);
  std::string name = Rename(obj, c.args[1]);
  update.Commit();
  c.out << "renamed " << Escape(c.args[0]) << " to " << Escape(name) << "\n";
  return kOk;
}

int CmdDelete(Context& c) {
  Expect(c, 1, 1, "delete OBJECT");
  ProjectFile file(c.options, false);
  Update update;
  HAUTOBJ obj = Resolve(c.options, c.args[0]);
  std::string name = NameOf(obj);
  // The sources that go with the object, whose files go after the commit.
  std::vector<int> sources;
  if (AUTGetObjectType(obj) == AUT_TYPE_SOURCE) sources.push_back(IdOf(obj));
  for (HAUTOBJ source : Find(AUT_TYPE_SOURCE, obj)) sources.push_back(IdOf(source));
  Check(AUTDeleteObject(obj), "cannot delete " + c.args[0]);
  update.Commit();
  for (int id : sources) tk::objbase::RemoveSourceFiles(SourceFolder(c.options), id, "");
  c.out << "deleted " << Escape(name) << "\n";
  return kOk;
}

int CmdShow(Context& c) {
  Expect(c, 1, 1, "show OBJECT");
  ProjectFile file(c.options, false);
  Reading reading;
  HAUTOBJ obj = Resolve(c.options, c.args[0]);
  auto line = [&](const std::string& key, const std::string& value) {
    if (c.options.tsv)
      c.out << key << '\t' << value << '\n';
    else
      c.out << Column(key + ":", 18) << value << '\n';
  };
  int six[6] = {AUTGetObjectType(obj), IdOf(obj), AUTGetUnitType(obj), AUTGetUnitID(obj), AUTGetEnvType(obj),
                AUTGetEnvID(obj)};
  if (six[4] == 0) Fail("cannot read the project: " + Why(AUT_E_IO));
  line("name", Escape(NameOf(obj)));
  line("type", tk::objbase::TypeName(six[0]));
  line("path", Escape(PathOf(obj)));
  char identity[128];
  std::snprintf(identity, sizeof identity, "0x%X %d 0x%X %d 0x%X %d", six[0], six[1], six[2], six[3], six[4], six[5]);
  line("identity", identity);
  int rc = AUT_OK;
  auto attributes = tk::objbase::ListAttributes(obj, &rc);
  Check(rc, "cannot read the attributes");
  for (const auto& a : attributes) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%X", static_cast<unsigned>(a.id));
    line(std::string("attr ") + id, KindWord(a.kind) + " " + Escape(Value(obj, a.id, a.kind)));
  }
  auto users = tk::objbase::ListUserAttributes(obj, &rc);
  Check(rc, "cannot read the user attributes");
  for (const auto& [n, v] : users) line("user " + Escape(n), Escape(v));
  return kOk;
}

std::vector<unsigned char> ParseHex(const std::string& text) {
  if (text.size() % 2) Usage("binary values are hexadecimal byte pairs");
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    long long v;
    if (!std::isxdigit(static_cast<unsigned char>(text[i])) || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
        !ParseInt("0x" + text.substr(i, 2), 0, 255, &v))
      Usage("bad hexadecimal value " + Quoted(text));
    out.push_back(static_cast<unsigned char>(v));
  }
  return out;
}

int CmdSet(Context& c) {
  Expect(c, 4, 4, "set OBJECT ATTRIBUTE byte|short|long|string|time|binary VALUE");
  long long id;
  if (!ParseInt(c.args[1], 1, UINT32_MAX, &id)) Usage("bad attribute id " + Quoted(c.args[1]));
  std::string kind = Lower(c.args[2]);
  const std::string& value = c.args[3];
  int attr = static_cast<int>(static_cast<std::uint32_t>(id));
  if (attr == AUT_ATTR_NAME && kind != "string") Usage("the name is a text: set OBJECT 4097 string NAME");
  ProjectFile file(c.options, false);
  Update update;
  HAUTOBJ obj = Resolve(c.options, c.args[0]);
  if (KindOfType(AUTGetObjectType(obj)) && (attr == AUT_ATTR_BLOCK_NUMBER || attr == AUT_ATTR_NUMBER_TEXT))
    Usage("the number of a block changes with its name: ovrin rename " + c.args[0] + " NEW-NAME");
  int rc;
  long long n;
  if (attr == AUT_ATTR_NAME) {
    Rename(obj, value);
    rc = AUT_OK;
  } else if (kind == "byte") {
    if (!ParseInt(value, 0, 255, &n)) Usage("a byte is 0 to 255");
    rc = AUTSetByteAttribute(obj, attr, static_cast<unsigned char>(n));
  } else if (kind == "short") {
    if (!ParseInt(value, -32768, 65535, &n)) Usage("a short is -32768 to 65535");
    rc = AUTSetShortAttribute(obj, attr, static_cast<short>(static_cast<std::uint16_t>(n)));
  } else if (kind == "long") {
    if (!ParseInt(value, INT32_MIN, UINT32_MAX, &n)) Usage("a long is a 32-bit number");
    rc = AUTSetLongAttribute(obj, attr, static_cast<int>(static_cast<std::uint32_t>(n)));
  } else if (kind == "string") {
    rc = AUTSetStringAttribute(obj, attr, value.c_str());
  } else if (kind == "time") {
    unsigned char stamp[6];
    if (value == "now") {
      Now(stamp);
    } else {
      auto bytes = ParseHex(value);
      if (bytes.size() != 6) Usage("a time stamp is \"now\" or 6 bytes in hexadecimal");
      std::copy(bytes.begin(), bytes.end(), stamp);
    }
    rc = AUTSetTimestampAttribute(obj, attr, stamp);
  } else if (kind == "binary") {
    auto bytes = ParseHex(value);
    rc = AUTSetLongBinaryAttribute(obj, attr, bytes.data(), static_cast<int>(bytes.size()));
  } else {
    Usage("unknown attribute kind " + Quoted(c.args[2]));
  }
  Check(rc, "cannot set attribute " + c.args[1]);
  update.Commit();
  return kOk;
}

int CmdSetUser(Context& c) {
  Expect(c, 3, 3, "set-user OBJECT NAME VALUE");
  if (c.args[1].empty()) Usage("the attribute name is empty");
  ProjectFile file(c.options, false);
  Update update;
  HAUTOBJ obj = Resolve(c.options, c.args[0]);
  Check(AUTSetUserAttribute(obj, c.args[1].c_str(), c.args[2].c_str()), "cannot set user attribute " + c.args[1]);
  update.Commit();
  return kOk;
}

int CmdUnsetUser(Context& c) {
  Expect(c, 2, 2, "unset-user OBJECT NAME");
  ProjectFile file(c.options, false);
  Update update;
  HAUTOBJ obj = Resolve(c.options, c.args[0]);
  Check(AUTDeleteUserAttribute(obj, c.args[1].c_str()), "cannot remove user attribute " + c.args[1]);
  update.Commit();
  return kOk;
}

HAUTOBJ SourceObject(const Context& c, const std::string& ref) {
  HAUTOBJ obj = Resolve(c.options, ref);
  if (AUTGetObjectType(obj) != AUT_TYPE_SOURCE) Fail(ref + " is not a source");
  return obj;
}

int CmdImport(Context& c) {
  Expect(c, 2, 2, "import SOURCE FILE");
  // Read whole before the project is touched: a file that fails leaves the source as it was.
  std::string body = ReadWholeFile(c.args[1]);
  if (body.find('\0') != std::string::npos) Fail(c.args[1] + " is not a text file");
  ProjectFile file(c.options, false);
  Update update;
  HAUTOBJ obj = SourceObject(c, c.args[0]);
  const int id = IdOf(obj);
  const std::filesystem::path folder = SourceFolder(c.options);
  int rc = AUT_OK;
  const std::string before = tk::objbase::GetString(obj, AUT_ATTR_SOURCE_ATTR, &rc).value_or("");
  if (rc != AUT_E_NOATTR) Check(rc, "cannot read " + c.args[0]);
  // Held by the update, so no other import of the source is between its
  // file and its commit: files of the source that the project does not
  // name are left over from an interrupted import or delete.
  tk::objbase::RemoveSourceFiles(folder, id, before);
  tk::objbase::NewSourceFile written;
  if (!written.Write(folder, id, body)) Fail(written.Problem());
  Check(AUTSetStringAttribute(obj, AUT_ATTR_SOURCE_BODY, body.c_str()), "cannot import into " + c.args[0]);
  Check(AUTSetStringAttribute(obj, AUT_ATTR_SOURCE_ATTR, written.path().c_str()),
        "cannot import into " + c.args[0]);
  update.Commit();
  written.Keep();
  if (tk::objbase::IsSourceFileOf(folder, id, before) && before != written.path()) ::unlink(before.c_str());
  c.out << "imported " << body.size() << " bytes into " << Escape(c.args[0]) << "\n";
  return kOk;
}

int CmdExport(Context& c) {
  Expect(c, 1, 2, "export SOURCE [FILE]");
  std::string body;
  {
    ProjectFile file(c.options, false);
    Reading reading;
    HAUTOBJ obj = SourceObject(c, c.args[0]);
    int rc = AUT_OK;
    body = tk::objbase::GetString(obj, AUT_ATTR_SOURCE_BODY, &rc).value_or("");
    if (rc != AUT_E_NOATTR) Check(rc, "cannot read " + c.args[0]);
  }
  if (c.args.size() == 1)
    c.out << (c.terminal ? Escape(body, Escaping::kLayout) : body);
  else
    ExportTo(c.args[1], body);
  return kOk;
}

// ---- the controller simulator -------------------------------------------------

// An absolute address operand ("A0.0", "MW10", "DB20.DBW2") of the German set.
tk::blkcomp::Operand AddressOperand(const std::string& text) {
  tk::blkcomp::Operand op;
  if (tk::blkcomp::ParseOperandText(text, tk::blkcomp::Mnemonics::German, op) != 0 ||
      op.kind != tk::blkcomp::OperandKind::Address)
    Usage("not an address: " + Quoted(text));
  return op;
}

std::pair<tk::blkcomp::Operand, uint32_t> Assignment(const std::string& text) {
  size_t eq = text.find('=');
  if (eq == std::string::npos) Usage("expected OPERAND=VALUE: " + Quoted(text));
  tk::blkcomp::Operand op = AddressOperand(text.substr(0, eq));
  long long v = 0;
  long long max = op.size == tk::blkcomp::kSizeBit    ? 1
                  : op.size == tk::blkcomp::kSizeByte ? 0xFF
                  : op.size == tk::blkcomp::kSizeWord ? 0xFFFF
                                                      : 0xFFFFFFFFLL;
  if (!ParseInt(text.substr(eq + 1), max == 1 ? 0 : -(max / 2) - 1, max, &v)) Usage("bad value in " + Quoted(text));
  return {op, static_cast<uint32_t>(v)};
}

tk::cpu::ProgramCall CallOf(const std::string& text) {
  std::string t = Lower(text);
  tk::cpu::ProgramCall call;
  unsigned long long n = 0, db = 0;
  size_t slash = t.find('/');
  if (t.rfind("fb", 0) == 0 && slash != std::string::npos && t.compare(slash + 1, 2, "db") == 0 &&
      ParseDecimal(std::string_view(t).substr(2, slash - 2), 65535, &n) &&
      ParseDecimal(std::string_view(t).substr(slash + 3), 65535, &db) && n && db) {
    call.type = tk::cpu::BlockType::FB;
    call.instance = static_cast<uint16_t>(db);
  } else if (t.rfind("fc", 0) == 0 && ParseDecimal(std::string_view(t).substr(2), 65535, &n) && n) {
    call.type = tk::cpu::BlockType::FC;
  } else {
    Usage("a call is FBn/DBm or FCn: " + Quoted(text));
  }
  call.number = static_cast<uint16_t>(n);
  return call;
}

int CmdRun(Context& c) {
  const char* usage = "run CALL[,CALL...] [--online] [--cycles N] [--step MS] [--set OP=V]... [--force OP=V]... [--show OP]...";
  if (c.args.empty()) Usage(std::string("usage: ") + usage);
  std::vector<tk::cpu::ProgramCall> program;
  std::stringstream calls(c.args[0]);
  for (std::string item; std::getline(calls, item, ',');) program.push_back(CallOf(item));
  long long cycles = 1, step = 100;
  std::vector<std::pair<tk::blkcomp::Operand, uint32_t>> sets, forces;
  std::vector<std::pair<std::string, tk::blkcomp::Operand>> shows;
  bool online = false;
  for (size_t i = 1; i < c.args.size(); ++i) {
    const std::string& a = c.args[i];
    if (a == "--online") {
      online = true;
      continue;
    }
    if (i + 1 >= c.args.size()) Usage(a + " needs a value");
    const std::string& v = c.args[++i];
    if (a == "--cycles") {
      if (!ParseInt(v, 1, 1000000, &cycles)) Usage("--cycles takes 1 to 1000000");
    } else if (a == "--step") {
      if (!ParseInt(v, 0, 86400000, &step)) Usage("--step takes 0 to 86400000 milliseconds");
    } else if (a == "--set") {
      sets.push_back(Assignment(v));
    } else if (a == "--force") {
      forces.push_back(Assignment(v));
      if (forces.back().first.area != tk::blkcomp::kAreaInput || forces.back().first.size != tk::blkcomp::kSizeBit)
        Usage("only input bits are forced: " + Quoted(v));
    } else if (a == "--show") {
      shows.emplace_back(v, AddressOperand(v));
    } else {
      Usage("unknown option " + Quoted(a) + "; " + usage);
    }
  }
  tk::cpu::Cpu cpu;
  {
    ProjectFile file(c.options, false);
    // One consistent state of the project, whoever changes it meanwhile.
    Reading reading;
    HAUTOBJ project = TheProject(c.options);
    HAUTOBJ blocks = online ? OnlineFolder(project) : Folder(project, AUT_TYPE_OFFLINE_CONTAINER);
    tk::cpu::DownloadReport report;
    if (!tk::cpu::Download(cpu, blocks, report)) Fail("download: " + report.problem);
  }
  for (const auto& [op, v] : sets) {
    bool ok;
    if (op.area == tk::blkcomp::kAreaInput) {
      // Inputs are set at the periphery and read into the process image each cycle.
      uint32_t n = op.size == tk::blkcomp::kSizeBit ? 0 : op.size == tk::blkcomp::kSizeByte ? 1 : op.size == tk::blkcomp::kSizeWord ? 2 : 4;
      ok = n == 0 ? cpu.SetInput(op.address, op.bit, v != 0) : true;
      for (uint32_t k = 0; ok && k < n; ++k) ok = cpu.SetInputByte(op.address + k, static_cast<uint8_t>(v >> (8 * (n - 1 - k))));
    } else {
      ok = cpu.Write(op.area, op.address, op.size, v, op.db, op.bit);
    }
    if (!ok) Fail("cannot set " + OperandText(op, tk::blkcomp::Mnemonics::German));
  }
  for (const auto& [op, v] : forces)
    if (!cpu.ForceInput(op.address, op.bit, v != 0)) Fail("cannot force " + OperandText(op, tk::blkcomp::Mnemonics::German));
  cpu.SetCyclicProgram(program);
  bool ok = cpu.Start();
  for (long long i = 0; ok && i < cycles; ++i) {
    ok = cpu.RunCycle();
    cpu.AdvanceClock(static_cast<uint64_t>(step));
  }
  std::vector<std::string> unreadable;
  for (const auto& [text, op] : shows) {
    auto v = cpu.Read(op.area, op.address, op.size, op.db, op.bit);
    std::string value = v ? std::to_string(*v) : "-";
    if (!v) unreadable.push_back(Quoted(text));
    c.out << Escape(text) << (c.options.tsv ? "\t" : " = ") << value << "\n";
  }
  if (!ok) {
    const tk::cpu::DiagEntry& e = cpu.diagnostics().back();
    std::string where = e.block.empty() ? "" : e.block + " network " + std::to_string(e.network) + " statement " +
                                                   std::to_string(e.statement) + ": ";
    Fail("STOP: " + where + e.text);
  }
  if (!unreadable.empty()) {
    std::string names;
    for (const std::string& n : unreadable) names += (names.empty() ? "" : ", ") + n;
    Fail("no such place in the controller: " + names);
  }
  return kOk;
}

// ---- the controller simulator as a running controller ----------------------------

volatile sig_atomic_t g_plc_stop = 0;

void OnPlcSignal(int) { g_plc_stop = 1; }

struct PlcArgs {
  std::string socket;
  long long cycle = 10;
  bool offline = false;
  std::vector<std::string> rest;
};

PlcArgs ParsePlcArgs(const Context& c) {
  PlcArgs a;
  for (size_t i = 1; i < c.args.size(); ++i) {
    const std::string& x = c.args[i];
    if (x == "--offline") {
      a.offline = true;
    } else if (x == "--socket" || x == "--cycle") {
      if (i + 1 >= c.args.size()) Usage(x + " needs a value");
      const std::string& v = c.args[++i];
      if (x == "--socket")
        a.socket = v;
      else if (!ParseInt(v, 1, 60000, &a.cycle))
        Usage("--cycle takes 1 to 60000 milliseconds");
    } else {
      a.rest.push_back(x);
    }
  }
  if (a.socket.empty()) {
    if (c.options.project.empty()) Usage("no project file: use --project FILE, TK_PROJECT or --socket PATH");
    a.socket = tk::cpu::DefaultSocketPath(c.options.project);
  }
  return a;
}

// Why a controller cannot be talked to, as a user reads it.
std::string PlcTrouble(uint32_t rc, const std::string& socket) {
  switch (rc) {
    case tk::onl::kOnlBusy:
      return "the controller on " + socket + " serves as many clients as it can; try again later";
    case tk::onl::kOnlTimeout:
      return "the controller on " + socket + " does not answer in time (is it stopped?)";
    case tk::onl::kOnlLost:
      return "the connection to the controller on " + socket + " broke off";
    case tk::onl::kOnlNoPath:
      return "no socket path: " + socket;
    default:
      return "no controller runs on " + socket + " (ovrin plc start)";
  }
}

std::unique_ptr<tk::onl::Connection> PlcConnect(const std::string& socket) {
  std::unique_ptr<tk::onl::Connection> link;
  if (uint32_t rc = tk::onl::Connection::Open(socket, link, nullptr)) Fail(PlcTrouble(rc, socket));
  return link;
}

void PlcCheck(uint32_t rc, const std::string& what, const std::string& socket) {
  if (rc == tk::onl::kOnlLost || rc == tk::onl::kOnlTimeout || rc == tk::onl::kOnlBusy)
    Fail(what + ": " + PlcTrouble(rc, socket));
  if (rc) Fail(what + ": the controller refused");
}

tk::onl::Address PlcAddress(const tk::blkcomp::Operand& op) {
  return {op.area, op.address, op.size, op.db, op.bit};
}

int PlcServe(Context& c, const PlcArgs& a) {
  if (a.rest.size() != 1) Usage("usage: plc serve CALL[,CALL...] [--socket PATH] [--cycle MS] [--offline]");
  std::vector<tk::cpu::ProgramCall> program;
  std::stringstream calls(a.rest[0]);
  for (std::string item; std::getline(calls, item, ',');) program.push_back(CallOf(item));
  const Options options = c.options;
  tk::cpu::ServerOptions so;
  so.socket_path = a.socket;
  so.cycle_ms = static_cast<uint32_t>(a.cycle);
  so.download = [options, program, offline = a.offline](std::string& problem) -> std::unique_ptr<tk::cpu::Cpu> {
    auto cpu = std::make_unique<tk::cpu::Cpu>();
    cpu->SetClockSource(tk::cpu::RealTimeMs);
    try {
      ProjectFile file(options, false);
      // One consistent state of the project, whoever changes it meanwhile.
      Reading reading;
      HAUTOBJ project = TheProject(options);
      HAUTOBJ blocks = offline ? Folder(project, AUT_TYPE_OFFLINE_CONTAINER) : OnlineFolder(project);
      tk::cpu::DownloadReport report;
      if (!tk::cpu::Download(*cpu, blocks, report)) {
        problem = report.problem;
        return nullptr;
      }
    } catch (const Failure& f) {
      problem = f.message;
      return nullptr;
    }
    cpu->SetCyclicProgram(program);
    if (!cpu->Start()) {
      problem = cpu->diagnostics().empty() ? "the controller stays in STOP" : cpu->diagnostics().back().text;
      return nullptr;
    }
    return cpu;
  };
  so.should_stop = [] { return g_plc_stop != 0; };
  so.listening = [&c, &a] { c.out << "listening on " << a.socket << std::endl; };
  std::string problem;
  std::unique_ptr<tk::cpu::Cpu> cpu = so.download(problem);
  if (!cpu) Fail("download: " + problem);
  struct sigaction sa {};
  sa.sa_handler = OnPlcSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  // The starter may have gone: what goes to a closed error pipe is lost,
  // never the controller.
  signal(SIGPIPE, SIG_IGN);
  if (tk::cpu::Serve(*cpu, so, problem)) Fail(problem);
  return kOk;
}

// Starts `ovrin plc serve` as a process of its own and waits until it listens.
int PlcStart(Context& c, const PlcArgs& a) {
  std::unique_ptr<tk::onl::Connection> running;
  const uint32_t probe = tk::onl::Connection::Open(a.socket, running, nullptr);
  if (probe == 0 || probe == tk::onl::kOnlBusy) Fail("a controller already runs on " + a.socket);
  if (probe == tk::onl::kOnlTimeout) Fail(PlcTrouble(probe, a.socket));
  std::vector<std::string> argv{"ovrin"};
  if (!c.options.project.empty()) argv.insert(argv.end(), {"--project", c.options.project});
  if (!c.options.projectName.empty()) argv.insert(argv.end(), {"--name", c.options.projectName});
  argv.push_back("plc");
  argv.push_back("serve");
  argv.insert(argv.end(), c.args.begin() + 1, c.args.end());
  argv.insert(argv.end(), {"--socket", a.socket});
  std::vector<char*> raw;
  for (std::string& s : argv) raw.push_back(s.data());
  raw.push_back(nullptr);
  // The controller's errors come back through a pipe: why it ended at
  // once is told here.
  int errors[2];
  if (pipe2(errors, O_CLOEXEC) != 0) Fail("cannot start the controller: " + SystemError(errno));
  const pid_t pid = fork();
  if (pid < 0) {
    close(errors[0]);
    close(errors[1]);
    Fail("cannot start the controller: " + SystemError(errno));
  }
  if (pid == 0) {
    setsid();
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
    }
    dup2(errors[1], 2);
    execv("/proc/self/exe", raw.data());
    _exit(127);
  }
  close(errors[1]);
  auto reason = [&] {
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(errors[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  };
  for (int i = 0; i < 200; ++i) {
    std::unique_ptr<tk::onl::Connection> link;
    if (!tk::onl::Connection::Open(a.socket, link, nullptr)) {
      close(errors[0]);
      c.out << "controller " << pid << " on " << a.socket << "\n";
      return kOk;
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      const std::string why = reason();
      close(errors[0]);
      Fail("the controller ended at once: " + (why.empty() ? "no reason given" : why));
    }
    usleep(50000);
  }
  close(errors[0]);
  Fail("the controller does not answer on " + a.socket);
}

int CmdPlc(Context& c) {
  const char* usage =
      "plc serve|start CALLS | stop | status | run | halt | download | diag | set OP=V... | show OP... | "
      "force IN=V... | unforce IN... | forces";
  if (c.args.empty()) Usage(std::string("usage: ") + usage);
  const std::string& what = c.args[0];
  const PlcArgs a = ParsePlcArgs(c);
  if (what == "serve") return PlcServe(c, a);
  if (what == "start") return PlcStart(c, a);
  auto link = PlcConnect(a.socket);
  const char* sep = c.options.tsv ? "\t" : " = ";
  if (what == "stop") {
    PlcCheck(link->Shutdown(), "stop", a.socket);
  } else if (what == "status") {
    bool run = false;
    uint64_t cycles = 0;
    std::string fault;
    PlcCheck(link->GetState(&run, &cycles, &fault), "status", a.socket);
    c.out << (run ? "RUN" : "STOP") << sep << cycles << (fault.empty() ? "" : sep + fault) << "\n";
  } else if (what == "run" || what == "halt") {
    PlcCheck(link->SetRun(what == "run"), what, a.socket);
  } else if (what == "download") {
    std::string problem;
    // Loading a project takes longer than an answer.
    link->SetAnswerTimeout(120000);
    if (uint32_t rc = link->Download(&problem)) {
      if (rc != tk::onl::kOnlRefused) PlcCheck(rc, "download", a.socket);
      Fail("download: " + (problem.empty() ? "the controller refused" : problem));
    }
  } else if (what == "diag") {
    std::vector<std::string> lines;
    PlcCheck(link->Diagnostics(lines), "diag", a.socket);
    for (const std::string& l : lines) c.out << Escape(l) << "\n";
  } else if (what == "set") {
    if (a.rest.empty()) Usage("usage: plc set OP=V...");
    // All of them reach the controller together, between two cycles.
    std::vector<std::pair<tk::onl::Address, uint32_t>> operands;
    for (const std::string& x : a.rest) {
      const auto [op, v] = Assignment(x);
      operands.emplace_back(PlcAddress(op), v);
    }
    size_t refused = 0;
    const uint32_t rc = link->Modify(operands, &refused);
    if (rc == tk::onl::kOnlRefused && refused < a.rest.size())
      Fail("set " + a.rest[refused] + ": the controller refused; nothing was set");
    PlcCheck(rc, "set", a.socket);
  } else if (what == "force" || what == "unforce") {
    const bool force = what == "force";
    if (a.rest.empty()) Usage(force ? "usage: plc force IN=V..." : "usage: plc unforce IN...");
    for (const std::string& x : a.rest) {
      const auto [op, v] = force ? Assignment(x) : std::make_pair(AddressOperand(x), 0u);
      if (op.area != tk::blkcomp::kAreaInput || op.size != tk::blkcomp::kSizeBit)
        Usage("only input bits are forced: " + Quoted(x));
      PlcCheck(link->Force(op.address, op.bit, force ? (v != 0 ? 1 : 0) : -1), what + " " + x, a.socket);
    }
  } else if (what == "forces") {
    uint32_t forced = 0;
    PlcCheck(link->ForceState(&forced), "forces", a.socket);
    c.out << forced << "\n";
  } else if (what == "show") {
    if (a.rest.empty()) Usage("usage: plc show OP...");
    for (const std::string& x : a.rest) {
      uint32_t v = 0;
      PlcCheck(link->Read(PlcAddress(AddressOperand(x)), &v), "show " + x, a.socket);
      c.out << Escape(x) << sep << v << "\n";
    }
  } else {
    Usage(std::string("usage: ") + usage);
  }
  return kOk;
}

// ---- the editor's automation object ---------------------------------------------

// The editor's document object, served by the program tkeditor.
constexpr GUID kEditorDocument = tk::com::MakeGuid(kTkEditorAutomationClsid);

using Six = std::array<int, 6>;

// "T,I,UT,UI,ET,EI" (decimal or 0x hexadecimal numbers), else an object of
// the project.
std::optional<Six> ParseSix(const std::string& text) {
  if (text.find(',') == std::string::npos) return std::nullopt;
  Six six{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    const std::size_t comma = text.find(',', at);
    if ((comma == std::string::npos) != (i == 5)) Usage("six numbers are needed: " + text);
    long long v = 0;
    if (!ParseInt(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at), INT32_MIN,
                  UINT32_MAX, &v))
      Usage("bad number in " + text);
    six[i] = static_cast<int>(static_cast<uint32_t>(v));
    at = comma + 1;
  }
  return six;
}

std::string SixText(const Six& six) {
  char text[128];
  std::snprintf(text, sizeof text, "0x%X %d 0x%X %d 0x%X %d", static_cast<unsigned>(six[0]), six[1],
                static_cast<unsigned>(six[2]), six[3], static_cast<unsigned>(six[4]), six[5]);
  return text;
}

std::string HrText(HRESULT hr) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// The six numbers of objects named on the command line, read before the
// editor is called (the project is closed again, so that the editor can
// work on it). `names` takes each object's name in the project (empty for
// one given by its six numbers).
std::vector<Six> Identities(const Context& c, const std::vector<std::string>& refs,
                            std::vector<std::string>* names = nullptr) {
  std::vector<Six> out;
  std::vector<std::string> named;
  for (const std::string& r : refs)
    if (!ParseSix(r)) named.push_back(r);
  std::map<std::string, std::pair<Six, std::string>> found;
  if (!named.empty()) {
    ProjectFile file(c.options, false);
    Reading reading;
    for (const std::string& r : named) {
      HAUTOBJ obj = Resolve(c.options, r);
      found[r] = {{AUTGetObjectType(obj), IdOf(obj), AUTGetUnitType(obj), AUTGetUnitID(obj), AUTGetEnvType(obj),
                   AUTGetEnvID(obj)},
                  NameOf(obj)};
    }
  }
  for (const std::string& r : refs) {
    out.push_back(ParseSix(r) ? *ParseSix(r) : found[r].first);
    if (names != nullptr) names->push_back(ParseSix(r) ? std::string() : found[r].second);
  }
  return out;
}

struct EditorCall {
  std::string verb;
  std::string object;
  long long deferred = 0;
  std::string options;
  long long openMode = 0;
  long long flags = 0;
  std::optional<std::string> array;
  bool objects = false;
  bool many = false;
  bool hwnd = false;
};

HRESULT Call(IDispatch* editor, DISPID id, std::vector<VARIANT>& naturalOrder, VARIANT* result,
             EXCEPINFO* excep = nullptr) {
  std::vector<VARIANT> reversed(naturalOrder.rbegin(), naturalOrder.rend());
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  return editor->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, excep, nullptr);
}

// The verb as the editor reads it is "make".
bool IsMake(const std::string& verb) {
  std::string word = Lower(verb);
  word.erase(0, word.find_first_not_of(" \t"));
  word.erase(word.find_last_not_of(" \t") + 1);
  return word == "make";
}

// Whether an answer of SetParam or SetObjectArray says the request failed:
// -1, or a "make" result other than made (0x1000), made with warnings
// (0x1010) or pending (0).
bool AnswerIsFailure(const std::string& verb, long result) {
  return result != 0 && (!IsMake(verb) || (result != 0x1000 && result != 0x1010));
}

std::string NoAnswerText() {
  return "no answer within " + std::to_string(tk::com::LocalServerCallTimeoutMs() / 1000) +
         " s (is it stopped? TK_COM_CALL_TIMEOUT_MS sets the limit in milliseconds)";
}

VARIANT Long(long long v) {
  VARIANT out;
  out.vt = VT_I4;
  out.lVal = static_cast<LONG>(v);
  return out;
}

// Registers in-process COM server modules (their DllRegisterServer) under
// HKEY_CLASSES_ROOT of the registry, as an installation does.
int CmdRegister(Context& c) {
  Expect(c, 1, 64, "register LIBRARY...");
  int status = kOk;
  for (const std::string& path : c.args) {
    void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      c.err << "ovrin: cannot load " << path << ": " << ::dlerror() << "\n";
      status = kFailed;
      continue;
    }
    using RegisterFn = HRESULT (*)();
    auto reg = reinterpret_cast<RegisterFn>(::dlsym(lib, "DllRegisterServer"));
    const HRESULT hr = reg ? reg() : E_FAIL;
    if (FAILED(hr)) {
      c.err << "ovrin: " << path << (reg ? " refused its registration" : " is no server module") << "\n";
      status = kFailed;
    } else {
      c.out << "registered " << path << "\n";
    }
  }
  return status;
}

// The host's folder, where the editor puts what it makes for the host
// (Z9tmp): the registry's value, else the user's data folder for the host
// ($XDG_DATA_HOME/ovrin, ~/.local/share/ovrin), which is then recorded for
// the editor and the host's other libraries. Empty when there is none.
std::string HostFolder() {
  constexpr const char* kPaths = "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\Paths";
  constexpr const char* kValue = "Ovrin_Dir";
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kPaths, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return std::string();
  std::string folder;
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(key, kValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
      size > 1) {
    std::vector<char> text(size + 1, '\0');
    if (RegQueryValueEx(key, kValue, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) ==
        ERROR_SUCCESS)
      folder = text.data();
  }
  if (folder.empty()) {
    // Only absolute folders: nothing is ever put relative to the working folder.
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (data != nullptr && data[0] == '/')
      folder = (std::filesystem::path(data) / "ovrin").string();
    else if (home != nullptr && home[0] == '/')
      folder = (std::filesystem::path(home) / ".local/share/ovrin").string();
    if (!folder.empty() &&
        RegSetValueEx(key, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                      static_cast<DWORD>(folder.size() + 1)) != ERROR_SUCCESS)
      folder.clear();
  }
  RegCloseKey(key);
  return folder;
}

int CmdEditor(Context& c) {
  EditorCall call;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < c.args.size(); ++i) {
    const std::string& a = c.args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= c.args.size()) Usage(a + " needs a value");
      return c.args[++i];
    };
    auto number = [&](long long* out) {
      const std::string& v = value();
      if (!ParseInt(v, INT32_MIN, INT32_MAX, out)) Usage("bad number for " + a + ": " + v);
    };
    if (a == "--deferred") number(&call.deferred);
    else if (a == "--options") call.options = value();
    else if (a == "--open-mode") number(&call.openMode);
    else if (a == "--flags") number(&call.flags);
    else if (a == "--array") call.array = value();
    else if (a == "--objects") call.objects = true;
    else if (a == "--many") call.many = true;
    else if (a == "--hwnd") call.hwnd = true;
    else if (!a.empty() && a[0] == '-' && a.find(',') == std::string::npos) Usage("unknown option " + a);
    else positional.push_back(a);
  }
  if (positional.size() == 1 || positional.size() > 2) Usage("editor [VERB OBJECT] [OPTIONS]");
  if (positional.empty() && !call.array && !call.objects && !call.many && !call.hwnd)
    Usage("editor [VERB OBJECT] [OPTIONS]");
  std::vector<std::string> refs;
  if (!positional.empty()) {
    call.verb = positional[0];
    refs.push_back(positional[1]);
  }
  if (call.array) refs.push_back(*call.array);
  std::vector<std::string> names;
  const std::vector<Six> six = Identities(c, refs, &names);
  // The editor's print goes into the host's folder, which it must know.
  std::string verbWord = Lower(call.verb);
  std::erase(verbWord, ' ');
  const std::string host = HostFolder();
  if (verbWord == "print" && host.empty())
    Fail("the host's folder is not known: neither the registry nor XDG_DATA_HOME or HOME names one");
  std::string printed;
  if (verbWord == "print" && (call.flags & 2) == 0 && !names.empty() && !names[0].empty())
    printed = (std::filesystem::path(host) / "Z9tmp" / (names[0] + ".pdf")).string();
  // The file is named once the editor has written it anew.
  std::error_code noFile;
  const auto printedBefore = printed.empty() ? std::filesystem::file_time_type()
                                              : std::filesystem::last_write_time(printed, noFile);

  // An editor that is started for the call works on this project, and the
  // request names it: an editor of another project refuses it.
  std::string project;
  if (!c.options.project.empty()) {
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(c.options.project, ec).string();
    project = ec ? c.options.project : absolute;
    ::setenv("TK_PROJECT", project.c_str(), 1);
  }
  tk::com::ComPtr<IDispatch> editor;
  const HRESULT created = tk::com::CreateInstance(kEditorDocument, &editor, CLSCTX_LOCAL_SERVER);
  if (FAILED(created)) {
    if (created == REGDB_E_CLASSNOTREG) Fail("the editor is not registered (run \"tkeditor -RegServer\")");
    if (created == RPC_E_TIMEOUT) Fail("the editor did not answer in time: " + NoAnswerText());
    Fail("cannot reach the editor: " + HrText(created));
  }
  auto line = [&](const std::string& key, const std::string& value) {
    c.out << key << (c.options.tsv ? "\t" : " ") << value << "\n";
  };
  auto failed = [&](const char* what, HRESULT hr) {
    if (hr == RPC_E_TIMEOUT)
      Fail(std::string(what) + ": the editor did not answer in time: " + NoAnswerText());
    Fail(std::string(what) + " failed: " + HrText(hr));
  };
  // The exit status follows the editor's answers.
  int status = kOk;
  auto answer = [&](const char* what, LONG result) {
    line(what, std::to_string(result));
    if (AnswerIsFailure(call.verb, result)) {
      c.err << "ovrin: " << what << " answered " << result << ": the request failed"
            << (IsMake(call.verb) && !call.options.empty() ? "; the messages are in " + Escape(call.options)
                                                           : "")
            << "\n";
      status = kFailed;
    }
  };

  // A make appends its messages to the file its options name; what this
  // call appends is shown.
  const bool showMessages = verbWord == "make" && !call.options.empty();
  std::uintmax_t messagesBefore = 0;
  if (showMessages) {
    std::error_code ec;
    messagesBefore = std::filesystem::file_size(call.options, ec);
    if (ec) messagesBefore = 0;
  }
  if (!call.verb.empty()) {
    BSTR verb = tk::com::Utf8ToBstr(call.verb), options = tk::com::Utf8ToBstr(call.options),
         named = tk::com::Utf8ToBstr(project);
    std::vector<VARIANT> args;
    for (int v : six[0]) args.push_back(Long(v));
    VARIANT text;
    text.vt = VT_BSTR;
    text.bstrVal = verb;
    args.push_back(text);
    args.push_back(Long(call.deferred));
    text.bstrVal = options;
    args.push_back(text);
    args.push_back(Long(call.openMode));
    text.bstrVal = named;
    args.push_back(text);
    args.push_back(Long(call.flags));
    tk::com::Variant result;
    EXCEPINFO excep{};
    const HRESULT hr = Call(editor.Get(), 1, args, &result, &excep);
    SysFreeString(verb);
    SysFreeString(options);
    SysFreeString(named);
    const std::string description = tk::com::BstrToUtf8(excep.bstrDescription);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    if (hr == DISP_E_EXCEPTION && !description.empty()) Fail("SetParam refused: " + description);
    if (FAILED(hr)) failed("SetParam", hr);
    answer("SetParam", result.lVal);
    std::error_code ec;
    if (status == kOk && !printed.empty()) {
      const auto written = std::filesystem::last_write_time(printed, ec);
      if (!ec && (noFile || written != printedBefore)) line("file", printed);
    }
    if (showMessages && std::filesystem::exists(call.options, ec)) {
      const std::string body = ReadWholeFile(call.options);
      const std::string_view appended =
          messagesBefore < body.size() ? std::string_view(body).substr(messagesBefore) : std::string_view();
      for (const MadeMessage& m : MadeMessages(appended)) {
        const std::string number = std::to_string(m.number);
        if (c.options.tsv)
          c.out << "message\t" << number << "\t" << Escape(m.text, Escaping::kField) << "\n";
        else
          c.out << "message " << number << " " << Escape(m.text, Escaping::kMessage) << "\n";
      }
    }
  }
  if (call.array) {
    std::vector<VARIANT> args;
    for (int v : six.back()) args.push_back(Long(v));
    tk::com::Variant result;
    if (const HRESULT hr = Call(editor.Get(), 2, args, &result); FAILED(hr)) failed("SetObjectArray", hr);
    answer("SetObjectArray", result.lVal);
  }
  if (call.objects) {
    LONG count = 0;
    VARIANT out;
    out.vt = VT_BYREF | VT_I4;
    out.plVal = &count;
    std::vector<VARIANT> args{out};
    tk::com::Variant result;
    if (const HRESULT hr = Call(editor.Get(), 4, args, &result); FAILED(hr)) failed("GetObjectCount", hr);
    line("GetObjectCount", std::to_string(count));
    // The editor answers the opened object, the result object, then E_FAIL.
    for (int round = 0; round < 3; ++round) {
      std::array<LONG, 6> values{};
      std::vector<VARIANT> outs;
      for (LONG& v : values) {
        VARIANT ref;
        ref.vt = VT_BYREF | VT_I4;
        ref.plVal = &v;
        outs.push_back(ref);
      }
      tk::com::Variant got;
      const HRESULT hr = Call(editor.Get(), 5, outs, &got);
      if (hr == E_FAIL) {
        line("GetObjectArray", "E_FAIL");
        break;
      }
      if (FAILED(hr)) failed("GetObjectArray", hr);
      line("GetObjectArray", SixText({static_cast<int>(values[0]), static_cast<int>(values[1]),
                                      static_cast<int>(values[2]), static_cast<int>(values[3]),
                                      static_cast<int>(values[4]), static_cast<int>(values[5])}));
    }
  }
  if (call.many) {
    BSTR empty = tk::com::Utf8ToBstr("");
    std::vector<VARIANT> args;
    for (int i = 0; i < 7; ++i) {
      if (i % 2 == 0) {
        args.push_back(Long(0));
      } else {
        VARIANT text;
        text.vt = VT_BSTR;
        text.bstrVal = empty;
        args.push_back(text);
      }
    }
    tk::com::Variant result;
    const HRESULT hr = Call(editor.Get(), 3, args, &result);
    SysFreeString(empty);
    line("SetManyParam", hr == E_NOTIMPL ? std::string("E_NOTIMPL") : HrText(hr));
  }
  if (call.hwnd) {
    std::vector<VARIANT> args;
    tk::com::Variant result;
    if (const HRESULT hr = Call(editor.Get(), 6, args, &result); FAILED(hr)) failed("HWNDApp", hr);
    line("HWNDApp", std::to_string(result.lVal));
  }
  return status;
}

struct Command {
  const char* name;
  const char* args;
  const char* summary;
  int (*run)(Context&);
};

const std::vector<Command>& Commands() {
  static const std::vector<Command>& commands = *new std::vector<Command>{
      {"create-project", "NAME",
       "create the file (when missing) and a project with program, block and source folders",
       CmdCreateProject},
      {"create", "fb|fc|db NUMBER | source NAME", "create a block or a source", CmdCreate},
      {"list", "[fb|fc|db|source|all]", "list the blocks and sources", CmdList},
      {"rename", "OBJECT NEW-NAME", "rename a block (a new number) or a source", CmdRename},
      {"delete", "OBJECT", "delete a block or source", CmdDelete},
      {"show", "OBJECT", "show identity, attributes and user attributes", CmdShow},
      {"set", "OBJECT ATTRIBUTE KIND VALUE", "set an attribute (byte, short, long, string, time, binary)",
       CmdSet},
      {"set-user", "OBJECT NAME VALUE", "set a user attribute", CmdSetUser},
      {"unset-user", "OBJECT NAME", "remove a user attribute", CmdUnsetUser},
      {"import", "SOURCE FILE", "replace a source's text by a file", CmdImport},
      {"export", "SOURCE [FILE]", "write a source's text to a file or standard output", CmdExport},
      {"create-cpu", "", "add a CPU module with its online block folder (create-project makes one)",
       CmdCreateCpu},
      {"download", "OBJECT...", "copy blocks into the CPU module's online folder (replacing earlier ones)",
       CmdDownload},
      {"run", "CALLS [OPTIONS]",
       "load the program's blocks (--online: the downloaded ones) into the controller simulator, run cycles, "
       "show "
       "values",
       CmdRun},
      {"plc",
       "serve|start CALLS | stop | status | run | halt | download | diag | set OP=V... | show OP... "
       "[--socket PATH] [--cycle MS] [--offline]",
       "the project's controller as a process of its own: serve runs it here, start in the background; the "
       "others talk to the running one",
       CmdPlc},
      {"register", "LIBRARY...", "register in-process server modules (their classes under HKEY_CLASSES_ROOT)",
       CmdRegister},
      {"editor", "[VERB OBJECT] [OPTIONS]",
       "call the editor's document object: SetParam with the verb (--deferred N, --options TEXT, --open-mode "
       "N, "
       "--flags N), then --array OBJECT (SetObjectArray), --objects (GetObjectCount, GetObjectArray), --many "
       "(SetManyParam), --hwnd (HWNDApp); OBJECT may be six numbers T,I,UT,UI,ET,EI; \"make\" with --options "
       "FILE "
       "shows the messages it writes to FILE; \"print\" names the file it writes into the host's folder",
       CmdEditor},
  };
  return commands;
}

void Help(std::ostream& out) {
  out << "usage: ovrin [--project FILE] [--name PROJECT] [--tsv] COMMAND [ARGS]\n\n"
         "Works on a project file (--project, else the TK_PROJECT environment variable).\n"
         "--name chooses the project when the file holds several; --tsv gives\n"
         "tab-separated output without headers for scripts.\n"
         "OBJECT is a block (FB5, DB3, SFC17; numbers are decimal), a source name or #ID.\n"
         "In the output, tabs, line breaks and backslashes in names and values are\n"
         "written as \\t, \\n, \\r and \\\\, other control characters as \\xHH.\n\n"
         "commands:\n";
  for (const Command& c : Commands())
    out << "  " << std::left << std::setw(15) << c.name << std::setw(32) << c.args << c.summary << "\n";
  out << "\nExit status: 0 done, 1 failed, 2 bad command line.\n";
}

}  // namespace

std::vector<MadeMessage> MadeMessages(std::string_view appended) {
  constexpr unsigned long kHasHelp = 0x2000000ul;
  std::vector<MadeMessage> out;
  bool helpLine = false;
  while (!appended.empty()) {
    std::size_t end = appended.find('\n');
    std::string_view line = appended.substr(0, end);
    appended.remove_prefix(end == std::string_view::npos ? appended.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (helpLine) {
      helpLine = false;
      continue;
    }
    unsigned long fields[6] = {};
    bool ok = true;
    for (unsigned long& field : fields) {
      const std::size_t blank = line.find(' ');
      const std::string_view digits = line.substr(0, blank);
      const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), field, 16);
      if (blank == std::string_view::npos || digits.empty() || r.ec != std::errc() ||
          r.ptr != digits.data() + digits.size()) {
        ok = false;
        break;
      }
      line.remove_prefix(blank + 1);
    }
    if (!ok) continue;
    MadeMessage m{fields[5], std::string(line)};
    if (m.text.find_first_not_of(' ') == std::string::npos) m.text = "TKR " + std::to_string(m.number);
    out.push_back(std::move(m));
    helpLine = (fields[0] & kHasHelp) != 0;
  }
  return out;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal) {
  Options options;
  if (const char* env = std::getenv("TK_PROJECT")) options.project = env;
  std::size_t i = 0;
  try {
    for (; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a == "--help" || a == "-h") {
        Help(out);
        return kOk;
      } else if (a == "--project" || a == "--name") {
        if (i + 1 >= args.size()) Usage(a + " needs a value");
        (a == "--project" ? options.project : options.projectName) = args[++i];
      } else if (a == "--tsv") {
        options.tsv = true;
      } else if (!a.empty() && a[0] == '-') {
        Usage("unknown option " + a);
      } else {
        break;
      }
    }
    if (i >= args.size()) Usage("no command (see ovrin --help)");
    const std::string& name = args[i];
    for (const Command& c : Commands()) {
      if (name != c.name) continue;
      Context ctx{options, std::vector<std::string>(args.begin() + static_cast<long>(i) + 1, args.end()), out, err,
                  terminal};
      for (const std::string& a : ctx.args)
        if (a == "--help" || a == "-h") {
          out << "usage: ovrin " << c.name << " " << c.args << "\n  " << c.summary << "\n";
          return kOk;
        }
      return c.run(ctx);
    }
    Usage("unknown command " + Quoted(name) + " (see ovrin --help)");
  } catch (const Failure& f) {
    err << "ovrin: " << Escape(f.message, Escaping::kMessage) << "\n";
    AUTCloseProject();
    return f.code;
  } catch (const std::exception& e) {
    err << "ovrin: " << Escape(e.what(), Escaping::kMessage) << "\n";
    AUTCloseProject();
    return kFailed;
  }
}

}  // namespace tk::ovrin
