// The condition text parser as the editor reaches it (ICondition3
// SetBoolString and GetBoolString): which texts the grammar takes and which
// it refuses, with the problem and its position; the elements that each
// form builds; the refusals of SetBoolString; the events; a refused text
// leaving the network as it was; and bounded nesting.
#include "condition/model/text/cond_text_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/factories/model_factory.h"
#include "condition/model/text/cond_text_lexer.h"
#include "platform/com/bstr.h"
#include "platform/com/errorinfo.h"
#include "tests/condition/condition_test_support.h"

namespace cond_text_parser_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using zem::CCondition;
using zem::CondTextDiagnostic;
using zem::CondTextProblem;

// Records content changes and problem reports as strings in the order of their arrival. The other
// callbacks succeed and leave no trace, so a test that counts events sees these two kinds only.
class EventSink final : public tk::com::ComObject<_IConditionEvents3> {
 public:
  HRESULT ContentChanged() override {
    events.push_back("content");
    return S_OK;
  }
  HRESULT LanguageChanged() override { return S_OK; }
  HRESULT OnlineStateChanged() override { return S_OK; }
  HRESULT SyntaxCheckFinished() override { return S_OK; }
  // The entry holds type, info and detail in that order, for example "problem 2 '' 0" when the
  // info is empty.
  HRESULT ReportProblem(ProblemType type, BSTR info, LONG detail) override {
    events.push_back("problem " + std::to_string(type) + " '" + tk::com::BstrToUtf8(info) + "' " +
                     std::to_string(detail));
    return S_OK;
  }
  HRESULT BeforeCmdExecution() override { return S_OK; }
  HRESULT AfterCmdExecution() override { return S_OK; }
  HRESULT ObjectDeleted(LONG) override { return S_OK; }
  HRESULT CanceledCmdExecution() override { return S_OK; }
  std::vector<std::string> events;
};

// Gives each test a fresh condition with a listening sink. The condition is reachable through its
// interface, for the full SetBoolString path, and through its class, for ParseText and the element
// lookup.
class CondTextParserTest : public ::testing::Test {
 protected:
  // The sink is connected before any text is set, so the first change is recorded as well. A fatal
  // failure in here keeps the test body from running.
  void SetUp() override {
    ASSERT_EQ(CCondition::Create(ICondition3::iid, cond_.PutVoid()), S_OK);
    impl_ = static_cast<CCondition*>(cond_.Get());
    sink_ = tk::com::MakeComObject<EventSink>();
    ComPtr<IConnectionPointContainer> container = cond_.As<IConnectionPointContainer>();
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(_IConditionEvents3::iid, &point), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink_->GetUnknown(), &cookie), S_OK);
  }

  // Goes through the public interface, with its refusals, error text and events. It yields no
  // position; Parse below is the way to get that.
  HRESULT Set(const std::string& text) { return cond_->SetBoolString(Bstr(text)); }
  // The marker "<no text>" stands for a failed call, so tests can tell a refusal to write from a
  // text that was written.
  std::string Get(LONG options = zemNewForms) {
    Bstr text;
    if (FAILED(cond_->GetBoolString(static_cast<StringOptionsConstants>(options), &text))) return "<no text>";
    return tk::com::BstrToUtf8(text);
  }
  // A second snapshot of the network, independent of the bool string. Tests compare it before and
  // after a step to show that nothing changed.
  std::string Xml() {
    Bstr text;
    if (FAILED(cond_->GetXmlString(static_cast<StringOptionsConstants>(zem::test::kShortCore), &text)))
      return "<no xml>";
    return tk::com::BstrToUtf8(text);
  }
  // "ok", or the problem number and position of a refused text.
  std::string Parse(const std::string& text) {
    // The diagnostic is read only after a failure. For "a b" it gives "120@2", the problem number
    // and then the byte offset.
    CondTextDiagnostic d;
    const HRESULT hr = impl_->ParseText(text, &d);
    if (SUCCEEDED(hr)) return "ok";
    return std::to_string(static_cast<int>(d.problem)) + "@" + std::to_string(d.position);
  }
  // Base type and text of every element of the network in walk order.
  std::string Elements() {
    std::string out;
    const zem::CCondElemIterator all(impl_, true);
    for (zem::CElement* e : all) out += std::to_string(e->GetBaseType()) + " ";
    return out;
  }

  ComPtr<ICondition3> cond_;
  // Borrowed from cond_, which keeps the object alive; it must not be released or used after cond_
  // lets go.
  CCondition* impl_ = nullptr;
  ComPtr<EventSink> sink_;
};

