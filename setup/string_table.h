// The string table of setupcust: localised message texts that the package
// carries as the Binary row "KYBStrings" (an ini file with one section per
// message and one key per language identifier). Load writes it to
// "KybStringTable.ini" in the support folder; the file goes again with the
// table object.
#pragma once

#include <string>

#include "platform/installer/msi.h"

namespace tk::setup {

class CKybStringTable {
 public:
  CKybStringTable() = default;
  virtual ~CKybStringTable();
  CKybStringTable(const CKybStringTable&) = delete;
  CKybStringTable& operator=(const CKybStringTable&) = delete;

  void Load(MSIHANDLE install);
  // The text of a message in a language; empty when the table has none.
  std::string Lookup(const std::string& section, const std::string& key) const;
  const std::string& Path() const { return path_; }  // an installation path

 private:
  MSIHANDLE install_ = 0;
  std::string path_;
};

}  // namespace tk::setup
