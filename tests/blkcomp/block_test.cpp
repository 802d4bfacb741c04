#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/blkcomp/blkcomp.h"
#include "tests/blkcomp/fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// What a block holds, read through the library.
struct Content {
  std::map<int, std::vector<std::pair<Bytes, uint32_t>>> sections;
  std::map<int, int> states;
  std::map<int, Bytes> attrs;
  bool operator==(const Content&) const = default;
};

const int kSections[] = {BC_SECTION_CODE, BC_SECTION_CODE_AUX, BC_SECTION_NETWORK_TEXT};
const int kAttrs[] = {BC_ATTR_INTERFACE, BC_ATTR_INTERFACE_TEXT, BC_ATTR_TITLE_RECORD};

Content Read(HAUTOBJ block) {
  Content c;
  for (int s : kSections) {
    int state = -1;
    EXPECT_EQ(BC_OK, blkcomp_GetSectionState(block, s, &state));
    c.states[s] = state;
    for (uint32_t i = 1;; ++i) {
      uint32_t size = 0;
      BCRESULT rc = blkcomp_GetElementSize(block, s, i, &size);
      if (rc == BC_E_NOT_FOUND) break;
      EXPECT_EQ(BC_OK, rc);
      Bytes bytes(size);
      uint32_t extra = 0;
      EXPECT_EQ(BC_OK, blkcomp_ReadElement(block, s, i, &size, bytes.data(), &extra));
      c.sections[s].emplace_back(bytes, extra);
    }
  }
  for (int a : kAttrs) {
    uint32_t size = 0;
    EXPECT_EQ(BC_OK, blkcomp_GetAttrSize(block, a, &size));
    if (!size) continue;
    Bytes bytes(size);
    EXPECT_EQ(BC_OK, blkcomp_ReadAttr(block, a, &size, bytes.data()));
    c.attrs[a] = bytes;
  }
  return c;
}

class BlockTest : public blkcomp_test::ProjectTest {
 protected:
  void Fill(HAUTOBJ block) {
    ASSERT_EQ(BC_OK, blkcomp_SetBlockLanguage(block, 196));
    for (int s : kSections) ASSERT_EQ(BC_OK, blkcomp_SetSectionState(block, s, 6));
    // Code elements appended, the text element written by index.
    ASSERT_EQ(BC_OK, blkcomp_WriteSection(block, BC_SECTION_CODE, 0, 4, "\x01\x02\x03\x04", 7, BC_WRITE_APPEND));
    ASSERT_EQ(BC_OK, blkcomp_WriteSection(block, BC_SECTION_CODE, 0, 0, nullptr, 0, BC_WRITE_APPEND));
    ASSERT_EQ(BC_OK, blkcomp_WriteSection(block, BC_SECTION_CODE, 0, 3, "abc", 9, BC_WRITE_APPEND));
    ASSERT_EQ(BC_OK, blkcomp_WriteSection(block, BC_SECTION_NETWORK_TEXT, 1, 5, "title", 0, BC_WRITE_REPLACE));
    ASSERT_EQ(BC_OK, blkcomp_WriteSection(block, BC_SECTION_NETWORK_TEXT, 1, 6, "title2", 0, BC_WRITE_REPLACE));
    ASSERT_EQ(BC_E_NOT_FOUND, blkcomp_WriteSection(block, BC_SECTION_NETWORK_TEXT, 3, 1, "x", 0, BC_WRITE_REPLACE));
    HBCDECL list = nullptr;
    ASSERT_EQ(BC_OK, blkcomp_DeclFromSource(nullptr, "VAR_INPUT A : BOOL; END_VAR VAR S : INT := 3; END_VAR", &list,
                                            nullptr, block));
    Bytes bin(4096);
    uint32_t size = static_cast<uint32_t>(bin.size());
    ASSERT_EQ(BC_OK, blkcomp_DeclToBinary(list, bin.data(), &size, 72));
    ASSERT_EQ(BC_OK, blkcomp_WriteAttr(block, BC_ATTR_INTERFACE, size, bin.data(), 1));
    std::string text(4096, '\0');
    size = static_cast<uint32_t>(text.size());
    ASSERT_EQ(BC_OK, blkcomp_DeclToBuffer(nullptr, nullptr, session_, list, text.data(), &size));
    ASSERT_EQ(BC_OK, blkcomp_WriteAttr(block, BC_ATTR_INTERFACE_TEXT, size + 1, text.data(), 1));
    blkcomp_DeclFreeNext(list);
    ASSERT_EQ(BC_OK, blkcomp_ResetAttr(block, BC_ATTR_TITLE_RECORD, 1, 0));
    ASSERT_EQ(BC_OK, blkcomp_WriteAttr(block, BC_ATTR_TITLE_RECORD, 5, "\x00\x05\x00\x00\x00", 0));
  }
};

