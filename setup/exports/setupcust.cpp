// The exports of setupcust: the custom actions of the product package.
#include "platform/installer/msi.h"
#include "setup/migration.h"

#define TK_SETUP_EXPORT extern "C" __attribute__((visibility("default")))

TK_SETUP_EXPORT UINT ReadInstalledVersionSettings(MSIHANDLE install) {
  return tk::setup::ReadInstalledVersionSettings(install);
}

TK_SETUP_EXPORT UINT Cust_ProcessAfterDataMove(MSIHANDLE install) {
  return tk::setup::ProcessAfterDataMove(install);
}

// The rollback of the data move has nothing to undo.
TK_SETUP_EXPORT UINT Cust_ProcessAfterDataMoveRollBack(MSIHANDLE) { return 0; }
