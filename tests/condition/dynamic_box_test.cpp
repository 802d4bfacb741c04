// Dynamic box descriptions: the description reader and writer, the
// catalogue's add, update, remove and describe operations, the incremental
// check of LAD documents, and LAD conditions that hold a dynamic box.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "condition/model/catalogue/dynamic_box_meta.h"
#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/kop_box.h"
#include "platform/com/activation.h"
#include "tests/condition/condition_test_support.h"

namespace dynamic_box_test {

using namespace zem;
using tk::com::Bstr;

// Follows a dynamic box description from its XML text to the box elements that use it. The reader
// turns a text into entries and one problem code per box, the writer turns entries back into text,
// and the catalogue stores them under fresh ids. The catalogue tests work on a catalogue of their
// own, whereas the condition tests put descriptions into the process-wide one and must take them
// out again. There a box holds a copy of its description and carries a catalogue id as long as the
// two agree; removals and updates reach it through the condition.
constexpr LONG kInOnline = zemMetaKopOnlineUpRight | zemMetaFupOnlineUpRight;
// One OnlineString attribute sets a position bit for LAD and one for FBD together. Outputs sit
// up-left in both, inputs and in-outs up-right.
constexpr LONG kOutOnline = zemMetaKopOnlineUpLeft | zemMetaFupOnlineUpLeft;
// For an instance the two languages differ: right in LAD, up-left in FBD.
constexpr LONG kInstOnline = zemMetaKopOnlineRight | zemMetaFupOnlineUpLeft;
// The bits the pins start from. IsRequired="no" takes the second one away.
constexpr LONG kVisReq = zemMetaVisible | zemMetaIsRequired;

// A description text with one box; `extra` goes after the power-flow pins.
std::string BoxText(const std::string& name, const std::string& extra, const std::string& isDynamic = "yes") {
  // The name is pasted in unescaped, so it must not hold markup characters. Both power-flow pins
  // are present because the reader refuses a box that lacks either one.
  return "<DOCUMENT><BOX Name=\"" + name + "\" IsDynamic=\"" + isDynamic +
         "\"><LINEIN Name=\"EN\"/><LINEOUT Name=\"ENO\"/>" + extra + "</BOX></DOCUMENT>";
}

// Reads the first box of `text`; the problem list after the read.
struct ReadOne {
  // Keeps the reader's own result, so that a test can tell a refused description from one that was
  // read.
  bool ok = false;
  ObjectDescEntry entry;
  // Holds one code per box in text order, 0 for a box that was read. A document without a box
  // leaves it empty.
  std::vector<LONG> problems;
};
// Uses EXPECT_TRUE because the fatal ASSERT macros return without a value and so do not compile in
// a function that returns one. A syntax error leaves LoadXml as an exception and ends the calling
// test.
ReadOne Read(const std::string& text, bool shortForm = false) {
  CDynamicBoxMetaHelper reader(shortForm);
  ReadOne r;
  EXPECT_TRUE(reader.LoadXml(text)) << text;
  r.ok = reader.ReadDescription(r.entry);
  r.problems = reader.Problems();
  return r;
}

// The data type chooses the defaults. A `bool` input is bool-connectable and shows no online
// string; an INT input is the reverse. The attributes then override these, apart from bool
// connectability on a type that is not bool.
TEST(DynamicBoxReader, ParameterBitsFollowTheAttributes) {
  struct Case {
    const char* what;
    std::string extra;
    ZemMetaParamSpecifier specifier;
    const char* type;
    LONG bits;
  };
  // IsBoolConnectable="ifBoolean" and OnlineString="ifNotBoolean" spell out the type's own
  // default: a bool input stays connectable and an FB instance keeps its online string. Values
  // outside the vocabulary switch a feature off, so IsNumConnectable="y" sets no bit and
  // OnlineString="maybe" gives no position bits.
  const Case cases[] = {
      {"bool input", "<INPARAM Name=\"I\" Type=\"bool\"/>", zemMetaInParam, "bool", kVisReq | zemMetaIsBoolConnectable},
      {"INT input", "<INPARAM Name=\"I\" Type=\"INT\"/>", zemMetaInParam, "INT", kVisReq | kInOnline},
      {"numeric, falling edge",
       "<INPARAM Name=\"I\" Type=\"INT\" IsNumConnectable=\"yes\" IsEdgeDriven=\"neg\"/>", zemMetaInParam, "INT",
       kVisReq | kInOnline | zemMetaIsNumConnectable | zemMetaIsNegEdgeDriven},
      {"optional, rising edge", "<INPARAM Name=\"I\" Type=\"INT\" IsRequired=\"no\" IsEdgeDriven=\"pos\"/>",
       zemMetaInParam, "INT", zemMetaVisible | kInOnline | zemMetaIsPosEdgeDriven},
      {"bool not connectable", "<INPARAM Name=\"I\" Type=\"bool\" IsBoolConnectable=\"no\"/>", zemMetaInParam,
       "bool", kVisReq},
      {"bool ifBoolean, online", "<INPARAM Name=\"I\" Type=\"bool\" IsBoolConnectable=\"ifBoolean\" OnlineString=\"yes\"/>",
       zemMetaInParam, "bool", kVisReq | zemMetaIsBoolConnectable | kInOnline},
      {"bool connectability ignored on INT", "<INPARAM Name=\"I\" Type=\"INT\" IsBoolConnectable=\"yes\"/>",
       zemMetaInParam, "INT", kVisReq | kInOnline},
      {"num connectability needs yes", "<INPARAM Name=\"I\" Type=\"INT\" IsNumConnectable=\"y\"/>", zemMetaInParam,
       "INT", kVisReq | kInOnline},
      {"output online", "<OUTPARAM Name=\"Q\" Type=\"bool\" OnlineString=\"yes\"/>", zemMetaOutParam, "bool",
       kVisReq | kOutOnline},
      {"output offline", "<OUTPARAM Name=\"Q\" Type=\"INT\" OnlineString=\"no\"/>", zemMetaOutParam, "INT", kVisReq},
      {"bool instance", "<INSTANCE Type=\"bool\"/>", zemMetaInstance, "bool", kVisReq},
      {"instance ifNotBoolean", "<INSTANCE Type=\"FB\" OnlineString=\"ifNotBoolean\"/>", zemMetaInstance, "FB",
       kVisReq | kInstOnline},
      {"in-out, y is not yes", "<INOUTPARAM Name=\"X\" Type=\"INT\" IsRequired=\"y\"/>", zemMetaInOutParam, "INT",
       zemMetaVisible | kInOnline},
      {"other online text", "<INOUTPARAM Name=\"X\" Type=\"INT\" OnlineString=\"maybe\"/>", zemMetaInOutParam, "INT",
       kVisReq},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadOne r = Read(BoxText("B", c.extra));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.problems, std::vector<LONG>{0});
    // The identifier, EN and ENO come first, then the pin under test, which is why back() finds
    // it.
    ASSERT_EQ(r.entry.params.size(), 4u);
    const ParamDescEntry& p = r.entry.params.back();
    EXPECT_EQ(p.specifier, c.specifier);
    EXPECT_EQ(p.datatype, c.type);
    EXPECT_EQ(p.attributes, c.bits);
  }
}

