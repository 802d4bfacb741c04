// The control file of a component package and the actions that work from it
// or from installer properties: writing the control file and the setup
// programs it names into the support folder, deleting folders when the
// product goes, choosing the Start-menu folder and redirecting folders by
// condition, the uninstall dependency test and the refusal of a component
// package started on its own.
#pragma once

#include <string>

#include "platform/installer/msi.h"

namespace tk::setup {

constexpr UINT ERROR_INSTALL_TRANSFORM_FAILURE_POLICY = 1625;  // refused by policy

UINT StreamOutControlFileAction(MSIHANDLE install);  // always 0
// Deletes the folders of [EraseDirs]; a folder is deleted only when it lies
// strictly below its base, and the base is set and more than a drive.
UINT EraseDirsAction(MSIHANDLE install);  // always 0
// 0, or the installer's error of reading the Start-menu property.
UINT SetDirsAction(MSIHANDLE install);
// 1 when another product still needs `component`; 0 otherwise and always in
// the mode "Pre" (or "2"). Both texts are in the single-byte code page.
int TestUninstDependencies(const std::string& mode, const std::string& component);
// 0 when a calling setup is named; otherwise 1625 with KYB_COMP_BREAK set.
UINT ExitIfStandAloneAction(MSIHANDLE install);

}  // namespace tk::setup
