/*
 * Checks the preselection of features and languages, the takeover of settings from an earlier
 * installation, the language settings written after the data move, the string table and the module
 * state. Some tests call the functions directly, others run whole actions through Run, and the
 * outcome is read from session properties, feature states, the registry or the log. A session
 * lasts for a whole test unless OpenPackage starts anew, so a case can meet what the one before
 * left. Languages therefore resets its inputs and results before each run that Installed
 * evaluates.
 */
#include "setup/migration.h"
#include "setup/preselection.h"
#include "setup/setup_app.h"
#include "setup/setup_text.h"
#include "setup/string_table.h"
#include "tests/setup/setup_fixture.h"

namespace tk::setup::test {
namespace {

class CustTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    // The tests that call OpenPackage set this again afterwards, because the property belongs to
    // the session.
    session_->SetProperty("LOGGINGMAX", "1");
  }
  // Checks that no error text came back but leaves the return code to the caller.
  UINT Run(const char* action) {
    std::string error;
    const UINT rc = installer::RunCustomAction(*session_, TK_SETUPCUST, action, &error);
    EXPECT_TRUE(error.empty()) << error;
    return rc;
  }
  // Gives the requested state, not the installed one: INSTALLSTATE_UNKNOWN means that nobody has
  // chosen for this feature yet.
  INSTALLSTATE FeatureAction(const char* feature) {
    INSTALLSTATE installed = 0, action = 0;
    EXPECT_EQ(MsiGetFeatureState(Handle(), feature, &installed, &action), 0u) << feature;
    return action;
  }
  // Lists the features to be installed in the fixed order of the loop, so expected texts must keep
  // that order. Each feature has to be LOCAL or ABSENT; one that was never decided fails the
  // check, so call this after a preselection.
  std::string SelectedFeatures() {
    std::string out;
    for (const char* f : {"EXAMPLES", "EX01", "EX02", "EX03", "EX04", "EX05", "EX06", "GETTINGSTARTED",
                          "DOCU", "VRCONVERTER", "CONVERTER4", "CONVERTER5"}) {
      const INSTALLSTATE a = FeatureAction(f);
      EXPECT_TRUE(a == INSTALLSTATE_LOCAL || a == INSTALLSTATE_ABSENT) << f << " " << a;
      if (a == INSTALLSTATE_LOCAL) out += std::string(out.empty() ? "" : " ") + f;
    }
    return out;
  }
  // Numbers the languages from 1, as LANG1_NAME, LANG1_ID and so on. Entries of a longer earlier
  // list stay in the session, but LANG_COUNT leaves them out.
  void Languages(const std::vector<std::pair<const char*, const char*>>& languages,
                 const char* defaults = "") {
    session_->SetProperty("LANG_COUNT", std::to_string(languages.size()));
    session_->SetProperty("LANG_DEFAULT", defaults);
    for (std::size_t i = 0; i < languages.size(); ++i) {
      const std::string n = "LANG" + std::to_string(i + 1);
      session_->SetProperty(n + "_NAME", languages[i].first);
      session_->SetProperty(n + "_ID", languages[i].second);
      // Neither "1" nor empty, so a test can tell a language that was turned down from one that
      // was never decided.
      session_->SetProperty(n + "_INST", "unset");
    }
  }
  // Gives one character per language: "1" if chosen, "-" for anything else, "unset" included.
  // Compare the property itself where that difference matters.
  std::string Installed(std::size_t count) {
    std::string out;
    for (std::size_t i = 1; i <= count; ++i)
      out += Property("LANG" + std::to_string(i) + "_INST") == "1" ? "1" : "-";
    return out;
  }
  void SetRegString(const std::string& key, const char* name, const std::string& value) {
    HKEY k = CreateKey(HKEY_LOCAL_MACHINE, key.c_str());
    // The size counts the terminating NUL, which belongs to REG_SZ data.
    RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), value.size() + 1);
    RegCloseKey(k);
  }
  CLogFile log_;
};

