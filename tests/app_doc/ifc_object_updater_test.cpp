// The block interface's step and transition structures following the chart:
// a renamed step and its undo, the low-memory members, the background
// check's thread, synchronising, and the declarations removed after a
// recompile.
#include "app/doc/ifc_object_updater.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/doc/doc_app.h"
#include "edit/commands/cmd_change.h"
#include "model/block_source.h"
#include "tests/app_doc/doc_open_fixture.h"

namespace ifc_object_updater_test {

using doc_open_fixture::DocumentTest;
using tk::com::Bstr;
using tk::com::ComPtr;
using tk::com::Variant;

// Fetches the item at a zero-based index through late-bound IDispatch. An answer that is no object
// leaves the returned pointer null, and Children takes that null as the end of the collection.
ComPtr<IIfxItem> At(IDispatch* collection, LONG index) {
  Variant result;
  tk::com::InvokeDispatch(collection, IFX_COLL_BY_INDEX, DISPATCH_METHOD, {Variant(static_cast<int>(index))},
                          &result);
  ComPtr<IIfxItem> item;
  // A VT_DISPATCH variant may still carry a null pointer, so both the type and the pointer are
  // tested before the query.
  if (result.vt == VT_DISPATCH && result.pdispVal)
    result.pdispVal->QueryInterface(IIfxItem::iid, reinterpret_cast<void**>(&item));
  return item;
}

// Collects an item's children by asking At for 0, 1, 2 and so on until it returns null; no count
// is read. The vector is a snapshot holding its own references, so a test may add or remove
// children while it walks the result.
std::vector<ComPtr<IIfxItem>> Children(IIfxItem* item) {
  ComPtr<IDispatch> all;
  item->get_Children(&all);
  std::vector<ComPtr<IIfxItem>> out;
  for (LONG i = 0;; ++i) {
    ComPtr<IIfxItem> child = At(all.Get(), i);
    if (!child) return out;
    out.push_back(child);
  }
}

// The getter comes in as a member pointer, so one helper serves both get_Name and get_TypeText.
// The HRESULT is not looked at; a getter that fails shows up through the text a test compares.
std::string Text(IIfxItem* item, HRESULT (IIfxItem::*get)(BSTR*)) {
  Bstr text;
  (item->*get)(&text);
  return text.ToUtf8();
}

// Inserts with index -1, which puts the child behind its siblings; the expected strings below
// depend on that order. The type is a Variant because callers pass either a type name such as
// "BOOL" or a number.
ComPtr<IIfxItem> Append(IIfxItem* parent, const std::string& name, const Variant& type) {
  ComPtr<IIfxItem> child;
  parent->InsertChild(-1, &child);
  child->put_Name(Bstr(name));
  child->SetType(type, Variant(), nullptr);
  return child;
}

// "name(member:type,...) ..." of an array of structures.
std::string Describe(IIfxItem* array) {
  // An array without structures gives the empty string, which the tests use to show that nothing
  // was mirrored. A structure without members still shows its brackets, as in "Gone()".
  std::string out;
  for (const auto& s : Children(array)) {
    if (!out.empty()) out += " ";
    out += Text(s.Get(), &IIfxItem::get_Name) + "(";
    std::string members;
    for (const auto& m : Children(s.Get())) {
      if (!members.empty()) members += ",";
      members += Text(m.Get(), &IIfxItem::get_Name) + ":" + Text(m.Get(), &IIfxItem::get_TypeText);
    }
    out += members + ")";
  }
  return out;
}

// The fixture shares the interface editor and the two arrays between its helpers and the tests.
// MakeArrays has to come first: it fills editor, steps and transitions, and NewSections works on
// that same editor.
class IfcObjectUpdaterTest : public DocumentTest {
 protected:
  // The interface editor's statics with their step and transition arrays,
  // as the compiler's link sets up a new interface.
  void MakeArrays(CTqDoc& doc) {
    // ASSERT_TRUE can only be used in a function returning void, so the results are handed over
    // through the members instead of a return value.
    ASSERT_TRUE(doc.GetInterfaceEditor());
    doc.GetInterfaceEditor()->QueryInterface(IIfxEditor::iid, reinterpret_cast<void**>(&editor));
    ASSERT_TRUE(editor);
    ComPtr<IIfxItem> objects;
    editor->get_ObjectsItem(&objects);
    ComPtr<IDispatch> found;
    // The statics item is found by its kind and not by its name or position; the first match is
    // taken.
    objects->ItemsOfKind(1, Variant(static_cast<int>(IFX_KIND_FIXED1)), 0, &found);
    ComPtr<IIfxItem> statics = At(found.Get(), 0);
    ASSERT_TRUE(statics);
    // The compile session's link makes them when it sets up the interface.
    for (const auto& child : Children(statics.Get())) {
      LONG kind = 0;
      child->get_Kind(&kind);
      // The null tests make the first child of each kind win; a later one of the same kind is
      // passed over.
      if (kind == IFX_KIND_FIXED2 && !steps) steps = child;
      if (kind == IFX_KIND_FIXED4 && !transitions) transitions = child;
    }
    // Appended only when the loop found none, so arrays that already exist are used again and not
    // doubled.
    if (!steps) steps = Append(statics.Get(), "Steps", Variant(static_cast<int>(IFX_KIND_FIXED2)));
    if (!transitions)
      transitions = Append(statics.Get(), "Transitions", Variant(static_cast<int>(IFX_KIND_FIXED4)));
  }
  // A new interface's five sections by their kinds.
  std::map<LONG, ComPtr<IIfxItem>> NewSections() {
    // Needs the editor from MakeArrays. The sections are read from the root after the creation, so
    // the map holds the items of the interface just made.
    editor->CreateInterface(0);
    ComPtr<IIfxItem> root;
    editor->get_RootItem(&root);
    std::map<LONG, ComPtr<IIfxItem>> sections;
    for (const auto& s : Children(root.Get())) {
      LONG kind = 0;
      s->get_Kind(&kind);
      // Two sections of one kind would share an entry, so a map of five entries also proves five
      // different kinds.
      sections[kind] = s;
    }
    return sections;
  }
  // Finds the step anew on each call, counting from 0 in column-first order over the steps alone.
  // Its name is therefore the current one, also after a rename.
  static CNode* Step(CTqDoc& doc, int index) {
    CNetIterator all(doc.GetBlock(), kFilterSteps, kModeColumnFirst, nullptr);
    return all.at(index);
  }

