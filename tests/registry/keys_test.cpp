// Keys: creating, opening, paths, names, enumeration, deletion, handles and
// access masks.
#include <algorithm>
#include <cstring>

#include "platform/base/codepage.h"
#include "tests/registry/registry_fixture.h"

namespace tk::registry::test {
namespace {

using KeysTest = RegistryTest;

TEST_F(KeysTest, CreateMakesIntermediateKeysAndReportsDisposition) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Maker\\App", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  SetDword(key, "x", 7);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  // Opened again, through another spelling of the same path.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\maker\\app\\", 0, nullptr, 0, KEY_READ,
                           nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(GetDword(key, "X"), 7u);
  RegCloseKey(key);

  HKEY mid = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Maker", 0, KEY_READ, &mid), ERROR_SUCCESS);
  EXPECT_EQ(SubKeys(mid), std::vector<std::string>{"App"});
  RegCloseKey(mid);

  // The roots are separate trees.
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Maker", 0, KEY_READ, &mid),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(mid, nullptr);
}

TEST_F(KeysTest, PathRules) {
  const std::string long_name(256, 'n');
  const std::string max_name(255, 'n');
  struct Case {
    std::string path;
    LONG create;
  } cases[] = {
      {"\\Lead", ERROR_BAD_PATHNAME},
      {"A\\\\B", ERROR_BAD_PATHNAME},
      {"A\\" + long_name, ERROR_INVALID_PARAMETER},
      {max_name, ERROR_SUCCESS},
      {[] {
         std::string s;
         for (int i = 0; i < 255; ++i) s += "ä";  // 255 characters, 510 bytes
         return s;
       }(),
       ERROR_SUCCESS},
      {"Trail\\", ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, c.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              c.create)
        << c.path;
    if (c.create == ERROR_SUCCESS) {
      RegCloseKey(key);
      EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, c.path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
      RegCloseKey(key);
    } else {
      EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, c.path.c_str(), 0, KEY_READ, &key), c.create)
          << c.path;
    }
  }
  // Nothing of the failed paths was created.
  HKEY root = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &root), ERROR_SUCCESS);
  std::vector<std::string> roots = SubKeys(root);
  ASSERT_EQ(roots.size(), 3u);
  EXPECT_EQ(roots[0], max_name);
  EXPECT_EQ(roots[1], "Trail");
  RegCloseKey(root);
}

std::string Nested(int levels) {
  std::string path = "K";
  for (int i = 1; i < levels; ++i) path += "\\K";
  return path;
}

// Keys lie at most 512 levels below their root; a deeper one is refused as
// too deep (never as a damaged store), and nothing of the path is created.
TEST_F(KeysTest, KeysDeeperThanTheLimitAreRefusedAsTooDeep) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, Nested(513).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr),
            ERROR_FILENAME_EXCED_RANGE);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "K", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);

  HKEY deepest = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, Nested(512).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &deepest, nullptr),
            ERROR_SUCCESS);
  SetDword(deepest, "v", 1);  // changes at the deepest level are recorded up to the root
  EXPECT_EQ(RegCreateKey(deepest, "One", &key), ERROR_FILENAME_EXCED_RANGE);
  EXPECT_EQ(RegSetValue(deepest, "One", REG_SZ, "x", 0), ERROR_FILENAME_EXCED_RANGE);
  HKEY mid = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, Nested(500).c_str(), 0, KEY_ALL_ACCESS, &mid), ERROR_SUCCESS);
  EXPECT_EQ(RegCreateKey(mid, Nested(13).c_str(), &key), ERROR_FILENAME_EXCED_RANGE);
  ASSERT_EQ(RegCreateKey(mid, "Side", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  RegCloseKey(mid);
  RegCloseKey(deepest);

  // A tree at the limit is saved whole.
  EXPECT_EQ(RegSaveKey(HKEY_CURRENT_USER, File("all.key").c_str(), nullptr), ERROR_SUCCESS);
}

TEST_F(KeysTest, EmptyOrNullSubKeyGivesANewHandleOfTheSameKey) {
  HKEY key = Create("Same");
  using OpenFn = LONG (*)(HKEY, LPCSTR, PHKEY);
  OpenFn open_ex = [](HKEY k, LPCSTR s, PHKEY r) { return RegOpenKeyEx(k, s, 0, KEY_ALL_ACCESS, r); };
  for (OpenFn fn : {open_ex, &RegOpenKey, &RegCreateKey}) {
    for (const char* sub : {static_cast<const char*>(nullptr), ""}) {
      HKEY again = nullptr;
      ASSERT_EQ(fn(key, sub, &again), ERROR_SUCCESS);
      ASSERT_NE(again, key);
      SetDword(again, "v", 1);
      ASSERT_EQ(RegCloseKey(again), ERROR_SUCCESS);
      EXPECT_EQ(GetDword(key, "v"), 1u);  // the first handle still works
    }
  }
  RegCloseKey(key);
}

TEST_F(KeysTest, NamesAreCaseInsensitiveByWindows1252RulesAndKeepTheirCase) {
  HKEY key = Create("Größe\\Ärger");
  SetString(key, "Öl", "x");
  RegCloseKey(key);
  HKEY found = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "GRÖSSE\\ärger", 0, KEY_READ, &found),
            ERROR_FILE_NOT_FOUND);  // ß has no upper-case form of its own
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "GRÖßE\\ÄRGER", 0, KEY_READ, &found), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(found, "öL", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 2u);
  RegCloseKey(found);
  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "größe", 0, KEY_READ, &parent), ERROR_SUCCESS);
  EXPECT_EQ(SubKeys(parent), std::vector<std::string>{"Ärger"});
  RegCloseKey(parent);

  // A second create with other case opens the first key.
  DWORD disposition = 0;
  HKEY other = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "größe\\äRGER", 0, nullptr, 0, KEY_READ, nullptr,
                           &other, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(other);
}