struct Case {
  const char* text;
  const char* outcome;  // "ok" or "<problem>@<position>"
};

// The grammar's accept/reject table in LAD.
TEST_F(CondTextParserTest, GrammarAcceptsAndRefuses) {
  // The position is that of the token at which reading stopped, or the text length when more was
  // expected: "a b" stops at 2, "a AND" at 5. Form comes before meaning: a complete MIDLINE with
  // the letter Q gives 100 at the letter, but without its closing parenthesis it gives 120 at the
  // end. After AND, a NOT( ) group needs an OR behind it, so "a AND NOT(b) OR c" is taken and "a
  // AND NOT(b)" is refused at 12, its end.
  const Case cases[] = {
      // the reader examples
      {"M1.0 := I0.0 & !I0.1", "ok"},
      {"COIL ( S, M1.0 ) := (I0.0 OR I0.1) AND MW2 ==I MW4", "ok"},
      {"COIL ( S, #\"M1.0\"# ) :=#\"I0.0\"# AND NOT #\"I0.1\"# ", "ok"},
      // targets
      {"x AND y", "ok"},
      {"COIL ( S, a )", "ok"},
      {"a :=", "ok"},
      {"COIL()", "ok"},
      {"COIL ( ) @5 := a", "ok"},
      {"COIL ( =, a ) @5 := b", "ok"},
      {"COIL ( = ) := b", "ok"},
      {"a(=) := b", "ok"},
      {"a(S) := b", "ok"},
      {"a@4(S) := b", "ok"},
      {"COIL ( =, a, c )", "120@11"},
      {"COIL ( , a )", "120@7"},
      {"COIL ( S, a ) := COIL ( R, b )", "120@30"},
      {"a(S)", "120@4"},
      {"a(S) b", "120@5"},
      {"a(AND) := b", "120@2"},
      // logic
      {"a = b", "ok"},
      {"a ==@7 b", "ok"},
      {"COMPARE ( =, a, b )", "ok"},
      {"COMPARE ( <>R, a, b ) @3", "ok"},
      {"M1.0:=I0.0", "ok"},
      {"NOT ( )", "ok"},
      {"NOT(a) AND b", "ok"},
      {"a OR NOT(b)", "ok"},
      {"a AND NOT(b) OR c", "ok"},
      {"a AND NOT(b)", "120@12"},
      {"a AND (NOT(b))", "120@14"},
      {"a AND NOT(b) AND c", "120@18"},
      {"NOT a AND b", "ok"},
      {"NOT a = b", "120@6"},
      {"NOT", "120@3"},
      {"( )", "120@2"},
      {"(a", "120@2"},
      {"a)", "120@1"},
      {"a b", "120@2"},
      {"a AND", "120@5"},
      {"EDGE ( POS, a, b )", "ok"},
      {"EDGE ( NEG, a, b ) @9", "ok"},
      {"EDGE ( UP, a, b )", "120@7"},
      {"MIDLINE ( p , a )", "ok"},
      {"MIDLINE ( N , a ) @2", "ok"},
      {"MIDLINE ( # , a )", "ok"},
      {"MIDLINE ( Q , a )", "100@10"},
      {"MIDLINE ( Q , a", "120@15"},
      // XOR is grammar, but LAD has none
      {"a XOR b", "130@2"},
      {"a ^ b", "130@2"},
      // characters and numbers
      {"a ; b", "110@2"},
      {"a $ b", "110@2"},
      {"a ' b", "110@2"},
      {"a@2147483648", "111@1"},
      {"a.# b", "110@2"},
  };
  // One condition parses all the rows in turn, so a refused text must not upset the row that
  // follows it.
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.outcome) << c.text;
}

TEST_F(CondTextParserTest, FormsBuildTheirElements) {
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"a AND b", "#\"a\"# AND #\"b\"# "},
      {"NOT a AND b", "NOT #\"a\"# AND #\"b\"# "},
      {"a OR b AND c", "#\"a\"# OR #\"b\"# AND #\"c\"# "},
      {"a = b", "COMPARE ( =, #\"a\"# , #\"b\"# ) "},
      {"COIL ( =, a ) := b", "COIL ( =, #\"a\"# ) :=#\"b\"# "},
      {"a(=) := b", "COIL ( =, #\"a\"# ) :=#\"b\"# "},
      {"COIL ( ) @5 := a", "#\"a\"# "},
      {"EDGE ( POS, a, b )", "EDGE ( POS, #\"a\"# , #\"b\"# ) "},
      {"MIDLINE ( n , a )", "MIDLINE ( N, #\"a\"#  ) "},
      {"NOT ( a AND b )", "NOT(#\"a\"# AND #\"b\"# )"},
      {"NOT ( )", "NOT()"},
      // NOT(b) takes only b: the OR behind it joins it before the AND
      {"a AND NOT(b) OR c", "#\"a\"# AND (NOT(#\"b\"# )OR #\"c\"# )"},
      {"FUNCTION ( and, EN := x, IN1 := , IN2 := a, OUT := q )",
       "FUNCTION(AND, EN := #\"x\"# , ENO := , IN1 := #\"??\"# , IN2 := #\"a\"# , OUT := #\"q\"# )"},
  };
  for (const auto& c : cases) {
    // This has to be fatal: a refused text leaves the old network in place, and Get would then
    // show the result of the previous row.
    ASSERT_EQ(Set(c.text), S_OK) << c.text;
    EXPECT_EQ(Get(), c.written) << c.text;
  }
}

