// Inserting elements through the element's command entry as the control
// does it (IConditionElementPriv CanDoCommand and DoCommand): for each case
// the start network, the element chosen, the command and the insert mode,
// whether the insertion is allowed, the network it leaves (condition text
// and XML), the element made current and the undo text; undo gives the XML
// from before back exactly and redo the XML after.
#include "condition/model/commands/cmd_insert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/commands/cmd_branch_close.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/element.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/activation.h"
#include "platform/com/com.h"
#include "platform/resources/language_resources.h"
#include "tests/condition/condition_test_support.h"

namespace cmd_insert_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using zem::CCondition;
using zem::CElement;
using zem::CFupBoxImpl;
using zem::IConditionElementPriv;
using zem::test::IdOf;
using zem::test::kShortCore;

// With ids: what undo and redo must give back exactly.
constexpr LONG kWithIds = zemXMLShortForm | zemXMLCoreOnly;

// The command id that inserts the catalogue element `name`.
LONG CmdOf(const char* name) {
  // A failed lookup is recorded with EXPECT because the function has to return a value; the caller
  // then goes on with whatever cmd holds, which is 0 unless the catalogue wrote to it.
  LONG cmd = 0;
  EXPECT_EQ(zem::CObjectTypeCatalog::Get().GetCmdIdOfElementId(IdOf(name), &cmd), S_OK) << name;
  return cmd;
}

// Wraps one network body in the document frame, so that the tables need to spell out only the
// network. Load uses it for FBD input and Run for the expected result, so both sides carry the
// same frame.
std::string Doc(const std::string& network) { return "<DC Co=\"\"><Z9>" + network + "</Z9></DC>"; }
// FBD pieces of the short XML form.
std::string C(const std::string& text) { return "<C><O N=\"" + text + "\"/></C>"; }
// The operand stays the same and only the attribute IN="y" marks the input as negated. A negated
// box output is written differently, as an NO element around the box.
std::string NC(const std::string& text) { return "<C IN=\"y\"><O N=\"" + text + "\"/></C>"; }
std::string And(const std::string& items) { return "<AN>" + items + "</AN>"; }
// The feeding logic goes into the line input LI and the target operand into I. Assign(C("a"))
// therefore gives x = a with no box in between.
std::string Assign(const std::string& in, const char* name = "x") {
  return "<A N=\"=\"><LI>" + in + "</LI><I><O N=\"" + name + "\"/></I></A>";
}

// The reader numbers branch points anew each time it reads a network:
// their BD and BR numbers become #1, #2, ... in order of appearance.
std::string BranchPointsNumbered(const std::string& xml) {
  // Group 1 keeps the attribute name and group 2 the number. The word boundary stops a longer name
  // that merely ends in BD or BR from matching. The value must be digits throughout, with an
  // optional minus, so a name such as BD="BP1" does not match and is compared as it stands.
  static const std::regex number(R"re(\b(BD|BR)="(-?[0-9]+)")re");
  // One map serves BD and BR together, so a reference gets the same number as the point it refers
  // to and a wrong reference still shows up as a difference.
  std::map<std::string, int> seen;
  std::string out;
  auto from = xml.cbegin();
  // Copies the text between matches unchanged and rewrites only the matches. With BD="7", BR="7"
  // and then BD="4", the output holds BD="#1", BR="#1" and BD="#2".
  for (std::sregex_iterator it(xml.begin(), xml.end(), number), end; it != end; ++it) {
    const auto& m = *it;
    out.append(from, m[0].first);
    // The new number is worked out before emplace inserts, so the first key gets 0 + 1 = 1. For a
    // number already seen emplace inserts nothing, and place points at the entry with its earlier
    // number.
    const auto [place, added] = seen.emplace(m[2].str(), static_cast<int>(seen.size()) + 1);
    out += m[1].str() + "=\"#" + std::to_string(place->second) + "\"";
    from = m[0].second;
  }
  // Adds what follows the last match; with no match at all this is the whole input, so networks
  // without branch points pass through unchanged.
  out.append(from, xml.cend());
  return out;
}

class InsertFixture : public ::testing::Test {
 protected:
  // Tests start with an empty LAD condition; those for FBD replace it through Fresh(zemFUP) before
  // loading anything.
  void SetUp() override { Fresh(zemKOP); }
  // Replaces the condition under test. Element pointers, the undo list, switches and event
  // connections belong to the old condition, so whatever a test needs of them must be fetched or
  // set again afterwards. The function is void because the ASSERT macros return from it without a
  // value.
  void Fresh(ConditionConstants language) {
    cond_ = nullptr;
    ASSERT_EQ(CCondition::Create(ICondition3::iid, cond_.PutVoid()), S_OK);
    impl_ = static_cast<CCondition*>(cond_.Get());
    ASSERT_EQ(cond_->put_Language(language), S_OK);
  }
  // A LAD network as condition text, an FBD network as the body of its
  // condition XML.
  void Load(const std::string& network) {
    // The language set in Fresh decides how the argument is read, so the same call takes "x := a &
    // b" in LAD and an <A> element in FBD. Loading a network in the other notation fails the
    // assertion and prints the condition's last error.
    if (impl_->GetLanguage() == zemFUP) {
      ASSERT_EQ(cond_->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(Doc(network))), S_OK)
          << network << ": " << zem::test::LastErrorText();
      return;
    }
    ASSERT_EQ(cond_->SetBoolString(Bstr(network)), S_OK) << network << ": " << zem::test::LastErrorText();
  }
  // A failure comes back as a marker instead of failing the test, because some cases expect it: a
  // network with two coils has no condition text, and its rows name "<no text>" as the result.
  std::string Text() {
    Bstr text;
    if (FAILED(cond_->GetBoolString(zemNewForms, &text))) return "<no text>";
    return tk::com::BstrToUtf8(text);
  }
  // The default options leave out the ids, which lets the tables state the XML by hand. Pass
  // kWithIds when two states of the same condition are to be compared.
  std::string Xml(LONG options = kShortCore) {
    Bstr text;
    if (FAILED(cond_->GetXmlString(static_cast<StringOptionsConstants>(options), &text))) return "<no xml>";
    return tk::com::BstrToUtf8(text);
  }
  // An element by its label: in LAD the concrete type and the instance
  // text ("2:a", "17:x", "6"), in FBD a path ("A" the top assignment, "/k"
  // the box feeding input k, ":k" input pin k); "@n" picks the n-th match.
  CElement* At(const std::string& label) {
    std::string name = label;
    // The count after "@" starts at zero: "2:a" and "2:a@0" both mean the first contact a, and
    // "2:a@1" the second.
    size_t nth = 0;
    if (const size_t at = label.find('@'); at != std::string::npos) {
      name = label.substr(0, at);
      nth = std::stoul(label.substr(at + 1));
    }
    // The path already names one place in an FBD network, so the match count is not used there.
    if (impl_->GetLanguage() == zemFUP) return zem::test::FupElementAt(impl_, name);
    // The name is compared before the counter is touched, so only elements with the right name
    // count down. For "2:a@1" the first match lowers nth from 1 to 0 and the second is returned.
    const zem::CCondElemIterator all(impl_, true);
    for (CElement* e : all)
      if (zem::test::KopElementName(e) == name && nth-- == 0) return e;
    // No match gives null. Priv uses its argument without a check, so a mistyped label has to be
    // caught before that, as Run does with ASSERT_NE.
    return nullptr;
  }
  std::string Label(CElement* e) {
    if (!e) return "-";
    if (impl_->GetLanguage() != zemFUP) return zem::test::KopElementName(e);
    return std::to_string(e->ElementId());
  }
  // Turns the borrowed element pointer into a counted interface through QueryInterface, the same
  // entry a client of the control would use.
  ComPtr<IConditionElementPriv> Priv(CElement* e) {
    ComPtr<IConditionElementPriv> priv;
    EXPECT_EQ(e->Unknown()->QueryInterface(IConditionElementPriv::iid, priv.PutVoid()), S_OK);
    return priv;
  }
  ComPtr<IZemUndoManager> Undo() {
    ComPtr<IZemUndoManager> undo;
    EXPECT_EQ(cond_->get_UndoManager(&undo), S_OK);
    return undo;
  }
  std::string UndoText() {
    Bstr description;
    if (FAILED(Undo()->get_Description(0, &description))) return "<none>";
    return tk::com::BstrToUtf8(description);
  }

  // Holds the only owning reference in the fixture; impl_ points at the same object without a
  // reference and is valid only as long as this one is set. Change both together, as Fresh does.
  ComPtr<ICondition3> cond_;
  CCondition* impl_ = nullptr;
};