// The order of the result is fixed by kind: identifier, line in, line out, instance, inputs,
// outputs, in-outs. Within a kind the text order stays, so A precedes B although Q was written
// before both. The second LINEIN and the unknown element are passed over without a problem.
TEST(DynamicBoxReader, EntryHoldsTheIdentifierAndTheParametersInKindOrder) {
  // Children in any order: the reader takes them by kind.
  const ReadOne r = Read(
      "<DOCUMENT><BOX Name=\"MYBOX\" IsDynamic=\"yes\"><OUTPARAM Name=\"Q\" Type=\"INT\"/>"
      "<INPARAM Name=\"A\" Type=\"INT\"/><LINEOUT Name=\"ENO\"/><INOUTPARAM Name=\"X\" Type=\"INT\"/>"
      "<INSTANCE Type=\"FB\"/><INPARAM Name=\"B\" Type=\"bool\"/><LINEIN Name=\"EN\" IsRequired=\"no\"/>"
      "<LINEIN Name=\"second\"/><UNKNOWN/></BOX></DOCUMENT>");
  ASSERT_TRUE(r.ok);
  const ObjectDescEntry& e = r.entry;
  EXPECT_EQ(e.name, "MYBOX");
  EXPECT_TRUE(e.dynamic);
  EXPECT_EQ(e.language, 3);
  EXPECT_EQ(e.powerflow, zemPfSelf);
  EXPECT_EQ(e.scope, 1);
  EXPECT_EQ(e.family, "dynamicBox");
  // The reader leaves both ids at 0; the catalogue hands them out when it adds the entry.
  EXPECT_EQ(e.elemId, 0);
  EXPECT_EQ(e.cmdId, 0);
  // paramCount is stored apart from the vector, so the two have to agree.
  ASSERT_EQ(e.paramCount, 8);
  ASSERT_EQ(e.params.size(), 8u);
  struct Expected {
    ZemMetaParamSpecifier specifier;
    std::optional<std::string> name;
    LONG bits;
  };
  // EN is bool-connectable without a Type attribute and loses the required bit through
  // IsRequired="no". The instance has no Name attribute, which gives a null name and not an empty
  // one.
  const Expected expected[] = {
      {zemMetaIdentifier, "MYBOX", kVisReq},
      {zemMetaLineIn, "EN", zemMetaVisible | zemMetaIsBoolConnectable},
      {zemMetaLineOut, "ENO", kVisReq},
      {zemMetaInstance, std::nullopt, kVisReq | kInstOnline},
      {zemMetaInParam, "A", kVisReq | kInOnline},
      {zemMetaInParam, "B", kVisReq | zemMetaIsBoolConnectable},
      {zemMetaOutParam, "Q", kVisReq | kOutOnline},
      {zemMetaInOutParam, "X", kVisReq | kInOnline},
  };
  for (size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(e.params[i].specifier, expected[i].specifier);
    EXPECT_EQ(e.params[i].name, expected[i].name);
    EXPECT_EQ(e.params[i].attributes, expected[i].bits);
    EXPECT_FALSE(e.params[i].intName);
  }
  // The identifier's type is set by the reader, as the BOX element has no Type attribute.
  EXPECT_EQ(e.params[0].datatype, "string");
}

