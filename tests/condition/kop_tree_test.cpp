// The series/parallel tree of LAD networks: the raw tree of grids, the tree
// shaped for XML, bounded builds over crafted grids, the condition's kept
// tree with its navigators (also through the server created by its class
// id), and what a condition says about its name, comment and emptiness.
#include "condition/model/elements/kop_tree.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "condition/model/document/condition.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/xml/xml_model_reader.h"
#include "platform/com/com.h"
#include "platform/com/errorinfo.h"
#include "tests/condition/condition_test_support.h"
#include "tests/support/error_info.h"

namespace zem {
namespace kop_tree_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using zem::test::BuildKopGrid;
using zem::test::kShortCore;

// A failed Create is recorded by EXPECT_EQ but does not stop the test, so the pointer may come
// back empty.
ComPtr<ICondition3> NewCondition() {
  ComPtr<ICondition3> c;
  EXPECT_EQ(CCondition::Create(ICondition3::iid, c.PutVoid()), S_OK);
  return c;
}

// The downcast holds because NewCondition creates a CCondition in this binary. The condition of
// KopTreeServerTest comes out of the server library and is used through its interfaces alone.
CCondition* Impl(ICondition3* c) { return static_cast<CCondition*>(c); }

// The same frame serves for reading and for comparing: the comment attribute Co is empty and one
// network sits in Z9, which is how an uncommented condition writes itself in the short core form.
std::string Doc(const std::string& network) { return "<DC Co=\"\"><Z9>" + network + "</Z9></DC>"; }

// The result code is dropped here, so a failed write shows up as text that does not match. Tests
// that care about the code itself call GetXmlString directly.
std::string Xml(ICondition3* c, LONG options) {
  Bstr text;
  c->GetXmlString(static_cast<StringOptionsConstants>(options), &text);
  return tk::com::BstrToUtf8(text);
}

// The description of this thread's error information.
std::string ErrorText() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, &info) != S_OK || !info) return "<none>";
  Bstr text;
  info->GetDescription(&text);
  return text.ToUtf8();
}

// A tree as text: OR(...) parallel, AND(...) series, an element by its
// label with its children in brackets, BP@, BI(...), BO@ for the branch
// nodes (the branch point and branch output by their open element).
std::string Show(const CKopTreeNode* n, const std::map<const CElement*, std::string>& names) {
  // The printer calls itself for each child and keeps the order of the tree, so expected texts
  // also pin down the order of rows. A null tree prints as "null", which makes a failed build
  // readable in a mismatch.
  if (!n) return "null";
  const auto name = [&](const CElement* e) {
    const auto it = names.find(e);
    // An element without a label prints as "?" instead of failing, so a stray node still shows
    // where it sits in the tree.
    return it == names.end() ? std::string("?") : it->second;
  };
  std::string head;
  switch (n->Kind()) {
    case kKopParallel:
      head = "OR";
      break;
    case kKopSeries:
      head = "AND";
      break;
    case kKopElement:
      head = name(n->GetElement());
      break;
    case kKopBranchPoint:
      head = "BP@" + name(n->GetElement());
      break;
    case kKopBranchInput:
      head = "BI";
      break;
    case kKopBranchOutput:
      head = "BO@" + name(n->GetElement());
      break;
  }
  // An element without children is its bare label, as in "E1". A group without children keeps its
  // brackets, as in "AND()", so an empty group cannot be mistaken for a leaf.
  if (!n->HasChildren()) return n->Kind() == kKopElement ? head : head + "()";
  std::string out = head + "(";
  // The separator goes before every child but the first: children E2 and E1 of a parallel node
  // give "OR(E2 E1)".
  for (size_t i = 0; i < n->ChildCount(); ++i) out += (i ? " " : "") + Show(n->GetChild(i), names);
  return out + ")";
}

// Turns the builder's map from label to element round, because Show starts from element pointers.
// The result is good only for the network it was made from, since the keys are addresses.
std::map<const CElement*, std::string> Names(const std::map<std::string, CElement*>& labels) {
  std::map<const CElement*, std::string> names;
  for (const auto& [label, e] : labels) names[e] = label;
  return names;
}

// ---- raw trees and trees for XML ----------------------------------------------

struct TreeCase {
  // One network with its expected results. The texts use the labels of the grid, so a case can be
  // checked by reading it beside its rows.
  const char* what;
  // Each string is one row of the grid from left to right, the main row first. Tokens such as
  // "c:E1" or "=:A1" make an element labelled by the part after the colon; plain tokens such as S,
  // O1 or X1 are their own label.
  std::vector<std::string> rows;
  // Vertical links as pairs, the upper element first: "O1-O2 X1-X2" hangs row two under row one at
  // its opening and at its close.
  const char* downs;
  // Grid elements all stay in the raw tree, and parallel rows come bottom row first. The rows
  // behind a branch output run top to bottom instead: A2 and A3 below O1 give BO@O1(AND(A2)
  // AND(A3)).
  const char* raw;     // the raw tree
  // The last element of the main row becomes the root and holds the logic in front of it; start,
  // open and close elements drop out, and a series of one shrinks to its member. So AND(S
  // OR(AND(O2 E2 X2) AND(O1 E1 X1)) A1) would become A1(OR(E2 E1)). A negation takes what precedes
  // it in the same way: E1 NOT1 E2 NOT2 becomes NOT2(AND(NOT1(E1) E2)).
  const char* forXml;  // restructured
  // Parallel rows are written top row first, the reverse of both trees. A "$O1" in the text is
  // filled in by WithIds once the element exists.
  const char* xml;     // the network in the short core form
};

