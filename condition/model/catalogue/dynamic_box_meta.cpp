/*
 * Turns the XML description of a dynamic box into an ObjectDescEntry and back, and settles which
 * element type such a box gets when it is read. LoadXml has to succeed before ReadDescription or
 * ReadDescriptions; both pass box nodes to ReadBoxDescription and record a code in problems_, 0
 * for a box that was read. ReadBoxDescription needs no loaded document, which lets
 * ResolveXmlBoxType use it on a node and compare the result with the catalogue. The last function
 * is separate from these: it checks the structure of a KOP document.
 */
#include "condition/model/catalogue/dynamic_box_meta.h"

#include <cstdio>

#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/xml/xml_vocabulary.h"

namespace zem {

namespace {

using tk::xml::Node;
using xml::Word;

// These three masks each pair a KOP bit with a FUP bit, because one description serves both
// languages. ReadParam sets the whole mask or none of it.
constexpr LONG kInstanceOnline = zemMetaKopOnlineRight | zemMetaFupOnlineUpLeft;    // 0x20100
constexpr LONG kInParamOnline = zemMetaKopOnlineUpRight | zemMetaFupOnlineUpRight;  // 0x40400
constexpr LONG kOutParamOnline = zemMetaKopOnlineUpLeft | zemMetaFupOnlineUpLeft;   // 0x20200
constexpr LONG kAnyOnline = zemMetaKopOnlineRight | zemMetaKopOnlineUpLeft | zemMetaKopOnlineUpRight |
                            zemMetaFupOnlineRight | zemMetaFupOnlineUpLeft | zemMetaFupOnlineUpRight;
constexpr std::string_view kBool = "bool";

std::string LongWord(Word w) { return std::string(xml::XmlWord(w, false)); }

// First child element named `name`, or a null node.
Node FirstChildNamed(const Node& node, std::string_view name) {
  for (Node c = node.FirstChild(); c; c = c.NextSibling())
    if (c.IsElement() && c.Name() == name) return c;
  return Node();
}

// Missing or empty: required; otherwise only "yes" (in both forms).
bool IsRequired(const std::optional<std::string>& v) { return !v || v->empty() || *v == "yes"; }

}  // namespace

CDynamicBoxMetaHelper::CDynamicBoxMetaHelper(bool shortForm) : short_(shortForm) { problems_.reserve(20); }

bool CDynamicBoxMetaHelper::LoadXml(std::string_view text) {
  loaded_ = Doc().LoadXml(text);
  tk::xml::ParseError error;
  if (!CheckParseError(&error)) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "0x%.8X: %ld/%ld %s", static_cast<unsigned>(error.code),
                  static_cast<long>(error.line), static_cast<long>(error.linePos), error.reason.c_str());
    loaded_ = false;
    throw CXMLReadingException{buffer, std::nullopt, zemXMLSyntax};
  }
  return loaded_;
}

// Reads the first box and ignores further ones. A document without a root or box gives true with
// an untouched entry and empty problems_, so true alone doesn't mean that a box was read. On
// false, entry may be partly filled.
bool CDynamicBoxMetaHelper::ReadDescription(ObjectDescEntry& entry) {
  if (!loaded_) return false;
  problems_.clear();
  const Node root = Doc().DocumentElement();
  if (!root) return true;
  try {
    if (root.Name() != LongWord(xml::kDocument))
      throw CXMLReadingException{root.Name(), std::nullopt, zemXMLUnknownObject};
    // The document and box names are matched in their long form even when short_ is set; the short
    // words apply from the box's attributes downwards.
    const std::optional<tk::xml::NodeList> boxes = root.SelectNodes("./" + LongWord(xml::kBox));
    if (!boxes || boxes->Empty()) return true;
    ReadBoxDescription(boxes->Item(0), entry);
    problems_.push_back(0);
    return true;
  } catch (const CXMLReadingException& e) {
    problems_.push_back(e.detail);
    return false;
  }
}

