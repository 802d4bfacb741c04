// Sub-conditions pasted and dropped at an element of a network: the
// insertion rules, the merged network, the element left selected, and undo
// and redo of the paste as one step.
#include "condition/model/document/sub_condition.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "condition/model/com/zem_data_object.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/kop_links.h"
#include "condition/model/include/zem_interfaces.h"
#include "condition/model/xml/xml_model_reader.h"
#include "platform/resources/language_resources.h"
#include "tests/condition/condition_test_support.h"

namespace sub_condition_test {

using namespace zem;
using tk::com::Bstr;
using tk::com::ComPtr;
using zem::test::kShortCore;
using zem::test::KopLinkFaults;
using zem::test::KopLogicText;
using zem::test::XmlWithIds;

ComPtr<ICondition3> Kop(const char* text) { return zem::test::KopCondition(text); }
ComPtr<ICondition3> Fup(const char* text) { return zem::test::FupCondition(text); }
CElement* Find(ICondition3* c, const std::string& label) { return zem::test::ElementByLabel(c, label); }
std::string Name(IUnknown* element) { return zem::test::ElementLabel(element); }
VARIANT UnknownArg(IUnknown* object) { return zem::test::UnknownVariant(object); }
VARIANT BstrArg(const std::string& text) { return zem::test::BstrVariant(text); }
std::string UndoText(ICondition3* c) { return zem::test::NewestUndoText(c); }

CCondition* Part(ICondition3* c) { return static_cast<CCondition*>(c); }

std::string Xml(ICondition3* c) {
  Bstr text;
  if (FAILED(c->GetXmlString(static_cast<StringOptionsConstants>(kShortCore), &text))) return "<no xml>";
  return tk::com::BstrToUtf8(text);
}

ComPtr<IClipboardActions> Actions(CElement* e) {
  ComPtr<IClipboardActions> a;
  if (e) {
    EXPECT_EQ(e->Unknown()->QueryInterface(IClipboardActions::iid, a.PutVoid()), S_OK);
  }
  return a;
}

// What is pasted: a LAD condition (its text) handed over as condition data
// or as its XML.
struct Clip {
  ComPtr<ICondition3> source;
  LONG format;
  VARIANT data;
  Clip(const char* text, bool asXml) : source(Kop(text)) {
    if (asXml) {
      format = ZemClipboardFormat(kZemFormatXml);
      Bstr text;
      EXPECT_EQ(source->GetXmlString(static_cast<StringOptionsConstants>(0), &text), S_OK);
      data = BstrArg(tk::com::BstrToUtf8(text));
    } else {
      format = ZemClipboardFormat(kZemFormatCondition);
      data = UnknownArg(source.Get());
    }
  }
  ~Clip() { VariantClear(&data); }
  Clip(const Clip&) = delete;
  Clip& operator=(const Clip&) = delete;
};

std::string WithoutBranchRefs(const std::string& xml) {
  return std::regex_replace(xml, std::regex("(BD|BR)=\"-?[0-9]+\""), "$1=\"\"");
}

// The logic of either language: the LAD text, or the text the FBD network
// writes.
std::string Logic(ICondition3* c) {
  if (Part(c)->GetLanguage() == zemKOP) return KopLogicText(c);
  return zem::test::FupLogicText(c);
}

// Undo of the newest step (at `position`) gives back the exact network
// before, redo the network after (a branch point takes a new provisional id
// whenever the network is read, also on redo; everything else keeps its
// id).
void ExpectUndoRedo(ICondition3* c, const std::string& before, const std::string& after, LONG position = 0) {
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(c->get_UndoManager(&undo), S_OK);
  ASSERT_EQ(undo->Undo(position), S_OK);
  EXPECT_EQ(XmlWithIds(c), before);
  ASSERT_EQ(undo->Redo(position), S_OK);
  EXPECT_EQ(WithoutBranchRefs(XmlWithIds(c)), WithoutBranchRefs(after));
}

struct Row {
  const char* what;
  bool fbd;
  const char* start;   // condition text of the network
  const char* target;  // label of the selected element
  const char* pasted;  // condition text of what is pasted
  bool allowed;
  const char* logic;     // logic after the paste (unchanged when refused)
  const char* xml;       // short core XML after the paste, "" when refused
  const char* selected;  // the element left selected
  // Pasted as condition data (1), as XML (2) or both (3). An FBD condition
  // copied whole names a target: it goes to targets only, XML with no real
  // target goes to inputs only.
  int formats = 0;
};

const Row kRows[] = {
    {"contacts after a contact", false, "A2 := E3 AND E4", "E3", "E1 AND E2", true, "E3 AND E1 AND E2 AND E4",
     "<DC Co=\"\"><Z9><A N=\"\"><LI><AN><C IF=\"y\"><O N=\"E3\"/></C><C><O N=\"E1\"/></C><C><O N=\"E2\"/></C><C>"
     "<O N=\"E4\"/></C></AN></LI><I><O N=\"A2\"/></I></A></Z9></DC>",
     "E4", 3},
    {"at the coil: in front of it", false, "A2 := E3 AND E4", "A2", "E1", true, "E3 AND E4 AND E1",
     "<DC Co=\"\"><Z9><A N=\"\"><LI><AN><C IF=\"y\"><O N=\"E3\"/></C><C><O N=\"E4\"/></C><C><O N=\"E1\"/></C>"
     "</AN></LI><I><O N=\"A2\"/></I></A></Z9></DC>",
     "A2", 3},
    {"at the start element: first in the row", false, "A2 := E3", "start", "E1", true, "E1 AND E3",
     "<DC Co=\"\"><Z9><A N=\"\"><LI><AN><C IF=\"y\"><O N=\"E1\"/></C><C><O N=\"E3\"/></C></AN></LI><I>"
     "<O N=\"A2\"/></I></A></Z9></DC>",
     "E3", 1},
    {"a parallel branch into a branch", false, "A2 := (E3 OR E4) AND E5", "E4", "E1 OR E2", true,
     "(E3 OR E4 AND (E1 OR E2 ))AND E5",
     "<DC Co=\"\"><Z9><A N=\"\"><LI><AN><OR><C IF=\"y\"><O N=\"E3\"/></C><AN><C IF=\"y\"><O N=\"E4\"/></C><OR>"
     "<C><O N=\"E1\"/></C><C><O N=\"E2\"/></C></OR></AN></OR><C><O N=\"E5\"/></C></AN></LI><I><O N=\"A2\"/></I>"
     "</A></Z9></DC>",
     "7", 3},
    {"at a branch close: the row before it", false, "A2 := (E3 OR E4) AND E5", "close", "E1", true,
     "(E3 OR E4 AND E1 )AND E5",
     "<DC Co=\"\"><Z9><A N=\"\"><LI><AN><OR><C IF=\"y\"><O N=\"E3\"/></C><AN><C IF=\"y\"><O N=\"E4\"/></C><C>"
     "<O N=\"E1\"/></C></AN></OR><C><O N=\"E5\"/></C></AN></LI><I><O N=\"A2\"/></I></A></Z9></DC>",
     "7", 1},
    {"a real coil before a real coil: parallel coils", false, "A2 := E3 AND E4", "E4", "A1 := E1", true, "<none>",
     "<DC Co=\"\"><Z9><A N=\"\"><LI><BP BD=\"-12\"><BI><AN><C IF=\"y\"><O N=\"E3\"/></C><C><O N=\"E4\"/></C><C>"
     "<O N=\"E1\"/></C></AN></BI><BO><A N=\"\"><LI><BV BR=\"-12\"/></LI><I><O N=\"A1\"/></I></A></BO></BP></LI>"
     "<I><O N=\"A2\"/></I></A></Z9></DC>",
     "6", 3},
    {"a real coil takes the place of the empty one", false, "E3 AND E4", "E4", "A1 := E1", true,
     "E3 AND E4 AND E1",
     "<DC Co=\"\"><Z9><A N=\"\"><LI><AN><C IF=\"y\"><O N=\"E3\"/></C><C><O N=\"E4\"/></C><C><O N=\"E1\"/></C>"
     "</AN></LI><I><O N=\"A1\"/></I></A></Z9></DC>",
     "A1", 3},
    {"a coil where no coil follows: refused", false, "A2 := E3 AND E4", "E3", "A1 := E1", false, "E3 AND E4", "",
     "", 3},
    {"FBD: a network after an input of an AND box", true, "A2(=) := E3 AND E4", "E3", "E1 OR E2", true,
     "A2 (=) :=E3 AND (E1 OR E2 )AND E4",
     "<DC Co=\"\"><Z9><A N=\"=\"><LI><AN><C IF=\"y\"><O N=\"E3\"/></C><OR><C IF=\"y\"><O N=\"E1\"/></C><C IF=\"y\">"
     "<O N=\"E2\"/></C></OR><C><O N=\"E4\"/></C></AN></LI><I><O N=\"A2\"/></I></A></Z9></DC>",
     "15", 2},
    {"FBD: an OR box takes an AND network", true, "A2(=) := E3 OR E4", "E4", "E1 AND E2", true,
     "A2 (=) :=E3 OR E4 OR (E1 AND E2 )",
     "<DC Co=\"\"><Z9><A N=\"=\"><LI><OR><C IF=\"y\"><O N=\"E3\"/></C><C IF=\"y\"><O N=\"E4\"/></C><AN><C IF=\"y\">"
     "<O N=\"E1\"/></C><C><O N=\"E2\"/></C></AN></OR></LI><I><O N=\"A2\"/></I></A></Z9></DC>",
     "15", 2},
    {"FBD: a box whose first input holds an operand: refused", true, "A2(=) := E3 AND E4", "and", "E1 OR E2",
     false, "A2 (=) :=E3 AND E4", "", "", 2},
    {"FBD: a network with a target at an input: refused", true, "A2(=) := E3 AND E4", "E3", "A1(=) := E1 OR E2",
     false, "A2 (=) :=E3 AND E4", "", "", 2},
    {"FBD: a whole condition at the target: its logic goes in front of the network's", true, "A2(=) := E3 AND E4",
     "assign", "E1 OR E2", true, "A2 (=) :=(E3 AND E4 )OR E2",
     "<DC Co=\"\"><Z9><A N=\"=\"><LI><OR><AN><C IF=\"y\"><O N=\"E3\"/></C><C><O N=\"E4\"/></C></AN><C IF=\"y\">"
     "<O N=\"E2\"/></C></OR></LI><I><O N=\"A2\"/></I></A></Z9></DC>",
     "15", 1},
    {"FBD: a condition with a target at the target: it joins the chain of targets", true, "A2(=) := E3 AND E4",
     "assign", "A1(=) := E1 OR E2", true, "A2 (=) :=A1 (=) :=(E3 AND E4 )OR E2",
     "<DC Co=\"\"><Z9><A N=\"=\"><LI><BP BD=\"BP1\"><BI><OR><AN><C IF=\"y\"><O N=\"E3\"/></C><C><O N=\"E4\"/>"
     "</C></AN><C IF=\"y\"><O N=\"E2\"/></C></OR></BI><BO><A N=\"=\"><LI N=\"\"><BV BR=\"BP1\"/></LI><I>"
     "<O N=\"A1\"/></I></A></BO></BP></LI><I><O N=\"A2\"/></I></A></Z9></DC>",
     "15", 3},
    {"FBD: a target in place of the empty one", true, "E3 AND E4", "assign", "A1(=) := E1 OR E2", true,
     "A1 (=) :=(E3 AND E4 )OR E2",
     "<DC Co=\"\"><Z9><A N=\"=\"><LI><OR><AN><C IF=\"y\"><O N=\"E3\"/></C><C><O N=\"E4\"/></C></AN>"
     "<C IF=\"y\"><O N=\"E2\"/></C></OR></LI><I><O N=\"A1\"/></I></A></Z9></DC>",
     "15", 3},
    {"FBD: logic without a target at the target: refused", true, "A2(=) := E3 AND E4", "assign", "E1 OR E2", false,
     "A2 (=) :=E3 AND E4", "", "", 2},
};

// The paste as the control makes it: the selected element's clipboard
// actions, condition XML as the text format; LAD also as condition data.
TEST(SubConditionPaste, ScenarioTable) {
  for (const Row& row : kRows) {
    for (bool asXml : {false, true}) {
      if ((row.formats & (asXml ? 2 : 1)) == 0) continue;
      SCOPED_TRACE(std::string(row.what) + (asXml ? " (XML)" : " (condition)"));
      ComPtr<ICondition3> c = row.fbd ? Fup(row.start) : Kop(row.start);
      ComPtr<ICondition3> source = row.fbd ? Fup(row.pasted) : Kop(row.pasted);
      VARIANT data;
      LONG format = ZemClipboardFormat(kZemFormatCondition);
      if (asXml) {
        Bstr text;
        ASSERT_EQ(source->GetXmlString(static_cast<StringOptionsConstants>(0), &text), S_OK);
        data = BstrArg(tk::com::BstrToUtf8(text));
        format = ZemClipboardFormat(kZemFormatXml);
      } else {
        data = UnknownArg(source.Get());
      }
      const std::string before = XmlWithIds(c.Get());
      const std::string sourceBefore = XmlWithIds(source.Get());
      ComPtr<IClipboardActions> actions = Actions(Find(c.Get(), row.target));
      ASSERT_TRUE(actions);
      VARIANT none;
      VariantInit(&none);
      VARIANT_BOOL can = VARIANT_FALSE;
      EXPECT_EQ(actions->CanPaste(none, format, data, zemAppend, &can), row.allowed ? S_OK : S_FALSE);
      EXPECT_EQ(can, row.allowed ? VARIANT_TRUE : VARIANT_FALSE);
      // The check changes neither condition.
      EXPECT_EQ(XmlWithIds(c.Get()), before);
      VARIANT selection;
      VariantInit(&selection);
      EXPECT_EQ(actions->Paste(&selection, format, data, zemAppend), row.allowed ? S_OK : S_FALSE);
      EXPECT_EQ(XmlWithIds(source.Get()), sourceBefore);
      EXPECT_EQ(Logic(c.Get()), row.logic);
      if (!row.allowed) {
        EXPECT_EQ(XmlWithIds(c.Get()), before);
        EXPECT_EQ(UndoText(c.Get()), "<none>");
        VariantClear(&selection);
        VariantClear(&data);
        continue;
      }
      EXPECT_EQ(Xml(c.Get()), row.xml);
      if (!row.fbd) {
        EXPECT_EQ(KopLinkFaults(Part(c.Get())), "");
      }
      EXPECT_EQ(selection.vt == VT_UNKNOWN ? Name(selection.punkVal) : "-", row.selected);
      EXPECT_EQ(UndoText(c.Get()), row.fbd ? "FUP-Elemente einfügen" : "KOP-Elemente einfügen");
      // One undo step: back to the exact network before, and forward again.
      ExpectUndoRedo(c.Get(), before, XmlWithIds(c.Get()));
      VariantClear(&selection);
      VariantClear(&data);
    }
  }
}

// A pasted chain of targets joins the network's chain at its innermost
// target; the pasted chain's first target goes next to its logic, which the
// network's old logic now feeds at its first input.
TEST(SubConditionPaste, AChainOfTargetsJoinsTheNetworksChain) {
  // The chain B2 <- B1 <- ((E1 AND E2) OR E6), made by a paste itself.
  ComPtr<ICondition3> source = Fup("B2(=) := E1 AND E2");
  {
    ComPtr<ICondition3> b1 = Fup("B1(=) := E5 OR E6");
    VARIANT one = UnknownArg(b1.Get());
    VARIANT none;
    VariantInit(&none);
    ASSERT_EQ(Actions(Find(source.Get(), "assign"))->Paste(&none, ZemClipboardFormat(kZemFormatCondition), one,
                                                          zemAppend),
              S_OK);
    VariantClear(&none);
    VariantClear(&one);
  }
  ASSERT_EQ(Logic(source.Get()), "B2 (=) :=B1 (=) :=(E1 AND E2 )OR E6");
  Bstr chain;
  ASSERT_EQ(source->GetXmlString(static_cast<StringOptionsConstants>(0), &chain), S_OK);
  ComPtr<ICondition3> c = Fup("A2(=) := E3 OR E4");
  const std::string before = XmlWithIds(c.Get());
  ComPtr<IClipboardActions> actions = Actions(Find(c.Get(), "assign"));
  VARIANT data = BstrArg(tk::com::BstrToUtf8(chain));
  VARIANT selection;
  VariantInit(&selection);
  ASSERT_EQ(actions->Paste(&selection, ZemClipboardFormat(kZemFormatXml), data, zemAppend), S_OK);
  EXPECT_EQ(Logic(c.Get()), "A2 (=) :=B1 (=) :=B2 (=) :=((E3 OR E4 )AND E2 )OR E6");
  EXPECT_EQ(Xml(c.Get()),
            "<DC Co=\"\"><Z9><A N=\"=\"><LI><BP BD=\"BP1\"><BI><OR><AN><OR><C IF=\"y\"><O N=\"E3\"/></C><C IF=\"y\">"
            "<O N=\"E4\"/></C></OR><C><O N=\"E2\"/></C></AN><C IF=\"y\"><O N=\"E6\"/></C></OR></BI><BO><A N=\"=\"><LI "
            "N=\"\"><BV BR=\"BP1\"/></LI><I><O N=\"B2\"/></I></A><A N=\"=\"><LI N=\"\"><BV BR=\"BP1\"/></LI><I><O "
            "N=\"B1\"/></I></A></BO></BP></LI><I><O N=\"A2\"/></I></A></Z9></DC>");
  EXPECT_EQ(selection.vt == VT_UNKNOWN ? Name(selection.punkVal) : "-", "15");
  EXPECT_EQ(UndoText(c.Get()), "FUP-Elemente einfügen");
  ExpectUndoRedo(c.Get(), before, XmlWithIds(c.Get()));
  VariantClear(&selection);
  VariantClear(&data);
}

// ---- at a box input ------------------------------------------------------------------

// An input of a LAD box by the box's instance text and the input's name.
CElement* BoxInput(ICondition3* c, const std::string& instance, const std::string& name) {
  for (CElement* e : CCondElemIterator(Part(c), true)) {
    auto* box = dynamic_cast<CKopBox*>(e);
    if (!box || !box->InstanceOperand() || box->InstanceOperand()->Text() != instance || !box->Inputs()) continue;
    for (const auto& pin : box->Inputs()->Pins())
      if (pin->GetPinName() == name) return pin.Get();
  }
  return nullptr;
}

struct PinRow {
  const char* what;
  const char* start;
  const char* box;
  const char* input;
  const char* pasted;
  bool allowed;
  const char* xml;  // short core XML afterwards
};

const char* const kSr = "COIL ( =, x ) := FUNCTION ( SR, INSTANCE := M1, S := a, Q := , R := e )";

const PinRow kPinRows[] = {
    {"logic becomes the feeding row of a free input", kSr, "M1", "R", "E1 AND E2", true,
     R"(<DC Co=""><Z9><A N="="><LI><BX N="SR"><LI><C IF="y"><O N="a"/></C></LI><LO/><I><O N="M1"/></I>)"
     R"(<IP><AN><C IF="y"><O N="E1"/></C><C><O N="E2"/></C></AN></IP></BX></LI><I><O N="x"/></I></A></Z9></DC>)"},
    {"a branch becomes the feeding row of a free input", kSr, "M1", "R", "E1 OR E2", true,
     R"(<DC Co=""><Z9><A N="="><LI><BX N="SR"><LI><C IF="y"><O N="a"/></C></LI><LO/><I><O N="M1"/></I>)"
     R"(<IP><OR><C IF="y"><O N="E1"/></C><C IF="y"><O N="E2"/></C></OR></IP></BX></LI><I><O N="x"/></I></A>)"
     R"(</Z9></DC>)"},
    {"logic joins a fed input in series", "fed", "M1", "R", "E1 AND E2", true,
     R"(<DC Co=""><Z9><A N="="><LI><BX N="SR"><LI><C IF="y"><O N="a"/></C></LI><LO/><I><O N="M1"/></I>)"
     R"(<IP><AN><C IF="y"><O N="c"/></C><C><O N="E1"/></C><C><O N="E2"/></C></AN></IP></BX></LI><I><O N="x"/></I>)"
     R"(</A></Z9></DC>)"},
    {"a real coil is not taken at an input", kSr, "M1", "R", "A1 := E1", false, nullptr},
    {"an input that logic may not feed",
     "COIL ( =, x ) := FUNCTION ( TON, INSTANCE := T1, IN := a, Q := , PT := T#5S, ET := MD4 )", "T1", "PT", "E1",
     false, nullptr},
};

// A sub-condition pasted or dropped at a box input: its logic feeds the
// input (the input's own coil-less position takes no coil); undo and redo
// give the exact networks back.
TEST(SubConditionPaste, AtABoxInput) {
  for (const PinRow& row : kPinRows) {
    for (const bool drop : {false, true}) {
      SCOPED_TRACE(std::string(row.what) + (drop ? " (drop)" : " (paste)"));
      const bool fed = std::string(row.start) == "fed";
      ComPtr<ICondition3> c = Kop(fed ? kSr : row.start);
      if (fed) {
        // The input R fed by c, by a paste of its own.
        ComPtr<ICondition3> feed = Kop("c");
        VARIANT arg = UnknownArg(feed.Get());
        VARIANT left;
        VariantInit(&left);
        ASSERT_EQ(Actions(BoxInput(c.Get(), "M1", "R"))
                      ->Paste(&left, ZemClipboardFormat(kZemFormatCondition), arg, zemAppend),
                  S_OK);
        VariantClear(&left);
        VariantClear(&arg);
      }
      ComPtr<ICondition3> source = Kop(row.pasted);
      CElement* pin = BoxInput(c.Get(), row.box, row.input);
      ASSERT_NE(pin, nullptr);
      const std::string before = XmlWithIds(c.Get());
      const std::string sourceBefore = XmlWithIds(source.Get());
      VARIANT data = UnknownArg(source.Get());
      const LONG format = ZemClipboardFormat(kZemFormatCondition);
      ComPtr<IClipboardActions> actions = Actions(pin);
      VARIANT_BOOL can = VARIANT_FALSE;
      ComPtr<IConditionElement> dropTarget;
      if (drop) {
        EXPECT_EQ(actions->CanDrop(format, data, VARIANT_TRUE, 1, &dropTarget, &can), row.allowed ? S_OK : S_FALSE);
      } else {
        EXPECT_EQ(actions->CanPaste(VARIANT{}, format, data, zemAppend, &can), row.allowed ? S_OK : S_FALSE);
      }
      EXPECT_EQ(can == VARIANT_TRUE, row.allowed);
      EXPECT_EQ(XmlWithIds(c.Get()), before) << "the test changes nothing";
      VARIANT selection;
      VariantInit(&selection);
      const HRESULT hr =
          drop ? actions->Drop(format, data, VARIANT_TRUE, 1) : actions->Paste(&selection, format, data, zemAppend);
      EXPECT_EQ(XmlWithIds(source.Get()), sourceBefore);
      if (!row.allowed) {
        EXPECT_NE(hr, S_OK);
        EXPECT_EQ(XmlWithIds(c.Get()), before);
        EXPECT_EQ(UndoText(c.Get()), "<none>");
        VariantClear(&data);
        continue;
      }
      ASSERT_EQ(hr, S_OK) << zem::test::LastErrorText();
      EXPECT_EQ(Xml(c.Get()), row.xml);
      EXPECT_EQ(KopLinkFaults(Part(c.Get())), "");
      if (!drop) {
        EXPECT_EQ(selection.vt == VT_UNKNOWN ? ElementOf(selection.punkVal) : nullptr, pin) << "the input stays selected";
      }
      EXPECT_EQ(UndoText(c.Get()), "KOP-Elemente einfügen");
      const std::string after = XmlWithIds(c.Get());
      // The network reads back as written.
      ComPtr<ICondition3> back = Kop("");
      ASSERT_EQ(back->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(Xml(c.Get()))), S_OK);
      EXPECT_EQ(Xml(back.Get()), row.xml);
      // The newest step only (a fed input was made by a step of its own).
      ExpectUndoRedo(c.Get(), before, after, fed ? 1 : 0);
      VariantClear(&selection);
      VariantClear(&data);
    }
  }
  // A locked or online condition takes nothing at a box input.
  for (const bool online : {false, true}) {
    SCOPED_TRACE(online ? "online" : "locked");
    ComPtr<ICondition3> c = Kop(kSr);
    if (online) {
      ASSERT_EQ(c->put_WorkMode(zemOnline), S_OK);
    } else {
      ASSERT_EQ(c->put_Lock(zemLockStructure), S_OK);
    }
    const std::string before = XmlWithIds(c.Get());
    ComPtr<ICondition3> source = Kop("E1 AND E2");
    VARIANT data = UnknownArg(source.Get());
    ComPtr<IClipboardActions> actions = Actions(BoxInput(c.Get(), "M1", "R"));
    VARIANT_BOOL can = VARIANT_TRUE;
    ComPtr<IConditionElement> dropTarget;
    actions->CanDrop(ZemClipboardFormat(kZemFormatCondition), data, VARIANT_TRUE, 1, &dropTarget, &can);
    EXPECT_EQ(can, VARIANT_FALSE);
    VARIANT selection;
    VariantInit(&selection);
    actions->Paste(&selection, ZemClipboardFormat(kZemFormatCondition), data, zemAppend);
    actions->Drop(ZemClipboardFormat(kZemFormatCondition), data, VARIANT_TRUE, 1);
    EXPECT_EQ(XmlWithIds(c.Get()), before);
    EXPECT_EQ(UndoText(c.Get()), "<none>");
    VariantClear(&selection);
    VariantClear(&data);
  }
  // Condition XML is not pasted at a box input.
  ComPtr<ICondition3> c = Kop(kSr);
  ComPtr<IClipboardActions> actions = Actions(BoxInput(c.Get(), "M1", "R"));
  VARIANT xml = BstrArg(Xml(Kop("E1").Get()));
  VARIANT_BOOL can = VARIANT_TRUE;
  EXPECT_EQ(actions->CanPaste(VARIANT{}, ZemClipboardFormat(kZemFormatXml), xml, zemAppend, &can), S_FALSE);
  VARIANT selection;
  VariantInit(&selection);
  EXPECT_EQ(actions->Paste(&selection, ZemClipboardFormat(kZemFormatXml), xml, zemAppend), E_FAIL);
  VariantClear(&xml);
}

