// The editor's help file: topics by file name and by help context, each
// with its title, its kind and a text. The help file of a compiled help
// file name ("Z9tkr\tkapphelA.chm") is the XML file of the same base name
// in small letters ("tkapphela.xml") in the resource folders.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/types.h"

struct CHelpTopic {
  std::string name;   // the topic's page ("Title.htm"); may be empty
  DWORD context = 0;  // its help context; 0 for none
  std::string kind;   // what it describes ("Befehl", "Dialog", ...)
  std::string title;
  std::string text;
};

class CHelpFile {
 public:
  // Reads the help file at `path`; false with the reason in `error` (the
  // topics read before stay).
  bool LoadFile(const std::string& path, std::string* error = nullptr);
  // Reads the help file that stands for `compiledHelpFile`.
  bool Load(const std::string& compiledHelpFile, std::string* error = nullptr);

  const std::string& Title() const { return m_title; }
  const std::string& Path() const { return m_path; }
  // Null when the file has no topic of that name (compared without case)
  // or context.
  const CHelpTopic* FindTopic(const std::string& name) const;
  const CHelpTopic* FindContext(DWORD context) const;
  std::size_t Count() const { return m_topics.size(); }

 private:
  std::string m_path;
  std::string m_title;
  std::vector<CHelpTopic> m_topics;
};

// The XML file name of a compiled help file's path: its last part in small
// letters with the extension ".xml"; empty for an empty name.
std::string HelpFileBaseName(const std::string& compiledHelpFile);
// The file found in the resource folders; nothing when none is readable.
std::optional<std::string> FindHelpFile(const std::string& compiledHelpFile);
// "<help file>::<topic>" split at the first "::"; false without one or with
// an empty part.
bool SplitHelpText(const std::string& helpText, std::string& file, std::string& topic);
