// The interface editor of a block window selects named declarations: what
// the symbol assignment of a chart or operand view hands it.
#pragma once

#include <string>
#include <vector>

class CTqMDIChildWnd;

// Brings up the window's interface bar at the interface editor's tab and
// selects the variables named; false (nothing changed) when the editor
// shows none of them.
bool SelectInterfaceNames(CTqMDIChildWnd& window, const std::vector<std::string>& names);
