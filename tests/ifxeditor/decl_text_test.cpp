// The interface editor's declaration text: its reader on its own, and texts
// read into an editor and written back.
#include <gtest/gtest.h>

#include "host/ifxeditor/decl_reader.h"
#include "tests/ifxeditor/ifx_test_env.h"

namespace {

using namespace ifxtest;
using tk::ifx::DeclEntry;
using tk::ifx::DeclReadError;
using tk::ifx::DeclSection;
using tk::ifx::ReadDeclarations;
using tk::ifx::WriteDeclarations;

// One line per entry: section kind, depth, name, type, initial, comment.
std::vector<std::string> Flat(const std::vector<DeclSection>& sections) {
  std::vector<std::string> out;
  const auto walk = [&](auto&& self, const std::vector<DeclEntry>& entries, long kind, int depth) -> void {
    for (const DeclEntry& e : entries) {
      out.push_back(std::to_string(kind) + "/" + std::to_string(depth) + " " + e.name + "|" + e.type + "|" +
                    e.initial + "|" + e.comment);
      self(self, e.members, kind, depth + 1);
    }
  };
  for (const DeclSection& s : sections) walk(walk, s.items, s.kind, 0);
  return out;
}

TEST(DeclReader, ReadsWhatTheEditorWrites) {
  const struct {
    const char* text;
    std::vector<std::string> entries;
  } cases[] = {
      {"", {}},
      {"VAR_INPUT\r\n  start : BOOL; //go\r\nEND_VAR\r\n", {"1311/0 start|BOOL||go"}},
      // Keywords in any case, LF alone, END_VAR; and a missing ";".
      {"var_output\n done : bool\nend_var;\n", {"1321/0 done|bool||"}},
      {"VAR\r\n  rec : STRUCT //r\r\n    x : INT := 5;\r\n    in : STRUCT\r\n      y : WORD;\r\n    END_STRUCT;\r\n"
       "  END_STRUCT;\r\n  z : REAL := 1.5;\r\nEND_VAR\r\n",
       {"1341/0 rec|STRUCT||r", "1341/1 x|INT|5|", "1341/1 in|STRUCT||", "1341/2 y|WORD||", "1341/0 z|REAL|1.5|"}},
      // ";", ":=" and "//" inside quotes belong to the value.
      {"VAR_TEMP\r\n  s : STRING[9] := 'a;b//c:=d'; //x // y\r\nEND_VAR\r\n",
       {"1352/0 s|STRING[9]|'a;b//c:=d'|x // y"}},
      {"VAR_IN_OUT\r\n  p : ARRAY[1..2] OF STRUCT\r\n    q : BOOL;\r\n  END_STRUCT;\r\nEND_VAR\r\n",
       {"1331/0 p|ARRAY[1..2] OF STRUCT||", "1331/1 q|BOOL||"}},
  };
  for (const auto& c : cases) {
    std::vector<DeclSection> sections;
    DeclReadError error;
    ASSERT_TRUE(ReadDeclarations(c.text, &sections, &error)) << c.text << ": " << error.line << " " << error.message;
    EXPECT_EQ(Flat(sections), c.entries) << c.text;
    // What is read writes back to a text that reads to the same entries.
    std::vector<DeclSection> again;
    ASSERT_TRUE(ReadDeclarations(WriteDeclarations(sections), &again, &error)) << c.text;
    EXPECT_EQ(Flat(again), c.entries) << c.text;
  }
}

TEST(DeclReader, RefusesWithTheLine) {
  const struct {
    const char* text;
    int line;
  } cases[] = {
      {"a : BOOL;\r\n", 1},                                   // outside a section
      {"VAR_INPUT\r\n  a BOOL;\r\nEND_VAR\r\n", 2},           // no ":"
      {"VAR_INPUT\r\n  : BOOL;\r\nEND_VAR\r\n", 2},           // no name
      {"VAR_INPUT\r\n  a b : BOOL;\r\nEND_VAR\r\n", 2},       // a name with a space
      {"VAR_INPUT\r\n  a : ;\r\nEND_VAR\r\n", 2},             // no type
      {"VAR_INPUT\r\n  a : INT := ;\r\nEND_VAR\r\n", 2},      // no initial value
      {"VAR_INPUT\r\n  a : INT; b\r\nEND_VAR\r\n", 2},        // text after ";"
      {"VAR_INPUT\r\n  a : STRING := 'x;\r\nEND_VAR\r\n", 2},  // quote not closed
      {"VAR_INPUT\r\n  a : STRUCT := 1\r\nEND_VAR\r\n", 2},   // a structure with a value
      {"VAR\r\n  END_STRUCT;\r\nEND_VAR\r\n", 2},             // END_STRUCT alone
      {"VAR\r\n  s : STRUCT\r\nEND_VAR\r\n", 3},              // open structure
      {"VAR\r\n  a : INT;\r\n", 3},                           // no END_VAR
      {"VAR\r\n  a : INT; //x\x01y\r\nEND_VAR\r\n", 2},        // control character
  };
  for (const auto& c : cases) {
    std::vector<DeclSection> sections{{1311, {}}};
    DeclReadError error;
    EXPECT_FALSE(ReadDeclarations(c.text, &sections, &error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_FALSE(error.message.empty());
    EXPECT_TRUE(sections.empty());
  }
  // Nesting is bounded.
  std::string deep = "VAR\r\n";
  for (int i = 0; i <= tk::ifx::kMaxDeclDepth; ++i) deep += "s : STRUCT\r\n";
  std::vector<DeclSection> sections;
  DeclReadError error;
  EXPECT_FALSE(ReadDeclarations(deep, &sections, &error));
  EXPECT_EQ(error.line, tk::ifx::kMaxDeclDepth + 2);
}

class EditorText : public ::testing::Test {
 protected:
  void SetUp() override {
    editor = NewEditor();
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->CreateInterface(1), S_OK);
  }
  std::string Text() {
    Bstr text;
    EXPECT_EQ(editor->GetDeclarationText(Variant(true), &text), S_OK);
    return text.ToUtf8();
  }
  ComPtr<IIfxEditor> editor;
};

TEST_F(EditorText, ATextRoundTripsThroughTheEditor) {
  const std::string text =
      "VAR_INPUT\r\n  start : BOOL; //go\r\n  speed : INT := 5;\r\nEND_VAR\r\n"
      "VAR_OUTPUT\r\n  done : BOOL;\r\nEND_VAR\r\n"
      "VAR_IN_OUT\r\n  io : WORD;\r\nEND_VAR\r\n"
      "VAR\r\n  rec : STRUCT //record\r\n    x : BOOL := TRUE;\r\n    inner : STRUCT\r\n      y : DINT;\r\n"
      "    END_STRUCT;\r\n  END_STRUCT;\r\n  inst : FB 12;\r\nEND_VAR\r\n"
      "VAR_TEMP\r\n  t : TIME := T#0S;\r\nEND_VAR\r\n";
  Add(Section(editor.Get(), IFX_KIND_STATIC).Get(), "old", "INT");  // replaced by the text
  LONG line = -1;
  Bstr message;
  ASSERT_EQ(editor->ReadDeclarationText(Bstr(text), &line, &message), S_OK);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(Text(), text);
  // The items are those of the text, with kinds, places and addresses.
  ItemPtr stat = Section(editor.Get(), IFX_KIND_STATIC);
  EXPECT_EQ(Names(stat.Get()), (std::vector<std::string>{"rec", "inst"}));
  ItemPtr rec = Kids(stat.Get())[0];
  EXPECT_EQ(Kind(rec.Get()), IFX_KIND_STRUCT);
  EXPECT_EQ(Comment(rec.Get()), "record");
  EXPECT_EQ(Initial(Kids(rec.Get())[0].Get()), "TRUE");
  EXPECT_EQ(Kind(Kids(stat.Get())[1].Get()), IFX_KIND_DECLREF);
  LONG level = 0;
  Kids(Kids(rec.Get())[1].Get())[0]->get_Level(&level);
  EXPECT_EQ(level, 3);
  // An empty text empties the sections.
  ASSERT_EQ(editor->ReadDeclarationText(Bstr(""), &line, &message), S_OK);
  EXPECT_EQ(Text(), "");
}

TEST_F(EditorText, AnUnreadableTextChangesNothing) {
  Add(Section(editor.Get(), IFX_KIND_INPUT).Get(), "keep", "BOOL");
  const std::string before = Text();
  LONG line = 0;
  Bstr message;
  EXPECT_EQ(editor->ReadDeclarationText(Bstr("VAR\r\n  a : INT;\r\n  b INT;\r\nEND_VAR\r\n"), &line, &message),
            E_INVALIDARG);
  EXPECT_EQ(line, 3);
  EXPECT_FALSE(message.ToUtf8().empty());
  EXPECT_EQ(Text(), before);
  // Without an interface there is nothing to read into.
  editor->Discard();
  EXPECT_EQ(editor->ReadDeclarationText(Bstr("VAR\r\nEND_VAR\r\n"), &line, &message), E_UNEXPECTED);
}

TEST_F(EditorText, LineBreaksInTextsAreWrittenAsSpaces) {
  ItemPtr a = Add(Section(editor.Get(), IFX_KIND_INPUT).Get(), "a", "BOOL");
  a->put_Comment(Bstr("two\r\nlines"));
  EXPECT_EQ(Text(), "VAR_INPUT\r\n  a : BOOL; //two  lines\r\nEND_VAR\r\n");
  LONG line = 0;
  Bstr message;
  EXPECT_EQ(editor->ReadDeclarationText(Bstr(Text()), &line, &message), S_OK);
}

}  // namespace