// ---- networks with boxes fed by logic, and the type restriction --------------------------

// The SR box whose R input is fed by the row `feed` (made by a paste of its
// own), behind the power rail and before the empty coil.
ComPtr<ICondition3> PreConnected(const char* feed) {
  ComPtr<ICondition3> c = Kop("FUNCTION ( SR, INSTANCE := M1, S := a, Q := , R := e )");
  ComPtr<ICondition3> row = Kop(feed);
  VARIANT arg = UnknownArg(row.Get());
  VARIANT left;
  VariantInit(&left);
  EXPECT_EQ(Actions(BoxInput(c.Get(), "M1", "R"))->Paste(&left, ZemClipboardFormat(kZemFormatCondition), arg, zemAppend),
            S_OK);
  VariantClear(&left);
  VariantClear(&arg);
  return c;
}

struct GateRow {
  const char* what;
  const char* start;   // condition text of the network
  const char* target;  // label of the selected element
  bool preConnected;   // the pasted network has a box fed by logic, else `pasted`
  const char* pasted;
  bool incrementalCheck;
  bool allowed;
  const char* logic;  // afterwards (the short XML where there is no text)
};

const GateRow kGateRows[] = {
    // A network whose box inputs are fed by logic goes only to the start of
    // a plain chain (pasted as condition data).
    {"fed box at the start element", "(E4 OR E5) AND E6", "start", true, nullptr, false, true,
     R"(<DC Co=""><Z9><A N=""><LI><AN><OR><AN><BX N="SR"><LI><C IF="y"><O N="a"/></C></LI><LO/><I><O N="M1"/></I>)"
     R"(<IP><C IF="y"><O N="c"/></C></IP></BX><C><O N="E4"/></C></AN><C IF="y"><O N="E5"/></C></OR><C><O N="E6"/></C>)"
     R"(</AN></LI><OA/></A></Z9></DC>)"},
    {"fed box at the open element after the start", "(E4 OR E5) AND E6", "open", true, nullptr, false, true,
     R"(<DC Co=""><Z9><A N=""><LI><AN><OR><AN><BX N="SR"><LI><C IF="y"><O N="a"/></C></LI><LO/><I><O N="M1"/></I>)"
     R"(<IP><C IF="y"><O N="c"/></C></IP></BX><C><O N="E4"/></C></AN><C IF="y"><O N="E5"/></C></OR><C><O N="E6"/></C>)"
     R"(</AN></LI><OA/></A></Z9></DC>)"},
    {"fed box in the middle of a row", "(E4 OR E5) AND E6", "E4", true, nullptr, false, false,
     "(E4 OR E5 )AND E6"},
    {"fed box at the end of a row", "(E4 OR E5) AND E6", "E6", true, nullptr, false, false, "(E4 OR E5 )AND E6"},
    {"fed box after a contact", "E3 AND E6", "E3", true, nullptr, false, false, "E3 AND E6"},
    {"plain logic after a contact", "E3 AND E6", "E3", false, "E1 AND E2", false, true, "E3 AND E1 AND E2 AND E6"},
    // Boxes, midlines and negations go only where function elements may
    // stand (under the incremental check: not inside a parallel branch that
    // does not start at the rail).
    {"a midline in a branch", "E3 AND (E4 OR E5) AND E6", "E4", false, "E1 AND MIDLINE ( P , M2 )", false, true,
     "E3 AND (E4 AND E1 AND MIDLINE ( P, M2  ) OR E5 )AND E6"},
    {"a midline in a branch under the incremental check", "E3 AND (E4 OR E5) AND E6", "E4", false,
     "E1 AND MIDLINE ( P , M2 )", true, false, "E3 AND (E4 OR E5 )AND E6"},
    {"a midline in series under the incremental check", "E3 AND (E4 OR E5) AND E6", "E6", false,
     "E1 AND MIDLINE ( P , M2 )", true, true, "E3 AND (E4 OR E5 )AND E6 AND E1 AND MIDLINE ( P, M2  )"},
    {"contacts in a branch under the incremental check", "E3 AND (E4 OR E5) AND E6", "E4", false, "E1 AND E2", true,
     true, "E3 AND (E4 AND E1 AND E2 OR E5 )AND E6"},
};

