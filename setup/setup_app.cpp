/*
 * Keeps the current application in a per-thread pointer; scopes on one thread must close in
 * reverse order of entry.
 */
#include "setup/setup_app.h"

namespace tk::setup {

namespace {

thread_local CSetupApp* current_setup_app = nullptr;

}  // namespace

CSetupApp* CurrentSetupApp() { return current_setup_app; }

CModuleStateScope::CModuleStateScope(CSetupApp& app) : previous_(current_setup_app) {
  current_setup_app = &app;
}

CModuleStateScope::~CModuleStateScope() { current_setup_app = previous_; }

}  // namespace tk::setup
