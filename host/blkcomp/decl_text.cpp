/*
 * Renders a declaration list as source text with CRLF line ends, one section block after another.
 * The walk steps from one top-level item to the next by extent, while item and type writing call
 * each other to descend into array elements and structure members. All of them append to one
 * output string, which is moved out at the end, so a writer is good for one run.
 */
#include "host/blkcomp/decl.h"

namespace tk::blkcomp {

namespace {

const char* SectionKeyword(uint8_t section) {
  switch (section) {
    case BC_SECTION_IN: return "VAR_INPUT";
    case BC_SECTION_OUT: return "VAR_OUTPUT";
    case BC_SECTION_IN_OUT: return "VAR_IN_OUT";
    case BC_SECTION_TEMP: return "VAR_TEMP";
    default: return "VAR";
  }
}

class Writer {
 public:
  explicit Writer(const Decl& d) : d_(d) {}

  std::string Run() {
    uint8_t section = 0;
    for (size_t i = 0; i < d_.items.size(); i = d_.Extent(i) + 1) {
      const DeclItem& it = d_.items[i];
      if (it.kind == BC_ITEM_END) continue;
      // A block opens on each change of section, not once per section: items in the order IN, OUT,
      // IN give two VAR_INPUT blocks.
      if (it.section != section) {
        if (section) out_ += "END_VAR\r\n";
        section = it.section;
        out_ += SectionKeyword(section);
        out_ += "\r\n";
      }
      Item(i, 1);
    }
    if (section) out_ += "END_VAR\r\n";
    return std::move(out_);
  }

 private:
  void Indent(int depth) { out_.append(static_cast<size_t>(depth) * 2, ' '); }

  void Comment(const std::string& c) {
    if (c.empty()) return;
    out_ += "\t// ";
    out_ += c;
  }

  // Writes a type; returns true when it ended in a structure body (the
  // caller then writes "END_STRUCT").
  void Type(size_t i, int depth, const std::string& ownerComment, bool* wroteStruct) {
    const DeclItem& it = d_.items[i];
    if (it.type == BC_TYPE_ARRAY) {
      out_ += "ARRAY [";
      for (size_t k = 0; k < it.dims.size(); ++k) {
        if (k) out_ += ", ";
        out_ += std::to_string(it.dims[k].lower) + " .. " + std::to_string(it.dims[k].upper);
      }
      out_ += " ] OF ";
      // The element type is the unnamed item right after the array, so an array of structures
      // nests through this call and reports wroteStruct back to the item that owns the array.
      // Without such an item the text falls back to BYTE.
      if (i + 1 < d_.items.size() && d_.items[i + 1].name.empty() && d_.items[i + 1].kind != BC_ITEM_END)
        Type(i + 1, depth, ownerComment, wroteStruct);
      else
        out_ += "BYTE";
      return;
    }
    if (it.type == BC_TYPE_STRUCT) {
      out_ += "STRUCT";
      // The comment runs to the end of its line, so it has to stand between STRUCT and the line
      // break. Item leaves it out after END_STRUCT for that reason.
      Comment(ownerComment);
      out_ += "\r\n";
      size_t end = d_.Extent(i);
      for (size_t j = i + 1; j < end; j = d_.Extent(j) + 1) Item(j, depth + 1);
      Indent(depth);
      out_ += "END_STRUCT";
      *wroteStruct = true;
      return;
    }
    out_ += TypeName(it.type, it.typeNumber);
  }

  void Item(size_t i, int depth) {
    const DeclItem& it = d_.items[i];
    Indent(depth);
    out_ += it.name;
    if (!it.sysAttrs.empty()) {
      out_ += " {";
      for (size_t k = 0; k < it.sysAttrs.size(); ++k) {
        out_ += k ? "; " : " ";
        out_ += it.sysAttrs[k].first + " := '" + it.sysAttrs[k].second + "'";
      }
      out_ += " }";
    }
    out_ += " : ";
    bool wroteStruct = false;
    Type(i, depth, it.comment, &wroteStruct);
    if (it.type == BC_TYPE_ARRAY && !it.arrayInit.empty()) {
      out_ += " := ";
      for (size_t k = 0; k < it.arrayInit.size(); ++k) {
        if (k) out_ += ", ";
        const InitEntry& e = it.arrayInit[k];
        // A repeat of 3 with text 0 is written as 3(0), a repeat of 1 as plain 0.
        if (e.repeat != 1) out_ += std::to_string(e.repeat) + "(" + e.text + ")";
        else out_ += e.text;
      }
    } else if (!it.initText.empty()) {
      out_ += " := " + it.initText;
    }
    out_ += wroteStruct ? " ;" : ";";
    if (!wroteStruct) Comment(it.comment);
    out_ += "\r\n";
  }

  const Decl& d_;
  std::string out_;
};

}  // namespace

std::string DeclToText(const Decl& decl) { return Writer(decl).Run(); }

}  // namespace tk::blkcomp
