/*
 * Finds GUIDs, COM interfaces and clipboard format names in C++ source text and reports those that
 * appear in more than one file. A small lexer first splits the text into code with comments and
 * literals blanked, and a list of string literals. GUIDs and format names are recognised among the
 * literals, interfaces by walking the blanked code with a stack of open braces. Keys are brought
 * to one spelling on the way, since the final grouping compares them as plain strings.
 */
#include "tests/layers/contract_scan.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <string_view>

#include "tests/layers/layer_rules.h"

namespace tk::layers {

namespace {

// The line is where the literal opens, also for a raw string that spans several lines.
struct Literal {
  std::string text;
  int line;
};

// The text with comments and literals blanked out (newlines kept), and the
// string literals with their lines.
struct Lexed {
  std::string code;
  std::vector<Literal> literals;
};

Lexed Lex(const std::string& s) {
  Lexed out;
  out.code.reserve(s.size());
  int line = 1;
  std::size_t i = 0;
  // Puts out one character for each one read, so words and newlines in the blanked code stand
  // where they stood in the source, and line is kept in step.
  auto keep = [&](char c) {
    out.code.push_back(c == '\n' ? '\n' : ' ');
    if (c == '\n') ++line;
  };
  while (i < s.size()) {
    const char c = s[i];
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') keep(s[i++]);
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      keep(s[i++]);
      keep(s[i++]);
      while (i < s.size() && !(s[i] == '*' && i + 1 < s.size() && s[i + 1] == '/')) keep(s[i++]);
      for (int k = 0; k < 2 && i < s.size(); ++k) keep(s[i++]);
    } else if (c == 'R' && i + 1 < s.size() && s[i + 1] == '"' &&
               (i == 0 || !(std::isalnum(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '_'))) {
      const std::size_t open = s.find('(', i + 2);
      if (open == std::string::npos) break;
      // For R"src(...)src" the three characters between the quote and the parenthesis give the end
      // mark )src" to look for. Without an end mark the literal runs to the end of the text.
      const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
      const std::size_t end = s.find(close, open);
      const std::size_t stop = end == std::string::npos ? s.size() : end + close.size();
      out.literals.push_back(
          {s.substr(open + 1, (end == std::string::npos ? s.size() : end) - open - 1), line});
      while (i < stop) keep(s[i++]);
    } else if (c == '"' || c == '\'') {
      const int at = line;
      std::string text;
      keep(s[i++]);
      // A quote left open ends with its line, so it cannot swallow the code below.
      while (i < s.size() && s[i] != c && s[i] != '\n') {
        if (s[i] == '\\' && i + 1 < s.size()) {
          // Only the character after the backslash is kept, so an escaped quote neither ends the
          // literal nor leaves a backslash in its text.
          text.push_back(s[i + 1]);
          keep(s[i++]);
        } else {
          text.push_back(s[i]);
        }
        keep(s[i++]);
      }
      if (i < s.size() && s[i] == c) keep(s[i++]);
      // Character literals are blanked as well, which keeps a '{' from counting as a brace, but
      // they are not recorded.
      if (c == '"') out.literals.push_back({text, at});
    } else {
      out.code.push_back(c);
      if (c == '\n') ++line;
      ++i;
    }
  }
  return out;
}

// The cast is needed because isalnum is undefined for negative values, which a plain char can hold
// for bytes above 127.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::size_t WordEnd(const std::string& s, std::size_t i) {
  while (i < s.size() && IsWordChar(s[i])) ++i;
  return i;
}

std::size_t SkipSpace(const std::string& s, std::size_t i) {
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

bool IsHexRun(std::string_view s, std::size_t at, std::size_t count) {
  if (at + count > s.size()) return false;
  for (std::size_t k = at; k < at + count; ++k)
    if (!std::isxdigit(static_cast<unsigned char>(s[k]))) return false;
  return true;
}

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" in hex digits, braces optional.
bool IsGuidText(std::string_view s) {
  if (!s.empty() && s.front() == '{') s.remove_prefix(1);
  if (!s.empty() && s.back() == '}') s.remove_suffix(1);
  if (s.size() != 36) return false;
  std::size_t at = 0;
  for (const std::size_t run : {8u, 4u, 4u, 4u, 12u}) {
    if (!IsHexRun(s, at, run)) return false;
    at += run;
    // After a run, at stands on the dash: 8, 13, 18 and 23. After the last run it is 36, the full
    // length, and no dash is looked for.
    if (at < s.size() && s[at++] != '-') return false;
  }
  return true;
}

bool IsUpperOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A clipboard format's name: CF_ and at least two words of capitals and
// digits joined by "_", or a private name "$__NAME__$".
bool IsFormatName(std::string_view s) {
  // Seven characters are the two marks and at least one between them, which also keeps the substr
  // calls in range.
  if (s.size() >= 7 && s.substr(0, 3) == "$__" && s.substr(s.size() - 3) == "__$") {
    for (const char c : s.substr(3, s.size() - 6))
      if (!IsUpperOrDigit(c) && c != '_') return false;
    return true;
  }
  if (s.substr(0, 3) != "CF_") return false;
  int words = 0;
  std::size_t length = 0;
  for (const char c : s.substr(3)) {
    if (c == '_') {
      if (length == 0) return false;
      ++words;
      length = 0;
    } else if (IsUpperOrDigit(c)) {
      ++length;
    } else {
      return false;
    }
  }
  // words counts only those closed by "_". CF_ZEM_XML has one closed and XML still open, so it
  // passes; CF_IV has none closed and fails, as does a name ending in "_".
  return length > 0 && words >= 1;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

const char* KindName(ContractKind kind) {
  switch (kind) {
    case ContractKind::kGuid:
      return "GUID";
    case ContractKind::kInterface:
      return "interface";
    case ContractKind::kFormatName:
      return "clipboard format";
  }
  return "?";
}

}  // namespace

std::vector<ContractDefinition> ContractsOf(const std::string& text, const std::string& file) {
  const Lexed lexed = Lex(text);
  std::vector<ContractDefinition> out;
  for (const Literal& lit : lexed.literals) {
    if (IsGuidText(lit.text)) {
      // A GUID written in lower case or without braces must get the same key as its copy
      // elsewhere, or the two would not be grouped.
      std::string key = Upper(lit.text);
      if (key.front() != '{') key = "{" + key;
      if (key.back() != '}') key += "}";
      out.push_back({ContractKind::kGuid, key, file, lit.line});
    } else if (IsFormatName(lit.text)) {
      out.push_back({ContractKind::kFormatName, lit.text, file, lit.line});
    }
  }
  // Interfaces, named with the namespaces open where they are declared.
  // The scan runs over every source of the tree, so it reads words by hand.
  const std::string& code = lexed.code;
  std::vector<std::string> scopes;  // per open brace: its namespace name, "" for other braces
  int line = 1;
  std::size_t i = 0;
  while (i < code.size()) {
    const char c = code[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == '{') {
      // Braces of structs and functions get an empty entry, so that each closing brace removes the
      // entry of its own opening one.
      scopes.emplace_back();
      ++i;
    } else if (c == '}') {
      if (!scopes.empty()) scopes.pop_back();
      ++i;
    } else if (IsWordChar(c)) {
      const std::size_t wordEnd = WordEnd(code, i);
      const std::string_view word(code.data() + i, wordEnd - i);
      i = wordEnd;
      if (word == "namespace") {
        std::size_t j = SkipSpace(code, i);
        if (j == i) continue;
        std::string name = "(anonymous)";
        if (j < code.size() && (std::isalpha(static_cast<unsigned char>(code[j])) || code[j] == '_')) {
          std::size_t k = j;
          while (k < code.size() && (IsWordChar(code[k]) || code[k] == ':')) ++k;
          name = code.substr(j, k - j);
          j = SkipSpace(code, k);
        }
        // An alias or a using directive has no brace here and opens no scope; the scan just goes
        // on after the word.
        if (j < code.size() && code[j] == '{') {
          scopes.push_back(name);
          // The jump to the brace skips the newlines in between, so they are counted here. Moving
          // past the brace keeps the main loop from pushing it a second time.
          line += static_cast<int>(std::count(code.begin() + static_cast<std::ptrdiff_t>(i),
                                              code.begin() + static_cast<std::ptrdiff_t>(j), '\n'));
          i = j + 1;
        }
      } else if (word == "TK_COM_INTERFACE") {
        std::size_t j = SkipSpace(code, i);
        if (j >= code.size() || code[j] != '(') continue;
        j = SkipSpace(code, j + 1);
        const std::size_t k = WordEnd(code, j);
        if (k == j) continue;
        std::string name;
        // Within outer and inner::deeper, IDeep becomes outer::inner::deeper::IDeep; the empty
        // entry of its own struct is left out.
        for (const std::string& scope : scopes)
          if (!scope.empty()) name += scope + "::";
        out.push_back({ContractKind::kInterface, name + code.substr(j, k - j), file, line});
      }
    } else {
      ++i;
    }
  }
  return out;
}

std::vector<ContractDefinition> ScanContracts(const std::filesystem::path& rootIn) {
  namespace fs = std::filesystem;
  // The root is made absolute and normal first, so that the paths reported relative to it are free
  // of the way the caller spelled it.
  const fs::path root = fs::absolute(rootIn).lexically_normal();
  std::vector<ContractDefinition> out;
  for (const fs::path& file : SourceFiles(root, false)) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened reads as empty text and so adds no definitions, without an
    // error.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (ContractDefinition& d : ContractsOf(text, file.lexically_relative(root).generic_string()))
      out.push_back(std::move(d));
  }
  return out;
}

std::vector<std::string> DefinedInSeveralFiles(const std::vector<ContractDefinition>& definitions,
                                               const std::map<std::string, std::string>& sharedGuids) {
  // The map orders the report by kind, then by key. It holds pointers into definitions, which must
  // stay unchanged while it is in use.
  std::map<std::pair<ContractKind, std::string>, std::vector<const ContractDefinition*>> byKey;
  for (const ContractDefinition& d : definitions) byKey[{d.kind, d.key}].push_back(&d);
  std::vector<std::string> out;
  for (const auto& [key, places] : byKey) {
    std::set<std::string> files;
    for (const ContractDefinition* d : places) files.insert(d->file);
    // Files are counted, not places: repeats within one file are fine, but once a second file has
    // the key, the report lists each place, repeats included.
    if (files.size() < 2) continue;
    // The exemption covers the GUID alone; an interface name found in two files is still reported.
    if (key.first == ContractKind::kGuid && sharedGuids.count(key.second)) continue;
    std::string line = std::string(KindName(key.first)) + " " + key.second + ":";
    for (std::size_t i = 0; i < places.size(); ++i)
      line += (i ? ", " : " ") + places[i]->file + ":" + std::to_string(places[i]->line);
    out.push_back(line);
  }
  return out;
}

}  // namespace tk::layers
