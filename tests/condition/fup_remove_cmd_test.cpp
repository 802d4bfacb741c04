// Removing FBD elements through the condition as the editor does it
// (CanRemoveMany, RemoveMany, RemoveManyEx): the network each removal leaves,
// undo and redo of the removal, the ObjectDeleted ids, the element made
// current, the lone assignment that is emptied instead of removed, and the
// refusals (structure lock, online mode, nothing removable).
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/com.h"
#include "platform/com/safearray.h"
#include "tests/condition/condition_test_support.h"

namespace fup_remove_cmd_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using zem::CCondition;
using zem::CElement;
using zem::CFupBoxImpl;
using zem::CFupConnect;
using zem::test::kShortCore;

// With ids: what undo and redo must give back exactly.
constexpr LONG kWithIds = zemXMLShortForm | zemXMLCoreOnly;

// Serves both directions: Load feeds this text to SetXmlString, and the expected networks are
// compared with GetXmlString character by character. An added blank or attribute here would break
// every comparison made through it.
std::string Doc(const std::string& network) { return "<DC Co=\"\"><Z9>" + network + "</Z9></DC>"; }
std::string C(const std::string& text) { return "<C><O N=\"" + text + "\"/></C>"; }
// Items are written in the order given, and item k becomes input k of the box, counted from 1 as
// in the paths of At. And({C("E1"), C("E2")}) therefore has E1 at "A/1:1" and E2 at "A/1:2" once
// it stands in an Assign.
std::string Group(const char* tag, std::initializer_list<std::string> items) {
  std::string out = std::string("<") + tag + ">";
  for (const std::string& item : items) out += item;
  return out + "</" + tag + ">";
}
std::string And(std::initializer_list<std::string> items) { return Group("AN", items); }
std::string Or(std::initializer_list<std::string> items) { return Group("OR", items); }
// The text in `in` goes in as it is, so it may be a contact, a whole box or a hand-written
// fragment such as the OR with an open branch in the table below.
std::string Assign(const std::string& in, const char* name = "A1") {
  return "<A N=\"=\"><LI>" + in + "</LI><I><O N=\"" + name + "\"/></I></A>";
}
// The outer assignment `outer` fed by the inner one `inner`, which is fed by
// `in`.
std::string Chain(const std::string& in, const char* inner, const char* outer) {
  // The text nests differently from the paths: `in` is written first, under the mark BP1, and the
  // inner assignment refers back to it by the same mark, so the two must stay equal. In the paths,
  // "A" is the outer assignment, "A/1" the inner one and "A/1/1" the box given as `in`.
  return std::string("<A N=\"=\"><LI><BP BD=\"BP1\"><BI>") + in + "</BI><BO><A N=\"=\"><LI N=\"\"><BV BR=\"BP1\"/></LI>" +
         "<I><O N=\"" + inner + "\"/></I></A></BO></BP></LI><I><O N=\"" + outer + "\"/></I></A>";
}
// The order of the arguments matters to the expectations: when the edge box is removed, `in` is
// handed on and `flag` disappears with the box.
std::string Edge(const char* flag, const char* in) {
  return std::string("<BC N=\"POS\"><LI/><LO/><I><O N=\"") + flag + "\"/></I><IP><O N=\"" + in + "\"/></IP></BC>";
}
// The greater-than sign is written as an XML entity because it stands in an attribute. Both
// operands use the same tag, so only their order tells them apart: `a` is the one that goes on
// when the comparator is removed.
std::string Compare(const char* a, const char* b) {
  return std::string("<BC N=\"&gt;\"><LI/><LO/><IP><O N=\"") + a + "\"/></IP><IP><O N=\"" + b + "\"/></IP></BC>";
}
// A box with one input: the line input CLK.
std::string Trigger(const char* name, const std::string& in, const char* instance) {
  // `in` may be another Trigger, which is how the table builds a chain of boxes with one input
  // each.
  return std::string("<BX N=\"") + name + "\"><LI>" + in + "</LI><LO/><I><O N=\"" + instance + "\"/></I></BX>";
}
// Only the line input varies. The other operands are fixed, and the table row that empties the
// line input repeats them literally, so a change here must be made there too.
std::string Pulse(const std::string& in) {
  return "<BX N=\"S_IMPULS\"><LI>" + in +
         "</LI><LO/><I><O N=\"T1\"/></I><IP><C><O N=\"T#1S\"/></C></IP><IP><C><O N=\"E9\"/></C></IP>"
         "<OP><O N=\"MW10\"/></OP><OP><O N=\"MW12\"/></OP></BX>";
}

using EventLog = zem::test::ConditionEventLog;
using Selection = zem::test::ElementArray;