// The paste test and the paste of condition data and of its XML agree on
// every row; an accepted paste is one step that undo and redo take back
// and forth exactly.
TEST(SubConditionPaste, PreConnectedNetworksAndTheTypeRestriction) {
  for (const GateRow& row : kGateRows) {
    for (const bool asXml : {false, true}) {
      // Condition XML is not pasted at the start and open elements, where
      // such a network goes: condition data only.
      if (asXml && row.preConnected) continue;
      SCOPED_TRACE(std::string(row.what) + (asXml ? " (XML)" : " (condition)"));
      ComPtr<ICondition3> c = Kop(row.start);
      if (row.incrementalCheck) {
        ASSERT_EQ(c->put_EnableIncrementalCheck(VARIANT_TRUE), S_OK);
      }
      ComPtr<ICondition3> source = row.preConnected ? PreConnected("c") : Kop(row.pasted);
      VARIANT_BOOL pre = VARIANT_FALSE;
      ASSERT_EQ(source->get_HasPreConnectFunction(&pre), S_OK);
      ASSERT_EQ(pre == VARIANT_TRUE, row.preConnected);
      LONG format = ZemClipboardFormat(kZemFormatCondition);
      VARIANT data = UnknownArg(source.Get());
      if (asXml) {
        // The long form, as the clipboard carries it.
        Bstr text;
        ASSERT_EQ(source->GetXmlString(static_cast<StringOptionsConstants>(0), &text), S_OK);
        VariantClear(&data);
        data = BstrArg(tk::com::BstrToUtf8(text));
        format = ZemClipboardFormat(kZemFormatXml);
      }
      const std::string before = XmlWithIds(c.Get());
      CElement* at = Find(c.Get(), row.target);
      ASSERT_NE(at, nullptr);
      ComPtr<IClipboardActions> actions = Actions(at);
      VARIANT_BOOL can = VARIANT_FALSE;
      EXPECT_EQ(actions->CanPaste(VARIANT{}, format, data, zemAppend, &can), row.allowed ? S_OK : S_FALSE);
      ComPtr<IConditionElement> dropAt;
      VARIANT_BOOL canDrop = VARIANT_FALSE;
      actions->CanDrop(format, data, VARIANT_TRUE, 1, &dropAt, &canDrop);
      EXPECT_EQ(canDrop == VARIANT_TRUE, row.allowed);
      EXPECT_EQ(XmlWithIds(c.Get()), before) << "the tests change nothing";
      VARIANT selection;
      VariantInit(&selection);
      const HRESULT hr = actions->Paste(&selection, format, data, zemAppend);
      // A network with a box fed by logic has no condition text: its XML.
      const std::string logic = KopLogicText(c.Get());
      EXPECT_EQ(logic == "<none>" ? Xml(c.Get()) : logic, row.logic);
      EXPECT_EQ(KopLinkFaults(Part(c.Get())), "");
      if (row.allowed) {
        EXPECT_EQ(hr, S_OK) << zem::test::LastErrorText();
        EXPECT_EQ(UndoText(c.Get()), "KOP-Elemente einfügen");
        ComPtr<ICondition3> back = Kop("");
        ASSERT_EQ(back->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(Xml(c.Get()))), S_OK);
        EXPECT_EQ(WithoutBranchRefs(Xml(back.Get())), WithoutBranchRefs(Xml(c.Get())));
        ExpectUndoRedo(c.Get(), before, XmlWithIds(c.Get()));
      } else {
        EXPECT_EQ(hr, S_FALSE);
        EXPECT_EQ(XmlWithIds(c.Get()), before);
        EXPECT_EQ(UndoText(c.Get()), "<none>");
      }
      VariantClear(&selection);
      VariantClear(&data);
    }
  }
}

