// The language of the condition server's texts: the letter chosen from the
// host's language settings, and the language resource file beside the
// server library.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/resources/language_resources.h"

namespace zem {

// The language letter for a language name ("" = the host's current
// language): a LangExtensions value of that name wins; else ENGLISH b,
// FRENCH c, GERMAN a, ITALIAN e, SPANISH d, JAPANESE j (exact case); else b.
char SelectLanguageLetter(std::string language);

// The resource files tried for a language, in order: the letter of
// SelectLanguageLetter, then b, a, c, d, e, j. A file sits beside the server
// library: its file name without the extension, "lr", the letter, ".xml"
// (libpelmodel.so -> libpelmodellra.xml).
std::vector<std::pair<char, std::string>> LanguageResourceCandidates(const std::string& modulePath,
                                                                     const std::string& language);

struct LanguageResource {
  char letter;
  std::string path;
  tk::resources::StringTable strings;
};

// The first candidate that reads; nullopt when none does (the server's
// built-in texts serve).
std::optional<LanguageResource> LoadLanguageResource(const std::string& modulePath,
                                                     const std::string& language);

}  // namespace zem
