// Keyboard navigation of the version-1/2 control over conditions of the
// condition server: the control's navigator on the drawing the control
// made, for LAD rungs (series, branches, nested branches) and FBD networks,
// and keys pressed in the container moving the control's selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "condition/control2/include/zem_ocx_interfaces.h"
#include "condition/control2/layout/element_access2.h"
#include "condition/model/include/cond_server_interfaces.h"
#include "platform/com/activation.h"
#include "platform/draw/targets.h"
#include "tests/condition_common/key_press_support.h"
#include "tests/condition_control2/control2_test_support.h"
#include "tests/condition_control2/real_condition_support.h"
#include "tests/ui/gui_test.h"

namespace navigation2_test {

using real_condition_support::HostView;
using real_condition_support::RegisterConditionServer;

using pel::NavMove;
using pellegacy::CZemOcx;
using tk::com::ComPtr;

// Binds the text of a condition to a hosted control and checks two routes over its drawing: Run
// asks the control's navigator directly where a move leads, while RunKeys sends keys to the view
// and reads back the selection. Both address elements by the names that Name builds and Find
// resolves, so the tables stay plain text. Bind has to come first, because Elements walks the
// figures of the control's graphic. A later Bind puts another condition into the same control, and
// names are then worked out again from the new figures.
const pel::IElementAccess& Access() { return pel2::CElementAccess2::Instance(); }

// Names are compared only as text. Both connect kinds share "in", while plain and negated contacts
// stay apart; a kind not listed still shows its number in a failure message.
std::string KindName(LONG type) {
  switch (type) {
    case pel2::zemKOPContactElement:
      return "contact";
    case pel2::zemKOPNegContactElement:
      return "ncontact";
    case pel2::zemKOPCompareElement:
      return "cmp";
    case pel2::zemKOPStartElement:
      return "start";
    case pel2::zemKOPOpenElement:
      return "open";
    case pel2::zemKOPCloseElement:
      return "close";
    case pel2::zemKOPTargetElement:
      return "coil";
    case pel2::zemKOPOpenBranchElement:
      return "branch";
    case pel2::zemFUPOrElement:
      return "or";
    case pel2::zemFUPAndElement:
      return "and";
    case pel2::zemFUPAssignElement:
      return "assign";
    case pel2::zemFUPCompareElement:
      return "fcmp";
    case pel2::zemFUPConnectElement:
    case pel2::zemFUPNegConnectElement:
      return "in";
    default:
      return "type" + std::to_string(type);
  }
}

// The control served from this program, created by class id in a view's
// container and bound to a condition of the condition server.
class Navigation2 : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    // A skip inside WithFrame::SetUp leaves only that function, so this one has to return by
    // itself.
    if (IsSkipped()) return;
    ASSERT_EQ(RegisterConditionServer(), S_OK);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(tk::com::CreateClassFactory(&CZemOcx::CreateVersion2, &factory), S_OK);
    // The class object must be registered before CreateControl asks for CLSID_ZemOcx.
    // REGCLS_MULTIPLEUSE lets the one factory serve repeated creations, and the cookie is what
    // TearDown needs to revoke it.
    ASSERT_EQ(
        CoRegisterClassObject(CLSID_ZemOcx, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
        S_OK);
    ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 900, 400), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    Pump();
    ASSERT_EQ(view.controls.CreateControl(CLSID_ZemOcx, kRect, 1), S_OK);
    control = view.controls.GetControlInterface<IZemOcx2>(1);
    ASSERT_TRUE(control);
    // The cast works because the object was built in this process from this program's own class.
    // It opens Graphic and Navigator to the helpers.
    object = dynamic_cast<CZemOcx*>(control.Get());
    ASSERT_NE(object, nullptr);
  }
  // The order matters: the condition is detached while the control can still be called, the test's
  // own reference goes next, and only then does the container destroy its controls. The null and
  // zero checks cover a SetUp that stopped halfway.
  void TearDown() override {
    if (control) control->putref_Condition(nullptr);
    control.Reset();
    if (!IsSkipped()) view.controls.DestroyAllControls();
    if (cookie) CoRevokeClassObject(cookie);
    WithFrame::TearDown();
  }
  void Bind(const char* text, LONG language) {
    ASSERT_EQ(tk::com::CreateInstance(condserver::CLSID_Condition, &condition), S_OK);
    ASSERT_EQ(condition->SetBoolString(0, tk::com::Bstr(text)), S_OK);
    ASSERT_EQ(condition->put_Language(language), S_OK);
    // The control takes its condition as IDispatch, so the typed pointer is converted first.
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(condition.As(&dispatch), S_OK);
    ASSERT_EQ(control->putref_Condition(dispatch.Get()), S_OK);
    // The recording itself is not read. The control is drawn so that its graphic can be checked
    // here and its figures walked by Elements.
    CRecordingDC dc;
    ASSERT_EQ(view.controls.DrawControlTo(1, &dc, kRect), S_OK);
    ASSERT_NE(object->Graphic(), nullptr);
  }
  // Lists each element once, in the order the figures first lead to it. That order decides the
  // numbers Name gives, so a changed drawing order changes names such as "open#1".
  std::vector<ComPtr<IUnknown>> Elements() {
    std::vector<ComPtr<IUnknown>> all;
    const auto add = [&](const ComPtr<IUnknown>& e) {
      if (!e) return;
      // Several figures can lead to one element, and the interface pointers may differ, so
      // sameness is decided by object identity.
      for (const auto& seen : all)
        if (tk::com::IsSameObject(seen.Get(), e.Get())) return;
      all.push_back(e);
    };
    for (const auto& figure : object->Graphic()->Figures()) {
      if (!figure->Element()) continue;
      ComPtr<IUnknown> e = Access().ElementOf(figure->Element());
      add(e);
      // Elements without this interface give a null box and add no inputs. For a box, the inputs
      // are listed straight after it, whether or not a figure carries them.
      ComPtr<pel2::ICondFupNavigator> box = pel2::Query<pel2::ICondFupNavigator>(e.Get());
      ComPtr<pel2::ICondInputs> inputs;
      LONG count = 0;
      if (box && SUCCEEDED(box->get_Inputs(&inputs)) && inputs && SUCCEEDED(inputs->get_Count(&count)))
        for (LONG i = 1; i <= count; ++i) {
          // The collection counts from 1, so the last valid index is the count itself.
          ComPtr<pel2::ICondElement> input;
          if (SUCCEEDED(inputs->get_Item(i, &input))) add(ComPtr<IUnknown>(input.Get()));
        }
    }
    return all;
  }
  // An operand by its text, an element with an operand by kind and text,
  // others by kind and their place among the elements of that kind.
  std::string Name(IUnknown* e) {
    // A move without a result comes back as null, which the tables write as "none".
    if (!e) return "none";
    const LONG type = Access().TypeOf(e);
    // An operand has its text alone, which keeps "E1.1" apart from its owner "contact E1.1".
    if (type == pel2::zemOperandElement) return Access().OperandText(e, false);
    // Stays empty for kinds without an operand and for elements whose operand is not there; the
    // coil of "COIL() := E1.0" therefore becomes "coil#0".
    ComPtr<IUnknown> operand;
    if (type == pel2::zemKOPContactElement || type == pel2::zemKOPNegContactElement)
      operand = pel2::Part(e, &pel2::ICondContact::get_ContactOperand);
    else if (type == pel2::zemKOPTargetElement || type == pel2::zemFUPAssignElement)
      operand = pel2::Part(e, &pel2::ICondAssign::get_TargetOperand);
    else if (type == pel2::zemFUPConnectElement || type == pel2::zemFUPNegConnectElement)
      operand = pel2::Part(e, &pel2::ICondFupConnect::get_InputOperand);
    if (operand) return KindName(type) + " " + Access().OperandText(operand.Get(), false);
    // The count includes elements of the same type that do have an operand. In the FBD network
    // E1.0 AND (E2.0 OR E2.1) the connections without one are "in#0" and "in#2", number 1 being
    // used up by a connection named after its operand.
    int index = 0;
    for (const auto& other : Elements()) {
      if (Access().TypeOf(other.Get()) != type) continue;
      if (tk::com::IsSameObject(other.Get(), e)) return KindName(type) + "#" + std::to_string(index);
      ++index;
    }
    // Reached when the navigator answers an element that Elements does not list. No table expects
    // this name, so the comparison fails and shows it.
    return KindName(type) + "#?";
  }
  // Returns the first element in Elements order whose name fits, so a text used twice in one
  // condition would always mean its first place.
  ComPtr<IUnknown> Find(const std::string& name) {
    for (const auto& e : Elements()) {
      if (Name(e.Get()) == name) return e;
      // An operand that Elements does not list itself is found through the element it belongs to:
      // "E1.1" by way of "contact E1.1".
      if (ComPtr<IUnknown> operand = object->Navigator().EditableOperand(e.Get());
          operand && Name(operand.Get()) == name)
        return operand;
    }
    std::string all;
    for (const auto& e : Elements()) all += Name(e.Get()) + ", ";
    // Records the failure with all known names and goes on; callers check for the null that
    // follows.
    ADD_FAILURE() << "no element " << name << " among " << all;
    return nullptr;
  }

  struct Move {
    const char* from;
    NavMove move;
    const char* to;
  };
  // Each row starts from its own element, not from the result of the row before, so rows can be
  // added or reordered freely.
  void Run(const std::vector<Move>& moves) {
    for (const Move& m : moves) {
      SCOPED_TRACE(std::string(m.from) + " move " + std::to_string(static_cast<int>(m.move)));
      ComPtr<IUnknown> from = Find(m.from);
      // A start that cannot be found ends the table, whereas a wrong destination is only recorded
      // and the next row still runs.
      ASSERT_TRUE(from);
      EXPECT_EQ(Name(object->Navigator().Go(m.move, from.Get()).Get()), m.to);
    }
  }

  // The selected elements by name, in the order of selecting; "none".
  std::string Selected() {
    tk::com::Variant v;
    EXPECT_EQ(control->get_SelectedElements(&v), S_OK);
    return key_press_support::SelectionNames(v, [&](IUnknown* e) { return Name(e); });
  }
  // Selects the element by name through the control.
  void Select(const std::string& name) {
    ComPtr<IUnknown> e = Find(name);
    ComPtr<IDispatch> element;
    ASSERT_TRUE(e && SUCCEEDED(e.As(&element)));
    ASSERT_EQ(control->SelectElement(tk::com::Variant(element.Get())), S_OK);
    // Makes sure exactly this element is selected, so that whatever a key changes afterwards is
    // measured from a known start.
    ASSERT_EQ(Selected(), name);
  }
  void RunKeys(const std::vector<key_press_support::KeyMove>& keys) {
    // The shared runner knows nothing of this control; the two callbacks let it select a row's
    // start and read the selection by the same names.
    key_press_support::RunKeyMoves(
        view, keys, [&](const std::string& name) { Select(name); }, [&] { return Selected(); });
  }

  // Used both to create the control and to draw it, so the two agree on place and size.
  static constexpr CRect kRect{10, 10, 890, 390};
  HostView view;
  DWORD cookie = 0;
  ComPtr<IZemOcx2> control;
  // Not counted: it is valid only as long as the control lives.
  CZemOcx* object = nullptr;
  ComPtr<condserver::ICondition> condition;
};

