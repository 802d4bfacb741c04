// The object-type catalogue over the shipped element descriptions: ids,
// lookups by id, name, command and mnemonic, and the IZemMetaDescription
// answers.
#include <gtest/gtest.h>

#include <map>

#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/com/zem_object_types.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace {

using test::MetaDesc;
using test::ParamDesc;

// The tests of this fixture share one catalogue object, so they may only read it. SetUp runs
// before each of them, which means EnsureLoaded must also succeed on a catalogue that is already
// loaded.
class ShippedCatalogue : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Cat().EnsureLoaded()); }
  static CObjectTypeCatalog& Cat() {
    static CObjectTypeCatalog catalog;  // the embedded description, not shared with other tests
    return catalog;
  }
  // Tests name an element instead of writing its number, because the ids from 121 on follow the
  // order of the description and would shift if an element were inserted.
  static LONG Id(const char* elemIdName) { return Cat().GetElementIdOfElemIdName(elemIdName); }
};

TEST_F(ShippedCatalogue, LoadsTheShippedDescriptionWithItsIds) {
  ASSERT_TRUE(Cat().EnsureLoaded());
  EXPECT_EQ(Cat().Count(), 265);
  // Both counters stand one past the highest number in use: the last element has id 365 and
  // command 500, so the next ones are 366 and 501.
  EXPECT_EQ(Cat().NextElementId(), 366);
  EXPECT_EQ(Cat().NextCommandId(), 501);

  long params = 0;
  int kop = 0, fup = 0, internal = 0;
  for (LONG i = 0; i < Cat().Count(); ++i) {
    const ObjectDescEntry* e = Cat().EntryAt(i);
    params += e->paramCount;
    EXPECT_EQ(e->paramCount, static_cast<LONG>(e->params.size()));
    // Each comparison adds 1 or 0. The test is for equality, not for a bit, so an entry that
    // carries both language bits counts in neither total.
    kop += e->language == zemKOP;
    fup += e->language == zemFUP;
    internal += e->scope == 0;
    EXPECT_FALSE(e->dynamic);
  }
  EXPECT_EQ(params, 1312);
  EXPECT_EQ(kop, 34);
  EXPECT_EQ(fup, 31);
  EXPECT_EQ(internal, 4);

  struct Case {
    const char* name;
    LONG id, base, cmd;
  };
  // In the rows with ids from 121 on, the command is the id plus 135: 121 gives 256, 167 gives 302
  // and 365 gives 500. The rows with small ids follow no such step, and two of them have command
  // 0.
  const Case cases[] = {
      {"zemKOPOpenBranchElement", 9, 9, 0},   {"zemTargetElement=", 121, 17, 256},
      {"zemTargetElementMCRD", 365, 17, 500}, {"zemFUPOrElement", 11, 12, 11},
      {"zemKOPNegContactElement", 3, 2, 2},   {"zemFUPNegConnectElement", 16, 15, 13},
      {"zemTargetElementEMPTY", 18, 17, 0},   {"zemFunctionElementSR", 167, 19, 302},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Id(c.name), c.id);
    ElementConstants base{};
    EXPECT_EQ(Cat().GetElementBaseId(c.id, &base), S_OK);
    EXPECT_EQ(base, c.base);
    // Starts at -1 because 0 is a genuine answer here, for the open branch and the empty target,
    // and must be seen to be written.
    LONG cmd = -1;
    EXPECT_EQ(Cat().GetCmdIdOfElementId(c.id, &cmd), S_OK);
    EXPECT_EQ(cmd, c.cmd);
  }
  // Every id from 121 on is handed out once, in document order.
  EXPECT_EQ(Cat().GetElementIdByIndex(5), 121);
  // An index is a position in the catalogue and not an id: 264 is the last of 265 entries, and one
  // past it answers -1 instead of failing.
  EXPECT_EQ(Cat().GetCmdIdByIndex(264), 500);
  EXPECT_EQ(Cat().GetCmdIdByIndex(265), -1);
}