// The xml field decides how Run treats a row: null marks a refusal, and text, current and undo are
// then not looked at. The field start is a std::string because the FBD rows build it at run time,
// while the others are literals.
struct Case {
  std::string start;    // LAD: condition text; FBD: body of the condition XML
  const char* target;   // label of the element chosen
  const char* element;  // catalogue name of the element inserted
  LONG mode;            // zemAppend, zemReplace
  const char* text;     // LAD: the condition text afterwards (null in FBD)
  const char* xml;      // body of the condition XML afterwards; null: refused
  const char* current;  // label of the current element afterwards
  const char* undo;     // undo text
};

// Runs one table row at a time: load, ask, execute, compare, undo, redo. A test only fills the
// table and sets language_ before the first row.
class CmdInsert : public InsertFixture {
 protected:
  // Each row gets a condition of its own, so an undo entry or a current element left by the row
  // before cannot make a check pass. The trace names the row in a failure message, since all rows
  // share these assertions.
  void Run(const Case& c) {
    SCOPED_TRACE(c.start + " | " + c.target + " | " + c.element + " | mode " + std::to_string(c.mode));
    Fresh(language_);
    Load(c.start);
    // Taken after loading and with ids, so the comparison after undo shows that the same elements
    // are back and not merely equal ones.
    const std::string before = Xml(kWithIds);
    CElement* target = At(c.target);
    ASSERT_NE(target, nullptr) << c.target;
    ComPtr<IConditionElementPriv> priv = Priv(target);
    // Starts as the opposite of what an allowed row expects, so VARIANT_TRUE below proves that the
    // call wrote it.
    VARIANT_BOOL can = VARIANT_FALSE;
    const HRESULT asked = priv->CanDoCommand(CmdOf(c.element), c.mode, &can);
    ComPtr<IConditionElement> made;
    // DoCommand is called even when CanDoCommand has said no. It has to refuse by itself, without
    // relying on the caller having asked first.
    const HRESULT done = priv->DoCommand(CmdOf(c.element), c.mode, &made);
    // For a refusal the question itself succeeds: CanDoCommand answers S_FALSE and not an error
    // code. DoCommand may answer S_FALSE or E_FAIL, and in both cases the network and the undo
    // list must be as they were after loading.
    if (!c.xml) {
      EXPECT_EQ(asked, S_FALSE);
      EXPECT_EQ(can, VARIANT_FALSE);
      EXPECT_TRUE(done == S_FALSE || done == E_FAIL) << std::hex << done;
      EXPECT_EQ(Xml(kWithIds), before) << "a refused insertion changes nothing";
      Bstr none;
      EXPECT_NE(Undo()->get_Description(0, &none), S_OK) << "nothing recorded";
      return;
    }
    EXPECT_EQ(asked, S_OK);
    EXPECT_EQ(can, VARIANT_TRUE);
    ASSERT_EQ(done, S_OK) << zem::test::LastErrorText();
    // FBD rows carry null here and are judged by their XML alone.
    if (c.text) {
      EXPECT_EQ(Text(), c.text);
    }
    // Both sides are renumbered, so a row may write BD="0" for a branch point that the condition
    // numbers otherwise; both become "#1". The FBD row with "BP1" is not touched by the
    // renumbering and must match literally.
    EXPECT_EQ(BranchPointsNumbered(Xml()), BranchPointsNumbered(Doc(c.xml)));
    // Must be read before the undo step below, as it is what redo has to reproduce, ids included.
    const std::string after = Xml(kWithIds);
    EXPECT_EQ(Label(zem::ElementOf(made.Get())), c.current);
    // COM identity is compared instead of pointer values, because two interface pointers to the
    // same object may differ. The test also requires that the command returned an element at all.
    EXPECT_TRUE(made && tk::com::IsSameObject(made.Get(), impl_->GetCurrentElement())) << "made current";
    EXPECT_EQ(UndoText(), c.undo);
    // The link check knows the left and right neighbours of LAD elements, so it is run for that
    // language only.
    if (language_ == zemKOP) {
      EXPECT_EQ(zem::test::KopLinkFaults(impl_), "");
    }
    ASSERT_EQ(Undo()->Undo(0), S_OK);
    // Compared without renumbering: undo must restore even the branch point numbers. After redo
    // these may differ, so that comparison goes through BranchPointsNumbered while element ids
    // still have to match.
    EXPECT_EQ(Xml(kWithIds), before) << "undo";
    ASSERT_EQ(Undo()->Redo(0), S_OK) << zem::test::LastErrorText();
    EXPECT_EQ(BranchPointsNumbered(Xml(kWithIds)), BranchPointsNumbered(after)) << "redo";
  }
  // Read by Run for each row; the LAD condition made in SetUp is replaced there, so setting this
  // in the test body is early enough.
  ConditionConstants language_ = zemKOP;
};

