// Language resource files as the program loads them: the bytes are the file
// of the requested language (the first byte picks the letter) in the one
// folder searched. A file that breaks the format must be refused whole with
// a message and leave only the built-in texts; a loaded file must answer
// every string, menu, dialog, accelerator table and toolbar it holds, and
// the same text given as built-in resources must be taken or refused alike.
// The file is a memory file named through /proc, so nothing is written to
// disk.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/resources/language_resources.h"

namespace {

using namespace tk::resources;
using tkfuzz::Require;

constexpr UINT kBuiltinId = 65535;
constexpr char kBuiltinText[] = "built-in";

int ResourceFd() {
  static const int fd = [] {
    const int f = ::memfd_create("tkres", MFD_CLOEXEC);
    if (f < 0) tkfuzz::Fail("memfd_create");
    return f;
  }();
  return fd;
}

void SetFile(std::string_view bytes) {
  const int fd = ResourceFd();
  Require(::ftruncate(fd, 0) == 0, "truncate the resource file");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    Require(n > 0, "write the resource file");
    done += static_cast<std::size_t>(n);
  }
}

void CheckString(const LanguageResources& res, UINT id, const std::string& text) {
  Require(res.LoadString(id) == text, "a string of the file answers its text");
  for (int size : {1, 2, 5, 64}) {
    char buffer[64];
    const int n = res.LoadString(id, buffer, size);
    Require(n >= 0 && n < size && buffer[n] == '\0', "a copied string fits its buffer");
    Require(std::memcmp(buffer, text.data(), static_cast<std::size_t>(n)) == 0, "a copied string is a prefix");
  }
}

void CheckLoaded(const LanguageResources& res, const ResourceFile& file) {
  for (const auto& [id, text] : file.strings) CheckString(res, id, text);
  for (const auto& [id, menu] : file.items.menus) {
    const auto loaded = res.LoadMenu(id);
    Require(loaded && loaded->items.size() == menu.items.size(), "a menu of the file answers");
    for (UINT cmd : {0u, 1u, 100u, 57600u}) (void)FindMenuItemText(*loaded, cmd);
  }
  for (const auto& [id, dialog] : file.items.dialogs) {
    const auto loaded = res.LoadDialog(id);
    Require(loaded && loaded->controls.size() == dialog.controls.size() && loaded->caption == dialog.caption,
            "a dialog of the file answers");
  }
  for (const auto& [id, table] : file.items.accelerators) {
    const auto loaded = res.LoadAccelerators(id);
    Require(loaded && loaded->entries.size() == table.entries.size(), "an accelerator table of the file answers");
  }
  for (const auto& [id, bar] : file.items.toolbars) {
    const auto loaded = res.LoadToolBar(id);
    Require(loaded && loaded->buttons.size() == bar.buttons.size(), "a toolbar of the file answers");
    // A bitmap stays inside the resource folder.
    Require(loaded->bitmap.empty() || loaded->bitmap.rfind("/proc/self/fd/", 0) == 0,
            "a toolbar bitmap stays in the resource folder");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tkfuzz::Input in(data, size);
  static const char kLetters[] = "abcdejxB";
  const char language = kLetters[in.Byte() % 8];
  const std::string_view bytes = in.Rest();
  SetFile(bytes);

  static const BuiltinString kBuiltin[] = {{kBuiltinId, kBuiltinText}};
  ClearBuiltinResources();
  RegisterBuiltinStrings(kBuiltin);

  LoadOptions options;
  options.directories = {"/proc/self/fd"};
  options.pattern = std::to_string(ResourceFd());  // no "{}": every letter names the same file
  LanguageResources res;
  const bool loaded = res.Load(language, options);

  // The reader on its own, for the letter that was taken.
  std::string error;
  const std::string path = "/proc/self/fd/" + options.pattern;
  if (!loaded) {
    Require(!res.HasFile() && res.Language() == '\0', "a refused file leaves no file loaded");
    Require(!res.StartupProblem().empty(), "a refused file is reported at start-up");
    Require(res.LoadString(kBuiltinId) == kBuiltinText, "the built-in texts answer without a file");
    // The loader tried the requested letter (in lower case) and the default.
    const char asked = language >= 'A' && language <= 'Z' ? static_cast<char>(language - 'A' + 'a') : language;
    for (char letter : {asked, kDefaultLanguage}) {
      if (!IsLanguageLetter(letter)) continue;
      Require(!ReadResourceFileAll(path, letter, &error), "the loader refused what the reader takes");
      Require(!error.empty(), "a refused file says why");
    }
  } else {
    Require(res.StartupProblem().empty(), "a loaded file is no start-up problem");
    const auto file = ReadResourceFileAll(path, res.Language(), &error);
    Require(file.has_value(), "the reader refuses what the loader took");
    CheckLoaded(res, *file);
    if (!file->strings.count(kBuiltinId))
      Require(res.LoadString(kBuiltinId) == kBuiltinText, "built-in texts answer what the file lacks");
  }

  // The same text as built-in resources: any letter, no folder.
  std::string builtinError;
  const bool taken = RegisterBuiltinResources(bytes, &builtinError);
  Require(taken || !builtinError.empty(), "refused built-in resources say why");
  if (!taken) {
    Require(FindBuiltinString(kBuiltinId) == std::string(kBuiltinText), "refused built-in resources change nothing");
  } else {
    LanguageResources none;
    LoadOptions nowhere;
    nowhere.directories = {"/proc/self/fd"};
    nowhere.pattern = "no such file";
    Require(!none.Load('b', nowhere), "no file in an empty folder");
    // Whatever was taken answers through the fall-back.
    const auto file = ReadResourceFileAll(path, res.Language() ? res.Language() : 'a', &error);
    if (file) {
      for (const auto& [id, menu] : file->items.menus) Require(none.LoadMenu(id).has_value(), "built-in menu");
      for (const auto& [id, bar] : file->items.toolbars) {
        const auto tb = none.LoadToolBar(id);
        Require(tb && tb->bitmap.empty(), "a built-in bitmap without a loaded file has no path");
      }
    }
  }
  ClearBuiltinResources();
  return 0;
}
