// Copying a called block from its standard library through
// gc_copy_called_block, as the editor calls it after its user agreed: the
// check reports the missing block and copies nothing, the copy finds the
// library through the registry and the host's objects, every failure is a
// code with the project unchanged, and the current object set is kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/lang/call.h"
#include "compiler/lang/library_copy.h"
#include "tests/compiler/registry_sandbox.h"
#include "tests/compiler/tkcomp_fixture.h"

namespace library_copy_test {

// Sets up a caller project with an open instance and a library project, then asks for blocks to be
// copied from one to the other. A request goes from a registry value of the form library/program
// to the library, its program, the block folder and last the block. The tests judge the outcome by
// counting and finding blocks in the project and by checking call lines against the copied
// interface. SetUp builds a state in which every step succeeds, and a failure case then breaks one
// step of it before the copy is requested.
constexpr const char* kSystemKey = "SOFTWARE\\Korvath\\Ovrin\\2.0\\Applications\\z9libs\\stdlibs";
constexpr const char* kTakroKey = "SOFTWARE\\Korvath\\Kelbo\\Z9TAKRO";
constexpr const char* kBlockLibKey = "SOFTWARE\\Korvath\\TqLib";
constexpr int kTypeLibrary = 1122306;
constexpr int kTypeSfc = tk::comp::kAutTypeSfc;

// One call line list of the editor (calloc'd, freed with free()).
struct Call {
  // The first line holds the block name and each actual is chained on behind it, so "FC41" with
  // "E1.0" and "12" makes three lines. The end of the list needs no code, because calloc leaves
  // the last next null.
  explicit Call(const std::string& text, const std::vector<std::string>& actuals = {}) {
    first = New(text);
    gc_call_line* last = first;
    for (const std::string& a : actuals) last = last->next = New(a);
  }
  ~Call() {
    while (first) {
      // The next pointer is read before the line is freed, as it lies inside the freed memory.
      gc_call_line* next = first->next;
      std::free(first);
      first = next;
    }
  }
  // A copy would hold the same first pointer, and both destructors would free the one list.
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  static gc_call_line* New(const std::string& text) {
    auto* line = static_cast<gc_call_line*>(std::calloc(1, sizeof(gc_call_line)));
    // One byte less than the field is copied, so the zero from calloc stays behind the text; a
    // longer text is cut off.
    std::strncpy(line->text, text.c_str(), sizeof line->text - 1);
    return line;
  }
  gc_call_line* first = nullptr;
};

// A project with a caller block FB1 and an instance on it; a library
// project "StdLib" whose program "Builtin" holds SFC20 and FC41; the
// registry names it for system blocks of format version 3 and for the
// other blocks.
class LibraryCopyTest : public tkcomp_test::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    HAUTOBJ caller = Block(blocks_, AUT_TYPE_FB, "FB1", 1, "VAR_INPUT GO : BOOL; END_VAR\n");
    // Version 34 makes this instance use the value Pfad_builtin_V3; an instance opened with 24
    // uses Pfad_builtin_V2.
    handle_ = OpenOn(caller, 34);

    library_ = AUTCreateWithName(kTypeLibrary, nullptr, "StdLib", 0);
    libProgram_ = AUTCreateWithName(AUT_TYPE_PROGRAM, library_, "Builtin", 0);
    ASSERT_EQ(AUT_OK, AUTCreateLink(library_, libProgram_, AUT_LINK_PROGRAM));
    libBlocks_ = AUTCreateWithName(AUT_TYPE_OFFLINE_CONTAINER, libProgram_, "Blocks", 0);
    // The block folder is found through this link: the failure case that deletes it gets
    // GC_LIB_NO_PROGRAM although the folder object itself still exists.
    ASSERT_EQ(AUT_OK, AUTCreateLink(libProgram_, libBlocks_, AUT_LINK_BLOCK_FOLDER));
    Block(libBlocks_, kTypeSfc, "SFC20", 20, "VAR_INPUT ON : BOOL; END_VAR\n");
    Block(libBlocks_, AUT_TYPE_FC, "FC41", 41, "VAR_INPUT ON : BOOL; LEVEL : INT; END_VAR\n");

