#include "condition/model/xml/xml_vocabulary.h"

#include <array>

namespace zem::xml {

namespace {

struct Pair {
  std::string_view longForm;
  std::string_view shortForm;
};

constexpr std::array<Pair, kWordCount> kWords = {{
    {"V1.0.0.0", "V1.0.0.0"},
    {"<", "<"},
    {">", ">"},
    {"DOCUMENT", "DC"},
    {"Z9ZEMNETWORK", "Z9"},
    {"BOXCONTACT", "BC"},
    {"BOX", "BX"},
    {"ASSIGN", "A"},
    {"OPERAND", "O"},
    {"CONTACT", "C"},
    {"INPARAM", "IP"},
    {"OUTPARAM", "OP"},
    {"INOUTPARAM", "NP"},
    {"INSTANCE", "I"},
    {"LINEIN", "LI"},
    {"LINEOUT", "LO"},
    {"MIDLINE", "M"},
    {"AND", "AN"},
    {"OR", "OR"},
    {"XOR", "X"},
    {"NOT", "NO"},
    {"OPENBRANCH", "OB"},
    {"OPENASSIGN", "OA"},
    {"BRANCHPOINT", "BP"},
    {"BRANCHOUTPUT", "BO"},
    {"BRANCHINPUT", "BI"},
    {"BRANCHVALUE", "BV"},
    {"VIRTUALLINEIN", "VL"},
    {"Name", "N"},
    {"Comment", "Co"},
    {"SName", "SN"},
    {"SComment", "SC"},
    {"Type", "Ty"},
    {"IsReadOnly", "IR"},
    {"IsValid", "IV"},
    {"IsRequired", "IR"},
    {"IsBoolConnectable", "IC"},
    {"IsNumConnectable", "NC"},
    {"IsEdgeDriven", "IE"},
    {"IsNegated", "IN"},
    {"IsFromPowerRail", "IF"},
    {"UID", "U"},
    {"FBD_Name", "FN"},
    {"LD_Name", "LN"},
    {"PreConnect", "PC"},
    {"HostData", "HD"},
    {"SyntaxVersion", "SV"},
    {"IsDynamic", "ID"},
    {"OnlineString", "OS"},
    {"BPId", "BD"},
    {"BPRef", "BR"},
    {"yes", "y"},
    {"no", "no"},
    {"none", "ne"},
    {"pos", "ps"},
    {"neg", "ng"},
    {"optional", "ol"},
    {"required", "rq"},
    {"notallowed", "nw"},
    {"ifNotBoolean", "NB"},
    {"ifBoolean", "IB"},
    {"bool", ""},
    {"string", ""},
}};

}  // namespace

std::string_view XmlWord(Word word, bool shortForm) {
  if (word < 0 || word >= kWordCount) return {};
  const Pair& p = kWords[static_cast<std::size_t>(word)];
  return shortForm ? p.shortForm : p.longForm;
}

std::optional<Word> XmlWordOf(std::string_view text, bool shortForm) {
  for (int i = 0; i < kWordCount; ++i) {
    const Pair& p = kWords[static_cast<std::size_t>(i)];
    if ((shortForm ? p.shortForm : p.longForm) == text) return static_cast<Word>(i);
  }
  return std::nullopt;
}

std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '\'':
        out += "&apos;";
        continue;
      case '"':
        out += "&quot;";
        continue;
      // Tab, line feed and carriage return survive in an attribute value
      // only as character references; the other control characters cannot
      // appear in XML at all and are left out.
      case '\t':
        out += "&#x9;";
        continue;
      case '\n':
        out += "&#xA;";
        continue;
      case '\r':
        out += "&#xD;";
        continue;
      default:
        if (static_cast<unsigned char>(c) < 0x20) continue;
        break;
    }
    // The umlauts and sharp s are two bytes in UTF-8: C3 84/A4/96/B6/9C/BC/9F.
    if (static_cast<unsigned char>(c) == 0xC3 && i + 1 < text.size()) {
      const char* ref = nullptr;
      switch (static_cast<unsigned char>(text[i + 1])) {
        case 0x84:
          ref = "&#xC4;";
          break;
        case 0xA4:
          ref = "&#xE4;";
          break;
        case 0x96:
          ref = "&#xD6;";
          break;
        case 0xB6:
          ref = "&#xF6;";
          break;
        case 0x9C:
          ref = "&#xDC;";
          break;
        case 0xBC:
          ref = "&#xFC;";
          break;
        case 0x9F:
          ref = "&#xDF;";
          break;
        default:
          break;
      }
      if (ref) {
        out += ref;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

void XmlWriter::Start(Word element) {
  text_ += '<';
  text_ += XmlWord(element, short_);
}

void XmlWriter::Attribute(Word name, std::string_view text) {
  text_ += ' ';
  text_ += XmlWord(name, short_);
  text_ += "=\"";
  text_ += XmlEscape(text);
  text_ += '"';
}

void XmlWriter::AttributeWord(Word name, Word value) {
  text_ += ' ';
  text_ += XmlWord(name, short_);
  text_ += "=\"";
  text_ += XmlWord(value, short_);
  text_ += '"';
}

void XmlWriter::AttributeNumber(Word name, long long value) {
  text_ += ' ';
  text_ += XmlWord(name, short_);
  text_ += "=\"";
  text_ += std::to_string(value);
  text_ += '"';
}

void XmlWriter::EndStart(bool selfClose) { text_ += selfClose ? "/>" : ">"; }

void XmlWriter::End(Word element) {
  text_ += "</";
  text_ += XmlWord(element, short_);
  text_ += '>';
}

}  // namespace zem::xml
