/*
 * Reads the layer table out of Markdown text and holds a source tree and a list of linked targets
 * against it. ParseLayerTable builds the rows first and judges their cells afterwards, as an item
 * may name a folder or library of a later row. Both checks then go the same way: FolderOf turns a
 * path into the longest row folder holding it, IsChecked tells whether a row governs that folder,
 * and after that the result of RowOf may be dereferenced. CheckTree does this for files and their
 * includes, CheckLinks for targets and their libraries; a broken rule comes back as a Violation.
 */
#include "tests/layers/layer_rules.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace tk::layers {

namespace {

// Compared with path::extension(), so an entry carries its dot and case counts: a file "x.H" is
// not read.
const std::set<std::string> kSourceExtensions = {".h", ".hh", ".hpp", ".c", ".cc", ".cpp", ".cxx", ".inc", ".ipp"};

std::string Trim(const std::string& s) {
  const auto begin = s.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  const auto end = s.find_last_not_of(" \t\r");
  return s.substr(begin, end - begin + 1);
}

// Keeps empty parts in the middle but yields none after a final separator: "a,,b" gives "a", "",
// "b", while "a," gives just "a" and "" gives no part at all. Callers therefore test for empty
// parts and for the count.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) out.push_back(Trim(part));
  return out;
}

// Must run before a cell is split, since a remark may hold commas itself. The depth counter lets
// remarks nest; a ")" that closes nothing is kept, so that an include item holding it fails
// IsPath.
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

