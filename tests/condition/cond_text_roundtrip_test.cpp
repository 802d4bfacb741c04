// Condition texts read and written back: a corpus of texts (the reader's
// examples, the parenthesisation rules, targets, comparators, edges,
// midlines, negations, boxes, open branches) is read in LAD through
// SetBoolString and in FBD through the condition's text input, written
// under each string option, read again and written again: the text is
// stable and the XML of the read network equals the original. Also the
// texts that the writer must keep readable (coils without a kind, the MCR
// coils, operand texts that would end a hash-quoted part).
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/operand.h"
#include "condition/model/text/cond_text_lexer.h"
#include "platform/com/bstr.h"
#include "tests/condition/condition_test_support.h"

namespace cond_text_roundtrip_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using zem::CCondition;

ComPtr<ICondition3> NewCondition(ConditionConstants language) {
  ComPtr<ICondition3> c;
  EXPECT_EQ(CCondition::Create(ICondition3::iid, c.PutVoid()), S_OK);
  if (language != zemKOP) {
    EXPECT_EQ(c->put_Language(language), S_OK);
  }
  return c;
}
CCondition* Impl(const ComPtr<ICondition3>& c) { return static_cast<CCondition*>(c.Get()); }

std::string Xml(ICondition3* c) {
  Bstr text;
  if (FAILED(c->GetXmlString(static_cast<StringOptionsConstants>(zem::test::kShortCore), &text))) return "<no xml>";
  return tk::com::BstrToUtf8(text);
}

// The text of the condition under `options`, as the editor asks for it
// (LAD) or as the condition writes it (FBD).
std::string Write(ICondition3* c, LONG options) {
  ConditionConstants language = zemKOP;
  c->get_Language(&language);
  if (language == zemKOP) {
    Bstr text;
    if (FAILED(c->GetBoolString(static_cast<StringOptionsConstants>(options), &text))) return "<no text>";
    return tk::com::BstrToUtf8(text);
  }
  Impl(c)->Options().Set(options);
  std::string out;
  if (FAILED(Impl(c)->WriteText(&out))) return "<no text>";
  return out;
}

HRESULT Read(ICondition3* c, const std::string& text) {
  ConditionConstants language = zemKOP;
  c->get_Language(&language);
  if (language == zemKOP) return c->SetBoolString(Bstr(text));
  zem::CondTextDiagnostic d;
  const HRESULT hr = Impl(c)->ParseText(text, &d);
  EXPECT_EQ(d.problem, zem::CondTextProblem::kNone) << "at " << d.position << " of " << text;
  return hr;
}

enum Where : unsigned { kLad = 1, kFbd = 2, kBoth = 3 };

struct Entry {
  const char* text;
  unsigned where;
  bool oldForms;  // also written and read back in the older forms
  bool ids = true;  // identifiers read back (a LAD box takes a new one)
};

