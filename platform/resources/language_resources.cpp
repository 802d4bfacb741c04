/*
 * Loads the interface texts, menus, dialogs, accelerator tables and toolbars of one language from
 * an XML file, with built-in resources behind them. LanguageResources::Load walks the candidate
 * letters and directories and keeps the first file that ReadResourceFileAll accepts; file and
 * built-in XML pass through the same ReadSections check. Lookups ask the loaded file first and
 * then a process-wide registry of built-ins, so an id missing from a translation still resolves.
 * The registry has its own mutex, but the members of LanguageResources have no lock here, so a
 * Load must not overlap lookups on the same object.
 */
#include "platform/resources/language_resources.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/resources/resource_xml.h"
#include "platform/xml/document.h"

namespace tk::resources {

using detail::IsBlank;
using detail::Where;

namespace {

// The mutex guards both tables; every access in this file holds it and copies results out before
// releasing it.
struct BuiltinRegistry {
  std::mutex mutex;
  std::map<UINT, std::string> texts;
  ResourceItems items;
};

// Allocated once and never deleted, so code running in static destructors can still look things
// up. The function-local static also makes first use thread-safe and independent of initialization
// order between source files.
BuiltinRegistry& Builtins() {
  static BuiltinRegistry& registry = *new BuiltinRegistry;
  return registry;
}

// Accepts plain decimal digits only: no sign, blank or hex. The limit of five characters keeps the
// sum at 99999 or less, so it cannot overflow before the range check. Leading zeros count towards
// the five: "00010" is 10, "000010" is refused.
std::optional<UINT> ParseId(std::string_view s) {
  if (s.empty() || s.size() > 5) return std::nullopt;
  UINT value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<UINT>(c - '0');
  }
  if (value > 0xFFFF) return std::nullopt;
  return value;
}

}  // namespace

namespace detail {

bool IsBlank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

std::string Excerpt(const xml::Node& node) {
  std::string xml = node.Xml();
  // 77 bytes plus the three dots keep the excerpt at 80 bytes.
  if (xml.size() > 80) xml = xml.substr(0, 77) + "...";
  return xml;
}

std::string Where(const std::string& where, const xml::Node& node) { return where + ": " + Excerpt(node); }

std::string LoadFailure(const std::string& where, const xml::ParseError& error) {
  return where + ": " + error.reason + " (line " + std::to_string(error.line) + ", position " +
         std::to_string(error.linePos) + ")";
}

}  // namespace detail

bool IsLanguageLetter(char letter) {
  // strchr also finds the terminating zero of its string, so '\0' would pass as a letter without
  // the second test.
  return std::strchr("abcdej", letter) != nullptr && letter != '\0';
}

// Replaces the first "{}" only: "x{}.xml" with 'e' gives "xe.xml". A pattern without "{}" yields
// the same name for each letter.
std::string ResourceFileName(char language, std::string_view pattern) {
  std::string name(pattern);
  const std::size_t pos = name.find("{}");
  if (pos != std::string::npos) name.replace(pos, 2, 1, language);
  return name;
}

// The order is the search priority, since Load stops at the first usable file: the environment
// variable, then the folders found from the executable.
std::vector<std::string> DefaultResourceDirectories() {
  std::vector<std::string> dirs;
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("TK_RESOURCE_DIR"); env != nullptr && *env != '\0') dirs.emplace_back(env);
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) {
    const std::filesystem::path folder = exe.parent_path();
    dirs.push_back((folder / "res").string());
    // For a program in /opt/app/bin this gives /opt/app/share/tkeditor/res; the ".." is folded
    // textually, without touching the disk.
    dirs.push_back((folder / ".." / "share" / "tkeditor" / "res").lexically_normal().string());
  }
  return dirs;
}

// A text registered later under the same id replaces the earlier one. The registry stores its own
// copy of each text.
void RegisterBuiltinStrings(std::span<const BuiltinString> table) {
  BuiltinRegistry& r = Builtins();
  std::lock_guard lock(r.mutex);
  for (const BuiltinString& s : table) r.texts.insert_or_assign(s.id, std::string(s.text));
}

