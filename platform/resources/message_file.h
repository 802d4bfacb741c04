// Message files: the texts of the host error service's message numbers, one
// file per language ("tkmsg<letter>.xml"), found in the folders of the
// language resource files.
//
// File format (UTF-8 XML, read through tk_xml; see README.md):
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <messages language="b">
//     <module name="TKR">
//       <message number="425" group="1">%1 The operand must be Boolean.</message>
//     </module>
//   </messages>
//
// - `language` must be the letter of the file.
// - `module` elements name their module (1 to 51 characters, no control
//   characters) and hold `message` elements.
// - `number` is a decimal number from 1 to 2147483647, once per module; the
//   text is taken exactly as written and must not be empty or blank. "%1"
//   and "%2" in it stand for the insertion texts of the message.
// - `group` (optional) is the message's error group, a decimal number from 0
//   to 99: 0 warnings and notes, 1 errors. Without it the severity the
//   message is logged with decides.
// - `buttons` (optional) makes the message a question and names the answers
//   it offers: "yesno", "yesnocancel" or "okcancel". Without it the message
//   is a note with an OK button.
// - Anything else than these elements, comments and white space inside
//   `messages` and `module` is an error.
//
// A file that breaks these rules is refused as a whole; loading then goes on
// with the next candidate.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/resources/language_resources.h"

namespace tk::resources {

inline constexpr std::string_view kMessageFilePattern = "tkmsg{}.xml";  // {} = language letter
inline constexpr std::size_t kMessageModuleMax = 51;

// Module and message number.
using MessageKey = std::pair<std::string, int32_t>;
// The answers a question offers (the message box's button sets).
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
struct MessageEntry {
  std::string text;
  int group = -1;  // -1: none given
  MessageButtons buttons = MessageButtons::kOk;
  bool operator==(const MessageEntry&) const = default;
};
using MessageTable = std::map<MessageKey, MessageEntry>;

// Reads the text of a message file; `where` names it in the error. With
// `language` the file must carry that letter. nullopt with `error` set when
// the text breaks the format.
std::optional<MessageTable> ParseMessageFile(std::string_view xmlText, std::optional<char> language,
                                             const std::string& where, std::string* error = nullptr);
// Reads one message file from disk.
std::optional<MessageTable> ReadMessageFile(const std::string& path, char language,
                                            std::string* error = nullptr);

struct MessageFiles {
  MessageTable texts;
  char language = '\0';               // letter of the file that answered for the language; '\0' none
  std::vector<std::string> paths;     // the files read
  std::vector<std::string> problems;  // unknown letter, unreadable or malformed files
};

// Loads the message file of `language` and the one of the default language,
// each from the first folder (`directories`, else
// DefaultResourceDirectories()) that holds a readable one. The language's
// texts win; what it lacks comes from the default language's file.
MessageFiles LoadMessageFiles(char language, const std::vector<std::string>& directories = {},
                              char defaultLanguage = kDefaultLanguage);

}  // namespace tk::resources
