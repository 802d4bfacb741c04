/*
 * Loads help topics from an XML file into memory and looks them up by name or by context number. A
 * request may carry the name of a compiled help file; it is reduced to a lower-case ".xml" name,
 * searched for in the resource directories, and the file found is parsed. Lookups read the topics
 * of the last successful load. Splitting a "file::topic" text is a separate step that touches no
 * loaded state.
 */
#include "app/tkeditor/help_file.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "platform/resources/language_resources.h"
#include "platform/xml/document.h"
#include "platform/xml/node.h"

namespace {

// "0x..." hexadecimal, else decimal; nothing for a text that is no number.
std::optional<DWORD> ReadContext(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  // The whole text must be a number, so "12x" is refused. The range check matters where unsigned
  // long is wider than DWORD and the cast would drop high bits.
  if (end == text.c_str() || *end != '\0' || value > 0xFFFFFFFFUL) return std::nullopt;
  return static_cast<DWORD>(value);
}

}  // namespace

bool CHelpFile::LoadFile(const std::string& path, std::string* error) {
  auto fail = [error](std::string reason) {
    if (error) *error = std::move(reason);
    return false;
  };
  tk::xml::Document document;
  if (!document.Load(path)) return fail(path + ": " + document.GetParseError().reason);
  const tk::xml::Node root = document.DocumentElement();
  if (!root || root.Name() != "help") return fail(path + ": not a help file");
  // Topics gather in a local list, and the members change only after the last one has passed. A
  // failed load therefore keeps the earlier path, title and topics.
  std::vector<CHelpTopic> topics;
  for (tk::xml::Node node = root.FirstChild(); node; node = node.NextSibling()) {
    if (!node.IsElement() || node.Name() != "topic") continue;
    CHelpTopic topic;
    topic.name = node.GetAttribute("name").value_or("");
    if (auto context = node.GetAttribute("context")) {
      const std::optional<DWORD> value = ReadContext(*context);
      if (!value) return fail(path + ": bad help context \"" + *context + "\"");
      topic.context = *value;
    }
    // Context 0 counts as none, so such a topic could not be found by either lookup.
    if (topic.name.empty() && topic.context == 0) return fail(path + ": a topic without name or context");
    topic.kind = node.GetAttribute("kind").value_or("");
    topic.title = node.GetAttribute("title").value_or("");
    topic.text = node.Text();
    topics.push_back(std::move(topic));
  }
  m_path = path;
  m_title = root.GetAttribute("title").value_or("");
  m_topics = std::move(topics);
  return true;
}

bool CHelpFile::Load(const std::string& compiledHelpFile, std::string* error) {
  const std::optional<std::string> path = FindHelpFile(compiledHelpFile);
  if (!path) {
    if (error) *error = "no help file " + HelpFileBaseName(compiledHelpFile);
    return false;
  }
  return LoadFile(*path, error);
}

// Ignores case; with duplicate names the first in file order wins.
const CHelpTopic* CHelpFile::FindTopic(const std::string& name) const {
  for (const CHelpTopic& topic : m_topics)
    if (!topic.name.empty() && strcasecmp(topic.name.c_str(), name.c_str()) == 0) return &topic;
  return nullptr;
}

const CHelpTopic* CHelpFile::FindContext(DWORD context) const {
  if (context == 0) return nullptr;
  for (const CHelpTopic& topic : m_topics)
    if (topic.context == context) return &topic;
  return nullptr;
}

std::string HelpFileBaseName(const std::string& compiledHelpFile) {
  const std::size_t slash = compiledHelpFile.find_last_of("\\/");
  std::string name = slash == std::string::npos ? compiledHelpFile : compiledHelpFile.substr(slash + 1);
  if (name.empty()) return name;
  const std::size_t dot = name.rfind('.');
  // A leading dot is no extension: "C:\Help\Editor.chm" gives "editor.xml", but ".chm" gives
  // ".chm.xml".
  if (dot != std::string::npos && dot != 0) name.erase(dot);
  // The desktop's help files are found whatever the case of their names.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name + ".xml";
}

std::optional<std::string> FindHelpFile(const std::string& compiledHelpFile) {
  const std::string name = HelpFileBaseName(compiledHelpFile);
  // Only a plain file name is looked up: no part of the request names a folder.
  if (name.empty() || name == ".xml" || name.find("..") != std::string::npos) return std::nullopt;
  // Directory order decides: the first folder with a file that opens wins.
  for (const std::string& folder : tk::resources::DefaultResourceDirectories()) {
    const std::string path = folder + "/" + name;
    if (std::ifstream(path).good()) return path;
  }
  return std::nullopt;
}

bool SplitHelpText(const std::string& helpText, std::string& file, std::string& topic) {
  const std::size_t at = helpText.find("::");
  // Both sides must be non-empty. "a.chm::" has the separator at 5 and size 7, so 5 + 2 >= 7
  // refuses it, leaving both outputs untouched.
  if (at == std::string::npos || at == 0 || at + 2 >= helpText.size()) return false;
  file = helpText.substr(0, at);
  topic = helpText.substr(at + 2);
  return true;
}
