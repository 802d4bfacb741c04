/*
 * Creates or removes Start-menu entries from an ini list that is first written out of the package.
 * ProcessShortcuts prepares the icon folder, the list and the menu language, then takes each
 * section through ReadFromIni, IsSelected and either Create or Remove. ReadFromIni must come
 * first, because the other methods work on the fields it fills. Paths are kept as installation
 * paths and turned into places on this machine by HostPath just before the file system is touched.
 * Problems with a single shortcut are logged and do not stop the others.
 */
#include "setup/shortcuts.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/base/codepage.h"
#include "platform/registry/registry.h"
#include "setup/icon_file.h"
#include "setup/log_file.h"
#include "setup/msi_text.h"
#include "setup/package_data.h"
#include "setup/registry_values.h"
#include "setup/setup_text.h"

namespace tk::setup {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGlobalKey = "Software\\Korvath\\Kelbo\\Global";
constexpr const char* kSharedToolsKey = "Software\\Korvath\\Shared Tools\\";

// Cuts the value to what a buffer of `size` characters holds with its terminator: 1023 characters
// for the default of 1024. A missing file or key leaves whatever GetProfString puts into the empty
// string.
std::string ListValue(const fs::path& ini, const std::string& section, const char* key,
                      std::size_t size = 1024) {
  std::string value;
  GetProfString(ini, section, key, value);
  if (value.size() >= size) value.resize(size - 1);
  return value;
}

std::string Prop(MSIHANDLE install, const char* name, std::size_t size, UINT& rc) {
  return detail::GetPropertyText(install, name, size, rc);
}

// A value of a desktop entry: one line, with the escapes of the format.
std::string DesktopValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r' || c == '\t')
      out += ' ';
    else
      out += c;
  }
  return out;
}

// One argument of the Exec key, quoted so that no character is taken as a
// field code or by a shell.
std::string ExecArgument(const std::string& arg) {
  // Quotes for the Exec key only. DesktopEntryText then passes the whole line through
  // DesktopValue, which escapes backslashes a second time, so one backslash in an argument ends up
  // as four in the file.
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    // A single percent sign would start a field code; the format reads a doubled one as a plain
    // character.
    if (c == '%') out += '%';
    if (c == '\n' || c == '\r') c = ' ';
    out += c;
  }
  return out + "\"";
}

