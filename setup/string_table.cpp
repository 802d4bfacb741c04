/*
 * Writes the table to disk once and reads each text from that file on request. path_ ties the
 * methods together: while it is empty, Lookup returns nothing and the destructor deletes nothing.
 */
#include "setup/string_table.h"

#include <filesystem>

#include "setup/msi_text.h"
#include "setup/package_data.h"

namespace tk::setup {

namespace fs = std::filesystem;

CKybStringTable::~CKybStringTable() {
  if (path_.empty()) return;
  if (auto place = HostPath(install_, path_)) {
    // The error code form keeps a failed deletion from throwing out of the destructor.
    std::error_code ec;
    fs::remove(*place, ec);
  }
}

void CKybStringTable::Load(MSIHANDLE install) {
  install_ = install;
  UINT rc = 0;
  std::string folder = detail::GetPropertyText(install, "SUPPORTDIR", 1024, rc);
  // Returning before path_ is set leaves the table unloaded.
  if (folder.empty()) return;
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  if (auto place = HostPath(install, folder)) {
    std::error_code ec;
    fs::create_directories(*place, ec);
  }
  path_ = folder + "\\KybStringTable.ini";
  StreamOutBinaryRow(install, "KYBStrings", path_);
}

std::string CKybStringTable::Lookup(const std::string& section, const std::string& key) const {
  if (path_.empty()) return {};
  std::string text;
  if (auto place = HostPath(install_, path_)) GetProfString(*place, section, key, text);
  return text;
}

}  // namespace tk::setup
