// The interface text of a rebuilt block: the generated statics replaced by
// the marker item, the serialisation with its growing buffer, and the
// unresolved user-defined types with the components of their structures.
#include "online/recompile_interface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front/compiler_settings.h"
#include "online/recompile_phases.h"
#include "tests/online/recompile_code_support.h"

namespace recompile_interface_test {

using recompile_code_support::RecoCodeTest;
using Lines = std::vector<std::string>;

// The declarations that the marker has to replace, in the order in which the tests put them behind
// the user's statics. The first of them, TqT, is the item by which the symbolic cases find the
// place.
const char* const kGenerated =
    "  TqT : ARRAY [0 .. 3] OF STRUCT TV : BOOL; TT : BOOL; END_STRUCT ;\n"
    "  TqS : ARRAY [0 .. 3] OF STRUCT S1 : BOOL; X : BOOL; END_STRUCT ;\n"
    "  T_CNT : BYTE := 3;\n";

// Wraps the statics between one input and one temporary item. START and SCRATCH must survive every
// replacement, which shows that nothing outside the statics is touched.
std::string Interface(const std::string& statics) {
  return "VAR_INPUT\n  START : BOOL;\nEND_VAR\nVAR\n" + statics + "END_VAR\nVAR_TEMP\n  SCRATCH : INT;\nEND_VAR\n";
}

// The names of the declaration text, in order.
Lines Names(const std::string& text) {
  Lines names;
  size_t at = 0;
  // Looks for the next colon with blanks on both sides and takes the text from the start of that
  // line up to it: "  START : BOOL;" gives START. An initial value written as := does not match.
  // The text must have one item per line; a structure written on a single line would give further
  // entries that begin with the whole front part of the line.
  for (;;) {
    const size_t colon = text.find(" : ", at);
    if (colon == std::string::npos) return names;
    size_t begin = text.rfind('\n', colon);
    begin = begin == std::string::npos ? 0 : begin + 1;
    std::string name = text.substr(begin, colon - begin);
    name.erase(0, name.find_first_not_of(" \t"));
    names.push_back(name);
    at = colon + 3;
  }
}

class RecompileInterfaceTest : public RecoCodeTest {
 protected:
  const RecoInterfaceResult& Build(const std::string& text) {
    // Messages and result are cleared first, so the checks after a call see this build alone. The
    // returned reference is to the result inside Run() and not to a copy: the next Build
    // overwrites it, so a test has to finish with one result before it builds another.
    FreeRecompileMessages();
    SetInterface(text);
    Run().interfaceResult = RecoInterfaceResult{};
    BuildInterfaceText(Run());
    return Run().interfaceResult;
  }
};

TEST_F(RecompileInterfaceTest, TheMarkerReplacesTheGeneratedStatics) {
  struct Case {
    const char* what;
    std::string statics;
    bool symbolic;
    DWORD userStatics;
    int saveSwitching;
    Lines names;
  };
  // With symbolic records the place is found by the name TqT, and USER1 stays although the count
  // of user statics is 0. With binary records the count decides: 2 keeps USER1 and USER2, while 0
  // puts the marker at the first static and so removes USER1 too. With the switch memory on, SW1
  // to SW5 before TqT go as well.
  const std::vector<Case> cases = {
      {"symbolic: the marker at TqT", "  USER1 : INT;\n" + std::string(kGenerated), true, 0, 0,
       {"START", "USER1", "PERM_CONDITION_AT_BEGIN", "SCRATCH"}},
      {"symbolic with the switch memory: five items before TqT",
       "  USER1 : INT;\n  SW1 : BOOL;\n  SW2 : BOOL;\n  SW3 : BOOL;\n  SW4 : BOOL;\n  SW5 : BOOL;\n" +
           std::string(kGenerated),
       true, 0, 1, {"START", "USER1", "PERM_CONDITION_AT_BEGIN", "SCRATCH"}},
      {"binary: behind the user's statics", "  USER1 : INT;\n  USER2 : INT;\n" + std::string(kGenerated), false, 2,
       0, {"START", "USER1", "USER2", "PERM_CONDITION_AT_BEGIN", "SCRATCH"}},
      {"binary without user statics: at the first static", "  USER1 : INT;\n" + std::string(kGenerated), false, 0,
       0, {"START", "PERM_CONDITION_AT_BEGIN", "SCRATCH"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Word 6 of the context selects between the two ways of finding the place: 1 for symbolic, 0
    // for binary.
    Run().ctx.SetWord(6, c.symbolic ? 1 : 0);
    Reco().m_userStaticCount = c.userStatics;
    // Values that are easy to recognise in the result. The two presence masks are handed on for a
    // binary block and stay 0 for a symbolic one; the switch defaults come through in both.
    Reco().m_inputSet = 0xE000F6C8;
    Reco().m_outputSet = 0xE000800D;
    Reco().m_switchDefaults = 0x41;
    Run().settings.saveSwitching = c.saveSwitching;
    const RecoInterfaceResult& r = Build(Interface(c.statics));
    EXPECT_TRUE(r.built);
    EXPECT_EQ(c.names, Names(r.linkList)) << r.linkList;
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(!c.symbolic, r.presenceMasksSet);
    EXPECT_EQ(c.symbolic ? 0u : 0xE000F6C8u, r.inputPresence);
    EXPECT_EQ(c.symbolic ? 0u : 0xE000800Du, r.outputPresence);
    EXPECT_EQ(0x41u, r.switchDefaults);
  }
}

TEST_F(RecompileInterfaceTest, WithoutAPlaceForTheMarkerTheTextStaysWhole) {
  struct Case {
    const char* what;
    bool symbolic;
    DWORD userStatics;
  };
  // One failure for each way of finding the place: no TqT among the items, and a count of 5 where
  // there are two statics. In both the generated T_CNT stays in the text and message 1034 is given
  // once.
  for (const Case& c : {Case{"no transition records", true, 0}, Case{"more user statics than statics", false, 5}}) {
    SCOPED_TRACE(c.what);
    Run().ctx.SetWord(6, c.symbolic ? 1 : 0);
    Reco().m_userStaticCount = c.userStatics;
    const RecoInterfaceResult& r = Build(Interface("  USER1 : INT;\n  T_CNT : BYTE := 3;\n"));
    EXPECT_EQ((Lines{"START", "USER1", "T_CNT", "SCRATCH"}), Names(r.linkList));
    EXPECT_EQ((Lines{"1034/0/0/0"}), Messages());
  }
}

TEST_F(RecompileInterfaceTest, TheBufferGrowsUpToItsLimit) {
  // About 90000 bytes of text: made on the second try.
  std::string temps;
  // A line has 42 characters besides the digits of its index, so 2000 lines make 90890 bytes, more
  // than the 65535 checked below.
  for (int i = 0; i < 2000; ++i) temps += "  TEMPORARY_ITEM_WITH_A_LONG_NAME_" + std::to_string(i) + " : INT;\n";
  std::string text = Interface("  USER1 : INT;\n" + std::string(kGenerated)) + "VAR_TEMP\n" + temps + "END_VAR\n";
  const RecoInterfaceResult& large = Build(text);
  EXPECT_GT(large.linkList.size(), 65535u);
  // The last item is looked for because a text cut off at the buffer's end could still pass the
  // size check.
  EXPECT_NE(std::string::npos, large.linkList.find("TEMPORARY_ITEM_WITH_A_LONG_NAME_1999 : INT;"));
  EXPECT_TRUE(Messages().empty());
  // More than 655350 bytes: the empty text and message 1034.
  std::string huge;
  // Here a line has 47 characters besides the digits, which makes 768890 bytes for 15000 lines and
  // passes the limit of 655350.
  for (int i = 0; i < 15000; ++i) huge += "  TEMPORARY_ITEM_WITH_A_VERY_LONG_NAME_" + std::to_string(i) + " : INT;\n";
  const RecoInterfaceResult& tooLarge =
      Build(Interface("  USER1 : INT;\n" + std::string(kGenerated)) + "VAR_TEMP\n" + huge + "END_VAR\n");
  EXPECT_EQ("", tooLarge.linkList);
  EXPECT_EQ((Lines{"1034/0/0/0"}), Messages());
}

TEST_F(RecompileInterfaceTest, StructureComponentsOfANamedItem) {
  struct Case {
    const char* text;
    const char* name;
    Lines components;
  };
  // A component that is itself a structure gives its own name and none of its members, at whatever
  // depth they lie. The last three rows give nothing: M is no structure, the semicolon after a
  // component is absent, or END_STRUCT is absent. In the last row A is complete, yet it is not
  // reported either.
  const std::vector<Case> cases = {
      {"M : STRUCT A : BOOL ; B : INT ; END_STRUCT ;", "M", {"#M.A", "#M.B"}},
      {"VAR\r\n  M : STRUCT\r\n    A : BOOL;\r\n    B : INT;\r\n  END_STRUCT ;\r\nEND_VAR", "M", {"#M.A", "#M.B"}},
      {"M : STRUCT A : STRUCT P : INT ; Q : INT ; END_STRUCT ; B : BOOL ; END_STRUCT ;", "M", {"#M.A", "#M.B"}},
      {"M : STRUCT A : STRUCT P : STRUCT Z : INT ; END_STRUCT ; END_STRUCT ; B : BOOL ; END_STRUCT ;", "M",
       {"#M.A", "#M.B"}},
      {"N : INT ; M : INT ;", "M", {}},
      {"M : STRUCT A : BOOL END_STRUCT ;", "M", {}},
      {"M : STRUCT A : BOOL ;", "M", {}},
  };
  for (const Case& c : cases) {
    Lines out;
    CollectStructComponents(c.text, out, c.name);
    EXPECT_EQ(c.components, out) << c.text;
  }
  // The list is not empty at the start: the entry already there is kept, and the components of
  // both named items stand before it.
  Lines components = {"#X.Y"};
  CollectUdtComponents(components, "M : STRUCT A : BOOL ; END_STRUCT ; N : STRUCT C : INT ; END_STRUCT ;", {"M", "N"});
  EXPECT_EQ((Lines{"#M.A", "#N.C", "#X.Y"}), components);
}

// Each unresolved user-defined type counts as an interface change and
// gives the components of its structure; a read-only block is left alone.
TEST_F(RecompileInterfaceTest, UnresolvedTypesAreReportedUnlessTheBlockIsReadOnly) {
  HBCDECL list = nullptr;
  uint32_t at = 0;
  // The call reports the unresolved types but still delivers the list, with M and N marked as
  // unresolved and K as an ordinary item. That list is what the check works on.
  ASSERT_EQ(BC_E_TYPE_UNRESOLVED,
            blkcomp_DeclFromSource(nullptr, "VAR\n  M : UDT 99;\n  K : INT;\n  N : UDT 98;\nEND_VAR\n", &list, &at,
                                   nullptr));
  ASSERT_NE(nullptr, list);
  Run().ctx.declarations = list;
  const std::string text = "M : STRUCT A : BOOL ; END_STRUCT ; N : STRUCT C : INT ; D : INT ; END_STRUCT ;";
  // Both passes use the same list, so the counter and the component names are set back in each
  // one. The read-only pass must leave the counter at 0 and the name #X.Y alone; the other counts
  // M and N, which makes 2, and adds their three components.
  for (bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly);
    env.readOnly = readOnly;
    env.interfaceChanges = 0;
    Run().interfaceResult = RecoInterfaceResult{};
    Run().interfaceResult.componentNames = {"#X.Y"};
    CheckInterfaceUdts(Run(), text);
    EXPECT_EQ(readOnly ? 0 : 2, env.interfaceChanges);
    const Lines expected = readOnly ? Lines{"#X.Y"} : Lines{"#M.A", "#N.C", "#N.D", "#X.Y"};
    EXPECT_EQ(expected, Run().interfaceResult.componentNames);
  }
  while (blkcomp_DeclFreeNext(list) == BC_OK) {
  }
}

// The result of the marker insertion is looked at: a refused marker
// removes nothing.
TEST_F(RecompileInterfaceTest, ARefusedMarkerRemovesNothing) {
  SetInterface(Interface("  USER1 : INT;\n" + std::string(kGenerated)));
  BCDECLINFO before{};
  ASSERT_EQ(BC_OK, blkcomp_DeclGetInfo(Run().ctx.declarations, &before));
  // A position two past the number of items lies outside the list, so the insertion is refused.
  // The generated items must then still be there; removing them without a marker would lose the
  // place for good.
  EXPECT_FALSE(RecoReplaceGeneratedStatics(Run().ctx.declarations, before.itemCount + 2u));
  BCDECLINFO after{};
  ASSERT_EQ(BC_OK, blkcomp_DeclGetInfo(Run().ctx.declarations, &after));
  EXPECT_EQ(before.itemCount, after.itemCount);
  // Positions count from 1: START is 1, USER1 is 2, and TqT at 3 is where the marker goes.
  EXPECT_TRUE(RecoReplaceGeneratedStatics(Run().ctx.declarations, 3));
  ASSERT_EQ(BC_OK, blkcomp_DeclGetInfo(Run().ctx.declarations, &after));
  EXPECT_EQ(2u, after.statCount);  // USER1 and the marker
}

TEST_F(RecompileInterfaceTest, SkippingANestedStructure) {
  std::string text = "A : STRUCT P : INT ; END_STRUCT ; B : BOOL ; END_STRUCT ;";
  // The text is cut in place up to and including the end of the nested structure, so the rest
  // begins with the blank before B. When the first component is a plain one the function returns
  // false and leaves the text alone, although an END_STRUCT follows later.
  EXPECT_TRUE(SkipNestedStruct(text));
  EXPECT_EQ(" B : BOOL ; END_STRUCT ;", text);
  text = "B : BOOL ; END_STRUCT ;";
  EXPECT_FALSE(SkipNestedStruct(text));
  EXPECT_EQ("B : BOOL ; END_STRUCT ;", text);
}

}  // namespace recompile_interface_test
