// The host extension's application object: the host's and the editor's
// installation folders from the registry, and the editor's language resource
// file and help file for a language letter.
//
// Registry (HKEY_LOCAL_MACHINE, below "SOFTWARE/Korvath/Ovrin/2.0", each key
// opened on its own):
//   General/Paths           "Ovrin_Dir"   host folder (absolute; required)
//   Applications/tkeditor   "Path"        editor folder below the host folder
//                                         ("Z9TKR" when missing)
//   General/Languages       "Current"     name of the current language
//   General/LangExtensions  <that name>   its first character is the letter
//
// The language resource file is <editor folder>/res/tkres<letter>.xml, the
// help file <editor folder>/tkhelp<letter>.hlp; both are always absolute.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/types.h"
#include "platform/resources/language_resources.h"

namespace tk::hostext {

class CTkhostextApp {
 public:
  // Reads the folders from the registry. False with Error() set when the
  // host folder is missing or not absolute: then no language can be loaded.
  bool InitInstance();

  // Loads the language that the host is set to.
  bool LoadHostLanguage();
  // Loads the resource file of `letter` (either case). The letter already
  // loaded answers true at once. On success a file loaded earlier is
  // released; on failure the loaded letter becomes a blank, so that the next
  // call tries again, and the earlier texts stay in use.
  bool LoadLanguage(char letter);

  // The text of a string id of the loaded file; nullopt without one.
  std::optional<std::string> String(UINT id) const;
  // The loaded file's dialog layout `id`.
  std::optional<resources::DialogTemplate> Dialog(UINT id) const;

  const std::string& HostDirectory() const { return hostDir_; }
  const std::string& EditorDirectory() const { return editorDir_; }
  const std::string& HelpFile() const { return helpFile_; }
  const std::string& LanguageFile() const { return languageFile_; }
  // '\0' before any load, the upper-case letter of the loaded file, or a
  // blank after a failed load.
  char LoadedLetter() const { return loaded_; }
  const std::string& Error() const { return error_; }

 private:
  std::string hostDir_;
  std::string editorDir_;
  std::string helpFile_;
  std::string languageFile_;
  std::unique_ptr<resources::ResourceFile> library_;
  char loaded_ = '\0';
  std::string error_;
};

// The library's one application object, set up on first use; it lives as
// long as the process has the library loaded.
CTkhostextApp& TheApp();

}  // namespace tk::hostext
