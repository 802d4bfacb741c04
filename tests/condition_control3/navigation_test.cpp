// Keyboard navigation of the version-3 control: key presses sent to the
// control as its container sends them move the selection from a start
// element to the element the key leads to, over LAD and FBD conditions of
// the condition model.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "condition/control3/navigator3.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "platform/ui/control_host.h"
#include "platform/ui/scroll_view.h"
#include "tests/condition_common/key_press_support.h"
#include "tests/condition_control3/control3_test_support.h"
#include "tests/ui/gui_test.h"

namespace navigation3_test {

using control3_support::ComPtr;
using tk::com::Bstr;
using namespace pelctl;

template <class I>
ComPtr<I> As(IUnknown* p) {
  ComPtr<I> out;
  if (p) p->QueryInterface(I::iid, out.PutVoid());
  return out;
}

const pel::IElementAccess& Access() { return pel::CElementAccess3::Instance(); }

std::string OperandText(IUnknown* operand) {
  const std::string text = operand ? Access().OperandText(operand, false) : std::string();
  return text.empty() ? "?" : text;
}

std::string TypeName(LONG type) {
  switch (type) {
    case zemOperandElement:
      return "operand";
    case zemKOPContactElement:
      return "contact";
    case zemKOPNegContactElement:
      return "negcontact";
    case zemKOPCompareElement:
      return "cmp";
    case zemKOPStartElement:
      return "start";
    case zemKOPOpenElement:
      return "open";
    case zemKOPCloseElement:
      return "close";
    case zemKOPOpenBranchElement:
      return "branch";
    case zemKOPEdgeElementPos:
      return "edge";
    case zemFUPOrElement:
      return "or";
    case zemFUPAndElement:
      return "and";
    case zemFUPCompareElement:
      return "fcmp";
    case zemFUPConnectElement:
      return "pin";
    case zemTargetElement:
      return "target";
    case zemFunctionElement:
      return "box";
    case zemKOPConnectElement:
      return "kpin";
    default:
      return "type" + std::to_string(type);
  }
}

HRESULT CreateControl3(REFIID riid, void** ppv) { return tk::com::CreateComObjectFor<CZemOcx>(riid, ppv); }

// A view that hosts the control.
class HostView : public CScrollView {
 public:
  HostView() : controls(this) {}
  void OnDraw(CDC* dc) override { controls.DrawControls(dc); }
  CControlContainer controls;
};

// The control created by class id, windowless in a view's container,
// bound to a condition and drawn. The class is served from this program
// so that the test reaches the control's object.
class Navigation3 : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    if (IsSkipped()) return;
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(tk::com::CreateClassFactory(&CreateControl3, &factory), S_OK);
    ASSERT_EQ(CoRegisterClassObject(CLSID_ZemOcx3, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookie),
              S_OK);
    ASSERT_TRUE(view.Create(&frame, CRect(0, 0, 480, 360), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));
    Pump();
    ASSERT_EQ(view.controls.CreateControl(CLSID_ZemOcx3, kRect, 1), S_OK);
    control = view.controls.GetControlInterface<IZemOcx3>(1);
    ASSERT_TRUE(control);
    object = dynamic_cast<CZemOcx*>(control.Get());
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(view.controls.FocusControl(1));
  }
  void TearDown() override {
    if (control) control->putref_Condition(nullptr);
    control.Reset();
    if (!IsSkipped()) view.controls.DestroyAllControls();
    if (cookie) CoRevokeClassObject(cookie);
    WithFrame::TearDown();
  }
  void Bind(const ComPtr<ICondition3>& c, bool fbd) {
    condition = c;
    if (fbd) {
      ASSERT_EQ(condition->put_Language(zemFUP), S_OK);
    }
    ASSERT_EQ(control->putref_Condition(condition.Get()), S_OK);
    Draw();
  }
  void Draw() {
    ASSERT_EQ(view.controls.DrawControlTo(1, &dc, kRect), S_OK);
    ASSERT_NE(object->CurrentGraphic(), nullptr);
  }
  // A name for an element: an operand by its text, an element with an
  // operand by its kind and the operand's text, others by kind and their
  // place among the figures of that kind in the drawing.
  std::string Name(IUnknown* e) {
    if (!e) return "none";
    const LONG type = Access().TypeOf(e);
    if (type == zemOperandElement) return OperandText(e);
    if (const ComPtr<ISimpleObject> simple = As<ISimpleObject>(e)) {
      ComPtr<IOperand> op;
      if (SUCCEEDED(simple->get_Operand1(&op)) && op) return TypeName(type) + " " + OperandText(op.Get());
      if (SUCCEEDED(simple->get_Instance(&op)) && op) return TypeName(type) + " " + OperandText(op.Get());
    }
    if (const ComPtr<IFupConnect> pin = As<IFupConnect>(e)) {
      ComPtr<IOperand> op;
      VARIANT_BOOL connected = VARIANT_FALSE;
      pin->get_IsConnected(&connected);
      if (!connected && SUCCEEDED(pin->get_Operand(&op)) && op) return "pin " + OperandText(op.Get());
    }
    int index = 0;
    for (const auto& figure : object->CurrentGraphic()->Figures()) {
      IUnknown* shown = figure->Element();
      if (!shown || figure->Role() == pel::FigureRole::ladJoinLine || Access().TypeOf(shown) != type)
        continue;
      if (tk::com::IsSameObject(shown, e)) return TypeName(type) + "#" + std::to_string(index);
      ++index;
    }
    return TypeName(type) + "#?";
  }
  // The element of the drawing that the name names.
  ComPtr<IUnknown> Find(const std::string& name) {
    std::vector<ComPtr<IUnknown>> seen;
    for (const auto& figure : object->CurrentGraphic()->Figures()) {
      if (!figure->Element()) continue;
      ComPtr<IUnknown> e = Access().ElementOf(figure->Element());
      if (Name(e.Get()) == name) return e;
      seen.push_back(e);
      // Pins are not drawn as figures of their own everywhere: look at the
      // inputs of FBD boxes too.
      const ComPtr<IFupNavigator> box = As<IFupNavigator>(e.Get());
      ComPtr<IFupConnections> inputs;
      LONG count = 0;
      if (box && SUCCEEDED(box->get_Inputs(&inputs)) && inputs && SUCCEEDED(inputs->get_Count(&count)))
        for (LONG i = 1; i <= count; ++i) {
          ComPtr<IFupConnect> p;
          if (SUCCEEDED(inputs->get_Item(i, &p)) && p) {
            ComPtr<IUnknown> pe = Access().ElementOf(p.Get());
            if (Name(pe.Get()) == name) return pe;
          }
        }
    }
    ADD_FAILURE() << "no element " << name << "; the drawing shows: " << Names();
    return nullptr;
  }
  std::string Names() {
    std::string all;
    for (const auto& figure : object->CurrentGraphic()->Figures())
      if (figure->Element() && figure->Role() != pel::FigureRole::ladJoinLine)
        all += Name(Access().ElementOf(figure->Element()).Get()) + ", ";
    return all;
  }
  std::string Selected() {
    tk::com::Variant v;
    EXPECT_EQ(control->get_SelectedElements(&v), S_OK);
    return key_press_support::SelectionNames(v, [&](IUnknown* e) { return Name(Access().ElementOf(e).Get()); });
  }
  void Select(const std::string& name) {
    ComPtr<IUnknown> e = Find(name);
    ASSERT_TRUE(e);
    ASSERT_EQ(control->SelectElement(tk::com::Variant(e.Get())), S_OK);
    ASSERT_EQ(Selected(), name);
  }
  void Press(UINT vk, const std::string& modifiers = "") { key_press_support::PressKey(view, vk, modifiers); }
  using Move = key_press_support::KeyMove;
  void Run(const std::vector<Move>& moves) {
    key_press_support::RunKeyMoves(
        view, moves, [&](const std::string& name) { Select(name); }, [&] { return Selected(); });
  }

  static constexpr CRect kRect{10, 10, 1590, 890};
  HostView view;
  DWORD cookie = 0;
  ComPtr<IZemOcx3> control;
  CZemOcx* object = nullptr;
  ComPtr<ICondition3> condition;
  CRecordingDC dc;
};