// Brings a cell's way of writing a folder to the form Parent and FolderOf give: "tests/<folder>/"
// is cut at "<" to "tests/", then loses its slash and becomes "tests".
std::string FolderName(std::string s) {
  s = Unquoted(s);
  if (auto angle = s.find('<'); angle != std::string::npos) s = s.substr(0, angle);
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

// The cast is needed because isalnum is undefined for negative char values.
bool IsIdentifier(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// A path of the tree as a table names it: parts of letters, digits, '_', '-'
// and '.', no "." or ".." part.
bool IsPath(const std::string& s) {
  if (s.empty()) return false;
  for (const std::string& part : Split(s, '/'))
    if (part.empty() || part == "." || part == ".." || !std::all_of(part.begin(), part.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
        }))
      return false;
  return true;
}

// "a/b/c" holds "a/b/c" and "a/b/c/d", not "a/b/cd".
bool Holds(const std::string& folder, const std::string& path) {
  // The size test comes first so that path[folder.size()] is a real character; the slash test
  // keeps "platform/base" from holding "platform/basement/x.h".
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

std::string Parent(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsNone(const std::string& cell) { return cell == "std" || cell == "nothing"; }

// The error text when a "may include" item cannot stand, else "".
std::string CheckIncludeItem(const std::string& item, const LayerTable& table) {
  if (!IsPath(item)) return "cannot read '" + item + "'";
  // Looks through all rows, so the table must be complete before an item is judged.
  const std::string owner = table.FolderOf(item);
  if (owner.empty()) return "'" + item + "' lies in no folder of the table";
  if (!table.IsChecked(owner)) return "may not include " + item + ", which is not product code";
  // A library with a published interface folder is named by that folder.
  for (std::string lib = owner; !lib.empty(); lib = Parent(lib)) {
    // Climbs from the owner to the top folder. For "c/server/s.h" with rows "c" and "c/include",
    // lib is "c" and the item lies outside "c/include", hence the error; the item "c/include"
    // itself passes.
    const std::string published = lib + "/include";
    if (table.RowOf(published) && !Holds(published, item) && Holds(lib, item))
      return "'" + item + "' is inside " + lib + ", whose interface is " + published;
  }
  return {};
}

}  // namespace

std::string LayerTable::FolderOf(const std::string& path) const {
  std::string best;
  for (const LayerRow& row : rows)
    for (const std::string& f : row.folders)
      if (Holds(f, path) && f.size() > best.size()) best = f;
  return best;
}

// Matches a row's folder exactly, not by prefix, so a path has to go through FolderOf first. The
// pointer goes into rows and lasts only as long as that vector is left alone.
const LayerRow* LayerTable::RowOf(const std::string& folder) const {
  for (const LayerRow& row : rows)
    if (std::find(row.folders.begin(), row.folders.end(), folder) != row.folders.end()) return &row;
  return nullptr;
}

bool LayerTable::IsChecked(const std::string& folder) const {
  const LayerRow* row = RowOf(folder);
  return row && row->checked;
}

bool LayerTable::MayInclude(const std::string& folder, const std::string& target) const {
  // Compares folders, not rows: "graphics" and "edit" share a row, yet edit reaches a file of
  // graphics only through an item that names it.
  if (FolderOf(target) == folder) return true;
  const LayerRow* row = RowOf(folder);
  if (!row) return false;
  // Only the direct parent counts, so the item "model" admits "model/m.h" but not
  // "model/deeper/m.h", whose parent is "model/deeper".
  const std::string dir = Parent(target);
  return std::any_of(row->includes.begin(), row->includes.end(),
                     [&](const std::string& item) { return item == target || item == dir; });
}

LayerTable ParseLayerTable(const std::string& markdown, std::vector<std::string>& errors) {
  LayerTable table;
  std::istringstream in(markdown);
  std::string line;
  static const std::regex header(
      R"(^\|\s*folder\s*\|\s*built as\s*\|\s*may include\s*\|\s*may link\s*\|\s*$)");
  bool inTable = false, found = false;
  std::vector<std::pair<std::string, std::string>> cells;  // may include, may link, per row
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!inTable) {
      if (!found && std::regex_match(line, header)) inTable = found = true;
      continue;
    }
    // The first line without a leading "|" ends the table; since found stays set and the loop is
    // left, later tables of the text are not read.
    if (line.rfind('|', 0) != 0) break;
    if (line.find("---") != std::string::npos && line.find_first_not_of("|-: ") == std::string::npos) continue;
    // Takes off the outer pipes, the last one only if it is there; a lone "|" leaves an empty
    // string and so no cells, which the count below reports.
    std::vector<std::string> cell = Split(
        line.substr(1, line.size() > 1 && line.back() == '|' ? line.size() - 2 : std::string::npos), '|');
    if (cell.size() != 4) {
      errors.push_back("row without four cells: " + line);
      continue;
    }
    LayerRow row;
    for (const std::string& f : Split(cell[0], ','))
      if (!FolderName(f).empty()) row.folders.push_back(FolderName(f));
    // The built-as cell mixes library names with other quoted text; `compiler/tkcomp.h` and
    // `test_<folder>` fail IsIdentifier and are passed over.
    static const std::regex quoted("`([^`]*)`");
    for (std::sregex_iterator it(cell[1].begin(), cell[1].end(), quoted), end; it != end; ++it)
      if (IsIdentifier((*it)[1].str())) row.libraries.push_back((*it)[1].str());
    row.checked = Unquoted(cell[2]) != "anything";
    if (row.folders.empty()) errors.push_back("row without a folder: " + line);
    // Rows and cells grow together, even for a row without a folder, because the second pass pairs
    // them by index.
    table.rows.push_back(std::move(row));
    cells.emplace_back(cell[2], cell[3]);
  }
  if (!found) errors.push_back("no table with the header | folder | built as | may include | may link |");

  std::set<std::string> libraries;
  for (const LayerRow& row : table.rows) libraries.insert(row.libraries.begin(), row.libraries.end());
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    LayerRow& row = table.rows[i];
    // Unchecked rows keep empty lists, and a row without folders has no front() to name it in
    // errors.
    if (!row.checked || row.folders.empty()) continue;
    const std::string& name = row.folders.front();
    const std::vector<std::string> includes = Split(WithoutRemarks(cells[i].first), ',');
    for (const std::string& raw : includes) {
      const std::string item = FolderName(raw);
      // "std" and "nothing" mean none only when they stand alone. In "std, front" the word "std"
      // goes on to CheckIncludeItem and is taken for a path.
      if (item.empty() || (IsNone(item) && includes.size() == 1)) continue;
      if (std::string error = CheckIncludeItem(item, table); !error.empty())
        errors.push_back(name + ": " + error);
      else
        row.includes.push_back(item);
    }
    const std::vector<std::string> links = Split(WithoutRemarks(cells[i].second), ',');
    for (const std::string& raw : links) {
      const std::string item = Unquoted(raw);
      if (item.empty() || (item == "nothing" && links.size() == 1)) continue;
      if (!kOutsideLibraries.count(item) && !libraries.count(item))
        errors.push_back(name + ": may link '" + item + "', which is no library of the table");
      else
        row.links.push_back(item);
    }
  }
  return table;
}