TEST_F(Navigation2, LadMovesFollowTheRungAndTheDrawing) {
  if (IsSkipped()) return;
  // Numbers follow the order of the figures, not the reading order. In the second rung the lower
  // branch comes first, so E2.1 has "open#0" on its left, while E1.0 leads right to "open#1" on
  // the upper branch.
  const std::vector<std::pair<const char*, std::vector<Move>>> fixtures = {
      {"M1.0 (=) := E1.0 AND E1.1",
       {{"contact E1.1", NavMove::left, "contact E1.0"},
        {"contact E1.0", NavMove::end, "coil M1.0"},
        {"contact E1.0", NavMove::rangeEnd, "contact E1.1"},
        {"coil M1.0", NavMove::home, "contact E1.0"},
        // The ends of the series and of the row answer the element itself.
        {"coil M1.0", NavMove::end, "coil M1.0"},
        {"contact E1.1", NavMove::rangeEnd, "contact E1.1"},
        {"contact E1.0", NavMove::rangeStart, "contact E1.0"},
        {"coil M1.0", NavMove::right, "none"},
        {"coil M1.0", NavMove::up, "none"},
        {"coil M1.0", NavMove::down, "none"},
        {"coil M1.0", NavMove::operandOf, "M1.0"},
        {"contact E1.1", NavMove::operandOf, "E1.1"},
        {"E1.1", NavMove::owner, "contact E1.1"},
        {"contact E1.1", NavMove::owner, "none"},
        {"E1.0", NavMove::nextOperand, "E1.1"},
        {"E1.0", NavMove::previousOperand, "M1.0"},
        {"M1.0", NavMove::nextOperand, "E1.0"},
        {"E1.0", NavMove::nextIncorrect, "none"}}},
      {"M1.0 (=) := E1.0 AND (E2.0 OR E2.1) AND E3.0",
       {{"contact E1.0", NavMove::right, "open#1"},
        {"contact E2.1", NavMove::left, "open#0"},
        {"contact E2.0", NavMove::down, "contact E2.1"},
        {"contact E2.1", NavMove::up, "contact E2.0"},
        {"close#1", NavMove::down, "close#0"},
        {"close#0", NavMove::up, "close#1"},
        {"contact E2.1", NavMove::home, "contact E1.0"},
        {"contact E2.1", NavMove::end, "coil M1.0"},
        {"contact E2.1", NavMove::rangeStart, "contact E2.1"},
        {"contact E3.0", NavMove::rangeStart, "contact E3.0"},
        // The lower branch was laid out first.
        {"E1.0", NavMove::nextOperand, "E2.1"}}},
      {"M1.0 (=) := E1.0 AND (E2.0 OR E2.1 AND (E4.0 OR E4.1)) AND E3.0",
       {{"contact E4.1", NavMove::home, "contact E1.0"},
        {"contact E4.1", NavMove::end, "coil M1.0"},
        {"contact E4.0", NavMove::down, "contact E4.1"},
        {"contact E2.1", NavMove::right, "open#2"}}},
  };
  for (const auto& [text, moves] : fixtures) {
    SCOPED_TRACE(text);
    Bind(text, condserver::condKop);
    Run(moves);
  }
}

