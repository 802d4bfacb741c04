// The front's call check on the real compiler library: the call is parsed
// through gc_parse_call, the user is asked before an instance data block is
// generated, a host-driven document generates only a data block that does
// not exist yet, and a failed generation is always reported. A called block
// missing from the project is copied from its standard library only on the
// user's yes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "compiler/tkcomp.h"
#include "front/tq_error.h"
#include "host/blkcomp/blkcomp.h"  // BC_ATTR_INTERFACE_TEXT
#include "platform/registry/registry.h"
#include "platform/registry/store.h"
#include "tests/model/compiler_fixture.h"

namespace call_check_front_test {

// FB5 with its instance DB7, FB6 with DB10 (whose interface has changed
// since), a shared DB9; the front has no call parser of the model, so the
// library parses.
class CallCheckFrontTest : public CompilerTest {
 protected:
  void SetUp() override {
    CompilerTest::SetUp();
    CreateBlock(AUT_TYPE_FB, "FB5", 5, "VAR_INPUT START : BOOL; END_VAR\n");
    CreateBlock(AUT_TYPE_FB, "FB6", 6, "VAR_INPUT X : BOOL; END_VAR\n");
    CreateInstanceData(7, 5);
    CreateInstanceData(10, 6);
    const unsigned char newer[6] = {1, 2, 3, 4, 5, 6};
    AUTSetTimestampAttribute(FindBlock(AUT_TYPE_FB, 6), 0x1200012, newer);
    HAUTOBJ shared = AUTCreateWithName(AUT_TYPE_DB, Record().container, "DB9", 0);
    AUTSetStringAttribute(shared, AUT_ATTR_NUMBER_TEXT, "00009");
    compiler.reset();
    auto made = std::make_unique<CRecordingFront>(ModelLock(), Record());
    ASSERT_TRUE(made->HasSession());
    front = made.get();
    compiler = std::move(made);
    doc.compiler = compiler.get();
    front->SetCallCheckHost(&host);
  }
  int32_t Check(const std::string& call, std::thread::id asking = std::this_thread::get_id()) {
    absolute.clear();
    symbolic.clear();
    return front->CheckCall(call, absolute, symbolic, asking);
  }

