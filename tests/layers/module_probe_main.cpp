// A module probe: loads each module named on the command line with every
// symbol bound (see tests/layers/CMakeLists.txt).
#include <cstdio>

#include "tests/layers/module_probe.h"

int main(int argc, char** argv) {
  int failed = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string error = tk::layers::LoadModuleNow(argv[i]);
    if (error.empty()) continue;
    std::fprintf(stderr, "%s\n", error.c_str());
    failed = 1;
  }
  return failed;
}
