// Blocks from the project store into the controller simulator.
#pragma once

#include <string>
#include <vector>

#include "host/cpu/cpu.h"
#include "host/objbase/aut.h"

namespace tk::cpu {

// The formal parameters and area sizes of a declaration list (HBCDECL):
// the IN, OUT and IN_OUT items in the order of the list, placed at their
// bit addresses. False when the list cannot be read.
bool InterfaceFromDecl(void* declarations, BlockInterface& out);

// The bytes of a data block from its declaration list: its data length
// with the initial values of its elementary items (array entries start at 0).
bool DataFromDecl(void* declarations, std::vector<uint8_t>& out);

struct DownloadReport {
  std::vector<std::string> loaded;  // "FB 10", "DB 20", ...
  std::string problem;              // why nothing was loaded
};

// Loads one FB, FC or DB object of the project: its stored machine code and
// interface, or a data block's interface with its initial values. An FB or
// FC without code (its code section missing, empty or damaged) is refused,
// naming the code section. The controller must be in STOP; on a fault
// nothing changes in it.
bool DownloadBlock(Cpu& cpu, HAUTOBJ block, DownloadReport& report);
// Reads the block as DownloadBlock does and loads it nowhere: false, with
// the reason in `problem`, for a block a controller would refuse.
bool CheckBlock(HAUTOBJ block, std::string& problem);
// Every FB, FC and DB below container, all or nothing.
bool Download(Cpu& cpu, HAUTOBJ container, DownloadReport& report);

}  // namespace tk::cpu
