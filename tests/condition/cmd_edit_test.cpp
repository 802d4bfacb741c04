// The edit commands of a condition as the control reaches them: operand
// texts through IOperand, the whole-condition cut and move through
// IClipboardActions, the LAD branch close, and the undo list that records
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/commands/cmd_branch_close.h"
#include "condition/model/commands/cmd_del_cnd.h"
#include "condition/model/commands/cmd_operand.h"
#include "condition/model/commands/undo_manager.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/element_iterator.h"
#include "condition/model/elements/fup_remove.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/kop_remove.h"
#include "condition/model/elements/operand.h"
#include "tests/condition/condition_test_support.h"

namespace cmd_edit_test {

using tk::com::Bstr;
using tk::com::ComPtr;
using zem::CCondition;
using zem::CElement;
using zem::COperand;
using zem::test::kShortCore;

constexpr LONG kMoveEffect = 2;  // DROPEFFECT_MOVE

// A condition under test with its event log. face owns the object; impl points to the same object
// without a reference of its own and is valid only as long as face lives. Tests use face for what
// a client can call and impl for commands and elements.
struct Lad {
  ComPtr<ICondition3> face;
  CCondition* impl = nullptr;
  ComPtr<zem::test::ConditionEventLog> events;
  ComPtr<IConnectionPoint> point;
  DWORD cookie = 0;

  // An empty text leaves the condition as created, for tests that set the language first or read
  // XML. The log is connected after the text is read, so loading it here leaves no events behind.
  explicit Lad(const std::string& text) {
    EXPECT_EQ(CCondition::Create(ICondition3::iid, face.PutVoid()), S_OK);
    // Valid because Create made this very class; the interface pointer is cast down to it without
    // a query.
    impl = static_cast<CCondition*>(face.Get());
    if (!text.empty()) {
      EXPECT_EQ(face->SetBoolString(Bstr(text)), S_OK) << text;
    }
    events = tk::com::MakeComObject<zem::test::ConditionEventLog>();
    ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(face->QueryInterface(IConnectionPointContainer::iid, container.PutVoid()), S_OK);
    EXPECT_EQ(container->FindConnectionPoint(_IConditionEvents3::iid, &point), S_OK);
    EXPECT_EQ(point->Advise(events.Get(), &cookie), S_OK);
  }
  ~Lad() {
    // The connection holds a reference to the log until it is ended with the cookie that Advise
    // returned. point is null if no connection point was found.
    if (point) point->Unadvise(cookie);
  }
  // A copy would end the same connection a second time in its destructor.
  Lad(const Lad&) = delete;
  Lad& operator=(const Lad&) = delete;