// A wrong root, a missing dynamic mark or the wrong spelling form gives zemXMLUnknownObject, and a
// missing power-flow pin gives zemXMLParam. The mark must be `yes` in the long form, in lower
// case.
TEST(DynamicBoxReader, WrongDescriptionsGiveTheirProblemCode) {
  struct Case {
    const char* what;
    std::string text;
    bool shortForm;
    bool ok;
    std::vector<LONG> problems;
  };
  // Correct in the short form. The long reader does not find IsDynamic on it and so treats the box
  // as not dynamic.
  const std::string shortBox = "<DOCUMENT><BOX N=\"S\" ID=\"y\"><LI N=\"EN\"/><LO N=\"ENO\"/></BOX></DOCUMENT>";
  const Case cases[] = {
      {"IsDynamic Yes", BoxText("B", "", "Yes"), false, false, {zemXMLUnknownObject}},
      {"IsDynamic y, long form", BoxText("B", "", "y"), false, false, {zemXMLUnknownObject}},
      {"IsDynamic missing", "<DOCUMENT><BOX Name=\"B\"><LINEIN/><LINEOUT/></BOX></DOCUMENT>", false, false,
       {zemXMLUnknownObject}},
      {"no LINEOUT", "<DOCUMENT><BOX Name=\"B\" IsDynamic=\"yes\"><LINEIN/></BOX></DOCUMENT>", false, false,
       {zemXMLParam}},
      {"no LINEIN", "<DOCUMENT><BOX Name=\"B\" IsDynamic=\"yes\"><LINEOUT/></BOX></DOCUMENT>", false, false,
       {zemXMLParam}},
      {"root DC in a short reader", "<DC><BOX N=\"B\" ID=\"y\"><LI/><LO/></BOX></DC>", true, false,
       {zemXMLUnknownObject}},
      {"short form in a long reader", shortBox, false, false, {zemXMLUnknownObject}},
      {"no box at all", "<DOCUMENT/>", false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled with a name beforehand to show that a document without a box leaves the entry alone
    // while the read still succeeds.
    ObjectDescEntry untouched;
    untouched.name = "keep";
    CDynamicBoxMetaHelper reader(c.shortForm);
    ASSERT_TRUE(reader.LoadXml(c.text));
    ObjectDescEntry entry = untouched;
    EXPECT_EQ(reader.ReadDescription(entry), c.ok);
    EXPECT_EQ(reader.Problems(), c.problems);
    // Of these cases the one without a box succeeds. What a refused read leaves in the entry is
    // not fixed by this test.
    if (c.ok) {
      EXPECT_EQ(entry.name, "keep");
    }
  }
  // A short-form box in a short-form reader is read; the root and the BOX
  // element keep their long names.
  const std::string shortText = "<DOCUMENT><BOX N=\"S\" ID=\"y\"><LI N=\"EN\"/><LO N=\"ENO\"/>"
                                "<IP N=\"A\" Ty=\"INT\" IR=\"y\"/></BOX></DOCUMENT>";
  const ReadOne r = Read(shortText, true);
  ASSERT_TRUE(r.ok);
  // Four again: identifier, EN, ENO and then A, so index 3 is the input.
  ASSERT_EQ(r.entry.params.size(), 4u);
  EXPECT_EQ(r.entry.params[3].name, "A");
  // The `y` that marks the box as dynamic through ID has no such effect on IR. The input keeps the
  // visible bit and the online bits of an INT.
  EXPECT_EQ(r.entry.params[3].attributes, zemMetaVisible | kInOnline);  // IR "y" is not required

  // Broken XML is reported by an exception and not by a false result, so callers of LoadXml need a
  // handler for it.
  CDynamicBoxMetaHelper reader(false);
  try {
    reader.LoadXml("<DOCUMENT><BOX>");
    // Without this line the test would pass silently if LoadXml returned normally.
    ADD_FAILURE() << "no exception";
  } catch (const CXMLReadingException& e) {
    EXPECT_EQ(e.detail, zemXMLSyntax);
    // rfind with position 0 looks at the start of the string alone, so this asks whether the text
    // begins with 0x.
    EXPECT_EQ(e.text.rfind("0x", 0), 0u) << e.text;
  }
  ObjectDescEntry entry;
  EXPECT_FALSE(reader.ReadDescription(entry));  // nothing loaded
}

// Entries and problem codes run in parallel by box index. A refused box leaves a null entry and
// its code, so later boxes do not move up, and the call as a whole still succeeds.
TEST(DynamicBoxReader, OneFailingDescriptionAmongSeveralKeepsItsPlace) {
  CDynamicBoxMetaHelper reader(false);
  ASSERT_TRUE(reader.LoadXml(
      "<DOCUMENT><BOX Name=\"A\" IsDynamic=\"yes\"><LINEIN/><LINEOUT/></BOX>"
      "<BOX Name=\"B\" IsDynamic=\"yes\"><LINEIN/></BOX>"
      "<BOX Name=\"C\" IsDynamic=\"no\"><LINEIN/><LINEOUT/></BOX>"
      "<BOX Name=\"D\" IsDynamic=\"yes\"><LINEIN/><LINEOUT/></BOX></DOCUMENT>"));
  // Refused boxes are null here, so a caller has to test an entry before using it.
  std::vector<std::unique_ptr<ObjectDescEntry>> entries;
  EXPECT_TRUE(reader.ReadDescriptions(entries));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(reader.Problems(), (std::vector<LONG>{0, zemXMLParam, zemXMLUnknownObject, 0}));
  EXPECT_EQ(entries[0]->name, "A");
  EXPECT_FALSE(entries[1]);
  EXPECT_FALSE(entries[2]);
  EXPECT_EQ(entries[3]->name, "D");

  // A wrong root fails the whole read: there are no entries, yet one problem code is left to say
  // why.
  CDynamicBoxMetaHelper wrongRoot(false);
  ASSERT_TRUE(wrongRoot.LoadXml("<ROOT><BOX Name=\"A\" IsDynamic=\"yes\"><LINEIN/><LINEOUT/></BOX></ROOT>"));
  entries.clear();
  EXPECT_FALSE(wrongRoot.ReadDescriptions(entries));
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(wrongRoot.Problems(), std::vector<LONG>{zemXMLUnknownObject});
}

TEST(DynamicBoxWriter, WritesTheLongFormAndReadsBackTheSameParameters) {
  ObjectDescEntry entry;
  // The angle brackets show that the writer escapes names.
  entry.name = "ADD<1>";
  // The identifier becomes no element of its own in the text; the box name comes out as the Name
  // of BOX. The other parameters follow in the order they have here.
  entry.params = {
      {"ADD<1>", std::nullopt, kVisReq, "string", zemMetaIdentifier},
      {"EN", std::nullopt, kVisReq | zemMetaIsBoolConnectable, "bool", zemMetaLineIn},
      {"ENO", std::nullopt, kVisReq, "bool", zemMetaLineOut},
      {"IN1", std::nullopt, kVisReq | kInOnline, "INT", zemMetaInParam},
  };
  std::string text;
  // Writes the BOX element alone. A caller who wants a readable text adds the DOCUMENT root, as
  // the second half of this test does.
  CDynamicBoxMetaHelper::WriteBoxDescription(entry, text);
  EXPECT_EQ(text,
            "<BOX Name=\"ADD&lt;1&gt;\" IsDynamic=\"yes\"><LINEIN Name=\"EN\" IsRequired=\"yes\"/>"
            "<LINEOUT Name=\"ENO\"/><INPARAM Name=\"IN1\" Type=\"INT\" IsRequired=\"yes\" OnlineString=\"yes\" "
            "IsBoolConnectable=\"no\" IsNumConnectable=\"no\" IsEdgeDriven=\"none\"/></BOX>");

  // Every kind and bit the reader makes comes back unchanged.
  const ReadOne first = Read(BoxText(
      "ALL",
      "<INSTANCE Type=\"FB\" IsRequired=\"no\"/><INPARAM Name=\"A\" Type=\"bool\" OnlineString=\"yes\" "
      "IsEdgeDriven=\"pos\"/><INPARAM Name=\"B\" Type=\"INT\" IsNumConnectable=\"yes\" IsEdgeDriven=\"neg\" "
      "OnlineString=\"no\"/><OUTPARAM Name=\"Q\" Type=\"REAL\" IsRequired=\"no\"/>"
      "<INOUTPARAM Name=\"X\" Type=\"bool\"/>"));
  // Several of these pins depart from their type's defaults: A is bool with an online string, B is
  // INT without one. They survive the round trip because the writer spells such attributes out
  // instead of relying on defaults.
  ASSERT_TRUE(first.ok);
  std::string written = "<DOCUMENT>";
  CDynamicBoxMetaHelper::WriteBoxDescription(first.entry, written);
  written += "</DOCUMENT>";
  const ReadOne second = Read(written);
  ASSERT_TRUE(second.ok);
  // Has to be fatal, since the loop indexes both lists by the size of the first.
  ASSERT_EQ(second.entry.params.size(), first.entry.params.size());
  for (size_t i = 0; i < first.entry.params.size(); ++i) {
    SCOPED_TRACE(i);
    const ParamDescEntry& a = first.entry.params[i];
    const ParamDescEntry& b = second.entry.params[i];
    EXPECT_EQ(a.specifier, b.specifier);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.datatype, b.datatype);
    EXPECT_EQ(a.attributes, b.attributes);
  }
  EXPECT_EQ(second.entry.name, "ALL");
}

// ---- the catalogue ---------------------------------------------------------------

class DynamicBoxCatalogue : public ::testing::Test {
 protected:
  // Loads the built-in descriptions first, so that added boxes stand behind them. A failed
  // assertion here keeps the test body from running.
  void SetUp() override { ASSERT_TRUE(catalog_.EnsureLoaded()); }
  // Returns the new id on success, -1 when the catalogue answers E_FAIL and 0 for another failure:
  // the comparison gives 1 or 0 and the minus sign turns 1 into -1.
  LONG Add(const std::string& text, LONG* problem = nullptr) {
    // Both start at -1, so a refused call has to write 0 into the id for the check below to hold.
    LONG p = -1, id = -1;
    const HRESULT hr = catalog_.AddObjectMetaDescription(Bstr(text), &p, &id);
    if (problem) *problem = p;
    // Success and a non-zero id must go together, which lets callers test either one.
    EXPECT_EQ(hr == S_OK, id != 0) << text;
    return hr == S_OK ? id : -static_cast<LONG>(hr == E_FAIL);
  }
  // Hands back the text even when the call was expected to fail, so a test can also see that
  // nothing was written.
  std::string Describe(LONG id, HRESULT expected = S_OK) {
    Bstr text;
    EXPECT_EQ(catalog_.GetDescriptionOfDynamicObject(id, &text), expected);
    return tk::com::BstrToUtf8(text);
  }
  CObjectTypeCatalog catalog_;
};

