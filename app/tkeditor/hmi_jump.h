// The jump back to the operator screens in the editor: the application's
// coupling to the operator-screen system, and the main menu's items that
// the host's way into the status display adds.
#pragma once

class CFrameWnd;
class CNuvexHelper;

// Made on first use; the coupling library is looked up then.
CNuvexHelper& GetNuvexHelper();

// Sets the documents' hook that completes the main frame's menu.
void InstallHostMenu(CFrameWnd* frame);
void RemoveHostMenu();
// The menu items: 32957 at the end of the edit menu, 32958 (the host's
// tool) at the end of the help menu unless the application is
// write-protected, which takes it away.
void CompleteHostMenu(CFrameWnd& frame);