TEST_F(Navigation2, FbdMovesFollowInputsAndBoxes) {
  if (IsSkipped()) return;
  Bind("M1.0 (=) := E1.0 AND (E2.0 OR E2.1)", condserver::condFup);
  // Left leads towards the inputs and right towards the output, passing the connections between
  // boxes: "or#0" goes right to "in#2", which goes left back to "or#0". Up and down stay among the
  // inputs of one box and end in "none". Home depends on the start: "in E2.1" answers its own
  // operand, but the operand E2.1 answers E2.0, the first of its box.
  Run({{"in E1.0", NavMove::left, "none"},
       {"in#2", NavMove::left, "or#0"},
       {"and#0", NavMove::left, "in E1.0"},
       {"in E1.0", NavMove::right, "and#0"},
       {"and#0", NavMove::right, "in#0"},
       {"or#0", NavMove::right, "in#2"},
       {"assign M1.0", NavMove::right, "none"},
       {"in E2.0", NavMove::up, "none"},
       {"in E2.1", NavMove::down, "none"},
       {"in E2.0", NavMove::down, "in E2.1"},
       {"in E2.1", NavMove::up, "in E2.0"},
       {"and#0", NavMove::down, "none"},
       {"or#0", NavMove::home, "E2.0"},
       {"E2.1", NavMove::home, "E2.0"},
       {"in E2.1", NavMove::home, "E2.1"},
       {"assign M1.0", NavMove::home, "E1.0"},
       {"E2.0", NavMove::end, "assign M1.0"},
       {"in E1.0", NavMove::rangeEnd, "assign M1.0"},
       {"assign M1.0", NavMove::operandOf, "M1.0"},
       {"in E1.0", NavMove::operandOf, "E1.0"},
       {"and#0", NavMove::operandOf, "none"},
       // The drawing met the operands from the output back to the inputs.
       {"E1.0", NavMove::nextOperand, "E2.0"},
       {"E1.0", NavMove::previousOperand, "M1.0"}});
}

