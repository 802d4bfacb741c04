// Files the package installs under a second name, moved over their targets
// once the installer has copied them (or dropped, when the target is newer),
// with the replacement put off until the next restart when the target is in
// use; targets of removed components deleted, honouring the shared-file
// counters.
#pragma once

#include <string>

#include "platform/installer/msi.h"

namespace tk::setup {

class CLogFile;

// Results of KybMoveFile.
constexpr int kMoveDone = 0;
constexpr int kMoveAtRestart = 1;
constexpr int kMoveScheduleFailed = 100;
constexpr int kMoveNoSource = 1000;  // no such file, or a path out of the installation's root

// Moves `source` over `target`, or deletes `source` when `target` is empty
// (installation paths of the session `install`); `mode` is the upper-cased
// REINSTALLMODE.
int KybMoveFile(MSIHANDLE install, const std::string& source, const std::string& target,
                const std::string& mode, bool shared, bool permanent, CLogFile& log);

// The folder of a component and its shared (attribute 8) and permanent
// (attribute 16) marks: 0, or the installer's error. A component the package
// does not have is ERROR_UNKNOWN_COMPONENT.
UINT GetComponentDirectory(MSIHANDLE install, const std::string& component, std::string& folder, bool& shared,
                           bool& permanent, CLogFile& log);

// The custom action: every pair listed in the Binary row "KYBCopyFiles".
UINT CopyFilesAction(MSIHANDLE install);

}  // namespace tk::setup