// ParallelRowsReadBackInTheirOrder picks the three-row section by its index 1, so new cases belong
// at the end or that index has to move with it.
const TreeCase kTrees[] = {
    {"the start element followed by the coil",
     {"S =:A1"},
     "",
     "AND(S A1)",
     "A1",
     "<A N=\"=\"><LI/><I><O N=\"A1\"/></I></A>"},
    {"a parallel section of three rows",
     {"S O1 c:E1 X1 =:A1", "O2 c:E2 X2", "O3 c:E3 X3"},
     "O1-O2 O2-O3 X1-X2 X2-X3",
     "AND(S OR(AND(O3 E3 X3) AND(O2 E2 X2) AND(O1 E1 X1)) A1)",
     "A1(OR(E3 E2 E1))",
     "<A N=\"=\"><LI><OR><C IF=\"y\"><O N=\"E1\"/></C><C IF=\"y\"><O N=\"E2\"/></C><C IF=\"y\"><O "
     "N=\"E3\"/></C>"
     "</OR></LI><I><O N=\"A1\"/></I></A>"},
    {"rows of one open column that join at two closes",
     {"S O1 c:E1 X1 c:E3 Y1 =:A1", "O2 c:E2 X2", "O3 c:E4 Y2"},
     "O1-O2 O2-O3 X1-X2 Y1-Y2",
     "AND(S OR(AND(O3 E4 Y2) AND(OR(AND(O2 E2 X2) AND(O1 E1 X1)) E3 Y1)) A1)",
     "A1(OR(E4 AND(OR(E2 E1) E3)))",
     "<A N=\"=\"><LI><OR><AN><OR><C IF=\"y\"><O N=\"E1\"/></C><C IF=\"y\"><O N=\"E2\"/></C></OR>"
     "<C><O N=\"E3\"/></C></AN><C IF=\"y\"><O N=\"E4\"/></C></OR></LI><I><O N=\"A1\"/></I></A>"},
    {"negations and a midline take what is in front of them",
     {"S c:E1 NOT1 c:E2 NOT2 m:M1 e:"},
     "",
     "AND(S E1 NOT1 E2 NOT2 M1 e)",
     "e(M1(NOT2(AND(NOT1(E1) E2))))",
     "<M N=\"#\"><LI><NO><AN><NO><C IF=\"y\"><O N=\"E1\"/></C></NO><C><O N=\"E2\"/></C></AN></NO></LI><LO/>"
     "<I><O N=\"M1\"/></I></M>"},
    {"a negation at the power rail holds nothing",
     {"S NOT c:E1 =:A1"},
     "",
     "AND(S NOT E1 A1)",
     "A1(AND(NOT E1))",
     "<A N=\"=\"><LI><AN><NO></NO><C><O N=\"E1\"/></C></AN></LI><I><O N=\"A1\"/></I></A>"},
    {"an open branch through a pass-through point",
     {"S O1 c:E1 B1 c:E3 =:A1", "O2 c:E2 B2"},
     "O1-O2 B1-B2",
     "AND(S OR(AND(O2 E2 B2) AND(O1 E1 B1)) E3 A1)",
     "A1(AND(OR(AND(E2 B2) E1) E3))",
     "<A N=\"=\"><LI><AN><OR><C IF=\"y\"><O N=\"E1\"/></C><AN><C IF=\"y\"><O N=\"E2\"/></C><OB/></AN></OR>"
     "<C><O N=\"E3\"/></C></AN></LI><I><O N=\"A1\"/></I></A>"},
    {"several coils behind one branch point",
     {"S c:E1 O1 =:A1 B2 B3", "O2 s:A2", "O3 r:A3"},
     "O1-O2 O2-O3 B2-A2 B3-A3",
     "AND(S BP@O1(BI(AND(S E1 O1)) BO@O1(AND(A2) AND(A3))) A1)",
     "A1(BP@O1(BI(E1) BO@O1(A2 A3)))",
     "<A N=\"=\"><LI><BP BD=\"$O1\"><BI><C IF=\"y\"><O N=\"E1\"/></C></BI><BO>"
     "<A N=\"S\"><LI><BV BR=\"$O1\"/></LI><I><O N=\"A2\"/></I></A>"
     "<A N=\"R\"><LI><BV BR=\"$O1\"/></LI><I><O N=\"A3\"/></I></A></BO></BP></LI><I><O N=\"A1\"/></I></A>"},
    {"several coils behind a parallel section",
     {"S O1 c:E1 X1 O4 =:A1 B2", "O2 c:E2 X2", "O5 =:A2"},
     "O1-O2 X1-X2 O4-O5 B2-A2",
     "AND(S BP@O4(BI(AND(S OR(AND(O2 E2 X2) AND(O1 E1 X1)) O4)) BO@O4(AND(A2))) A1)",
     "A1(BP@O4(BI(OR(E2 E1)) BO@O4(A2)))",
     "<A N=\"=\"><LI><BP BD=\"$O4\"><BI><OR><C IF=\"y\"><O N=\"E1\"/></C><C IF=\"y\"><O N=\"E2\"/></C></OR>"
     "</BI><BO><A N=\"=\"><LI><BV BR=\"$O4\"/></LI><I><O N=\"A2\"/></I></A></BO></BP></LI>"
     "<I><O N=\"A1\"/></I></A>"},
};

// "$label" in an expected text stands for that element's id.
std::string WithIds(std::string text, const std::map<std::string, CElement*>& labels) {
  // Branch points are written with element ids, which are not known until the grid is built, so
  // the expected text is completed at run time. If O1 has id 12, BD="$O1" becomes BD="12"; the
  // label ends at the first character that is neither letter nor digit, here the quote.
  for (size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at)) {
    size_t end = at + 1;
    while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
    const std::string label = text.substr(at + 1, end - at - 1);
    const auto it = labels.find(label);
    // A label missing from the grid becomes "?", which makes the comparison fail visibly.
    const std::string id = it == labels.end() ? "?" : std::to_string(it->second->Id());
    text.replace(at, end - at, id);
    // The search goes on behind the inserted id, since the replacement may be shorter or longer
    // than the label.
    at += id.size();
  }
  return text;
}