constexpr const char* kSeries = "A1 := E1 AND E2";
constexpr const char* kParallel = "A1 := E1 AND (E2 OR E3) AND E4";
constexpr const char* kNested = "A1 := E1 AND (E2 OR E3 AND (E4 OR E5)) AND E6";
constexpr const char* kCompare = "x := a AND COMPARE ( >=I, MW1, MW2 )";
constexpr const char* kBox =
    "FUNCTION ( TON, INSTANCE := T1, IN := I0.0, Q := , PT := T#5S, ET := MD4 ) AND d";

// One element at a time: the arrows over the rung and into pins, Tab,
// Enter and Escape between elements and operands; Home and End have no
// move in this mode.
TEST_F(Navigation3, SingleSelectionMovesOverLadConditions) {
  if (IsSkipped()) return;
  const std::vector<std::pair<const char*, std::vector<Move>>> fixtures = {
      {kSeries,
       {{"contact E1", VK_RIGHT, "", "contact E2"},
        {"contact E2", VK_RIGHT, "", "target A1"},
        {"target A1", VK_RIGHT, "", "-"},
        {"contact E2", VK_LEFT, "", "contact E1"},
        {"contact E1", VK_LEFT, "", "start#0"},
        {"contact E1", VK_TAB, "", "E1"},
        {"contact E2", VK_RETURN, "", "E2"},
        {"target A1", VK_TAB, "", "A1"},
        {"E1", VK_ESCAPE, "", "contact E1"},
        {"contact E1", VK_ESCAPE, "", "-"},
        {"E1", VK_LEFT, "", "-"},
        {"E1", VK_TAB, "", "E2"},
        {"E2", VK_TAB, "S", "E1"},
        {"E1", VK_UP, "", "E2"},
        {"E2", VK_DOWN, "", "E1"},
        {"contact E1", VK_HOME, "", "-"},
        {"contact E1", VK_END, "", "-"}}},
      {kParallel,
       {{"contact E1", VK_RIGHT, "", "open#1"},
        {"open#1", VK_RIGHT, "", "contact E2"},
        {"contact E2", VK_RIGHT, "", "close#1"},
        {"close#1", VK_RIGHT, "", "contact E4"},
        {"contact E2", VK_LEFT, "", "open#1"},
        {"contact E3", VK_LEFT, "", "open#0"},
        {"contact E2", VK_DOWN, "", "contact E3"},
        {"contact E3", VK_UP, "", "contact E2"},
        {"open#1", VK_DOWN, "", "open#0"},
        {"close#1", VK_DOWN, "", "close#0"},
        {"close#0", VK_UP, "", "close#1"},
        // The operand order: the lower branch was laid out first.
        {"E1", VK_TAB, "", "E3"},
        {"E3", VK_TAB, "", "E2"},
        {"A1", VK_TAB, "", "E1"},
        {"E1", VK_TAB, "S", "A1"}}},
      {kNested,
       {{"contact E3", VK_RIGHT, "", "open#2"},
        {"contact E4", VK_LEFT, "", "open#2"},
        {"contact E5", VK_LEFT, "", "open#1"},
        {"contact E4", VK_DOWN, "", "contact E5"},
        {"contact E5", VK_UP, "", "contact E4"}}},
      {kCompare,
       {{"cmp MW1", VK_DOWN, "", "kpin#0"},
        {"kpin#0", VK_DOWN, "", "kpin#1"},
        {"kpin#1", VK_UP, "", "kpin#0"},
        {"kpin#0", VK_UP, "", "cmp MW1"},
        {"kpin#0", VK_RIGHT, "", "cmp MW1"},
        {"cmp MW1", VK_TAB, "", "MW1"},
        {"contact a", VK_RIGHT, "", "cmp MW1"}}},
      // A function box with one operand input and one output pin.
      {kBox,
       {{"box#0", VK_DOWN, "", "kpin#0"},
        {"kpin#0", VK_UP, "", "box#0"},
        {"kpin#1", VK_UP, "", "box#0"},
        {"kpin#0", VK_RIGHT, "", "kpin#1"},
        {"box#0", VK_TAB, "", "T#5S"}}},
  };
  for (const auto& [text, moves] : fixtures) {
    SCOPED_TRACE(text);
    Bind(control3_support::LadCondition(text), false);
    Run(moves);
  }
  // A branch left open: the row passes its column at a point of its own,
  // which the arrows step over.
  Bind(control3_support::LadNetwork(
           R"(<A N=""><LI><AN><C IF="y"><O N="a"/></C><OR><C><O N="b"/></C><OB/></OR>)"
           R"(<C><O N="c"/></C></AN></LI><I><O N="x"/></I></A>)"),
       false);
  Run({{"contact c", VK_LEFT, "", "contact b"},
       {"contact b", VK_RIGHT, "", "contact c"},
       {"contact a", VK_RIGHT, "", "open#1"}});
}

