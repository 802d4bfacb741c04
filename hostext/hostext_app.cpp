/*
 * Finds the installation folders and the current language in the registry and loads that
 * language's texts and dialog layouts. TheApp runs InitInstance on first use; if that fails, the
 * editor folder stays empty and LoadLanguage refuses every letter that reaches its folder test.
 * LoadHostLanguage looks up the letter and leaves the rest to LoadLanguage, which replaces the
 * loaded file after a successful read. String and Dialog answer from that file, so they give
 * nothing before the first load.
 */
#include "hostext/hostext_app.h"

#include <cctype>
#include <vector>

#include "platform/registry/registry.h"

namespace tk::hostext {

namespace {

constexpr const char* kOvrinRoot = "SOFTWARE/Korvath/Ovrin/2.0";

// Opens `path` ("a/b/c") below HKEY_LOCAL_MACHINE one key at a time; null
// when a name is empty or a key is missing.
HKEY OpenHostKey(const std::string& path) {
  HKEY key = HKEY_LOCAL_MACHINE;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = path.find('/', begin);
    const std::string name = path.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    HKEY next = nullptr;
    // A leading, doubled or trailing slash yields an empty name, which ends the walk with null.
    const bool ok = !name.empty() && RegOpenKey(key, name.c_str(), &next) == ERROR_SUCCESS;
    // The parent is closed once its child has been tried, whether that worked or not, so the
    // caller has just the returned key to close. The predefined root was not opened here and is
    // left alone.
    if (key != HKEY_LOCAL_MACHINE) RegCloseKey(key);
    if (!ok) return nullptr;
    key = next;
    if (end == std::string::npos) return key;
    begin = end + 1;
  }
}

// A text value below the host's key, `fallback` on any failure.
std::string HostValue(const std::string& keyPath, const std::string& valueName, const std::string& fallback) {
  HKEY key = OpenHostKey(std::string(kOvrinRoot) + "/" + keyPath);
  if (key == nullptr) return fallback;
  std::string result = fallback;
  DWORD type = 0;
  DWORD size = 0;
  // The first query has no buffer and asks for the size alone.
  if (RegQueryValueEx(key, valueName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    // The two extra zero bytes end the text even when the value was stored without a terminator.
    // `got` leaves them out, so the second query cannot overwrite them.
    std::vector<char> data(size + 2, '\0');
    DWORD got = size;
    if (RegQueryValueEx(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) ==
        ERROR_SUCCESS)
      result.assign(data.data());  // up to the first zero
  }
  RegCloseKey(key);
  return result;
}

}  // namespace

bool CTkhostextApp::InitInstance() {
  hostDir_ = HostValue("General/Paths", "Ovrin_Dir", "");
  const std::string relative = HostValue("Applications/tkeditor", "Path", "Z9TKR");
  // Forgets the loaded letter, so that the next LoadLanguage reads its file again, perhaps from
  // another folder.
  loaded_ = '\0';
  error_.clear();
  while (hostDir_.size() > 1 && hostDir_.back() == '/') hostDir_.pop_back();
  if (hostDir_.empty() || hostDir_.front() != '/') {
    // Never fall back to names relative to the working folder.
    error_ = hostDir_.empty()
                 ? "The host's installation folder is not set in the registry."
                 : "The host's installation folder \"" + hostDir_ + "\" is not an absolute path.";
    // The empty editor folder is the mark by which LoadLanguage knows that no path can be built.
    hostDir_.clear();
    editorDir_.clear();
    return false;
  }
  editorDir_ = hostDir_ + "/" + relative;
  return true;
}

// Goes through two values: the current language's name is itself the value name under
// LangExtensions. When either is missing, LoadLanguage gets '\0'. The registry is read on each
// call, so a changed setting takes effect with the next one.
bool CTkhostextApp::LoadHostLanguage() {
  const std::string current = HostValue("General/Languages", "Current", "");
  const std::string extension =
      current.empty() ? std::string() : HostValue("General/LangExtensions", current, "");
  return LoadLanguage(extension.empty() ? '\0' : extension.front());
}

bool CTkhostextApp::LoadLanguage(char letter) {
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  // Before any load `loaded_` is '\0' too; without the first test a missing letter would pass as
  // already loaded.
  if (upper != '\0' && upper == loaded_) return true;
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  if (editorDir_.empty()) {
    // Keeps the more exact reason that InitInstance left.
    if (error_.empty()) error_ = "The editor's installation folder is not known.";
    loaded_ = ' ';
    return false;
  }
  if (!resources::IsLanguageLetter(lower)) {
    error_ = std::string("No language has the letter \"") +
             (letter == '\0' ? std::string() : std::string(1, letter)) + "\".";
    loaded_ = ' ';
    return false;
  }
  helpFile_ = editorDir_ + "/tkhelp" + lower + ".hlp";
  const std::string path = editorDir_ + "/res/" + resources::ResourceFileName(lower);
  std::string problem;
  std::optional<resources::ResourceFile> file = resources::ReadResourceFileAll(path, lower, &problem);
  if (!file) {
    error_ = problem.empty() ? "Cannot read " + path : problem;
    loaded_ = ' ';
    return false;
  }
  // The swap comes after the read has succeeded, so a failed load leaves the earlier texts in
  // place.
  library_ = std::make_unique<resources::ResourceFile>(std::move(*file));  // releases the earlier one
  languageFile_ = path;
  loaded_ = upper;
  error_.clear();
  return true;
}

// Hands out a copy, which stays valid when another language is loaded later.
std::optional<std::string> CTkhostextApp::String(UINT id) const {
  if (!library_) return std::nullopt;
  const auto it = library_->strings.find(id);
  if (it == library_->strings.end()) return std::nullopt;
  return it->second;
}

std::optional<resources::DialogTemplate> CTkhostextApp::Dialog(UINT id) const {
  if (!library_) return std::nullopt;
  const auto it = library_->items.dialogs.find(id);
  if (it == library_->items.dialogs.end()) return std::nullopt;
  return it->second;
}

CTkhostextApp& TheApp() {
  // The object is made once, even with several threads calling, and is not deleted, so no
  // destructor runs at process exit. The result of InitInstance is dropped here; Error() still
  // holds the reason.
  static CTkhostextApp& app = []() -> CTkhostextApp& {
    CTkhostextApp& made = *new CTkhostextApp;
    made.InitInstance();
    return made;
  }();
  return app;
}

}  // namespace tk::hostext