// Checks each network on four paths: the raw build, the build for XML, the written text, and the
// tree that the condition keeps for itself.
TEST(KopTreeShapes, RawTreesAndTreesForXml) {
  for (const TreeCase& t : kTrees) {
    SCOPED_TRACE(t.what);
    ComPtr<ICondition3> c = NewCondition();
    // The grid is linked up element by element without a SetXmlString call, so the trees are
    // tested apart from the XML reader.
    const auto labels = BuildKopGrid(Impl(c.Get()), t.rows, t.downs);
    const auto names = Names(labels);
    CElement* start = Impl(c.Get())->StartElementPart();
    ASSERT_NE(start, nullptr);
    // Start and row end bound the build. Every call uses a new CKopTree, so nothing can carry over
    // from the raw build to the one for XML.
    EXPECT_EQ(Show(CKopTree(false).Build(start, KopRowEnd(start)).get(), names), t.raw);
    EXPECT_EQ(Show(CKopTree(false).BuildForXml(start, KopRowEnd(start)).get(), names), t.forXml);
    EXPECT_EQ(Xml(c.Get(), kShortCore), Doc(WithIds(t.xml, labels)));
    // The condition keeps the raw tree once the content changed.
    EXPECT_EQ(Impl(c.Get())->KopTreeRoot(), nullptr);
    // BuildKopGrid does not announce its work to the condition, which is why the root was still
    // null above. After this call the next look at KopTreeRoot builds the tree.
    Impl(c.Get())->FireContentChanged();
    EXPECT_EQ(Show(Impl(c.Get())->KopTreeRoot(), names), t.raw);
  }
}

// The kept tree is made when it is first looked at and follows every later
// change of the content: one condition takes each network in turn.
TEST(KopTreeShapes, KeptTreeFollowsTheContent) {
  // The condition is shared by all rounds on purpose: a tree left over from the previous network
  // would print the wrong shape.
  ComPtr<ICondition3> c = NewCondition();
  for (const TreeCase& t : kTrees) {
    SCOPED_TRACE(t.what);
    // The names are taken anew in every round, because each build brings other elements and the
    // map is keyed by their addresses.
    const auto names = Names(BuildKopGrid(Impl(c.Get()), t.rows, t.downs));
    Impl(c.Get())->FireContentChanged();
    const CKopTreeNode* kept = Impl(c.Get())->KopTreeRoot();
    EXPECT_EQ(Show(kept, names), t.raw);
    // A second look without a change in between returns the same node, so the tree is cached and
    // not rebuilt on each call.
    EXPECT_EQ(Impl(c.Get())->KopTreeRoot(), kept);
  }
}

// The XML of a three-row parallel section lists the top row first, its tree
// the bottom row first: reading the XML back gives the same rows in the same
// order.
TEST(KopTreeShapes, ParallelRowsReadBackInTheirOrder) {
  ComPtr<ICondition3> c = NewCondition();
  BuildKopGrid(Impl(c.Get()), kTrees[1].rows, kTrees[1].downs);
  const std::string xml = Xml(c.Get(), 0);
  ComPtr<ICondition3> copy = NewCondition();
  ASSERT_EQ(copy->SetXmlString(static_cast<StringOptionsConstants>(0), Bstr(xml)), S_OK);
  // The main row is "S O1 ...", so the element right of the start is the top of the open column.
  CElement* open = Impl(copy.Get())->StartElementPart()->right;
  std::vector<std::string> rows;
  // Going down the open column visits the rows from top to bottom, and the element right of each
  // opening is that row's contact. The expected order is therefore E1, E2, E3, although the tree
  // lists E3 first.
  for (CElement* o = open; o; o = o->down) {
    auto* contact = dynamic_cast<CSimpleObject*>(o->right);
    ASSERT_NE(contact, nullptr);
    rows.push_back(contact->InstanceOperand()->Text());
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"E1", "E2", "E3"}));
  // Writing the copy again must give the same text, which would catch a swap of rows that happens
  // once on each pass.
  EXPECT_EQ(Xml(copy.Get(), 0), xml);
}

// Every element of a condition's network by a label: contacts and coils by
// their operand, boxes by their name, pins "pin", the structural elements by
// their kind.
std::map<const CElement*, std::string> NamesOf(CCondition* c) {
  // Walks the whole network from the start element through all four links. Links run both ways, so
  // the map doubles as the list of visited elements; without that check the walk would go back and
  // forth forever.
  std::map<const CElement*, std::string> names;
  // Null neighbours are pushed as well and dropped when popped, which also makes a condition
  // without a start element give an empty map.
  std::vector<CElement*> stack{c->StartElementPart()};
  while (!stack.empty()) {
    CElement* e = stack.back();
    stack.pop_back();
    if (!e || names.count(e)) continue;
    std::string name;
    if (auto* box = dynamic_cast<CKopBox*>(e))
      name = box->OperatorOperand() ? box->OperatorOperand()->Text() : "box";
    else if (dynamic_cast<CKopConnect*>(e))
      name = "pin";
    else if (auto* simple = dynamic_cast<CSimpleObject*>(e); simple && simple->InstanceOperand())
      name = simple->InstanceOperand()->Text();
    else
      name = "base" + std::to_string(e->GetBaseType());
    names[e] = name;
    for (CElement* n : {e->left, e->right, e->up, e->down}) stack.push_back(n);
  }
  return names;
}