// One row of the table. The paths in `selection` and `deleted` are resolved before the removal,
// the path in `current` afterwards, so the same text can name different elements. In a refused row
// `current` is not looked at.
struct Case {
  const char* name;
  std::string network;
  // The order is free and some rows use it: {"A/1:3", "A/1:1"} names the later pin first.
  std::vector<std::string> selection;  // paths (see At)
  const char* left;                    // the network afterwards; null: refused
  const char* current;                 // path of the current element afterwards; "" none
  // Ids are sorted before the comparison, so the order here does not matter. The list can be
  // shorter than the selection: with "A/1:1" and its box "A/1" selected, only the box is reported.
  std::vector<std::string> deleted;    // paths of the elements whose ids are reported
};

// Holds one condition in FBD mode together with a log connected to its events. The tests drive it
// through the COM interface and use the implementation pointer to find elements by path.
class FupRemoveCmd : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  // Also called by tests that go through several networks, so that ids, undo history and events of
  // one network do not reach the next. A failing ASSERT ends this function but not its caller.
  void Fresh() {
    cond_ = nullptr;
    ASSERT_EQ(CCondition::Create(ICondition3::iid, cond_.PutVoid()), S_OK);
    // A plain pointer to the object cond_ holds. It adds no reference and is valid until the next
    // Fresh.
    impl_ = static_cast<CCondition*>(cond_.Get());
    ASSERT_EQ(cond_->put_Language(zemFUP), S_OK);
    // Each condition gets a log of its own, so nothing recorded for an earlier one can slip into a
    // comparison.
    log_ = tk::com::MakeComObject<EventLog>();
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(cond_.As<IConnectionPointContainer>()->FindConnectionPoint(_IConditionEvents3::iid, &point), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(log_->GetUnknown(), &cookie), S_OK);
  }
  void Load(const std::string& network) {
    ASSERT_EQ(cond_->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(Doc(network))), S_OK)
        << zem::test::LastErrorText();
    // Starts with a different language, so a getter that writes nothing cannot pass the check
    // below. The check matters because At expects FBD boxes.
    ConditionConstants language = zemKOP;
    ASSERT_EQ(cond_->get_Language(&language), S_OK);
    ASSERT_EQ(language, zemFUP);
    // Whatever was recorded up to here is dropped, so the event lists in the tests begin with the
    // removal itself.
    log_->Clear();
  }
  // The default leaves the ids out, as needed for comparison with hand-written text; kWithIds is
  // for comparing a network with its own earlier state. The failure text matches no expected
  // document.
  std::string Xml(LONG options = kShortCore) {
    Bstr text;
    if (FAILED(cond_->GetXmlString(static_cast<StringOptionsConstants>(options), &text))) return "<no xml>";
    return tk::com::BstrToUtf8(text);
  }
  // The element at `path`: "A" is the top assignment, "/k" goes on to the
  // box that feeds input k, ":k" names input pin k of the box reached.
  CElement* At(const std::string& path) {
    // If the network does not start with an FBD box, the cast gives null, the loop is skipped and
    // the check at the end reports the path.
    auto* box = dynamic_cast<CFupBoxImpl*>(impl_->StartElementPart());
    // Starts behind the leading "A". For "A/1/2:1" the first round reads k = 1 and moves to index
    // 3, the second reads k = 2 and moves to index 5, where the colon ends the loop and input pin
    // 1 of that box is taken.
    size_t i = 1;
    while (box && i < path.size() && path[i] == '/') {
      const size_t end = path.find_first_of("/:", i + 1);
      // For the last step `end` is npos; the length is then far too large, and substr cuts it at
      // the end of the string. "A/1" still gives "1".
      const LONG k = std::stol(path.substr(i + 1, end - i - 1));
      // A missing pin, or one without a source box, turns `box` into null. That ends the loop and
      // leads to the failed expectation below.
      box = box->Input(k) ? box->Input(k)->SourceBox() : nullptr;
      i = end == std::string::npos ? path.size() : end;
    }
    CElement* found = box;
    if (box && i < path.size() && path[i] == ':') found = box->Input(std::stol(path.substr(i + 1)));
    // Records a failure but does not stop the test, so null can reach the caller.
    EXPECT_NE(found, nullptr) << path;
    return found;
  }
  // Keeps the order of the paths and also keeps null for a path that leads nowhere, which lets Run
  // count the misses.
  std::vector<CElement*> AtAll(const std::vector<std::string>& paths) {
    std::vector<CElement*> out;
    for (const std::string& p : paths) out.push_back(At(p));
    return out;
  }
  ComPtr<IZemUndoManager> Undo() {
    ComPtr<IZemUndoManager> undo;
    EXPECT_EQ(cond_->get_UndoManager(&undo), S_OK);
    return undo;
  }
  // Reads the description at index 0, the first removal after Load in the tests that use it.
  std::string UndoText() {
    Bstr description;
    if (FAILED(Undo()->get_Description(0, &description))) return "<none>";
    return tk::com::BstrToUtf8(description);
  }

  void Run(const Case& c);

  ComPtr<ICondition3> cond_;
  // Same object as cond_, without a reference of its own.
  CCondition* impl_ = nullptr;
  ComPtr<EventLog> log_;
};