// One bad box doesn't stop the others. It leaves a null entry and its code, so the entries
// appended here and problems_ stay in step: three boxes with a bad second one give entry, null,
// entry and 0, code, 0. The result is true even then.
bool CDynamicBoxMetaHelper::ReadDescriptions(std::vector<std::unique_ptr<ObjectDescEntry>>& entries) {
  if (!loaded_) return false;
  problems_.clear();
  const Node root = Doc().DocumentElement();
  if (!root) return true;
  if (root.Name() != LongWord(xml::kDocument)) {
    problems_.push_back(zemXMLUnknownObject);
    return false;
  }
  const std::optional<tk::xml::NodeList> boxes = root.SelectNodes("./" + LongWord(xml::kBox));
  if (!boxes) return true;
  for (const Node& box : *boxes) {
    if (!box) continue;
    auto entry = std::make_unique<ObjectDescEntry>();
    try {
      ReadBoxDescription(box, *entry);
      entries.push_back(std::move(entry));
      problems_.push_back(0);
    } catch (const CXMLReadingException& e) {
      entries.push_back(nullptr);
      problems_.push_back(e.detail);
    }
  }
  return true;
}

void CDynamicBoxMetaHelper::ReadBoxDescription(const Node& box, ObjectDescEntry& entry) const {
  const auto w = [this](Word word) { return std::string(xml::XmlWord(word, short_)); };
  const std::optional<std::string> isDynamic = box.GetAttribute(w(xml::kIsDynamic));
  if (!isDynamic || *isDynamic != w(xml::kYes))
    throw CXMLReadingException{box.Xml(), LongWord(xml::kIsDynamic), zemXMLUnknownObject};

  entry.Reset();
  entry.name = box.GetAttribute(w(xml::kName)).value_or(std::string());
  // The first parameter is made up from the box name and has no element in the XML, which is why
  // WriteBoxDescription skips it.
  ParamDescEntry ident;
  ident.name = entry.name;
  ident.datatype = "string";
  ident.specifier = zemMetaIdentifier;
  ident.attributes = zemMetaVisible | zemMetaIsRequired;
  entry.params.push_back(std::move(ident));
  entry.paramCount = 1;
  entry.language = 3;
  entry.powerflow = zemPfSelf;
  entry.scope = 1;
  entry.family = "dynamicBox";
  entry.dynamic = true;

  const Node lineIn = FirstChildNamed(box, w(xml::kLineIn));
  if (!lineIn) throw CXMLReadingException{box.Xml(), LongWord(xml::kLineIn), zemXMLParam};
  const Node lineOut = FirstChildNamed(box, w(xml::kLineOut));
  if (!lineOut) throw CXMLReadingException{box.Xml(), LongWord(xml::kLineOut), zemXMLParam};
  ReadParam(lineIn, zemMetaLineIn, entry);
  ReadParam(lineOut, zemMetaLineOut, entry);
  if (const Node instance = FirstChildNamed(box, w(xml::kInstance)))
    ReadParam(instance, zemMetaInstance, entry);
  const std::pair<Word, ZemMetaParamSpecifier> lists[] = {{xml::kInParam, zemMetaInParam},
                                                          {xml::kOutParam, zemMetaOutParam},
                                                          {xml::kInOutParam, zemMetaInOutParam}};
  // Three passes group the parameters by kind; within a kind the XML order holds. Inputs a and b
  // with an output q between them are stored as a, b, q. SameBoxDescription compares by position
  // and so relies on this.
  for (const auto& [word, specifier] : lists) {
    for (Node c = box.FirstChild(); c; c = c.NextSibling())
      if (c.IsElement() && c.Name() == w(word)) ReadParam(c, specifier, entry);
  }
}

