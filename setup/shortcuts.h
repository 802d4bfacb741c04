// Start-menu shortcuts of the selected components, as the list in the Binary
// row "MBShortcuts" describes them (one ini section per shortcut). A shortcut
// is a desktop entry file ("<Name>.desktop", freedesktop.org format) in its
// folder under the session's root; language-specific shortcuts are made only
// for the Start-menu language. The icons of the package's Icon table are
// written into a folder of the product.
#pragma once

#include <string>

#include "platform/installer/msi.h"

namespace tk::setup {

class CLogFile;

class CShortcut {
 public:
  CShortcut() = default;
  virtual ~CShortcut() = default;

  // 0, or 123 when the shortcut has no name.
  int ReadFromIni(MSIHANDLE install, const std::string& list, const std::string& section, bool create,
                  CLogFile& log);
  bool IsSelected(MSIHANDLE install, int menu_language, CLogFile& log) const;
  // 0, or the system's code of the failed write.
  int Create(MSIHANDLE install, CLogFile& log) const;
  int Remove(MSIHANDLE install, CLogFile& log) const;

  const std::string& LinkPath() const { return link_path_; }

 private:
  std::string component_;
  int icon_index_ = 0;
  std::string icon_path_;
  std::string arguments_;
  std::string working_folder_;
  std::string description_;
  std::string link_path_;
  std::string folder_;
  std::string target_;
  std::string language_text_;
  int language_ = 0;
};

// The custom actions: create or remove every listed shortcut; always 0.
UINT ProcessShortcuts(MSIHANDLE install, bool create);

// The text of a desktop entry (exposed for tests): every value on one line,
// the program and its arguments quoted for the Exec key.
std::string DesktopEntryText(const std::string& name, const std::string& description,
                             const std::string& program, const std::string& arguments,
                             const std::string& working_folder, const std::string& icon);

}  // namespace tk::setup