  // The text form is easy to read in a table but does not hold everything: a box input fed from
  // the power rail is missing from it, which is why Closed switches to XML there. The bracketed
  // result marks a failed call.
  std::string Text() const {
    Bstr text;
    if (FAILED(face->GetBoolString(zemNewForms, &text))) return "<no text>";
    return tk::com::BstrToUtf8(text);
  }
  // The form used for exact comparisons, before and after a command and through undo and redo.
  std::string Xml() const {
    Bstr text;
    if (FAILED(face->GetXmlString(static_cast<StringOptionsConstants>(kShortCore), &text))) return "<no xml>";
    return tk::com::BstrToUtf8(text);
  }
  ComPtr<IZemUndoManager> Undo() const {
    ComPtr<IZemUndoManager> undo;
    EXPECT_EQ(face->get_UndoManager(&undo), S_OK);
    return undo;
  }
  // Counts the commands recorded, including those that the limit has already dropped: with a limit
  // of 3 and five changes it is 5. The newest command is therefore at Recorded() - 1, whatever the
  // limit.
  LONG Recorded() const { return impl->UndoManagerObject()->Count(); }
  std::string Description(LONG position) const {
    Bstr text;
    if (FAILED(Undo()->get_Description(position, &text))) return "<none>";
    return tk::com::BstrToUtf8(text);
  }
  // The operand whose entered text is `text` (the first in walk order).
  COperand* Operand(const std::string& text) const {
    for (CElement* e : zem::CCondElemIterator(impl))
      if (auto* op = dynamic_cast<COperand*>(e); op && op->Text() == text) return op;
    // Records a failure without ending the test, then returns null, so callers have to check the
    // result before they use it.
    ADD_FAILURE() << "no operand " << text << " in " << Text();
    return nullptr;
  }
  // The element that holds the operand `text`.
  CElement* ElementOf(const std::string& text) const {
    COperand* op = Operand(text);
    // The null of a missing operand is passed on.
    return op ? op->GetOwnerElement() : nullptr;
  }
  // The operand as a client holds it, with a counted reference. Tests keep it across a change to
  // see that it still belongs to the network. It is null when no operand has this text.
  ComPtr<IOperand> OperandFace(const std::string& text) const {
    ComPtr<IOperand> face;
    if (COperand* op = Operand(text)) op->QueryInterface(IOperand::iid, face.PutVoid());
    return face;
  }
};

// Undo of the newest command gives back `before` exactly, redo `after`.
void ExpectUndoRedo(const Lad& c, const std::string& before, const std::string& after) {
  // Positions count from zero. Since the redo comes last, the network is left in the state after
  // the command. An ASSERT here leaves only this helper; the calling test goes on.
  const LONG last = c.Recorded() - 1;
  ASSERT_GE(last, 0);
  ASSERT_EQ(c.Undo()->Undo(last), S_OK);
  EXPECT_EQ(c.Xml(), before) << "undo";
  ASSERT_EQ(c.Undo()->Redo(last), S_OK);
  EXPECT_EQ(c.Xml(), after) << "redo";
}

// The element the condition names as current, or null.
IConditionElement* Current(const Lad& c) { return c.impl->GetCurrentElement(); }

// The numbers are those of LockKind, declared further down. kFree and kMadeEditable fall to the
// default and do nothing here: making an operand editable needs the operand itself, so
// ScenarioTable does it.
void Lock(Lad& c, int how) {
  switch (how) {
    case 1:
      ASSERT_EQ(c.face->put_WorkMode(zemOnline), S_OK);
      break;
    case 2:
      ASSERT_EQ(c.face->put_Lock(zemLockStructure), S_OK);
      break;
    case 3:
      ASSERT_EQ(c.face->put_Lock(zemLockAllOperands), S_OK);
      break;
    default:
      break;
  }
}

// ---- operand texts ------------------------------------------------------------------

// kMadeEditable: the client made the operand editable (IOperand.Editable).
enum LockKind { kFree = 0, kOnline = 1, kStructureLocked = 2, kOperandsLocked = 3, kMadeEditable = 4 };

// One text typed into one operand. stored and text may be null where the row makes no claim about
// them; an empty text means that the network must read as before, and an empty undo marks the row
// as a refusal.
struct OperandRow {
  const char* name;
  const char* network;
  const char* operand;  // entered text of the operand to change
  int lock;
  const char* typed;
  HRESULT hr;
  // Null in the rows that change a function name: the element is replaced by one of another type,
  // so the operand the client held is not asked for its text.
  const char* stored;  // the operand's text afterwards
  const char* text;    // the condition text afterwards ("" = as before)
  const char* undo;    // undo text of the recorded command ("" = none recorded)
};

// First row as an example: "c" typed into operand a turns a AND b into c AND b, with one undo
// entry. In the row with the open-branch mark, the typed #1# is stored inside quotation marks, so
// it stays an operand text and is not taken for the mark that ends an open branch in these
// networks.
const OperandRow kOperandRows[] = {
    {"contact operand", "COIL ( =, x ) := a AND b", "a", kFree, "c", S_OK, "c",
     "COIL ( =, #\"x\"# ) :=#\"c\"# AND #\"b\"# ", "Operand ändern"},
    {"coil operand", "COIL ( =, x ) := a AND b", "x", kFree, "y", S_OK, "y",
     "COIL ( =, #\"y\"# ) :=#\"a\"# AND #\"b\"# ", "Operand ändern"},
    {"comparator input", "COIL ( =, x ) := COMPARE ( >=I, MW1, MW2 )", "MW2", kFree, "MW7", S_OK, "MW7",
     "COIL ( =, #\"x\"# ) :=COMPARE ( >=I, #\"MW1\"# , #\"MW7\"# ) ", "Operand ändern"},
    {"open-branch mark kept quoted", "COIL ( =, x ) := a AND b", "b", kFree, "#1#", S_OK, "\"#1#\"", nullptr,
     "Operand ändern"},
    {"comparison function is not editable", "COIL ( =, x ) := COMPARE ( >=I, MW1, MW2 )", ">=I", kFree, "<I",
     E_FAIL, ">=I", "", ""},
    {"comparison function made editable", "COIL ( =, x ) := COMPARE ( >=I, MW1, MW2 )", ">=I", kMadeEditable,
     "<I", S_OK, nullptr, "COIL ( =, #\"x\"# ) :=COMPARE ( <I, #\"MW1\"# , #\"MW2\"# ) ", "Operand ändern"},
    {"coil function made editable", "COIL ( =, x ) := a", "=", kMadeEditable, "S", S_OK, nullptr,
     "COIL ( S, #\"x\"# ) :=#\"a\"# ", "Operand ändern"},
    {"no coil function of that name", "COIL ( =, x ) := a", "=", kMadeEditable, "NOSUCH", E_FAIL, "=", "", ""},
    {"same text again", "COIL ( =, x ) := a AND b", "a", kFree, "a", E_FAIL, "a", "", ""},
    {"blank on a placeholder", "COIL ( =, x ) := a AND ??.?", "??.?", kFree, "   ", E_FAIL, "??.?", "", ""},
    {"online", "COIL ( =, x ) := a AND b", "a", kOnline, "c", E_FAIL, "a", "", ""},
    {"structure locked", "COIL ( =, x ) := a AND b", "a", kStructureLocked, "c", E_FAIL, "a", "", ""},
    {"operands locked", "COIL ( =, x ) := a AND b", "a", kOperandsLocked, "c", E_FAIL, "a", "", ""},
    {"control character", "COIL ( =, x ) := a AND b", "a", kFree, "c\x01", E_INVALIDARG, "a", "", ""},
};

TEST(CmdEditOperand, ScenarioTable) {
  for (const OperandRow& row : kOperandRows) {
    SCOPED_TRACE(row.name);
    Lad c(row.network);
    ComPtr<IOperand> op = c.OperandFace(row.operand);
    ASSERT_TRUE(op);
    // Looked up before the change, since the search goes by the old text and would no longer find
    // it afterwards.
    CElement* owner = c.ElementOf(row.operand);
    Lock(c, row.lock);
    if (row.lock == kMadeEditable) {
      ASSERT_EQ(op->put_Editable(VARIANT_TRUE), S_OK);
    }
    const std::string before = c.Xml();
    const std::string textBefore = c.Text();
    const LONG recorded = c.Recorded();
    // Drops the events of locking and of put_Editable, so that what is counted below comes from
    // put_Text.
    c.events->Clear();
    EXPECT_EQ(op->put_Text(Bstr(row.typed)), row.hr);
    // The operand the client holds is still the operand of the network
    // (a type change makes a new element).
    if (row.stored) {
      Bstr stored;
      ASSERT_EQ(op->get_Text(&stored), S_OK);
      EXPECT_EQ(tk::com::BstrToUtf8(stored), row.stored);
    }
    if (row.text) {
      // An empty expectation stands for the text taken before the change.
      EXPECT_EQ(c.Text(), *row.text ? std::string(row.text) : textBefore);
    }
    // A refused text must leave no trace: the same XML, no new undo entry and no "content" event
    // to the client.
    if (!*row.undo) {
      EXPECT_EQ(c.Xml(), before);
      EXPECT_EQ(c.Recorded(), recorded);
      EXPECT_EQ(std::count(c.events->events.begin(), c.events->events.end(), "content"), 0);
      continue;
    }
    ASSERT_EQ(c.Recorded(), recorded + 1);
    EXPECT_EQ(c.Description(recorded), row.undo);
    // If the element stayed, it must be the current one. After a change of type another element
    // has taken its place, so owner is left alone and it is only checked that some element is
    // current.
    if (row.stored) {
      EXPECT_EQ(Current(c), owner->Face());
    } else {
      EXPECT_NE(Current(c), nullptr);
    }
    const std::string after = c.Xml();
    // Without a real difference, the undo and redo checks that follow would pass on a command that
    // did nothing.
    EXPECT_NE(after, before);
    ExpectUndoRedo(c, before, after);
  }
}

// The generic box of a network, and its type-name operand.
CElement* GenericBox(const Lad& c) {
  // Goes by the base type, which stays the same when the box gets a name, while ElementId changes.
  // So it finds the box both before and after naming, and a test can compare the two pointers.
  for (CElement* e : zem::CCondElemIterator(c.impl))
    if (e->GetBaseType() == zemFunctionElement) return e;
  return nullptr;
}

ComPtr<IOperand> TypeNameOf(CElement* box) {
  ComPtr<IKopBox> kop;
  EXPECT_EQ(box->Unknown()->QueryInterface(IKopBox::iid, kop.PutVoid()), S_OK);
  ComPtr<IOperand> op;
  // The failed query has been recorded; the guard avoids a call through a null pointer, and the
  // caller gets null.
  if (kop) {
    EXPECT_EQ(kop->get_Operator(&op), S_OK);
  }
  return op;
}

TEST(CmdEditOperand, GenericBoxBecomesTheNamedBoxInOneStep) {
  Lad c("COIL ( =, x ) := FUNCTION ( ??, IN := a )");
  CElement* box = GenericBox(c);
  ASSERT_NE(box, nullptr);
  // While the box has no name, its element id equals its base type. This is how the tests tell a
  // generic box from a named one.
  ASSERT_EQ(box->ElementId(), zemFunctionElement);
  const std::string before = c.Xml();
  ASSERT_EQ(TypeNameOf(box)->put_Text(Bstr("SR")), S_OK);
  // The same element, now of the named type.
  EXPECT_EQ(GenericBox(c), box);
  const zem::ObjectDescEntry* type = zem::CObjectTypeCatalog::Get().FindById(box->ElementId());
  ASSERT_NE(type, nullptr);
  // The catalogue entry's name is optional; a missing one compares as an empty string and fails
  // the check without an access to nothing.
  EXPECT_EQ(type->name.value_or(""), "FunctionElement SR");
  // Naming changes the operand text and the type of the box, yet it counts as a single command.
  EXPECT_EQ(c.Recorded(), 1);
  EXPECT_EQ(c.Description(0), "Operand ändern");
  EXPECT_EQ(Current(c), box->Face());
  ExpectUndoRedo(c, before, c.Xml());
}

// A box not named yet that comes back from its XML (an undone naming, the
// condition's own XML read again) is the generic box once more: a name
// typed into it makes it that box.
TEST(CmdEditOperand, AGenericBoxReadBackStaysGeneric) {
  Lad c("COIL ( =, x ) := FUNCTION ( ??, IN := a )");
  const std::string unnamed = c.Xml();
  ASSERT_EQ(TypeNameOf(GenericBox(c))->put_Text(Bstr("SR")), S_OK);
  // Leaves the network as the undo restored it, which is the state that the first pass of the loop
  // starts from.
  ASSERT_EQ(c.Undo()->Undo(c.Recorded() - 1), S_OK);
  ASSERT_EQ(c.Xml(), unnamed);
  // The order matters: "undone" works on the network just restored, and "read again" then replaces
  // it by one built from the XML.
  for (const char* how : {"undone", "read again"}) {
    SCOPED_TRACE(how);
    if (std::string(how) == "read again") {
      ASSERT_EQ(c.face->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(unnamed)), S_OK);
    }
    // Searched for anew on each pass, as reading the XML builds new elements and a pointer from
    // before would not refer to them.
    CElement* box = GenericBox(c);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->ElementId(), zemFunctionElement);
    EXPECT_EQ(c.Xml(), unnamed);
    // Taken on each pass, so the test does not depend on what reading the XML does to the undo
    // list.
    const LONG recorded = c.Recorded();
    ASSERT_EQ(TypeNameOf(box)->put_Text(Bstr("SR")), S_OK);
    const zem::ObjectDescEntry* type = zem::CObjectTypeCatalog::Get().FindById(box->ElementId());
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->name.value_or(""), "FunctionElement SR");
    ASSERT_EQ(c.Recorded(), recorded + 1);
    ExpectUndoRedo(c, unnamed, c.Xml());
    // Back to the unnamed box, so that both passes compare against the same text.
    ASSERT_EQ(c.Undo()->Undo(c.Recorded() - 1), S_OK);
  }
}

