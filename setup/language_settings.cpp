/*
 * Records the language choices of an installation in the registry, under a key built from
 * installer properties. PrivateKeyOf forms that key and tells whether the product also takes a
 * mnemonic setting; ProcessAfterDataMove then writes the list of installed languages and after it
 * the start language. A missing key or a failed write of the list does not stop the second part,
 * while a list or start language property that cannot be read ends the action with its error.
 */
#include <string>

#include "platform/registry/registry.h"
#include "setup/log_file.h"
#include "setup/migration.h"
#include "setup/msi_text.h"

namespace tk::setup {

namespace {

std::string WithoutBackslashes(std::string text) {
  while (!text.empty() && text.front() == '\\') text.erase(0, 1);
  while (!text.empty() && text.back() == '\\') text.pop_back();
  return text;
}

// The length includes the terminating zero, which belongs to the data of a REG_SZ value.
LONG SetText(HKEY key, const char* name, const std::string& value) {
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
}

}  // namespace

// `host` may be null. The properties A\, \B and 2 give SOFTWARE\A\B\2; an empty version adds no
// part.
std::string PrivateKeyOf(MSIHANDLE install, bool* host) {
  UINT rc = 0;
  const std::string company = WithoutBackslashes(detail::GetPropertyText(install, "RP_COMPANY", 1024, rc));
  const std::string product = WithoutBackslashes(detail::GetPropertyText(install, "RP_PRIVATE", 1024, rc));
  const std::string version =
      WithoutBackslashes(detail::GetPropertyText(install, "RP_PRIVATE_VERS", 1024, rc));
  if (host) *host = product == "OVRIN";
  // An empty product leaves a backslash at the end, which the loop below takes off.
  std::string key = "SOFTWARE\\" + company + "\\" + product;
  if (!version.empty()) key += "\\" + version;
  while (!key.empty() && key.back() == '\\') key.pop_back();
  return key;
}

UINT ProcessAfterDataMove(MSIHANDLE install) {
  CRuntimeLogFile log(LogVariant::kCust);
  log.StartLog(install);
  log.Write(8, "\n\n Custom: ProcessAfterdataMove");
  bool host = false;
  const std::string key = PrivateKeyOf(install, &host);
  UINT rc = 0;
  // Anything but exactly "1" leaves the registry alone. The action then returns the result of this
  // read, so another value that was read without error counts as success.
  if (detail::GetPropertyText(install, "DLG_PRODUCT_LANGUAGE", 1024, rc) != "1") {
    log.Write(8, "DisplayProductLanguage is not set");
    return rc;
  }
  log.Write(8, "DisplayProductLanguage is set");
  const std::string list = detail::GetPropertyText(install, "LANG_LIST_INST_NAMES", 1024, rc);
  if (rc != ERROR_SUCCESS) {
    log.Write(0, "Read Inst Language name list Failed");
    return rc;
  }
  log.Write(8, "write language information to registry");
  UINT result = ERROR_SUCCESS;
  const std::string inst_key = key + "\\General\\InstLanguages";
  HKEY k = nullptr;
  if (const LONG open = RegOpenKeyEx(HKEY_LOCAL_MACHINE, inst_key.c_str(), 0, KEY_READ | KEY_SET_VALUE, &k);
      open == ERROR_SUCCESS) {
    log.Write(8, "Inst Languages: %s", list.c_str());
    // Logged, not the action's result: the start language still counts.
    if (const LONG set = SetText(k, "Applications", list); set != ERROR_SUCCESS)
      log.Write(0, "Writing the installed languages failed (%ld)", static_cast<long>(set));
    RegCloseKey(k);
  } else {
    log.Write(0, "Open RegKey HKLM\\%s for instaled languages failed", inst_key.c_str());
  }

  const std::string start = detail::GetPropertyText(install, "LANG_STARTNAME", 1024, rc);
  // The list of languages may already be written by now; it is not taken back.
  if (rc != ERROR_SUCCESS) {
    log.Write(0, "Read Start Language name failed");
    return rc;
  }
  std::string mnemonic;
  if (host) {
    mnemonic = detail::GetPropertyText(install, "Z9_MNEMONIC", 1024, rc);
    if (rc != ERROR_SUCCESS) {
      log.Write(0, "Read Mnemonic failed");
      return rc;
    }
    // The default applies only when the property is empty and the language is one of these three.
    // For others the mnemonic stays empty and MnemonicSet is not touched.
    if (mnemonic.empty() && (start == "ENGLISH" || start == "JAPANESE" || start == "CHINESE"))
      mnemonic = "IEC";
  }
  const std::string lang_key = key + "\\General\\Languages";
  if (const LONG open = RegOpenKeyEx(HKEY_LOCAL_MACHINE, lang_key.c_str(), 0, KEY_READ | KEY_SET_VALUE, &k);
      open == ERROR_SUCCESS) {
    log.Write(8, "Start Language: %s", start.c_str());
    // The mnemonic is written even when this fails; if both fail, its error is the one returned.
    LONG set = SetText(k, "Current", start);
    if (host && !mnemonic.empty()) {
      log.Write(8, "MnemonicSet: %s", mnemonic.c_str());
      if (const LONG m = SetText(k, "MnemonicSet", mnemonic); m != ERROR_SUCCESS) set = m;
    }
    RegCloseKey(k);
    if (set != ERROR_SUCCESS) result = static_cast<UINT>(set);
  } else {
    // Making the keys is the package's work: a missing one is logged and skipped.
    log.Write(0, "Open RegKey HKLM\\%s for start languages failed", lang_key.c_str());
  }
  return result;
}

}  // namespace tk::setup
