// The compile options of a compiled block read back from GC_FLAGS in both
// forms, with S_INT and the switch defaults of MOP, and the parameter masks
// of a binary interface of an old block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front/compiler_settings.h"
#include "host/blkcomp/blkcomp.h"
#include "online/recompile_tables.h"
#include "tests/model/fixture.h"
#include "tests/online/recompile_support.h"

namespace recompile_settings_test {

// Closes the VAR section that Read opens, so it has to stand behind all other statics.
const char* const kTrailer =
    "  Tq_FBMARK : BYTE := B#16#34;\n  Tq_RELEASE : BYTE := B#16#34;\n"
    "  Tq_ID2 : BYTE := B#16#71;\n  Tq_ID1 : BYTE := B#16#54;\nEND_VAR\n";

// Six of the 31 members have the default TRUE, spread over the structure, so that a shifted
// reading gives a different mask.
const char* const kMop =
    "  MOP : STRUCT AUTO : BOOL := TRUE; MAN : BOOL; TAP : BOOL; TOP : BOOL; ACK_S : BOOL; REG_S : BOOL;"
    " T_PREV : BOOL; T_NEXT : BOOL; LOCK : BOOL := TRUE; SUP : BOOL; ACKREQ : BOOL := TRUE; SSKIP : BOOL;"
    " OFF : BOOL; INIT : BOOL := TRUE; HALT : BOOL; TMS_HALT : BOOL; OPS_ZERO : BOOL; SACT_DISP : BOOL;"
    " SEF_DISP : BOOL; SALL_DISP : BOOL; S_PREV : BOOL; S_NEXT : BOOL; S_SELOK : BOOL; S_ON : BOOL;"
    " S_OFF : BOOL; T_PUSH : BOOL; REG : BOOL; ACK : BOOL; IL_PERM : BOOL := TRUE; T_PERM : BOOL;"
    " ILP_MAN : BOOL := TRUE; END_STRUCT ;\n";

// GC_FLAGS of blocks from level 5.0 on (16 members).
std::string NewForm(const std::string& ssb = "W#16#0106", const std::string& extra = "") {
  // The numbers are bytes except for AS_MSG and the three words from SSB on. TRUE and FALSE are
  // mixed among the switches, so that many a mistaken position gives a wrong setting.
  return "  GC_FLAGS : STRUCT T_MACH : BYTE := B#16#EB; COND_ED : BYTE := B#16#E2; W_LEVEL : BYTE := B#16#D2;"
         " FB_IF : BYTE := B#16#FB; AS_MSG : WORD := W#16#00F0; SSB : WORD := " +
         ssb +
         "; DILG : WORD; ADDR_T0 : WORD; CRIT_AVAIL : BOOL := TRUE; SSKIP_AVAIL : BOOL; SSKIP_ON : BOOL := TRUE;"
         " ACK_REQ : BOOL; SYNC_AVAIL : BOOL := TRUE; ILP_MAN : BOOL := TRUE; SWM_LOCKED : BOOL := TRUE;" +
         extra + " SAVE_SW : BOOL := TRUE; END_STRUCT ;\n";
}

// GC_FLAGS below level 5.0 (12 members), with the FB interface given.
std::string OldForm(int fb, const std::string& extra = "") {
  // Here all numbers are words, and AS_MSG stands before FB_IF, the reverse of the new form.
  // `extra` goes in before the last two members, so one added member makes 13 and shifts those
  // two. Any `fb` other than 250, 251 or 252 is written as 253.
  return "  GC_FLAGS : STRUCT T_MACH : WORD := W#16#00E9; COND_ED : WORD := W#16#00E3; W_LEVEL : WORD := W#16#00D5;"
         " AS_MSG : WORD := W#16#00F0; FB_IF : WORD := W#16#00" +
         std::string(fb == 250 ? "FA" : fb == 251 ? "FB" : fb == 252 ? "FC" : "FD") +
         "; SSB : WORD := W#16#0105; CRIT_AVAIL : BOOL; SSKIP_AVAIL : BOOL := TRUE; SSKIP_ON : BOOL;"
         " ACK_REQ : BOOL := TRUE;" +
         extra + " SYNC_AVAIL : BOOL := TRUE; ILP_MAN : BOOL := TRUE; END_STRUCT ;\n";
}

// Read parses a declaration text, puts the list into a new run and calls ReadCompilerSettings. The
// tests then check `settings` for the options and `reco` for the switch defaults, record forms and
// parameter masks.
class RecompileSettingsTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ASSERT_EQ(BC_OK, blkcomp_CreateContext(&context, 0x10, 0, nullptr, nullptr, nullptr, 0));
  }
  void TearDown() override {
    // The list is released before the context it was parsed with. `run` is still null if a test
    // ends without having read anything.
    if (run && run->ctx.declarations) blkcomp_DeclFreeNext(run->ctx.declarations);
    blkcomp_DeleteContext(context);
    ModelTest::TearDown();
  }
  // Reads the settings of the statics given into fresh settings.
  DWORD Read(const std::string& statics, bool binary) {
    if (run && run->ctx.declarations) blkcomp_DeclFreeNext(run->ctx.declarations);
    // Assigned in place, since the run works on this very member and the tests look here for the
    // result.
    settings = CCompilerSettings{};
    // A new recompiler starts with its own flags and masks, so no value found after a read is left
    // from the one before.
    reco = std::make_unique<CVK2Recompiler>(&doc);
    run = std::make_unique<CRecompileRun>(CRecompileRun{*reco, env, &doc, *Block(), settings, {}, nullptr, {}, FALSE, {}});
    const std::string text = "VAR_INPUT\n  GO : BOOL;\nEND_VAR\nVAR\n" + statics + kTrailer;
    HBCDECL list = nullptr;
    uint32_t at = 0;
    // If the parser refuses the text, the failure prints it from the reported position on.
    EXPECT_EQ(BC_OK, blkcomp_DeclFromSource(context, text.c_str(), &list, &at, nullptr)) << text.substr(at);
    // The run now holds the list, until the next Read or TearDown frees it.
    run->ctx.declarations = list;
    // Only the flag changes; the declarations come from source text in either case.
    run->tables.interfaceFromBinary = binary;
    // Matches GO, the single parameter in front of the statics.
    run->tables.parameterCount = 1;
    return ReadCompilerSettings(*run);
  }

  HBCCONTEXT context = nullptr;
  recompile_support::CRecompileEnvDouble env;
  CCompilerSettings settings;
  std::unique_ptr<CVK2Recompiler> reco;
  // Declared after `reco` and `settings`, so the run that refers to them is destroyed first.
  std::unique_ptr<CRecompileRun> run;
};

