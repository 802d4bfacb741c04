// Building documents in memory, saving them and loading them back.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/xml/document.h"

namespace tk::xml {
namespace {

using namespace std::string_view_literals;

// Builds: <ROOT a="..."><!--c--><FIRST/>text<![CDATA[...]]><LAST k="v"/></ROOT>
// through insert-before, moves and removals.
class BuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = doc_.AsNode().AddElement("ROOT");
    ASSERT_FALSE(root_.IsNull());
    last_ = root_.AddElement("LAST");
    Node first = root_.AddElement("FIRST", last_);
    ASSERT_EQ(root_.FirstChild(), first);
    ASSERT_FALSE(root_.AddText(kText, last_).IsNull());
    ASSERT_FALSE(root_.AddCData(kCData, last_).IsNull());
    ASSERT_FALSE(root_.AddComment("c", first).IsNull());
    Node scratch = root_.AddElement("SCRATCH");
    ASSERT_TRUE(scratch.SetAttribute("k", "old"));
    ASSERT_TRUE(scratch.SetAttribute("gone", "x"));
    ASSERT_TRUE(root_.SetAttribute("a", kAttribute));
    ASSERT_TRUE(last_.SetAttribute("k", "v"));
    ASSERT_TRUE(scratch.RemoveAttribute("gone"));
    ASSERT_TRUE(root_.RemoveChild(scratch));
  }

  static constexpr std::string_view kText = "1 < 2 && 3 > 2 ]]> \"q\" 'a'";
  static constexpr std::string_view kCData = "raw <b>&amp; ]]> end";
  static constexpr std::string_view kAttribute = "\"quoted\" <&> 'a'\nline";
  Document doc_;
  Node root_;
  Node last_;
};

TEST_F(BuildTest, BuiltTreeReadsBack) {
  std::vector<std::string> names;
  for (const Node& n : root_.ChildNodes()) names.push_back(n.Name());
  EXPECT_EQ(names, (std::vector<std::string>{"#comment", "FIRST", "#text", "#cdata-section", "LAST"}));
  EXPECT_EQ(root_.DirectText(), kText);
  EXPECT_EQ(root_.Text(), std::string(kText) + std::string(kCData));
  EXPECT_EQ(root_.GetAttribute("a"), kAttribute);
  EXPECT_EQ(last_.GetAttribute("k"), "v");
  EXPECT_EQ(doc_.DocumentElement(), root_);
}

TEST_F(BuildTest, SaveAndLoadRoundTrip) {
  const SaveOptions forms[] = {{}, {.declaration = true}, {.indent = true}, {.declaration = true, .indent = true}};
  for (const SaveOptions& form : forms) {
    SCOPED_TRACE(std::to_string(form.declaration) + std::to_string(form.indent));
    const std::string saved = doc_.Save(form);
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0) == 0, form.declaration) << saved;
    Document back;
    ASSERT_TRUE(back.LoadXml(saved)) << back.GetParseError().reason << "\n" << saved;
    EXPECT_EQ(back.DocumentElement().Xml(), root_.Xml());
    EXPECT_EQ(back.DocumentElement().GetAttribute("a"), kAttribute);
    EXPECT_EQ(back.DocumentElement().Text(), root_.Text());
  }
}

TEST_F(BuildTest, SaveFileWritesWhatLoadReads) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tk_xml_XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(pattern.data());
  const std::string path = (dir / "out.xml").string();
  std::string error;
  ASSERT_TRUE(doc_.SaveFile(path, {.declaration = true, .indent = true}, &error)) << error;
  Document back;
  EXPECT_TRUE(back.Load(path)) << back.GetParseError().reason;
  EXPECT_EQ(back.DocumentElement().Xml(), root_.Xml());
  EXPECT_FALSE(doc_.SaveFile((dir / "no" / "such" / "dir.xml").string(), {}, &error));
  EXPECT_FALSE(error.empty());
  std::filesystem::remove_all(dir);
}

