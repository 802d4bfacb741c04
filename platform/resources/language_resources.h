// Language resources: the texts the program shows, read from a resource
// file chosen by the language letter (a German, b English, c French,
// d Spanish, e Italian, j Japanese).
//
// File format (UTF-8 XML, read through tk_xml; see README.md):
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <resources language="b">
//     <strings>
//       <string id="57344">Z9-Takro</string>
//       ...
//     </strings>
//   </resources>
//
// - `language` must be the letter of the file.
// - `strings` sections (any number) hold `string` elements; `id` is a
//   decimal number 0..65535, unique in the file; the text is the element's
//   text exactly (white space, CDATA and character references included).
//   Any other element inside `strings` is an error.
// - `menus`, `dialogs`, `accelerators` and `toolbars` sections hold the
//   resources of resource_items.h (README.md gives their format); other
//   sections are skipped.
//
// A file that breaks these rules is refused as a whole; loading then goes
// on with the next candidate.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"
#include "platform/resources/resource_items.h"

namespace tk::resources {

inline constexpr char kDefaultLanguage = 'a';
inline constexpr std::string_view kDefaultFilePattern = "tkres{}.xml";  // {} = language letter

// a, b, c, d, e or j.
bool IsLanguageLetter(char letter);

// The file name of a language: `pattern` with "{}" replaced by the letter.
std::string ResourceFileName(char language, std::string_view pattern = kDefaultFilePattern);

// Folders searched, in order: $TK_RESOURCE_DIR (when set and not empty),
// <executable folder>/res, <executable folder>/../share/tkeditor/res.
std::vector<std::string> DefaultResourceDirectories();

// Built-in texts (the German fall-back texts of the program), process-wide.
// A later registration of an id replaces its text.
struct BuiltinString {
  UINT id;
  std::string_view text;
};
void RegisterBuiltinStrings(std::span<const BuiltinString> table);
void ClearBuiltinStrings();
std::optional<std::string> FindBuiltinString(UINT id);

using StringTable = std::map<UINT, std::string>;

// Built-in menus, dialogs, accelerators and toolbars (and strings), given as
// the text of a resource file whose language is the default one; they answer
// when the loaded file lacks an id. Bitmap names stay relative and are found
// in the loaded file's folder. A later registration of an id replaces it.
// False with `error` set when the text breaks the format (nothing is taken).
bool RegisterBuiltinResources(std::string_view xmlText, std::string* error = nullptr);
void ClearBuiltinResources();  // also the built-in strings

struct ResourceFile {
  StringTable strings;
  ResourceItems items;
};
// Reads all sections of one resource file (see ReadResourceFile).
std::optional<ResourceFile> ReadResourceFileAll(const std::string& path, char language, std::string* error = nullptr);

// Reads one resource file; nullopt with `error` set when it cannot be read
// or breaks the format (see above). `language` is the letter it must carry.
std::optional<StringTable> ReadResourceFile(const std::string& path, char language, std::string* error = nullptr);

struct LoadOptions {
  std::vector<std::string> directories;  // empty: DefaultResourceDirectories()
  std::string pattern{kDefaultFilePattern};
  char defaultLanguage = kDefaultLanguage;
};

class LanguageResources {
 public:
  // Loads the file of `language` from the first folder that holds a
  // readable one, else the default language's file the same way. True when
  // a file was loaded; otherwise only built-in texts answer. Problems met
  // on the way (unknown letter, unreadable or malformed files) are kept in
  // Problems().
  bool Load(char language, const LoadOptions& options = {});

  // The text of a string id: from the loaded file, else the built-in text.
  std::optional<std::string> LoadString(UINT id) const;
  // Copies the text into `buffer` (at most bufferSize - 1 bytes, cut at a
  // character boundary, NUL-terminated) and returns the bytes copied; 0
  // when the id is missing or there is no buffer.
  int LoadString(UINT id, char* buffer, int bufferSize) const;

  // Menus, dialog layouts, accelerator tables and toolbars by id: from the
  // loaded file, else the built-in ones; nullopt when neither has the id.
  std::optional<MenuResource> LoadMenu(UINT id) const;
  std::optional<DialogTemplate> LoadDialog(UINT id) const;
  std::optional<AcceleratorResource> LoadAccelerators(UINT id) const;
  // The bitmap path is absolute (or empty when the bar has no bitmap).
  std::optional<ToolBarResource> LoadToolBar(UINT id) const;
  // The PNG of bitmap `id`: "bitmap<id>.png" beside the loaded file; ""
  // without a loaded file or without that PNG.
  std::string BitmapPath(UINT id) const;
  // The PNG of cursor `id`, "cursor<id>.png" beside the loaded file, its
  // point of action at the picture's top left corner; "" as for bitmaps.
  std::string CursorPath(UINT id) const;

  // Letter of the loaded file; '\0' when none was loaded.
  char Language() const { return language_; }
  const std::string& FilePath() const { return path_; }
  bool HasFile() const { return language_ != '\0'; }
  const std::vector<std::string>& Problems() const { return problems_; }

  // Start-up check: "" when a file was loaded, else a message naming the
  // files looked for and the problems met. The program ends after showing
  // it.
  std::string StartupProblem() const;

 private:
  // "<kind><id>.png" beside the loaded file, "" when there is none.
  std::string PicturePath(const char* kind, UINT id) const;

  StringTable strings_;
  ResourceItems items_;
  char language_ = '\0';
  std::string path_;
  std::vector<std::string> tried_;
  std::vector<std::string> problems_;
};

// The program's resources.
LanguageResources& AppResources();

}  // namespace tk::resources
