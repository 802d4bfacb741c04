#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/blkcomp/blkcomp.h"
#include "tests/blkcomp/fixture.h"

namespace {

class CompileTest : public blkcomp_test::ProjectTest {
 protected:
  // An FB whose interface is stored as binary.
  HAUTOBJ FbWith(const char* name, int number, const char* decl) {
    HAUTOBJ fb = NewBlock(AUT_TYPE_FB, name, number);
    HBCDECL list = nullptr;
    EXPECT_EQ(BC_OK, blkcomp_DeclFromSource(nullptr, decl, &list, nullptr, fb));
    std::vector<uint8_t> bin(4096);
    uint32_t size = static_cast<uint32_t>(bin.size());
    EXPECT_EQ(BC_OK, blkcomp_DeclToBinary(list, bin.data(), &size, 72));
    EXPECT_EQ(AUT_OK, AUTSetLongBinaryAttribute(fb, BC_ATTR_INTERFACE, bin.data(), static_cast<int>(size)));
    blkcomp_DeclFreeNext(list);
    return fb;
  }
  std::vector<uint8_t> Data(HAUTOBJ db) {
    int n = AUTGetLongBinaryAttributeSize(db, AUT_ATTR_DATA);
    std::vector<uint8_t> v(n > 0 ? static_cast<size_t>(n) : 0);
    if (n > 0) AUTGetLongBinaryAttribute(db, AUT_ATTR_DATA, v.data(), n);
    return v;
  }
  HAUTOBJ FindDb(int number) {
    char text[16];
    snprintf(text, sizeof text, "%05d", number);
    HAUTFILTER f = AUTCreateFilter();
    AUTAddFilterTextItem(f, 0, AUT_ATTR_NUMBER_TEXT, 0, text, 0, 1);
    HAUTOBJ db = AUTFindObject(AUT_TYPE_DB, blocks_, f);
    AUTDestroyFilter(f);
    return db;
  }
};

TEST_F(CompileTest, InstanceDataBlockFromTheFunctionBlockInterface) {
  FbWith("FB3", 3,
         "VAR_INPUT INIT_SQ : BOOL := TRUE; S_SEL : INT := -2; END_VAR\n"
         "VAR_OUTPUT S_NO : INT; END_VAR\n"
         "VAR T : ARRAY [0..2] OF BYTE := 1, 2(7); W : STRUCT A : BOOL; B : BOOL := TRUE; D : DWORD := DW#16#01020304; "
         "END_STRUCT; END_VAR\n"
         "VAR_TEMP X : INT := 5; END_VAR");
  std::string text = "DATA_BLOCK DB 9 FB 3 BEGIN END_DATA_BLOCK\n";
  uint32_t error = 0;
  HBCCONTEXT ctx = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_CreateContext(&ctx, 0x10, 1, nullptr, nullptr, nullptr, 0));
  ASSERT_EQ(BC_OK, blkcomp_CompileSource(ctx, text.c_str(), static_cast<uint32_t>(text.size()), blocks_, program_,
                                         3, &error));
  HAUTOBJ db = FindDb(9);
  ASSERT_NE(nullptr, db);
  short number = 0;
  ASSERT_EQ(AUT_OK, AUTGetShortAttribute(db, AUT_ATTR_BLOCK_NUMBER, &number));
  EXPECT_EQ(9, number);
  unsigned char kind[3] = {};
  ASSERT_EQ(3, AUTGetLongBinaryAttribute(db, BC_ATTR_INTERFACE, kind, 3));
  EXPECT_EQ(10, kind[0]);
  EXPECT_EQ(0, kind[1]);
  EXPECT_EQ(3, kind[2]);
  // IN: INIT_SQ bit 0.0, S_SEL at 2; OUT: S_NO at 4; T at 6..8; W at 10: A 10.0, B 10.1, D at 12.
  const std::vector<uint8_t> expect = {0x01, 0, 0xFF, 0xFE, 0, 0, 1, 7, 7, 0, 0x02, 0, 1, 2, 3, 4};
  EXPECT_EQ(expect, Data(db));
  int length = 0;
  ASSERT_EQ(AUT_OK, AUTGetLongAttribute(db, AUT_ATTR_DATA_LENGTH, &length));
  EXPECT_EQ(16, length);

