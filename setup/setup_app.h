// The application object of a custom-action library: one per library, made
// when the library is loaded and never destroyed. An action that works enters
// its library's module state for the call, so that what asks for the current
// application meanwhile finds the library's own, also when the installer runs
// actions of several libraries in one process.
#pragma once

#include <string>

namespace tk::setup {

class CSetupApp {
 public:
  explicit CSetupApp(std::string module) : module_(std::move(module)) {}
  virtual ~CSetupApp() = default;
  CSetupApp(const CSetupApp&) = delete;
  CSetupApp& operator=(const CSetupApp&) = delete;

  const std::string& ModuleName() const { return module_; }

 private:
  std::string module_;
};

// The application of the action running on this thread; null outside one.
CSetupApp* CurrentSetupApp();

// Enters a library's module state for a scope; the state before comes back
// however the scope is left.
class CModuleStateScope {
 public:
  explicit CModuleStateScope(CSetupApp& app);
  ~CModuleStateScope();
  CModuleStateScope(const CModuleStateScope&) = delete;
  CModuleStateScope& operator=(const CModuleStateScope&) = delete;

 private:
  CSetupApp* previous_;
};

}  // namespace tk::setup