// The corpus.
const Entry kCorpus[] = {
    {"M1.0 := I0.0 & !I0.1", kBoth, true},
    {"COIL ( S, M1.0 ) := (I0.0 OR I0.1) AND MW2 ==I MW4", kBoth, true},
    {"COIL ( S, #\"M1.0\"# ) :=#\"I0.0\"# AND NOT #\"I0.1\"# ", kBoth, true},
    {"a OR b", kBoth, true},
    {"c AND (a OR b)", kBoth, true},
    {"(a OR b) AND c", kBoth, true},
    {"(a OR b) AND c OR d", kBoth, true},
    {"x := a AND (b OR c AND d) OR e", kBoth, true},
    {"(a AND b) OR c", kBoth, true},
    {"(a OR b) OR c", kBoth, true},
    {"COIL ( R, q ) := NOT(a AND b) AND c", kBoth, false},
    {"NOT(a) AND b", kBoth, false},
    {"NOT ( a OR b ) AND COMPARE ( >=I, MW1, MW2 )", kBoth, false},
    {"COIL ( =, q ) := EDGE ( POS, m, a ) AND b", kBoth, false},
    {"EDGE ( NEG, m, a ) OR MIDLINE ( P, h )", kLad, false},
    {"FUNCTION ( TON, INSTANCE := T1, IN := I0.0, Q := , PT := T#5S, ET := MD4 ) @7", kLad, false, false},
    {"FUNCTION ( TON, INSTANCE := T1, IN := a AND (b OR c), Q := , PT := T#5S, ET := MD4 ) AND d", kLad,
     false, false},
    {"COIL ( S, q ) := a AND (b OR #1# )", kLad, false},
    {"x := a", kBoth, true},
    {"COIL ( #\"MCR<\"# ) := a", kBoth, true},
    {"COIL ( S, #\"and\"# ) := #\"a\"\"# AND \"q,1\"", kBoth, true},
    {"a XOR b", kFbd, false},
    {"(a XOR b) AND c OR d", kFbd, false},
    // Open branches: the end of a row behind a parallel structure, and ends
    // that hang in a close column that other rows share.
    {"a AND b OR (c OR d) AND #1#", kLad, true},
    {"((e OR #1#) AND d OR f) AND g", kLad, true},
    {"(c OR #1#) AND (d OR f) AND NOT(a) OR h OR i", kLad, false},
    // A midline takes the logic in front of it.
    {"(a OR b) AND MIDLINE ( P, h )", kFbd, false},
    {"c AND (a AND MIDLINE ( P, h ))", kFbd, false},
};

// Options under which a written text must read back into the same network.
const LONG kOptions[] = {
    zemNewForms | zemTypedCMPs,
    zemNewForms | zemTypedCMPs | zemShortOPs,
    zemNewForms | zemTypedCMPs | zemIDs,
    zemNewForms | zemTypedCMPs | zemLongParams,
    zemNewForms | zemTypedCMPs | zemSymbols | zemShortOPs | zemIDs | zemLongParams,
};

// Every text written of `c` under each option reads back into the same
// network, and (unless ids are written that reading renews) is written
// again unchanged.
void ExpectWrittenTextsReadBack(ICondition3* c, const std::string& text, bool oldForms, bool ids) {
  ConditionConstants language = zemKOP;
  c->get_Language(&language);
  const char* lang = language == zemKOP ? "LAD" : "FBD";
  const std::string xml = Xml(c);
  std::vector<LONG> options(std::begin(kOptions), std::end(kOptions));
  if (oldForms) options.insert(options.end(), {zemTypedCMPs, zemTypedCMPs | zemShortOPs});
  for (LONG o : options) {
    const std::string written = Write(c, o);
    ComPtr<ICondition3> again = NewCondition(language);
    ASSERT_EQ(Read(again.Get(), written), S_OK)
        << lang << " " << o << ": " << text << "\nwritten: " << written;
    EXPECT_EQ(Xml(again.Get()), xml) << lang << " " << o << ": " << text << "\nwritten: " << written;
    if (ids || !(o & zemIDs)) {
      EXPECT_EQ(Write(again.Get(), o), written) << lang << " " << o << ": " << text;
    }
  }
}

void RoundTrip(const Entry& entry, ConditionConstants language) {
  const char* lang = language == zemKOP ? "LAD" : "FBD";
  ComPtr<ICondition3> c = NewCondition(language);
  ASSERT_EQ(Read(c.Get(), entry.text), S_OK) << lang << ": " << entry.text;
  ExpectWrittenTextsReadBack(c.Get(), entry.text, entry.oldForms, entry.ids);
  // Without the comparators' type letters the text is stable from the
  // first reading on.
  const std::string untyped = Write(c.Get(), zemNewForms);
  ComPtr<ICondition3> again = NewCondition(language);
  ASSERT_EQ(Read(again.Get(), untyped), S_OK) << lang << ": " << untyped;
  EXPECT_EQ(Write(again.Get(), zemNewForms), untyped) << lang;
}

TEST(CondTextRoundTrip, CorpusInLad) {
  for (const Entry& e : kCorpus)
    if (e.where & kLad) RoundTrip(e, zemKOP);
}

TEST(CondTextRoundTrip, CorpusInFbd) {
  for (const Entry& e : kCorpus)
    if (e.where & kFbd) RoundTrip(e, zemFUP);
}