// In the labels and results 2 is a contact, 3 a negated contact, 5 the start element, 6 an open
// and 7 a close element, 17 a coil and 18 the empty coil. Rows that end with two coils expect "<no
// text>", so for them the XML is the only check of the network.
TEST_F(CmdInsert, LadInsertionsByTheElementsCommandEntry) {
  const Case cases[] = {
      // append behind a contact
      {R"(x := a & b)", "2:a", "Kop Contact Element", zemAppend,
       R"(COIL ( #""#, #"x"# ) :=#"a"# AND #"??.?"# AND #"b"# )",
       R"(<A N=""><LI><AN><C IF="y"><O N="a"/></C><C><O N="??.?"/></C><C><O N="b"/></C></AN></LI><I><O N="x"/></I></A>)",
       "2:??.?", "KOP-Kontakt einfügen"},
      // a contact becomes a negated contact in place
      {R"(x := a & b)", "2:a", "Kop NegContact Element", zemReplace,
       R"(COIL ( #""#, #"x"# ) :=NOT #"a"# AND #"b"# )",
       R"(<A N=""><LI><AN><C IN="y" IF="y"><O N="a"/></C><C><O N="b"/></C></AN></LI><I><O N="x"/></I></A>)",
       "3:a", "Negierten KOP-Kontakt ersetzen"},
      // and back
      {R"(x := !a & b)", "3:a", "Kop Contact Element", zemReplace,
       R"(COIL ( #""#, #"x"# ) :=#"a"# AND #"b"# )",
       R"(<A N=""><LI><AN><C IF="y"><O N="a"/></C><C><O N="b"/></C></AN></LI><I><O N="x"/></I></A>)",
       "2:a", "KOP-Kontakt ersetzen"},
      // same type: nothing changes, the target is current
      {R"(x := a & b)", "2:a", "Kop Contact Element", zemReplace,
       R"(COIL ( #""#, #"x"# ) :=#"a"# AND #"b"# )",
       R"(<A N=""><LI><AN><C IF="y"><O N="a"/></C><C><O N="b"/></C></AN></LI><I><O N="x"/></I></A>)",
       "2:a", "KOP-Kontakt ersetzen"},
      // replace only within the base type
      {R"(x := a & b)", "2:a", "Kop Compare Element CMP>", zemReplace, nullptr, nullptr, "", ""},
      // a negation never replaces
      {R"(x := a & b)", "2:a", "Kop NegationElement", zemReplace, nullptr, nullptr, "", ""},
      {R"(x := a & b)", "2:a", "Kop NegationElement", zemAppend,
       R"(COIL ( #""#, #"x"# ) :=NOT(#"a"# )AND #"b"# )",
       R"(<A N=""><LI><AN><NO><C IF="y"><O N="a"/></C></NO><C><O N="b"/></C></AN></LI><I><O N="x"/></I></A>)",
       "8", "KOP-Negation einfügen"},
      // at a coil: behind its left neighbour
      {R"(x := a & b)", "17:x", "Kop Contact Element", zemAppend,
       R"(COIL ( #""#, #"x"# ) :=#"a"# AND #"b"# AND #"??.?"# )",
       R"(<A N=""><LI><AN><C IF="y"><O N="a"/></C><C><O N="b"/></C><C><O N="??.?"/></C></AN></LI><I><O N="x"/></I></A>)",
       "2:??.?", "KOP-Kontakt einfügen"},
      // at a close element: behind its left neighbour
      {R"(x := (a | b) & c)", "7", "Kop Contact Element", zemAppend,
       R"(COIL ( #""#, #"x"# ) :=(#"a"# OR #"b"# AND #"??.?"# )AND #"c"# )",
       R"(<A N=""><LI><AN><OR><C IF="y"><O N="a"/></C><AN><C IF="y"><O N="b"/></C><C><O N="??.?"/></C></AN></OR><C><O N="c"/></C></AN></LI><I><O N="x"/></I></A>)",
       "2:??.?", "KOP-Kontakt einfügen"},
      // at an open element: first in its branch
      {R"(x := (a | b) & c)", "6", "Kop Contact Element", zemAppend,
       R"(COIL ( #""#, #"x"# ) :=(#"??.?"# AND #"a"# OR #"b"# )AND #"c"# )",
       R"(<A N=""><LI><AN><OR><AN><C IF="y"><O N="??.?"/></C><C><O N="a"/></C></AN><C IF="y"><O N="b"/></C></OR><C><O N="c"/></C></AN></LI><I><O N="x"/></I></A>)",
       "2:??.?", "KOP-Kontakt einfügen"},
      {R"(x := a & b)", "2:b", "Kop EdgeElementPOS", zemAppend,
       R"(COIL ( #""#, #"x"# ) :=#"a"# AND #"b"# AND EDGE ( POS, #"??.?"# , #"??.?"# ) )",
       R"(<A N=""><LI><AN><C IF="y"><O N="a"/></C><C><O N="b"/></C><BC N="POS"><LI/><LO/><I><O N="??.?"/></I><IP><O N="??.?"/></IP></BC></AN></LI><I><O N="x"/></I></A>)",
       "10:??.?", "KOP-Flankenerkennung einfügen"},
      {R"(x := a & b)", "2:b", "MidlineElementP", zemAppend,
       R"(COIL ( #""#, #"x"# ) :=#"a"# AND #"b"# AND MIDLINE ( P, #"??.?"#  ) )",
       R"(<A N=""><LI><M N="P"><LI><AN><C IF="y"><O N="a"/></C><C><O N="b"/></C></AN></LI><LO/><I><O N="??.?"/></I></M></LI><I><O N="x"/></I></A>)",
       "141:??.?", "KOP-Midline einfügen"},
      {R"(x := a & b)", "2:a", "Kop Compare Element CMP>", zemAppend,
       R"(COIL ( #""#, #"x"# ) :=#"a"# AND COMPARE ( >, #"??"# , #"??"# ) AND #"b"# )",
       R"(<A N=""><LI><AN><C IF="y"><O N="a"/></C><BC N="&gt;"><LI/><LO/><IP><O N="??"/></IP><IP><O N="??"/></IP></BC><C><O N="b"/></C></AN></LI><I><O N="x"/></I></A>)",
       "4", "KOP-Vergleicher einfügen"},
      {R"(x := a & b)", "2:a", "FunctionElement ADD_I", zemAppend,
       R"(COIL ( #""#, #"x"# ) :=FUNCTION(ADD_I, EN := #"a"# , ENO := , IN1 := #"??"# , IN2 := #"??"# , OUT := #"??"# )AND #"b"# )",
       R"(<A N=""><LI><AN><BX N="ADD_I"><LI><C IF="y"><O N="a"/></C></LI><LO/><IP><C><O N="??"/></C></IP><IP><C><O N="??"/></C></IP><OP><O N="??"/></OP></BX><C><O N="b"/></C></AN></LI><I><O N="x"/></I></A>)",
       "193", "Funktionsbox einfügen"},
      // at the start element
      {R"(x := a & b)", "5", "Kop Contact Element", zemAppend,
       R"(COIL ( #""#, #"x"# ) :=#"??.?"# AND #"a"# AND #"b"# )",
       R"(<A N=""><LI><AN><C IF="y"><O N="??.?"/></C><C><O N="a"/></C><C><O N="b"/></C></AN></LI><I><O N="x"/></I></A>)",
       "2:??.?", "KOP-Kontakt einfügen"},
      // a second coil: two opens, an open branch and the coil
      {R"(x := a)", "17:x", "TargetElement S", zemAppend,
       R"(<no text>)",
       R"(<A N=""><LI><BP BD="0"><BI><C IF="y"><O N="a"/></C></BI><BO><A N="S"><LI><BV BR="0"/></LI><I><O N="??.?"/></I></A></BO></BP></LI><I><O N="x"/></I></A>)",
       "122:??.?", "Spule einfügen"},
      {R"(x := a)", "17:x", "TargetElement R", zemReplace,
       R"(COIL ( R, #"x"# ) :=#"a"# )",
       R"(<A N="R"><LI><C IF="y"><O N="a"/></C></LI><I><O N="x"/></I></A>)",
       "123:x", "Spule ersetzen"},
      // a branch before the coil is a parallel output
      {R"(x := a)", "2:a", "Kop Open Element", zemAppend,
       R"(<no text>)",
       R"(<A N=""><LI><BP BD="0"><BI><C IF="y"><O N="a"/></C></BI><BO><A N="S"><LI><BV BR="0"/></LI><I><O N="??.?"/></I></A></BO></BP></LI><I><O N="x"/></I></A>)",
       "6", "KOP-Verzweigung auf einfügen"},
      {R"(x := a & b)", "2:a", "Kop Open Element", zemAppend,
       R"(COIL ( #""#, #"x"# ) :=#"a"# AND (#"b"# OR #1# ))",
       R"(<A N=""><LI><AN><C IF="y"><O N="a"/></C><OR><C><O N="b"/></C><OB/></OR></AN></LI><I><O N="x"/></I></A>)",
       "6", "KOP-Verzweigung auf einfügen"},
      // no branch to close
      {R"(x := a & b)", "2:a", "Kop Close Element", zemAppend, nullptr, nullptr, "", ""},
      // a coil on the empty coil replaces it
      {R"(a & b)", "18", "TargetElement S", zemAppend,
       R"(COIL ( S, #"??.?"# ) :=#"a"# AND #"b"# )",
       R"(<A N="S"><LI><AN><C IF="y"><O N="a"/></C><C><O N="b"/></C></AN></LI><I><O N="??.?"/></I></A>)",
       "122:??.?", "Spule ersetzen"},
      // at the empty coil: behind its left neighbour
      {R"(a & b)", "18", "Kop Contact Element", zemAppend,
       R"(#"a"# AND #"b"# AND #"??.?"# )",
       R"(<A N=""><LI><AN><C IF="y"><O N="a"/></C><C><O N="b"/></C><C><O N="??.?"/></C></AN></LI><OA/></A>)",
       "2:??.?", "KOP-Kontakt einfügen"},
  };
  language_ = zemKOP;
  for (const Case& c : cases) Run(c);
}