// The icon a desktop entry can show for (`icon`, `index`): the file itself,
// or the icon of a program written out beside it; nothing when there is none.
std::optional<fs::path> IconLocation(const fs::path& icon, int index) {
  std::error_code ec;
  std::string bytes;
  if (fs::is_regular_file(icon, ec)) {
    std::ifstream in(icon, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::optional<std::string> image = IconImage(bytes, index);
  if (!image) {
    if (index == 0) return icon;  // an image of another kind, or none yet: as it stands
    return std::nullopt;
  }
  // The image is the whole file, so the file is already a plain icon and no copy is needed.
  if (*image == bytes) return icon;
  fs::path file = icon;
  // The index is part of the name, so several icons of one program do not overwrite each other:
  // "app.exe" with index 2 gives "app.exe.2.ico".
  file += "." + std::to_string(index) + ".ico";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << *image;
  out.close();
  // Tested after close, because buffered data may fail to reach the disk only then.
  if (!out) return std::nullopt;
  return file;
}

// Gives the same folder with or without a trailing backslash on the input: "C:\Windows\" and "{X}"
// give "C:\Windows\Installer\{X}_Icon\". ProcessShortcuts writes the icons there and ReadFromIni
// points each shortcut at them, so both must build the name here.
std::string IconFolder(const std::string& windows_folder, const std::string& product_code) {
  std::string folder = windows_folder;
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder + "\\Installer\\" + product_code + "_Icon\\";
}

}  // namespace

std::string DesktopEntryText(const std::string& name, const std::string& description,
                             const std::string& program, const std::string& arguments,
                             const std::string& working_folder, const std::string& icon) {
  std::string exec = ExecArgument(program);
  // The arguments are split at spaces and each is quoted on its own; quoting them together would
  // hand the program one long argument. Repeated spaces add no empty argument.
  for (const std::string& a : detail::SplitText(arguments, ' ')) exec += " " + ExecArgument(a);
  std::string text = "[Desktop Entry]\nType=Application\nName=" + DesktopValue(name) + "\n";
  if (!description.empty()) text += "Comment=" + DesktopValue(description) + "\n";
  text += "Exec=" + DesktopValue(exec) + "\n";
  if (!working_folder.empty()) text += "Path=" + DesktopValue(working_folder) + "\n";
  if (!icon.empty()) text += "Icon=" + DesktopValue(icon) + "\n";
  return text;
}

// Fills the fields from one section and, when creating, may also make the read-me sub-folder and
// record it in the registry. Directory_ and WkDir hold names of properties whose values are the
// folders, while Target and Arguments are texts with property references to expand. A missing
// folder falls back or stays empty; only an unusable name makes the call fail, with 123
// (ERROR_INVALID_NAME).
int CShortcut::ReadFromIni(MSIHANDLE install, const std::string& list, const std::string& section,
                           bool create, CLogFile& log) {
  log.Write(10, "Read shortcut properties '%s' from inifile: %s", section.c_str(), list.c_str());
  const std::optional<fs::path> ini = HostPath(install, list);
  const fs::path file = ini.value_or(fs::path());
  UINT rc = 0;
  const std::string directory = ListValue(file, section, "Directory_");
  folder_ = directory.empty() ? std::string() : Prop(install, directory.c_str(), 1024, rc);
  // rc is still 0 when the section names no directory, so only a failed property read is logged
  // here. Both cases then take the Start-menu fallback below.
  if (rc != ERROR_SUCCESS) {
    folder_.clear();
    log.Write(0, "Directory: directory name not found: %s", directory.c_str());
  }
  log.Write(10, "  Directory: %s", folder_.c_str());
  if (folder_.empty()) folder_ = Prop(install, "StartMenuFolder", 1024, rc) + "Velumar\\";

  description_ = ListValue(file, section, "Description");
  log.Write(10, "  Description: %s", description_.c_str());
  target_ = ListValue(file, section, "Target");
  ExpandProperties(install, target_);
  log.Write(10, "  Target: %s", target_.c_str());

  const std::string wkdir = ListValue(file, section, "WkDir");
  working_folder_.clear();
  if (!wkdir.empty()) {
    working_folder_ = Prop(install, wkdir.c_str(), 256, rc);
    if (rc != ERROR_SUCCESS) {
      working_folder_.clear();
      log.Write(1, "WorkingDir: directory name not found: %s", wkdir.c_str());
    }
  }
  log.Write(10, "  WkDir:  %s", working_folder_.c_str());

  // ProcessShortcuts writes the rows of the Icon table into this folder before it reads the
  // sections, so on creation Create can open the file named here.
  icon_path_ = IconFolder(Prop(install, "WindowsFolder", 1024, rc), Prop(install, "ProductCode", 1024, rc)) +
               ListValue(file, section, "Icon_");
  icon_index_ = detail::DecimalOf(ListValue(file, section, "IconIndex"));
  component_ = ListValue(file, section, "Component_");
  language_text_ = ListValue(file, section, "Language");
  language_ = detail::DecimalOf(language_text_);
  log.Write(10, "  Language: %s", language_text_.c_str());

  arguments_ = ListValue(file, section, "Arguments");
  ExpandProperties(install, arguments_);
  log.Write(10, "  Arguments: %s", arguments_.c_str());
  // This text is a marker and not a real argument. It is cleared so that it does not reach the
  // Exec line, and it moves the shortcut into the read-me sub-folder.
  if (AnsiCompareNoCase(arguments_, "ReadmeStartEntry") == 0) {
    arguments_.clear();
    // The read-me shortcuts lie in a sub-folder of the Start menu; removal
    // looks for them there too.
    const std::string menu = Prop(install, "StartMenuFolder", 1024, rc);
    // The sub-folder is added only when the shortcut's folder begins with the Start-menu folder,
    // compared without regard to case. An empty menu path would match every folder, hence the
    // first test.
    if (!menu.empty() && AnsiCompareNoCase(folder_.substr(0, menu.size()), menu) == 0) {
      std::string entry;
      ReadRegString(HKEY_LOCAL_MACHINE, kGlobalKey, "ReadmeStartEntry", entry);
      // The registry text becomes part of a path, so an entry that StaysInFolder refuses is logged
      // and folder_ stays as it was.
      if (!StaysInFolder(entry)) {
        log.Write(1, "ReadmeStartEntry is no folder name: %s", entry.c_str());
      } else {
        folder_ += entry + "\\";
        std::error_code ec;
        const std::optional<fs::path> place = create ? HostPath(install, folder_) : std::nullopt;
        // create_directories returns true only when it made a directory. A folder that was there
        // before is therefore not recorded, and Remove takes the recorded path as its leave to
        // delete the folder.
        if (place && fs::create_directories(*place, ec)) {
          log.Write(10, "create directory for application ShortCut: %s", folder_.c_str());
          const std::string key = kSharedToolsKey + Prop(install, "REG_KEY", 1024, rc);
          HKEY k = nullptr;
          if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE, &k) == ERROR_SUCCESS) {
            // The size counts the terminating null, as REG_SZ data requires. The key is only
            // opened, not created, so without it nothing is recorded.
            RegSetValueEx(k, "CreatedShortCutPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder_.c_str()),
                          static_cast<DWORD>(folder_.size() + 1));
            RegCloseKey(k);
          }
        }
      }
    }
  }

  const std::string name = ListValue(file, section, "Name", 256);
  if (name.empty()) {
    log.Write(0, "Shortcutname: Name empty");
    return 123;
  }
  // The name is joined to the folder as it stands, so it must be a single file name; a backslash
  // would move the entry into another folder.
  if (!StaysInFolder(name) || name.find('\\') != std::string::npos) {
    log.Write(0, "Shortcutname: no file name: %s", name.c_str());
    return 123;
  }
  link_path_ = folder_ + name + ".desktop";
  log.Write(10, "  Name: %s", link_path_.c_str());
  return 0;
}