  ComPtr<IIfxEditor> editor;
  ComPtr<IIfxItem> steps, transitions;
};

TEST_F(IfcObjectUpdaterTest, ARenamedStepMovesItsStructureAndUndoMovesItBack) {
  auto doc = NewChart(FB(7));
  MakeArrays(*doc);
  CIfcObjectUpdater* updater = doc->GetIfcObjectUpdate();
  ASSERT_TRUE(updater);
  // Both arrays are filled from the chart first, so the rename finds a structure to move and does
  // not merely add one.
  updater->SyncSteps();
  updater->SyncTransitions();
  // Kept as a copy, since the step's own name changes below and the undo is measured against the
  // old one.
  const std::string first = Step(*doc, 0)->GetName();
  EXPECT_EQ(Describe(steps.Get()), first + "(X:BOOL,T:TIME,U:TIME)");
  const std::string transitionsBefore = Describe(transitions.Get());
  EXPECT_NE(transitionsBefore.find("(TT:"), std::string::npos) << transitionsBefore;

  // From here on the test calls no updater method itself, so the updater must be attached before
  // the command runs for the new name to reach the arrays.
  doc->AttachInterfaceUpdater();
  CCmdChangeStep rename(doc.get(), CCmdChangeStep::kName);
  rename.SetTarget(Step(*doc, 0));
  rename.SetText("Fill");
  ASSERT_TRUE(rename.Do(nullptr));
  EXPECT_EQ(Describe(steps.Get()), "Fill(X:BOOL,T:TIME,U:TIME)");
  rename.Undo(nullptr);
  EXPECT_EQ(Describe(steps.Get()), first + "(X:BOOL,T:TIME,U:TIME)");
  rename.Redo(nullptr);
  EXPECT_EQ(Describe(steps.Get()), "Fill(X:BOOL,T:TIME,U:TIME)");
  // Compared after do, undo and redo together: renaming a step must leave the transitions'
  // structures alone.
  EXPECT_EQ(Describe(transitions.Get()), transitionsBefore);
}

// The operand chooser asks the interface editor's document for the names
// that begin with the operand and shows them 2 pixels below the edit
// control; a pending interface update is done first, and a choice does not
// run inside another.
TEST_F(IfcObjectUpdaterTest, TheOperandChooserOffersTheDeclaredNamesBelowTheEditControl) {
  auto doc = NewChart(FB(7));
  MakeArrays(*doc);
  auto sections = NewSections();
  Append(sections[IFX_KIND_INPUT].Get(), "Start", Variant("BOOL"));
  Append(sections[IFX_KIND_OUTPUT].Get(), "Stoerung", Variant("BOOL"));
  Append(sections[IFX_KIND_TEMP].Get(), "Summe", Variant("INT"));
  Append(sections[IFX_KIND_STATIC].Get(), "Motor", Variant("BOOL"));
  CIfcObjectUpdater* updater = doc->GetIfcObjectUpdate();
  ASSERT_TRUE(updater);
  // Creates the pending update; IsChanged is false at the end only if ChooseOperand has carried it
  // out.
  updater->MarkChanged();

  std::vector<std::string> offered;
  CPoint at;
  std::string pick = "Stoerung";
  // Starts as TRUE so that the later EXPECT_FALSE can hold only if the picker ran and the inner
  // call was refused.
  BOOL nested = TRUE;
  const CTqDoc::OperandPicker picker = [&](const std::vector<std::string>& choices, CPoint screen) {
    offered = choices;
    at = screen;
    std::string inner;
    // Called while the outer choice is still waiting for its picker. The same picker is passed in,
    // so without the refusal the two would call each other without end.
    nested = doc->ChooseOperand(0, 1, TRUE, CRect(), "S", inner, picker);
    return pick;
  };
  std::string chosen;
  // The lower-case "st" finds "Start" and "Stoerung", so case does not count; "Summe" and "Motor"
  // do not begin with it. The rectangle's left edge 100 and bottom 220 give the point (100, 220 +
  // 2) = (100, 222).
  EXPECT_TRUE(doc->ChooseOperand(4, 6, TRUE, CRect(100, 200, 300, 220), "st", chosen, picker));
  EXPECT_EQ(chosen, "Stoerung");
  EXPECT_EQ(offered, (std::vector<std::string>{"Start", "Stoerung"}));
  EXPECT_EQ(at, CPoint(100, 222));
  EXPECT_FALSE(nested);
  EXPECT_FALSE(updater->IsChanged());

  // Every section offers its names; nothing picked, or nothing to offer.
  pick.clear();
  // Emptied because it still holds "Stoerung"; the last check then shows that neither failed call
  // wrote a choice.
  chosen.clear();
  EXPECT_FALSE(doc->ChooseOperand(0, 1, FALSE, CRect(), "S", chosen, picker));
  // The picker was called and its list filled even though the call returned FALSE: the empty pick
  // made it fail, not a lack of names. "Summe" joins the list because the operand is now just "S".
  EXPECT_EQ(offered, (std::vector<std::string>{"Start", "Stoerung", "Summe"}));
  // Emptied so that the check below can tell that "X" brought no names to the picker.
  offered.clear();
  EXPECT_FALSE(doc->ChooseOperand(0, 1, TRUE, CRect(), "X", chosen, picker));
  EXPECT_TRUE(offered.empty());
  EXPECT_TRUE(chosen.empty());
}

TEST_F(IfcObjectUpdaterTest, LowMemoryStepsHaveNoU) {
  auto doc = NewChart(FB(7));
  MakeArrays(*doc);
  // The level must be set before the step is defined, because the member list is chosen when the
  // structure is made: X and T here, against X, T and U in the other tests.
  doc->GetBlock()->GetSettings().ssbLevel = source_settings::kLowMem;
  doc->GetIfcObjectUpdate()->OnStepDefined(Step(*doc, 0)->GetName());
  EXPECT_EQ(Describe(steps.Get()), Step(*doc, 0)->GetName() + "(X:BOOL,T:TIME)");
}

// Two ways of keeping definitions out of the interface: one for a thread, one for a scope. In both
// cases DefineStep must still return 0, so the compiler's own work goes on and only the mirroring
// stops.
TEST_F(IfcObjectUpdaterTest, NothingIsMirroredFromASuppressedThreadOrWhileDisabled) {
  auto doc = NewChart(FB(7));
  MakeArrays(*doc);
  doc->AttachInterfaceUpdater();
  CCompiler* front = doc->GetCompiler();
  CIfcObjectUpdater* updater = doc->GetIfcObjectUpdate();
  // The suppressing object is created inside the thread whose calls it is to silence. The join
  // before the next block keeps the two threads from using the compiler at the same time.
  std::thread check([&] {
    CIfcThreadSuppress quiet(updater);
    EXPECT_EQ(front->DefineStep(40, "Quiet"), 0);
  });
  check.join();
  {
    // The braces end the suspension before "Heard" is defined; that step shows that mirroring
    // works again after both guards are gone.
    CIfcUpdateSuspend suspended(updater);
    EXPECT_EQ(front->DefineStep(41, "Trial"), 0);
  }
  EXPECT_EQ(Describe(steps.Get()), "");
  EXPECT_EQ(front->DefineStep(42, "Heard"), 0);
  EXPECT_EQ(Describe(steps.Get()), "Heard(X:BOOL,T:TIME,U:TIME)");
  EXPECT_EQ(front->UndefineStep(42, "Heard"), 0);
  EXPECT_EQ(Describe(steps.Get()), "");
}

TEST_F(IfcObjectUpdaterTest, SynchronisingMendsTheMembersAndAddsWhatIsMissing) {
  auto doc = NewChart(FB(7));
  MakeArrays(*doc);
  const std::string first = Step(*doc, 0)->GetName();
  // The structure is wrong in two ways: T and U are missing, and "Extra" does not belong. X is
  // already right.
  ComPtr<IIfxItem> old = Append(steps.Get(), first, Variant(15003));
  Append(old.Get(), "X", Variant("BOOL"));
  Append(old.Get(), "Extra", Variant("INT"));
  Append(steps.Get(), "Gone", Variant(15003));  // no step of that name: kept
  doc->GetIfcObjectUpdate()->SyncSteps();
  // "Extra" has gone and T and U were added in their places. "Gone" stays, and stays empty:
  // members are mended only where the chart has a step of that name.
  EXPECT_EQ(Describe(steps.Get()), first + "(X:BOOL,T:TIME,U:TIME) Gone()");
}

TEST_F(IfcObjectUpdaterTest, PendingRemovalsTakeTheFirstSectionThatHoldsTheName) {
  auto doc = NewChart(FB(7));
  MakeArrays(*doc);
  std::map<LONG, ComPtr<IIfxItem>> section = NewSections();
  ASSERT_EQ(section.size(), 5u);
  // "Start" stands in two sections on purpose, to show that one list entry removes one
  // declaration, the one in the input section.
  Append(section[IFX_KIND_INPUT].Get(), "Start", Variant("BOOL"));
  Append(section[IFX_KIND_STATIC].Get(), "Start", Variant("BOOL"));
  Append(section[IFX_KIND_STATIC].Get(), "Motor", Variant(255));
  Append(section[IFX_KIND_STATIC].Get(), "Motor_1", Variant(255));
  Append(section[IFX_KIND_STATIC].Get(), "Motor_2", Variant("INT"));
  // "Kept" and "Empty" have the same type, and neither is on the list of names; they differ in
  // name and attribute. Even so "Empty" leaves the section, so the call clears more than the names
  // it is given.
  ComPtr<IIfxItem> kept = Append(section[IFX_KIND_TEMP].Get(), "Kept", Variant(255));
  kept->put_Attribute(Variant("marked"));
  ComPtr<IIfxItem> empty = Append(section[IFX_KIND_TEMP].Get(), "Empty", Variant(255));
  empty->put_Attribute(Variant(""));

  // The first entry carries leading blanks and a block prefix, and still has to match the plain
  // name "Start". "Unknown" matches nothing, yet it must leave the list like the others.
  std::vector<std::string> names = {"  DB5.Start", "Motor", "Unknown"};
  doc->GetIfcObjectUpdate()->ApplyPendingRemovals(names);
  EXPECT_TRUE(names.empty());
  const auto names_of = [&](LONG kind) {
    std::string out;
    for (const auto& c : Children(section[kind].Get())) out += Text(c.Get(), &IIfxItem::get_Name) + " ";
    return out;
  };
  EXPECT_EQ(names_of(IFX_KIND_INPUT), "");
  // Of "Motor", "Motor_1" and "Motor_2" the entry "Motor" takes the last, the one declared as INT.
  // The static "Start" survives because the input section was searched first.
  EXPECT_EQ(names_of(IFX_KIND_STATIC), "Start Motor Motor_1 ")
      << "a generated name goes by its numbered form";
  EXPECT_EQ(names_of(IFX_KIND_TEMP), "Kept ");
}

// A full rebuild shows its progress: text 57672, a step per step and
// transition, the end.
TEST_F(IfcObjectUpdaterTest, ARebuildStepsTheStatusBarsProgressOncePerNode) {
  auto doc = NewChart(FB(7));
  MakeArrays(*doc);
  // One list for all three hooks, so the comparison also covers the order of the calls and not
  // just their number.
  std::vector<std::string> seen;
  DocApp().beginProgress = [&seen](UINT text, int range) {
    seen.push_back("begin " + std::to_string(text) + " " + std::to_string(range));
  };
  DocApp().stepProgress = [&seen] { seen.push_back("step"); };
  DocApp().progressText = [&seen](UINT text) { seen.push_back("text " + std::to_string(text)); };
  doc->GetIfcObjectUpdate()->Rebuild();
  // The hooks belong to the application object and refer to the local list, so they are taken out
  // before the list goes out of scope.
  DocApp().beginProgress = nullptr;
  DocApp().stepProgress = nullptr;
  DocApp().progressText = nullptr;
  std::size_t nodes = 0;
  // Counts with the filter for steps and transitions, independently of the updater, to get the
  // range the progress should announce.
  for (CNode* node : CNetIterator(doc->GetBlock(), kFilterStepsAndTransitions, kModeColumnFirst, nullptr)) {
    (void)node;
    ++nodes;
  }
  // With a single node, one step per node could not be told from one step per rebuild.
  ASSERT_GT(nodes, 1u);
  // For two nodes the list would read "begin 57672 2", "step", "step", "text 0".
  std::vector<std::string> expected{"begin 57672 " + std::to_string(nodes)};
  expected.insert(expected.end(), nodes, "step");
  expected.push_back("text 0");
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(doc->GetIfcObjectUpdate()->IsRebuilt());
  EXPECT_NE(Describe(steps.Get()), "");
}

// After an open that found obsolete declarations: they leave the interface,
// the list is empty and message 7634 names the interface's root, whose
// prefix shows the item's section, name and comment.
TEST_F(IfcObjectUpdaterTest, TheRecompilersEntriesLeaveTheInterfaceWithMessage7634) {
  auto doc = NewChart(FB(7));
  MakeArrays(*doc);
  std::map<LONG, ComPtr<IIfxItem>> sections = NewSections();
  ComPtr<IIfxItem> input = sections[IFX_KIND_INPUT], statics = sections[IFX_KIND_STATIC];
  ASSERT_TRUE(input && statics);
  ComPtr<IIfxItem> root;
  editor->get_RootItem(&root);
  Append(statics.Get(), "Old", Variant("INT"));
  ComPtr<IIfxItem> kept = Append(input.Get(), "Enable", Variant("BOOL"));
  kept->put_Comment(Bstr("Freigabe"));
  doc->GetBlock()->GetRecompilerEntries() = {"DB7.Old"};
  // Opening the chart may already have left messages, so the check is for growth and not for a
  // fixed number.
  const int before = doc->GetMessageList().GetErrorCount();
  doc->EnterRecompilerEntries();
  EXPECT_TRUE(doc->GetBlock()->GetRecompilerEntries().empty());
  std::string left;
  for (const auto& c : Children(statics.Get())) left += Text(c.Get(), &IIfxItem::get_Name) + " ";
  EXPECT_EQ(left.find("Old "), std::string::npos) << left;
  ASSERT_GT(doc->GetMessageList().GetErrorCount(), before);
  LONG rootId = 0;
  root->get_Id(&rootId);
  bool found = false;
  // GetMessage returns null past the last message, which ends the loop. All messages are searched,
  // since 7634 need not be the first.
  for (int i = 0; const CCompileMessage* m = doc->GetMessageList().GetMessage(i); ++i)
    if (m->number == 7634) {
      found = true;
      EXPECT_EQ(m->locationKind, 120);
      // The message points at the root and not at "Old", whose item has left the interface by
      // then.
      EXPECT_EQ(m->element, rootId);
    }
  EXPECT_TRUE(found);

  // The item a message at the interface names.
  LONG id = 0;
  kept->get_Id(&id);
  const auto item = doc->DescribeInterfaceItem(id);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->sectionCode, IFX_KIND_INPUT);
  EXPECT_EQ(item->name, "Enable");
  EXPECT_EQ(item->text, "Freigabe");
  // An identity without an item gives an empty result, not a blank description.
  EXPECT_FALSE(doc->DescribeInterfaceItem(-12345));
  tk::online::ErrorHooks hooks;
  // The prefix is built outside the document, so this hook is its way to the item. It captures the
  // local doc by reference and is therefore taken out again right after use.
  hooks.interfaceItem = [&doc](LONG identity) { return doc->DescribeInterfaceItem(identity); };
  tk::online::SetErrorHooks(std::move(hooks));
  CCompileMessage message;
  message.locationKind = 120;
  message.element = id;
  const std::string prefix = CCompilerError::LocationPrefix(message);
  tk::online::SetErrorHooks({});
  // Section, name and comment come together here: IFX_KIND_INPUT is shown as "IN", the name stands
  // in quotes and the comment follows the closing bracket.
  EXPECT_NE(prefix.find("IN 'Enable') Freigabe"), std::string::npos) << prefix;
}

}  // namespace ifc_object_updater_test
