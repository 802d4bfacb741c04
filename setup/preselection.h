// Preselection of a new installation's features and product languages from
// what an installed version recorded. Codes, names and identifiers are found
// as parts of the recorded texts: the component letters "E2K4" select the
// features of E2 and K4 and those of E and K as well, and a language list
// holding ENGLISH selects a language named ENG.
#pragma once

#include <string>

#include "platform/installer/msi.h"

namespace tk::setup {

class CLogFile;

// Sets the features of the code table to local or absent; 0.
int PreselectFeatures(MSIHANDLE install, const std::string& letters, CLogFile& log);
// The installed languages of the private key `key` (below
// HKEY_LOCAL_MACHINE), then PreselectLanguages; 0.
int ReadInstalledLanguages(MSIHANDLE install, const std::string& key, CLogFile& log);
// Sets "LANG<i>_INST" for the package's languages from a comma-separated list
// of upper-case names (and LANG_DEFAULT); all when none matches; 0.
int PreselectLanguages(MSIHANDLE install, const std::string& list, CLogFile& log);

}  // namespace tk::setup