// The normal form: what the writer makes of a text (new forms, long
// operators, no identifiers).
TEST(CondTextRoundTrip, NormalFormsInLad) {
  const struct {
    const char* text;
    const char* normal;
  } cases[] = {
      {"COIL ( S, M1.0 ) := I0.0 AND NOT I0.1", "COIL ( S, #\"M1.0\"# ) :=#\"I0.0\"# AND NOT #\"I0.1\"# "},
      {"a OR b", "#\"a\"# OR #\"b\"# "},
      {"c AND (a OR b)", "#\"c\"# AND (#\"a\"# OR #\"b\"# )"},
      {"(a OR b) AND c", "(#\"a\"# OR #\"b\"# )AND #\"c\"# "},
      {"(a OR b) AND c OR d", "(#\"a\"# OR #\"b\"# )AND #\"c\"# OR #\"d\"# "},
      {"((a OR b) AND c) OR d", "(#\"a\"# OR #\"b\"# )AND #\"c\"# OR #\"d\"# "},
      {"COIL ( S, q )", "COIL ( S, #\"q\"# ) "},
      {"COIL()", "COIL()"},
      {"x := a", "COIL ( #\"\"#, #\"x\"# ) :=#\"a\"# "},
      {"COIL ( #\"MCR<\"# ) := a", "COIL ( #\"MCR<\"#) :=#\"a\"# "},
  };
  for (const auto& c : cases) {
    ComPtr<ICondition3> cond = NewCondition(zemKOP);
    ASSERT_EQ(Read(cond.Get(), c.text), S_OK) << c.text;
    EXPECT_EQ(Write(cond.Get(), zemNewForms), c.normal) << c.text;
  }
}

// A coil read from an operand target has no kind; the MCR coils have kinds
// that are no words. Both are written so that they read back.
TEST(CondTextRoundTrip, CoilKindsThatAreNoWordsReadBack) {
  for (const char* text : {"x := a", "x :=", "COIL ( #\"MCR<\"# ) := a", "COIL ( #\"MCR>\"# )"}) {
    ComPtr<ICondition3> c = NewCondition(zemKOP);
    ASSERT_EQ(Read(c.Get(), text), S_OK) << text;
    for (LONG o : {LONG{zemNewForms}, LONG{zemNewForms | zemIDs}, LONG{0}}) {
      const std::string written = Write(c.Get(), o);
      ComPtr<ICondition3> again = NewCondition(zemKOP);
      EXPECT_EQ(Read(again.Get(), written), S_OK) << o << ": " << written;
      EXPECT_EQ(Xml(again.Get()), Xml(c.Get())) << o << ": " << written;
    }
  }
}

// A mark of an open branch that stands alone in the top row of its
// structure, or whose close column is shared with an enclosing structure,
// leaves the branch end no place: such texts are refused.
TEST(CondTextRoundTrip, OpenBranchMarksWithoutAPlaceAreRefused) {
  for (const char* text : {"x := #1# OR a OR b", "d AND (#1# OR a OR b) AND c",
                           "a AND NOT(d) AND c AND #1# OR e OR f", "a AND (b AND #1# OR c OR d) OR e"}) {
    ComPtr<ICondition3> c = NewCondition(zemKOP);
    EXPECT_EQ(c->SetBoolString(Bstr(text)), E_FAIL) << text << "\n" << Xml(c.Get());
  }
}

// A midline in FBD takes the logic in front of it at its input, unless its
// input holds logic already: then both stand in series.
TEST(CondTextRoundTrip, AFbdMidlineKeepsTheInputItHas) {
  ComPtr<ICondition3> c = NewCondition(zemFUP);
  ASSERT_EQ(Read(c.Get(), "c AND (a AND MIDLINE ( P, h ))"), S_OK);
  EXPECT_EQ(
      Xml(c.Get()),
      "<DC Co=\"\"><Z9><A N=\"\"><LI><AN><C><O N=\"c\"/></C><M N=\"P\"><LI><C><O N=\"a\"/></C></LI><LO/>"
      "<I><O N=\"h\"/></I></M></AN></LI><OA/></A></Z9></DC>");
  ASSERT_EQ(Read(c.Get(), "(a OR b) AND MIDLINE ( P, h )"), S_OK);
  EXPECT_EQ(Write(c.Get(), zemNewForms), "(#\"a\"# OR #\"b\"# )AND MIDLINE ( P, #\"h\"#  ) ");
}