TEST_F(CmdInsert, FbdInsertionsByTheElementsCommandEntry) {
  // An AND box feeding x. The paths used below are "A" for the assignment, "A:1" for its input
  // pin, "A/1" for the AND box and "A/1:1" and "A/1:2" for the pins holding a and b.
  const std::string ab = Assign(And(C("a") + C("b")));
  // Same network with the first pin already negated. It shows that negating again by replacement
  // is refused, while replacing with a plain connection removes the negation.
  const std::string nab = Assign(And(NC("a") + C("b")));
  // Here the operand feeds the assignment directly. A second coil is refused at this network but
  // allowed at the one with the AND box, so the rule depends on what feeds the assignment.
  const std::string a = Assign(C("a"));
  // Written out because Assign always adds a target operand; here OA stands in its place and the
  // name is empty. Appending a coil then fills this place instead of adding a second output, and
  // the undo text speaks of replacing.
  const std::string empty = "<A N=\"\"><LI>" + And(C("a") + C("b")) + "</LI><OA/></A>";
  const Case cases[] = {
      {ab, "A/1:1", "Fup Compare Element CMP>", zemAppend,
       nullptr,
       R"(<A N="="><LI><AN><BC N="&gt;"><LI/><LO/><IP><O N="a"/></IP><IP><O N="??"/></IP></BC><C><O N="b"/></C></AN></LI><I><O N="x"/></I></A>)",
       "14", "FUP-Vergleicher einfügen"},
      {ab, "A/1", "Fup Compare Element CMP>", zemAppend, nullptr, nullptr, "", ""},
      {a, "A", "Fup Compare Element CMP>", zemAppend,
       nullptr,
       R"(<A N="="><LI><BC N="&gt;"><LI/><LO/><IP><O N="a"/></IP><IP><O N="??"/></IP></BC></LI><I><O N="x"/></I></A>)",
       "14", "FUP-Vergleicher einfügen"},
      {ab, "A:1", "Fup AND Element", zemAppend,
       nullptr,
       R"(<A N="="><LI><AN><AN><C><O N="a"/></C><C><O N="b"/></C></AN><C><O N="??.?"/></C></AN></LI><I><O N="x"/></I></A>)",
       "12", "FUP-Und-Box einfügen"},
      {ab, "A/1:2", "Fup OR Element", zemAppend,
       nullptr,
       R"(<A N="="><LI><AN><C><O N="a"/></C><OR><C><O N="b"/></C><C><O N="??.?"/></C></OR></AN></LI><I><O N="x"/></I></A>)",
       "11", "FUP-Oder-Box einfügen"},
      {ab, "A/1", "Fup OR Element", zemReplace,
       nullptr,
       R"(<A N="="><LI><OR><C><O N="a"/></C><C><O N="b"/></C></OR></LI><I><O N="x"/></I></A>)",
       "11", "FUP-Oder-Box ersetzen"},
      {ab, "A/1", "Fup Connect Element", zemAppend,
       nullptr,
       R"(<A N="="><LI><AN><C><O N="a"/></C><C><O N="b"/></C><C><O N="??.?"/></C></AN></LI><I><O N="x"/></I></A>)",
       "15", "Binären Eingang einfügen"},
      {ab, "A/1:1", "Fup Connect Element", zemAppend,
       nullptr,
       R"(<A N="="><LI><AN><C><O N="a"/></C><C><O N="??.?"/></C><C><O N="b"/></C></AN></LI><I><O N="x"/></I></A>)",
       "15", "Binären Eingang einfügen"},
      {ab, "A/1:1", "Fup NegConnect Element", zemReplace,
       nullptr,
       R"(<A N="="><LI><AN><C IN="y"><O N="a"/></C><C><O N="b"/></C></AN></LI><I><O N="x"/></I></A>)",
       "16", "Binären Eingang negieren"},
      {nab, "A/1:1", "Fup NegConnect Element", zemReplace, nullptr, nullptr, "", ""},
      {nab, "A/1:1", "Fup Connect Element", zemReplace,
       nullptr,
       R"(<A N="="><LI><AN><C><O N="a"/></C><C><O N="b"/></C></AN></LI><I><O N="x"/></I></A>)",
       "15", "Binären Eingang einfügen"},
      {ab, "A:1", "Fup NegConnect Element", zemReplace,
       nullptr,
       R"(<A N="="><LI><NO><AN><C><O N="a"/></C><C><O N="b"/></C></AN></NO></LI><I><O N="x"/></I></A>)",
       "16", "Binären Eingang negieren"},
      {ab, "A", "TargetElement S", zemAppend,
       nullptr,
       R"(<A N="="><LI><BP BD="BP1"><BI><AN><C><O N="a"/></C><C><O N="b"/></C></AN></BI><BO><A N="S"><LI N=""><BV BR="BP1"/></LI><I><O N="??.?"/></I></A></BO></BP></LI><I><O N="x"/></I></A>)",
       "122", "Spule einfügen"},
      {a, "A", "TargetElement S", zemAppend, nullptr, nullptr, "", ""},
      {ab, "A", "TargetElement R", zemReplace,
       nullptr,
       R"(<A N="R"><LI><AN><C><O N="a"/></C><C><O N="b"/></C></AN></LI><I><O N="x"/></I></A>)",
       "123", "Spule ersetzen"},
      {empty, "A", "TargetElement S", zemAppend,
       nullptr,
       R"(<A N="S"><LI><AN><C><O N="a"/></C><C><O N="b"/></C></AN></LI><I><O N="??.?"/></I></A>)",
       "122", "Spule ersetzen"},
      {ab, "A/1:2", "Fup EdgeElementPOS", zemAppend,
       nullptr,
       R"(<A N="="><LI><AN><C><O N="a"/></C><BC N="POS"><LI/><LO/><I><O N="??.?"/></I><IP><O N="b"/></IP></BC></AN></LI><I><O N="x"/></I></A>)",
       "13", "Flankenerkennung einfügen"},
      {ab, "A/1", "MidlineElementP", zemAppend,
       nullptr,
       R"(<A N="="><LI><M N="P"><LI><AN><C><O N="a"/></C><C><O N="b"/></C></AN></LI><LO/><I><O N="??.?"/></I></M></LI><I><O N="x"/></I></A>)",
       "141", "Midline einfügen"},
      {ab, "A/1", "FunctionElement ADD_I", zemAppend,
       nullptr,
       R"(<A N="="><LI><BX N="ADD_I"><LI><AN><C><O N="a"/></C><C><O N="b"/></C></AN></LI><LO/><IP><C><O N="??"/></C></IP><IP><C><O N="??"/></C></IP><OP><O N="??"/></OP></BX></LI><I><O N="x"/></I></A>)",
       "193", "Funktionsbox einfügen"},
      {ab, "A:1", "FunctionElement ADD_I", zemAppend,
       nullptr,
       R"(<A N="="><LI><BX N="ADD_I"><LI><AN><C><O N="a"/></C><C><O N="b"/></C></AN></LI><LO/><IP><C><O N="??"/></C></IP><IP><C><O N="??"/></C></IP><OP><O N="??"/></OP></BX></LI><I><O N="x"/></I></A>)",
       "193", "Funktionsbox einfügen"},
  };
  // Must precede the loop, since Load would otherwise read the XML bodies as LAD condition text.
  language_ = zemFUP;
  for (const Case& c : cases) Run(c);
}


// The insert commands as their other callers make them (coil deletion,
// paste, the operand change).
class CmdInsertRules : public InsertFixture {
 protected:
  // Builds a command without running it, so a test can ask CanExecute or GetDescription first. The
  // base type picks the command class and elementId the concrete type; keeping them apart allows a
  // negated contact under the contact base, or an id that cannot be made. A missing class is
  // recorded and gives null.
  std::unique_ptr<zem::CCmdInsertElement> Make(CElement* target, LONG base, LONG elementId, bool replace,
                                              LONG origin = zem::kCmdOriginCommand) {
    auto command = zem::CreateInsertCommand(base, impl_, origin);
    EXPECT_TRUE(command);
    if (!command) return nullptr;
    command->SetElementId(elementId);
    command->SetTarget(target);
    command->SetReplace(replace);
    return command;
  }
  // Compares with S_OK and not with SUCCEEDED, so that an S_FALSE answer counts as nothing
  // recorded.
  bool Recorded() {
    Bstr text;
    return Undo()->get_Description(0, &text) == S_OK;
  }
  // The result code is dropped on purpose: with the flag starting at VARIANT_FALSE, a call that
  // fails without writing it counts as not allowed.
  bool Can(const char* target, const char* element, LONG mode) {
    VARIANT_BOOL can = VARIANT_FALSE;
    Priv(At(target))->CanDoCommand(CmdOf(element), mode, &can);
    return can == VARIANT_TRUE;
  }
  // Connects a new log to the present condition through its connection point. The connection
  // belongs to that condition, so after Fresh the log receives nothing from the new one until
  // Watch is called again.
  void Watch() {
    log_ = tk::com::MakeComObject<zem::test::ConditionEventLog>();
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(cond_.As<IConnectionPointContainer>()->FindConnectionPoint(_IConditionEvents3::iid, &point), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(log_->GetUnknown(), &cookie), S_OK);
  }
  ComPtr<zem::test::ConditionEventLog> log_;
};

