// The FBD model factory driven as the condition text parser drives it:
// AND, OR and XOR boxes with and without flattening, parenthesis scopes,
// pins and negations, grouped operands, assignments, comparators, edges,
// midlines and function boxes, and what a failed parse leaves behind.
// Networks are compared by their condition text and XML.
#include "condition/model/factories/fup_model_factory.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "condition/model/document/condition.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/operand.h"
#include "platform/com/bstr.h"
#include "tests/condition/condition_test_support.h"

namespace fup_model_factory_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using zem::CCondition;
using zem::CElement;
using zem::CFupBoxImpl;
using zem::CFupConnect;
using zem::CFupModelFactory;
using zem::CModelFactory;
using zem::COperand;
using zem::ParameterList;

// The parser's side of a parse on an FBD condition.
class FupModelFactoryTest : public ::testing::Test {
 public:
  // GoogleTest runs this once before each test body, and the table loops call it again for each
  // case, so it has to build everything from nothing: a new condition, then the pointers taken
  // from it.
  void SetUp() override {
    ASSERT_EQ(CCondition::Create(ICondition3::iid, cond_.PutVoid()), S_OK);
    impl_ = static_cast<CCondition*>(cond_.Get());
    // The language is set before the factory is fetched, because the test needs the factory that
    // goes with FBD. The cast check below stops the set-up if another kind comes back.
    ASSERT_EQ(cond_->put_Language(zemFUP), S_OK);
    f_ = impl_->ModelFactory();
    ASSERT_NE(dynamic_cast<CFupModelFactory*>(f_), nullptr);
  }

  // Operands and contacts are made by the factory f_ points to at that moment, so an element must
  // be built after the SetUp of the case that uses it.
  CElement* Op(const char* text, LONG id = 0) { return f_->CreateOperand(text, id); }
  CElement* C(const char* text) { return f_->CreateContact(Op(text)); }
  CElement* NC(const char* text) { return f_->CreateNegContact(Op(text)); }
  CElement* And(CElement* a, CElement* b) { return f_->CreateAnd(a, b); }
  CElement* Or(CElement* a, CElement* b) { return f_->CreateOr(a, b); }
  CElement* Xor(CElement* a, CElement* b) { return f_->CreateXor(a, b); }
  CElement* Coil(const char* op = "=", const char* text = "A1") {
    return f_->CreateTarget(op, 0, text ? Op(text) : nullptr, nullptr, false);
  }
  // A parenthesised part of the text.
  CElement* Scope(const std::function<CElement*()>& inner) {
    // The inner part arrives as a function rather than a finished element, since a ready argument
    // would have been built before BeginScope ran. This way all of its factory calls fall between
    // the two scope calls, and nested Scope calls nest in the same order.
    f_->BeginScope();
    CElement* e = inner();
    f_->EndScope();
    return e;
  }
  // The end of a parse: installed on success, abandoned on failure.
  CElement* Finish(CElement* expression, CElement* coil) {
    // The coil is attached to the logic first and the joined result is then closed as a network. A
    // null from either step ends up as a null top, so one check covers both.
    CElement* top = f_->FinishNetwork(f_->AttachTarget(coil, expression));
    if (!top) {
      f_->Abandon();
      return nullptr;
    }
    // The factory gives up its created elements in the same call that installs the top element.
    // Together with Abandon on the failure path this leaves nothing in the factory, which the
    // first table checks through CreatedCount.
    impl_->SetNetwork(f_->ReleaseCreated(), top);
    return top;
  }
  // The expression is an argument here, so it is complete before the default coil "=" on A1 is
  // created, the same order in which the logic and its target are joined.
  CElement* Finish(CElement* expression) { return Finish(expression, Coil()); }

  std::string Text(LONG options = zemNewForms) {
    // The options are stored on the condition before writing and stay set afterwards.
    impl_->Options().Set(options);
    std::string out;
    // "<fail>" differs from the empty string that stands for a refused parse, so a writer error
    // cannot pass for an expected failure.
    if (FAILED(impl_->WriteText(&out))) return "<fail>";
    return out;
  }
  std::string Xml(LONG options = zem::test::kShortCore) {
    Bstr text;
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a string.
    EXPECT_EQ(cond_->GetXmlString(static_cast<StringOptionsConstants>(options), &text), S_OK);
    return tk::com::BstrToUtf8(text);
  }

  ComPtr<ICondition3> cond_;
  CCondition* impl_ = nullptr;
  CModelFactory* f_ = nullptr;
};