TEST_F(ShippedCatalogue, DescribesParametersByTheResourceRules) {
  struct Case {
    const char* element;
    LONG index;
    ZemMetaParamSpecifier specifier;
    const char* datatype;
    const char* name;
    const char* intName;
    LONG attributes;
  };
  // Attributes are compared as a whole mask, so a surplus bit fails a row just as a missing one
  // does. An empty intName means that the parameter has no second name, while "ZW" has "CV".
  const Case cases[] = {
      // the invisible identifier of the plain assignment
      {"zemTargetElement=", 0, zemMetaIdentifier, "string", "=", "", zemMetaIsRequired},
      {"zemKOPContactElement", 1, zemMetaLineIn, "bool", "", "",
       zemMetaVisible | zemMetaReadOnly | zemMetaIsRequired | zemMetaIsBoolConnectable},
      {"zemKOPCompareElement", 3, zemMetaInParam, "any_num", "IN1", "",
       zemMetaVisible | zemMetaIsRequired | zemMetaKopOnlineUpRight},
      {"zemCoilElementSZ", 3, zemMetaInParam, "int", "ZW", "CV",
       zemMetaVisible | zemMetaIsRequired | zemMetaKopOnlineRight | zemMetaFupOnlineUpRight},
      {"zemFunctionElementADD_I", 1, zemMetaLineIn, "bool", "EN", "",
       zemMetaVisible | zemMetaIsBoolConnectable},
      {"zemFunctionElementSEL", 3, zemMetaInParam, "bool", "G", "",
       zemMetaVisible | zemMetaIsRequired | zemMetaIsBoolConnectable | zemMetaKopOnlineUpRight |
           zemMetaFupOnlineUpRight},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    ParamDesc p;
    // The row stops here on failure, since the checks below would otherwise read a description
    // that was never filled.
    ASSERT_EQ(Cat().GetParamInfoByElementId(Id(c.element), c.index, &p), S_OK);
    EXPECT_EQ(p.specifier, c.specifier);
    EXPECT_EQ(p.Datatype(), c.datatype);
    EXPECT_EQ(p.Name(), c.name);
    EXPECT_EQ(p.IntName(), c.intName);
    EXPECT_EQ(p.attributes, c.attributes);
  }
}

TEST_F(ShippedCatalogue, MetaDescriptionAnswersAndErrors) {
  LONG value = -1;
  // Four entries share command 0; the lookup answers with the open branch, which is the entry at
  // index 0.
  EXPECT_EQ(Cat().GetElementIdOfCmdId(0, &value), S_OK);
  EXPECT_EQ(value, zemKOPOpenBranchElement);
  EXPECT_EQ(Cat().GetElementIdOfCmdId(9999, &value), E_INVALIDARG);
  // A failed lookup overwrites the output with 0, so the id of the successful call before it does
  // not linger.
  EXPECT_EQ(value, 0);
  EXPECT_EQ(Cat().GetElementIdOfCmdId(0, nullptr), E_POINTER);

  CommandConstants baseCmd{};
  EXPECT_EQ(Cat().GetCmdBaseId(zemID_INSERT_FUP_ORBOX, &baseCmd), S_OK);
  EXPECT_EQ(baseCmd, zemID_INSERT_FUP_ANDBOX);
  EXPECT_EQ(Cat().GetCmdBaseId(9999, &baseCmd), E_INVALIDARG);

  // Preset to a real element, so that the reset to zemUndefinedElement by the failing call shows.
  ElementConstants base = zemTargetElement;
  EXPECT_EQ(Cat().GetElementBaseId(9999, &base), E_INVALIDARG);
  EXPECT_EQ(base, zemUndefinedElement);

  LONG count = -1;
  // An unknown id is no error for this method: it returns S_FALSE with a count of 0, where
  // GetElementBaseId returns E_INVALIDARG. A caller that tests only for failure sees an element
  // without parameters.
  EXPECT_EQ(Cat().GetCountParamOfType(9999, zemMetaInParam, &count), S_FALSE);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Cat().GetCountParamOfType(Id("zemFunctionElementS_CUD"), zemMetaInParam, &count), S_OK);
  EXPECT_EQ(count, 4);

  MetaDesc d;
  EXPECT_EQ(Cat().GetObjectTypeInfoByElementId(Id("zemCoilElementSV"), &d), S_OK);
  EXPECT_EQ(d.Name(), "Coil SV");
  EXPECT_EQ(d.IntName(), "Coil SE");
  EXPECT_EQ(d.paramCount, 4);
  EXPECT_EQ(d.Language, zemKOP | zemFUP);
  EXPECT_EQ(d.powerflow, zemPfInAndSelf);
  EXPECT_EQ(Cat().GetObjectTypeInfoByElementId(9999, &d), E_INVALIDARG);
  EXPECT_EQ(Cat().GetObjectTypeInfoByElementId(2, nullptr), E_POINTER);

  ParamDesc p;
  const LONG lastIndex = Cat().Count() - 1;
  // The last entry is used to test both limits at once: its parameters run from 0 to paramCount -
  // 1, and the index after the entry itself is refused too.
  const LONG paramCount = Cat().EntryAt(lastIndex)->paramCount;
  EXPECT_EQ(Cat().GetParamInfoByIndex(lastIndex, paramCount, &p), E_INVALIDARG);
  EXPECT_EQ(Cat().GetParamInfoByIndex(lastIndex, -1, &p), E_INVALIDARG);
  EXPECT_EQ(Cat().GetParamInfoByIndex(lastIndex + 1, 0, &p), E_INVALIDARG);
  EXPECT_EQ(Cat().GetParamInfoByIndex(lastIndex, paramCount - 1, &p), S_OK);
  EXPECT_EQ(Cat().GetObjectTypeInfoByIndex(-1, &d), E_INVALIDARG);

  tk::com::Bstr name("Kop Contact Element");
  EXPECT_EQ(Cat().GetElementIdFromName(name, &value), S_OK);
  EXPECT_EQ(value, zemKOPContactElement);
  tk::com::Bstr lower("kop contact element");
  // Names are matched with their letter case, unlike mnemonics. A miss and a null name both return
  // S_OK with id 0, so callers have to test the id and not the result code.
  EXPECT_EQ(Cat().GetElementIdFromName(lower, &value), S_OK);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(Cat().GetElementIdFromName(nullptr, &value), S_OK);
  EXPECT_EQ(value, 0);
}

