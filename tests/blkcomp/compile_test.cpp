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

}  // namespace