// A code is a letter with a digit, found anywhere in the text: E2 selects EX02 and its parent
// EXAMPLES, K4 selects CONVERTER4 and VRCONVERTER. In "XE12" the code E1 counts and the characters
// around it don't. The cases share one session, so each call must also turn off what the case
// before selected; the empty text shows that nothing remains.
TEST_F(CustTest, FeaturesFollowTheCodesTheLettersHold) {
  const std::pair<const char*, const char*> cases[] = {
      {"E2K4", "EXAMPLES EX02 VRCONVERTER CONVERTER4"},
      {"E3", "EXAMPLES EX03"},
      {"S0M0", "GETTINGSTARTED DOCU"},
      {"", ""},
      {"e1K5x", "VRCONVERTER CONVERTER5"},  // case-sensitive
      {"XE12", "EXAMPLES EX01"},
  };
  for (const auto& [letters, selected] : cases) {
    EXPECT_EQ(PreselectFeatures(Handle(), letters, log_), 0);
    EXPECT_EQ(SelectedFeatures(), selected) << letters;
  }
}

// A language is chosen when the list holds its name in capitals or the defaults hold its
// identifier. With "GERMAN,ENGLISH," and 1036, the first two come from the list and FRENCH from
// its identifier. An empty list chooses all even though 1031 names German alone. In the last case
// ENGLISH is found in "ENGLISHX," and 1031 in "10311".
TEST_F(CustTest, LanguagesFollowNamesAndDefaultIdentifiersInTheTexts) {
  struct Case {
    const char* list;
    const char* defaults;
    const char* installed;
  };
  const Case cases[] = {
      {"GERMAN,ENGLISH,", "", "11-"},
      {"GERMAN,ENGLISH,", "1036", "111"},
      {"SPANISH,", "", "111"},       // none matches: all
      {"", "1031", "111"},           // empty list: all
      {"ENGLISHX,", "10311", "11-"}  // found as parts of the texts
  };
  for (const Case& c : cases) {
    Languages({{"German", "1031"}, {"ENGLISH", "1033"}, {"FRENCH", "1036"}}, c.defaults);
    EXPECT_EQ(PreselectLanguages(Handle(), c.list, log_), 0);
    EXPECT_EQ(Installed(3), c.installed) << c.list << " " << c.defaults;
  }
  // A language named ENG is in a list holding ENGLISH; one without an
  // identifier is always chosen.
  Languages({{"ENG", "1"}, {"ENGLISH", "1033"}, {"FRENCH", ""}});
  PreselectLanguages(Handle(), "ENGLISH", log_);
  EXPECT_EQ(Installed(3), "111");
  // Exactly one match keeps the others out, so the fallback to all languages doesn't apply.
  Languages({{"GERMAN", "1031"}, {"FRENCH", "1036"}, {"SPANISH", "1034"}});
  PreselectLanguages(Handle(), "FRENCH", log_);
  EXPECT_EQ(Installed(3), "-1-");
  // No InstLanguages key: all.
  Languages({{"GERMAN", "1031"}, {"FRENCH", "1036"}});
  ReadInstalledLanguages(Handle(), "SOFTWARE\\Korvath\\Missing", log_);
  EXPECT_EQ(Installed(2), "11");
}

// The marker counts when its folder is z9Proj in any case, and it lies neither in RECYCLER nor
// under the destination. INSTALLDIR then becomes the folder above: D:\Data\z9Proj\ProjID.Pro gives
// D:\Data\. In batch mode the folder is still taken over, but the note goes to OLD_PATH_FOUND_DLG
// and no message appears.
TEST_F(CustTest, OldProjectStoreOfAFreshHostInstallation) {
  struct Case {
    const char* marker;
    const char* mode;
    const char* install_dir;
    const char* found;
    const char* found_dlg;
  };
  const Case cases[] = {
      {"D:\\Data\\Z9PROJ\\ProjID.Pro", "", "D:\\Data\\", "Display", ""},
      {"D:\\Data\\z9Proj\\ProjID.Pro", "batch", "D:\\Data\\", "", "Display"},
      {"D:\\RECYCLER\\z9Proj\\ProjID.Pro", "", "C:\\PFiles\\App\\", "", ""},
      {"C:\\Program Files\\z9Proj\\ProjID.Pro", "", "C:\\PFiles\\App\\", "", ""},  // in the destination
      {"D:\\Data\\Projects\\ProjID.Pro", "", "C:\\PFiles\\App\\", "", ""},
  };
  for (const Case& c : cases) {
    // A new session brings back the default INSTALLDIR, by which the rejected markers are
    // recognized.
    OpenPackage(TK_SETUP_PACKAGE);
    session_->SetProperty("LOGGINGMAX", "1");
    session_->SetProperty("RK_KELBO", "OVRIN");
    session_->SetProperty("OLD_PROJIDPRO", c.marker);
    // The lower-case drive still has to match the capital C: of the marker in the fourth case.
    session_->SetProperty("OF_DESTINATION_DRIVE", "c");
    session_->SetProperty("OF_DESTINATION_PATH", "\\Program Files\\");
    session_->SetProperty("OF_SETUP_MODE", c.mode);
    session_->SetProperty("ProductLanguage", "1033");
    session_->SetProperty("NAMEDISPL", "The Editor");
    // Without this, a message from an earlier case would count for the present one.
    messages_.messages.clear();
    EXPECT_EQ(Run("ReadInstalledVersionSettings"), 0u);
    EXPECT_EQ(Property("INSTALLDIR"), c.install_dir) << c.marker;
    EXPECT_EQ(Property("OLD_PATH_FOUND"), c.found) << c.marker;
    EXPECT_EQ(Property("OLD_PATH_FOUND_DLG"), c.found_dlg) << c.marker;
    // The name in the text is the NAMEDISPL property, put into the text for language 1033.
    const bool told =
        std::find(messages_.messages.begin(), messages_.messages.end(),
                  "A project store of an earlier version was found; The Editor is installed next to "
                  "it.") != messages_.messages.end();
    EXPECT_EQ(told, *c.found != '\0') << c.marker;
    EXPECT_FALSE(fs::exists(Host("C:\\Temp\\Support\\KybStringTable.ini")));
  }
  EXPECT_NE(LogText().find("Path not valid, directory must be z9proj"), std::string::npos);
}

