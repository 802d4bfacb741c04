// Module-level state of the condition server: the one-time work of the
// first class-object request, and the language resource in use.
#pragma once

#include <string>

#include "condition/model/module/language.h"

namespace zem {

// Done once after load and again after the module was found unloadable:
// loads the language resource of the host's current language.
void ModuleFirstCall();
// The module may unload: drops the language resource and clears the
// first-call flag.
void ModuleCanUnload();
bool ModuleFirstCallDone();

// The language resource in use, or null (the built-in texts serve).
const LanguageResource* ModuleLanguage();
// Switches to the resource of `language`; when none reads, nothing changes.
// True when a resource was loaded.
bool SetModuleLanguage(const std::string& language);

}  // namespace zem
