// Loads values from arbitrary bytes: each value is preceded by a selector byte
// that names its type. Loading must end in CArchiveException, never a crash.
#include <cstdint>
#include <string>

#include "platform/base/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CMemFile file(data, size);
  CArchive ar(&file, CArchive::load);
  try {
    for (;;) {
      BYTE selector = 0;
      ar >> selector;
      switch (selector % 8) {
        case 0: { BYTE v; ar >> v; break; }
        case 1: { WORD v; ar >> v; break; }
        case 2: { DWORD v; ar >> v; break; }
        case 3: { LONG v; ar >> v; break; }
        case 4: { short v; ar >> v; break; }
        case 5: { float v; ar >> v; break; }
        case 6: { double v; ar >> v; break; }
        default: { std::string v; ar >> v; break; }
      }
    }
  } catch (const CArchiveException&) {
  }
  return 0;
}
