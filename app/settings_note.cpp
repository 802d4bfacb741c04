#include "app/settings_note.h"

#include "host/objbase/aut.h"

void NoteSettingIgnored(const std::string& where, const std::string& why) {
  AUTLogError2("TKR", kMsgSettingIgnored, kMsgSettingIgnored, 1, where.c_str(), why.c_str());
}
