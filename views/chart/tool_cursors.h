// The cursors of the insert and change tools: one shown where an armed
// tool applies and one where it does not, by tool kind.
#pragma once

#include "platform/ui/messages.h"

// Fills the two cursor tables once (later calls do nothing): the kinds with
// cursors of their own take them from the program's resources, the others
// (and a kind whose picture is missing) the system cross and no-entry
// cursors.
void LoadCommandCursors();

// The cursor of tool kind `toolKind` where the tool applies (`allowed`) or
// where it does not; loads the tables first when no view did yet. A kind
// outside the tables answers the system cursors.
HCURSOR CommandCursor(int toolKind, bool allowed);
