// The FBD layout of the version-3 control over conditions of the condition
// model: the figures' rectangles of the reference networks (with pictures
// of them), the pins that function boxes hide, and the refusals.
#include <algorithm>

#include "tests/condition_common/common_test_support.h"
#include "tests/condition_control3/control3_test_support.h"

namespace fbd_layout3_test {

using control3_support::ComPtr;
using control3_support::FigureTable;
using control3_support::LayoutHost;
using control3_support::StartOf;

using control3_support::FbdCondition;

// Each figure string holds a number, then left, top, right and bottom. Neighbouring figures share
// an edge, which helps when checking a changed table by hand: in "and" the input pins end at x 256
// where the box starts, the box ends at 376, the pin behind it spans 376 to 411, and the first
// figure begins at 411.
struct Golden {
  const char* name;
  const char* text;
  // Handed to the host unchanged before the layout. Only "function_hidden" sets it to something
  // other than 0.
  LONG showRequiredOnly;
  // The order counts, since the whole vector is compared. It runs from the start of the drawing
  // back to what feeds it, finishing one input before the next, the lower input first. In "and_or"
  // the OR box and its pins therefore come before the pin at 577,84, which is the upper input of
  // the AND box.
  std::vector<std::string> figures;
};

class FbdLayout3 : public ::testing::TestWithParam<Golden> {};

TEST_P(FbdLayout3, GivesTheReferenceRectangles) {
  const ComPtr<ICondition3> condition = FbdCondition(GetParam().text);
  LayoutHost host;
  host.condition = condition.Get();
  host.showRequiredOnly = GetParam().showRequiredOnly;
  const std::unique_ptr<pel::CGraphic> graphic = host.LayoutFbd(StartOf(condition.Get()).Get());
  ASSERT_TRUE(graphic);
  // A mismatch does not end the test here, so the picture below is still saved and can be compared
  // with the expected rectangles.
  EXPECT_EQ(FigureTable(*graphic), GetParam().figures) << GetParam().text;
  // The picture is named after the case, so two cases must not share a name.
  control3_support::SavePicture("fbd_" + std::string(GetParam().name), *graphic, host);
}

// "function" and "function_hidden" lay out the same text and differ only in the mode. Hiding pins
// drops two figures (nine become seven), shrinks the function box from 78..320 to 78..229 in
// height, and lets the AND box move left from x 743 to 512.
INSTANTIATE_TEST_SUITE_P(
    Networks, FbdLayout3,
    ::testing::Values(
        Golden{"and",
               "A1 := E1 AND E2",
               0,
               {"17 411,78,632,154", "15 376,119,411,154", "12 256,24,376,154", "15 221,119,256,154",
                "15 221,54,256,89"}},
        Golden{"and_or",
               "A1 := E1 AND (E2 OR E3)",
               0,
               {"17 767,78,988,154", "15 732,119,767,154", "12 612,54,732,154", "15 376,119,612,154",
                "12 256,24,376,154", "15 221,119,256,154", "15 221,54,256,89", "15 577,84,612,119"}},
        Golden{"negated",
               "E1 AND NOT E2",
               0,
               {"17 411,117,491,147", "15 376,115,411,150", "12 256,20,376,150", "15 221,115,256,150",
                "15 221,50,256,85"}},
        Golden{"compare",
               "x := a AND COMPARE ( >=I, MW1, MW2 )",
               0,
               {"17 767,170,988,246", "15 732,211,767,246", "12 612,146,732,246", "15 376,211,612,246",
                "14 256,20,376,246", "15 221,208,256,243", "15 221,95,256,130", "15 577,176,612,211"}},
        Golden{"edge",
               "COIL ( =, q ) := EDGE ( POS, m, a ) AND b",
               0,
               {"17 667,178,888,254", "15 632,219,667,254", "12 512,154,632,254", "15 477,219,512,254",
                "15 477,154,512,189", "13 256,78,477,189", "15 221,151,256,186"}},
        Golden{"function",
               "FUNCTION ( TON, INSTANCE := T1, IN := I0.0, Q := , PT := T#5S, ET := MD4 ) AND d",
               0,
               {"17 898,352,978,382", "15 863,350,898,385", "12 743,285,863,385", "15 708,350,743,385",
                "15 477,285,743,320", "15 477,235,512,270", "19 256,78,477,320", "15 221,282,256,317",
                "15 221,169,256,204"}},
        Golden{"function_hidden",
               "FUNCTION ( TON, INSTANCE := T1, IN := I0.0, Q := , PT := T#5S, ET := MD4 ) AND d",
               1,
               {"17 667,261,747,291", "15 632,259,667,294", "12 512,194,632,294", "15 477,259,512,294",
                "15 477,194,512,229", "19 256,78,477,229", "15 221,191,256,226"}},
        Golden{"compare_set",
               "COIL ( S, M1.0 ) := (I0.0 OR I0.1) AND MW2 ==I MW4",
               0,
               {"17 566,310,787,386", "15 531,351,566,386", "12 411,115,531,386", "15 376,351,411,386",
                "14 256,160,376,386", "15 221,348,256,383", "15 221,235,256,270", "15 376,115,411,150",
                "12 256,20,376,150", "15 221,115,256,150", "15 221,50,256,85"}}));

}  // namespace fbd_layout3_test