// Every element of a few networks with branches and boxes: where the test
// allows the paste, the paste links the network soundly and undo gives the
// exact network back; where it refuses, the paste changes nothing.
TEST(SubConditionPaste, AtEveryElementTheTestAndThePasteAgree) {
  struct Set {
    bool fbd;
    std::vector<const char*> networks;
    std::vector<const char*> pasted;
  } sets[] = {
      {false,
       {"A2 := E3 AND (E4 OR E5) AND E6", "COIL ( =, x ) := FUNCTION ( SR, INSTANCE := M1, S := a, Q := , R := e )",
        "COIL ( =, x ) := a AND (b OR c AND #1# )",
        "COIL ( =, x ) := FUNCTION ( TON, INSTANCE := T1, IN := a OR b, Q := , PT := T#5S, ET := MD4 )"},
       {"E1 AND E2", "E1 OR E2", "A1 := E1"}},
      {true, {"A2(=) := E3 AND (E4 OR E5)", "E3 AND E4"}, {"E1 OR E2", "A1(=) := E1 AND E2"}},
  };
  for (const Set& set : sets) {
    for (const char* network : set.networks) {
      for (const char* what : set.pasted) {
        const auto make = [&](const char* text) { return set.fbd ? Fup(text) : Kop(text); };
        const size_t count = CCondElemIterator(Part(make(network).Get()), false).Count();
        for (size_t i = 0; i < count * 3; ++i) {
          // Each element three times: condition data pasted, dropped, and
          // condition XML pasted.
          const int how = static_cast<int>(i % 3);
          SCOPED_TRACE(std::string(network) + " / " + what + " at #" + std::to_string(i / 3) + " how " +
                       std::to_string(how));
          ComPtr<ICondition3> c = make(network);
          ComPtr<ICondition3> source = make(what);
          CElement* at = CCondElemIterator(Part(c.Get()), false).Elements()[i / 3];
          SCOPED_TRACE("element id " + std::to_string(at->ElementId()));
          const std::string before = XmlWithIds(c.Get());
          LONG format = ZemClipboardFormat(kZemFormatCondition);
          VARIANT data = UnknownArg(source.Get());
          if (how == 2) {
            VariantClear(&data);
            data = BstrArg(Xml(source.Get()));
            format = ZemClipboardFormat(kZemFormatXml);
          }
          ComPtr<IClipboardActions> actions = Actions(at);
          VARIANT_BOOL can = VARIANT_FALSE;
          ComPtr<IConditionElement> dropTarget;
          if (how == 1) {
            actions->CanDrop(format, data, VARIANT_TRUE, 1, &dropTarget, &can);
          } else {
            actions->CanPaste(VARIANT{}, format, data, zemAppend, &can);
          }
          EXPECT_EQ(XmlWithIds(c.Get()), before) << "the test changes nothing";
          VARIANT selection;
          VariantInit(&selection);
          const HRESULT hr = how == 1 ? actions->Drop(format, data, VARIANT_TRUE, 1)
                                      : actions->Paste(&selection, format, data, zemAppend);
          if (!set.fbd) {
            EXPECT_EQ(KopLinkFaults(Part(c.Get())), "");
          }
          if (can == VARIANT_TRUE) {
            EXPECT_EQ(hr, S_OK) << zem::test::LastErrorText();
            EXPECT_EQ(UndoText(c.Get()), set.fbd ? "FUP-Elemente einfügen" : "KOP-Elemente einfügen");
            // The merged network reads back as it is written.
            ComPtr<ICondition3> back = make("");
            ASSERT_EQ(back->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(Xml(c.Get()))), S_OK);
            EXPECT_EQ(WithoutBranchRefs(Xml(back.Get())), WithoutBranchRefs(Xml(c.Get())));
            ExpectUndoRedo(c.Get(), before, XmlWithIds(c.Get()));
          } else {
            EXPECT_NE(hr, S_OK);
            EXPECT_EQ(XmlWithIds(c.Get()), before);
          }
          VariantClear(&selection);
          VariantClear(&data);
        }
      }
    }
  }
}

