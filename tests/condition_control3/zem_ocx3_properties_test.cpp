// The version-3 control's properties as a container puts them: ranges and
// refusals with their texts, what a value also changes, which puts mark
// the control as changed, freezing, and a bound object that is no
// condition.
#include "platform/com/bstr.h"
#include "platform/com/errorinfo.h"
#include "tests/condition_control3/control3_test_support.h"

namespace zem_ocx3_properties_test {

using control3_support::ComPtr;
using namespace pelctl;

std::string ErrorText() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, &info) != S_OK || !info) return "<none>";
  tk::com::Bstr text;
  info->GetDescription(&text);
  return text.ToUtf8();
}

// Works on the control class directly, without a container or a bound condition. The interface
// pointers own the control; the plain class pointer only borrows it and is valid as long as they
// hold it.
class ZemOcx3Properties : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tk::com::CreateComObjectFor<CZemOcx>(IZemOcx3::iid, control.PutVoid()), S_OK);
    // The downcast holds only because the object was just created as exactly this class.
    object = static_cast<CZemOcx*>(control.Get());
    ASSERT_EQ(control.As(&persist), S_OK);
  }
  // IsDirty answers S_FALSE for an unchanged object, which is also a success code, so only a
  // comparison with S_OK tells the two apart.
  bool Dirty() { return persist->IsDirty() == S_OK; }
  void Clean() { object->SetModified(false); }
  ComPtr<IZemOcx3> control;
  CZemOcx* object = nullptr;
  ComPtr<IPersistStreamInit> persist;
};

struct Put {
  DISPID id;
  LONG value;
  HRESULT result;
  const char* refusal;  // null: accepted
  bool dirty;           // an accepted change marks the control as changed
};

TEST_F(ZemOcx3Properties, PutsFollowTheTableOfRangesAndRefusals) {
  // The rows run in order on one control, and an accepted value stays for the rows after it. The
  // refused zoom of 10001, for example, must leave the 10000 put just before it.
  const Put puts[] = {
      {dispid3OperandCharsPerLine, 4, E_INVALIDARG, "Value out of range!", false},
      {dispid3OperandCharsPerLine, 1001, E_INVALIDARG, "Value out of range!", false},
      {dispid3OperandCharsPerLine, 12, S_OK, nullptr, true},
      {dispid3ZoomFactor, 0, S_OK, nullptr, true},
      {dispid3ZoomFactor, 10000, S_OK, nullptr, true},
      {dispid3ZoomFactor, 10001, E_INVALIDARG, "Value out of range!", false},
      {dispid3OperandMaxLines, 0, S_OK, nullptr, true},
      {dispid3OnlineStringMaxChars, 2, E_INVALIDARG, "Value out of range!", false},
      {dispid3OnlineStringMaxChars, 16, E_INVALIDARG, "Value out of range!", false},
      {dispid3LineWidth, 1001, E_INVALIDARG, "Value out of range!", false},
      {dispid3LineWidthOnlineActive, -1, E_INVALIDARG, "Value out of range!", false},
      {dispid3Locked, 1, E_INVALIDARG, "Invalid value for Locked !", false},
      {dispid3Locked, 2, S_OK, nullptr, true},
      {dispid3ShowSymbols, 1, E_INVALIDARG, "Invalid value for property ShowSymbols!", false},
      {dispid3OperandsLocked, 1, E_INVALIDARG, "Invalid value for property OperandsLocked !", false},
      {dispid3EnableMultiselection, 1, E_INVALIDARG, "Invalid value for property EnableMultiselection!",
       false},
      {dispid3DrawOptions, 15, S_OK, nullptr, false},
      {dispid3DrawOptions, 16, E_INVALIDARG, "Invalid draw option requested!", false},
      {dispid3DefaultDragDropAction, 3, E_INVALIDARG, "Invalid value for property DefaultDragDropAction!",
       false},
      {dispid3DefaultDragDropAction, 4, S_OK, nullptr, false},
      {dispid3InsertMode, 3, E_INVALIDARG, "Invalid insertion mode!", false},
      {dispid3InsertMode, 2, S_OK, nullptr, true},
      {dispid3ShowRequiredOnly, 4, E_INVALIDARG, "Invalid value for property ShowRequiredOnly!", false},
      {dispid3ShowRequiredOnly, 3, S_OK, nullptr, true},
      {kDispid3BorderStyle, 2, E_INVALIDARG, "Invalid border style constant!", false},
      {kDispid3Appearance, -1, E_INVALIDARG, "Invalid appearance constant!", false},
      {dispid3GraphicSettings, 0x7FFF, S_OK, nullptr, true},
      {dispid3ErrorColor, 0x123456, S_OK, nullptr, true},
  };
  for (const Put& put : puts) {
    // Without this, the mark left by an earlier accepted row would show up in a later row that
    // expects none.
    Clean();
    LONG before = 0;
    ASSERT_EQ(object->GetProperty(put.id, &before), S_OK);
    // Drops any text left on the thread, so a refusal's text can only come from the put below.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(object->PutProperty(put.id, put.value), put.result) << put.id << " " << put.value;
    LONG after = 0;
    ASSERT_EQ(object->GetProperty(put.id, &after), S_OK);
    if (put.refusal) {
      EXPECT_EQ(ErrorText(), put.refusal) << put.id << " " << put.value;
      EXPECT_EQ(after, before) << put.id;
    } else {
      // Booleans are put as 2 here and read back as VARIANT_TRUE, which is -1. The kind has to be
      // asked as well, because InsertMode also takes 2 and must read back as 2.
      EXPECT_EQ(after, put.value == 2 && PropertyRowOf(put.id)->kind == PropertyRow::boolean ? VARIANT_TRUE
                                                                                             : put.value);
    }
    // Checked for refused rows too: a put that fails must not mark the control as changed.
    EXPECT_EQ(Dirty(), put.dirty) << put.id << " " << put.value;
  }
}

