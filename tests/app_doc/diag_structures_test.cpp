// The diagnostic structures a save writes below the instance data block of
// a block that generates alarm messages: the unit, the steps with their
// interlock and supervision criteria and messages, the transitions with
// their conditions; deleted again when the block generates none.
#include "app/doc/diag_structures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/doc/tq_doc.h"
#include "host/msgserver/msgserver.h"
#include "tests/app_doc/xref_fixture.h"

namespace diag_structures_test {

using xref_fixture::XRefTest;

// Step numbers 1, 2 and 5 leave a gap on purpose of the checks below: Drain keeps 5 as its step
// number but gets 3 as its running diagnostic number, so the two can't be mixed up unnoticed. Only
// Fill has a supervision and an interlock condition, and the last transition jumps back to Fill,
// which closes the chain into a ring.
const char* const kThreeSteps =
    "FUNCTION_BLOCK \"Tank\"\n"
    "(*$_COM Three steps*)\n\n"
    "CMPSET\n"
    "         Z9Takro-Version: 3000\n"
    "         WarningLevel: All\n"
    "         FBInterface: Standard\n"
    "         SSBLevel: Array\n"
    "         ASMsgLevel: NoAck\n"
    "         CritAvail: F\n"
    "         SSkipOn: F\n"
    "         AckReq: T\n"
    "END_CMPSET\n\n"
    "(*$_SETTINGS\n"
    "         ProgLang: LAD\n"
    "*)\n\n"
    "INITIAL_STEP Fill (*$_NUM 1*):\n"
    "(*$_COM Filling@The tank fills*)\n\n"
    "SUPERVISION\n"
    " CONDITION :=  E1.0\n"
    "END_SUPERVISION\n"
    "INTERLOCK\n"
    " CONDITION :=  E1.1 AND E1.2\n"
    "END_INTERLOCK\n"
    "A2.0   (N)\n"
    "END_STEP\n\n"
    "STEP Heat (*$_NUM 2*):\n"
    "A2.1   (N)\n"
    "END_STEP\n\n"
    "STEP Drain (*$_NUM 5*):\n"
    "A2.2   (N)\n"
    "END_STEP\n\n"
    "TRANSITION Full (*$_NUM 1*)\n"
    "  FROM Fill\n"
    "  TO Heat\n"
    "CONDITION :=  E3.0\n"
    "END_TRANSITION\n\n"
    "TRANSITION Hot (*$_NUM 2*)\n"
    "  FROM Heat\n"
    "  TO Drain\n"
    "CONDITION :=  E3.1\n"
    "END_TRANSITION\n\n"
    "TRANSITION Empty (*$_NUM 3*)\n"
    "  FROM Drain\n"
    "  TO Fill (*$_JUMP*)\n"
    "CONDITION :=  E3.2\n"
    "END_TRANSITION\n\n"
    "END_FUNCTION_BLOCK\n";

// Two different numbers, so that a block number written where the data block number belongs shows
// up in the checks.
constexpr int kFB = 40, kDB = 41;

// A failed read gives -9999, which none of the expected values equals, so a missing attribute
// fails its check instead of passing as a plausible number.
int Short(HAUTOBJ object, int id) {
  short value = -1;
  return AUTGetShortAttribute(object, id, &value) == AUT_OK ? value : -9999;
}
// Fails like Short with -9999. The result is signed, so callers that compare values with high bits
// set cast it to uint32_t first.
int Long(HAUTOBJ object, int id) {
  int value = -1;
  return AUTGetLongAttribute(object, id, &value) == AUT_OK ? value : -9999;
}
std::string Text(HAUTOBJ object, int id) {
  char buffer[512] = {};
  return AUTGetStringAttribute(object, id, buffer, sizeof buffer) == AUT_OK ? buffer : "<none>";
}
std::string Name(HAUTOBJ object) {
  char buffer[256] = {};
  AUTGetName(object, buffer, sizeof buffer);
  return buffer;
}
// The size comes in bytes, so 6 bytes make three values. A size of zero or below, as for a missing
// attribute, gives an empty vector and no read.
std::vector<uint16_t> Shorts(HAUTOBJ object, int id) {
  const int size = AUTGetLongBinaryAttributeSize(object, id);
  std::vector<uint16_t> values(size > 0 ? static_cast<size_t>(size) / 2 : 0);
  if (size > 0) AUTGetLongBinaryAttribute(object, id, values.data(), size);
  return values;
}
// The objects of a type directly below an object, by name.
std::map<std::string, HAUTOBJ> Below(HAUTOBJ parent, int type) {
  // The map is keyed by name, so of two objects with one name only the last is kept, and its size
  // counts distinct names.
  std::map<std::string, HAUTOBJ> out;
  HAUTARRAY array = AUTObjectArrayCreate();
  AUTGetLinkedObjects(parent, AUT_LINK_ANY, type, array);
  for (int i = 0; i < AUTObjectArraySize(array); ++i) {
    HAUTOBJ o = AUTObjectArrayGetAt(array, i);
    // The link query takes any kind of link, so it can also return objects that are linked to the
    // parent but lie elsewhere. Comparing the unit ID keeps just those directly below it.
    if (AUTGetUnitID(o) == AUTGetObjectID(parent)) out[Name(o)] = o;
  }
  AUTObjectArrayDelete(array);
  return out;
}

class DiagStructuresTest : public XRefTest {
 protected:
  // The flag belongs to the application object that other tests share, so TearDown has to switch
  // it off again.
  void SetUp() override {
    XRefTest::SetUp();
    DocApp().diagnosticInfo = true;
  }
  void TearDown() override {
    DocApp().diagnosticInfo = false;
    XRefTest::TearDown();
  }
  // The units linked below the instance data block.
  std::vector<HAUTOBJ> Units(HAUTOBJ db) {
    // A plain list keeps units of the same name apart, unlike Below, so a size of 1 really rules
    // out a leftover second unit.
    std::vector<HAUTOBJ> units;
    HAUTARRAY array = AUTObjectArrayCreate();
    AUTGetLinkedObjects(db, kDiagLink, kDiagUnit, array);
    for (int i = 0; i < AUTObjectArraySize(array); ++i) units.push_back(AUTObjectArrayGetAt(array, i));
    AUTObjectArrayDelete(array);
    return units;
  }
};

// Walks from the instance data block down to the unit, its steps and transitions and their
// criteria and messages, then switches the messages off and expects the whole tree to be gone.
TEST_F(DiagStructuresTest, AThreeStepBlocksStructuresCarryTheirAttributeValues) {
  auto doc = Saved("Tank", kFB, kThreeSteps, kDB);
  ASSERT_TRUE(doc);
  CBlockLink& link = *doc->GetLink();
  HAUTOBJ db = link.GetOfflineInstanceDB(FALSE);
  ASSERT_NE(db, nullptr);
  // The expected addresses below are built from the offsets read here, so they follow the data
  // block's actual layout instead of fixed numbers.
  CDiagLayout layout;
  ASSERT_TRUE(ReadDiagLayout(db, layout));
  int interlockNumber = 0, supervisionNumber = 0;
  ASSERT_GE(msgserver_GetMessageNumber(db, "TAKRO_INTERLOCK_ERROR", &interlockNumber), 0);
  ASSERT_GE(msgserver_GetMessageNumber(db, "TAKRO_SUPERVISION_FAULT", &supervisionNumber), 0);

  // Saved twice: the first structures were replaced, not added to.
  const std::vector<HAUTOBJ> units = Units(db);
  ASSERT_EQ(units.size(), 1u);
  HAUTOBJ unit = units[0];
  EXPECT_EQ(Name(unit), Name(db));
  EXPECT_EQ(Long(unit, 397321), 4096);
  EXPECT_EQ(Text(unit, 4102), "Three steps");
  const std::string dbText = "DB" + std::to_string(kDB);
  struct {
    int id, value;
  } shorts[] = {{397414, 14}, {397415, kFB}, {397416, 10}, {397417, kDB}, {397326, 1}, {397470, layout.u}};
  for (const auto& s : shorts) EXPECT_EQ(Short(unit, s.id), s.value) << s.id;
  EXPECT_EQ(Text(unit, 397479), "");
  EXPECT_EQ(Text(unit, 397420), dbText + ".DBX" + std::to_string(layout.a) + ".0") << "ERR_FLT";
  // The acknowledge bit is bit 3 of the third byte after layout.b: with b at 10 the address would
  // end in DBX13.3.
  EXPECT_EQ(Text(unit, 397421), dbText + ".DBX" + std::to_string(layout.b + 3) + ".3") << "ACK";
  EXPECT_EQ(Text(unit, 397422), dbText + ".DBB" + std::to_string(layout.b));
  EXPECT_EQ(Text(unit, 397423), Text(unit, 397422));
  EXPECT_EQ(Text(unit, 397424), dbText + ".DBB" + std::to_string(layout.c));
  EXPECT_EQ(Text(unit, 397425), dbText + ".DBB" + std::to_string(layout.d));

  // Steps in number order, numbered 1, 2, 3 for the diagnostics.
  const std::map<std::string, HAUTOBJ> steps = Below(unit, kDiagStep);
  ASSERT_EQ(steps.size(), 3u);
  // The first entry of next is the diagnostic number of the transition that leaves the step, and
  // the other two stay 0. Drain is left by Empty, the third transition, hence 3.
  struct StepCase {
    const char* name;
    int number, diag;
    std::vector<uint16_t> next;
  } stepCases[] = {{"Fill", 1, 1, {1, 0, 0}}, {"Heat", 2, 2, {2, 0, 0}}, {"Drain", 5, 3, {3, 0, 0}}};
  for (const StepCase& c : stepCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(steps.count(c.name), 1u);
    HAUTOBJ step = steps.at(c.name);
    EXPECT_EQ(Short(step, 397409), c.number);
    EXPECT_EQ(Short(step, 397408), c.diag);
    EXPECT_EQ(Shorts(step, 397419), c.next);
    // Records are 32 bytes long and counted from 1, so Fill's begins 32 bytes after stepBase and
    // Drain's, with diagnostic number 3, 96 bytes after it.
    const int record = layout.stepBase + 32 * c.diag;
    EXPECT_EQ(Text(step, 397325), dbText + ".DBD" + std::to_string(record + layout.s));
    EXPECT_EQ(Text(step, 397469), "<none>") << "only with the name extension";

    const std::map<std::string, HAUTOBJ> criteria = Below(step, kDiagCriterion);
    const std::map<std::string, HAUTOBJ> messages = Below(step, kDiagMessage);
    // Heat and Drain have no conditions in the source, yet they get both criteria and both
    // messages like Fill.
    ASSERT_EQ(criteria.size(), 2u);
    ASSERT_EQ(messages.size(), 2u);
    HAUTOBJ interlock = criteria.at("Interlock"), supervision = criteria.at("Supervision");
    for (HAUTOBJ criterion : {interlock, supervision}) {
      EXPECT_EQ(Short(criterion, 397414), 10);
      EXPECT_EQ(Short(criterion, 397415), kDB);
      EXPECT_EQ(Short(criterion, 397329), 2);
    }
    EXPECT_EQ(Short(interlock, 397381), 4098);
    EXPECT_EQ(Short(supervision, 397381), 4099);
    const std::string interlockAddress = dbText + ".DBD" + std::to_string(record + layout.i);
    EXPECT_EQ(Text(interlock, 397383), interlockAddress);
    EXPECT_EQ(Text(supervision, 397383), "<none>");
    EXPECT_EQ(AUTGetLongBinaryAttributeSize(supervision, 397387), -1) << "no description";

    HAUTOBJ il = messages.at("Interlock"), sv = messages.at("Supervision");
    EXPECT_EQ(Short(il, 397328), 4103);
    EXPECT_EQ(Short(sv, 397328), 4104);
    // The message number is joined with the bits 0x60000000, so number 5 would be stored as
    // 0x60000005. Every step carries the same number, since it is asked for once per data block.
    EXPECT_EQ(static_cast<uint32_t>(Long(il, 397352)), static_cast<uint32_t>(interlockNumber) | 0x60000000u);
    EXPECT_EQ(static_cast<uint32_t>(Long(sv, 397352)),
              static_cast<uint32_t>(supervisionNumber) | 0x60000000u);
    EXPECT_EQ(Text(il, 397367), interlockAddress);
    EXPECT_EQ(Text(sv, 397367), "<none>");
  }
  HAUTOBJ fill = steps.at("Fill");
  // Fill's comment is "Filling@The tank fills"; the part after the "@" is what arrives here.
  EXPECT_EQ(Text(fill, 4102), "The tank fills");
  EXPECT_NE(Text(Below(fill, kDiagMessage).at("Interlock"), 397368).find("E1.1"), std::string::npos);
  EXPECT_NE(Text(Below(fill, kDiagMessage).at("Supervision"), 397368).find("E1.0"), std::string::npos);

  const std::map<std::string, HAUTOBJ> transitions = Below(unit, kDiagTransition);
  ASSERT_EQ(transitions.size(), 3u);
  int diag = 0;
  for (const char* name : {"Full", "Hot", "Empty"}) {
    SCOPED_TRACE(name);
    ++diag;
    HAUTOBJ transition = transitions.at(name);
    EXPECT_EQ(Short(transition, 397409), diag);
    EXPECT_EQ(Short(transition, 397408), diag);
    // The successor of a transition is a step's diagnostic number: Full gives 2, Hot gives 3, and
    // Empty wraps round to 1 because it jumps to Fill.
    const std::vector<uint16_t> next = {static_cast<uint16_t>(diag % 3 + 1), 0, 0};
    EXPECT_EQ(Shorts(transition, 397419), next);
    // Transition records are 16 bytes long and also counted from 1, so the third begins 48 bytes
    // after transitionBase.
    const int record = layout.transitionBase + 16 * diag;
    EXPECT_EQ(Text(transition, 397325), dbText + ".DBD" + std::to_string(record + layout.t));
    const std::map<std::string, HAUTOBJ> condition = Below(transition, kDiagCriterion);
    // A transition's criterion bears the transition's own name, not a fixed one as in the steps.
    ASSERT_EQ(condition.count(name), 1u);
    EXPECT_EQ(Short(condition.at(name), 397381), 4100);
    EXPECT_EQ(Text(condition.at(name), 397383), dbText + ".DBD" + std::to_string(record + layout.c2));
  }

  char mark[16] = {};
  EXPECT_EQ(AUTGetUserAttribute(link.GetBlockObject(), "Z9_merok", mark, sizeof mark), AUT_OK);
  EXPECT_STREQ(mark, "true");
  EXPECT_EQ(AUTGetUserAttribute(db, "Z9_merok", mark, sizeof mark), AUT_OK);

  // Without alarm messages the structures and their marks go.
  doc->GetBlock()->GetSettings().messageUse = 240;
  // Called directly, without another save, so the removal is seen to work on the structures
  // already stored.
  EXPECT_EQ(doc->WriteDiagnosticStructures(false), 1);
  EXPECT_TRUE(Units(db).empty());
  EXPECT_TRUE(Below(fill, kDiagStep).empty());
  // The buffer still holds the earlier text, so only the return code can tell that the mark is
  // gone.
  EXPECT_NE(AUTGetUserAttribute(link.GetBlockObject(), "Z9_merok", mark, sizeof mark), AUT_OK);
  EXPECT_NE(AUTGetUserAttribute(db, "Z9_merok", mark, sizeof mark), AUT_OK);
}

TEST_F(DiagStructuresTest, StepsNamedByTheirCommentsFirstLineMayShareANameAndAreNoted) {
  DocApp().nameExtension = true;
  std::string text = kThreeSteps;
  // The 23 characters replaced are the whole header line of Heat with its line break. The new text
  // repeats it and adds a comment whose first part, "Filling", is the same as Fill's.
  text.replace(text.find("STEP Heat (*$_NUM 2*):\n"), 23,
               "STEP Heat (*$_NUM 2*):\n(*$_COM Filling@Heating*)\n\n");
  auto doc = Saved("Tank", kFB, text, kDB);
  // Reset before the first assertion, so that a failed save can't leave the extension on for later
  // tests.
  DocApp().nameExtension = false;
  ASSERT_TRUE(doc);
  HAUTOBJ db = doc->GetLink()->GetOfflineInstanceDB(FALSE);
  const std::vector<HAUTOBJ> units = Units(db);
  ASSERT_EQ(units.size(), 1u);
  HAUTARRAY array = AUTObjectArrayCreate();
  AUTGetLinkedObjects(units[0], AUT_LINK_ANY, kDiagStep, array);
  std::map<std::string, std::string> markers;
  for (int i = 0; i < AUTObjectArraySize(array); ++i) {
    HAUTOBJ step = AUTObjectArrayGetAt(array, i);
    // The marker lists step numbers, not diagnostic ones: Drain ends in 5 although it is the third
    // step, and the shared object ends in 1@2 for Fill and Heat.
    markers[Name(step)] = Text(step, 397469);
  }
  AUTObjectArrayDelete(array);
  // The two steps of one name write one object, which names both; a step
  // without a title keeps its name. The marker begins with "@": cutting it
  // before its first "@" leaves it as it is.
  EXPECT_EQ(markers, (std::map<std::string, std::string>{{"Drain", "@:-(@@5"}, {"Filling", "@:-(@@1@2"}}));
  // The second step of the name is noted in the message list.
  bool noted = false;
  // Errors and warnings share one list, so the loop runs to the sum of both counts. Element 2 is
  // Heat's step number: the note goes to the later step, not to Fill.
  for (int i = 0; i < doc->GetMessageList().GetErrorCount() + doc->GetMessageList().GetWarningCount(); ++i)
    if (const CCompileMessage* m = doc->GetMessageList().GetMessage(i))
      noted = noted || (m->number == 7640 && m->element == 2);
  EXPECT_TRUE(noted);
}

}  // namespace diag_structures_test