// The keys reach the control through its container and move the selection
// with the earlier controls' key table: Tab stays on an operand; in
// multi-selection Home, End, Shift and Ctrl+Alt reach the ends, Ctrl moves
// only the focus.
TEST_F(Navigation2, KeysMoveTheSelectionInBothBehaviours) {
  if (IsSkipped()) return;
  // Keys are sent to the view, so the control needs the focus before they can reach it.
  ASSERT_TRUE(view.controls.FocusControl(1));
  // Opening an editor activates the control: the selection is to stay.
  ASSERT_EQ(control->put_ResetSelectionOnActivate(VARIANT_FALSE), S_OK);
  Bind("M1.0 (=) := E1.0 AND (E2.0 OR E2.1) AND E3.0", condserver::condKop);
  RunKeys({{"contact E1.0", VK_RIGHT, "", "open#1"},
           {"contact E2.0", VK_DOWN, "", "contact E2.1"},
           {"contact E2.1", VK_UP, "", "contact E2.0"},
           {"E2.1", VK_ESCAPE, "", "contact E2.1"},
           {"contact E2.1", VK_HOME, "", "-"},
           {"coil M1.0", VK_RIGHT, "", "-"},
           // Tab stays on an operand (its editor opens).
           {"E1.0", VK_TAB, "", "E1.0"}});
  // From here the same start and key can end elsewhere: Home on "contact E2.1" now selects
  // "contact E1.0", which it did not do in the table before.
  ASSERT_EQ(control->put_EnableMultiselection(VARIANT_TRUE), S_OK);
  RunKeys({{"contact E2.1", VK_HOME, "", "contact E1.0"},
           {"contact E2.1", VK_END, "", "coil M1.0"},
           {"contact E1.0", VK_RIGHT, "", "open#1"},
           {"contact E1.0", VK_RIGHT, "C", "-"},
           {"E2.1", VK_LEFT, "", "-"},
           {"E2.1", VK_ESCAPE, "", "contact E2.1"}});
  // Bind replaces only the condition, so multi-selection stays on for this and the following
  // tables.
  Bind("M1.0 (=) := E1.0 AND E1.1", condserver::condKop);
  RunKeys({{"contact E1.0", VK_RIGHT, "CA", "contact E1.1"},
           {"contact E1.0", VK_END, "S", "contact E1.1"},
           {"coil M1.0", VK_LEFT, "", "contact E1.1"}});
  // A coil without a target (a transition's condition) is passed like any.
  Bind("COIL() := E1.0", condserver::condKop);
  RunKeys({{"contact E1.0", VK_RIGHT, "", "coil#0"},
           {"coil#0", VK_LEFT, "", "contact E1.0"},
           {"coil#0", VK_HOME, "", "contact E1.0"}});
  Bind("M1.0 (=) := E1.0 AND (E2.0 OR E2.1)", condserver::condFup);
  // Home and End select what the navigator answers for the same starts in the FBD test: E2.0 from
  // "or#0" and "assign M1.0" from E2.0.
  RunKeys({{"E1.0", VK_RIGHT, "", "-"},
           {"and#0", VK_RIGHT, "", "in#0"},
           {"E2.0", VK_ESCAPE, "", "in E2.0"},
           {"or#0", VK_HOME, "", "E2.0"},
           {"E2.0", VK_END, "", "assign M1.0"}});
}

}  // namespace navigation2_test