  // The data block's interface is its function block's.
  HBCDECL list = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_DeclFromBlock(&list, db, nullptr));
  BCDECLINFO info{};
  ASSERT_EQ(BC_OK, blkcomp_DeclGetInfo(list, &info));
  EXPECT_EQ(16u, info.dataLength);
  EXPECT_EQ(BC_OK, blkcomp_DeclFind(list, "W.D", nullptr, nullptr));
  blkcomp_DeclFreeNext(list);

  // Compiling again replaces the data block rather than adding one.
  ASSERT_EQ(BC_OK, blkcomp_CompileSource(ctx, text.c_str(), static_cast<uint32_t>(text.size()), blocks_, program_,
                                         47, &error));
  HAUTARRAY all = AUTObjectArrayCreate();
  ASSERT_EQ(AUT_OK, AUTGetObjectArray(AUT_TYPE_DB, blocks_, nullptr, 0, all));
  EXPECT_EQ(1, AUTObjectArraySize(all));
  AUTObjectArrayDelete(all);
  blkcomp_DeleteContext(ctx);
}

TEST_F(CompileTest, BadSourcesAndMissingBlocks) {
  FbWith("FB4", 4, "VAR A : BOOL; END_VAR");
  struct Case {
    const char* text;
    BCRESULT result;
  };
  const Case cases[] = {
      {"DATA_BLOCK DB 5 FB 4 BEGIN END_DATA_BLOCK", BC_OK},
      {"data_block db 6 fb 4 begin end_data_block", BC_OK},
      {"DATA_BLOCK DB 0 FB 4 BEGIN END_DATA_BLOCK", BC_E_SYNTAX},
      {"DATA_BLOCK DB 5 FB BEGIN END_DATA_BLOCK", BC_E_SYNTAX},
      {"DATA_BLOCK DB 5 FB 4 BEGIN", BC_E_SYNTAX},
      {"DATA_BLOCK DB 5 FB 4 BEGIN END_DATA_BLOCK x", BC_E_SYNTAX},
      {"DATA_BLOCK DB 99999 FB 4 BEGIN END_DATA_BLOCK", BC_E_SYNTAX},
      {"DATA_BLOCK DB 5 FB 8 BEGIN END_DATA_BLOCK", BC_E_NOT_FOUND},
      {"DATA_BLOCK DB 5 SFB 4 BEGIN END_DATA_BLOCK", BC_E_NOT_FOUND},
  };
  for (const Case& c : cases) {
    uint32_t error = 0;
    std::string t = c.text;
    EXPECT_EQ(c.result, blkcomp_CompileSource(nullptr, t.c_str(), static_cast<uint32_t>(t.size()), blocks_, program_,
                                              3, &error))
        << c.text;
  }
  EXPECT_EQ(BC_E_HANDLE, blkcomp_CompileSource(nullptr, "DATA_BLOCK DB 5 FB 4 BEGIN END_DATA_BLOCK", 41, nullptr,
                                               nullptr, 3, nullptr));
}

// A UDT item takes the size of the type's interface; a missing type is
// reported with the list kept and a negative type number.
TEST_F(CompileTest, UserTypesResolveAgainstTheProject) {
  HAUTOBJ udt = NewBlock(1138950, "UDT7", 7);
  const char* typeText = "VAR A : DWORD; B : INT; END_VAR";
  ASSERT_EQ(AUT_OK, AUTSetLongBinaryAttribute(udt, BC_ATTR_INTERFACE_TEXT, typeText, static_cast<int>(strlen(typeText))));
  HAUTOBJ fb = NewBlock(AUT_TYPE_FB, "FB2", 2);
  HBCDECL list = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_DeclFromSource(nullptr, "VAR U : UDT 7; X : BOOL; END_VAR", &list, nullptr, fb));
  BCDECLITEM item{};
  ASSERT_EQ(BC_OK, blkcomp_DeclFind(list, "U", &item, nullptr));
  EXPECT_EQ(7, item.value);
  ASSERT_EQ(BC_OK, blkcomp_DeclFind(list, "X", &item, nullptr));
  EXPECT_EQ(48u, item.bitAddress);
  blkcomp_DeclFreeNext(list);
  ASSERT_EQ(BC_E_TYPE_UNRESOLVED, blkcomp_DeclFromSource(nullptr, "VAR U : UDT 8; END_VAR", &list, nullptr, fb));
  ASSERT_NE(nullptr, list);
  ASSERT_EQ(BC_OK, blkcomp_DeclGetItem(list, 1, &item, 1));
  EXPECT_EQ(-8, item.value);
  blkcomp_DeclFreeNext(list);

  // The called interface of a block that is not open comes from the store.
  ASSERT_EQ(AUT_OK, AUTSetLongBinaryAttribute(fb, BC_ATTR_INTERFACE_TEXT, "VAR_INPUT P : UDT 7; END_VAR", 28));
  HBCDECL called = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_GetCalledInterface(session_, fb, &called));
  BCDECLINFO info{};
  ASSERT_EQ(BC_OK, blkcomp_DeclGetInfo(called, &info));
  EXPECT_EQ(1, info.inCount);
  EXPECT_EQ(6, info.paramLength);
  blkcomp_DeclFreeNext(called);
}