// An element that cannot be made leaves the network as it was: the command
// counts as failed and the undo list stays empty.
TEST_F(CmdInsertRules, ACommandWhoseElementCannotBeMadeFailsAndIsNotRecorded) {
  // Has to be an id that the object type catalogue does not know; only then do the commands get
  // past their rule and fail while making the element.
  const LONG unknown = 999999;
  Load("x := a & b");
  Watch();
  const std::string before = Xml(kWithIds);
  // One base type for each way of building an element in LAD, since each command class makes its
  // own and has to leave the network untouched by itself.
  for (LONG base : {zemKOPContactElement, zemKOPEdgeElementPos, zemMidlineElement, zemFunctionElement}) {
    SCOPED_TRACE(base);
    auto command = Make(At("2:a"), base, unknown, false);
    // Without this check a refusal by the rule would look the same as the failure meant here, and
    // the test would pass for the wrong reason.
    ASSERT_TRUE(command->CanExecute()) << "the rule itself allows the place";
    // Cleared in each round right before execution, so the comparison below sees the events of
    // this one command only.
    log_->Clear();
    // Ownership of the command passes to the condition, so it can no longer be asked anything
    // afterwards; CanExecute therefore comes first.
    EXPECT_FALSE(impl_->ExecuteCommand(std::move(command)));
    EXPECT_EQ(Xml(kWithIds), before);
    EXPECT_FALSE(Recorded());
    // The change is announced before the element is made, so the failure has to be followed by
    // "canceled". A listener that prepared for a change on "before" depends on this second event.
    EXPECT_EQ(log_->events, (std::vector<std::string>{"before", "canceled"}));
  }
  // The event log stays with the LAD condition, hence the FBD part checks only the result, the XML
  // and the undo list.
  Fresh(zemFUP);
  Load(Assign(And(C("a") + C("b"))));
  const std::string fbdBefore = Xml(kWithIds);
  for (LONG base : {zemFUPAndElement, zemFUPCompareElement, zemFunctionElement}) {
    SCOPED_TRACE(base);
    auto command = Make(At("A/1:1"), base, unknown, false);
    ASSERT_TRUE(command->CanExecute());
    EXPECT_FALSE(impl_->ExecuteCommand(std::move(command)));
    EXPECT_EQ(Xml(kWithIds), fbdBefore);
    EXPECT_FALSE(Recorded());
  }
}

// A locked or online condition takes no change through a command, even one
// made before the lock.
TEST_F(CmdInsertRules, LockedOrOnlineConditionTakesNoCommand) {
  Load("x := a & b");
  const std::string before = Xml(kWithIds);
  // Made while the condition is still free, so the lock has to be checked when the command is
  // asked or run and not only when it is created.
  auto early = Make(At("2:a"), zemKOPContactElement, zemKOPContactElement, false);
  ASSERT_EQ(cond_->put_Lock(zemLockStructure), S_OK);
  EXPECT_FALSE(early->CanExecute());
  EXPECT_FALSE(impl_->ExecuteCommand(std::move(early)));
  ComPtr<IConditionElement> made;
  VARIANT_BOOL can = VARIANT_TRUE;
  // Under a lock both entries answer S_FALSE, the ordinary refusal. In online mode, further down,
  // they answer E_FAIL instead; callers that tell the two apart rely on this.
  EXPECT_EQ(Priv(At("2:a"))->CanDoCommand(CmdOf("Kop Contact Element"), zemAppend, &can), S_FALSE);
  EXPECT_EQ(Priv(At("2:a"))->DoCommand(CmdOf("Kop Contact Element"), zemAppend, &made), S_FALSE);
  // An unknown insert mode is reported as a bad argument even while the lock is set, so the mode
  // is checked before the lock can turn the call down.
  EXPECT_EQ(Priv(At("2:a"))->DoCommand(CmdOf("Kop Contact Element"), 3, &made), E_INVALIDARG);
  // The lock is taken off first, so that the refusals that follow come from online mode alone.
  ASSERT_EQ(cond_->put_Lock(zemLockNothing), S_OK);
  // Again created before the state changes, this time while the condition is in edit mode.
  auto online = Make(At("2:a"), zemKOPContactElement, zemKOPContactElement, false);
  ASSERT_EQ(cond_->put_WorkMode(zemOnline), S_OK);
  EXPECT_FALSE(online->CanExecute());
  EXPECT_FALSE(impl_->ExecuteCommand(std::move(online)));
  EXPECT_EQ(Priv(At("2:a"))->DoCommand(CmdOf("Kop Contact Element"), zemAppend, &made), E_FAIL);
  EXPECT_EQ(Priv(At("2:a"))->CanDoCommand(CmdOf("Kop Contact Element"), zemAppend, &can), E_FAIL);
  ASSERT_EQ(cond_->put_WorkMode(zemEdit), S_OK);
  EXPECT_EQ(Xml(kWithIds), before);
  EXPECT_FALSE(Recorded());
}

// The empty-box replacement runs inside another command; it is asked
// whether it may run like any command, and a refusal changes nothing.
TEST_F(CmdInsertRules, TheNestedEmptyBoxReplacementIsAskedFirst) {
  Load("x := a & b");
  ComPtr<IConditionElement> box;
  // Without a box type in the name the catalogue gives the empty box, a placeholder that later
  // takes on a concrete type. The check of its element id below makes sure that the test really
  // works on this one.
  ASSERT_EQ(Priv(At("2:a"))->DoCommand(CmdOf("FunctionElement"), zemAppend, &box), S_OK);
  CElement* empty = zem::ElementOf(box.Get());
  ASSERT_TRUE(empty);
  ASSERT_EQ(empty->ElementId(), zemFunctionElement);
  // Read after the box has been inserted: the refused replacement must leave the network with the
  // empty box, not the network as loaded.
  const std::string before = Xml(kWithIds);
  {
    // Run is called directly instead of passing the command to the condition, as a surrounding
    // command would do. The block ends this attempt before the next one starts on the same box.
    zem::CCmdReplaceEmptyBox refused(impl_, 0);
    refused.SetType(IdOf("Fup AND Element"), zemFUPAndElement);
    refused.SetTarget(empty);
    EXPECT_FALSE(refused.Run()) << "an AND box in LAD";
    EXPECT_FALSE(refused.Succeeded());
    EXPECT_EQ(Xml(kWithIds), before);
  }
  // The pointer to the empty box is still good here because the refused replacement left it in the
  // network. This time the type fits the language.
  zem::CCmdReplaceEmptyBox contact(impl_, 0);
  contact.SetElementId(IdOf("Kop NegContact Element"));
  contact.SetTarget(empty);
  ASSERT_TRUE(contact.Run());
  EXPECT_EQ(zem::test::KopLogicText(cond_.Get()), "a AND NOT ??.? AND b");
  EXPECT_EQ(zem::test::KopLinkFaults(impl_), "");
}

TEST_F(CmdInsertRules, TargetSwitchesOfTheConditionRule) {
  Load("x := a");
  EXPECT_TRUE(Can("17:x", "TargetElement S", zemAppend));
  EXPECT_TRUE(Can("2:a", "Kop Open Element", zemAppend));
  // With only one target allowed, both ways to a second output are closed: a further coil, and a
  // branch that would have to end in one. Changing the kind of the existing coil adds no target
  // and stays allowed.
  ASSERT_EQ(cond_->put_EnableMultipleTargets(VARIANT_FALSE), S_OK);
  EXPECT_FALSE(Can("17:x", "TargetElement S", zemAppend)) << "a second coil";
  EXPECT_FALSE(Can("2:a", "Kop Open Element", zemAppend)) << "a branch before the coil";
  EXPECT_TRUE(Can("17:x", "TargetElement R", zemReplace));
  ASSERT_EQ(cond_->put_EditableTarget(VARIANT_FALSE), S_OK);
  EXPECT_FALSE(Can("17:x", "TargetElement R", zemReplace));
  // Set back before the next switch is tried; otherwise the refusal that follows could still come
  // from the target not being editable.
  ASSERT_EQ(cond_->put_EditableTarget(VARIANT_TRUE), S_OK);
  ASSERT_EQ(cond_->put_NoExplicitTarget(VARIANT_TRUE), S_OK);
  EXPECT_FALSE(Can("17:x", "TargetElement R", zemReplace));

  // A new condition also starts with its switches at their defaults, so the settings of the LAD
  // part do not reach the FBD part.
  Fresh(zemFUP);
  Load(Assign(And(C("a") + C("b"))));
  EXPECT_TRUE(Can("A:1", "Fup NegConnect Element", zemReplace));
  // Only the negation of a box result is meant by this switch. Pin "A:1" is fed by the AND box and
  // is refused, while "A/1:1" holds the operand a and may still be negated.
  ASSERT_EQ(cond_->put_AllowNegatedSubTrees(VARIANT_FALSE), S_OK);
  EXPECT_FALSE(Can("A:1", "Fup NegConnect Element", zemReplace)) << "a box feeds the pin";
  EXPECT_TRUE(Can("A/1:1", "Fup NegConnect Element", zemReplace)) << "an operand";
  EXPECT_TRUE(Can("A", "TargetElement S", zemAppend));
  ASSERT_EQ(cond_->put_EnableMultipleTargets(VARIANT_FALSE), S_OK);
  EXPECT_FALSE(Can("A", "TargetElement S", zemAppend));
}

