// The help viewer the editor serves itself, in place of the desktop's help
// system: a COM object of the viewer's class id that shows a topic of the
// editor's help file in a window of its own.
#pragma once

#include "app/tkeditor/help_viewer.h"

// Registers the viewer's class object in this process (the editor's help
// object is made from it on first use); false when that failed.
bool RegisterHelpViewerClass();
// Takes the registration back; the viewer made before stays until it is
// released.
void RevokeHelpViewerClass();
// The help window goes with the main window (the program ends with it).
void CloseHelpWindow();