// Stored types that name themselves (directly, through another type, or
// as a multiple instance of their own function block) end unresolved
// instead of being read again and again; a wide tree of types as deep as
// allowed is read once per type and resolves.
TEST_F(CompileTest, UserTypesNamingThemselvesEndUnresolved) {
  auto typeWith = [&](int number, const std::string& text) {
    HAUTOBJ udt = NewBlock(1138950, ("UDT" + std::to_string(number)).c_str(), number);
    ASSERT_EQ(AUT_OK, AUTSetLongBinaryAttribute(udt, BC_ATTR_INTERFACE_TEXT, text.data(), static_cast<int>(text.size())));
  };
  auto items = [](const std::string& type, int count) {
    std::string text = "VAR ";
    for (int i = 0; i < count; ++i) text += "M" + std::to_string(i) + " : " + type + "; ";
    return text + "END_VAR";
  };
  typeWith(1, items("UDT 1", 12));                  // names itself twelve times
  typeWith(2, "VAR A : UDT 3; B : INT; END_VAR");  // 2 -> 3 -> 2
  typeWith(3, "VAR C : UDT 2; END_VAR");
  for (int n = 10; n < 17; ++n) typeWith(n, items("UDT " + std::to_string(n + 1), 4));
  typeWith(17, "VAR V : INT; END_VAR");
  HAUTOBJ self = NewBlock(AUT_TYPE_FB, "FB6", 6);
  const std::string selfText = "VAR ME : FB 6; OTHER : FB 6; END_VAR";
  ASSERT_EQ(AUT_OK, AUTSetLongBinaryAttribute(self, BC_ATTR_INTERFACE_TEXT, selfText.data(), static_cast<int>(selfText.size())));
  HAUTOBJ fb = NewBlock(AUT_TYPE_FB, "FB2", 2);

  const struct {
    const char* text;
    BCRESULT result;
    const char* item;
    int32_t value;
  } cases[] = {
      {"VAR U : UDT 1; X : BOOL; END_VAR", BC_E_TYPE_UNRESOLVED, "U", -1},
      {"VAR U : UDT 2; END_VAR", BC_E_TYPE_UNRESOLVED, "U", -2},
      {"VAR U : UDT 3; END_VAR", BC_E_TYPE_UNRESOLVED, "U", -3},
      {"VAR I : FB 6; END_VAR", BC_E_TYPE_UNRESOLVED, "I", -6},
      {"VAR T : UDT 10; X : BOOL; END_VAR", BC_OK, "T", 10},
  };
  for (const auto& c : cases) {
    HBCDECL list = nullptr;
    ASSERT_EQ(c.result, blkcomp_DeclFromSource(nullptr, c.text, &list, nullptr, fb)) << c.text;
    BCDECLITEM item{};
    ASSERT_EQ(BC_OK, blkcomp_DeclFind(list, c.item, &item, nullptr)) << c.text;
    EXPECT_EQ(c.value, item.value) << c.text;
    blkcomp_DeclFreeNext(list);
  }
  // Seven levels of four members each around one INT: 2 * 4^7 bytes.
  HBCDECL list = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_DeclFromSource(nullptr, "VAR T : UDT 10; X : BOOL; END_VAR", &list, nullptr, fb));
  BCDECLITEM x{};
  ASSERT_EQ(BC_OK, blkcomp_DeclFind(list, "X", &x, nullptr));
  EXPECT_EQ(2u * 16384u * 8u, x.bitAddress);
  blkcomp_DeclFreeNext(list);

  // The same from the store: the function block's own interface and a
  // type's interface read as a called interface.
  HBCDECL called = nullptr;
  EXPECT_EQ(BC_E_TYPE_UNRESOLVED, blkcomp_DeclFromBlock(&called, self, nullptr));
  blkcomp_DeclFreeNext(called);
  ASSERT_EQ(AUT_OK, AUTSetLongBinaryAttribute(fb, BC_ATTR_INTERFACE_TEXT, "VAR A : UDT 1; END_VAR", 22));
  EXPECT_EQ(BC_E_TYPE_UNRESOLVED, blkcomp_DeclFromBlock(&called, fb, nullptr));
  blkcomp_DeclFreeNext(called);
}

