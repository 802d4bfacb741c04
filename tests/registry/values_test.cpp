// Values: types, data as stored, buffer contracts, enumeration, the old
// default-value forms and multiple queries.
#include <cstring>

#include "tests/registry/registry_fixture.h"

namespace tk::registry::test {
namespace {

using ValuesTest = RegistryTest;

std::string Bytes(const char* s, std::size_t n) { return std::string(s, n); }

TEST_F(ValuesTest, EveryTypeKeepsItsBytesExactly) {
  HKEY key = Create("Types");
  struct Case {
    const char* name;
    DWORD type;
    std::string data;
  } cases[] = {
      {"none", REG_NONE, ""},
      {"sz", REG_SZ, Bytes("Text\0", 5)},
      {"sz-unterminated", REG_SZ, "Text"},
      {"expand", REG_EXPAND_SZ, Bytes("%HOME%\\x\0", 10)},
      {"multi", REG_MULTI_SZ, Bytes("a\0bc\0\0", 6)},
      {"dword", REG_DWORD, Bytes("\x01\x02\x03\x04", 4)},
      {"dword-short", REG_DWORD, Bytes("\x01\x02", 2)},
      {"big-endian", REG_DWORD_BIG_ENDIAN, Bytes("\x00\x00\x00\x07", 4)},
      {"qword", REG_QWORD, Bytes("\x01\x00\x00\x00\x00\x00\x00\x80", 8)},
      {"binary", REG_BINARY, Bytes("\x00\xff\x00\x10", 4)},
      {"custom-type", 0x12345, "raw"},
      {"", REG_SZ, Bytes("default\0", 8)},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(RegSetValueEx(key, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                            static_cast<DWORD>(c.data.size())),
              ERROR_SUCCESS)
        << c.name;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.data.size());
    std::string buf(size, '\x55');
    ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(buf, c.data);
  }
  // The default value answers to null as well as "".
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(key, nullptr, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 8u);
  RegCloseKey(key);
}

// Value data has at most 1 MiB; more is refused as too large and the value
// keeps what it had.
TEST_F(ValuesTest, ValuesLargerThanTheLimitAreRefusedAsTooLarge) {
  HKEY key = Create("Large");
  const std::string max(1u << 20, 'v');
  ASSERT_EQ(RegSetValueEx(key, "big", 0, REG_BINARY, reinterpret_cast<const BYTE*>(max.data()),
                          static_cast<DWORD>(max.size())),
            ERROR_SUCCESS);
  const std::string over(max.size() + 1, 'w');
  EXPECT_EQ(RegSetValueEx(key, "big", 0, REG_BINARY, reinterpret_cast<const BYTE*>(over.data()),
                          static_cast<DWORD>(over.size())),
            ERROR_FILE_TOO_LARGE);
  EXPECT_EQ(RegSetValue(key, "Sub", REG_SZ, over.c_str(), 0), ERROR_FILE_TOO_LARGE);
  DWORD size = 0;
  ASSERT_EQ(RegQueryValueEx(key, "big", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, max.size());
  HKEY sub = nullptr;
  EXPECT_EQ(RegOpenKeyEx(key, "Sub", 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(ValuesTest, QueryBufferContract) {
  HKEY key = Create("Buffers");
  SetString(key, "s", "hello");  // 6 bytes with the terminator
  DWORD type = 0;
  BYTE buf[16];
  struct Case {
    BYTE* data;
    DWORD size_in;
    LONG result;
    DWORD size_out;
  } cases[] = {
      {nullptr, 0, ERROR_SUCCESS, 6},  // size only
      {buf, 5, ERROR_MORE_DATA, 6},
      {buf, 0, ERROR_MORE_DATA, 6},
      {buf, 6, ERROR_SUCCESS, 6},
      {buf, 16, ERROR_SUCCESS, 6},
  };
  for (const Case& c : cases) {
    DWORD size = c.size_in;
    type = 0;
    EXPECT_EQ(RegQueryValueEx(key, "s", nullptr, &type, c.data, &size), c.result) << c.size_in;
    EXPECT_EQ(size, c.size_out) << c.size_in;
    EXPECT_EQ(type, REG_SZ);
  }
  DWORD size = sizeof buf;
  DWORD reserved = 0;
  EXPECT_EQ(RegQueryValueEx(key, "s", nullptr, nullptr, buf, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueEx(key, "s", &reserved, nullptr, buf, &size), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueEx(key, "missing", nullptr, nullptr, buf, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueEx(key, "s", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(key, "x", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

// A string stored without its closing zero is returned as stored; a buffer
// with room for one more byte gets a zero after it that is not counted.
TEST_F(ValuesTest, UnterminatedStringGetsAZeroWhenTheBufferHasRoom) {
  HKEY key = Create("Terminator");
  ASSERT_EQ(RegSetValueEx(key, "s", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, "b", 0, REG_BINARY, reinterpret_cast<const BYTE*>("abc"), 3),
            ERROR_SUCCESS);
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  DWORD size = 3;
  ASSERT_EQ(RegQueryValueEx(key, "s", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(buf[3], 'x');  // no room: nothing beyond the data is touched
  size = sizeof buf;
  ASSERT_EQ(RegQueryValueEx(key, "s", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, 3u);
  EXPECT_STREQ(buf, "abc");
  std::memset(buf, 'x', sizeof buf);
  size = sizeof buf;
  ASSERT_EQ(RegQueryValueEx(key, "b", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(buf[3], 'x');  // binary data gets nothing added
  RegCloseKey(key);
}

TEST_F(ValuesTest, ValuesEnumerateInCreationOrderAndKeepTheirPlace) {
  HKEY key = Create("Order");
  for (const char* name : {"zeta", "Alpha", "mid", ""}) SetDword(key, name, 1);
  SetDword(key, "ALPHA", 2);  // re-written: keeps its place and its name
  ASSERT_EQ(RegDeleteValue(key, "mid"), ERROR_SUCCESS);
  SetDword(key, "new", 3);
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"zeta", "Alpha", "", "new"}));
  EXPECT_EQ(GetDword(key, "alpha"), 2u);
  EXPECT_EQ(RegDeleteValue(key, "mid"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValue(key, nullptr), ERROR_SUCCESS);  // the default value
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"zeta", "Alpha", "new"}));
  RegCloseKey(key);
}

TEST_F(ValuesTest, EnumValueBufferContract) {
  HKEY key = Create("EnumValue");
  SetString(key, "Name", "data!");  // name 4 characters, data 6 bytes
  char name[16];
  BYTE data[16];
  DWORD type = 0;
  struct Case {
    DWORD name_in, data_in;
    bool with_data;
    LONG result;
    DWORD name_out, data_out;
  } cases[] = {
      {16, 16, true, ERROR_SUCCESS, 4, 6},
      {4, 16, true, ERROR_MORE_DATA, 5, 6},   // name needs its terminator
      {16, 5, true, ERROR_MORE_DATA, 4, 6},   // data too small
      {16, 0, false, ERROR_SUCCESS, 4, 6},    // data size only
      {5, 6, true, ERROR_SUCCESS, 4, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name_in << "/" << c.data_in);
    DWORD cch = c.name_in, cb = c.data_in;
    EXPECT_EQ(RegEnumValue(key, 0, name, &cch, nullptr, &type, c.with_data ? data : nullptr, &cb),
              c.result);
    EXPECT_EQ(cch, c.name_out);
    EXPECT_EQ(cb, c.data_out);
    EXPECT_EQ(type, REG_SZ);
  }
  DWORD cch = sizeof name, cb = sizeof data;
  ASSERT_EQ(RegEnumValue(key, 0, name, &cch, nullptr, nullptr, data, &cb), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Name");
  EXPECT_STREQ(reinterpret_cast<char*>(data), "data!");
  EXPECT_EQ(RegEnumValue(key, 1, name, &cch, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegEnumValue(key, 0, name, &cch, nullptr, nullptr, data, nullptr),
            ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(ValuesTest, OldFormsUseTheDefaultValueOfASubKey) {
  HKEY key = Create("Old");
  ASSERT_EQ(RegSetValue(key, "Sub\\Deeper", REG_SZ, "text", 0), ERROR_SUCCESS);  // cbData ignored
  EXPECT_EQ(RegSetValue(key, "Sub", REG_DWORD, "text", 4), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValue(key, "Sub", REG_SZ, nullptr, 0), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(RegSetValue(key, nullptr, REG_SZ, "own", 0), ERROR_SUCCESS);

  char buf[16];
  LONG size = 0;
  ASSERT_EQ(RegQueryValue(key, "sub\\deeper", nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 5);
  size = 4;
  EXPECT_EQ(RegQueryValue(key, "Sub\\Deeper", buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5);
  size = sizeof buf;
  ASSERT_EQ(RegQueryValue(key, "Sub\\Deeper", buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "text");
  size = sizeof buf;
  ASSERT_EQ(RegQueryValue(key, "", buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "own");
  // An intermediate key without a default value reads as "".
  size = sizeof buf;
  ASSERT_EQ(RegQueryValue(key, "Sub", buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(RegQueryValue(key, "Missing", buf, &size), ERROR_FILE_NOT_FOUND);

  HKEY sub = nullptr;
  ASSERT_EQ(RegOpenKey(key, "Sub\\Deeper", &sub), ERROR_SUCCESS);
  DWORD type = 0, bytes = 0;
  ASSERT_EQ(RegQueryValueEx(sub, "", nullptr, &type, nullptr, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(bytes, 5u);
  SetDword(sub, "", 1);
  size = sizeof buf;
  EXPECT_EQ(RegQueryValue(sub, nullptr, buf, &size), ERROR_INVALID_DATA);
  RegCloseKey(sub);
  RegCloseKey(key);
}

TEST_F(ValuesTest, QueryMultipleValues) {
  HKEY key = Create("Multi");
  SetString(key, "a", "one");
  SetDword(key, "b", 0x01020304);
  VALENT list[2];
  char name_a[] = "A", name_b[] = "b";
  list[0].ve_valuename = name_a;
  list[1].ve_valuename = name_b;

  DWORD total = 0;
  EXPECT_EQ(RegQueryMultipleValues(key, list, 2, nullptr, &total), ERROR_MORE_DATA);
  EXPECT_EQ(total, 8u);
  char buf[16];
  total = 7;
  EXPECT_EQ(RegQueryMultipleValues(key, list, 2, buf, &total), ERROR_MORE_DATA);
  EXPECT_EQ(total, 8u);
  total = sizeof buf;
  ASSERT_EQ(RegQueryMultipleValues(key, list, 2, buf, &total), ERROR_SUCCESS);
  EXPECT_EQ(total, 8u);
  EXPECT_EQ(list[0].ve_type, REG_SZ);
  EXPECT_EQ(list[0].ve_valuelen, 4u);
  EXPECT_STREQ(reinterpret_cast<char*>(list[0].ve_valueptr), "one");
  EXPECT_EQ(list[1].ve_type, REG_DWORD);
  DWORD b = 0;
  std::memcpy(&b, reinterpret_cast<void*>(list[1].ve_valueptr), 4);
  EXPECT_EQ(b, 0x01020304u);

  char missing[] = "missing";
  list[1].ve_valuename = missing;
  total = sizeof buf;
  EXPECT_EQ(RegQueryMultipleValues(key, list, 2, buf, &total), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryMultipleValues(key, list, 2, buf, nullptr), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(ValuesTest, KeySecurityIsStoredAsGiven) {
  HKEY key = Create("Secure");
  DWORD size = 0;
  EXPECT_EQ(RegGetKeySecurity(key, 4, nullptr, &size), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> sd(size);
  DWORD small = size - 1;
  EXPECT_EQ(RegGetKeySecurity(key, 4, sd.data(), &small), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(small, size);
  ASSERT_EQ(RegGetKeySecurity(key, 4, sd.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(sd[0], 1);  // a self-relative descriptor

  // Self-relative descriptor with an owner SID (S-1-5-18) and an empty DACL.
  const BYTE custom[] = {1, 0, 0x04, 0x80, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0,
                         1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0,  // SID at 20, 12 bytes
                         2, 0, 8, 0, 0, 0, 0, 0};             // ACL at 32, 8 bytes
  ASSERT_EQ(RegSetKeySecurity(key, 5, const_cast<BYTE*>(custom)), ERROR_SUCCESS);
  size = 0;
  EXPECT_EQ(RegGetKeySecurity(key, 5, nullptr, &size), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_EQ(size, sizeof custom);
  sd.assign(size, 0);
  ASSERT_EQ(RegGetKeySecurity(key, 5, sd.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::vector<BYTE>(custom, custom + sizeof custom), sd);

  BYTE absolute[20] = {1, 0, 0x04, 0x00};  // not self-relative
  EXPECT_EQ(RegSetKeySecurity(key, 4, absolute), ERROR_INVALID_SECURITY_DESCR);
  EXPECT_EQ(RegSetKeySecurity(key, 4, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegGetKeySecurity(key, 4, sd.data(), nullptr), ERROR_INVALID_PARAMETER);
  HKEY reader = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Secure", 0, KEY_QUERY_VALUE, &reader), ERROR_SUCCESS);
  EXPECT_EQ(RegGetKeySecurity(reader, 4, sd.data(), &size), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetKeySecurity(reader, 4, const_cast<BYTE*>(custom)), ERROR_ACCESS_DENIED);
  RegCloseKey(reader);
  RegCloseKey(key);
}

}  // namespace
}  // namespace tk::registry::test