// ---- each removal and the network it leaves --------------------------------------


const std::vector<Case>& Cases() {
  // The XML alone does not show whether a box is still there, since one with a single input is
  // written as its operand. Taking pin 2 off AND(E1, E2) and taking the AND away leave the same
  // text, but the current element is "A/1:1" in the first case, a pin of the remaining AND, and
  // "A:1" in the second, the pin of the assignment. Keep `current` exact for that reason.
  static const std::vector<Case> cases = {
      // Pins of logic boxes.
      {"second pin of a two-input AND", Assign(And({C("E1"), C("E2")})), {"A/1:2"},
       R"(<A N="="><LI><C><O N="E1"/></C></LI><I><O N="A1"/></I></A>)", "A/1:1", {"A/1:2"}},
      {"first pin of a two-input AND", Assign(And({C("E1"), C("E2")})), {"A/1:1"},
       R"(<A N="="><LI><C><O N="E2"/></C></LI><I><O N="A1"/></I></A>)", "A/1:1", {"A/1:1"}},
      {"middle pin of a three-input OR", Assign(Or({C("E1"), C("E2"), C("E3")})), {"A/1:2"},
       R"(<A N="="><LI><OR><C><O N="E1"/></C><C><O N="E3"/></C></OR></LI><I><O N="A1"/></I></A>)", "A/1:1",
       {"A/1:2"}},
      {"the only pin of an AND", Assign(And({C("E1")})), {"A/1:1"}, nullptr, "", {}},
      {"the pin before an open branch: the open branch becomes an empty input",
       Assign("<OR>" + C("E1") + "<OB/></OR>"), {"A/1:1"},
       R"(<A N="="><LI/><I><O N="A1"/></I></A>)", "A/1:1", {"A/1:1"}},
      {"a pin fed by a box: the network behind it goes", Assign(And({C("E1"), Or({C("E2"), C("E3")})})), {"A/1:2"},
       R"(<A N="="><LI><AN><C><O N="E1"/></C><C><O N="??.?"/></C></AN></LI><I><O N="A1"/></I></A>)", "A", {}},
      // Boxes.
      {"AND with operands at a lone assignment", Assign(And({C("E1"), C("E2")})), {"A/1"},
       R"(<A N="="><LI><C><O N="E1"/></C></LI><I><O N="A1"/></I></A>)", "A:1", {"A/1"}},
      {"OR inside AND hands its first operand on", Assign(And({C("E1"), Or({C("E2"), C("E3")})})), {"A/1/2"},
       R"(<A N="="><LI><AN><C><O N="E1"/></C><C><O N="E2"/></C></AN></LI><I><O N="A1"/></I></A>)", "A/1:2",
       {"A/1/2"}},
      {"AND whose first input is a box", Assign(And({Or({C("E1"), C("E2")}), C("E3")})), {"A/1"},
       R"(<A N="="><LI><OR><C><O N="E1"/></C><C><O N="E2"/></C></OR></LI><I><O N="A1"/></I></A>)", "A:1",
       {"A/1"}},
      {"AND whose second input is a box: the box hangs at the assignment",
       Assign(And({C("E1"), Or({C("E2"), C("E3")})})), {"A/1"},
       R"(<A N="="><LI><C><O N="E1"/></C></LI><I><O N="A1"/></I>)"
       R"(<VL><LI><OR><C><O N="E2"/></C><C><O N="E3"/></C></OR></LI></VL></A>)",
       "A:1", {"A/1"}},
      {"the head box of a network hanging at the assignment: the network goes",
       R"(<A N="="><LI><C><O N="E1"/></C></LI><I><O N="A1"/></I><VL><LI><AN><OR><C><O N="E2"/></C>)"
       R"(<C><O N="E3"/></C></OR><C><O N="E4"/></C></AN></LI></VL></A>)",
       {"A/2"}, R"(<A N="="><LI><C><O N="E1"/></C></LI><I><O N="A1"/></I></A>)", "A", {"A/2"}},
      {"comparator: its first operand goes on", Assign(Or({Compare("MW1", "MW2"), C("E1")})), {"A/1/1"},
       R"(<A N="="><LI><OR><C><O N="MW1"/></C><C><O N="E1"/></C></OR></LI><I><O N="A1"/></I></A>)", "A/1:1",
       {"A/1/1"}},
      {"edge box: its input goes on", Assign(And({Edge("M9.0", "E2"), C("E1")})), {"A/1/1"},
       R"(<A N="="><LI><AN><C><O N="E2"/></C><C><O N="E1"/></C></AN></LI><I><O N="A1"/></I></A>)", "A/1:1",
       {"A/1/1"}},
      {"function box fed by logic", Assign(Pulse(And({C("E1"), C("E2")}))), {"A/1"},
       R"(<A N="="><LI><AN><C><O N="E1"/></C><C><O N="E2"/></C></AN></LI><I><O N="A1"/></I></A>)", "A:1",
       {"A/1"}},
      {"line input of a function box fed by logic", Assign(Pulse(And({C("E1"), C("E2")}))), {"A/1:1"},
       R"(<A N="="><LI><BX N="S_IMPULS"><LI/><LO/><I><O N="T1"/></I>)"
       R"(<IP><C><O N="T#1S"/></C></IP><IP><C><O N="E9"/></C></IP><OP><O N="MW10"/></OP><OP><O N="MW12"/></OP>)"
       R"(</BX></LI><I><O N="A1"/></I></A>)",
       "A", {}},
      // Assignments.
      {"top of a chain of two assignments", Chain(And({C("E1"), C("E2")}), "M1", "A1"), {"A"},
       R"(<A N="="><LI><AN><C><O N="E1"/></C><C><O N="E2"/></C></AN></LI><I><O N="M1"/></I></A>)", "A", {"A"}},
      {"inner assignment of a chain", Chain(And({C("E1"), C("E2")}), "M1", "A1"), {"A/1"},
       R"(<A N="="><LI><AN><C><O N="E1"/></C><C><O N="E2"/></C></AN></LI><I><O N="A1"/></I></A>)", "A:1",
       {"A/1"}},
      {"pin of the top fed by the inner assignment", Chain(And({C("E1"), C("E2")}), "M1", "A1"), {"A:1"},
       R"(<A N="="><LI><AN><C><O N="E1"/></C><C><O N="E2"/></C></AN></LI><I><O N="A1"/></I></A>)", "A:1", {}},
      {"AND with operands feeding an assignment of a chain", Chain(And({C("E1"), C("E2")}), "M1", "A1"),
       {"A/1/1"}, nullptr, "", {}},
      {"pin of an assignment holding an operand", Assign(C("E1")), {"A:1"}, nullptr, "", {}},
      {"lone assignment: emptied", Assign(And({C("E1"), C("E2")})), {"A"},
       R"(<A N=""><LI><AN><C><O N="E1"/></C><C><O N="E2"/></C></AN></LI><OA/></A>)", "A", {"A"}},
      {"empty assignment", "<A N=\"\"><LI>" + C("E1") + "</LI><OA/></A>", {"A"}, nullptr, "", {}},
      // Selections.
      {"two pins of a three-input AND", Assign(And({C("E1"), C("E2"), C("E3")})), {"A/1:3", "A/1:1"},
       R"(<A N="="><LI><C><O N="E2"/></C></LI><I><O N="A1"/></I></A>)", "A/1:1", {"A/1:1", "A/1:3"}},
      {"both pins of an AND at the assignment: the last one stays", Assign(And({C("E1"), C("E2")})),
       {"A/1:1", "A/1:2"}, R"(<A N="="><LI><C><O N="E2"/></C></LI><I><O N="A1"/></I></A>)", "A/1:1", {"A/1:1"}},
      {"a pin of an inner two-input box: the box goes too", Assign(And({C("E1"), Or({C("E2"), C("E3")})})),
       {"A/1/2:1", "A/1/2:2"},
       R"(<A N="="><LI><AN><C><O N="E1"/></C><C><O N="E3"/></C></AN></LI><I><O N="A1"/></I></A>)", "A/1:2",
       {"A/1/2:1", "A/1/2:2"}},
      {"an AND box and one of its pins", Assign(And({C("E1"), Or({C("E2"), C("E3")})})), {"A/1:1", "A/1"},
       R"(<A N="="><LI><C><O N="E1"/></C></LI><I><O N="A1"/></I>)"
       R"(<VL><LI><OR><C><O N="E2"/></C><C><O N="E3"/></C></OR></LI></VL></A>)",
       "A:1", {"A/1"}},
      {"an OR box and a pin of the AND it feeds", Assign(And({C("E1"), Or({C("E2"), C("E3")})})),
       {"A/1/2", "A/1:1"}, R"(<A N="="><LI><C><O N="E2"/></C></LI><I><O N="A1"/></I></A>)", "A/1:1",
       {"A/1/2", "A/1:1"}},
      {"a chain of boxes with one input each", Assign(Trigger("F_TRIG", Trigger("R_TRIG", And({C("E1"), C("E2")}), "M1"), "M2")),
       {"A/1/1:1", "A:1"},
       R"(<A N="="><LI><AN><C><O N="E1"/></C><C><O N="E2"/></C></AN></LI><I><O N="A1"/></I></A>)", "A:1",
       {}},
      {"top of a chain and a pin", Chain(And({C("E1"), C("E2")}), "M1", "A1"), {"A", "A/1/1:1"},
       R"(<A N="="><LI><C><O N="E2"/></C></LI><I><O N="M1"/></I></A>)", "A/1:1", {"A", "A/1/1:1"}},
      {"lone assignment and a pin", Assign(And({C("E1"), C("E2")})), {"A", "A/1:2"},
       R"(<A N=""><LI><C><O N="E1"/></C></LI><OA/></A>)", "A/1:1", {"A", "A/1:2"}},
      {"nothing removable", "<A N=\"\"><LI>" + C("E1") + "</LI><OA/></A>", {"A", "A:1"}, nullptr, "", {}},
  };
  return cases;
}