  CRecordingFront* front = nullptr;
  CHostDouble host;
  std::string absolute, symbolic;
};

TEST_F(CallCheckFrontTest, TheLibraryParsesTheCallWithoutTheModelsParser) {
  EXPECT_EQ(0, Check("fb 5 , db 7"));
  EXPECT_EQ("FB5,DB7", absolute);
  EXPECT_EQ(114, Check("FB5"));
  EXPECT_TRUE(host.asked.empty()) << "no instance name, no question";
  EXPECT_EQ(113, Check("FB12,DB3"));
  EXPECT_EQ(std::vector<std::string>{"50451 FB12"}, host.asked) << "the missing block is offered, not copied";
  EXPECT_TRUE(front->compiles.empty());
}

// The callee is checked alone: the inputs it is not given yet are no
// fault of the callee.
TEST_F(CallCheckFrontTest, ACalleeWithInputsChecksCleanAlone) {
  CreateBlock(AUT_TYPE_FC, "FC3", 3, "VAR_INPUT ON : BOOL; END_VAR\n");
  EXPECT_EQ(0, Check("fc 3"));
  EXPECT_EQ("FC3", absolute);
  EXPECT_EQ(112, Check("FC4")) << "a missing function is still reported";
}

TEST_F(CallCheckFrontTest, TheUserIsAskedAndOnlyAYesGenerates) {
  struct Case {
    const char* call;
    int32_t code;
    const char* question;
  } cases[] = {
      {"FB5,DB11", 114, "50274 DB11"},
      {"FB5,DB10", 115, "50275 DB10 FB5"},
      {"FB6,DB10", 116, "50276 DB10"},
  };
  for (const Case& c : cases) {
    host.asked.clear();
    host.yes = false;
    EXPECT_EQ(c.code, Check(c.call)) << c.call;
    EXPECT_EQ(std::vector<std::string>{c.question}, host.asked) << c.call;
    EXPECT_TRUE(front->compiles.empty()) << c.call << ": no answer, nothing generated";
  }
  host.yes = true;
  EXPECT_EQ(0, Check("FB6,DB10"));
  EXPECT_EQ((std::vector<std::vector<int32_t>>{{6, 10, 0, 1, 8}}), front->compiles);

  // A check in another thread (the background check) never asks.
  host.asked.clear();
  front->compiles.clear();
  std::thread::id other;
  std::thread([&] { other = std::this_thread::get_id(); }).join();
  EXPECT_EQ(114, Check("FB5,DB11", other));
  EXPECT_TRUE(host.asked.empty());
  EXPECT_TRUE(front->compiles.empty());
}

// A host-driven document has nobody to ask: the yes it takes applies only
// where no existing data block would be replaced.
TEST_F(CallCheckFrontTest, AHostDrivenCheckNeverReplacesAnExistingDataBlock) {
  host.hostDriven = true;
  const struct {
    const char* call;
    int32_t code;
  } kept[] = {
      {"FB5,DB9", 114},   // a shared data block of that number exists
      {"FB5,DB10", 115},  // the instance of another block
      {"FB6,DB10", 116},  // an instance older than its block's interface
  };
  for (const auto& c : kept) EXPECT_EQ(c.code, Check(c.call)) << c.call;
  EXPECT_TRUE(front->compiles.empty()) << "an existing data block is not generated again unasked";

  EXPECT_EQ(0, Check("FB5,DB11"));
  EXPECT_EQ((std::vector<std::vector<int32_t>>{{5, 11, 0, 1, 8}}), front->compiles) << "a missing one is made";
  EXPECT_TRUE(host.asked.empty());
  EXPECT_TRUE(host.shown.empty());
}

TEST_F(CallCheckFrontTest, AFailedGenerationIsReportedAlsoWhenHostDriven) {
  HAUTTRACE trace = AUTCreateTraceBuffer(20, 0);
  HAUTTRACE previous = AUTGetActiveTraceBuffer();
  AUTSetActiveTraceBuffer(trace);
  front->result = 24;

  host.yes = true;
  EXPECT_EQ(24, Check("FB5,DB11"));
  EXPECT_EQ(std::vector<std::string>{"50277 DB11"}, host.shown);

  host.hostDriven = true;
  host.shown.clear();
  const int before = AUTGetNumberOfTraceEntries(trace);
  EXPECT_EQ(24, Check("FB5,DB11"));
  EXPECT_TRUE(host.shown.empty()) << "no box for a host-driven document";
  EXPECT_GT(AUTGetNumberOfTraceEntries(trace), before) << "but the failure is logged";

  AUTSetActiveTraceBuffer(previous);
  AUTDeleteTraceBuffer(trace);
}

// A registry store of the test's own (TK_REGISTRY), removed afterwards.
class TestRegistry {
 public:
  TestRegistry() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tk_model_reg_XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot create a temporary folder";
    dir_ = pattern;
    setenv("TK_REGISTRY", (dir_ / "registry.db").c_str(), 1);
    tk::registry::ResetDefaultStore();
  }
  ~TestRegistry() {
    tk::registry::ResetDefaultStore();
    unsetenv("TK_REGISTRY");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TestRegistry(const TestRegistry&) = delete;
  TestRegistry& operator=(const TestRegistry&) = delete;

  static void SetText(const char* path, const char* name, const std::string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                           static_cast<DWORD>(text.size() + 1)));
    RegCloseKey(key);
  }

 private:
  std::filesystem::path dir_;
};

constexpr const char* kSystemLibraries = "SOFTWARE\\Korvath\\Ovrin\\2.0\\Applications\\z9libs\\stdlibs";
constexpr int kTypeSfc = 1138951;

