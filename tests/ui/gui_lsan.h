// Include once per GUI test program: GTK, GLib, D-Bus and fontconfig keep
// blocks for the life of the process; those are not leaks of ours.
#pragma once

#include "platform/base/sanitizers.h"

#if TK_ASAN
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgio-2.0.so\n"
         "leak:libdbus-1.so\nleak:libgtk-3.so\nleak:libgdk-3.so\nleak:libatk\nleak:libatspi\n";
}
#endif
