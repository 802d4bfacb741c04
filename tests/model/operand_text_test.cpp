// Tokenizing action and condition lines and finding the part at a caret or
// a selection.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/edit_window.h"
#include "model/part_detection.h"
#include "model/string_analyser.h"
#include "model/string_tokenizer.h"

namespace operand_text_test {

// Keeps spelling and order and drops the positions, which have a test of their own.
std::vector<std::string> Texts(const std::vector<CToken>& tokens) {
  std::vector<std::string> out;
  for (const CToken& t : tokens) out.push_back(t.text);
  return out;
}

using Texts_t = std::vector<std::string>;

// One line and the three lists it must fall into, each from left to right. A piece that appears in
// none of them, such as a comma or a parenthesis, is a separator.
struct TokenCase {
  const char* line;
  Texts_t operands, operators, functions;
};

TEST(OperandTextTokens, LinesSortIntoOperandsOperatorsAndFunctionNames) {
  // A typed operator needs an end behind its letter: "+I MW12" gives "+I", but in "+IMW10" the
  // letter belongs to the name and "+" stands alone. A blank inside quotes does not split, so "a
  // b" stays whole, but an unclosed quote loses that effect and "ab c splits at the blank.
  // Function names count without parentheses too, as AND and NOT show.
  const TokenCase cases[] = {
      {"S1 := MW10 +I MW12", {"S1", "MW10", "MW12"}, {":=", "+I"}, {}},
      {"\"Motor on\" := M1.0", {"\"Motor on\"", "M1.0"}, {":="}, {}},
      {"+IMW10", {"IMW10"}, {"+"}, {}},
      {"MW2 := sqrt(MW4)", {"MW2", "MW4"}, {":="}, {"sqrt"}},
      {"A:=B", {"A", "B"}, {":="}, {}},
      {"A:B", {"A", "B"}, {":"}, {}},
      {"MW10+MW12", {"MW10", "MW12"}, {"+"}, {}},
      {"MW10 *r MW12", {"MW10", "MW12"}, {"*r"}, {}},
      {"MW10 -D", {"MW10"}, {"-D"}, {}},
      {"M1.0 AND NOT M1.1", {"M1.0", "M1.1"}, {}, {"AND", "NOT"}},
      {"DB1.\"a b\" := 5", {"DB1.\"a b\"", "5"}, {":="}, {}},
      {"\"a b\" \"c d\"", {"\"a b\"", "\"c d\""}, {}, {}},
      {"\"ab c", {"\"ab", "c"}, {}, {}},
      {"A % B", {"A", "B"}, {"%"}, {}},
      {"x", {"x"}, {}, {}},
      {"  , ( ) ", {}, {}, {}},
      {"", {}, {}, {}},
      {"Zähler := MW2", {"Zähler", "MW2"}, {":="}, {}},
  };
  CSimpleTokenizer tokenizer;
  // One manager serves all lines, so a token left over from the previous line would make the next
  // case fail.
  CTokenManager tokens(&tokenizer);
  for (const TokenCase& c : cases) {
    tokens.Tokenize(c.line);
    EXPECT_EQ(c.operands, Texts(tokens.GetOperands())) << c.line;
    EXPECT_EQ(c.operators, Texts(tokens.GetOperators())) << c.line;
    EXPECT_EQ(c.functions, Texts(tokens.GetFunctionNames())) << c.line;
  }
}

// Positions are half open: start is the first byte and end the one behind the last. MW12 fills
// bytes 14 to 17 of an 18 byte line, hence 14 and 18.
TEST(OperandTextTokens, TokensKnowWhereTheyStandAndANewTextReplacesThem) {
  CSimpleTokenizer tokenizer;
  CTokenManager tokens(&tokenizer);
  tokens.Tokenize("S1 := MW10 +I MW12");
  ASSERT_EQ(3u, tokens.GetOperands().size());
  // Refers into the manager's list, which the next Tokenize replaces, so it must not be read after
  // that call.
  const CToken& mw12 = tokens.GetOperands()[2];
  EXPECT_EQ(14, mw12.start);
  EXPECT_EQ(18, mw12.end);
  EXPECT_EQ(3, tokens.GetOperators()[0].start);
  EXPECT_EQ(5, tokens.GetOperators()[0].end);

  tokens.Tokenize("Zähler := MW2");
  ASSERT_EQ(2u, tokens.GetOperands().size()) << "the tokens of the previous line are gone";
  EXPECT_EQ(0, tokens.GetOperands()[0].start);
  EXPECT_EQ(7, tokens.GetOperands()[0].end) << "byte offsets: the umlaut takes two bytes";
  // Zähler takes bytes 0 to 6, the assignment 8 and 9, and MW2 starts at 11; counted in characters
  // it would be 10.
  EXPECT_EQ(11, tokens.GetOperands()[1].start);

  // Without a tokenizer the manager yields no tokens instead of failing.
  CTokenManager none(nullptr);
  none.Tokenize("A := B");
  EXPECT_TRUE(none.GetOperands().empty());
}

// The end is inclusive here, unlike the end of a CToken: MW10 after two blanks gives 2 and 5,
// where a token would say 2 and 6. A single character therefore has equal bounds.
TEST(OperandTextTokens, NextTokenAnswersInclusiveBoundsOrMinusOne) {
  CSimpleTokenizer t;
  struct Case {
    const char* text;
    int start, end;
  };
  const Case cases[] = {{"  MW10 x", 2, 5}, {":=B", 0, 1}, {"+I", 0, 1}, {"+Ix", 0, 0}, {" ,", -1, -1},
                        {"a", 0, 0},        {"ab+", 0, 1},  {"\"x y\"", 0, 4}};
  for (const Case& c : cases) {
    // A value no case expects, so a call that finds nothing must be seen to write -1 and not just
    // leave the variable alone.
    int end = 99;
    EXPECT_EQ(c.start, t.NextToken(c.text, end)) << c.text;
    EXPECT_EQ(c.end, end) << c.text;
  }
}

TEST(OperandTextTokens, TablesOfTheTokenizer) {
  CSimpleTokenizer t;
  // Names are compared whole and without regard to case, so Sqrt matches and SQRTX does not.
  for (const char* name : {"BCD_TO_NUM", "int_to_dint", "Sqrt", "ror", "MOD"}) EXPECT_TRUE(t.IsFunctionName(name)) << name;
  for (const char* name : {"SQRTX", "", "M1.0"}) EXPECT_FALSE(t.IsFunctionName(name)) << name;
  for (const char* op : {"+", "-", "*", "/", "%", ":", "+i", "/R", ":="}) EXPECT_TRUE(t.IsOperator(op)) << op;
  for (const char* op : {"=", "+X", "++", "MW1"}) EXPECT_FALSE(t.IsOperator(op)) << op;
  EXPECT_TRUE(t.IsAssignment(":="));
  EXPECT_FALSE(t.IsAssignment(":"));
  // The prefix counts even with a name directly behind it, where NextToken would stop after the
  // sign. -1 covers a lone "-" as well, so it does not mean that no operator is there.
  EXPECT_EQ(2, t.OperatorPrefixLength("-dMW2"));
  EXPECT_EQ(-1, t.OperatorPrefixLength("-"));
  EXPECT_EQ(-1, t.OperatorPrefixLength("MW2"));
  EXPECT_TRUE(t.IsSeparator('(') && t.IsSeparator(',') && t.IsSeparator(' '));
  // The point has to stay inside a token, otherwise M1.0 would fall into two operands.
  EXPECT_FALSE(t.IsSeparator('.'));
  EXPECT_TRUE(t.IsQuote('"'));
  EXPECT_FALSE(t.IsQuote('\''));
}

// The result is a position counted from 1, with 0 for not found. The second argument allows for
// blanks around the text and the third for a difference in case: " mw12 " needs both to reach
// Mw12, the third operand. The text is passed by reference and may be rewritten.
TEST(OperandTextTokens, FindOperandTrimsAndTakesTheTokensSpelling) {
  CSimpleTokenizer tokenizer;
  CTokenManager tokens(&tokenizer);
  tokens.Tokenize("S1 := MW10 +I Mw12");
  std::string text = " mw12 ";
  EXPECT_EQ(0, tokens.FindOperand(text, FALSE, TRUE));
  EXPECT_EQ(3, tokens.FindOperand(text, TRUE, TRUE));
  EXPECT_EQ("Mw12", text);
  // Set anew because the successful search replaced the text with the token's spelling. Here the
  // case counts, so nothing is found and the text stays as it is.
  text = "mw10";
  EXPECT_EQ(0, tokens.FindOperand(text, TRUE, FALSE));
  EXPECT_EQ("mw10", text);
  text = "S1";
  EXPECT_EQ(1, tokens.FindOperand(text, FALSE, FALSE));
  text = ":=";
  EXPECT_EQ(0, tokens.FindOperand(text, FALSE, FALSE)) << "operators are not operands";
}

enum Kind { kOperand, kManual, kEx, kAll };

// Builds a new detection for each case, so no text or result is carried from one to the next.
std::unique_ptr<CPartDetection> Make(Kind kind) {
  switch (kind) {
    case kOperand: return std::make_unique<COperandDetection>();
    case kManual: return std::make_unique<CManualOperandDetection>();
    case kEx: return std::make_unique<COperandDetectionEx>();
    case kAll: return std::make_unique<CAllDetection>();
  }
  // Not reached for the four kinds; it gives the function a return value on every path.
  return nullptr;
}

// The position is the caret and goes to every strategy; the selection bounds matter for kEx, which
// falls back to the caret when they are equal. For the other kinds, start, end and text are not
// compared when found is FALSE.
struct DetectCase {
  const char* what;
  Kind kind;
  int position, selStart, selEnd;
  BOOL found;
  int start, end;
  const char* text;
};

TEST(OperandTextDetection, EachStrategyPicksItsPart) {
  // "S1 := MW10 +I MW12  sqrt(MW4)"
  //  0123456789012345678901234567890
  const std::string line = "S1 := MW10 +I MW12  sqrt(MW4)";
  // Both edges of an operand count as touching it: MW10 spans 6 to 10 and is found at 6 and at 10.
  // The manual kind also accepts a free spot, so 19 between two blanks yields an empty part. A
  // selection from 5 to 9 is narrowed past the blank and widened to the whole operand, 6 to 10.
  // Selecting 26 to 99 ends at 29, the length of the line.
  const DetectCase cases[] = {
      {"caret right after an operand", kOperand, 10, 10, 10, TRUE, 6, 10, "MW10"},
      {"caret before an operand", kOperand, 6, 6, 6, TRUE, 6, 10, "MW10"},
      {"caret in an operator", kOperand, 12, 12, 12, FALSE, 12, 12, ""},
      {"manual: inside :=", kManual, 4, 4, 4, FALSE, 4, 4, ""},
      {"manual: between two blanks", kManual, 19, 19, 19, TRUE, 19, 19, ""},
      {"manual: inside a function name", kManual, 22, 22, 22, FALSE, 22, 22, ""},
      {"manual: at an operand", kManual, 16, 16, 16, TRUE, 14, 18, "MW12"},
      {"all: operator", kAll, 12, 12, 12, TRUE, 11, 13, "+I"},
      {"all: function name", kAll, 22, 22, 22, TRUE, 20, 24, "sqrt"},
      {"all: operand wins at a boundary", kAll, 25, 25, 25, TRUE, 25, 28, "MW4"},
      {"ex: empty selection works at the caret", kEx, 1, 8, 8, TRUE, 0, 2, "S1"},
      {"ex: inside one operand, blanks around", kEx, 0, 5, 9, TRUE, 6, 10, "MW10"},
      {"ex: part of an operand", kEx, 0, 7, 9, TRUE, 6, 10, "MW10"},
      {"ex: two operands", kEx, 0, 6, 18, FALSE, 6, 18, "MW12"},
      {"ex: past the end is clamped, the parenthesis is no operand", kEx, 0, 26, 99, FALSE, 25, 29, "MW4"},
  };
  CSimpleTokenizer tokenizer;
  CTokenManager tokens(&tokenizer);
  tokens.Tokenize(line);
  for (const DetectCase& c : cases) {
    std::unique_ptr<CPartDetection> d = Make(c.kind);
    d->SetText(line);
    // Detect reads the selection from these two and writes the part back into them, so each case
    // needs fresh copies.
    int start = c.selStart, end = c.selEnd;
    std::string text;
    EXPECT_EQ(c.found, d->Detect(c.position, tokens, start, end, text)) << c.what;
    // kEx fills in bounds and text even when it answers FALSE, and that is checked too: over two
    // operands it leaves 6 to 18 and the text of the last one.
    if (!c.found && c.kind != kEx) continue;
    EXPECT_EQ(c.start, start) << c.what;
    EXPECT_EQ(c.end, end) << c.what;
    EXPECT_EQ(c.text, text) << c.what;
  }
}

// An edit window double: text, selection and caret in characters.
class CEditDouble : public IEditWindow {
 public:
  std::string GetWindowText() override { return text; }
  // Hands out the selection as it was set, even with the start behind the end, so putting it in
  // order is up to the analyser.
  void GetSelection(long& start, long& end) override {
    start = selStart;
    end = selEnd;
  }
  long GetCaretCharIndex() override { return caret; }
  // Overwrites the stored selection, so a test can read from the fields what SelectInWindow chose.
  // The caret stays where it was.
  void SetSelection(long start, long end) override {
    selStart = start;
    selEnd = end;
  }
  std::string text;
  long selStart = 0, selEnd = 0, caret = 0;
};

// The window counts characters and the analysis counts bytes, so positions are converted on the
// way in and on the way back. Größe has 5 characters but 7 bytes, and everything behind it is
// shifted by 2.
TEST(OperandTextAnalyser, CaretInAWindowFindsAndSelectsTheOperandInCharacters) {
  CSimpleTokenizer tokenizer;
  CTokenManager tokens(&tokenizer);
  COperandDetectionEx detection;
  CStringAnalyser analyser(&detection, &tokens);
  CEditDouble edit;
  edit.text = "Größe := MW10";
  // An empty selection, which leaves the choice of the part to the detection at the caret.
  edit.selStart = edit.selEnd = edit.caret = 3;  // inside "Größe"
  analyser.AnalyseWindowText(edit);
  EXPECT_TRUE(analyser.HasPart());
  int start = -1, end = -1;
  std::string text;
  ASSERT_TRUE(analyser.GetPart(start, end, text, FALSE));
  EXPECT_EQ("Größe", text);
  EXPECT_EQ(0, start);
  EXPECT_EQ(7, end) << "bytes of the analysis";
  analyser.SelectInWindow(edit);
  EXPECT_EQ(0, edit.selStart);
  EXPECT_EQ(5, edit.selEnd) << "characters of the window";

  // A selection backwards over part of the second operand.
  edit.selStart = 12;
  // Characters 10 to 12 are the W1 inside MW10, which itself stands at 9 to 13.
  edit.selEnd = 10;
  edit.caret = 10;
  analyser.AnalyseWindowText(edit);
  ASSERT_TRUE(analyser.GetPart(start, end, text, FALSE));
  EXPECT_EQ("W1", text) << "a selection is taken as it stands";
  ASSERT_TRUE(analyser.GetPart(start, end, text, TRUE));
  EXPECT_EQ("MW10", text) << "forced, the detection widens it";
  // Selects the result of the latest GetPart. After the forced call that is the whole operand;
  // after the unforced one it would still have been W1.
  analyser.SelectInWindow(edit);
  EXPECT_EQ(9, edit.selStart);
  EXPECT_EQ(13, edit.selEnd);
}

// HasPart and GetPart agree in each case here: a caret inside the assignment has no part, a
// selection or an operand has one.
TEST(OperandTextAnalyser, SetTextAndMissingParts) {
  CSimpleTokenizer tokenizer;
  CTokenManager tokens(&tokenizer);
  CManualOperandDetection detection;
  CStringAnalyser analyser(&detection, &tokens);
  analyser.SetText("A := B", 3, 3);
  EXPECT_EQ(3, analyser.GetCaret());
  EXPECT_FALSE(analyser.HasPart()) << "inside :=";
  int start = 0, end = 0;
  std::string text = "x";
  EXPECT_FALSE(analyser.GetPart(start, end, text, FALSE));
  // The bounds are given backwards and come out in order, 5 and 6, around the B at the end of the
  // line.
  analyser.SetText("A := B", 6, 5);
  ASSERT_TRUE(analyser.GetPart(start, end, text, FALSE));
  EXPECT_EQ("B", text);
  EXPECT_EQ(5, analyser.GetResultStart());
  EXPECT_EQ(6, analyser.GetResultEnd());

  // With neither detection nor tokens an empty selection has nothing to offer, but a real one is
  // still answered from the text itself.
  CStringAnalyser bare(nullptr, nullptr);
  bare.SetText("A := B", 0, 0);
  EXPECT_FALSE(bare.HasPart());
  EXPECT_FALSE(bare.GetPart(start, end, text, FALSE));
  bare.SetText("A := B", 0, 1);
  EXPECT_TRUE(bare.GetPart(start, end, text, FALSE)) << "a selection needs no detection";
  EXPECT_EQ("A", text);
}

}  // namespace operand_text_test