// The project lacks SFC20 and FC41; the standard library "StdLib" (program
// "Builtin") holds SFC20, and the registry names it for system blocks.
class LibraryCopyFrontTest : public CallCheckFrontTest {
 protected:
  void SetUp() override {
    CallCheckFrontTest::SetUp();
    HAUTOBJ library = AUTCreateWithName(1122306, nullptr, "StdLib", 0);
    HAUTOBJ program = AUTCreateWithName(AUT_TYPE_PROGRAM, library, "Builtin", 0);
    AUTCreateLink(library, program, AUT_LINK_PROGRAM);
    HAUTOBJ folder = AUTCreateWithName(AUT_TYPE_OFFLINE_CONTAINER, program, "Blocks", 0);
    AUTCreateLink(program, folder, AUT_LINK_BLOCK_FOLDER);
    HAUTOBJ sfc = AUTCreateWithName(kTypeSfc, folder, "SFC20", 0);
    AUTSetStringAttribute(sfc, AUT_ATTR_NUMBER_TEXT, "00020");
    AUTSetShortAttribute(sfc, AUT_ATTR_BLOCK_NUMBER, 20);
    const std::string declaration = "VAR_TEMP T : INT; END_VAR\n";  // no parameters to pass
    AUTSetLongBinaryAttribute(sfc, BC_ATTR_INTERFACE_TEXT, declaration.c_str(),
                              static_cast<int>(declaration.size() + 1));
    TestRegistry::SetText(kSystemLibraries, "Pfad_builtin_V3", "StdLib/Builtin");
  }

  TestRegistry registry;
};

TEST_F(LibraryCopyFrontTest, AMissingBlockIsCopiedOnlyOnTheUsersYes) {
  EXPECT_EQ(106, Check("SFC20"));
  EXPECT_EQ(std::vector<std::string>{"50451 SFC20"}, host.asked);
  EXPECT_EQ(nullptr, FindBlock(kTypeSfc, 20)) << "no answer, no copy";

  host.asked.clear();
  host.yes = true;
  EXPECT_EQ(0, Check(" sfc 20 ")) << "copied, then the call checks clean";
  EXPECT_EQ(std::vector<std::string>{"50451 SFC20"}, host.asked);
  EXPECT_NE(nullptr, FindBlock(kTypeSfc, 20));
  EXPECT_EQ("SFC20", absolute);
  EXPECT_TRUE(host.shown.empty());

  host.asked.clear();
  EXPECT_EQ(0, Check("SFC20"));
  EXPECT_TRUE(host.asked.empty()) << "a block in the project asks nothing";
  EXPECT_TRUE(front->compiles.empty());
}

TEST_F(LibraryCopyFrontTest, NobodyToAskMeansNoCopy) {
  host.yes = true;
  host.hostDriven = true;
  EXPECT_EQ(106, Check("SFC20"));
  EXPECT_TRUE(host.asked.empty());
  EXPECT_EQ(nullptr, FindBlock(kTypeSfc, 20)) << "a host-driven document copies nothing";

  host.hostDriven = false;
  std::thread::id other;
  std::thread([&] { other = std::this_thread::get_id(); }).join();
  EXPECT_EQ(106, Check("SFC20", other));
  EXPECT_TRUE(host.asked.empty());
  EXPECT_EQ(nullptr, FindBlock(kTypeSfc, 20)) << "nor does a check on another thread";
}

TEST_F(LibraryCopyFrontTest, AFailedCopyIsShownWithTheLibrarysCode) {
  host.yes = true;
  TestRegistry::SetText(kSystemLibraries, "Pfad_builtin_V3", "NoSuchLib/Builtin");
  EXPECT_EQ(GC_LIB_NO_LIBRARY, Check("SFC20"));
  EXPECT_EQ(std::vector<std::string>{"50452 SFC20 " + std::to_string(GC_LIB_NO_LIBRARY)}, host.shown);
  EXPECT_EQ(nullptr, FindBlock(kTypeSfc, 20));

  host.shown.clear();
  EXPECT_EQ(GC_LIB_NO_PATH, Check("FC41")) << "the registry names no library for functions";
  EXPECT_EQ(std::vector<std::string>{"50452 FC41 " + std::to_string(GC_LIB_NO_PATH)}, host.shown);
}

}  // namespace call_check_front_test