TEST(CmdEditOperand, UnknownBoxNameLeavesTheBoxGeneric) {
  Lad c("COIL ( =, x ) := FUNCTION ( ??, IN := a )");
  CElement* box = GenericBox(c);
  ASSERT_NE(box, nullptr);
  // The text is accepted and recorded as an ordinary operand change. Only the type stays generic,
  // since no box of that name is found.
  ASSERT_EQ(TypeNameOf(box)->put_Text(Bstr("NOSUCHBOX")), S_OK);
  EXPECT_EQ(box->ElementId(), zemFunctionElement);
  EXPECT_EQ(c.Recorded(), 1);
}

// A name of another kind typed into an empty box replaces the box by that
// element in the same step; a replacement that cannot run leaves no change
// behind: no text, no undo entry, the same element objects.
struct ReplaceRow {
  const char* typed;
  HRESULT hr;
  const char* xml;  // after the change; "" as before
};

const ReplaceRow kReplaceRows[] = {
    {">=I", S_OK,
     "<DC Co=\"\"><Z9><A N=\"=\"><LI><AN><C IF=\"y\"><O N=\"a\"/></C><BC N=\"&gt;=I\"><LI/><LO/><IP><O "
     "N=\"??\"/></IP>"
     "<IP><O N=\"??\"/></IP></BC></AN></LI><I><O N=\"x\"/></I></A></Z9></DC>"},
    {"S", E_FAIL, ""},
};

TEST(CmdEditOperand, EmptyBoxReplacement) {
  for (const ReplaceRow& row : kReplaceRows) {
    SCOPED_TRACE(row.typed);
    Lad c("COIL ( =, x ) := FUNCTION ( ??, IN := a )");
    CElement* box = GenericBox(c);
    ASSERT_NE(box, nullptr);
    ComPtr<IOperand> name = TypeNameOf(box);
    const std::string before = c.Xml();
    c.events->Clear();
    EXPECT_EQ(name->put_Text(Bstr(row.typed)), row.hr);
    if (row.hr == S_OK) {
      EXPECT_EQ(c.Xml(), row.xml);
      ASSERT_EQ(c.Recorded(), 1);
      EXPECT_EQ(c.Description(0), "Operand ändern");
      ASSERT_NE(Current(c), nullptr);
      // Starts as undefined, so a get_Type that wrote nothing would fail the comparison.
      ElementConstants type = zemUndefinedElement;
      Current(c)->get_Type(&type);
      EXPECT_EQ(type, zemKOPCompareElement);
      ExpectUndoRedo(c, before, c.Xml());
      continue;
    }
    EXPECT_EQ(c.Xml(), before);
    EXPECT_EQ(c.Recorded(), 0);
    Bstr text;
    ASSERT_EQ(name->get_Text(&text), S_OK);
    EXPECT_EQ(tk::com::BstrToUtf8(text), "??");
    EXPECT_EQ(GenericBox(c), box);
    // No "content" event: the elements were kept and not read back from XML.
    // CommandThatStopsHalfwayLeavesTheNetworkAsItWas shows the other case, where they are rebuilt
    // and the client has to be told.
    EXPECT_EQ(c.events->events, (std::vector<std::string>{"before", "canceled"}));
  }
}

