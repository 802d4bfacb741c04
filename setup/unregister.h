// Unregistration of the servers and type libraries that the control file's
// section [RegisterFiles] lists, before their files go: from the last entry to
// the first. Server programs (.EXE) are started with "/UNREGSERVER"; in-process
// servers are unregistered through their own entry point DllUnregisterServer;
// a type library (.TLB) loses the registrations that name its file. Only files
// inside the installation's own folders are touched.
#pragma once

#include <string>

#include "platform/installer/msi.h"

namespace tk::setup {

class CLogFile;

// The folders of the section [Environment] ("SearchInPath1", ...) with their
// property references expanded, each followed by ";": `added` those not yet
// in PATH, `all` every one. 0, or -1 when an entry's references cannot be
// expanded (the entry is left out).
int BuildSearchPath(MSIHANDLE install, const std::string& control_file, std::string& added, std::string& all,
                    CLogFile& log);

// The work of the action, from the control file (an installation path).
void UnregisterFiles(MSIHANDLE install, CLogFile& log, const std::string& control_file);

// The custom action; always 0.
UINT UnregisterFilesAction(MSIHANDLE install);

// Removes the type-library registrations (HKEY_CLASSES_ROOT\TypeLib) whose
// file is `file` (an installation path, compared without regard to case): 0,
// or ERROR_FILE_NOT_FOUND when none names it.
LONG UnregisterTypeLibraryFile(const std::string& file);

}  // namespace tk::setup