TEST_F(BuildTest, LoadedDeclarationIsNotSavedAgain) {
  Document d;
  ASSERT_TRUE(d.LoadBytes("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE4</a>"));
  EXPECT_EQ(d.Save(), "<a>\xC3\xA4</a>");
  EXPECT_EQ(d.Save({.declaration = true}), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC3\xA4</a>");
}

TEST_F(BuildTest, MovesWithinTheDocument) {
  Node first = root_.SelectSingleNode("FIRST").value();
  // Move LAST into FIRST, then back before FIRST.
  EXPECT_EQ(first.AppendChild(last_), last_);
  EXPECT_EQ(last_.Parent(), first);
  EXPECT_EQ(root_.InsertBefore(last_, first), last_);
  EXPECT_EQ(first.PreviousSibling(), last_);
  EXPECT_EQ(root_.GetElementsByTagName("LAST").Length(), 1u);
}

TEST_F(BuildTest, InvalidBuildStepsChangeNothing) {
  Document other;
  Node foreign = other.AsNode().AddElement("F");
  Node first = root_.SelectSingleNode("FIRST").value();
  Node text = root_.SelectSingleNode("text()").value();
  Node attribute = last_.Attributes().Item(0);
  const std::string before = doc_.Save();

  struct Step {
    const char* what;
    bool result;
  };
  const Step steps[] = {
      {"second document element", !doc_.AsNode().AddElement("OTHER").IsNull()},
      {"text at top level", !doc_.AsNode().AddText("t").IsNull()},
      {"CDATA at top level", !doc_.AsNode().AddCData("t").IsNull()},
      {"element below text", !text.AddElement("X").IsNull()},
      {"element below attribute", !attribute.AddElement("X").IsNull()},
      {"empty name", !root_.AddElement("").IsNull()},
      {"name starting with a digit", !root_.AddElement("1a").IsNull()},
      {"name with a blank", !root_.AddElement("a b").IsNull()},
      {"name with markup", !root_.AddElement("a<b").IsNull()},
      {"insertion point of another parent", !first.AddElement("X", last_).IsNull()},
      {"attribute with invalid name", root_.SetAttribute("x y", "1")},
      {"attribute on text", text.SetAttribute("x", "1")},
      {"remove missing attribute", root_.RemoveAttribute("missing")},
      {"remove a grandchild", doc_.AsNode().RemoveChild(first)},
      {"remove a null node", root_.RemoveChild(Node())},
      {"move into own descendant", !first.AppendChild(root_).IsNull()},
      {"move onto itself", !first.AppendChild(first).IsNull()},
      {"move from another document", !root_.AppendChild(foreign).IsNull()},
      {"move text to top level", !doc_.AsNode().AppendChild(text).IsNull()},
      {"move an attribute", !root_.AppendChild(attribute).IsNull()},
      {"move the document", !root_.AppendChild(doc_.AsNode()).IsNull()},
      {"second document element by move", !doc_.AsNode().AppendChild(first).IsNull()},
  };
  for (const Step& s : steps) EXPECT_FALSE(s.result) << s.what;
  EXPECT_EQ(doc_.Save(), before);
  EXPECT_EQ(other.Save(), "<F/>");
}

TEST(BuildNewTest, NewDocumentStartsEmptyAndClearEmptiesIt) {
  Document d;
  EXPECT_TRUE(d.DocumentElement().IsNull());
  EXPECT_EQ(d.Save(), "");
  Node r = d.AsNode().AddElement("R");
  d.AsNode().AddComment("after");
  EXPECT_EQ(d.Save(), "<R/><!--after-->");
  EXPECT_EQ(d.DocumentElement(), r);
  Document moved(std::move(d));
  EXPECT_EQ(moved.DocumentElement(), r);  // handles survive moving the document
  moved.Clear();
  EXPECT_TRUE(moved.DocumentElement().IsNull());
  EXPECT_FALSE(moved.AsNode().AddElement("S").IsNull());
}

}  // namespace
}  // namespace tk::xml
