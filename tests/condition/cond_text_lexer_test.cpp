// The scanner of the condition text: the token of each written form,
// keywords in any letter case, quoting, identifiers and their range, the
// comparison operators, the word rules for "#" and ":", and the illegal
// characters with their positions.
#include "condition/model/text/cond_text_lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/model/text/cond_text_writer.h"

namespace cond_text_lexer_test {

using zem::CondTextDiagnostic;
using zem::CondTextProblem;
using zem::CondTextToken;
using zem::CondToken;

// Turns a token into a short label so that a whole scan can be compared as one string. Only
// comparisons, identifiers and operands carry their content. A keyword prints bare and an operand
// in brackets, so the keyword gives AND while the quoted word gives [and]. A lone "=" prints as it
// stands, but the operator "==" prints as CMP[==].
std::string Name(const CondTextToken& t) {
  switch (t.kind) {
    case CondToken::kEnd: return "END";
    case CondToken::kOr: return "OR";
    case CondToken::kXor: return "XOR";
    case CondToken::kAnd: return "AND";
    case CondToken::kNot: return "NOT";
    case CondToken::kCoil: return "COIL";
    case CondToken::kCompare: return "COMPARE";
    case CondToken::kEdge: return "EDGE";
    case CondToken::kPos: return "POS";
    case CondToken::kNeg: return "NEG";
    case CondToken::kMidline: return "MIDLINE";
    case CondToken::kFunction: return "FUNCTION";
    case CondToken::kInstance: return "INSTANCE";
    case CondToken::kIn: return "IN";
    case CondToken::kOut: return "OUT";
    case CondToken::kInOut: return "INOUT";
    case CondToken::kAssign: return ":=";
    case CondToken::kAssignCoil: return "=";
    case CondToken::kOpen: return "(";
    case CondToken::kClose: return ")";
    case CondToken::kComma: return ",";
    case CondToken::kColon: return "COLON";
    case CondToken::kHash: return "HASH";
    case CondToken::kSlash: return "/";
    case CondToken::kCmp: return "CMP[" + t.text + "]";
    case CondToken::kId: return "ID[" + std::to_string(t.id) + "]";
    case CondToken::kOperand: return "[" + t.text + "]";
  }
  // The switch has no default, so a kind without a case ends up here and shows as "?" in a failed
  // comparison.
  return "?";
}

// The tokens of a text, blank-separated, the end token left out; or
// "error <problem> at <position>".
std::string Scan(const std::string& text) {
  std::vector<CondTextToken> tokens;
  CondTextDiagnostic d;
  // A failed scan returns before any token is looked at, so the tokens ahead of the bad place
  // never show in the result. The problem appears as its enumerator value, which means the tables
  // below also pin those numbers.
  if (!zem::ScanConditionText(text, &tokens, &d))
    return "error " + std::to_string(static_cast<int>(d.problem)) + " at " + std::to_string(d.position);
  std::string out;
  for (const CondTextToken& t : tokens) {
    // An empty text therefore gives an empty string, which the last row of the token table
    // expects.
    if (t.kind == CondToken::kEnd) break;
    if (!out.empty()) out += ' ';
    out += Name(t);
  }
  return out;
}

// One row: the text to scan and the exact string that Scan must return for it, be it labels or the
// error form.
struct Case {
  const char* text;
  const char* tokens;
};

// The scanner takes the longest form that fits. "==I" is one operator with its type letter, but
// "=I" is an assignment followed by an operand. The letter counts only in upper case: "<D" is one
// token, "<>r" is two.
TEST(CondTextLexer, TokenTable) {
  // A hash-quoted operand ends only where a quote is directly followed by a hash, so the inner
  // quote in the a"b row belongs to the text. A colon inside a word stays there: "M1.0:=I0.0"
  // gives the operand M1.0: and then "=", while a blank before ":=" makes it one token.
  const Case cases[] = {
      // keywords in any letter case, and their one-character forms
      {"AND and And &", "AND AND AND AND"},
      {"or | xor ^ not !", "OR OR XOR XOR NOT NOT"},
      {"coil compare edge pos neg midline function instance in out inout",
       "COIL COMPARE EDGE POS NEG MIDLINE FUNCTION INSTANCE IN OUT INOUT"},
      // quoting makes a keyword an operand
      {"\"and\"", "[\"and\"]"},
      {"#\"and\"#", "[and]"},
      {"and1 and.x", "[and1] [and.x]"},
      // hash-quoted operands
      {"#\"a\"b\"#", "[a\"b]"},
      {"#\"a b,c(\"#", "[a b,c(]"},
      {"#\"a\"#.b", "[a] [.b]"},
      {"#\"\"#", "[]"},
      {"#\"x\"\"#", "[x\"]"},
      // identifiers
      {"@-12", "ID[-12]"},
      {"I0.0@3", "[I0.0] ID[3]"},
      {"@2147483647 @-2147483648", "ID[2147483647] ID[-2147483648]"},
      // comparison operators and the lone "="
      {"==I", "CMP[==I]"},
      {"=I", "= [I]"},
      {"<>r", "CMP[<>] [r]"},
      {"< <= <> > >= == <D >=X", "CMP[<] CMP[<=] CMP[<>] CMP[>] CMP[>=] CMP[==] CMP[<D] CMP[>=X]"},
      {"a=b", "[a] = [b]"},
      // ":" and "#" in and around words
      {"M1.0:=I0.0", "[M1.0:] = [I0.0]"},
      {"x := y", "[x] := [y]"},
      {"a# T#5S ## :#x", "[a#] [T#5S] [##] [:#x]"},
      {"# : ( ) , /", "HASH COLON ( ) , /"},
      {"PT / IN : TIME", "[PT] / IN COLON [TIME]"},
      {"PT/IN:TIME", "[PT] / [IN:TIME]"},
      {"#1#", "[#1#]"},
      // quoted parts inside an operand keep their quotes and any byte
      {"a\"x;\xe4\"b", "[a\"x;\xe4\"b]"},
      {"a(S)", "[a] ( [S] )"},
      {"  \t\r\na  ", "[a]"},
      {"", ""},
  };
  // EXPECT lets the loop go on after a failing row, and the streamed text tells which row it was.
  for (const Case& c : cases) EXPECT_EQ(Scan(c.text), c.tokens) << c.text;
}

// Positions are byte offsets from zero. A quote that is never closed is reported at the end of the
// text, so the four bytes of "abc with its opening quote give 4. A number out of range is reported
// at its "@", not at its digits.
TEST(CondTextLexer, IllegalCharactersAndNumbersEndTheScanWithTheirPosition) {
  // The rows give 110 for a character that fits no token, also for an "@" without digits, and 111
  // for an identifier outside the signed 32-bit range. The two limits themselves are accepted in
  // the token table.
  const Case cases[] = {
      {"@x", "error 110 at 0"},
      {"a @-", "error 110 at 2"},
      {"a.#", "error 110 at 2"},
      {"a.# b", "error 110 at 2"},
      {"a ; b", "error 110 at 2"},
      {"a$", "error 110 at 1"},
      {"'a'", "error 110 at 0"},
      {"a * b", "error 110 at 2"},
      {"x \xe4", "error 110 at 2"},
      {"a\x01", "error 110 at 1"},
      {"\"abc", "error 110 at 4"},
      {"#\"abc\"", "error 110 at 6"},
      {"@2147483648", "error 111 at 0"},
      {"a @-2147483649", "error 111 at 2"},
      {"@99999999999999999999999", "error 111 at 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Scan(c.text), c.tokens) << c.text;
}

// kOperand is the answer for a word that is no keyword. A longer word that merely begins with one,
// and the empty word, must get it too.
TEST(CondTextLexer, KeywordsAreWholeWords) {
  EXPECT_EQ(zem::CondTextKeyword("InOut"), CondToken::kInOut);
  EXPECT_EQ(zem::CondTextKeyword("inouts"), CondToken::kOperand);
  EXPECT_EQ(zem::CondTextKeyword("functions"), CondToken::kOperand);
  EXPECT_EQ(zem::CondTextKeyword(""), CondToken::kOperand);
}

TEST(CondTextLexer, PlainWordsAndQuotableTexts) {
  EXPECT_TRUE(zem::IsPlainConditionWord("S"));
  EXPECT_TRUE(zem::IsPlainConditionWord("SR_1"));
  // Written bare, several of these would scan as something else: AND as a keyword, "a b" as two
  // operands, "a(b)" as four tokens, and the empty text as none.
  for (const char* odd : {"", "MCR<", "MCR>", "AND", "a b", "a,b", "\"a\"", "=", "a(b)"})
    EXPECT_FALSE(zem::IsPlainConditionWord(odd)) << odd;
  // Quotes and hashes are allowed inside as long as no quote is directly followed by a hash; here
  // a blank stands between them.
  EXPECT_TRUE(zem::IsHashQuotable("M1.0 \"x\" #"));
  // This text contains the closing pair. Put between hash quotes it would read as two operands
  // joined by OR instead of one operand.
  EXPECT_FALSE(zem::IsHashQuotable("a\"# OR #\"b"));
  EXPECT_FALSE(zem::IsHashQuotable("\xe2\x82\xac\xe2\x86\x92"));  // an arrow has no ANSI byte
}

}  // namespace cond_text_lexer_test