// Removes the case's selection; checks the network left, the ids reported
// deleted, the current element, and that undo gives the network back exactly
// and redo repeats the removal.
void FupRemoveCmd::Run(const Case& c) {
  Fresh();
  Load(c.network);
  // Taken before anything is asked of the condition, so it also shows whether a mere CanRemoveMany
  // or a refused removal changed something.
  const std::string before = Xml(kWithIds);
  const std::vector<CElement*> elements = AtAll(c.selection);
  // Stops here on a bad path in the table, before a null element gets into the selection.
  ASSERT_EQ(std::count(elements.begin(), elements.end(), nullptr), 0);
  // The ids must be read now. After "A/1:1" is removed from AND(E1, E2), the same path leads to
  // the pin of E2, which has another id.
  std::vector<LONG> expectDeleted;
  for (const std::string& p : c.deleted) {
    CElement* e = At(p);
    ASSERT_NE(e, nullptr);
    expectDeleted.push_back(e->Id());
  }
  std::sort(expectDeleted.begin(), expectDeleted.end());
  Selection selection(elements, false);
  VARIANT_BOOL can = VARIANT_FALSE;
  // Both answers are stored first and judged later, because whether they should be a success
  // depends on c.left. The question comes before the removal, while the selected elements are
  // still in the network.
  const HRESULT judged = cond_->CanRemoveMany(selection.Get(), &can);
  ComPtr<IConditionElement> current;
  const HRESULT removed = cond_->RemoveManyEx(selection.Get(), &current);
  // A refusal may be S_FALSE or E_FAIL. An empty assignment gives E_FAIL, for example, while a
  // selection that stands for nothing gives S_FALSE. In either case the network keeps its ids and
  // no deletion is reported.
  if (!c.left) {
    EXPECT_EQ(judged, S_FALSE);
    EXPECT_EQ(can, VARIANT_FALSE);
    EXPECT_TRUE(removed == S_FALSE || removed == E_FAIL) << std::hex << removed;
    EXPECT_EQ(Xml(kWithIds), before);
    EXPECT_EQ(log_->deleted, std::vector<LONG>{});
    return;
  }
  EXPECT_EQ(judged, S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  ASSERT_EQ(removed, S_OK) << zem::test::LastErrorText();
  EXPECT_EQ(Xml(), Doc(c.left));
  std::vector<LONG> deleted = log_->deleted;
  std::sort(deleted.begin(), deleted.end());
  // Compared as sorted lists and not as sets, so an id reported twice fails as well.
  EXPECT_EQ(deleted, expectDeleted);
  if (*c.current) {
    // Resolved in the network left by the removal, and therefore before the undo below brings the
    // old one back.
    CElement* expected = At(c.current);
    ASSERT_TRUE(current);
    ASSERT_NE(expected, nullptr);
    // Compares COM identity, since two interface pointers to one object need not have the same
    // value.
    EXPECT_TRUE(tk::com::IsSameObject(current.Get(), expected->Unknown())) << "current";
  } else {
    EXPECT_FALSE(current);
  }
  // Index 0 is the removal just made. This works because neither Load nor CanRemoveMany leaves a
  // command before it.
  ASSERT_EQ(Undo()->Undo(0), S_OK);
  EXPECT_EQ(Xml(kWithIds), before) << "undo";
  // A box of one input is written as none: a redone network may lack it,
  // so redo is compared by the network's text without ids.
  ASSERT_EQ(Undo()->Redo(0), S_OK) << zem::test::LastErrorText();
  EXPECT_EQ(Xml(), Doc(c.left)) << "redo";
}

TEST_F(FupRemoveCmd, EachRemovalLeavesItsNetworkAndUndoesAndRedoes) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // A failing ASSERT inside Run ends that row, and the loop goes on with the next one under its
    // own trace name.
    Run(c);
  }
}

