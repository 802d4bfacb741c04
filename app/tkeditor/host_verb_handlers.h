// The host verbs that the editor serves itself while no host runs beside
// it: "EDIT" opens (or activates) a block and goes to the place a
// cross-reference text names; "XREFDIA" lists the places that use an
// operand; the host's operand dialog lists the names it is given.
// Registered at start-up, removed at shutdown.
#pragma once

class CTqEditorApp;

void RegisterEditorHostVerbs(CTqEditorApp& app);
void UnregisterEditorHostVerbs();