TEST_F(CondTextParserTest, IdentifiersGoToTheElementsThatTheyFollow) {
  // An "@" number belongs to what stands directly before it: 11 to the operand a, 12 to the whole
  // COIL form after its parenthesis, and 14 to the comparison because it follows the operator.
  // When written back, 14 moves behind the closing parenthesis of COMPARE.
  ASSERT_EQ(Set("COIL ( S, a@11 ) @12 := b@13 ==I@14 c@15 AND d@16"), S_OK);
  for (LONG id : {11, 12, 13, 14, 15, 16}) EXPECT_NE(impl_->FindElement(id), nullptr) << id;
  EXPECT_EQ(Get(zemNewForms | zemIDs),
            "COIL ( S, #\"a\"#@11 )@12  :=COMPARE ( ==I, #\"b\"#@13 , #\"c\"#@15 )@14 AND #\"d\"#@16 ");
}

TEST_F(CondTextParserTest, SetBoolStringRefusesWhereTheConditionIsReadOnlyOrNotLad) {
  ASSERT_EQ(Set("a AND b"), S_OK);
  // Taken while the network is known to be good; the refused calls below must leave exactly this.
  const std::string before = Xml();
  ASSERT_EQ(cond_->put_WorkMode(zemOnline), S_OK);
  EXPECT_EQ(Set("c"), E_FAIL);
  EXPECT_EQ(zem::test::LastErrorText(), "Condition is in online state and therefore read only!");
  // Edit mode is restored before the lock is set, so the next refusal can come from the lock
  // alone.
  ASSERT_EQ(cond_->put_WorkMode(zemEdit), S_OK);
  ASSERT_EQ(cond_->put_Lock(zemLockStructure), S_OK);
  EXPECT_EQ(Set("c"), E_FAIL);
  EXPECT_EQ(zem::test::LastErrorText(), "Structure of Condition is locked and therefore read only!");
  ASSERT_EQ(cond_->put_Lock(zemLockNothing), S_OK);
  EXPECT_EQ(Xml(), before);

  // A clone refuses with a different code, E_ACCESSDENIED, although the original is neither online
  // nor locked at this point.
  ComPtr<CCondition> clone = impl_->CreateClone();
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->SetBoolString(Bstr("c")), E_ACCESSDENIED);

  ComPtr<ICondition3> fbd;
  ASSERT_EQ(CCondition::Create(ICondition3::iid, fbd.PutVoid()), S_OK);
  ASSERT_EQ(fbd->put_Language(zemFUP), S_OK);
  // The same text was accepted in LAD at the start of this test, so the language is the only
  // reason for this refusal.
  EXPECT_EQ(fbd->SetBoolString(Bstr("a AND b")), E_FAIL);
  EXPECT_EQ(zem::test::LastErrorText(), "Language does not support the ASCII string representation!");
}

TEST_F(CondTextParserTest, ARefusedTextLeavesTheNetworkAndReportsTheProblem) {
  // The explicit identifiers make it possible to look up each old element by number after every
  // refusal.
  ASSERT_EQ(Set("COIL ( S, q@20 ) := a@21 AND b@22"), S_OK);
  const std::string xml = Xml();
  const std::string text = Get(zemNewForms | zemIDs);
  // The accepted text above has raised events of its own; the count below must start from zero.
  sink_->events.clear();
  // The texts fail for different reasons. By the grammar table the first four are an operator LAD
  // lacks (130), a missing operand (120), an illegal character (110) and a wrong MIDLINE letter
  // (100).
  for (const char* bad : {"a XOR b", "a AND", "a ; b", "MIDLINE ( Q , a )", "#1# AND #1# AND a"}) {
    EXPECT_EQ(Set(bad), E_FAIL) << bad;
    EXPECT_EQ(zem::test::LastErrorText(), "error in condition string") << bad;
    EXPECT_EQ(Xml(), xml) << bad;
    EXPECT_EQ(Get(zemNewForms | zemIDs), text) << bad;
    for (LONG id : {20, 21, 22}) EXPECT_NE(impl_->FindElement(id), nullptr) << bad << " " << id;
  }
  // Five refused texts with two events each make ten. The first pair shows the order: the problem
  // report, then a content event, even though the network has not changed.
  EXPECT_EQ(sink_->events.size(), 10u);
  EXPECT_EQ(sink_->events.front(), "problem 2 '' 0");
  EXPECT_EQ(sink_->events[1], "content");
}