TEST_F(ZemOcx3Properties, ShortLinesAlsoBoundTheOnlineValuesAndBoolsReadBackAsVariantBools) {
  ASSERT_EQ(control->put_OperandCharsPerLine(12), S_OK);
  LONG chars = 0;
  ASSERT_EQ(control->get_OnlineStringMaxChars(&chars), S_OK);
  EXPECT_EQ(chars, 12);
  // Raising the line length to 16 does not raise the online limit with it; that stays at 12.
  ASSERT_EQ(control->put_OperandCharsPerLine(16), S_OK);
  ASSERT_EQ(control->get_OnlineStringMaxChars(&chars), S_OK);
  EXPECT_EQ(chars, 12);

  ASSERT_EQ(control->put_Locked(VARIANT_TRUE), S_OK);
  VARIANT_BOOL locked = VARIANT_FALSE;
  ASSERT_EQ(control->get_Locked(&locked), S_OK);
  EXPECT_EQ(locked, VARIANT_TRUE);
  // The class's own answer must agree with what the property reports.
  EXPECT_TRUE(object->IsLocked());

  // Through dispatch, as the property browsers and the persistence put them.
  EXPECT_TRUE(FAILED(tk::com::InvokeDispatch(control.Get(), dispid3ZoomFactor, DISPATCH_PROPERTYPUT,
                                             {tk::com::Variant(10001)})));
  EXPECT_EQ(tk::com::InvokeDispatch(control.Get(), dispid3ZoomFactor, DISPATCH_PROPERTYPUT,
                                    {tk::com::Variant(250)}),
            S_OK);
  // Read through the typed getter, so the value put by dispatch must have reached the same
  // property.
  LONG zoom = 0;
  ASSERT_EQ(control->get_ZoomFactor(&zoom), S_OK);
  EXPECT_EQ(zoom, 250);
  // Getters without an out pointer.
  EXPECT_EQ(control->get_ZoomFactor(nullptr), E_POINTER);
  EXPECT_EQ(ErrorText(), "Null pointer assignment!");
}

