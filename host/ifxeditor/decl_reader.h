// Reads and writes the interface editor's declaration text: sections
// (VAR_INPUT, VAR_OUTPUT, VAR_IN_OUT, VAR, VAR_TEMP .. END_VAR) of
// declarations "name : type [:= initial][;] [//comment]", structures
// "name : STRUCT [//comment]" .. "END_STRUCT[;]".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tk::ifx {

struct DeclEntry {
  std::string name;
  std::string type;
  std::string initial;  // empty: none
  std::string comment;
  bool structured = false;
  std::vector<DeclEntry> members;
};

struct DeclSection {
  long kind = 0;  // 1311, 1321, 1331, 1341, 1352
  std::vector<DeclEntry> items;
};

// Deepest structure nesting the reader accepts.
constexpr int kMaxDeclDepth = 32;

struct DeclReadError {
  int line = 0;  // from 1
  std::string message;
};

// The text of sections, as the interface editor writes it (lines end with
// CR LF; line breaks inside a text become spaces).
std::string WriteDeclarations(const std::vector<DeclSection>& sections);

// The sections in the order of the text (a section named twice is
// continued). false: *error says where and why; *sections is then empty.
bool ReadDeclarations(std::string_view text, std::vector<DeclSection>* sections, DeclReadError* error);

}  // namespace tk::ifx
