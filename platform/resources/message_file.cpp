/*
 * Turns XML message files into one table of texts keyed by module name and number.
 * ParseMessageFile checks the document element and its language, then hands each module element to
 * ReadModule, which adds to a table shared by the whole document; the first error ends the parse
 * and the partly filled table is dropped. ReadMessageFile puts the disk read in front of that and
 * names the path in errors. LoadMessageFiles runs it over the folders for up to two languages and
 * merges the results, so the order of the two decides whose text stays.
 */
#include "platform/resources/message_file.h"

#include <cstdint>
#include <filesystem>

#include "platform/base/file_io.h"
#include "platform/resources/resource_xml.h"
#include "platform/xml/document.h"

namespace tk::resources {

using detail::IsBlank;
using detail::Where;

namespace {

// Comments, processing instructions and blank text between the elements.
bool IsFiller(const xml::Node& node) {
  return node.Type() == xml::NodeType::Comment || node.Type() == xml::NodeType::ProcessingInstruction ||
         (node.Type() == xml::NodeType::Text && IsBlank(node.Value()));
}

// Accepts digits only; a sign, a blank or an empty string gives nullopt. At most ten digits pass,
// so the sum cannot overflow int64_t before it is held against INT32_MAX: "2147483647" is taken,
// "2147483648" is not. Leading zeros are dropped, so "007" and "7" name the same message.
std::optional<int32_t> ParseMessageNumber(std::string_view s) {
  if (s.empty() || s.size() > 10) return std::nullopt;
  int64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

// The limit counts bytes, not characters. The cast to unsigned char keeps the bytes of UTF-8
// sequences (0x80 and up) from comparing as negative and being taken for control characters.
bool IsModuleName(std::string_view s) {
  if (s.empty() || s.size() > kMessageModuleMax) return false;
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

// Adds to `out` as it goes and does not undo that on failure, so the caller must discard the table
// when this returns false.
bool ReadModule(const xml::Node& module, const std::string& where, MessageTable& out, std::string& error) {
  const std::optional<std::string> name = module.GetAttribute("name");
  if (!name || !IsModuleName(*name)) {
    error = Where(where, module) + ": the module name is missing, too long or holds control characters";
    return false;
  }
  for (const xml::Node& item : module.ChildNodes()) {
    if (IsFiller(item)) continue;
    if (!item.IsElement() || item.Name() != "message") {
      error = Where(where, item) + ": not a <message>";
      return false;
    }
    const std::optional<std::string> numberText = item.GetAttribute("number");
    const std::optional<int32_t> number = numberText ? ParseMessageNumber(*numberText) : std::nullopt;
    if (!number) {
      error = Where(where, item) + ": number is not a number from 1 to 2147483647";
      return false;
    }
    MessageEntry entry;
    entry.text = item.Text();
    if (IsBlank(entry.text)) {
      error = Where(where, item) + ": the text is empty";
      return false;
    }
    if (const std::optional<std::string> group = item.GetAttribute("group")) {
      // The digits and the length are checked before std::stoi, which throws on text without a
      // number and on values too large for int.
      const bool digits = !group->empty() && group->size() <= 2 &&
                          group->find_first_not_of("0123456789") == std::string::npos;
      if (!digits) {
        error = Where(where, item) + ": group is not a number from 0 to 99";
        return false;
      }
      entry.group = std::stoi(*group);
    }
    if (const std::optional<std::string> buttons = item.GetAttribute("buttons")) {
      if (*buttons == "yesno")
        entry.buttons = MessageButtons::kYesNo;
      else if (*buttons == "yesnocancel")
        entry.buttons = MessageButtons::kYesNoCancel;
      else if (*buttons == "okcancel")
        entry.buttons = MessageButtons::kOkCancel;
      else {
        error = Where(where, item) + ": buttons is none of yesno, yesnocancel and okcancel";
        return false;
      }
    }
    // The table spans the whole file, so two module elements of the same name share one set of
    // numbers and a repeat across them is caught here as well.
    if (!out.emplace(MessageKey{*name, *number}, std::move(entry)).second) {
      error = Where(where, item) + ": number used twice in module " + *name;
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<MessageTable> ParseMessageFile(std::string_view xmlText, std::optional<char> language,
                                             const std::string& where, std::string* error) {
  auto fail = [&](std::string message) -> std::optional<MessageTable> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  xml::Document doc;
  doc.SetPreserveWhitespace(true);  // texts keep their blanks
  if (!doc.LoadBytes(xmlText)) return fail(detail::LoadFailure(where, doc.GetParseError()));
  const xml::Node root = doc.DocumentElement();
  if (root.Name() != "messages") return fail(where + ": the document element is not <messages>");
  const std::optional<std::string> lang = root.GetAttribute("language");
  if (!lang) return fail(where + ": <messages> has no language attribute");
  // Without an expected letter any language value passes, though the attribute itself must be
  // present.
  if (language && *lang != std::string(1, *language))
    return fail(where + ": language \"" + *lang + "\" instead of \"" + std::string(1, *language) + "\"");
  MessageTable table;
  for (const xml::Node& module : root.ChildNodes()) {
    if (IsFiller(module)) continue;
    if (!module.IsElement() || module.Name() != "module")
      return fail(Where(where, module) + ": not a <module>");
    std::string message;
    if (!ReadModule(module, where, table, message)) return fail(std::move(message));
  }
  return table;
}

std::optional<MessageTable> ReadMessageFile(const std::string& path, char language, std::string* error) {
  std::string why;
  const std::optional<std::string> bytes = ReadWholeFile(path, &why);
  if (!bytes) {
    if (error) *error = path + ": " + why;
    return std::nullopt;
  }
  return ParseMessageFile(*bytes, language, path, error);
}

MessageFiles LoadMessageFiles(char language, const std::vector<std::string>& directories,
                              char defaultLanguage) {
  MessageFiles out;
  // Folded before the comparison with the default, so 'A' with default 'a' loads one file, not the
  // same one twice.
  if (language >= 'A' && language <= 'Z') language = static_cast<char>(language - 'A' + 'a');
  std::vector<char> letters;
  if (IsLanguageLetter(defaultLanguage) && defaultLanguage != language) letters.push_back(defaultLanguage);
  if (IsLanguageLetter(language))
    letters.push_back(language);
  else
    out.problems.push_back(std::string("unknown language letter '") + language + "'");
  const std::vector<std::string> dirs = directories.empty() ? DefaultResourceDirectories() : directories;
  // The default language first, so that the language's own texts replace it.
  for (char letter : letters) {
    const std::string name = ResourceFileName(letter, kMessageFilePattern);
    for (const std::string& dir : dirs) {
      const std::string path = (std::filesystem::path(dir) / name).string();
      std::error_code ec;
      // With the error_code a failed check counts as "not there" instead of throwing. A folder
      // without the file is passed over and leaves no entry in `problems`.
      if (!std::filesystem::exists(path, ec)) continue;
      std::string error;
      std::optional<MessageTable> table = ReadMessageFile(path, letter, &error);
      if (!table) {
        out.problems.push_back(std::move(error));
        continue;
      }
      // Entries are replaced whole, not merged: if both files hold a number and only the default
      // language's gives a group, the result has no group.
      for (auto& [key, entry] : *table) out.texts.insert_or_assign(key, std::move(entry));
      out.paths.push_back(path);
      if (letter == language) out.language = letter;
      break;
    }
  }
  return out;
}

}  // namespace tk::resources
