// The host tools of the block window as the host sees them: the verbs that
// reach the host's verb handlers, their objects, arguments and error
// titles, the object sets they run in, their enabling, and the block's
// alarm message classes at the message server.
#include "app/doc/host_verbs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/doc/tq_doc.h"
#include "host/msgserver/msgserver.h"
#include "model/syntax_string.h"
#include "platform/resources/language_resources.h"
#include "tests/app_doc/app_doc_fixture.h"

namespace host_verbs_test {

using app_doc_fixture::ProjectTest;

// Stubs out the hooks for the CPU link, the compiler, the recompiler and closing with empty
// bodies, so that a block link can be attached and commands sent without any of them at work.
class CToolDoc : public CTqDoc {
 public:
  void CreateCpuLink() override {}
  void CreateCompiler() override {}
  void CreateRecompiler() override {}
  void CloseDocument() override {}
};

// What one verb handler saw, read while the call runs (the handles are
// those of the tool's own object set).
struct SeenVerb {
  std::string verb;
  // Compared by id, not by handle: the tool enters the object into a set of its own, so its handle
  // differs from the test's handle for the same object.
  int objectId = 0;
  std::vector<int> objectIds;  // 0 for a null entry
  std::string parameter;
  int openMode = 0;
  std::string path;
  int flags = 0;
  // Kept as a raw handle just to show later that it has died; once the tool has closed its set,
  // the object type read through it is 0.
  HAUTOBJ object = nullptr;
  HAUTSET objectSet = nullptr;
};

// Runs a tool in three steps: Open attaches a document to a block, Record puts a handler behind a
// verb, and Execute sends the command. The handler fills `seen`, and the error box hook fills
// `boxes` and `titles`. These lists grow until a test clears them.
class HostVerbsTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    // A menu text may hold two lines parted by a line break. The first one serves as the title of
    // error boxes, so "CPU status\nShows the CPU's status" is expected to give "CPU status".
    static const tk::resources::BuiltinString strings[] = {
        {kCmdCpuStatus, "CPU status\nShows the CPU's status"},
        {kCmdModuleState, "Module state"},
        {kCmdCpuMode, "Operating mode"},
        {kCmdCpuReset, "Memory reset"},
        {kCmdCpuTimeDate, "Set time of day"},
        {kCmdCrossReferences, "Cross references\nShows the program's cross references"},
        {kCmdCrossReferenceFilter, "Filter"},
        {kCmdSymbolTable, "Symbol table"},
        {kCmdCompareOnlineOffline, "Compare online/offline"},
    };
    tk::resources::RegisterBuiltinStrings(strings);
    // The hook answers at once in place of a dialog. Text and title of a box are stored at the
    // same index of the two lists.
    tk::objbase::SetErrorBox([this](const tk::objbase::ErrorBox& box) {
      boxes.push_back(box.text);
      titles.push_back(box.title);
      return answer;
    });
    fb = FB(5);
    trace = AUTCreateTraceBuffer(50, 0);
    AUTSetActiveTraceBuffer(trace);
  }
  // The verb handlers capture this fixture, so they are replaced by empty ones before it goes
  // away. The document is released while the project is still there, and the trace buffer is made
  // inactive before it is deleted.
  void TearDown() override {
    for (const std::string& verb : registered) tk::objbase::RegisterVerb(verb, {});
    doc.reset();
    AUTSetActiveTraceBuffer(nullptr);
    AUTDeleteTraceBuffer(trace);
    tk::resources::ClearBuiltinStrings();
    ProjectTest::TearDown();
  }
  // Replaces the document of an earlier call; a null object stands for FB 5. The open mode 42 is
  // an arbitrary mark by which the tests recognise the link's mode in a verb call.
  CToolDoc& Open(HAUTOBJ object = nullptr, int openMode = 42) {
    doc = std::make_unique<CToolDoc>();
    doc->AttachBlockLink(std::make_unique<CBlockLink>(object ? object : fb, openMode, "", FALSE));
    return *doc;
  }
  // Records the calls of the verb; the handler answers `result`.
  void Record(const std::string& verb) {
    // Remembered for TearDown; a verb registered around this helper would keep its handler after
    // the test.
    registered.push_back(verb);
    // `result` is read when the verb runs, not when it is recorded, so a test can change the
    // answer between two calls without recording again.
    tk::objbase::RegisterVerb(verb, [this](const tk::objbase::VerbCall& call) {
      SeenVerb s;
      s.verb = call.verb;
      s.objectId = AUTGetObjectID(call.object);
      // A null entry becomes 0 and keeps its place, so the position of each object in the list can
      // be checked too.
      for (HAUTOBJ o : call.objects) s.objectIds.push_back(o ? AUTGetObjectID(o) : 0);
      s.parameter = call.parameter;
      s.openMode = call.openMode;
      s.path = call.path;
      s.flags = call.flags;
      s.object = call.object;
      s.objectSet = AUTGetObjectsObjectSet(call.object);
      seen.push_back(s);
      return result;
    });
  }
  // Returns whether the document took the command, not whether the tool started: it is true even
  // when the handler answers AUT_E_NOTOOL.
  bool Execute(UINT id) { return doc->OnCmdMsg(id, CCmdTarget::Query::execute, nullptr); }
  // Also expects the document to handle the update query, so a command it does not know fails here
  // and is not mistaken for a disabled one.
  bool Enabled(UINT id) {
    CCmdUI ui;
    ui.m_nID = id;
    EXPECT_TRUE(doc->OnCmdMsg(id, CCmdTarget::Query::update, &ui)) << id;
    return ui.enabled();
  }
  // Turns the slashes of the object's path into backslashes, the form in which the tools hand
  // paths to a verb.
  std::string Path(HAUTOBJ object) {
    std::string path = tk::objbase::Path(object);
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }

  HAUTOBJ fb = nullptr;
  HAUTTRACE trace = nullptr;
  std::unique_ptr<CToolDoc> doc;
  std::vector<std::string> registered;
  std::vector<SeenVerb> seen;
  std::vector<std::string> titles;
  int result = AUT_OK;
};

