#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "host/ovrin/ovrin.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int rc = tk::ovrin::Run(args, std::cout, std::cerr, isatty(STDOUT_FILENO) != 0);
  std::cout.flush();
  if (!std::cout) return rc == 0 ? 1 : rc;
  return rc;
}
