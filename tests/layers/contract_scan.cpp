#include "tests/layers/contract_scan.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "tests/layers/layer_rules.h"

namespace tk::layers {

namespace {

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
      while (i < s.size() && s[i] != c && s[i] != '\n') {
        if (s[i] == '\\' && i + 1 < s.size()) {
          text.push_back(s[i + 1]);
          keep(s[i++]);
        } else {
          text.push_back(s[i]);
        }
        keep(s[i++]);
      }
      if (i < s.size() && s[i] == c) keep(s[i++]);
      if (c == '"') out.literals.push_back({text, at});
    } else {
      out.code.push_back(c);
      if (c == '\n') ++line;
      ++i;
    }
  }
  return out;
}

int LineAt(const std::string& code, std::size_t pos) {
  return 1 +
         static_cast<int>(std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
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
  static const std::regex guid(
      R"(\{?[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\}?)");
  static const std::regex format(R"(CF_[A-Z0-9]+(_[A-Z0-9]+)+|\$__[A-Z0-9_]+__\$)");
  static const std::regex token(
      R"(\bnamespace\s+([A-Za-z_][\w:]*)?\s*\{|[{}]|\bTK_COM_INTERFACE\s*\(\s*(\w+))");
  const Lexed lexed = Lex(text);
  std::vector<ContractDefinition> out;
  for (const Literal& lit : lexed.literals) {
    if (std::regex_match(lit.text, guid)) {
      std::string key = Upper(lit.text);
      if (key.front() != '{') key = "{" + key + "}";
      out.push_back({ContractKind::kGuid, key, file, lit.line});
    } else if (std::regex_match(lit.text, format)) {
      out.push_back({ContractKind::kFormatName, lit.text, file, lit.line});
    }
  }
  // Interfaces, named with the namespaces open where they are declared.
  std::vector<std::string> scopes;  // per open brace: its namespace name, "" for other braces
  for (auto it = std::sregex_iterator(lexed.code.begin(), lexed.code.end(), token);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    const std::string what = m.str();
    if (m[2].matched) {
      std::string name;
      for (const std::string& scope : scopes)
        if (!scope.empty()) name += scope + "::";
      out.push_back({ContractKind::kInterface, name + m.str(2), file,
                     LineAt(lexed.code, static_cast<std::size_t>(m.position(0)))});
    } else if (what == "}") {
      if (!scopes.empty()) scopes.pop_back();
    } else if (what == "{") {
      scopes.emplace_back();
    } else {
      scopes.push_back(m[1].matched ? m.str(1) : std::string("(anonymous)"));
    }
  }
  return out;
}

std::vector<ContractDefinition> ScanContracts(const std::filesystem::path& rootIn) {
  namespace fs = std::filesystem;
  const fs::path root = fs::absolute(rootIn).lexically_normal();
  std::vector<ContractDefinition> out;
  for (const fs::path& file : SourceFiles(root, false)) {
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (ContractDefinition& d : ContractsOf(text, file.lexically_relative(root).generic_string()))
      out.push_back(std::move(d));
  }
  return out;
}

std::vector<std::string> DefinedInSeveralFiles(const std::vector<ContractDefinition>& definitions,
                                               const std::map<std::string, std::string>& sharedGuids) {
  std::map<std::pair<ContractKind, std::string>, std::vector<const ContractDefinition*>> byKey;
  for (const ContractDefinition& d : definitions) byKey[{d.kind, d.key}].push_back(&d);
  std::vector<std::string> out;
  for (const auto& [key, places] : byKey) {
    std::set<std::string> files;
    for (const ContractDefinition* d : places) files.insert(d->file);
    if (files.size() < 2) continue;
    if (key.first == ContractKind::kGuid && sharedGuids.count(key.second)) continue;
    std::string line = std::string(KindName(key.first)) + " " + key.second + ":";
    for (std::size_t i = 0; i < places.size(); ++i)
      line += (i ? ", " : " ") + places[i]->file + ":" + std::to_string(places[i]->line);
    out.push_back(line);
  }
  return out;
}

}  // namespace tk::layers
