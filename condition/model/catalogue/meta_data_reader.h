// Reader of the element-description text into the object-type catalogue.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "condition/model/catalogue/object_desc_entry.h"
#include "condition/model/xml/xml_reader.h"

namespace zem {

using ElemIdNameMap = std::map<std::string, LONG, std::less<>>;

// Fixed vocabularies of the description format (exact, case-sensitive).
namespace vocab {
// The lookups return an empty optional for an unknown word, because 0 is a real value in some
// tables. The caller chooses the fallback.
std::optional<LONG> ElemIdOfName(std::string_view name);
std::optional<LONG> CmdIdOfName(std::string_view name);
std::optional<LONG> SpecifierOfName(std::string_view name);
std::optional<LONG> KopOnlinePosOfName(std::string_view name);
std::optional<LONG> FupOnlinePosOfName(std::string_view name);
std::optional<LONG> AlgorithmOfName(std::string_view name);
std::optional<LONG> ScopeOfName(std::string_view name);
std::optional<LONG> LanguageOfName(std::string_view name);
std::optional<LONG> EdgeDrivenOfName(std::string_view name);
// Every (name, id) pair of the ElemId vocabulary.
const std::vector<std::pair<std::string_view, LONG>>& ElemIdPairs();
}  // namespace vocab

// The first numbers handed out to names the vocabulary does not contain. Dynamic boxes continue
// the same sequences after the reader is done.
inline constexpr LONG kFirstFreeElementId = 121;
inline constexpr LONG kFirstFreeCommandId = 256;

// Load the document first, then call CheckRoot once to fill the containers. A second CheckRoot
// would find its element ids taken and add no entries, but would still use up command ids for
// unknown names.
class CMetaDataReader final : public CObjectTypeReader {
 public:
  // Appends to `entries`, reads and extends `elemIdNames`.
  CMetaDataReader(std::vector<std::unique_ptr<ObjectDescEntry>>& entries, ElemIdNameMap& elemIdNames,
                  std::string url);

  bool CheckRoot() override;

  // The next unused numbers, which the catalogue takes over once CheckRoot has run.
  LONG NextElementId() const { return nextElementId_; }
  LONG NextCommandId() const { return nextCommandId_; }

 protected:
  bool Prepare() override;
  // Supplies the address given to the constructor.
  std::optional<std::string> GetURL() override { return url_; }

 private:
  void ReadObjectDescription(const tk::xml::Node& node);
  void ReadParamDescription(const tk::xml::Node& node, ObjectDescEntry& entry);
  LONG ElementIdOfName(const std::optional<std::string>& name);
  LONG CmdIdOfName(const std::optional<std::string>& name);
  bool HasElementId(LONG id) const;

  // Both containers belong to the caller and must live longer than the reader.
  std::vector<std::unique_ptr<ObjectDescEntry>>& entries_;
  ElemIdNameMap& elemIdNames_;
  std::string url_;
  // Advanced by the id lookups while descriptions are read, and set back by Prepare.
  LONG nextElementId_ = kFirstFreeElementId;
  LONG nextCommandId_ = kFirstFreeCommandId;
};

}  // namespace zem
