// The command-line front: what the host does on a project, for people and
// scripts. Each sub-command is one entry of the command table in ovrin.cpp.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tk::ovrin {

// Exit codes.
constexpr int kOk = 0;
constexpr int kFailed = 1;  // the command could not be done
constexpr int kUsage = 2;   // bad command line

// Runs one command line (args without the program name); output goes to
// `out`, messages to `err`. `terminal`: `out` is a terminal, so that texts
// that would reach it byte for byte (an exported source) are escaped.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal = false);

}  // namespace tk::ovrin