// ---- a command that stops halfway ---------------------------------------------------

class CHalfDone final : public zem::CCmdZem {
 public:
  CHalfDone(CCondition* c, COperand* op) : CCmdZem(c, 0), op_(op) {}
  // Lets the command start in any case, so that the failure happens in the middle of DoExecute and
  // not in the check before it.
  bool CanExecute() override { return true; }

 protected:
  // Changes the network first and reports the failure afterwards. The command does not undo its
  // own change; restoring the network is left to ExecuteCommand, which is what the test is about.
  void DoExecute() override {
    op_->SetText("changed", false);
    SetFailed();
  }

 private:
  // Not owned; the operand belongs to the network and has to live until the command has run, which
  // here is at once.
  COperand* op_;
};

TEST(CmdEditBase, CommandThatStopsHalfwayLeavesTheNetworkAsItWas) {
  Lad c("COIL ( =, x ) := a AND b");
  const std::string before = c.Xml();
  c.events->Clear();
  // The operand is looked up before the command runs, and the command is handed over for good:
  // ExecuteCommand owns it and reports the failure as false.
  EXPECT_FALSE(c.impl->ExecuteCommand(std::make_unique<CHalfDone>(c.impl, c.Operand("a"))));
  EXPECT_EQ(c.Xml(), before);
  EXPECT_EQ(c.Recorded(), 0);
  // The network was read back: the client hears of the new elements.
  EXPECT_EQ(c.events->events, (std::vector<std::string>{"before", "content", "canceled"}));
}

// ---- locks ------------------------------------------------------------------------------

TEST(CmdEditBase, LockedOrOnlineConditionTakesNoCommand) {
  for (int how : {kOnline, kStructureLocked}) {
    SCOPED_TRACE(how);
    Lad c("COIL ( =, x ) := a AND b");
    Lock(c, how);
    const std::string before = c.Xml();
    // Handed straight to the condition, so the refusal comes from running the command and not from
    // the clipboard calls that LockedConditionIsNotCut goes through.
    EXPECT_FALSE(c.impl->ExecuteCommand(std::make_unique<zem::CCmdDelCnd>(c.impl, 1)));
    EXPECT_EQ(c.Xml(), before);
    EXPECT_EQ(c.Recorded(), 0);
  }
}

// ---- whole-condition delete -----------------------------------------------------------

struct DelRow {
  const char* name;
  const char* network;
  bool fbd;
  bool move;  // moved away by drag and drop, else cut
  const char* undo;
};

// The undo text follows the way the network went: a cut is recorded as "ausschneiden", a move by
// drag and drop as "löschen", in both languages.
const DelRow kDelRows[] = {
    {"cut", "COIL ( =, x ) := a AND (b OR c)", false, false, "Bedingung ausschneiden"},
    {"moved away", "COIL ( =, x ) := a AND (b OR c)", false, true, "Bedingung löschen"},
    {"cut of a box network", "COIL ( =, x ) := FUNCTION ( ??, IN := a )", false, false,
     "Bedingung ausschneiden"},
    {"cut in FBD", "COIL ( =, x ) := a AND b", true, false, "Bedingung ausschneiden"},
    {"moved away in FBD", "COIL ( =, x ) := a OR b", true, true, "Bedingung löschen"},
};

TEST(CmdEditDelete, ScenarioTable) {
  for (const DelRow& row : kDelRows) {
    SCOPED_TRACE(row.name);
    Lad c("");
    if (row.fbd) {
      ASSERT_EQ(c.face->put_Language(zemFUP), S_OK);
    }
    // Parsed only after the language is set, so that the text builds the elements of that
    // language. This is why the Lad above starts empty.
    ASSERT_EQ(c.impl->ParseText(row.network), S_OK);
    std::vector<LONG> ids;
    for (CElement* e : zem::CCondElemIterator(c.impl))
      if (e->Id() != 0) ids.push_back(e->Id());
    // Collected before the delete and sorted, because the comparison with the log's deleted ids
    // goes position by position. Elements with id 0 are left out, as no such id is expected in the
    // log.
    std::sort(ids.begin(), ids.end());
    ASSERT_FALSE(ids.empty());
    const std::string before = c.Xml();
    c.events->Clear();
    ComPtr<IClipboardActions> actions;
    ASSERT_EQ(c.face->QueryInterface(IClipboardActions::iid, actions.PutVoid()), S_OK);
    VARIANT selection;
    VariantInit(&selection);
    if (row.move && !row.fbd) {
      // A move of the start element by drag and drop takes the network away.
      ComPtr<IConditionElement> start;
      ASSERT_EQ(c.face->get_StartElement(&start), S_OK);
      VARIANT dragged = zem::test::UnknownVariant(start.Get());
      ComPtr<IDataObject> data;
      ASSERT_EQ(actions->get_DragDropData(dragged, &data), S_OK);
      EXPECT_EQ(c.Xml(), before) << "the drag alone changes nothing";
      ComPtr<IConditionElement> next;
      // The selection is empty here; what disappears is the element that was given to
      // get_DragDropData. The data therefore have to be fetched first, and the network goes only
      // when the drop reports a move.
      ASSERT_EQ(actions->Dropped(kMoveEffect, selection, &next), S_OK);
      VariantClear(&dragged);
    } else if (row.move) {
      // Without a start element there is nothing to drag in FBD, so the command runs directly. The
      // origin 2 stands for the move and leads to the undo text "Bedingung löschen"; the cut below
      // passes 1.
      ASSERT_TRUE(c.impl->ExecuteCommand(std::make_unique<zem::CCmdDelCnd>(c.impl, 2)));
    } else {
      // The condition itself is not cut: that hands out nothing and keeps
      // the network.
      ComPtr<IDataObject> data;
      EXPECT_EQ(actions->Cut(&selection, &data), S_FALSE);
      EXPECT_FALSE(data);
      EXPECT_EQ(c.Xml(), before);
      if (row.fbd) {
        // No element stands for an FBD network: the command itself.
        ASSERT_TRUE(c.impl->ExecuteCommand(std::make_unique<zem::CCmdDelCnd>(c.impl, 1)));
      } else {
        // The start element stands for the LAD network.
        ComPtr<IConditionElement> start;
        ASSERT_EQ(c.face->get_StartElement(&start), S_OK);
        VARIANT arg = zem::test::UnknownVariant(start.Get());
        ASSERT_EQ(actions->Cut(&arg, &data), S_OK);
        EXPECT_TRUE(data);
        VariantClear(&arg);
      }
    }
    // Nothing but an empty target, in either language.
    EXPECT_EQ(c.Xml(), "<DC Co=\"\"><Z9><A N=\"\"><LI/><OA/></A></Z9></DC>");
    // The text form is compared for LAD only; the XML above covers both languages.
    if (!row.fbd) {
      EXPECT_EQ(c.Text(), "COIL()");
    }
    // The client has to hear of each element that had an id, or it would keep showing elements
    // that are gone.
    EXPECT_EQ(c.events->deleted, ids);
    EXPECT_EQ(Current(c), nullptr);
    // One entry, although the cut rows also called Cut on the condition itself: that refusal
    // recorded nothing.
    ASSERT_EQ(c.Recorded(), 1);
    EXPECT_EQ(c.Description(0), row.undo);
    ExpectUndoRedo(c, before, c.Xml());
  }
}