TEST_F(ShippedCatalogue, FindsElementsByMnemonic) {
  const LONG any = -1;
  struct Case {
    const char* mnemonic;
    LONG mode, languageMask, requiredBase, excludedBase;
    const char* expected;  // ElemId name, or "" for none
  };
  // Letter case is ignored and the mode picks the German or English column. Where the columns
  // clash, any mode prefers the German one: "SE" finds the SE coil, although in English it names
  // the SV coil. "TP" belongs to a coil and a function; the coil is found first unless a required
  // base asks for functions or an excluded base rules targets out.
  const Case cases[] = {
      {"", any, any, 0, 0, "zemTargetElement"},
      {"sz", zemMnemonicGerman, any, 0, 0, "zemCoilElementSZ"},
      {"SZ", zemMnemonicEnglish, any, 0, 0, ""},
      {"SC", zemMnemonicEnglish, any, 0, 0, "zemCoilElementSZ"},
      {"SZ", any, any, 0, 0, "zemCoilElementSZ"},
      {"SC", any, any, 0, 0, "zemCoilElementSZ"},
      {"SE", zemMnemonicGerman, any, 0, 0, "zemCoilElementSE"},
      {"SE", any, any, 0, 0, "zemCoilElementSE"},
      {"SE", zemMnemonicEnglish, any, 0, 0, "zemCoilElementSV"},
      {"SR", any, any, 0, 0, "zemFunctionElementSR"},
      {"pos", any, zemKOP, 0, 0, "zemKOPEdgeElementPos"},
      {"POS", any, zemFUP, 0, 0, "zemFUPEdgeElementPos"},
      {">I", any, zemFUP, 0, 0, "zemFUPCompareElementCMP>I"},
      {"TP", any, any, zemFunctionElement, 0, "zemFunctionElementTP"},
      {"TP", any, any, 0, zemTargetElement, "zemFunctionElementTP"},
      {"TP", any, any, 0, 0, "zemCoilElementTP"},
      {"NOT", any, zemFUP, 0, 0, "zemFunctionElementNOT_N"},
      {"=", zemMnemonicEnglish, zemKOP, 0, zemTargetElement, "zemKOPCompareElementCMP=="},
      {"s_pulse", zemMnemonicEnglish, any, 0, 0, "zemFunctionElementS_PULSE"},
      {"nothing", any, any, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mnemonic) + " mode " + std::to_string(c.mode));
    const LONG expected = *c.expected ? Id(c.expected) : 0;
    if (*c.expected) {
      // Without this check a misspelt name that resolves to 0 would match a lookup that found
      // nothing, and the row would pass for the wrong reason.
      ASSERT_NE(expected, 0);
    }
    EXPECT_EQ(
        Cat().FindByMnemonic(c.mnemonic, c.requiredBase, nullptr, c.mode, c.languageMask, c.excludedBase),
        expected);
  }
}