// A box holds the logic of its power-flow input (when it has one) and of
// each wired pin; the XML writes them in its line-in and in-parameters.
TEST(KopTreeShapes, BoxesHoldTheLogicOfTheirInputs) {
  // The expected children stand in input order: E1 from the line-in comes before AND(E2 E3) from
  // the pin, which makes two branches. In the second case the line-in is empty and the pin with
  // the single contact MW1 adds no child, so the section at the other pin is the one branch.
  const struct {
    const char* what;
    const char* xml;     // as read and written, short core form
    const char* forXml;  // the restructured tree
    LONG branches;       // the box's branch count
  } cases[] = {
      {"power-flow input fed and a wired pin",
       "<A N=\"=\"><LI><BX N=\"SR\"><LI><C IF=\"y\"><O N=\"E1\"/></C></LI><LO/><I><O N=\"M1\"/></I>"
       "<IP><AN><C IF=\"y\"><O N=\"E2\"/></C><C><O N=\"E3\"/></C></AN></IP></BX></LI><I><O "
       "N=\"A1\"/></I></A>",
       "A1(SR(E1 AND(E2 E3)))", 2},
      {"nothing at the power-flow input, a parallel section at a pin",
       "<BX N=\"ADD_I\"><LI/><LO/><IP><C><O N=\"MW1\"/></C></IP><IP><OR><C IF=\"y\"><O N=\"E1\"/></C>"
       "<C IF=\"y\"><O N=\"E2\"/></C></OR></IP><OP><O N=\"MW3\"/></OP></BX>",
       "base17(ADD_I(OR(E2 E1)))", 1},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    ComPtr<ICondition3> c = NewCondition();
    ASSERT_EQ(c->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(Doc(t.xml))), S_OK);
    CElement* start = Impl(c.Get())->StartElementPart();
    // The root here is the element at the end of the row. Behind ADD_I that is one with no
    // operand, so NamesOf labels it by its base type, as "base17".
    const auto tree = CKopTree(false).BuildForXml(start, KopRowEnd(start));
    EXPECT_EQ(Show(tree.get(), NamesOf(Impl(c.Get()))), t.forXml);
    CKopBox* box = nullptr;
    // The name map serves as a list of all elements. Its keys are const, hence the cast, and each
    // case holds a single box, so the loop finds that one.
    for (const auto& [e, name] : NamesOf(Impl(c.Get())))
      if (auto* b = dynamic_cast<CKopBox*>(const_cast<CElement*>(e))) box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetXmlBranchCount(), t.branches);
    EXPECT_EQ(Xml(c.Get(), kShortCore), Doc(t.xml));
    // The kept raw tree has the pin rows as rows of a parallel section.
    ComPtr<IKopTreeNavigator> nav;
    // The root's first child is the start element and the next sibling is the section made of the
    // box's rows, so one step down and one to the right must reach a parallel node.
    ASSERT_EQ(c.As<ICondition3Priv>()->CreateTreeNavigator(&nav), S_OK);
    ASSERT_EQ(nav->MoveToFirstChild(), S_OK);
    ASSERT_EQ(nav->MoveToNextSibling(), S_OK);
    LONG kind = 0;
    ASSERT_EQ(nav->GetKind(&kind), S_OK);
    EXPECT_EQ(kind, kKopParallel);
  }
}

// ---- crafted grids: every build ends -------------------------------------------

// A parallel section nested `levels` deep at the start of its rows.
std::vector<std::string> NestedRows(int levels) {
  // For two levels the rows are "S O1 c:a0 X1 c:a1 X2 c:a2 =:A1", "O2 c:b1 Q1" and "O3 c:b2 Q2".
  // Each row below closes one contact further right, so the section closed at X1 lies inside the
  // one closed at X2.
  std::string main = "S O1 c:a0";
  for (int k = 1; k <= levels; ++k) main += " X" + std::to_string(k) + " c:a" + std::to_string(k);
  std::vector<std::string> rows{main + " =:A1"};
  for (int k = 1; k <= levels; ++k)
    rows.push_back("O" + std::to_string(k + 1) + " c:b" + std::to_string(k) + " Q" + std::to_string(k));
  return rows;
}
// Links the rows of NestedRows, so both must be called with the same number. Two levels give
// O1-O2, X1-Q1, O2-O3 and X2-Q2: one open column, and a separate close for each level.
std::string NestedDowns(int levels) {
  std::string downs;
  for (int k = 1; k <= levels; ++k)
    downs += " O" + std::to_string(k) + "-O" + std::to_string(k + 1) + " X" + std::to_string(k) + "-Q" +
             std::to_string(k);
  return downs;
}

// A broken or circular grid must make the build return null instead of running on. The same
// failure then has to show in the XML writer and in the navigator.
TEST(KopTreeBounds, CraftedGridsEndInAClearFailure) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    std::string downs;
    // Damages the links after the grid is built, for shapes that rows and downs cannot express. It
    // is null where the text alone already gives a bad grid.
    void (*craft)(std::map<std::string, CElement*>&);
  };
  const Case cases[] = {
      {"a row that stops", {"S O1 c:E1 X1 =:A1", "O2 c:E2"}, "O1-O2", nullptr},
      {"a middle row that stops",
       {"S O1 c:E1 X1 =:A1", "O2 c:E2", "O3 c:E3 X3"},
       "O1-O2 O2-O3 X1-X3",
       nullptr},
      {"an open column that runs in a circle",
       {"S O1 c:E1 X1 =:A1", "O2 c:E2 X2"},
       "O1-O2 X1-X2",
       [](std::map<std::string, CElement*>& l) { l["O2"]->down = l["O1"]; }},
      {"a lower row that runs in a circle",
       {"S O1 c:E1 X1 =:A1", "O2 c:E2 X2"},
       "O1-O2 X1-X2",
       [](std::map<std::string, CElement*>& l) {
         // X2 loses its link up to X1 and leads back to O2, so the lower row reads O2, E2, X2, O2
         // and does not arrive at the close of the main row.
         l["X2"]->up = nullptr;
         l["X2"]->right = l["O2"];
       }},
      {"the main row runs in a circle",
       {"S c:E1 =:A1"},
       "",
       [](std::map<std::string, CElement*>& l) { l["A1"]->right = l["E1"]; }},
      {"a branch point whose coil row does not end in a coil",
       {"S c:E1 O1 =:A1 B2", "O2 c:E2"},
       "O1-O2 B2-E2",
       nullptr},
      {"parallel sections nested deeper than XML can hold", NestedRows(kMaxXmlReadDepth + 10),
       NestedDowns(kMaxXmlReadDepth + 10), nullptr},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    ComPtr<ICondition3> c = NewCondition();
    auto labels = BuildKopGrid(Impl(c.Get()), t.rows, t.downs);
    // The damage is done before anything looks at the network, so no tree of the intact grid can
    // have been kept.
    if (t.craft) t.craft(labels);
    CElement* start = Impl(c.Get())->StartElementPart();
    // KopRowEnd runs before the build, so it too has to come to an end when A1 leads back to E1.
    EXPECT_EQ(CKopTree(false).Build(start, KopRowEnd(start)), nullptr);
    Bstr xml;
    // A failed write returns E_FAIL with an empty string, so no half-written network can reach the
    // caller.
    EXPECT_EQ(c->GetXmlString(static_cast<StringOptionsConstants>(kShortCore), &xml), E_FAIL);
    EXPECT_EQ(xml.ToUtf8(), "");
    // No tree is kept, so there is nothing to navigate.
    Impl(c.Get())->FireContentChanged();
    ComPtr<IKopTreeNavigator> navigator;
    EXPECT_EQ(c.As<ICondition3Priv>()->CreateTreeNavigator(&navigator), E_FAIL);
    EXPECT_EQ(navigator, nullptr);
    // Leave a network that the condition can take down.
    for (auto& [label, e] : labels) e->left = e->right = e->up = e->down = nullptr;
  }
}

