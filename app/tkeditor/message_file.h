// The make result file the host reads after an automation request: one line
// per error message of a compile message list, appended to the file.
#pragma once

#include <string>

class CCompileMessageList;

// Group flags of the lines (and of the answer).
constexpr unsigned kMessageGroup0 = 0x40000000u;
constexpr unsigned kMessageGroup1 = 0x80000000u;
constexpr unsigned kMessageGroupOther = 0x20000000u;
constexpr unsigned kMessageHasHelp = 0x2000000u;
constexpr unsigned kMessageHasNumber = 0x1000000u;

// Appends "%x %x %x %x %x %x %s\r\n" (flags, location kind, object number,
// second number, further number, message number, the trace entry's text)
// for each error of the list, and "%x %s\r\n" (help id, help file) after a
// line whose entry has help. The answer is the OR of the group flags of
// the written lines, 0 for an empty list (the file is not touched), -1 when
// the file cannot be opened.
int WriteMessageFile(const std::string& path, CCompileMessageList& list);
