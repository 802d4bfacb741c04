#include "compiler/registry/system_library.h"

#include <algorithm>
#include <mutex>

#include "compiler/registry/functions.h"
#include "platform/registry/registry.h"

namespace tk::z9reg {
namespace {

struct Entry {
  std::string_view name;
  void* function;
};

#define TK_Z9REG_ENTRY(name) Entry{"Reg" #name, reinterpret_cast<void*>(&Reg##name)},
const Entry kFunctions[] = {TK_Z9REG_FUNCTIONS(TK_Z9REG_ENTRY)};
#undef TK_Z9REG_ENTRY

std::mutex& HookMutex() {
  static std::mutex m;
  return m;
}
SystemLibraryTestHook& Hook() {
  static SystemLibraryTestHook& hook = *new SystemLibraryTestHook;
  return hook;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

const SystemLibrary* SystemLibrary::Load(std::string_view fileName) {
  static const SystemLibrary library;
  {
    std::lock_guard lock(HookMutex());
    if (!Hook().loadable) return nullptr;
  }
  if (!EqualsNoCase(fileName, "advapi32.dll")) return nullptr;
  return &library;
}

void* SystemLibrary::Find(std::string_view functionName) const {
  {
    std::lock_guard lock(HookMutex());
    const auto& missing = Hook().missingFunctions;
    if (std::find(missing.begin(), missing.end(), functionName) != missing.end()) return nullptr;
  }
  for (const Entry& e : kFunctions)
    if (e.name == functionName) return e.function;
  return nullptr;
}

void SetSystemLibraryTestHook(SystemLibraryTestHook hook) {
  std::lock_guard lock(HookMutex());
  Hook() = std::move(hook);
}

}  // namespace tk::z9reg