TEST_F(CustTest, InstalledVersionPresetsFeaturesUserAndLanguages) {
  // RegPath leads to the key with the version, which holds the components and the user. The
  // installed languages lie under the key without it.
  SetRegString("SOFTWARE\\Korvath\\Kelbo\\Tool", "RegPath", "Korvath\\Tool\\5.1");
  SetRegString("SOFTWARE\\Korvath\\Kelbo\\Tool", "Path", "D:\\Old\\Tool\\");
  SetRegString("SOFTWARE\\Korvath\\Tool\\5.1\\General\\Setup", "InstComps", "E2K4");
  SetRegString("SOFTWARE\\Korvath\\Tool\\5.1\\General\\UserInfo", "Name", "Ann");
  SetRegString("SOFTWARE\\Korvath\\Tool\\5.1\\General\\UserInfo", "Company", "Works");
  // In small letters on purpose: it must still match the language named FRENCH.
  SetRegString("SOFTWARE\\Korvath\\Tool\\General\\InstLanguages", "Applications", "french");
  struct Case {
    const char* version;
    const char* features;  // nothing preselected: all stay unknown
  };
  // Versions compare by number: 10.0 is newer than 5; 4.2 migrates languages only.
  for (const Case& c :
       {Case{"V10.0", "EXAMPLES EX02 VRCONVERTER CONVERTER4"}, Case{"4.2", nullptr},
        Case{"5.1", "EXAMPLES EX02 VRCONVERTER CONVERTER4"}}) {
    OpenPackage(TK_SETUP_PACKAGE);
    session_->SetProperty("LOGGINGMAX", "1");
    session_->SetProperty("RK_KELBO", "Tool");
    session_->SetProperty("INST_PROD_NAME", "Tool");
    session_->SetProperty("INST_VERSION", c.version);
    session_->SetProperty("PRODUCTVERSIONTYPE", "FULLVERSION");
    session_->SetProperty("RP_COMPANY", "\\Korvath\\");
    session_->SetProperty("RP_PRIVATE", "Tool");
    for (const char* dialog : {"DLG_PRODUCT_LANGUAGE", "DLG_CUSTOMER_INFORMATION", "DLG_CUSTOM_SETUP"})
      session_->SetProperty(dialog, "1");
    Languages({{"GERMAN", "1031"}, {"FRENCH", "1036"}});
    EXPECT_EQ(Run("ReadInstalledVersionSettings"), 0u);
    // The folder, the user and the languages are expected for each version, 4.2 included; the
    // features alone depend on it.
    EXPECT_EQ(Property("INSTALLDIR"), "D:\\Old\\Tool\\");
    EXPECT_EQ(Property("USERNAME"), "Ann");
    EXPECT_EQ(Property("COMPANYNAME"), "Works");
    EXPECT_EQ(Installed(2), "-1") << c.version;
    // For 4.2 the features stay undecided, which SelectedFeatures would report as a failure, so
    // one feature is asked directly.
    if (c.features)
      EXPECT_EQ(SelectedFeatures(), c.features) << c.version;
    else
      EXPECT_EQ(FeatureAction("EX02"), INSTALLSTATE_UNKNOWN) << c.version;
  }
}

