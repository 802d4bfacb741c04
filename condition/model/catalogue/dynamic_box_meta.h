// Dynamic box descriptions: function boxes that clients describe at run
// time in XML instead of the element-description resource. The reader turns
// each BOX element of such a text into a catalogue entry and keeps one
// problem code per description; the writer gives an entry back as a BOX
// element. Also the placement test of the incremental syntax check on a LAD
// condition document.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "condition/model/catalogue/object_desc_entry.h"
#include "condition/model/xml/xml_reader.h"

namespace zem {

class CDynamicBoxMetaHelper final : public CXMLReader {
 public:
  // `shortForm` selects the vocabulary column the reader looks names and
  // values up in; the writer always uses the long form.
  explicit CDynamicBoxMetaHelper(bool shortForm);

  // Loads `text` into a new document. False when the text cannot be loaded
  // without a parser message; throws CXMLReadingException (zemXMLSyntax)
  // with the parser message for a text that does not parse.
  bool LoadXml(std::string_view text);

  // The first BOX of the loaded document into `entry`. A document without
  // BOX answers true and leaves `entry` and the problem list untouched.
  bool ReadDescription(ObjectDescEntry& entry);
  // Every BOX, appended to `entries` in document order; a description that
  // fails leaves a null entry at its place and its code in the problem list.
  bool ReadDescriptions(std::vector<std::unique_ptr<ObjectDescEntry>>& entries);
  // Fills `entry` from one BOX node; throws CXMLReadingException for a
  // wrong description.
  void ReadBoxDescription(const tk::xml::Node& box, ObjectDescEntry& entry) const;

  // Appends the BOX element of `entry` (long form) to `out`.
  static void WriteBoxDescription(const ObjectDescEntry& entry, std::string& out);

  // One ZemXmlProblemDetail code per description of the last read (0 for
  // a description read without problem).
  const std::vector<LONG>& Problems() const { return problems_; }

 private:
  void ReadParam(const tk::xml::Node& node, ZemMetaParamSpecifier specifier, ObjectDescEntry& entry) const;

  bool short_;
  bool loaded_ = false;
  std::vector<LONG> problems_;
};

// Whether two dynamic descriptions describe the same box: the same name and
// the same parameters (kind, names, data type, attribute bits) in the same
// order; ids are not compared.
bool SameBoxDescription(const ObjectDescEntry& a, const ObjectDescEntry& b);

// The type of a BOX element of condition XML whose name the catalogue gives
// as `type` (19 for a name it does not know). A box marked dynamic carries
// its description: it keeps the catalogue's type when the catalogue
// describes it the same way (`own` a copy of the catalogue's description),
// otherwise it becomes a box of unknown type (0) that lives on the
// description of the text (`own`). Without the mark a dynamic type is not
// trusted: the generic box (19). Throws CXMLReadingException for a wrong
// description.
LONG ResolveXmlBoxType(const tk::xml::Node& box, bool shortForm, LONG type,
                       std::optional<ObjectDescEntry>* own);

// The incremental-check test of a LAD condition document: false when a
// negation, a function box or a midline stands in a parallel branch behind
// other elements in series (a box whose kind is not chosen yet, named "??",
// excepted).
bool KopCheckIncrementalDocument(const tk::xml::Node& node);

}  // namespace zem
