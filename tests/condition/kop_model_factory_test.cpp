// The LAD model factory driven as the condition text parser drives it:
// series and parallel structures, open-branch marks, contacts, edges,
// midlines, negations, targets (also in clone conditions), boxes with their
// parameter lists; the created list, the parser's scratch memory, and what
// a failed parse leaves behind. Networks are compared by their condition
// text and XML, and by their links.
#include "condition/model/factories/kop_model_factory.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "condition/model/document/condition.h"
#include "condition/model/elements/element.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/elements/kop_links.h"
#include "condition/model/elements/operand.h"
#include "condition/model/factories/fup_model_factory.h"
#include "platform/base/not_built.h"
#include "platform/com/bstr.h"
#include "tests/condition/condition_test_support.h"

namespace kop_model_factory_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using zem::CCondition;
using zem::CElement;
using zem::CKopModelFactory;
using zem::CModelFactory;
using zem::COperand;
using zem::CSimpleObject;
using zem::ParameterList;
using zem::test::IdOf;

// An object set that lacks some element types.
class PartialSet final : public tk::com::ComObject<IZemSetDescription> {
 public:
  // Ids answered with "not contained"; with the set left empty every element type counts as
  // contained.
  std::set<LONG> missing;
  // The verdict travels only in the out value; the call itself succeeds for contained and missing
  // ids alike.
  HRESULT IsElementContained(LONG id, VARIANT_BOOL* p) override {
    *p = missing.count(id) ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
  }
  // From here on the queries fail with E_NOTIMPL and leave their out values untouched, so a test
  // using this set can rely on the element query alone.
  HRESULT IsCmdContained(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetCountObjects(LONG*) override { return E_NOTIMPL; }
  HRESULT GetObjectInfoByIndex(LONG, ZemMetaObjectDesc*) override { return E_NOTIMPL; }
  HRESULT GetAllObjectInfos(SHORT, ZemMetaObjectDesc*) override { return E_NOTIMPL; }
  HRESULT GetObjectInfoByElementId(LONG, ZemMetaObjectDesc*) override { return E_NOTIMPL; }
  HRESULT GetCountDynamicObjectsInSet(LONG*) override { return E_NOTIMPL; }
  HRESULT GetIdsOfDynamicObjectsInSet(SHORT, LONG*) override { return E_NOTIMPL; }
  HRESULT IsIdentifierContained(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetObjectInfoByIdentifier(BSTR, ZemMetaObjectDesc*) override { return E_NOTIMPL; }
};

// Every element reachable over the four links (up to a bound).
std::vector<CElement*> Reachable(CElement* start) {
  std::vector<CElement*> out;
  // Marks elements already visited, which is what ends the walk on rows or columns that run in a
  // circle.
  std::set<CElement*> seen;
  std::deque<CElement*> queue{start};
  // The bound caps the size of the result. A network of more than 10000 elements is cut short
  // without notice, and checks built on this walk then cover only the part nearest to the start.
  while (!queue.empty() && out.size() < 10000) {
    CElement* e = queue.front();
    queue.pop_front();
    // Missing neighbours are queued unchecked and dropped here, together with elements that were
    // already taken.
    if (!e || !seen.insert(e).second) continue;
    out.push_back(e);
    // Neighbours join the end of the queue, so the result is in breadth-first order from the
    // start. Only outgoing links are followed: an element that points into the network without
    // being pointed at is not found.
    for (CElement* n : {e->left, e->right, e->up, e->down}) queue.push_back(n);
  }
  return out;
}

// The first link that does not lead back, or "" when all do.
std::string AsymmetricLink(CElement* start) {
  for (CElement* e : Reachable(start)) {
    // Tested before the links, so a deleted element that is still linked gets its own message even
    // when its links are symmetric.
    if (e->IsDeleted()) return "a deleted element is linked";
    // The name returned is that of the outgoing link. With a->right == b but b->left == nullptr,
    // the visit to a answers "right".
    if (e->right && e->right->left != e) return "right";
    if (e->left && e->left->right != e) return "left";
    if (e->down && e->down->up != e) return "down";
    if (e->up && e->up->down != e) return "up";
  }
  return "";
}

std::string Label(const CElement* e) {
  if (!e) return "-";
  // The structural kinds and the coil are settled before operands are looked at, so a coil on A1
  // is labelled "T" and not "A1".
  switch (e->GetBaseType()) {
    case zemKOPStartElement: return "S";
    case zemKOPOpenElement: return "O";
    case zemKOPCloseElement: return "C";
    case zemKOPOpenBranchElement: return "B";
    case zemTargetElement: return "T";
    default: break;
  }
  // Contacts and other simple objects are named by their instance operand, without the quoting the
  // condition text adds. Without such an operand the label is "?".
  if (auto* s = dynamic_cast<const CSimpleObject*>(e); s && s->InstanceOperand())
    return s->InstanceOperand()->Text();
  return "?";
}

// The columns of a network: "open: " and the first element of each row
// that starts there, "close: " and the last element of each row that ends
// there, one entry per column, top row first.
std::vector<std::string> Columns(CElement* start) {
  std::vector<std::string> out;
  for (CElement* e : Reachable(start)) {
    const ElementConstants base = e->GetBaseType();
    const bool open = base == zemKOPOpenElement;
    // Only the topmost element of a column makes an entry, otherwise a column of three rows would
    // be reported three times. An open-branch element counts as a closing one here, so a branch
    // end stays visible inside its close column.
    if ((!open && base != zemKOPCloseElement && base != zemKOPOpenBranchElement) || e->up) continue;
    // The filter applies to closing columns only; an Open with no row below it would still be
    // listed with its single row.
    if (!open && !e->down) continue;  // a close of one row joins nothing
    std::string text = open ? "open:" : "close:";
    // Going down the column, an Open is described by what follows it and a closing element by what
    // precedes it. For (a AND b) OR c the entries are "open: a c" and "close: b c".
    for (CElement* x = e; x; x = x->down) text += " " + Label(open ? x->right : x->left);
    out.push_back(text);
  }
  // The order of discovery depends on the link walk, so the entries are sorted to make them
  // comparable. Expected lists must be sorted too, which puts "close:" before "open:".
  std::sort(out.begin(), out.end());
  return out;
}

// The parser's side of a parse, as a fixture (public: the cases' build
// functions call it).
class KopModelFactoryTest : public ::testing::Test {
 public:
  void SetUp() override { NewCondition(); }

  // Table-driven tests call this for each case, so that ids, created elements and an installed
  // network of one case cannot reach the next.
  void NewCondition() {
    cond_ = nullptr;
    ASSERT_EQ(CCondition::Create(ICondition3::iid, cond_.PutVoid()), S_OK);
    // impl_ and f_ are bare pointers that live no longer than the condition held by cond_, so both
    // have to be fetched again whenever cond_ changes.
    impl_ = static_cast<CCondition*>(cond_.Get());
    f_ = impl_->ModelFactory();
    ASSERT_NE(f_, nullptr);
  }
  // The cast holds because f_ is taken from a new condition, which starts out in LAD; the
  // one-factory-per-language test checks the class with a dynamic_cast.
  CKopModelFactory& Kop() { return *static_cast<CKopModelFactory*>(f_); }

  // What the parser calls for the pieces of a text.
  CElement* Op(const char* text, LONG id = 0) { return f_->CreateOperand(text, id); }
  // The id goes to the operand, not to the contact around it. An id of 0 means that the text gave
  // none.
  CElement* C(const char* text, LONG id = 0) { return f_->CreateContact(Op(text, id)); }
  CElement* NC(const char* text) { return f_->CreateNegContact(Op(text)); }
  CElement* And(CElement* a, CElement* b) { return f_->CreateAnd(a, b); }
  CElement* Or(CElement* a, CElement* b) { return f_->CreateOr(a, b); }
  // A null text passes no operand at all, which is different from an operand with some text: the
  // factory then supplies its placeholder.
  CElement* Coil(const char* op = "=", const char* text = "A1") {
    return f_->CreateTarget(op, 0, text ? Op(text) : nullptr, nullptr, false);
  }
  // The end of a parse: the network with its coil, finished; installed on
  // success, abandoned on failure. Answers the start element.
  CElement* Finish(CElement* expression, CElement* coil) {
    // The coil has to be on the chain before the network is finished, since finishing converts the
    // open-branch marks and puts the start element in front. A null from AttachTarget runs through
    // FinishNetwork as null and ends in the failure path below.
    CElement* start = f_->FinishNetwork(f_->AttachTarget(coil, expression));
    if (!start) {
      // A failed pass leaves its elements registered with the condition until they are abandoned,
      // so this call is what lets a test find an empty index afterwards.
      f_->Abandon();
      return nullptr;
    }
    // Ownership moves from the factory to the condition here. The list may be taken only after
    // FinishNetwork, because the start element is itself one of the created elements.
    impl_->SetNetwork(f_->ReleaseCreated(), start);
    return start;
  }
  CElement* Finish(CElement* expression) { return Finish(expression, Coil()); }

  // Options are combined by or-ing flags; zemNewForms alone writes neither ids nor the long
  // parameter form.
  std::string Text(LONG options = zemNewForms) {
    Bstr text;
    EXPECT_EQ(cond_->GetBoolString(static_cast<StringOptionsConstants>(options), &text), S_OK);
    return tk::com::BstrToUtf8(text);
  }
  std::string Xml(LONG options = zem::test::kShortCore) {
    Bstr text;
    EXPECT_EQ(cond_->GetXmlString(static_cast<StringOptionsConstants>(options), &text), S_OK);
    return tk::com::BstrToUtf8(text);
  }
  // The XML of the network read back by the condition XML reader into a
  // new condition, written again.
  std::string XmlReadBack(const std::string& xml) {
    // A second condition is used so that nothing of the network under test can leak into the
    // result: whatever it writes must have come from the XML.
    ComPtr<ICondition3> other;
    EXPECT_EQ(CCondition::Create(ICondition3::iid, other.PutVoid()), S_OK);
    EXPECT_EQ(other->SetXmlString(static_cast<StringOptionsConstants>(zem::test::kShortCore), Bstr(xml)), S_OK);
    Bstr text;
    EXPECT_EQ(other->GetXmlString(static_cast<StringOptionsConstants>(zem::test::kShortCore), &text), S_OK);
    return tk::com::BstrToUtf8(text);
  }
  // Answers null for an id that is not in the index, which the tests use to prove that an operand
  // or element is gone.
  IConditionElement* Registered(LONG id) { return impl_->FindElement(id); }
  // The installed network writes `text`, its links lead back (no deleted
  // element is linked), and the XML reader builds the same network from
  // its XML.
  void ExpectNetwork(CElement* start, const std::string& text) {
    // The text is compared first, so a wrong structure is reported in readable form before the
    // link and XML checks add their failures.
    EXPECT_EQ(Text(), text);
    EXPECT_EQ(AsymmetricLink(start), "");
    const std::string xml = Xml();
    // Reading and writing must reproduce the same string. This compares the written form with
    // itself, so an error made alike in writing and reading has to be caught by the text or column
    // checks.
    EXPECT_EQ(XmlReadBack(xml), xml);
  }

  ComPtr<ICondition3> cond_;
  CCondition* impl_ = nullptr;
  CModelFactory* f_ = nullptr;
};

// ---- series and parallel ------------------------------------------------------------------

TEST_F(KopModelFactoryTest, SeriesAndParallelShapes) {
  using Build = std::function<CElement*(KopModelFactoryTest&)>;
  // The build functions capture nothing and take the fixture as an argument, because the table is
  // set up once while the condition and its factory are replaced for every case.
  struct Case {
    const char* what;
    Build build;
    const char* text;
    // Expected columns in the sorted form that Columns() gives; empty for a pure series, which has
    // no open or close column.
    std::vector<std::string> columns;
  } cases[] = {
      {"series", [](auto& t) { return t.And(t.And(t.C("a"), t.NC("b")), t.C("c")); },
       "COIL ( =, #\"A1\"# ) :=#\"a\"# AND NOT #\"b\"# AND #\"c\"# ", {}},
      {"(a AND b) OR c: one open and one close column",
       [](auto& t) { return t.Or(t.And(t.C("a"), t.C("b")), t.C("c")); },
       "COIL ( =, #\"A1\"# ) :=#\"a\"# AND #\"b\"# OR #\"c\"# ", {"close: b c", "open: a c"}},
      {"(a OR b) OR c: three rows in one structure",
       [](auto& t) { return t.Or(t.Or(t.C("a"), t.C("b")), t.C("c")); },
       "COIL ( =, #\"A1\"# ) :=#\"a\"# OR #\"b\"# OR #\"c\"# ", {"close: a b c", "open: a b c"}},
      {"a OR (b OR c) joins the same columns",
       [](auto& t) { return t.Or(t.C("a"), t.Or(t.C("b"), t.C("c"))); },
       "COIL ( =, #\"A1\"# ) :=#\"a\"# OR #\"b\"# OR #\"c\"# ", {"close: a b c", "open: a b c"}},
      {"(a OR b) AND c OR d: nesting only through series",
       [](auto& t) { return t.Or(t.And(t.Or(t.C("a"), t.C("b")), t.C("c")), t.C("d")); },
       "COIL ( =, #\"A1\"# ) :=(#\"a\"# OR #\"b\"# )AND #\"c\"# OR #\"d\"# ",
       {"close: a b", "close: c d", "open: a b d"}},
      {"(a OR b) AND (c OR d)",
       [](auto& t) { return t.And(t.Or(t.C("a"), t.C("b")), t.Or(t.C("c"), t.C("d"))); },
       "COIL ( =, #\"A1\"# ) :=(#\"a\"# OR #\"b\"# )AND (#\"c\"# OR #\"d\"# )",
       {"close: a b", "close: c d", "open: a b", "open: c d"}},
      {"(a OR b) AND (c OR d) OR e: e joins the close column of c and d",
       [](auto& t) { return t.Or(t.And(t.Or(t.C("a"), t.C("b")), t.Or(t.C("c"), t.C("d"))), t.C("e")); },
       "COIL ( =, #\"A1\"# ) :=(#\"a\"# OR #\"b\"# )AND (#\"c\"# OR #\"d\"# )OR #\"e\"# ",
       {"close: a b", "close: c d e", "open: a b e", "open: c d"}},
      {"NOT over a parallel structure",
       [](auto& t) { return t.f_->CreateNot(t.Or(t.C("a"), t.C("b"))); },
       "COIL ( =, #\"A1\"# ) :=NOT(#\"a\"# OR #\"b\"# )", {"close: a b", "open: a b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewCondition();
    CElement* start = Finish(c.build(*this));
    ASSERT_NE(start, nullptr);
    ExpectNetwork(start, c.text);
    // The columns pin down the shape behind the text. In (a OR b) AND c OR d, the row d starts in
    // the same open column as a and b ("open: a b d"), yet a and b close first and c closes later
    // with d, giving "close: a b" and "close: c d".
    EXPECT_EQ(Columns(start), c.columns);
  }
}

TEST_F(KopModelFactoryTest, OperationsRefuseMissingAndMisplacedArguments) {
  CElement* a = C("a");
  CElement* b = C("b");
  // A refused call must leave its arguments as they were: a and b are still free chains when they
  // are joined further down.
  EXPECT_EQ(f_->CreateAnd(a, nullptr), nullptr);
  EXPECT_EQ(f_->CreateAnd(nullptr, b), nullptr);
  EXPECT_EQ(f_->CreateOr(a, nullptr), nullptr);
  EXPECT_EQ(f_->CreateOr(nullptr, b), nullptr);
  EXPECT_EQ(f_->CreateAnd(a, a), nullptr);  // would link the element to itself
  EXPECT_EQ(f_->CreateXor(a, b), nullptr);  // LAD has no XOR
  EXPECT_EQ(f_->CreateContact(nullptr), nullptr);
  EXPECT_EQ(f_->CreateContact(b), nullptr);  // a contact is no operand
  EXPECT_EQ(f_->CreateMidline("#", 0, nullptr), nullptr);
  EXPECT_EQ(f_->CreateEdge("POS", 0, Op("m"), nullptr), nullptr);
  EXPECT_EQ(f_->FinishNetwork(nullptr), nullptr);
  EXPECT_EQ(f_->AttachTarget(nullptr, a), nullptr);
  CElement* coil = Coil();
  // Without an expression the coil itself is the chain, which is how a condition with nothing but
  // a target can be finished.
  EXPECT_EQ(f_->AttachTarget(coil, nullptr), coil);
  // A series is represented by its leftmost element, so the result is a itself, now heading a - b.
  ASSERT_EQ(And(a, b), a);
  // b is inside a chain now: it begins no chain of its own.
  EXPECT_EQ(f_->CreateAnd(C("c"), b), nullptr);
  EXPECT_EQ(f_->CreateOr(b, C("d")), nullptr);
  EXPECT_EQ(f_->CreateAnd(b, a), nullptr);  // the row would run in a circle
  EXPECT_EQ(f_->CreateAnd(Op("o"), C("f")), nullptr);  // an operand is no chain
  EXPECT_EQ(f_->FinishNetwork(Op("p")), nullptr);
  // In LAD both calls hand the chain back as it is; no element is made for them.
  EXPECT_EQ(f_->PassThrough(a), a);
  EXPECT_EQ(f_->GroupOperand(a), a);
  // An element of another parse is no argument.
  ComPtr<ICondition3> other;
  // The second condition has to stay alive until the last check, as its factory and the foreign
  // contact belong to it.
  ASSERT_EQ(CCondition::Create(ICondition3::iid, other.PutVoid()), S_OK);
  CModelFactory* foreign = static_cast<CCondition*>(other.Get())->ModelFactory();
  // Both arguments are well-formed chains; only the origin of the second one makes the call fail.
  EXPECT_EQ(f_->CreateAnd(a, foreign->CreateContact(foreign->CreateOperand("x", 0))), nullptr);
}

// ---- open-branch marks ------------------------------------------------------------------------

TEST_F(KopModelFactoryTest, OneMarkInAMiddleBranchBecomesItsOpenBranchEnd) {
  // The rows are a, then b with the mark, then c, so the marked row has a closing row above and
  // below it.
  CElement* start = Finish(Or(C("a"), Or(And(C("b"), C("#1#")), C("c"))));
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(Kop().OpenBranchMarkCount(), 1u);
  // The mark no longer exists as a contact, but the text writer puts #1# back at the branch end,
  // so the text equals what was parsed.
  EXPECT_EQ(Text(), "COIL ( =, #\"A1\"# ) :=#\"a\"# OR #\"b\"# AND #1# OR #\"c\"# ");
  // The branch end takes the place of the middle close within the column. Its left neighbour is b
  // since the mark was taken out, hence "b" and not "#1#" in the close entry.
  EXPECT_EQ(Columns(start), (std::vector<std::string>{"close: a b c", "open: a b c"}));
  EXPECT_EQ(AsymmetricLink(start), "");
  // The middle close of the column is the branch end now; the mark is gone.
  int openBranches = 0;
  for (CElement* e : Reachable(start)) {
    // The comparison adds 1 for a branch end and 0 for other elements.
    openBranches += e->GetBaseType() == zemKOPOpenBranchElement;
    EXPECT_NE(Label(e), "#1#");
  }
  EXPECT_EQ(openBranches, 1);
  EXPECT_NE(Xml().find("<OB/>"), std::string::npos);
}

TEST_F(KopModelFactoryTest, AMarkAtTheEndOfABranchOpensThatBranch) {
  using Build = std::function<CElement*(KopModelFactoryTest&)>;
  struct Case {
    const char* what;
    Build build;
    // Set where the expected text groups the elements differently from the build. For (a OR b AND
    // #1#) AND c, the opened row b never reaches c, so the text is a AND c OR b AND #1#; building
    // that form must give the same XML. Null skips this second build.
    Build written;  // the network as its text reads back
    const char* text;
  } cases[] = {
      {"the lower of two rows: its close leaves the column and hangs in front of the coil",
       [](auto& t) { return t.Or(t.C("a"), t.And(t.C("b"), t.C("#1#"))); }, nullptr,
       "COIL ( =, #\"A1\"# ) :=#\"a\"# OR #\"b\"# AND #1# "},
      {"the lowest of three rows: the column is cut above its close",
       [](auto& t) { return t.Or(t.C("a"), t.Or(t.C("b"), t.And(t.C("c"), t.C("#1#")))); }, nullptr,
       "COIL ( =, #\"A1\"# ) :=#\"a\"# OR #\"b\"# OR #\"c\"# AND #1# "},
      {"a lower row in front of a series",
       [](auto& t) { return t.And(t.Or(t.C("a"), t.And(t.C("b"), t.C("#1#"))), t.C("c")); },
       [](auto& t) { return t.Or(t.And(t.C("a"), t.C("c")), t.And(t.C("b"), t.C("#1#"))); },
       "COIL ( =, #\"A1\"# ) :=#\"a\"# AND #\"c\"# OR #\"b\"# AND #1# "},
      {"the top row over two closing rows: the rows below stay open together",
       [](auto& t) {
         // Grouped from the left, the rows are a, b, d with the mark on the top row. The expected
         // text shows a going on to c, while b and d stay joined and end in the mark together.
         return t.And(t.Or(t.Or(t.And(t.C("a"), t.C("#1#")), t.C("b")), t.C("d")), t.C("c"));
       },
       nullptr, "COIL ( =, #\"A1\"# ) :=#\"a\"# AND #\"c\"# OR (#\"b\"# OR #\"d\"# )AND #1# "},
      {"behind a series", [](auto& t) { return t.And(t.C("x"), t.Or(t.C("a"), t.And(t.C("b"), t.C("#1#")))); },
       nullptr, "COIL ( =, #\"A1\"# ) :=#\"x\"# AND (#\"a\"# OR #\"b\"# AND #1# )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewCondition();
    CElement* start = Finish(c.build(*this));
    ASSERT_NE(start, nullptr);
    // A pass-through element made while finishing is part of the network.
    ExpectNetwork(start, c.text);
    int ends = 0;
    for (CElement* e : Reachable(start)) {
      // Counts only branch ends that have an element above them; one that heads its column would
      // not be included.
      ends += e->GetBaseType() == zemKOPOpenBranchElement && e->up;
      EXPECT_NE(Label(e), "#1#");
    }
    EXPECT_EQ(ends, 1);
    // Taken now because NewCondition below replaces the condition that holds this network.
    const std::string xml = Xml();
    if (c.written) {
      NewCondition();
      ASSERT_NE(Finish(c.written(*this)), nullptr);
      // Equal XML shows that the converted network and the one built from its own text are the
      // same structure, not merely two that share a text.
      EXPECT_EQ(Xml(), xml);
    }
  }
}

TEST_F(KopModelFactoryTest, MarksThatCannotBeConvertedFailThePass) {
  using Build = std::function<CElement*(KopModelFactoryTest&)>;
  struct Case {
    const char* what;
    Build build;
  } cases[] = {
      {"two marks",
       [](auto& t) {
         // Both marks sit in middle rows, the position that works for a single mark, so it is
         // their number that makes this pass fail.
         return t.Or(t.C("a"), t.Or(t.And(t.C("b"), t.C("#1#")), t.Or(t.And(t.C("c"), t.C("#1#")), t.C("d"))));
       }},
      {"a mark followed by a contact", [](auto& t) { return t.Or(t.C("a"), t.And(t.C("#1#"), t.C("b"))); }},
      {"a mark at the start of the main row", [](auto& t) { return t.And(t.C("#1#"), t.C("b")); }},
      {"a mark alone in front of the coil", [](auto& t) { return t.C("#1#"); }},
      {"a top row mark over a single lower row",
       [](auto& t) { return t.And(t.Or(t.And(t.C("a"), t.C("#1#")), t.C("b")), t.C("c")); }},
      {"a top row mark that does not continue", [](auto& t) { return t.Or(t.And(t.C("a"), t.C("#1#")), t.C("b")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewCondition();
    // Finish has already abandoned the parse when it answers null, so the checks below look at the
    // state after the cleanup.
    EXPECT_EQ(Finish(c.build(*this)), nullptr);
    // The failed parse leaves nothing registered.
    EXPECT_EQ(impl_->NextNegativeID(), -1);
    EXPECT_EQ(f_->CreatedCount(), 0u);
  }
}

// ---- elements with operands ------------------------------------------------------------------

TEST_F(KopModelFactoryTest, ElementsTakeTheParsersOperandsAndIds) {
  // "a@7 AND EDGE ( NEG, m@8, e@9 ) AND MIDLINE ( P, x@10 )", a coil S.
  // The parser passes the operand written second first.
  CElement* edge = f_->CreateEdge("NEG", 0, Op("e", 9), Op("m", 8));
  // The element id is 0 here, so a fresh id is assigned; only the operand brings its id, 10, from
  // the text.
  CElement* midline = f_->CreateMidline("P", 0, Op("x", 10));
  ASSERT_NE(edge, nullptr);
  ASSERT_NE(midline, nullptr);
  // Here the coil and its operand both carry ids: 11 belongs to the coil and 12 to A1, which is
  // why the text below shows @12 inside the parentheses and @11 behind them.
  CElement* coil = f_->CreateTarget("S", 11, Op("A1", 12), nullptr, false);
  ASSERT_NE(Finish(And(And(C("a", 7), edge), midline), coil), nullptr);
  // With zemIDs each element is followed by @ and its id. The ids of edge and midline were
  // assigned by the factory, so the expected text reads them from the elements.
  EXPECT_EQ(Text(zemNewForms | zemIDs),
            "COIL ( S, #\"A1\"#@12 )@11  :=#\"a\"#@7 AND EDGE ( NEG, #\"m\"#@8 , #\"e\"#@9 )@" +
                std::to_string(edge->Id()) + " AND MIDLINE ( P, #\"x\"#@10  )@" + std::to_string(midline->Id()) +
                " ");
  // The operator text selects the concrete type, so the element carries the id of that type and
  // not the id of its base type.
  EXPECT_EQ(edge->ElementId(), IdOf("Kop EdgeElementNEG"));
  EXPECT_EQ(midline->ElementId(), IdOf("MidlineElementP"));
  EXPECT_EQ(coil->ElementId(), IdOf("TargetElement S"));
  // Each id names the element's own operand; the parser's operands are gone.
  for (LONG id : {7, 8, 9, 10, 12}) {
    IConditionElement* found = Registered(id);
    ASSERT_NE(found, nullptr) << id;
    CElement* operand = zem::ElementOf(found);
    ASSERT_NE(operand, nullptr);
    EXPECT_FALSE(operand->IsDeleted());
    // An owner proves that the id now leads to the operand inside an element. The free operand the
    // parser passed in had the same id before, so finding the id alone would not be enough.
    EXPECT_NE(operand->GetOwnerElement(), nullptr) << id;
  }
  // The index stores interface pointers, so the comparison is made with the element's interface
  // and not with the class pointer.
  EXPECT_EQ(Registered(11), coil->Face());
  // Edge and midline answer the names of their parameters.
  auto* e = static_cast<CSimpleObject*>(edge);
  Bstr formal;
  // The operand of the edge answers with the name of the parameter it stands for, not with its own
  // text "m" or "e".
  ASSERT_EQ(e->Operand1()->get_FormalName(&formal), S_OK);
  EXPECT_EQ(tk::com::BstrToUtf8(formal), "M_BIT");
  EXPECT_EQ(e->LineOutName(), "Q");
  const std::string xml = Xml();
  EXPECT_EQ(XmlReadBack(xml), xml);
}

TEST_F(KopModelFactoryTest, ComparatorsTakeBothOperandsIntoTheirPins) {
  // Id 20 is for the comparator, 21 and 22 for its operands. The cast ahead of the null check is
  // harmless, since a null pointer stays null.
  auto* compare = static_cast<CSimpleObject*>(f_->CreateCompare(">=I", 20, Op("x", 21), Op("y", 22)));
  ASSERT_NE(compare, nullptr);
  EXPECT_EQ(compare->ElementId(), IdOf("Kop Compare Element CMP>=I"));
  EXPECT_EQ(compare->Id(), 20);
  EXPECT_EQ(compare->OperatorOperand()->Text(), ">=I");
  // The operator follows from the element type, so its operand is shown but cannot be edited.
  EXPECT_FALSE(compare->OperatorOperand()->Editable());
  EXPECT_EQ(compare->Operand1()->Text(), "x");
  EXPECT_EQ(compare->Operand2()->Text(), "y");
  // The operands of the comparator take over the ids of the parser's operands, so references by id
  // keep working after the absorption.
  EXPECT_EQ(Registered(21), compare->Operand1()->Face());
  EXPECT_EQ(Registered(22), compare->Operand2()->Face());
  ASSERT_NE(compare->Connect1(), nullptr);
  // The pin and the comparator must share one operand object. With two copies, a change made
  // through the pin would not be seen at the comparator.
  EXPECT_EQ(compare->Connect1()->Operand(), compare->Operand1());
  EXPECT_EQ(compare->Connect2()->Operand(), compare->Operand2());
  EXPECT_EQ(f_->CreateCompare("==", 0, Op("x"), nullptr), nullptr);
  // An operator that matches no comparator type does not fail the call; the result is an element
  // of the untyped base type.
  CElement* untyped = f_->CreateCompare("~~", 0, Op("p"), Op("q"));
  ASSERT_NE(untyped, nullptr);
  EXPECT_EQ(untyped->ElementId(), zemKOPCompareElement);
  // The untyped comparator is linked to nothing, so it is dropped here; otherwise it would still
  // be on the created list when Finish hands that list to the condition.
  f_->Discard(untyped);
  ASSERT_NE(Finish(And(C("a"), compare)), nullptr);
  const std::string xml = Xml();
  EXPECT_EQ(XmlReadBack(xml), xml);
}

TEST_F(KopModelFactoryTest, UnknownOperatorsFallBackToTheBaseTypes) {
  // An unknown operator does not end the parse: the element is made with the general type of its
  // kind.
  CElement* midline = f_->CreateMidline("ZZ", 0, Op("x"));
  CElement* coil = f_->CreateTarget("ZZ", 0, Op("A1"), nullptr, false);
  ASSERT_NE(midline, nullptr);
  ASSERT_NE(coil, nullptr);
  EXPECT_EQ(midline->ElementId(), zemMidlineElement);
  EXPECT_EQ(coil->ElementId(), zemTargetElement);
  // The lookup ignores letter case, so "s" finds the type of "S".
  EXPECT_EQ(f_->ResolveElementId("s", zemTargetElement), IdOf("TargetElement S"));
  EXPECT_EQ(f_->ResolveElementId("SC", zemTargetElement), IdOf("Coil SZ"));  // international name
  // The lookup itself reports failure with -1; falling back to the base type is done by the Create
  // calls.
  EXPECT_EQ(f_->ResolveElementId("ZZ", zemTargetElement), -1);
  // The search covers only types of the given base: "S" is known as a target operator but not as a
  // midline operator.
  EXPECT_EQ(f_->ResolveElementId("S", zemMidlineElement), -1);
}

TEST_F(KopModelFactoryTest, TypesOutsideTheObjectSetAreMarkedInvalid) {
  auto set = tk::com::MakeComObject<PartialSet>();
  const LONG coilS = IdOf("TargetElement S");
  set->missing = {zemKOPNegContactElement, coilS};
  // The set must be in place before the elements are made, because their validity is expected to
  // be settled right after creation.
  ASSERT_EQ(cond_->putref_ZemSetDescription(set.Get()), S_OK);
  CElement* contact = C("a");
  CElement* negated = NC("b");
  EXPECT_TRUE(contact->IsValid());
  // A type outside the set is still created and linked like others; only its validity flag tells
  // the difference.
  EXPECT_FALSE(negated->IsValid());
  // A name the set does not contain does not resolve.
  EXPECT_EQ(f_->ResolveElementId("S", zemTargetElement), -1);
  // "S" does not resolve with this set, so the coil falls back to the base type, and the wanted
  // type is no longer visible in its element id.
  CElement* coil = Coil("S");
  EXPECT_EQ(coil->ElementId(), zemTargetElement);
  // The availability is therefore applied with the id of the type that was asked for, which marks
  // the fallback coil invalid.
  f_->ApplyTypeAvailability(coil, coilS);
  EXPECT_FALSE(coil->IsValid());
  // No network was finished, so the elements made above are given up explicitly.
  f_->Abandon();
}

TEST_F(KopModelFactoryTest, TargetsFollowTheCloneAndTargetSettings) {
  struct Case {
    const char* what;
    bool clone;
    VARIANT_BOOL editableTarget, noExplicitTarget;
    const char* op;
    const char* operand;
    bool editable;
  } cases[] = {
      {"plain", false, VARIANT_TRUE, VARIANT_FALSE, "S", "A1", true},
      {"no explicit target", false, VARIANT_TRUE, VARIANT_TRUE, "S", "A1", false},
      {"fixed target outside a clone", false, VARIANT_FALSE, VARIANT_FALSE, "S", "A1", false},
      {"clone with an editable target", true, VARIANT_TRUE, VARIANT_FALSE, "S", "A1", true},
      {"clone with a fixed target", true, VARIANT_FALSE, VARIANT_FALSE, "=", "??.?", false},
      {"clone without explicit target", true, VARIANT_TRUE, VARIANT_TRUE, "=", "??.?", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewCondition();
    // Both settings are made before the clone is created, as the clone copies them at that moment.
    ASSERT_EQ(cond_->put_EditableTarget(c.editableTarget), S_OK);
    ASSERT_EQ(cond_->put_NoExplicitTarget(c.noExplicitTarget), S_OK);
    // A clone takes the settings of the condition it copies.
    ComPtr<CCondition> clone;
    if (c.clone) {
      clone = impl_->CreateClone();
      ASSERT_TRUE(clone);
    }
    // The clone has a factory of its own. It is held outside the block above so that this factory
    // lives until the end of the case.
    CModelFactory* factory = c.clone ? clone->ModelFactory() : f_;
    auto* coil =
        static_cast<CSimpleObject*>(factory->CreateTarget("S", 0, factory->CreateOperand("A1", 0), nullptr, false));
    ASSERT_NE(coil, nullptr);
    EXPECT_EQ(coil->OperatorOperand()->Text(), c.op);
    EXPECT_EQ(coil->InstanceOperand()->Text(), c.operand);
    // Outside a clone the settings change only whether the operand can be edited; operator and
    // operand text stay as requested.
    EXPECT_EQ(coil->InstanceOperand()->Editable(), c.editable);
    EXPECT_FALSE(coil->OperatorOperand()->Editable());
    // The element type has to agree with the operator that was finally used, not with the one
    // passed in.
    EXPECT_EQ(coil->ElementId(), IdOf(c.clone && std::string(c.op) == "=" ? "TargetElement =" : "TargetElement S"));
    // Has to be the factory that made the coil, which in the clone cases is not f_.
    factory->Abandon();
  }
}

TEST_F(KopModelFactoryTest, TargetsWithoutOperandsAndEmptyTargets) {
  // No operand given: the placeholder; an operand the type does not use
  // leaves the index.
  auto* coil = static_cast<CSimpleObject*>(f_->CreateTarget("=", 0, nullptr, Op("unused", 40), false));
  ASSERT_NE(coil, nullptr);
  EXPECT_EQ(coil->InstanceOperand()->Text(), "??.?");
  // The type "=" has no parameter to take the second operand, so that operand must not stay in the
  // index under id 40.
  EXPECT_EQ(Registered(40), nullptr);
  // The placeholder is a full operand: it gets an id and an entry in the index although the text
  // named neither.
  EXPECT_EQ(Registered(coil->InstanceOperand()->Id()), coil->InstanceOperand()->Face());
  ASSERT_NE(Finish(C("a"), coil), nullptr);
  EXPECT_EQ(Text(), "COIL ( =, #\"??.?\"# ) :=#\"a\"# ");

  // A coil with an in parameter takes the second operand into its pin.
  NewCondition();
  auto* timer = static_cast<CSimpleObject*>(f_->CreateTarget("SI", 0, Op("T1", 30), Op("T#2S", 31), false));
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->ElementId(), IdOf("Coil SI"));
  // The first operand passed, T1, becomes the instance; the second, T#2S, becomes the first
  // parameter of the element.
  EXPECT_EQ(timer->Operand1()->Text(), "T#2S");
  EXPECT_EQ(Registered(31), timer->Operand1()->Face());
  ASSERT_NE(timer->Connect1(), nullptr);
  EXPECT_EQ(timer->Connect1()->Operand(), timer->Operand1());
  // The pin is an element of its own and gets an id, even though the text has none for it.
  EXPECT_NE(timer->Connect1()->Id(), 0);
  ASSERT_NE(Finish(C("a"), timer), nullptr);
  EXPECT_EQ(Text(), "COIL ( SI, #\"T1\"# , #\"T#2S\"# ) :=#\"a\"# ");

  NewCondition();
  // The last argument asks for the empty target, which has its own element type and needs no
  // operand.
  CElement* empty = f_->CreateTarget("", 0, nullptr, nullptr, true);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->ElementId(), zemTargetElementEMPTY);
  // With no expression the coil alone is finished; the start element is still put in front of it.
  ASSERT_NE(Finish(nullptr, empty), nullptr);
  EXPECT_EQ(Text(), "COIL()");
}

// ---- boxes ----------------------------------------------------------------------------------

// One parameter as the parser reads it: name, direction, type, and a value
// (an operand text, a contact text for logic, or none).
struct Param {
  const char* name;
  // Null for direction, type or value means that the text left that part out, which is not the
  // same as writing it wrongly.
  const char* direction = nullptr;
  const char* type = nullptr;
  const char* value = nullptr;
  // Turns the value into a contact, the kind of value a line input needs; otherwise it is passed
  // as a bare operand.
  bool logic = false;
};

class KopModelFactoryBoxTest : public KopModelFactoryTest {
 public:
  ParameterList* Params(const std::vector<Param>& params) {
    // Stays null for an empty vector, which stands for a box written without parameters.
    ParameterList* list = nullptr;
    // Raised before use, so the first operand value gets 101. For IN (logic), Q (no value), PT and
    // ET this gives PT 101 and ET 102; contacts and missing values use up no id.
    LONG id = 100;
    for (const Param& p : params) {
      CElement* value = nullptr;
      if (p.value) value = p.logic ? C(p.value) : Op(p.value, ++id);
      // A std::string must not be built from a null pointer, so parts that were left out are
      // mapped to an empty optional first.
      const auto text = [](const char* t) { return t ? std::optional<std::string>(t) : std::nullopt; };
      ParameterList* one = f_->NewParameterList(p.name, text(p.direction), text(p.type), value);
      // Joining returns the first list with the new entry added, so the order of the vector, which
      // decides what the line input is, is kept.
      list = list ? f_->JoinParameterLists(list, one) : one;
    }
    return list;
  }
  static zem::CKopBox* BoxOf(CElement* chain) {
    // The factory answers with the head of the chain, which is the logic in front of the box, so
    // the box is found at the right end of the row.
    CElement* last = zem::RowLast(chain);
    return dynamic_cast<zem::CKopBox*>(last);
  }
  // The index counts only pins that are not part of the row. For TON input 0 is PT, because IN is
  // fed through the box's left link, and output 0 is ET, because Q is the line output.
  static std::string PinText(zem::CKopConnections* pins, LONG index) {
    zem::CKopConnect* pin = pins ? pins->At(index) : nullptr;
    return pin && pin->Operand() ? pin->Operand()->Text() : "<none>";
  }
};

TEST_F(KopModelFactoryBoxTest, ABoxBindsEveryPinByName) {
  // This is the reference spelling; the other cases vary it and must all bind to the same network.
  const std::vector<Param> timer = {
      {"IN", nullptr, nullptr, "a", true}, {"Q"}, {"PT", nullptr, nullptr, "T#5S"}, {"ET", nullptr, nullptr, "t"}};
  struct Case {
    const char* what;
    std::vector<Param> params;
  } cases[] = {
      {"names as the catalogue has them", timer},
      {"letter case does not matter",
       {{"in", nullptr, nullptr, "a", true}, {"q"}, {"Pt", nullptr, nullptr, "T#5S"}, {"et", nullptr, nullptr, "t"}}},
      {"directions and types written out",
       {{"IN", "IN", "BOOL", "a", true},
        {"Q", "OUT", "BOOL"},
        {"PT", "in", "time", "T#5S"},
        {"ET", "OUT", "TIME", "t"}}},
      {"outputs before inputs, the line output left out",
       {{"IN", nullptr, nullptr, "a", true}, {"ET", nullptr, nullptr, "t"}, {"PT", nullptr, nullptr, "T#5S"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewCondition();
    CElement* chain = f_->CreateBox("TON", 0, "T1", 0, Params(c.params));
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(Label(chain), "a");  // the logic in front of the box heads the chain
    zem::CKopBox* box = BoxOf(chain);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->ElementId(), IdOf("FunctionElement TON"));
    EXPECT_FALSE(box->dynamic);
    // The contact from parameter IN is linked directly in front of the box instead of being stored
    // at a pin.
    EXPECT_EQ(box->left, chain);
    EXPECT_EQ(box->InstanceOperand()->Text(), "T1");
    EXPECT_EQ(PinText(box->Inputs(), 0), "T#5S");
    EXPECT_EQ(PinText(box->Outputs(), 0), "t");
    // The pins' operands carry the ids of the parser's operands, which
    // are gone.
    for (zem::CKopConnections* pins : {box->Inputs(), box->Outputs()}) {
      COperand* op = pins->At(0)->Operand();
      // Params() numbers its operands from 101 upwards, so a larger id than 100 shows that the id
      // came from the parser's operand and was not assigned afresh.
      EXPECT_GT(op->Id(), 100);
      EXPECT_EQ(Registered(op->Id()), op->Face());
    }
    // Id 0 was passed for the box, so it received one of the negative ids the condition gives out.
    EXPECT_LT(box->Id(), 0);
    EXPECT_EQ(f_->ParameterListCount(), 0u);  // the bound list is freed
    ASSERT_NE(Finish(chain), nullptr);
    // Every spelling gives the same network; its text in the long form is
    // the one with directions and types written out.
    EXPECT_EQ(Text(zemNewForms | zemLongParams),
              "COIL ( =, #\"A1\"# ) :=FUNCTION(TON, INSTANCE := #\"T1\"# , IN / IN : BOOL := #\"a\"# , "
              "Q / OUT : BOOL := , PT / IN : TIME := #\"T#5S\"# , ET / OUT : TIME := #\"t\"# )");
    // The start element is taken from the condition itself, so the check covers the network that
    // was really installed.
    EXPECT_EQ(AsymmetricLink(impl_->StartElementPart()), "");
    const std::string xml = Xml();
    EXPECT_EQ(XmlReadBack(xml), xml);
  }
}

TEST_F(KopModelFactoryBoxTest, NamesOfTheOtherMnemonicLanguageBindToo) {
  // S is the line input and the line output is left out; the remaining names must find their pins
  // although the catalogue lists the type under the name S_IMPULS.
  ParameterList* list = Params({{"S", nullptr, nullptr, "a", true},
                                {"PV", nullptr, nullptr, "T#1S"},
                                {"R", nullptr, nullptr, "r"},
                                {"BI", nullptr, nullptr, "w1"},
                                {"BCD", nullptr, nullptr, "w2"}});
  CElement* chain = f_->CreateBox("S_PULSE", 55, "T3", 56, list);
  ASSERT_NE(chain, nullptr);
  zem::CKopBox* box = BoxOf(chain);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->ElementId(), IdOf("FunctionElement S_IMPULS"));
  // The instance keeps the id of the text; the box gets a fresh one.
  EXPECT_EQ(Registered(56), box->InstanceOperand()->Face());
  EXPECT_LT(box->Id(), 0);
  EXPECT_EQ(Registered(55), nullptr);
  // PV and R land at inputs 0 and 1, BI and BCD at outputs 0 and 1; the line input S takes no
  // index.
  EXPECT_EQ(PinText(box->Inputs(), 0), "T#1S");
  EXPECT_EQ(PinText(box->Inputs(), 1), "r");
  EXPECT_EQ(PinText(box->Outputs(), 0), "w1");
  EXPECT_EQ(PinText(box->Outputs(), 1), "w2");
}

TEST_F(KopModelFactoryBoxTest, BindingFailsForEachMisfit) {
  struct Case {
    const char* what;
    // Each list departs in one point from a binding that works: IN as logic, PT and ET with
    // operands, Q optional. A new case should keep to that, so that its failure has a single
    // cause.
    std::vector<Param> params;
    // Given a default so that only the case about the instance has to name it.
    const char* instance = "T1";
  } cases[] = {
      {"no parameters", {}},
      {"a pin left out", {{"IN", nullptr, nullptr, "a", true}, {"ET", nullptr, nullptr, "t"}}},
      {"the line input not first",
       {{"PT", nullptr, nullptr, "T#5S"}, {"IN", nullptr, nullptr, "a", true}, {"ET", nullptr, nullptr, "t"}}},
      {"a value for the line output",
       {{"IN", nullptr, nullptr, "a", true},
        {"Q", nullptr, nullptr, "q"},
        {"PT", nullptr, nullptr, "T#5S"},
        {"ET", nullptr, nullptr, "t"}}},
      {"a name that no pin has",
       {{"IN", nullptr, nullptr, "a", true},
        {"PT", nullptr, nullptr, "T#5S"},
        {"ET", nullptr, nullptr, "t"},
        {"XX", nullptr, nullptr, "x"}}},
      {"a pin named twice",
       {{"IN", nullptr, nullptr, "a", true},
        {"PT", nullptr, nullptr, "T#5S"},
        {"PT", nullptr, nullptr, "T#6S"},
        {"ET", nullptr, nullptr, "t"}}},
      {"an input written as output",
       {{"IN", nullptr, nullptr, "a", true}, {"PT", "OUT", nullptr, "T#5S"}, {"ET", nullptr, nullptr, "t"}}},
      {"a type that is not the pin's",
       {{"IN", nullptr, nullptr, "a", true}, {"PT", nullptr, "INT", "T#5S"}, {"ET", nullptr, nullptr, "t"}}},
      {"a line output that is no BOOL",
       {{"IN", nullptr, nullptr, "a", true},
        {"Q", "OUT", "INT"},
        {"PT", nullptr, nullptr, "T#5S"},
        {"ET", nullptr, nullptr, "t"}}},
      {"logic at a pin other than the line input",
       {{"IN", nullptr, nullptr, "a", true}, {"PT", nullptr, nullptr, "p", true}, {"ET", nullptr, nullptr, "t"}}},
      {"a value for the line input",
       {{"IN", nullptr, nullptr, "a"}, {"PT", nullptr, nullptr, "T#5S"}, {"ET", nullptr, nullptr, "t"}}},
      {"a missing instance",
       {{"IN", nullptr, nullptr, "a", true}, {"PT", nullptr, nullptr, "T#5S"}, {"ET", nullptr, nullptr, "t"}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewCondition();
    // The failing call does not clean up after itself: operands and contacts made for the
    // parameter list remain on the created list until the parse is abandoned.
    EXPECT_EQ(f_->CreateBox("TON", 0, c.instance, 0, c.params.empty() ? nullptr : Params(c.params)), nullptr);
    // The parse ends as a failure and leaves nothing registered.
    f_->Abandon();
    EXPECT_EQ(impl_->NextNegativeID(), -1);
  }
}

TEST_F(KopModelFactoryBoxTest, AnUnknownBoxIsDynamicAndTakesItsFirstParameterAsLineInput) {
  CElement* chain = f_->CreateBox(
      "MYBOX", 0, "", 0, Params({{"ANY", nullptr, nullptr, "a", true}, {"X", nullptr, nullptr, "x"}, {"Y"}}));
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(Label(chain), "a");
  zem::CKopBox* box = BoxOf(chain);
  ASSERT_NE(box, nullptr);
  // A name without a catalogue entry does not fail. The box gets the general function type, and
  // its name survives only as the text of the operator operand.
  EXPECT_TRUE(box->dynamic);
  EXPECT_EQ(box->ElementId(), zemFunctionElement);
  EXPECT_EQ(box->OperatorOperand()->Text(), "MYBOX");
  // The other parameters stay in the list until the parse ends.
  EXPECT_EQ(f_->ParameterListCount(), 1u);

  // Without parameters the box stands alone.
  CElement* alone = f_->CreateBox("OTHERBOX", 0, "", 0, nullptr);
  ASSERT_NE(alone, nullptr);
  EXPECT_NE(dynamic_cast<zem::CKopBox*>(alone), nullptr);
  EXPECT_EQ(alone->left, nullptr);
  // Holding the result keeps the elements alive to the end of the test, and releasing it also
  // frees the list that was still waiting.
  std::vector<ComPtr<IUnknown>> network = f_->ReleaseCreated();
  EXPECT_EQ(f_->ParameterListCount(), 0u);
}

// ---- the created list and the end of a parse --------------------------------------------

TEST_F(KopModelFactoryTest, AbandonLeavesNoRegisteredElement) {
  CElement* a = C("a", 5);
  CElement* coil = f_->CreateTarget("S", 6, Op("A1", 7), nullptr, false);
  // The parallel rows bring Open and Close elements into the network, so the cleanup is tested on
  // elements the factory made by itself as well.
  CElement* network = f_->AttachTarget(coil, Or(a, C("b")));
  ASSERT_NE(network, nullptr);
  ASSERT_NE(f_->FinishNetwork(network), nullptr);
  // Collected before the parse is abandoned, while the links are still intact.
  const std::vector<CElement*> built = Reachable(a);
  // Start, two Opens, two contacts, two Closes and the coil make eight. The bound guards against a
  // broken walk that would leave the loops below with next to nothing to check.
  ASSERT_GT(built.size(), 6u);
  std::vector<ComPtr<IUnknown>> held;  // the test looks at them afterwards
  // Without these references the elements could be destroyed by Abandon, and reading their deleted
  // state would touch freed memory.
  for (CElement* e : built) held.emplace_back(e->Unknown());
  // Shows that the id was registered at all; otherwise the null answers below would prove nothing.
  EXPECT_NE(Registered(5), nullptr);
  f_->Abandon();
  for (LONG id : {5, 6, 7}) EXPECT_EQ(Registered(id), nullptr) << id;
  EXPECT_EQ(impl_->NextNegativeID(), -1);  // the index is empty
  for (CElement* e : built) EXPECT_TRUE(e->IsDeleted()) << Label(e);
  EXPECT_EQ(f_->CreatedCount(), 0u);
  // The condition has no network, and the factory works on.
  VARIANT_BOOL empty = VARIANT_FALSE;
  // The network was finished but never installed, so the condition still counts as empty.
  EXPECT_EQ(cond_->get_IsExpressionEmpty(&empty), S_OK);
  EXPECT_EQ(empty, VARIANT_TRUE);
  ASSERT_NE(Finish(C("c")), nullptr);
  EXPECT_EQ(Text(), "COIL ( =, #\"A1\"# ) :=#\"c\"# ");
}

TEST_F(KopModelFactoryTest, ReleaseCreatedHandsOverTheLiveElementsInOrder) {
  CElement* a = C("a");
  CElement* b = C("b");
  CElement* start = f_->FinishNetwork(f_->AttachTarget(Coil(), And(a, b)));
  ASSERT_NE(start, nullptr);
  // A scratch block and a parameter list are left pending on purpose, to show that handing over
  // the elements frees both.
  f_->AllocScratch(16);
  f_->NewParameterList("EN", std::nullopt, std::nullopt, nullptr);
  std::vector<ComPtr<IUnknown>> network = f_->ReleaseCreated();
  // Operand a, contact a, operand b, contact b, operand A1, coil, start;
  // the parser's operands were absorbed and are not handed over.
  std::vector<std::string> labels;
  for (const auto& unknown : network) labels.push_back(Label(zem::ElementOf(unknown.Get())));
  // The order is that of creation: the contacts came first, then the coil, and the start last
  // because FinishNetwork makes it.
  EXPECT_EQ(labels, (std::vector<std::string>{"a", "b", "T", "S"}));
  EXPECT_EQ(f_->CreatedCount(), 0u);
  EXPECT_EQ(f_->ScratchCount(), 0u);
  EXPECT_EQ(f_->ParameterListCount(), 0u);
  // The moved list carries the references that keep start alive; start itself is a bare pointer
  // into it.
  impl_->SetNetwork(std::move(network), start);
  EXPECT_EQ(Text(), "COIL ( =, #\"A1\"# ) :=#\"a\"# AND #\"b\"# ");
  // A reset afterwards leaves the installed network alone.
  f_->Reset();
  // The factory gave up its claim when it released the list, so a later reset has nothing to
  // delete.
  EXPECT_FALSE(a->IsDeleted());
  EXPECT_EQ(Text(), "COIL ( =, #\"A1\"# ) :=#\"a\"# AND #\"b\"# ");
}

TEST_F(KopModelFactoryTest, ResetDropsWhatWasNotHandedOver) {
  CElement* a = C("a", 3);
  ASSERT_NE(a, nullptr);
  // Keeps the element readable after the reset, which drops the factory's own reference.
  ComPtr<IUnknown> held(a->Unknown());
  f_->Reset();
  EXPECT_TRUE(a->IsDeleted());
  EXPECT_EQ(Registered(3), nullptr);
  EXPECT_EQ(f_->CreatedCount(), 0u);
}

TEST_F(KopModelFactoryTest, InstallingKeepsAnElementTheConditionAdoptedWhileBuilding) {
  // An element the condition holds already (an open-branch element made
  // while the network was finished) is part of the network installed.
  CElement* a = C("a");
  CElement* point = nullptr;
  ASSERT_EQ(f_->CreateElement(&point, zemKOPOpenBranchElement), S_OK);
  // The element now has two holders, the created list and the condition. Installing a network
  // replaces what the condition held, and this element must survive because it also belongs to the
  // new network.
  impl_->AdoptElement(ComPtr<IUnknown>(point->Unknown()));
  point->left = a;
  // Setting the left link is only half of the connection; this call makes a point back, so the
  // chain handed on is a - point.
  zem::AttachNeighbours(point);
  CElement* start = f_->FinishNetwork(f_->AttachTarget(Coil(), a));
  ASSERT_NE(start, nullptr);
  impl_->SetNetwork(f_->ReleaseCreated(), start);
  EXPECT_FALSE(point->IsDeleted());
  EXPECT_EQ(AsymmetricLink(start), "");
}

TEST_F(KopModelFactoryTest, CreateElementMakesTheClassOfTheBaseType) {
  struct Case {
    LONG base;
    // A predicate, because the class to test for has to be known at compile time and cannot be
    // stored in the table.
    std::function<bool(CElement*)> isClass;
  } cases[] = {
      {zemOperandElement, [](CElement* e) { return dynamic_cast<COperand*>(e) != nullptr; }},
      {zemKOPContactElement, [](CElement* e) { return dynamic_cast<CSimpleObject*>(e) != nullptr; }},
      {zemKOPNegContactElement, [](CElement* e) { return dynamic_cast<CSimpleObject*>(e) != nullptr; }},
      {zemKOPCompareElement, [](CElement* e) { return dynamic_cast<zem::CKopCompare*>(e) != nullptr; }},
      {zemKOPStartElement, [](CElement* e) { return dynamic_cast<zem::CKopElement*>(e) != nullptr; }},
      {zemKOPOpenElement, [](CElement* e) { return dynamic_cast<zem::CKopElement*>(e) != nullptr; }},
      {zemKOPCloseElement, [](CElement* e) { return dynamic_cast<zem::CKopElement*>(e) != nullptr; }},
      {zemKOPNegationElement, [](CElement* e) { return dynamic_cast<CSimpleObject*>(e) != nullptr; }},
      {zemKOPOpenBranchElement, [](CElement* e) { return dynamic_cast<zem::CKopElement*>(e) != nullptr; }},
      {zemKOPEdgeElementPos, [](CElement* e) { return dynamic_cast<CSimpleObject*>(e) != nullptr; }},
      {zemTargetElement, [](CElement* e) { return dynamic_cast<CSimpleObject*>(e) != nullptr; }},
      {zemFunctionElement, [](CElement* e) { return dynamic_cast<zem::CKopBox*>(e) != nullptr; }},
      {zemMidlineElement, [](CElement* e) { return dynamic_cast<CSimpleObject*>(e) != nullptr; }},
      {zemKOPConnectElement, [](CElement* e) { return dynamic_cast<zem::CKopConnect*>(e) != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    CElement* e = nullptr;
    ASSERT_EQ(f_->CreateElement(&e, c.base), S_OK);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(c.isClass(e));
    // Created this way an element has the plain base type and the id 0. It knows its condition and
    // is on the created list; giving it an id is a separate step.
    EXPECT_EQ(e->ElementId(), c.base);
    EXPECT_EQ(e->Condition(), impl_);
    EXPECT_EQ(e->Id(), 0);
    EXPECT_TRUE(f_->IsCreated(e));
  }
  for (LONG base : {0L, 18L, 22L, -1L}) {
    // A marker that is never dereferenced. It is not null at the start, so the check below proves
    // that a failing call clears the out value.
    CElement* e = reinterpret_cast<CElement*>(1);
    EXPECT_EQ(f_->CreateElement(&e, base), E_FAIL) << base;
    EXPECT_EQ(e, nullptr);
  }
  // A missing out pointer is reported as a failure and must not be written through.
  EXPECT_EQ(f_->CreateElement(nullptr, zemKOPContactElement), E_FAIL);
  f_->Abandon();
}

TEST_F(KopModelFactoryTest, TheConditionHoldsOneFactoryPerLanguage) {
  EXPECT_EQ(impl_->ModelFactory(), f_);
  EXPECT_NE(dynamic_cast<CKopModelFactory*>(f_), nullptr);
  EXPECT_EQ(f_->Condition(), impl_);
  ASSERT_EQ(cond_->put_Language(zemFUP), S_OK);
  EXPECT_NE(dynamic_cast<zem::CFupModelFactory*>(impl_->ModelFactory()), nullptr);
  ASSERT_EQ(cond_->put_Language(zemKOP), S_OK);
  // Switching back gives the same object as before, so the LAD factory outlives a change of
  // language and f_ stays valid across it.
  EXPECT_EQ(impl_->ModelFactory(), f_);
}

// ---- scratch memory ----------------------------------------------------------------------------

TEST_F(KopModelFactoryTest, ParameterListsAndScratchBlocksBelongToTheFactory) {
  ParameterList* first = f_->NewParameterList("EN", "IN", "BOOL", nullptr);
  ParameterList* second = f_->NewParameterList("PT", std::nullopt, std::nullopt, nullptr);
  ParameterList* third = f_->NewParameterList("Q", "OUT", std::nullopt, nullptr);
  EXPECT_EQ(f_->ParameterListCount(), 3u);
  // The entries of the second list move into the first and the second list ceases to exist, so
  // neither second nor third may be used after being joined. The count falls from three to one.
  EXPECT_EQ(f_->JoinParameterLists(first, second), first);
  EXPECT_EQ(f_->JoinParameterLists(first, third), first);
  EXPECT_EQ(f_->ParameterListCount(), 1u);
  std::vector<std::string> names;
  for (const auto& r : *first) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"EN", "PT", "Q"}));
  EXPECT_EQ((*first)[2].direction, std::optional<std::string>("OUT"));
  EXPECT_FALSE((*first)[1].type.has_value());
  // A null on either side yields the other list unchanged, so a caller can start from nothing.
  EXPECT_EQ(f_->JoinParameterLists(nullptr, first), first);
  EXPECT_EQ(f_->JoinParameterLists(first, nullptr), first);
  ParameterList stranger;
  // This list lives on the stack and was never made by the factory. Joining it is refused, as the
  // factory could not take it over and free it.
  EXPECT_EQ(f_->JoinParameterLists(first, &stranger), nullptr);
  f_->FreeParameterList(first);
  f_->FreeParameterList(&stranger);  // not the factory's: nothing happens
  EXPECT_EQ(f_->ParameterListCount(), 0u);

  auto* block = static_cast<unsigned char*>(f_->AllocScratch(8));
  ASSERT_NE(block, nullptr);
  // Byte 7 is the last of the eight requested, so the zero fill is checked at the far end of the
  // block.
  EXPECT_EQ(block[7], 0);
  // A request for 0 bytes still gives a block that counts as one and has to be freed like others,
  // which makes the count two.
  EXPECT_NE(f_->AllocScratch(0), nullptr);
  EXPECT_EQ(f_->ScratchCount(), 2u);
  f_->FreeScratch(block);
  EXPECT_EQ(f_->ScratchCount(), 1u);
  f_->NewParameterList("X", std::nullopt, std::nullopt, nullptr);
  // One scratch block and one parameter list are outstanding at this point, so the reset has
  // something of both kinds to free.
  f_->Reset();
  EXPECT_EQ(f_->ScratchCount(), 0u);
  EXPECT_EQ(f_->ParameterListCount(), 0u);
}

}  // namespace kop_model_factory_test
