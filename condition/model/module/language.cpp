/*
 * Picks a one-letter language code from registry settings and uses it to find an XML string table
 * beside a given module file. LoadLanguageResource walks the list from LanguageResourceCandidates,
 * whose first entry carries the letter SelectLanguageLetter returns and whose rest is a fixed
 * fallback order. Nothing is cached here: each call reads the registry and the disk again.
 */
#include "condition/model/module/language.h"

#include <cstring>
#include <filesystem>

#include "platform/registry/registry.h"

namespace zem {

namespace {

constexpr const char* kLanguagesKey = "Software\\Korvath\\Ovrin\\2.0\\General\\Languages";
constexpr const char* kLangExtensionsKey = "Software\\Korvath\\Ovrin\\2.0\\General\\LangExtensions";

std::optional<std::string> ReadString(const char* subkey, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  char data[261] = {};
  // One byte is held back so the zeroed buffer stays terminated; a value longer than 260 bytes
  // makes the query fail and reads as absent.
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  const LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  // The stored size may count the terminator, so the text is cut at the first NUL or at size,
  // whichever comes first.
  return std::string(data, strnlen(data, size));
}

}  // namespace

char SelectLanguageLetter(std::string language) {
  if (language.empty()) language = ReadString(kLanguagesKey, "Current").value_or(std::string());
  if (!language.empty()) {
    if (auto ext = ReadString(kLangExtensionsKey, language.c_str()); ext && !ext->empty()) return (*ext)[0];
  }
  static constexpr std::pair<const char*, char> kNames[] = {{"ENGLISH", 'b'}, {"FRENCH", 'c'},
                                                            {"GERMAN", 'a'},  {"ITALIAN", 'e'},
                                                            {"SPANISH", 'd'}, {"JAPANESE", 'j'}};
  for (const auto& [name, letter] : kNames) {
    if (language == name) return letter;
  }
  return 'b';
}

std::vector<std::pair<char, std::string>> LanguageResourceCandidates(const std::string& modulePath,
                                                                     const std::string& language) {
  const std::filesystem::path module(modulePath);
  // An empty modulePath leaves an empty stem, so the candidates become bare names such as lrb.xml,
  // resolved against the current directory.
  const std::string stem = (module.parent_path() / module.stem()).string();
  std::vector<std::pair<char, std::string>> out;
  const char first = SelectLanguageLetter(language);
  // The first letter comes round again later: a gives a, b, a, c, d, e, j, so a file that failed
  // is merely tried twice.
  for (char letter : {first, 'b', 'a', 'c', 'd', 'e', 'j'}) {
    out.emplace_back(letter, stem + "lr" + letter + ".xml");
  }
  return out;
}

std::optional<LanguageResource> LoadLanguageResource(const std::string& modulePath,
                                                     const std::string& language) {
  for (auto& [letter, path] : LanguageResourceCandidates(modulePath, language)) {
    std::error_code ec;
    // The error_code overload makes a path that cannot be examined count as no file instead of
    // throwing.
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    if (auto table = tk::resources::ReadResourceFile(path, letter)) {
      return LanguageResource{letter, path, std::move(*table)};
    }
  }
  return std::nullopt;
}

}  // namespace zem