// An interface larger than the address range does not wrap round onto
// addresses already taken, and its data block is refused as too large
// before anything is written.
TEST_F(CompileTest, OversizedInterfacesStayOrderedAndAreRefused) {
  // Nine arrays of 2^24 double words (the most one array counts): 2^29 bits each.
  std::string huge = "VAR ";
  for (char name = 'A'; name <= 'I'; ++name) huge += std::string(1, name) + " : ARRAY [0 .. 32767, 0 .. 32767] OF DWORD; ";
  huge += "Z : INT; END_VAR";
  HBCDECL list = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_DeclFromSource(nullptr, huge.c_str(), &list, nullptr, nullptr));
  uint32_t last = 0;
  for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "Z"}) {
    BCDECLITEM item{};
    ASSERT_EQ(BC_OK, blkcomp_DeclFind(list, name, &item, nullptr));
    EXPECT_GE(item.bitAddress, last) << name;
    last = item.bitAddress;
  }
  BCDECLINFO info{};
  ASSERT_EQ(BC_OK, blkcomp_DeclGetInfo(list, &info));
  EXPECT_GE(info.dataLength, last / 8);
  blkcomp_DeclFreeNext(list);

  FbWith("FB4", 4, huge.c_str());
  FbWith("FB5", 5, "VAR A : ARRAY [0 .. 32767, 0 .. 127] OF DWORD; END_VAR");  // 16 MiB: the most a block holds
  uint32_t error = 0;
  const std::string text = "DATA_BLOCK DB 9 FB 4 BEGIN END_DATA_BLOCK";
  EXPECT_EQ(BC_E_TOO_SMALL, blkcomp_CompileSource(nullptr, text.c_str(), static_cast<uint32_t>(text.size()), blocks_,
                                                  program_, 3, &error));
  const BCERRORINFO* details = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_GetErrorInfo(&details));
  EXPECT_EQ(BC_STORE_TOO_LARGE, details->detail);
  EXPECT_EQ(nullptr, FindDb(9));
  const std::string fits = "DATA_BLOCK DB 9 FB 5 BEGIN END_DATA_BLOCK";
  ASSERT_EQ(BC_OK, blkcomp_CompileSource(nullptr, fits.c_str(), static_cast<uint32_t>(fits.size()), blocks_, program_,
                                         3, &error));
  int length = 0;
  ASSERT_EQ(AUT_OK, AUTGetLongAttribute(FindDb(9), AUT_ATTR_DATA_LENGTH, &length));
  EXPECT_EQ(static_cast<int>(BC_MAX_BLOCK_BYTES), length);
}