TEST_F(BlockTest, StoredBlockReopensEqualInAnotherProcess) {
  HAUTOBJ block = NewBlock(AUT_TYPE_FB, "FB5", 5);
  ASSERT_EQ(BC_OK, blkcomp_OpenBlock(block, session_, 0));
  Fill(block);
  Content written = Read(block);
  ASSERT_EQ(3u, written.sections[BC_SECTION_CODE].size());
  ASSERT_EQ(1u, written.sections[BC_SECTION_NETWORK_TEXT].size());
  EXPECT_EQ(B("title2"), written.sections[BC_SECTION_NETWORK_TEXT][0].first);
  uint32_t info[10];
  ASSERT_EQ(BC_OK, blkcomp_GetBlockInfo(block, info));
  EXPECT_EQ(static_cast<uint32_t>(AUT_TYPE_FB), info[0]);
  EXPECT_EQ(5u, info[1]);
  EXPECT_EQ(written.attrs[BC_ATTR_INTERFACE].size(), info[2]);
  EXPECT_EQ(3u, info[3]);
  EXPECT_EQ(1u, info[4]);
  EXPECT_EQ(1u, info[5]);
  EXPECT_EQ(1u, info[6]);
  EXPECT_EQ(196u, info[7]);
  ASSERT_EQ(BC_OK, blkcomp_StoreBlock(block, 2));
  ASSERT_EQ(BC_OK, blkcomp_CloseBlock(block));
  int ids[6] = {AUTGetObjectType(block), AUTGetObjectID(block), AUTGetUnitType(block),
                AUTGetUnitID(block),     AUTGetEnvType(block),  AUTGetEnvID(block)};
  ASSERT_EQ(BC_OK, blkcomp_CloseSession(session_));
  session_ = nullptr;
  ASSERT_EQ(AUT_OK, AUTCloseProject());

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    bool ok = AUTOpenProject(path_.c_str(), 0) == AUT_OK;
    HAUTOBJ again = ok ? AUTGetObject(ids[0], ids[1], ids[2], ids[3], ids[4], ids[5]) : nullptr;
    HBCSESSION s = nullptr;
    ok = again && blkcomp_OpenSession(&s, nullptr) == BC_OK && blkcomp_OpenBlock(again, s, 0) == BC_OK;
    ok = ok && Read(again) == written;
    HBCDECL list = nullptr;
    BCDECLITEM item{};
    ok = ok && blkcomp_DeclFromBlock(&list, again, nullptr) == BC_OK &&
         blkcomp_DeclFind(list, "S", &item, nullptr) == BC_OK && item.value == 3;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  ASSERT_EQ(AUT_OK, AUTOpenProject(path_.c_str(), 0));
}

TEST_F(BlockTest, OpenTwiceCloseDropsUnstoredChanges) {
  HAUTOBJ block = NewBlock(AUT_TYPE_FB, "FB6", 6);
  ASSERT_EQ(BC_OK, blkcomp_OpenBlock(block, session_, 0));
  EXPECT_EQ(BC_E_ALREADY_OPEN, blkcomp_OpenBlock(block, session_, 0));
  // Another handle of the same object is the same block.
  HAUTOBJ same = AUTGetObject(AUTGetObjectType(block), AUTGetObjectID(block), AUTGetUnitType(block),
                              AUTGetUnitID(block), AUTGetEnvType(block), AUTGetEnvID(block));
  EXPECT_EQ(BC_E_ALREADY_OPEN, blkcomp_OpenBlock(same, session_, 0));
  ASSERT_EQ(BC_OK, blkcomp_WriteSection(block, BC_SECTION_CODE, 0, 3, "abc", 0, BC_WRITE_APPEND));
  ASSERT_EQ(BC_OK, blkcomp_CloseBlock(block));
  EXPECT_EQ(BC_E_NOT_OPEN, blkcomp_CloseBlock(block));
  uint32_t size = 0;
  EXPECT_EQ(BC_E_NOT_OPEN, blkcomp_GetElementSize(block, BC_SECTION_CODE, 1, &size));
  ASSERT_EQ(BC_OK, blkcomp_OpenBlock(block, session_, 0));
  EXPECT_EQ(BC_E_NOT_FOUND, blkcomp_GetElementSize(block, BC_SECTION_CODE, 1, &size));
  // A closed session closes its blocks.
  ASSERT_EQ(BC_OK, blkcomp_CloseSession(session_));
  session_ = nullptr;
  HBCSESSION s = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_OpenSession(&s, program_));
  EXPECT_EQ(BC_OK, blkcomp_OpenBlock(block, s, 0));
  session_ = s;
}