// A coil read without a kind ("x := a") keeps an empty kind: the older
// forms write no kind for it, the new forms an empty marked one, its XML
// names none, and each reads back into the coil without a kind.
TEST(CondTextRoundTrip, ACoilWithoutAKindKeepsItEmpty) {
  for (ConditionConstants language : {zemKOP, zemFUP}) {
    ComPtr<ICondition3> c = NewCondition(language);
    ASSERT_EQ(Read(c.Get(), "M1.0 := I0.0"), S_OK);
    const std::string xml = Xml(c.Get());
    EXPECT_NE(xml.find("<A N=\"\"><LI>"), std::string::npos) << xml;
    EXPECT_EQ(Write(c.Get(), 0), "#\"M1.0\"#  :=#\"I0.0\"# ") << language;
    EXPECT_EQ(Write(c.Get(), zemNewForms), "COIL ( #\"\"#, #\"M1.0\"# ) :=#\"I0.0\"# ") << language;
    for (LONG o : {LONG{0}, LONG{zemNewForms}}) {
      ComPtr<ICondition3> again = NewCondition(language);
      ASSERT_EQ(Read(again.Get(), Write(c.Get(), o)), S_OK);
      EXPECT_EQ(Xml(again.Get()), xml) << language << " " << o;
    }
    // The XML (undo, clipboard) keeps it too.
    Bstr withIds;
    ASSERT_EQ(c->GetXmlString(zemXMLShortForm, &withIds), S_OK);
    ComPtr<ICondition3> fromXml = NewCondition(language);
    ASSERT_EQ(fromXml->SetXmlString(zemXMLShortForm, withIds), S_OK);
    EXPECT_EQ(Write(fromXml.Get(), 0), "#\"M1.0\"#  :=#\"I0.0\"# ") << language;
  }
}

// Identifiers at the ends of their range, from a text or from XML: the
// elements that come without one still get free ones, and nothing counts
// past the range.
TEST(CondTextRoundTrip, IdentifiersAtTheEndOfTheRangeLeaveFreeOnes) {
  const auto ids = [](ICondition3* c) {
    std::vector<LONG> all;
    for (zem::CElement* e : zem::CCondElemIterator(Impl(c), false))
      if (e->Id() != 0) all.push_back(e->Id());
    return all;
  };
  const auto distinct = [](const std::vector<LONG>& all) {
    return std::set<LONG>(all.begin(), all.end()).size() == all.size();
  };
  constexpr LONG kLowest = std::numeric_limits<LONG>::min();
  for (ConditionConstants language : {zemKOP, zemFUP}) {
    ComPtr<ICondition3> c = NewCondition(language);
    ASSERT_EQ(Read(c.Get(), "COIL ( S, q@-2147483648 ) := a@-2147483647 AND b@2147483647"), S_OK);
    const std::vector<LONG> fromText = ids(c.Get());
    EXPECT_TRUE(distinct(fromText)) << language;
    EXPECT_GT(fromText.size(), 3u);
    ComPtr<IConditionElement> q;
    ASSERT_EQ(c->LookUp(kLowest, &q), S_OK);
    auto* operand = dynamic_cast<zem::COperand*>(zem::ElementOf(q.Get()));
    ASSERT_NE(operand, nullptr);
    EXPECT_EQ(operand->Text(), "q");
    const LONG next = Impl(c)->NextNegativeID();
    EXPECT_LT(next, 0);
    EXPECT_EQ(std::count(fromText.begin(), fromText.end(), next), 0);

    // XML whose elements take their ids when read ("0") below an id next
    // to the end of the range.
    Bstr withIds;
    ASSERT_EQ(c->GetXmlString(zemXMLShortForm, &withIds), S_OK);
    std::string xml =
        std::regex_replace(tk::com::BstrToUtf8(withIds), std::regex(" U=\"-?[0-9]+\""), " U=\"0\"");
    const std::string zero = " U=\"0\"";
    xml.replace(xml.find(zero), zero.size(), " U=\"-2147483647\"");
    ComPtr<ICondition3> again = NewCondition(language);
    ASSERT_EQ(again->SetXmlString(zemXMLShortForm, Bstr(xml)), S_OK) << xml;
    const std::vector<LONG> fromXml = ids(again.Get());
    EXPECT_TRUE(distinct(fromXml)) << language << " " << xml;
    EXPECT_GT(fromXml.size(), 3u);
    EXPECT_EQ(std::count(fromXml.begin(), fromXml.end(), kLowest + 1), 1) << language;
  }
}