TEST(CmdEditDelete, LockedConditionIsNotCut) {
  Lad c("COIL ( =, x ) := a AND b");
  ASSERT_EQ(c.face->put_Lock(zemLockStructure), S_OK);
  const std::string before = c.Xml();
  ComPtr<IClipboardActions> actions;
  ASSERT_EQ(c.face->QueryInterface(IClipboardActions::iid, actions.PutVoid()), S_OK);
  VARIANT selection;
  VariantInit(&selection);
  ComPtr<IDataObject> data;
  // S_FALSE and not an error: the condition itself is not cut even when it is unlocked, so this
  // answer does not come from the lock.
  EXPECT_EQ(actions->Cut(&selection, &data), S_FALSE);
  // Nor through the start element, which stands for the network.
  ComPtr<IConditionElement> start;
  ASSERT_EQ(c.face->get_StartElement(&start), S_OK);
  VARIANT arg = zem::test::UnknownVariant(start.Get());
  VARIANT_BOOL can = VARIANT_TRUE;
  EXPECT_EQ(actions->CanCut(arg, &can), S_FALSE);
  // CanCut just answered S_FALSE for the same element, but the attempt itself is a failure:
  // E_FAIL, and no data handed out.
  EXPECT_EQ(actions->Cut(&arg, &data), E_FAIL);
  EXPECT_FALSE(data);
  VariantClear(&arg);
  ComPtr<IConditionElement> next;
  // Which code comes back is left open; it is only required that the move is not reported as done.
  EXPECT_NE(actions->Dropped(kMoveEffect, selection, &next), S_OK);
  EXPECT_EQ(c.Xml(), before);
  EXPECT_EQ(c.Recorded(), 0);
}

// ---- the undo list ------------------------------------------------------------------------

TEST(CmdEditUndoList, KeepsTheNewestCommandsAtTheirPositions) {
  Lad c("COIL ( =, x ) := a AND b");
  // Of the five changes below, the commands at positions 0 and 1 are dropped and 2, 3 and 4 stay.
  // The remaining commands keep their numbers and do not move down to 0.
  c.impl->UndoManagerObject()->SetLimit(3);
  // states[0] is the start and states[n] the network after n changes. Undoing position p therefore
  // leads to states[p], redoing it to states[p + 1].
  std::vector<std::string> states{c.Xml()};
  ComPtr<IOperand> op = c.OperandFace("a");
  for (const char* text : {"c1", "c2", "c3", "c4", "c5"}) {
    ASSERT_EQ(op->put_Text(Bstr(text)), S_OK);
    states.push_back(c.Xml());
  }
  EXPECT_EQ(c.Recorded(), 5);
  Bstr text;
  // 0 and 1 have been dropped, 5 has not been recorded yet; all three get the same answer.
  for (LONG position : {0, 1, 5})
    EXPECT_EQ(c.Undo()->get_Description(position, &text), E_INVALIDARG) << position;
  for (LONG position : {2, 3, 4}) EXPECT_EQ(c.Undo()->get_Description(position, &text), S_OK) << position;
  EXPECT_EQ(c.Undo()->Undo(1), E_INVALIDARG);
  // Undo goes back to before the given position, so this takes back 4, 3 and 2 in one call.
  // Redo(4) below runs the three again and ends at states[5].
  ASSERT_EQ(c.Undo()->Undo(2), S_OK);
  EXPECT_EQ(c.Xml(), states[2]);
  ASSERT_EQ(c.Undo()->Redo(4), S_OK);
  EXPECT_EQ(c.Xml(), states[5]);
}

TEST(CmdEditUndoList, HasABoundByDefault) {
  Lad c("COIL ( =, x ) := a AND b");
  const LONG limit = static_cast<LONG>(zem::CUndoManager::kDefaultLimit);
  ComPtr<IOperand> op = c.OperandFace("a");
  // Each text differs from the one before, since typing the same text again is refused and would
  // record nothing. Two more than the limit push out exactly positions 0 and 1.
  for (LONG i = 0; i < limit + 2; ++i) ASSERT_EQ(op->put_Text(Bstr("c" + std::to_string(i))), S_OK);
  EXPECT_EQ(c.Recorded(), limit + 2);
  Bstr text;
  EXPECT_EQ(c.Undo()->get_Description(1, &text), E_INVALIDARG);
  EXPECT_EQ(c.Undo()->get_Description(2, &text), S_OK);
}

// ---- LAD branch close ------------------------------------------------------------------

struct CloseRow {
  const char* name;
  const char* network;
  const char* at;    // operand of the target element; "T1/PT" the input PT of the box with instance T1
  const char* text;  // after the close (the XML core for a box input); null: refused
};