// The open element of a parallel output stands right before its coil:
// nothing goes in series there.
TEST_F(CmdInsertRules, NothingGoesBetweenAnOutputsOpenAndItsCoil) {
  Load("x := a");
  ComPtr<IConditionElement> coil;
  ASSERT_EQ(Priv(At("17:x"))->DoCommand(CmdOf("TargetElement S"), zemAppend, &coil), S_OK);
  // The new coil stands on the parallel branch, and its left neighbour is the open element that
  // starts this branch. The assertion below keeps the test from silently checking some other
  // element should the structure change.
  CElement* open = zem::ElementOf(coil.Get())->left;
  ASSERT_TRUE(zem::IsKopOpen(open));
  for (const char* element : {"Kop Contact Element", "Kop NegationElement", "MidlineElementP", "FunctionElement SR"}) {
    // Starts as VARIANT_TRUE, so the value found afterwards shows that the refusal wrote its
    // answer.
    VARIANT_BOOL can = VARIANT_TRUE;
    EXPECT_EQ(Priv(open)->CanDoCommand(CmdOf(element), zemAppend, &can), S_FALSE) << element;
    EXPECT_EQ(can, VARIANT_FALSE) << element;
  }
}

// With the element count at its limit only replacements remain.
TEST_F(CmdInsertRules, TheElementLimitLeavesReplacements) {
  Load("x := a & b");
  SHORT count = 0;
  ASSERT_EQ(cond_->get_ActElementCount(&count), S_OK);
  // The limit equals the present number of elements, so an append would exceed it by one, while a
  // replacement leaves the number as it is.
  ASSERT_EQ(cond_->put_MaxElementCount(count), S_OK);
  EXPECT_FALSE(Can("2:a", "Kop Contact Element", zemAppend));
  EXPECT_TRUE(Can("2:a", "Kop NegContact Element", zemReplace));
  ComPtr<IConditionElement> made;
  EXPECT_EQ(Priv(At("2:a"))->DoCommand(CmdOf("Kop Contact Element"), zemAppend, &made), S_FALSE);
  // One place more is enough for one contact. The sum is an int after promotion and needs the cast
  // back to SHORT.
  ASSERT_EQ(cond_->put_MaxElementCount(static_cast<SHORT>(count + 1)), S_OK);
  EXPECT_TRUE(Can("2:a", "Kop Contact Element", zemAppend));
}

// The class follows the base type and, for coils, boxes and midlines, the
// language; types without an insert command make none.
TEST_F(CmdInsertRules, TheFactoryChoosesTheClassByBaseTypeAndLanguage) {
  struct Row {
    LONG base;
    bool lad;  // LAD class expected (else the FBD one)
  };
  // The base types up to 15 must give the same class in both languages; from the coil on, the
  // language decides. FBD comes last, and the code after the loop depends on that.
  for (ConditionConstants language : {zemKOP, zemFUP}) {
    Fresh(language);
    const bool fbd = language == zemFUP;
    // The temporary command lives until the end of the full expression, so the cast pointer may be
    // tested here but not kept.
    EXPECT_TRUE(dynamic_cast<zem::CCmdInsertKopContact*>(zem::CreateInsertCommand(2, impl_, 0).get()));
    EXPECT_TRUE(dynamic_cast<zem::CCmdInsertKopCompare*>(zem::CreateInsertCommand(4, impl_, 0).get()));
    EXPECT_TRUE(dynamic_cast<zem::CCmdInsertKopNegation*>(zem::CreateInsertCommand(8, impl_, 0).get()));
    EXPECT_TRUE(dynamic_cast<zem::CCmdInsertKopEdge*>(zem::CreateInsertCommand(10, impl_, 0).get()));
    EXPECT_TRUE(dynamic_cast<zem::CCmdInsertFupNode*>(zem::CreateInsertCommand(12, impl_, 0).get()));
    EXPECT_TRUE(dynamic_cast<zem::CCmdInsertFupEdge*>(zem::CreateInsertCommand(13, impl_, 0).get()));
    EXPECT_TRUE(dynamic_cast<zem::CCmdInsertFupCompare*>(zem::CreateInsertCommand(14, impl_, 0).get()));
    EXPECT_TRUE(dynamic_cast<zem::CCmdInsertFupConnect*>(zem::CreateInsertCommand(15, impl_, 0).get()));
    // Kept in a variable because it is asked twice: the class of the one language must be there
    // and that of the other must not.
    auto target = zem::CreateInsertCommand(17, impl_, 0);
    EXPECT_EQ(dynamic_cast<zem::CCmdInsertFupAssign*>(target.get()) != nullptr, fbd);
    EXPECT_EQ(dynamic_cast<zem::CCmdInsertTarget*>(target.get()) != nullptr, !fbd);
    auto box = zem::CreateInsertCommand(19, impl_, 0);
    EXPECT_EQ(dynamic_cast<zem::CCmdInsertFupBox*>(box.get()) != nullptr, fbd);
    EXPECT_EQ(dynamic_cast<zem::CCmdInsertKopBox*>(box.get()) != nullptr, !fbd);
    auto midline = zem::CreateInsertCommand(20, impl_, 0);
    EXPECT_EQ(dynamic_cast<zem::CCmdInsertFupMidline*>(midline.get()) != nullptr, fbd);
    EXPECT_EQ(dynamic_cast<zem::CCmdInsertKopMidline*>(midline.get()) != nullptr, !fbd);
    // Several of these are real element types without a base class entry of their own. The negated
    // contact, 3, is inserted through base type 2, and the open and close elements, 6 and 7, get
    // no command from this function either.
    for (LONG none : {0, 3, 5, 6, 7, 9, 11, 16, 18, 21, 22})
      EXPECT_FALSE(zem::CreateInsertCommand(none, impl_, 0)) << none;
  }
  // Command id 23 (a function) in FBD and LAD.
  LONG functionId = 0;
  ASSERT_EQ(zem::CObjectTypeCatalog::Get().GetElementIdOfCmdId(zemID_INSERT_FUNCTION, &functionId), S_OK);
  // The condition left by the loop is the FBD one, so Load takes an XML body here.
  Load(Assign(And(C("a") + C("b"))));
  EXPECT_TRUE(dynamic_cast<zem::CCmdInsertFupBox*>(zem::MakeInsertCommand(At("A/1"), zemAppend, functionId).get()));
  Fresh(zemKOP);
  Load("x := a");
  EXPECT_TRUE(dynamic_cast<zem::CCmdInsertKopBox*>(zem::MakeInsertCommand(At("2:a"), zemAppend, functionId).get()));
  // The empty coil is no element a user can insert; it comes about when the lone coil is removed.
  EXPECT_FALSE(zem::MakeInsertCommand(At("2:a"), zemAppend, zemTargetElementEMPTY)) << "the empty coil";
}

TEST_F(CmdInsertRules, UndoTextsFollowOriginAndMode) {
  Load("x := !a & b");
  struct Row {
    LONG elementId;
    bool replace;
    LONG origin;
    const char* text;
  };
  // The replace flag matters for origins 0 and 1 only. Replacing with a plain contact reads
  // "ersetzen" for origin 0 and "überschreiben" for origin 1, but "einfügen" for origin 2, as if
  // the flag were not set.
  const Row rows[] = {
      {zemKOPContactElement, false, 0, "KOP-Kontakt einfügen"},
      {zemKOPContactElement, true, 0, "KOP-Kontakt ersetzen"},
      {zemKOPContactElement, true, 1, "KOP-Kontakt überschreiben"},
      {zemKOPContactElement, true, 2, "KOP-Kontakt einfügen"},
      {zemKOPNegContactElement, false, 1, "Negierten KOP-Kontakt einfügen"},
      {zemKOPNegContactElement, true, 0, "Negierten KOP-Kontakt ersetzen"},
      {zemKOPNegContactElement, true, 1, "Negierten KOP-Kontakt überschreiben"},
      {zemKOPNegContactElement, true, 2, "Negierten KOP-Kontakt einfügen"},
  };
  for (const Row& r : rows) {
    // The commands are never run; the description follows from the element id, the flag and the
    // origin, so one loaded network serves all rows.
    auto command = Make(At("3:a"), zemKOPContactElement, r.elementId, r.replace, r.origin);
    EXPECT_EQ(command->GetDescription(), r.text) << r.elementId << " " << r.replace << " " << r.origin;
  }
}

