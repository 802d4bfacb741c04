/*
 * Logs settings that were not taken, and reads profile integers with a range check that falls back
 * to the caller's current value.
 */
#include "app/settings_note.h"

#include "app/tq_app.h"
#include "front/message_numbers.h"
#include "host/objbase/aut.h"

void NoteSettingIgnored(const std::string& where, const std::string& why) {
  AUTLogError2("TKR", kMsgSettingIgnored, kMsgSettingIgnored, 1, where.c_str(), why.c_str());
}

int ReadSettingInRange(CTqApp& app, const char* section, const char* entry, int current, int min, int max,
                       unsigned mask) {
  // The mask applies before the range test: 0x10005 with mask 0xFFFF is checked as 5.
  const int value =
      static_cast<int>(static_cast<unsigned>(app.GetProfileInt(section, entry, current)) & mask);
  if (value < min || value > max) {
    NoteSettingIgnored(std::string(section) + "\\" + entry, "out of range");
    return current;
  }
  return value;
}