// The element a close row names: an element by its operand, or a box input
// by the box's instance operand and the input's name.
CElement* CloseTarget(const Lad& c, const std::string& at) {
  // "M1/R" splits at the slash into the instance operand M1, which finds the box, and the pin name
  // R. Without a slash the whole string is the operand of the element itself. Null, for no such
  // box or input, is caught by the ASSERT of the callers.
  const size_t slash = at.find('/');
  if (slash == std::string::npos) return c.ElementOf(at);
  auto* box = dynamic_cast<zem::CKopBox*>(c.ElementOf(at.substr(0, slash)));
  // The cast gives null both for a missing element and for one that is not a box, and a box may
  // have no inputs.
  if (!box || !box->Inputs()) return nullptr;
  for (const auto& pin : box->Inputs()->Pins())
    if (pin->GetPinName() == at.substr(slash + 1)) return pin.Get();
  return nullptr;
}

bool AtBoxInput(const char* at) { return std::string(at).find('/') != std::string::npos; }

// What a close selects: the input that the branch feeds now, otherwise the
// close element that joins the branch.
LONG ClosedType(const char* at) { return AtBoxInput(at) ? zemKOPConnectElement : zemKOPCloseElement; }

// The network after a close: its text, or, for a box input fed from the
// power rail (which the text form does not write), its XML, which must
// read back into the same network.
std::string Closed(const Lad& c, const char* at) {
  if (!AtBoxInput(at)) return c.Text();
  // A second, empty condition reads the XML, so the check covers what another reader would build
  // and not only what was written.
  Lad back("");
  const std::string xml = c.Xml();
  EXPECT_EQ(back.face->SetXmlString(static_cast<StringOptionsConstants>(kShortCore), Bstr(xml)), S_OK);
  EXPECT_EQ(back.Xml(), xml);
  return xml;
}

// #1# marks the open end of a branch, and AND binds tighter than OR. In (a OR b AND #1#) AND c AND
// d, a close at c lets the branch of b join behind c, giving (a AND c OR b) AND d. A close at d
// joins behind d, just before the coil: a AND c AND d OR b. A null text marks a position that is
// refused, for example left of the fork or on the branch itself.
const CloseRow kCloseRows[] = {
    {"open-branch end right of the position becomes the close", "COIL ( =, x ) := a AND (b OR c AND #1# )",
     "b", "COIL ( =, #\"x\"# ) :=#\"a\"# AND (#\"b\"# OR #\"c\"# )"},
    {"join in front of the following series element", "COIL ( =, x ) := (a OR b AND #1# ) AND c AND d", "a",
     "COIL ( =, #\"x\"# ) :=(#\"a\"# OR #\"b\"# )AND #\"c\"# AND #\"d\"# "},
    {"join behind a series element", "COIL ( =, x ) := (a OR b AND #1# ) AND c AND d", "c",
     "COIL ( =, #\"x\"# ) :=(#\"a\"# AND #\"c\"# OR #\"b\"# )AND #\"d\"# "},
    {"join just before the coil", "COIL ( =, x ) := (a OR b AND #1# ) AND c AND d", "d",
     "COIL ( =, #\"x\"# ) :=#\"a\"# AND #\"c\"# AND #\"d\"# OR #\"b\"# "},
    {"inner branch closed inside the outer one", "COIL ( =, x ) := (a OR b AND (c OR d AND #1# )) AND e", "c",
     "COIL ( =, #\"x\"# ) :=(#\"a\"# OR #\"b\"# AND (#\"c\"# OR #\"d\"# ))AND #\"e\"# "},
    {"branch ending in a closed inner branch", "COIL ( =, x ) := a AND (b OR c AND (d OR e) AND #1# )", "b",
     "COIL ( =, #\"x\"# ) :=#\"a\"# AND (#\"b\"# OR #\"c\"# AND (#\"d\"# OR #\"e\"# ))"},
    {"behind a closed block", "COIL ( =, x ) := (a OR b) AND (c OR d AND #1# ) AND e", "e",
     "COIL ( =, #\"x\"# ) :=(#\"a\"# OR #\"b\"# )AND (#\"c\"# AND #\"e\"# OR #\"d\"# )"},
    {"left of the fork", "COIL ( =, x ) := a AND b AND (c OR d AND #1# )", "b", nullptr},
    {"on the branch itself", "COIL ( =, x ) := a AND b AND (c OR d AND #1# )", "d", nullptr},
    {"at the coil", "COIL ( =, x ) := a AND (b OR c AND #1# )", "x", nullptr},
    {"branch of its open element alone", "COIL ( =, x ) := a AND (b OR #1# )", "b", nullptr},
    {"no open branch", "COIL ( =, x ) := a AND (b OR c)", "b", nullptr},
    {"branch feeds a free box input",
     "COIL ( =, x ) := FUNCTION ( SR, INSTANCE := M1, S := a OR c AND #1# , Q := , R := e )", "M1/R",
     R"(<DC Co=""><Z9><A N="="><LI><BX N="SR"><LI><C IF="y"><O N="a"/></C></LI><LO/><I><O N="M1"/></I>)"
     R"(<IP><C IF="y"><O N="c"/></C></IP></BX></LI><I><O N="x"/></I></A></Z9></DC>)"},
    {"series branch feeds a box input",
     "COIL ( =, x ) := FUNCTION ( SR, INSTANCE := M1, S := a AND b OR c AND d AND #1# , Q := , R := e )", "M1/R",
     R"(<DC Co=""><Z9><A N="="><LI><BX N="SR"><LI><AN><C IF="y"><O N="a"/></C><C><O N="b"/></C></AN></LI><LO/>)"
     R"(<I><O N="M1"/></I><IP><AN><C IF="y"><O N="c"/></C><C><O N="d"/></C></AN></IP></BX></LI>)"
     R"(<I><O N="x"/></I></A></Z9></DC>)"},
    {"branch with a closed inner branch feeds a box input",
     "COIL ( =, x ) := FUNCTION ( SR, INSTANCE := M1, S := a OR c AND (d OR e) AND #1# , Q := , R := f )", "M1/R",
     R"(<DC Co=""><Z9><A N="="><LI><BX N="SR"><LI><C IF="y"><O N="a"/></C></LI><LO/><I><O N="M1"/></I><IP><AN>)"
     R"(<C IF="y"><O N="c"/></C><OR><C><O N="d"/></C><C><O N="e"/></C></OR></AN></IP></BX></LI>)"
     R"(<I><O N="x"/></I></A></Z9></DC>)"},
    {"box input that logic may not feed",
     "COIL ( =, x ) := FUNCTION ( TON, INSTANCE := T1, IN := a OR c AND #1# , Q := , PT := T#5S, ET := MD4 )",
     "T1/PT", nullptr},
    {"box input without an open branch", "COIL ( =, x ) := FUNCTION ( SR, INSTANCE := M1, S := a, Q := , R := e )",
     "M1/R", nullptr},
    {"box input and a branch of its open element alone",
     "COIL ( =, x ) := FUNCTION ( SR, INSTANCE := M1, S := a OR #1# , Q := , R := e )", "M1/R", nullptr},
};