// Sections nested within what the tree builds but deeper than the reader
// takes are kept for navigation and never written.
TEST(KopTreeBounds, NestingTheReaderRefusesIsKeptButNotWritten) {
  // In the XML each section puts an OR and an AN around the next one, so the text gets deeper
  // about twice as fast as the sections nest. That is how kMaxXmlReadDepth - 10 sections still
  // make a tree while their XML would exceed what the reader accepts.
  for (int levels : {20, kMaxXmlReadDepth - 10}) {
    SCOPED_TRACE(levels);
    ComPtr<ICondition3> c = NewCondition();
    BuildKopGrid(Impl(c.Get()), NestedRows(levels), NestedDowns(levels));
    Impl(c.Get())->FireContentChanged();
    EXPECT_NE(Impl(c.Get())->KopTreeRoot(), nullptr);
    Bstr xml;
    const HRESULT hr = c->GetXmlString(static_cast<StringOptionsConstants>(0), &xml);
    // What is written must be readable: the shallow network goes out, comes back and gives the
    // same text, while the deep one is refused by the writer.
    if (levels == 20) {
      ASSERT_EQ(hr, S_OK);
      ComPtr<ICondition3> copy = NewCondition();
      ASSERT_EQ(copy->SetXmlString(static_cast<StringOptionsConstants>(0), xml), S_OK);
      EXPECT_EQ(Xml(copy.Get(), 0), xml.ToUtf8());
    } else {
      EXPECT_EQ(hr, E_FAIL);
    }
  }
}

// ---- the kept tree and its navigators --------------------------------------------

const char kTwoRows[] =
    "<A N=\"=\"><LI><AN><OR><C IF=\"y\"><O N=\"E1\"/></C><C IF=\"y\"><O N=\"E2\"/></C></OR>"
    "<C><O N=\"E3\"/></C></AN></LI><I><O N=\"A1\"/></I></A>";

// Every test starts with nav_ on the root of the kept tree of kTwoRows. The condition was filled
// through SetXmlString, which unlike BuildKopGrid needs no separate FireContentChanged.
class KopTreeNavigatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cond_ = NewCondition();
    ASSERT_EQ(cond_->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(Doc(kTwoRows))),
              S_OK);
    // Navigators are created through the private interface, which is asked for on the same object
    // that cond_ refers to.
    ASSERT_EQ(cond_->QueryInterface(ICondition3Priv::iid, priv_.PutVoid()), S_OK);
    ASSERT_EQ(priv_->CreateTreeNavigator(&nav_), S_OK);
  }
  static LONG Kind(IKopTreeNavigator* n) {
    LONG kind = 0;
    EXPECT_EQ(n->GetKind(&kind), S_OK);
    return kind;
  }
  // The operand text of the navigator's element ("" for none).
  static std::string Text(IKopTreeNavigator* n) {
    ComPtr<IConditionElement> e;
    // Series and parallel nodes have no element and answer S_FALSE, so they give the empty string
    // here.
    if (n->GetElement(&e) != S_OK) return "";
    CElement* part = ElementOf(e.Get());
    auto* simple = dynamic_cast<CSimpleObject*>(part);
    if (simple && simple->InstanceOperand()) return simple->InstanceOperand()->Text();
    return "base " + std::to_string(part->GetBaseType());
  }
  ComPtr<ICondition3> cond_;
  ComPtr<ICondition3Priv> priv_;
  ComPtr<IKopTreeNavigator> nav_;
};

TEST_F(KopTreeNavigatorTest, MovesThroughTheRawTree) {
  // AND(S OR(AND(O2 E2 X2) AND(O1 E1 X1)) E3 A1)
  VARIANT_BOOL b = VARIANT_FALSE;
  EXPECT_EQ(nav_->IsRoot(&b), S_OK);
  EXPECT_EQ(b, VARIANT_TRUE);
  EXPECT_EQ(Kind(nav_.Get()), kKopSeries);
  // A move without a target answers S_FALSE, which is not an error: the navigator stays where it
  // is and remains usable. The root has neither a parent nor siblings.
  EXPECT_EQ(nav_->MoveToParent(), S_FALSE);
  EXPECT_EQ(nav_->MoveToPreviousSibling(), S_FALSE);
  EXPECT_EQ(nav_->MoveToNextSibling(), S_FALSE);
  ComPtr<IConditionElement> none;
  EXPECT_EQ(nav_->GetElement(&none), S_FALSE);
  EXPECT_EQ(none, nullptr);

  ASSERT_EQ(nav_->MoveToLastChild(), S_OK);
  EXPECT_EQ(Text(nav_.Get()), "A1");
  EXPECT_EQ(nav_->IsLeaf(&b), S_OK);
  EXPECT_EQ(b, VARIANT_TRUE);
  EXPECT_EQ(nav_->MoveToFirstChild(), S_FALSE);
  EXPECT_EQ(nav_->MoveToNextSibling(), S_FALSE);
  // Still on A1 after the two refused moves, which proves that they did not shift the position.
  EXPECT_EQ(Text(nav_.Get()), "A1");
  ASSERT_EQ(nav_->MoveToPreviousSibling(), S_OK);
  EXPECT_EQ(Text(nav_.Get()), "E3");
  ASSERT_EQ(nav_->MoveToPreviousSibling(), S_OK);
  EXPECT_EQ(Kind(nav_.Get()), kKopParallel);
  EXPECT_EQ(nav_->HasChildren(&b), S_OK);
  EXPECT_EQ(b, VARIANT_TRUE);
  // The bottom row first.
  ASSERT_EQ(nav_->MoveToFirstChild(), S_OK);
  ASSERT_EQ(nav_->MoveToLastChild(), S_OK);
  // The first child of the section is AND(O2 E2 X2), so its last child is the close X2, shown by
  // base type because it has no operand, and the one before it is E2.
  EXPECT_EQ(Text(nav_.Get()), "base " + std::to_string(zemKOPCloseElement));
  ASSERT_EQ(nav_->MoveToPreviousSibling(), S_OK);
  EXPECT_EQ(Text(nav_.Get()), "E2");
  EXPECT_EQ(nav_->HasParent(&b), S_OK);
  EXPECT_EQ(b, VARIANT_TRUE);
  ASSERT_EQ(nav_->MoveToRoot(), S_OK);
  EXPECT_EQ(nav_->IsRoot(&b), S_OK);
  EXPECT_EQ(b, VARIANT_TRUE);
  EXPECT_EQ(nav_->Reserved(0), E_NOTIMPL);

  // The element the navigator hands out is the condition's own.
  ASSERT_EQ(nav_->MoveToLastChild(), S_OK);
  ComPtr<IConditionElement> coil;
  ASSERT_EQ(nav_->GetElement(&coil), S_OK);
  // Compares addresses, not texts: the navigator passes on the very coil that ends the main row of
  // the condition, not a copy.
  EXPECT_EQ(ElementOf(coil.Get()), KopRowEnd(Impl(cond_.Get())->StartElementPart()));
}

