// Loading documents: texts, bytes in several encodings, files, embedded
// resources; parse errors; what outside input must not reach; limits.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/xml/document.h"

namespace tk::xml {
namespace {

using namespace std::string_view_literals;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tk_xml_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string Write(const std::string& name, std::string_view bytes) const {
    const std::string p = (path_ / name).string();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void ExpectEmpty(const Document& d) {
  EXPECT_TRUE(d.DocumentElement().IsNull());
  EXPECT_FALSE(d.AsNode().HasChildNodes());
}

TEST(LoadTest, SuccessClearsTheErrorAndFailureEmptiesTheDocument) {
  Document d;
  ASSERT_FALSE(d.LoadXml("<a>"sv));
  ASSERT_TRUE(d.LoadXml("<a><b/></a>"sv));
  EXPECT_EQ(d.GetParseError().code, 0);
  EXPECT_EQ(d.GetParseError().reason, "");
  EXPECT_EQ(d.GetParseError().line, 0);
  EXPECT_EQ(d.DocumentElement().Name(), "a");

  EXPECT_FALSE(d.LoadXml("<a><b></a>"sv));
  EXPECT_NE(d.GetParseError().code, 0);
  ExpectEmpty(d);
}

TEST(LoadTest, ParseErrorsGiveCodeReasonAndPosition) {
  struct Case {
    std::string_view text;
    HRESULT code;
    long line;
    long linePos;
  };
  const Case cases[] = {
      {"", kXmlErrNoDocumentElement, 1, 1},
      {"  <!-- only a comment -->\n", kXmlErrNoDocumentElement, 2, 1},
      {"<a>", kXmlErrTagMismatch, 1, 3},
      {"<a>\n  <b></a>", kXmlErrTagMismatch, 2, 8},
      {"<a></b>", kXmlErrTagMismatch, 1, 6},
      {"<a/><b/>", kXmlErrMultipleRoots, 1, 5},
      {"<a/>\r\n  text", kXmlErrTextOutsideRoot, 2, 3},
      {"<![CDATA[x]]><a/>", kXmlErrTextOutsideRoot, 1, 10},
      {"<a/><?xml version='1.0'?>", kXmlErrMisplacedDeclaration, 1, 7},
      {"<a x=1/>", kXmlErrBadAttribute, 1, 6},
      {"<a x='1'\n x='2'/>", kXmlErrDuplicateAttribute, 1, 1},
      {"<r><a y='1' x='1' x='2'/></r>", kXmlErrDuplicateAttribute, 1, 4},
      {"<a><!-- x </a>", kXmlErrBadComment, 1, 8},  // the unclosed comment's content
      {"<a><![CDATA[x</a>", kXmlErrBadCData, 1, 13},
      {"<1a/>", kXmlErrBadMarkup, 1, 2},
      {"<a>\xC3</a>", kXmlErrInvalidCharacter, 1, 4},
      {"<a>\xC0\x80</a>", kXmlErrInvalidCharacter, 1, 4},
      {"<a>\xED\xA0\x80</a>", kXmlErrInvalidCharacter, 1, 4},
      {"<a>\r\n\xC3\xA4\x01</a>", kXmlErrInvalidCharacter, 2, 2},
      {"<a>\0</a>"sv, kXmlErrInvalidCharacter, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    Document d;
    EXPECT_FALSE(d.LoadXml(c.text));
    const ParseError& e = d.GetParseError();
    EXPECT_EQ(e.code, c.code) << std::hex << e.code << " " << e.reason;
    EXPECT_LT(e.code, 0);  // high bit set
    EXPECT_EQ(e.reason.rfind(XmlErrorReason(c.code), 0), 0u) << e.reason;
    EXPECT_EQ(e.line, c.line);
    EXPECT_EQ(e.linePos, c.linePos);
    ExpectEmpty(d);
  }
}

TEST(LoadTest, FilePositionCountsCharacters) {
  Document d;
  ASSERT_FALSE(d.LoadXml("<a>\xC3\xA4\xC3\xA4\n\xE2\x82\xAC\x01</a>"sv));
  EXPECT_EQ(d.GetParseError().filePos, 7);  // < a > ä ä LF €
  EXPECT_EQ(d.GetParseError().line, 2);
  EXPECT_EQ(d.GetParseError().linePos, 2);
}

TEST(LoadTest, BytesAreDecodedByByteOrderMarkOrDeclaredEncoding) {
  const std::string umlautEuro = "\xC3\xA4\xE2\x82\xAC";  // ä€
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"plain UTF-8", "<a>" + umlautEuro + "</a>", umlautEuro},
      {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>" + umlautEuro + "</a>", umlautEuro},
      {"UTF-8 BOM", "\xEF\xBB\xBF<a>" + umlautEuro + "</a>", umlautEuro},
      {"UTF-16 LE BOM", std::string("\xFF\xFE<\0a\0>\0\xE4\0\xAC\x20<\0/\0a\0>\0", 20), umlautEuro},
      {"UTF-16 BE BOM", std::string("\xFE\xFF\0<\0a\0>\0\xE4\x20\xAC\0<\0/\0a\0>", 20), umlautEuro},
      {"UTF-16 LE without BOM", std::string("<\0a\0>\0\xE4\0\xAC\x20<\0/\0a\0>\0", 18), umlautEuro},
      {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE4</a>", "\xC3\xA4"},
      {"windows-1252", "<?xml version='1.0' encoding='windows-1252'?><a x='\x80'>\xE4\x80</a>", umlautEuro},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Document d;
    ASSERT_TRUE(d.LoadBytes(c.bytes)) << d.GetParseError().reason;
    EXPECT_EQ(d.DocumentElement().Text(), c.text);
  }
  Document d;
  ASSERT_TRUE(d.LoadBytes("<?xml version='1.0' encoding='windows-1252'?><a x='\x80'/>"));
  EXPECT_EQ(d.DocumentElement().GetAttribute("x"), "\xE2\x82\xAC");
}

TEST(LoadTest, UnsupportedEncodingsFail) {
  const std::string cases[] = {
      "<?xml version=\"1.0\" encoding=\"EBCDIC-CP-US\"?><a/>",
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>",  // 8-bit bytes cannot be UTF-16
      std::string("\xFF\xFE\0\0<\0\0\0", 8),              // UTF-32
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    Document d;
    EXPECT_FALSE(d.LoadBytes(bytes));
    EXPECT_EQ(d.GetParseError().code, kXmlErrUnsupportedEncoding);
  }
  Document d;
  EXPECT_FALSE(d.LoadBytes(std::string("\xFF\xFE<\0a\0/\0>", 9)));
  EXPECT_EQ(d.GetParseError().code, kXmlErrInvalidCharacter);
  EXPECT_FALSE(d.LoadBytes("<a>\xE4</a>"));  // no declaration: must be UTF-8
  EXPECT_EQ(d.GetParseError().code, kXmlErrInvalidCharacter);
}

TEST(LoadTest, TextsAreCharactersWhateverTheDeclarationSays) {
  // A string already holds characters; its declaration must not decode it again.
  Document d;
  ASSERT_TRUE(d.LoadXml("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xC3\xA4</a>"sv));
  EXPECT_EQ(d.DocumentElement().Text(), "\xC3\xA4");
  ASSERT_TRUE(d.LoadXml(u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a b=\"\u00E4\">\u20AC</a>"sv));
  EXPECT_EQ(d.DocumentElement().Text(), "\xE2\x82\xAC");
  EXPECT_EQ(d.DocumentElement().GetAttribute("b"), "\xC3\xA4");
  EXPECT_FALSE(d.LoadXml(u"<a>"sv));
  EXPECT_EQ(d.GetParseError().code, kXmlErrTagMismatch);
}

TEST(LoadTest, FilesResourcesAndUrls) {
  TempDir dir;
  const std::string path = dir.Write("doc.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>\xE4</a>");
  RegisterResource("ZEMXML/Test.xml", "<set><ELEMENTID>CONTACT</ELEMENTID></set>");

  Document d;
  ASSERT_TRUE(d.Load(path)) << d.GetParseError().reason;
  EXPECT_EQ(d.DocumentElement().Text(), "\xC3\xA4");

  for (const char* url : {"res:///opt/tk/lib/libpelmodel.so/ZEMXML/Test.xml", "RES://module/ZEMXML/Test.xml",
                          "res://ZEMXML/Test.xml"}) {
    SCOPED_TRACE(url);
    ASSERT_TRUE(d.Load(url)) << d.GetParseError().reason;
    EXPECT_EQ(d.DocumentElement().FirstChild().Text(), "CONTACT");
  }
  ASSERT_TRUE(d.LoadResource("ZEMXML/Test.xml"));

  struct Failure {
    std::string url;
    HRESULT code;
  };
  const Failure failures[] = {
      {(dir.path() / "missing.xml").string(), kXmlErrNotFound},
      {"res:///opt/tk/lib/libpelmodel.so/ZEMXML/Other.xml", kXmlErrNotFound},
      {"res:///opt/tk/lib/libpelmodel.so/Test.xml", kXmlErrNotFound},  // TYPE is "libpelmodel.so"
      {"res://", kXmlErrNotFound},
      {"http://localhost/doc.xml", kXmlErrUnsupportedUrl},
      {"file://" + path, kXmlErrUnsupportedUrl},
      {dir.path().string(), kXmlErrRead},
      {dir.Write("bad.xml", "<a>\n<b>\n</a>"), kXmlErrTagMismatch},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.url);
    EXPECT_FALSE(d.Load(f.url));
    EXPECT_EQ(d.GetParseError().code, f.code) << d.GetParseError().reason;
    EXPECT_EQ(d.GetParseError().url, f.url);
    ExpectEmpty(d);
  }
}

TEST(LoadTest, ResourceNamesFromUrls) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"res:///usr/lib/tk/libpelmodel.so/ZEMXML/Z.xml", "ZEMXML/Z.xml"},
      {"res://C:\\Programs\\pelmodel.dll/ZEMXML/Z.xml", "ZEMXML/Z.xml"},
      {"res://ZEMXML/Z.xml", "ZEMXML/Z.xml"},
      {"res://m/ZEMXML/", std::nullopt},
      {"res://Z.xml", std::nullopt},
      {"file:///x/ZEMXML/Z.xml", std::nullopt},
  };
  for (const auto& [url, name] : cases) {
    EXPECT_EQ(ResourceNameFromUrl(url), name) << url;
  }
}