// Applies the language test first and the component test second. A shortcut without a language
// passes the first one for every menu language. The same answer serves creating and removing.
bool CShortcut::IsSelected(MSIHANDLE install, int menu_language, CLogFile& log) const {
  if (!language_text_.empty()) {
    if (menu_language == 0) {
      log.Write(0, "  Startmenu Language empty");
      return false;
    }
    // Only the low byte, which carries the primary language, is compared. 1033 (0x409) and 2057
    // (0x809) both give 0x09 and match, while 1031 (0x407) gives 0x07 and does not.
    if ((menu_language & 0xFF) != (language_ & 0xFF)) {
      log.Write(9, "  Language not selected");
      return false;
    }
    log.Write(9, "  Language is selected");
  } else {
    log.Write(9, "  Language independent");
  }
  INSTALLSTATE installed = INSTALLSTATE_UNKNOWN, action = INSTALLSTATE_UNKNOWN;
  bool selected = false;
  if (MsiGetComponentState(install, component_.c_str(), &installed, &action) != ERROR_SUCCESS) {
    // A component that is installed locally counts whatever action is planned for it, so one that
    // is being removed still has its shortcut found by Remove.
    log.Write(0, "  Component state of '%s' cannot be read", component_.c_str());
  } else if (ComponentSelected(installed, action) || installed == INSTALLSTATE_LOCAL) {
    log.Write(9, "  Component selected");
    selected = true;
  } else {
    log.Write(9, "  Component not selected (%d  %d)", action, installed);
  }
  log.Write(9,
            "  Shortcut: %s( Description=%s, Target=%s, WorkingDir=%s, Arguments=%s, Icon=%s, Component=%s, "
            "Language=%s)",
            link_path_.c_str(), description_.c_str(), target_.c_str(), working_folder_.c_str(),
            arguments_.c_str(), icon_path_.c_str(), component_.c_str(), language_text_.c_str());
  return selected;
}

// Writes the entry file, replacing one of the same name. A missing icon is only logged and the
// entry is written without its Icon line; only an unusable link path or a failed write gives an
// error code.
int CShortcut::Create(MSIHANDLE install, CLogFile& log) const {
  const std::optional<fs::path> link = HostPath(install, link_path_);
  if (!link) {
    log.Write(0, "Saving icon failed! %s", link_path_.c_str());
    return ERROR_INVALID_NAME;
  }
  // A path with no place on this machine becomes empty text, and DesktopEntryText then leaves out
  // the Path line for the working folder.
  const auto host = [&](const std::string& path) {
    return path.empty() ? std::string() : HostPath(install, path).value_or(fs::path()).string();
  };
  std::error_code ec;
  // The error is not examined here, because a missing folder makes the opening of the file below
  // fail, and that is reported.
  fs::create_directories(link->parent_path(), ec);
  std::string icon;
  if (!icon_path_.empty()) {
    const std::optional<fs::path> place = HostPath(install, icon_path_);
    const std::optional<fs::path> location = place ? IconLocation(*place, icon_index_) : std::nullopt;
    if (location)
      icon = location->string();
    else
      log.Write(0, "SetIconLocation failed: %s,%d", icon_path_.c_str(), icon_index_);
  }
  std::ofstream out(*link, std::ios::binary | std::ios::trunc);
  // The stem drops only the last extension, so "Tool 2.1.desktop" is shown as "Tool 2.1".
  out << DesktopEntryText(link->stem().string(), description_, host(target_), arguments_,
                          host(working_folder_), icon);
  out.close();
  int result = 0;
  if (!out) {
    log.Write(0, "Saving icon failed! %s", link_path_.c_str());
    result = ERROR_WRITE_FAULT;
  }
  log.Write(9, "  Shortcut created");
  return result;
}