// An operand text holding the end of a hash-quoted part would let the text
// say more than the network: such a network has no bool string.
TEST(CondTextRoundTrip, OperandTextsCannotInjectStructure) {
  ComPtr<ICondition3> c = NewCondition(zemKOP);
  ASSERT_EQ(Read(c.Get(), "q := a AND b"), S_OK);
  const zem::CCondElemIterator all(Impl(c), false);
  zem::COperand* a = nullptr;
  for (zem::CElement* e : all)
    if (auto* op = dynamic_cast<zem::COperand*>(e); op && op->Text() == "a") a = op;
  ASSERT_NE(a, nullptr);
  a->SetText("a\"# OR #\"c", false);
  Bstr text;
  EXPECT_EQ(c->GetBoolString(zemNewForms, &text), E_FAIL);
  EXPECT_EQ(tk::com::BstrToUtf8(text), "");
  EXPECT_EQ(zem::test::LastErrorText(), "Cannot retrieve the bool string!");
  // A quote that does not end the part is kept.
  a->SetText("a\"b#\"", false);
  ASSERT_EQ(c->GetBoolString(zemNewForms, &text), S_OK);
  ComPtr<ICondition3> again = NewCondition(zemKOP);
  ASSERT_EQ(Read(again.Get(), tk::com::BstrToUtf8(text)), S_OK);
  EXPECT_EQ(Xml(again.Get()), Xml(c.Get()));
}

// Operand texts outside ASCII travel through the ANSI code page.
TEST(CondTextRoundTrip, AnsiTextsKeepTheirCharacters) {
  ComPtr<ICondition3> c = NewCondition(zemKOP);
  ASSERT_EQ(Read(c.Get(), "#\"Tür\"# AND \"Öl\"x"), S_OK);
  const std::string written = Write(c.Get(), zemNewForms);
  EXPECT_EQ(written, "#\"Tür\"# AND #\"\"Öl\"x\"# ");
  ComPtr<ICondition3> again = NewCondition(zemKOP);
  ASSERT_EQ(Read(again.Get(), written), S_OK);
  EXPECT_EQ(Xml(again.Get()), Xml(c.Get()));
}

