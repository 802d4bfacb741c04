// The compiler options block of the block source: its text, its version,
// reading it back, and the transfer to and from the option pages.
#include "front/options_block.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace options_block_test {

// Takes the settings by reference and not const, because writing stores the version it chose in
// sourceVersion. Callers that need the old settings must pass a copy.
std::string Write(CCompilerSettings& s, COptionsBlockContext context = {}) {
  std::ostringstream out;
  EXPECT_TRUE(WriteOptionsBlock(out, s, context));
  return out.str();
}

// The fields that the options block carries.
struct Carried {
  int32_t warning, fb, ssb, use, machine, runtime, crit, skip, ack, sync, perm, swm, save, version;
  // Compares every field, so a field added above joins the round trip check by itself.
  bool operator==(const Carried&) const = default;
};
// The runtime block counts for machine 235 alone. For the plain machine the block has no
// RuntimeBlock line, so the number cannot come back and is taken as 0 on both sides.
Carried Of(const CCompilerSettings& s) {
  return {s.warningLevel,  s.fbInterface,         s.ssbLevel,
          s.messageUse,    s.targetMachine,       s.targetMachine == 235 ? s.runtimeBlock : 0,
          s.critAvail,     s.stepSkipOn,          s.ackRequired,
          s.syncAvail,     s.permInterlockManual, s.modeSwitchLock,
          s.saveSwitching, s.sourceVersion};
}
// Lets a failed comparison print the field values instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Carried& c) {
  return o << c.warning << "/" << c.fb << "/" << c.ssb << "/" << c.use << "/" << c.machine << "/" << c.runtime
           << "/" << c.crit << c.skip << c.ack << c.sync << c.perm << c.swm << c.save << "/" << c.version;
}

// Compares the complete text, so the order of the lines, their indentation and the blank line at
// the end are all fixed here.
TEST(OptionsBlock, DefaultsOfAVersion3BlockNeedVersion4000ForTheRuntimeBlockMachine) {
  CCompilerSettings s;
  EXPECT_EQ(Write(s),
            "CMPSET\n"
            "         Z9Takro-Version: 4000\n"
            "         WarningLevel: All\n"
            "         FBInterface: Standard\n"
            "         SSBLevel: Array\n"
            "         ASMsgLevel: No\n"
            "         TargetMachine: KX500StdBlock\n"
            "         RuntimeBlock: FC 72\n"
            "         CritAvail: F\n"
            "         SSkipOn: F\n"
            "         AckReq: T\n"
            "         SyncAvail: F\n"
            "         PermILMan: F\n"
            "END_CMPSET\n\n");
  // The version is also written back to the settings, not just to the text.
  EXPECT_EQ(s.sourceVersion, 4000);
}