// Every element of a few networks, alone and with each other one: what the
// condition judges removable is removed, and undo gives the network back
// exactly; what it refuses changes nothing.
TEST_F(FupRemoveCmd, EverySelectionOfOneOrTwoElementsUndoes) {
  // Between them the networks hold nested logic boxes, a comparator, an edge box, a chain of
  // assignments and function boxes that feed each other. No expected results are written down; the
  // condition's own judgement is what the removal is held against.
  const std::string networks[] = {
      Assign(And({C("E1"), Or({C("E2"), Compare("MW1", "MW2")}), C("E4")})),
      Chain(And({Or({C("E4"), C("E5")}), Edge("M9.0", "E2")}), "M1", "A1"),
      Assign(Pulse(Or({Trigger("R_TRIG", And({C("E1"), C("E2")}), "M1"), C("E3")}))),
  };
  for (const std::string& network : networks) {
    SCOPED_TRACE(network);
    Fresh();
    Load(network);
    const std::string before = Xml(kWithIds);
    // Fixed once for the network. Each round checks that it finds as many elements again, which
    // holds only if the undo before it put all of them back.
    const size_t count = zem::CCondElemIterator(impl_, true).Count();
    // Index of the next command. An undone removal keeps its place in the count, so the index
    // rises with each removal carried out; a refused one makes no command and leaves it alone.
    LONG commands = 0;
    for (size_t i = 0; i < count; ++i) {
      // Starting at i gives each element alone (j == i) and each pair once. With 3 elements that
      // is 0,0 0,1 0,2 1,1 1,2 2,2, six selections.
      for (size_t j = i; j < count; ++j) {
        SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
        // Gathered anew in each round, because a removal and its undo may lie between and pointers
        // from the round before should not be relied on.
        const zem::CCondElemIterator elements(impl_, true);
        const std::vector<CElement*>& all = elements.Elements();
        ASSERT_EQ(all.size(), count);
        std::vector<CElement*> chosen{all[i]};
        if (j != i) chosen.push_back(all[j]);
        Selection selection(chosen, false);
        VARIANT_BOOL can = VARIANT_FALSE;
        const HRESULT judged = cond_->CanRemoveMany(selection.Get(), &can);
        const HRESULT removed = cond_->RemoveMany(selection.Get());
        if (judged != S_OK) {
          EXPECT_EQ(judged, S_FALSE);
          // S_FALSE and E_FAIL both count as a refusal here; what matters is that a negative
          // judgement is not followed by a removal.
          EXPECT_NE(removed, S_OK);
          EXPECT_EQ(Xml(kWithIds), before);
          continue;
        }
        ASSERT_EQ(removed, S_OK) << zem::test::LastErrorText();
        // A single element always goes; a selection whose only removable
        // entry is a pin of an assignment may leave the network as it was.
        if (i == j) {
          EXPECT_NE(Xml(kWithIds), before);
        }
        ASSERT_EQ(Undo()->Undo(commands++), S_OK) << zem::test::LastErrorText();
        // ASSERT and not EXPECT, because the following rounds start from this network and would
        // report errors that are not theirs.
        ASSERT_EQ(Xml(kWithIds), before);
      }
    }
  }
}