// Precedence: AND before XOR before OR, all left-associative; NOT before an
// operand takes that contact only; a parenthesised negation takes the OR
// behind it when it is the right operand of AND. Each text builds the same
// network as its fully parenthesised form.
TEST(CondTextRoundTrip, PrecedenceMatchesTheParenthesisedForms) {
  const struct {
    const char* text;
    const char* grouped;
    unsigned where;
  } cases[] = {
      {"a OR b AND c", "a OR (b AND c)", kBoth},
      {"a AND b OR c", "(a AND b) OR c", kBoth},
      {"a AND b OR c AND d", "(a AND b) OR (c AND d)", kBoth},
      {"a OR b OR c", "(a OR b) OR c", kBoth},
      {"NOT a AND b", "(NOT a) AND b", kBoth},
      {"a AND NOT(b) OR c", "a AND (NOT(b) OR c)", kBoth},
      {"a AND NOT(b) OR c AND d OR e", "(a AND (NOT(b) OR (c AND d))) OR e", kBoth},
      {"NOT(a) AND b OR c", "(NOT(a) AND b) OR c", kBoth},
      {"a = b AND c OR d", "((a = b) AND c) OR d", kBoth},
      {"a XOR b OR c", "(a XOR b) OR c", kFbd},
      {"a OR b XOR c", "a OR (b XOR c)", kFbd},
      {"a AND b XOR c", "(a AND b) XOR c", kFbd},
      {"a XOR b AND c", "a XOR (b AND c)", kFbd},
      {"a AND NOT(b) XOR c OR d", "(a AND (NOT(b) XOR c)) OR d", kFbd},
  };
  for (const auto& c : cases) {
    for (ConditionConstants language : {zemKOP, zemFUP}) {
      if (!(c.where & (language == zemKOP ? kLad : kFbd))) continue;
      ComPtr<ICondition3> plain = NewCondition(language);
      ComPtr<ICondition3> grouped = NewCondition(language);
      ASSERT_EQ(Read(plain.Get(), c.text), S_OK) << language << ": " << c.text;
      ASSERT_EQ(Read(grouped.Get(), c.grouped), S_OK) << language << ": " << c.grouped;
      EXPECT_EQ(Xml(plain.Get()), Xml(grouped.Get())) << language << ": " << c.text;
    }
  }
}

// Several targets: each coil form joins the network; LAD has no text for
// more than one.
TEST(CondTextRoundTrip, SeveralTargetsAreReadAndHaveNoLadText) {
  ComPtr<ICondition3> c = NewCondition(zemKOP);
  ASSERT_EQ(Read(c.Get(), "COIL ( S, a ) := COIL ( R, b ) := x AND y"), S_OK);
  const zem::CCondElemIterator all(Impl(c), true);
  int targets = 0;
  for (zem::CElement* e : all) targets += e->GetBaseType() == zemTargetElement;
  EXPECT_EQ(targets, 2);
  EXPECT_EQ(Write(c.Get(), zemNewForms), "<no text>");
  EXPECT_EQ(zem::test::LastErrorText(), "Bool string does not support more than one target/assign!");
  const std::string xml = Xml(c.Get());
  // The first coil is the outer one: it takes the second coil as its logic.
  EXPECT_NE(xml.find("<A N=\"S\"><LI><A N=\"R\"><LI><AN>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<I><O N=\"b\"/></I></A></LI><I><O N=\"a\"/></I></A>"), std::string::npos) << xml;
}

// In FBD the logic drives the innermost assignment of the chain, and every
// target stays (the outer ones behind a branch point).
TEST(CondTextRoundTrip, SeveralTargetsInFbdKeepEveryTarget) {
  ComPtr<ICondition3> c = NewCondition(zemFUP);
  ASSERT_EQ(Read(c.Get(), "COIL ( S, a ) := COIL ( R, b ) := x AND y"), S_OK);
  EXPECT_EQ(Xml(c.Get()),
            "<DC Co=\"\"><Z9><A N=\"S\"><LI><BP BD=\"BP1\"><BI><AN><C><O N=\"x\"/></C><C><O N=\"y\"/></C></AN></BI>"
            "<BO><A N=\"R\"><LI N=\"\"><BV BR=\"BP1\"/></LI><I><O N=\"b\"/></I></A></BO></BP></LI>"
            "<I><O N=\"a\"/></I></A></Z9></DC>");
}

// Generates condition texts of every form the reader knows, nested at
// random: contacts, comparators, edges, midlines, negations, boxes, open
// branches, AND, OR and XOR with and without parentheses, behind the target
// forms. Some texts describe no network of the language; the reader refuses
// those. Open branches are mixed with no negation in parentheses and no
// box: where the end of a branch hangs around those, the text cannot say.
class TextGenerator {
 public:
  TextGenerator(ConditionConstants language, unsigned seed) : lad_(language == zemKOP), random_(seed) {}

  struct Text {
    std::string text;
    bool oldForms;  // the older forms have a text for every element in it
  };
  Text Next() {
    oldForms_ = true;
    openBranches_ = lad_ && Pick(2) == 0;
    static const char* const kTargets[] = {
        "", "x := ", "COIL ( S, q ) := ", "q(R) := ", "COIL ( =, q ) := ", "COIL ( R, q ) := "};
    std::string text = kTargets[Pick(std::size(kTargets))];
    text += Expression(4);
    return {text, oldForms_};
  }