TEST_F(KeysTest, SubKeysEnumerateInCaseInsensitiveNameOrder) {
  HKEY frames = Create("Frames");
  for (int i = 10; i >= 0; --i) {
    HKEY f = nullptr;
    std::string name = "Frame" + std::to_string(i);
    ASSERT_EQ(RegCreateKey(frames, name.c_str(), &f), ERROR_SUCCESS);
    RegCloseKey(f);
  }
  for (const char* name : {"frame", "äpfel", "Zebra", "apfel"}) {
    HKEY f = nullptr;
    ASSERT_EQ(RegCreateKey(frames, name, &f), ERROR_SUCCESS);
    RegCloseKey(f);
  }
  EXPECT_EQ(SubKeys(frames),
            (std::vector<std::string>{"apfel", "frame", "Frame0", "Frame1", "Frame10", "Frame2",
                                      "Frame3", "Frame4", "Frame5", "Frame6", "Frame7", "Frame8",
                                      "Frame9", "Zebra", "äpfel"}));
  RegCloseKey(frames);

  // The order is that of tk::AnsiCompareNoCase, also for signs between the
  // letter ranges, accented letters, € and characters outside Windows-1252.
  std::vector<std::string> names = {"a_b", "AB", "a[", "Ω", "€uro", "Éclair", "eclair2", "z",
                                    "ÿ", "Ÿy", "10", "9", "~"};
  HKEY mixed = Create("Mixed");
  for (const std::string& name : names) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKey(mixed, name.c_str(), &k), ERROR_SUCCESS) << name;
    RegCloseKey(k);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return tk::AnsiCompareNoCase(a, b) < 0;
  });
  EXPECT_EQ(SubKeys(mixed), names);
  RegCloseKey(mixed);
}