// Entities other than the five predefined ones are neither expanded nor
// kept as text: a document that declares or uses one is refused, so neither
// a file nor the network can be reached, no expansion can grow without
// bound, and no reader sees a text the writer did not mean.
TEST(SecurityTest, DocumentsWithEntitiesAreRefused) {
  TempDir dir;
  const std::string secret = "TOP-SECRET-CONTENT";
  const std::string secretPath = dir.Write("secret.txt", secret);
  const std::string dtdPath = dir.Write("evil.dtd", "<!ENTITY xxe SYSTEM \"file://" + secretPath + "\">");
  const struct {
    std::string text;
    HRESULT code;
    long filePos;
  } cases[] = {
      {"<!DOCTYPE r [<!ENTITY xxe SYSTEM \"file://" + secretPath + "\">]><r>&xxe;</r>", kXmlErrEntityDeclaration, 13},
      {"<!DOCTYPE r [<!ENTITY xxe SYSTEM \"" + secretPath + "\">]><r a=\"&xxe;\">&xxe;</r>", kXmlErrEntityDeclaration,
       13},
      {"<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + dtdPath + "\"> %p;]><r>&xxe;</r>", kXmlErrEntityDeclaration, 13},
      {"<!DOCTYPE r SYSTEM \"file://" + dtdPath + "\" [ %p; ]><r/>", kXmlErrEntityDeclaration,
       static_cast<long>(31 + dtdPath.size())},
      {"<!DOCTYPE r SYSTEM \"file://" + dtdPath + "\"><r>&xxe;</r>", kXmlErrUndefinedEntity,
       static_cast<long>(32 + dtdPath.size())},
      {"<!DOCTYPE r [<!ENTITY xxe SYSTEM \"http://127.0.0.1:9/x\">]><r>&xxe;</r>", kXmlErrEntityDeclaration, 13},
      {"<!DOCTYPE r [\n  <!-- ] > -->\n  <!ENTITY a \"]>\">\n]><r/>", kXmlErrEntityDeclaration, 31},
      {"<r>a &nbsp; b</r>", kXmlErrUndefinedEntity, 5},
      {"<r>\n <e x=\"1\" y=\"&copy;\"/>\n</r>", kXmlErrUndefinedEntity, 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Document d;
    EXPECT_FALSE(d.LoadXml(c.text));
    EXPECT_EQ(d.GetParseError().code, c.code) << d.GetParseError().reason;
    EXPECT_EQ(d.GetParseError().filePos, c.filePos);
    ExpectEmpty(d);
  }
}

TEST(SecurityTest, EntityExpansionBombIsRefused) {
  std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
  for (int i = 1; i <= 9; ++i) {
    text += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) text += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
    text += "\">\n";
  }
  text += "]>\n<lolz>&lol9;</lolz>";
  Document d;
  EXPECT_FALSE(d.LoadXml(text));
  EXPECT_EQ(d.GetParseError().code, kXmlErrEntityDeclaration);
  EXPECT_EQ(d.GetParseError().line, 3);
  EXPECT_EQ(d.GetParseError().linePos, 1);
}

