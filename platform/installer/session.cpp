// The session, the handle table and the calls of msi.h.
#include "platform/installer/session.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/installer/condition.h"
#include "platform/installer/handles.h"

namespace tk::installer {

namespace {

// Maps handle numbers to objects under one mutex. Counting starts at 1 because 0 is no handle, and
// numbers are not taken back on closing, so a stale handle does not come to name a newer object
// short of the counter wrapping.
struct HandleTable {
  std::mutex mutex;
  std::map<MSIHANDLE, HandleObject> objects;
  MSIHANDLE next = 1;
};

// Process-wide and never destroyed.
HandleTable& Handles() {
  // Leaving the table allocated lets destructors that run at process exit still close their
  // handles.
  static HandleTable& table = *new HandleTable;
  return table;
}

// Copies `text` out under the text-out contract of msi.h.
UINT CopyOut(const std::string& text, LPSTR buffer, DWORD* pcch) {
  if (!pcch) return buffer ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  // The size is saved first because the same variable receives the length. For "hello" a size of 6
  // fits; a size of 3 yields "he" with its terminator, 5 in *pcch and ERROR_MORE_DATA.
  const DWORD size = *pcch;
  *pcch = static_cast<DWORD>(text.size());
  if (!buffer) return ERROR_SUCCESS;
  // Strictly greater, to leave room for the terminator: 5 bytes are too few for "hello".
  if (size > text.size()) {
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return ERROR_SUCCESS;
  }
  if (size > 0) {
    std::memcpy(buffer, text.data(), size - 1);
    buffer[size - 1] = '\0';
  }
  return ERROR_MORE_DATA;
}

// Gives a plain pointer: unlike packages, views and records, a session is not kept alive by its
// handle. It must outlive the calls made with it. A handle of another kind gives nullptr.
Session* SessionOfHandle(MSIHANDLE h) {
  auto object = detail::Lookup(h);
  SessionRef* ref = detail::Get<SessionRef>(object);
  return ref ? ref->session : nullptr;
}

// The returned pointer shares the record, so it stays valid for the caller even if the handle is
// closed meanwhile.
std::shared_ptr<Record> RecordOf(MSIHANDLE h) {
  auto object = detail::Lookup(h);
  auto* ref = detail::Get<std::shared_ptr<Record>>(object);
  return ref ? *ref : nullptr;
}

// Field i of a record for writing, or nullptr beyond the field count.
Field* FieldOf(const std::shared_ptr<Record>& rec, UINT i) {
  return rec && i < rec->fields.size() ? &rec->fields[i] : nullptr;
}

// Digits alone: an empty text, a sign or a space makes it no number, so "-5" is not one.
bool IsNumber(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

namespace detail {

MSIHANDLE NewHandle(HandleObject object) {
  HandleTable& t = Handles();
  std::lock_guard lock(t.mutex);
  const MSIHANDLE h = t.next++;
  t.objects.emplace(h, std::move(object));
  return h;
}

bool CloseHandle(MSIHANDLE handle) {
  HandleTable& t = Handles();
  std::lock_guard lock(t.mutex);
  // Erasing may drop the last reference, and then the destructor of a view or package runs with
  // the table locked. Those destructors must not call back into the handle functions, as the mutex
  // is not recursive.
  return t.objects.erase(handle) > 0;
}

std::optional<HandleObject> Lookup(MSIHANDLE handle) {
  HandleTable& t = Handles();
  std::lock_guard lock(t.mutex);
  auto it = t.objects.find(handle);
  if (it == t.objects.end()) return std::nullopt;
  return it->second;
}

}  // namespace detail

// What the calls of msi.h reach inside a session.
struct SessionAccess {
  // A copy of the shared pointer, so a database handle made from it can outlast the session.
  static std::shared_ptr<Package> PackageOf(Session& s) { return s.package_; }
  static UINT States(Session& s, bool component, const std::string& name, INSTALLSTATE* installed,
                     INSTALLSTATE* action) {
    auto& table = component ? s.components_ : s.features_;
    auto it = table.find(name);
    // The error depends on the table searched; the outputs are left as they were when the name is
    // unknown.
    if (it == table.end()) return component ? ERROR_UNKNOWN_COMPONENT : ERROR_UNKNOWN_FEATURE;
    if (installed) *installed = it->second.installed;
    if (action) *action = it->second.action;
    return ERROR_SUCCESS;
  }
  static bool IsDirectory(const Session& s, const std::string& name) {
    return s.directories_.count(name) > 0;
  }
  static int Message(Session& s, INSTALLMESSAGE kind, const std::string& text) {
    // Without a sink the message is dropped and answered with 0.
    return s.sink_ ? s.sink_->OnMessage(kind, text) : 0;
  }
};

namespace {

// Runs `sql` on the package and calls `row` for every record.
template <typename F>
void ForEachRow(const std::shared_ptr<Package>& package, const char* sql, F row) {
  // A query that cannot be opened or run yields no rows instead of an error, so a package lacking
  // one of the tables can still be opened. One record is reused for the rows; `row` must copy what
  // it wants to keep.
  std::shared_ptr<View> view;
  if (OpenView(package, sql, view) != ERROR_SUCCESS || view->Execute(nullptr) != ERROR_SUCCESS) return;
  Record rec;
  while (view->Fetch(rec) == ERROR_SUCCESS) row(rec);
}

std::string TextOf(const Record& r, std::size_t i) {
  // Fields that are null or hold a number have an empty text, so they read as "", like fields
  // beyond the end.
  return i < r.fields.size() ? r.fields[i].text : std::string();
}

// The long name of a Directory row's DefaultDir ("short|long", an optional
// ":source" part); "." and "SourceDir" name the parent itself.
std::string TargetName(std::string default_dir) {
  // The source part is cut before the bar is looked for, since it may hold a bar of its own:
  // ".:SRC|Source" must give "." and not "Source". "PROGRA~1|Program Files" gives "Program Files".
  if (auto colon = default_dir.find(':'); colon != std::string::npos) default_dir.resize(colon);
  if (auto bar = default_dir.find('|'); bar != std::string::npos) default_dir.erase(0, bar + 1);
  if (default_dir == "." || default_dir == "SourceDir" || default_dir == "SOURCEDIR") return {};
  return default_dir;
}

}  // namespace

std::unique_ptr<Session> Session::Open(const std::filesystem::path& package,
                                       const std::filesystem::path& root, std::string* error) {
  std::shared_ptr<Package> p = Package::Open(package.string(), error);
  if (!p) return nullptr;
  auto s = std::make_unique<Session>(OpenToken{});
  s->package_ = p;
  // Made absolute once, so a later change of working directory does not move the root, and
  // normalized because link targets are compared with it by their text.
  s->root_ = std::filesystem::absolute(root).lexically_normal();
  ForEachRow(p, "SELECT `Property`, `Value` FROM `Property`",
             [&](const Record& r) { s->properties_[TextOf(r, 1)] = TextOf(r, 2); });
  // Indexing alone creates the entry with its default state. The names entered here are what the
  // state calls later accept.
  ForEachRow(p, "SELECT `Component` FROM `Component`",
             [&](const Record& r) { s->components_[TextOf(r, 1)]; });
  ForEachRow(p, "SELECT `Feature` FROM `Feature`", [&](const Record& r) { s->features_[TextOf(r, 1)]; });
  // try_emplace keeps a value the package's Property table has already set, so these defaults must
  // come after that table is read and before the directories are resolved.
  s->properties_.try_emplace("WindowsFolder", "C:\\Windows\\");
  s->properties_.try_emplace("SystemFolder", "C:\\Windows\\System32\\");
  s->properties_.try_emplace("CommonAppDataFolder", "C:\\ProgramData\\");
  s->properties_.try_emplace("CommonFilesFolder", "C:\\Program Files\\Common Files\\");
  s->properties_.try_emplace("VersionNT", "601");
  s->ResolveDirectories();
  // The handle stores the address of the heap object, which does not change when the unique_ptr is
  // returned or moved.
  s->handle_ = detail::NewHandle(SessionRef{s.get()});
  return s;
}

// Goes to the table directly, since MsiCloseHandle leaves session handles open.
Session::~Session() { detail::CloseHandle(handle_); }

void Session::ResolveDirectories() {
  struct Dir {
    std::string parent, name;
  };
  std::map<std::string, Dir> dirs;
  ForEachRow(package_, "SELECT `Directory`, `Directory_Parent`, `DefaultDir` FROM `Directory`",
             [&](const Record& r) {
               dirs[TextOf(r, 1)] = {TextOf(r, 2), TargetName(TextOf(r, 3))};
               // Kept apart from the properties, so that the path calls can tell a folder of the
               // table from an ordinary property.
               directories_.insert(TextOf(r, 1));
             });
  properties_.try_emplace("TARGETDIR", "C:\\");
  // Parents first: a folder is resolved once its parent is; a property set
  // beforehand (by the package or the driver) wins.
  for (std::size_t round = 0; round <= dirs.size(); ++round) {
    // Keys come in sorted order, so a child may be met before its parent and has to wait for a
    // later round. With PF as "Program Files" under TARGETDIR and APP as "App" under PF, the first
    // round sets PF to "C:\Program Files\" and the second sets APP to "C:\Program Files\App\". As
    // many rounds as there are folders suffice for the longest chain.
    for (const auto& [key, d] : dirs) {
      if (properties_.count(key)) continue;
      // A root without a property of its own has nothing to build on and stays undefined.
      if (d.parent.empty() || d.parent == key) continue;
      auto parent = properties_.find(d.parent);
      // Folders whose parents form a circle end here in each round; the bound on the rounds stops
      // the loop.
      if (parent == properties_.end()) continue;
      // An empty name means the folder is the parent itself, so the path is taken over unchanged.
      // Parent paths are expected to end in a backslash already.
      properties_[key] = d.name.empty() ? parent->second : parent->second + d.name + "\\";
    }
  }
}

std::string Session::Property(const std::string& name) const {
  auto it = properties_.find(name);
  return it == properties_.end() ? std::string() : it->second;
}

void Session::SetProperty(const std::string& name, const std::string& value) {
  // Removing and setting to "" are the same thing to a reader, because Property answers "" for a
  // missing name.
  if (value.empty())
    properties_.erase(name);
  else
    properties_[name] = value;
}

bool Session::SetComponentState(const std::string& component, INSTALLSTATE installed, INSTALLSTATE action) {
  auto it = components_.find(component);
  // A name the package did not list is refused instead of added.
  if (it == components_.end()) return false;
  it->second = {installed, action};
  return true;
}

bool Session::SetFeatureState(const std::string& feature, INSTALLSTATE installed, INSTALLSTATE action) {
  auto it = features_.find(feature);
  // As for components, the table keeps just the package's own names.
  if (it == features_.end()) return false;
  it->second = {installed, action};
  return true;
}

namespace {

// More links on one path are taken for a loop.
constexpr int kMaxLinks = 40;

// The components of `path` after `base`, ".." among them left for the walk;
// nothing when `path` does not begin with `base`.
std::optional<std::vector<std::string>> PartsBelow(const std::filesystem::path& path,
                                                   const std::filesystem::path& base) {
  const std::filesystem::path rel = path.lexically_relative(base);
  // The comparison is by text alone, without looking at the disk. Below "/r", "/r/C/x" gives C and
  // x, while "/q/x" gives "../q/x" and is refused. The base itself gives ".", which the walk
  // skips.
  if (rel.empty() || *rel.begin() == "..") return std::nullopt;
  std::vector<std::string> parts;
  for (const std::filesystem::path& part : rel) parts.push_back(part.string());
  return parts;
}

// `parts` walked from `root` as the system would walk them, with every
// symbolic link on the way followed: nothing when a link or ".." leads out
// of the root (a link to an absolute place counts only when that place is
// below the root as given or as the system finds it), or when the links do
// not end.
std::optional<std::filesystem::path> ResolveBeneath(const std::filesystem::path& root,
                                                    const std::vector<std::string>& parts) {
  namespace fs = std::filesystem;
  // The parts still to walk; a link's target is put in front of the rest. With root "/r", parts C,
  // App, x and "/r/C/App" linking to "../D", the list becomes "..", D, x. The walk steps back to
  // "/r" and ends at "/r/D/x".
  std::deque<std::string> todo(parts.begin(), parts.end());
  fs::path current = root;
  std::size_t depth = 0;  // components of `current` below the root
  int links = 0;
  while (!todo.empty()) {
    const std::string part = std::move(todo.front());
    todo.pop_front();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (depth == 0) return std::nullopt;
      // Links are replaced before they enter `current`, so its textual parent is also the parent
      // the system would go to.
      current = current.parent_path();
      --depth;
      continue;
    }
    fs::path next = current / part;
    std::error_code ec;
    // A name that does not exist is no link either and is simply appended, so paths of files yet
    // to be created can be resolved.
    if (!fs::is_symlink(fs::symlink_status(next, ec))) {
      current = std::move(next);
      ++depth;
      continue;
    }
    const fs::path target = fs::read_symlink(next, ec);
    // The count runs over the whole walk, not per link: the 40th link is still followed and the
    // 41st gives up.
    if (ec || ++links > kMaxLinks) return std::nullopt;
    std::vector<std::string> inserted;
    if (target.is_absolute()) {
      std::optional<std::vector<std::string>> below = PartsBelow(target, root);
      // The root may itself be reached through a link. If "/a" links to "/b" and "/a" is the root,
      // a target "/b/C/x" is recognised by this second comparison.
      if (!below) below = PartsBelow(target, fs::weakly_canonical(root, ec));
      if (!below) return std::nullopt;  // the link leaves the root
      // An absolute target starts over from the root, so position and depth are reset together.
      inserted = std::move(*below);
      current = root;
      depth = 0;
    } else {
      // A relative target is walked from the folder that holds the link, which `current` still
      // names.
      for (const fs::path& p : target) inserted.push_back(p.string());
    }
    todo.insert(todo.begin(), inserted.begin(), inserted.end());
  }
  return current;
}

}  // namespace

std::optional<std::filesystem::path> Session::HostPath(const std::string& windows_path) const {
  std::string p = windows_path;
  std::replace(p.begin(), p.end(), '\\', '/');
  std::vector<std::string> parts;
  std::size_t pos = 0;
  // The drive letter becomes the first folder below the root, in upper case: "c:\App\x.txt" maps
  // to C/App/x.txt there. A path without a drive is put under C.
  if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
    parts.emplace_back(1, static_cast<char>(std::toupper(static_cast<unsigned char>(p[0]))));
    pos = 2;
  } else {
    parts.emplace_back("C");
  }
  // The position moves past the separator or past the end, so the loop stops after the last part.
  // Doubled and trailing separators yield empty parts, which are skipped.
  while (pos <= p.size()) {
    std::size_t end = p.find('/', pos);
    if (end == std::string::npos) end = p.size();
    std::string part = p.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;  // never above the root, nor up inside it
    parts.push_back(std::move(part));
  }
  // A drive alone, such as "C:\", names no file or folder below it and has no host path here.
  if (parts.size() < 2) return std::nullopt;
  // Links inside the root are followed as long as they stay inside it.
  return ResolveBeneath(root_, parts);
}

Session* SessionOf(MSIHANDLE install) { return SessionOfHandle(install); }

// Loads the library at its first use, finds the exported function by name and calls it with the
// session's handle. ERROR_INSTALL_FAILURE can come from a failed load or lookup, or be the
// action's own result; `error` is filled just in the first two cases.
UINT RunCustomAction(Session& session, const std::filesystem::path& library, const std::string& action,
                     std::string* error) {
  // A library stays loaded once loaded, as the installer keeps it for the
  // actions that follow; what it holds for the process lives as long.
  static std::mutex& mutex = *new std::mutex;
  static std::map<std::string, void*>& loaded = *new std::map<std::string, void*>;
  void* lib = nullptr;
  {
    std::lock_guard lock(mutex);
    void*& slot = loaded[library.string()];
    // RTLD_NOW reports unresolved symbols here instead of in the middle of an action, and
    // RTLD_LOCAL keeps one library's symbols from serving libraries loaded later.
    if (!slot) slot = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    lib = slot;
    if (!lib) {
      // Drops the empty slot that the lookup created.
      loaded.erase(library.string());
      if (error) *error = dlerror();
      return ERROR_INSTALL_FAILURE;
    }
  }
  using Entry = UINT (*)(MSIHANDLE);
  auto entry = reinterpret_cast<Entry>(dlsym(lib, action.c_str()));
  if (!entry) {
    if (error) *error = "no custom action " + action + " in " + library.string();
    return ERROR_INSTALL_FAILURE;
  }
  // Called after the lock is released, so an action can run for long or start another one without
  // blocking on the mutex.
  return entry(session.Handle());
}

// The calls of msi.h: C functions, defined here so that they see the
// session layer's own names.
extern "C" {

UINT MsiCloseHandle(MSIHANDLE hAny) {
  // Closing no handle counts as success, so callers need not test for 0 first.
  if (hAny == 0) return ERROR_SUCCESS;
  if (SessionOfHandle(hAny)) return ERROR_SUCCESS;  // the session's own handle lives with the session
  return detail::CloseHandle(hAny) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

UINT MsiGetProperty(MSIHANDLE hInstall, LPCSTR szName, LPSTR szValueBuf, DWORD* pcchValueBuf) {
  Session* s = SessionOfHandle(hInstall);
  if (!s) return ERROR_INVALID_HANDLE;
  if (!szName) return ERROR_INVALID_PARAMETER;
  return CopyOut(s->Property(szName), szValueBuf, pcchValueBuf);
}

UINT MsiSetProperty(MSIHANDLE hInstall, LPCSTR szName, LPCSTR szValue) {
  Session* s = SessionOfHandle(hInstall);
  if (!s) return ERROR_INVALID_HANDLE;
  if (!szName || !*szName) return ERROR_INVALID_PARAMETER;
  // A null value removes the property, just as "" does.
  s->SetProperty(szName, szValue ? szValue : "");
  return ERROR_SUCCESS;
}

UINT MsiGetComponentState(MSIHANDLE hInstall, LPCSTR szComponent, INSTALLSTATE* piInstalled,
                          INSTALLSTATE* piAction) {
  Session* s = SessionOfHandle(hInstall);
  if (!s) return ERROR_INVALID_HANDLE;
  if (!szComponent) return ERROR_INVALID_PARAMETER;
  return SessionAccess::States(*s, true, szComponent, piInstalled, piAction);
}

UINT MsiGetFeatureState(MSIHANDLE hInstall, LPCSTR szFeature, INSTALLSTATE* piInstalled,
                        INSTALLSTATE* piAction) {
  Session* s = SessionOfHandle(hInstall);
  if (!s) return ERROR_INVALID_HANDLE;
  if (!szFeature) return ERROR_INVALID_PARAMETER;
  return SessionAccess::States(*s, false, szFeature, piInstalled, piAction);
}

UINT MsiSetFeatureState(MSIHANDLE hInstall, LPCSTR szFeature, INSTALLSTATE iState) {
  Session* s = SessionOfHandle(hInstall);
  if (!s) return ERROR_INVALID_HANDLE;
  if (!szFeature) return ERROR_INVALID_PARAMETER;
  INSTALLSTATE installed = INSTALLSTATE_UNKNOWN, action = INSTALLSTATE_UNKNOWN;
  // SetFeatureState writes both states, so the installed one is read first and handed back
  // unchanged. The read also finds out unknown features.
  if (SessionAccess::States(*s, false, szFeature, &installed, &action) != ERROR_SUCCESS)
    return ERROR_UNKNOWN_FEATURE;
  s->SetFeatureState(szFeature, installed, iState);
  return ERROR_SUCCESS;
}

UINT MsiGetTargetPath(MSIHANDLE hInstall, LPCSTR szFolder, LPSTR szPathBuf, DWORD* pcchPathBuf) {
  Session* s = SessionOfHandle(hInstall);
  if (!s) return ERROR_INVALID_HANDLE;
  // The size pointer is required even without a buffer, which is stricter than MsiGetProperty.
  if (!szFolder || !pcchPathBuf) return ERROR_INVALID_PARAMETER;
  if (!SessionAccess::IsDirectory(*s, szFolder)) return ERROR_DIRECTORY;
  return CopyOut(s->Property(szFolder), szPathBuf, pcchPathBuf);
}

UINT MsiSetTargetPath(MSIHANDLE hInstall, LPCSTR szFolder, LPCSTR szFolderPath) {
  Session* s = SessionOfHandle(hInstall);
  if (!s) return ERROR_INVALID_HANDLE;
  // An empty path is refused here, and the look at the last character below relies on that.
  if (!szFolder || !szFolderPath || !*szFolderPath) return ERROR_INVALID_PARAMETER;
  if (!SessionAccess::IsDirectory(*s, szFolder)) return ERROR_DIRECTORY;
  std::string path = szFolderPath;
  // "C:\App" is stored as "C:\App\", so names can be appended to it directly. This call changes
  // the one folder and does not resolve folders below it again.
  if (path.back() != '\\') path += '\\';
  s->SetProperty(szFolder, path);
  return ERROR_SUCCESS;
}

MSICONDITION MsiEvaluateCondition(MSIHANDLE hInstall, LPCSTR szCondition) {
  Session* s = SessionOfHandle(hInstall);
  if (!s || !szCondition) return MSICONDITION_ERROR;
  ConditionContext ctx;
  ctx.property = [s](const std::string& name) { return s->Property(name); };
  // Goes through the public call, so a condition sees the same states as a custom action. An
  // unknown name becomes an empty optional and stays distinct from a state such as
  // INSTALLSTATE_UNKNOWN.
  ctx.component = [hInstall](const std::string& name, bool action) {
    INSTALLSTATE installed = INSTALLSTATE_UNKNOWN, act = INSTALLSTATE_UNKNOWN;
    if (MsiGetComponentState(hInstall, name.c_str(), &installed, &act) != ERROR_SUCCESS)
      return std::optional<int>();
    return std::optional<int>(action ? act : installed);
  };
  // The same for features; both callbacks are used while this call runs and borrow the session.
  ctx.feature = [hInstall](const std::string& name, bool action) {
    INSTALLSTATE installed = INSTALLSTATE_UNKNOWN, act = INSTALLSTATE_UNKNOWN;
    if (MsiGetFeatureState(hInstall, name.c_str(), &installed, &act) != ERROR_SUCCESS)
      return std::optional<int>();
    return std::optional<int>(action ? act : installed);
  };
  return EvaluateCondition(szCondition, ctx);
}

int MsiProcessMessage(MSIHANDLE hInstall, INSTALLMESSAGE eMessageType, MSIHANDLE hRecord) {
  Session* s = SessionOfHandle(hInstall);
  std::shared_ptr<Record> rec = RecordOf(hRecord);
  if (!s || !rec || rec->fields.empty()) return -1;
  const std::string& tmpl = rec->fields[0].text;
  std::string text;
  for (std::size_t i = 0; i < tmpl.size(); ++i) {
    // A "[" without a closing "]" is copied as it stands. With field 1 "a.txt" and TARGETDIR
    // "C:\", the template "Copy [1] to [TARGETDIR]" becomes "Copy a.txt to C:\".
    const std::size_t close = tmpl[i] == '[' ? tmpl.find(']', i + 1) : std::string::npos;
    if (close == std::string::npos) {
      text += tmpl[i];
      continue;
    }
    const std::string name = tmpl.substr(i + 1, close - i - 1);
    if (IsNumber(name)) {
      // Six digits keep stoul in range however long the number is. A longer number without leading
      // zeros is cut to at least 100000, beyond the 65535 fields MsiCreateRecord allows, so it
      // still adds no text.
      const std::size_t n = std::stoul(name.substr(0, 6));
      if (n < rec->fields.size()) {
        const Field& f = rec->fields[n];
        text += f.kind == Field::Kind::kInt ? std::to_string(f.number) : f.text;
      }
    } else {
      text += s->Property(name);
    }
    // Continues behind the "]", so brackets inside inserted text are not replaced again.
    i = close;
  }
  return SessionAccess::Message(*s, eMessageType, text);
}

MSIHANDLE MsiGetActiveDatabase(MSIHANDLE hInstall) {
  Session* s = SessionOfHandle(hInstall);
  if (!s) return 0;
  // A new handle at each call, to be closed by the caller. It shares the package and does not
  // depend on the session staying open.
  return detail::NewHandle(DatabaseRef{SessionAccess::PackageOf(*s)});
}

UINT MsiDatabaseOpenView(MSIHANDLE hDatabase, LPCSTR szQuery, MSIHANDLE* phView) {
  auto object = detail::Lookup(hDatabase);
  DatabaseRef* db = detail::Get<DatabaseRef>(object);
  if (!db) return ERROR_INVALID_HANDLE;
  if (!szQuery || !phView) return ERROR_INVALID_PARAMETER;
  std::shared_ptr<View> view;
  // On failure no handle is made and *phView keeps its value. The view holds the package itself,
  // so the database handle may be closed before it.
  if (UINT rc = OpenView(db->package, szQuery, view); rc != ERROR_SUCCESS) return rc;
  *phView = detail::NewHandle(view);
  return ERROR_SUCCESS;
}

UINT MsiViewExecute(MSIHANDLE hView, MSIHANDLE hRecord) {
  auto object = detail::Lookup(hView);
  auto* view = detail::Get<std::shared_ptr<View>>(object);
  if (!view) return ERROR_INVALID_HANDLE;
  std::shared_ptr<Record> params;
  // 0 means no parameters, but a nonzero handle that names no record is an error and does not run
  // the query without them.
  if (hRecord) {
    params = RecordOf(hRecord);
    if (!params) return ERROR_INVALID_HANDLE;
  }
  return (*view)->Execute(params.get());
}

UINT MsiViewFetch(MSIHANDLE hView, MSIHANDLE* phRecord) {
  auto object = detail::Lookup(hView);
  auto* view = detail::Get<std::shared_ptr<View>>(object);
  if (!view) return ERROR_INVALID_HANDLE;
  if (!phRecord) return ERROR_INVALID_PARAMETER;
  auto rec = std::make_shared<Record>();
  // The handle is made once a row has arrived, so after ERROR_NO_MORE_ITEMS there is nothing to
  // close and *phRecord is untouched.
  if (UINT rc = (*view)->Fetch(*rec); rc != ERROR_SUCCESS) return rc;
  *phRecord = detail::NewHandle(rec);
  return ERROR_SUCCESS;
}

UINT MsiViewClose(MSIHANDLE hView) {
  auto object = detail::Lookup(hView);
  auto* view = detail::Get<std::shared_ptr<View>>(object);
  if (!view) return ERROR_INVALID_HANDLE;
  (*view)->Close();
  // Ends the result but keeps the handle: the view can be executed again and still needs
  // MsiCloseHandle.
  return ERROR_SUCCESS;
}

MSIHANDLE MsiCreateRecord(UINT cParams) {
  if (cParams > 65535) return 0;
  auto rec = std::make_shared<Record>();
  // Field 0, the message template, comes on top of the count: 2 parameters make fields 0, 1 and 2,
  // all null.
  rec->fields.resize(cParams + 1);
  return detail::NewHandle(rec);
}

UINT MsiRecordGetFieldCount(MSIHANDLE hRecord) {
  auto rec = RecordOf(hRecord);
  // An invalid handle answers the largest UINT, which keeps it apart from a record with 0
  // parameters.
  return rec && !rec->fields.empty() ? static_cast<UINT>(rec->fields.size() - 1) : static_cast<UINT>(-1);
}

BOOL MsiRecordIsNull(MSIHANDLE hRecord, UINT iField) {
  Field* f = FieldOf(RecordOf(hRecord), iField);
  // A field beyond the count, or of an unknown record, is reported as null.
  return !f || f->kind == Field::Kind::kNull;
}

UINT MsiRecordSetString(MSIHANDLE hRecord, UINT iField, LPCSTR szValue) {
  auto rec = RecordOf(hRecord);
  if (!rec) return ERROR_INVALID_HANDLE;
  Field* f = FieldOf(rec, iField);
  if (!f) return ERROR_INVALID_PARAMETER;
  *f = Field{};
  // An empty or null text leaves the field null. The reset above also drops an old number, stream
  // and read position.
  if (szValue && *szValue) {
    f->kind = Field::Kind::kString;
    f->text = szValue;
  }
  return ERROR_SUCCESS;
}

UINT MsiRecordSetInteger(MSIHANDLE hRecord, UINT iField, int iValue) {
  auto rec = RecordOf(hRecord);
  if (!rec) return ERROR_INVALID_HANDLE;
  Field* f = FieldOf(rec, iField);
  if (!f) return ERROR_INVALID_PARAMETER;
  *f = Field{};
  // The marker value is stored as null, so MsiRecordGetInteger gives the same value back.
  if (iValue != MSI_NULL_INTEGER) {
    f->kind = Field::Kind::kInt;
    f->number = iValue;
  }
  return ERROR_SUCCESS;
}

UINT MsiRecordGetString(MSIHANDLE hRecord, UINT iField, LPSTR szValueBuf, DWORD* pcchValueBuf) {
  auto rec = RecordOf(hRecord);
  if (!rec) return ERROR_INVALID_HANDLE;
  Field* f = FieldOf(rec, iField);
  // Stream bytes are handed out by MsiRecordReadStream alone. Null fields and fields beyond the
  // count read as "", and the number 42 as "42".
  if (f && f->kind == Field::Kind::kStream) return ERROR_INVALID_DATATYPE;
  std::string text;
  if (f && f->kind == Field::Kind::kInt) text = std::to_string(f->number);
  if (f && f->kind == Field::Kind::kString) text = f->text;
  return CopyOut(text, szValueBuf, pcchValueBuf);
}

int MsiRecordGetInteger(MSIHANDLE hRecord, UINT iField) {
  Field* f = FieldOf(RecordOf(hRecord), iField);
  if (!f) return MSI_NULL_INTEGER;
  if (f->kind == Field::Kind::kInt) return f->number;
  // At most nine digits, so the largest text converted is 999999999, which fits an int and keeps
  // stoi from throwing.
  if (f->kind == Field::Kind::kString && IsNumber(f->text) && f->text.size() < 10) return std::stoi(f->text);
  return MSI_NULL_INTEGER;
}

UINT MsiRecordReadStream(MSIHANDLE hRecord, UINT iField, char* szDataBuf, DWORD* pcbDataBuf) {
  auto rec = RecordOf(hRecord);
  if (!rec) return ERROR_INVALID_HANDLE;
  Field* f = FieldOf(rec, iField);
  if (!f || !pcbDataBuf) return ERROR_INVALID_PARAMETER;
  if (f->kind != Field::Kind::kStream) return ERROR_DATATYPE_MISMATCH;
  // The position is kept in the field, so successive calls continue where the last one stopped.
  // Ten bytes read through a buffer of 4 come as 4, 4 and 2; the next call gives 0, which marks
  // the end.
  const std::size_t left = f->text.size() - f->read;
  // Asking for the size does not move the position.
  if (!szDataBuf) {
    *pcbDataBuf = static_cast<DWORD>(left);
    return ERROR_SUCCESS;
  }
  const std::size_t n = std::min<std::size_t>(left, *pcbDataBuf);
  std::memcpy(szDataBuf, f->text.data() + f->read, n);
  f->read += n;
  *pcbDataBuf = static_cast<DWORD>(n);
  return ERROR_SUCCESS;
}

}  // extern "C"

}  // namespace tk::installer
