// The host's error reporting shown to the user: every message and question
// of the error object comes as a modal message box of the window layer, in
// the editor's language, with the buttons it asks for. A request of the
// host (quiet), the background check and a program without a main window
// log instead.
#pragma once

void InstallErrorBox();
void RemoveErrorBox();