// With multi-selection: Home and End, the series ends by Shift+Home,
// Shift+End and Ctrl+Alt with the arrows.
TEST_F(Navigation3, MultiSelectionReachesRowAndSeriesEnds) {
  if (IsSkipped()) return;
  ASSERT_EQ(control->put_EnableMultiselection(VARIANT_TRUE), S_OK);
  const std::vector<std::pair<const char*, std::vector<Move>>> fixtures = {
      {kSeries,
       {{"contact E2", VK_HOME, "", "contact E1"},
        {"contact E1", VK_END, "", "target A1"},
        {"target A1", VK_END, "", "-"},
        {"target A1", VK_HOME, "", "contact E1"},
        {"contact E2", VK_HOME, "S", "contact E1"},
        {"contact E1", VK_HOME, "S", "start#0"},
        {"contact E1", VK_END, "S", "contact E2"},
        {"contact E2", VK_END, "S", "target A1"},
        {"contact E1", VK_RIGHT, "CA", "contact E2"},
        {"contact E2", VK_LEFT, "CA", "contact E1"},
        {"contact E1", VK_UP, "CA", "-"},
        {"contact E1", VK_DOWN, "CA", "-"},
        {"E1", VK_DOWN, "", "A1"}}},
      {kParallel,
       {{"contact E3", VK_HOME, "", "contact E1"},
        {"contact E3", VK_END, "", "target A1"},
        {"contact E3", VK_HOME, "S", "open#0"},
        {"contact E4", VK_HOME, "S", "close#1"},
        {"contact E2", VK_END, "S", "close#1"}}},
      {kNested,
       {{"contact E5", VK_HOME, "", "contact E1"},
        {"contact E5", VK_END, "", "target A1"},
        {"contact E5", VK_HOME, "S", "open#1"}}},
      {"A1 :=", {{"target A1", VK_HOME, "", "target A1"}, {"target A1", VK_LEFT, "", "start#0"}}},
  };
  for (const auto& [text, moves] : fixtures) {
    SCOPED_TRACE(text);
    Bind(control3_support::LadCondition(text), false);
    Run(moves);
  }
}

