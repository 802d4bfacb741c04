// The block link on a real project: what opens and as which format version,
// the objects found with the block, write protection, the target FB of a
// source, lookups by number and time stamps, closing and the title texts.
#include "app/doc/block_link.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/msgserver/msgserver.h"
#include "host/objbase/objbase.h"
#include "online/tq_cpu.h"
#include "tests/app_doc/app_doc_fixture.h"

namespace block_link_test {

using app_doc_fixture::ProjectTest;

// Links come as smart pointers, so closing is tied to their lifetime. A link used directly inside
// an EXPECT closes at the end of that statement, a kept one at the end of its scope or at reset().
// Either way it is gone before TearDown, which expects that no handle is left open.
class BlockLinkTest : public ProjectTest {
 protected:
  std::unique_ptr<CBlockLink> Open(HAUTOBJ object, BOOL notForEditing = FALSE) {
    return std::make_unique<CBlockLink>(object, 0, "", notForEditing);
  }
};

// Version 3 needs both low bits of the attribute: 0x0107 & 3 is 3 and gives version 3, while
// 0x0001 and 0x0002 have one bit each and give 2. For the two online unit kinds the attribute does
// not count, so even 0x0000 gives 3.
TEST_F(BlockLinkTest, FormatVersionFromTheProjectAttributeOrTheUnit) {
  struct Case {
    const char* name;
    int unitType;  // folder kind the FB lies in
    int format;    // attribute 4104
    int version;
  };
  const Case cases[] = {
      {"both low bits", AUT_TYPE_OFFLINE_CONTAINER, 0x0003, 3},
      {"higher bits do not matter", AUT_TYPE_OFFLINE_CONTAINER, 0x0107, 3},
      {"only bit 1", AUT_TYPE_OFFLINE_CONTAINER, 0x0002, 2},
      {"only bit 0", AUT_TYPE_OFFLINE_CONTAINER, 0x0001, 2},
      {"online folder reads the attribute", AUT_TYPE_ONLINE_CONTAINER, 0x0002, 2},
      {"online unit 3 is always version 3", AUT_TYPE_ONLINE_UNIT_3, 0x0000, 3},
      {"online unit 4 is always version 3", AUT_TYPE_ONLINE_UNIT_4, 0x0001, 3},
  };
  // Incremented before each block is made, so the cases use FB11 to FB17 and no two blocks in a
  // shared folder get the same name. A unit folder is named before the increment: FB16 lies in
  // "Unit15".
  int number = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HAUTOBJ folder =
        c.unitType == AUT_TYPE_OFFLINE_CONTAINER ? blocks
        : c.unitType == AUT_TYPE_ONLINE_CONTAINER
            ? online
            : AUTCreateWithName(c.unitType, module, ("Unit" + std::to_string(number)).c_str(), 0);
    HAUTOBJ fb = Block(AUT_TYPE_FB, folder, ++number, c.format);
    auto link = Open(fb);
    ASSERT_TRUE(link->IsOpened());
    EXPECT_EQ(c.version, link->GetFormatVersion());
    EXPECT_EQ(number, link->GetNumber());
    // Anything but the offline folder counts as online, including the online folder whose blocks
    // still take their version from the attribute.
    EXPECT_EQ(c.unitType != AUT_TYPE_OFFLINE_CONTAINER, link->IsOnline() != FALSE);
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(BlockLinkTest, OnlyFunctionBlocksAndSourcesInTheirFoldersOpen) {
  HAUTOBJ db = DB(3);
  HAUTOBJ fbInProgram = Block(AUT_TYPE_FB, program, 4);
  HAUTOBJ fc = Block(AUT_TYPE_FC, blocks, 5);
  // Each object breaks one condition: a wrong block type in the right folder (DB, FC), an FB
  // directly under the program instead of in a block folder, and two containers that are not
  // blocks at all.
  for (HAUTOBJ object : {db, fbInProgram, fc, blocks, program}) {
    auto link = Open(object);
    EXPECT_FALSE(link->IsOpened());
  }
  EXPECT_TRUE(boxes.empty()) << "the link reports nothing of its own";
}

TEST_F(BlockLinkTest, RelatedObjectsAndTheirCounts) {
  HAUTOBJ fb = FB(5);
  {
    auto link = Open(fb);
    ASSERT_TRUE(link->IsOpened());
    // Ids are compared instead of handles, so the test does not depend on the link returning the
    // same handle the fixture holds. The expected objects hang together through the references and
    // links that SetUp stores between program, module and folders.
    EXPECT_EQ(AUTGetObjectID(blocks), AUTGetObjectID(link->GetOfflineContainer()));
    EXPECT_EQ(AUTGetObjectID(program), AUTGetObjectID(link->GetProgram()));
    EXPECT_EQ(AUTGetObjectID(sources), AUTGetObjectID(link->GetSourceContainer()));
    EXPECT_EQ(AUTGetObjectID(module), AUTGetObjectID(link->GetCpuModule()));
    EXPECT_EQ(AUTGetObjectID(online), AUTGetObjectID(link->GetOnlineContainerObject()));
    EXPECT_EQ(AUTGetObjectID(symbols), AUTGetObjectID(link->GetSymbolTable()));
    EXPECT_EQ(AUTGetObjectID(fb), AUTGetObjectID(link->GetBlockObject()));
    EXPECT_EQ("Plant\\Program\\Blocks\\FB5", link->GetParentPath());
  }
  // Several source folders stop the chain with a count of 2, which passes.
  HAUTOBJ moreSources = AUTCreateWithName(AUT_TYPE_SOURCE_CONTAINER, program, "More sources", 0);
  // Made while there are still two source folders, so the next open shows that the early stop also
  // hides this ambiguity. It only shows once the extra source folder is deleted.
  HAUTOBJ second = AUTCreateWithName(AUT_TYPE_ONLINE_CONTAINER, module, "More", 0);
  EXPECT_TRUE(Open(fb)->IsOpened()) << "the module is not looked at then";
  EXPECT_TRUE(boxes.empty());
  // With one source folder, a second online folder of the CPU module makes
  // the block ambiguous.
  AUTDeleteObject(moreSources);
  EXPECT_FALSE(Open(fb)->IsOpened());
  EXPECT_TRUE(Shown(1047));
  AUTDeleteObject(second);
}

TEST_F(BlockLinkTest, ProgramWithoutSourceFolderOrModuleStillOpens) {
  HAUTOBJ fb = FB(5);
  AUTDeleteObject(sources);
  EXPECT_TRUE(Open(fb)->IsOpened());
  // Removes only the program's reference; the module still refers back to the program. The link
  // finds the module from the program's side, so GetCpuModule() is null, and the source folder is
  // already gone as well.
  AUTDeleteAttribute(program, AUT_ATTR_PROGRAM_REF);
  auto link = Open(fb);
  EXPECT_TRUE(link->IsOpened());
  EXPECT_EQ(nullptr, link->GetCpuModule());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(BlockLinkTest, SymbolTableMissingOrTwiceIsReportedButTheBlockOpens) {
  HAUTOBJ fb = FB(5);
  AUTDeleteObject(symbols);
  {
    auto link = Open(fb);
    EXPECT_TRUE(link->IsOpened());
    EXPECT_TRUE(Shown(1048));
  }
  boxes.clear();
  AUTCreateWithName(AUT_TYPE_SYMBOL_TABLE, program, "S1", 0);
  AUTCreateWithName(AUT_TYPE_SYMBOL_TABLE, program, "S2", 0);
  // With two tables the link picks neither: GetSymbolTable() is null, just as the error is only
  // reported and the open goes on. Code that uses the table must therefore expect null on an
  // opened link.
  auto link = Open(fb);
  EXPECT_TRUE(link->IsOpened());
  EXPECT_TRUE(Shown(1049));
  EXPECT_EQ(nullptr, link->GetSymbolTable());
}

TEST_F(BlockLinkTest, ProjectCheckOfTheHostDecides) {
  HAUTOBJ fb = FB(5);
  struct Case {
    int answer;
    bool opens;
  };
  // Only the negative answer stops the open; 1 and 2 pass just like 0.
  for (Case c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{-1, false}}) {
    SCOPED_TRACE(c.answer);
    // Start at -1, a value neither expectation accepts, so a verb that was not called at all fails
    // the checks below.
    int seenFlag = -1, seenEnv = -1;
    tk::objbase::RegisterTypeVerb(AUT_TYPE_PROJECT, 8202, [&](const tk::objbase::TypeVerbCall& call) {
      seenFlag = call.flag;
      seenEnv = call.id;
      return c.answer;
    });
    EXPECT_EQ(c.opens, Open(fb)->IsOpened() != FALSE);
    EXPECT_EQ(255, seenFlag) << "outside a make request";
    EXPECT_EQ(AUTGetObjectID(project), seenEnv);
  }
  DocApp().makeRunning = true;
  int seenFlag = -1;
  // Registered anew before the next open, because the handler from the loop captured variables by
  // reference that no longer exist.
  tk::objbase::RegisterTypeVerb(AUT_TYPE_PROJECT, 8202, [&](const tk::objbase::TypeVerbCall& call) {
    seenFlag = call.flag;
    return 0;
  });
  Open(fb);
  EXPECT_EQ(0, seenFlag);
  // The handler refers to a local of this test, so it has to be taken out before the test returns.
  tk::objbase::RegisterTypeVerb(AUT_TYPE_PROJECT, 8202, {});
}

TEST_F(BlockLinkTest, UnreadableBlockNumber) {
  // Made without the FB() helper, which would set the block number and the number text. The name
  // "FB9" alone does not give the link a number.
  HAUTOBJ fb = AUTCreateWithName(AUT_TYPE_FB, blocks, "FB9", 0);
  // Asked; the host's answer 2 stops the open.
  answer = 2;
  // The fixture's error box returns the member `answer`, so setting it beforehand plays the user's
  // reply to the question.
  EXPECT_FALSE(Open(fb)->IsOpened());
  EXPECT_TRUE(Shown(7656));
  // Any other answer opens it write-protected.
  boxes.clear();
  answer = AUT_ANSWER_OK;
  {
    auto link = Open(fb);
    EXPECT_TRUE(Shown(7656));
    EXPECT_TRUE(link->IsOpened());
    EXPECT_TRUE(link->IsReadOnly());
  }
  // Not for editing: no question.
  boxes.clear();
  EXPECT_TRUE(Open(fb, TRUE)->IsReadOnly());
  EXPECT_FALSE(Shown(7656));
  // A block the link created itself: error 1045, not opened.
  boxes.clear();
  // A link constructed with TRUE treats its block as newly created. The handle is entered into the
  // link's own object set before Open. `answer` is still AUT_ANSWER_OK, which let the previous
  // link open, so here the reply does not help.
  CBlockLink created(TRUE);
  EXPECT_FALSE(created.Open(AUTOSEnterObjectSet(created.GetWorkingSet(), fb)));
  EXPECT_TRUE(Shown(1045));
}

TEST_F(BlockLinkTest, WriteProtection) {
  HAUTOBJ fb = FB(5);
  {
    auto link = Open(fb);
    EXPECT_FALSE(link->IsReadOnly());
    EXPECT_EQ("Plant\\Program\\...\\FB5, DB5 - <Offline>", link->GetTitle(0));
  }
  // The protection is set on the folder, not on the block: the link has to look at the container
  // to become read-only.
  AUTSetLongAttribute(blocks, AUT_ATTR_WRITE_PROTECTED, 1);
  {
    auto link = Open(fb);
    EXPECT_TRUE(link->IsReadOnly());
    EXPECT_FALSE(boxes.empty()) << "the host's write-protection error is logged";
    EXPECT_EQ("Plant\\Program\\...\\FB5, DB5 - <Offline>(schreibgeschützt)", link->GetTitle(0));
  }
  AUTSetLongAttribute(blocks, AUT_ATTR_WRITE_PROTECTED, 0);
  // The host's write-protection setting holds for every link made after it.
  {
    auto link = Open(fb);
    link->SetOpenedByHost(TRUE);
    EXPECT_TRUE(link->IsReadOnly());
  }
  EXPECT_TRUE(CBlockLink().IsReadOnly());
  // The setting outlasts the link through which it was made, so a throwaway link takes it back.
  // Without this the next open would still be read-only.
  CBlockLink(FALSE).SetOpenedByHost(FALSE);
  EXPECT_FALSE(Open(fb)->IsReadOnly());
  // A source whose attribute text cannot be read opens write-protected.
  HAUTOBJ source = AUTCreateWithName(AUT_TYPE_SOURCE, sources, "Main", 0);
  auto link = Open(source);
  EXPECT_TRUE(link->IsOpened());
  EXPECT_TRUE(link->IsReadOnly());
  EXPECT_EQ("", link->GetSourceAttribute());
  EXPECT_EQ("Plant\\Program\\Sources\\...(schreibgeschützt)", link->GetShortPath());
}

TEST_F(BlockLinkTest, InstanceDataBlockAtOpenMustMatchTheBlock) {
  struct Case {
    const char* name;
    bool withDB;
    unsigned char dbStamp;  // 0: no stamp
    const char* display;
  };
  // The number gives way to "DB?" only when a DB5 exists and cannot be shown to match: its stamp
  // ends in 8 against the FB's 9, or it has none. With no DB5 there is nothing to contradict the
  // number, so it stays.
  const Case cases[] = {
      {"no instance data block keeps the number", false, 0, "FB5,DB5"},
      {"same interface stamp", true, 9, "FB5,DB5"},
      {"other interface stamp", true, 8, "FB5,DB?"},
      {"unreadable stamp", true, 0, "FB5,DB?"},
  };
  HAUTOBJ fb = FB(5);
  Stamp(fb, AUT_ATTR_IFACE_STAMP, 9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HAUTOBJ db = c.withDB ? DB(5) : nullptr;
    if (db && c.dbStamp) Stamp(db, AUT_ATTR_IFACE_STAMP, c.dbStamp);
    {
      auto link = Open(fb);
      EXPECT_EQ(c.display, link->GetDisplayName());
    }
    // Deleted after the link has closed in the inner block, so the next case does not find a DB5
    // left over from this one.
    if (db) AUTDeleteObject(db);
  }
  EXPECT_TRUE(boxes.empty()) << "the check at open reports nothing";
}

TEST_F(BlockLinkTest, LookupByNumberFiltersOnTheFiveDigitNumberText) {
  HAUTOBJ fb = FB(7);
  HAUTOBJ db7 = DB(7);
  // DB70 and the online DB7 are decoys. The number texts are "00070" and "00007", so a loose match
  // on the digit 7 could pick the first, and a search in the wrong folder the second.
  DB(70);
  Block(AUT_TYPE_DB, online, 7);
  auto link = Open(fb);
  // Neither the FB nor DB7 has an interface stamp, so the open could not confirm the pair and the
  // number is 0. It has to be set by hand before the lookup.
  EXPECT_EQ(0, link->GetDBNumber()) << "found at open without matching stamps";
  link->SetDBNumber(7);
  // Starts at a value the lookup is not expected to return, so the 0 below must have been written
  // by the call.
  int code = -5;
  HAUTOBJ found = link->FindInstanceDB(nullptr, FALSE, FALSE, code);
  EXPECT_EQ(0, code);
  EXPECT_EQ(AUTGetObjectID(db7), AUTGetObjectID(found));
  link->SetDBNumber(8);
  EXPECT_EQ(nullptr, link->FindInstanceDB(nullptr, TRUE, FALSE, code)) << "no front: nothing is generated";
  EXPECT_EQ(nullptr, link->GetOfflineInstanceDB(FALSE)) << "a miss is cached";
  // Finding no DB8 is a valid result and does not count as a failed lookup, although both give a
  // null handle.
  EXPECT_FALSE(link->LastLookupFailed(FALSE));
}

TEST_F(BlockLinkTest, TheInstanceDataBlockNamedByTheUser) {
  HAUTOBJ fb = FB(7);
  HAUTOBJ onlineDb = Block(AUT_TYPE_DB, online, 7);
  auto link = Open(fb);
  struct Case {
    const char* text;
    bool valid;
    WORD number;  // the link's DB number afterwards
  };
  // The order matters, since the cases share one link and a refused text must leave the number
  // alone. After "DB65535" the six refused texts all still expect 65535, and the last "DB7" sets 7
  // again. 65535 is the largest value a WORD holds; 65536 would wrap to 0.
  const Case cases[] = {
      {"db7", true, 7},          {"DB65535", true, 65535}, {"DB0", false, 65535},
      {"DB65536", false, 65535}, {"DB", false, 65535},     {"D7", false, 65535},
      {"DB7a", false, 65535},    {"DBX", false, 65535},    {"DB7", true, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    boxes.clear();
    EXPECT_EQ(c.valid, link->TakeInstanceDBName(c.text));
    // A refused text gives exactly one error box, 1073, and an accepted one gives none.
    EXPECT_EQ(c.valid ? 0u : 1u, boxes.size());
    EXPECT_EQ(c.valid, !Shown(1073));
    EXPECT_EQ(c.number, link->GetDBNumber());
  }
  // The new number looked up the online instance data block; the same
  // number again keeps it.
  HAUTOBJ found = link->GetOnlineInstanceDB(FALSE);
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(AUTGetObjectID(onlineDb), AUTGetObjectID(found));
  EXPECT_TRUE(link->TakeInstanceDBName("DB7"));
  // Compares the handles themselves, not the ids: the object found earlier must be kept, not
  // looked up and opened afresh.
  EXPECT_EQ(found, link->GetOnlineInstanceDB(FALSE));

  // The block's online path: the controller of its project.
  const CBlockLink::COnlinePath* path = link->UpdateOnlinePath();
  ASSERT_NE(nullptr, path);
  EXPECT_EQ(ProjectOnlinePath(tk::objbase::ProjectFile()), path->path);
}

TEST_F(BlockLinkTest, TimeStampChecks) {
  struct Case {
    const char* name;
    unsigned char offline, online;  // 0: no stamp
    bool report, reportMismatch;
    BOOL result;
    int shown;  // error shown, 0 none
  };
  const Case cases[] = {
      {"equal", 4, 4, true, true, TRUE, 0},
      {"differ, reported", 4, 5, true, true, FALSE, 1059},
      {"differ, mismatch reporting off", 4, 5, true, false, FALSE, 0},
      {"differ, not reported", 4, 5, false, true, FALSE, 0},
      {"unreadable", 4, 0, true, true, FALSE, 1071},
  };
  HAUTOBJ offline = FB(5);
  HAUTOBJ onlineFB = Block(AUT_TYPE_FB, online, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    // Both blocks are shared by all cases, so old stamps have to go first. Otherwise the
    // "unreadable" case would still find the online stamp 5 of the case before it.
    AUTDeleteAttribute(offline, AUT_ATTR_CODE_STAMP);
    AUTDeleteAttribute(onlineFB, AUT_ATTR_CODE_STAMP);
    if (c.offline) Stamp(offline, AUT_ATTR_CODE_STAMP, c.offline);
    if (c.online) Stamp(onlineFB, AUT_ATTR_CODE_STAMP, c.online);
    auto link = Open(offline);
    // Cleared again after the open, so only boxes raised by the check itself are counted.
    boxes.clear();
    // Switching mismatch reporting off silences error 1059 but does not change the outcome: stamps
    // 4 and 5 still give FALSE. Callers have to look at the result, not at whether a box appeared.
    link->SetReportMismatch(c.reportMismatch);
    EXPECT_EQ(c.result, link->CheckOnlineMatchesOffline(c.report));
    if (c.shown)
      EXPECT_TRUE(Shown(c.shown));
    else
      EXPECT_TRUE(boxes.empty());
  }
}

TEST_F(BlockLinkTest, OnlineBlockDecidesWhetherItExistsOnlyOnline) {
  HAUTOBJ offline = FB(5);
  HAUTOBJ onlineFB = Block(AUT_TYPE_FB, online, 5);
  Stamp(offline, AUT_ATTR_CODE_STAMP, 1);
  Stamp(onlineFB, AUT_ATTR_CODE_STAMP, 1);
  {
    auto link = Open(onlineFB);
    ASSERT_TRUE(link->IsOpened());
    EXPECT_FALSE(link->IsOnlineOnly());
    // With equal code stamps the link treats the offline FB as its block object although the
    // online one was opened. The title still shows the path through the CPU module and the online
    // state.
    EXPECT_EQ(AUTGetObjectID(offline), AUTGetObjectID(link->GetBlockObject()));
    EXPECT_EQ("Plant\\CPU\\...\\FB5, DB5 - <Online>", link->GetTitle(0));
  }
  // Now the code stamps differ (1 offline, 2 online), so the offline FB no longer stands for the
  // same block and the opened online block is its own block object.
  Stamp(onlineFB, AUT_ATTR_CODE_STAMP, 2);
  auto link = Open(onlineFB);
  ASSERT_TRUE(link->IsOpened());
  EXPECT_TRUE(link->IsOnlineOnly());
  EXPECT_EQ(AUTGetObjectID(onlineFB), AUTGetObjectID(link->GetBlockObject()));
}

TEST_F(BlockLinkTest, ClosingANeverSavedNewBlockDeletesIt) {
  HAUTOBJ kept = FB(6);
  HAUTOBJ fresh = FB(7);
  // Taken while both handles are valid; after a link has deleted its block only the id can still
  // be used to ask whether it exists.
  const int keptId = AUTGetObjectID(kept), freshId = AUTGetObjectID(fresh);
  {
    CBlockLink link(TRUE);
    ASSERT_TRUE(link.Open(AUTOSEnterObjectSet(link.GetWorkingSet(), kept)));
    // Saving ends the link's claim on the block as newly created, and that claim is what makes the
    // destructor delete it. The second link skips this step and its block goes.
    EXPECT_TRUE(link.Save());
    EXPECT_FALSE(link.IsCreatedBlock());
  }
  {
    CBlockLink link(TRUE);
    ASSERT_TRUE(link.Open(AUTOSEnterObjectSet(link.GetWorkingSet(), fresh)));
    EXPECT_TRUE(link.IsCreatedBlock());
  }
  EXPECT_TRUE(Exists(keptId));
  EXPECT_FALSE(Exists(freshId));
  {
    auto link = Open(kept);
    EXPECT_TRUE(link->Close());
  }
  EXPECT_TRUE(Exists(keptId)) << "closing an existing block keeps it";
}

TEST_F(BlockLinkTest, ClosingANeverSavedNewBlockRemovesWhatItsDataBlockGotForIt) {
  const char* classes[] = {"TAKRO_INTERLOCK_ERROR", "TAKRO_SUPERVISION_FAULT"};
  for (bool generated : {false, true}) {
    SCOPED_TRACE(generated ? "generated data block" : "data block of the host");
    // Can be made anew in each round because the link, created with TRUE and not saved, deletes
    // the FB when it closes.
    HAUTOBJ fb = FB(7);
    HAUTOBJ db = DB(7);
    // Equal interface stamps are needed for the link to keep the data block at open. Without them
    // GetOfflineInstanceDB() would have nothing to return and the close nothing to tidy up.
    Stamp(fb, AUT_ATTR_IFACE_STAMP, 3);
    Stamp(db, AUT_ATTR_IFACE_STAMP, 3);
    for (const char* c : classes) ASSERT_EQ(AUT_OK, msgserver_CreateMessage(0, db, c, "alarm_s", 0));
    const int dbId = AUTGetObjectID(db);
    {
      CBlockLink link(TRUE);
      ASSERT_TRUE(link.Open(AUTOSEnterObjectSet(link.GetWorkingSet(), fb)));
      ASSERT_NE(nullptr, link.GetOfflineInstanceDB(FALSE)) << "the matching data block is kept at open";
      link.SetGeneratedDB(generated);
    }
    // A generated data block disappears completely. One from the host survives and loses only the
    // messages of the two classes, so the test has to delete it itself before the next round makes
    // another DB7.
    EXPECT_EQ(!generated, Exists(dbId));
    if (!generated) {
      int number = 0;
      for (const char* c : classes)
        EXPECT_EQ(AUT_E_NOTFOUND, msgserver_GetMessageNumber(db, c, &number)) << c;
      AUTDeleteObject(db);
    }
  }
}

TEST_F(BlockLinkTest, SourceTargetFollowsTheSymbolOfItsBlockName) {
  ASSERT_EQ(AUT_OK, SymtabAdd(symbols, "Conveyor", "FB 12", "FB12", ""));
  ASSERT_EQ(AUT_OK, SymtabAdd(symbols, "Existing", "FB 6", "FB6", ""));
  ASSERT_EQ(AUT_OK, SymtabAdd(symbols, "Huge", "FB 70000", "FB70000", ""));
  HAUTOBJ existing = FB(6);
  HAUTOBJ source = AUTCreateWithName(AUT_TYPE_SOURCE, sources, "Main", 0);
  AUTSetStringAttribute(source, AUT_ATTR_SOURCE_ATTR, "attr");
  auto link = Open(source);
  ASSERT_TRUE(link->IsOpened());
  EXPECT_TRUE(link->IsSource());
  EXPECT_EQ("attr", link->GetSourceAttribute());

  // A symbol of an FB that does not exist yet: the link creates it.
  ASSERT_TRUE(link->SetTargetBlockName("Conveyor"));
  EXPECT_EQ(12, link->GetNumber());
  EXPECT_EQ(12, link->GetDBNumber());
  HAUTOBJ created = link->GetOfflineFB();
  ASSERT_NE(nullptr, created);
  const int createdId = AUTGetObjectID(created);
  EXPECT_EQ("FB12", tk::objbase::Name(created));
  EXPECT_EQ("Plant\\Program\\...\\Main (FB12) - <Quelle>", link->GetTitle(0));
  EXPECT_EQ("Main(FB12)", link->GetDisplayName());

  // The same number again keeps the FB and creates nothing.
  EXPECT_EQ(createdId, AUTGetObjectID(link->SetTargetFBNumber(12)));

  // A number of 65536 and above leaves the target as it was.
  ASSERT_TRUE(link->SetTargetBlockName("Huge"));
  EXPECT_EQ(12, link->GetNumber());
  EXPECT_FALSE(link->SetTargetBlockName("Unknown"));

  // Another existing FB: the created one goes, the existing one is taken.
  ASSERT_TRUE(link->SetTargetBlockName("Existing"));
  EXPECT_EQ(AUTGetObjectID(existing), AUTGetObjectID(link->GetOfflineFB()));
  EXPECT_FALSE(Exists(createdId));

  // A created target that was never saved goes when the link closes.
  ASSERT_TRUE(link->SetTargetBlockName("Conveyor"));
  // The id is read before reset(), since the handle cannot be used once the link has closed.
  const int again = AUTGetObjectID(link->GetOfflineFB());
  link.reset();
  EXPECT_FALSE(Exists(again));
  EXPECT_TRUE(Exists(AUTGetObjectID(existing)));
}

TEST_F(BlockLinkTest, AMakeTakesOverOnlyWhatAnEarlierMakeLeftHalfWay) {
  // An FB with the attributes a make gives it first, one the host made,
  // and objects named as blocks without any attribute.
  HAUTOBJ half = AUTCreateWithName(AUT_TYPE_FB, blocks, "FB7", 0);
  // What tells the two FBs apart: this one has a language but no format attribute, while FB(8)
  // from the fixture has a format but no language. Both have number and number text, so these
  // alone do not mark a half-made block.
  AUTSetShortAttribute(half, AUT_ATTR_BLOCK_NUMBER, 7);
  AUTSetStringAttribute(half, AUT_ATTR_NUMBER_TEXT, "00007");
  AUTSetStringAttribute(half, AUT_ATTR_LANGUAGE, "Takro");
  HAUTOBJ host = FB(8);
  const int emptyFB = AUTGetObjectID(AUTCreateWithName(AUT_TYPE_FB, blocks, "FB9", 0));
  const int emptyDB = AUTGetObjectID(AUTCreateWithName(AUT_TYPE_DB, blocks, "DB9", 0));
  const int hostDB = AUTGetObjectID(DB(10));
  HAUTOBJ source = AUTCreateWithName(AUT_TYPE_SOURCE, sources, "Main", 0);
  AUTSetStringAttribute(source, AUT_ATTR_SOURCE_ATTR, "attr");

  // Outside a make nothing is taken over.
  auto link = Open(source);
  ASSERT_TRUE(link->IsOpened());
  // The link finds the existing FB7 and uses it as an ordinary target, so it does not count as
  // created.
  ASSERT_NE(nullptr, link->SetTargetFBNumber(7));
  EXPECT_FALSE(link->IsCreatedTarget());
  link.reset();

  // The flag is needed only during the open: the link remembers that it belongs to a make, as
  // IsForMake() shows after the flag is cleared again.
  DocApp().makeRunning = true;
  link = Open(source);
  DocApp().makeRunning = false;
  ASSERT_TRUE(link->IsForMake());
  ASSERT_NE(nullptr, link->SetTargetFBNumber(7));
  EXPECT_TRUE(link->IsCreatedTarget()) << "a make overwrites what a make left";
  // Same id as before: the half-made FB is reused in place, not deleted and created again, though
  // it now counts as a created target.
  EXPECT_EQ(AUTGetObjectID(half), AUTGetObjectID(link->GetOfflineFB()));
  ASSERT_NE(nullptr, link->SetTargetFBNumber(8));
  EXPECT_FALSE(link->IsCreatedTarget()) << "the host's FB is not a make's";
  EXPECT_EQ(AUTGetObjectID(host), AUTGetObjectID(link->GetOfflineFB()));
  // An FB9 without anything is in the way of the new one and goes.
  HAUTOBJ made = link->SetTargetFBNumber(9);
  ASSERT_NE(nullptr, made);
  EXPECT_TRUE(link->IsCreatedTarget());
  EXPECT_FALSE(Exists(emptyFB));
  EXPECT_EQ("FB9", tk::objbase::Name(made));
  EXPECT_TRUE(link->RemoveHalfMadeBlock(AUT_TYPE_DB, 9));
  EXPECT_FALSE(Exists(emptyDB));
  // DB10 has its number attributes, so it is not a leftover: the call refuses, returns FALSE and
  // leaves it in the project.
  EXPECT_FALSE(link->RemoveHalfMadeBlock(AUT_TYPE_DB, 10));
  EXPECT_TRUE(Exists(hostDB));
  link.reset();
  // FB7 counted as a created target for a while, yet neither moving on to 8 nor closing the link
  // deleted it. An FB that the link itself put into the project is treated differently and goes in
  // both situations.
  EXPECT_TRUE(Exists(AUTGetObjectID(half)));
  EXPECT_TRUE(Exists(AUTGetObjectID(host)));
}

TEST_F(BlockLinkTest, WhatTheLinkMadeInAChangeThatWasUndoneIsForgotten) {
  HAUTOBJ source = AUTCreateWithName(AUT_TYPE_SOURCE, sources, "Main", 0);
  AUTSetStringAttribute(source, AUT_ATTR_SOURCE_ATTR, "attr");
  auto link = Open(source);
  ASSERT_TRUE(link->IsOpened());
  ASSERT_EQ(AUT_OK, tk::objbase::BeginTransaction());
  HAUTOBJ made = link->SetTargetFBNumber(12);
  ASSERT_NE(nullptr, made);
  const int id = AUTGetObjectID(made);
  ASSERT_EQ(AUT_OK, tk::objbase::RollbackTransaction());
  // Has to come after the rollback and before the link closes. The rollback took the FB out of the
  // project behind the link's back, and the link would otherwise still hold it as an object to
  // delete.
  link->ForgetUnstoredObjects();
  EXPECT_TRUE(link->IsCreatedTarget()) << "a save makes it again";
  // The next object takes the number the undone one had; the link's close
  // must not take it for its own.
  HAUTOBJ other = AUTCreateWithName(AUT_TYPE_FB, blocks, "Other", 0);
  // Checks the premise of the test: only if the id is really reused can a link that remembered it
  // delete the wrong object.
  ASSERT_EQ(id, AUTGetObjectID(other));
  link.reset();
  EXPECT_TRUE(Exists(id));
}

TEST_F(BlockLinkTest, TitleShortenedToALimit) {
  struct Case {
    int limit;
    const char* title;
  };
  // A limit of 0 means the normal title, not an empty one. Otherwise the limit shortens only the
  // folder part: at 24 the 20 characters of "Plant\Program\Blocks" stay whole, at 18 only 11 and
  // the dots remain, at 5 just the dots. Block names and state are kept, so at 18 the title is
  // still 29 characters long.
  const Case cases[] = {
      {0, "Plant\\Program\\...\\FB5, DB5 - <Offline>"},
      {18, "Plant\\Progr...\\FB5, DB5 - Off"},
      {24, "Plant\\Program\\Blocks\\FB5, DB5 - Off"},
      {5, "...\\FB5, DB5 - Off"},
  };
  auto link = Open(FB(5));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(c.title, link->GetTitle(c.limit));
  }
  EXPECT_EQ("Plant\\Program\\Blocks\\...", link->GetShortPath());
  // While its status display runs, a block opened offline shows online.
  EXPECT_EQ("Plant\\Program\\...\\FB5, DB5 - <Online>", link->GetTitle(0, true));
  // Only the state word changes, to the short "On"; the path still runs through the program and is
  // cut at the same place as for the offline title.
  EXPECT_EQ("Plant\\Progr...\\FB5, DB5 - On", link->GetTitle(18, true));
}

}  // namespace block_link_test
