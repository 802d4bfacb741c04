// The instance data block's dialogs, the download dialog and the object
// browser of the editor, set as the documents' hooks.
#pragma once

class CWnd;

// Sets the hooks; the dialogs are modal over `parent`.
void InstallInstanceDBDialogs(CWnd* parent);
void RemoveInstanceDBDialogs();