// Machine 233 and message use 245 ask for nothing beyond 3000, so the lines that the 4000 block
// carries for machine and synchronisation are left out altogether and not written with a default.
TEST(OptionsBlock, PlainMachineWithoutSynchronisationIsVersion3000) {
  CCompilerSettings s;
  s.targetMachine = 233;
  s.messageUse = 245;
  const std::string text = Write(s);
  EXPECT_NE(text.find("Z9Takro-Version: 3000"), std::string::npos);
  EXPECT_NE(text.find("ASMsgLevel: Yes\n"), std::string::npos);
  for (const char* absent : {"TargetMachine", "RuntimeBlock", "SyncAvail", "PermILMan", "SWMLocked"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  // Format version 2: a bare block of version 2000.
  EXPECT_NE(Write(s, {.formatVersion = 2}).find("CMPSET\n         Z9Takro-Version: 2000\n"),
            std::string::npos);
}

TEST(OptionsBlock, ExtendedActionsAndSaveSwitchingWriteAPragmaOfVersion5) {
  CCompilerSettings s;
  const std::string v5 = Write(s, {.initVarStat = 3, .extendedActions = true});
  EXPECT_EQ(v5.rfind("(*$_CMPSET\n         Z9Takro-Version: 5000\n", 0), 0u);
  EXPECT_NE(v5.find("         SWMLocked: F\n         InitVarStat: 3\n*)\n\n"), std::string::npos);
  EXPECT_EQ(v5.find("SaveSwitching"), std::string::npos);
  s.saveSwitching = 1;
  EXPECT_NE(Write(s).find("Z9Takro-Version: 5100"), std::string::npos);
  EXPECT_NE(Write(s).find("SaveSwitching: T\n*)"), std::string::npos);
  // Fresh settings without save switching, so that 5100 here comes from the product mode alone.
  CCompilerSettings second;
  EXPECT_NE(Write(second, {.secondProductMode = true}).find("Z9Takro-Version: 5100"), std::string::npos);
}

// Settings -> options block -> import -> settings, for every value of every keyword.
TEST(OptionsBlock, EveryKeywordValueRoundTrips) {
  std::vector<CCompilerSettings> cases;
  // Starts from default settings each time and changes just what the lambda says, so a failing
  // case points at one keyword.
  auto vary = [&](auto change) {
    CCompilerSettings s;
    change(s);
    cases.push_back(s);
  };
  for (int32_t v : {210, 213}) vary([v](CCompilerSettings& s) { s.warningLevel = v; });
  for (int32_t v : {250, 251, 252, 253}) vary([v](CCompilerSettings& s) { s.fbInterface = v; });
  for (int32_t v : {261, 262, 263, 264, 265, 266}) vary([v](CCompilerSettings& s) { s.ssbLevel = v; });
  for (int32_t v : {240, 241, 242, 245, 246, 1026, 516, 0x0002, 0x0200, 0x8101, 0x0402})
    vary([v](CCompilerSettings& s) { s.messageUse = v; });
  // The two ends of the 16 bit range and the default number between them.
  for (int32_t v : {0, 72, 65535}) vary([v](CCompilerSettings& s) { s.runtimeBlock = v; });
  vary([](CCompilerSettings& s) { s.targetMachine = 233; });
  vary([](CCompilerSettings& s) {
    s.targetMachine = 233;
    s.messageUse = 242;
  });
  for (int32_t v : {0, 1}) {
    // Neighbouring flags get opposite values, so two flags swapped in writing or reading would be
    // noticed.
    vary([v](CCompilerSettings& s) { s.critAvail = v, s.stepSkipOn = 1 - v, s.ackRequired = v; });
    vary([v](CCompilerSettings& s) { s.syncAvail = 1, s.permInterlockManual = v; });
    vary([v](CCompilerSettings& s) { s.targetMachine = 233, s.permInterlockManual = 1 - v; });
    vary([v](CCompilerSettings& s) { s.modeSwitchLock = 1, s.saveSwitching = v; });
  }
  for (CCompilerSettings& s : cases) {
    for (bool extended : {false, true}) {
      const COptionsBlockContext context{.initVarStat = 5, .extendedActions = extended};
      // Written from a copy, because Write changes the version; the second pass must start from
      // the case as it was set up. The copy is also what the result is compared with, so the
      // version in the text has to be read back.
      CCompilerSettings written = s;
      // Other source lines stand before and behind the block, so the import has to find it and
      // stop at its end.
      const std::string text = "FUNCTION_BLOCK FB1\n" + Write(written, context) + "VAR\n";
      CCompilerSettings read;  // the defaults a new block starts from
      // Set to values that many blocks do not mention. A line left out must be read as its plain
      // value: a 3000 block has no TargetMachine line, and an import that just skipped it would
      // leave 235 here where 233 was written.
      read.targetMachine = 235, read.syncAvail = 1, read.saveSwitching = 1, read.modeSwitchLock = 1;
      const COptionsImport import = ImportOptionsBlock(text, read);
      EXPECT_TRUE(import.found);
      EXPECT_TRUE(import.problems.empty()) << text;
      EXPECT_EQ(Of(read), Of(written)) << text;
      // Blocks of lower versions have no such line, and then there is no value to compare.
      if (text.find("InitVarStat") != std::string::npos) {
        EXPECT_EQ(import.initVarStat, 5);
      }
    }
  }
}

// The block never declares a lower version than the compiled block needs:
// a message use in bit form with exactly one of the acknowledgement bits
// 0x02 and 0x0200 needs version 4 of the compiler.
TEST(OptionsBlock, OneSidedAcknowledgementNeedsVersion4000) {
  int checked = 0;
  int missedByMixedRule = 0;
  // Goes through every 16 bit value and keeps those that the settings accept as a set of bits.
  for (int32_t use = 1; use <= 0xFFFF; ++use) {
    // The five plain codes are skipped because they are numbers and not bit sets. Read as bits,
    // 242 is 0xF2, which has 0x02 but not 0x0200 and would wrongly count as one-sided.
    if (!CCompilerSettings::IsValidMessageUse(use) || use == 240 || use == 241 || use == 242 || use == 245 ||
        use == 246)
      continue;
    CCompilerSettings s;
    // The default machine needs 4000 by itself, which would hide the effect of the message use.
    s.targetMachine = 233;
    ASSERT_EQ(s.SetMessageUse(use), 1);
    // True when exactly one of the two bits is set: 0x0002 and 0x0402 are one-sided, 0x0202 and
    // 0x0404 are not.
    const bool oneSided = ((use & 0x02) != 0) != ((use & 0x0200) != 0);
    const bool otherwise = s.NeedsVersion4000();
    // The conditional binds weaker than the or, so either reason alone is enough for 4000.
    EXPECT_EQ(RequiredOptionsVersion(s, {}), oneSided || otherwise ? 4000 : 3000) << use;
    CCompilerSettings read;
    const std::string text = Write(s);
    ImportOptionsBlock(text, read);
    // Several values share a keyword, so the number itself need not come back: it is enough that
    // the value read is written with the same word as 0x0101, for example, which is written as
    // Yes.
    EXPECT_EQ(read.messageUse == use || MessageUseKeyword(use) == MessageUseKeyword(read.messageUse), true)
        << use << "\n"
        << text;
    if (oneSided) {
      EXPECT_NE(text.find("Z9Takro-Version: 4000"), std::string::npos) << use;
      ++checked;
      if (!otherwise) ++missedByMixedRule;
    }
  }
  // Guards against a loop that skipped everything and so passed without checking a single
  // one-sided value.
  EXPECT_GT(checked, 0);
  // The settings' own rule knows only the two mixed sets (0x0402, 0x0204):
  // the block version cannot rest on it alone (e.g. 0x0002, 0x0201).
  EXPECT_GT(missedByMixedRule, 0);
}

// The low byte speaks for the interlock and the high byte for the supervision. 1026 is 0x0402:
// 0x02 gives IlAck and 0x0400 gives SvNoAck. 516 is 0x0204, the reverse. If both bytes agree, as
// in 0x0202, one short word covers them.
TEST(OptionsBlock, MessageUseKeywords) {
  EXPECT_EQ(MessageUseKeyword(1026), "IlAckAndSvNoAck");
  EXPECT_EQ(MessageUseKeyword(516), "IlNoAckAndSvAck");
  EXPECT_EQ(MessageUseKeyword(0x0101), "Yes");
  EXPECT_EQ(MessageUseKeyword(0x8181), "YesAndSend");
  EXPECT_EQ(MessageUseKeyword(0x0202), "Ack");
  EXPECT_EQ(MessageUseKeyword(0x0404), "NoAck");
  // A bit set without a keyword is written as its number, not as "No".
  EXPECT_EQ(MessageUseKeyword(0x0002), "2");
  CCompilerSettings s;
  // The way back, from a block with a single blank of indentation and no version line.
  ImportOptionsBlock("CMPSET\n ASMsgLevel: IlAckAndSvNoAck\nEND_CMPSET\n", s);
  EXPECT_EQ(s.messageUse, 1026);
}

// An unusable line is reported and the import goes on with the next one, so one pass collects all
// problems.
TEST(OptionsBlock, ImportReportsRefusedValues) {
  CCompilerSettings s;
  const COptionsImport import = ImportOptionsBlock(
      "CMPSET\n"
      "  Z9Takro-Version: 4000\n"
      "  FBInterface: UserDefined\n"
      "  WarningLevel: Net\n"
      "  SSBLevel: ArrSeq\n"
      "  CritAvail: X\n"
      "  Colour: Blue\n"
      "END_CMPSET\n"
      "  SSBLevel: LowMem\n",
      s);
  // The list keeps the order of the source lines. The one FBInterface line yields two entries with
  // different codes, and an unknown keyword such as Colour is reported just like a bad value.
  EXPECT_EQ(import.problems, (std::vector<COptionsImportProblem>{{"FBInterface", "UserDefined", 7502},
                                                                 {"FBInterface", "UserDefined", 0},
                                                                 {"WarningLevel", "Net", 0},
                                                                 {"SSBLevel", "ArrSeq", 0},
                                                                 {"CritAvail", "X", 0},
                                                                 {"Colour", "Blue", 0}}));
  EXPECT_EQ(s.fbInterface, 252);
  EXPECT_EQ(s.warningLevel, 213);
  EXPECT_EQ(s.ssbLevel, 261);  // the line after the block is not read
  EXPECT_FALSE(ImportOptionsBlock("FUNCTION_BLOCK FB1\nVAR\n", s).found);
}

TEST(OptionsPage, TransferAndBack) {
  // The page splits one level into a radio choice and a load switch: 261 is radio 1 with load and
  // 263 is radio 1 without. 260 shows the same pair as 261 and therefore comes back as 261.
  const struct {
    int32_t ssb;
    int radio, load;
    int32_t back;
  } ssbCases[] = {{260, 1, 1, 261}, {261, 1, 1, 261}, {262, 2, 1, 262}, {263, 1, 0, 263},
                  {264, 2, 0, 264}, {265, 0, 1, 265}, {266, 0, 0, 266}};
  for (const auto& c : ssbCases) {
    CCompilerSettings s;
    s.ssbLevel = c.ssb;
    const CCompOptPageData page = CreateCompOptPage(s);
    EXPECT_EQ(page.ssb, c.radio) << c.ssb;
    EXPECT_EQ(page.ssbLoad, c.load) << c.ssb;
    // Asked before the page is applied: a page just created must not count as changed, not even
    // for 260, which applying it does alter.
    EXPECT_FALSE(CompOptPageDiffers(page, s, nullptr)) << c.ssb;
    ApplyCompOptPage(page, s);
    EXPECT_EQ(s.ssbLevel, c.back) << c.ssb;
  }
  for (int32_t fb : {250, 251, 252, 253}) {
    CCompilerSettings s;
    s.fbInterface = fb;
    CCompOptPageData page = CreateCompOptPage(s);
    ApplyCompOptPage(page, s);
    EXPECT_EQ(s.fbInterface, fb);
    // Moves to the next of the four choices and wraps from 3 to 0, so the page differs whichever
    // value it started from.
    page.fbInterface = (page.fbInterface + 1) % 4;
    // Starts as false, so the true below must come from the call. The other calls pass null, so
    // this answer is optional.
    bool interfaceChanged = false;
    EXPECT_TRUE(CompOptPageDiffers(page, s, &interfaceChanged));
    EXPECT_TRUE(interfaceChanged);
  }
  CCompilerSettings s;
  CCompOptPageData page = CreateCompOptPage(s);
  page.warning = 0;  // the warning level and the interface check do not count as a change
  page.interfaceCheck = 1;
  EXPECT_FALSE(CompOptPageDiffers(page, s, nullptr));
  // 65608 cut to 16 bits is 72 again, the number the settings already hold.
  page.runtimeBlock = 72 + 0x10000;  // only the low 16 bits count
  EXPECT_FALSE(CompOptPageDiffers(page, s, nullptr));
  page.targetMachine = 0;
  EXPECT_TRUE(CompOptPageDiffers(page, s, nullptr));
  // Applying transfers the warning level and the interface check as well, although they did not
  // count as a difference. An answer of no difference therefore does not mean that the page holds
  // nothing new.
  ApplyCompOptPage(page, s);
  EXPECT_EQ(s.targetMachine, 233);
  EXPECT_EQ(s.warningLevel, 210);
  EXPECT_EQ(s.interfaceCheck, 1);
}

// The page shows the message use as a mode with details: mode 1 uses the send switch, mode 2 the
// two acknowledgement switches. Bit forms that match a plain code are simplified on the way back,
// 0x0202 to 242 and 0x0404 to 241, while 1026 and 516 have no such code and stay as they are.
TEST(MessagePage, TransferAndBack) {
  const struct {
    int32_t use;
    int mode, send, il, sv;
    int32_t back;
  } cases[] = {
      {240, 0, 0, 0, 0, 240},    {241, 2, 0, 0, 0, 241},    {242, 2, 0, 1, 1, 242},
      {245, 1, 0, 0, 0, 245},    {246, 1, 1, 0, 0, 246},    {1026, 2, 0, 1, 0, 1026},
      {516, 2, 0, 0, 1, 516},    {0x0101, 1, 0, 0, 0, 245}, {0x8181, 1, 1, 0, 0, 246},
      {0x0404, 2, 0, 0, 0, 241}, {0x0202, 2, 0, 1, 1, 242},
  };
  for (const auto& c : cases) {
    CCompilerSettings s;
    s.messageUse = c.use;
    CMessagePageData page = CreateMessagePage(s);
    EXPECT_EQ(page.mode, c.mode) << c.use;
    EXPECT_EQ(page.yesAndSend, c.send) << c.use;
    EXPECT_EQ(page.interlockAck, c.il) << c.use;
    EXPECT_EQ(page.supervisionAck, c.sv) << c.use;
    EXPECT_FALSE(MessagePageDiffers(page, s)) << c.use;
    page.createInterlockAlarm = 0;  // switches and texts are no change of the page's mode
    page.interlockText = "x";
    EXPECT_FALSE(MessagePageDiffers(page, s)) << c.use;
    // Carries over the alarm switch and the text too, which the comparison above passed over.
    ApplyMessagePage(page, s);
    EXPECT_EQ(s.messageUse, c.back) << c.use;
    EXPECT_EQ(s.createInterlockAlarm, 0);
    EXPECT_EQ(s.interlockAlarmText, "x");
  }
  CCompilerSettings s;
  s.messageUse = 242;
  CMessagePageData page = CreateMessagePage(s);
  // 242 acknowledges both. Without the supervision the page stands for 1026, so it must count as
  // changed.
  page.supervisionAck = 0;
  EXPECT_TRUE(MessagePageDiffers(page, s));
  // Built afresh, so that the mode is the one thing that differs in the last check.
  page = CreateMessagePage(s);
  page.mode = 1;
  EXPECT_TRUE(MessagePageDiffers(page, s));
}

}  // namespace options_block_test
