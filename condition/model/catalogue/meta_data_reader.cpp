/*
 * Builds the object-type catalogue's entries from the element-description XML. CheckRoot walks the
 * children of the document element, turns OBJECTDESCRIPTION elements into entries with their
 * parameters, and appends them directly to the caller's list. Attribute words are translated
 * through constant tables, with a default where a word is absent or unknown. Element-id names
 * outside the tables get numbers from a counter and are remembered in the caller's name map, so
 * equal names share an id. The counters are meant to be read after CheckRoot, because the
 * catalogue goes on numbering dynamic boxes from there.
 */
#include "condition/model/catalogue/meta_data_reader.h"

#include <algorithm>
#include <utility>

namespace zem {

namespace vocab {
namespace {

using Pair = std::pair<std::string_view, LONG>;

// Linear search with an exact comparison. The empty result keeps an unknown word apart from a word
// whose value is 0, such as "internal" in the scope table.
std::optional<LONG> Find(std::initializer_list<Pair> table, std::string_view name) {
  for (const auto& [n, v] : table) {
    if (n == name) return v;
  }
  return std::nullopt;
}

}  // namespace

const std::vector<std::pair<std::string_view, LONG>>& ElemIdPairs() {
  // The vector is allocated once and never freed, so the returned reference stays valid even while
  // static objects are being destroyed at exit.
  static const std::vector<std::pair<std::string_view, LONG>>& pairs =
      *new std::vector<std::pair<std::string_view, LONG>>{
          {"zemOperandElement", zemOperandElement},
          {"zemKOPContactElement", zemKOPContactElement},
          {"zemKOPNegContactElement", zemKOPNegContactElement},
          {"zemKOPCompareElement", zemKOPCompareElement},
          {"zemKOPStartElement", zemKOPStartElement},
          {"zemKOPOpenElement", zemKOPOpenElement},
          {"zemKOPCloseElement", zemKOPCloseElement},
          {"zemKOPNegationElement", zemKOPNegationElement},
          {"zemKOPOpenBranchElement", zemKOPOpenBranchElement},
          {"zemKOPEdgeElementPos", zemKOPEdgeElementPos},
          {"zemFUPOrElement", zemFUPOrElement},
          {"zemFUPAndElement", zemFUPAndElement},
          {"zemFUPEdgeElementPos", zemFUPEdgeElementPos},
          {"zemFUPCompareElement", zemFUPCompareElement},
          {"zemFUPConnectElement", zemFUPConnectElement},
          {"zemFUPNegConnectElement", zemFUPNegConnectElement},
          {"zemTargetElement", zemTargetElement},
          {"zemTargetElementEMPTY", zemTargetElementEMPTY},
          {"zemFunctionElement", zemFunctionElement},
          {"zemMidlineElement", zemMidlineElement},
          {"zemKOPConnectElement", zemKOPConnectElement},
      };
  return pairs;
}

// Searches the same table that CheckRoot copies into the name map, so both give the same id for a
// base name.
std::optional<LONG> ElemIdOfName(std::string_view name) {
  for (const auto& [n, v] : ElemIdPairs()) {
    if (n == name) return v;
  }
  return std::nullopt;
}

std::optional<LONG> CmdIdOfName(std::string_view name) {
  return Find({{"zemBASE_OF_COMMAND_IDS", zemBASE_OF_COMMAND_IDS},
               {"zemID_INSERT_KOP_ITEM", zemID_INSERT_KOP_ITEM},
               {"zemID_INSERT_KOP_CONTACT", zemID_INSERT_KOP_CONTACT},
               {"zemID_INSERT_KOP_CONTACT_NEG", zemID_INSERT_KOP_CONTACT_NEG},
               {"zemID_INSERT_KOP_COMPARE", zemID_INSERT_KOP_COMPARE},
               {"zemID_INSERT_KOP_OPEN", zemID_INSERT_KOP_OPEN},
               {"zemID_INSERT_KOP_CLOSE", zemID_INSERT_KOP_CLOSE},
               {"zemID_INSERT_KOP_EDGE_POS", zemID_INSERT_KOP_EDGE_POS},
               {"zemID_INSERT_KOP_NEGATION", zemID_INSERT_KOP_NEGATION},
               {"zemID_INSERT_FUP_ITEM", zemID_INSERT_FUP_ITEM},
               {"zemID_INSERT_FUP_ANDBOX", zemID_INSERT_FUP_ANDBOX},
               {"zemID_INSERT_FUP_ORBOX", zemID_INSERT_FUP_ORBOX},
               {"zemID_INSERT_FUP_BINENTRY", zemID_INSERT_FUP_BINENTRY},
               {"zemID_INSERT_FUP_NBINENTRY", zemID_INSERT_FUP_NBINENTRY},
               {"zemID_INSERT_FUP_COMPARE", zemID_INSERT_FUP_COMPARE},
               {"zemID_INSERT_FUP_EDGE_POS", zemID_INSERT_FUP_EDGE_POS},
               {"zemID_INSERT_TARGET", zemID_INSERT_TARGET},
               {"zemID_INSERT_FUNCTION", zemID_INSERT_FUNCTION},
               {"zemID_INSERT_MIDLINE", zemID_INSERT_MIDLINE}},
              name);
}

std::optional<LONG> SpecifierOfName(std::string_view name) {
  return Find({{"instance", zemMetaInstance},
               {"inParam", zemMetaInParam},
               {"outParam", zemMetaOutParam},
               {"inOutParam", zemMetaInOutParam},
               {"lineIn", zemMetaLineIn},
               {"lineOut", zemMetaLineOut},
               {"identifier", zemMetaIdentifier}},
              name);
}

std::optional<LONG> KopOnlinePosOfName(std::string_view name) {
  return Find({{"Right", zemMetaKopOnlineRight},
               {"UpLeft", zemMetaKopOnlineUpLeft},
               {"UpRight", zemMetaKopOnlineUpRight}},
              name);
}

std::optional<LONG> FupOnlinePosOfName(std::string_view name) {
  return Find({{"Right", zemMetaFupOnlineRight},
               {"UpLeft", zemMetaFupOnlineUpLeft},
               {"UpRight", zemMetaFupOnlineUpRight}},
              name);
}

std::optional<LONG> AlgorithmOfName(std::string_view name) {
  return Find({{"Undef", zemPfUndef},
               {"InAndSelf", zemPfInAndSelf},
               {"InAndNotSelf", zemPfInAndNotSelf},
               {"Self", zemPfSelf},
               {"NotSelf", zemPfNotSelf},
               {"In", zemPfIn},
               {"NotIn", zemPfNotIn},
               {"NotInSelfActive", zemPfNotInSelfActive},
               {"SpecialCoded", zemPfSpecialCoded}},
              name);
}

std::optional<LONG> ScopeOfName(std::string_view name) {
  return Find({{"internal", 0}, {"public", 1}}, name);
}

std::optional<LONG> LanguageOfName(std::string_view name) {
  // The values are bits. "KopFup" sets both, so such an entry passes a mask test for either
  // language.
  return Find({{"Kop", zemKOP}, {"Fup", zemFUP}, {"KopFup", zemKOP | zemFUP}}, name);
}

std::optional<LONG> EdgeDrivenOfName(std::string_view name) {
  return Find({{"pos", zemMetaIsPosEdgeDriven}, {"neg", zemMetaIsNegEdgeDriven}}, name);
}

}  // namespace vocab

namespace {

// An absent value and an unknown word both end in `fallback`: a Scope of "foo" reads as 1, just
// like a missing Scope.
LONG OrDefault(std::optional<LONG> (*lookup)(std::string_view), const std::optional<std::string>& value,
               LONG fallback) {
  if (!value) return fallback;
  return lookup(*value).value_or(fallback);
}

// Turns the out-parameter call into a return value, so that an attribute can go straight into
// OrDefault or value_or.
std::optional<std::string> Attr(const tk::xml::Node& node, std::string_view name) {
  std::optional<std::string> value;
  CXMLReader::GetAttribute(node, name, &value);
  return value;
}

}  // namespace

// The list and the name map are held by reference and changed in place, so both must outlive the
// reader.
CMetaDataReader::CMetaDataReader(std::vector<std::unique_ptr<ObjectDescEntry>>& entries,
                                 ElemIdNameMap& elemIdNames, std::string url)
    : entries_(entries), elemIdNames_(elemIdNames), url_(std::move(url)) {}

// Puts both counters back to their start values, so that numbering does not depend on a document
// read before.
bool CMetaDataReader::Prepare() {
  nextElementId_ = kFirstFreeElementId;
  nextCommandId_ = kFirstFreeCommandId;
  return true;  // the vocabularies are constant tables
}

bool CMetaDataReader::CheckRoot() {
  tk::xml::Node root = Doc().DocumentElement();
  bool result = false;
  // Only a missing document element gives false. A root with another name answers true but adds no
  // entry.
  if (root) {
    result = true;
    if (root.Name() == "Z9ZEMOBJECTDESC") {
      for (tk::xml::Node child = root.FirstChild(); child; child = child.NextSibling()) {
        ReadObjectDescription(child);
      }
    }
  }
  // The map knows the base names as well as every name that got an id.
  for (const auto& [name, id] : vocab::ElemIdPairs()) elemIdNames_[std::string(name)] = id;
  return result;
}

// Scans the whole target list, including entries that were there before this reader started. The
// list must hold no null pointers, since each element is dereferenced.
bool CMetaDataReader::HasElementId(LONG id) const {
  return std::any_of(entries_.begin(), entries_.end(), [id](const auto& e) { return e->elemId == id; });
}

// The fixed vocabulary comes first, then names that already got a number, and only then a new
// number. The first unknown name gets 121 and a second, different one 122; when the first name
// comes up again it is found in the map and yields 121. An absent name is treated as the empty
// text and is remembered in the same way.
LONG CMetaDataReader::ElementIdOfName(const std::optional<std::string>& name) {
  const std::string text = name.value_or(std::string());
  if (auto id = vocab::ElemIdOfName(text)) return *id;
  if (auto it = elemIdNames_.find(text); it != elemIdNames_.end()) return it->second;
  const LONG id = nextElementId_++;
  elemIdNames_[text] = id;
  return id;
}

// An absent name and an unknown one both take the next number. Two descriptions with the same
// unknown CmdId therefore get different ids, for example 256 and 257, unlike element ids.
LONG CMetaDataReader::CmdIdOfName(const std::optional<std::string>& name) {
  if (name) {
    if (auto id = vocab::CmdIdOfName(*name)) return *id;
  }
  return nextCommandId_++;  // names outside the vocabulary are not remembered
}

void CMetaDataReader::ReadObjectDescription(const tk::xml::Node& node) {
  // Other elements, and descriptions without children, are passed over without using up an id.
  if (node.Name() != "OBJECTDESCRIPTION" || !node.HasChildNodes()) return;
  auto entry = std::make_unique<ObjectDescEntry>();
  // A description without a usable Scope counts as public, so the -1 of a fresh entry does not
  // survive reading.
  entry->scope = OrDefault(vocab::ScopeOfName, Attr(node, "Scope"), 1);
  entry->language = OrDefault(vocab::LanguageOfName, Attr(node, "Language"), zemKOP | zemFUP);
  // The children may come in any order. When NAME or another single-valued element is repeated,
  // the last one wins, while PARAMDESCRIPTION elements add up in document order, which is the
  // order parameter indexes refer to.
  for (tk::xml::Node child = node.FirstChild(); child; child = child.NextSibling()) {
    std::string name;
    std::string text;
    if (!GetNodeNameAndText(child, &name, &text)) continue;
    if (name == "PARAMDESCRIPTION") {
      ReadParamDescription(child, *entry);
    } else if (name == "NAME") {
      entry->name = text;
    } else if (name == "INTERNATIONAL") {
      entry->intName = text;
    } else if (name == "ELEMENTID") {
      // This may allocate a new id and record the name even if the entry is dropped as a duplicate
      // further down.
      entry->elemId = ElementIdOfName(Attr(child, "ElemId"));
      const auto base = Attr(child, "BaseId");
      // A base must be one of the fixed names. Names numbered by this reader are not looked up
      // here, so they give 0, as does a missing BaseId.
      entry->baseElemId = static_cast<ElementConstants>(base ? vocab::ElemIdOfName(*base).value_or(0) : 0);
    } else if (name == "CMDID") {
      entry->cmdId = CmdIdOfName(Attr(child, "CmdId"));
    } else if (name == "POWERFLOW") {
      entry->powerflow = OrDefault(vocab::AlgorithmOfName, Attr(child, "Algorithm"), zemPfUndef);
    } else if (name == "FAMILY") {
      entry->family = Attr(child, "Name").value_or(std::string());
    }
  }
  // The first description of an id wins.
  if (HasElementId(entry->elemId)) return;
  // Reached only for an id not yet in the list. A description without ELEMENTID keeps id 0, so at
  // most one of that kind gets in.
  entries_.push_back(std::move(entry));
}

void CMetaDataReader::ReadParamDescription(const tk::xml::Node& node, ObjectDescEntry& entry) {
  // The parameter is built in place. The reference stays valid because nothing else is appended to
  // the list before this method returns.
  ParamDescEntry& p = entry.params.emplace_back();
  // The count is a field of its own and must be kept in step with the list by hand, because copies
  // made by MetaCopy carry the count without the parameters.
  ++entry.paramCount;
  p.datatype = Attr(node, "Type").value_or(std::string());
  // Specifier and data type have to be set before the attribute bits, which are partly derived
  // from them.
  p.specifier = static_cast<ZemMetaParamSpecifier>(
      OrDefault(vocab::SpecifierOfName, Attr(node, "Specifier"), zemMetaInParam));
  // The bits are collected by addition. Each flag must be added at most once, since a second
  // addition would carry into another bit.
  LONG a = 0;
  if (ParseYesNo(Attr(node, "Visible"), true, false)) a += zemMetaVisible;
  if (ParseYesNo(Attr(node, "ReadOnly"), false, false)) a += zemMetaReadOnly;
  if (ParseYesNo(Attr(node, "IsRequired"), true, false)) a += zemMetaIsRequired;
  // A missing or unknown position adds nothing, so no position bit is set for that language.
  a += OrDefault(vocab::KopOnlinePosOfName, Attr(node, "OnlineStringPosKop"), 0);
  a += OrDefault(vocab::FupOnlinePosOfName, Attr(node, "OnlineStringPosFup"), 0);
  if (ParseYesNo(Attr(node, "IsNumConnectable"), false, false)) a += zemMetaIsNumConnectable;
  // This bit has no attribute of its own. A lineIn parameter gets it whatever its type, an inParam
  // only with the exact type "bool". A parameter of Type "bool" without a Specifier gets it too,
  // because it was read as inParam above; an outParam of type "bool" does not.
  if (p.specifier == zemMetaLineIn || (p.specifier == zemMetaInParam && p.datatype == "bool")) {
    a += zemMetaIsBoolConnectable;
  }
  a += OrDefault(vocab::EdgeDrivenOfName, Attr(node, "IsEdgeDriven"), 0);
  p.attributes = a;
  tk::xml::Node child;
  if (SelectFirstNode(node, "NAME", &child)) p.name = child.DirectText();
  if (SelectFirstNode(node, "INTERNATIONAL", &child)) p.intName = child.DirectText();
}

}  // namespace zem
