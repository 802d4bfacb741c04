// Settings that the registry holds in a form the editor cannot take (another
// type, another size, a value out of its range) are replaced by their
// defaults; each such value leaves a note in the host's trace.
#pragma once

#include <string>

// The note's message number (module "TKR"); the trace text names the value
// and why it was not taken.
inline constexpr int kMsgSettingIgnored = 7690;

// Logs the note with severity 1 (information): where the value lives
// ("Settings\Misc\DefaultZoom") and why it was not taken.
void NoteSettingIgnored(const std::string& where, const std::string& why);
