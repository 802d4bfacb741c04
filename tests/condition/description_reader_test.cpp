// The element-description reader on texts of our own: defaults, vocabulary
// misses, duplicates, and texts that do not load.
#include <gtest/gtest.h>

#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/xml/xml_reader.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace {

// Builds small element-description texts, registers them under test names and loads a separate
// catalogue from them, then compares what the catalogue holds with expected values. The text
// helpers nest: a parameter goes into a description, descriptions go into the document root, and
// LoadText turns the result into a catalogue. Distinct text names keep the cases apart, because a
// name can be registered again with other text. The last test leaves the catalogue out and tries
// the XML helper functions on a document of its own.
std::string DescriptionDoc(const std::string& body) {
  return "<Z9ZEMOBJECTDESC Version=\"Zem V5.2\">" + body + "</Z9ZEMOBJECTDESC>";
}

// `attrs` is pasted straight after the tag name, so it must be empty or start with a space.
// `extra` follows POWERFLOW as further children. The vocabulary lacks the default command name, so
// a description built with it draws a fresh command id.
std::string Desc(const std::string& elemId, const std::string& extra = {}, const std::string& attrs = {},
                 const std::string& cmd = "zemID_INSERT_FUNCTION_X") {
  return "<OBJECTDESCRIPTION" + attrs + "><NAME>" + elemId + "</NAME><ELEMENTID ElemId=\"" + elemId +
         "\" BaseId=\"zemFunctionElement\"/><CMDID CmdId=\"" + cmd + "\"/><POWERFLOW Algorithm=\"Self\"/>" +
         extra + "</OBJECTDESCRIPTION>";
}

std::string Param(const std::string& attrs) {
  return "<PARAMDESCRIPTION" + attrs + "><NAME>P</NAME></PARAMDESCRIPTION>";
}

// The catalogue comes back even when loading failed, so that a test can query it in that state.
struct Loaded {
  std::unique_ptr<CObjectTypeCatalog> catalog;
  bool ok;
};

// `ok` is taken before the catalogue moves into the result. Registering a name a second time
// replaces its text, which the retry test relies on.
Loaded LoadText(const std::string& name, const std::string& text) {
  auto catalog = std::make_unique<CObjectTypeCatalog>(test::RegisterTestText(name, text));
  const bool ok = catalog->EnsureLoaded();
  return {std::move(catalog), ok};
}

// Words match in their exact case: `bool` makes an input bool-connectable, `Bool` does not, and
// the unknown `inparam` falls back to zemMetaInParam. An empty Visible keeps the default, while
// `No` clears the bit.
TEST(DescriptionReader, ParameterAttributesFollowTheRules) {
  struct Case {
    const char* attrs;
    LONG attributes;
    ZemMetaParamSpecifier specifier;
  };
  // The bits of a parameter whose text says nothing on either point. ReadOnly="yes" with
  // IsRequired="no" turns them into zemMetaVisible | zemMetaReadOnly.
  constexpr LONG kDefault = zemMetaVisible | zemMetaIsRequired;
  const Case cases[] = {
      {" Type=\"string\" Specifier=\"lineIn\"", kDefault | zemMetaIsBoolConnectable, zemMetaLineIn},
      {" Type=\"bool\" Specifier=\"inParam\"", kDefault | zemMetaIsBoolConnectable, zemMetaInParam},
      {" Type=\"Bool\" Specifier=\"inParam\"", kDefault, zemMetaInParam},
      {" Type=\"bool\" Specifier=\"outParam\"", kDefault, zemMetaOutParam},
      {" Specifier=\"inparam\"", kDefault, zemMetaInParam},  // not a vocabulary word
      {" Specifier=\"\"", kDefault, zemMetaInParam},
      {" Specifier=\"instance\" Visible=\"No\"", zemMetaIsRequired, zemMetaInstance},
      {" Specifier=\"instance\" Visible=\"\"", kDefault, zemMetaInstance},
      {" Specifier=\"outParam\" ReadOnly=\"yes\" IsRequired=\"no\"", zemMetaVisible | zemMetaReadOnly,
       zemMetaOutParam},
      {" Specifier=\"outParam\" IsNumConnectable=\"yes\" IsEdgeDriven=\"neg\"",
       kDefault | zemMetaIsNumConnectable | zemMetaIsNegEdgeDriven, zemMetaOutParam},
      {" Specifier=\"identifier\" OnlineStringPosKop=\"UpLeft\" OnlineStringPosFup=\"Right\"",
       kDefault | zemMetaKopOnlineUpLeft | zemMetaFupOnlineRight, zemMetaIdentifier},
      {" Specifier=\"identifier\" OnlineStringPosKop=\"upleft\" IsEdgeDriven=\"Pos\"", kDefault,
       zemMetaIdentifier},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs);
    auto [cat, ok] = LoadText("params" + std::to_string(n++) + ".xml", DescriptionDoc(Desc("zemX", Param(c.attrs))));
    ASSERT_TRUE(ok);
    // This and the size check below stop the test before an element of an empty list is used.
    ASSERT_EQ(cat->Count(), 1);
    const ObjectDescEntry* e = cat->EntryAt(0);
    ASSERT_EQ(e->params.size(), 1u);
    EXPECT_EQ(e->params[0].attributes, c.attributes);
    EXPECT_EQ(e->params[0].specifier, c.specifier);
    EXPECT_EQ(e->params[0].intName, std::nullopt);
  }
}