// The undo texts come from the language resources by origin (paste, drop,
// command), replace flag and element id; the built-in German texts stand
// where the resources hold none.
TEST_F(CmdInsertRules, UndoTextsComeFromTheLanguageResources) {
  // A row may give a single fallback text; the remaining pointers are then null, and the first
  // text applies to all three origins.
  struct Row {
    ConditionConstants language;
    LONG base;
    LONG elementId;
    bool replace;
    UINT ids[3];  // origin 0, 1, 2
    const char* fallback[3];
  };
  const char* contact = "KOP-Kontakt einfügen";
  const char* negated = "Negierten KOP-Kontakt einfügen";
  // Where one id is repeated, as 564 for a new coil, the text does not depend on the origin. For
  // the binary input the flag changes the id at origins 0 and 1, 745 against 746 and 845 against
  // 846, but at origin 2 both rows use 873.
  const Row rows[] = {
      {zemKOP, zemKOPContactElement, zemKOPContactElement, false, {721, 821, 868}, {contact, contact, contact}},
      {zemKOP, zemKOPContactElement, zemKOPContactElement, true, {722, 822, 868},
       {"KOP-Kontakt ersetzen", "KOP-Kontakt überschreiben", contact}},
      {zemKOP, zemKOPContactElement, zemKOPNegContactElement, false, {723, 823, 867}, {negated, negated, negated}},
      {zemKOP, zemKOPContactElement, zemKOPNegContactElement, true, {724, 824, 867},
       {"Negierten KOP-Kontakt ersetzen", "Negierten KOP-Kontakt überschreiben", negated}},
      {zemKOP, zemKOPCompareElement, 120, false, {725, 825, 875}, {"KOP-Vergleicher einfügen"}},
      {zemKOP, zemKOPEdgeElementPos, zemKOPEdgeElementPos, false, {728, 826, 882}, {"KOP-Flankenerkennung einfügen"}},
      {zemKOP, zemMidlineElement, zemMidlineElement, false, {729, 827, 883}, {"KOP-Midline einfügen"}},
      {zemKOP, zemKOPNegationElement, zemKOPNegationElement, false, {730, 828, 884}, {"KOP-Negation einfügen"}},
      {zemKOP, zemFunctionElement, zemFunctionElement, false, {731, 829, 885}, {"Funktionsbox einfügen"}},
      {zemKOP, zemTargetElement, zemTargetElement, false, {564, 564, 564}, {"Spule einfügen"}},
      {zemKOP, zemTargetElement, zemTargetElement, true, {565, 565, 565}, {"Spule ersetzen"}},
      {zemFUP, zemTargetElement, zemTargetElement, true, {565, 565, 565}, {"Spule ersetzen"}},
      {zemFUP, zemFUPCompareElement, 120, false, {749, 849, 871}, {"FUP-Vergleicher einfügen"}},
      {zemFUP, zemFUPEdgeElementPos, zemFUPEdgeElementPos, false, {728, 826, 882}, {"Flankenerkennung einfügen"}},
      {zemFUP, zemMidlineElement, zemMidlineElement, false, {729, 827, 883}, {"Midline einfügen"}},
      {zemFUP, zemFunctionElement, zemFunctionElement, false, {731, 829, 885}, {"Funktionsbox einfügen"}},
      {zemFUP, zemFUPConnectElement, zemFUPConnectElement, false, {745, 845, 873}, {"Binären Eingang einfügen"}},
      {zemFUP, zemFUPConnectElement, zemFUPConnectElement, true, {746, 846, 873}, {"Binären Eingang einfügen"}},
      {zemFUP, zemFUPConnectElement, zemFUPNegConnectElement, false, {747, 847, 872}, {"Binären Eingang negieren"}},
      {zemFUP, zemFUPConnectElement, zemFUPNegConnectElement, true, {748, 848, 872}, {"Binären Eingang negieren"}},
      {zemFUP, zemFUPAndElement, zemFUPAndElement, false, {741, 741, 741}, {"FUP-Und-Box einfügen"}},
      {zemFUP, zemFUPAndElement, zemFUPAndElement, true, {742, 742, 742}, {"FUP-Und-Box ersetzen"}},
      {zemFUP, zemFUPAndElement, zemFUPOrElement, false, {743, 743, 743}, {"FUP-Oder-Box einfügen"}},
      {zemFUP, zemFUPAndElement, zemFUPOrElement, true, {744, 744, 744}, {"FUP-Oder-Box ersetzen"}},
  };
  // Each id answers a text of its own while the resources hold one.
  std::vector<std::string> texts;
  for (const Row& r : rows)
    for (UINT id : r.ids) texts.push_back("text " + std::to_string(id));
  std::vector<tk::resources::BuiltinString> table;
  // Gets the id back from the text itself: "text 721" without its first five characters is "721".
  for (const std::string& t : texts) table.push_back({static_cast<UINT>(std::stoul(t.substr(5))), t});
  // The order matters. The second pass registers the same ids with blank texts, which brings the
  // built-in German texts back. Ending with the numbered texts would leave them registered for
  // later tests in the same process, and those compare undo texts too.
  for (bool fromResources : {true, false}) {
    if (fromResources) {
      tk::resources::RegisterBuiltinStrings(table);
    } else {
      for (auto& entry : table) entry.text = "";
      tk::resources::RegisterBuiltinStrings(table);
    }
    for (const Row& r : rows) {
      // Needed for each row, as the factory chooses coil, box and midline commands by the language
      // of the condition.
      Fresh(r.language);
      for (LONG origin : {0, 1, 2}) {
        auto command = zem::CreateInsertCommand(r.base, impl_, origin);
        ASSERT_TRUE(command);
        command->SetElementId(r.elementId);
        command->SetReplace(r.replace);
        const char* fallback = r.fallback[origin] ? r.fallback[origin] : r.fallback[0];
        EXPECT_EQ(command->GetDescription(),
                  fromResources ? "text " + std::to_string(r.ids[origin]) : std::string(fallback))
            << r.base << " " << r.elementId << " " << r.replace << " origin " << origin;
      }
    }
  }
  // These two classes are constructed directly, since CreateInsertCommand does not make them.
  // Their text is the same for the three origins.
  for (LONG origin : {0, 1, 2}) {
    EXPECT_EQ(zem::CCmdInsertKopOpen(impl_, origin).GetDescription(), "KOP-Verzweigung auf einfügen");
    EXPECT_EQ(zem::CCmdInsertKopClose(impl_, origin).GetDescription(), "KOP-Verzweigung zu einfügen");
  }
}

// A paste hands the pasted element over: its operand texts, symbolic or
// absolute; a source that is no simple object still counts as taken.
TEST_F(CmdInsertRules, PastedOperandsAreTakenOver) {
  Load("x := a & b");
  auto* source = dynamic_cast<zem::CSimpleObject*>(At("2:b"));
  ASSERT_TRUE(source);
  // The source gets a symbolic and an absolute text that differ, so the test can tell which of the
  // two was taken.
  source->InstanceOperand()->SetTexts("b", "Sym", "E1.0");
  // The network is not reloaded between the rounds. The first gives a, Sym, E1.0; the second
  // inserts directly behind a again and gives a, E1.0, Sym, E1.0.
  for (bool symbolic : {true, false}) {
    auto command = Make(At("2:a"), zemKOPContactElement, zemKOPContactElement, false, zem::kCmdOriginClipboard);
    auto* simple = dynamic_cast<zem::CCmdInsertSimpleObject*>(command.get());
    ASSERT_TRUE(simple);
    // Has to happen before the command runs, as the texts are kept in the command and given to the
    // element it makes.
    simple->TakeOverOperands(source->Unknown(), symbolic);
    EXPECT_EQ(simple->TakenTexts()[1], symbolic ? "Sym" : "E1.0");
    ASSERT_TRUE(command->CanExecute());
    ASSERT_TRUE(impl_->ExecuteCommand(std::move(command)));
    EXPECT_EQ(zem::test::KopLogicText(cond_.Get()), symbolic ? "a AND Sym AND E1.0" : "a AND E1.0 AND Sym AND E1.0")
        << "the text shows the source's absolute text";
  }
  auto command = Make(At("2:a"), zemKOPContactElement, zemKOPContactElement, false);
  auto* simple = dynamic_cast<zem::CCmdInsertSimpleObject*>(command.get());
  // The start element has no operand to hand over, so the four texts stay empty and nothing is
  // reported.
  simple->TakeOverOperands(At("5")->Unknown(), true);
  EXPECT_EQ(simple->TakenTexts(), std::vector<std::string>(4));
}