// No DLG_ property is set here, and the languages are gathered from the main products: GERMAN from
// the first and english,FRENCH from the second give "111-". A product with an empty path is passed
// over, but one whose key has no languages, when it comes first, leaves the choice untouched.
TEST_F(CustTest, WithoutDialogsTheMainProductsGiveTheLanguages) {
  SetRegString("SOFTWARE\\Korvath\\Kelbo\\Tool", "RegPath", "Korvath\\Tool");
  SetRegString("SOFTWARE\\Korvath\\First\\General\\InstLanguages", "Applications", "GERMAN");
  SetRegString("SOFTWARE\\Korvath\\Second\\General\\InstLanguages", "Applications", "english,FRENCH");
  struct Case {
    std::vector<const char*> paths;
    const char* installed;
  };
  const Case cases[] = {
      {{"Korvath\\First\\", "Korvath\\Second"}, "111-"},
      {{"Korvath\\None", "Korvath\\Second"}, "unset"},  // a product without languages came first
      {{"", "Korvath\\First"}, "1---"},
  };
  for (const Case& c : cases) {
    session_->SetProperty("RK_KELBO", "Tool");
    session_->SetProperty("Main_ProdCount", std::to_string(c.paths.size()));
    for (std::size_t i = 0; i < c.paths.size(); ++i) {
      const std::string name = "P" + std::to_string(i + 1);
      session_->SetProperty("Main" + std::to_string(i + 1) + "_ShortName", name);
      // The name of this property is built from the short name set just before, so P1 leads to
      // MAIN_P1_REGPATH.
      session_->SetProperty("MAIN_" + name + "_REGPATH", c.paths[i]);
    }
    Languages({{"GERMAN", "1031"}, {"ENGLISH", "1033"}, {"FRENCH", "1036"}, {"SPANISH", "1034"}});
    EXPECT_EQ(Run("ReadInstalledVersionSettings"), 0u);
    const std::string expected = c.installed;
    // Installed would show "-" for an undecided language, so that case reads the property itself.
    EXPECT_EQ(expected == "unset" ? Property("LANG1_INST") : Installed(4), c.installed) << c.paths[0];
  }
  // A language's name is found as a part of the products' list: ENG in ENGLISH.
  session_->SetProperty("Main_ProdCount", "1");
  session_->SetProperty("MAIN_P1_REGPATH", "Korvath\\Second");
  Languages({{"ENG", "1"}, {"GERMAN", "1031"}});
  EXPECT_EQ(Run("ReadInstalledVersionSettings"), 0u);
  EXPECT_EQ(Installed(2), "1-");
}