TEST_F(ShippedCatalogue, ObjectSetDecidesBetweenSharedMnemonics) {
  tk::com::ComPtr<CZemObjectTypes> set = tk::com::MakeComObject<CZemObjectTypes>(Cat());
  ASSERT_TRUE(set);
  // The set holds only the IEC variant, so "SR" resolves to it and not to zemFunctionElementSR,
  // which wins without a set. "RS" has no member in the set and gives 0.
  ASSERT_EQ(set->Add(Id("zemFunctionElementSR_IEC")), S_OK);
  EXPECT_EQ(Cat().FindByMnemonic("SR", 0, set.Get(), -1, -1, 0), Id("zemFunctionElementSR_IEC"));
  EXPECT_EQ(Cat().FindByMnemonic("RS", 0, set.Get(), -1, -1, 0), 0);
}

TEST_F(ShippedCatalogue, TranslatesParameterNamesAndNamesFamilies) {
  std::string out = "untouched";
  // Translation runs in both directions, from "zw" to "CV" and from "CV" to "ZW", and ignores
  // letter case. The parameter kind must fit as well: asked for as an output, "ZW" is not found
  // and the string stays as it was.
  EXPECT_TRUE(Cat().TranslateParamName("zw", zemMetaInParam, Id("zemCoilElementSZ"), &out));
  EXPECT_EQ(out, "CV");
  EXPECT_TRUE(Cat().TranslateParamName("CV", zemMetaInParam, Id("zemCoilElementSZ"), &out));
  EXPECT_EQ(out, "ZW");
  EXPECT_TRUE(Cat().TranslateParamName("dez", zemMetaOutParam, Id("zemFunctionElementS_CUD"), &out));
  EXPECT_EQ(out, "CV_BCD");
  out = "untouched";
  EXPECT_FALSE(Cat().TranslateParamName("ZW", zemMetaOutParam, Id("zemCoilElementSZ"), &out));
  EXPECT_FALSE(Cat().TranslateParamName("ZW", zemMetaInParam, 9999, &out));
  EXPECT_EQ(out, "untouched");

  EXPECT_EQ(Cat().GetFamilyOfId(Id("zemFunctionElementSR")), "FlipFlop");
  EXPECT_EQ(Cat().GetFamilyOfId(Id("zemFunctionElementS_ODT")), "Timer");
  EXPECT_EQ(Cat().GetFamilyOfId(zemFUPOrElement), "FupCombine");
  // An element without a family and an unknown id give the same empty answer, so this call cannot
  // tell whether an id exists.
  EXPECT_EQ(Cat().GetFamilyOfId(zemKOPContactElement), std::nullopt);
  EXPECT_EQ(Cat().GetFamilyOfId(9999), std::nullopt);

  EXPECT_EQ(Cat().GetLanguageOfId(zemKOPContactElement), zemKOP);
  EXPECT_EQ(Cat().GetLanguageOfId(9999), 0);
  EXPECT_EQ(Cat().GetPowerflowOfId(Id("zemTargetElementJMPN")), zemPfNotIn);
  EXPECT_EQ(Cat().GetPowerflowOfId(9999), zemPfUndef);
  EXPECT_EQ(Cat().CountParamsOfDatatype(Id("zemFunctionElementSEL"), zemMetaInParam, "bool"), 1);
  // The data type is compared with its letter case, unlike the parameter names above: SEL has one
  // "bool" input and no "BOOL" input.
  EXPECT_EQ(Cat().CountParamsOfDatatype(Id("zemFunctionElementSEL"), zemMetaInParam, "BOOL"), 0);
  EXPECT_EQ(Cat().CountEntriesWithCmdId(0), 4);
  EXPECT_TRUE(Cat().IsKnownCmdId(500));
  EXPECT_FALSE(Cat().IsKnownCmdId(501));
}

TEST(CatalogueSingleton, FirstCallByIndexLoads) {
  // Nothing has asked the process-wide catalogue before this test's own.
  CObjectTypeCatalog fresh;
  // This test stands outside the fixture so that no SetUp loads the catalogue: the first query by
  // index has to do it.
  EXPECT_FALSE(fresh.IsLoaded());
  MetaDesc d;
  EXPECT_EQ(fresh.GetObjectTypeInfoByIndex(0, &d), S_OK);
  EXPECT_EQ(d.elemId, zemKOPOpenBranchElement);
  EXPECT_EQ(&CObjectTypeCatalog::Get(), &CObjectTypeCatalog::Get());
}

}  // namespace
}  // namespace zem