    RawKey(HKEY_LOCAL_MACHINE, kSystemKey).SetText("Pfad_builtin_V3", "StdLib/Builtin");
    // Blocks other than system blocks take two steps: RegPath names a key, written without its
    // leading SOFTWARE part, and TqLibPath under that key holds the library path. kBlockLibKey is
    // the full name of the same key.
    RawKey(HKEY_LOCAL_MACHINE, kTakroKey).SetText("RegPath", "Korvath\\TqLib");
    RawKey(HKEY_LOCAL_MACHINE, kBlockLibKey).SetText("TqLibPath", "StdLib/Builtin");
  }


 public:
  // The failure cases prepare the fixture from plain functions.
  using tkcomp_test::ProjectTest::blocks_;

  HAUTOBJ Block(HAUTOBJ folder, int type, const char* name, int number, const std::string& declaration) {
    return tkcomp_test::MakeBlock(folder, type, name, number, declaration);
  }


 protected:
  int32_t OpenOn(HAUTOBJ block, int32_t version) {
    gc_open_record r = Record(block, version);
    gc_open_result result{};
    EXPECT_EQ(0, gc_com_open(&r, &result));
    // Only a positive handle is kept; a failed open is reported by the expectation above but does
    // not stop the test.
    if (result.handle > 0) handles_.push_back(result.handle);
    return result.handle;
  }

  int Count(HAUTOBJ folder, int type) {
    HAUTARRAY array = AUTObjectArrayCreate();
    AUTGetObjectArray(type, folder, nullptr, 0, array);
    // The size is taken before the array is deleted, as the array belongs to this function.
    const int n = AUTObjectArraySize(array);
    AUTObjectArrayDelete(array);
    return n;
  }
  // Objects of the project's block folder, every type.
  int ProjectBlocks() { return Count(blocks_, 0); }

  // The search goes by type and number, not by name, and the answer rests on the returned object
  // alone.
  bool InProject(int type, int number) {
    bool failed = false;
    return tk::comp::FindBlock(blocks_, type, static_cast<uint32_t>(number), &failed) != nullptr;
  }

  // The list lives until gc_parse_call has returned, and is then freed with the local call.
  int32_t Check(const std::string& text, const std::vector<std::string>& actuals = {}) {
    Call call(text, actuals);
    return gc_parse_call(handle_, call.first);
  }

  // The failure test runs TearDown and SetUp by hand on one fixture object, so this member is not
  // rebuilt between its cases. SetUp writes all three values again and so replaces whatever the
  // previous case deleted or changed.
  RegistrySandbox registry_;
  int32_t handle_ = 0;

 public:
  HAUTOBJ library_ = nullptr;
  HAUTOBJ libProgram_ = nullptr;
  HAUTOBJ libBlocks_ = nullptr;
};

TEST_F(LibraryCopyTest, AMissingBlockIsReportedAndCopiedOnlyOnRequest) {
  const int before = ProjectBlocks();
  EXPECT_EQ(106, Check("SFC20", {"E1.0"}));
  EXPECT_EQ(112, Check("FC41", {"E1.0", "12"}));
  EXPECT_EQ(before, ProjectBlocks()) << "a check copies nothing";

  // Kind 33 asks for an SFC and kind 24 for an FC, as the two InProject checks below confirm.
  EXPECT_EQ(0, gc_copy_called_block(handle_, 33, 20));
  EXPECT_EQ(0, gc_copy_called_block(handle_, 24, 41)) << "through RegPath and TqLibPath";
  EXPECT_TRUE(InProject(kTypeSfc, 20));
  EXPECT_TRUE(InProject(AUT_TYPE_FC, 41));
  EXPECT_EQ(before + 2, ProjectBlocks());
  EXPECT_EQ(2, Count(libBlocks_, 0)) << "the library keeps its blocks";

  EXPECT_EQ(0, Check("SFC20", {"E1.0"})) << "the call checks clean with the copied interface";
  EXPECT_EQ(0, Check("FC41", {"E1.0", "12"}));
  // MW2 is a word, but the first formal of FC41 is ON : BOOL. The code 427 can only come from the
  // declaration that was copied with the block.
  EXPECT_EQ(427, Check("FC41", {"MW2", "12"})) << "the copied formals are checked";

  // A block that is there already is not copied again.
  EXPECT_EQ(0, gc_copy_called_block(handle_, 33, 20));
  EXPECT_EQ(before + 2, ProjectBlocks());
}

