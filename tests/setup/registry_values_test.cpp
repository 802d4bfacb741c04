/*
 * Runs the custom action _KYB_WriteRegistryValues on a test package and checks which values reach
 * the registry and what the log says about the others. The installed and requested states of a
 * component, set before Run(), decide whether its values are written; ComponentSelectionTest
 * checks that rule by itself. The keys are created in SetUp, because the action reports a missing
 * key as an error and does not create it.
 */
#include "setup/registry_values.h"

#include "tests/setup/setup_fixture.h"

namespace tk::setup::test {
namespace {

class RegistryValuesTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    session_->SetProperty("LOGGINGMAX", "1");
    RegCloseKey(CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Takro"));
    RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Software\\Korvath\\Takro"));
  }
  // The action returns 0 even when single entries fail, so tests have to look for failures in the
  // log and in KYB_ERRORCOUNT.
  void Run() {
    std::string error;
    EXPECT_EQ(installer::RunCustomAction(*session_, TK_SETUPCOMP, "_KYB_WriteRegistryValues", &error), 0u)
        << error;
  }
};

TEST_F(RegistryValuesTest, SelectedComponentsGetTheirValuesInExistingKeys) {
  // The installed state comes first, then the requested one: CompLocal is being installed,
  // CompShared removed.
  ASSERT_TRUE(session_->SetComponentState("CompLocal", INSTALLSTATE_ABSENT, INSTALLSTATE_LOCAL));
  ASSERT_TRUE(session_->SetComponentState("CompShared", INSTALLSTATE_LOCAL, INSTALLSTATE_ABSENT));
  Run();
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Takro", "Version"), "5.1");
  EXPECT_EQ(RegString(HKEY_CURRENT_USER, "Software\\Korvath\\Takro", ""), "default text");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Takro", "FromRoot7"), "seven");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\NoSuchKey", "X"), "<no key>");
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Takro", "Shared"), "<none>") << "being removed";
  const std::string log = LogText();
  EXPECT_NE(log.find("    Set [SOFTWARE\\Korvath\\Takro] \"Version\" = \"5.1\"\r\n\r\n"), std::string::npos);
  EXPECT_NE(log.find("** ERROR: RegOpenKey failed: SOFTWARE\\Korvath\\NoSuchKey"), std::string::npos);
  EXPECT_NE(log.find("** ERROR: Key Empty"), std::string::npos);
  // 2 is INSTALLSTATE_ABSENT, the state requested for CompShared.
  EXPECT_NE(log.find("  Component not selected (2)"), std::string::npos);
  // "KeyRoot" lines for roots 2, 1, 2 (the missing key) and none for root 7.
  std::size_t lines = 0;
  for (std::size_t at = log.find("KeyRoot: "); at != std::string::npos; at = log.find("KeyRoot: ", at + 1))
    ++lines;
  EXPECT_EQ(lines, 3u);
  // One error for the key that does not exist and one for the empty key; the component not
  // selected is no error.
  EXPECT_EQ(Property("KYB_ERRORCOUNT"), "2");

  // A component that stays installed without action gets its values again.
  ASSERT_TRUE(session_->SetComponentState("CompShared", INSTALLSTATE_LOCAL, INSTALLSTATE_UNKNOWN));
  Run();
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Takro", "Shared"), "only when selected");
}

TEST_F(RegistryValuesTest, CraftedListRunsNoInjectedQueryAndWritesNothing) {
  OpenPackage(TK_SETUP_CRAFTED_PACKAGE);
  // Set again after OpenPackage, because the value from SetUp was given to the session before the
  // crafted package was opened.
  session_->SetProperty("LOGGINGMAX", "1");
  ASSERT_TRUE(session_->SetComponentState("CompLocal", INSTALLSTATE_ABSENT, INSTALLSTATE_LOCAL));
  Run();
  EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Takro", "Quoted"), "<none>");
  EXPECT_NE(LogText().find("GetComponentstate failed"), std::string::npos);
}

TEST(ComponentSelectionTest, InstalledOrStayingComponentsAreSelected) {
  // These are the states advertised, local, source and default. 2, absent, is left out, as it is
  // the one that means removal.
  for (INSTALLSTATE s : {1, 3, 4, 5}) {
    EXPECT_TRUE(ComponentSelected(INSTALLSTATE_ABSENT, s)) << s;
    EXPECT_TRUE(ComponentSelected(s, INSTALLSTATE_UNKNOWN)) << s;
    EXPECT_FALSE(ComponentSelected(s, INSTALLSTATE_ABSENT)) << s;
  }
  // Not installed and no action requested: nothing will be there that needs the values.
  EXPECT_FALSE(ComponentSelected(INSTALLSTATE_ABSENT, INSTALLSTATE_UNKNOWN));
}

}  // namespace
}  // namespace tk::setup::test