TEST_F(ZemOcx3Properties, ThreePutsWhileFrozenRebuildOnceAtUnfreeze) {
  ComPtr<IViewObjectFreeze> freeze;
  ASSERT_EQ(control.As(&freeze), S_OK);
  // Compared as a difference, because creating the control may already have counted rebuilds.
  const int before = object->RebuildCount();
  DWORD key = 0;
  // The key identifies this freeze and has to be given back to Unfreeze.
  ASSERT_EQ(freeze->Freeze(DVASPECT_CONTENT, -1, nullptr, &key), S_OK);
  ASSERT_EQ(control->put_OperandCharsPerLine(20), S_OK);
  ASSERT_EQ(control->put_LineWidth(3), S_OK);
  ASSERT_EQ(control->put_ShowRequiredOnly(2), S_OK);
  // Each put succeeds at once, but its rebuild is held back; the three together then cost one, not
  // three.
  EXPECT_EQ(object->RebuildCount(), before);
  ASSERT_EQ(freeze->Unfreeze(key), S_OK);
  EXPECT_EQ(object->RebuildCount(), before + 1);
}

TEST_F(ZemOcx3Properties, AnObjectWithoutTheConditionInterfaceIsNotBound) {
  // The control's own persistence interface serves as a COM object that is no condition. The put
  // still answers S_OK, so only reading the property back shows that nothing was bound.
  EXPECT_EQ(control->putref_Condition(persist.Get()), S_OK);
  ComPtr<IUnknown> bound;
  ASSERT_EQ(control->get_Condition(&bound), S_OK);
  EXPECT_FALSE(bound);
  // Starts as true, so the false below must have been written by the getter.
  VARIANT_BOOL available = VARIANT_TRUE;
  ASSERT_EQ(control->get_GraphicAvailable(&available), S_OK);
  EXPECT_EQ(available, VARIANT_FALSE);
  tk::com::Variant selected;
  ASSERT_EQ(control->get_SelectedElements(&selected), S_OK);
  // With nothing selected the result is still an array of objects, not an empty variant.
  EXPECT_EQ(selected.vt, VT_ARRAY | VT_UNKNOWN);
  // Selecting needs a condition and a graphic; the other queries say why
  // they cannot answer.
  EXPECT_EQ(control->SelectElement(tk::com::Variant(3)), E_FAIL);
  EXPECT_EQ(ErrorText(), "Condition not set!");
  // The type of the argument is checked before the condition: 2.5 is refused as a parameter, while
  // the integer 3 got as far as the missing condition.
  EXPECT_EQ(control->SelectElement(tk::com::Variant(2.5)), E_INVALIDARG);
  EXPECT_EQ(ErrorText(), "Invalid parameter!");
  // Starts at 7, so the 0 expected after the second query proves that S_FALSE also writes the
  // result.
  LONG cut = 7;
  EXPECT_EQ(control->get_VerticalCutNear(-1, &cut), E_INVALIDARG);
  EXPECT_EQ(ErrorText(), "Parameter nNear is out of range!");
  EXPECT_EQ(control->get_VerticalCutNear(5, &cut), S_FALSE);
  EXPECT_EQ(cut, 0);
  // There is no graphic either, yet the text names multiselection, so that check comes first.
  EXPECT_EQ(control->SelectElementsInRect(0, 0, 1, 1, 7, 7), E_FAIL);
  EXPECT_EQ(ErrorText(), "Only available if multiselection is enabled!");
  tk::com::Variant inRect;
  // The rectangle is not empty, so the missing graphic is what makes this fail.
  EXPECT_EQ(control->GetElementsInRect(0, 0, 10, 10, &inRect), E_FAIL);
  EXPECT_EQ(ErrorText(), "no graphic.");
  EXPECT_EQ(control->DoCommand(256), E_FAIL);
  EXPECT_EQ(ErrorText(), "No graphic available!");
}

}  // namespace zem_ocx3_properties_test