TEST(CmdEditBranchClose, ScenarioTable) {
  for (const CloseRow& row : kCloseRows) {
    SCOPED_TRACE(row.name);
    Lad c(row.network);
    CElement* target = CloseTarget(c, row.at);
    ASSERT_NE(target, nullptr);
    const std::string before = c.Xml();
    const std::string textBefore = c.Text();
    // As the element's command entry runs it.
    auto command = std::make_unique<zem::CCmdInsertKopClose>(c.impl, 0);
    // The target has to be set before CanExecute, since whether a close is possible depends on the
    // position: the same network allows it at some elements and refuses it at others.
    command->SetTarget(target);
    const bool can = command->CanExecute();
    EXPECT_EQ(can, row.text != nullptr);
    if (!can) {
      // Asking alone must not change the network, not even when the answer is no.
      EXPECT_EQ(c.Text(), textBefore);
      continue;
    }
    // The command is moved away here, so nothing can be asked of it after this line.
    ASSERT_TRUE(c.impl->ExecuteCommand(std::move(command)));
    EXPECT_EQ(Closed(c, row.at), row.text);
    // The text shows the logic only; this looks at how the elements are linked to their neighbours
    // and must report no fault.
    EXPECT_EQ(zem::test::KopLinkFaults(c.impl), "");
    ASSERT_NE(Current(c), nullptr);
    LONG type = 0;
    ASSERT_EQ(Current(c)->get_ConcreteType(&type), S_OK);
    // The client gets the new close element as the current one, or the connected input where the
    // branch now feeds a box.
    EXPECT_EQ(type, ClosedType(row.at));
    EXPECT_EQ(c.Description(0), "KOP-Verzweigung zu einfügen");
    ExpectUndoRedo(c, before, c.Xml());
  }
}

// The element's command entry closes a branch the same way.
TEST(CmdEditBranchClose, ThroughTheElementsCommandEntry) {
  LONG cmd = 0;
  // The id comes from the catalogue, which maps the close element to its command, so the test does
  // not depend on a fixed number.
  ASSERT_EQ(zem::CObjectTypeCatalog::Get().GetCmdIdOfElementId(zemKOPCloseElement, &cmd), S_OK);
  for (const CloseRow& row : kCloseRows) {
    SCOPED_TRACE(row.name);
    Lad c(row.network);
    CElement* target = CloseTarget(c, row.at);
    ASSERT_NE(target, nullptr);
    const std::string textBefore = c.Text();
    tk::com::ComPtr<zem::IConditionElementPriv> priv;
    ASSERT_EQ(target->Unknown()->QueryInterface(zem::IConditionElementPriv::iid, priv.PutVoid()), S_OK);
    VARIANT_BOOL can = VARIANT_FALSE;
    // The call has to succeed for refused rows as well: the refusal is told through can, not
    // through the return code.
    ASSERT_EQ(SUCCEEDED(priv->CanDoCommand(cmd, zemAppend, &can)), true);
    EXPECT_EQ(can == VARIANT_TRUE, row.text != nullptr);
    tk::com::ComPtr<IConditionElement> made;
    const HRESULT hr = priv->DoCommand(cmd, zemAppend, &made);
    if (!row.text) {
      // A refusal may be a failure code or S_FALSE; what counts is that the network reads as
      // before.
      EXPECT_TRUE(FAILED(hr) || hr == S_FALSE);
      EXPECT_EQ(c.Text(), textBefore);
      continue;
    }
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(Closed(c, row.at), row.text);
    EXPECT_EQ(zem::test::KopLinkFaults(c.impl), "");
  }
}

// ---- remove commands -----------------------------------------------------------------

TEST(CmdEditRemove, UndoTextsByOrigin) {
  // The commands are only built and asked for their undo text; none is run, so both networks and
  // the captured elements stay valid for all rows.
  Lad lad("COIL ( =, x ) := a AND b");
  Lad fbd("");
  ASSERT_EQ(fbd.face->put_Language(zemFUP), S_OK);
  ASSERT_EQ(fbd.impl->ParseText("COIL ( =, x ) := a AND b AND c"), S_OK);
  CElement* contact = lad.ElementOf("a");
  CElement* box = nullptr;
  for (CElement* e : zem::CCondElemIterator(fbd.impl))
    if (e->GetBaseType() == zemFUPAndElement) box = e;
  ASSERT_NE(box, nullptr);
  struct Row {
    const char* name;
    // A factory, because each origin needs a command of its own; the origin is given when the
    // command is made.
    std::function<std::unique_ptr<zem::CCmdZem>(LONG origin)> make;
    // Origin 1 is a cut and reads "ausschneiden"; 0 and 2 both read "löschen".
    const char* texts[3];  // origin 0, 1, 2
  } rows[] = {
      {"LAD element",
       [&](LONG o) {
         return std::make_unique<zem::CCmdRemoveKopElements>(lad.impl, o, std::vector<CElement*>{contact});
       },
       {"KOP-Element löschen", "KOP-Element ausschneiden", "KOP-Element löschen"}},
      {"LAD elements",
       [&](LONG o) {
         // The same class as in the row before. For LAD the number of elements decides between the
         // singular and the plural text.
         return std::make_unique<zem::CCmdRemoveKopElements>(
             lad.impl, o, std::vector<CElement*>{contact, lad.ElementOf("b")});
       },
       {"KOP-Elemente löschen", "KOP-Elemente ausschneiden", "KOP-Elemente löschen"}},
      {"FBD element",
       [&](LONG o) { return std::make_unique<zem::CCmdRemoveFupElement>(fbd.impl, o, box); },
       {"FUP-Element löschen", "FUP-Element ausschneiden", "FUP-Element löschen"}},
      {"FBD elements",
       [&](LONG o) {
         // For FBD the class decides: this one uses the plural even though a single box is passed.
         return std::make_unique<zem::CCmdRemoveFupElements>(fbd.impl, o, std::vector<CElement*>{box});
       },
       {"FUP-Elemente löschen", "FUP-Elemente ausschneiden", "FUP-Elemente löschen"}},
  };
  for (const Row& row : rows)
    for (LONG origin : {0, 1, 2})
      EXPECT_EQ(row.make(origin)->GetDescription(), row.texts[origin]) << row.name << origin;
}