// ---- the condition's members ------------------------------------------------------

TEST_F(FupRemoveCmd, ARemovalIsOneCommandWithItsEventsAndUndoText) {
  struct Text {
    const char* name;
    std::string network;
    std::vector<std::string> selection;
    const char* undoText;
  };
  // The rows differ in the number of selected elements, which decides between the singular and the
  // plural text. The texts are compared as UTF-8, the form UndoText returns.
  const Text texts[] = {
      {"one element", Assign(And({C("E1"), C("E2")})), {"A/1:2"}, "FUP-Element löschen"},
      {"a selection", Assign(And({C("E1"), C("E2"), C("E3")})), {"A/1:2", "A/1:3"}, "FUP-Elemente löschen"},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.name);
    Fresh();
    Load(t.network);
    const std::vector<CElement*> chosen = AtAll(t.selection);
    // Read before the removal, while the pins are part of the network. Both rows select plain
    // operand pins of an AND that keeps one input, so each selected element is reported itself.
    std::vector<LONG> ids;
    for (CElement* e : chosen) ids.push_back(e->Id());
    std::sort(ids.begin(), ids.end());
    Selection selection(chosen, true);  // a VARIANT array this time
    ASSERT_EQ(cond_->RemoveMany(selection.Get()), S_OK);
    // The deletions follow the change, in the order of the ids.
    std::vector<std::string> expected{"before", "content"};
    for (LONG id : ids) expected.push_back("deleted " + std::to_string(id));
    expected.push_back("after");
    // The whole sequence is compared. For two pins with ids a < b it is before, content, deleted
    // a, deleted b, after; a removal done as two edits would show a second "before".
    EXPECT_EQ(log_->events, expected);
    EXPECT_EQ(UndoText(), t.undoText);
  }
}