namespace fbd_layout3_test {

// Returns the first figure that is not an operand and whose element is a function, or null when
// there is none. The role and the element type are what justify the static_cast, so both checks
// must stay ahead of it. The graphic owns the figure; the pointer must not outlive it.
const pel3::CGrFupBox3* FunctionBox(const pel::CGraphic& graphic) {
  for (const auto& figure : graphic.Figures())
    if (figure->Role() != pel::FigureRole::operand &&
        pel3::KopTypeOf(figure->Element()) == zemFunctionElement)
      return static_cast<const pel3::CGrFupBox3*>(figure.get());
  return nullptr;
}

// Which parameter pins a function box hides, by ShowRequiredOnly, and
// placeholder operands counting as pins not in use (the timer's PT is not
// required).
TEST(FbdLayout3Rules, FunctionBoxesHidePinsByShowRequiredOnly) {
  const char* text = "FUNCTION ( TON, INSTANCE := T1, IN := I0.0, Q := , PT := T#5S, ET := MD4 ) AND d";
  const ComPtr<ICondition3> condition = FbdCondition(text);
  LayoutHost host;
  host.condition = condition.Get();
  // One pass of the loop below: the two settings that decide about the pins, and whether the box
  // must then report them hidden.
  struct Case {
    LONG mode;
    const char* placeholder;  // the condition's default operand text
    bool hidden;
  };
  // T#5S is the very text that PT holds, so as the placeholder it makes PT count as not in use.
  // That turns modes 2 and 3 from showing to hiding. Mode 1 hides without it, and mode 7 shows the
  // pins in spite of it.
  for (const Case& c : {Case{0, "", false}, Case{2, "", false}, Case{1, "", true}, Case{2, "T#5S", true},
                        Case{3, "", false}, Case{3, "T#5S", true}, Case{7, "T#5S", false}}) {
    // The condition and the host are shared by all passes, so both settings are written anew
    // before each layout; otherwise a pass would run with those of the one before.
    ASSERT_EQ(condition->put_DefaultOpndText(tk::com::Bstr(c.placeholder)), S_OK);
    host.showRequiredOnly = c.mode;
    const std::unique_ptr<pel::CGraphic> graphic = host.LayoutFbd(StartOf(condition.Get()).Get());
    ASSERT_TRUE(graphic);
    // Looked up again in each pass, because the graphic that owns the box is destroyed at the end
    // of the pass.
    const pel3::CGrFupBox3* box = FunctionBox(*graphic);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->PinsHidden(), c.hidden) << c.mode << " " << c.placeholder;
  }
}