// Drops the texts only; built-in menus, dialogs, accelerators and toolbars stay until
// ClearBuiltinResources.
void ClearBuiltinStrings() {
  BuiltinRegistry& r = Builtins();
  std::lock_guard lock(r.mutex);
  r.texts.clear();
}

std::optional<std::string> FindBuiltinString(UINT id) {
  BuiltinRegistry& r = Builtins();
  std::lock_guard lock(r.mutex);
  auto it = r.texts.find(id);
  if (it == r.texts.end()) return std::nullopt;
  return it->second;
}

namespace {

// Checks the document element and reads every section; `folder` makes
// bitmap names absolute (empty: they stay as written).
bool ReadSections(const xml::Node& root, const std::string& where, std::optional<char> language,
                  const std::string& folder, ResourceFile& out, std::string& error) {
  if (root.Name() != "resources") {
    error = where + ": the document element is not <resources>";
    return false;
  }
  // The attribute is required even when the caller passes no language, as for built-in resources;
  // in that case its value is not compared.
  const std::optional<std::string> lang = root.GetAttribute("language");
  if (!lang) {
    error = where + ": <resources> has no language attribute";
    return false;
  }
  if (language && *lang != std::string(1, *language)) {
    error = where + ": language \"" + *lang + "\" instead of \"" + std::string(1, *language) + "\"";
    return false;
  }
  // Several <strings> sections are allowed and fill one table, so an id must be unique across all
  // of them. Other elements are passed over here.
  for (const xml::Node& section : root.ChildNodes()) {
    if (!section.IsElement() || section.Name() != "strings") continue;
    for (const xml::Node& item : section.ChildNodes()) {
      // Whitespace is preserved when parsing, so the indentation between <string> elements arrives
      // as text nodes and has to be skipped. Any other stray text is an error.
      if (item.Type() == xml::NodeType::Text && IsBlank(item.Value())) continue;
      if (item.Type() == xml::NodeType::Comment || item.Type() == xml::NodeType::ProcessingInstruction) continue;
      if (!item.IsElement() || item.Name() != "string") {
        error = Where(where, item) + ": not a <string>";
        return false;
      }
      const std::optional<std::string> idText = item.GetAttribute("id");
      if (!idText) {
        error = Where(where, item) + ": no id";
        return false;
      }
      const std::optional<UINT> id = ParseId(*idText);
      if (!id) {
        error = Where(where, item) + ": id is not a number from 0 to 65535";
        return false;
      }
      // emplace leaves an existing entry alone and reports false, which is how a duplicate shows.
      // Ids are compared as numbers, so "7" and "007" clash.
      if (!out.strings.emplace(*id, item.Text()).second) {
        error = Where(where, item) + ": id used twice";
        return false;
      }
    }
  }
  std::string itemError;
  if (!ReadResourceItems(root, folder, out.items, &itemError)) {
    error = where + ": " + itemError;
    return false;
  }
  return true;
}

}  // namespace

std::optional<ResourceFile> ReadResourceFileAll(const std::string& path, char language, std::string* error) {
  auto fail = [&](std::string message) -> std::optional<ResourceFile> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  xml::Document doc;
  doc.SetPreserveWhitespace(true);  // texts keep their blanks
  if (!doc.Load(path)) return fail(detail::LoadFailure(path, doc.GetParseError()));
  ResourceFile file;
  std::string message;
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (!ReadSections(doc.DocumentElement(), path, language, folder, file, message)) return fail(std::move(message));
  return file;
}

// The whole file is still read and checked, so a faulty item outside the strings makes this fail
// too.
std::optional<StringTable> ReadResourceFile(const std::string& path, char language, std::string* error) {
  std::optional<ResourceFile> file = ReadResourceFileAll(path, language, error);
  if (!file) return std::nullopt;
  return std::move(file->strings);
}