TEST_F(FupRemoveCmd, AnOperandOfAPinStandsForThePin) {
  Load(Assign(And({C("E1"), C("E2")})));
  auto* pin = static_cast<CFupConnect*>(At("A/1:2"));
  // Without this reference the pin might be gone after the removal, and IsDeleted below could not
  // be asked.
  const ComPtr<IUnknown> keep(pin->Unknown());  // as a client holds it
  const LONG pinId = pin->Id();
  // Only the operand is handed over, yet the id reported and the element marked deleted are those
  // of its pin.
  Selection selection({pin->Operand()}, false);
  ComPtr<IConditionElement> current;
  ASSERT_EQ(cond_->RemoveManyEx(selection.Get(), &current), S_OK);
  EXPECT_EQ(Xml(), Doc(Assign(C("E1"))));
  EXPECT_EQ(log_->deleted, std::vector<LONG>{pinId});
  EXPECT_TRUE(pin->IsDeleted());
  // The operand of the assignment stands for nothing.
  Load(Assign(And({C("E1"), C("E2")})));
  auto* top = static_cast<CFupBoxImpl*>(At("A"));
  Selection instance({top->InstanceOperand()}, false);
  // Starts as true, so the false expected below must have been written by the call.
  VARIANT_BOOL can = VARIANT_TRUE;
  EXPECT_EQ(cond_->CanRemoveMany(instance.Get(), &can), S_FALSE);
  EXPECT_EQ(can, VARIANT_FALSE);
  EXPECT_EQ(cond_->RemoveMany(instance.Get()), S_FALSE);
}

TEST_F(FupRemoveCmd, ALoneAssignmentIsEmptiedAsOneEdit) {
  Load(Assign(Or({C("E1"), C("E2")})));
  // This id is reported as deleted although an assignment still stands at "A" afterwards, so it
  // has to be read before the removal.
  const LONG id = At("A")->Id();
  Selection top({At("A")}, false);
  ComPtr<IConditionElement> current;
  ASSERT_EQ(cond_->RemoveManyEx(top.Get(), &current), S_OK) << zem::test::LastErrorText();
  EXPECT_EQ(Xml(), Doc(R"(<A N=""><LI><OR><C><O N="E1"/></C><C><O N="E2"/></C></OR></LI><OA/></A>)"));
  EXPECT_EQ(log_->events,
            (std::vector<std::string>{"before", "content", "deleted " + std::to_string(id), "after"}));
  EXPECT_EQ(log_->deleted, std::vector<LONG>{id});
  // At("A") is evaluated after the removal and therefore finds the emptied assignment, which
  // becomes the current element.
  EXPECT_TRUE(tk::com::IsSameObject(current.Get(), At("A")->Unknown()));
  EXPECT_EQ(UndoText(), "Spule ersetzen");
  // The empty assignment gives no command.
  Selection empty({At("A")}, false);
  EXPECT_EQ(cond_->RemoveMany(empty.Get()), E_FAIL);
  VARIANT_BOOL can = VARIANT_TRUE;
  EXPECT_EQ(cond_->CanRemoveMany(empty.Get(), &can), S_FALSE);
  ASSERT_EQ(Undo()->Undo(0), S_OK);
  EXPECT_EQ(Xml(), Doc(Assign(Or({C("E1"), C("E2")}))));
  // Without an editable target it stays.
  ASSERT_EQ(cond_->put_EditableTarget(VARIANT_FALSE), S_OK);
  // The undo has brought the assignment back, so the selection is built again from the present
  // network.
  Selection again({At("A")}, false);
  // Drops the events of the removal and the undo, so that the empty list below speaks for the
  // refused call alone.
  log_->events.clear();
  EXPECT_EQ(cond_->RemoveMany(again.Get()), S_FALSE);
  EXPECT_EQ(Xml(), Doc(Assign(Or({C("E1"), C("E2")}))));
  EXPECT_EQ(log_->events, std::vector<std::string>{});
}