// Ids count upwards and are not given back. The first box gets element 366 and command 501; after
// its removal the next one gets 367 and 502. These numbers follow from the ids used by the
// built-in descriptions and move when those change.
TEST_F(DynamicBoxCatalogue, AddGivesFreshIdsThatRemovalNeverReuses) {
  test::RecordingCondition condition;
  catalog_.RegisterCondition(&condition);
  const LONG count = catalog_.Count();
  const LONG first = Add(BoxText("ONE", "<INPARAM Name=\"I\" Type=\"INT\"/>"));
  EXPECT_EQ(first, 366);
  EXPECT_EQ(catalog_.FindById(first)->cmdId, 501);
  EXPECT_EQ(catalog_.FindById(first)->baseElemId, zemFunctionElement);
  EXPECT_TRUE(catalog_.IsDynamicId(first));
  EXPECT_EQ(catalog_.Count(), count + 1);
  // The old count is the index of the new last entry, so an added box goes to the end.
  EXPECT_EQ(catalog_.GetElementIdByIndex(count), first);
  EXPECT_EQ(catalog_.GetFamilyOfId(first), "dynamicBox");

  EXPECT_EQ(catalog_.RemoveObjectMetaDescription(first), S_OK);
  EXPECT_FALSE(catalog_.IsKnownElementId(first));
  // Removing an absent id fails, and so does removing a built-in type: descriptions added at run
  // time are the ones that can go.
  EXPECT_EQ(catalog_.RemoveObjectMetaDescription(first), E_FAIL);
  EXPECT_EQ(catalog_.RemoveObjectMetaDescription(zemKOPContactElement), E_FAIL);
  EXPECT_TRUE(catalog_.IsKnownElementId(zemKOPContactElement));
  const LONG second = Add(BoxText("TWO", ""));
  EXPECT_EQ(second, 367);
  EXPECT_EQ(catalog_.FindById(second)->cmdId, 502);
  // The catalogue was given a pointer to a local object, so it has to be withdrawn before that
  // object goes out of scope.
  catalog_.UnregisterCondition(&condition);
  // The log has one line for the removal that worked; the two refused ones told the condition
  // nothing.
  EXPECT_EQ(condition.log, std::vector<std::string>{"removed 366"});
}

// A refusal may leave no trace: no entry and no used element id. The problem code separates the
// causes, with 0 for an empty text, which is turned down as an argument before any XML error can
// arise.
TEST_F(DynamicBoxCatalogue, RefusedDescriptionsLeaveTheCatalogueAsItWas) {
  struct Case {
    const char* what;
    std::string text;
    HRESULT result;
    LONG problem;
  };
  const Case cases[] = {
      {"empty text", "", E_INVALIDARG, 0},
      {"not XML", "<DOCUMENT><BOX", E_FAIL, zemXMLSyntax},
      {"not dynamic", BoxText("B", "", "no"), E_FAIL, zemXMLUnknownObject},
      {"no LINEOUT", "<DOCUMENT><BOX Name=\"B\" IsDynamic=\"yes\"><LINEIN/></BOX></DOCUMENT>", E_FAIL, zemXMLParam},
      {"wrong root", "<DOCUMENTS><BOX Name=\"B\" IsDynamic=\"yes\"><LINEIN/><LINEOUT/></BOX></DOCUMENTS>", E_FAIL,
       zemXMLUnknownObject},
      // A text that describes no box is refused instead of adding an empty
      // entry with fresh ids.
      {"no box", "<DOCUMENT SyntaxVersion=\"V1.0.0.0\"></DOCUMENT>", E_FAIL, zemXMLTagSeq},
      {"other children only", "<DOCUMENT><INPARAM/></DOCUMENT>", E_FAIL, zemXMLTagSeq},
  };
  const LONG count = catalog_.Count();
  const LONG next = catalog_.NextElementId();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Preset to -1 to prove that a refused call writes both results.
    LONG problem = -1, id = -1;
    EXPECT_EQ(catalog_.AddObjectMetaDescription(Bstr(c.text), &problem, &id), c.result);
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(catalog_.Count(), count);
    EXPECT_EQ(catalog_.NextElementId(), next);
  }
  LONG problem = 0, id = 0;
  // Both result pointers are mandatory. A missing one gives E_POINTER even though this text would
  // also be refused for having no box.
  EXPECT_EQ(catalog_.AddObjectMetaDescription(Bstr("<DOCUMENT/>"), nullptr, &id), E_POINTER);
  EXPECT_EQ(catalog_.AddObjectMetaDescription(Bstr("<DOCUMENT/>"), &problem, nullptr), E_POINTER);
}

