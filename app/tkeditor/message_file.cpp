/*
 * Turns the errors of a compile message list into text lines by pairing each message with the
 * trace entry of the same index. Position and number come from the message; wording, group and
 * help come from the entry when there is one. One local helper reads an entry's strings through
 * the getter it is handed, another pushes a finished line to the descriptor.
 */
#include "app/tkeditor/message_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/objbase/aut.h"
#include "online/compile_messages.h"

namespace {

std::string EntryText(HAUTENTRY entry, int (*get)(HAUTENTRY, char*, int)) {
  char buffer[2048] = {};
  // A negative result counts as no text: the caller then falls back to the message number, or
  // leaves out the help line.
  if (get(entry, buffer, static_cast<int>(sizeof buffer)) < 0) return {};
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // write may take only part of the text, so the next round goes on at the first byte not yet
    // taken.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int WriteMessageFile(const std::string& path, CCompileMessageList& list) {
  const int count = list.GetErrorCount() + list.GetWarningCount();
  // Leaving before open keeps O_CREAT from making an empty file.
  if (count == 0) return 0;
  // Appending only: an existing file keeps what it holds (and its mode); a
  // new one is the user's only.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  unsigned answer = 0;
  HAUTTRACE buffer = list.GetTraceBuffer();
  for (int i = 0; i < count; ++i) {
    const CCompileMessage* message = list.GetMessage(i);
    if (!message || message->errorFlag != 1) continue;
    int group = 0, helpId = 0;
    std::string text, helpFile;
    if (HAUTENTRY entry = buffer ? AUTGetTraceEntry(buffer, i) : nullptr) {
      group = AUTGetTraceErrGroup(entry);
      helpId = AUTGetTraceHelpID(entry);
      text = EntryText(entry, AUTGetTraceText);
      helpFile = EntryText(entry, AUTGetTraceHelpFile);
      AUTReleaseTraceEntry(entry);
    } else {
      // Without an entry the group stays 0 and no help line follows.
      text = message->text;
    }
    if (text.empty()) text = "TKR " + std::to_string(message->number);
    unsigned flags = group == 0 ? kMessageGroup0 : group == 1 ? kMessageGroup1 : kMessageGroupOther;
    answer |= flags;
    const bool help = helpId != 0 && !helpFile.empty();
    // Example: group 1 with help and a nonzero number puts 83000000 in the line.
    if (help) flags |= kMessageHasHelp;
    if (message->number != 0) flags |= kMessageHasNumber;
    char head[128];
    std::snprintf(head, sizeof head, "%x %x %x %x %x %x ", flags, static_cast<unsigned>(message->locationKind),
                  static_cast<unsigned>(message->element), static_cast<unsigned>(message->index),
                  static_cast<unsigned>(message->subIndex), static_cast<unsigned>(message->number));
    std::string line = head + text + "\r\n";
    if (help) {
      char id[32];
      std::snprintf(id, sizeof id, "%x ", static_cast<unsigned>(helpId));
      line += id + helpFile + "\r\n";
    }
    if (!WriteAll(fd, line)) break;
  }
  ::close(fd);
  return static_cast<int>(answer);
}