// Equality means the same node of the same tree. A clone starts at the position of its source and
// then moves independently, so the two are equal again once both stand on the first child.
TEST_F(KopTreeNavigatorTest, ClonesAndEquality) {
  ComPtr<IKopTreeNavigator> clone;
  ASSERT_EQ(nav_->Clone(&clone), S_OK);
  VARIANT_BOOL equal = VARIANT_FALSE;
  EXPECT_EQ(nav_->IsEqual(clone.Get(), &equal), S_OK);
  EXPECT_EQ(equal, VARIANT_TRUE);
  ASSERT_EQ(clone->MoveToFirstChild(), S_OK);
  EXPECT_EQ(nav_->IsEqual(clone.Get(), &equal), S_OK);
  EXPECT_EQ(equal, VARIANT_FALSE);
  ASSERT_EQ(nav_->MoveToFirstChild(), S_OK);
  EXPECT_EQ(clone->IsEqual(nav_.Get(), &equal), S_OK);
  EXPECT_EQ(equal, VARIANT_TRUE);
  // A navigator of another condition is never equal.
  ComPtr<ICondition3> other = NewCondition();
  ASSERT_EQ(other->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(Doc(kTwoRows))), S_OK);
  ComPtr<IKopTreeNavigator> foreign;
  ASSERT_EQ(other.As<ICondition3Priv>()->CreateTreeNavigator(&foreign), S_OK);
  ASSERT_EQ(foreign->MoveToFirstChild(), S_OK);
  // Preset to true so that the false below must come from the call. Both navigators stand on the
  // first child of equal networks, which leaves the condition as the one difference.
  equal = VARIANT_TRUE;
  EXPECT_EQ(nav_->IsEqual(foreign.Get(), &equal), S_OK);
  EXPECT_EQ(equal, VARIANT_FALSE);
}