// The texts of a paste and of a drop come from the language resources by
// origin; both fall back to the same built-in text.
TEST(SubConditionPaste, UndoTextsByOrigin) {
  ComPtr<ICondition3> c = Kop("A1 := E1");
  const tk::resources::BuiltinString texts[] = {
      {863, "LAD paste"}, {877, "LAD drop"}, {864, "FBD paste"}, {876, "FBD drop"}};
  for (const bool fromResources : {true, false}) {
    std::vector<tk::resources::BuiltinString> table(std::begin(texts), std::end(texts));
    if (!fromResources)
      for (auto& t : table) t.text = "";
    tk::resources::RegisterBuiltinStrings(table);
    EXPECT_EQ(CCmdInsertSubCndKop(Part(c.Get()), 1).GetDescription(), fromResources ? "LAD paste" : "KOP-Elemente einfügen");
    EXPECT_EQ(CCmdInsertSubCndKop(Part(c.Get()), 2).GetDescription(), fromResources ? "LAD drop" : "KOP-Elemente einfügen");
    EXPECT_EQ(CCmdInsertSubCndFup(Part(c.Get()), 1).GetDescription(), fromResources ? "FBD paste" : "FUP-Elemente einfügen");
    EXPECT_EQ(CCmdInsertSubCndFup(Part(c.Get()), 2).GetDescription(), fromResources ? "FBD drop" : "FUP-Elemente einfügen");
  }
}

