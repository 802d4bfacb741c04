/*
 * Carries settings of an earlier or installed version into the properties of the running
 * installation: folder, user data, mnemonic set, languages and features.
 * ReadInstalledVersionSettings is the entry point and works in stages, each of which may end the
 * action early. A fresh host installation only looks for an old project store; otherwise the
 * product's registry key leads to the keys for setup and user data. The dialog properties then
 * decide whether languages come from the main products or from the product's own settings. What is
 * found is handed on through installer properties and the preselection functions.
 */
#include "setup/migration.h"

#include <algorithm>
#include <cctype>

#include "platform/base/codepage.h"
#include "platform/registry/registry.h"
#include "setup/log_file.h"
#include "setup/msi_text.h"
#include "setup/package_data.h"
#include "setup/preselection.h"
#include "setup/setup_text.h"
#include "setup/string_table.h"
#include "setup/version.h"

namespace tk::setup {

namespace {

// Ends in a backslash because the value of RK_KELBO is appended directly.
constexpr const char* kKelboKey = "SOFTWARE\\Korvath\\Kelbo\\";

// Closes the installer database handle when the action ends.
class DatabaseHandle {
 public:
  explicit DatabaseHandle(MSIHANDLE h) : h_(h) {}
  ~DatabaseHandle() {
    if (h_) MsiCloseHandle(h_);
  }
  // A copy would close the same handle a second time.
  DatabaseHandle(const DatabaseHandle&) = delete;
  DatabaseHandle& operator=(const DatabaseHandle&) = delete;
  explicit operator bool() const { return h_ != 0; }