bool RegisterBuiltinResources(std::string_view xmlText, std::string* error) {
  xml::Document doc;
  doc.SetPreserveWhitespace(true);
  if (!doc.LoadXml(xmlText)) {
    if (error) *error = "built-in resources: " + doc.GetParseError().reason;
    return false;
  }
  ResourceFile file;
  std::string message;
  if (!ReadSections(doc.DocumentElement(), "built-in resources", std::nullopt, {}, file, message)) {
    if (error) *error = std::move(message);
    return false;
  }
  // The registry is touched only after the document has passed every check, so a failure changes
  // nothing. One lock spans the whole merge, so no lookup in another thread sees half of it.
  BuiltinRegistry& r = Builtins();
  std::lock_guard lock(r.mutex);
  for (auto& [id, text] : file.strings) r.texts.insert_or_assign(id, std::move(text));
  // Merges by id: an item with a known id is replaced whole, and items the new document does not
  // mention stay.
  auto merge = [](auto& into, auto& from) {
    for (auto& [id, value] : from) into.insert_or_assign(id, std::move(value));
  };
  merge(r.items.menus, file.items.menus);
  merge(r.items.dialogs, file.items.dialogs);
  merge(r.items.accelerators, file.items.accelerators);
  merge(r.items.toolbars, file.items.toolbars);
  return true;
}

void ClearBuiltinResources() {
  BuiltinRegistry& r = Builtins();
  std::lock_guard lock(r.mutex);
  r.texts.clear();
  r.items = {};
}

// Old contents go first, so after a failed load only the built-ins answer. The result is true only
// when a file was loaded; problems may be recorded even then, from candidates refused earlier.
bool LanguageResources::Load(char language, const LoadOptions& options) {
  strings_.clear();
  items_ = {};
  language_ = '\0';
  path_.clear();
  tried_.clear();
  problems_.clear();

  if (language >= 'A' && language <= 'Z') language = static_cast<char>(language - 'A' + 'a');
  std::vector<char> letters;
  if (IsLanguageLetter(language)) {
    letters.push_back(language);
  } else {
    // An unknown letter is noted but does not end the load; the default language can still supply
    // a file.
    problems_.push_back(std::string("unknown language letter '") + language + "'");
  }
  // Skips a default equal to the requested language, so no path is tried twice for it. Only the
  // requested letter is lowercased above; the default must already be lowercase.
  if (options.defaultLanguage != language && IsLanguageLetter(options.defaultLanguage)) {
    letters.push_back(options.defaultLanguage);
  }
  const std::vector<std::string> dirs =
      options.directories.empty() ? DefaultResourceDirectories() : options.directories;

  // Language outranks directory: with 'e', default 'd' and directories A and B, the order is e in
  // A, e in B, d in A, d in B.
  for (char letter : letters) {
    const std::string name = ResourceFileName(letter, options.pattern);
    for (const std::string& dir : dirs) {
      const std::string path = (std::filesystem::path(dir) / name).string();
      tried_.push_back(path);
      std::error_code ec;
      // A missing file is normal and appears only among the tried paths; one that exists but
      // cannot be used is also recorded as a problem.
      if (!std::filesystem::exists(path, ec)) continue;
      std::string error;
      std::optional<ResourceFile> file = ReadResourceFileAll(path, letter, &error);
      if (!file) {
        problems_.push_back(std::move(error));
        continue;
      }
      strings_ = std::move(file->strings);
      items_ = std::move(file->items);
      language_ = letter;
      path_ = path;
      return true;
    }
  }
  return false;
}

std::optional<std::string> LanguageResources::LoadString(UINT id) const {
  if (auto it = strings_.find(id); it != strings_.end()) return it->second;
  return FindBuiltinString(id);
}