 private:
  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  std::string Operand() {
    static const char* const kOperands[] = {"a", "b", "c", "d", "e", "I0.0", "M1.1", "#\"Tür\"#"};
    return kOperands[Pick(std::size(kOperands))];
  }
  std::string Atom() {
    switch (Pick(lad_ ? 9 : 8)) {
      case 0:
      case 1:
        return Operand();
      case 2:
        return "NOT " + Operand();
      case 3:
        return Operand() + (Pick(2) ? " ==I " : " <>R ") + Operand();
      case 4:
        oldForms_ = false;
        return "COMPARE ( >=I, MW1, MW2 )";
      case 5:
        oldForms_ = false;
        return std::string("EDGE ( ") + (Pick(2) ? "POS" : "NEG") + ", m, " + Operand() + " )";
      case 6:
        oldForms_ = false;
        // In FBD a midline takes the logic in front of it as its input.
        return lad_ ? "MIDLINE ( P, h )" : "(" + Atom() + " AND MIDLINE ( P, h ))";
      case 7:
        return "!" + Operand();
      default:
        return openBranches_ ? "#1#" : Operand();
    }
  }
  std::string Operator() {
    switch (Pick(lad_ ? 4 : 6)) {
      case 0:
        return " AND ";
      case 1:
        return " & ";
      case 2:
        return " OR ";
      case 3:
        return " | ";
      case 4:
        return " XOR ";
      default:
        return " ^ ";
    }
  }
  std::string Expression(int depth) {
    if (depth == 0 || Pick(4) == 0) return Atom();
    switch (Pick(openBranches_ ? 4 : 6)) {
      case 0:
      case 1:
        return Expression(depth - 1) + Operator() + Expression(depth - 1);
      case 2:
        return "(" + Expression(depth - 1) + Operator() + Expression(depth - 1) + ")";
      case 3:
        return Expression(depth - 1) + Operator() + Expression(depth - 1) + Operator() +
               Expression(depth - 1);
      case 4: {
        oldForms_ = false;
        // In FBD a negation of a negation cancels into a plain input: its
        // box then stands as an input of a box of the same kind, which
        // no text describes (the reader joins such boxes).
        const std::string inner = Expression(depth - 1);
        return !lad_ && inner.rfind("NOT(", 0) == 0 ? inner : "NOT(" + inner + ")";
      }
      default:
        oldForms_ = false;
        return "FUNCTION ( TON, INSTANCE := T1, IN := " + Expression(depth - 1) +
               ", Q := , PT := T#5S, ET := MD4 )";
    }
  }

  bool lad_;
  bool oldForms_ = true;
  bool openBranches_ = false;
  std::mt19937 random_;
};

// Every text the writer writes reads back into the network it was written
// from, under every option, and is written again unchanged.
void GeneratedRoundTrips(ConditionConstants language) {
  const char* lang = language == zemKOP ? "LAD" : "FBD";
  TextGenerator generator(language, 41);
  int read = 0;
  for (int i = 0; i < 1500; ++i) {
    const TextGenerator::Text t = generator.Next();
    ComPtr<ICondition3> c = NewCondition(language);
    const HRESULT hr = language == zemKOP ? c->SetBoolString(Bstr(t.text)) : Impl(c)->ParseText(t.text);
    if (hr != S_OK) continue;
    ++read;
    ExpectWrittenTextsReadBack(c.Get(), t.text, t.oldForms, false);
  }
  // Most generated texts describe a network.
  EXPECT_GT(read, 300) << lang;
}

TEST(CondTextRoundTrip, GeneratedLadNetworksReadBack) { GeneratedRoundTrips(zemKOP); }
TEST(CondTextRoundTrip, GeneratedFbdNetworksReadBack) { GeneratedRoundTrips(zemFUP); }

}  // namespace cond_text_roundtrip_test
