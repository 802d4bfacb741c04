// The command-line front: what the host does on a project, for people and
// scripts. Each sub-command is one entry of the command table in ovrin.cpp.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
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

// The messages in what a make appended to its message file: a line
// "flags location object second further number text" (six hexadecimal
// numbers and the message's text) per message, and a help line "id file"
// after a message whose flags have the help bit. Lines of another form are
// passed over; a message without a text reads "TKR <number>".
struct MadeMessage {
  unsigned long number = 0;
  std::string text;
};
std::vector<MadeMessage> MadeMessages(std::string_view appended);

}  // namespace tk::ovrin
