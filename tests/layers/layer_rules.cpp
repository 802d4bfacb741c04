#include "tests/layers/layer_rules.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <regex>
#include <sstream>

namespace tk::layers {

namespace {

// Outside libraries a row may name; they are not folders of ours.
const std::set<std::string> kOutsideLibraries = {"std", "SQLite", "pugixml", "cairo", "pango", "wxWidgets"};

const std::set<std::string> kSourceExtensions = {".h", ".hh", ".hpp", ".c", ".cc", ".cpp", ".cxx", ".inc", ".ipp"};

std::string Trim(const std::string& s) {
  const auto begin = s.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  const auto end = s.find_last_not_of(" \t\r");
  return s.substr(begin, end - begin + 1);
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) out.push_back(Trim(part));
  return out;
}

std::string WithoutRemarks(const std::string& s) {
  std::string out;
  int depth = 0;
  for (char c : s) {
    if (c == '(') ++depth;
    else if (c == ')' && depth > 0) --depth;
    else if (depth == 0) out += c;
  }
  return out;
}

std::string Unquoted(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '`'), s.end());
  return Trim(s);
}

std::string FolderName(std::string s) {
  s = Unquoted(s);
  if (auto angle = s.find('<'); angle != std::string::npos) s = s.substr(0, angle);
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

bool IsIdentifier(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// "a/b/c" holds "a/b/c" and "a/b/c/d", not "a/b/cd".
bool Holds(const std::string& folder, const std::string& path) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

std::string LastPart(const std::string& folder) {
  const auto slash = folder.rfind('/');
  return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

// The folders an item of a "may use" cell stands for; empty for std and
// outside libraries. An error text when it names nothing or several rows.
std::vector<std::string> Resolve(const std::string& item, const std::vector<LayerRow>& rows, std::string& error) {
  if (kOutsideLibraries.count(item)) return {};
  const std::string name = FolderName(item);
  std::set<std::string> folders;
  for (const LayerRow& row : rows)
    for (const std::string& f : row.folders)
      if (f == name) return {f};
  for (const LayerRow& row : rows)
    if (std::find(row.libraries.begin(), row.libraries.end(), name) != row.libraries.end())
      folders.insert(row.folders.begin(), row.folders.end());
  if (folders.empty()) {
    for (const LayerRow& row : rows)
      for (const std::string& f : row.folders)
        if (f.find('/') != std::string::npos && LastPart(f) == name) folders.insert(f);
    if (folders.size() > 1) {
      error = "'" + item + "' fits several folders";
      return {};
    }
  }
  if (folders.empty()) {
    for (const LayerRow& row : rows)
      for (const std::string& f : row.folders)
        if (Holds(name, f)) folders.insert(f);
  }
  if (folders.empty()) error = "cannot read '" + item + "'";
  return {folders.begin(), folders.end()};
}

}  // namespace

std::string LayerTable::FolderOf(const std::string& path) const {
  std::string best;
  for (const LayerRow& row : rows)
    for (const std::string& f : row.folders)
      if (Holds(f, path) && f.size() > best.size()) best = f;
  return best;
}

bool LayerTable::IsChecked(const std::string& folder) const { return allowed.count(folder) > 0; }

LayerTable ParseLayerTable(const std::string& markdown, std::vector<std::string>& errors) {
  LayerTable table;
  std::istringstream in(markdown);
  std::string line;
  static const std::regex header(R"(^\|\s*folder\s*\|\s*built as\s*\|\s*may use\s*\|\s*$)");
  bool inTable = false, found = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!inTable) {
      if (!found && std::regex_match(line, header)) inTable = found = true;
      continue;
    }
    if (line.rfind('|', 0) != 0) break;
    if (line.find("---") != std::string::npos && line.find_first_not_of("|-: ") == std::string::npos) continue;
    std::vector<std::string> cells = Split(line.substr(1, line.size() > 1 && line.back() == '|' ? line.size() - 2 : std::string::npos), '|');
    if (cells.size() != 3) {
      errors.push_back("row without three cells: " + line);
      continue;
    }
    LayerRow row;
    for (const std::string& f : Split(cells[0], ','))
      if (!FolderName(f).empty()) row.folders.push_back(FolderName(f));
    static const std::regex quoted("`([^`]*)`");
    for (std::sregex_iterator it(cells[1].begin(), cells[1].end(), quoted), end; it != end; ++it)
      if (IsIdentifier((*it)[1].str())) row.libraries.push_back((*it)[1].str());
    row.mayUse = cells[2];
    row.checked = Trim(cells[2]) != "anything";
    if (row.folders.empty()) errors.push_back("row without a folder: " + line);
    table.rows.push_back(std::move(row));
  }
  if (!found) errors.push_back("no table with the header | folder | built as | may use |");

  // Direct uses, then their closure.
  std::map<std::string, std::set<std::string>> direct;
  for (const LayerRow& row : table.rows) {
    if (!row.checked) continue;
    for (const std::string& item : Split(WithoutRemarks(row.mayUse), ',')) {
      if (item.empty()) continue;
      std::string error;
      std::vector<std::string> used = Resolve(item, table.rows, error);
      if (!error.empty()) errors.push_back(row.folders.empty() ? error : row.folders.front() + ": " + error);
      for (const std::string& f : row.folders) direct[f].insert(used.begin(), used.end());
    }
    for (const std::string& f : row.folders) direct[f];
  }
  for (const auto& [folder, uses] : direct) {
    std::set<std::string>& closure = table.allowed[folder];
    closure.insert(folder);
    std::deque<std::string> todo(uses.begin(), uses.end());
    while (!todo.empty()) {
      std::string next = todo.front();
      todo.pop_front();
      if (!closure.insert(next).second) continue;
      if (auto it = direct.find(next); it != direct.end()) todo.insert(todo.end(), it->second.begin(), it->second.end());
    }
  }
  // A row may name an unchecked folder (tests): that is an error too.
  for (const auto& [folder, closure] : table.allowed)
    for (const std::string& used : closure)
      if (!table.IsChecked(used)) errors.push_back(folder + ": may not use " + used + ", which is not product code");
  return table;
}

