// The link as the frame's instances see it: created through the frame's
// factory for every opened instance.
#pragma once

#include <cstdint>

#include "compiler/tkcomp.h"

namespace tk::comp::ifx {

// How the link reaches the editor window given in the open record (WM_USER
// with wparam and lparam; post: do not wait). Until the editor installs one,
// messages to the window are dropped and sends answer 0.
using EditorMessageFn = gc_window_fn;
void SetEditorMessageFn(EditorMessageFn fn);

// How the link asks the application's main window for help on a context
// (the interface editor's help requests). Until one is installed, help
// requests are dropped.
using HelpFn = gc_help_fn;
void SetHelpFn(HelpFn fn);

}  // namespace tk::comp::ifx
