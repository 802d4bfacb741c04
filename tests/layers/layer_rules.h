// The layer table of docs/architecture.md and the check of a source tree's
// #include lines against it.
//
// How the table is read: the first Markdown table whose header is
// "| folder | built as | may use |". Each row names its folders in the first
// cell (comma-separated, a trailing '/' is dropped; for "tests/<folder>/" the
// part before '<' counts). A row whose third cell is "anything" is not
// checked (tests, fuzz, bench). Otherwise the third cell is a comma-separated
// list; text in parentheses is a remark and ignored. An item is, tried in
// this order:
//   - "std" or an outside library of kOutsideLibraries: nothing to check;
//   - a folder of some row ("online/front", "model/");
//   - a library named in backticks in some row's "built as" cell (`tkcomp`);
//   - the last part of exactly one row's folder ("base", "objbase", "front");
//   - a group: every row folder below it ("host", "platform").
// Anything else, or a name that fits several rows, is an error of the table.
// A folder may include its own files, the folders its row names and, in
// turn, what those may include (the closure). A file belongs to the row with
// the longest folder that holds it.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tk::layers {

struct LayerRow {
  std::vector<std::string> folders;  // "platform/base", "model"
  std::vector<std::string> libraries;
  std::string mayUse;  // the cell as written
  bool checked = true;
};

struct LayerTable {
  std::vector<LayerRow> rows;
  // Every folder of a checked row: the folders its files may include,
  // itself among them.
  std::map<std::string, std::set<std::string>> allowed;
  // The row folder that holds the path ("" when none); unchecked rows count.
  std::string FolderOf(const std::string& path) const;
  bool IsChecked(const std::string& folder) const;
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
// checked row and includes only what that row may use; no file outside
// platform/ui includes a wxWidgets header.
std::vector<Violation> CheckTree(const std::filesystem::path& root, const LayerTable& table,
                                 const CheckOptions& options);

std::string Describe(const Violation& v);

}  // namespace tk::layers