TEST_F(LibraryCopyTest, TheSystemLibraryFollowsTheBlockFormatVersion) {
  const int32_t v2 = OpenOn(Block(blocks_, AUT_TYPE_FB, "FB2", 2, "VAR_INPUT GO : BOOL; END_VAR\n"), 24);
  EXPECT_EQ(GC_LIB_NO_PATH, gc_copy_called_block(v2, 33, 20)) << "no Pfad_builtin_V2";
  EXPECT_FALSE(InProject(kTypeSfc, 20));
  // The value is added while v2 stays open, and the next request finds it. The path is therefore
  // not settled when the instance is opened, nor by the failed request before.
  RawKey(HKEY_LOCAL_MACHINE, kSystemKey).SetText("Pfad_builtin_V2", "StdLib/Builtin");
  EXPECT_EQ(0, gc_copy_called_block(v2, 33, 20));
  EXPECT_TRUE(InProject(kTypeSfc, 20));
}

// Every failure is a code of its own; the project is left as it was and
// the object set that was current is current again.
TEST_F(LibraryCopyTest, EveryFailureIsReportedAndChangesNothing) {
  struct Case {
    const char* name;
    int32_t kind;
    int32_t number;
    // A plain function pointer is enough because the lambdas capture nothing; what they need of
    // the fixture comes in through the reference.
    void (*prepare)(LibraryCopyTest&);
    // The codes follow the steps of the search. "StdLib/" fails as a path, "Other/Builtin" at the
    // library, "StdLib/Other" at the program and number 21 at the block. In the case of the taken
    // name the project holds an SFC numbered 99 but called SFC20, so the search for number 20
    // misses it and the copy would clash with its name. A bad kind or number gives 420.
    int32_t code;
  } cases[] = {
      {"system value missing", 33, 20,
       [](LibraryCopyTest&) { RegDeleteValue(RawKey(HKEY_LOCAL_MACHINE, kSystemKey).get(), "Pfad_builtin_V3"); },
       GC_LIB_NO_PATH},
      {"RegPath missing", 24, 41,
       [](LibraryCopyTest&) { RegDeleteValue(RawKey(HKEY_LOCAL_MACHINE, kTakroKey).get(), "RegPath"); },
       GC_LIB_NO_PATH},
      {"RegPath names no key", 24, 41,
       [](LibraryCopyTest&) { RawKey(HKEY_LOCAL_MACHINE, kTakroKey).SetText("RegPath", "Korvath\\Nowhere"); },
       GC_LIB_NO_PATH},
      {"TqLibPath missing", 24, 41,
       [](LibraryCopyTest&) { RegDeleteValue(RawKey(HKEY_LOCAL_MACHINE, kBlockLibKey).get(), "TqLibPath"); },
       GC_LIB_NO_PATH},
      {"not a text", 33, 20,
       [](LibraryCopyTest&) { RawKey(HKEY_LOCAL_MACHINE, kSystemKey).SetDword("Pfad_builtin_V3", 1); },
       GC_LIB_NO_PATH},
      {"no program name", 33, 20,
       [](LibraryCopyTest&) { RawKey(HKEY_LOCAL_MACHINE, kSystemKey).SetText("Pfad_builtin_V3", "StdLib/"); },
       GC_LIB_NO_PATH},
      {"no slash", 33, 20,
       [](LibraryCopyTest&) { RawKey(HKEY_LOCAL_MACHINE, kSystemKey).SetText("Pfad_builtin_V3", "StdLib"); },
       GC_LIB_NO_PATH},
      {"no library", 33, 20,
       [](LibraryCopyTest&) { RawKey(HKEY_LOCAL_MACHINE, kSystemKey).SetText("Pfad_builtin_V3", "Other/Builtin"); },
       GC_LIB_NO_LIBRARY},
      {"a project is no library", 33, 20,
       [](LibraryCopyTest&) { RawKey(HKEY_LOCAL_MACHINE, kSystemKey).SetText("Pfad_builtin_V3", "Demo/Program"); },
       GC_LIB_NO_LIBRARY},
      {"no program", 33, 20,
       [](LibraryCopyTest&) { RawKey(HKEY_LOCAL_MACHINE, kSystemKey).SetText("Pfad_builtin_V3", "StdLib/Other"); },
       GC_LIB_NO_PROGRAM},
      {"no block folder", 33, 20,
       [](LibraryCopyTest& t) { AUTDeleteLink(t.libProgram_, t.libBlocks_, AUT_LINK_BLOCK_FOLDER); },
       GC_LIB_NO_PROGRAM},
      {"no such block", 33, 21, [](LibraryCopyTest&) {}, GC_LIB_NO_BLOCK},
      {"another kind of that number", 32, 20, [](LibraryCopyTest&) {}, GC_LIB_NO_BLOCK},
      {"the name is the user's", 33, 20,
       [](LibraryCopyTest& t) { t.Block(t.blocks_, kTypeSfc, "SFC20", 99, "VAR_INPUT X : INT; END_VAR\n"); },
       GC_LIB_NAME_TAKEN},
      {"no such kind", 22, 20, [](LibraryCopyTest&) {}, 420},
      {"number out of range", 33, 65536, [](LibraryCopyTest&) {}, 420},
      {"number zero", 33, 0, [](LibraryCopyTest&) {}, 420},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once, so each case first takes that state down. The old
    // handles are dropped from the list before SetUp adds the new one.
    TearDown();
    handles_.clear();
    SetUp();
    c.prepare(*this);
    // Counted after prepare, because the case of the taken name adds a block itself.
    const int before = ProjectBlocks();
    // A set of the test's own is made current, so that a copy which left another set or none
    // behind would show.
    HAUTSET mine = AUTOpenObjectSet(AUT_SET_WORKING);
    ASSERT_EQ(AUT_OK, AUTSetCurrentObjectSet(mine));
    EXPECT_EQ(c.code, gc_copy_called_block(handle_, c.kind, c.number));
    EXPECT_EQ(mine, AUTGetCurrentObjectSet()) << "the current object set is restored";
    // The set is taken out of use before it is closed, so that no closed set stays current.
    AUTSetCurrentObjectSet(nullptr);
    AUTCloseObjectSet(mine);
    EXPECT_EQ(before, ProjectBlocks()) << "nothing copied";
  }
  // The only open instance is handle_, so the next number belongs to none and gives 4.
  EXPECT_EQ(4, gc_copy_called_block(handle_ + 1, 33, 20));
}