// A paste that replaces the coil or the whole network keeps to the rules:
// replace mode takes no condition data, and text that is no network is
// refused.
TEST(SubConditionPaste, ReplaceModeAndBadTextChangeNothing) {
  ComPtr<ICondition3> c = Kop("A2 := E3 AND E4");
  const std::string before = XmlWithIds(c.Get());
  Clip clip("E1", false);
  ComPtr<IClipboardActions> actions = Actions(Find(c.Get(), "E3"));
  VARIANT none;
  VariantInit(&none);
  VARIANT_BOOL can = VARIANT_TRUE;
  EXPECT_EQ(actions->CanPaste(none, clip.format, clip.data, zemReplace, &can), S_FALSE);
  VARIANT selection;
  VariantInit(&selection);
  EXPECT_EQ(actions->Paste(&selection, clip.format, clip.data, zemReplace), E_FAIL);
  VARIANT bad = BstrArg("<DC><Z9><A N=\"=\"><LI>");
  EXPECT_EQ(actions->CanPaste(none, ZemClipboardFormat(kZemFormatXml), bad, zemAppend, &can), S_FALSE);
  EXPECT_EQ(actions->Paste(&selection, ZemClipboardFormat(kZemFormatXml), bad, zemAppend), E_FAIL);
  VariantClear(&bad);
  EXPECT_EQ(XmlWithIds(c.Get()), before);
  EXPECT_EQ(UndoText(c.Get()), "<none>");
}

