// The interface text of the rebuilt block: the declaration list that the
// recompile read, with the generated part of the static area replaced by
// the marker item PERM_CONDITION_AT_BEGIN, serialised by the block library
// (BuildInterfaceText in recompile_phases.h). Also the report of the
// user-defined types that cannot be resolved and the component names of
// their structures.
#pragma once

#include <string>
#include <vector>

#include "online/recompile.h"

// The name of the marker item.
constexpr const char* kRecoPermMarker = "PERM_CONDITION_AT_BEGIN";

// The item index of the first generated static (where the marker goes), or
// 0 when it cannot be found (message 1034).
uint32_t RecoMarkerPosition(CRecompileRun& run);
// Inserts the marker at `position` and removes the static items behind it.
// False when the library refuses the marker (nothing is removed then).
bool RecoReplaceGeneratedStatics(HBCDECL list, uint32_t position);
// Serialises the list; BC_OK or the library's failure. The buffer grows by
// 65535 bytes as long as the library finds it too small, up to 655350 bytes.
BCRESULT RecoSerialiseInterface(CRecompileRun& run, std::string* text);

// Reports every unresolved user-defined type of the interface (error 7636,
// one interface change each) and collects the component names of their
// structures into run.interfaceResult; nothing for a read-only block.
void CheckInterfaceUdts(CRecompileRun& run, const std::string& text);
// "#n.component" for each component of the structure declared for each
// name, in order, put before the names collected earlier.
void CollectUdtComponents(std::vector<std::string>& components, const std::string& text,
                          const std::vector<std::string>& names);
void CollectStructComponents(std::string text, std::vector<std::string>& out, const std::string& name);
// Cuts the text behind the structure nested at its start; true when it cut.
bool SkipNestedStruct(std::string& text);