TEST_F(RecompileSettingsTest, NewFormWithRuntimeBlockAndSwitchDefaults) {
  // Each expected value is the decimal form of a member above: B#16#EB is 235, B#16#E2 is 226,
  // W#16#0106 is 262. The runtime block 77 comes from S_INT, outside GC_FLAGS.
  ASSERT_EQ(0u, Read(std::string("  S_INT : INT := 77;\n") + kMop + NewForm(), false));
  EXPECT_TRUE(reco->m_newSettingsForm);
  EXPECT_EQ(235, settings.targetMachine);
  EXPECT_EQ(226, settings.conditionEditor);
  EXPECT_EQ(210, settings.warningLevel);
  EXPECT_EQ(251, settings.fbInterface);
  EXPECT_EQ(240, settings.messageUse);
  EXPECT_EQ(262, settings.ssbLevel);
  EXPECT_EQ(1, settings.critAvail);
  EXPECT_EQ(1, settings.stepSkipOn);
  EXPECT_EQ(0, settings.ackRequired);
  EXPECT_EQ(1, settings.syncAvail);
  EXPECT_EQ(1, settings.permInterlockManual);
  EXPECT_EQ(1, settings.modeSwitchLock);
  EXPECT_EQ(1, settings.saveSwitching);
  EXPECT_EQ(77, settings.runtimeBlock);
  EXPECT_TRUE(reco->m_namedRecords);
  EXPECT_FALSE(reco->m_reducedRecords);
  // AUTO, LOCK, ACKREQ, INIT, IL_PERM, ILP_MAN.
  EXPECT_EQ(0x50151u, reco->m_switchDefaults);
}

