// The exports of setupcomp: the custom actions the package calls with the
// installer handle, and the release test of the setup scripts.
#include "platform/installer/msi.h"
#include "setup/control_file.h"
#include "setup/copy_files.h"
#include "setup/registry_values.h"
#include "setup/setup_app.h"
#include "setup/shortcuts.h"
#include "setup/unregister.h"
#include "setup/version.h"

#define TK_SETUP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The library's application object: made when the library is loaded.
class CSetupcompApp : public tk::setup::CSetupApp {
 public:
  CSetupcompApp() : CSetupApp("setupcomp") {}
};

[[maybe_unused]] CSetupcompApp& setupcomp_app = *new CSetupcompApp;  // never destroyed

}  // namespace

TK_SETUP_EXPORT UINT _kyb_copyfiles(MSIHANDLE install) { return tk::setup::CopyFilesAction(install); }

TK_SETUP_EXPORT UINT _KYB_WriteRegistryValues(MSIHANDLE install) {
  return tk::setup::WriteRegistryValuesAction(install);
}

// Texts in the single-byte code page; only their digits count.
TK_SETUP_EXPORT int TestRelease(const char* release, const char* lower, const char* upper) {
  return tk::setup::TestReleaseOf(release ? release : "", lower ? lower : "", upper ? upper : "");
}

TK_SETUP_EXPORT UINT _KYB_UnRegisterFiles(MSIHANDLE install) {
  return tk::setup::UnregisterFilesAction(install);
}

TK_SETUP_EXPORT UINT _KYB_CreateShortcuts(MSIHANDLE install) {
  return tk::setup::ProcessShortcuts(install, true);
}

TK_SETUP_EXPORT UINT _KYB_RemoveShortcuts(MSIHANDLE install) {
  return tk::setup::ProcessShortcuts(install, false);
}

TK_SETUP_EXPORT UINT _StreamOutSteuerdatei(MSIHANDLE install) {
  return tk::setup::StreamOutControlFileAction(install);
}

TK_SETUP_EXPORT UINT _KYB_EraseDirs(MSIHANDLE install) { return tk::setup::EraseDirsAction(install); }

TK_SETUP_EXPORT UINT _KYB_SetDirs(MSIHANDLE install) { return tk::setup::SetDirsAction(install); }

TK_SETUP_EXPORT UINT _ExitIfStandAlone(MSIHANDLE install) {
  return tk::setup::ExitIfStandAloneAction(install);
}

// The mode ("Pre" or "2" before the installation) and the component, texts
// in the single-byte code page.
TK_SETUP_EXPORT int TestUninstDependencies(const char* mode, const char* component) {
  return tk::setup::TestUninstDependencies(mode ? mode : "", component ? component : "");
}
