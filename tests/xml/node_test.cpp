// Reading a loaded document: node types, navigation, attributes, texts,
// serialisation and selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/xml/document.h"

namespace tk::xml {
namespace {

// Condition-like document: nested logic, attributes missing and empty,
// NAME elements with mixed content.
constexpr const char* kCondition = R"(<?xml version="1.0" encoding="UTF-8"?>
<DOCUMENT SyntaxVersion="V1.0.0.0">
  <NETWORK>
    <AND UID="1">
      <CONTACT Name="NO" Comment="" UID="2"><OPERAND>E 1.0</OPERAND></CONTACT>
      <BRANCHPOINT BPId="7"/>
      <OR>
        <CONTACT UID="3"/>
        <AND UID="5"><CONTACT UID="4"/></AND>
      </OR>
    </AND>
  </NETWORK>
  <NAME>a<!--c-->b<![CDATA[x]]><?pi d?></NAME>
  <NAME>second</NAME>
  <OUTER><NAME>inner</NAME></OUTER>
  <EMPTY></EMPTY>
</DOCUMENT>
)";

class NodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(doc_.LoadXml(std::string_view(kCondition))) << doc_.GetParseError().reason;
    root_ = doc_.DocumentElement();
  }
  Node First(std::string_view xpath) const {
    std::optional<Node> n = root_.SelectSingleNode(xpath);
    EXPECT_TRUE(n.has_value()) << xpath;
    return n.value_or(Node());
  }
  Document doc_;
  Node root_;
};

// Name plus UID or text, to identify selected nodes.
std::string Describe(const Node& n) {
  if (auto uid = n.GetAttribute("UID")) return n.Name() + "#" + *uid;
  if (n.IsElement()) return n.Name() + ":" + n.Text();
  return n.Name();
}

std::vector<std::string> Describe(const NodeList& list) {
  std::vector<std::string> out;
  for (const Node& n : list) out.push_back(Describe(n));
  return out;
}

TEST_F(NodeTest, TreeHasDomTypesNamesValuesAndLinks) {
  const Node docNode = doc_.AsNode();
  EXPECT_EQ(docNode.Type(), NodeType::Document);
  EXPECT_EQ(docNode.TypeNumber(), 9);
  EXPECT_EQ(docNode.Name(), "#document");
  EXPECT_TRUE(docNode.Parent().IsNull());
  EXPECT_TRUE(docNode.OwnerDocument().IsNull());

  // The declaration comes first, as a processing instruction; white space
  // between elements is not kept.
  const Node decl = docNode.FirstChild();
  EXPECT_EQ(decl.TypeNumber(), 7);
  EXPECT_EQ(decl.Name(), "xml");
  EXPECT_EQ(decl.Value(), "version=\"1.0\" encoding=\"UTF-8\"");
  EXPECT_EQ(decl.NextSibling(), root_);
  EXPECT_EQ(docNode.LastChild(), root_);
  EXPECT_EQ(root_.Name(), "DOCUMENT");
  EXPECT_EQ(root_.TypeNumber(), 1);
  EXPECT_EQ(root_.Value(), "");
  EXPECT_EQ(root_.Parent(), docNode);
  EXPECT_EQ(root_.FirstChild().Name(), "NETWORK");
  EXPECT_EQ(root_.FirstChild().FirstChild().Name(), "AND");
  EXPECT_EQ(root_.LastChild().Name(), "EMPTY");
  EXPECT_FALSE(root_.LastChild().HasChildNodes());
  EXPECT_EQ(root_.LastChild().PreviousSibling().Name(), "OUTER");
  EXPECT_TRUE(root_.FirstChild().PreviousSibling().IsNull());

  const Node name = First("NAME");
  const NodeList kids = name.ChildNodes();
  struct Expected {
    int type;
    const char* name;
    const char* value;
  };
  const Expected expected[] = {{3, "#text", "a"}, {8, "#comment", "c"}, {3, "#text", "b"},
                               {4, "#cdata-section", "x"}, {7, "pi", "d"}};
  ASSERT_EQ(kids.Length(), std::size(expected));
  for (std::size_t i = 0; i < kids.Length(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kids.Item(i).TypeNumber(), expected[i].type);
    EXPECT_EQ(kids.Item(i).Name(), expected[i].name);
    EXPECT_EQ(kids.Item(i).Value(), expected[i].value);
    EXPECT_EQ(kids.Item(i).Parent(), name);
    EXPECT_EQ(kids.Item(i).OwnerDocument(), docNode);
    EXPECT_EQ(kids.Item(i).DocumentElement(), root_);
  }
  EXPECT_TRUE(kids.Item(kids.Length()).IsNull());
}