namespace {

struct Include {
  int line;
  bool angled;
  std::string name;
};

// The include lines of a file ("#include <x>" or "#include \"x\"", blanks
// allowed around "#"); read by hand, as the check reads every source.
std::vector<Include> IncludesOf(const std::filesystem::path& file) {
  std::vector<Include> out;
  std::ifstream in(file);
  std::string line;
  const auto skipSpace = [&line](std::size_t i) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    return i;
  };
  for (int n = 1; std::getline(in, line); ++n) {
    std::size_t i = skipSpace(0);
    if (i >= line.size() || line[i] != '#') continue;
    i = skipSpace(i + 1);
    // "include_next" passes this comparison but stops at the test for an opening delimiter, as "_"
    // follows.
    if (line.compare(i, 7, "include") != 0) continue;
    i = skipSpace(i + 7);
    if (i >= line.size() || (line[i] != '<' && line[i] != '"')) continue;
    const std::size_t close = line.find_first_of(">\"", i + 1);
    if (close == std::string::npos || close == i + 1) continue;
    out.push_back({n, line[i] == '<', line.substr(i + 1, close - i - 1)});
  }
  return out;
}

// Takes a folder for a build tree when CMake's cache file lies directly in it, whatever the folder
// is called.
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
    // Resolved as text against the includer's folder: "../../platform/base/t.h" in
    // host/objbase/rel.cpp becomes platform/base/t.h below root. The file has to exist to count
    // here, unlike a name matched by its first part.
    fs::path local = (includer.parent_path() / inc.name).lexically_normal();
    if (fs::exists(local)) {
      fs::path rel = local.lexically_relative(root);
      if (!rel.empty() && *rel.begin() != "..") return rel.generic_string();
    }
  }
  fs::path named = fs::path(inc.name).lexically_normal();
  // The empty test guards the dereference of begin().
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
  // Files lying directly in root are not visited. The iteration order is unspecified, hence the
  // sort at the end.
  for (const fs::directory_entry& top : fs::directory_iterator(root)) {
    if (!top.is_directory() || IsTreeToSkip(top.path())) continue;
    const std::string name = top.path().filename().string();
    const bool product = !kNonProductFolders.count(name);
    if (!product && !(testsFuzzAndBench && (name == "tests" || name == "fuzz" || name == "bench"))) continue;
    for (auto it = fs::recursive_directory_iterator(top.path()); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && IsTreeToSkip(it->path())) {
        // Has to be called before the iterator moves on, or the walk would enter the folder.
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
  // lexically_relative compares paths as text, so root must be absolute and normalized before
  // files are listed from it.
  const fs::path root = fs::absolute(rootIn).lexically_normal();
  std::vector<Violation> out;
  const std::vector<fs::path> files = SourceFiles(root, options.wxOutsideProduct);
  // Joins the table's top folders with those on disk: an include of a folder without a row, such
  // as docs/x.h, is then still recognized and refused instead of passing as foreign.
  std::set<std::string> tops;
  for (const LayerRow& row : table.rows)
    for (const std::string& f : row.folders) tops.insert(f.substr(0, f.find('/')));
  for (const fs::directory_entry& top : fs::directory_iterator(root))
    if (top.is_directory() && !IsTreeToSkip(top.path())) tops.insert(top.path().filename().string());

  for (const LayerRow& row : table.rows)
    for (const std::string& item : row.includes)
      if (!fs::exists(root / item))
        out.push_back({"docs/layers.md", 0,
                       row.folders.front() + " may include " + item + ", which is not in the tree"});

  for (const fs::path& file : files) {
    const std::string rel = file.lexically_relative(root).generic_string();
    const bool product = !kNonProductFolders.count(rel.substr(0, rel.find('/')));
    const std::string folder = table.FolderOf(rel);
    // Also true for a product file in an unchecked row. Its includes are skipped, as no row says
    // what they may be, so the file gives one violation.
    if (product && !table.IsChecked(folder)) {
      out.push_back({rel, 0, "no row of the layer table holds this file's folder"});
      continue;
    }
    for (const Include& inc : IncludesOf(file)) {
      // Stands before the product test so that it reaches tests, fuzz and bench, and continues so
      // that one include is not reported twice.
      if (IsWx(inc) && folder != "platform/ui") {
        out.push_back({rel, inc.line, "#include <" + inc.name + ">: wxWidgets only in platform/ui"});
        continue;
      }
      if (!product) continue;
      const std::string target = ProjectPath(root, file, inc, tops);
      if (target.empty() || table.MayInclude(folder, target)) continue;
      const std::string targetFolder = table.FolderOf(target);
      std::string may;
      // RowOf cannot be null here: a product file got this far only because IsChecked held for its
      // folder.
      for (const std::string& item : table.RowOf(folder)->includes) may += (may.empty() ? "" : ", ") + item;
      out.push_back({rel, inc.line,
                     "#include \"" + inc.name + "\": " + folder + " may not include " + target + " (of " +
                         (targetFolder.empty() ? std::string("no row") : targetFolder) +
                         "; it may include: " + (may.empty() ? "nothing else" : may) + ")"});
    }
  }
  return out;
}

namespace {

// The name a "may link" cell uses for a library as the build lists it; empty
// for what is no library (the common compile settings); the name itself when
// it is neither ours nor a known outside library.
std::string TableName(const std::string& lib, const std::set<std::string>& targets) {
  // regex_match needs the whole name to fit, so "dl" does not take in longer names that begin with
  // it.
  static const std::vector<std::pair<std::regex, std::string>> outside = {
      {std::regex("PkgConfig::SQLITE3"), "SQLite"},         {std::regex("pugixml(::pugixml)?"), "pugixml"},
      {std::regex("PkgConfig::TK(_UI)?_CAIRO"), "cairo"},   {std::regex("-lwx_.*"), "wxWidgets"},
      {std::regex("Threads::Threads|-pthread"), "threads"}, {std::regex("dl"), "dl"},
      {std::regex("PkgConfig::TK_MSI"), "libmsi"},          {std::regex("X11::X11"), "X11"},
  };
  if (lib == "tk_options" || lib.rfind("-L", 0) == 0) return {};  // settings and search paths
  // The build's own targets go before the patterns, so a target's name is never turned into an
  // outside library's.
  if (targets.count(lib)) return lib;
  for (const auto& [pattern, name] : outside)
    if (std::regex_match(lib, pattern)) return name;
  return lib;
}

}  // namespace

std::vector<LinkedTarget> ReadLinkList(const std::string& text) {
  std::vector<LinkedTarget> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> parts = Split(line, '|');
    // Drops blank lines and lines without a folder field; a missing third field just means no
    // libraries.
    if (parts.size() < 2 || parts[0].empty()) continue;
    LinkedTarget t{parts[0], parts[1], {}};
    if (parts.size() > 2)
      for (const std::string& lib : Split(parts[2], ';'))
        if (!lib.empty()) t.libraries.push_back(lib);
    out.push_back(std::move(t));
  }
  return out;
}

