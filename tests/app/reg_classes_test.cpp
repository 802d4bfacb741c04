// CRegException, CRegkey, CRegive and CRegvar on a temporary registry store.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/reg_exception.h"
#include "app/regive.h"
#include "app/regkey.h"
#include "app/regvar.h"
#include "platform/base/sysmsg.h"
#include "tests/app/app_test_support.h"

namespace {

// Exercises the registry wrapper classes through real reads, writes and deletions below one test
// key. RawKey usually plants the data or checks it independently of the class under test, so a
// mistake made alike in writing and reading still shows. Failures are compared as complete message
// texts: ThrownText catches the exception and ResultText supplies the expected last part. The
// remaining tests cover binary values, objects archived into them, and keys reached by index or
// emptied with all their children.
constexpr const char* kTestKey = "Software\\RegClasses";

// Takes the system text from the same function at run time instead of a literal, so expectations
// follow the platform's wording: code 5 gives "Result: 5 = " and whatever the system says for 5.
std::string ResultText(LONG code) {
  return "Result: " + std::to_string(code) + " = " + tk::SystemMessageText(code);
}

// Runs f and returns the text of the CRegException it throws. When f returns normally, ADD_FAILURE
// marks the test failed without stopping it, and the empty result then fails the caller's
// comparison too. Other exception types are not caught here.
template <typename F>
std::string ThrownText(F&& f) {
  try {
    f();
  } catch (const CRegException& e) {
    return e.m_text;
  }
  ADD_FAILURE() << "no CRegException";
  return {};
}

// gtest builds a new fixture for each test, so every body gets its own sandbox_ and the tests can
// share kTestKey.
class RegClassesTest : public ::testing::Test {
 protected:
  RegistrySandbox sandbox_;
};

TEST(RegExceptionTest, TextPutsEachPresentPartInFront) {
  struct Case {
    LONG code;
    const char* function;
    const char* signature;
    std::string expected;
  };
  // The signature is the last argument but the first line of the text. A null part drops its whole
  // line, and the result line is there even for code 0. The -7 shows that the code is printed
  // signed.
  const Case cases[] = {
      {5, "Z9RegSetValueEx", "void CRegvar::SetBinary(LPVOID, DWORD)",
       "Function: void CRegvar::SetBinary(LPVOID, DWORD)\nCalled: Z9RegSetValueEx\n" +
           ResultText(5)},
      {2, "Z9RegQueryValueEx", nullptr, "Called: Z9RegQueryValueEx\n" + ResultText(2)},
      {0, nullptr, "DWORD CRegvar::Get()", "Function: DWORD CRegvar::Get()\n" + ResultText(0)},
      {0, nullptr, nullptr, ResultText(0)},
      {-7, "X", "Y", "Function: Y\nCalled: X\nResult: -7 = " + tk::SystemMessageText(-7)},
  };
  for (const Case& c : cases) {
    CRegException e(c.code, c.function, c.signature);
    EXPECT_EQ(e.m_text, c.expected);
    // A copy must carry the finished text, since exceptions may be copied on their way to a
    // handler.
    CRegException copy = e;
    EXPECT_EQ(copy.m_text, c.expected);
  }
}

// The failed write of a window placement reports the operation, the wrapper
// and the code with its system text.
TEST_F(RegClassesTest, FailedPlacementWriteNamesOperationWrapperAndResult) {
  // The key is opened first and then deleted beneath the open handle, so that the later write
  // through it has to fail.
  CRegive key(CRegive::Write, HKEY_CURRENT_USER, kTestKey);
  ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, kTestKey), ERROR_SUCCESS);
  const std::string text = ThrownText([&] { key.Value("MainWndPlacement").SetPlacement({}); });
  const std::string head =
      "Function: void CRegvar::SetBinary(LPVOID, DWORD)\nCalled: Z9RegSetValueEx\nResult: ";
  ASSERT_EQ(text.rfind(head, 0), 0u) << text;
  // The code is read from the message, not assumed: stol stops at the blank before "=". The whole
  // text is then rebuilt from that number, which checks that code and system text belong together.
  const LONG code = std::stol(text.substr(head.size()));
  EXPECT_NE(code, ERROR_SUCCESS);
  EXPECT_EQ(text, head + std::to_string(code) + " = " + tk::SystemMessageText(code));
}