// An absent, empty or wrongly cased value gives the default: both languages, and scope 1. Scope
// drops to 0 for the exact word `internal`; `Internal` leaves it at 1.
TEST(DescriptionReader, DescriptionAttributesAndDefaults) {
  struct Case {
    const char* attrs;
    LONG language;
    LONG scope;
  };
  const Case cases[] = {
      {"", zemKOP | zemFUP, 1},
      {" Language=\"Kop\"", zemKOP, 1},
      {" Language=\"kop\"", zemKOP | zemFUP, 1},
      {" Language=\"\"", zemKOP | zemFUP, 1},
      {" Language=\"Fup\" Scope=\"internal\"", zemFUP, 0},
      {" Language=\"KopFup\" Scope=\"Internal\"", zemKOP | zemFUP, 1},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs);
    auto [cat, ok] = LoadText("attrs" + std::to_string(n++) + ".xml", DescriptionDoc(Desc("zemX", "", c.attrs)));
    ASSERT_TRUE(ok);
    ASSERT_EQ(cat->Count(), 1);
    EXPECT_EQ(cat->EntryAt(0)->language, c.language);
    EXPECT_EQ(cat->EntryAt(0)->scope, c.scope);
  }
}

// Element names outside the vocabulary are numbered from 121 in reading order, so zemA gets 121
// and zemB 122. A dropped duplicate takes no element id, which leaves 123 as the next one.
TEST(DescriptionReader, IdsDuplicatesAndSkippedDescriptions) {
  const std::string text =
      DescriptionDoc(Desc("zemA", "", "", "zemID_INSERT_OWN") +
          // a derived name as base: base id 0; the same unknown command name again: a new id
          "<OBJECTDESCRIPTION><NAME>B</NAME><ELEMENTID ElemId=\"zemB\" BaseId=\"zemA\"/>"
          "<CMDID CmdId=\"zemID_INSERT_OWN\"/><POWERFLOW Algorithm=\"Fast\"/><FAMILY/></OBJECTDESCRIPTION>" +
          Desc("zemA", "<FAMILY Name=\"Other\"/>") +  // duplicate id: dropped
          "<OBJECTDESCRIPTION/>"                      // no children: dropped
          "<OBJECTDESCRIPTION> </OBJECTDESCRIPTION>"
          "<Other><NAME>x</NAME></Other>" +
          Desc("zemKOPContactElement", "", "", "zemID_INSERT_KOP_CONTACT"));
  auto [cat, ok] = LoadText("ids.xml", text);
  ASSERT_TRUE(ok);
  ASSERT_EQ(cat->Count(), 3);
  const ObjectDescEntry* a = cat->EntryAt(0);
  const ObjectDescEntry* b = cat->EntryAt(1);
  EXPECT_EQ(a->elemId, 121);
  EXPECT_EQ(a->cmdId, 256);
  EXPECT_EQ(a->baseElemId, zemFunctionElement);
  // No FAMILY child gives a null family; the FAMILY without a Name in the second description gives
  // an empty string instead.
  EXPECT_EQ(a->family, std::nullopt);
  EXPECT_EQ(b->elemId, 122);
  EXPECT_EQ(b->cmdId, 257);
  EXPECT_EQ(b->baseElemId, zemUndefinedElement);
  EXPECT_EQ(b->powerflow, zemPfUndef);
  EXPECT_EQ(b->family, std::string());
  EXPECT_EQ(cat->EntryAt(2)->elemId, zemKOPContactElement);
  EXPECT_EQ(cat->EntryAt(2)->cmdId, zemID_INSERT_KOP_CONTACT);
  // The dropped duplicate still spent a command id.
  EXPECT_EQ(cat->NextElementId(), 123);
  // Commands 256 and 257 went to the two zemID_INSERT_OWN and 258 to the duplicate's unknown
  // command. The childless descriptions and the known contact command took none.
  EXPECT_EQ(cat->NextCommandId(), 259);
  // The ElemId-name map knows the base names besides the names read.
  EXPECT_EQ(cat->GetElementIdOfElemIdName("zemB"), 122);
  EXPECT_EQ(cat->GetElementIdOfElemIdName("zemMidlineElement"), zemMidlineElement);
  // The lookup minds case and answers 0 for a name it does not hold.
  EXPECT_EQ(cat->GetElementIdOfElemIdName("zemb"), 0);
}