TEST(FbdLayout3Rules, OnlyPinsAndTargetsStartADrawing) {
  const ComPtr<ICondition3> condition = FbdCondition("A1 := E1 AND E2");
  LayoutHost host;
  host.condition = condition.Get();
  // Without a start there is no graphic, and the host stays usable for the layouts that follow.
  EXPECT_FALSE(host.LayoutFbd(nullptr));
  ComPtr<IFupNavigator> target;
  // From here the test walks backwards from the target: its inputs, the first pin, then the box
  // that feeds this pin.
  ASSERT_EQ(StartOf(condition.Get())->QueryInterface(IFupNavigator::iid, target.PutVoid()), S_OK);
  ComPtr<IFupConnections> inputs;
  ComPtr<IFupConnect> pin;
  ComPtr<IFupNavigator> box;
  ASSERT_EQ(target->get_Inputs(&inputs), S_OK);
  // Items are counted from 1, so this is the first input.
  ASSERT_EQ(inputs->get_Item(1, &pin), S_OK);
  ASSERT_EQ(pin->get_ConnectsFrom(&box), S_OK);
  // The AND box itself is no start; the pin into the target is.
  EXPECT_FALSE(host.LayoutFbd(box.Get()));
  const std::unique_ptr<pel::CGraphic> graphic = host.LayoutFbd(pin.Get());
  ASSERT_TRUE(graphic);
  // The drawing now begins with the pin itself. When the target is the start, as in the reference
  // networks above, the first entry begins with "17 " instead.
  EXPECT_EQ(FigureTable(*graphic).front().substr(0, 3), "15 ");
}

}  // namespace fbd_layout3_test

