// The interface editor of the block window without a display: the rows it
// shows, a variable typed and refused, its steps undone and redone through
// the document's step list, the events its container gets, the state kept
// in the window layout, and the bar view's handling of those events.
#include <gtest/gtest.h>

#include <cstdlib>

#include "edit/commands/ifx_cmd.h"
#include "platform/com/safearray.h"
#include "platform/ui/key_state.h"
#include "tests/ifxeditor/ifx_test_env.h"
#include "views/ifx/ifx_editor_control.h"
#include "views/ifx/view_ifx.h"

namespace {

using namespace ifxtest;

// The variable exists for its initializer, which registers the environment before main runs the
// tests. GoogleTest takes ownership of the pointer and deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const g_server =
    ::testing::AddGlobalTestEnvironment(new RegisteredServer);

// One event as the fixture's sink recorded it. `names` is filled for a changed event that carries
// an array of items and stays empty otherwise.
struct Event {
  DISPID id;
  LONG step;
  std::vector<std::string> names;
};

// Each test starts with Start : BOOL in the input section and Count : INT in the static one. They
// are added through the editor before the core is attached, so `events` holds just what the test
// itself causes.
class IfxEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    editor = NewEditor();
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->CreateInterface(1), S_OK);
    in = Section(editor.Get(), IFX_KIND_INPUT);
    Add(in.Get(), "Start", "BOOL");
    Add(Section(editor.Get(), IFX_KIND_STATIC).Get(), "Count", "INT");
    steps = tk::com::MakeComObject<CIfxStepList>();
    core.SetStepList(steps.Get());
    // The sink captures the fixture, and its recorded events are what the tests read step numbers
    // from. It also plays the container: it answers the concerns question through the by-reference
    // third argument.
    core.SetEventSink([this](DISPID id, std::vector<Variant>& args) {
      Event e{id, args[0].lVal, {}};
      if (id == IFXED_EVENT_CHANGED && args[1].vt == (VT_ARRAY | VT_DISPATCH)) {
        // Starting at -1 keeps the loop from running when the bound can't be read or the array is
        // empty; an array of one item has the upper bound 0 and gives one pass.
        LONG hi = -1;
        SafeArrayGetUBound(args[1].parray, 1, &hi);
        for (LONG i = 0; i <= hi; ++i) {
          IDispatch* d = nullptr;
          // SafeArrayGetElement hands out a counted reference for a dispatch element, which the
          // Release below gives back.
          SafeArrayGetElement(args[1].parray, &i, &d);
          e.names.push_back(Name(Item(d).Get()));
          d->Release();
        }
      }
      // The core reads its answer from here once the sink returns: 0 lets the edit go on, 1
      // refuses it.
      if (id == IFXED_EVENT_CONCERNS) *args[2].plVal = concerns;
      events.push_back(e);
    });
    ASSERT_EQ(core.SetInterfaceObject(editor.Get()), S_OK);
  }
  // Detaches the core while the editor still exists. A test may have detached it already, so a
  // second null must do no harm.
  void TearDown() override { core.SetInterfaceObject(nullptr); }

  // One space of indent for each level, so a variable directly in a section reads " Start : BOOL"
  // and a section heading has no indent.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const CIfxRow& r : core.Rows()) out.push_back(std::string(r.level, ' ') + r.text);
    return out;
  }
  // Finds the first row whose text begins with `text`, without the indent that Texts() adds, or
  // -1. As it is a prefix match, "Start" would also fit "Start_1 : BOOL"; add " :" to mean the
  // whole name.
  int RowOf(const std::string& text) const {
    const auto& rows = core.Rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].text.rfind(text, 0) == 0) return static_cast<int>(i);
    return -1;
  }
  // The whole interface as text. Comparing it before and after shows a change anywhere, not just
  // in the rows a test looks at.
  std::string Declaration() {
    Bstr text;
    editor->GetDeclarationText(Variant(true), &text);
    return text.ToUtf8();
  }

  // Members are destroyed in reverse order, so `core` goes before the step list and the editor it
  // was given.
  ComPtr<IIfxEditor> editor;
  ItemPtr in;
  ComPtr<CIfxStepList> steps;
  CIfxEditorCore core;
  std::vector<Event> events;
  LONG concerns = 0;
};

