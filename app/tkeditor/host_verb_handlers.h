// The host verbs that the editor serves itself while no host runs beside
// it: "EDIT" opens (or activates) a block and goes to the place a
// cross-reference text names; "XREFDIA" lists the places that use an
// operand; the host's dialog object ("hostdialog.Dialog", served under
// the class id below while no host registered one) lists the names it is
// given. Registered at start-up, removed at shutdown.
#pragma once

class CTqEditorApp;

inline constexpr const char* kHostDialogClsid = "{421F2D34-A8CD-4597-BF76-4DB90A1BF180}";

void RegisterEditorHostVerbs(CTqEditorApp& app);
void UnregisterEditorHostVerbs();
