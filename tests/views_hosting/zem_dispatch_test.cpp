// The calls the editor makes on a condition control: the drawing settings
// pushed through the dispatch driver, and the members a condition figure
// calls through the control wrapper, each reaching the control by its
// dispatch id with the argument types it takes.
#include <gtest/gtest.h>

#include <functional>

#include "tests/views_hosting/hosting_support.h"

namespace zem_dispatch_test {

using condition_control_double::CConditionControlDouble;

class ZemDispatch : public hosting_support::WithConditionView {
 protected:
  void SetUp() override {
    WithConditionView::SetUp();
    // The base SetUp's early return on a skip leaves only the base, so the check is repeated here
    // before the view is used.
    if (IsSkipped()) return;
    // The condition has to be in the view's list before OnInitialUpdate, since the layout asks for
    // controls only for listed conditions; otherwise the cache lookup below finds nothing.
    Show({0});
    view.OnInitialUpdate();
    control = view.GetControlCache().Find(conditions[0].get());
    ASSERT_NE(control, nullptr);
    stand = DoubleFor(0);
    ASSERT_NE(stand, nullptr);
    // Drops puts recorded while the control was being set up, such as a back colour from the
    // view's drawing settings, so tests count only their own.
    stand->puts.clear();
  }
  // Borrowed: the view's cache owns the control, so both pointers are good only while the view
  // keeps it.
  CZemOcxEx* control = nullptr;
  CConditionControlDouble* stand = nullptr;
};

TEST_F(ZemDispatch, EachSetterPutsItsPropertyWithItsType) {
  struct Case {
    const char* name;
    std::function<void(CZemOcxDispatch&)> set;
    // Negative ids are the stock properties OLE defines for controls, such as -501 for BackColor;
    // positive ones are the control's own.
    DISPID id;
    VARTYPE type;
    LONG value;  // VT_BOOL: the VARIANT_BOOL
  };
  // Colours travel as plain VT_I4 numbers: RGB(1, 2, 3) is 1 + 2 * 256 + 3 * 65536 = 197121. Flags
  // change value on the way: a BOOL TRUE (1) goes in and VARIANT_TRUE (-1) has to arrive.
  const Case cases[] = {
      {"BackColor", [](CZemOcxDispatch& d) { d.SetBackColor(RGB(1, 2, 3)); }, -501, VT_I4, RGB(1, 2, 3)},
      {"BorderStyle", [](CZemOcxDispatch& d) { d.SetBorderStyle(1); }, -504, VT_I4, 1},
      {"ForeColor", [](CZemOcxDispatch& d) { d.SetForeColor(RGB(9, 8, 7)); }, -513, VT_I4, RGB(9, 8, 7)},
      {"Enabled", [](CZemOcxDispatch& d) { d.SetEnabled(TRUE); }, -514, VT_BOOL, VARIANT_TRUE},
      {"Appearance", [](CZemOcxDispatch& d) { d.SetAppearance(1); }, -520, VT_I4, 1},
      {"FillColor", [](CZemOcxDispatch& d) { d.SetFillColor(RGB(4, 5, 6)); }, -510, VT_I4, RGB(4, 5, 6)},
      {"DrawOptions", [](CZemOcxDispatch& d) { d.SetDrawOptions(9); }, 12, VT_I4, 9},
      {"SelectionColor", [](CZemOcxDispatch& d) { d.SetSelectionColor(RGB(0, 0, 255)); }, 2, VT_I4, RGB(0, 0, 255)},
      {"OnlineActiveColor", [](CZemOcxDispatch& d) { d.SetOnlineActiveColor(RGB(0, 255, 0)); }, 3, VT_I4,
       RGB(0, 255, 0)},
      {"OnlineInactiveColor", [](CZemOcxDispatch& d) { d.SetOnlineInactiveColor(RGB(255, 0, 0)); }, 4, VT_I4,
       RGB(255, 0, 0)},
      {"OnlineUnknownColor", [](CZemOcxDispatch& d) { d.SetOnlineUnknownColor(RGB(128, 128, 128)); }, 5, VT_I4,
       RGB(128, 128, 128)},
      {"OperandCharsPerLine", [](CZemOcxDispatch& d) { d.SetOperandCharsPerLine(24); }, 7, VT_I4, 24},
      {"OperandMaxLines", [](CZemOcxDispatch& d) { d.SetOperandMaxLines(3); }, 8, VT_I4, 3},
      {"InsertMode", [](CZemOcxDispatch& d) { d.SetInsertMode(2); }, 10, VT_I4, 2},
      {"ActiveBackColor", [](CZemOcxDispatch& d) { d.SetActiveBackColor(RGB(255, 255, 0)); }, 14, VT_I4,
       RGB(255, 255, 0)},
      {"Locked", [](CZemOcxDispatch& d) { d.SetLocked(TRUE); }, 15, VT_BOOL, VARIANT_TRUE},
      {"LineWidth", [](CZemOcxDispatch& d) { d.SetLineWidth(5); }, 6, VT_I4, 5},
      {"ShowSymbols", [](CZemOcxDispatch& d) { d.SetShowSymbols(FALSE); }, 17, VT_BOOL, VARIANT_FALSE},
      {"OperandsLocked", [](CZemOcxDispatch& d) { d.SetOperandsLocked(TRUE); }, 26, VT_BOOL, VARIANT_TRUE},
      {"GraphicSettings", [](CZemOcxDispatch& d) { d.SetGraphicSettings(34); }, 31, VT_I4, 34},
      {"HandleOperandCursor", [](CZemOcxDispatch& d) { d.SetHandleOperandCursor(TRUE); }, 37, VT_BOOL,
       VARIANT_TRUE},
      {"EnableDragDrop", [](CZemOcxDispatch& d) { d.SetEnableDragDrop(FALSE); }, 38, VT_BOOL, VARIANT_FALSE},
      {"EnableMultiselection", [](CZemOcxDispatch& d) { d.SetEnableMultiselection(TRUE); }, 39, VT_BOOL,
       VARIANT_TRUE},
  };
  CZemOcxDispatch driver(*control);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so the size check also catches a setter that puts twice or not at
    // all.
    stand->puts.clear();
    // The control refuses the BOOL TRUE (1): a throw here means the driver passed it.
    ASSERT_NO_THROW(c.set(driver));
    ASSERT_EQ(stand->puts.size(), 1u);
    EXPECT_EQ(stand->puts[0].first, c.id);
    EXPECT_EQ(stand->puts[0].second.Type(), c.type);
    // A VARIANT is a union: a flag fills only the 16-bit boolVal, so reading lVal for it could
    // pick up stray upper bytes.
    EXPECT_EQ(c.type == VT_BOOL ? stand->puts[0].second.boolVal : stand->puts[0].second.lVal, c.value);
  }
  stand->puts.clear();
  // Apart from the table because its value is a string, which the LONG column cannot hold.
  driver.SetLineBreakSigns(" ,;");
  ASSERT_EQ(stand->puts.size(), 1u);
  EXPECT_EQ(stand->puts[0].first, 41);
  EXPECT_EQ(stand->puts[0].second.Type(), VT_BSTR);
  EXPECT_EQ(stand->puts[0].second.ToUtf8(), " ,;");
}

