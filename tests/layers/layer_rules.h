// The layer table of docs/layers.md and the checks against it.
//
// The table is the one with the header | folder | built as | may include | may link |.
//   folder       one folder of the tree or several, comma-separated
//                ("graphics/"); a file belongs to the row with the longest
//                folder that holds it.
//   built as     what the folder builds; names in backticks are libraries.
//   may include  what the folder's files may include besides the files of
//                their own row, comma-separated, each an exact path: a folder
//                (the files directly in it; a sub-folder is named on its own)
//                or a header. `std` (or `nothing`) for none; `anything`
//                leaves the row unchecked (tests, fuzz, bench). A library
//                that publishes its interface in an include/ folder of its own
//                row is named by that folder only, never whole or by another
//                of its headers.
//   may link     the libraries the folder's targets may link besides their
//                own row's: names of the "built as" column or outside
//                libraries (kOutsideLibraries); `nothing` for none.
// Remarks in parentheses explain and allow nothing. Nothing is closed over:
// a row allows what it names, not what the rows it names allow.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace tk::layers {

// Libraries from outside the tree that a "may link" cell may name.
inline const std::set<std::string> kOutsideLibraries = {"SQLite", "pugixml", "cairo",  "wxWidgets",
                                                        "threads", "dl",     "libmsi", "X11"};

struct LayerRow {
  std::vector<std::string> folders;  // "platform/base", "model"
  std::vector<std::string> libraries;
  std::vector<std::string> includes;  // folders and headers
  std::vector<std::string> links;     // libraries
  bool checked = true;
};

struct LayerTable {
  std::vector<LayerRow> rows;
  // The row folder that holds the path ("" when none); unchecked rows count.
  std::string FolderOf(const std::string& path) const;
  // The row of a folder returned by FolderOf; null for "".
  const LayerRow* RowOf(const std::string& folder) const;
  bool IsChecked(const std::string& folder) const;
  // Whether a file of the folder may include the file at target (paths
  // relative to the tree's root).
  bool MayInclude(const std::string& folder, const std::string& target) const;
};

// Reads the table from the Markdown text; what cannot be read goes to errors.
LayerTable ParseLayerTable(const std::string& markdown, std::vector<std::string>& errors);

struct Violation {
  std::string file;  // relative to the tree's root
  int line = 0;
  std::string what;
};

struct CheckOptions {
  // Also check tests/, fuzz/ and bench/ for #include <wx/...>.
  bool wxOutsideProduct = false;
};

// Folders of the root that are not product code.
inline const std::set<std::string> kNonProductFolders = {"tests", "fuzz", "bench", "docs", "scripts", "cmake"};

// The source files below root, sorted: those of the product folders, and
// with `testsFuzzAndBench` those of tests/, fuzz/ and bench/ as well. Build
// trees and hidden folders are left out.
std::vector<std::filesystem::path> SourceFiles(const std::filesystem::path& root, bool testsFuzzAndBench);

// Checks every source file below root: each product file belongs to a
// checked row and includes only what that row may include; no file outside
// platform/ui includes a wxWidgets header; every folder and header the table
// names is in the tree.
std::vector<Violation> CheckTree(const std::filesystem::path& root, const LayerTable& table,
                                 const CheckOptions& options);

// A target of the build with the libraries it links, as the build lists
// them (the names of its target_link_libraries, outside ones included).
struct LinkedTarget {
  std::string name;
  std::string folder;  // where it is defined, relative to the tree's root
  std::vector<std::string> libraries;
};

// Reads the build's list: one target a line, "name|folder|lib;lib;...".
std::vector<LinkedTarget> ReadLinkList(const std::string& text);

// Checks that every product target links only its own row's libraries and
// those its row may link. The violations name the target's folder and, as
// file, the target.
std::vector<Violation> CheckLinks(const LayerTable& table, const std::vector<LinkedTarget>& targets);

std::string Describe(const Violation& v);

}  // namespace tk::layers