// Each null argument must give E_POINTER together with a text. IsEqual names the type of the
// missing argument, because it takes two pointers; the other calls share one general text.
TEST_F(KopTreeNavigatorTest, NullPointersAndErrorInformation) {
  struct Case {
    const char* what;
    HRESULT (*call)(IKopTreeNavigator*);
    const char* text;
  };
  const Case cases[] = {
      {"IsEqual without result", [](IKopTreeNavigator* n) { return n->IsEqual(n, nullptr); },
       "Null pointer assignment (VARIANT_BOOL*)!"},
      {"IsEqual without navigator",
       [](IKopTreeNavigator* n) {
         VARIANT_BOOL b = VARIANT_TRUE;
         // The result is set to false even though the call fails, so a caller who ignores the code
         // does not read a stale true.
         const HRESULT hr = n->IsEqual(nullptr, &b);
         EXPECT_EQ(b, VARIANT_FALSE);
         return hr;
       },
       "Null pointer assignment (IKopTreeNavigator*)!"},
      {"Clone", [](IKopTreeNavigator* n) { return n->Clone(nullptr); }, "Null pointer assignment!"},
      {"GetKind", [](IKopTreeNavigator* n) { return n->GetKind(nullptr); }, "Null pointer assignment!"},
      {"IsRoot", [](IKopTreeNavigator* n) { return n->IsRoot(nullptr); }, "Null pointer assignment!"},
      {"GetElement", [](IKopTreeNavigator* n) { return n->GetElement(nullptr); }, "Null pointer assignment!"},
      {"IsValid", [](IKopTreeNavigator* n) { return n->IsValid(nullptr); }, "Null pointer assignment!"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    // Cleared before every case, otherwise the text of the previous case could satisfy the check.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(t.call(nav_.Get()), E_POINTER);
    EXPECT_EQ(ErrorText(), t.text);
  }
  ComPtr<ISupportErrorInfo> support = nav_.As<ISupportErrorInfo>();
  ASSERT_NE(support, nullptr);
  // Each object vouches for its own interfaces only: the navigator denies ICondition3, and below
  // the condition denies IKopTreeNavigator.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IKopTreeNavigator::iid), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(ICondition3::iid), S_FALSE);
  for (REFIID iid : {ICondition3::iid, IClipboardActions::iid, ICondition3Priv::iid})
    EXPECT_EQ(cond_.As<ISupportErrorInfo>()->InterfaceSupportsErrorInfo(iid), S_OK);
  EXPECT_EQ(cond_.As<ISupportErrorInfo>()->InterfaceSupportsErrorInfo(IKopTreeNavigator::iid), S_FALSE);

  SetErrorInfo(0, nullptr);
  EXPECT_EQ(priv_->CreateTreeNavigator(nullptr), E_POINTER);
  EXPECT_EQ(ErrorText(), "Null pointer assignment!");
  // An empty condition has no tree.
  ComPtr<IKopTreeNavigator> none;
  EXPECT_EQ(NewCondition().As<ICondition3Priv>()->CreateTreeNavigator(&none), E_FAIL);
  EXPECT_EQ(none, nullptr);
}

// After any content change the navigators handed out before are invalid for
// good; the elements forget the nodes of the dropped tree.
TEST_F(KopTreeNavigatorTest, InvalidAfterEveryContentChange) {
  // Held until the end of the test, because startPart is a plain pointer that is still read after
  // the changes have dealt with the network.
  ComPtr<IConditionElement> start;
  ASSERT_EQ(cond_->get_StartElement(&start), S_OK);
  CElement* startPart = ElementOf(start.Get());
  // The link runs both ways: the node knows its element and the element knows its node in the kept
  // tree. The element's side must be cleared when the tree is dropped, or it would point to freed
  // nodes.
  ASSERT_NE(startPart->treeNode, nullptr);
  EXPECT_EQ(startPart->treeNode->GetElement(), startPart);

  // The changes run one after the other on the same condition. Emptying the network comes last,
  // because no navigator can be had from an empty condition.
  const struct {
    const char* what;
    void (*change)(ICondition3*);
  } changes[] = {
      {"the same text read again",
       [](ICondition3* c) {
         EXPECT_EQ(c->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(Doc(kTwoRows))),
                   S_OK);
       }},
      {"a rewrite", [](ICondition3* c) { EXPECT_EQ(c->put_NoExplicitTarget(VARIANT_TRUE), S_OK); }},
      {"an operand's text changed by its command",
       [](ICondition3* c) {
         ComPtr<IOperands> all;
         ASSERT_EQ(c->get_AllOperands(&all), S_OK);
         ComPtr<IOperand> op;
         ASSERT_EQ(all->get_Item(1, &op), S_OK);
         EXPECT_EQ(op->put_Text(Bstr("M1.1")), S_OK);
       }},
      {"the network emptied", [](ICondition3* c) { EXPECT_EQ(c->SetBoolString(Bstr("")), S_OK); }},
  };
  for (const auto& t : changes) {
    SCOPED_TRACE(t.what);
    ComPtr<IKopTreeNavigator> before;
    if (priv_->CreateTreeNavigator(&before) != S_OK) break;
    // Moved off the root so that MoveToParent would succeed on a valid navigator; the refusal
    // below can then only mean that the tree is gone.
    ASSERT_EQ(before->MoveToFirstChild(), S_OK);
    t.change(cond_.Get());
    VARIANT_BOOL valid = VARIANT_TRUE;
    // IsValid is the one call here that still answers S_OK on an invalid navigator; the others
    // return E_ACCESSDENIED.
    EXPECT_EQ(before->IsValid(&valid), S_OK);
    EXPECT_EQ(valid, VARIANT_FALSE);
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(before->MoveToParent(), E_ACCESSDENIED);
    EXPECT_EQ(ErrorText(), "Navigator is invalid due to changed condition!");
    LONG kind = 1;
    EXPECT_EQ(before->GetKind(&kind), E_ACCESSDENIED);
    // The output was preset to 1, so the 0 shows that a refused call still resets its result.
    EXPECT_EQ(kind, 0);
    ComPtr<IKopTreeNavigator> clone;
    EXPECT_EQ(before->Clone(&clone), E_ACCESSDENIED);
    VARIANT_BOOL equal = VARIANT_TRUE;
    EXPECT_EQ(before->IsEqual(nav_.Get(), &equal), E_ACCESSDENIED);
    EXPECT_EQ(equal, VARIANT_FALSE);
    // Checked on the element known from before the first change, whether or not that change
    // replaced it in the network.
    EXPECT_EQ(startPart->treeNode, nullptr);
  }
  // The emptied condition keeps no tree; a new network gives a new one.
  ComPtr<IKopTreeNavigator> none;
  EXPECT_EQ(priv_->CreateTreeNavigator(&none), E_FAIL);
  ASSERT_EQ(cond_->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(Doc(kTwoRows))), S_OK);
  ComPtr<IKopTreeNavigator> fresh;
  // A new network brings a new tree, but the old navigators stay invalid; the caller has to ask
  // for a new one.
  ASSERT_EQ(priv_->CreateTreeNavigator(&fresh), S_OK);
  EXPECT_EQ(Kind(fresh.Get()), kKopSeries);
}

// A navigator may outlive its condition: it is invalid then.
TEST(KopTreeNavigatorLifetime, OutlivesItsCondition) {
  // Declared outside the block so that the condition's last reference goes first. The navigator
  // does not keep the condition alive, yet must still notice that it is gone rather than touch
  // freed memory.
  ComPtr<IKopTreeNavigator> nav;
  {
    ComPtr<ICondition3> c = NewCondition();
    ASSERT_EQ(c->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(Doc(kTwoRows))), S_OK);
    ASSERT_EQ(c.As<ICondition3Priv>()->CreateTreeNavigator(&nav), S_OK);
  }
  VARIANT_BOOL valid = VARIANT_TRUE;
  EXPECT_EQ(nav->IsValid(&valid), S_OK);
  EXPECT_EQ(valid, VARIANT_FALSE);
  EXPECT_EQ(nav->MoveToRoot(), E_ACCESSDENIED);
}

