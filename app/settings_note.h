// Settings that the registry holds in a form the editor cannot take (another
// type, another size, a value out of its range) are replaced by their
// defaults; each such value leaves a note in the host's trace.
#pragma once

#include <string>

// Logs the note (kMsgSettingIgnored) with severity 1 (information): where
// the value lives ("Settings\Misc\DefaultZoom") and why it was not taken.
void NoteSettingIgnored(const std::string& where, const std::string& why);

class CTqApp;
// The profile integer `entry` of `section` when it lies in [min, max]; else
// (out of range) `current` and a note. `mask` keeps the bits the setting
// holds (0xFFFF for a value kept in 16 bits).
int ReadSettingInRange(CTqApp& app, const char* section, const char* entry, int current, int min, int max,
                       unsigned mask = 0xFFFFFFFFu);