TEST_F(FupRemoveCmd, ABoxHangingAtAnAssignmentOfAChainMayGo) {
  const std::string original = Chain(And({Or({C("E4"), C("E5")}), Or({C("E2"), C("E3")})}), "M1", "A1");
  Load(original);
  const std::string before = Xml(kWithIds);
  // The inner AND goes: its first input's box feeds the inner assignment,
  // the box at its second input hangs at the top assignment.
  Selection inner({At("A/1/1")}, false);
  ASSERT_EQ(cond_->RemoveMany(inner.Get()), S_OK);
  EXPECT_EQ(Xml(), Doc(R"(<A N="="><LI><BP BD="BP1"><BI><OR><C><O N="E4"/></C><C><O N="E5"/></C></OR></BI><BO>)"
                       R"(<A N="="><LI N=""><BV BR="BP1"/></LI><I><O N="M1"/></I></A></BO></BP></LI>)"
                       R"(<I><O N="A1"/></I><VL><LI><OR><C><O N="E2"/></C><C><O N="E3"/></C></OR></LI></VL></A>)"));
  // Two records of the same state: the one with ids is for the undo, the one without for the redo,
  // which is compared by text as in Run.
  const std::string hanging = Xml(kWithIds);
  const std::string hangingCore = Xml();
  // The further input itself may not go while a box feeds it; the box
  // there may, although its first input holds an operand and the
  // assignment is chained.
  Selection pin({At("A:2")}, false);
  VARIANT_BOOL can = VARIANT_TRUE;
  EXPECT_EQ(cond_->CanRemoveMany(pin.Get(), &can), S_FALSE);
  Selection box({At("A/2")}, false);
  ComPtr<IConditionElement> current;
  ASSERT_EQ(cond_->RemoveManyEx(box.Get(), &current), S_OK);
  EXPECT_EQ(Xml(), Doc(Chain(Or({C("E4"), C("E5")}), "M1", "A1")));
  EXPECT_TRUE(tk::com::IsSameObject(current.Get(), At("A")->Unknown()));
  // Commands are counted from the first one.
  ASSERT_EQ(Undo()->Undo(1), S_OK);
  EXPECT_EQ(Xml(kWithIds), hanging);
  ASSERT_EQ(Undo()->Undo(0), S_OK);
  EXPECT_EQ(Xml(kWithIds), before);
  // Repeats the first command alone, so the second OR hangs at the top assignment again.
  ASSERT_EQ(Undo()->Redo(0), S_OK);
  EXPECT_EQ(Xml(), hangingCore);
}

TEST_F(FupRemoveCmd, LockAndOnlineModeRefuse) {
  const std::string network = Assign(And({C("E1"), C("E2")}));
  Load(network);
  Selection selection({At("A/1:2")}, false);
  // Neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so it can be seen whether a call wrote an
  // answer.
  VARIANT_BOOL can = 7;
  ComPtr<IConditionElement> current;
  // The structure lock: nothing happens, the answer is not written.
  ASSERT_EQ(cond_->put_Lock(zemLockStructure), S_OK);
  EXPECT_EQ(cond_->CanRemoveMany(selection.Get(), &can), S_FALSE);
  EXPECT_EQ(can, 7);
  EXPECT_EQ(cond_->RemoveMany(selection.Get()), S_FALSE);
  EXPECT_EQ(cond_->RemoveManyEx(selection.Get(), &current), S_FALSE);
  EXPECT_FALSE(current);
  // Taken off before the next part, so that the online state alone accounts for the refusals
  // there.
  ASSERT_EQ(cond_->put_Lock(zemLockNothing), S_OK);
  // Online.
  ASSERT_EQ(cond_->put_WorkMode(zemOnline), S_OK);
  EXPECT_EQ(cond_->RemoveMany(selection.Get()), E_FAIL);
  EXPECT_EQ(zem::test::LastErrorText(), "Not allowed in online state!");
  EXPECT_EQ(cond_->RemoveManyEx(selection.Get(), &current), E_FAIL);
  EXPECT_EQ(cond_->CanRemoveMany(selection.Get(), &can), E_FAIL);
  // Unlike under the structure lock, the answer is written here: the 7 has become false.
  EXPECT_EQ(can, VARIANT_FALSE);
  ASSERT_EQ(cond_->put_WorkMode(zemEdit), S_OK);
  // An element the client may not read is left out.
  At("A/1:2")->SetLockOptions(zemLockElemNoRead);
  EXPECT_EQ(cond_->RemoveMany(selection.Get()), S_FALSE);
  // Lifts the lock from the pin, as the same selection is used for the removal at the end.
  At("A/1:2")->SetLockOptions(0);
  EXPECT_EQ(Xml(), Doc(network));
  // One entry for each of the two changes of work mode. None of the refused calls has opened an
  // edit, which would show as "before".
  EXPECT_EQ(log_->events, (std::vector<std::string>{"online", "online"}));
  // And then it goes.
  EXPECT_EQ(cond_->CanRemoveMany(selection.Get(), &can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  // The selection built at the start still works, so the refusals left the pin itself in place.
  EXPECT_EQ(cond_->RemoveMany(selection.Get()), S_OK);
  EXPECT_EQ(Xml(), Doc(Assign(C("E1"))));
}

}  // namespace fup_remove_cmd_test