TEST_F(LibraryCopyTest, AFailingSaveOfTheCopyIsReported) {
  // The host refuses to save an object set while an update is open.
  ASSERT_EQ(AUT_OK, AUTBeginUpdate(blocks_));
  HAUTSET mine = AUTOpenObjectSet(AUT_SET_PROJECT);
  ASSERT_EQ(AUT_OK, AUTSetCurrentObjectSet(mine));
  EXPECT_EQ(GC_LIB_COPY_FAILED, gc_copy_called_block(handle_, 33, 20));
  EXPECT_EQ(mine, AUTGetCurrentObjectSet());
  AUTSetCurrentObjectSet(nullptr);
  AUTCloseObjectSet(mine);
  // The update is ended before the project is searched, so the last check sees the folder without
  // an open update.
  EXPECT_EQ(AUT_OK, AUTAbortUpdate(blocks_));
  EXPECT_FALSE(InProject(kTypeSfc, 20));
}

// The split is made at the first slash, so the program part may hold further slashes and the
// library part may hold blanks. Both parts are required: "Lib" has no slash, "/Prog" lacks the
// library and "Lib/" lacks the program.
TEST(LibraryPathTest, TheValueNamesALibraryAndAProgram) {
  const auto path = tk::comp::SplitLibraryPath("Std Lib/Builtin/V3");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ("Std Lib", path->library);
  EXPECT_EQ("Builtin/V3", path->program);
  for (const char* bad : {"", "/", "Lib", "/Prog", "Lib/"}) EXPECT_FALSE(tk::comp::SplitLibraryPath(bad)) << bad;
}

}  // namespace library_copy_test