TEST_F(IfxEditor, ShowsTheFiveSectionsWithTheirVariables) {
  // Sections without variables still have their heading row. The fixture sets no resource library,
  // and the texts are German then.
  const std::vector<std::string> expected{
      "Eingangsparameter (VAR_INPUT)",  " Start : BOOL",
      "Ausgangsparameter (VAR_OUTPUT)", "Durchgangsparameter (VAR_IN_OUT)",
      "Statische Variablen (VAR)",      " Count : INT",
      "Temporäre Variablen (VAR_TEMP)"};
  EXPECT_EQ(Texts(), expected);
  // Without an interface there is nothing to show or to do.
  core.SetInterfaceObject(nullptr);
  EXPECT_TRUE(core.Rows().empty());
  EXPECT_FALSE(core.CanInsert());
  EXPECT_FALSE(core.BeginInsert());
}

TEST_F(IfxEditor, TakesItsTextsFromTheProgramsResourceFile) {
  const char* source = std::getenv("TK_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "TK_SOURCE_DIR not set";
  ::setenv("TK_RESOURCE_DIR", (std::string(source) + "/platform/resources/res").c_str(), 1);
  // The directory variable is needed just for this call. The rows change at once, without
  // attaching the interface again, and stay English after the variable is removed.
  EXPECT_EQ(core.SetResourceLibrary("tkresb.xml"), 0);
  ::unsetenv("TK_RESOURCE_DIR");
  EXPECT_EQ(core.Rows().at(0).text, "Input parameters (VAR_INPUT)");
  core.Select(RowOf("Input"));
  ASSERT_TRUE(core.BeginInsert());
  core.Type("Motor");
  // "Motor" has no colon and no type, so the line is refused with the message from the same
  // resource file.
  EXPECT_EQ(core.CommitEdit(), S_FALSE);
  EXPECT_EQ(core.Message(), "Expected: \"name : type\".");
}

TEST_F(IfxEditor, AVariableTypedIsOneStepThatUndoesAndRedoes) {
  const std::string before = Declaration();
  core.Select(RowOf("Eingangsparameter"));
  // With a section heading selected, the new variable goes to the end of that section, here after
  // Start.
  ASSERT_TRUE(core.BeginInsert());
  core.Type("Moto");
  core.Type("rr");
  // "Moto" and "rr" make "Motorr"; the backspace leaves "Motor", to which the type is then added.
  core.Backspace();
  core.Type(" : BOOL");
  EXPECT_EQ(core.EditText(), "Motor : BOOL");
  ASSERT_EQ(core.CommitEdit(), S_OK);
  EXPECT_FALSE(core.IsEditing());
  EXPECT_EQ(Names(in.Get()), (std::vector<std::string>{"Start", "Motor"}));
  EXPECT_EQ(core.Rows()[static_cast<std::size_t>(core.Selection())].text, "Motor : BOOL");
  const std::string after = Declaration();
  // The container heard of the step with the new item.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, IFXED_EVENT_CHANGED);
  EXPECT_EQ(events[0].names, std::vector<std::string>{"Motor"});
  // The step number from the event is the key for all that follows: the list's text, undo and
  // redo, and the driver's.
  const LONG step = events[0].step;
  EXPECT_EQ(steps->Text(step), "Variable Motor einfügen");

  // The step list takes it back and forth through its dispatch ids.
  Variant result;
  // Id 6 takes the step back, 5 runs it again and 3 gives its text. The call's own S_OK says just
  // that it was dispatched; the 0 in the result says that the step was found and done.
  ASSERT_EQ(
      tk::com::InvokeDispatch(steps.Get(), 6, DISPATCH_METHOD, {Variant(static_cast<int>(step))}, &result),
      S_OK);
  EXPECT_EQ(result.lVal, 0);
  EXPECT_EQ(Declaration(), before);
  EXPECT_EQ(RowOf("Motor"), -1);
  ASSERT_EQ(
      tk::com::InvokeDispatch(steps.Get(), 5, DISPATCH_METHOD, {Variant(static_cast<int>(step))}, &result),
      S_OK);
  EXPECT_EQ(Declaration(), after);
  EXPECT_NE(RowOf("Motor : BOOL"), -1);
  ASSERT_EQ(
      tk::com::InvokeDispatch(steps.Get(), 3, DISPATCH_METHOD, {Variant(static_cast<int>(step))}, &result),
      S_OK);
  EXPECT_EQ(result.ToUtf8(), "Variable Motor einfügen");
  // An unknown step changes nothing.
  EXPECT_EQ(steps->Undo(step + 100), 1);
  EXPECT_EQ(Declaration(), after);

  // The steps' driver, as the document's undo list calls it.
  const IfxCmd driver(steps.Get());
  // The driver gives the umlaut as one byte, unlike the step list's own text above. The escape
  // ends before the "g", which is no hex digit.
  EXPECT_EQ(driver.GetText(step), "Variable Motor einf\xFCgen") << "the editor's code page";
  // Starts at a value neither outcome uses, so the 0 below must have been written by the call. An
  // unknown step is still S_OK and shows up as the answer 1; a driver without a list fails with
  // E_POINTER.
  LONG answer = -1;
  ASSERT_EQ(driver.Undo(step, &answer), S_OK);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(Declaration(), before);
  ASSERT_EQ(driver.Redo(step, &answer), S_OK);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(Declaration(), after);
  ASSERT_EQ(driver.Undo(step + 100, &answer), S_OK);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(driver.GetText(step + 100), "");
  EXPECT_EQ(IfxCmd(nullptr).Undo(step), E_POINTER);
}

TEST_F(IfxEditor, ChangesRenamesAndRetypesInOneStep) {
  core.Select(RowOf("Count"));
  ASSERT_TRUE(core.BeginChange());
  EXPECT_EQ(core.EditText(), "Count : INT");
  // Cancelling drops the edit, so the next BeginChange starts again from the row's text.
  core.CancelEdit();
  ASSERT_TRUE(core.BeginChange());
  // "Count : INT" has 5 + 3 + 3 = 11 characters, so this empties the line. The new text has no
  // spaces around its colon; the row shows them all the same.
  for (int i = 0; i < 11; ++i) core.Backspace();
  core.Type("Total:DINT");
  ASSERT_EQ(core.CommitEdit(), S_OK);
  EXPECT_NE(RowOf("Total : DINT"), -1);
  ASSERT_EQ(events.size(), 3u);  // asked first, then the change and the item
  EXPECT_EQ(events[0].id, IFXED_EVENT_CONCERNS);
  EXPECT_EQ(events[1].id, IFXED_EVENT_CHANGED);
  EXPECT_EQ(events[2].id, IFXED_EVENT_ITEM);
  // The step of the changed event covers both the new name and the new type, so one undo brings
  // back "Count : INT".
  EXPECT_EQ(core.Undo(events[1].step), 0);
  EXPECT_NE(RowOf("Count : INT"), -1);
}

TEST_F(IfxEditor, RefusesBadLinesAndTheChartsOwnDeclarations) {
  const std::string before = Declaration();
  core.Select(RowOf("Start"));
  // In order: nothing at all, no colon, no name, no type, a name starting with a digit, a hyphen
  // in the name, and a semicolon in the type.
  for (const char* line : {"", "Motor", ": BOOL", "Motor :", "1x : BOOL", "a-b : BOOL", "x : BO;OL"}) {
    ASSERT_TRUE(core.BeginInsert()) << line;
    core.Type(line);
    EXPECT_EQ(core.CommitEdit(), S_FALSE) << line;
    // A refused line stays open for correction, so it must be cancelled before the next insert
    // begins.
    EXPECT_TRUE(core.IsEditing());
    EXPECT_EQ(core.Message(), "Erwartet wird \"Name : Typ\".");
    core.CancelEdit();
  }
  // A declaration the chart says is its own stays.
  concerns = 1;
  // Delete answers 1 for a refusal, where 0 means done. A change can still be opened and typed;
  // its refusal comes at the commit.
  EXPECT_EQ(core.Delete(), 1);
  ASSERT_TRUE(core.BeginChange());
  core.Type("X");
  EXPECT_EQ(core.CommitEdit(), S_FALSE);
  core.CancelEdit();
  EXPECT_EQ(Declaration(), before);
  // Neither the malformed lines nor the refused edits raised a changed event; the container was
  // asked and told nothing more.
  for (const Event& e : events) EXPECT_EQ(e.id, IFXED_EVENT_CONCERNS);
}

TEST_F(IfxEditor, DeleteCopyAndPaste) {
  core.Select(RowOf("Eingangsparameter"));
  // A section heading can be selected, but it is no variable to delete or copy.
  EXPECT_FALSE(core.CanDelete());
  EXPECT_FALSE(core.CanCopy());
  core.Select(RowOf("Start"));
  ASSERT_EQ(core.Copy(), 0);
  // Paste goes by the selection, so the input variable lands in the static section, after Count.
  core.Select(RowOf("Statische"));
  ASSERT_TRUE(core.CanPaste());
  ASSERT_EQ(core.Paste(), 0);
  // The name is taken: the copy gets a number.
  EXPECT_EQ(Names(Section(editor.Get(), IFX_KIND_STATIC).Get()),
            (std::vector<std::string>{"Count", "Start_1"}));
  // The colon tells the original from the pasted "Start_1 : BOOL".
  core.Select(RowOf("Start :"));
  ASSERT_EQ(core.Cut(), 0);
  EXPECT_TRUE(Names(in.Get()).empty());
  // The last event carries the step of the cut, so this brings Start back and leaves the paste as
  // a step of its own.
  EXPECT_EQ(core.Undo(events.back().step), 0);
  EXPECT_EQ(Names(in.Get()), std::vector<std::string>{"Start"});
}

TEST_F(IfxEditor, KeepsItsStateInTheLayoutAndRefusesOthers) {
  core.Select(RowOf("Count"));
  core.SetTopRow(2);
  const std::vector<uint8_t> state = core.GetState();
  // A second core on the same interface shows that the state bytes alone carry the selection and
  // the top row.
  CIfxEditorCore other;
  other.SetInterfaceObject(editor.Get());
  ASSERT_TRUE(other.SetState(state));
  EXPECT_EQ(other.Selection(), RowOf("Count"));
  EXPECT_EQ(other.TopRow(), 2);
  // A state one byte short is refused, as is an empty one.
  std::vector<uint8_t> cut(state.begin(), state.end() - 1);
  EXPECT_FALSE(other.SetState(cut));
  EXPECT_FALSE(other.SetState({}));
  other.SetInterfaceObject(nullptr);
}

// The symbol assignment's selection: every named variable found is
// selected (the first as the selection), case ignored; moving the
// selection drops the others; no name found changes nothing.
TEST_F(IfxEditor, NamedVariablesAreSelectedTogether) {
  // Added behind the core's back through the editor, so the rows need the Refresh below before
  // RowOf can find Stop.
  Add(in.Get(), "Stop", "BOOL");
  core.Refresh();
  const int start = RowOf("Start"), stop = RowOf("Stop"), count = RowOf("Count");
  ASSERT_GE(start, 0);
  ASSERT_GE(stop, 0);
  ASSERT_GE(count, 0);
  core.Select(stop);
  EXPECT_EQ(core.SelectNames({"Unknown", "IN"}), 0);
  EXPECT_EQ(core.Selection(), stop);
  // The leading # and the quotes are ignored in matching. The answer counts the variables found:
  // Count and Start make 2, "Nothing" adds none.
  EXPECT_EQ(core.SelectNames({"count", "#\"START\"", "Nothing"}), 2);
  // "First" goes by the rows, not by the list of names: Start stands above Count though "count"
  // was asked for first.
  EXPECT_EQ(core.Selection(), start);
  EXPECT_TRUE(core.IsMarked(count));
  EXPECT_FALSE(core.IsMarked(stop));
  // A refresh keeps the marks on their variables.
  core.Refresh();
  EXPECT_TRUE(core.IsMarked(RowOf("Count")));
  core.Select(stop);
  EXPECT_FALSE(core.IsMarked(RowOf("Count")));
}

TEST_F(IfxEditor, TheDispatchObjectAnswersItsContainer) {
  auto control = tk::com::MakeComObject<CIfxEditorControl>();
  ASSERT_TRUE(control);
  IDispatch* d = control.Get();
  Variant result;
  // No interface yet is not an error: the answer is a dispatch value holding null.
  EXPECT_EQ(tk::com::InvokeDispatch(d, IFXED_INTERFACE_GET, DISPATCH_PROPERTYGET, {}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_DISPATCH);
  EXPECT_EQ(result.pdispVal, nullptr);
  ASSERT_EQ(tk::com::InvokeDispatch(d, IFXED_INTERFACE, DISPATCH_PROPERTYPUT,
                                    {Variant(static_cast<IDispatch*>(editor.Get()))}),
            S_OK);
  EXPECT_EQ(tk::com::InvokeDispatch(d, IFXED_CAN_NEW_LINE, DISPATCH_METHOD, {}, &result), S_OK);
  EXPECT_EQ(result.boolVal, VARIANT_FALSE);  // nothing selected
  EXPECT_EQ(tk::com::InvokeDispatch(d, IFXED_FIND, DISPATCH_METHOD, {Variant("Count")}, &result), S_OK);
  // 0 means found, and the find also selects the variable, which is why deleting is possible right
  // after.
  EXPECT_EQ(result.lVal, 0);
  EXPECT_EQ(tk::com::InvokeDispatch(d, IFXED_CAN_DELETE, DISPATCH_METHOD, {}, &result), S_OK);
  EXPECT_NE(result.boolVal, VARIANT_FALSE);
  // The state as a byte array, back in.
  Variant state;
  ASSERT_EQ(tk::com::InvokeDispatch(d, IFXED_STATE, DISPATCH_PROPERTYGET, {}, &state), S_OK);
  EXPECT_EQ(state.vt, VT_ARRAY | VT_UI1);
  EXPECT_EQ(tk::com::InvokeDispatch(d, IFXED_STATE, DISPATCH_PROPERTYPUT, {state}), S_OK);
  EXPECT_EQ(tk::com::InvokeDispatch(d, IFXED_STATE, DISPATCH_PROPERTYPUT, {Variant(3)}), E_INVALIDARG);
  // The resource file by a plain name only.
  for (const char* name : {"../tkresa.xml", "/etc/passwd", "tkresq.xml", "other.xml"}) {
    // A refused name is no failed call: it returns S_OK with the result 1.
    EXPECT_EQ(tk::com::InvokeDispatch(d, IFXED_RESOURCES, DISPATCH_METHOD, {Variant(name)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 1) << name;
  }
  // The font object of the editor.
  ASSERT_EQ(tk::com::InvokeDispatch(d, -512, DISPATCH_PROPERTYGET, {}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_DISPATCH);
  EXPECT_NE(result.pdispVal, nullptr);
  control->Core().SetInterfaceObject(nullptr);
}

// The bar view's side of the events, with the document as a double.
class FakeDoc : public IIfxViewDocument {
 public:
  IDispatch* InterfaceObject() override { return nullptr; }
  std::string ResourceLibraryName() override { return "tkresa.xml"; }
  bool IsEditAllowed() override { return true; }
  bool HasInterfaceUpdate() override { return hasUpdate; }
  bool IsInterfaceUpdateRunning() override { return running; }
  void InterfaceChanged() override { ++changed; }
  bool AppendMode() override { return append; }
  void SetAppendMode(bool a) override { append = a; }
  CIfxStepList* InterfaceSteps() override { return nullptr; }
  std::optional<CIfxFontChoice> InterfaceFont() override { return std::nullopt; }
  // The tests set these to put the document in a given state; `changed` counts how often the view
  // told it of a change.
  bool hasUpdate = true, running = false, append = true;
  int changed = 0;
};

// Packs items as the changed event carries them. For dispatch elements SafeArrayPutElement takes
// the pointer itself, not its address, and adds its own reference. The array then belongs to the
// returned variant.
Variant ItemArray(const std::vector<ItemPtr>& items) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_DISPATCH, 0, static_cast<ULONG>(items.size()));
  for (LONG i = 0; i < static_cast<LONG>(items.size()); ++i)
    SafeArrayPutElement(array, &i, static_cast<IDispatch*>(items[static_cast<std::size_t>(i)].Get()));
  Variant v;
  v.vt = VT_ARRAY | VT_DISPATCH;
  v.parray = array;
  return v;
}

// Builds a fixed section holding Steps, a section of a second kind, with the member S1 in it. An
// item's code is that of the nearest section around it, so S1 gives IFX_KIND_FIXED2 and not the
// outer IFX_KIND_FIXED1.
TEST_F(IfxEditor, TheViewTellsTheDocumentOnlyOfTheChartsSections) {
  ItemPtr objects;
  ASSERT_EQ(editor->get_ObjectsItem(&objects), S_OK);
  const ItemPtr fixed = Kids(objects.Get()).at(0);
  ASSERT_EQ(Kind(fixed.Get()), IFX_KIND_FIXED1);
  const ItemPtr steps = Add(fixed.Get(), "Steps", "BOOL");
  LONG r = 0;
  steps->SetType(Variant(static_cast<int>(IFX_KIND_FIXED2)), Variant(), &r);
  const ItemPtr member = Add(steps.Get(), "S1", "BOOL");
  const ItemPtr start = Kids(in.Get()).at(0);
  EXPECT_EQ(IfxSectionCode(start.Get()), IFX_KIND_INPUT);
  EXPECT_EQ(IfxSectionCode(member.Get()), IFX_KIND_FIXED2);
  EXPECT_EQ(IfxSectionCode(fixed.Get()), IFX_KIND_FIXED1);

  FakeDoc doc;
  CViewIfx view(&doc);
  // No item of the chart's sections: nothing.
  view.OnChanged(1, ItemArray({start}));
  EXPECT_EQ(doc.changed, 0);
  // The member would count, but a single item that is not in an array is ignored.
  view.OnChanged(1, Variant(static_cast<IDispatch*>(member.Get())));
  EXPECT_EQ(doc.changed, 0);
  // One of them: told once.
  view.OnChanged(1, ItemArray({start, member, fixed}));
  // Two of the three items are in the chart's sections, yet the document is told once per event,
  // not once per item.
  EXPECT_EQ(doc.changed, 1);
  // Ignored while the document's update runs or without one.
  doc.running = true;
  view.OnChanged(1, ItemArray({member}));
  view.OnItemChanged(1, fixed.Get());
  doc.running = false;
  doc.hasUpdate = false;
  view.OnChanged(1, ItemArray({member}));
  EXPECT_EQ(doc.changed, 1);
  doc.hasUpdate = true;
  // Event 10: only the first of the three codes.
  view.OnItemChanged(1, member.Get());
  // The member's code is IFX_KIND_FIXED2, so the count stays at 1; the fixed section itself raises
  // it to 2.
  EXPECT_EQ(doc.changed, 1);
  view.OnItemChanged(1, fixed.Get());
  EXPECT_EQ(doc.changed, 2);
  // Event 11 answers whatever the document's state.
  doc.hasUpdate = false;
  EXPECT_EQ(view.OnConcerns(member.Get()), 1);
  EXPECT_EQ(view.OnConcerns(start.Get()), 0);
}

// Four bytes don't fit into three: nothing is copied, not even a part, and the count is set from 7
// to 0. That answers S_FALSE, while a value that is no byte array is E_INVALIDARG.
TEST(IfxViewLayout, CopiesOnlyByteArraysThatFit) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 4);
  Variant v;
  v.vt = VT_ARRAY | VT_UI1;
  v.parray = array;
  BYTE small[3] = {9, 9, 9};
  std::size_t copied = 7;
  EXPECT_EQ(CViewIfx::CopyByteArray(v, small, sizeof small, &copied), S_FALSE);
  EXPECT_EQ(copied, 0u);
  EXPECT_EQ(small[0], 9);
  BYTE big[8] = {};
  EXPECT_EQ(CViewIfx::CopyByteArray(v, big, sizeof big, &copied), S_OK);
  EXPECT_EQ(copied, 4u);
  EXPECT_EQ(CViewIfx::CopyByteArray(Variant(1), big, sizeof big, &copied), E_INVALIDARG);
}

}  // namespace

