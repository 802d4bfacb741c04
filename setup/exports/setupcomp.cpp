// The exports of setupcomp: the custom actions the package calls with the
// installer handle, and the release test of the setup scripts.
#include "platform/installer/msi.h"
#include "setup/copy_files.h"
#include "setup/registry_values.h"
#include "setup/version.h"

#define TK_SETUP_EXPORT extern "C" __attribute__((visibility("default")))

TK_SETUP_EXPORT UINT _kyb_copyfiles(MSIHANDLE install) { return tk::setup::CopyFilesAction(install); }

TK_SETUP_EXPORT UINT _KYB_WriteRegistryValues(MSIHANDLE install) {
  return tk::setup::WriteRegistryValuesAction(install);
}

// Texts in the single-byte code page; only their digits count.
TK_SETUP_EXPORT int TestRelease(const char* release, const char* lower, const char* upper) {
  return tk::setup::TestReleaseOf(release ? release : "", lower ? lower : "", upper ? upper : "");
}