std::vector<Violation> CheckLinks(const LayerTable& table, const std::vector<LinkedTarget>& targets) {
  std::map<std::string, std::string> folderOf;  // target -> its row folder
  std::set<std::string> names;
  // Needs a pass of its own, since a target may link one that is listed further down.
  for (const LinkedTarget& t : targets) {
    folderOf[t.name] = table.FolderOf(t.folder);
    names.insert(t.name);
  }
  std::vector<Violation> out;
  for (const LinkedTarget& t : targets) {
    if (kNonProductFolders.count(t.folder.substr(0, t.folder.find('/')))) continue;
    const std::string& folder = folderOf[t.name];
    if (!table.IsChecked(folder)) {
      out.push_back({t.name, 0, "no row of the layer table holds " + t.folder});
      continue;
    }
    const LayerRow& row = *table.RowOf(folder);
    for (const std::string& lib : t.libraries) {
      const std::string name = TableName(lib, names);
      if (name.empty()) continue;
      // Same folder, not merely same row: with "graphics/, edit/" in one row, tk_graphics may link
      // tk_edit only if the cell names it.
      if (names.count(name) && folderOf[name] == folder) continue;  // its own row's
      if (std::find(row.links.begin(), row.links.end(), name) != row.links.end()) continue;
      out.push_back({t.name, 0, "links " + lib + ", which " + folder + " may not link"});
    }
  }
  return out;
}

std::string Describe(const Violation& v) {
  return v.file + (v.line > 0 ? ":" + std::to_string(v.line) : std::string()) + ": " + v.what;
}

}  // namespace tk::layers