// Unlike the single add, this call succeeds when some boxes are refused, and also when the
// document has none. A refused box gets id 0 beside its problem code.
TEST_F(DynamicBoxCatalogue, AddingSeveralGivesOneIdAndCodePerBox) {
  struct Case {
    const char* what;
    std::string text;
    HRESULT result;
    std::vector<LONG> ids;  // 1 stands for "a fresh id"
    std::vector<LONG> problems;
  };
  const std::string good = "<BOX Name=\"G\" IsDynamic=\"yes\"><LINEIN/><LINEOUT/></BOX>";
  const std::string bad = "<BOX Name=\"B\" IsDynamic=\"yes\"><LINEOUT/></BOX>";
  // In the first case the middle box lacks its LINEIN, so the ids are fresh, 0, fresh and the
  // codes 0, zemXMLParam, 0. A wrong root fails the call but still returns one slot, which carries
  // the reason.
  const Case cases[] = {
      {"good, bad, good", "<DOCUMENT>" + good + bad + good + "</DOCUMENT>", S_OK, {1, 0, 1}, {0, zemXMLParam, 0}},
      {"wrong root", "<ROOT>" + good + "</ROOT>", E_FAIL, {0}, {zemXMLUnknownObject}},
      {"no box", "<DOCUMENT/>", S_OK, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken inside the loop, because the boxes added by one case stay in the catalogue for the
    // next.
    const LONG before = catalog_.CountDynamic();
    LONG count = -1;
    // The call allocates both arrays and the caller releases them with CoTaskMemFree, as COM asks
    // for returned memory.
    LONG* problems = nullptr;
    LONG* ids = nullptr;
    EXPECT_EQ(catalog_.AddObjectMetaDescriptions(Bstr(c.text), &count, &problems, &ids), c.result);
    ASSERT_EQ(count, static_cast<LONG>(c.ids.size()));
    LONG added = 0;
    for (LONG i = 0; i < count; ++i) {
      EXPECT_EQ(problems[i], c.problems[static_cast<size_t>(i)]);
      // Compares just whether there is an id, as the expected 1 stands for a number not known
      // beforehand.
      EXPECT_EQ(ids[i] != 0, c.ids[static_cast<size_t>(i)] != 0);
      if (ids[i]) {
        ++added;
        EXPECT_TRUE(catalog_.IsDynamicId(ids[i]));
      }
    }
    EXPECT_EQ(catalog_.CountDynamic(), before + added);
    ::CoTaskMemFree(problems);
    ::CoTaskMemFree(ids);
  }
  LONG count = -1;
  LONG* problems = nullptr;
  LONG* ids = nullptr;
  // Broken XML gives a count of 0 and no problem array, so here the HRESULT is the only report.
  EXPECT_EQ(catalog_.AddObjectMetaDescriptions(Bstr("<DOCUMENT"), &count, &problems, &ids), E_FAIL);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(problems);
  EXPECT_EQ(catalog_.AddObjectMetaDescriptions(Bstr(""), &count, &problems, &ids), E_INVALIDARG);
}

// An update swaps the description in place. Element id, command id and index stay, so whatever
// refers to the type by id or position remains right.
TEST_F(DynamicBoxCatalogue, UpdateKeepsIdsAndPlaceAndTellsTheConditions) {
  const LONG a = Add(BoxText("A", ""));
  const LONG b = Add(BoxText("B", ""));
  test::RecordingCondition condition;
  catalog_.RegisterCondition(&condition);
  // A and B were added last, so A stands at Count() - 2 and B directly behind it.
  const LONG index = catalog_.Count() - 2;
  const LONG cmd = catalog_.FindById(a)->cmdId;

  LONG problem = -1;
  EXPECT_EQ(catalog_.UpdateObjectMetaDescription(a, Bstr(BoxText("A2", "<OUTPARAM Name=\"Q\" Type=\"INT\"/>")),
                                                 &problem),
            S_OK);
  EXPECT_EQ(problem, 0);
  EXPECT_EQ(catalog_.GetElementIdByIndex(index), a);
  EXPECT_EQ(catalog_.GetElementIdByIndex(index + 1), b);
  // Looked up after the update and not before it, so the test does not depend on an old entry
  // pointer staying usable.
  const ObjectDescEntry* updated = catalog_.FindById(a);
  EXPECT_EQ(updated->name, "A2");
  EXPECT_EQ(updated->cmdId, cmd);
  EXPECT_EQ(updated->baseElemId, zemFunctionElement);
  // Identifier, EN, ENO and the new output Q.
  EXPECT_EQ(updated->params.size(), 4u);

  struct Case {
    const char* what;
    LONG id;
    std::string text;
    LONG problem;
  };
  // The first two are refused because of the id and give problem 0; the others fail on their text
  // and give its code. The result is E_FAIL in both groups, so the code is what tells them apart.
  const Case refused[] = {
      {"resource id", zemKOPContactElement, BoxText("C", ""), 0},
      {"absent id", 9999, BoxText("C", ""), 0},
      {"not XML", a, "<DOC", zemXMLSyntax},
      {"no box", a, "<DOCUMENT/>", zemXMLTagSeq},
      {"no LINEIN", a, "<DOCUMENT><BOX Name=\"B\" IsDynamic=\"yes\"><LINEOUT/></BOX></DOCUMENT>", zemXMLParam},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(catalog_.UpdateObjectMetaDescription(c.id, Bstr(c.text), &problem), E_FAIL);
    EXPECT_EQ(problem, c.problem);
    // The description of A has to survive a refused update whole, including one whose XML was well
    // formed.
    EXPECT_EQ(catalog_.FindById(a)->name, "A2");
  }
  EXPECT_EQ(catalog_.UpdateObjectMetaDescription(a, Bstr(BoxText("A3", "")), nullptr), E_POINTER);
  catalog_.UnregisterCondition(&condition);
  // One line for the one update that worked. The refused calls must not make a condition look at
  // its boxes again.
  EXPECT_EQ(condition.log, std::vector<std::string>{"updated " + std::to_string(a)});
}

// The written text states the values that were settled on reading. IN1 was added with just a name
// and a type, and comes out with OnlineString="yes" because that is the default for INT.
TEST_F(DynamicBoxCatalogue, DescriptionsAreWrittenInRequestOrder) {
  const LONG a = Add(BoxText("A", "<INPARAM Name=\"IN1\" Type=\"INT\"/>"));
  const LONG b = Add(BoxText("B", ""));
  const std::string head = "<DOCUMENT SyntaxVersion=\"V1.0.0.0\">";
  const std::string boxA =
      "<BOX Name=\"A\" IsDynamic=\"yes\"><LINEIN Name=\"EN\" IsRequired=\"yes\"/><LINEOUT Name=\"ENO\"/>"
      "<INPARAM Name=\"IN1\" Type=\"INT\" IsRequired=\"yes\" OnlineString=\"yes\" IsBoolConnectable=\"no\" "
      "IsNumConnectable=\"no\" IsEdgeDriven=\"none\"/></BOX>";
  const std::string boxB =
      "<BOX Name=\"B\" IsDynamic=\"yes\"><LINEIN Name=\"EN\" IsRequired=\"yes\"/><LINEOUT Name=\"ENO\"/></BOX>";
  EXPECT_EQ(Describe(a), head + boxA + "</DOCUMENT>");
  EXPECT_EQ(Describe(zemKOPContactElement, E_INVALIDARG), "");
  EXPECT_EQ(Describe(9999, E_INVALIDARG), "");

  struct Case {
    const char* what;
    std::vector<LONG> ids;
    HRESULT result;
    std::string boxes;
  };
  // Ids that are not dynamic are left out. The result is S_OK if none was left out, S_FALSE if
  // some were, and E_INVALIDARG if nothing remains.
  const Case cases[] = {
      {"both, reversed", {b, a}, S_OK, boxB + boxA},
      {"one dynamic, one resource", {a, zemKOPContactElement}, S_FALSE, boxA},
      {"resource only", {zemKOPContactElement, 9999}, E_INVALIDARG, ""},
      {"none", {}, E_INVALIDARG, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<LONG> ids = c.ids;
    Bstr text;
    EXPECT_EQ(catalog_.GetDescriptionOfDynamicObjects(static_cast<SHORT>(ids.size()), ids.data(), &text), c.result);
    // Even with E_INVALIDARG this call yields a document with the head and no boxes, whereas the
    // single call above gives no text.
    EXPECT_EQ(tk::com::BstrToUtf8(text), head + c.boxes + "</DOCUMENT>");
  }
  // A written description is a description text: it can be added again.
  Bstr text;
  ASSERT_EQ(catalog_.GetDescriptionOfDynamicObject(a, &text), S_OK);
  // The first box named A is still in the catalogue, so dynamic descriptions need not have unique
  // names; the id tells them apart.
  const LONG again = Add(tk::com::BstrToUtf8(text));
  EXPECT_EQ(Describe(again), head + boxA + "</DOCUMENT>");
}

// ---- the incremental check of a LAD document ---------------------------------------

TEST(DynamicBoxIncremental, DocumentTestRefusesFunctionsBehindSeriesInParallelBranches) {
  struct Case {
    const char* what;
    const char* network;
    bool passes;
  };
  const Case cases[] = {
      {"box in an OR behind a contact",
       "<AND><CONTACT/><OR><AND><BOX Name=\"ADD_I\"/></AND><CONTACT/></OR></AND>", false},
      {"undecided box there", "<AND><CONTACT/><OR><AND><BOX Name=\"??\"/></AND><CONTACT/></OR></AND>", true},
      {"OR first in the AND", "<AND><OR><AND><BOX Name=\"ADD_I\"/></AND><CONTACT/></OR><CONTACT/></AND>", true},
      {"no OR", "<AND><CONTACT/><BOX Name=\"ADD_I\"/></AND>", true},
      {"negation behind a contact in the branch",
       "<AND><OR><AND><CONTACT/><NOT/></AND><CONTACT/></OR></AND>", false},
      {"midline behind the OR", "<AND><CONTACT/><OR><MIDLINE/><CONTACT/></OR></AND>", false},
      {"midline first in the branch", "<AND><OR><AND><MIDLINE/><CONTACT/></AND><CONTACT/></OR></AND>", true},
      {"undecided box behind a contact in the branch",
       "<AND><OR><AND><CONTACT/><BOX Name=\"??\"/></AND><CONTACT/></OR></AND>", true},
      {"box in an OR without AND above", "<OR><AND><CONTACT/><BOX Name=\"X\"/></AND></OR>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tk::xml::Document doc;
    ASSERT_TRUE(doc.LoadXml("<DOCUMENT><Z9ZEMNETWORK>" + std::string(c.network) + "</Z9ZEMNETWORK></DOCUMENT>"));
    EXPECT_EQ(KopCheckIncrementalDocument(doc.AsNode()), c.passes);
  }
}


// ---- LAD conditions that hold a dynamic box --------------------------------------

// Counts content changes and records problem reports.
class Events final : public tk::com::ComObject<_IConditionEvents3> {
 public:
  // Tests compare this count before and after a step, so each call adds exactly one.
  HRESULT ContentChanged() override {
    ++changes;
    return S_OK;
  }
  HRESULT LanguageChanged() override { return S_OK; }
  HRESULT OnlineStateChanged() override { return S_OK; }
  HRESULT SyntaxCheckFinished() override { return S_OK; }
  // Joins the info text and the detail code with a space, so that a test can compare both as one
  // string. The problem type is not kept.
  HRESULT ReportProblem(ProblemType, BSTR info, LONG detail) override {
    problems.push_back(tk::com::BstrToUtf8(info) + " " + std::to_string(detail));
    return S_OK;
  }
  HRESULT BeforeCmdExecution() override { return S_OK; }
  HRESULT AfterCmdExecution() override { return S_OK; }
  HRESULT ObjectDeleted(LONG) override { return S_OK; }
  HRESULT CanceledCmdExecution() override { return S_OK; }
  int changes = 0;
  std::vector<std::string> problems;
};

// A condition and a dynamic description in the process-wide catalogue (the
// one conditions listen to), removed again at the end.
class DynamicBoxCondition : public ::testing::Test {
 protected:
  // The event sink is connected before the description is added, and the ASSERT macros stop at the
  // first step that fails, so a test body can rely on the condition, the sink and a non-zero id_.
  void SetUp() override {
    ASSERT_EQ(CCondition::Create(ICondition3::iid, cond_.PutVoid()), S_OK);
    // Works because Create makes a CCondition behind the interface.
    impl_ = static_cast<CCondition*>(cond_.Get());
    events_ = tk::com::MakeComObject<Events>();
    tk::com::ComPtr<IConnectionPoint> point;
    ASSERT_EQ(cond_.As<IConnectionPointContainer>()->FindConnectionPoint(_IConditionEvents3::iid, &point), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(events_->GetUnknown(), &cookie), S_OK);
    id_ = AddGlobal(kDescription);
    ASSERT_GT(id_, 0);
  }
  // The results are ignored because a test may have removed its description already, and a second
  // removal gives E_FAIL. The condition is still alive at this point, so it can be told about the
  // removals.
  void TearDown() override {
    for (LONG id : added_) CObjectTypeCatalog::Get().RemoveObjectMetaDescription(id);
  }
  // Remembers the id for TearDown. Tests should add through this helper, as a description left in
  // the process-wide catalogue would be seen by later tests.
  LONG AddGlobal(const std::string& text) {
    LONG problem = 0, id = 0;
    EXPECT_EQ(CObjectTypeCatalog::Get().AddObjectMetaDescription(Bstr(text), &problem, &id), S_OK) << problem;
    if (id) added_.push_back(id);
    return id;
  }
  // Inside the fixture this hides the free function Read, so tests of conditions reach this one
  // with its option flags.
  HRESULT Read(LONG options, const std::string& xml) {
    return cond_->SetXmlString(static_cast<StringOptionsConstants>(options), Bstr(xml));
  }
  std::string Xml(LONG options) {
    Bstr text;
    // A text no test expects, so a failed write shows up as a difference in the comparison.
    if (FAILED(cond_->GetXmlString(static_cast<StringOptionsConstants>(options), &text))) return "<no xml>";
    return tk::com::BstrToUtf8(text);
  }
  // Gives the first LAD box, or null if the network has none. Tests ask again after reading a new
  // text instead of holding on to the earlier pointer.
  CKopBox* Box() {
    CCondElemIterator it(impl_, true);
    for (CElement* e : it.Elements())
      if (auto* box = dynamic_cast<CKopBox*>(e)) return box;
    return nullptr;
  }

  // The pins must agree with the ones Network() writes by default. IN1 leaves its online string to
  // the INT default, which Network() states as OnlineString="yes"; a real difference would leave
  // the box with type 0.
  static constexpr const char* kDescription =
      "<DOCUMENT><BOX Name=\"MYBOX\" IsDynamic=\"yes\"><LINEIN Name=\"EN\"/><LINEOUT Name=\"ENO\"/>"
      "<INPARAM Name=\"IN1\" Type=\"INT\" IsNumConnectable=\"yes\"/><INPARAM Name=\"IN2\" Type=\"bool\"/>"
      "<OUTPARAM Name=\"OUT\" Type=\"INT\"/></BOX></DOCUMENT>";
  tk::com::ComPtr<ICondition3> cond_;
  tk::com::ComPtr<Events> events_;
  // A plain pointer to the object that cond_ keeps alive; it holds no reference of its own.
  CCondition* impl_ = nullptr;
  LONG id_ = 0;
  // Includes ids that a test has removed itself, as nothing is taken off this list.
  std::vector<LONG> added_;
};

// The network: E1 feeds the box, MW1 and E2 its inputs, MW3 its output,
// the box feeds the coil A1; `box` is the BOX element with its attributes.
std::string Network(const std::string& boxAttrs, const std::string& in1 = "Name=\"IN1\" Type=\"INT\" OnlineString=\"yes\" IsBoolConnectable=\"no\" IsNumConnectable=\"yes\" IsEdgeDriven=\"none\"") {
  // Written exactly as the condition writes it, with the attributes in the same order and the
  // defaults spelled out. Tests can therefore compare the output with this text character by
  // character.
  return "<DOCUMENT Comment=\"\"><Z9ZEMNETWORK><ASSIGN Name=\"=\"><LINEIN><BOX " + boxAttrs +
         "><LINEIN Name=\"EN\"><CONTACT IsFromPowerRail=\"yes\"><OPERAND Name=\"E1\"/></CONTACT></LINEIN>"
         "<LINEOUT Name=\"ENO\"/><INPARAM " + in1 + "><CONTACT><OPERAND Name=\"MW1\"/></CONTACT></INPARAM>"
         "<INPARAM Name=\"IN2\" Type=\"bool\" OnlineString=\"no\" IsBoolConnectable=\"yes\" IsNumConnectable=\"no\" "
         "IsEdgeDriven=\"none\"><CONTACT><OPERAND Name=\"E2\"/></CONTACT></INPARAM>"
         "<OUTPARAM Name=\"OUT\" Type=\"INT\" OnlineString=\"yes\"><OPERAND Name=\"MW3\"/></OUTPARAM></BOX></LINEIN>"
         "<INSTANCE><OPERAND Name=\"A1\"/></INSTANCE></ASSIGN></Z9ZEMNETWORK></DOCUMENT>";
}

// The form that tests compare in. Leaving out the ids keeps the text the same from one read to the
// next.
constexpr LONG kLongCore = zemXMLCoreOnly | zemXMLNoIDs;

// A box marked dynamic whose description equals the catalogue's gets the catalogue id. The four
// forms must carry enough to rebuild the same network, which the comparison in the long core form
// shows.
TEST_F(DynamicBoxCondition, WrittenAndReadBackInEveryForm) {
  const std::string text = Network("Name=\"MYBOX\" IsDynamic=\"yes\"");
  ASSERT_EQ(Read(kLongCore, text), S_OK) << test::LastErrorText();
  EXPECT_EQ(Xml(kLongCore), text);
  struct Case {
    const char* what;
    LONG options;
  };
  const Case cases[] = {
      {"long, core only", kLongCore},
      {"short, core only", test::kShortCore},
      {"long with ids", 0},
      {"short with ids", zemXMLShortForm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from the same network again, so a loss in one form cannot pass into the next case.
    ASSERT_EQ(Read(kLongCore, text), S_OK);
    const std::string written = Xml(c.options);
    // Read with the options it was written with; the short form and the ids are not detected from
    // the text here.
    ASSERT_EQ(Read(c.options, written), S_OK) << written << "\n" << test::LastErrorText();
    EXPECT_EQ(Xml(kLongCore), text);
    CKopBox* box = Box();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->dynamic);
    EXPECT_EQ(box->ElementId(), id_);
    EXPECT_EQ(box->GetBaseType(), zemFunctionElement);
    // EN and ENO are not counted: the two inputs are IN1 and IN2, and the one output is OUT.
    EXPECT_EQ(box->Inputs()->GetCount(), 2);
    EXPECT_EQ(box->Outputs()->GetCount(), 1);
  }
}

// A box keeps the description from its own text. If the name and the pins agree with a dynamic
// type it gets that type's id, otherwise its id is 0 while the base type stays zemFunctionElement.
TEST_F(DynamicBoxCondition, ABoxDescribedOtherwiseLivesOnItsOwnDescription) {
  struct Case {
    const char* what;
    std::string text;
    LONG type;  // -1: the catalogue's dynamic id
  };
  // Differs from the catalogue in two attributes of one pin: not number-connectable, and driven by
  // a rising edge.
  const std::string otherIn1 =
      "Name=\"IN1\" Type=\"INT\" OnlineString=\"yes\" IsBoolConnectable=\"no\" IsNumConnectable=\"no\" "
      "IsEdgeDriven=\"pos\"";
  // The third case has the same pins as the first and another name, so the name alone is enough to
  // miss the catalogue type.
  const Case cases[] = {
      {"as the catalogue describes it", Network("Name=\"MYBOX\" IsDynamic=\"yes\""), -1},
      {"an input described otherwise", Network("Name=\"MYBOX\" IsDynamic=\"yes\"", otherIn1), 0},
      {"a name the catalogue does not know", Network("Name=\"NOBOX\" IsDynamic=\"yes\""), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Read(kLongCore, c.text), S_OK) << test::LastErrorText();
    CKopBox* box = Box();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->dynamic);
    // The real id is known at run time, so the table marks it with -1.
    EXPECT_EQ(box->ElementId(), c.type < 0 ? id_ : c.type);
    EXPECT_EQ(box->GetBaseType(), zemFunctionElement);
    EXPECT_EQ(box->Inputs()->GetCount(), 2);
    // The text comes back with the pins as they were read, not as the catalogue describes them.
    EXPECT_EQ(Xml(kLongCore), c.text);
  }
  // Without the mark the catalogue's dynamic type is not trusted: a generic box.
  ASSERT_EQ(Read(kLongCore, "<DOCUMENT Comment=\"\"><Z9ZEMNETWORK><BOX Name=\"MYBOX\"><LINEIN/><LINEOUT/></BOX>"
                            "</Z9ZEMNETWORK></DOCUMENT>"),
            S_OK)
      << test::LastErrorText();
  ASSERT_TRUE(Box());
  // The name is the same as in the catalogue, but without IsDynamic the box falls back to the
  // general function type.
  EXPECT_EQ(Box()->ElementId(), zemFunctionElement);
  EXPECT_FALSE(Box()->dynamic);
}

// Removing a description takes the type from a box, not its pins. The element is the same one
// before and after, now with id 0 and not valid, and it can still be written and read.
TEST_F(DynamicBoxCondition, RemovedDescriptionLeavesTheBoxOnItsOwnCopy) {
  const std::string text = Network("Name=\"MYBOX\" IsDynamic=\"yes\"");
  ASSERT_EQ(Read(kLongCore, text), S_OK);
  CKopBox* box = Box();
  ASSERT_TRUE(box);
  ASSERT_TRUE(box->IsValid());
  // Taken while the type is known, so the comparison after the removal shows that the short form
  // does not need the catalogue either.
  const std::string shortText = Xml(test::kShortCore);

  const int changes = events_->changes;
  ASSERT_EQ(CObjectTypeCatalog::Get().RemoveObjectMetaDescription(id_), S_OK);
  // The removal has to reach the sink as one content change, not one per pin.
  EXPECT_EQ(events_->changes, changes + 1);
  EXPECT_EQ(box->ElementId(), 0);
  EXPECT_FALSE(box->IsValid());
  EXPECT_TRUE(box->dynamic);
  EXPECT_EQ(box->GetBaseType(), zemFunctionElement);
  EXPECT_EQ(box->Inputs()->GetCount(), 2);
  // The condition still writes the box with its description, and that text
  // reads back to a box of unknown type with the same pins.
  EXPECT_EQ(Xml(kLongCore), text);
  EXPECT_EQ(Xml(test::kShortCore), shortText);
  // Here the text meets a catalogue without MYBOX, so the box is rebuilt from its own description
  // alone.
  ASSERT_EQ(Read(test::kShortCore, shortText), S_OK) << test::LastErrorText();
  EXPECT_EQ(Xml(test::kShortCore), shortText);
  ASSERT_TRUE(Box());
  EXPECT_EQ(Box()->ElementId(), 0);

  // Described again under a new id, the box takes the type once the update
  // tells the conditions about a description equal to its own.
  const LONG again = AddGlobal(BoxText("OTHER", ""));
  // Greater and not equal, because the id of the removed description is not used again.
  ASSERT_GT(again, id_);
  // OTHER matches neither the name nor the pins of the box, so adding it leaves the type at 0.
  EXPECT_EQ(Box()->ElementId(), 0);
  LONG problem = -1;
  ASSERT_EQ(CObjectTypeCatalog::Get().UpdateObjectMetaDescription(again, Bstr(kDescription), &problem), S_OK);
  // The match goes by content and not by id: the box was made under the old id and now takes the
  // new one, because the updated description equals its copy.
  EXPECT_EQ(Box()->ElementId(), again);
  EXPECT_EQ(Xml(kLongCore), text);

  // An update that describes the box otherwise leaves it on its own copy.
  ASSERT_EQ(CObjectTypeCatalog::Get().UpdateObjectMetaDescription(
                again, Bstr(BoxText("MYBOX", "<INPARAM Name=\"IN1\" Type=\"INT\"/>")), &problem),
            S_OK);
  // The update kept the name MYBOX but has one input instead of two. The box drops back to id 0
  // and keeps IN1 and IN2, so no connected operand is lost.
  EXPECT_EQ(Box()->ElementId(), 0);
  EXPECT_EQ(Box()->Inputs()->GetCount(), 2);
  EXPECT_EQ(Xml(kLongCore), text);
}

// An FBD box follows the catalogue's descriptions as a LAD box does.
TEST_F(DynamicBoxCondition, FbdBoxFollowsRemovalAndUpdate) {
  // The language is set before the text is read, so that the same network is built from FBD
  // elements.
  ASSERT_EQ(cond_->put_Language(zemFUP), S_OK);
  const std::string text = Network("Name=\"MYBOX\" IsDynamic=\"yes\"");
  ASSERT_EQ(Read(kLongCore, text), S_OK) << test::LastErrorText();
  // Box() looks for LAD boxes and would find nothing here. This searches again on each call, which
  // is needed after a new text has been read.
  const auto box = [&]() -> CFupBoxImpl* {
    const CCondElemIterator elements(impl_, true);
    for (CElement* e : elements)
      if (auto* b = dynamic_cast<CFupBox*>(e)) return b;
    return nullptr;
  };
  ASSERT_TRUE(box());
  EXPECT_EQ(box()->ElementId(), id_);
  const std::string shortText = Xml(test::kShortCore);

  ASSERT_EQ(CObjectTypeCatalog::Get().RemoveObjectMetaDescription(id_), S_OK);
  EXPECT_EQ(box()->ElementId(), 0);
  EXPECT_FALSE(box()->IsValid());
  EXPECT_EQ(Xml(test::kShortCore), shortText);
  // With the description gone, the short text must still give an FBD box that writes itself the
  // same way.
  ASSERT_EQ(Read(test::kShortCore, shortText), S_OK) << test::LastErrorText();
  EXPECT_EQ(Xml(test::kShortCore), shortText);

  const LONG again = AddGlobal(BoxText("OTHER", ""));
  LONG problem = -1;
  ASSERT_EQ(CObjectTypeCatalog::Get().UpdateObjectMetaDescription(again, Bstr(kDescription), &problem), S_OK);
  EXPECT_EQ(box()->ElementId(), again);
  // Getting the type back also makes the box valid again, which the LAD test does not look at.
  EXPECT_TRUE(box()->IsValid());
  ASSERT_EQ(CObjectTypeCatalog::Get().UpdateObjectMetaDescription(
                again, Bstr(BoxText("MYBOX", "<INPARAM Name=\"IN1\" Type=\"INT\"/>")), &problem),
            S_OK);
  EXPECT_EQ(box()->ElementId(), 0);
}

// The rule is tried in two ways, for a box inserted by editing and for a whole text that is read.
// Both must agree with passesCheck.
TEST_F(DynamicBoxCondition, IncrementalCheckRefusesBoxesBehindSeriesInParallelBranches) {
  struct Case {
    const char* what;
    std::string logic;
    bool passesCheck;
  };
  const std::string box =
      "<BOX Name=\"ADD_I\"><LINEIN><CONTACT><OPERAND Name=\"E3\"/></CONTACT></LINEIN><LINEOUT/>"
      "<INPARAM><CONTACT><OPERAND Name=\"MW1\"/></CONTACT></INPARAM><INPARAM><CONTACT><OPERAND Name=\"MW2\"/>"
      "</CONTACT></INPARAM><OUTPARAM><OPERAND Name=\"MW3\"/></OUTPARAM></BOX>";
  // In the first case contact E1 stands in series before the OR that holds the box. In the second
  // the OR begins at the line itself, and in the third the branches hold just contacts, which the
  // rule does not concern.
  const Case cases[] = {
      {"box in a branch behind a contact",
       "<AND><CONTACT IsFromPowerRail=\"yes\"><OPERAND Name=\"E1\"/></CONTACT><OR>" + box +
           "<CONTACT><OPERAND Name=\"E2\"/></CONTACT></OR></AND>",
       false},
      {"branch from the rail", "<OR>" + box + "<CONTACT IsFromPowerRail=\"yes\"><OPERAND Name=\"E2\"/></CONTACT></OR>",
       true},
      {"contacts only",
       "<AND><CONTACT IsFromPowerRail=\"yes\"><OPERAND Name=\"E1\"/></CONTACT><OR><CONTACT><OPERAND Name=\"E3\"/>"
       "</CONTACT><CONTACT><OPERAND Name=\"E2\"/></CONTACT></OR></AND>",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = "<DOCUMENT Comment=\"\"><Z9ZEMNETWORK><ASSIGN Name=\"=\"><LINEIN>" + c.logic +
                             "</LINEIN><INSTANCE><OPERAND Name=\"A1\"/></INSTANCE></ASSIGN></Z9ZEMNETWORK></DOCUMENT>";
    // With the check off even the refused layout can be read, which gives the editing half a box
    // to work on.
    ASSERT_EQ(cond_->put_EnableIncrementalCheck(VARIANT_FALSE), S_OK);
    ASSERT_EQ(Read(kLongCore, text), S_OK) << test::LastErrorText();
    // The same rule for a box placed there by editing.
    CKopBox* placed = Box();
    const LONG sub = test::IdOf("FunctionElement SUB_I");
    // The case with contacts only has no box, so the editing half is left out for it.
    if (placed) {
      // Proves that the insertion is possible in itself, so a refusal below can come from the
      // check alone.
      EXPECT_TRUE(KopCanInsertBox(placed, 1, sub));
      ASSERT_EQ(cond_->put_EnableIncrementalCheck(VARIANT_TRUE), S_OK);
      EXPECT_EQ(KopCanInsertBox(placed, 1, sub), c.passesCheck);
      ASSERT_EQ(cond_->put_EnableIncrementalCheck(VARIANT_FALSE), S_OK);
    }
    // Puts in a network that is known to be good while the check is off, so that the read under
    // test has something to replace or to leave in place.
    ASSERT_EQ(Read(kLongCore, Network("Name=\"MYBOX\" IsDynamic=\"yes\"")), S_OK);
    ASSERT_EQ(cond_->put_EnableIncrementalCheck(VARIANT_TRUE), S_OK);
    EXPECT_EQ(Read(kLongCore, text), c.passesCheck ? S_OK : E_FAIL);
    if (!c.passesCheck) {
      // Fatal, because calling back() on an empty vector is undefined.
      ASSERT_FALSE(events_->problems.empty());
      // The sink joined the info text and the detail code, so this covers both parts of the
      // report.
      EXPECT_EQ(events_->problems.back(), "Incremental Syntax Check " + std::to_string(zemXMLLangNotSupported));
      EXPECT_TRUE(Box());  // the network stays as it was
    }
  }
}

}  // namespace dynamic_box_test
