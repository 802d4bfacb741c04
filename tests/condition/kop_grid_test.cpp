// LAD grids built element by element, as editing builds them: nested
// parallel structures that share open and close columns, open branches and
// rows that join at different closes write their text and XML, and read
// back from the XML to a network that writes both again unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/commands/cmd_zem.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/element.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/factories/kop_builder.h"
#include "condition/model/include/zem_interfaces.h"
#include "condition/model/xml/xml_model_reader.h"
#include "platform/com/com.h"
#include "tests/condition/condition_test_support.h"

namespace zem {
namespace {

using tk::com::Bstr;
using tk::com::ComPtr;

using zem::test::kShortCore;

// A grid: rows of tokens, then down links "upper-lower" between labels.
// Tokens: S start, O<n> open, X<n> close, B<n> open branch, NOT negation,
// c:<text> contact, n:<text> normally closed contact, =:<text> coil,
// e: empty coil. A contact or coil is labelled by its operand text.
struct Grid {
  const char* what;
  std::vector<const char*> rows;
  const char* downs;
  const char* xml;   // the network in the short core form
  const char* text;  // the condition text
};

const Grid kGrids[] = {
    {"rows of one open column join at two closes (nested at the start of the rows)",
     {"S O1 c:E1 X1 c:E3 Y1 =:A1", "O2 c:E2 X2", "O3 c:E4 Y2"},
     "O1-O2 O2-O3 X1-X2 Y1-Y2",
     "<A N=\"=\"><LI><OR><AN><OR><C IF=\"y\"><O N=\"E1\"/></C><C IF=\"y\"><O N=\"E2\"/></C></OR>"
     "<C><O N=\"E3\"/></C></AN><C IF=\"y\"><O N=\"E4\"/></C></OR></LI><I><O N=\"A1\"/></I></A>",
     "COIL ( =, #\"A1\"# ) :=(#\"E1\"# OR #\"E2\"# )AND #\"E3\"# OR #\"E4\"# "},
    {"three levels nested at the start of the rows",
     {"S O1 c:E1 X1 c:E3 Y1 c:E5 Z1 =:A1", "O2 c:E2 X2", "O3 c:E4 Y2", "O4 c:E6 Z2"},
     "O1-O2 O2-O3 O3-O4 X1-X2 Y1-Y2 Z1-Z2",
     "<A N=\"=\"><LI><OR><AN><OR><AN><OR><C IF=\"y\"><O N=\"E1\"/></C><C IF=\"y\"><O N=\"E2\"/></C></OR>"
     "<C><O N=\"E3\"/></C></AN><C IF=\"y\"><O N=\"E4\"/></C></OR><C><O N=\"E5\"/></C></AN>"
     "<C IF=\"y\"><O N=\"E6\"/></C></OR></LI><I><O N=\"A1\"/></I></A>",
     "COIL ( =, #\"A1\"# ) :=((#\"E1\"# OR #\"E2\"# )AND #\"E3\"# OR #\"E4\"# )AND #\"E5\"# OR #\"E6\"# "},
    {"nested at the start of a lower row",
     {"S O1 c:E1 Y1 =:A1", "O2 c:E2 X1 c:E4 Y2", "O3 c:E3 X2"},
     "O1-O2 O2-O3 X1-X2 Y1-Y2",
     "<A N=\"=\"><LI><OR><C IF=\"y\"><O N=\"E1\"/></C><AN><OR><C IF=\"y\"><O N=\"E2\"/></C>"
     "<C IF=\"y\"><O N=\"E3\"/></C></OR><C><O N=\"E4\"/></C></AN></OR></LI><I><O N=\"A1\"/></I></A>",
     "COIL ( =, #\"A1\"# ) :=#\"E1\"# OR (#\"E2\"# OR #\"E3\"# )AND #\"E4\"# "},
    {"nested at the end of a row (rows of two open columns join at one close column)",
     {"S O1 c:E1 Y1 =:A1", "O2 c:E2 P1 c:E3 Z1", "P2 c:E4 Z2"},
     "O1-O2 P1-P2 Y1-Z1 Z1-Z2",
     "<A N=\"=\"><LI><OR><C IF=\"y\"><O N=\"E1\"/></C><AN><C IF=\"y\"><O N=\"E2\"/></C><OR><C><O N=\"E3\"/></C>"
     "<C><O N=\"E4\"/></C></OR></AN></OR></LI><I><O N=\"A1\"/></I></A>",
     "COIL ( =, #\"A1\"# ) :=#\"E1\"# OR #\"E2\"# AND (#\"E3\"# OR #\"E4\"# )"},
    {"nested at the end of the top row, with three inner rows",
     {"S O1 c:E1 P1 c:E2 Y1 =:A1", "P2 c:E3 Z2", "P3 c:E4 Z3", "O2 c:E5 Y2"},
     "O1-O2 P1-P2 P2-P3 Y1-Z2 Z2-Z3 Z3-Y2",
     "<A N=\"=\"><LI><OR><AN><C IF=\"y\"><O N=\"E1\"/></C><OR><C><O N=\"E2\"/></C><C><O N=\"E3\"/></C>"
     "<C><O N=\"E4\"/></C></OR></AN><C IF=\"y\"><O N=\"E5\"/></C></OR></LI><I><O N=\"A1\"/></I></A>",
     "COIL ( =, #\"A1\"# ) :=#\"E1\"# AND (#\"E2\"# OR #\"E3\"# OR #\"E4\"# )OR #\"E5\"# "},
    {"nested at the start and the end of one row",
     {"S O1 c:E1 X1 P1 c:E3 Y1 =:A1", "O2 c:E2 X2", "P2 c:E4 Z2", "O3 c:E5 Y2"},
     "O1-O2 O2-O3 X1-X2 P1-P2 Y1-Z2 Z2-Y2",
     "<A N=\"=\"><LI><OR><AN><OR><C IF=\"y\"><O N=\"E1\"/></C><C IF=\"y\"><O N=\"E2\"/></C></OR>"
     "<OR><C><O N=\"E3\"/></C><C><O N=\"E4\"/></C></OR></AN><C IF=\"y\"><O N=\"E5\"/></C></OR></LI>"
     "<I><O N=\"A1\"/></I></A>",
     "COIL ( =, #\"A1\"# ) :=(#\"E1\"# OR #\"E2\"# )AND (#\"E3\"# OR #\"E4\"# )OR #\"E5\"# "},
    {"nested in the middle of a row, then a negation",
     {"S O1 c:E1 P1 c:E2 Q1 c:E4 Y1 NOT =:A1", "P2 n:E3 Q2", "O2 c:E5 Y2"},
     "O1-O2 P1-P2 Q1-Q2 Y1-Y2",
     "<A N=\"=\"><LI><NO><OR><AN><C IF=\"y\"><O N=\"E1\"/></C><OR><C><O N=\"E2\"/></C><C IN=\"y\"><O N=\"E3\"/>"
     "</C></OR><C><O N=\"E4\"/></C></AN><C IF=\"y\"><O N=\"E5\"/></C></OR></NO></LI><I><O N=\"A1\"/></I></A>",
     "COIL ( =, #\"A1\"# ) :=NOT(#\"E1\"# AND (#\"E2\"# OR NOT #\"E3\"# )AND #\"E4\"# OR #\"E5\"# )"},
    {"an open branch through a pass-through point",
     {"S O1 c:E1 B1 c:E3 =:A1", "O2 c:E2 B2"},
     "O1-O2 B1-B2",
     "<A N=\"=\"><LI><AN><OR><C IF=\"y\"><O N=\"E1\"/></C><AN><C IF=\"y\"><O N=\"E2\"/></C><OB/></AN></OR>"
     "<C><O N=\"E3\"/></C></AN></LI><I><O N=\"A1\"/></I></A>",
     "COIL ( =, #\"A1\"# ) :=(#\"E1\"# OR #\"E2\"# AND #1# )AND #\"E3\"# "},
    {"an open branch in a nested structure at the start of the rows",
     {"S O1 c:E1 X1 c:E3 Y1 =:A1", "O2 c:E2 B2", "O3 c:E4 Y2"},
     "O1-O2 O2-O3 X1-B2 Y1-Y2",
     "<A N=\"=\"><LI><OR><AN><OR><C IF=\"y\"><O N=\"E1\"/></C><AN><C IF=\"y\"><O N=\"E2\"/></C><OB/></AN></OR>"
     "<C><O N=\"E3\"/></C></AN><C IF=\"y\"><O N=\"E4\"/></C></OR></LI><I><O N=\"A1\"/></I></A>",
     "COIL ( =, #\"A1\"# ) :=(#\"E1\"# OR #\"E2\"# AND #1# )AND #\"E3\"# OR #\"E4\"# "},
    {"a parallel structure at the power rail before an empty coil",
     {"S O1 c:E1 X1 e:", "O2 c:E2 X2"},
     "O1-O2 X1-X2",
     "<A N=\"\"><LI><OR><C IF=\"y\"><O N=\"E1\"/></C><C IF=\"y\"><O N=\"E2\"/></C></OR></LI><OA/></A>",
     "#\"E1\"# OR #\"E2\"# "},
};

class KopGridTest : public ::testing::Test {
 protected:
  static ComPtr<ICondition3> NewCondition() {
    ComPtr<ICondition3> c;
    EXPECT_EQ(CCondition::Create(ICondition3::iid, c.PutVoid()), S_OK);
    return c;
  }
  // Builds the grid into `c` and gives contacts and coils their texts.
  static void Build(ICondition3* c, const std::vector<const char*>& rows, const std::string& downs) {
    zem::test::BuildKopGrid(static_cast<CCondition*>(c), std::vector<std::string>(rows.begin(), rows.end()), downs);
  }
  static std::string Xml(ICondition3* c, LONG options) {
    Bstr text;
    EXPECT_EQ(c->GetXmlString(static_cast<StringOptionsConstants>(options), &text), S_OK);
    return tk::com::BstrToUtf8(text);
  }
  static std::string Text(ICondition3* c) {
    Bstr text;
    EXPECT_EQ(c->GetBoolString(zemNewForms, &text), S_OK);
    return tk::com::BstrToUtf8(text);
  }
  static std::string Doc(const std::string& network) { return "<DC Co=\"\"><Z9>" + network + "</Z9></DC>"; }
  static void ExpectNotWrittenOrEdited(ICondition3* c);
};

TEST_F(KopGridTest, GridsWriteAndReadBackUnchanged) {
  for (const Grid& g : kGrids) {
    SCOPED_TRACE(g.what);
    ComPtr<ICondition3> built = NewCondition();
    Build(built.Get(), g.rows, g.downs);
    const std::string xml = Xml(built.Get(), kShortCore);
    EXPECT_EQ(xml, Doc(g.xml));
    const std::string text = Text(built.Get());
    EXPECT_EQ(text, g.text);
    // Read back (with the checks on), the network writes the same XML and
    // the same text; the short form without ids reads back alike.
    const std::string full = Xml(built.Get(), 0);
    ComPtr<ICondition3> read = NewCondition();
    ASSERT_EQ(read->SetXmlString(static_cast<StringOptionsConstants>(0), Bstr(full)), S_OK) << full;
    EXPECT_EQ(Xml(read.Get(), zemXMLNoIDs), Xml(built.Get(), zemXMLNoIDs));
    EXPECT_EQ(Xml(read.Get(), kShortCore), xml);
    EXPECT_EQ(Text(read.Get()), text);
    ComPtr<ICondition3> again = NewCondition();
    ASSERT_EQ(again->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(xml)), S_OK);
    EXPECT_EQ(Xml(again.Get(), kShortCore), xml);
  }
}

// A grid whose lower row does not join the row above (a row that simply
// stops, or a second coil without the open branch that would hang it at a
// branch point) cannot be written: the XML answers the failure instead of a
// network without that row, and edits that could not be undone are refused
// and change nothing.
TEST_F(KopGridTest, GridWithARowThatDoesNotJoinIsNotWrittenOrEdited) {
  const Grid grids[] = {
      {"a row that stops", {"S O1 c:E1 X1 =:A1", "O2 c:E2"}, "O1-O2", "", ""},
      {"a second coil", {"S c:E1 O1 =:A1", "O2 c:E2 =:A2"}, "O1-O2", "", ""},
  };
  for (const Grid& g : grids) {
    SCOPED_TRACE(g.what);
    ComPtr<ICondition3> c = NewCondition();
    Build(c.Get(), g.rows, g.downs);
    ExpectNotWrittenOrEdited(c.Get());
  }
}

void KopGridTest::ExpectNotWrittenOrEdited(ICondition3* c) {
  Bstr xml;
  EXPECT_EQ(c->GetXmlString(static_cast<StringOptionsConstants>(kShortCore), &xml), E_FAIL);
  EXPECT_EQ(tk::com::BstrToUtf8(xml), "");
  // The text, or the failure of a network with two coils.
  const auto text_of = [c] {
    Bstr t;
    const HRESULT hr = c->GetBoolString(zemNewForms, &t);
    return SUCCEEDED(hr) ? tk::com::BstrToUtf8(t) : "failed " + std::to_string(hr);
  };
  const std::string text = text_of();
  ComPtr<IOperands> all;
  ASSERT_EQ(c->get_AllOperands(&all), S_OK);
  LONG count = 0;
  ASSERT_EQ(all->get_Count(&count), S_OK);
  ASSERT_GT(count, 0);
  ComPtr<IOperand> op;
  ASSERT_EQ(all->get_Item(1, &op), S_OK);
  EXPECT_TRUE(FAILED(op->put_Text(Bstr("M9.9"))));
  EXPECT_EQ(text_of(), text);
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(c->get_UndoManager(&undo), S_OK);
  Bstr description;
  EXPECT_EQ(undo->get_Description(0, &description), E_INVALIDARG);
}

// Operand texts with control characters go through the commands' XML
// snapshots: undo and redo restore exactly the texts the condition had.
TEST_F(KopGridTest, ControlCharactersInOperandTextsSurviveUndoAndRedo) {
  // Tab, line feed and carriage return are written as character
  // references; other control characters cannot be written and are refused.
  const std::pair<std::string, bool> texts[] = {
      {"E\t1", true}, {"E1\r\nX", true}, {std::string("E\x01") + "1", false}, {"M\x1F" "2", false}};
  for (const auto& [text, accepted] : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    ComPtr<ICondition3> c = NewCondition();
    Build(c.Get(), kGrids[0].rows, kGrids[0].downs);
    const std::string before = Text(c.Get());
    ComPtr<IOperands> all;
    ASSERT_EQ(c->get_AllOperands(&all), S_OK);
    ComPtr<IOperand> op;
    ASSERT_EQ(all->get_Item(1, &op), S_OK);
    EXPECT_EQ(op->put_Text(Bstr(text)), accepted ? S_OK : E_INVALIDARG);
    const std::string after = Text(c.Get());
    ComPtr<IZemUndoManager> undo;
    ASSERT_EQ(c->get_UndoManager(&undo), S_OK);
    if (!accepted) {
      // Nothing changed and nothing was recorded.
      EXPECT_EQ(after, before);
      Bstr description;
      EXPECT_EQ(undo->get_Description(0, &description), E_INVALIDARG);
      continue;
    }
    ASSERT_EQ(undo->Undo(0), S_OK);
    EXPECT_EQ(Text(c.Get()), before);
    ASSERT_EQ(undo->Redo(0), S_OK);
    EXPECT_EQ(Text(c.Get()), after);
    // The snapshot text is well-formed XML that reads back.
    ComPtr<ICondition3> copy = NewCondition();
    EXPECT_EQ(copy->SetXmlString(static_cast<StringOptionsConstants>(0), Bstr(Xml(c.Get(), 0))), S_OK);
  }
}

// A command that runs `edit` on the condition and then fails or succeeds.
class EditCommand final : public CCmdZem {
 public:
  EditCommand(CCondition* c, std::function<void(CCondition*)> edit, bool fail)
      : CCmdZem(c, 0), edit_(std::move(edit)), fail_(fail) {}
  bool CanExecute() override { return true; }