TEST_F(RegClassesTest, ValuesRoundTripWithTheirRegistryTypes) {
  {
    CRegive key(CRegive::Write, HKEY_CURRENT_USER, kTestKey);
    key.Value("Text") = "Ablauf \xC3\xBC";
    key.Value("Number") = -5;
    const std::vector<BYTE> blob = Bytes(7, 1);
    key.Value("Blob").SetBinary(blob.data(), static_cast<DWORD>(blob.size()));
  }
  RawKey raw(HKEY_CURRENT_USER, kTestKey);
  // The text is stored without a terminating zero: six letters, a blank and the two UTF-8 bytes of
  // the umlaut make nine bytes.
  EXPECT_EQ(raw.Get("Text"), (std::pair<DWORD, std::vector<BYTE>>{
                                 REG_SZ, {'A', 'b', 'l', 'a', 'u', 'f', ' ', 0xC3, 0xBC}}));
  EXPECT_EQ(raw.Get("Number").first, REG_DWORD);
  EXPECT_EQ(raw.Get("Blob"), (std::pair<DWORD, std::vector<BYTE>>{REG_BINARY, Bytes(7, 1)}));

  CRegive key(CRegive::Read, HKEY_CURRENT_USER, kTestKey);
  EXPECT_EQ(static_cast<int>(key.Value("Number")), -5);
  CRegvar text = key.Value("Text");
  // Get() returns the type and leaves the bytes in Data(), so both calls must go to the same
  // CRegvar object.
  EXPECT_EQ(text.Get(), REG_SZ);
  EXPECT_EQ(std::string(text.Data().begin(), text.Data().end()), "Ablauf \xC3\xBC");
  EXPECT_EQ(key.Value("Blob").GetBinary(), Bytes(7, 1));
}

TEST_F(RegClassesTest, GetBinaryCopiesWhatFitsAndReportsTheStoredSize) {
  RawKey raw(HKEY_CURRENT_USER, kTestKey);
  raw.SetBytes("Sixty", REG_BINARY, Bytes(60, 1));
  CRegkey key(HKEY_CURRENT_USER, kTestKey);

  std::vector<BYTE> buffer(48, 0xEE);  // 44 for the value, 4 to catch an overrun
  // size goes in as the room in the buffer and comes back as the stored size. Here 44 goes in and
  // 60 comes out, which tells a caller that the value was cut.
  DWORD size = 44;
  EXPECT_EQ(key.Value("Sixty").GetBinary(buffer.data(), size), 60u);
  EXPECT_EQ(size, 60u);
  EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + 44), Bytes(44, 1));
  EXPECT_EQ(std::vector<BYTE>(buffer.begin() + 44, buffer.end()), std::vector<BYTE>(4, 0xEE));

  // A window placement takes its 44 bytes the same way.
  WINDOWPLACEMENT placement{};
  key.Value("Sixty").GetPlacement(placement);
  EXPECT_EQ(std::memcmp(&placement, Bytes(44, 1).data(), 44), 0);
}

TEST_F(RegClassesTest, ReadsOfTheWrongKindThrowWithTheirTexts) {
  RawKey raw(HKEY_CURRENT_USER, kTestKey);
  raw.SetBytes("Text", REG_SZ, {'a', 0});
  raw.SetBytes("Multi", REG_MULTI_SZ, {'a', 0, 0});
  raw.SetDword("Number", 3);
  CRegkey key(HKEY_CURRENT_USER, kTestKey);

  struct Case {
    const char* what;
    std::function<void()> call;
    std::string expected;
  };
  // Code 0 goes with failures the wrapper finds itself, such as a wrong type or index; a failed
  // registry call brings its own code. Three values exist, so index 3 is the first one past the
  // end, and without sub-keys even index 0 is too big.
  const std::vector<Case> cases = {
      {"missing value", [&] { key.Value("Missing").Get(); },
       "Function: DWORD CRegvar::Get() (1st)\nCalled: Z9RegQueryValueEx\n" +
           ResultText(ERROR_FILE_NOT_FOUND)},
      {"unsupported type", [&] { key.Value("Multi").Get(); },
       "Function: DWORD CRegvar::Get()\nCalled: NotSupposedToHappen\n" + ResultText(0)},
      {"text as number", [&] { static_cast<void>(static_cast<int>(key.Value("Text"))); },
       "Function: CRegvar::operator int()\nCalled: Get()\n" + ResultText(0)},
      {"number as binary", [&] { key.Value("Number").GetBinary(); },
       "Function: DWORD CRegvar::GetBinary(LPVOID, DWORD&)\nCalled: Get()\n" + ResultText(0)},
      {"number into an object",
       [&] {
         FakeDockState state;
         key.Value("Number") >> state;
       },
       "Function: CRegvar& CRegvar::operator>>(CObject&)\nCalled: Get()\n" + ResultText(0)},
      {"value index", [&] { key.NameOfValueAt(3); },
       "Function: CString CRegkey::NameOfValueAt(DWORD i)\nCalled: Index Too Big\n" +
           ResultText(0)},
      {"sub-key index", [&] { key.NameOfSubKeyAt(0); },
       "Function: CString CRegkey::NameOfSubKeyAt(DWORD i) const\nCalled: Index Too Big\n" +
           ResultText(0)},
      {"deleting a missing value", [&] { key.Value("Missing").Delete(); },
       "Function: void CRegvar::Delete()\nCalled: Z9RegDeleteValue\n" +
           ResultText(ERROR_FILE_NOT_FOUND)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ThrownText(c.call), c.expected);
  }
}