void CDynamicBoxMetaHelper::ReadParam(const Node& node, ZemMetaParamSpecifier specifier,
                                      ObjectDescEntry& entry) const {
  const auto w = [this](Word word) { return std::string(xml::XmlWord(word, short_)); };
  const auto attr = [&](Word word) { return node.GetAttribute(w(word)); };
  entry.params.emplace_back();
  entry.paramCount = static_cast<LONG>(entry.params.size());
  ParamDescEntry& p = entry.params.back();
  p.specifier = specifier;
  p.attributes = zemMetaVisible;

  // Reads p.datatype, so the cases set the type before calling it. Yes gives the bits whatever the
  // type; a missing, empty or "if not boolean" value gives them unless the type is bool; other
  // values give 0. An "int" input with no attribute gets 0x40400, a "bool" one gets 0.
  const auto online = [&](LONG bits) {
    const std::optional<std::string> v = attr(xml::kOnlineString);
    if (v && *v == w(xml::kYes)) return bits;
    if (!v || v->empty() || *v == w(xml::kIfNotBoolean)) return p.datatype == kBool ? 0 : bits;
    return LONG{0};
  };
  const auto required = [&] { return IsRequired(attr(xml::kIsRequired)) ? zemMetaIsRequired : 0; };

  switch (specifier) {
    case zemMetaLineIn:
      p.name = attr(xml::kName).value_or(std::string());
      p.datatype = std::string(kBool);
      p.attributes |= zemMetaIsBoolConnectable | required();
      break;
    case zemMetaLineOut:
      p.name = attr(xml::kName).value_or(std::string());
      p.datatype = std::string(kBool);
      // Set without reading the attribute, and WriteBoxDescription accordingly writes none for
      // this kind.
      p.attributes |= zemMetaIsRequired;
      break;
    case zemMetaInstance:
      p.datatype = attr(xml::kType).value_or(std::string());
      p.attributes |= required() | online(kInstanceOnline);
      break;
    case zemMetaInParam: {
      p.datatype = attr(xml::kType).value_or(std::string());
      p.attributes |= required() | online(kInParamOnline);
      // Boolean inputs are connectable by default, with a missing or empty attribute too, while
      // numeric connection needs an explicit yes. An input with an empty type gets neither bit.
      if (*p.datatype == kBool) {
        const std::optional<std::string> v = attr(xml::kIsBoolConnectable);
        if (!v || v->empty() || *v == w(xml::kYes) || *v == w(xml::kIfBoolean))
          p.attributes |= zemMetaIsBoolConnectable;
      } else if (!p.datatype->empty()) {
        // The condition XML writes the short "y" in its short form, so a
        // short-form reader takes that as well.
        const std::optional<std::string> v = attr(xml::kIsNumConnectable);
        if (v == "yes" || (short_ && v == w(xml::kYes))) p.attributes |= zemMetaIsNumConnectable;
      }
      const std::optional<std::string> edge = attr(xml::kIsEdgeDriven);
      if (edge == w(xml::kPos))
        p.attributes |= zemMetaIsPosEdgeDriven;
      else if (edge == w(xml::kNeg))
        p.attributes |= zemMetaIsNegEdgeDriven;
      p.name = attr(xml::kName).value_or(std::string());
      break;
    }
    case zemMetaOutParam:
      p.datatype = attr(xml::kType).value_or(std::string());
      p.attributes |= required() | online(kOutParamOnline);
      p.name = attr(xml::kName).value_or(std::string());
      break;
    case zemMetaInOutParam:
      p.datatype = attr(xml::kType).value_or(std::string());
      p.attributes |= required() | online(kInParamOnline);
      p.name = attr(xml::kName).value_or(std::string());
      break;
    default:
      break;
  }
}

// Appends one box element to out and keeps what out held. Flags come out as an explicit yes or no,
// so a default that the reader took from a missing attribute is spelled out here.
void CDynamicBoxMetaHelper::WriteBoxDescription(const ObjectDescEntry& entry, std::string& out) {
  xml::XmlWriter w(false);
  const auto yesNo = [&w](Word name, bool yes) { w.AttributeWord(name, yes ? xml::kYes : xml::kNo); };
  w.Start(xml::kBox);
  w.Attribute(xml::kName, entry.name.value_or(std::string()));
  w.AttributeWord(xml::kIsDynamic, xml::kYes);
  w.EndStart();
  for (const ParamDescEntry& p : entry.params) {
    const LONG a = p.attributes;
    const std::string name = p.name.value_or(std::string());
    const std::string type = p.datatype.value_or(std::string());
    const bool required = (a & zemMetaIsRequired) != 0;
    const bool online = (a & kAnyOnline) != 0;
    switch (p.specifier) {
      case zemMetaLineIn:
        w.Start(xml::kLineIn);
        w.Attribute(xml::kName, name);
        yesNo(xml::kIsRequired, required);
        break;
      case zemMetaLineOut:
        w.Start(xml::kLineOut);
        w.Attribute(xml::kName, name);
        break;
      case zemMetaInstance:
        w.Start(xml::kInstance);
        w.Attribute(xml::kType, type);
        yesNo(xml::kIsRequired, required);
        yesNo(xml::kOnlineString, online);
        break;
      case zemMetaInParam:
        w.Start(xml::kInParam);
        w.Attribute(xml::kName, name);
        w.Attribute(xml::kType, type);
        yesNo(xml::kIsRequired, required);
        yesNo(xml::kOnlineString, online);
        yesNo(xml::kIsBoolConnectable, (a & zemMetaIsBoolConnectable) != 0);
        yesNo(xml::kIsNumConnectable, (a & zemMetaIsNumConnectable) != 0);
        w.AttributeWord(xml::kIsEdgeDriven, (a & zemMetaIsPosEdgeDriven)   ? xml::kPos
                                            : (a & zemMetaIsNegEdgeDriven) ? xml::kNeg
                                                                           : xml::kNone);
        break;
      case zemMetaOutParam:
      case zemMetaInOutParam:
        w.Start(p.specifier == zemMetaOutParam ? xml::kOutParam : xml::kInOutParam);
        w.Attribute(xml::kName, name);
        w.Attribute(xml::kType, type);
        yesNo(xml::kIsRequired, required);
        yesNo(xml::kOnlineString, online);
        break;
      default:
        continue;  // the identifier is rebuilt from the box name
    }
    w.EndStart(true);
  }
  w.End(xml::kBox);
  out += w.Take();
}