TEST_F(NodeTest, DirectTextTakesOnlyTextChildrenWhileTextTakesAllDescendants) {
  struct Case {
    const char* xpath;
    const char* direct;
    const char* all;
  };
  const Case cases[] = {
      {"NAME", "ab", "abx"},       // comment, CDATA and PI add nothing to the direct text
      {"OUTER", "", "inner"},      // only an element child with text
      {"EMPTY", "", ""},
      {"NETWORK/AND/CONTACT/OPERAND", "E 1.0", "E 1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xpath);
    const Node n = First(c.xpath);
    ASSERT_FALSE(n.IsNull());
    EXPECT_EQ(n.DirectText(), c.direct);
    EXPECT_EQ(n.Text(), c.all);
  }
  EXPECT_EQ(doc_.AsNode().Text(), "E 1.0abxsecondinner");
}

TEST_F(NodeTest, AttributesTellMissingFromEmpty) {
  const Node contact = First("NETWORK/AND/CONTACT");
  EXPECT_EQ(contact.GetAttribute("Name"), "NO");
  EXPECT_EQ(contact.GetAttribute("Comment"), "");
  EXPECT_TRUE(contact.HasAttribute("Comment"));
  EXPECT_EQ(contact.GetAttribute("Missing"), std::nullopt);
  EXPECT_FALSE(contact.HasAttribute("Missing"));
  EXPECT_EQ(contact.GetAttribute("name"), std::nullopt);  // names are case-sensitive

  // Not an element: no attributes at all.
  const Node text = First("NAME").FirstChild();
  ASSERT_EQ(text.Type(), NodeType::Text);
  EXPECT_EQ(text.GetAttribute("Name"), std::nullopt);
  EXPECT_FALSE(text.HasAttribute("Name"));
  EXPECT_TRUE(text.Attributes().Empty());

  const NodeList attrs = contact.Attributes();
  ASSERT_EQ(attrs.Length(), 3u);
  const char* names[] = {"Name", "Comment", "UID"};
  for (std::size_t i = 0; i < attrs.Length(); ++i) {
    EXPECT_EQ(attrs.Item(i).Type(), NodeType::Attribute);
    EXPECT_EQ(attrs.Item(i).Name(), names[i]);
    EXPECT_TRUE(attrs.Item(i).Parent().IsNull());
    EXPECT_TRUE(attrs.Item(i).NextSibling().IsNull());
  }
  EXPECT_EQ(attrs.Item(2).Value(), "2");
  EXPECT_EQ(attrs.Item(2).Text(), "2");
  EXPECT_EQ(attrs.Item(2).Xml(), "UID=\"2\"");
  EXPECT_EQ(attrs.Item(0), contact.Attributes().Item(0));
  EXPECT_NE(attrs.Item(0), attrs.Item(1));
}

TEST_F(NodeTest, XmlSerialisesNodesWithoutAddedWhiteSpace) {
  EXPECT_EQ(First("NETWORK/AND/CONTACT").Xml(),
            "<CONTACT Name=\"NO\" Comment=\"\" UID=\"2\"><OPERAND>E 1.0</OPERAND></CONTACT>");
  EXPECT_EQ(First("NAME").Xml(), "<NAME>a<!--c-->b<![CDATA[x]]><?pi d?></NAME>");
  EXPECT_EQ(First("EMPTY").Xml(), "<EMPTY/>");
  EXPECT_EQ(First("NAME").FirstChild().Xml(), "a");

  Document d;
  ASSERT_TRUE(d.LoadXml(std::string_view("<A x=\"&quot;&lt;&amp;&gt;'\">t&lt;&amp;&gt;\"</A>")));
  EXPECT_EQ(d.DocumentElement().GetAttribute("x"), "\"<&>'");
  EXPECT_EQ(d.DocumentElement().Text(), "t<&>\"");
  EXPECT_EQ(d.DocumentElement().Xml(), "<A x=\"&quot;&lt;&amp;>'\">t&lt;&amp;&gt;\"</A>");
  EXPECT_EQ(d.DocumentElement().Attributes().Item(0).Xml(), "x=\"&quot;&lt;&amp;>'\"");
}

TEST_F(NodeTest, SelectionsOfTheReadersSubset) {
  struct Case {
    const char* context;  // selected from the document element; "" = the document element
    const char* xpath;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"", "./NAME", {"NAME:abx", "NAME:second"}},
      {"", "NAME", {"NAME:abx", "NAME:second"}},
      {"", ".//NAME", {"NAME:abx", "NAME:second", "NAME:inner"}},
      {"", "./MISSING", {}},
      {"NETWORK", "/DOCUMENT/NAME", {"NAME:abx", "NAME:second"}},
      {"NETWORK/AND/OR", "//CONTACT", {"CONTACT#2", "CONTACT#3", "CONTACT#4"}},
      {"NETWORK", ".//AND", {"AND#1", "AND#5"}},
      {"NETWORK", ".//BRANCHPOINT", {"BRANCHPOINT:"}},
      {"NETWORK/AND", "*", {"CONTACT#2", "BRANCHPOINT:", "OR:"}},
      {"NETWORK/AND", "./*", {"CONTACT#2", "BRANCHPOINT:", "OR:"}},
      {"NETWORK/AND", ".", {"AND#1"}},
      {"", ".//AND//OR//CONTACT | .//AND//OR//AND | .//AND//OR//NOT", {"CONTACT#3", "AND#5", "CONTACT#4"}},
      {"NETWORK/AND/CONTACT", "@*", {"Name", "Comment", "UID"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.context) + " : " + c.xpath);
    const Node context = *c.context ? First(c.context) : root_;
    ASSERT_FALSE(context.IsNull());
    std::string error;
    std::optional<NodeList> list = context.SelectNodes(c.xpath, &error);
    ASSERT_TRUE(list.has_value()) << error;
    EXPECT_EQ(Describe(*list), c.expected);

    std::optional<Node> single = context.SelectSingleNode(c.xpath);
    ASSERT_TRUE(single.has_value());
    if (c.expected.empty()) {
      EXPECT_TRUE(single->IsNull());
    } else {
      EXPECT_EQ(Describe(*single), c.expected.front());
    }
  }
}

