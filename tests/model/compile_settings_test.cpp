// Compiler settings: the setters' accepted values, the registry round trip,
// the version-2 restriction and the version-4000 test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compiler/registry/z9reg.h"
#include "front/compiler_settings.h"
#include "platform/registry/store.h"

namespace compile_settings_test {

// These values matter beyond a new object: Load leaves a field alone when the registry has no
// usable value for it, so the defaults here are what then remains in force.
TEST(CompilerSettings, DefaultsAreTheDocumentedOnes) {
  CCompilerSettings s;
  EXPECT_EQ(213, s.warningLevel);
  EXPECT_EQ(227, s.conditionEditor);
  EXPECT_EQ(252, s.fbInterface);
  EXPECT_EQ(261, s.ssbLevel);
  EXPECT_EQ(240, s.messageUse);
  EXPECT_EQ(1, s.ackRequired);
  EXPECT_EQ(235, s.targetMachine);
  EXPECT_EQ(72, s.runtimeBlock);
  EXPECT_EQ(1, s.createInterlockAlarm);
  // The blank at the end belongs to the text and has to survive a change of the wording.
  EXPECT_EQ("Z9TAKRO Interlock Error: ", s.interlockAlarmText);
  EXPECT_EQ("Z9TAKRO Supervision Fault: ", s.supervisionAlarmText);
}

// Each row pairs a setter with the field it has to write, both as member pointers, so one loop
// covers all setters and a setter that writes a wrong field is noticed.
TEST(CompilerSettings, SettersTakeOnlyTheirValues) {
  struct Case {
    const char* name;
    int (CCompilerSettings::*set)(int32_t);
    int32_t CCompilerSettings::*field;
    std::vector<int32_t> taken, refused;
  };
  // The refused values sit next to the accepted ones. The warning level is no range: 210 and 213
  // are taken, 211 and 212 between them are not. Message use takes single codes such as 240 and
  // also two-byte combinations: 1026 is 0x0402 and 516 is 0x0204.
  const std::vector<Case> cases = {
      {"warning level",
       &CCompilerSettings::SetWarningLevel,
       &CCompilerSettings::warningLevel,
       {210, 213},
       {209, 211, 212, 214}},
      {"condition editor",
       &CCompilerSettings::SetConditionEditor,
       &CCompilerSettings::conditionEditor,
       {226, 227},
       {225, 228}},
      {"FB interface",
       &CCompilerSettings::SetFBInterface,
       &CCompilerSettings::fbInterface,
       {250, 251, 252, 253},
       {249, 254}},
      {"SSB level",
       &CCompilerSettings::SetSSBLevel,
       &CCompilerSettings::ssbLevel,
       {261, 262, 263, 264, 265, 266},
       {260, 267}},
      {"message use",
       &CCompilerSettings::SetMessageUse,
       &CCompilerSettings::messageUse,
       {240, 241, 242, 245, 246, 1026, 516, 0x0101, 0x8181, 0x0402},
       {243, 244, 247, 0, 0x03, 0x0600, 0x10, 0x10000, -1}},
      {"target machine",
       &CCompilerSettings::SetTargetMachine,
       &CCompilerSettings::targetMachine,
       {233, 235},
       {234, 236}},
      {"runtime block",
       &CCompilerSettings::SetRuntimeBlock,
       &CCompilerSettings::runtimeBlock,
       {0, 65535},
       {-1, 65536}},
  };
  for (const Case& c : cases) {
    for (int32_t v : c.taken) {
      // A new object for each value, so that a value left by the previous setter call cannot pass
      // for a success.
      CCompilerSettings s;
      EXPECT_EQ(1, (s.*c.set)(v)) << c.name << " " << v;
      EXPECT_EQ(v, s.*c.field) << c.name;
    }
    for (int32_t v : c.refused) {
      CCompilerSettings s;
      // The field still has its default here, and a refusal, answered with 0, must leave exactly
      // that value.
      const int32_t before = s.*c.field;
      EXPECT_EQ(0, (s.*c.set)(v)) << c.name << " " << v;
      EXPECT_EQ(before, s.*c.field) << c.name << ": a refused value leaves the field";
    }
  }
}

// RestrictToVersion2 replaces what version 2 lacks by the nearest row value in the table instead
// of refusing it, and it returns no sign that something changed.
TEST(CompilerSettings, RestrictToVersion2) {
  struct Case {
    int32_t fb, ssb, use;
    int32_t wantFb, wantSsb, wantUse;
  };
  // FB interfaces 250 and 251 become 252, while 253 stays. SSB level 264 falls to 262, and 263,
  // 265 and 266 fall to 261. For message use 0x0101 becomes 245 and 0x8181 becomes 246, but the
  // mixed 0x0181 falls back to 240, as 241, 242 and 1026 do.
  const std::vector<Case> cases = {
      {253, 263, 240, 253, 261, 240},    {250, 265, 245, 252, 261, 245},    {251, 266, 246, 252, 261, 246},
      {252, 264, 241, 252, 262, 240},    {252, 262, 242, 252, 262, 240},    {252, 261, 0x8181, 252, 261, 246},
      {252, 261, 0x0101, 252, 261, 245}, {252, 261, 0x0181, 252, 261, 240}, {252, 261, 1026, 252, 261, 240},
  };
  for (const Case& c : cases) {
    CCompilerSettings s;
    s.fbInterface = c.fb;
    s.ssbLevel = c.ssb;
    s.messageUse = c.use;
    // All four switches start at 1, so the sum of 0 below shows that each was cleared.
    s.syncAvail = s.permInterlockManual = s.modeSwitchLock = s.saveSwitching = 1;
    s.RestrictToVersion2();
    EXPECT_EQ(c.wantFb, s.fbInterface) << c.fb;
    EXPECT_EQ(c.wantSsb, s.ssbLevel) << c.ssb;
    EXPECT_EQ(c.wantUse, s.messageUse) << c.use;
    EXPECT_EQ(233, s.targetMachine);
    EXPECT_EQ(0, s.syncAvail + s.permInterlockManual + s.modeSwitchLock + s.saveSwitching);
  }
}

TEST(CompilerSettings, NeedsVersion4000) {
  struct Case {
    int32_t machine, sync, permIl, use;
    bool needs;
  };
  // The first row is the base that needs nothing, and the next five each change one field. In the
  // two-byte values the mixture decides: 0x0402 and 0x0204 need version 4000, while 0x0202 and
  // 0x0404, with equal bytes, do not.
  const std::vector<Case> cases = {
      {233, 0, 0, 240, false},    {235, 0, 0, 240, true},  {233, 1, 0, 240, true},
      {233, 0, 1, 240, true},     {233, 0, 0, 1026, true}, {233, 0, 0, 516, true},
      {233, 0, 0, 0x0202, false}, {233, 0, 0, 246, false}, {233, 0, 0, 0x0404, false},
  };
  for (const Case& c : cases) {
    CCompilerSettings s;
    // Has to be set in every case, because the default machine 235 alone already makes the answer
    // true.
    s.targetMachine = c.machine;
    s.syncAvail = c.sync;
    s.permInterlockManual = c.permIl;
    s.messageUse = c.use;
    EXPECT_EQ(c.needs, s.NeedsVersion4000()) << c.machine << " " << c.sync << " " << c.permIl << " " << c.use;
  }
}

// A registry store of its own for the test.
class CompilerSettingsRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tk_settings_XXXXXX").string();
    // mkdtemp replaces the X characters in the buffer it is given, so the folder name is read from
    // pattern only after the call.
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    const char* old = getenv("TK_REGISTRY");
    // Copied before setenv, which may invalidate the pointer from getenv. hadOld_ keeps a variable
    // that was set but empty apart from one that was not set.
    if (old) old_ = old;
    hadOld_ = old != nullptr;
    setenv("TK_REGISTRY", (dir_ + "/registry.db").c_str(), 1);
    // The reset follows the change of the variable, so that a store opened earlier under another
    // path is not used any longer.
    tk::registry::ResetDefaultStore();
  }
  void TearDown() override {
    // The store is let go before its folder is removed and before the variable gets its old value
    // back.
    tk::registry::ResetDefaultStore();
    if (hadOld_)
      setenv("TK_REGISTRY", old_.c_str(), 1);
    else
      unsetenv("TK_REGISTRY");
    std::filesystem::remove_all(dir_);
  }
  std::string dir_, old_;
  bool hadOld_ = false;
};