// A well-formed text with another root counts as loaded but gives no entries. The built-in names
// still resolve, since they do not come from the text.
TEST(DescriptionReader, OtherRootLoadsEmpty) {
  auto [cat, ok] = LoadText("root.xml", "<Z9ZEMOBJECTSET>" + Desc("zemA") + "</Z9ZEMOBJECTSET>");
  EXPECT_TRUE(ok);
  EXPECT_TRUE(cat->IsLoaded());
  EXPECT_EQ(cat->Count(), 0);
  EXPECT_EQ(cat->GetElementIdOfElemIdName("zemKOPContactElement"), zemKOPContactElement);
}

// A failed load is not remembered as final: queries answer as for an empty catalogue, and a later
// call tries the text again.
TEST(DescriptionReader, TextThatDoesNotLoadLeavesTheCatalogueUnloadedAndIsRetried) {
  const char* texts[] = {"", "<Z9ZEMOBJECTDESC>", "<a></b>", "not xml", "<Z9ZEMOBJECTDESC/><second/>"};
  int n = 0;
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::string name = "bad" + std::to_string(n++) + ".xml";
    auto [cat, ok] = LoadText(name, text);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(cat->IsLoaded());
    // Starts at -1 so that the 0 below proves the call wrote the count.
    LONG count = -1;
    EXPECT_EQ(cat->GetCountObjectTypes(&count), S_OK);
    EXPECT_EQ(count, 0);
    ElementConstants base{};
    EXPECT_EQ(cat->GetElementBaseId(2, &base), E_INVALIDARG);
    // Repaired text: the next operation loads.
    test::RegisterTestText(name, DescriptionDoc(Desc("zemA")));
    EXPECT_EQ(cat->Count(), 1);
  }
  // No text is registered under this path, so the load fails just as for a broken text.
  CObjectTypeCatalog missing("res://test/ZEMXML/NoSuchText.xml");
  EXPECT_FALSE(missing.EnsureLoaded());
  EXPECT_FALSE(missing.IsKnownElementId(2));
}

TEST(XmlReaderBase, NodeAndAttributeAccess) {
  tk::xml::Document doc;
  // The first NAME mixes text, a comment and a child element. Its text is `ab`: the comment splits
  // the direct text without ending it, and the child's `y` is left out.
  ASSERT_TRUE(doc.LoadXml("<R><NAME a=\"\">a<!--c-->b<X>y</X></NAME><NAME>second</NAME><E><X>t</X></E></R>"));
  const tk::xml::Node root = doc.DocumentElement();
  tk::xml::Node first;
  ASSERT_TRUE(CXMLReader::SelectFirstNode(root, "NAME", &first));
  std::string name, text;
  ASSERT_TRUE(CXMLReader::GetNodeNameAndText(first, &name, &text));
  EXPECT_EQ(name, "NAME");
  EXPECT_EQ(text, "ab");
  tk::xml::Node e;
  ASSERT_TRUE(CXMLReader::SelectFirstNode(root, "E", &e));
  // Emptied first, so the check holds whether the call writes an empty text or leaves the string
  // alone.
  text.clear();
  ASSERT_TRUE(CXMLReader::GetNodeNameAndText(e, &name, &text));
  EXPECT_EQ(text, "");
  // A failed selection must leave the caller's node as it was; lower-case `name` matches nothing
  // here.
  tk::xml::Node untouched = root;
  EXPECT_FALSE(CXMLReader::SelectFirstNode(root, "name", &untouched));
  EXPECT_EQ(untouched, root);

  // Starts filled, to show that a missing attribute still returns true but resets the value to
  // null. An attribute that is present and empty gives an empty string.
  std::optional<std::string> value = "old";
  EXPECT_TRUE(CXMLReader::GetAttribute(first, "missing", &value));
  EXPECT_EQ(value, std::nullopt);
  EXPECT_TRUE(CXMLReader::GetAttribute(first, "a", &value));
  EXPECT_EQ(value, std::string());
  // The first child is a text node, which cannot carry attributes, so the call itself fails.
  EXPECT_FALSE(CXMLReader::GetAttribute(first.FirstChild(), "a", &value));
  EXPECT_TRUE(CXMLReader::HasAttribute(first, "a"));
  EXPECT_FALSE(CXMLReader::HasAttribute(first, "b"));

  // The default applies to a null or empty value. Other text must be `yes`, or `y` in short form;
  // `Yes` with a default of true is therefore false.
  struct Case {
    std::optional<std::string> value;
    bool defaultValue, shortForm, expected;
  };
  const Case cases[] = {
      {"yes", false, false, true},      {"Yes", true, false, false},         {"y", false, false, false},
      {"y", false, true, true},         {"no", true, false, false},          {"", true, false, true},
      {std::nullopt, true, true, true}, {std::nullopt, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CXMLReader::ParseYesNo(c.value, c.defaultValue, c.shortForm), c.expected)
        << c.value.value_or("<null>");
  }
}

}  // namespace
}  // namespace zem
