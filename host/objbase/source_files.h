// The files of block sources beside a project.
//
// The editor reads a source's text from the file its source attribute names,
// as the host keeps it: a file of its own in a folder beside the project
// ("<project>.sources"), named by the source's id (never by its name):
// "<id>.XXXXXX.awl". Whoever stores a source's text writes a new file and
// names it in the same update that stores the text in the project
// (AUT_ATTR_SOURCE_BODY), so that after an interruption at any point the
// project names a whole file that holds its text. The file the project named
// before goes once the update has reached the project file; files of a
// source that no commit names are left over from an interruption and go with
// the next store. The folder and the files are the user's only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tk::objbase {

// The folder of the source files of the project file `projectFile`.
std::filesystem::path SourceFolder(const std::string& projectFile);

// True for a file name of source `id`: "<id>.XXXXXX.awl", or "<id>.awl" of
// an earlier version.
bool IsSourceFileName(int id, std::string_view name);

// True when `file` is a file of source `id` in `folder`.
bool IsSourceFileOf(const std::filesystem::path& folder, int id, const std::string& file);

// Removes the files of source `id` in `folder`, but the one named like `keep`.
void RemoveSourceFiles(const std::filesystem::path& folder, int id, const std::string& keep);

// A new file of a source's text (mode 0600 in a folder of mode 0700),
// written through to the disk, its name too; removed again unless kept
// (once the project names it).
class NewSourceFile {
 public:
  NewSourceFile() = default;
  ~NewSourceFile();
  NewSourceFile(const NewSourceFile&) = delete;
  NewSourceFile& operator=(const NewSourceFile&) = delete;

  // Makes the folder when it is missing and writes the file. False when
  // either fails (nothing is left behind); Problem() then says why.
  bool Write(const std::filesystem::path& folder, int id, const std::string& body);
  const std::string& path() const { return path_; }
  const std::string& Problem() const { return problem_; }
  void Keep() { kept_ = true; }

 private:
  bool Failed(const std::string& what, int err);

  std::string path_;
  std::string problem_;
  bool made_ = false;
  bool kept_ = false;
};

}  // namespace tk::objbase