// A merge that stops halfway (here: a sub-network that is nothing but its
// start element, after the network took it over) leaves the network, its
// elements and its index as they were, and records no undo step.
TEST(SubConditionPaste, AMergeThatStopsHalfwayLeavesTheNetworkAsItWas) {
  ComPtr<ICondition3> c = Kop("A2 := E3 AND E4");
  CCondition* cond = Part(c.Get());
  const std::string before = XmlWithIds(c.Get());
  const size_t held = cond->HeldElementCount();
  ComPtr<ICondition3> other = Kop("E1");
  CElement* target = Find(c.Get(), "E3");
  ASSERT_NE(target, nullptr);
  const LONG targetId = target->Id();

  XmlReadResult read;
  XmlReadProblem problem;
  CStringOptions options = cond->Options();
  options.Set(zemXMLShortForm | zemXMLCoreOnly | zemXMLNoIDs);
  ASSERT_EQ(ReadKopXml(cond, "<DC><Z9><A N=\"\"><LI/><OA/></A></Z9></DC>", options, false, &read, &problem), S_OK);
  // Only the start element of that network goes in: the rest is dropped.
  DetachedNetwork sub;
  for (auto& unknown : read.elements) {
    CElement* e = ElementOf(unknown.Get());
    if (IsKopStart(e)) {
      sub.start = e;
      e->right = nullptr;
      sub.elements.push_back(unknown);
    } else {
      e->left = e->right = nullptr;
      cond->UnregisterElement(e->Id(), e->Face());
      e->SetDeleted(true);
    }
  }
  ASSERT_NE(sub.start, nullptr);
  auto command = std::make_unique<CCmdInsertSubCndKop>(cond, 1);
  PastedConditionInfo info;
  info.start = Part(other.Get())->StartElementPart();  // what the rules look at
  command->SetSourceInfo(info);
  command->SetTarget(target);
  command->SetSubNetwork(std::move(sub));
  ASSERT_TRUE(command->CanExecute());
  EXPECT_FALSE(cond->ExecuteCommand(std::move(command)));
  EXPECT_EQ(XmlWithIds(c.Get()), before);
  EXPECT_EQ(cond->HeldElementCount(), held);
  EXPECT_EQ(KopLinkFaults(cond), "");
  EXPECT_NE(cond->FindElement(targetId), nullptr);
  EXPECT_EQ(UndoText(c.Get()), "<none>");
}