TEST_F(RegClassesTest, ObjectsArchiveIntoBinaryValues) {
  CRegive key(CRegive::Write, HKEY_CURRENT_USER, kTestKey);
  FakeDockState stored({7, -1, 300});
  key.Value("DockState") << stored;
  EXPECT_EQ(RawKey(HKEY_CURRENT_USER, kTestKey).Get("DockState").first, REG_BINARY);

  FakeDockState loaded;
  key.Value("DockState") >> loaded;
  EXPECT_EQ(loaded.bars, stored.bars);
}

TEST_F(RegClassesTest, EmptyBinaryLoadsWithoutSerialize) {
  RawKey raw(HKEY_CURRENT_USER, kTestKey);
  raw.SetBytes("Empty", REG_BINARY, {});
  CRegkey key(HKEY_CURRENT_USER, kTestKey);
  // The bars are preset so that a load which cleared or replaced them would show.
  FakeDockState state({1, 2});
  key.Value("Empty") >> state;
  EXPECT_EQ(state.serializeCalls, 0);
  EXPECT_EQ(state.bars, (std::vector<LONG>{1, 2}));
}

TEST_F(RegClassesTest, DamagedArchiveThrowsArchiving) {
  RawKey raw(HKEY_CURRENT_USER, kTestKey);
  raw.SetBytes("Cut", REG_BINARY, {3, 0, 0, 0, 1, 0});  // three values announced, one half there
  CRegkey key(HKEY_CURRENT_USER, kTestKey);
  FakeDockState state;
  EXPECT_EQ(
      ThrownText([&] { key.Value("Cut") >> state; }),
      "Function: CRegvar& CRegvar::operator>>(CObject&)\nCalled: Archiving\n" + ResultText(0));

  // A failure while storing is reported the same way and writes nothing.
  struct Failing : CObject {
    // The runtime_error must not reach the caller as it is: ThrownText catches only CRegException,
    // and the expected text has no trace of "bar lost".
    void Serialize(CArchive&) override { throw std::runtime_error("bar lost"); }
  } failing;
  EXPECT_EQ(
      ThrownText([&] { key.Value("Failing") << failing; }),
      "Function: CRegvar& CRegvar::operator<<(CObject&)\nCalled: Archiving\n" + ResultText(0));
  // REG_NONE is what RawKey reports for a value that does not exist.
  EXPECT_EQ(raw.Get("Failing").first, REG_NONE);
}

TEST_F(RegClassesTest, DeleteAllEmptiesNestedKeys) {
  {
    RawKey root(HKEY_CURRENT_USER, kTestKey);
    root.SetDword("A", 1);
    root.SetDword("B", 2);
    for (const char* path : {"\\One", "\\One\\Two", "\\One\\Two\\Three", "\\Other"}) {
      RawKey sub(HKEY_CURRENT_USER, std::string(kTestKey) + path);
      sub.SetDword("V", 1);
      sub.SetBytes("W", REG_BINARY, Bytes(3));
    }
  }
  {
    CRegkey key(HKEY_CURRENT_USER, kTestKey);
    // Only direct children count: One and Other make two, while Two and Three lie deeper.
    EXPECT_EQ(key.SubKeyCount(), 2u);
    EXPECT_EQ(key.ValueCount(), 2u);
    key.DeleteAll();
  }
  RawKey root(HKEY_CURRENT_USER, kTestKey);
  EXPECT_EQ(root.SubKeyCount(), 0u);
  EXPECT_EQ(root.ValueCount(), 0u);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::string(kTestKey) + "\\One"));
}

TEST_F(RegClassesTest, SubKeysByIndexFollowEnumerationAndDirection) {
  {
    RawKey a(HKEY_CURRENT_USER, std::string(kTestKey) + "\\Alpha");
    RawKey b(HKEY_CURRENT_USER, std::string(kTestKey) + "\\Beta");
    b.SetDword("Mark", 9);
  }
  CRegive parent(CRegive::Read, HKEY_CURRENT_USER, kTestKey);
  ASSERT_EQ(parent.SubKeyCount(), 2u);
  for (DWORD i = 0; i < 2; ++i) {
    char name[32] = {};
    // The expected name comes from the enumeration itself, so the test does not depend on the
    // order in which Alpha and Beta appear.
    ASSERT_EQ(RegEnumKey(parent.Handle(), i, name, sizeof name), ERROR_SUCCESS);
    EXPECT_EQ(parent.NameOfSubKeyAt(i), name);
    CRegive child(parent, i);
    EXPECT_TRUE(child.IsReading());
    // The value count tells which key was really opened, because only Beta holds a value.
    EXPECT_EQ(child.ValueCount(), std::string(name) == "Beta" ? 1u : 0u);
  }
  // Reading a missing key creates it.
  CRegive created(parent, "Gamma");
  EXPECT_EQ(created.GetDirection(), CRegive::Read);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, std::string(kTestKey) + "\\Gamma"));

  // Gamma made it three sub-keys, so two remain.
  parent.DeleteSubKeyAt(0);
  RawKey raw(HKEY_CURRENT_USER, kTestKey);
  EXPECT_EQ(raw.SubKeyCount(), 2u);
}

}  // namespace
