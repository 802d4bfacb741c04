#include "compiler/lang/library_copy.h"

#include <vector>

#include "compiler/frame/instance.h"
#include "compiler/frame/message_numbers.h"
#include "compiler/lang/call.h"
#include "compiler/lang/object_sets.h"
#include "compiler/registry/z9reg.h"
#include "host/objbase/aut.h"

namespace tk::comp {

namespace {

constexpr const char* kSystemLibrariesKey = "SOFTWARE\\Korvath\\Ovrin\\2.0\\Applications\\z9libs\\stdlibs";
constexpr const char* kBlockLibraryKey = "SOFTWARE\\Korvath\\Kelbo\\Z9TAKRO";
constexpr int kAutTypeLibrary = 1122306;  // host object type of a library project
constexpr DWORD kMaxValueBytes = 1024;    // a registry value longer than this names nothing

// A registry key opened for reading through the registry wrappers.
class ReadKey {
 public:
  ReadKey(HKEY root, const std::string& path) {
    if (Z9RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~ReadKey() {
    if (key_) Z9RegCloseKey(key_);
  }
  ReadKey(const ReadKey&) = delete;
  ReadKey& operator=(const ReadKey&) = delete;

  // A text value (REG_SZ) up to its first NUL; nullopt when it is missing,
  // of another type, too long or empty.
  std::optional<std::string> Text(const char* name) const {
    if (!key_) return std::nullopt;
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (Z9RegQueryValueEx(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ || size == 0 || size > kMaxValueBytes) return std::nullopt;
    std::vector<BYTE> data(size + 1, 0);
    DWORD read = size;
    if (Z9RegQueryValueEx(key_, name, nullptr, &type, data.data(), &read) != ERROR_SUCCESS || type != REG_SZ ||
        read > size)
      return std::nullopt;
    std::string text(reinterpret_cast<const char*>(data.data()), read);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    if (text.empty()) return std::nullopt;
    return text;
  }

 private:
  HKEY key_ = nullptr;
};

// The registry value that names the standard library of the block kind.
std::optional<std::string> LibraryValue(int32_t kind, bool version3) {
  if (kind == kKindSfb || kind == kKindSfc)
    return ReadKey(HKEY_LOCAL_MACHINE, kSystemLibrariesKey).Text(version3 ? "Pfad_builtin_V3" : "Pfad_builtin_V2");
  const std::optional<std::string> sub = ReadKey(HKEY_LOCAL_MACHINE, kBlockLibraryKey).Text("RegPath");
  // The value names a key below SOFTWARE, which is only read.
  if (!sub) return std::nullopt;
  return ReadKey(HKEY_LOCAL_MACHINE, std::string("SOFTWARE\\") + *sub).Text("TqLibPath");
}

// A filter on the object's name; null when it cannot be made.
class NameFilter {
 public:
  explicit NameFilter(const std::string& name) : filter_(AUTCreateFilter()) {
    if (filter_ && AUTAddFilterTextItem(filter_, 0, AUT_ATTR_NAME, 0, name.c_str(), 0, 1) != AUT_OK) {
      AUTDestroyFilter(filter_);
      filter_ = nullptr;
    }
  }
  ~NameFilter() {
    if (filter_) AUTDestroyFilter(filter_);
  }
  NameFilter(const NameFilter&) = delete;
  NameFilter& operator=(const NameFilter&) = delete;
  HAUTFILTER get() const { return filter_; }

 private:
  HAUTFILTER filter_;
};

// The object linked to `object` by `kind` with that type (and name when
// given); null when there is none.
HAUTOBJ Linked(HAUTOBJ object, int kind, int type, const std::string* name) {
  HAUTARRAY array = AUTObjectArrayCreate();
  if (!array) return nullptr;
  HAUTOBJ found = nullptr;
  if (AUTGetLinkedObjects(object, kind, type, array) == AUT_OK) {
    const int count = AUTObjectArraySize(array);
    for (int i = 0; i < count && !found; ++i) {
      HAUTOBJ candidate = AUTObjectArrayGetAt(array, i);
      if (!name) {
        found = candidate;
        continue;
      }
      char text[256] = "";
      if (AUTGetName(candidate, text, sizeof text) == AUT_OK && *name == text) found = candidate;
    }
  }
  AUTObjectArrayDelete(array);
  return found;
}

std::string NameOf(HAUTOBJ object) {
  const int size = AUTGetStringAttributeSize(object, AUT_ATTR_NAME);
  if (size <= 0 || size > 4096) return {};
  std::vector<char> text(static_cast<size_t>(size), '\0');
  if (AUTGetName(object, text.data(), size) != AUT_OK) return {};
  return std::string(text.data());
}

}  // namespace

std::optional<LibraryPath> SplitLibraryPath(const std::string& value) {
  const size_t slash = value.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 >= value.size()) return std::nullopt;
  return LibraryPath{value.substr(0, slash), value.substr(slash + 1)};
}

int32_t CopyCalledBlock(Instance& instance, int32_t kind, int32_t number) {
  if ((kind != kKindFb && kind != kKindFc && kind != kKindSfb && kind != kKindSfc) || number <= 0 || number > 65535)
    return kCallRefused;
  HAUTOBJ container = instance.host.container;
  const int type = ObjectTypeOfKind(kind);
  bool failed = false;
  if (FindBlock(container, type, static_cast<uint32_t>(number), &failed)) return 0;
  if (failed) return msg::kLibraryCopyFailed;

  const std::optional<std::string> value = LibraryValue(kind, instance.options.version.v3);
  const std::optional<LibraryPath> path = value ? SplitLibraryPath(*value) : std::nullopt;
  if (!path) return msg::kLibraryPathMissing;

  // The library's objects are looked up in a set of their own; the set
  // that was current before is current again at the end.
  OwnedSet lookup(AUT_SET_PROJECT);
  if (!lookup.get()) return msg::kLibraryCopyFailed;
  CurrentSetGuard restore;
  if (AUTSetCurrentObjectSet(lookup.get()) != AUT_OK) return msg::kLibraryCopyFailed;

  HAUTOBJ library = nullptr;
  {
    NameFilter byName(path->library);
    if (!byName.get()) return msg::kLibraryCopyFailed;
    library = AUTFindObject(kAutTypeLibrary, nullptr, byName.get());
  }
  if (!library) return msg::kLibraryMissing;
  HAUTOBJ program = Linked(library, AUT_LINK_PROGRAM, AUT_TYPE_PROGRAM, &path->program);
  HAUTOBJ folder = program ? Linked(program, AUT_LINK_BLOCK_FOLDER, AUT_TYPE_OFFLINE_CONTAINER, nullptr) : nullptr;
  if (!folder) return msg::kLibraryProgramMissing;
  HAUTOBJ source = FindBlock(folder, type, static_cast<uint32_t>(number), &failed);
  if (failed) return msg::kLibraryCopyFailed;
  if (!source) return msg::kLibraryBlockMissing;

  // The copy replaces an object of its type and name: a project block of
  // that name (under another number) is the user's and stays.
  const std::string name = NameOf(source);
  if (!name.empty()) {
    NameFilter byName(name);
    if (!byName.get()) return msg::kLibraryCopyFailed;
    if (AUTFindObject(type, container, byName.get())) return msg::kLibraryNameTaken;
  }

  OwnedSet work(AUT_SET_WORKING);
  if (!work.get() || AUTSetCurrentObjectSet(work.get()) != AUT_OK) return msg::kLibraryCopyFailed;
  HAUTOBJ target = AUTOSEnterObjectSet(work.get(), container);
  HAUTOBJ from = AUTOSEnterObjectSet(work.get(), source);
  if (!target || !from) return msg::kLibraryCopyFailed;
  if (!AUTCopyObject(from, target, 1)) return msg::kLibraryCopyFailed;
  if (AUTOSSaveObjectSet(work.get(), AUT_SET_PROJECT) != AUT_OK) return msg::kLibraryCopyFailed;
  if (!work.Close()) return msg::kLibraryCopyFailed;
  return 0;
}

}  // namespace tk::comp