TEST_F(ZemDispatch, AFailingPutReachesTheCallerAsADispatchException) {
  CZemOcxDispatch driver(*control);
  stand->failing = E_INVALIDARG;
  try {
    driver.SetDrawOptions(99);
    // Reached only if the put returned normally; FAIL also leaves the test.
    FAIL() << "no exception";
  } catch (const COleDispatchException& e) {
    EXPECT_EQ(e.GetResult(), E_INVALIDARG);
    // 12 is the id of DrawOptions, as in the table above: the exception names the property that
    // failed as well as the result.
    EXPECT_EQ(e.GetMember(), 12);
  }
  stand->failing = S_OK;
  // Building a driver on a null pointer is allowed; it is the first put that throws.
  CZemOcxDispatch unattached(static_cast<IDispatch*>(nullptr));
  EXPECT_THROW(unattached.SetLocked(FALSE), COleDispatchException);
}

// Unlike the driver's setters, these wrapper calls hand back an HRESULT, with results in out
// parameters.
TEST_F(ZemDispatch, TheFiguresCallsReachTheControlsMembers) {
  LONG value = 0;
  EXPECT_EQ(control->ConnectionDistY(&value), S_OK);
  EXPECT_EQ(value, 450);

  tk::com::Variant text;
  EXPECT_EQ(control->ToolTipMessage(5, 6, &text), S_OK);
  EXPECT_EQ(text.ToUtf8(), "Contact E 1.0");

  stand->canDo[48] = true;
  VARIANT_BOOL can = VARIANT_FALSE;
  EXPECT_EQ(control->CanDoCommand(48, &can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  // `can` still holds VARIANT_TRUE from command 48, so VARIANT_FALSE here shows that the call
  // wrote its answer.
  EXPECT_EQ(control->CanDoCommand(50, &can), S_OK);
  EXPECT_EQ(can, VARIANT_FALSE);
  // 49 was not marked in canDo, yet it arrives: DoCommand does not ask CanDoCommand first.
  EXPECT_EQ(control->DoCommand(49), S_OK);
  EXPECT_EQ(stand->commands, (std::vector<LONG>{49}));

  EXPECT_EQ(control->SelectElement(tk::com::Variant(17)), S_OK);
  ASSERT_EQ(stand->selected.size(), 1u);
  EXPECT_EQ(stand->selected[0].lVal, 17);
  EXPECT_EQ(control->Edit(), S_OK);
  EXPECT_EQ(stand->edits, 1);

  stand->editBox = 0x1234;
  LONG box = 0;
  EXPECT_EQ(control->EditBox(&box), S_OK);
  EXPECT_EQ(box, 0x1234);
  EXPECT_EQ(control->FinishEditing(TRUE), S_OK);
  EXPECT_EQ(stand->finished, (std::vector<BOOL>{TRUE}));

  // Page-break cuts: the control's nearest cut below the position.
  EXPECT_EQ(control->GetVerticalCutNear(250), 200);
  // The two directions answer differently for the same position, 200 and 201, so swapped members
  // would show.
  EXPECT_EQ(control->GetHorizontalCutNear(250), 201);
  LONG cut = 0;
  // The same query with its HRESULT visible: 380 gives the cut at 300, as 250 gave 200 above.
  EXPECT_EQ(control->VerticalCutNear(380, &cut), S_OK);
  EXPECT_EQ(cut, 300);

  // The font goes by reference; null asks for the control's own.
  stand->puts.clear();
  EXPECT_EQ(control->SetFont(nullptr), S_OK);
  ASSERT_EQ(stand->puts.size(), 1u);
  EXPECT_EQ(stand->puts[0].first, -512);
  EXPECT_EQ(stand->puts[0].second.Type(), VT_DISPATCH);
  // A null font still travels as an object reference holding null, not as an empty variant.
  EXPECT_EQ(stand->puts[0].second.pdispVal, nullptr);

  SIZE extent{};
  EXPECT_EQ(control->GetExtent(&extent), S_OK);
  EXPECT_EQ(extent.cx, 3000);
  EXPECT_EQ(control->SetExtent(SIZE{100, 200}), S_OK);
  ASSERT_EQ(stand->extentsSet.size(), 1u);
  EXPECT_EQ(stand->extentsSet[0].cy, 200);

  // A failing control answers its failure.
  stand->failing = E_FAIL;
  // The failure comes back as the return value; nothing is thrown, in contrast to the driver.
  EXPECT_EQ(control->DoCommand(32), E_FAIL);
  EXPECT_EQ(control->ConnectionDistY(&value), E_FAIL);
  stand->failing = S_OK;
}

}  // namespace zem_dispatch_test