TEST_F(CustTest, LanguageSettingsAfterTheDataMove) {
  struct Case {
    const char* product;
    const char* dialog;
    const char* start;
    const char* mnemonic;
    const char* applications;
    const char* current;
    const char* mnemonic_set;
  };
  const Case cases[] = {
      {"OVRIN", "1", "ENGLISH", "", "GERMAN,ENGLISH", "ENGLISH", "IEC"},
      {"OVRIN", "1", "GERMAN", "", "GERMAN", "GERMAN", "<none>"},
      {"OVRIN", "1", "GERMAN", "DIN", "", "GERMAN", "DIN"},
      {"Tool", "1", "ENGLISH", "DIN", "ENGLISH", "ENGLISH", "<none>"},
      {"Tool", "0", "ENGLISH", "", "<none>", "<none>", "<none>"},
  };
  for (const Case& c : cases) {
    for (const char* key :
         {"SOFTWARE\\Korvath\\OVRIN\\General\\InstLanguages", "SOFTWARE\\Korvath\\OVRIN\\General\\Languages",
          "SOFTWARE\\Korvath\\Tool\\General\\InstLanguages", "SOFTWARE\\Korvath\\Tool\\General\\Languages"}) {
      // Emptied so that no value of an earlier case is read, and created again because the action
      // counts a key it can't open as an error.
      detail::DeleteKeyTree(HKEY_LOCAL_MACHINE, key);
      RegCloseKey(CreateKey(HKEY_LOCAL_MACHINE, key));
    }
    session_->SetProperty("RP_COMPANY", "\\Korvath\\");
    session_->SetProperty("RP_PRIVATE", c.product);
    session_->SetProperty("DLG_PRODUCT_LANGUAGE", c.dialog);
    session_->SetProperty("LANG_LIST_INST_NAMES", c.applications);
    session_->SetProperty("LANG_STARTNAME", c.start);
    session_->SetProperty("Z9_MNEMONIC", c.mnemonic);
    EXPECT_EQ(Run("Cust_ProcessAfterDataMove"), 0u);
    const std::string key = std::string("SOFTWARE\\Korvath\\") + c.product + "\\General\\";
    const std::string apps = RegString(HKEY_LOCAL_MACHINE, (key + "InstLanguages").c_str(), "Applications");
    EXPECT_EQ(apps, *c.applications || *c.dialog != '1' ? c.applications : "") << c.product << c.start;
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, (key + "Languages").c_str(), "Current"), c.current);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, (key + "Languages").c_str(), "MnemonicSet"), c.mnemonic_set)
        << c.product << c.start;
  }
  // The last case left RP_PRIVATE at Tool; the key is SOFTWARE followed by RP_COMPANY and
  // RP_PRIVATE.
  EXPECT_EQ(PrivateKeyOf(Handle()), "SOFTWARE\\Korvath\\Tool");

  // A key that cannot be opened is logged as an error and skipped: the
  // action goes on and ends with 0. The rollback does nothing.
  session_->SetProperty("DLG_PRODUCT_LANGUAGE", "1");
  session_->SetProperty("RP_PRIVATE", "Unknown");
  // Cleared so that the count covers the next run alone: one error for each of the two keys that
  // can't be opened.
  session_->SetProperty("KYB_ERRORCOUNT", "");
  EXPECT_EQ(Run("Cust_ProcessAfterDataMove"), 0u);
  EXPECT_EQ(Property("KYB_ERRORCOUNT"), "2");
  const std::string log = LogText();
  EXPECT_NE(log.find("Open RegKey HKLM\\SOFTWARE\\Korvath\\Unknown\\General\\InstLanguages for instaled languages failed"),
            std::string::npos);
  EXPECT_NE(log.find("Open RegKey HKLM\\SOFTWARE\\Korvath\\Unknown\\General\\Languages for start languages failed"),
            std::string::npos);
  EXPECT_EQ(Run("Cust_ProcessAfterDataMoveRollBack"), 0u);
}

TEST_F(CustTest, StringTableLooksUpAndGoesWithItsObject) {
  {
    CKybStringTable table;
    table.Load(Handle());
    EXPECT_EQ(table.Path(), "C:\\Temp\\Support\\KybStringTable.ini");
    EXPECT_TRUE(fs::exists(Host(table.Path())));
    // The text is longer than 99 characters, and its last words show that it wasn't cut.
    const std::string long_text = table.Lookup("IDS_LONG", "1033");
    EXPECT_GT(long_text.size(), 99u);
    EXPECT_EQ(long_text.substr(long_text.size() - 13), "in one piece.");
    // The text exists for 1033 only, and the lookup doesn't fall back to another language.
    EXPECT_EQ(table.Lookup("IDS_LONG", "1031"), "");
    EXPECT_EQ(table.Lookup("IDS_NONE", "1033"), "");
  }
  EXPECT_FALSE(fs::exists(Host("C:\\Temp\\Support\\KybStringTable.ini")));
  // Without a support folder the table stays empty: Load doesn't throw, and a lookup gives an
  // empty text.
  session_->SetProperty("SUPPORTDIR", "");
  CKybStringTable table;
  table.Load(Handle());
  EXPECT_EQ(table.Lookup("IDS_LONG", "1033"), "");
}

// Scopes nest like a stack: the end of one brings back the application that was current before it,
// not simply none.
TEST(ModuleStateTest, AnActionSeesItsLibrarysApplicationUntilItEnds) {
  CSetupApp cust("setupcust"), comp("setupcomp");
  EXPECT_EQ(CurrentSetupApp(), nullptr);
  try {
    const CModuleStateScope outer(cust);
    EXPECT_EQ(CurrentSetupApp(), &cust);
    {
      const CModuleStateScope inner(comp);  // an action of the other library meanwhile
      EXPECT_EQ(CurrentSetupApp()->ModuleName(), "setupcomp");
    }
    EXPECT_EQ(CurrentSetupApp(), &cust);
    // Leaves the outer scope by unwinding, to show that a failing action also restores the state.
    throw std::runtime_error("action failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(CurrentSetupApp(), nullptr);
}

}  // namespace
}  // namespace tk::setup::test