TEST_F(CondTextParserTest, AnEmptyTextRemovesTheNetwork) {
  ASSERT_EQ(Set("a"), S_OK);
  sink_->events.clear();
  // An empty text is a valid request and not a syntax error: it succeeds, raises a single content
  // event and reports no problem. Only the later attempt to write the missing network fails.
  EXPECT_EQ(Set(""), S_OK);
  EXPECT_EQ(Get(), "<no text>");
  EXPECT_EQ(zem::test::LastErrorText(), "Cannot retrieve the bool string!");
  EXPECT_EQ(sink_->events, std::vector<std::string>{"content"});
}

// The first, larger network uses up more provisional identifiers, which count downwards from -1.
// Finding -1 after the second text shows that the numbering began again, and not finding -8 shows
// that no element of the longer run is left.
TEST_F(CondTextParserTest, ANewNetworkIsNumberedAfresh) {
  ASSERT_EQ(Set("a AND b AND c"), S_OK);
  ASSERT_EQ(Set("d"), S_OK);
  // The new elements take the provisional ids from -1 on.
  EXPECT_NE(impl_->FindElement(-1), nullptr);
  EXPECT_EQ(impl_->FindElement(-8), nullptr);
}

TEST_F(CondTextParserTest, OpenBranchesReadInLadAndAreRefusedInFbd) {
  ASSERT_EQ(Set("COIL ( S, q ) := a AND (b OR #1# )"), S_OK);
  // The round trip starts from the written text and not from the input, because the writer adds
  // quotes and its own spacing. Once written, the text must read back to exactly itself.
  const std::string text = Get();
  EXPECT_NE(text.find("#1#"), std::string::npos) << text;
  EXPECT_EQ(Set(text), S_OK);
  EXPECT_EQ(Get(), text);

  ComPtr<ICondition3> fbd;
  ASSERT_EQ(CCondition::Create(ICondition3::iid, fbd.PutVoid()), S_OK);
  ASSERT_EQ(fbd->put_Language(zemFUP), S_OK);
  // SetBoolString refuses this language before it looks at the text, so the rules for FBD can be
  // reached only through ParseText on the class.
  auto* f = static_cast<CCondition*>(fbd.Get());
  CondTextDiagnostic d;
  EXPECT_EQ(f->ParseText("COIL ( S, q ) := a AND (b OR #1# )", &d), E_FAIL);
  // The problem is kBuild: the open branch is refused when the network is built, not as bad
  // grammar. The next text differs only in having c in place of the open branch and is accepted,
  // which pins the cause.
  EXPECT_EQ(d.problem, CondTextProblem::kBuild);
  EXPECT_EQ(f->ParseText("COIL ( S, q ) := a AND (b OR c )", &d), S_OK);
}

TEST_F(CondTextParserTest, NestingIsBoundedAndEndsInAClearError) {
  // Wraps a single operand in the given number of levels: "(" with depth 2 and ")" gives "((a))".
  const auto nested = [](const std::string& open, size_t depth, const std::string& close) {
    std::string out;
    for (size_t i = 0; i < depth; ++i) out += open;
    out += "a";
    for (size_t i = 0; i < depth; ++i) out += close;
    return out;
  };
  // The limit itself is still allowed; only the level after it is refused.
  EXPECT_EQ(Parse(nested("(", zem::CConditionTextParser::kMaxNesting, ")")), "ok");
  EXPECT_EQ(Parse(nested("NOT(", 20, ")")), "ok");
  const std::string deep = nested("(", 500, ")");
  // Each level is one character here, so the first parenthesis too many stands at the offset equal
  // to the limit.
  EXPECT_EQ(Parse(deep), "121@" + std::to_string(zem::CConditionTextParser::kMaxNesting));
  // Only the problem number is compared, because these openings are longer than one character and
  // the offset is no longer simply the number of levels.
  EXPECT_EQ(Parse(nested("NOT(", 500, ")")).substr(0, 4), "121@");
  EXPECT_EQ(Parse(nested("FUNCTION(X, EN := ", 200, ")")).substr(0, 4), "121@");
  // Far deeper texts are refused for their length before they are read.
  EXPECT_EQ(Parse(nested("(", 200000, ")")), "122@" + std::to_string(zem::CConditionTextParser::kMaxTokens));
}