namespace fbd_layout3_test {

// An FBD element of a network the model does not make: a target or box
// with its input pins, or a pin with the element that feeds it.
class FupFake final
    : public tk::com::ComObject<IConditionElement, IFupNavigator, IFupConnect, IFupConnections> {
 public:
  explicit FupFake(ElementConstants type) : type_(type) {}
  // Decides which part the object plays; get_Type and get_ConcreteType both answer with it.
  ElementConstants type_;
  // These links are plain pointers that hold no reference. The ComPtrs of the test own the
  // objects, so a ring of fakes does not keep itself alive, but each linked fake must outlive the
  // layout that walks to it.
  FupFake* from = nullptr;
  std::vector<FupFake*> inputs;

  // IConditionElement
  HRESULT get_Type(ElementConstants* t) override { return *t = type_, S_OK; }
  // The members that answer E_NOTIMPL leave their out parameter untouched. The layout that
  // succeeds at the end of the test below shows that it can do without them.
  HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
  HRESULT get_OnlineStateIn(OnlineStateConstants*) override { return E_NOTIMPL; }
  HRESULT get_OnlineStateSelf(OnlineStateConstants*) override { return E_NOTIMPL; }
  HRESULT get_OnlineStateOut(OnlineStateConstants*) override { return E_NOTIMPL; }
  HRESULT get_Owner(IConditionElement**) override { return E_NOTIMPL; }
  HRESULT get_ConcreteType(LONG* t) override { return *t = type_, S_OK; }
  HRESULT get_ToolTipText(VARIANT_BOOL, BSTR*) override { return E_NOTIMPL; }
  HRESULT get_OnlineStateString(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Valid(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_Hostdata(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Hostdata(BSTR) override { return E_NOTIMPL; }
  HRESULT get_LockOptions(LONG*) override { return E_NOTIMPL; }
  HRESULT put_LockOptions(LONG) override { return E_NOTIMPL; }
  // IFupNavigator: the inputs are this object as a list.
  HRESULT get_Output(IFupConnect**) override { return E_NOTIMPL; }
  HRESULT get_Inputs(IFupConnections** p) override { return QueryInterface(IFupConnections::iid, (void**)p); }
  HRESULT get_Outputs(IFupConnections**) override { return E_NOTIMPL; }
  // IFupConnect
  HRESULT get_Inverted(VARIANT_BOOL* v) override { return *v = VARIANT_FALSE, S_OK; }
  HRESULT get_Operand(IOperand**) override { return E_NOTIMPL; }
  HRESULT get_ConnectsTo(IFupNavigator**) override { return E_NOTIMPL; }
  HRESULT get_ConnectsFrom(IFupNavigator** p) override {
    *p = nullptr;
    // A pin that nothing feeds is no error: the caller gets S_OK and a null pointer, which agrees
    // with get_IsConnected.
    return from ? from->QueryInterface(IFupNavigator::iid, (void**)p) : S_OK;
  }
  HRESULT get_IsConnected(VARIANT_BOOL* v) override { return *v = from ? VARIANT_TRUE : VARIANT_FALSE, S_OK; }
  // IFupConnections
  HRESULT get_Count(LONG* n) override { return *n = static_cast<LONG>(inputs.size()), S_OK; }
  // Counts from 1 as COM collections do: item 1 is inputs[0], while 0 and size + 1 give
  // E_INVALIDARG. With no inputs, any index is refused.
  HRESULT get_Item(LONG i, IFupConnect** p) override {
    if (i < 1 || i > static_cast<LONG>(inputs.size())) return E_INVALIDARG;
    return inputs[static_cast<std::size_t>(i - 1)]->QueryInterface(IFupConnect::iid, (void**)p);
  }
  HRESULT get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
};

// A box that feeds itself: the walk goes round, and the build ends with no
// graphic instead of running out of stack.
TEST(FbdLayout3Rules, ANetworkThatFeedsItselfIsRefused) {
  const ComPtr<FupFake> target = tk::com::MakeComObject<FupFake>(zemTargetElement);
  const ComPtr<FupFake> pin = tk::com::MakeComObject<FupFake>(zemFUPConnectElement);
  const ComPtr<FupFake> box = tk::com::MakeComObject<FupFake>(zemFUPAndElement);
  target->inputs = {pin.Get()};
  // The same pin is an input of both the target and the box. Together with the next line this
  // closes the ring: target to pin, pin to box, box back to the pin.
  box->inputs = {pin.Get()};
  pin->from = box.Get();
  LayoutHost host;
  // The fake implements four interfaces, so the start is passed as one named interface.
  IConditionElement* start = target.Get();
  EXPECT_FALSE(host.LayoutFbd(start));

  // Fed by a box without inputs, the same target lays out.
  const ComPtr<FupFake> leaf = tk::com::MakeComObject<FupFake>(zemFUPAndElement);
  // Only this link changes, and the ring can no longer be reached from the target. Using the same
  // host and target again also shows that the refusal left nothing behind that blocks a later
  // layout.
  pin->from = leaf.Get();
  EXPECT_TRUE(host.LayoutFbd(start));
}

// FBD boxes keep the room for the online values of their instance and
// pins where the descriptions put them, and show the values online.
TEST(FbdLayout3Rules, OnlineValuesStandWhereTheDescriptionsPutThem) {
  const ComPtr<ICondition3> condition =
      FbdCondition("FUNCTION ( TON, INSTANCE := T1, IN := I0.0, Q := , PT := T#5S, ET := MD4 ) AND d");
  LayoutHost host;
  host.condition = condition.Get();
  const std::unique_ptr<pel::CGraphic> graphic = host.LayoutFbd(StartOf(condition.Get()).Get());
  ASSERT_TRUE(graphic);
  std::vector<LONG> positions;
  // The figures are of mixed kinds, hence the dynamic_cast. Operands with position 0 have no place
  // for an online value and are left out.
  for (const auto& figure : graphic->Figures())
    if (const auto* operand = dynamic_cast<const pel::CGrOperand*>(figure.get());
        operand && operand->OnlinePosition())
      positions.push_back(operand->OnlinePosition());
  // Sorting makes the check independent of the order in which the layout adds the figures; the
  // expected pair must then be listed in ascending order of its constants.
  std::sort(positions.begin(), positions.end());
  // ET above left, PT above right; the timer's instance has no place
  // for a value.
  EXPECT_EQ(positions, (std::vector<LONG>{zemMetaFupOnlineUpLeft, zemMetaFupOnlineUpRight}));
  const std::vector<LONG> ids = control3_support::OnlineOperandIds(*graphic);
  // Two ids match the two positions found above. The test stops here on another count, before the
  // drawing is checked against these ids.
  ASSERT_EQ(ids.size(), 2u);
  for (const LONG id : ids) EXPECT_NE(id, 0);
  control3_support::ExpectOnlineValuesDrawn(condition.Get(), *graphic, host, ids);
  control3_support::SavePicture("fbd_online_values", *graphic, host);
}

}  // namespace fbd_layout3_test