// Removing the lone coil empties it through the coil insert: the coil's id
// is reported deleted, one undo entry, and undo gives the coil back.
TEST_F(CmdInsertRules, RemovingTheLoneCoilEmptiesIt) {
  Load("x := a & b");
  Watch();
  const std::string before = Xml(kWithIds);
  // Read before the removal, because the coil is no longer in the network afterwards and only the
  // event still mentions its id.
  const LONG id = At("17:x")->Id();
  zem::test::ElementArray coil({At("17:x")}, false);
  ComPtr<IConditionElement> current;
  ASSERT_EQ(cond_->RemoveManyEx(coil.Get(), &current), S_OK) << zem::test::LastErrorText();
  // The logic a AND b is kept and OA takes the place of the target, so the network does not lose
  // its end.
  EXPECT_EQ(Xml(), Doc(R"(<A N=""><LI><AN><C IF="y"><O N="a"/></C><C><O N="b"/></C></AN></LI><OA/></A>)"));
  EXPECT_EQ(log_->deleted, std::vector<LONG>{id});
  EXPECT_EQ(Label(zem::ElementOf(current.Get())), "18");
  // The removal is recorded as the replacement it is carried out by, and the single undo below is
  // enough to restore everything, ids included.
  EXPECT_EQ(UndoText(), "Spule ersetzen");
  ASSERT_EQ(Undo()->Undo(0), S_OK);
  EXPECT_EQ(Xml(kWithIds), before);
}

// A contact appended at a box pin while an unclosed branch stands left of
// the box: the branch comes to feed the pin, the links stay symmetric, and
// undo and redo give the networks back.
TEST_F(CmdInsertRules, AnOpenBranchLeftOfABoxSettlesAtThePin) {
  Load("x := a & b");
  ComPtr<IConditionElement> made;
  ASSERT_EQ(Priv(At("2:b"))->DoCommand(CmdOf("FunctionElement SR"), zemAppend, &made), S_OK);
  auto* box = dynamic_cast<zem::CKopBox*>(zem::ElementOf(made.Get()));
  ASSERT_TRUE(box);
  // Fetched before the branch is opened and used after it; the insertion in between puts an
  // element in front of b and leaves the box and its pins in place. It is the pin shown as R in
  // the text below, not the line input S1 that b feeds.
  CElement* pin = box->Inputs()->At(0);
  // The open element goes behind a and is never closed, so its upper branch holds b and the box
  // and its lower one is empty. The text below shows the empty branch as #1#.
  ASSERT_EQ(Priv(At("2:a"))->DoCommand(CmdOf("Kop Open Element"), zemAppend, &made), S_OK);
  ASSERT_EQ(Text(), R"(COIL ( #""#, #"x"# ) :=#"a"# AND (FUNCTION(SR, INSTANCE := #"??.?"# , S1 := #"b"# , )"
                    R"(Q1 := , R := #"..."# )OR #1# ))");
  VARIANT_BOOL can = VARIANT_FALSE;
  ASSERT_EQ(Priv(pin)->CanDoCommand(CmdOf("Kop Contact Element"), zemAppend, &can), S_OK);
  ASSERT_EQ(Priv(pin)->DoCommand(CmdOf("Kop Contact Element"), zemAppend, &made), S_OK);
  // The insertion has to end the branch in front of the box, which relinks several neighbours at
  // once; an element whose left and right links disagree would show here.
  EXPECT_EQ(zem::test::KopLinkFaults(impl_), "");
  // The branch now ends in front of the box and feeds its line input; the
  // new contact feeds the pin.
  EXPECT_EQ(Xml(), Doc(R"(<A N=""><LI><BX N="SR"><LI><AN><C IF="y"><O N="a"/></C><OR><C><O N="b"/></C><OB/></OR>)"
                       R"(</AN></LI><LO/><I><O N="??.?"/></I><IP><C IF="y"><O N="??.?"/></C></IP></BX></LI>)"
                       R"(<I><O N="x"/></I></A>)"));
}

// The client's texts for the empty box.
class BoxRange final : public tk::com::ComObject<IEmptyBoxRange> {
 public:
  // The caller receives ownership of both the array and the strings. The array comes from
  // CoTaskMemAlloc and each entry is a BSTR of its own, because the receiver frees them with the
  // matching COM functions.
  HRESULT GetEmptyBoxStrings(LONG* pCount, BSTR** ppBuffer) override {
    const char* texts[] = {"MYBOX", "OTHER"};
    *ppBuffer = static_cast<BSTR*>(CoTaskMemAlloc(2 * sizeof(BSTR)));
    for (LONG i = 0; i < 2; ++i) (*ppBuffer)[i] = tk::com::Utf8ToBstr(texts[i]);
    *pCount = 2;
    return S_OK;
  }
};

// Collects the choices and releases what the call handed over: each string with SysFreeString,
// then the array with CoTaskMemFree. An empty list needs no special case, since CoTaskMemFree
// accepts null.
std::vector<std::string> Choices(IConditionElementPriv* priv) {
  LONG count = 0;
  BSTR* names = nullptr;
  EXPECT_EQ(priv->GetTypeChoices(&count, &names), S_OK);
  std::vector<std::string> list;
  for (LONG i = 0; i < count; ++i) {
    list.push_back(tk::com::BstrToUtf8(names[i]));
    SysFreeString(names[i]);
  }
  CoTaskMemFree(names);
  return list;
}

TEST_F(CmdInsertRules, TheEmptyBoxOffersItsDisplayFormsAndTheClientsTexts) {
  Load("x := a & b");
  ComPtr<IConditionElement> box;
  ASSERT_EQ(Priv(At("2:a"))->DoCommand(CmdOf("FunctionElement"), zemAppend, &box), S_OK);
  ComPtr<IConditionElementPriv> priv = box.As<IConditionElementPriv>();
  std::vector<std::string> list = Choices(priv.Get());
  EXPECT_NE(std::find(list.begin(), list.end(), "--| |--"), list.end());
  EXPECT_NE(std::find(list.begin(), list.end(), "--(P)--"), list.end());
  // Checked before the client object is set, so that finding the text later proves where it came
  // from.
  EXPECT_EQ(std::find(list.begin(), list.end(), "MYBOX"), list.end());
  auto range = tk::com::MakeComObject<BoxRange>();
  ASSERT_EQ(cond_->putref_EmptyBoxRange(range->GetUnknown()), S_OK);
  list = Choices(priv.Get());
  // Guards the next line: stepping back two places from the end of a shorter list would be
  // undefined.
  ASSERT_GE(list.size(), 2u);
  // The client's texts must come last and in the order in which the client gave them, behind the
  // built-in display forms.
  EXPECT_EQ(std::vector<std::string>(list.end() - 2, list.end()), (std::vector<std::string>{"MYBOX", "OTHER"}));
}

TEST_F(CmdInsertRules, TypeChoicesListTheCompatibleTypes) {
  Load("x := a & b");
  LONG count = 0;
  BSTR* names = nullptr;
  ASSERT_EQ(Priv(At("17:x"))->GetTypeChoices(&count, &names), S_OK);
  std::vector<std::string> list;
  for (LONG i = 0; i < count; ++i) {
    list.push_back(tk::com::BstrToUtf8(names[i]));
    SysFreeString(names[i]);
  }
  CoTaskMemFree(names);
  EXPECT_NE(std::find(list.begin(), list.end(), "S"), list.end());
  EXPECT_NE(std::find(list.begin(), list.end(), "R"), list.end());
  // A locked structure offers no types to change to, yet the call still succeeds. Both variables
  // hold values from the first call, and names still points at freed memory, so the checks for 0
  // and null prove that the call resets both.
  ASSERT_EQ(cond_->put_Lock(zemLockStructure), S_OK);
  ASSERT_EQ(Priv(At("17:x"))->GetTypeChoices(&count, &names), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(names, nullptr);
}

}  // namespace cmd_insert_test