// A pasted network that is nothing but a coil, at a network whose coil is
// the empty one, is a coil insertion of its own: an undo step recorded
// before the paste's step. Undoing the first gives back the network before.
TEST(SubConditionPaste, ACoilAloneIsACoilInsertionOfItsOwn) {
  ComPtr<ICondition3> c = Kop("E3 AND E4");
  const std::string before = XmlWithIds(c.Get());
  ComPtr<ICondition3> source = Kop("A1(=) :=");
  VARIANT arg = UnknownArg(source.Get());
  VARIANT selection;
  VariantInit(&selection);
  ASSERT_EQ(Actions(Find(c.Get(), "E4"))->Paste(&selection, ZemClipboardFormat(kZemFormatCondition), arg, zemAppend),
            S_OK);
  EXPECT_EQ(Xml(c.Get()),
            "<DC Co=\"\"><Z9><A N=\"=\"><LI><AN><C IF=\"y\"><O N=\"E3\"/></C><C><O N=\"E4\"/></C></AN></LI><I>"
            "<O N=\"A1\"/></I></A></Z9></DC>");
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(c->get_UndoManager(&undo), S_OK);
  Bstr first, second;
  ASSERT_EQ(undo->get_Description(0, &first), S_OK);
  ASSERT_EQ(undo->get_Description(1, &second), S_OK);
  EXPECT_EQ(tk::com::BstrToUtf8(first), "Spule ersetzen");
  EXPECT_EQ(tk::com::BstrToUtf8(second), "KOP-Elemente einfügen");
  ASSERT_EQ(undo->Undo(0), S_OK);
  EXPECT_EQ(XmlWithIds(c.Get()), before);
  VariantClear(&arg);
  VariantClear(&selection);
}

}  // namespace sub_condition_test