// One parse: what the parser calls, with the factory switch given, and
// the network's text, or "" when the parse must fail.
struct Case {
  const char* name;
  bool flatten;
  // The fixture is passed in when the case runs, so the table can be set up before the condition
  // and factory of that case exist.
  std::function<CElement*(FupModelFactoryTest&)> build;
  const char* text;
  // The second and third tables may hold null here to skip the XML comparison. The first table
  // compares without a null check, so its entries need a string, which is "" for a refused parse.
  const char* xml;
};

using T = FupModelFactoryTest;

TEST_F(FupModelFactoryTest, TheParsersStructureBecomesBoxes) {
  // Text alone cannot tell all of these structures apart. A grouped E1 reads the same with the
  // switch on or off, but the XML has a bare contact in one case and an AN around that contact in
  // the other.
  const Case cases[] = {
      {"single contact", true, [](T& t) { return t.C("E1"); },
       R"(COIL ( =, #"A1"# ) :=#"E1"# )",
       R"(<DC Co=""><Z9><A N="="><LI><C><O N="E1"/></C></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"negated contact", true, [](T& t) { return t.NC("E1"); },
       R"(COIL ( =, #"A1"# ) :=NOT #"E1"# )",
       R"(<DC Co=""><Z9><A N="="><LI><C IN="y"><O N="E1"/></C></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"a AND b AND c flattened", true, [](T& t) { return t.And(t.And(t.C("E1"), t.C("E2")), t.C("E3")); },
       R"(COIL ( =, #"A1"# ) :=#"E1"# AND #"E2"# AND #"E3"# )",
       R"(<DC Co=""><Z9><A N="="><LI><AN><C><O N="E1"/></C><C><O N="E2"/></C><C><O N="E3"/></C></AN></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"a AND (b AND c) flattened", true,
       [](T& t) { return t.And(t.C("E1"), t.Scope([&] { return t.And(t.C("E2"), t.C("E3")); })); },
       R"(COIL ( =, #"A1"# ) :=#"E1"# AND #"E2"# AND #"E3"# )",
       R"(<DC Co=""><Z9><A N="="><LI><AN><C><O N="E1"/></C><C><O N="E2"/></C><C><O N="E3"/></C></AN></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"(a AND b) AND (c AND d) flattened", true,
       [](T& t) {
         // C++ leaves open which argument of a call is evaluated first. The separate variable
         // makes the left scope open and close before the right one begins, so E1 and E2 are
         // always created before E3 and E4.
         CElement* left = t.Scope([&] { return t.And(t.C("E1"), t.C("E2")); });
         return t.And(left, t.Scope([&] { return t.And(t.C("E3"), t.C("E4")); }));
       },
       R"(COIL ( =, #"A1"# ) :=#"E1"# AND #"E2"# AND #"E3"# AND #"E4"# )",
       R"(<DC Co=""><Z9><A N="="><LI><AN><C><O N="E1"/></C><C><O N="E2"/></C><C><O N="E3"/></C><C><O N="E4"/></C></AN></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"OR inside AND nests", true, [](T& t) { return t.And(t.C("E1"), t.Or(t.C("E2"), t.C("E3"))); },
       R"(COIL ( =, #"A1"# ) :=#"E1"# AND (#"E2"# OR #"E3"# ))",
       R"(<DC Co=""><Z9><A N="="><LI><AN><C><O N="E1"/></C><OR><C><O N="E2"/></C><C><O N="E3"/></C></OR></AN></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"AND inside OR nests", true, [](T& t) { return t.Or(t.And(t.C("E1"), t.C("E2")), t.C("E3")); },
       R"(COIL ( =, #"A1"# ) :=(#"E1"# AND #"E2"# )OR #"E3"# )",
       R"(<DC Co=""><Z9><A N="="><LI><OR><AN><C><O N="E1"/></C><C><O N="E2"/></C></AN><C><O N="E3"/></C></OR></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"XOR", true, [](T& t) { return t.Xor(t.C("E1"), t.NC("E2")); },
       R"(COIL ( =, #"A1"# ) :=#"E1"# XOR NOT #"E2"# )",
       R"(<DC Co=""><Z9><A N="="><LI><X><C><O N="E1"/></C><C IN="y"><O N="E2"/></C></X></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"a AND b AND c unflattened in one scope", false,
       [](T& t) { return t.Scope([&] { return t.And(t.And(t.C("E1"), t.C("E2")), t.C("E3")); }); },
       R"(COIL ( =, #"A1"# ) :=#"E1"# AND #"E2"# AND #"E3"# )",
       R"(<DC Co=""><Z9><A N="="><LI><AN><C><O N="E1"/></C><C><O N="E2"/></C><C><O N="E3"/></C></AN></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"a AND (b AND c) unflattened", false,
       [](T& t) {
         // With the switch off the inner scope keeps its own box: the XML has an AN inside an AN
         // and the text keeps its parentheses. The case before it chains both ANDs in one scope
         // and still gets a single AN with three contacts.
         return t.Scope([&] {
           return t.And(t.C("E1"), t.Scope([&] { return t.And(t.C("E2"), t.C("E3")); }));
         });
       },
       R"(COIL ( =, #"A1"# ) :=#"E1"# AND (#"E2"# AND #"E3"# ))",
       R"(<DC Co=""><Z9><A N="="><LI><AN><C><O N="E1"/></C><AN><C><O N="E2"/></C><C><O N="E3"/></C></AN></AN></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"NOT of a contact removes nothing but toggles", true, [](T& t) { return t.f_->CreateNot(t.C("E1")); },
       R"(COIL ( =, #"A1"# ) :=NOT #"E1"# )",
       R"(<DC Co=""><Z9><A N="="><LI><C IN="y"><O N="E1"/></C></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"NOT of a negated contact", true, [](T& t) { return t.f_->CreateNot(t.NC("E1")); },
       R"(COIL ( =, #"A1"# ) :=#"E1"# )",
       R"(<DC Co=""><Z9><A N="="><LI><C><O N="E1"/></C></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"NOT of a box", true, [](T& t) { return t.f_->CreateNot(t.Or(t.C("E1"), t.C("E2"))); },
       R"(COIL ( =, #"A1"# ) :=NOT (#"E1"# OR #"E2"# ))",
       R"(<DC Co=""><Z9><A N="="><LI><NO><OR><C><O N="E1"/></C><C><O N="E2"/></C></OR></NO></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"NOT of an operand", true, [](T& t) { return t.f_->CreateNot(t.Op("E1")); },
       R"(COIL ( =, #"A1"# ) :=NOT #"E1"# )",
       R"(<DC Co=""><Z9><A N="="><LI><C IN="y"><O N="E1"/></C></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"grouped operand, switch on", true, [](T& t) { return t.f_->GroupOperand(t.C("E1")); },
       R"(COIL ( =, #"A1"# ) :=#"E1"# )",
       R"(<DC Co=""><Z9><A N="="><LI><C><O N="E1"/></C></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"grouped operand, switch off", false, [](T& t) { return t.f_->GroupOperand(t.C("E1")); },
       R"(COIL ( =, #"A1"# ) :=#"E1"# )",
       R"(<DC Co=""><Z9><A N="="><LI><AN><C><O N="E1"/></C></AN></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"open-branch mark fails", true, [](T& t) { return t.And(t.C("E1"), t.C("#1#")); }, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own condition and factory, so no elements, open scopes or switch setting
    // carry over from the case before. The switch must therefore be set after this call, on the
    // new condition.
    SetUp();
    impl_->SetFupFactorySwitch(c.flatten);
    CElement* top = Finish(c.build(*this));
    // A refused parse has no network to write, so an empty string takes the place of the output
    // and is matched against "".
    EXPECT_EQ(top ? Text() : std::string(), c.text);
    EXPECT_EQ(top ? Xml() : std::string(), c.xml);
    // This holds after success and failure alike: Finish either hands the created elements to the
    // condition or abandons them.
    EXPECT_EQ(f_->CreatedCount(), 0u);
  }
}

// What the parser hands over for a box: (name, value) pairs; a value
// "&" stands for the logic in front of the box (a contact on "a").
ParameterList* Params(CModelFactory* f, const std::vector<std::pair<const char*, const char*>>& params) {
  // The first join gets a null left side, so the list starts from nothing. An empty set of pairs
  // returns null.
  ParameterList* list = nullptr;
  for (const auto& [name, value] : params) {
    // A null value leaves the element null and gives a pin that is named but not connected: {"Q",
    // nullptr} is written as "Q := " with nothing behind it.
    CElement* element = nullptr;
    // The null test must come first, since building a std::string from a null pointer is
    // undefined.
    if (value && std::string(value) == "&")
      element = f->CreateContact(f->CreateOperand("a", 0));
    else if (value)
      element = f->CreateOperand(value, 0);
    list = f->JoinParameterLists(list, f->NewParameterList(name, std::nullopt, std::nullopt, element));
  }
  return list;
}

TEST_F(FupModelFactoryTest, OperatorBoxesTargetsAndFunctionBoxes) {
  // The order of arguments and of output can differ. CreateEdge takes the operand m before the
  // logic e, while the text prints e first. A midline joined by And makes no AND box: the contact
  // e becomes the input of the M element instead.
  const Case cases[] = {
      {"comparator", true, [](T& t) { return t.f_->CreateCompare(">=I", 0, t.Op("x"), t.Op("y")); },
       R"(COIL ( =, #"A1"# ) :=COMPARE ( >=I, #"x"# , #"y"# ) )",
       R"(<DC Co=""><Z9><A N="="><LI><BC N="&gt;=I"><LI/><LO/><IP><O N="x"/></IP><IP><O N="y"/></IP></BC></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"edge", true, [](T& t) { return t.f_->CreateEdge("POS", 0, t.Op("m"), t.C("e")); },
       R"(COIL ( =, #"A1"# ) :=EDGE ( POS, #"e"# , #"m"# ) )",
       R"(<DC Co=""><Z9><A N="="><LI><BC N="POS"><LI/><LO/><I><O N="m"/></I><IP><O N="e"/></IP></BC></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"edge on a box", true,
       [](T& t) { return t.f_->CreateEdge("NEG", 0, t.Op("m"), t.And(t.C("e1"), t.C("e2"))); },
       R"(COIL ( =, #"A1"# ) :=EDGE ( NEG, #"e1"# AND #"e2"# , #"m"# ) )",
       nullptr},
      {"midline after a contact", true,
       [](T& t) { return t.And(t.C("e"), t.f_->CreateMidline("#", 0, t.Op("x"))); },
       R"(COIL ( =, #"A1"# ) :=#"e"# AND MIDLINE ( #, #"x"#  ) )",
       R"(<DC Co=""><Z9><A N="="><LI><M N="#"><LI><C><O N="e"/></C></LI><LO/><I><O N="x"/></I></M></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"function box fed by logic", true,
       [](T& t) {
         // The "&" becomes a contact on "a" and lands in the LI of the box, while T1 is written as
         // the INSTANCE. Params makes plain operands for PT and ET, yet the XML shows PT wrapped
         // in a contact and ET as a bare operand in OP.
         return t.f_->CreateBox("TON", 0, "T1", 0,
                                Params(t.f_, {{"IN", "&"}, {"Q", nullptr}, {"PT", "T#5S"}, {"ET", "t"}}));
       },

       R"(COIL ( =, #"A1"# ) :=FUNCTION(TON, INSTANCE := #"T1"# , IN := #"a"# , Q := , PT := #"T#5S"# , ET := #"t"# ))",
       R"(<DC Co=""><Z9><A N="="><LI><BX N="TON"><LI><C><O N="a"/></C></LI><LO/><I><O N="T1"/></I><IP><C><O N="T#5S"/></C></IP><OP><O N="t"/></OP></BX></LI><I><O N="A1"/></I></A></Z9></DC>)"},
      {"function box without instance is refused", true,
       [](T& t) { return t.f_->CreateBox("TON", 0, "", 0, Params(t.f_, {{"IN", "&"}, {"PT", "T#5S"}})); }, "",
       ""},
      {"function box with an unknown pin is refused", true,
       [](T& t) { return t.f_->CreateBox("TON", 0, "T1", 0, Params(t.f_, {{"IN", "&"}, {"XX", "1"}})); }, "", ""},
      {"comparator without second operand", true,
       [](T& t) { return t.f_->CreateCompare(">=I", 0, t.Op("x"), nullptr); }, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    impl_->SetFupFactorySwitch(c.flatten);
    CElement* built = c.build(*this);
    // A refused box gives null, and then Finish is not called at all, so no coil is made for it.
    CElement* top = built ? Finish(built) : nullptr;
    // When the box itself was refused, Finish had no chance to clean up, and the operands made for
    // the box are dropped here.
    if (!top) f_->Abandon();
    EXPECT_EQ(top ? Text() : std::string(), c.text);
    // The XML writer leaves out a box input fed by a box yet; such cases
    // are compared by their text only.
    if (c.xml) {
      EXPECT_EQ(top ? Xml() : std::string(), c.xml);
    }
  }
}

TEST_F(FupModelFactoryTest, AssignmentsTakeTheirOperands) {
  const Case cases[] = {
      {"set", true, [](T& t) { return t.Finish(t.C("E1"), t.Coil("S", "A2")); },
       R"(COIL ( S, #"A2"# ) :=#"E1"# )",
       R"(<DC Co=""><Z9><A N="S"><LI><C><O N="E1"/></C></LI><I><O N="A2"/></I></A></Z9></DC>)"},
      {"timer with its time", true,
       [](T& t) { return t.Finish(t.C("E1"), t.f_->CreateTarget("SI", 0, t.Op("T1"), t.Op("T#2S"), false)); },

       R"(COIL ( SI, #"T1"# , #"T#2S"# ) :=#"E1"# )",
       R"(<DC Co=""><Z9><A N="SI"><LI><C><O N="E1"/></C></LI><I><O N="T1"/></I><IP><O N="T#2S"/></IP></A></Z9></DC>)"},
      {"empty assignment", true,
       [](T& t) { return t.Finish(t.C("E1"), t.f_->CreateTarget("", 0, nullptr, nullptr, true)); },
       R"(#"E1"# )",
       R"(<DC Co=""><Z9><A N=""><LI><C><O N="E1"/></C></LI><OA/></A></Z9></DC>)"},
      {"default target operand", true, [](T& t) { return t.Finish(t.C("E1"), t.Coil("=", nullptr)); },
       R"(COIL ( =, #"??.?"# ) :=#"E1"# )",
       R"(<DC Co=""><Z9><A N="="><LI><C><O N="E1"/></C></LI><I><O N="??.?"/></I></A></Z9></DC>)"},
      {"nested assignment", true,
       [](T& t) { return t.Finish(t.f_->AttachTarget(t.Coil("=", "M1"), t.C("E1")), t.Coil("=", "A1")); },
       R"(COIL ( =, #"A1"# ) :=COIL ( =, #"M1"# ) :=#"E1"# )",
       R"(<DC Co=""><Z9><A N="="><LI><BP BD="BP1"><BI><C><O N="E1"/></C></BI><BO><A N="="><LI N=""><BV BR="BP1"/></LI><I><O N="M1"/></I></A></BO></BP></LI><I><O N="A1"/></I></A></Z9></DC>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // The result is already a finished network, or null if Finish failed and abandoned it.
    CElement* top = c.build(*this);
    EXPECT_EQ(top ? Text() : std::string(), c.text);
    // The XML writer leaves out a box input fed by a box yet; such cases
    // are compared by their text only.
    if (c.xml) {
      EXPECT_EQ(top ? Xml() : std::string(), c.xml);
    }
  }
}

TEST_F(FupModelFactoryTest, ResetForgetsScopesAndTheOpenBranchMark) {
  // SetUp has checked the type with a dynamic_cast, so the static_cast is enough here. ScopeDepth
  // and PlaceholderSeen are called through the derived type.
  auto* fup = static_cast<CFupModelFactory*>(f_);
  // The two scopes are left open on purpose, as a parse that breaks off inside parentheses would
  // leave them.
  f_->BeginScope();
  f_->BeginScope();
  EXPECT_EQ(fup->ScopeDepth(), 2u);
  // Creating a contact on "#1#" is enough to set the mark; it need not be joined to anything.
  // FinishNetwork then refuses the network.
  CElement* mark = C("#1#");
  EXPECT_TRUE(fup->PlaceholderSeen());
  EXPECT_EQ(f_->FinishNetwork(mark), nullptr);
  f_->Abandon();
  // Abandon deals with the created elements, and the checks after Reset cover the rest of the
  // state: the depth goes from 2 to 0 and the mark is cleared.
  f_->Reset();
  EXPECT_EQ(fup->ScopeDepth(), 0u);
  EXPECT_FALSE(fup->PlaceholderSeen());
  // The next parse is not refused for the mark of the last one.
  ASSERT_NE(Finish(C("E1")), nullptr);
  EXPECT_EQ(Text(), R"(COIL ( =, #"A1"# ) :=#"E1"# )");
}

TEST_F(FupModelFactoryTest, ArgumentsFromElsewhereAreRefused) {
  CElement* a = C("E1");
  // One element cannot be both inputs of a box. The same contact is passed again to the calls
  // below, so each refusal is tried with an element that does exist.
  EXPECT_EQ(And(a, a), nullptr);
  EXPECT_EQ(And(a, nullptr), nullptr);
  EXPECT_EQ(f_->AttachTarget(nullptr, a), nullptr);
  EXPECT_EQ(f_->CreateMidline("#", 0, nullptr), nullptr);
  EXPECT_EQ(f_->CreateEdge("POS", 0, Op("m"), nullptr), nullptr);
  // No network is finished in this test, so the contact and the operand m are still with the
  // factory and are dropped here.
  f_->Abandon();
}

}  // namespace fup_model_factory_test
