/*
 * Turns the component letters and language names recorded by an installed version into feature
 * states and LANG properties of the running installation. Features follow a fixed code table.
 * Languages come from the registry or directly from a caller and meet in PreselectLanguages, which
 * falls back to selecting them all. Installer errors do not stop the work, and the functions
 * return 0 in every case.
 */
#include "setup/preselection.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/registry/registry.h"
#include "setup/log_file.h"
#include "setup/msi_text.h"
#include "setup/package_data.h"

namespace tk::setup {

namespace {

// `indented` affects only the layout of the log line.
struct FeatureCode {
  std::string feature, code;
  bool indented;
};

std::vector<FeatureCode> FeatureCodes() {
  std::vector<FeatureCode> table{{"EXAMPLES", "E", false}};
  // Gives EX01 to EX06 the codes E1 to E6.
  for (int i = 1; i <= 6; ++i) table.push_back({"EX0" + std::to_string(i), "E" + std::to_string(i), true});
  table.push_back({"GETTINGSTARTED", "S0", true});
  table.push_back({"DOCU", "M0", false});
  table.push_back({"VRCONVERTER", "K", false});
  table.push_back({"CONVERTER4", "K4", true});
  table.push_back({"CONVERTER5", "K5", true});
  return table;
}

std::string LanguageProperty(int i, const char* suffix) { return "LANG" + std::to_string(i) + suffix; }

}  // namespace

int PreselectFeatures(MSIHANDLE install, const std::string& letters, CLogFile& log) {
  for (const FeatureCode& f : FeatureCodes()) {
    // Empty letters match no code, so every feature in the table is set to absent.
    const bool selected = letters.find(f.code) != std::string::npos;
    const UINT rc =
        MsiSetFeatureState(install, f.feature.c_str(), selected ? INSTALLSTATE_LOCAL : INSTALLSTATE_ABSENT);
    log.Write(8, "%s%s %s %s, result=%u", f.indented ? "   " : "", selected ? "+" : "-",
              selected ? "Select" : "Unselect", f.feature.c_str(), rc);
  }
  return 0;
}

int ReadInstalledLanguages(MSIHANDLE install, const std::string& key, CLogFile& log) {
  const std::string path = key + "\\General\\InstLanguages";
  log.Write(11, "Read general\\InstLanguages key");
  HKEY k = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) {
    log.Write(11, "key not found: select all languages");
    // The empty list makes PreselectLanguages choose everything. An existing key without a
    // readable "Applications" value ends the same way below.
    return PreselectLanguages(install, "", log);
  }
  RegCloseKey(k);
  std::string languages;
  ReadRegString(HKEY_LOCAL_MACHINE, path, "Applications", languages);
  // The later search is case-sensitive and upper-cases the package's names too.
  languages = AnsiUpper(languages);
  log.Write(8, "Languages: %s", languages.c_str());
  return PreselectLanguages(install, languages, log);
}

int PreselectLanguages(MSIHANDLE install, const std::string& list, CLogFile& log) {
  log.Write(11, "Select languages %s", list.c_str());
  UINT rc = 0;
  // A missing or negative count becomes 0, so neither loop runs.
  const int count = std::max(0, detail::DecimalOf(detail::GetPropertyText(install, "LANG_COUNT", 1024, rc)));
  const std::string defaults = detail::GetPropertyText(install, "LANG_DEFAULT", 1024, rc);
  int selected = 0;
  if (!list.empty()) {
    for (int i = 1; i <= count; ++i) {
      const std::string name =
          AnsiUpper(detail::GetPropertyText(install, LanguageProperty(i, "_NAME"), 31, rc));
      const std::string id = detail::GetPropertyText(install, LanguageProperty(i, "_ID"), 31, rc);
      // Either match is enough: the name in the recorded list or the identifier in LANG_DEFAULT.
      // The defaults play no part when the list is empty.
      if (list.find(name) != std::string::npos || defaults.find(id) != std::string::npos) {
        MsiSetProperty(install, LanguageProperty(i, "_INST").c_str(), "1");
        log.Write(8, "+ Select Language %s", name.c_str());
        ++selected;
      } else {
        // Setting an empty value removes the property, so an earlier selection does not survive.
        MsiSetProperty(install, LanguageProperty(i, "_INST").c_str(), "");
        log.Write(8, "- Unselect Language %s", name.c_str());
      }
    }
  }
  // Also reached with an empty list, as the loop above is then skipped.
  if (selected == 0) {
    log.Write(8, "No Language selected: select all %d languages", count);
    for (int i = 1; i <= count; ++i) {
      MsiSetProperty(install, LanguageProperty(i, "_INST").c_str(), "1");
      log.Write(8, "+ Select Language %d", i);
    }
  }
  return 0;
}

}  // namespace tk::setup
