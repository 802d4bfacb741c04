// The first phases of a recompile: the interface declaration of the
// compiled block, its trailer, counts and topology tables, and the compile
// options kept in GC_FLAGS. Every function answers 0 or a nonzero
// diagnostic code (kRecoReleaseTooHigh passes through).
#pragma once

#include <string>

#include "online/recompile.h"

// Decides whether the symbolic data (interface text, network texts) may be
// used; clears words 6 and 7 of the block information when not. 0 or
// kRecoTimeStamp.
DWORD ChooseInterfaceSource(CRecompileRun& run);
// Reads the interface into run.ctx.declarations: 0, kRecoShortInterface,
// kRecoOutOfMemory or another nonzero code.
DWORD ReadInterface(CRecompileRun& run);
DWORD ReadTrailerAndTables(CRecompileRun& run);
DWORD ReadByteTableByName(HBCDECL list, const char* name, RecoByteTable& out);
DWORD ReadByteTableByNumber(HBCDECL list, uint32_t element, RecoByteTable& out);
DWORD ReadCompilerSettings(CRecompileRun& run);
DWORD ReadCompilerSettingsByNumber(CRecompileRun& run);
void ReadMessageClasses(CRecompileRun& run);
// Transitions without a log entry; 0 on any failure.
WORD CountUnloggedTransitions(HBCDECL list, uint32_t lastElement);
// The number of a user-defined type that cannot be found, or -1.
LONG FindMissingUdt(CRecompileRun& run);