 private:
  MSIHANDLE h_;
};

// Any result but ERROR_SUCCESS gives an empty string, ERROR_MORE_DATA included, so a value that
// was cut short is not used. Callers that must tell a failed read from an empty value call
// GetPropertyText themselves.
std::string PropertyOrEmpty(MSIHANDLE install, const std::string& name, std::size_t size = 1024) {
  UINT rc = 0;
  std::string value = detail::GetPropertyText(install, name, size, rc);
  return rc == ERROR_SUCCESS ? value : std::string();
}

// Tests for read access, not mere existence: a key that may not be read counts as absent.
bool KeyOpens(const std::string& key) {
  HKEY k = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// A value that is missing or cannot be read looks the same as an empty one.
std::string RegText(const std::string& key, const char* value) {
  std::string out;
  if (ReadRegString(HKEY_LOCAL_MACHINE, key, value, out) != 0) out.clear();
  return out;
}

// The old project store of a fresh host installation: its parent folder
// becomes the installation folder. Nothing when the marker is unusable.
void TakeOldProjectStore(MSIHANDLE install, CLogFile& log) {
  const std::string marker = PropertyOrEmpty(install, "OLD_PROJIDPRO");
  const std::string drive = PropertyOrEmpty(install, "OF_DESTINATION_DRIVE");
  UINT rc = 0;
  const std::string path = detail::GetPropertyText(install, "OF_DESTINATION_PATH", 1024, rc);
  log.Write(11, "OLD_PROJIDPRO = %s", marker.c_str());
  log.Write(11, "OF_DESTINATION_DRIVE = %s", drive.c_str());
  log.Write(11, "OF_DESTINATION_PATH = %s, result %u", path.c_str(), rc);
  // Both sides are put in upper case because find compares exactly. The drive property is expected
  // without its colon: "D" and "\Plant" give "D:\PLANT".
  const std::string destination = AnsiUpper(drive + ":" + path);
  const std::string upper = AnsiUpper(marker);
  const std::size_t recycled = upper.find("\\RECYCL");
  // A marker in a recycle folder belongs to a deleted project. The match must have something
  // before it, such as the drive in "C:\RECYCLER\...", where it is found at 2.
  if (recycled != std::string::npos && recycled > 0) {
    log.Write(8, "ProjID.Pro found: in %s ignore it", marker.c_str());
    return;
  }
  if (marker.empty()) return;
  const std::size_t at = upper.find(destination);
  log.Write(8, "ProjID.Pro found: %s", marker.c_str());
  log.Write(11, "Destination folder from OPFile = %s, found in OLD_PROJIDPRO at %d", destination.c_str(),
            at == std::string::npos ? -1 : static_cast<int>(at));
  const std::size_t slash = marker.rfind('\\');
  if (slash == std::string::npos || slash <= 1) {
    log.Write(8, "Path not valid, ignore File");
    return;
  }
  const std::string folder = marker.substr(0, slash);
  // The size is tested first, as the subtraction would wrap around for a shorter folder. The last
  // folder must be z9Proj in any case of letters, and a marker that begins with the destination
  // folder itself (`at` is 0) is refused as well, with the same log text.
  if (folder.size() < 7 || AnsiCompareNoCase(folder.substr(folder.size() - 7), "\\z9Proj") != 0 || at == 0) {
    log.Write(8, "Path not valid, directory must be z9proj");
    return;
  }
  // Removes the six letters of the folder name and keeps the backslash:
  // "D:\Plant\z9Proj\ProjID.pro" has the folder "D:\Plant\z9Proj" and gives "D:\Plant\".
  const std::string install_dir = folder.substr(0, folder.size() - 6);
  log.Write(8, "Set InstallDir: %s", install_dir.c_str());
  MsiSetProperty(install, "INSTALLDIR", install_dir.c_str());
  // Not installed, no patch, and not a batch setup (any case).
  if (PropertyOrEmpty(install, "Installed").empty() && PropertyOrEmpty(install, "PATCH").empty() &&
      AnsiCompareNoCase(PropertyOrEmpty(install, "OF_SETUP_MODE"), "Batch") != 0) {
    // Only a first, interactive installation gets these two properties and the notice; in the
    // other cases INSTALLDIR is still set, but OLD_PATH_FOUND_DLG is the one raised.
    MsiSetProperty(install, "OLD_PATH_FOUND", "Display");
    MsiSetProperty(install, "BROWSEPROPERTY", install_dir.c_str());
    // The text goes to the log and the installer's message stream; a custom
    // action shows no window of its own (installations may run unattended).
    CKybStringTable table;
    table.Load(install);
    std::string text =
        table.Lookup("IDS_WARNING_Z9PROJFOUND", PropertyOrEmpty(install, "ProductLanguage", 10));
    if (text.empty()) {
      // Level 1, so the missing text also raises both warning properties.
      log.Write(1, "IDS_WARNING_Z9PROJFOUND not found in Stringtable");
    } else {
      detail::ReplaceAll(text, "[NAMEDISPL]", PropertyOrEmpty(install, "NAMEDISPL", 64));
      // Passed as an argument and not as the format, so a percent sign in the table's text does no
      // harm.
      log.Write(8, "%s", text.c_str());
      if (MSIHANDLE record = MsiCreateRecord(0)) {
        MsiRecordSetString(record, 0, text.c_str());
        MsiProcessMessage(install, INSTALLMESSAGE_INFO, record);
        MsiCloseHandle(record);
      }
    }
  } else {
    MsiSetProperty(install, "OLD_PATH_FOUND_DLG", "Display");
  }
}

// The languages the installed main products list, or nothing when a product
// without a language key comes before any listed language.
void PreselectFromMainProducts(MSIHANDLE install, int count, CLogFile& log) {
  std::string list;
  bool missing = false;
  // The properties are numbered from 1. Main1_ShortName with the value "ABC" leads to
  // MAIN_ABC_REGPATH, and an empty path there means that this product is not installed.
  for (int i = 1; i <= count; ++i) {
    const std::string name_property = "Main" + std::to_string(i) + "_ShortName";
    const std::string name = PropertyOrEmpty(install, name_property, 256);
    log.Write(11, "%s=%s", name_property.c_str(), name.c_str());
    if (name.empty()) continue;
    log.Write(8, "Read settings from %s", name.c_str());
    std::string path = PropertyOrEmpty(install, "MAIN_" + name + "_REGPATH");
    while (!path.empty() && path.back() == '\\') path.pop_back();
    if (path.empty()) {
      log.Write(8, "\tMain product not installed");
      continue;
    }
    log.Write(8, "\tMain product installed");
    const std::string key = "SOFTWARE\\" + path + "\\General\\InstLanguages";
    if (KeyOpens(key)) {
      const std::string languages = AnsiUpper(RegText(key, "Applications"));
      log.Write(8, "%s, Languages: %s", key.c_str(), languages.c_str());
      // Each product's value gets a comma behind it, so "DE" and "EN,FR" give "DE,EN,FR,".
      // Repeated languages stay in the list.
      if (!languages.empty()) list += languages + ",";
    } else {
      log.Write(8, "\tInstLanguages key not exists");
      // The order of products matters: a missing key after a product that listed "DE" changes
      // nothing, while the same key missing on the first product drops the whole preselection,
      // even if later ones list languages.
      if (list.empty()) missing = true;
    }
  }
  if (!missing && !list.empty()) PreselectLanguages(install, list, log);
}

}  // namespace

// Answers 1 without an active database and the read error when RK_KELBO cannot be read. Old
// settings that are missing do not fail the action: those paths end in ERROR_SUCCESS.
UINT ReadInstalledVersionSettings(MSIHANDLE install) {
  CRuntimeLogFile log(LogVariant::kCust);
  // Must come before the first Write, as an unbound log has no file and raises no properties.
  log.StartLog(install);
  log.Write(8, "\n\n ReadInstalledVersionSettings");
  // Serves only as a check that the database is there; nothing below reads through it.
  DatabaseHandle database(MsiGetActiveDatabase(install));
  if (!database) {
    log.Write(0, "GetActiveDatabase Failed");
    return 1;
  }
  const std::string installed = PropertyOrEmpty(install, "Installed", 128);
  const bool upgrade = !PropertyOrEmpty(install, "UPG_MIGRATE_AND_DEINSTALL").empty() ||
                       !PropertyOrEmpty(install, "UPG_MIGRATE_AND_LEAVE").empty();
  const std::string version_type = PropertyOrEmpty(install, "PRODUCTVERSIONTYPE");
  const std::string predecessor = PropertyOrEmpty(install, "INST_PROD_NAME");
  const bool language_dialog = PropertyOrEmpty(install, "DLG_PRODUCT_LANGUAGE") == "1";
  const bool customer_dialog = PropertyOrEmpty(install, "DLG_CUSTOMER_INFORMATION") == "1";
  const bool feature_dialog = PropertyOrEmpty(install, "DLG_CUSTOM_SETUP") == "1";
  UINT rc = 0;
  const std::string kelbo = detail::GetPropertyText(install, "RK_KELBO", 1024, rc);
  if (rc != ERROR_SUCCESS) {
    log.Write(0, "Read KELBO Key Failed");
    return rc;
  }
  const bool host = kelbo == "OVRIN";
  // A negative count becomes 0, so that the comparison with 0 further down catches it.
  const int main_products = std::max(0, detail::DecimalOf(PropertyOrEmpty(install, "Main_ProdCount", 256)));
  const std::string product_key = kKelboKey + kelbo;
  log.Write(8, "KELBO Key: %s", product_key.c_str());
  log.Write(11, "szInstalledProdName %s, szInstalled %s", predecessor.c_str(), installed.c_str());

  if (!predecessor.empty() && installed.empty()) {
    log.Write(11, "Try to open KELBO Key %s", product_key.c_str());
    std::string path;
    if (KeyOpens(product_key)) {
      log.Write(8, "Open KELBO Key for read old INSTALLDIR");
      // The old path is read only when the language or customer dialog is on. Otherwise `path`
      // stays empty, INSTALLDIR keeps its value and the log reports no old version.
      if (language_dialog || customer_dialog) {
        path = RegText(product_key, "Path");
        log.Write(11, "KELBO Key %s, Path=%s", product_key.c_str(), path.c_str());
      }
    }
    if (!path.empty()) {
      log.Write(8, "Old Version of Ovrin found at : %s, set [INSTALLDIR]", path.c_str());
      MsiSetProperty(install, "INSTALLDIR", path.c_str());
    } else {
      log.Write(8, "Old Version of Ovrin not found");
    }
  }

  // Neither this product nor a predecessor is present, so there are no settings to migrate; the
  // stages below are skipped on purpose of this return.
  if (installed.empty() && predecessor.empty() && host) {
    TakeOldProjectStore(install, log);
    return ERROR_SUCCESS;
  }

  // Both stay empty unless the product key opens and the language or customer dialog is on; the
  // code below tests for that before using them.
  std::string setup_key, user_key;
  if (!KeyOpens(product_key)) {
    log.Write(8, "Open KELBO Key failed, Product not installed");
    log.Write(11, "ReadInstalledVersionSettings checkpoint");
    // Without the product key the action goes on only for the main products, whose language lists
    // may still be used.
    if (main_products == 0) {
      log.Write(11, "ReadInstalledVersionSettings !nMainProdCount End");
      return ERROR_SUCCESS;
    }
  } else {
    log.Write(8, "Open KELBO Key");
    if (language_dialog || customer_dialog) {
      const std::string reg_path = RegText(product_key, "RegPath");
      setup_key = "SOFTWARE\\" + reg_path + "\\General\\Setup";
      user_key = "SOFTWARE\\" + reg_path + "\\General\\UserInfo";
      log.Write(8, "Setup Key : %s", setup_key.c_str());
      log.Write(8, "UserInfo Key : %s", user_key.c_str());
    }
  }
  const std::string private_key = PrivateKeyOf(install);
  log.Write(11, "RP_PRIVATE RegKey: %s", private_key.c_str());

  if (host) {
    log.Write(11, "IsOVRIN");
    const std::string mnemonic = RegText("SOFTWARE\\KORVATH\\OVRIN\\2.0\\General\\Languages", "MnemonicSet");
    if (!mnemonic.empty()) {
      MsiSetProperty(install, "Z9_MNEMONIC", mnemonic.c_str());
      log.Write(8, "\nMnemonicset from installed version: %s\n", mnemonic.c_str());
    }
  }

  std::string version = PropertyOrEmpty(install, "INST_VERSION");
  // Drops text in front of the number: "V10.0" becomes "10.0". A value with neither digit nor dot
  // becomes empty and is handled below like an old version.
  const std::size_t first = version.find_first_of("0123456789.");
  version = first == std::string::npos ? std::string() : version.substr(first);

  if (customer_dialog) {
    const std::string name = user_key.empty() ? std::string() : RegText(user_key, "Name");
    const std::string company = user_key.empty() ? std::string() : RegText(user_key, "Company");
    log.Write(8, "User: %s, Company: %s", name.c_str(), company.c_str());
    // Empty values are not written, so a name or company the installer already holds is not wiped.
    if (!name.empty()) MsiSetProperty(install, "USERNAME", name.c_str());
    if (!company.empty()) MsiSetProperty(install, "COMPANYNAME", company.c_str());
  }

  if (!feature_dialog && !language_dialog) {
    log.Write(11, "Optionpackage or setup without private settings");
    PreselectFromMainProducts(install, main_products, log);
  } else {
    log.Write(11, "FeatureSelection or ProductLanguage displayed, migrate settings");
    // Versions compare by number: 10.0 is newer than 5.
    CVersion installed_version, first_new;
    installed_version.Parse(version);
    first_new.Parse("5");
    // Anything but a full version from 5 on, with no upgrade running, takes the short way: "10.0"
    // with FULLVERSION reads the setup key, "4.2" migrates languages only. On this way the
    // languages are read whichever of the two dialogs is on.
    if (upgrade || version.empty() || installed_version < first_new || version_type != "FULLVERSION") {
      log.Write(11, "Old IS55 Setup, only migrate languages");
      ReadInstalledLanguages(install, private_key, log);
    } else {
      log.Write(11, "New IS55 Frame: read Setup key");
      if (setup_key.empty() || !KeyOpens(setup_key)) {
        // Level 0 raises the error count, yet the action carries on and still answers
        // ERROR_SUCCESS.
        log.Write(0, "Open Setup-Key failed");
      } else {
        if (language_dialog) ReadInstalledLanguages(install, private_key, log);
        if (feature_dialog) {
          const std::string components = RegText(setup_key, "InstComps");
          log.Write(8, " Components: %s", components.c_str());
          PreselectFeatures(install, components, log);
        }
      }
    }
  }
  log.Write(11, "ReadInstalledVersionSettings End");
  return ERROR_SUCCESS;
}

}  // namespace tk::setup