// Date and time initial values reach the data image in their binary form
// (most significant byte first), and a value set by number reads back.
TEST_F(CompileTest, DateAndTimeValuesInTheDataImage) {
  struct Case {
    const char* type;
    const char* value;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"DATE", "D#1990-01-01", {0x00, 0x00}},
      {"DATE", "D#1990-03-01", {0x00, 0x3B}},          // day 59
      {"DATE", "DATE#2168-12-31", {0xFF, 0x62}},       // day 65378, the last
      {"TIME_OF_DAY", "TOD#23:59:59.999", {0x05, 0x26, 0x5B, 0xFF}},
      {"TOD", "TOD#0:0:1.5", {0x00, 0x00, 0x05, 0xDC}},
      {"Y4TIME", "Y4T#2S", {0x02, 0x00}},              // 200 x 10 ms
      {"Y4TIME", "Y4T#1M", {0x16, 0x00}},              // 600 x 100 ms
      {"Y4TIME", "Y4TIME#2H46M30S", {0x39, 0x99}},     // 999 x 10 s
      {"Y4TIME", "Y4T#2S", {0x02, 0x00}},
      {"DATE_AND_TIME", "DT#1995-03-01-12:30:05.123", {0x95, 0x03, 0x01, 0x12, 0x30, 0x05, 0x12, 0x34}},
      {"DT", "DT#2000-01-01-00:00:00", {0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x07}},
  };
  int n = 20;
  for (const Case& c : cases) {
    std::string decl = std::string("VAR V : ") + c.type + " := " + c.value + "; END_VAR";
    FbWith(("FB" + std::to_string(n)).c_str(), n, decl.c_str());
    std::string text = "DATA_BLOCK DB " + std::to_string(n + 100) + " FB " + std::to_string(n) +
                       " BEGIN END_DATA_BLOCK";
    ASSERT_EQ(BC_OK, blkcomp_CompileSource(nullptr, text.c_str(), static_cast<uint32_t>(text.size()), blocks_,
                                           program_, 3, nullptr)) << decl;
    HAUTOBJ db = FindDb(n + 100);
    ASSERT_NE(nullptr, db) << decl;
    EXPECT_EQ(c.bytes, Data(db)) << decl;
    ++n;
  }
  const char* bad[] = {"VAR V : DATE := D#2169-01-01; END_VAR", "VAR V : DATE := D#1999-02-29; END_VAR",
                       "VAR V : TOD := TOD#24:00:00; END_VAR",   "VAR V : Y4TIME := Y4T#2H47M; END_VAR",
                       "VAR V : DT := DT#2090-01-01-00:00:00; END_VAR", "VAR V : DT := DT#1995-03-01; END_VAR"};
  for (const char* text : bad) {
    HBCDECL list = nullptr;
    EXPECT_EQ(BC_E_SYNTAX, blkcomp_DeclFromSource(nullptr, text, &list, nullptr, nullptr)) << text;
  }
  // Set by number, the value gets its text and reads back the same.
  const struct {
    uint8_t type;
    const char* name;
    intptr_t value;
    const char* text;
  } numbers[] = {
      {BC_TYPE_DATE, "DATE", 59, "D#1990-03-01"},
      {BC_TYPE_TOD, "TIME_OF_DAY", 45296789, "TOD#12:34:56.789"},
      {BC_TYPE_Y4TIME, "Y4TIME", 0x1120, "Y4T#12S"},  // 120 x 100 ms
  };
  for (const auto& c : numbers) {
    HBCDECL list = nullptr;
    std::string decl = std::string("VAR V : ") + c.name + "; END_VAR";
    ASSERT_EQ(BC_OK, blkcomp_DeclFromSource(nullptr, decl.c_str(), &list, nullptr, nullptr));
    ASSERT_EQ(BC_OK, blkcomp_DeclSetInitValue(list, 1, c.value));
    char buffer[256];
    uint32_t size = sizeof buffer;
    ASSERT_EQ(BC_OK, blkcomp_DeclToBuffer(nullptr, nullptr, nullptr, list, buffer, &size));
    EXPECT_NE(std::string::npos, std::string(buffer).find(std::string(":= ") + c.text + ";")) << buffer;
    HBCDECL again = nullptr;
    ASSERT_EQ(BC_OK, blkcomp_DeclFromSource(nullptr, buffer, &again, nullptr, nullptr)) << buffer;
    intptr_t value = 0;
    ASSERT_EQ(BC_OK, blkcomp_DeclGetInitValue(again, 1, &value));
    EXPECT_EQ(c.value, value) << c.text;
    blkcomp_DeclFreeNext(again);
    blkcomp_DeclFreeNext(list);
  }
}