TEST_F(BlockTest, BuffersTooSmallTellTheNeed) {
  HAUTOBJ block = NewBlock(AUT_TYPE_FB, "FB7", 7);
  ASSERT_EQ(BC_OK, blkcomp_OpenBlock(block, session_, 0));
  ASSERT_EQ(BC_OK, blkcomp_WriteSection(block, BC_SECTION_CODE, 0, 6, "abcdef", 0, BC_WRITE_APPEND));
  ASSERT_EQ(BC_OK, blkcomp_WriteAttr(block, BC_ATTR_TITLE_RECORD, 6, "abcdef", 0));
  char buf[4];
  uint32_t size = sizeof buf;
  EXPECT_EQ(BC_E_TOO_SMALL, blkcomp_ReadElement(block, BC_SECTION_CODE, 1, &size, buf, nullptr));
  EXPECT_EQ(6u, size);
  size = sizeof buf;
  EXPECT_EQ(BC_E_TOO_SMALL, blkcomp_ReadAttr(block, BC_ATTR_TITLE_RECORD, &size, buf));
  EXPECT_EQ(6u, size);
  ASSERT_EQ(BC_OK, blkcomp_ResetAttr(block, BC_ATTR_TITLE_RECORD, 1, 0));
  EXPECT_EQ(BC_OK, blkcomp_ReleaseAttr(block, BC_ATTR_TITLE_RECORD, 6));
  EXPECT_EQ(BC_OK, blkcomp_GetAttrSize(block, BC_ATTR_TITLE_RECORD, &size));
  EXPECT_EQ(0u, size);
}

TEST_F(BlockTest, StoreErrorsLeaveTheStoreUnchanged) {
  struct Case {
    const char* name;
    void (*spoil)(HAUTOBJ block);
    BCRESULT result;
  };
  const Case cases[] = {
      {"write-protected", [](HAUTOBJ b) { AUTSetByteAttribute(b, AUT_ATTR_WRITE_PROTECTED, 1); }, BC_E_STORE},
      {"deleted", [](HAUTOBJ b) { AUTDeleteObject(b); }, BC_E_STORE},
      {"too large",
       [](HAUTOBJ b) {
         Bytes big(BC_MAX_BLOCK_BYTES / 2, 0x5A);
         for (int i = 0; i < 2; ++i)
           ASSERT_EQ(BC_OK, blkcomp_WriteSection(b, BC_SECTION_CODE, 0, static_cast<uint32_t>(big.size()),
                                                 big.data(), 0, BC_WRITE_APPEND));
       },
       BC_E_TOO_SMALL},
  };
  int n = 10;
  for (const Case& c : cases) {
    HAUTOBJ block = NewBlock(AUT_TYPE_FB, ("FB" + std::to_string(n)).c_str(), n);
    ++n;
    ASSERT_EQ(BC_OK, blkcomp_OpenBlock(block, session_, 0));
    ASSERT_EQ(BC_OK, blkcomp_WriteSection(block, BC_SECTION_CODE, 0, 3, "abc", 0, BC_WRITE_APPEND));
    c.spoil(block);
    ASSERT_EQ(BC_OK, blkcomp_FreeErrorInfo());
    EXPECT_EQ(c.result, blkcomp_StoreBlock(block, 2)) << c.name;
    int detail = 0;
    char text[80] = "";
    EXPECT_EQ(BC_OK, blkcomp_GetStoreError(block, &detail, text, sizeof text)) << c.name;
    EXPECT_NE(0, detail) << c.name;
    EXPECT_NE('\0', text[0]) << c.name;
    // The same details for the thread, until they are freed.
    const BCERRORINFO* info = nullptr;
    ASSERT_EQ(BC_OK, blkcomp_GetErrorInfo(&info)) << c.name;
    EXPECT_EQ(c.result, info->result) << c.name;
    EXPECT_EQ(detail, info->detail) << c.name;
    EXPECT_STREQ(text, info->text) << c.name;
    EXPECT_EQ(BC_OK, blkcomp_FreeErrorInfo());
    EXPECT_EQ(BC_E_NOT_FOUND, blkcomp_GetErrorInfo(&info)) << c.name;
    EXPECT_GT(0, AUTGetLongBinaryAttributeSize(block, BC_SECTION_CODE)) << c.name;
    blkcomp_CloseBlock(block);
  }
}