// For people to look at: the nested rung the moves run over (E4 lies right
// of E2, so nothing is drawn above it), after Down from the upper inner
// branch.
TEST_F(Navigation3, DownFromTheUpperInnerBranchAndTheDrawing) {
  if (IsSkipped()) return;
  Bind(control3_support::LadCondition(kNested), false);
  Select("contact E4");
  Press(VK_DOWN);
  ASSERT_EQ(Selected(), "contact E5");
  const std::string folder = std::string(TK_ARTIFACTS_DIR) + "/condition_control3";
  std::filesystem::create_directories(folder);
  const CRect rect(10, 10, 1100, 520);
  CPngDC png(folder + "/navigation_down.png", rect.right + 10, rect.bottom + 10);
  ASSERT_EQ(view.controls.DrawControlTo(1, &png, rect), S_OK);
  ASSERT_TRUE(png.Close());
}

TEST_F(Navigation3, FbdMovesFollowPinsAndBoxes) {
  if (IsSkipped()) return;
  ASSERT_EQ(control->put_EnableMultiselection(VARIANT_TRUE), S_OK);
  const std::vector<std::pair<const char*, std::vector<Move>>> fixtures = {
      {"A1 := E1 AND (E2 OR E3)",
       {{"pin E1", VK_LEFT, "", "-"},
        {"pin#1", VK_LEFT, "", "and#1"},
        {"and#0", VK_LEFT, "", "pin E1"},
        {"and#1", VK_LEFT, "", "pin E2"},
        {"target#0", VK_LEFT, "", "pin#0"},
        {"pin E1", VK_RIGHT, "", "and#0"},
        {"and#1", VK_RIGHT, "", "pin#1"},
        {"and#0", VK_RIGHT, "", "pin#0"},
        {"pin#0", VK_RIGHT, "", "target#0"},
        {"target#0", VK_RIGHT, "", "-"},
        {"pin E3", VK_UP, "", "pin E2"},
        {"pin E2", VK_DOWN, "", "pin E3"},
        {"pin E1", VK_DOWN, "", "pin#1"},
        {"pin#1", VK_UP, "", "pin E1"},
        {"pin E3", VK_HOME, "", "E2"},
        {"target#0", VK_HOME, "", "E1"},
        {"E3", VK_HOME, "", "E2"},
        {"pin E1", VK_END, "", "target#0"},
        {"E2", VK_END, "", "target#0"},
        {"and#1", VK_HOME, "S", "E2"},
        {"and#0", VK_TAB, "", "E1"},
        {"target#0", VK_TAB, "", "A1"},
        // The operand order runs from the inputs over the boxes' operators
        // to the assignment's (the target's operand is not editable here).
        {"E1", VK_TAB, "", "E2"},
        {"E2", VK_TAB, "", "E3"},
        {"E3", VK_TAB, "", ">=1"},
        {"E1", VK_TAB, "S", "?"}}},
      {kCompare, {{"fcmp#0", VK_HOME, "", "MW1"}, {"pin MW2", VK_UP, "", "pin MW1"}}},
  };
  for (const auto& [text, moves] : fixtures) {
    SCOPED_TRACE(text);
    Bind(control3_support::LadCondition(text), true);
    Run(moves);
  }
}

}  // namespace navigation3_test