// Runs each command twice on one open document, first with a tool that starts and then with one
// that does not, and checks the object, the call's arguments, the object set and the error title.
TEST_F(HostVerbsTest, EachToolRunsItsVerbOnItsObjectInAnObjectSetOfItsOwn) {
  struct Case {
    UINT command;
    const char* verb;
    HAUTOBJ object;
    const char* title;  // the first line of the command's menu text
  };
  const Case cases[] = {
      {kCmdCpuStatus, "Z9-Status", module, "CPU status"},
      {kCmdModuleState, "Modulestate", module, "Module state"},
      {kCmdCpuMode, "Z9-Mode", module, "Operating mode"},
      {kCmdCpuReset, "Z9-Reset", module, "Memory reset"},
      {kCmdCpuTimeDate, "Z9-TimeDate", module, "Set time of day"},
      {kCmdCrossReferences, "XREF", blocks, "Cross references"},
      {kCmdCrossReferenceFilter, "FILTER", blocks, "Cross references"},  // titled as the cross references
      {kCmdSymbolTable, "EDIT", symbols, "Symbol table"},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verb);
    Record(c.verb);
    seen.clear();
    result = AUT_OK;
    HAUTSET before = AUTGetCurrentObjectSet();
    // Puts an entry into the trace buffer first; without it, the empty buffer expected after the
    // command would prove nothing.
    AUTLogError1("TKR", 1, 0, 1, "left over from before");
    ASSERT_LT(0, AUTGetNumberOfTraceEntries(trace));
    boxes.clear();
    titles.clear();
    ASSERT_TRUE(Execute(c.command));
    ASSERT_EQ(1u, seen.size());
    const SeenVerb& s = seen[0];
    EXPECT_EQ(c.verb, s.verb);
    EXPECT_EQ(AUTGetObjectID(c.object), s.objectId);
    EXPECT_TRUE(s.objectIds.empty());
    EXPECT_EQ("", s.parameter);
    EXPECT_EQ(42, s.openMode) << "the link's open mode";
    EXPECT_EQ(Path(c.object), s.path);
    EXPECT_EQ(0, s.flags);
    EXPECT_NE(nullptr, s.objectSet);
    EXPECT_NE(before, s.objectSet) << "the object is entered into a set of the tool's own";
    // The handle was valid while the handler ran. Type 0 afterwards shows that the set it belonged
    // to is gone.
    EXPECT_EQ(0, AUTGetObjectType(s.object)) << "that set is closed when the tool has started";
    EXPECT_EQ(before, AUTGetCurrentObjectSet()) << "the link's set is current again";
    EXPECT_EQ(0, AUTGetNumberOfTraceEntries(trace)) << "the command starts with an empty trace buffer";

    // A tool that does not start is reported under the command's title.
    result = AUT_E_NOTOOL;
    // This call appends to `seen` and may move its storage, so the reference `s` must not be used
    // from here on. `boxes` was last cleared before the successful run, so the single box expected
    // next also shows that the first run reported nothing.
    ASSERT_TRUE(Execute(c.command));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("cmnerr 26"));
    EXPECT_EQ(c.title, titles[0]);
  }
}

