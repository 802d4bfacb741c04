// setupcust's actions on the settings of an installed version: carrying them
// into a new installation (folder, old project store, mnemonic set, user,
// features and languages), and writing the language choice into the
// product's private key after the data move. Registry keys are those of
// HKEY_LOCAL_MACHINE.
#pragma once

#include <string>

#include "platform/installer/msi.h"

namespace tk::setup {

// The product's private key: "SOFTWARE\<RP_COMPANY>\<RP_PRIVATE>[\<RP_PRIVATE_VERS>]",
// each part without leading and trailing backslashes; `host` tells whether
// RP_PRIVATE is the engineering host's ("OVRIN").
std::string PrivateKeyOf(MSIHANDLE install, bool* host = nullptr);

// 0 after every normal run, 1 without installer database, the installer's
// error when RK_KELBO cannot be read.
UINT ReadInstalledVersionSettings(MSIHANDLE install);

// Writes the installed languages, the start language and (host package) the
// mnemonic set when the language dialog was shown, into keys the package
// made (a missing one is logged at level 0 and skipped). 0, the installer's
// error of a property that cannot be read, or the registry's error of the
// start language or mnemonic set that cannot be written.
UINT ProcessAfterDataMove(MSIHANDLE install);

}  // namespace tk::setup