// The writers walk a network recursively: a text may not describe a network
// larger than they can write, and the bool string writer refuses what the
// reader would. The largest networks accepted write under every option and
// read back.
TEST_F(CondTextParserTest, TheSizeOfATextAndItsNetworkIsBounded) {
  const size_t limit = zem::CConditionTextParser::kMaxElements;
  // The operator text ends in the first letter of the next name, so terms(" OR a", 3) gives "q :=
  // a0 OR a1 OR a2".
  const auto terms = [](const char* op, size_t n) {
    std::string text = "q := a0";
    for (size_t i = 1; i < n; ++i) text += op + std::to_string(i);
    return text;
  };
  // A contact in a row of its own holds three elements (with its open and
  // close), a contact in series one.
  for (const auto& [op, n] : {std::pair{" OR a", limit / 3 - 8}, std::pair{" AND a", limit - 8}}) {
    // The counts stay a little under the limit to leave room for the elements that are not
    // contacts. With a limit of 3000, for example, the OR text would have 3000 / 3 - 8 = 992
    // contacts, which hold 2976 elements.
    ASSERT_EQ(Set(terms(op, n)), S_OK) << op;
    EXPECT_LE(impl_->HeldElementCount(), limit);
    // The reference for both option sets below: whatever form the text is written in, reading it
    // back must rebuild this same network.
    const std::string xml = Xml();
    for (LONG o : {LONG{zemNewForms}, LONG{zemNewForms | zemIDs | zemLongParams}}) {
      const std::string written = Get(o);
      // Fatal, so that the failure marker is never fed back in as if it were a condition text.
      ASSERT_NE(written, "<no text>") << op;
      ASSERT_EQ(Set(written), S_OK) << op;
      EXPECT_EQ(Xml(), xml) << op;
    }
    // Forty more contacts exceed the small reserve: in series they give limit + 32 contacts. The
    // refusal carries the length of the text as its position, unlike the token limit below, which
    // is reported at the token that goes over it.
    const std::string more = terms(op, n + 40);
    EXPECT_EQ(Parse(more), "122@" + std::to_string(more.size())) << op;
  }
  // Tokens are counted before anything is built.
  std::string opens(zem::CConditionTextParser::kMaxTokens + 10, '(');
  // Each parenthesis is one token and one byte, so the offset equals the token limit. The text is
  // nested too deeply as well, yet 122 and not 121 comes back, because the tokens are counted
  // first.
  EXPECT_EQ(Parse(opens), "122@" + std::to_string(zem::CConditionTextParser::kMaxTokens));
}

TEST_F(CondTextParserTest, TheParserWantsAFactoryAndTheElementList) {
  // Used here without a condition's own entry points, to pin what Parse demands of its caller and
  // what it leaves in the output arguments.
  zem::CConditionTextParser parser;
  std::vector<ComPtr<IUnknown>> elements;
  EXPECT_EQ(parser.Parse("a", nullptr, nullptr, &elements, nullptr), E_INVALIDARG);
  EXPECT_EQ(parser.Parse("a", impl_->ModelFactory(), nullptr, nullptr, nullptr), E_INVALIDARG);
  zem::CElement* root = nullptr;
  // The diagnostic is optional: a null pointer is accepted for it on success here and on failure
  // below.
  EXPECT_EQ(parser.Parse("a AND b", impl_->ModelFactory(), &root, &elements, nullptr), S_OK);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetBaseType(), zemKOPStartElement);
  EXPECT_FALSE(elements.empty());
  // The factory holds no created elements after the call; they have been handed over in the list.
  // The same must be true after a failure, so that no remains get into the next parse.
  EXPECT_EQ(impl_->ModelFactory()->CreatedCount(), 0u);
  // Root and list still hold the result of the successful call, so the checks after this show that
  // a failure clears both rather than leaving them untouched.
  EXPECT_EQ(parser.Parse("a AND", impl_->ModelFactory(), &root, &elements, nullptr), E_FAIL);
  EXPECT_EQ(root, nullptr);
  EXPECT_TRUE(elements.empty());
  EXPECT_EQ(impl_->ModelFactory()->CreatedCount(), 0u);
}

}  // namespace cond_text_parser_test