 protected:
  void DoExecute() override {
    edit_(condition_);
    if (fail_) SetFailed();
  }

 private:
  std::function<void(CCondition*)> edit_;
  bool fail_;
};

// Networks nested more deeply than the reader takes are not written, so
// that no snapshot is made that could not be restored: a command that would
// nest them so deeply is refused and leaves the condition as it was.
TEST_F(KopGridTest, NetworksTooDeepToReadBackAreNotWritten) {
  const auto negations = [](int n) {
    std::string row = "S c:E1 ";
    for (int i = 0; i < n; ++i) row += "NOT ";
    return row + "=:A1";
  };
  ComPtr<ICondition3> deep = NewCondition();
  const std::string deepRow = negations(kMaxXmlReadDepth);
  Build(deep.Get(), {deepRow.c_str()}, "");
  Bstr none;
  EXPECT_EQ(deep->GetXmlString(static_cast<StringOptionsConstants>(kShortCore), &none), E_FAIL);

  ComPtr<ICondition3> c = NewCondition();
  const std::string row = negations(kMaxXmlReadDepth / 4);
  Build(c.Get(), {row.c_str()}, "");
  const std::string xml = Xml(c.Get(), 0);
  ComPtr<ICondition3> copy = NewCondition();
  ASSERT_EQ(copy->SetXmlString(static_cast<StringOptionsConstants>(0), Bstr(xml)), S_OK);
  EXPECT_EQ(Xml(copy.Get(), 0), xml);
  // One command replaces the network by the deep one.
  auto* impl = static_cast<CCondition*>(c.Get());
  const auto deepen = [&deepRow](CCondition* cc) { Build(static_cast<ICondition3*>(cc), {deepRow.c_str()}, ""); };
  EXPECT_FALSE(impl->ExecuteCommand(std::make_unique<EditCommand>(impl, deepen, false)));
  EXPECT_EQ(Xml(c.Get(), 0), xml);
  ComPtr<IZemUndoManager> undo;
  ASSERT_EQ(c->get_UndoManager(&undo), S_OK);
  Bstr description;
  EXPECT_EQ(undo->get_Description(0, &description), E_INVALIDARG);
}

// A command that changes the network and then fails: the snapshot taken
// before it is put back, ids included, and nothing is recorded.
TEST_F(KopGridTest, FailingCommandLeavesNoHalfAppliedChange) {
  for (bool cutRow : {false, true}) {
    SCOPED_TRACE(cutRow ? "structure and text changed" : "text changed");
    ComPtr<ICondition3> c = NewCondition();
    Build(c.Get(), kGrids[0].rows, kGrids[0].downs);
    // Ids as a saved and opened condition has them.
    ASSERT_EQ(c->SetXmlString(static_cast<StringOptionsConstants>(0), Bstr(Xml(c.Get(), 0))), S_OK);
    const std::string before = Xml(c.Get(), 0);
    const std::string text = Text(c.Get());
    auto* impl = static_cast<CCondition*>(c.Get());
    const auto edit = [cutRow](CCondition* cc) {
      CElement* open = cc->StartElementPart()->right;
      if (auto* contact = dynamic_cast<CSimpleObject*>(open->right)) contact->InstanceOperand()->SetText("M7.7", false);
      if (cutRow && open->down) {
        // Drops the lower rows from the grid, as a half-done structural edit.
        open->down->up = nullptr;
        open->down = nullptr;
      }
    };
    EXPECT_FALSE(impl->ExecuteCommand(std::make_unique<EditCommand>(impl, edit, true)));
    EXPECT_EQ(Xml(c.Get(), 0), before);
    EXPECT_EQ(Text(c.Get()), text);
    ComPtr<IZemUndoManager> undo;
    ASSERT_EQ(c->get_UndoManager(&undo), S_OK);
    Bstr description;
    EXPECT_EQ(undo->get_Description(0, &description), E_INVALIDARG);
  }
}

}  // namespace
}  // namespace zem
