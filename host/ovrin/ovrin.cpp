#include "host/ovrin/ovrin.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "host/objbase/objbase.h"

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
};

// ---- project access ----------------------------------------------------

struct ProjectFile {
  explicit ProjectFile(const Options& o, bool create) {
    if (o.project.empty()) Usage("no project file: use --project FILE or set TK_PROJECT");
    Check(AUTOpenProject(o.project.c_str(), create ? AUT_OPEN_CREATE : 0), "cannot open the project");
    set = AUTOpenObjectSet(AUT_SET_PROJECT);
    if (!set) Fail("cannot open an object set: " + Why(AUT_E_IO));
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

// Every object of `type` below container (null: the whole file).
std::vector<HAUTOBJ> Find(int type, HAUTOBJ container, HAUTFILTER filter = nullptr) {
  HAUTARRAY array = AUTObjectArrayCreate();
  std::vector<HAUTOBJ> out;
  if (AUTGetObjectArray(type, container, filter, 0, array) == AUT_OK) {
    for (int i = 0, n = AUTObjectArraySize(array); i < n; ++i) out.push_back(AUTObjectArrayGetAt(array, i));
  }
  AUTObjectArrayDelete(array);
  return out;
}

HAUTOBJ FindNamed(int type, HAUTOBJ container, const std::string& name) {
  HAUTFILTER f = AUTCreateFilter();
  AUTAddFilterTextItem(f, 0, AUT_ATTR_NAME, 0, name.c_str(), 0, 1);
  auto found = Find(type, container, f);
  AUTDestroyFilter(f);
  return found.empty() ? nullptr : found.front();
}

HAUTOBJ TheProject(const Options& o) {
  auto projects = Find(AUT_TYPE_PROJECT, nullptr);
  if (!o.projectName.empty()) {
    for (HAUTOBJ p : projects)
      if (tk::objbase::Name(p) == o.projectName) return p;
    Fail("no project named \"" + o.projectName + "\" in " + o.project);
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

struct BlockKind {
  const char* word;
  const char* prefix;
  int type;
};
constexpr BlockKind kBlockKinds[] = {
    {"fb", "FB", AUT_TYPE_FB},
    {"fc", "FC", AUT_TYPE_FC},
    {"db", "DB", AUT_TYPE_DB},
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ParseInt(const std::string& text, long long lo, long long hi, long long* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 0);
  if (errno || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// An object given on the command line: "#<id>", a block name ("FB5") or a
// source name.
HAUTOBJ Resolve(const Options& o, const std::string& ref) {
  HAUTOBJ project = TheProject(o);
  if (ref.size() > 1 && ref[0] == '#') {
    long long id;
    if (!ParseInt(ref.substr(1), 1, INT32_MAX, &id)) Usage("bad object id: " + ref);
    for (HAUTOBJ obj : Find(0, project))
      if (AUTGetObjectID(obj) == id) return obj;
    Fail("no object " + ref + " in the project");
  }
  for (const BlockKind& k : kBlockKinds) {
    if (HAUTOBJ obj = FindNamed(k.type, project, ref)) return obj;
    // "fb5" finds FB5
    if (ref.size() > 2 && Lower(ref.substr(0, 2)) == k.word)
      if (HAUTOBJ obj = FindNamed(k.type, project, k.prefix + ref.substr(2))) return obj;
  }
  if (HAUTOBJ obj = FindNamed(AUT_TYPE_SOURCE, project, ref)) return obj;
  Fail("no block or source named \"" + ref + "\" in the project");
}

// Host time stamp of now: milliseconds of the day and days since 1984-01-01.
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
  for (int i = 0; i < 4; ++i) stamp[i] = static_cast<unsigned char>(ms >> (8 * i));
  stamp[4] = static_cast<unsigned char>(days);
  stamp[5] = static_cast<unsigned char>(days >> 8);
}

std::string StampText(const unsigned char s[6]) {
  std::uint32_t ms = s[0] | (s[1] << 8) | (s[2] << 16) | (static_cast<std::uint32_t>(s[3]) << 24);
  int days = s[4] | (s[5] << 8);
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

std::string Value(HAUTOBJ obj, int id, tk::objbase::AttrKind k) {
  switch (k) {
    case tk::objbase::AttrKind::Byte: {
      unsigned char v = 0;
      AUTGetByteAttribute(obj, id, &v);
      return std::to_string(v);
    }
    case tk::objbase::AttrKind::Short: {
      short v = 0;
      AUTGetShortAttribute(obj, id, &v);
      return std::to_string(v);
    }
    case tk::objbase::AttrKind::Long: {
      int v = 0;
      AUTGetLongAttribute(obj, id, &v);
      return std::to_string(v);
    }
    case tk::objbase::AttrKind::String: return tk::objbase::GetString(obj, id).value_or("");
    case tk::objbase::AttrKind::Timestamp: {
      unsigned char s[6] = {};
      AUTGetTimestampAttribute(obj, id, s);
      return StampText(s);
    }
    case tk::objbase::AttrKind::Binary: return Hex(tk::objbase::GetBinary(obj, id).value_or(std::vector<unsigned char>{}));
  }
  return "";
}

std::string PathOf(HAUTOBJ obj) {
  char buf[4096];
  buf[0] = '\0';
  AUTGetPath(obj, buf, sizeof buf);
  return buf;
}

void Expect(const Context& c, std::size_t min, std::size_t max, const char* usage) {
  if (c.args.size() < min || c.args.size() > max) Usage(std::string("usage: ovrin ") + usage);
}

// ---- commands -------------------------------------------------------------

int CmdCreateProject(Context& c) {
  Expect(c, 1, 1, "create-project NAME");
  const std::string& name = c.args[0];
  if (name.empty()) Usage("the project name is empty");
  ProjectFile file(c.options, true);
  for (HAUTOBJ p : Find(AUT_TYPE_PROJECT, nullptr))
    if (tk::objbase::Name(p) == name) Fail("a project named \"" + name + "\" exists already in " + c.options.project);
  // The whole project or nothing.
  HAUTOBJ project = AUTCreateWithName(AUT_TYPE_PROJECT, nullptr, name.c_str(), 0);
  if (!project) Fail("cannot create the project: " + Why(AUT_E_IO));
  Check(AUTBeginUpdate(project), "cannot create the project");
  HAUTOBJ program = AUTCreateWithName(AUT_TYPE_PROGRAM, project, "Program", 0);
  HAUTOBJ blocks = program ? AUTCreateWithName(AUT_TYPE_OFFLINE_CONTAINER, program, "Blocks", 0) : nullptr;
  HAUTOBJ sources = program ? AUTCreateWithName(AUT_TYPE_SOURCE_CONTAINER, program, "Sources", 0) : nullptr;
  HAUTOBJ symbols = program ? AUTCreateWithName(AUT_TYPE_SYMBOL_TABLE, program, "Symbols", 0) : nullptr;
  if (!program || !blocks || !sources || !symbols || AUTEndUpdate(project) != AUT_OK) {
    std::string why = Why(AUT_E_IO);
    AUTCloseProject();  // rolls the open update back
    Fail("cannot create the project: " + why);
  }
  c.out << "created project \"" << name << "\" (#" << AUTGetObjectID(project) << ") in " << c.options.project
        << "\n";
  return kOk;
}

int CmdCreate(Context& c) {
  Expect(c, 2, 2, "create fb|fc|db NUMBER | create source NAME");
  ProjectFile file(c.options, false);
  HAUTOBJ project = TheProject(c.options);
  std::string kind = Lower(c.args[0]);
  HAUTOBJ obj = nullptr;
  // One transaction: the object with all its attributes, or nothing.
  auto failed = [&](const std::string& what) {
    std::string why = Why(AUT_E_IO);
    AUTCloseProject();  // rolls the open update back
    Fail("cannot create " + what + ": " + why);
  };
  if (kind == "source") {
    const std::string& name = c.args[1];
    if (name.empty()) Usage("the source name is empty");
    HAUTOBJ folder = Folder(project, AUT_TYPE_SOURCE_CONTAINER);
    Check(AUTBeginUpdate(folder), "cannot create source \"" + name + "\"");
    obj = AUTCreateWithName(AUT_TYPE_SOURCE, folder, name.c_str(), 0);
    if (!obj || AUTSetStringAttribute(obj, AUT_ATTR_SOURCE_BODY, "") != AUT_OK || AUTEndUpdate(folder) != AUT_OK)
      failed("source \"" + name + "\"");
  } else {
    const BlockKind* k = nullptr;
    for (const BlockKind& b : kBlockKinds)
      if (kind == b.word) k = &b;
    if (!k) Usage("unknown kind \"" + c.args[0] + "\": use fb, fc, db or source");
    long long number;
    if (!ParseInt(c.args[1], 0, 65535, &number)) Usage("bad block number \"" + c.args[1] + "\" (0 to 65535)");
    HAUTOBJ folder = Folder(project, AUT_TYPE_OFFLINE_CONTAINER);
    std::string name = k->prefix + std::to_string(number);
    char numberText[16];
    std::snprintf(numberText, sizeof numberText, "%05lld", number);
    unsigned char stamp[6];
    Now(stamp);
    Check(AUTBeginUpdate(folder), "cannot create " + name);
    obj = AUTCreateWithName(k->type, folder, name.c_str(), 0);
    bool ok = obj != nullptr;
    ok = ok && AUTSetShortAttribute(obj, AUT_ATTR_BLOCK_NUMBER, static_cast<short>(number)) == AUT_OK;
    ok = ok && AUTSetStringAttribute(obj, AUT_ATTR_NUMBER_TEXT, numberText) == AUT_OK;
    ok = ok && AUTSetStringAttribute(obj, AUT_ATTR_LANGUAGE, "Takro") == AUT_OK;
    ok = ok && AUTSetLongAttribute(obj, AUT_ATTR_FORMAT, 3) == AUT_OK;
    ok = ok && AUTSetTimestampAttribute(obj, AUT_ATTR_CREATED, stamp) == AUT_OK;
    ok = ok && AUTSetTimestampAttribute(obj, AUT_ATTR_MODIFIED, stamp) == AUT_OK;
    ok = ok && AUTEndUpdate(folder) == AUT_OK;
    if (!ok) failed(name);
  }
  c.out << "created " << tk::objbase::Name(obj) << " (#" << AUTGetObjectID(obj) << ")\n";
  return kOk;
}

int CmdList(Context& c) {
  Expect(c, 0, 1, "list [fb|fc|db|source|all]");
  ProjectFile file(c.options, false);
  HAUTOBJ project = TheProject(c.options);
  std::string which = c.args.empty() ? "all" : Lower(c.args[0]);
  std::vector<int> types;
  for (const BlockKind& b : kBlockKinds)
    if (which == "all" || which == b.word) types.push_back(b.type);
  if (which == "all" || which == "source") types.push_back(AUT_TYPE_SOURCE);
  if (types.empty()) Usage("unknown kind \"" + c.args[0] + "\": use fb, fc, db, source or all");
  if (!c.options.tsv) c.out << std::left << std::setw(8) << "ID" << std::setw(16) << "TYPE" << std::setw(24) << "NAME" << "PATH\n";
  for (int type : types) {
    for (HAUTOBJ obj : Find(type, project)) {
      std::string id = "#" + std::to_string(AUTGetObjectID(obj));
      if (c.options.tsv)
        c.out << id << '\t' << tk::objbase::TypeName(type) << '\t' << tk::objbase::Name(obj) << '\t' << PathOf(obj)
              << '\n';
      else
        c.out << std::left << std::setw(8) << id << std::setw(16) << tk::objbase::TypeName(type) << std::setw(24)
              << tk::objbase::Name(obj) << PathOf(obj) << '\n';
    }
  }
  return kOk;
}

int CmdRename(Context& c) {
  Expect(c, 2, 2, "rename OBJECT NEW-NAME");
  ProjectFile file(c.options, false);
  HAUTOBJ obj = Resolve(c.options, c.args[0]);
  if (c.args[1].empty()) Usage("the new name is empty");
  Check(AUTSetName(obj, c.args[1].c_str()), "cannot rename " + c.args[0]);
  c.out << "renamed " << c.args[0] << " to " << c.args[1] << "\n";
  return kOk;
}

int CmdDelete(Context& c) {
  Expect(c, 1, 1, "delete OBJECT");
  ProjectFile file(c.options, false);
  HAUTOBJ obj = Resolve(c.options, c.args[0]);
  std::string name = tk::objbase::Name(obj);
  Check(AUTDeleteObject(obj), "cannot delete " + c.args[0]);
  c.out << "deleted " << name << "\n";
  return kOk;
}

int CmdShow(Context& c) {
  Expect(c, 1, 1, "show OBJECT");
  ProjectFile file(c.options, false);
  HAUTOBJ obj = Resolve(c.options, c.args[0]);
  auto line = [&](const std::string& key, const std::string& value) {
    if (c.options.tsv)
      c.out << key << '\t' << value << '\n';
    else
      c.out << std::left << std::setw(18) << (key + ":") << value << '\n';
  };
  line("name", tk::objbase::Name(obj));
  line("type", tk::objbase::TypeName(AUTGetObjectType(obj)));
  line("path", PathOf(obj));
  char six[128];
  std::snprintf(six, sizeof six, "0x%X %d 0x%X %d 0x%X %d", AUTGetObjectType(obj), AUTGetObjectID(obj),
                AUTGetUnitType(obj), AUTGetUnitID(obj), AUTGetEnvType(obj), AUTGetEnvID(obj));
  line("identity", six);
  for (const auto& a : tk::objbase::ListAttributes(obj)) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%X", static_cast<unsigned>(a.id));
    line(std::string("attr ") + id, KindWord(a.kind) + " " + Value(obj, a.id, a.kind));
  }
  for (const auto& [n, v] : tk::objbase::ListUserAttributes(obj)) line("user " + n, v);
  return kOk;
}

std::vector<unsigned char> ParseHex(const std::string& text) {
  if (text.size() % 2) Usage("binary values are hexadecimal byte pairs");
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    long long v;
    if (!std::isxdigit(static_cast<unsigned char>(text[i])) || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
        !ParseInt("0x" + text.substr(i, 2), 0, 255, &v))
      Usage("bad hexadecimal value \"" + text + "\"");
    out.push_back(static_cast<unsigned char>(v));
  }
  return out;
}

int CmdSet(Context& c) {
  Expect(c, 4, 4, "set OBJECT ATTRIBUTE byte|short|long|string|time|binary VALUE");
  long long id;
  if (!ParseInt(c.args[1], 1, UINT32_MAX, &id)) Usage("bad attribute id \"" + c.args[1] + "\"");
  std::string kind = Lower(c.args[2]);
  const std::string& value = c.args[3];
  ProjectFile file(c.options, false);
  HAUTOBJ obj = Resolve(c.options, c.args[0]);
  int attr = static_cast<int>(static_cast<std::uint32_t>(id));
  int rc;
  long long n;
  if (kind == "byte") {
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
    Usage("unknown attribute kind \"" + c.args[2] + "\"");
  }
  Check(rc, "cannot set attribute " + c.args[1]);
  return kOk;
}

int CmdSetUser(Context& c) {
  Expect(c, 3, 3, "set-user OBJECT NAME VALUE");
  if (c.args[1].empty()) Usage("the attribute name is empty");
  ProjectFile file(c.options, false);
  HAUTOBJ obj = Resolve(c.options, c.args[0]);
  Check(AUTSetUserAttribute(obj, c.args[1].c_str(), c.args[2].c_str()), "cannot set user attribute " + c.args[1]);
  return kOk;
}

int CmdUnsetUser(Context& c) {
  Expect(c, 2, 2, "unset-user OBJECT NAME");
  ProjectFile file(c.options, false);
  HAUTOBJ obj = Resolve(c.options, c.args[0]);
  Check(AUTDeleteUserAttribute(obj, c.args[1].c_str()), "cannot remove user attribute " + c.args[1]);
  return kOk;
}

HAUTOBJ SourceObject(const Context& c, const std::string& ref) {
  HAUTOBJ obj = Resolve(c.options, ref);
  if (AUTGetObjectType(obj) != AUT_TYPE_SOURCE) Fail(ref + " is not a source");
  return obj;
}

int CmdImport(Context& c) {
  Expect(c, 2, 2, "import SOURCE FILE");
  std::ifstream in(c.args[1], std::ios::binary);
  if (!in) Fail("cannot read " + c.args[1]);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in.good() && !in.eof()) Fail("cannot read " + c.args[1]);
  std::string body = text.str();
  if (body.find('\0') != std::string::npos) Fail(c.args[1] + " is not a text file");
  ProjectFile file(c.options, false);
  HAUTOBJ obj = SourceObject(c, c.args[0]);
  Check(AUTSetStringAttribute(obj, AUT_ATTR_SOURCE_BODY, body.c_str()), "cannot import into " + c.args[0]);
  c.out << "imported " << body.size() << " bytes into " << c.args[0] << "\n";
  return kOk;
}

int CmdExport(Context& c) {
  Expect(c, 1, 2, "export SOURCE [FILE]");
  ProjectFile file(c.options, false);
  HAUTOBJ obj = SourceObject(c, c.args[0]);
  std::string body = tk::objbase::GetString(obj, AUT_ATTR_SOURCE_BODY).value_or("");
  if (c.args.size() == 1) {
    c.out << body;
    return kOk;
  }
  // Written beside the target and renamed over it: a failure leaves the old file.
  std::string tmp = c.args[1] + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) Fail("cannot write " + c.args[1]);
  bool ok = write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
  ok = close(fd) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), c.args[1].c_str()) != 0) {
    std::remove(tmp.c_str());
    Fail("cannot write " + c.args[1]);
  }
  return kOk;
}

