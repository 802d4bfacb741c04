// What an import tells: the messages of faulty and doubtful sources with
// their places (line, step or transition number), the limits of the block,
// and that a failed or cancelled import leaves nothing it made behind.
#include <gtest/gtest.h>

#include "model/act_list.h"
#include "model/step.h"
#include "model/transition.h"
#include "tests/model/source_import_support.h"

namespace source_import_messages_test {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A chain of `steps` steps and `transitions` transitions, T<i> from S<i>
// to S<i+1>; the transition below the last step ends the chain.
std::string LinearBody(int steps, int transitions) {
  std::string text;
  // Name and number of a step agree, and only the first step is marked initial.
  for (int i = 1; i <= steps; ++i)
    text += std::string(i == 1 ? "INITIAL_" : "") + "STEP S" + std::to_string(i) + " (*$_NUM " + std::to_string(i) +
            "*):\nEND_STEP\n\n";
  // With more transitions than steps, the surplus ones name a source step that is not in the text:
  // for 250 steps, T251 comes from S251. The limit case below still expects the limit message
  // alone.
  for (int i = 1; i <= transitions; ++i) {
    text += "TRANSITION T" + std::to_string(i) + " (*$_NUM " + std::to_string(i) + "*)\n  FROM S" +
            std::to_string(i) + "\n  TO " + (i < steps ? "S" + std::to_string(i + 1) : std::string("(*$_END*)")) +
            "\nEND_TRANSITION\n\n";
  }
  return text;
}

std::string Block(const std::string& body) { return SourceHead() + body + "END_FUNCTION_BLOCK\n"; }

// Nothing of a failed import is left: no chain, no node, no permanent
// operation, the settings and the comment as before.
void ExpectNothingLeft(CImportFixture& f, const std::string& what) {
  // Compares with the state of a new block, so it fits only a fixture whose block held nothing
  // before the import. Chains and nodes are counted separately, since a node may exist without
  // having been linked into a chain.
  EXPECT_EQ(f.Block()->GetChainCount(), 0u) << what;
  EXPECT_EQ(f.Block()->GetNodeCount(), 0u) << what;
  EXPECT_EQ(f.Block()->GetPermanentCount(TRUE), 0) << what;
  EXPECT_EQ(f.Block()->GetPermanentCount(FALSE), 0) << what;
  EXPECT_EQ(f.Block()->GetSettings(), DefaultCompilerSettings()) << what;
  EXPECT_EQ(f.Block()->GetComment(), "") << what;
  EXPECT_EQ(f.Block()->GetInterfaceSource(), "") << what;
}

TEST(SourceImportLimits, StepsAndTransitionsOfABlock) {
  // 250 is the highest count accepted for both kinds. With 251 of each, only the step message
  // appears, as the import has stopped before it could complain about the transitions. A lone step
  // without a transition is refused too.
  const struct {
    int steps, transitions;
    int result;
    std::vector<std::string> messages;
  } cases[] = {
      {250, 250, 1, {}},
      // The import stops at the first step beyond the limit.
      {251, 251, -1, {"7111 kind 100"}},
      {250, 251, -1, {"7112 kind 100"}},
      {1, 0, -1, {"7117 kind 100"}},
  };
  for (const auto& c : cases) {
    CImportFixture f;
    EXPECT_EQ(f.Import(Block(LinearBody(c.steps, c.transitions))), c.result) << c.steps << "/" << c.transitions;
    EXPECT_EQ(f.Messages(), c.messages) << c.steps << "/" << c.transitions;
    if (c.result < 0) ExpectNothingLeft(f, std::to_string(c.steps));
  }
}

TEST(SourceImportMessages, DoubtfulSourcesWithTheirPlaces) {
  const struct {
    const char* what;
    std::string body;
    int result;
    std::vector<std::string> messages;
  } cases[] = {
      {"a step number that is no number counts as 1",
       "INITIAL_STEP S1 (*$_NUM abc*):\nEND_STEP\n\nTRANSITION T1 (*$_NUM 1*)\n  FROM S1\n  TO (*$_END*)\n"
       "END_TRANSITION\n\n",
       1,
       {}},
      // Line 26 is the second step's head; the number is set all the same,
      // and the import fails.
      {"a duplicate step number",
       "INITIAL_STEP S1 (*$_NUM 1*):\nEND_STEP\n\nSTEP S2 (*$_NUM 1*):\nEND_STEP\n\n"
       "TRANSITION T1 (*$_NUM 1*)\n  FROM S1\n  TO S2\nEND_TRANSITION\n\n"
       "TRANSITION T2 (*$_NUM 2*)\n  FROM S2\n  TO (*$_END*)\nEND_TRANSITION\n\n",
       -1,
       {"7104 kind 900 line 26 '(*$_NUM 1*)'"}},
      {"a duplicate step name",
       "INITIAL_STEP S1 (*$_NUM 1*):\nEND_STEP\n\nSTEP S1 (*$_NUM 2*):\nEND_STEP\n\n"
       "TRANSITION T1 (*$_NUM 1*)\n  FROM S1\n  TO (*$_END*)\nEND_TRANSITION\n\n",
       -1,
       {"7103 kind 900 line 26 'S1'"}},
      {"a duplicate transition number",
       "INITIAL_STEP S1 (*$_NUM 1*):\nEND_STEP\n\nSTEP S2 (*$_NUM 2*):\nEND_STEP\n\n"
       "TRANSITION T1 (*$_NUM 1*)\n  FROM S1\n  TO S2\nEND_TRANSITION\n\n"
       "TRANSITION T2 (*$_NUM 1*)\n  FROM S2\n  TO (*$_END*)\nEND_TRANSITION\n\n",
       -1,
       {"7106 kind 900 line 34 '(*$_NUM 1*)'"}},
      {"a source step that does not exist",
       "INITIAL_STEP S1 (*$_NUM 1*):\nEND_STEP\n\n"
       "TRANSITION T1 (*$_NUM 1*)\n  FROM S1\n  TO S9\nEND_TRANSITION\n\n",
       -1,
       {"7118 kind 900 line 28 'S9'"}},
      {"a condition its condition object refuses",
       "INITIAL_STEP S1 (*$_NUM 1*):\nSUPERVISION\n CONDITION :=  E1.0 AND AND\nEND_SUPERVISION\nEND_STEP\n\n"
       "TRANSITION T1 (*$_NUM 1*)\n  FROM S1\n  TO (*$_END*)\nEND_TRANSITION\n\n",
       -1,
       {"7200 kind 900"}},
      {"a step of no chain",
       "INITIAL_STEP S1 (*$_NUM 1*):\nEND_STEP\n\nSTEP S2 (*$_NUM 2*):\nEND_STEP\n\n"
       "TRANSITION T1 (*$_NUM 1*)\n  FROM S1\n  TO (*$_END*)\nEND_TRANSITION\n\n",
       1,
       {}},
  };
  for (const auto& c : cases) {
    CImportFixture f;
    // The messages are printed with a wrong result, since the number alone does not tell which
    // check refused the source.
    EXPECT_EQ(f.Import(Block(c.body)), c.result) << c.what << ": " << testing::PrintToString(f.Messages());
    EXPECT_EQ(f.Messages(), c.messages) << c.what;
    if (c.result < 0) ExpectNothingLeft(f, c.what);
  }
}

TEST(SourceImportMessages, TheHighestNumberAndTheInitialMark) {
  CImportFixture f;
  ASSERT_EQ(f.Import(Block("INITIAL_STEP S1 (*$_NUM 999*):\nEND_STEP\n\n"
                           "TRANSITION T1 (*$_NUM 1*)\n  FROM S1\n  TO (*$_END*)\nEND_TRANSITION\n\n")),
            1);
  CNode* head = f.Block()->GetChain(0)->GetHead();
  // Must stop the test on failure, because the cast to CStep below is valid only for a step node.
  ASSERT_TRUE(head && head->IsStep());
  EXPECT_EQ(head->GetNumber(), 999);
  EXPECT_TRUE(static_cast<CStep*>(head)->m_initial);
}

// Writes the section in one of two frames: as a marked comment closed by "*)", or as CMPSET closed
// by END_CMPSET. The version line is always put first and is not part of the entries, so entry i,
// counted from 0, stands two lines plus i below the opening line.
std::string Settings(const std::string& version, const std::vector<std::string>& entries, bool framed) {
  std::string text = framed ? "(*$_CMPSET\n" : "CMPSET\n";
  text += "         Z9Takro-Version: " + version + "\n";
  for (const std::string& e : entries) text += "         " + e + "\n";
  text += framed ? "*)\n\n" : "END_CMPSET\n\n";
  return text;
}

TEST(SourceImportMessages, CompileSettings) {
  // The seven entries that the version 3000 cases start from; each case swaps exactly one, so that
  // its message can only come from that entry.
  const std::vector<std::string> k3000 = {"WarningLevel: All", "FBInterface: Standard", "SSBLevel: Array",
                                          "ASMsgLevel: No",    "CritAvail: F",          "SSkipOn: F",
                                          "AckReq: T"};
  // The list is taken by value, so k3000 stays as it is for the next case. An entry is found by
  // its prefix (rfind at position 0) and replaced in place, which keeps the count and the line of
  // the other entries. A prefix that matches nothing gives the list back unchanged.
  auto with = [&](std::vector<std::string> entries, const std::string& replace, const std::string& by) {
    for (std::string& e : entries)
      if (e.rfind(replace, 0) == 0) e = by;
    return entries;
  };
  std::vector<std::string> k5000 = k3000;
  for (const char* e : {"TargetMachine: KX500", "RuntimeBlock: FC ", "SyncAvail: F", "PermILMan: F",
                        "SWMLocked: F"})
    k5000.push_back(e);  // 12 entries, InitVarStat is missing
  // A refused option is mostly a warning and the import still returns 1; only the user-defined
  // interface makes it fail. In the last case Colour takes the place of AckReq, and the missing
  // AckReq brings no message of its own, since the unknown entry counts as well.
  const struct {
    const char* what;
    std::string settings;
    int result;
    std::vector<std::string> messages;
  } cases[] = {
      {"12 entries of version 5000 are a warning", Settings("5000", k5000, true), 1, {"7013 kind 100"}},
      {"the warning level Net is refused",
       Settings("3000", with(k3000, "WarningLevel", "WarningLevel: Net"), false),
       1,
       {"7007 kind 900"}},
      // The name is refused, and then the value it stands for (the warning
      // is listed before the error).
      {"a user-defined interface below version 5000",
       Settings("3000", with(k3000, "FBInterface", "FBInterface: UserDefined"), false),
       -1,
       {"7008 kind 900", "7502 kind 900"}},
      {"a flag that is neither T nor F",
       Settings("3000", with(k3000, "SSkipOn", "SSkipOn: X"), false),
       1,
       {"7011 kind 900"}},
      {"an unknown option counts and is named with its line",
       Settings("3000", with(k3000, "AckReq", "Colour: red"), false),
       1,
       {"7019 kind 900 line 12 'Colour'"}},
  };
  for (const auto& c : cases) {
    CImportFixture f;
    const std::string text =
        "FUNCTION_BLOCK FB7\n(*$_COM *)\n\n" + c.settings + "(*$_SETTINGS\n         ProgLang: LAD\n*)\n\n" +
        MinimalBody() + "END_FUNCTION_BLOCK\n";
    EXPECT_EQ(f.Import(text), c.result) << c.what;
    EXPECT_EQ(f.Messages(), c.messages) << c.what;
  }
}

TEST(SourceImportMessages, WarningsOverflowIntoAFailure) {
  std::vector<std::string> entries;
  // Each unknown option gives one warning, so 51 entries are one more than the list holds.
  for (int i = 0; i < 51; ++i) entries.push_back("Unknown" + std::to_string(i) + ": 1");
  CImportFixture f;
  EXPECT_EQ(f.Import("FUNCTION_BLOCK FB7\n" + Settings("3000", entries, false) + MinimalBody() +
                     "END_FUNCTION_BLOCK\n"),
            -1);
  uint16_t warnings = 0, errors = 0;
  f.Block()->GetImportReport().GetWarnings(warnings);
  const CImportMessageItem* e = f.Block()->GetImportReport().GetErrors(errors);
  // The warning that no longer fits is not stored; in its place one error is added, and that error
  // makes the import fail although no single entry would have.
  EXPECT_EQ(warnings, 50);
  ASSERT_EQ(errors, 1);
  EXPECT_EQ(e[0].number, 7600);
  ExpectNothingLeft(f, "overflow");
}

TEST(SourceImportMessagesList, BoundedListsAndTheFailedState) {
  CImportMessages m;
  // The number 0 stands for no message and adds nothing, whatever the other arguments are.
  m.Add(0, 1, 100);
  EXPECT_TRUE(m.IsEmpty());
  m.Add(7013, -5, 100);
  m.Add(7007, -5, 900);
  EXPECT_FALSE(m.HasFailed());
  // The message 7007 was added after 7013, yet 7013 is the number given back; callers cannot take
  // this for the most recent addition.
  EXPECT_EQ(m.GetLastNumber(), 7013);
  uint16_t count = 0;
  const CImportMessageItem* w = m.GetWarnings(count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(w[0].value, -5) << "the block keeps a negative value";
  EXPECT_EQ(w[1].value, 0) << "other places do not";
  for (int i = 0; i < 60; ++i) m.AddText(7118, i + 1, "S" + std::to_string(i));
  EXPECT_TRUE(m.HasFailed());
  const CImportMessageItem* e = m.GetErrors(count);
  ASSERT_EQ(count, 51);
  EXPECT_EQ(e[49].line, 50);
  EXPECT_EQ(e[50].number, 7601);
}

TEST(SourceImportFiles, EmptyAndMissingFiles) {
  {
    CImportFixture f;
    f.doc.askedNumber = 12;
    // An empty file gives 0, distinct from the 1 of an import and the -1 of a failure. The block
    // is still set up: it takes the asked number and gets one chain.
    EXPECT_EQ(f.ImportBytes(""), 0);
    EXPECT_EQ(f.doc.link.number, 12);
    EXPECT_THAT(f.doc.instanceDb, ElementsAre(12));
    EXPECT_EQ(f.Block()->GetChainCount(), 1u);
  }
  {
    CImportFixture f;
    f.doc.refuseNumber = true;
    // The refused number fails the import before the chain of the empty block remains, so the
    // count is 0 here and not 1.
    EXPECT_EQ(f.ImportBytes(""), -1);
    EXPECT_THAT(f.Messages(), ElementsAre("7404 kind 900"));
    EXPECT_EQ(f.Block()->GetChainCount(), 0u);
  }
  {
    CImportFixture f;
    // A file that cannot be found also returns 1, so the result alone does not show that something
    // was read; the message does.
    EXPECT_EQ(f.Block()->ImportSource(::testing::TempDir() + "no_such_source.awl"), 1);
    EXPECT_THAT(f.Messages(), ElementsAre("7401 kind 900"));
  }
}

TEST(SourceImportHeader, NumberNameAndInstanceDataBlock) {
  {
    CImportFixture f;
    // The header names the block by its number, so the symbol stays empty. The instance data block
    // is first set to 42 and then reset to 0 once it turns out to be foreign, and the list records
    // both calls.
    f.doc.foreignDb = TRUE;
    ASSERT_EQ(f.Import(SourceHead("FUNCTION_BLOCK FB42") + MinimalBody() + "END_FUNCTION_BLOCK\n"), 1);
    EXPECT_EQ(f.doc.link.number, 42);
    EXPECT_EQ(f.doc.link.symbol, "");
    EXPECT_THAT(f.doc.instanceDb, ElementsAre(42, 0)) << "a foreign instance data block is not taken";
  }
  {
    CImportFixture f;
    f.doc.refuseName = true;
    // The refusal concerns the header, but the check covers the whole block: the settings and
    // comment of the source must not stay behind either.
    EXPECT_EQ(f.Import(SourceHead() + MinimalBody() + "END_FUNCTION_BLOCK\n"), -1);
    EXPECT_THAT(f.Messages(), ElementsAre("7406 kind 900"));
    ExpectNothingLeft(f, "refused name");
  }
}

// Every way a text can be faulty ends the import with the parser's
// message at its line and column, and builds nothing.
TEST(SourceImportDamaged, FaultyTextsBuildNothing) {
  const std::string head = SourceHead();  // 22 lines
  const struct {
    const char* what;
    std::string text;
    const char* where;
  } cases[] = {
      {"no header", "STEP S1 (*$_NUM 1*):\n", "line 1, column 1"},
      {"no end of block", head + MinimalBody(), "line 31"},
      {"an open step", head + "INITIAL_STEP S1 (*$_NUM 1*):\nTRANSITION T1 (*$_NUM 1*)\n", "line 24, column 1"},
      {"a step without number", head + "STEP S1:\nEND_STEP\n", "line 23, column 9"},
      {"an action without operator", head + "STEP S1 (*$_NUM 1*):\nM1.0   ()\nEND_STEP\n", "line 24"},
      {"a call without its closing parenthesis", head + "STEP S1 (*$_NUM 1*):\n(FB1) (CALL   A := B\nEND_STEP\n",
       "line 24"},
      {"a transition without FROM", head + "TRANSITION T1 (*$_NUM 1*)\n  TO S1\nEND_TRANSITION\n",
       "line 24, column 3"},
      {"an open comment", head + "STEP S1 (*$_NUM 1*):\n(*$_COM never closed\n", "line 25"},
      {"an open settings section", "FUNCTION_BLOCK FB1\nCMPSET\n         WarningLevel: All\n", "line 4"},
      {"text after the end", head + MinimalBody() + "END_FUNCTION_BLOCK\nSTEP\n", "line 32, column 1"},
      {"a stray line among the steps", head + MinimalBody() + "garbage\nEND_FUNCTION_BLOCK\n",
       "line 31, column 1"},
  };
  for (const auto& c : cases) {
    CImportFixture f;
    EXPECT_EQ(f.Import(c.text), -1) << c.what;
    const std::vector<std::string> messages = f.Messages();
    // The parser stops at its first fault, so exactly one message is expected; the check is fatal
    // because messages[0] is read next.
    ASSERT_EQ(messages.size(), 1u) << c.what << ": " << testing::PrintToString(messages);
    EXPECT_THAT(messages[0], HasSubstr("7501 kind 900")) << c.what;
    EXPECT_THAT(messages[0], HasSubstr(c.where)) << c.what;
    ExpectNothingLeft(f, c.what);
  }
}

// A text cut after any of its lines is an unfinished block: the import
// fails and leaves nothing.
TEST(SourceImportDamaged, EveryTruncationBuildsNothing) {
  // Holds permanent operations at both ends, steps, transitions and a call over two lines, so that
  // the cuts fall inside each of these sections.
  const std::string whole =
      Block("PERM_CONDITION_AT_BEGIN\nM5.0 (=) := E5.0\nEND_PERM_CONDITION\n\n" + LinearBody(3, 3) +
            "PERM_CONDITION_AT_END\n(FC1) (SYM_CALL   A := M1.0\n               B := M1.1)\nEND_PERM_CONDITION\n\n");
  size_t cut = 0;
  // The second condition leaves out the last line break, where the part would be the complete
  // text. The longest part tried therefore ends just before END_FUNCTION_BLOCK.
  while ((cut = whole.find('\n', cut)) != std::string::npos && cut + 1 < whole.size()) {
    // Steps past the line break, so that the part keeps it and the next search does not find the
    // same one again.
    ++cut;
    CImportFixture f;
    const std::string part = whole.substr(0, cut);
    EXPECT_EQ(f.Import(part), -1) << part;
    ExpectNothingLeft(f, part);
  }
  CImportFixture f;
  // The uncut text has to import, otherwise the failures above would prove nothing about the cuts.
  EXPECT_EQ(f.Import(whole), 1) << testing::PrintToString(f.Messages());
}

// A failure after chains were already linked takes them back as well:
// S5 heads a chain, the ring S1, S2 has no head.
TEST(SourceImportDamaged, FailureAtTheEndTakesLinkedChainsBack) {
  CImportFixture f;
  // T1 leads from S1 to S2 and T2 back from S2 to S1, so each of the two has a predecessor and
  // neither can head a chain. S5 has none and does head one, which gives the import something to
  // take back.
  const std::string body =
      "INITIAL_STEP S5 (*$_NUM 5*):\nEND_STEP\n\nSTEP S1 (*$_NUM 1*):\nEND_STEP\n\n"
      "STEP S2 (*$_NUM 2*):\nEND_STEP\n\n"
      "TRANSITION T5 (*$_NUM 5*)\n  FROM S5\n  TO (*$_END*)\nEND_TRANSITION\n\n"
      "TRANSITION T1 (*$_NUM 1*)\n  FROM S1\n  TO S2\nEND_TRANSITION\n\n"
      "TRANSITION T2 (*$_NUM 2*)\n  FROM S2\n  TO S1\nEND_TRANSITION\n\n"
      "PERM_CONDITION_AT_END\n(FC1) (SYM_CALL)\nEND_PERM_CONDITION\n\n";
  EXPECT_EQ(f.Import(Block(body)), -1);
  EXPECT_THAT(f.Messages(), ElementsAre("7116 kind 100"));
  ExpectNothingLeft(f, "ring without head");
}

TEST(SourceImportCancel, EscapeDeletesEverythingAndUnwinds) {
  CImportFixture f;
  f.doc.escapeAtPoll = 4;  // the settings' version and end, the language, the first step
  // Cancelling is not reported as -1: it leaves the import as an exception, so a caller has to
  // catch it and gets no result.
  EXPECT_THROW(f.Import(SourceHead() + LinearBody(3, 3) + "END_FUNCTION_BLOCK\n"), CImportCancelled);
  // The count also shows that the import does not poll again after the Escape, not even while it
  // deletes what it made.
  EXPECT_EQ(f.doc.polls, 4);
  ExpectNothingLeft(f, "cancelled");
  // Without this check the loop below would pass on an empty list.
  EXPECT_FALSE(f.doc.progress.empty());
  for (int p : f.doc.progress) EXPECT_TRUE(p >= 0 && p <= 1000) << p;
}

}  // namespace source_import_messages_test