TEST_F(NodeTest, InvalidExpressionsAreErrorsNotEmptyResults) {
  const std::string tooDeep = std::string(100000, '(') + "NAME" + std::string(100000, ')');
  for (const std::string xpath : {"", "./", "[", "//", "NAME[", "count(NAME)", "1 + 1", "'text'", "foo(", "@",
                                  tooDeep.c_str()}) {
    SCOPED_TRACE(xpath.substr(0, 20));
    std::string error;
    EXPECT_FALSE(root_.SelectNodes(xpath, &error).has_value());
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(root_.SelectSingleNode(xpath).has_value());
  }
  // A null context selects nothing, without error.
  std::optional<NodeList> none = Node().SelectNodes("./NAME");
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->Empty());
}

TEST_F(NodeTest, GetElementsByTagNameFindsDescendantsInDocumentOrder) {
  EXPECT_EQ(Describe(root_.GetElementsByTagName("NAME")),
            (std::vector<std::string>{"NAME:abx", "NAME:second", "NAME:inner"}));
  EXPECT_EQ(Describe(doc_.AsNode().GetElementsByTagName("CONTACT")),
            (std::vector<std::string>{"CONTACT#2", "CONTACT#3", "CONTACT#4"}));
  // Descendants only, never the node itself.
  const Node outerAnd = First("NETWORK/AND");
  EXPECT_EQ(Describe(outerAnd.GetElementsByTagName("AND")), (std::vector<std::string>{"AND#5"}));
  EXPECT_TRUE(root_.GetElementsByTagName("name").Empty());

  std::vector<std::string> all;
  for (const Node& n : doc_.AsNode().GetElementsByTagName("*")) all.push_back(n.Name());
  EXPECT_EQ(all, (std::vector<std::string>{"DOCUMENT", "NETWORK", "AND", "CONTACT", "OPERAND", "BRANCHPOINT",
                                           "OR", "CONTACT", "AND", "CONTACT", "NAME", "NAME", "OUTER", "NAME",
                                           "EMPTY"}));
}

TEST(WhiteSpaceTest, WhiteSpaceOnlyTextIsKeptOnlyWhenAsked) {
  const std::string_view text = "<a> <b/>\n\t<c> x </c></a>";
  Document dropped;
  ASSERT_TRUE(dropped.LoadXml(text));
  EXPECT_EQ(dropped.DocumentElement().ChildNodes().Length(), 2u);
  EXPECT_EQ(dropped.DocumentElement().LastChild().Text(), " x ");

  Document kept;
  kept.SetPreserveWhitespace(true);
  ASSERT_TRUE(kept.LoadXml(text));
  EXPECT_EQ(kept.DocumentElement().ChildNodes().Length(), 4u);
  EXPECT_EQ(kept.DocumentElement().Text(), " \n\t x ");
  // Never outside the document element.
  ASSERT_TRUE(kept.LoadXml(std::string_view("\n<a/>\n")));
  EXPECT_EQ(kept.AsNode().ChildNodes().Length(), 1u);
}

}  // namespace
}  // namespace tk::xml