struct Command {
  const char* name;
  const char* args;
  const char* summary;
  std::function<int(Context&)> run;
};

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"create-project", "NAME", "create the file (when missing) and a project with program, block and source folders",
       CmdCreateProject},
      {"create", "fb|fc|db NUMBER | source NAME", "create a block or a source", CmdCreate},
      {"list", "[fb|fc|db|source|all]", "list the blocks and sources", CmdList},
      {"rename", "OBJECT NEW-NAME", "rename a block or source", CmdRename},
      {"delete", "OBJECT", "delete a block or source", CmdDelete},
      {"show", "OBJECT", "show identity, attributes and user attributes", CmdShow},
      {"set", "OBJECT ATTRIBUTE KIND VALUE", "set an attribute (byte, short, long, string, time, binary)", CmdSet},
      {"set-user", "OBJECT NAME VALUE", "set a user attribute", CmdSetUser},
      {"unset-user", "OBJECT NAME", "remove a user attribute", CmdUnsetUser},
      {"import", "SOURCE FILE", "replace a source's text by a file", CmdImport},
      {"export", "SOURCE [FILE]", "write a source's text to a file or standard output", CmdExport},
  };
  return commands;
}

void Help(std::ostream& out) {
  out << "usage: ovrin [--project FILE] [--name PROJECT] [--tsv] COMMAND [ARGS]\n\n"
         "Works on a project file (--project, else the TK_PROJECT environment variable).\n"
         "--name chooses the project when the file holds several; --tsv gives\n"
         "tab-separated output without headers for scripts.\n"
         "OBJECT is a block name (FB5, DB3), a source name or #ID.\n\n"
         "commands:\n";
  for (const Command& c : Commands())
    out << "  " << std::left << std::setw(15) << c.name << std::setw(32) << c.args << c.summary << "\n";
  out << "\nExit status: 0 done, 1 failed, 2 bad command line.\n";
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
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
      Context ctx{options, std::vector<std::string>(args.begin() + static_cast<long>(i) + 1, args.end()), out, err};
      for (const std::string& a : ctx.args)
        if (a == "--help" || a == "-h") {
          out << "usage: ovrin " << c.name << " " << c.args << "\n  " << c.summary << "\n";
          return kOk;
        }
      return c.run(ctx);
    }
    Usage("unknown command \"" + name + "\" (see ovrin --help)");
  } catch (const Failure& f) {
    err << "ovrin: " << f.message << "\n";
    AUTCloseProject();
    return f.code;
  } catch (const std::exception& e) {
    err << "ovrin: " << e.what() << "\n";
    AUTCloseProject();
    return kFailed;
  }
}

}  // namespace tk::ovrin
