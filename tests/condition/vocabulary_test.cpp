// The condition XML vocabulary and escaping, the string options and the
// dispatch table of Condition3.
#include <gtest/gtest.h>

#include <set>

#include "condition/model/include/condition3_members.h"
#include "condition/model/text/string_options.h"
#include "condition/model/xml/xml_vocabulary.h"
#include "platform/xml/document.h"

namespace zem {
namespace {

TEST(XmlVocabulary, LongAndShortFormsOfEveryEntry) {
  struct Case {
    xml::Word word;
    const char* longForm;
    const char* shortForm;
  };
  const Case cases[] = {
      {xml::kSyntaxVersionValue, "V1.0.0.0", "V1.0.0.0"},
      {xml::kDocument, "DOCUMENT", "DC"},
      {xml::kNetwork, "Z9ZEMNETWORK", "Z9"},
      {xml::kAssign, "ASSIGN", "A"},
      {xml::kInOutParam, "INOUTPARAM", "NP"},
      {xml::kVirtualLineIn, "VIRTUALLINEIN", "VL"},
      {xml::kIsReadOnly, "IsReadOnly", "IR"},
      {xml::kIsRequired, "IsRequired", "IR"},
      {xml::kUID, "UID", "U"},
      {xml::kBPRef, "BPRef", "BR"},
      {xml::kNo, "no", "no"},
      {xml::kNone, "none", "ne"},
      {xml::kIfBoolean, "ifBoolean", "IB"},
      {xml::kBool, "bool", ""},
      {xml::kString, "string", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xml::XmlWord(c.word, false), c.longForm);
    EXPECT_EQ(xml::XmlWord(c.word, true), c.shortForm);
  }
  EXPECT_EQ(xml::XmlWord(xml::kWordCount, false), "");

  // Every long form is unique and is found again; short forms too, but for
  // the two that share "IR" and the two empty ones.
  std::set<std::string_view> longForms;
  for (int i = 0; i < xml::kWordCount; ++i) {
    const auto w = static_cast<xml::Word>(i);
    EXPECT_TRUE(longForms.insert(xml::XmlWord(w, false)).second) << i;
    EXPECT_EQ(xml::XmlWordOf(xml::XmlWord(w, false), false), w);
    if (w == xml::kIsRequired || w == xml::kBool || w == xml::kString) continue;
    EXPECT_EQ(xml::XmlWordOf(xml::XmlWord(w, true), true), w) << i;
  }
  EXPECT_EQ(xml::XmlWordOf("IR", true), xml::kIsReadOnly);
  EXPECT_EQ(xml::XmlWordOf("document", false), std::nullopt);
  EXPECT_EQ(xml::XmlWordOf("DC", false), std::nullopt);
}

TEST(XmlVocabulary, EscapesTextValuesAndReadsBack) {
  const std::string text =
      "a&b<c>d'e\"f \xC3\x84\xC3\xA4\xC3\x96\xC3\xB6\xC3\x9C\xC3\xBC\xC3\x9F \xC3\xA9\xE2\x82\xAC";
  const std::string escaped = xml::XmlEscape(text);
  EXPECT_EQ(
      escaped,
      "a&amp;b&lt;c&gt;d&apos;e&quot;f &#xC4;&#xE4;&#xD6;&#xF6;&#xDC;&#xFC;&#xDF; \xC3\xA9\xE2\x82\xAC");

  for (bool shortForm : {false, true}) {
    xml::XmlWriter w(shortForm);
    w.Start(xml::kDocument);
    w.AttributeWord(xml::kSyntaxVersion, xml::kSyntaxVersionValue);
    w.Attribute(xml::kComment, text);
    w.EndStart();
    w.Start(xml::kOperand);
    w.AttributeNumber(xml::kUID, -7);
    w.AttributeWord(xml::kIsReadOnly, xml::kYes);
    w.EndStart(true);
    w.End(xml::kDocument);
    if (!shortForm) {
      EXPECT_EQ(w.Text(), "<DOCUMENT SyntaxVersion=\"V1.0.0.0\" Comment=\"" + escaped +
                              "\"><OPERAND UID=\"-7\" IsReadOnly=\"yes\"/></DOCUMENT>");
    } else {
      EXPECT_EQ(w.Text(), "<DC SV=\"V1.0.0.0\" Co=\"" + escaped + "\"><O U=\"-7\" IR=\"y\"/></DC>");
    }
    tk::xml::Document doc;
    ASSERT_TRUE(doc.LoadXml(w.Text()));
    EXPECT_EQ(doc.DocumentElement().GetAttribute(xml::XmlWord(xml::kComment, shortForm)), text);
  }
}

TEST(StringOptions, DecodesAndRebuildsMasks) {
  CStringOptions fresh;
  EXPECT_EQ(fresh.Get(), 0x18);

  struct Case {
    LONG mask;
    LONG expected;  // Get() after Set(mask)
    LONG typedCmps, oldForms, xmlIds, xmlSymbols, shortForm;
  };
  const Case cases[] = {
      {0, 0, 0, 1, 1, 1, 0},
      {0x18, 0x18, 1, 0, 1, 1, 0},
      {zemXMLNoIDs | zemXMLNoSymbols, 0x900, 0, 1, 0, 0, 0},
      {1536, 1536, 0, 1, 1, 1, 1},
      {0xFFFF, 0xF3F, 1, 0, 0, 0, 1},  // bits 6, 7 and from 12 on are ignored
      {0x40 | 0x80 | 0x1000, 0, 0, 1, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    CStringOptions o;
    o.Set(c.mask);
    EXPECT_EQ(o.Get(), c.expected);
    EXPECT_EQ(o.TypedCMPs, c.typedCmps);
    EXPECT_EQ(o.OldForms, c.oldForms);
    EXPECT_EQ(o.XmlIDs, c.xmlIds);
    EXPECT_EQ(o.XmlSymbols, c.xmlSymbols);
    EXPECT_EQ(o.XmlShortForm, c.shortForm);
  }
}

TEST(StringOptions, OperatorTexts) {
  CStringOptions o;
  const char* longTexts[] = {"NOT ", "AND ", "OR ", "XOR", ":=", "@"};
  const char* shortTexts[] = {"!", "&", "|", "^", ":=", "@"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(o.OperatorText(i), longTexts[i]);
  o.Set(zemShortOPs);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(o.OperatorText(i), shortTexts[i]);
  EXPECT_EQ(o.OperatorText(6), std::nullopt);
  EXPECT_EQ(o.OperatorText(-1), std::nullopt);
}

TEST(Condition3Dispatch, NamesAndIds) {
  EXPECT_EQ(std::size(kCondition3Members), 79u);
  struct Case {
    const char* name;
    DISPID id;
  };
  const Case cases[] = {{"SetBoolString", 39},          {"HasPreConnectFunction", 50},
                        {"EnableIncrementalCheck", 49}, {"XMLPrePasteCheck", 56},
                        {"getboolstring", 1},           {"EnableKopPreConnection", 55},
                        {"ZemSetDescription", 40},      {"NoSuchMember", DISPID_UNKNOWN}};
  for (const auto& c : cases) EXPECT_EQ(DispIdOfName(kCondition3Members, c.name), c.id) << c.name;
  // Ids 8, 10 and 18 are unused; a property's kinds share one id.
  std::set<DISPID> ids;
  for (const auto& m : kCondition3Members) ids.insert(m.id);
  for (DISPID unused : {8, 10, 18}) EXPECT_EQ(ids.count(unused), 0u);
  EXPECT_EQ(ids.size(), 53u);
  EXPECT_EQ(kCondition3Members[78].id, 55);
  EXPECT_EQ(kCondition3Members[78].kind, DISPATCH_PROPERTYPUT);

  ASSERT_EQ(std::size(kConditionEvents3Members), 9u);
  for (DISPID i = 0; i < 9; ++i) EXPECT_EQ(kConditionEvents3Members[i].id, i + 1);
  EXPECT_EQ(DispIdOfName(kConditionEvents3Members, "ReportProblem"), 5);
}

}  // namespace
}  // namespace zem