// Deletes the entry file and then, if this installation recorded making the folder, the folder
// too. Returns 1 on every path; whether the file was deleted shows only in the log.
int CShortcut::Remove(MSIHANDLE install, CLogFile& log) const {
  const std::optional<fs::path> link = HostPath(install, link_path_);
  std::error_code ec;
  const bool removed = link && fs::remove(*link, ec);
  log.Write(10, "DeleteFile: %s   RetVal=%d", link_path_.c_str(), removed ? 1 : 0);
  UINT rc = 0;
  const std::string key = kSharedToolsKey + Prop(install, "REG_KEY", 1024, rc);
  std::string stored;
  if (ReadRegString(HKEY_LOCAL_MACHINE, key, "CreatedShortCutPath", stored) == 0) {
    log.Write(10, "special case: ShortcutDir=%s  ShortcutName=%s  abgelegter RegSCPath=%s  ", folder_.c_str(),
              link_path_.c_str(), stored.c_str());
    // The recorded folder must be the beginning of the link path, compared with case. Empty text
    // would be the beginning of any path, so it is ruled out first.
    if (!stored.empty() && link_path_.compare(0, stored.size(), stored) == 0) {
      const std::optional<fs::path> folder = HostPath(install, folder_);
      // While other entries remain the deletion fails and the folder stays, so it goes with the
      // last shortcut in it.
      if (folder && fs::remove(*folder, ec))  // an empty folder only
        log.Write(10, "delete Shortcut directory: %s", folder_.c_str());
      else
        log.Write(10, "Shortcut directory not empty");
    }
  }
  return 1;
}

// The order matters in both directions: icons are written before the sections are handled, because
// Create reads them, and on removal the icon folder goes after the loop. The list is written out
// for removal too, since it tells which entries to delete.
UINT ProcessShortcuts(MSIHANDLE install, bool create) {
  CRuntimeLogFile log(LogVariant::kComp);
  log.StartLog(install);
  log.Write(9, create ? "\nCreate Shortcuts..." : "\nRemove Shortcuts...");
  UINT rc = 0;
  const std::string product = Prop(install, "ProductCode", 1024, rc);
  std::string windows;
  GetWindowsFolder(install, windows);
  const std::string icons = IconFolder(windows, product);
  if (create) {
    if (auto place = HostPath(install, icons)) {
      std::error_code ec;
      fs::create_directories(*place, ec);
    }
    StreamOutTableRows(install, "Icon", icons);
  }

  std::string list = Prop(install, "SUPPORTDIR", 1024, rc);
  if (!list.empty()) {
    log.Write(10, "create Directory for IniFile: %s", list.c_str());
    if (auto place = HostPath(install, list)) {
      std::error_code ec;
      fs::create_directories(*place, ec);
    }
    if (list.back() != '\\') list += '\\';
    list += "MBShortcuts.ini";
    log.Write(9, "  Streamout MBShortcuts to: %s", list.c_str());
    StreamOutBinaryRow(install, "MBShortcuts", list);
  } else {
    // The list name stays empty, so no section is read and no shortcut is touched; a removal still
    // deletes the icon folder.
    log.Write(0, "SupportDir empty");
  }

  std::string language = Prop(install, "SystemLanguageID", 1024, rc);
  if (language.size() < 2) language = Prop(install, "UserLanguageID", 1024, rc);
  log.Write(9, "  Startmenu language tested for shortcuts: %s", language.c_str());
  // A language the product does not offer is replaced by 1033, English (United States). With
  // "1033,1031" on offer, 1031 is kept and 1036 becomes 1033. An empty language is no identifier
  // and also ends here.
  if (!detail::HasIdentifier(Prop(install, "LANG_AV_PRODUCT", 1024, rc), language)) language = "1033";
  log.Write(9, "  Startmenu language used for shortcuts: %s", language.c_str());
  const int menu_language = detail::DecimalOf(language);

  const std::optional<fs::path> ini = list.empty() ? std::nullopt : HostPath(install, list);
  const std::vector<std::string> sections = ini ? GetProfSectionNames(*ini) : std::vector<std::string>{};
  std::size_t name_pos = 0;
  for (const std::string& section : sections) {
    log.Write(10, "\n  Extract shortcutname from %s   begin: %d end: %d ", section.c_str(),
              static_cast<int>(name_pos), static_cast<int>(name_pos + section.size()));
    // Serves the log line only: positions count as if the names stood in one list with a separator
    // after each. "A1" and "B22" are logged as 0 to 2 and 3 to 6.
    name_pos += section.size() + 1;
    log.Write(10, "Current Shortcut: %s", section.c_str());
    CShortcut shortcut;
    // A section without a usable name is passed over and the next one is tried.
    if (shortcut.ReadFromIni(install, list, section, create, log) != 0) continue;
    if (!shortcut.IsSelected(install, menu_language, log)) continue;
    if (create)
      shortcut.Create(install, log);
    else
      shortcut.Remove(install, log);
  }
  if (!create) {
    if (auto place = HostPath(install, icons)) DeleteDirectoryTree(*place);
  }
  log.Write(9, "End Shortcuts\n");
  return ERROR_SUCCESS;
}

}  // namespace tk::setup