// Multiple instances: a static of type FB n (or SFB n) takes the instance
// data of that function block, found in the project.
TEST_F(CompileTest, MultipleInstancesTakeTheirBlocksInstanceData) {
  FbWith("FB12", 12, "VAR_INPUT A : INT; END_VAR VAR B : DWORD; END_VAR");  // 6 bytes
  HAUTOBJ sfb = AUTCreateWithName(AUT_TYPE_SFB, blocks_, "SFB4", 0);
  AUTSetStringAttribute(sfb, AUT_ATTR_NUMBER_TEXT, "00004");
  HBCDECL sfbList = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_DeclFromSource(nullptr, "VAR_OUTPUT Q : BOOL; END_VAR", &sfbList, nullptr, sfb));
  std::vector<uint8_t> bin(256);
  uint32_t size = static_cast<uint32_t>(bin.size());
  ASSERT_EQ(BC_OK, blkcomp_DeclToBinary(sfbList, bin.data(), &size, 72));
  ASSERT_EQ(AUT_OK, AUTSetLongBinaryAttribute(sfb, BC_ATTR_INTERFACE, bin.data(), static_cast<int>(size)));
  blkcomp_DeclFreeNext(sfbList);

  const char* text = "VAR X : BOOL; INST : FB 12; SIG : SFB4; Y : INT; END_VAR";
  HAUTOBJ fb = FbWith("FB13", 13, text);
  HBCDECL list = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_DeclFromSource(nullptr, text, &list, nullptr, fb));
  const struct {
    uint32_t index;
    uint8_t type;
    int32_t value;
    uint32_t bitAddress;
  } items[] = {{2, BC_TYPE_BLOCK_FB, 12, 16}, {3, BC_TYPE_SFB, 4, 64}, {4, BC_TYPE_INT, 0, 80}};
  for (const auto& c : items) {
    BCDECLITEM item{};
    ASSERT_EQ(BC_OK, blkcomp_DeclGetItem(list, c.index, &item, 1));
    EXPECT_EQ(c.type, item.type) << item.name;
    EXPECT_EQ(c.value, item.value) << item.name;
    EXPECT_EQ(c.bitAddress, item.bitAddress) << item.name;
    EXPECT_EQ(c.type != BC_TYPE_INT ? 1 : 0, item.typeFlag) << item.name;
  }
  char buffer[512];
  size = sizeof buffer;
  ASSERT_EQ(BC_OK, blkcomp_DeclToBuffer(nullptr, nullptr, nullptr, list, buffer, &size));
  EXPECT_NE(std::string::npos, std::string(buffer).find("INST : FB 12;")) << buffer;
  EXPECT_NE(std::string::npos, std::string(buffer).find("SIG : SFB 4;")) << buffer;
  BCTYPEREC type{BC_TYPE_BLOCK_FB, 1, 12, 0};
  char name[32];
  ASSERT_EQ(BC_OK, blkcomp_GetTypeName(nullptr, 0, &type, name, sizeof name));
  EXPECT_STREQ("FB 12", name);
  blkcomp_DeclFreeNext(list);

  // The instance data block of FB 13 holds the instances' data.
  std::string source = "DATA_BLOCK DB 30 FB 13 BEGIN END_DATA_BLOCK";
  ASSERT_EQ(BC_OK, blkcomp_CompileSource(nullptr, source.c_str(), static_cast<uint32_t>(source.size()), blocks_,
                                         program_, 3, nullptr));
  EXPECT_EQ(12u, Data(FindDb(30)).size());  // X, 6 bytes of FB 12, 2 of SFB 4, Y

  // A block the project lacks: the list comes with its number negated.
  ASSERT_EQ(BC_E_TYPE_UNRESOLVED, blkcomp_DeclFromSource(nullptr, "VAR I : FB 99; END_VAR", &list, nullptr, fb));
  BCDECLITEM item{};
  ASSERT_EQ(BC_OK, blkcomp_DeclGetItem(list, 1, &item, 1));
  EXPECT_EQ(-99, item.value);
  const BCERRORINFO* info = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_GetErrorInfo(&info));
  EXPECT_EQ(99, info->detail);
  blkcomp_FreeErrorInfo();
  blkcomp_DeclFreeNext(list);
  // Instances are statics of the top level only.
  for (const char* bad : {"VAR_INPUT I : FB 12; END_VAR", "VAR S : STRUCT I : FB 12; END_STRUCT; END_VAR",
                          "VAR I : FB 0; END_VAR", "VAR I : FB 12 := 1; END_VAR", "VAR I : FB; END_VAR"}) {
    list = nullptr;
    EXPECT_EQ(BC_E_SYNTAX, blkcomp_DeclFromSource(nullptr, bad, &list, nullptr, fb)) << bad;
    EXPECT_EQ(nullptr, list) << bad;
  }
}

}  // namespace