// What stays allowed: the predefined entities, character references, a
// document type declaration without entities, and entity-like text inside
// comments, CDATA sections and processing instructions.
TEST(SecurityTest, PredefinedEntitiesAndCharacterReferencesLoad) {
  Document d;
  ASSERT_TRUE(d.LoadXml(std::string_view(
      "<!DOCTYPE r SYSTEM \"r.dtd\" [ <!-- <!ENTITY no \"\"> --> <!ELEMENT r ANY> ]>"
      "<r a=\"&lt;&#65;&#x42;\"><!-- &c; --><?pi &d; ?><![CDATA[&e;]]>&amp;&apos;&quot;&gt;&#x263A;"
      " & x &f</r>")))
      << d.GetParseError().reason;
  EXPECT_EQ(d.DocumentElement().GetAttribute("a"), "<AB");
  EXPECT_EQ(d.DocumentElement().Text(), "&e;&'\">\u263A & x &f");
}

std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<e>";
  text += "x";
  for (int i = 0; i < depth; ++i) text += "</e>";
  return text;
}

TEST(LimitTest, NestingUpToTheLimitWorksThroughout) {
  Document d;
  const std::string text = Nested(kMaxNestingDepth);
  ASSERT_TRUE(d.LoadXml(text)) << d.GetParseError().reason;
  Node leaf = d.DocumentElement();
  int depth = 1;
  while (leaf.FirstChild().IsElement()) {
    leaf = leaf.FirstChild();
    ++depth;
  }
  EXPECT_EQ(depth, kMaxNestingDepth);
  EXPECT_EQ(leaf.Text(), "x");
  EXPECT_EQ(d.DocumentElement().Text(), "x");
  EXPECT_EQ(d.DocumentElement().Xml(), text);
  EXPECT_EQ(d.AsNode().GetElementsByTagName("e").Length(), static_cast<std::size_t>(kMaxNestingDepth));
  const std::optional<NodeList> all = d.DocumentElement().SelectNodes(".//e");
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->Length(), static_cast<std::size_t>(kMaxNestingDepth - 1));
  EXPECT_EQ(leaf.SelectSingleNode("/e")->Xml(), text);
  EXPECT_FALSE(d.Save({.declaration = true, .indent = true}).empty());
}

