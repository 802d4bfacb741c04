#include "host/ifxeditor/decl_reader.h"

#include <cctype>

namespace tk::ifx {

namespace {

struct Keyword {
  const char* word;
  long kind;
};
constexpr Keyword kSectionWords[] = {
    {"VAR_INPUT", 1311}, {"VAR_OUTPUT", 1321}, {"VAR_IN_OUT", 1331}, {"VAR", 1341}, {"VAR_TEMP", 1352}};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A keyword line: the word with an optional ";".
bool IsWord(std::string_view line, std::string_view word) {
  if (!line.empty() && line.back() == ';') line = Trim(line.substr(0, line.size() - 1));
  return Upper(line) == word;
}

bool IsStructType(const std::string& upper) {
  if (upper == "STRUCT") return true;
  return upper.rfind("ARRAY", 0) == 0 && upper.size() >= 6 && upper.compare(upper.size() - 6, 6, "STRUCT") == 0;
}

bool IsName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isspace(u) || c == ':' || c == ';' || c == '\'' || c == '"' || c == '/' || u < 0x20) return false;
  }
  return true;
}

// Position of `what` outside quoted text ('..' and ".."); npos when none.
std::size_t FindOutsideQuotes(std::string_view s, std::string_view what) {
  char quote = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    if (s.substr(i, what.size()) == what) return i;
  }
  return std::string_view::npos;
}

bool QuotesClosed(std::string_view s) {
  char quote = 0;
  for (char c : s) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    }
  }
  return quote == 0;
}

bool HasControl(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return true;
  }
  return false;
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

const char* SectionWord(long kind) {
  for (const Keyword& k : kSectionWords) {
    if (k.kind == kind) return k.word;
  }
  return nullptr;
}

void WriteEntries(const std::vector<DeclEntry>& entries, std::string& out, int depth) {
  const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
  for (const DeclEntry& e : entries) {
    std::string line = indent + OneLine(e.name) + " : " + (e.type.empty() ? "BOOL" : OneLine(e.type));
    if (e.structured) {
      if (!e.comment.empty()) line += " //" + OneLine(e.comment);
      out += line + "\r\n";
      WriteEntries(e.members, out, depth + 1);
      out += indent + "END_STRUCT;\r\n";
      continue;
    }
    if (!e.initial.empty()) line += " := " + OneLine(e.initial);
    line += ";";
    if (!e.comment.empty()) line += " //" + OneLine(e.comment);
    out += line + "\r\n";
  }
}

}  // namespace

std::string WriteDeclarations(const std::vector<DeclSection>& sections) {
  std::string out;
  for (const DeclSection& s : sections) {
    const char* word = SectionWord(s.kind);
    if (!word || s.items.empty()) continue;
    out += std::string(word) + "\r\n";
    WriteEntries(s.items, out, 1);
    out += "END_VAR\r\n";
  }
  return out;
}

bool ReadDeclarations(std::string_view text, std::vector<DeclSection>* sections, DeclReadError* error) {
  std::vector<DeclSection> out;
  DeclSection* section = nullptr;
  std::vector<DeclEntry*> open;  // open structures, innermost last
  int lineNo = 0;
  const auto fail = [&](const char* message) {
    if (error) *error = {lineNo, message};
    sections->clear();
    return false;
  };
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(at, end - at));
    at = end + 1;
    ++lineNo;
    if (line.empty()) continue;
    if (HasControl(line)) return fail("control character in the text");
    if (!section) {
      const std::string word = Upper(line);
      for (const Keyword& k : kSectionWords) {
        if (word == k.word) {
          out.push_back({k.kind, {}});
          section = &out.back();
        }
      }
      if (!section) return fail("VAR_INPUT, VAR_OUTPUT, VAR_IN_OUT, VAR or VAR_TEMP expected");
      continue;
    }
    if (IsWord(line, "END_VAR")) {
      if (!open.empty()) return fail("END_STRUCT expected");
      section = nullptr;
      continue;
    }
    if (IsWord(line, "END_STRUCT")) {
      if (open.empty()) return fail("END_STRUCT without STRUCT");
      open.pop_back();
      continue;
    }
    // name : type [:= initial] [;] [//comment]
    std::string_view body = line;
    std::string comment;
    const std::size_t slashes = FindOutsideQuotes(body, "//");
    if (slashes != std::string_view::npos) {
      comment = std::string(Trim(body.substr(slashes + 2)));
      body = Trim(body.substr(0, slashes));
    } else if (!QuotesClosed(body)) {
      return fail("quote not closed");
    }
    const std::size_t colon = body.find(':');
    if (colon == std::string_view::npos || body.substr(colon, 2) == ":=") return fail("\":\" expected");
    DeclEntry entry;
    entry.name = std::string(Trim(body.substr(0, colon)));
    if (!IsName(entry.name)) return fail("name expected");
    std::string_view rest = body.substr(colon + 1);
    if (!QuotesClosed(rest)) return fail("quote not closed");
    const std::size_t semicolon = FindOutsideQuotes(rest, ";");
    bool terminated = false;
    if (semicolon != std::string_view::npos) {
      if (!Trim(rest.substr(semicolon + 1)).empty()) return fail("text after \";\"");
      rest = rest.substr(0, semicolon);
      terminated = true;
    }
    const std::size_t assign = FindOutsideQuotes(rest, ":=");
    entry.type = std::string(Trim(rest.substr(0, assign)));
    if (entry.type.empty()) return fail("type expected");
    if (assign != std::string_view::npos) {
      entry.initial = std::string(Trim(rest.substr(assign + 2)));
      if (entry.initial.empty()) return fail("initial value expected");
    }
    entry.comment = std::move(comment);
    entry.structured = IsStructType(Upper(entry.type));
    if (entry.structured && (terminated || !entry.initial.empty())) return fail("a structure has no initial value");
    std::vector<DeclEntry>& into = open.empty() ? section->items : open.back()->members;
    into.push_back(std::move(entry));
    if (into.back().structured) {
      if (static_cast<int>(open.size()) >= kMaxDeclDepth) return fail("structures nested too deeply");
      open.push_back(&into.back());
    }
  }
  if (!open.empty()) return fail("END_STRUCT expected");
  if (section) return fail("END_VAR expected");
  *sections = std::move(out);
  return true;
}

}  // namespace tk::ifx
