// The link as the frame's instances see it: created through the frame's
// factory for every opened instance.
#pragma once

#include <cstdint>

namespace tk::comp::ifx {

// How the link reaches the editor window given in the open record (WM_USER
// with wparam and lparam; post: do not wait). Until the editor installs one,
// messages to the window are dropped and sends answer 0.
using EditorMessageFn = intptr_t (*)(void* window, uint32_t message, uintptr_t wparam, intptr_t lparam,
                                     bool post);
void SetEditorMessageFn(EditorMessageFn fn);

// How the link asks the application's main window for help on a context
// (the interface editor's help requests). Until one is installed, help
// requests are dropped.
using HelpFn = void (*)(uint32_t context);
void SetHelpFn(HelpFn fn);

}  // namespace tk::comp::ifx