// RemoveManyEx as the control calls it: the resulting network, the undo
// text, and undo and redo to the exact XML.
struct RemoveRow {
  const char* name;
  const char* network;
  std::vector<const char*> selected;  // operands of the selected elements
  HRESULT hr;
  const char* text;  // afterwards
  const char* undo;
};

TEST(CmdEditRemove, RemoveManyScenarioTable) {
  // Removing c from a AND (b OR c) dissolves the branch as well and leaves a AND b. In the last
  // row the coil goes together with a, so what remains is the bare logic b, written without COIL.
  const RemoveRow rows[] = {
      {"one contact",
       "COIL ( =, x ) := a AND b",
       {"a"},
       S_OK,
       "COIL ( =, #\"x\"# ) :=#\"b\"# ",
       "KOP-Element löschen"},
      {"two contacts",
       "COIL ( =, x ) := a AND b AND c",
       {"a", "c"},
       S_OK,
       "COIL ( =, #\"x\"# ) :=#\"b\"# ",
       "KOP-Elemente löschen"},
      {"a branch row",
       "COIL ( =, x ) := a AND (b OR c)",
       {"c"},
       S_OK,
       "COIL ( =, #\"x\"# ) :=#\"a\"# AND #\"b\"# ",
       "KOP-Element löschen"},
      {"the only coil in a selection",
       "COIL ( =, x ) := a AND b",
       {"a", "x"},
       S_OK,
       "#\"b\"# ",
       "KOP-Elemente löschen"},
  };
  for (const RemoveRow& row : rows) {
    SCOPED_TRACE(row.name);
    Lad c(row.network);
    std::vector<CElement*> selected;
    // Resolved before the removal, while the operand texts still lead to their elements.
    for (const char* at : row.selected) selected.push_back(c.ElementOf(at));
    const std::string before = c.Xml();
    zem::test::ElementArray selection(selected, true);
    ComPtr<IConditionElement> next;
    ASSERT_EQ(c.face->RemoveManyEx(selection.Get(), &next), row.hr);
    EXPECT_EQ(c.Text(), row.text);
    EXPECT_EQ(zem::test::KopLinkFaults(c.impl), "");
    // One entry however many elements were selected, so a single undo brings them all back.
    ASSERT_EQ(c.Recorded(), 1);
    EXPECT_EQ(c.Description(0), row.undo);
    ExpectUndoRedo(c, before, c.Xml());
  }
}

// ---- through the server, as the control reaches it --------------------------------

// The condition made by its class id, its operand changed through
// IOperand.Text and the change taken back through the undo manager.
TEST(CmdEditServer, OperandChangeAndUndoThroughTheClassId) {
  // Has to come first: CreateInstance below finds the class through its registration. From here on
  // the test uses interfaces only, without the implementation pointer that Lad offers.
  ASSERT_EQ(zem::test::CallServerExport("DllRegisterServer"), S_OK);
  {
    ComPtr<ICondition3> c;
    ASSERT_EQ(tk::com::CreateInstance(CLSID_Condition3, &c), S_OK);
    ASSERT_EQ(c->SetBoolString(Bstr("COIL ( =, x ) := a AND b")), S_OK);
    // Reads the XML afresh on each call, so it gives the state at that moment. The check is EXPECT
    // because the lambda returns a value.
    const auto xml = [&] {
      Bstr text;
      EXPECT_EQ(c->GetXmlString(static_cast<StringOptionsConstants>(kShortCore), &text), S_OK);
      return tk::com::BstrToUtf8(text);
    };
    // The first contact: right of the start element.
    ComPtr<IConditionElement> start;
    ASSERT_EQ(c->get_StartElement(&start), S_OK);
    ComPtr<IKopNavigator> nav;
    ASSERT_EQ(start->QueryInterface(IKopNavigator::iid, nav.PutVoid()), S_OK);
    ComPtr<IKopNavigator> first;
    // In a AND b the right neighbour of the start element is the contact a, whose operand is then
    // reached through ISimpleObject.
    ASSERT_EQ(nav->GetRight(&first), S_OK);
    ComPtr<ISimpleObject> contact;
    ASSERT_EQ(first->QueryInterface(ISimpleObject::iid, contact.PutVoid()), S_OK);
    ComPtr<IOperand> op;
    ASSERT_EQ(contact->get_Instance(&op), S_OK);
    const std::string before = xml();
    ASSERT_EQ(op->put_Text(Bstr("c")), S_OK);
    const std::string after = xml();
    EXPECT_NE(after.find("N=\"c\""), std::string::npos) << after;
    EXPECT_EQ(op->put_Text(Bstr("c")), E_FAIL);  // no change, no entry
    ASSERT_EQ(c->put_Lock(zemLockStructure), S_OK);
    // "d" would be a real change, unlike the repeated "c" above, so this refusal comes from the
    // lock. The lock is lifted again before the undo.
    EXPECT_EQ(op->put_Text(Bstr("d")), E_FAIL);
    ASSERT_EQ(c->put_Lock(zemLockNothing), S_OK);
    ComPtr<IZemUndoManager> undo;
    ASSERT_EQ(c->get_UndoManager(&undo), S_OK);
    Bstr text;
    ASSERT_EQ(undo->get_Description(0, &text), S_OK);
    EXPECT_EQ(tk::com::BstrToUtf8(text), "Operand ändern");
    // Three texts were typed after loading but only one was accepted, so position 1 is empty.
    EXPECT_EQ(undo->get_Description(1, &text), E_INVALIDARG);
    ASSERT_EQ(undo->Undo(0), S_OK);
    EXPECT_EQ(xml(), before);
    ASSERT_EQ(undo->Redo(0), S_OK);
    EXPECT_EQ(xml(), after);
  }
  // Placed after the inner block, so that the smart pointers to the server's objects have been
  // released before it is unregistered.
  zem::test::CallServerExport("DllUnregisterServer");
}

}  // namespace cmd_edit_test
