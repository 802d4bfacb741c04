// The editor's make as the host reaches it when things go wrong around it:
// a request meant for another project, sources that cannot be made, blocks
// that an earlier make left half-way, an editor killed in the middle of a
// make and one that is stopped.
#include <gmock/gmock.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/objbase/aut.h"
#include "host/objbase/objbase.h"
#include "platform/com/com.h"
#include "tests/app_main/app_main_fixture.h"

namespace make_test {

using app_main_fixture::Beside;
using app_main_fixture::Child;
using app_main_fixture::Collect;
using app_main_fixture::ReadFile;
using app_main_fixture::Result;
using app_main_fixture::Spawn;
using ::testing::HasSubstr;

// What a block of the project holds, as far as a make is concerned.
struct BlockState {
  bool whole = false;  // an FB with its code, a DB with its interface
  bool operator==(const BlockState&) const = default;
};
using Blocks = std::map<std::string, BlockState>;
void PrintTo(const BlockState& state, std::ostream* os) {
  *os << (state.whole ? "whole" : "without contents");
}

class MakeTest : public app_main_fixture::EditorTest {
 protected:
  void TearDown() override {
    ::unsetenv("TK_COM_CALL_TIMEOUT_MS");
    EditorTest::TearDown();
  }
  // Registered editor and servers, a project with FB5 as the host makes
  // an empty block (not one the editor made).
  void MakeProject() {
    ASSERT_EQ(0, Editor({"-RegServer"}).code);
    Result r = Ovrin({"register", SRCPARSE_SERVER, PELMODEL_SERVER, IFXEDITOR_SERVER});
    ASSERT_EQ(0, r.code) << r.err;
    ASSERT_EQ(0, Ovrin({"create-project", "Plant"}).code);
    ASSERT_EQ(0, Ovrin({"create", "fb", "5"}).code);
  }
  // The linear reference chart, named FB<number> by its header.
  static std::string Chart(int number) {
    std::ifstream in(std::string(TK_REFERENCE_CHART_DIR) + "/linear.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string header = "FUNCTION_BLOCK \"Linear\"";
    EXPECT_EQ(0u, text.rfind(header, 0));
    return text.replace(0, header.size(), "FUNCTION_BLOCK FB" + std::to_string(number));
  }
  void AddSource(const std::string& name, const std::string& text) {
    const std::string file = dir_ + "/" + name + ".awl";
    std::ofstream(file, std::ios::binary) << text;
    ASSERT_EQ(0, Ovrin({"create", "source", name}).code);
    Result r = Ovrin({"import", name, file});
    ASSERT_EQ(0, r.code) << name << ": " << r.err;
  }
  // `ovrin editor make SOURCE`; the result file is <dir>/<source>.msg.
  Result Make(const std::string& source) {
    return Ovrin({"editor", "make", source, "--options", MessageFile(source)}, "make_" + source);
  }
  std::string MessageFile(const std::string& source) const { return dir_ + "/" + source + ".msg"; }
  // The answer of SetParam in ovrin's output; 0 without one.
  static long Answer(const Result& r) {
    const size_t at = r.out.find("SetParam ");
    return at == std::string::npos ? 0 : std::stol(r.out.substr(at + 9));
  }
  // The editor serving `project`, started by the test (so that the test
  // knows it), once it listens.
  Child StartEditor(const std::string& project, const std::string& stem) {
    ::setenv("TK_PROJECT", project.c_str(), 1);
    Child editor = Spawn(Beside("tkeditor"), {"-Embedding"}, dir_ + "/" + stem);
    ::unsetenv("TK_PROJECT");
    for (int i = 0; i < 6000 && !EditorListening(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(EditorListening());
    return editor;
  }
  // The FBs and DBs of the project file, by name.
  Blocks ReadBlocks(const std::string& project) {
    Blocks out;
    if (AUTOpenProject(project.c_str(), 0) != AUT_OK) {
      ADD_FAILURE() << tk::objbase::LastError();
      return out;
    }
    for (int type : {AUT_TYPE_FB, AUT_TYPE_DB}) {
      HAUTARRAY array = AUTObjectArrayCreate();
      EXPECT_EQ(AUT_OK, AUTGetObjectArray(type, nullptr, nullptr, 0, array));
      for (int i = 0; i < AUTObjectArraySize(array); ++i) {
        HAUTOBJ block = AUTObjectArrayGetAt(array, i);
        std::set<int> ids;
        for (const tk::objbase::AttributeInfo& a : tk::objbase::ListAttributes(block)) ids.insert(a.id);
        const int content = type == AUT_TYPE_FB ? kCodeAttribute : AUT_ATTR_INTERFACE;
        out[tk::objbase::Name(block)] = BlockState{ids.count(content) > 0};
      }
      AUTObjectArrayDelete(array);
    }
    AUTCloseProject();
    return out;
  }
  Blocks ReadBlocks() { return ReadBlocks(project_); }
  // An editor for the project that serves while the object lives: the
  // makes of a test then go to one editor instead of one each.
  tk::com::ComPtr<IDispatch> HoldEditor() {
    ::setenv("TK_PROJECT", project_.c_str(), 1);
    tk::com::ComPtr<IDispatch> editor;
    EXPECT_EQ(S_OK, tk::com::CreateInstance(app_main_fixture::kEditorDocument, &editor, CLSCTX_LOCAL_SERVER));
    ::unsetenv("TK_PROJECT");
    return editor;
  }
  // Whether FB<n> with DB<n> runs its chart: the first step is active.
  // Runs FB<number> with its DB in the controller simulator. The controller
  // takes only compiled blocks: the project's FB5, made without code, goes first.
  bool Runs(int number) {
    if (ReadBlocks().count("FB5")) {
      EXPECT_EQ(0, Ovrin({"delete", "FB5"}).code);
    }
    const std::string n = std::to_string(number);
    Result r = Ovrin({"run", "FB" + n + "/DB" + n, "--cycles", "4", "--show", "A0.0"}, "run");
    EXPECT_EQ(0, r.code) << r.err;
    return r.code == 0 && r.out.find("A0.0 = 1") != std::string::npos;
  }

  static constexpr int kCodeAttribute = 0x1200000;
};

TEST_F(MakeTest, AMakeForAnotherProjectIsRefusedByTheEditorOfTheFirst) {
  const std::string first = project_;
  MakeProject();
  AddSource("Linear", Chart(1));
  const std::string second = dir_ + "/other.tkp";
  project_ = second;
  ASSERT_EQ(0, Ovrin({"create-project", "Other"}).code);
  ASSERT_EQ(0, Ovrin({"create", "fb", "5"}).code);
  AddSource("Linear", Chart(1));
  // Both projects number their objects alike: the source has the same six
  // numbers in each.
  const std::string identity = Identity("Linear");
  project_ = first;
  ASSERT_EQ(identity, Identity("Linear"));

  Child editor = StartEditor(first, "editor_first");
  project_ = second;
  Result r = Make("Linear");
  EXPECT_EQ(1, r.code) << r.out;
  EXPECT_THAT(r.err, HasSubstr("works on the project " + first + ", not on " + second));
  EXPECT_EQ(0, Collect(editor).code);
  EXPECT_EQ((Blocks{{"FB5", {}}}), ReadBlocks(first)) << "nothing made in the editor's project";
  EXPECT_EQ((Blocks{{"FB5", {}}}), ReadBlocks(second)) << "nor in the one named";

  // An editor started for the second project makes it there.
  r = Make("Linear");
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_EQ(0x1000, Answer(r));
  EXPECT_EQ((Blocks{{"FB1", {true}}, {"FB5", {}}, {"DB1", {true}}}), ReadBlocks(second));
  EXPECT_EQ((Blocks{{"FB5", {}}}), ReadBlocks(first));
}

TEST_F(MakeTest, SourcesThatCannotBeMadeAnswerFailureWithAMessage) {
  MakeProject();
  const std::string good = Chart(1);
  auto cut = [&](const char* before) { return good.substr(0, good.find(before)); };
  auto replaced = [&](const std::string& what, const std::string& by) {
    std::string text = good;
    EXPECT_NE(std::string::npos, text.find(what)) << what;
    return text.replace(text.find(what), what.size(), by);
  };
  auto flipped = [&](const std::string& where, size_t offset, unsigned char bit) {
    std::string text = good;
    text[text.find(where) + offset] ^= static_cast<char>(bit);
    return text;
  };
  const std::vector<std::pair<std::string, std::string>> sources = {
      {"Empty", ""},
      {"HeaderOnly", "FUNCTION_BLOCK FB1\r\n"},
      {"CutInSettings", cut("SSBLevel")},
      {"CutInComment", cut(" pr")},
      {"CutInStep", cut("END_STEP\r\n\r\nSTEP Heat")},
      {"CutBeforeEnd", cut("END_FUNCTION_BLOCK")},
      {"FlippedKeyword", flipped("END_STEP", 7, 0x01)},
      {"FlippedPredecessor", flipped("FROM Start", 9, 0x01)},
      {"FlippedSuccessor", flipped("TO Fill", 4, 0x02)},
      {"BadBytesInName", replaced("STEP Heat", "STEP H\xff\xfet")},
      {"TwoInitialSteps", replaced("STEP Fill", "INITIAL_STEP Fill")},
      {"NumberTwice", replaced("(*$_NUM 2*):", "(*$_NUM 1*):")},
      {"BlockZero", replaced("FB1", "FB0")},
      {"ExistingBlock", replaced("FB1", "FB5")},  // made by the host, not by this source
  };
  for (const auto& [name, text] : sources) AddSource(name, text);
  const Blocks before = ReadBlocks();
  tk::com::ComPtr<IDispatch> editor = HoldEditor();
  for (const auto& [name, text] : sources) {
    Result r = Make(name);
    EXPECT_EQ(1, r.code) << name << "\n" << r.out;
    EXPECT_EQ(0x1008, Answer(r) & 0x1008) << name << ": a make with errors";
    EXPECT_THAT(ReadFile(MessageFile(name)), ::testing::MatchesRegex("[0-9a-f]+ [0-9a-f]+ .*\r\n(.|\r|\n)*"))
        << name << ": its messages";
    EXPECT_EQ(before, ReadBlocks()) << name << ": nothing stored";
  }
  // Why a block was refused is named.
  EXPECT_THAT(ReadFile(MessageFile("BlockZero")), HasSubstr(" 1cec "));     // 7404
  EXPECT_THAT(ReadFile(MessageFile("ExistingBlock")), HasSubstr(" 447 "));  // 1095
  editor = nullptr;
}

TEST_F(MakeTest, BlocksThatAnEarlierMakeLeftHalfWayAreMadeAgain) {
  MakeProject();
  // What a make that was killed left in earlier versions: FB1 with the
  // three attributes it is made with, DB1 empty; FB2 and DB2 without any.
  ASSERT_EQ(AUT_OK, AUTOpenProject(project_.c_str(), 0));
  HAUTOBJ container = AUTFindObject(AUT_TYPE_OFFLINE_CONTAINER, nullptr, nullptr);
  ASSERT_NE(nullptr, container);
  HAUTOBJ fb1 = AUTCreateWithName(AUT_TYPE_FB, container, "FB1", 0);
  ASSERT_NE(nullptr, fb1);
  EXPECT_EQ(AUT_OK, AUTSetShortAttribute(fb1, AUT_ATTR_BLOCK_NUMBER, 1));
  EXPECT_EQ(AUT_OK, AUTSetStringAttribute(fb1, AUT_ATTR_NUMBER_TEXT, "00001"));
  EXPECT_EQ(AUT_OK, AUTSetStringAttribute(fb1, AUT_ATTR_LANGUAGE, "Takro"));
  for (const char* name : {"DB1", "DB2"})
    EXPECT_NE(nullptr, AUTCreateWithName(AUT_TYPE_DB, container, name, 0));
  EXPECT_NE(nullptr, AUTCreateWithName(AUT_TYPE_FB, container, "FB2", 0));
  AUTCloseProject();
  AddSource("First", Chart(1));
  AddSource("Second", Chart(2));
  tk::com::ComPtr<IDispatch> editor = HoldEditor();
  for (const char* source : {"First", "Second"}) {
    Result r = Make(source);
    EXPECT_EQ(0, r.code) << source << ": " << r.err << ReadFile(MessageFile(source));
    EXPECT_EQ(0x1000, Answer(r)) << source;
  }
  editor = nullptr;
  EXPECT_EQ((Blocks{{"FB1", {true}}, {"FB2", {true}}, {"FB5", {}}, {"DB1", {true}}, {"DB2", {true}}}),
            ReadBlocks());
  EXPECT_TRUE(Runs(1));
  EXPECT_TRUE(Runs(2));
}

// A short kill trial (scripts/make-kill-trial.sh runs a long one): the
// editor is killed at points spread over its first make of a source. What
// it leaves is nothing of the make or all of it, and the next make of the
// source either makes it whole or says why it does not.
TEST_F(MakeTest, AnEditorKilledDuringAFirstMakeLeavesNoHalfMadeBlock) {
  MakeProject();
  // How long a make takes here, with the editor already listening.
  AddSource("Measure", Chart(90));
  Child editor = StartEditor(project_, "editor_measure");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(0, Make("Measure").code);
  const auto make = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(0, Collect(editor).code);

  constexpr int kTrials = 4;
  for (int i = 0; i < kTrials; ++i) {
    const int number = 10 + i;
    const std::string source = "Trial" + std::to_string(i);
    const std::string fb = "FB" + std::to_string(number), db = "DB" + std::to_string(number);
    AddSource(source, Chart(number));
    editor = StartEditor(project_, "editor_" + source);
    Child client = StartOvrin({"editor", "make", source, "--options", MessageFile(source)}, "kill_" + source);
    std::this_thread::sleep_for(make * (2 * i + 1) / (2 * kTrials));
    ASSERT_EQ(0, ::kill(editor.pid, SIGKILL));
    Collect(editor);
    const Result killed = Collect(client);

    Blocks blocks = ReadBlocks();
    const bool made = blocks.count(fb) > 0;
    EXPECT_EQ(made, blocks.count(db) > 0) << source << ": the FB and its DB together or neither";
    if (made) {
      EXPECT_TRUE(blocks[fb].whole && blocks[db].whole) << source;
    }
    if (Answer(killed) == 0x1000) {
      EXPECT_TRUE(made) << source << ": answered made";
    }

    // Made again: whole, or refused with a message when the killed make
    // had already finished.
    Result again = Make(source);
    if (made) {
      EXPECT_EQ(1, again.code) << source;
      EXPECT_THAT(ReadFile(MessageFile(source)), HasSubstr(" 447 ")) << source;
    } else {
      EXPECT_EQ(0, again.code) << source << ": " << again.err << ReadFile(MessageFile(source));
      EXPECT_EQ(0x1000, Answer(again)) << source;
    }
    EXPECT_TRUE(Runs(number)) << source;
  }
  for (const auto& [name, state] : ReadBlocks()) {
    if (name != "FB5") {
      EXPECT_TRUE(state.whole) << name;
    }
  }
}

TEST_F(MakeTest, AStoppedEditorIsNamedOnceTheCallRunsOutOfTime) {
  MakeProject();
  Child editor = StartEditor(project_, "editor_stopped");
  ASSERT_EQ(0, ::kill(editor.pid, SIGSTOP));
  ::setenv("TK_COM_CALL_TIMEOUT_MS", "1000", 1);
  Result r = Ovrin({"editor", "--hwnd"});
  EXPECT_EQ(1, r.code);
  EXPECT_THAT(r.err, HasSubstr("the editor did not answer in time"));
  ASSERT_EQ(0, ::kill(editor.pid, SIGCONT));
  EXPECT_EQ(0, Collect(editor).code);
}

}  // namespace make_test
