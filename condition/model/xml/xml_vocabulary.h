// The condition XML vocabulary: every element name, attribute name and
// fixed value in a long and a short form, one table for every writer and
// reader of condition XML; and the escaping of text values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zem::xml {

// Entry numbers of the vocabulary.
enum Word : int {
  kSyntaxVersionValue = 0,  // "V1.0.0.0"
  kTagOpen = 1,             // "<" (not used by the format)
  kTagClose = 2,            // ">" (not used by the format)
  kDocument = 3,
  kNetwork = 4,
  kBoxContact = 5,
  kBox = 6,
  kAssign = 7,
  kOperand = 8,
  kContact = 9,
  kInParam = 10,
  kOutParam = 11,
  kInOutParam = 12,
  kInstance = 13,
  kLineIn = 14,
  kLineOut = 15,
  kMidline = 16,
  kAnd = 17,
  kOr = 18,
  kXor = 19,
  kNot = 20,
  kOpenBranch = 21,
  kOpenAssign = 22,
  kBranchPoint = 23,
  kBranchOutput = 24,
  kBranchInput = 25,
  kBranchValue = 26,
  kVirtualLineIn = 27,
  kName = 28,
  kComment = 29,
  kSName = 30,
  kSComment = 31,
  kType = 32,
  kIsReadOnly = 33,  // short form "IR", shared with kIsRequired
  kIsValid = 34,
  kIsRequired = 35,  // short form "IR", shared with kIsReadOnly
  kIsBoolConnectable = 36,
  kIsNumConnectable = 37,
  kIsEdgeDriven = 38,
  kIsNegated = 39,
  kIsFromPowerRail = 40,
  kUID = 41,
  kFbdName = 42,     // not used by the format
  kLdName = 43,      // not used by the format
  kPreConnect = 44,  // not used by the format
  kHostData = 45,
  kSyntaxVersion = 46,
  kIsDynamic = 47,
  kOnlineString = 48,
  kBPId = 49,
  kBPRef = 50,
  kYes = 51,
  kNo = 52,
  kNone = 53,
  kPos = 54,
  kNeg = 55,
  kOptional = 56,    // not used by the format
  kRequired = 57,    // not used by the format
  kNotAllowed = 58,  // not used by the format
  kIfNotBoolean = 59,
  kIfBoolean = 60,
  kBool = 61,    // short form empty
  kString = 62,  // short form empty
  kWordCount = 63,
};

// The text of an entry in the long or the short form.
std::string_view XmlWord(Word word, bool shortForm);
// The first entry whose text in that form is `text` (exact); nullopt when
// none. In the short form "IR" gives kIsReadOnly: the element that carries
// it tells which of the two is meant.
std::optional<Word> XmlWordOf(std::string_view text, bool shortForm);

// Escapes a text value: & < > ' " and the German umlauts and sharp s;
// tab, line feed and carriage return as character references; other control
// characters (not allowed in XML) are left out; everything else stays.
std::string XmlEscape(std::string_view text);

// Builds condition XML by concatenation, in one vocabulary form.
//   XmlWriter w(shortForm);
//   w.Start(kDocument); w.Attribute(kComment, text); w.EndStart();
//   ... w.End(kDocument);
class XmlWriter {
 public:
  explicit XmlWriter(bool shortForm) : short_(shortForm) {}

  bool ShortForm() const { return short_; }
  // "<" and the element name; attributes follow until EndStart.
  void Start(Word element);
  // One attribute with an escaped text value.
  void Attribute(Word name, std::string_view text);
  // One attribute whose value is a vocabulary entry (not escaped).
  void AttributeWord(Word name, Word value);
  // One attribute with a decimal number.
  void AttributeNumber(Word name, long long value);
  // ">" or, for an empty element, "/>".
  void EndStart(bool selfClose = false);
  void End(Word element);

  const std::string& Text() const { return text_; }
  std::string Take() { return std::move(text_); }

 private:
  bool short_;
  std::string text_;
};

}  // namespace zem::xml