TEST_F(BlockTest, DamagedSectionIsReportedNotRead) {
  HAUTOBJ block = NewBlock(AUT_TYPE_FB, "FB8", 8);
  const Bytes damaged[] = {B("junk"), B("TKS1\x06\0\0\0\xFF\xFF\xFF\x7F"), B(std::string("TKS1\0\0\0\0\1\0\0\0\0\0\0\0\x10\0\0\0", 20))};
  for (const Bytes& d : damaged) {
    ASSERT_EQ(AUT_OK, AUTSetLongBinaryAttribute(block, BC_SECTION_CODE, d.data(), static_cast<int>(d.size())));
    ASSERT_EQ(BC_OK, blkcomp_OpenBlock(block, session_, 0));
    EXPECT_EQ(BC_E_DAMAGED, blkcomp_PrepareBlock(block));
    uint32_t size = 0;
    EXPECT_EQ(BC_E_DAMAGED, blkcomp_GetElementSize(block, BC_SECTION_CODE, 1, &size));
    uint32_t info[10];
    EXPECT_EQ(BC_E_DAMAGED, blkcomp_GetBlockInfo(block, info));
    ASSERT_EQ(BC_OK, blkcomp_CloseBlock(block));
  }
}

TEST_F(BlockTest, BlockKindAndHandles) {
  HAUTOBJ fb = NewBlock(AUT_TYPE_FB, "FB9", 9);
  HAUTOBJ other = AUTCreateWithName(AUT_TYPE_OFFLINE_CONTAINER, program_, "Other", 0);
  EXPECT_EQ(BC_OK, blkcomp_CheckBlockKind(fb, blocks_));
  EXPECT_EQ(BC_OK, blkcomp_CheckBlockKind(fb, nullptr));
  EXPECT_EQ(BC_E_BLOCK_KIND, blkcomp_CheckBlockKind(fb, other));
  EXPECT_EQ(BC_E_BLOCK_KIND, blkcomp_CheckBlockKind(blocks_, nullptr));
  EXPECT_EQ(BC_E_BLOCK_KIND, blkcomp_OpenBlock(blocks_, session_, 0));
  EXPECT_EQ(BC_E_HANDLE, blkcomp_OpenBlock(fb, nullptr, 0));
  EXPECT_EQ(BC_E_HANDLE, blkcomp_OpenBlock(nullptr, session_, 0));
}

TEST_F(BlockTest, ShutDownClosesOpenBlocks) {
  HAUTOBJ block = NewBlock(AUT_TYPE_FC, "FC1", 1);
  for (auto start : {blkcomp_StartSessions, blkcomp_StartBlocks, blkcomp_StartDeclarations, blkcomp_StartCode,
                     blkcomp_StartNetworks, blkcomp_StartCompiler})
    EXPECT_EQ(BC_OK, start());
  ASSERT_EQ(BC_OK, blkcomp_OpenBlock(block, session_, 0));
  HBCDECL list = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_DeclFromSource(nullptr, "VAR A : BOOL; END_VAR", &list, nullptr, nullptr));
  for (auto stop : {blkcomp_StopCompiler, blkcomp_StopNetworks, blkcomp_StopDeclarations, blkcomp_StopCode,
                    blkcomp_StopBlocks, blkcomp_StopSessions})
    EXPECT_EQ(BC_OK, stop());
  EXPECT_EQ(BC_E_NOTHING_TO_FREE, blkcomp_DeclFreeNext(list));
  EXPECT_EQ(BC_E_NOT_OPEN, blkcomp_CloseBlock(block));
  EXPECT_EQ(BC_E_HANDLE, blkcomp_OpenBlock(block, session_, 0));
  ASSERT_EQ(BC_OK, blkcomp_OpenSession(&session_, program_));
  EXPECT_EQ(BC_OK, blkcomp_OpenBlock(block, session_, 0));
}

TEST_F(BlockTest, ContextsKeepTheirMnemonicSet) {
  HBCCONTEXT german = nullptr, international = nullptr;
  ASSERT_EQ(BC_OK, blkcomp_CreateContext(&german, 0x10, 1, nullptr, nullptr, nullptr, 0));
  ASSERT_EQ(BC_OK, blkcomp_CreateContext(&international, 0x11, 0, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(0, blkcomp_ContextMnemonics(german));
  EXPECT_EQ(1, blkcomp_ContextMnemonics(international));
  EXPECT_EQ(BC_OK, blkcomp_DeleteContext(international));
  EXPECT_EQ(0, blkcomp_ContextMnemonics(international));
  EXPECT_EQ(BC_E_HANDLE, blkcomp_DeleteContext(international));
  EXPECT_EQ(BC_OK, blkcomp_DeleteContext(german));
}

}  // namespace
