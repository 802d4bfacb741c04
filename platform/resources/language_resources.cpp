#include "platform/resources/language_resources.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/xml/document.h"

namespace tk::resources {

namespace {

struct BuiltinRegistry {
  std::mutex mutex;
  std::map<UINT, std::string> texts;
};

BuiltinRegistry& Builtins() {
  static BuiltinRegistry registry;
  return registry;
}

bool IsBlank(std::string_view s) {
  return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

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

std::string Where(const std::string& path, const xml::Node& node) {
  std::string xml = node.Xml();
  if (xml.size() > 80) xml = xml.substr(0, 77) + "...";
  return path + ": " + xml;
}

}  // namespace

bool IsLanguageLetter(char letter) {
  return std::strchr("abcdej", letter) != nullptr && letter != '\0';
}

std::string ResourceFileName(char language, std::string_view pattern) {
  std::string name(pattern);
  const std::size_t pos = name.find("{}");
  if (pos != std::string::npos) name.replace(pos, 2, 1, language);
  return name;
}

std::vector<std::string> DefaultResourceDirectories() {
  std::vector<std::string> dirs;
  if (const char* env = std::getenv("TK_RESOURCE_DIR"); env != nullptr && *env != '\0') dirs.emplace_back(env);
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) {
    const std::filesystem::path folder = exe.parent_path();
    dirs.push_back((folder / "res").string());
    dirs.push_back((folder / ".." / "share" / "tkeditor" / "res").lexically_normal().string());
  }
  return dirs;
}

void RegisterBuiltinStrings(std::span<const BuiltinString> table) {
  BuiltinRegistry& r = Builtins();
  std::lock_guard lock(r.mutex);
  for (const BuiltinString& s : table) r.texts.insert_or_assign(s.id, std::string(s.text));
}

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

std::optional<StringTable> ReadResourceFile(const std::string& path, char language, std::string* error) {
  auto fail = [&](std::string message) -> std::optional<StringTable> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  xml::Document doc;
  doc.SetPreserveWhitespace(true);  // texts keep their blanks
  if (!doc.Load(path)) {
    const xml::ParseError& e = doc.GetParseError();
    return fail(path + ": " + e.reason + " (line " + std::to_string(e.line) + ", position " +
                std::to_string(e.linePos) + ")");
  }
  const xml::Node root = doc.DocumentElement();
  if (root.Name() != "resources") return fail(path + ": the document element is not <resources>");
  const std::optional<std::string> lang = root.GetAttribute("language");
  if (!lang) return fail(path + ": <resources> has no language attribute");
  if (*lang != std::string(1, language)) {
    return fail(path + ": language \"" + *lang + "\" instead of \"" + std::string(1, language) + "\"");
  }

  StringTable table;
  for (const xml::Node& section : root.ChildNodes()) {
    if (!section.IsElement() || section.Name() != "strings") continue;  // other sections: not read here
    for (const xml::Node& item : section.ChildNodes()) {
      if (item.Type() == xml::NodeType::Text && IsBlank(item.Value())) continue;
      if (item.Type() == xml::NodeType::Comment || item.Type() == xml::NodeType::ProcessingInstruction) continue;
      if (!item.IsElement() || item.Name() != "string") return fail(Where(path, item) + ": not a <string>");
      const std::optional<std::string> idText = item.GetAttribute("id");
      if (!idText) return fail(Where(path, item) + ": no id");
      const std::optional<UINT> id = ParseId(*idText);
      if (!id) return fail(Where(path, item) + ": id is not a number from 0 to 65535");
      if (!table.emplace(*id, item.Text()).second) return fail(Where(path, item) + ": id used twice");
    }
  }
  return table;
}

bool LanguageResources::Load(char language, const LoadOptions& options) {
  strings_.clear();
  language_ = '\0';
  path_.clear();
  tried_.clear();
  problems_.clear();

  if (language >= 'A' && language <= 'Z') language = static_cast<char>(language - 'A' + 'a');
  std::vector<char> letters;
  if (IsLanguageLetter(language)) {
    letters.push_back(language);
  } else {
    problems_.push_back(std::string("unknown language letter '") + language + "'");
  }
  if (options.defaultLanguage != language && IsLanguageLetter(options.defaultLanguage)) {
    letters.push_back(options.defaultLanguage);
  }
  const std::vector<std::string> dirs =
      options.directories.empty() ? DefaultResourceDirectories() : options.directories;

  for (char letter : letters) {
    const std::string name = ResourceFileName(letter, options.pattern);
    for (const std::string& dir : dirs) {
      const std::string path = (std::filesystem::path(dir) / name).string();
      tried_.push_back(path);
      std::error_code ec;
      if (!std::filesystem::exists(path, ec)) continue;
      std::string error;
      std::optional<StringTable> table = ReadResourceFile(path, letter, &error);
      if (!table) {
        problems_.push_back(std::move(error));
        continue;
      }
      strings_ = std::move(*table);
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

int LanguageResources::LoadString(UINT id, char* buffer, int bufferSize) const {
  if (buffer == nullptr || bufferSize <= 0) return 0;
  const std::optional<std::string> text = LoadString(id);
  if (!text) {
    buffer[0] = '\0';
    return 0;
  }
  std::size_t n = std::min(text->size(), static_cast<std::size_t>(bufferSize - 1));
  // Never cut a UTF-8 sequence in two.
  while (n > 0 && n < text->size() && (static_cast<unsigned char>((*text)[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, text->data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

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

LanguageResources& AppResources() {
  static LanguageResources resources;
  return resources;
}

}  // namespace tk::resources
