/*
 * Keeps one process-wide record, guarded by a mutex, of whether the first-call work ran and which
 * language resource is loaded. ModuleFirstCall fills it, ModuleCanUnload empties it so that the
 * next first call loads again, and SetModuleLanguage can swap the resource in between.
 */
#include "condition/model/module/module_state.h"

#include <memory>
#include <mutex>

#include "condition/model/module/module_path.h"

namespace zem {

namespace {

struct ModuleState {
  std::mutex lock;
  bool firstCallDone = false;
  std::unique_ptr<LanguageResource> language;
};

ModuleState& State() {
  // Allocated once and never deleted, so it is still there for calls made while static destructors
  // run.
  static ModuleState& state = *new ModuleState;
  return state;
}

}  // namespace

void ModuleFirstCall() {
  ModuleState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.firstCallDone) return;
  if (auto res = LoadLanguageResource(ModulePath(), std::string())) {
    s.language = std::make_unique<LanguageResource>(std::move(*res));
  }
  // Set even when no resource was found, so later calls do not search again; an exception from
  // loading leaves it false and the next call retries.
  s.firstCallDone = true;
}

void ModuleCanUnload() {
  ModuleState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.language.reset();
  s.firstCallDone = false;
}

bool ModuleFirstCallDone() {
  ModuleState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.firstCallDone;
}

const LanguageResource* ModuleLanguage() {
  ModuleState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.language.get();
}

bool SetModuleLanguage(const std::string& language) {
  auto res = LoadLanguageResource(ModulePath(), language);
  if (!res) return false;
  ModuleState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  // The same path keeps the loaded object, so pointers handed out by ModuleLanguage stay valid; a
  // different path frees the old object.
  if (!s.language || s.language->path != res->path)
    s.language = std::make_unique<LanguageResource>(std::move(*res));
  return true;
}

}  // namespace zem
