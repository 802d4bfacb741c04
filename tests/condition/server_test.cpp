// The condition server library end to end: registration, creation by CLSID
// and ProgID, the classes that come later, the language choice.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <stdexcept>

#include "condition/model/include/zem_interfaces.h"
#include "condition/model/module/language.h"
#include "platform/com/com.h"
#include "platform/registry/registry.h"
#include "tests/condition/condition_test_support.h"
#include "tests/support/error_info.h"
#include "tests/support/registry_value.h"

namespace zem {
namespace {

using tk::com::ComPtr;

using test::kServerPath;

using tk::testing::ReadRegistryValue;

// The checks use ASSERT, which needs a void function and leaves only this helper: after a failure
// here the calling test still runs on, with the value unwritten.
void WriteValue(HKEY root, const std::string& subkey, const char* name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(root, subkey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The byte count of a REG_SZ value includes the terminating null, hence size() + 1: "GERMAN" is
  // stored as 7 bytes.
  ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

using test::CallServerExport;

// The path is relative to HKEY_CLASSES_ROOT, and callers append subkeys such as "\\InprocServer32"
// to it.
std::string ClsidKey(REFCLSID clsid) { return "CLSID\\" + tk::com::GuidToString(clsid); }

// Creation by class id goes through the registry, so every test here runs between a registration
// and its removal. If registration fails, the fatal ASSERT in SetUp makes the framework skip the
// test body, while TearDown still runs.
class ConditionServer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CallServerExport("DllRegisterServer"), S_OK); }
  void TearDown() override { EXPECT_EQ(CallServerExport("DllUnregisterServer"), S_OK); }
};

TEST_F(ConditionServer, RegistersItsClasses) {
  // progId is the versioned name and viProgId the name without a version. programmable tells
  // whether the class must have a Programmable key or must lack it.
  struct Case {
    CLSID clsid;
    const char* progId;
    const char* viProgId;
    bool programmable;
  };
  const Case cases[] = {
      {CLSID_Condition3, "Korvath.Condition3.1", "Korvath.Condition3", true},
      {CLSID_ZemCheckStrings3, "Korvath.ZemCheckStrings3.1", "Korvath.ZemCheckStrings3", true},
      {CLSID_ZemObjectTypes, "pelmodel.ZemObjectTypes.1", "pelmodel.ZemObjectTypes", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progId);
    const std::string key = ClsidKey(c.clsid);
    // Registration has to store an absolute path even if kServerPath is relative. The expected
    // path is resolved against the current directory of the test process.
    EXPECT_EQ(ReadRegistryValue(HKEY_CLASSES_ROOT, key + "\\InprocServer32"),
              std::filesystem::absolute(kServerPath).string());
    EXPECT_EQ(ReadRegistryValue(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(ReadRegistryValue(HKEY_CLASSES_ROOT, key + "\\ProgID"), c.progId);
    EXPECT_EQ(ReadRegistryValue(HKEY_CLASSES_ROOT, key + "\\VersionIndependentProgID"), c.viProgId);
    // CurVer leads from the version-independent name back to the versioned one, closing the circle
    // with the two values read under the CLSID key.
    EXPECT_EQ(ReadRegistryValue(HKEY_CLASSES_ROOT, std::string(c.viProgId) + "\\CurVer"), c.progId);
    // Only presence is compared, because the content of this key does not matter here. For
    // ZemObjectTypes the key must be absent.
    EXPECT_EQ(ReadRegistryValue(HKEY_CLASSES_ROOT, key + "\\Programmable").has_value(), c.programmable);
    CLSID found{};
    EXPECT_EQ(tk::com::ClsidFromProgId(c.progId, &found), S_OK);
    EXPECT_EQ(found, c.clsid);
  }
  EXPECT_EQ(ReadRegistryValue(HKEY_CLASSES_ROOT, ClsidKey(CLSID_ZemObjectTypes) + "\\TypeLib"),
            "{E3914E0F-B432-43B4-BC7A-FAB210E689BC}");
  // These two classes must leave no trace in the registry. For the undo manager, a later test
  // checks the consequence, that creation fails.
  EXPECT_FALSE(ReadRegistryValue(HKEY_CLASSES_ROOT, ClsidKey(CLSID_ZemUndoManager3)).has_value());
  EXPECT_FALSE(ReadRegistryValue(HKEY_CLASSES_ROOT, ClsidKey(CLSID_ZemDataObject3)).has_value());
}

TEST_F(ConditionServer, CreatesZemObjectTypesByClsidAndProgId) {
  ComPtr<IZemMetaDescription> meta;
  ASSERT_EQ(tk::com::CreateInstance(CLSID_ZemObjectTypes, &meta), S_OK);
  LONG count = 0;
  EXPECT_EQ(meta->GetCountObjectTypes(&count), S_OK);
  EXPECT_EQ(count, 265);

  CLSID clsid{};
  // This resolves the version-independent name, where the registration test resolves the versioned
  // ones. The object is then requested through a different interface than the one above.
  ASSERT_EQ(tk::com::ClsidFromProgId("pelmodel.ZemObjectTypes", &clsid), S_OK);
  ComPtr<IZemSetDescription> set;
  ASSERT_EQ(tk::com::CreateInstance(clsid, &set), S_OK);
  ComPtr<IZemSetConfigure> configure;
  // Both pointers belong to the same object: the set is loaded through configure and its objects
  // are then counted through set, so the load has to come first.
  ASSERT_EQ(set->QueryInterface(IZemSetConfigure::iid, reinterpret_cast<void**>(&configure)), S_OK);
  EXPECT_EQ(configure->LoadSet(tk::com::Bstr("OVRIN")), S_OK);
  EXPECT_EQ(set->GetCountObjects(&count), S_OK);
  EXPECT_EQ(count, 164);
  ComPtr<IDispatch> dispatch;
  EXPECT_EQ(set->QueryInterface(IDispatch::iid, reinterpret_cast<void**>(&dispatch)), E_NOINTERFACE);
}

// The server's catalogue and tables live as long as the process, so the
// library stays loaded when it has no objects left: unloading it would leave
// them behind, and nothing of it runs at exit.
TEST_F(ConditionServer, StaysLoadedWithItsTablesWhenUnused) {
  {
    // The inner scope releases this object before DllCanUnloadNow is asked. A pointer still held
    // would count as a living object and the S_OK expected below would not come.
    ComPtr<IZemMetaDescription> meta;
    ASSERT_EQ(tk::com::CreateInstance(CLSID_ZemObjectTypes, &meta), S_OK);
    LONG count = 0;
    ASSERT_EQ(meta->GetCountObjectTypes(&count), S_OK);
  }
  // RTLD_NOLOAD yields a handle only if the library is already in the process, so the probe cannot
  // load it by itself. A successful probe still adds a reference, which needs its own dlclose.
  void* lib = ::dlopen(kServerPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  auto canUnload = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), S_OK);  // no object lives
  ::dlclose(lib);
  // The test's own handle is closed before this call. Otherwise that reference alone would keep
  // the library in memory and the next probe would prove nothing.
  CoFreeUnusedLibraries();
  void* still = ::dlopen(kServerPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(still, nullptr) << "the condition server was unloaded";
  if (still) ::dlclose(still);

  ComPtr<IZemMetaDescription> again;
  ASSERT_EQ(tk::com::CreateInstance(CLSID_ZemObjectTypes, &again), S_OK);
  LONG count = 0;
  EXPECT_EQ(again->GetCountObjectTypes(&count), S_OK);
  EXPECT_EQ(count, 265);
}

// The undo manager comes from its condition only.
TEST_F(ConditionServer, UndoManagerIsNotCreatable) {
  // Asking for IUnknown rules out a missing interface as the cause of the failure, leaving only
  // the unregistered class.
  ComPtr<IUnknown> object;
  EXPECT_EQ(tk::com::CreateInstance(CLSID_ZemUndoManager3, &object), REGDB_E_CLASSNOTREG);
}

// A sink that throws from ContentChanged: a fault of the client that the
// server's method must not pass on as an exception.
class ThrowingSink final : public tk::com::ComObject<_IConditionEvents3> {
 public:
  enum Mode { kNothing, kBadAlloc, kRuntimeError, kInt };
  Mode mode = kNothing;
  int calls = 0;
  HRESULT ContentChanged() override {
    // Counted before the switch, so calls that end in an exception are included in the total.
    ++calls;
    switch (mode) {
      case kBadAlloc: throw std::bad_alloc();
      case kRuntimeError: throw std::runtime_error("sink gave up");
      case kInt: throw 7;
      default: return S_OK;
    }
  }
  HRESULT LanguageChanged() override { return S_OK; }
  HRESULT OnlineStateChanged() override { return S_OK; }
  HRESULT SyntaxCheckFinished() override { return S_OK; }
  HRESULT ReportProblem(ProblemType, BSTR, LONG) override { return S_OK; }
  HRESULT BeforeCmdExecution() override { return S_OK; }
  HRESULT AfterCmdExecution() override { return S_OK; }
  HRESULT ObjectDeleted(LONG) override { return S_OK; }
  HRESULT CanceledCmdExecution() override { return S_OK; }
};

// An exception inside a method of a condition created by its class id comes
// out as a failure result with error information, and the condition goes on
// working.
TEST_F(ConditionServer, ExceptionsInsideMethodsBecomeFailuresWithErrorInformation) {
  ComPtr<ICondition3> condition;
  ASSERT_EQ(tk::com::CreateInstance(CLSID_Condition3, &condition, CLSCTX_INPROC_SERVER), S_OK);
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(condition->QueryInterface(IConnectionPointContainer::iid, reinterpret_cast<void**>(&container)),
            S_OK);
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(_IConditionEvents3::iid, &point), S_OK);
  // The typed pointer keeps mode and calls within reach of the test while the connection point
  // works with the sink's IUnknown.
  ComPtr<ThrowingSink> sink = tk::com::MakeComObject<ThrowingSink>();
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);

  // A standard exception passes its what() text on as the description, while bad_alloc and a
  // thrown int get fixed texts.
  const struct {
    ThrowingSink::Mode mode;
    HRESULT hr;
    const char* description;
  } cases[] = {
      {ThrowingSink::kBadAlloc, E_OUTOFMEMORY, "Out of memory"},
      {ThrowingSink::kRuntimeError, E_FAIL, "sink gave up"},
      {ThrowingSink::kInt, E_UNEXPECTED, "Unexpected exception"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    sink->mode = c.mode;
    // Clears the thread's error object, so that information left by the previous round cannot
    // satisfy the check below.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(condition->SetBoolString(tk::com::Bstr("")), c.hr);
    tk::testing::ExpectErrorInfo(c.description, "Korvath.Condition3.1", ICondition3::iid);
    ConditionConstants language{};
    EXPECT_EQ(condition->get_Language(&language), S_OK);
  }
  sink->mode = ThrowingSink::kNothing;
  EXPECT_EQ(condition->SetBoolString(tk::com::Bstr("")), S_OK);
  // Three throwing rounds and one quiet one make 4. The language change then brings one more
  // ContentChanged, giving 5; LanguageChanged is not counted.
  EXPECT_EQ(sink->calls, 4);
  ASSERT_EQ(condition->put_Language(zemFUP), S_OK);
  EXPECT_EQ(sink->calls, 5);
  ASSERT_EQ(point->Unadvise(cookie), S_OK);
}

// This stands outside the fixture because it has to look at the registry after unregistration,
// which the fixture does only once the test body is over.
TEST(ConditionServerRegistration, UnregisterRemovesTheKeys) {
  ASSERT_EQ(CallServerExport("DllRegisterServer"), S_OK);
  ASSERT_EQ(CallServerExport("DllUnregisterServer"), S_OK);
  for (REFCLSID clsid : {CLSID_Condition3, CLSID_ZemCheckStrings3, CLSID_ZemObjectTypes}) {
    EXPECT_FALSE(ReadRegistryValue(HKEY_CLASSES_ROOT, ClsidKey(clsid)).has_value());
  }
  EXPECT_FALSE(ReadRegistryValue(HKEY_CLASSES_ROOT, "pelmodel.ZemObjectTypes").has_value());
}

class LanguageChoice : public ::testing::Test {
 protected:
  // The results are ignored because a test may not have written these keys, as with the resource
  // file test below.
  void TearDown() override {
    RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Korvath\\Ovrin\\2.0\\General\\Languages");
    RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Korvath\\Ovrin\\2.0\\General\\LangExtensions");
  }
  void SetCurrent(const std::string& language) {
    WriteValue(HKEY_LOCAL_MACHINE, "Software\\Korvath\\Ovrin\\2.0\\General\\Languages", "Current", language);
  }
};

TEST_F(LanguageChoice, LetterFromTheHostSettings) {
  EXPECT_EQ(SelectLanguageLetter(""), 'b');  // nothing set
  struct Case {
    const char* current;
    char letter;
  };
  // Names are matched by exact case: "GERMAN" gives 'a', but "German" falls back to 'b' like the
  // unknown "KLINGON". KLINGON must stay last, since the step after the loop relies on it still
  // being Current.
  const Case cases[] = {{"GERMAN", 'a'},  {"German", 'b'},   {"FRENCH", 'c'},  {"SPANISH", 'd'},
                        {"ITALIAN", 'e'}, {"JAPANESE", 'j'}, {"ENGLISH", 'b'}, {"KLINGON", 'b'}};
  for (const auto& c : cases) {
    SetCurrent(c.current);
    EXPECT_EQ(SelectLanguageLetter(""), c.letter) << c.current;
  }
  // Current is still "KLINGON" from the last round. Its entry "jx" now supplies the letter, and
  // the first character, 'j', is taken.
  WriteValue(HKEY_LOCAL_MACHINE, "Software\\Korvath\\Ovrin\\2.0\\General\\LangExtensions", "KLINGON", "jx");
  EXPECT_EQ(SelectLanguageLetter(""), 'j');
  EXPECT_EQ(SelectLanguageLetter("FRENCH"), 'c');  // a given name wins over Current

  SetCurrent("GERMAN");
  std::string letters;
  for (const auto& [letter, path] : LanguageResourceCandidates("/opt/x/libpelmodel.so", "")) {
    letters += letter;
    EXPECT_EQ(path, std::string("/opt/x/libpelmodellr") + letter + ".xml");
  }
  // The chosen letter 'a' leads and the others follow as fallbacks. It turns up again in third
  // place, so the candidates are not freed of duplicates.
  EXPECT_EQ(letters, "abacdej");
}

TEST_F(LanguageChoice, LoadsTheFirstReadableResourceFile) {
  // mkdtemp replaces the X characters in place, so the buffer must be writable and dir may be
  // built only afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "tk_condition_lang_XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  const std::string module = (dir / "libpelmodel.so").string();
  EXPECT_FALSE(LoadLanguageResource(module, "GERMAN"));
  // The temporary stream is destroyed at the end of the statement, which closes the file before it
  // is loaded. GERMAN asks for 'a', whose file is refused; there is no file for 'b', so the search
  // reaches 'c'.
  std::ofstream(dir / "libpelmodellra.xml") << "<resources language=\"b\"/>";  // wrong letter: refused
  std::ofstream(dir / "libpelmodellrc.xml")
      << "<resources language=\"c\"><strings><string id=\"7\">sept</string></strings></resources>";
  const auto res = LoadLanguageResource(module, "GERMAN");
  ASSERT_TRUE(res);
  // The result carries the letter of the file that was loaded, not the letter of the language
  // asked for.
  EXPECT_EQ(res->letter, 'c');
  EXPECT_EQ(res->strings.at(7), "sept");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zem