TEST_F(KeysTest, EnumKeyExBufferContract) {
  HKEY key = Create("Enum");
  HKEY child = nullptr;
  char cls[] = "MyClass";
  ASSERT_EQ(RegCreateKeyEx(key, "Child", 0, cls, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(child);

  char name[16];
  char class_buf[16];
  DWORD cch = 5;  // "Child" needs 6 with the terminator
  EXPECT_EQ(RegEnumKeyEx(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(cch, 6u);
  DWORD class_cch = sizeof class_buf;
  FILETIME ft;
  ASSERT_EQ(RegEnumKeyEx(key, 0, name, &cch, nullptr, class_buf, &class_cch, &ft), ERROR_SUCCESS);
  EXPECT_EQ(cch, 5u);
  EXPECT_STREQ(name, "Child");
  EXPECT_EQ(class_cch, 7u);
  EXPECT_STREQ(class_buf, "MyClass");
  EXPECT_NE(ft.dwHighDateTime, 0u);
  cch = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(key, 1, name, &cch, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegEnumKeyEx(key, 0, nullptr, &cch, nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumKeyEx(key, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);

  // The old form: the buffer size is an input only.
  EXPECT_EQ(RegEnumKey(key, 0, name, 5), ERROR_MORE_DATA);
  EXPECT_EQ(RegEnumKey(key, 0, name, 6), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Child");
  EXPECT_EQ(RegEnumKey(key, 1, name, sizeof name), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(KeysTest, QueryInfoKeyCountsAndLengths) {
  HKEY key = Create("Info");
  char cls[] = "Klasse";
  HKEY child = nullptr;
  ASSERT_EQ(RegCreateKeyEx(key, "Ä-long-name", 0, cls, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(child);
  ASSERT_EQ(RegCreateKey(key, "b", &child), ERROR_SUCCESS);
  RegCloseKey(child);
  SetString(key, "value-name", "0123456789");
  SetDword(key, "d", 1);

  DWORD subkeys = 0, max_sub = 0, max_class = 0, values = 0, max_value_name = 0, max_data = 0,
        sd = 0;
  FILETIME ft;
  ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subkeys, &max_sub, &max_class, &values,
                            &max_value_name, &max_data, &sd, &ft),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 2u);
  EXPECT_EQ(max_sub, std::strlen("Ä-long-name"));  // bytes of the UTF-8 name, no terminator
  EXPECT_EQ(max_class, 6u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(max_value_name, 10u);
  EXPECT_EQ(max_data, 11u);
  EXPECT_GT(sd, 0u);
  EXPECT_NE(ft.dwHighDateTime, 0u);

  // Class of the key itself: buffer contract.
  HKEY with_class = nullptr;
  ASSERT_EQ(RegOpenKeyEx(key, "ä-LONG-NAME", 0, KEY_READ, &with_class), ERROR_SUCCESS);
  char buf[8];
  DWORD cch = 3;
  EXPECT_EQ(RegQueryInfoKey(with_class, buf, &cch, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
  EXPECT_EQ(cch, 7u);
  ASSERT_EQ(RegQueryInfoKey(with_class, buf, &cch, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(cch, 6u);
  EXPECT_STREQ(buf, "Klasse");
  RegCloseKey(with_class);
  RegCloseKey(key);
}

TEST_F(KeysTest, DeleteKeyRules) {
  HKEY key = Create("Del\\Child");
  RegCloseKey(key);
  HKEY del = Create("Del");
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Del"), ERROR_ACCESS_DENIED);  // has a sub-key
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Del\\Missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);  // a root stays
  EXPECT_EQ(RegDeleteKey(del, "CHILD"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(del, "Child"), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(SubKeys(del).empty());
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Del"), ERROR_SUCCESS);
  RegCloseKey(del);
}

TEST_F(KeysTest, HandleOfADeletedKeyAnswersKeyDeleted) {
  HKEY victim = Create("Victim");
  SetDword(victim, "v", 1);
  ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Victim"), ERROR_SUCCESS);
  DWORD size = 4, v = 0;
  char name[8];
  DWORD cch = sizeof name;
  HKEY sub = nullptr;
  EXPECT_EQ(RegQueryValueEx(victim, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
            ERROR_KEY_DELETED);
  EXPECT_EQ(RegSetValueEx(victim, "v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
            ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumKeyEx(victim, 0, name, &cch, nullptr, nullptr, nullptr, nullptr),
            ERROR_KEY_DELETED);
  EXPECT_EQ(RegCreateKey(victim, "Sub", &sub), ERROR_KEY_DELETED);
  // A new key of the same name is another key.
  HKEY again = Create("Victim");
  EXPECT_EQ(RegQueryValueEx(victim, "v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(victim), ERROR_SUCCESS);
  RegCloseKey(again);
}

TEST_F(KeysTest, InvalidAndClosedHandles) {
  HKEY closed = Create("Closed");
  ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  HKEY bogus = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x12345678));
  for (HKEY h : {closed, bogus, static_cast<HKEY>(nullptr)}) {
    HKEY out = nullptr;
    DWORD size = 0;
    EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyEx(h, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCreateKey(h, "x", &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueEx(h, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteKey(h, "x"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegFlushKey(h), ERROR_INVALID_HANDLE);
  }
}

TEST_F(KeysTest, PredefinedHandles) {
  // Need no opening, closing them does nothing.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Machine", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Machine", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  for (HKEY unsupported : {HKEY_PERFORMANCE_DATA, HKEY_DYN_DATA}) {
    EXPECT_EQ(RegOpenKeyEx(unsupported, "x", 0, KEY_READ, &key), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(RegCloseKey(unsupported), ERROR_SUCCESS);
  }
  // Each root is its own tree.
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_USERS, HKEY_CURRENT_CONFIG}) {
    EXPECT_EQ(RegOpenKeyEx(root, "Machine", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  }
}

TEST_F(KeysTest, AccessMasksLimitWhatAHandleMayDo) {
  HKEY full = Create("Masked");
  SetDword(full, "v", 1);
  RegCloseKey(full);

  struct Case {
    REGSAM sam;
    LONG query, set, create, enumerate;
  } cases[] = {
      {KEY_READ, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {KEY_WRITE, ERROR_ACCESS_DENIED, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
      {KEY_QUERY_VALUE, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
      {KEY_ENUMERATE_SUB_KEYS, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED,
       ERROR_SUCCESS},
      {0, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
      {GENERIC_READ, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_SUCCESS},
      {MAXIMUM_ALLOWED, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sam);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Masked", 0, c.sam, &key), ERROR_SUCCESS);
    DWORD v = 2, size = 4;
    EXPECT_EQ(RegQueryValueEx(key, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
              c.query);
    EXPECT_EQ(RegSetValueEx(key, "w", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), c.set);
    EXPECT_EQ(RegDeleteValue(key, "w"), c.set);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyEx(key, "Sub", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), c.create);
    if (sub) RegCloseKey(sub);
    RegDeleteKey(key, "Sub");
    char name[8];
    DWORD cch = sizeof name;
    LONG enumerated = RegEnumKeyEx(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(enumerated == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : enumerated, c.enumerate);
    RegCloseKey(key);
  }
}

TEST_F(KeysTest, ConnectRegistryOnlyForTheLocalMachine) {
  HKEY remote = nullptr;
  EXPECT_EQ(RegConnectRegistry("\\\\elsewhere", HKEY_LOCAL_MACHINE, &remote), ERROR_BAD_NETPATH);
  EXPECT_EQ(remote, nullptr);
  HKEY key = Create("Connected");
  RegCloseKey(key);
  for (const char* machine : {static_cast<const char*>(nullptr), ""}) {
    HKEY local = nullptr;
    ASSERT_EQ(RegConnectRegistry(machine, HKEY_CURRENT_USER, &local), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyEx(local, "Connected", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegCloseKey(local), ERROR_SUCCESS);
  }
}

TEST_F(KeysTest, OpenCurrentUserAndUserClassesRoot) {
  HKEY key = Create("Mine");
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "Classy", &key), ERROR_SUCCESS);
  RegCloseKey(key);

  HKEY user = nullptr, classes = nullptr;
  ASSERT_EQ(RegOpenCurrentUser(KEY_READ, &user), ERROR_SUCCESS);
  EXPECT_EQ(SubKeys(user), std::vector<std::string>{"Mine"});
  EXPECT_EQ(RegCloseKey(user), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenUserClassesRoot(nullptr, 0, KEY_READ, &classes), ERROR_SUCCESS);
  EXPECT_EQ(SubKeys(classes), std::vector<std::string>{"Classy"});
  EXPECT_EQ(RegCloseKey(classes), ERROR_SUCCESS);
  EXPECT_EQ(RegDisablePredefinedCache(), ERROR_SUCCESS);
}

TEST_F(KeysTest, OverridePredefKeyMapsARootUntilRestored) {
  HKEY target = Create("Sandbox");
  ASSERT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, target), ERROR_SUCCESS);
  RegCloseKey(target);  // the mapping keeps its own reference
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Redirected", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Sandbox\\Redirected", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);

  ASSERT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Redirected", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOverridePredefKey(reinterpret_cast<HKEY>(std::uintptr_t{0x4242}), nullptr),
            ERROR_INVALID_HANDLE);
}

}  // namespace
}  // namespace tk::registry::test
