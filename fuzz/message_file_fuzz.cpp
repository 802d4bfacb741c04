// Message files as the error service reads them: the bytes are the file, the
// first byte picks the letter it must carry. A file that breaks the format
// must be refused with a message; a file that is taken holds only numbered,
// non-blank texts of named modules, and every text it holds, logged with and
// without insertion texts, gives a message that is never empty.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/objbase/objbase.h"
#include "platform/resources/message_file.h"

namespace {

using tkfuzz::Require;

// The text of the message just logged into the active trace buffer.
std::string Logged(const std::string& module, int number, const char* t1, const char* t2) {
  AUTLogError2(module.c_str(), number, -1, 2, t1, t2);
  return tk::objbase::TraceText(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tkfuzz::Input in(data, size);
  const char language = "abcdejxB"[in.Byte() % 8];
  std::string error;
  const auto table = tk::resources::ParseMessageFile(in.Rest(), language, "fuzz", &error);
  if (!table) {
    Require(!error.empty(), "a refused file says why");
    return 0;
  }
  static HAUTTRACE trace = [] {
    HAUTTRACE t = AUTCreateTraceBuffer(1, 0);
    AUTSetActiveTraceBuffer(t);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) AUTSetErrMode(i, j, AUT_ERRMODE_QUIET);
    return t;
  }();
  (void)trace;
  tk::objbase::ClearMessageTexts();
  std::size_t logged = 0;
  for (const auto& [key, entry] : *table) {
    Require(!key.first.empty() && key.first.size() <= tk::resources::kMessageModuleMax, "a module is named");
    Require(key.second >= 1, "a message number is positive");
    Require(entry.text.find_first_not_of(" \t\r\n") != std::string::npos, "a text is not blank");
    Require(entry.group >= -1 && entry.group <= 99, "a group is 0 to 99 or none");
    if (++logged > 64) continue;  // enough of one file
    tk::objbase::MessageText text;
    text.text = entry.text;
    text.group = entry.group;
    tk::objbase::AddMessageText(key.first, key.second, text);
    for (const char* t1 : {static_cast<const char*>(nullptr), "(S1) ", " "})
      Require(!Logged(key.first, key.second, t1, "x").empty(), "a message is never empty");
    Require(!Logged(key.first, key.second, nullptr, nullptr).empty(), "a message is never empty");
  }
  return 0;
}
