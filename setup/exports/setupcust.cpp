// The exports of setupcust: the custom actions of the product package.
#include "platform/installer/msi.h"
#include "setup/migration.h"
#include "setup/setup_app.h"

#define TK_SETUP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The library's application object: made when the library is loaded.
class CSetupcustApp : public tk::setup::CSetupApp {
 public:
  CSetupcustApp() : CSetupApp("setupcust") {}
};

CSetupcustApp& setupcust_app = *new CSetupcustApp;  // never destroyed

}  // namespace

TK_SETUP_EXPORT UINT ReadInstalledVersionSettings(MSIHANDLE install) {
  const tk::setup::CModuleStateScope state(setupcust_app);
  return tk::setup::ReadInstalledVersionSettings(install);
}

TK_SETUP_EXPORT UINT Cust_ProcessAfterDataMove(MSIHANDLE install) {
  const tk::setup::CModuleStateScope state(setupcust_app);
  return tk::setup::ProcessAfterDataMove(install);
}

// The rollback of the data move has nothing to undo.
TK_SETUP_EXPORT UINT Cust_ProcessAfterDataMoveRollBack(MSIHANDLE) { return 0; }