TEST_F(RecompileSettingsTest, OldFormTakesItsOwnPositions) {
  settings.SetRuntimeBlock(5);
  // W#16#00E9 is 233 and W#16#0105 is 261. FB_IF is taken from its place behind AS_MSG.
  ASSERT_EQ(0u, Read(OldForm(252), false));
  EXPECT_FALSE(reco->m_newSettingsForm);
  EXPECT_EQ(233, settings.targetMachine);
  EXPECT_EQ(252, settings.fbInterface);
  EXPECT_EQ(261, settings.ssbLevel);
  EXPECT_EQ(1, settings.ackRequired);
  EXPECT_EQ(1, settings.syncAvail);
  EXPECT_EQ(1, settings.permInterlockManual);
  // The old form has no SWM_LOCKED member, so nothing sets this option.
  EXPECT_EQ(0, settings.modeSwitchLock);
  EXPECT_EQ(0u, reco->m_switchDefaults) << "MOP is read only with the new form";
}

TEST_F(RecompileSettingsTest, FaultyFlagsAreRejected) {
  struct Case {
    const char* name;
    std::string statics;
  };
  // B#16#EB in NewForm is target machine 235, which requires S_INT. The MOP case therefore
  // supplies S_INT, so that the member changed to BYTE is the only reason for the refusal.
  const std::vector<Case> cases = {
      {"13 members", OldForm(252, " EXTRA : BOOL;")},
      {"member of type INT", OldForm(252, " COUNT : INT;")},
      {"target machine 235 without S_INT", std::string(kMop) + NewForm()},
      {"MOP member not BOOL", "  S_INT : INT := 1;\n" + std::string(kMop).replace(std::string(kMop).find("MAN : BOOL"), 10, "MAN : BYTE") + NewForm()},
      {"no GC_FLAGS", "  OTHER : BYTE;\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(0u, Read(c.statics, false));
  }
  // W#16#0200 is 512. Reading still succeeds, and 261 is what fresh settings hold, as Read has
  // just reset them.
  EXPECT_EQ(0u, Read(std::string("  S_INT : INT := 1;\n") + kMop + NewForm("W#16#0200"), false));
  EXPECT_EQ(261, settings.ssbLevel) << "a value the setter refuses leaves the setting";
}

TEST_F(RecompileSettingsTest, OldBinaryInterfaceMasksFollowTheFbInterface) {
  struct Case {
    int fb;
    DWORD in, out;
  };
  // The masks of 251 contain those of 252: the inputs add 0x03E00000 and the outputs 0x3E00. For
  // 253 a single input bit remains, bit 30, and no output.
  const std::vector<Case> cases = {{251, 0xE3E0F6C8u, 0xE000BE0Du},
                                   {252, 0xE000F6C8u, 0xE000800Du},
                                   {253, 0x40000000u, 0u},
                                   {250, 0u, 0u}};  // a user-defined interface leaves them
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fb);
    ASSERT_EQ(0u, Read(OldForm(c.fb), true));
    // The zeros expected for 250 are no leftovers of the case before, because Read makes a new
    // recompiler each time.
    EXPECT_EQ(c.in, reco->m_inputSet);
    EXPECT_EQ(c.out, reco->m_outputSet);
    EXPECT_EQ(0u, reco->m_userStaticCount);
  }
}

}  // namespace recompile_settings_test
