// The reader of block source texts: the calls it makes for each construct,
// its stops with line and column, and a callback stopping it.
#include "host/srcparse/source_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/codepage.h"
#include "tests/srcparse/recorder.h"

namespace source_reader_test {

using srcparse_test::CAsciiRecorder;
using tk::srcparse::SourceReader;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Runs whole source texts through the reader and compares the recorded calls, or the error text
// and line, with what each construct should give. The texts are written as UTF-8 and converted to
// Windows-1252 where they may hold other than ASCII characters, since the reader takes its input
// in that code page; the recorder gives UTF-8 back. The first tests cover complete blocks, the
// next ones faults and refusals by a callback, and the last one the scanning of single words and
// the unescaping of comments without a reader.
std::vector<std::string> Calls(const std::string& utf8, HRESULT expect = S_OK) {
  auto rec = tk::com::MakeComObject<CAsciiRecorder>();
  SourceReader reader;
  EXPECT_EQ(reader.Run(tk::Utf8ToCp1252(utf8), rec.Get()), expect) << reader.ErrorText();
  return rec->calls;
}

TEST(SourceReaderCalls, HeadOfABlock) {
  // Mixes known and unknown entries on purpose: "Colour: red", "oops" without a colon and
  // "Dialect: x" have to be reported without ending the parse.
  const std::string text =
      "FUNCTION_BLOCK \"Tank\"\r\n"
      "(*$_COM two ( *lines* )\r\n"
      "of text*)\r\n"
      "\r\n"
      "{ Z9_linklist := A; B;  }\r\n"
      "(*$_CMPSET\r\n"
      "         Z9Takro-Version: 5000\r\n"
      "         WarningLevel: All\r\n"
      "         RuntimeBlock: FC 12\r\n"
      "         Colour: red\r\n"
      "         oops\r\n"
      "*)\r\n"
      "(*$_SETTINGS\r\n"
      "         ProgLang: FBD\r\n"
      "         Dialect: x\r\n"
      "*)\r\n"
      "\r\n"
      "VAR_INPUT\r\n"
      "\r\n"
      "END_VAR\r\n"
      "\r\n"
      "END_FUNCTION_BLOCK\r\n";
  // Line ends arrive as a single \n, and "( *lines* )" in the comment is turned back into
  // "(*lines*)". The block's name keeps its quotes. Of "FC 12" only the number is passed on, and
  // an unknown option is named without its value. The declaration lines are passed one by one, the
  // blank one included, but END_VAR comes with the closing call and the blank line after it leaves
  // no trace.
  EXPECT_THAT(Calls(text), ElementsAreArray({
                               "SetBlockName(\"Tank\")",
                               "SetBlockComment( two (*lines*)\nof text)",
                               "AddLinkListText(Z9_linklist)",
                               "AddLinkListText(A;)",
                               "AddLinkListText(B;)",
                               "EndLinkList()",
                               "BeginSettings()",
                               "SetSettingsVersion(5000)",
                               "SetWarningLevel(All)",
                               "SetTargetNumber(12)",
                               "UnknownOption(Colour)",
                               "UnknownOption(oops)",
                               "EndSettings()",
                               "BeginCondLanguage()",
                               "SetCondLanguage(FBD)",
                               "UnknownLanguage(Dialect)",
                               "EndCondLanguage()",
                               "BeginUserInterface()",
                               "AppendUserText(VAR_INPUT\n)",
                               "AppendUserText(\n)",
                               "EndUserInterface(END_VAR)",
                               "EndBlock()",
                           }));
}

TEST(SourceReaderCalls, StepsTransitionsAndPermanentOperations) {
  // The literal is split after \xA7 because a hex escape takes in all hex digits that follow: with
  // "A B" directly behind it, the A would become part of the escape.
  const std::string text =
      "PROGRAM FB7\n"
      "PERM_CONDITION_AT_BEGIN\n"
      "(FC5) (CALL   P0 := M0.0   P1 := \"A B\"\n"
      "               P2 := #\"x y\"#   P3 := #3#) ; \n"
      "M5.0 (=) := E5.0 AND #\"odd name\"# ; \n"
      "END_PERM_CONDITION\n"
      "INITIAL_STEP (*$_DELETE*) #\"Fill up\"# (*$_NUM 1*):\n"
      "(*$_COM Fill@opens*)\n"
      "SUPERVISION\n"
      " :=  E1.0 ; \n"
      "END_SUPERVISION\n"
      "INTERLOCK\n"
      " CONDITION :=  E2.0\n"
      "END_INTERLOCK\n"
      "#3#   (S) ; \n"
      "M1.1   (D   T#5S)\n"
      "(FB10,DB10) (SYM_CALL   IN := \xC2\xA7"
      "A B\xC2\xA7)\n"
      "END_STEP\n"
      "TRANSITION Go (*$_NUM 1*)\n"
      "  FROM ( S1, S2) \n"
      "  TO (S3, S4) :\n"
      "  :=  E0.0 ; \n"
      "END_TRANSITION\n"
      "TRANSITION (*$_NUM 2*)\n"
      "  FROM S3\n"
      "  TO S1 (*$_JUMP*)\n"
      "END_TRANSITION\n"
      "TRANSITION T3 (*$_NUM 3*)\n"
      "  FROM S4\n"
      "  TO \n"
      "END_TRANSITION\n"
      "END_PROGRAM\n";
  // The order of calls is not always that of the text. CALL is reported before the block called,
  // though FC5 stands first, and a step's or transition's number comes before its name. The number
  // is passed with its whole comment, "(*$_NUM 1*)". Quotes around parameter values are removed,
  // but #3# stays as it is. EndPermCondition comes twice for one BeginPermCondition, so a receiver
  // cannot count on pairs. A transition without a name or condition simply lacks those calls, an
  // empty TO still gives BeginTo and EndTo, and a jump adds the item $_JUMP after its step.
  EXPECT_THAT(Calls(text), ElementsAreArray({
                               "SetBlockName(FB7)",
                               "BeginPermCall()",
                               "AddToken(CALL)",
                               "AddTokenLast(FC5)",
                               "AddToken(P0)",
                               "AddTokenLast(M0.0)",
                               "AddToken(P1)",
                               "AddTokenLast(A B)",
                               "AddToken(P2)",
                               "AddTokenLast(x y)",
                               "AddToken(P3)",
                               "AddTokenLast(#3#)",
                               "EndPermCall(-1)",
                               "BeginPermCondition()",
                               "SetPermConditionOperand(M5.0 (=) := )",
                               "AddConditionText(E5.0)",
                               "AddConditionText(AND)",
                               "AddQuotedText(odd name)",
                               "EndPermCondition(-1)",
                               "EndPermCondition(-1)",
                               "BeginStep(-1)",
                               "SetDeleted()",
                               "SetStepNumber((*$_NUM 1*))",
                               "SetStepName(Fill up)",
                               "SetStepComment( Fill@opens)",
                               "BeginSupervision()",
                               "AddConditionText(E1.0)",
                               "EndSupervision()",
                               "BeginInterlock()",
                               "AddConditionText(E2.0)",
                               "EndInterlock()",
                               "BeginAction(#3#)",
                               "SetActionText(S)",
                               "EndAction()",
                               "BeginAction(M1.1)",
                               "SetActionText(D)",
                               "SetActionOperand2(T#5S)",
                               "EndAction()",
                               "BeginSimpleAction()",
                               "AddToken(SYM_CALL)",
                               "AddTokenLast(FB10,DB10)",
                               "AddToken(IN)",
                               "AddTokenLast(A B)",
                               "EndCallAction()",
                               "EndAction()",
                               "EndStep()",
                               "BeginTransition()",
                               "SetTransitionNumber((*$_NUM 1*))",
                               "SetTransitionName(Go)",
                               "BeginFrom()",
                               "AddFromToItem(S1)",
                               "AddFromToItem(S2)",
                               "EndFrom()",
                               "BeginTo()",
                               "AddFromToItem(S3)",
                               "AddFromToItem(S4)",
                               "EndTo()",
                               "BeginCondition()",
                               "AddConditionText(E0.0)",
                               "EndCondition()",
                               "EndTransition()",
                               "BeginTransition()",
                               "SetTransitionNumber((*$_NUM 2*))",
                               "BeginFrom()",
                               "AddFromToItem(S3)",
                               "EndFrom()",
                               "BeginTo()",
                               "AddFromToItem(S1)",
                               "AddFromToItem($_JUMP)",
                               "EndTo()",
                               "EndTransition()",
                               "BeginTransition()",
                               "SetTransitionNumber((*$_NUM 3*))",
                               "SetTransitionName(T3)",
                               "BeginFrom()",
                               "AddFromToItem(S4)",
                               "EndFrom()",
                               "BeginTo()",
                               "EndTo()",
                               "EndTransition()",
                               "EndBlock()",
                           }));
}

TEST(SourceReaderStops, FaultsAtTheirLineAndColumn) {
  const struct {
    const char* text;
    int line;
    // Only a part of the message has to match, so some cases leave out the column or the line.
    const char* message;
  } cases[] = {
      {"", 1, "line 1, column 1: FUNCTION_BLOCK or PROGRAM expected"},
      {"FUNCTION_BLOCK\n", 1, "line 1, column 15: the block's name or number expected"},
      {"PROGRAM P\nSTEP S1 (*$_NUM 1*)\nEND_STEP\n", 2, "line 2, column 20: : expected after the step's number"},
      {"PROGRAM P\nSTEP S1 (*$_NUM 1\n", 2, "line 2, column 18: *) expected after the number"},
      {"PROGRAM P\nSTEP S1 (*$_NUM 1*):\n  M1.0   (S\nEND_STEP\n", 3, "line 3, column 12: ) expected after the action"},
      {"PROGRAM P\nSTEP S1 (*$_NUM 1*):\nM1.0   (S)   x\n", 3, "line 3"},
      {"PROGRAM P\nTRANSITION T (*$_NUM 1*)\n  FROM S1\n  FROM S2\n", 4, "line 4, column 3: TO expected"},
      {"PROGRAM P\nTRANSITION T (*$_NUM 1*)\n  FROM S1\n  TO (S2, S3\n", 4, "line 4, column 13: ) expected"},
      {"PROGRAM P\nTRANSITION T (*$_NUM 1*)\n  FROM (S1, , S2)\n", 3, "a step's name expected in the list"},
      {"PROGRAM P\nTRANSITION T (*$_NUM 1*)\n  FROM S1\n  TO S2\nEND_TRANSITION\n", 6,
       "line 6, column 1: END_FUNCTION_BLOCK or END_PROGRAM expected"},
      {"PROGRAM P\nPERM_CONDITION_AT_END\nM1.0\n", 3, "line 3, column 5: := expected in the permanent condition"},
      {"PROGRAM P\nPERM_CONDITION_AT_END\n(FC1) (CALL   A B)\n", 3, ":= expected after the parameter A"},
      {"PROGRAM P\n{ Other := A; }\n", 2, "Z9_linklist := expected"},
      {"PROGRAM P\nSTEP \xC3\xA4\xC3\xA4 S1 (*$_NUM 1*):\n", 2, "line 2, column 9: (*$_NUM expected"},
      {"PROGRAM P\nEND_PROGRAM x\n", 2, "line 2, column 12: nothing may follow END_PROGRAM"},
  };
  for (const auto& c : cases) {
    auto rec = tk::com::MakeComObject<CAsciiRecorder>();
    SourceReader reader;
    EXPECT_EQ(reader.Run(tk::Utf8ToCp1252(c.text), rec.Get()), S_FALSE) << c.text;
    EXPECT_EQ(reader.ErrorLine(), c.line) << c.text;
    EXPECT_THAT(reader.ErrorText(), HasSubstr(c.message)) << c.text;
    // Other calls may already have gone out when the fault is found, so EndBlock is what tells a
    // receiver that the block was read to its end.
    EXPECT_EQ(std::count(rec->calls.begin(), rec->calls.end(), "EndBlock()"), 0) << c.text;
  }
}

TEST(SourceReaderStops, ACallbackStopsTheParse) {
  const std::string text = "PROGRAM P\nSTEP S1 (*$_NUM 1*):\nEND_STEP\nEND_PROGRAM\n";
  // A failure code such as E_ABORT is handed on unchanged, whereas the success code 2 comes back
  // as S_FALSE. Any answer here other than S_OK ends the parse.
  const struct {
    HRESULT answer;
    HRESULT result;
  } cases[] = {{S_FALSE, S_FALSE}, {E_ABORT, E_ABORT}, {static_cast<HRESULT>(2), S_FALSE}};
  for (const auto& c : cases) {
    auto rec = tk::com::MakeComObject<CAsciiRecorder>();
    rec->stopAt = "SetStepName(S1)";
    rec->stopWith = c.answer;
    SourceReader reader;
    // Passed without conversion, as the text is plain ASCII and its bytes are the same in both
    // code pages.
    EXPECT_EQ(reader.Run(text, rec.Get()), c.result);
    // The recorder notes a call before it answers, so the refused call itself is the last entry;
    // EndStep or EndBlock after it would mean that the reader went on.
    EXPECT_EQ(rec->calls.back(), "SetStepName(S1)") << "nothing after the refusal";
    // S_FALSE can mean a faulty text or a refusal, and the empty error text is what separates
    // them. The line is still set, here to that of the step.
    EXPECT_EQ(reader.ErrorText(), "") << "the callback has told why";
    EXPECT_EQ(reader.ErrorLine(), 2);
  }
}

TEST(SourceReaderWords, QuotedFormsAndComments) {
  const struct {
    const char* line;
    // Characters that end an unquoted word besides a blank; inside a closed pair of quotes they
    // have no effect.
    const char* stops;
    const char* text;
    // True only for the #"..."# form. Words in section signs or plain double quotes lose their
    // marks too, but count as unquoted.
    bool quoted;
    // Byte offset just after the word. For "  M1.0   (S)" it is 6: two leading blanks skipped,
    // four characters read, the blanks behind left alone. The section signs take two bytes each,
    // so that word ends at 7. Quotes followed by more, as in "DB".X, stay in the text, and a quote
    // that is never closed is read as an ordinary character, so the word ends at the blank, at 5.
    size_t end;
  } cases[] = {
      {"  M1.0   (S)", "(", "M1.0", false, 6},
      {"#\"a b\"#)", ")", "a b", true, 7},
      {"\xC2\xA7"
       "A B\xC2\xA7 x",
       "", "A B", false, 7},
      {"\"A B\")", ")", "A B", false, 5},
      {"\"DB\".X)", ")", "\"DB\".X", false, 6},
      {"\"open x", "", "\"open", false, 5},
  };
  for (const auto& c : cases) {
    // The scanner moves this position forward through its argument, so each case needs a fresh
    // start at 0.
    size_t pos = 0;
    const tk::srcparse::SourceWord w = tk::srcparse::ScanSourceWord(c.line, pos, c.stops);
    EXPECT_EQ(w.text, c.text) << c.line;
    EXPECT_EQ(w.quoted, c.quoted) << c.line;
    EXPECT_EQ(pos, c.end) << c.line;
  }
  // Only a parenthesis and a star parted by one blank are joined again. The "(* *)" at the end has
  // its blank between the two stars and stays as it is.
  EXPECT_EQ(tk::srcparse::UnescapeSourceComment("( *x* ) (* *)"), "(*x*) (* *)");
}

}  // namespace source_reader_test