// The condition created by its class id from the server library hands out
// navigators through its private interface.
class KopTreeServerTest : public ::testing::Test {
 protected:
  // Loads the server library just for one call and closes it again. A library that does not load
  // and an export that is not found both give E_FAIL.
  static HRESULT CallServerExport(const char* name) {
    void* lib = ::dlopen(PELMODEL_SERVER, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return E_FAIL;
    auto fn = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, name));
    const HRESULT hr = fn ? fn() : E_FAIL;
    ::dlclose(lib);
    return hr;
  }
  // Creation by class id depends on the registration, so it is made before each test and taken
  // back afterwards.
  void SetUp() override { ASSERT_EQ(CallServerExport("DllRegisterServer"), S_OK); }
  void TearDown() override { EXPECT_EQ(CallServerExport("DllUnregisterServer"), S_OK); }
};

// Repeats the main steps through interfaces alone: create, read, navigate, change. No
// implementation class is touched, since the object belongs to another library.
TEST_F(KopTreeServerTest, NavigatorsOfAConditionCreatedByClassId) {
  ComPtr<ICondition3> c;
  ASSERT_EQ(tk::com::CreateInstance(CLSID_Condition3, &c, CLSCTX_INPROC_SERVER), S_OK);
  ASSERT_EQ(c->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(Doc(kTwoRows))), S_OK);
  ComPtr<ICondition3Priv> priv;
  ASSERT_EQ(c->QueryInterface(ICondition3Priv::iid, priv.PutVoid()), S_OK);
  ComPtr<IKopTreeNavigator> nav;
  ASSERT_EQ(priv->CreateTreeNavigator(&nav), S_OK);
  ASSERT_EQ(nav->MoveToLastChild(), S_OK);
  ComPtr<IConditionElement> coil;
  ASSERT_EQ(nav->GetElement(&coil), S_OK);
  ElementConstants type{};
  ASSERT_EQ(coil->get_Type(&type), S_OK);
  // The last child of the root is the coil A1, and its public type is enough to recognise it.
  EXPECT_EQ(type, zemTargetElement);
  ASSERT_EQ(c->SetBoolString(Bstr("")), S_OK);
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(nav->MoveToParent(), E_ACCESSDENIED);
  // Besides the text, the error must name the program id of its source and the navigator's
  // interface, so a client can tell which object refused.
  tk::testing::ExpectErrorInfo("Navigator is invalid due to changed condition!", "Korvath.Condition3.1",
                               IKopTreeNavigator::iid);
}

// ---- name, comment and emptiness -------------------------------------------------

TEST(KopConditionMends, ReadingXmlKeepsTheNameAndTakesTheComment) {
  const std::string network = "<A N=\"=\"><LI><C IF=\"y\"><O N=\"E1\"/></C></LI><I><O N=\"A1\"/></I></A>";
  // A document as a condition writes it in the short form, with a comment.
  ComPtr<ICondition3> source = NewCondition();
  ASSERT_EQ(source->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(Doc(network))), S_OK);
  // Written by the condition itself, so that the document read below has exactly the form that the
  // writer produces.
  std::string text = Xml(source.Get(), zemXMLShortForm);
  const std::string noComment = "Co=\"\"";
  ASSERT_NE(text.find(noComment), std::string::npos) << text;
  // The escaped brackets test both directions: they are decoded when the comment is read and must
  // be encoded again when it is written.
  text.replace(text.find(noComment), noComment.size(), "Co=\"from &lt;text&gt;\"");

  ComPtr<ICondition3> c = NewCondition();
  // Set before the document is read, so that a reader which resets the condition would lose it and
  // fail the check below.
  ASSERT_EQ(c->put_Name(Bstr("T 7")), S_OK);
  ASSERT_EQ(c->SetXmlString(static_cast<StringOptionsConstants>(zemXMLShortForm), Bstr(text)), S_OK);
  Bstr name;
  ASSERT_EQ(c->get_Name(&name), S_OK);
  EXPECT_EQ(name.ToUtf8(), "T 7");
  // The comment is written back; the name never goes into the document.
  const std::string withComment = "<DC Co=\"from &lt;text&gt;\"><Z9>" + network + "</Z9></DC>";
  EXPECT_EQ(Xml(c.Get(), kShortCore), withComment);
  ASSERT_EQ(c->put_Name(Bstr("T 8")), S_OK);
  EXPECT_EQ(Xml(c.Get(), kShortCore), withComment);
  // A named condition writes an empty comment.
  ComPtr<ICondition3> fresh = NewCondition();
  ASSERT_EQ(fresh->put_Name(Bstr("T 9")), S_OK);
  ASSERT_EQ(fresh->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(Doc(network))), S_OK);
  // Neither reading nor writing may put the name "T 9" into the comment attribute.
  EXPECT_EQ(Xml(fresh.Get(), kShortCore), Doc(network));
}

TEST(KopConditionMends, ExpressionIsEmptyWithoutLogicInFrontOfTheCoil) {
  const struct {
    const char* network;  // "" for no network
    // Empty means nothing between the power rail and the coil, with or without an operand on the
    // coil. A lone negation counts as logic, although it holds nothing, and so does a midline
    // output with an empty line-in.
    VARIANT_BOOL empty;
  } cases[] = {
      {"", VARIANT_TRUE},
      {"<A N=\"=\"><LI/><I><O N=\"A1\"/></I></A>", VARIANT_TRUE},
      {"<A N=\"\"><LI/><OA/></A>", VARIANT_TRUE},
      {"<A N=\"=\"><LI><C><O N=\"E1\"/></C></LI><I><O N=\"A1\"/></I></A>", VARIANT_FALSE},
      {"<A N=\"\"><LI><NO></NO></LI><OA/></A>", VARIANT_FALSE},
      {"<M N=\"#\"><LI/><LO/><I><O N=\"M1\"/></I></M>", VARIANT_FALSE},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.network);
    ComPtr<ICondition3> c = NewCondition();
    // The first case leaves the condition as created, to ask one that has not read any network.
    if (*t.network) {
      ASSERT_EQ(c->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(Doc(t.network))), S_OK);
    }
    // Neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a call that leaves the result untouched
    // fails in every case.
    VARIANT_BOOL empty = 7;
    ASSERT_EQ(c->get_IsExpressionEmpty(&empty), S_OK);
    EXPECT_EQ(empty, t.empty);
  }
}

}  // namespace kop_tree_test
}  // namespace zem