namespace {

// Insert in the view toggles the application's append mode each time;
// with Ctrl or Shift held it is left to others.
TEST(IfxViewKeys, InsertTogglesTheAppendModeAndIsEaten) {
  FakeDoc doc;
  CViewIfx view(&doc);
  // The key state is shared beyond this test, so it is cleared first, and again at the end so that
  // Ctrl does not stay pressed for others.
  tk::ui::ResetKeyState();
  MSG insert{0, WM_KEYDOWN, VK_INSERT, 0};
  EXPECT_TRUE(view.PreTranslateMessage(&insert));
  EXPECT_FALSE(doc.append);
  EXPECT_TRUE(view.PreTranslateMessage(&insert));
  EXPECT_TRUE(doc.append);
  tk::ui::RecordKey(VK_CONTROL, true);
  EXPECT_FALSE(view.PreTranslateMessage(&insert));
  MSG pageDown{0, WM_KEYDOWN, VK_NEXT, 0};
  EXPECT_FALSE(view.PreTranslateMessage(&pageDown)) << "Ctrl+Page Down is the bar's";
  tk::ui::ResetKeyState();
  // Still on after two toggles: the Insert with Ctrl held changed nothing.
  EXPECT_TRUE(doc.append);
}

}  // namespace

namespace {

// Without an editor window every command of the view does nothing and
// every one but cut is off; other commands are not the view's.
TEST(IfxViewCommands, WithoutAnEditorOnlyCutIsOn) {
  FakeDoc doc;
  CViewIfx view(&doc);
  for (const auto& [id, on] : std::vector<std::pair<UINT, bool>>{{ID_IFX_PROPERTIES, false},
                                                                 {ID_IFX_REFRESH, false},
                                                                 {ID_IFX_NEW_LINE, false},
                                                                 {ID_IFX_DELETE, false},
                                                                 {57634, false},
                                                                 {57637, false},
                                                                 {57635, true}}) {
    // A new object on each pass, so the state set for one command can't carry over to the next.
    CCmdUI ui;
    // True means the command is the view's, even when it is off. For a foreign id the answer is
    // false, which leaves the command to other targets.
    EXPECT_TRUE(view.OnCmdMsg(id, CCmdTarget::Query::update, &ui)) << id;
    EXPECT_EQ(ui.enabled(), on) << id;
    EXPECT_TRUE(view.OnCmdMsg(id, CCmdTarget::Query::execute, nullptr)) << id;
  }
  CCmdUI other;
  EXPECT_FALSE(view.OnCmdMsg(57643, CCmdTarget::Query::update, &other));
}

}  // namespace