// Returns the bytes copied, without the terminator. An unknown id and an empty text both give 0
// and an empty buffer; a null buffer or a size below 1 is left untouched.
int LanguageResources::LoadString(UINT id, char* buffer, int bufferSize) const {
  if (buffer == nullptr || bufferSize <= 0) return 0;
  const std::optional<std::string> text = LoadString(id);
  if (!text) {
    buffer[0] = '\0';
    return 0;
  }
  // One byte is reserved for the terminator. For "aé" (three bytes) and a buffer of 3, n starts at
  // 2, where the second byte of "é" would be cut off, and steps back to 1, leaving "a".
  std::size_t n = std::min(text->size(), static_cast<std::size_t>(bufferSize - 1));
  // Never cut a UTF-8 sequence in two.
  while (n > 0 && n < text->size() && (static_cast<unsigned char>((*text)[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, text->data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

namespace {

// `builtins` selects which registry table backs the loaded one. The lock covers only the registry
// part, and the item is copied while it is held.
template <typename T>
std::optional<T> FindItem(const std::map<UINT, T>& loaded, std::map<UINT, T> ResourceItems::*builtins, UINT id) {
  if (auto it = loaded.find(id); it != loaded.end()) return it->second;
  BuiltinRegistry& r = Builtins();
  std::lock_guard lock(r.mutex);
  const std::map<UINT, T>& table = r.items.*builtins;
  if (auto it = table.find(id); it != table.end()) return it->second;
  return std::nullopt;
}

}  // namespace

std::optional<MenuResource> LanguageResources::LoadMenu(UINT id) const {
  return FindItem(items_.menus, &ResourceItems::menus, id);
}

std::optional<DialogTemplate> LanguageResources::LoadDialog(UINT id) const {
  return FindItem(items_.dialogs, &ResourceItems::dialogs, id);
}

std::optional<AcceleratorResource> LanguageResources::LoadAccelerators(UINT id) const {
  return FindItem(items_.accelerators, &ResourceItems::accelerators, id);
}

// Works on a copy, so the registry keeps the relative name and a later Load of another folder
// resolves it afresh. With no file loaded the bitmap name becomes empty.
std::optional<ToolBarResource> LanguageResources::LoadToolBar(UINT id) const {
  std::optional<ToolBarResource> tb = FindItem(items_.toolbars, &ResourceItems::toolbars, id);
  if (tb && !tb->bitmap.empty() && std::filesystem::path(tb->bitmap).is_relative()) {
    // A built-in bar: its bitmap lies beside the loaded file.
    tb->bitmap = path_.empty() ? std::string() : (std::filesystem::path(path_).parent_path() / tb->bitmap).string();
  }
  return tb;
}

// For kind "bitmap" and id 12 this looks for bitmap12.png in the folder of the loaded file. The
// result is empty when no file is loaded or the picture is not a regular file.
std::string LanguageResources::PicturePath(const char* kind, UINT id) const {
  if (path_.empty()) return {};
  const std::filesystem::path png =
      std::filesystem::path(path_).parent_path() / (kind + std::to_string(id) + ".png");
  std::error_code error;
  return std::filesystem::is_regular_file(png, error) ? png.string() : std::string();
}

std::string LanguageResources::BitmapPath(UINT id) const { return PicturePath("bitmap", id); }

std::string LanguageResources::CursorPath(UINT id) const { return PicturePath("cursor", id); }

// Reports on the last Load: the paths in the order they were tried, then the reasons candidates
// were refused.
std::string LanguageResources::StartupProblem() const {
  if (HasFile()) return {};
  std::string message = "No language resource file was found.";
  if (!tried_.empty()) {
    message += "\nLooked for:";
    for (const std::string& p : tried_) message += "\n  " + p;
  }
  if (!problems_.empty()) {
    message += "\nProblems:";
    for (const std::string& p : problems_) message += "\n  " + p;
  }
  return message;
}

// Never destroyed, like the built-in registry. Until Load succeeds on it, lookups give only
// built-ins.
LanguageResources& AppResources() {
  static LanguageResources& resources = *new LanguageResources;
  return resources;
}

}  // namespace tk::resources