// The block's object properties are the host's: what its tool reports
// changed marks the block comment changed; a tool that does not start is
// reported and changes nothing.
TEST_F(HostVerbsTest, TheBlocksObjectPropertiesAreTheHostsAndMarkTheCommentChanged) {
  constexpr UINT kCmdObjectProperties = 32774;
  Open();
  Record("EDITATTR");
  const struct {
    int result;
    bool changed;
    std::size_t boxes;
  } cases[] = {{AUT_OK, true, 0}, {AUT_E_NOTOOL, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    seen.clear();
    boxes.clear();
    // Resets the change marks so that the comment flag checked below can stem from this run alone.
    doc->ClearChanges();
    result = c.result;
    EXPECT_TRUE(Enabled(kCmdObjectProperties));
    ASSERT_TRUE(Execute(kCmdObjectProperties));
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(AUTGetObjectID(fb), seen[0].objectId);
    EXPECT_EQ(42, seen[0].openMode) << "the link's open mode";
    EXPECT_EQ(c.changed, doc->HasBlockCommentChanges() != FALSE);
    EXPECT_EQ(c.boxes, boxes.size());
  }

  // Write-protected: the host shows a copy of the object, flagged so; the
  // block counts no change whatever the tool answers.
  DocApp().writeProtected = true;
  seen.clear();
  doc->ClearChanges();
  result = AUT_OK;
  EXPECT_TRUE(Execute(kCmdObjectProperties));
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(AUTGetObjectID(fb), seen[0].objectId) << "a copy of the same object";
  // Tested with a mask, so the call may carry other flags as well.
  EXPECT_NE(0, seen[0].flags & 0x10000);
  EXPECT_FALSE(doc->HasBlockCommentChanges());
  // The flag belongs to the application object, not to the document, and the TearDown of this
  // fixture does not reset it, so each test that sets it puts it back.
  DocApp().writeProtected = false;
}

// Goes through the states that switch the tools off: a write-protected application, a missing
// object and a document without a block. The online/offline comparison is checked apart because it
// stays enabled in the last case.
TEST_F(HostVerbsTest, ToolsAreEnabledWhenTheirObjectExistsAndTheApplicationMayWrite) {
  const UINT all[] = {
      kCmdCpuStatus,       kCmdModuleState,          kCmdCpuMode,    kCmdCpuReset, kCmdCpuTimeDate,
      kCmdCrossReferences, kCmdCrossReferenceFilter, kCmdSymbolTable};
  Open();
  for (UINT id : all) EXPECT_TRUE(Enabled(id)) << id;
  EXPECT_TRUE(Enabled(kCmdCompareOnlineOffline));
  DocApp().writeProtected = true;
  for (UINT id : all) EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_FALSE(Enabled(kCmdCompareOnlineOffline));
  DocApp().writeProtected = false;

  // A program without symbol table: its command is off and does nothing.
  AUTDeleteObject(symbols);
  Open();
  EXPECT_FALSE(Enabled(kCmdSymbolTable));
  EXPECT_TRUE(Enabled(kCmdCrossReferences));
  Record("EDIT");
  // Called directly, past the disabled command. A missing object yields 0, whereas an object set
  // that cannot be opened yields -1.
  EXPECT_EQ(0, doc->HostTools().RunHostTool(kCmdSymbolTable));
  EXPECT_TRUE(seen.empty());

  // A document without a block has no tools; the comparison is enabled as
  // the document's commands are (no source, the application may write).
  doc = std::make_unique<CToolDoc>();
  for (UINT id : all) EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_TRUE(Enabled(kCmdCompareOnlineOffline));
  // False lets the caller offer the command elsewhere, as the document has no handler for this id.
  EXPECT_FALSE(doc->OnCmdMsg(32808, CCmdTarget::Query::execute, nullptr)) << "not one of the document's";
}

TEST_F(HostVerbsTest, AToolWithoutObjectSetReportsIt) {
  Open();
  Record("Z9-Status");
  // Without a project no object set can be opened.
  const char* saved = std::getenv("TK_PROJECT");
  // Copied because the pointer from getenv may become invalid once the environment is changed.
  std::string keep = saved ? saved : "";
  unsetenv("TK_PROJECT");
  ASSERT_EQ(AUT_OK, AUTCloseProject());
  EXPECT_EQ(-1, doc->HostTools().RunHostTool(kCmdCpuStatus));
  EXPECT_EQ(-1, doc->HostTools().CompareOnlineOffline());
  EXPECT_TRUE(seen.empty());
  int reports = 0;
  // Adds 1 for each box that contains the text. One report from RunHostTool and one from
  // CompareOnlineOffline make the 2 expected below.
  for (const std::string& b : boxes) reports += b.find("TKR 1077") != std::string::npos;
  EXPECT_EQ(2, reports);
  if (saved) setenv("TK_PROJECT", keep.c_str(), 1);
  // The document built on the closed project is dropped before the project is opened again for the
  // rest of the teardown.
  doc.reset();
  boxes.clear();
  ASSERT_EQ(AUT_OK, AUTOpenProject((dir_ + "/plant.tkp").c_str(), 0));
}

// The online partner is the block of the same type and number in the online folder, here FB 5. Its
// path follows the open block's path after a semicolon.
TEST_F(HostVerbsTest, CompareHandsTheHostBothBlocksAndTheOnlineFolder) {
  HAUTOBJ onlineFB = Block(AUT_TYPE_FB, online, 5);
  Open();
  Record("COMPARE_EX");
  ASSERT_TRUE(Execute(kCmdCompareOnlineOffline));
  ASSERT_EQ(1u, seen.size());
  const SeenVerb& s = seen[0];
  EXPECT_EQ(AUTGetObjectID(blocks), s.objectId);
  // The order counts: the open block, a null entry, then the online folder. The online block
  // itself appears just in the path.
  EXPECT_EQ((std::vector<int>{AUTGetObjectID(fb), 0, AUTGetObjectID(online)}), s.objectIds);
  EXPECT_EQ(Path(fb) + ";" + Path(onlineFB), s.path);
  EXPECT_EQ("", s.parameter);
  EXPECT_EQ(42, s.openMode);
  EXPECT_EQ(0, s.flags);
  EXPECT_TRUE(boxes.empty());

  result = AUT_E_NOTOOL;
  // Called directly, the comparison hands back the host's error code, which Execute would hide.
  EXPECT_EQ(AUT_E_NOTOOL, doc->HostTools().CompareOnlineOffline());
  ASSERT_EQ(1u, boxes.size());
  EXPECT_TRUE(Shown(7619));
  EXPECT_EQ("Compare online/offline", titles[0]);
}

TEST_F(HostVerbsTest, ARelatedBlockOpensThroughTheHostWithTheFlagsOfTheLink) {
  HAUTOBJ called = FB(7);
  Open();
  Record("EDIT");
  // The block's type, its number and five values for the host. Type 14 finds an FB; type 12, used
  // further down, asks for an FC.
  const CRelatedBlock block{14, 7, {1, 2, 3, 4, 5}};
  struct Case {
    const char* name;
    bool byHost;
    bool writeProtected;
    const char* parameter;
    std::string sent;
    int flags;
  };
  // The flags add up: 2 for a block opened by the host and 1 for write protection, so both give 3.
  // Without a parameter from the caller, the five values are sent after "XREF"; a parameter such
  // as "APPEND_NET" replaces that text entirely.
  const Case cases[] = {
      {"opened by the user", false, false, nullptr, "XREF 1 2 3 4 5", 0},
      {"opened by the host", true, false, nullptr, "XREF 1 2 3 4 5", 2},
      {"write-protected", true, true, nullptr, "XREF 1 2 3 4 5", 3},
      {"a parameter of the caller", false, false, "APPEND_NET", "APPEND_NET", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    doc->GetLink()->SetOpenedByHost(c.byHost ? TRUE : FALSE);
    DocApp().writeProtected = c.writeProtected;
    EXPECT_EQ(AUT_OK, doc->HostTools().OpenRelatedObject(block, c.parameter));
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(AUTGetObjectID(called), seen[0].objectId);
    EXPECT_EQ(c.sent, seen[0].parameter);
    EXPECT_EQ(c.flags, seen[0].flags);
  }
  DocApp().writeProtected = false;
  seen.clear();
  // A wrong number, a wrong type and a type the host does not have all end in -1 before any verb
  // runs.
  EXPECT_EQ(-1, doc->HostTools().OpenRelatedObject(CRelatedBlock{14, 8, {}}, nullptr)) << "no FB 8";
  EXPECT_EQ(-1, doc->HostTools().OpenRelatedObject(CRelatedBlock{12, 7, {}}, nullptr)) << "FB 7 is no FC";
  EXPECT_EQ(-1, doc->HostTools().OpenRelatedObject(CRelatedBlock{9, 7, {}}, nullptr)) << "no host type";
  EXPECT_TRUE(seen.empty());
}

// The dialog needs exactly one cross-reference object in the block folder: with none or with two
// it returns -1 and the host is not called.
TEST_F(HostVerbsTest, TheCrossReferenceDialogRunsOnTheFoldersSingleCrossReferenceObject) {
  Open();
  Record("XREFDIA");
  COperandInfo operand;
  operand.area = 3;
  operand.width = 1;
  operand.byteAddress = 10;
  operand.bit = 4;
  operand.text = "Motor_on";

  EXPECT_EQ(-1, doc->HostTools().OpenHostXrefDialog(operand)) << "no cross-reference object";
  HAUTOBJ xref = AUTCreateWithName(AUT_TYPE_XREF_DATA, blocks, "References", 0);
  ASSERT_EQ(AUT_OK, AUTCreateLink(blocks, xref, 68));
  EXPECT_EQ(AUT_OK, doc->HostTools().OpenHostXrefDialog(operand));
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(AUTGetObjectID(xref), seen[0].objectId);
  EXPECT_EQ(std::vector<int>{AUTGetObjectID(fb)}, seen[0].objectIds);
  // Area 3, width 1, byte address 10 and bit 4 come first, and the symbol text comes last, after a
  // further 0.
  EXPECT_EQ("3 1 10 4 0 Motor_on", seen[0].parameter);
  // Unlike the other tools, the dialog does not get the link's open mode 42.
  EXPECT_EQ(0, seen[0].openMode);
  EXPECT_EQ(doc->GetLink()->GetParentPath(), seen[0].path);

  seen.clear();
  // The cross-reference object still exists here, so the 0 returned comes from the missing area
  // alone.
  operand.area = 0;
  EXPECT_EQ(0, doc->HostTools().OpenHostXrefDialog(operand)) << "an operand without area opens nothing";
  EXPECT_TRUE(seen.empty());

  operand.area = 3;
  HAUTOBJ second = AUTCreateWithName(AUT_TYPE_XREF_DATA, blocks, "More", 0);
  ASSERT_EQ(AUT_OK, AUTCreateLink(blocks, second, 68));
  EXPECT_EQ(-1, doc->HostTools().OpenHostXrefDialog(operand)) << "two cross-reference objects";
  EXPECT_TRUE(seen.empty());
}

// Adds instance DB 9 with two alarm message classes. The tools reach the DB through the number in
// the link, so a test can take it away by changing that number to 10, for which there is no DB.
class AlarmClassesTest : public HostVerbsTest {
 protected:
  void SetUp() override {
    HostVerbsTest::SetUp();
    db = DB(9);
    for (const char* name : {"TAKRO_INTERLOCK_ERROR", "TAKRO_SUPERVISION_FAULT"})
      ASSERT_EQ(AUT_OK, msgserver_CreateMessage(0, db, name, "alarm_s", 0));
    Open();
    doc->GetLink()->SetDBNumber(9);
  }
  // Reads the record of the class, changes it and writes it back. The record is found by the DB
  // and the class name; its kind and size have to be filled in before the read, and the kind is
  // set again before the write.
  void SetAcknowledge(const char* name, int value) {
    MSS_DATA record{};
    record.kind = MSS_DATA_KIND;
    record.size = sizeof record;
    record.object = db;
    record.one = 1;
    std::snprintf(record.class_name, sizeof record.class_name, "%s", name);
    ASSERT_EQ(AUT_OK, MSS_GetData(&record));
    record.kind = MSS_DATA_KIND;
    record.text[0] = 0;
    record.acknowledge = value;
    ASSERT_EQ(AUT_OK, MSS_SetData(&record));
  }
  // A negative return means that the DB has no message of this name; the number itself is not
  // needed.
  bool HasClass(const char* name) {
    int number = 0;
    return msgserver_GetMessageNumber(db, name, &number) >= 0;
  }
  HAUTOBJ db = nullptr;
};

TEST_F(AlarmClassesTest, MessageConfigurationRunsOnTheInstanceDataBlock) {
  Record("MLDSERVER");
  EXPECT_EQ(AUT_OK, doc->HostTools().ConfigureMessages());
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(AUTGetObjectID(db), seen[0].objectId);
  EXPECT_EQ(Path(db), seen[0].path);
  EXPECT_EQ(42, seen[0].openMode);
  EXPECT_EQ("", seen[0].parameter);

  // DB 10 does not exist, so the tool gives up before it calls the verb.
  doc->GetLink()->ChangeDBNumber(10);
  seen.clear();
  EXPECT_EQ(-1, doc->HostTools().ConfigureMessages()) << "no DB 10";
  EXPECT_TRUE(seen.empty());
}

// The two flags are passed in and updated in place. The result is 0 when at least one changed and
// 1 when both already matched: from 0/0, acknowledging the interlock class gives 1/0 and returns
// 0, and a repeated call returns 1.
TEST_F(AlarmClassesTest, AlarmFlagsFollowTheClassesAcknowledgement) {
  BYTE interlock = 0, supervision = 0;
  EXPECT_EQ(1, doc->HostTools().SyncAlarmFlags(interlock, supervision)) << "nothing to change";
  SetAcknowledge("TAKRO_INTERLOCK_ERROR", 1);
  EXPECT_EQ(0, doc->HostTools().SyncAlarmFlags(interlock, supervision));
  EXPECT_EQ(1, interlock);
  EXPECT_EQ(0, supervision);
  EXPECT_EQ(1, doc->HostTools().SyncAlarmFlags(interlock, supervision));
  SetAcknowledge("TAKRO_INTERLOCK_ERROR", 0);
  SetAcknowledge("TAKRO_SUPERVISION_FAULT", 1);
  EXPECT_EQ(0, doc->HostTools().SyncAlarmFlags(interlock, supervision));
  EXPECT_EQ(0, interlock);
  EXPECT_EQ(1, supervision);

  // A missing class keeps its flag; without a DB nothing changes.
  ASSERT_EQ(AUT_OK, msgserver_DeleteMessage(db, "TAKRO_SUPERVISION_FAULT", "alarm_s"));
  EXPECT_EQ(1, doc->HostTools().SyncAlarmFlags(interlock, supervision));
  EXPECT_EQ(1, supervision);
  doc->GetLink()->ChangeDBNumber(10);
  // Set against the class, whose acknowledgement is 0. Had a DB been found, the flag would fall
  // back to 0; that it stays 1 shows that nothing was read.
  interlock = 1;
  EXPECT_EQ(1, doc->HostTools().SyncAlarmFlags(interlock, supervision));
  EXPECT_EQ(1, interlock);
}

// The open block is FB 5, so the message named for FB 3 takes the number 5, while "Pump" does not
// follow the naming pattern and stays. One renamed message is enough for both classes to be
// deleted from the DB.
TEST_F(AlarmClassesTest, RenumberedBlockRenamesItsMessagesAndDropsStaleClasses) {
  const int kMessage = 1458182;
  HAUTOBJ old = AUTCreateWithName(kMessage, fb, "Z9TakroFB3", 0);
  HAUTOBJ other = AUTCreateWithName(kMessage, fb, "Pump", 0);
  EXPECT_EQ(0, doc->HostTools().RenumberAlarmMessages());
  EXPECT_EQ("Z9TakroFB5", tk::objbase::Name(old));
  EXPECT_EQ("Pump", tk::objbase::Name(other));
  EXPECT_FALSE(HasClass("TAKRO_INTERLOCK_ERROR")) << "their texts name the old number";
  EXPECT_FALSE(HasClass("TAKRO_SUPERVISION_FAULT"));
}

TEST_F(AlarmClassesTest, RenumberingKeepsTheClassesWhenNoMessageWasRenamedOrOneHasTheNewName) {
  const int kMessage = 1458182;
  EXPECT_EQ(0, doc->HostTools().RenumberAlarmMessages()) << "no messages";
  EXPECT_TRUE(HasClass("TAKRO_INTERLOCK_ERROR"));
  AUTCreateWithName(kMessage, fb, "Z9TakroFB5", 0);
  // The id is kept instead of the handle because the object is expected to be deleted, and a
  // lookup by id can then show that it is gone.
  const int old = AUTGetObjectID(AUTCreateWithName(kMessage, fb, "Z9TakroFB3", 0));
  // The result is 1 here because "Z9TakroFB5" already exists. The old message is deleted, not
  // renamed, and so the classes stay.
  EXPECT_EQ(1, doc->HostTools().RenumberAlarmMessages());
  EXPECT_EQ(nullptr, tk::objbase::FindById(old)) << "it cannot take the name that is taken";
  EXPECT_TRUE(HasClass("TAKRO_INTERLOCK_ERROR"));
  EXPECT_TRUE(HasClass("TAKRO_SUPERVISION_FAULT"));
}

}  // namespace host_verbs_test