TEST(LimitTest, DeeperNestingIsRefused) {
  for (int depth : {kMaxNestingDepth + 1, 200000}) {
    SCOPED_TRACE(depth);
    Document d;
    EXPECT_FALSE(d.LoadXml(Nested(depth)));
    EXPECT_EQ(d.GetParseError().code, kXmlErrTooDeep);
    EXPECT_EQ(d.GetParseError().line, 1);
    EXPECT_EQ(d.GetParseError().linePos, 3 * kMaxNestingDepth + 1);  // the first element too deep
    ExpectEmpty(d);
  }
}

TEST(LimitTest, DeepTreesBuiltInMemorySaveAndDestroySafely) {
  constexpr int kDepth = 100000;
  auto d = std::make_unique<Document>();
  Node n = d->AsNode().AddElement("e");
  for (int i = 1; i < kDepth; ++i) n = n.AddElement("e");
  n.AddText("x");
  const std::string saved = d->Save();
  EXPECT_EQ(saved, Nested(kDepth));
  EXPECT_EQ(d->DocumentElement().Text(), "x");
  d.reset();  // destruction must not recurse either
  Document reloaded;
  EXPECT_FALSE(reloaded.LoadXml(saved));
  EXPECT_EQ(reloaded.GetParseError().code, kXmlErrTooDeep);
}

}  // namespace
}  // namespace tk::xml