namespace {

struct Include {
  int line;
  bool angled;
  std::string name;
};

std::vector<Include> IncludesOf(const std::filesystem::path& file) {
  static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Include> out;
  std::ifstream in(file);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    std::smatch m;
    if (std::regex_search(line, m, include)) out.push_back({n, m[1].str() == "<", m[2].str()});
  }
  return out;
}

bool IsTreeToSkip(const std::filesystem::path& dir) {
  const std::string name = dir.filename().string();
  return name.empty() || name[0] == '.' || std::filesystem::exists(dir / "CMakeCache.txt");
}

// The path of an included file relative to root; empty when it is not ours.
// A name counts as ours when it is found beside the includer, or when its
// first part is a top folder of the tree or of the table.
std::string ProjectPath(const std::filesystem::path& root, const std::filesystem::path& includer, const Include& inc,
                        const std::set<std::string>& tops) {
  namespace fs = std::filesystem;
  if (!inc.angled) {
    fs::path local = (includer.parent_path() / inc.name).lexically_normal();
    if (fs::exists(local)) {
      fs::path rel = local.lexically_relative(root);
      if (!rel.empty() && *rel.begin() != "..") return rel.generic_string();
    }
  }
  fs::path named = fs::path(inc.name).lexically_normal();
  if (named.empty() || named.is_absolute() || *named.begin() == "..") return {};
  if (tops.count(named.begin()->string())) return named.generic_string();
  return {};
}

// A wxWidgets header, or the window layer's internal door to its toolkit.
bool IsWx(const Include& inc) {
  return inc.name.rfind("wx/", 0) == 0 || inc.name == "platform/ui/wx_access.h";
}

}  // namespace

std::vector<std::filesystem::path> SourceFiles(const std::filesystem::path& root, bool testsFuzzAndBench) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const fs::directory_entry& top : fs::directory_iterator(root)) {
    if (!top.is_directory() || IsTreeToSkip(top.path())) continue;
    const std::string name = top.path().filename().string();
    const bool product = !kNonProductFolders.count(name);
    if (!product && !(testsFuzzAndBench && (name == "tests" || name == "fuzz" || name == "bench"))) continue;
    for (auto it = fs::recursive_directory_iterator(top.path()); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && IsTreeToSkip(it->path())) {
        it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file() && kSourceExtensions.count(it->path().extension().string())) files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<Violation> CheckTree(const std::filesystem::path& rootIn, const LayerTable& table,
                                 const CheckOptions& options) {
  namespace fs = std::filesystem;
  const fs::path root = fs::absolute(rootIn).lexically_normal();
  std::vector<Violation> out;
  const std::vector<fs::path> files = SourceFiles(root, options.wxOutsideProduct);
  std::set<std::string> tops;
  for (const LayerRow& row : table.rows)
    for (const std::string& f : row.folders) tops.insert(f.substr(0, f.find('/')));
  for (const fs::directory_entry& top : fs::directory_iterator(root))
    if (top.is_directory() && !IsTreeToSkip(top.path())) tops.insert(top.path().filename().string());

  for (const fs::path& file : files) {
    const std::string rel = file.lexically_relative(root).generic_string();
    const bool product = !kNonProductFolders.count(rel.substr(0, rel.find('/')));
    const std::string folder = table.FolderOf(rel);
    if (product && !table.IsChecked(folder)) {
      out.push_back({rel, 0, "no row of the layer table holds this file's folder"});
      continue;
    }
    for (const Include& inc : IncludesOf(file)) {
      if (IsWx(inc) && folder != "platform/ui") {
        out.push_back({rel, inc.line, "#include <" + inc.name + ">: wxWidgets only in platform/ui"});
        continue;
      }
      if (!product) continue;
      const std::string target = ProjectPath(root, file, inc, tops);
      if (target.empty()) continue;
      const std::string targetFolder = table.FolderOf(target);
      const std::set<std::string>& allowed = table.allowed.at(folder);
      if (!targetFolder.empty() && allowed.count(targetFolder)) continue;
      std::string may;
      for (const std::string& f : allowed)
        if (f != folder) may += (may.empty() ? "" : ", ") + f;
      out.push_back({rel, inc.line,
                     "#include \"" + inc.name + "\": " + folder + " may not use " +
                         (targetFolder.empty() ? target : targetFolder) + " (it may use: " +
                         (may.empty() ? "nothing else" : may) + ")"});
    }
  }
  return out;
}

std::string Describe(const Violation& v) {
  return v.file + (v.line > 0 ? ":" + std::to_string(v.line) : std::string()) + ": " + v.what;
}

}  // namespace tk::layers