// The fields are set away from their defaults, so a value that Save or Load forgets shows up as a
// difference in the comparison.
TEST_F(CompilerSettingsRegistry, SaveAndLoadRoundTripEveryValue) {
  CCompilerSettings s;
  s.warningLevel = 210;
  s.fbInterface = 250;
  s.ssbLevel = 266;
  s.critAvail = 1;
  s.stepSkipOn = 1;
  s.ackRequired = 0;
  s.targetMachine = 233;
  s.runtimeBlock = 65535;
  s.syncAvail = 1;
  s.permInterlockManual = 1;
  s.messageUse = 1026;
  s.createInterlockAlarm = 0;
  s.createSupervisionAlarm = 0;
  s.supervisionAlarmText = "Überwachung: ";
  s.interlockAlarmText = "";
  s.modeSwitchLock = 1;
  s.saveSwitching = 1;
  ASSERT_TRUE(s.Save("Software\\Test"));
  CCompilerSettings loaded;
  ASSERT_TRUE(loaded.Load("Software\\Test"));
  EXPECT_TRUE(loaded == s) << "every registry value comes back";

  // Values that are not kept in the registry stay as they were.
  CCompilerSettings other;
  // The condition editor and the source version are not stored. They get values other than the
  // defaults here, because a Load that reset them would otherwise go unnoticed.
  other.conditionEditor = 226;
  other.sourceVersion = 5100;
  ASSERT_TRUE(other.Load("Software\\Test"));
  EXPECT_EQ(226, other.conditionEditor);
  EXPECT_EQ(5100, other.sourceVersion);
}

TEST_F(CompilerSettingsRegistry, MissingKeyOrValueKeepsTheFields) {
  CCompilerSettings s;
  s.warningLevel = 210;
  EXPECT_FALSE(s.Load("Software\\Nowhere"));
  EXPECT_EQ(210, s.warningLevel);
  // A value of the wrong type is left alone.
  HKEY key = nullptr;
  // Load is given only Software\Odd and looks in Settings\Compiler below it, so the key is created
  // at the full path.
  ASSERT_EQ(ERROR_SUCCESS, Z9RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Odd\\Settings\\Compiler", 0,
                                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  const char text[] = "211";
  // The number is stored as text, with its closing zero counted by sizeof. Load must not convert
  // it: 210 stays.
  ASSERT_EQ(ERROR_SUCCESS, Z9RegSetValueEx(key, "WarningLevel", 0, REG_SZ,
                                           reinterpret_cast<const BYTE*>(text), sizeof text));
  Z9RegCloseKey(key);
  // The result tells whether the key was found, not whether every value in it could be used.
  EXPECT_TRUE(s.Load("Software\\Odd"));
  EXPECT_EQ(210, s.warningLevel);
}

}  // namespace compile_settings_test
