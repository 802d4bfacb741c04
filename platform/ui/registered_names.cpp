#include "platform/ui/registered_names.h"

#include "platform/com/rt/process_state.h"

// The names live in the shared COM runtime, so that the editor, the control
// modules and the servers it loads give one id for one name.
static_assert(REGISTERED_ID_FIRST == tk::com::rt::kFirstRegisteredId);
static_assert(REGISTERED_ID_LAST == tk::com::rt::kLastRegisteredId);

UINT RegisterWindowMessage(const std::string& name) { return tk::com::rt::RegisterName(name); }
UINT RegisterClipboardFormat(const std::string& name) { return tk::com::rt::RegisterName(name); }

bool GetRegisteredName(UINT id, std::string& name) { return tk::com::rt::RegisteredName(id, &name); }