// Position counts: the same parameters in another order make a different box. Fields outside the
// name and the parameters, such as language or family, are not compared.
bool SameBoxDescription(const ObjectDescEntry& a, const ObjectDescEntry& b) {
  if (a.name != b.name || a.params.size() != b.params.size()) return false;
  for (size_t i = 0; i < a.params.size(); ++i) {
    const ParamDescEntry& p = a.params[i];
    const ParamDescEntry& q = b.params[i];
    if (p.specifier != q.specifier || p.name != q.name || p.intName != q.intName ||
        p.datatype != q.datatype || p.attributes != q.attributes)
      return false;
  }
  return true;
}

// Returns the type to use and fills own when the box brings a description. A catalogue type whose
// entry matches the box is kept; 0 means that the box's own description applies, since no matching
// entry was found under that type. Errors in the box's XML leave as exceptions from
// ReadBoxDescription.
LONG ResolveXmlBoxType(const Node& box, bool shortForm, LONG type, std::optional<ObjectDescEntry>* own) {
  own->reset();
  auto& catalog = CObjectTypeCatalog::Get();
  const bool marked = box.GetAttribute(xml::XmlWord(xml::kIsDynamic, shortForm)) ==
                      std::string(xml::XmlWord(xml::kYes, shortForm));
  // Without the mark, a dynamic id falls back to zemFunctionElement and other types pass
  // unchanged. own stays empty in both cases.
  if (!marked || (type != zemFunctionElement && !catalog.IsDynamicId(type)))
    return catalog.IsDynamicId(type) ? zemFunctionElement : type;
  ObjectDescEntry read;
  CDynamicBoxMetaHelper(shortForm).ReadBoxDescription(box, read);
  read.baseElemId = zemFunctionElement;
  const ObjectDescEntry* known = type != zemFunctionElement ? catalog.FindById(type) : nullptr;
  if (known && SameBoxDescription(*known, read)) {
    *own = *known;
    return type;
  }
  *own = std::move(read);
  return 0;
}

// Refuses a box, midline or negation inside an OR branch of an AND when something stands before
// that branch. AND(OR(box), x) passes; AND(x, OR(box)) fails, because the OR has a previous
// sibling under the AND.
bool KopCheckIncrementalDocument(const Node& node) {
  const std::string box = LongWord(xml::kBox);
  const std::string andName = LongWord(xml::kAnd);
  const std::string prefix = ".//" + andName + "//" + LongWord(xml::kOr) + "//";
  const std::string path =
      prefix + box + " | " + prefix + LongWord(xml::kMidline) + " | " + prefix + LongWord(xml::kNot);
  const std::optional<tk::xml::NodeList> selected = node.SelectNodes(path);
  if (!selected) return true;
  const std::string nameAttr = LongWord(xml::kName);
  for (const Node& n : *selected) {
    const bool undecidedBox = n.Name() == box && n.GetAttribute(nameAttr) == "??";
    // The climb goes on to the top of the document, past node itself, so AND elements above it
    // count too.
    for (Node child = n, parent = n.Parent(); parent; child = parent, parent = parent.Parent()) {
      if (parent.Name() == andName && child.PreviousSibling() && !undecidedBox) return false;
    }
  }
  return true;
}

}  // namespace zem
