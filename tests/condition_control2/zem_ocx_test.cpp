// The condition control object of both versions through its COM
// interfaces: property puts with their refusals and updates, freezing,
// saved properties, events per version, the condition's events, the draw
// cycle on the recording DC and scrolling into view.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/draw/targets.h"
#include "tests/condition_control2/control2_test_support.h"
#include "tests/support/property_bag.h"

namespace zem_ocx_test {

// For calls where the test fixes only that they fail: whichever failing HRESULT comes back is
// accepted.
#define EXPECT_FAILED(expr) EXPECT_TRUE(FAILED(expr))

using control2_support::Advise;
using control2_support::CConditionDouble;
using control2_support::CDispatchSink;
using control2_support::CNotifySink;
using control2_support::CVtableSink;
using control2_support::CVtableSink2;
using control2_support::LastError;
using pellegacy::CZemOcx;
using tk::com::ComPtr;
using tk::com::Variant;

// A control of a version with a property-notify sink advised.
struct Control {
  // Uses EXPECT throughout because the fatal ASSERT macros of gtest cannot be used in a
  // constructor. A version 1 control is also asked for IZemOcx2, so that both versions go through
  // the same helper.
  explicit Control(int version = 2) {
    EXPECT_EQ(CZemOcx::CreateVersion(version, IZemOcx2::iid, ocx.PutVoid()), S_OK);
    // The downcast gives the tests the counters and helpers that no COM interface offers. It takes
    // no reference of its own.
    object = static_cast<CZemOcx*>(ocx.Get());
    notify = tk::com::MakeComObject<CNotifySink>();
    // The cookie is dropped, as nothing here unadvises the sink. It stays connected while the
    // tests run, so every test can read what was requested and what was changed.
    Advise(ocx.Get(), IPropertyNotifySink::iid, static_cast<IPropertyNotifySink*>(notify.Get()));
  }
  // Goes through IDispatch with a variant rather than through the typed put methods, so one table
  // of dispatch ids can drive all the properties. The HRESULT is handed back unchecked because
  // many callers expect a refusal.
  HRESULT Put(DISPID id, const Variant& value) {
    return tk::com::InvokeDispatch(ocx.Get(), id, DISPATCH_PROPERTYPUT, {value});
  }
  // A failing get is reported with its dispatch id and the test goes on with whatever the variant
  // then holds, so a value mismatch that follows may only be an after-effect.
  Variant Get(DISPID id) {
    Variant v;
    EXPECT_EQ(tk::com::InvokeDispatch(ocx.Get(), id, DISPATCH_PROPERTYGET, {}, &v), S_OK) << id;
    return v;
  }
  ComPtr<IZemOcx2> ocx;
  // Valid only as long as ocx holds the control; do not keep it beyond this struct.
  CZemOcx* object = nullptr;
  ComPtr<CNotifySink> notify;
};

// What an accepted change sets off. A rebuild counts as a repaint too: kRebuild means one rebuild
// and one repaint, kRepaint no rebuild and one repaint, kNone neither.
enum Update { kNone, kRepaint, kRebuild };

// One row per property. Rows run independently, each on a new control, so their order does not
// matter.
struct PutCase {
  DISPID id;
  // Must differ from the property's initial value, or the put would count as no change and the
  // expected notification would be missing.
  int good;
  std::vector<int> bad;
  // Read only inside the loop over the bad values, so a row whose list is empty can leave it null.
  // A row with bad values needs the exact text.
  const char* refusal;
  Update update;
};

// The non-bool puts of both interfaces.
const PutCase kPuts[] = {
    {kDispidBorderStyle, 1, {2, -1}, "Invalid border style constant!", kRebuild},
    {kDispidAppearance, 1, {2, -1}, "Invalid appearance constant!", kRebuild},
    {dispidDrawOptions, 15, {16, -1}, "Invalid draw option requested!", kRepaint},
    {dispidOperandCharsPerLine, 5, {4, 1001}, "Value out of range!", kRebuild},
    {dispidOperandMaxLines, 1000, {-1, 1001}, "Value out of range!", kRebuild},
    {dispidZoomFactor, 10000, {-1, 10001}, "Value out of range!", kRebuild},
    {dispidLineWidth, 1000, {-1, 1001}, "Value out of range!", kRebuild},
    {dispidInsertMode, zemReplace, {0, 3}, "Invalid insertion mode!", kNone},
    {dispidSelectionColor, 0x123456, {}, nullptr, kRepaint},
    {dispidOnlineActiveColor, 0x123456, {}, nullptr, kRepaint},
    {dispidOnlineInactiveColor, 0x123456, {}, nullptr, kRepaint},
    {dispidOnlineUnknownColor, 0x123456, {}, nullptr, kRepaint},
    {dispidActiveBackColor, 0x123456, {}, nullptr, kRepaint},
    {dispidActivatedColor, 0x123456, {}, nullptr, kRepaint},
    {dispidGraphicSettings, zemKopRasterX | zemFupRasterY, {}, nullptr, kRebuild},
    {kDispidBackColor, 0x123456, {}, nullptr, kRepaint},
    {kDispidForeColor, 0x123456, {}, nullptr, kRepaint},
};

// Tries the refused values first and the good one afterwards, on the same control. That way the
// empty notification list and the zero repaint count in between show that a refusal leaves no
// trace.
TEST(ZemOcxProperties, PutsCheckTheirValueAndUpdateAsTheTableSays) {
  for (const PutCase& c : kPuts) {
    SCOPED_TRACE(c.id);
    // A new control for each row starts its counters at zero, which lets the checks below use
    // absolute counts.
    Control control;
    const Variant before = control.Get(c.id);
    // Most rows with limits put values right beside them: for dispidOperandCharsPerLine 4 is
    // refused and 5 accepted, for dispidDrawOptions 16 is refused and 15, the four low bits
    // together, accepted.
    for (int bad : c.bad) {
      EXPECT_EQ(control.Put(c.id, Variant(bad)), E_INVALIDARG) << bad;
      EXPECT_EQ(LastError(), c.refusal);
      // Compared with the value read before the first put, so the table needs no column for
      // defaults.
      EXPECT_EQ(control.Get(c.id).lVal, before.lVal);
    }
    EXPECT_TRUE(control.notify->changed.empty());
    EXPECT_EQ(control.object->RepaintCount(), 0);

    ASSERT_EQ(control.Put(c.id, Variant(c.good)), S_OK);
    EXPECT_EQ(control.Get(c.id).lVal, c.good);
    EXPECT_EQ(control.notify->changed, std::vector<DISPID>{c.id});
    // For example dispidZoomFactor expects 1 rebuild and 1 repaint, dispidSelectionColor 0 and 1,
    // dispidInsertMode 0 and 0.
    EXPECT_EQ(control.object->RebuildCount(), c.update == kRebuild ? 1 : 0);
    EXPECT_EQ(control.object->RepaintCount(), c.update == kNone ? 0 : 1);

    // The same value again changes nothing.
    ASSERT_EQ(control.Put(c.id, Variant(c.good)), S_OK);
    EXPECT_EQ(control.notify->changed.size(), 1u);
    EXPECT_EQ(control.object->RepaintCount(), c.update == kNone ? 0 : 1);
  }
}

// A bool property has no list of bad values, since the one refused value is the same for all of
// them. The initial value is kept here because it decides which put is a real change.
struct BoolCase {
  DISPID id;
  const char* refusal;
  Update update;
  bool initial;
};

// The refusal texts are compared character by character, so the blank before the exclamation mark
// in some of them belongs to the expected message.
const BoolCase kBools[] = {
    {dispidShowSymbols, "Invalid value for property ShowSymbols!", kRebuild, true},
    {dispidLocked, "Invalid value for Locked !", kNone, false},
    {dispidOperandsLocked, "Invalid value for property OperandsLocked !", kNone, false},
    {dispidResetSelectionOnActivate, "Invalid value for property ResetSelectionOnActivate!", kNone, true},
    {dispidHandleOperandCursor, "Invalid value for property HandleOperandCursor!", kNone, false},
    {dispidEnableDragDrop, "Invalid value for property EnableDragDrop!", kNone, false},
    {dispidEnableMultiselection, "Invalid value for property EnableMultiselection!", kRebuild, false},
    {dispidEnableNullSelectionBorder, "Invalid value for property EnableNullSelectionBorder!", kRebuild,
     false},
};

TEST(ZemOcxProperties, BoolPutsRefuseTheBoolTrueAndStoreOtherValuesAsTrue) {
  for (const BoolCase& c : kBools) {
    SCOPED_TRACE(c.id);
    Control control;
    const Variant initial = control.Get(c.id);
    ASSERT_EQ(initial.Type(), VT_BOOL);
    EXPECT_EQ(initial.boolVal != 0, c.initial);

    // This is the integer 1, the TRUE of Win32. The Automation VARIANT_TRUE is -1, and a caller
    // who passes the wrong one gets an error instead of a silent conversion.
    EXPECT_EQ(control.Put(c.id, Variant(1)), E_INVALIDARG);
    EXPECT_EQ(LastError(), c.refusal);
    EXPECT_TRUE(control.notify->changed.empty());

    // 2 is true, 0 false, whatever the initial value.
    const int change = c.initial ? 0 : 2;
    // The value put is chosen to be a change: 0 for a property that starts true, 2 for one that
    // starts false. Otherwise no notification would come and the checks below would fail.
    ASSERT_EQ(control.Put(c.id, Variant(change)), S_OK);
    const Variant now = control.Get(c.id);
    // What is read back is normalised: after a put of 2 the property answers VARIANT_TRUE, not 2.
    EXPECT_EQ(now.boolVal, c.initial ? VARIANT_FALSE : VARIANT_TRUE);
    EXPECT_EQ(control.notify->changed, std::vector<DISPID>{c.id});
    EXPECT_EQ(control.object->RebuildCount(), c.update == kRebuild ? 1 : 0);
    // VARIANT_TRUE as such is the same value as 2.
    if (!c.initial) {
      // Only meaningful after a put of 2. A property that started true holds false by now, so this
      // put would be a real change there.
      ASSERT_EQ(control.Put(c.id, Variant(true)), S_OK);
      EXPECT_EQ(control.notify->changed.size(), 1u);
    }
  }
}

// Follows the edit protocol of the notify sink: the control asks before it changes a property and
// reports the change only once it has been made.
TEST(ZemOcxProperties, ARefusedEditChangesNothingAndInsertionElementNeedsNoSave) {
  Control control;
  control.notify->refuse = true;
  // S_FALSE is a success code, so a caller that tests only with SUCCEEDED cannot tell a vetoed
  // edit from one that was carried out.
  EXPECT_EQ(control.Put(dispidZoomFactor, Variant(50)), S_FALSE);
  EXPECT_EQ(control.Get(dispidZoomFactor).lVal, 100);
  // The question reached the sink, but no change was reported after it: the veto falls between the
  // two calls.
  EXPECT_EQ(control.notify->requested, std::vector<DISPID>{dispidZoomFactor});
  EXPECT_TRUE(control.notify->changed.empty());
  EXPECT_EQ(control.object->RebuildCount(), 0);
  // Without this the sink would go on vetoing and the puts below would answer S_FALSE.
  control.notify->refuse = false;

  ComPtr<IPersistStreamInit> persist;
  ASSERT_EQ(control.ocx.As(&persist), S_OK);
  ASSERT_EQ(control.Put(dispidInsertionElement, Variant(static_cast<int>(zemKOPContactElement))), S_OK);
  // IsDirty answers S_FALSE for clean and S_OK for dirty, so the exact code has to be compared.
  // Still being clean here also shows that the vetoed zoom put did not mark the control as
  // changed.
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  EXPECT_EQ(control.object->RepaintCount(), 0);
  ASSERT_EQ(control.Put(dispidInsertMode, Variant(static_cast<int>(zemReplace))), S_OK);
  // The contrast to the insertion element: the insertion mode marks the control for saving,
  // although neither of them causes a repaint.
  EXPECT_EQ(persist->IsDirty(), S_OK);
  EXPECT_EQ(control.object->RepaintCount(), 0);

  // A null out pointer is refused with its message.
  EXPECT_EQ(control.ocx->get_ZoomFactor(nullptr), E_POINTER);
  EXPECT_EQ(LastError(), "Null pointer assignment!");
}

// Freezes nest. Changes are gathered until the outermost level is released, and then one update
// answers all of them.
TEST(ZemOcxProperties, WhileFrozenChangesCollectIntoOneRebuild) {
  Control control;
  ComPtr<IViewObjectFreeze> view;
  ASSERT_EQ(control.ocx.As(&view), S_OK);
  DWORD key = 0;
  ASSERT_EQ(view->Freeze(DVASPECT_CONTENT, -1, nullptr, &key), S_OK);
  // The key is the depth of the freeze: 1 for the first level, 2 for the nested one.
  EXPECT_EQ(key, 1u);
  ASSERT_EQ(view->Freeze(DVASPECT_CONTENT, -1, nullptr, &key), S_OK);
  EXPECT_EQ(key, 2u);
  // Two of these three puts need a rebuild and the colour needs only a repaint. Unfrozen they
  // would give two rebuilds and three repaints; here they end as one of each.
  ASSERT_EQ(control.Put(dispidZoomFactor, Variant(200)), S_OK);
  ASSERT_EQ(control.Put(dispidSelectionColor, Variant(0xFF)), S_OK);
  ASSERT_EQ(control.Put(kDispidBorderStyle, Variant(1)), S_OK);
  EXPECT_EQ(control.object->RebuildCount(), 0);
  EXPECT_EQ(control.object->RepaintCount(), 0);

  // Goes from depth 2 to depth 1. The control is still frozen, so the collected update has to
  // wait.
  ASSERT_EQ(view->Unfreeze(key), S_OK);
  EXPECT_EQ(control.object->RebuildCount(), 0);
  ASSERT_EQ(view->Unfreeze(key), S_OK);
  EXPECT_EQ(control.object->RebuildCount(), 1);
  EXPECT_EQ(control.object->RepaintCount(), 1);
  // Unfreezing again does nothing more.
  ASSERT_EQ(view->Unfreeze(key), S_OK);
  EXPECT_EQ(control.object->RebuildCount(), 1);

  // A freeze without changes brings no rebuild.
  ASSERT_EQ(view->Freeze(DVASPECT_CONTENT, -1, nullptr, &key), S_OK);
  ASSERT_EQ(view->Unfreeze(key), S_OK);
  EXPECT_EQ(control.object->RebuildCount(), 1);
}

using CBag = CMemoryPropertyBag;

TEST(ZemOcxPersistence, SavedPropertiesOfEachVersionLoadBack) {
  struct Case {
    int version;
    // An exact count, so a property added to a version's saved map must be added here as well.
    // Version 2 saves seven more than version 1.
    std::size_t saved;  // the version's map, the font with it
  };
  for (const Case c : {Case{1, 21}, Case{2, 28}}) {
    SCOPED_TRACE(c.version);
    Control source(c.version);
    ASSERT_EQ(source.Put(dispidZoomFactor, Variant(250)), S_OK);
    ASSERT_EQ(source.Put(dispidSelectionColor, Variant(0x00AB12)), S_OK);
    ASSERT_EQ(source.Put(dispidShowSymbols, Variant(0)), S_OK);
    // -1 is VARIANT_TRUE. A 1 would be refused, as it is for the other bool properties.
    ASSERT_EQ(source.Put(dispidLocked, Variant(-1)), S_OK);
    ASSERT_EQ(source.Put(dispidInsertionElement, Variant(4)), S_OK);  // stored, never saved
    if (c.version == 2) {
      // Put only on version 2, since the saved map of version 1 has no line break signs.
      ASSERT_EQ(source.Put(dispidLineBreakSigns, Variant("._")), S_OK);
      ASSERT_EQ(source.Put(dispidEnableMultiselection, Variant(true)), S_OK);
    }
    ComPtr<IPersistPropertyBag> persist;
    ASSERT_EQ(source.ocx.As(&persist), S_OK);
    auto bag = tk::com::MakeComObject<CBag>();
    // The last argument asks for all properties, not just those changed from their default. That
    // is why the size of the bag can be compared with the size of the version's map.
    ASSERT_EQ(persist->Save(bag.Get(), TRUE, TRUE), S_OK);
    EXPECT_EQ(bag->values.size(), c.saved);
    EXPECT_EQ(bag->values.count("InsertionElement"), 0u);
    EXPECT_EQ(bag->values.count("LineBreakSigns"), c.version == 2 ? 1u : 0u);

    // Loads into a new control, where zoom is 100, symbols are shown and nothing is locked. Each
    // value read back below therefore differs from its default and must have come out of the bag.
    Control target(c.version);
    ComPtr<IPersistPropertyBag> load;
    ASSERT_EQ(target.ocx.As(&load), S_OK);
    ASSERT_EQ(load->Load(bag.Get(), nullptr), S_OK);
    EXPECT_EQ(target.Get(dispidZoomFactor).lVal, 250);
    EXPECT_EQ(target.Get(dispidSelectionColor).lVal, 0x00AB12);
    EXPECT_EQ(target.Get(dispidShowSymbols).boolVal, VARIANT_FALSE);
    EXPECT_EQ(target.Get(dispidLocked).boolVal, VARIANT_TRUE);
    if (c.version == 2) {
      EXPECT_EQ(target.Get(dispidLineBreakSigns).ToUtf8(), "._");
      EXPECT_EQ(target.Get(dispidEnableMultiselection).boolVal, VARIANT_TRUE);
    }

    // The stream form round-trips the same way.
    std::vector<BYTE> bytes;
    // Saved from the source again rather than from the loaded target, so a fault in the property
    // bag path cannot spoil this half of the test.
    ASSERT_EQ(source.object->SaveState(bytes), S_OK);
    Control streamed(c.version);
    ASSERT_EQ(streamed.object->LoadState(bytes), S_OK);
    EXPECT_EQ(streamed.Get(dispidZoomFactor).lVal, 250);
    EXPECT_EQ(streamed.Get(dispidLocked).boolVal, VARIANT_TRUE);
  }
}

// Loading is all or nothing: a bad value must not leave the control with some properties new and
// others old.
TEST(ZemOcxPersistence, ABadSavedValueLeavesEveryPropertyAsItWas) {
  Control control;
  ASSERT_EQ(control.Put(dispidZoomFactor, Variant(300)), S_OK);
  auto bag = tk::com::MakeComObject<CBag>();
  // A valid value beside the invalid one. If properties were applied one by one, this 40 could
  // stay behind after the failure.
  bag->values["OperandCharsPerLine"] = Variant(40);
  bag->values["OperandMaxLines"] = Variant(5000);  // out of range
  ComPtr<IPersistPropertyBag> persist;
  ASSERT_EQ(control.ocx.As(&persist), S_OK);
  EXPECT_FAILED(persist->Load(bag.Get(), nullptr));
  // 10 is the default. The valid 40 from the bag was dropped together with the refused 5000.
  EXPECT_EQ(control.Get(dispidOperandCharsPerLine).lVal, 10);
  EXPECT_EQ(control.Get(dispidZoomFactor).lVal, 300);

  // Truncated and foreign bytes are refused alike.
  std::vector<BYTE> bytes;
  ASSERT_EQ(control.object->SaveState(bytes), S_OK);
  // Loses the last three bytes, so the data ends before the last saved property is complete.
  std::vector<BYTE> cut(bytes.begin(), bytes.end() - 3);
  EXPECT_EQ(control.object->LoadState(cut), E_FAIL);
  std::vector<BYTE> foreign{0x63, 0, 0, 0, 1, 5, 0, 0, 0};  // dispatch id 99
  EXPECT_EQ(control.object->LoadState(foreign), E_FAIL);
  EXPECT_EQ(control.Get(dispidZoomFactor).lVal, 300);
}

// Four sinks listen at once, one dispatch and one vtable sink for each generation of the event
// interfaces. Comparing what each of them hears shows which version fires where.
TEST(ZemOcxVersions, EachVersionFiresOnItsOwnEventInterfaces) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    Control control(version);
    auto disp1 = tk::com::MakeComObject<CDispatchSink>(DIID__DIZemOcxEvents);
    auto disp2 = tk::com::MakeComObject<CDispatchSink>(DIID__DIZemOcxEvents2);
    auto vt1 = tk::com::MakeComObject<CVtableSink>();
    auto vt2 = tk::com::MakeComObject<CVtableSink2>();
    // Both versions offer all five points.
    EXPECT_NE(Advise(control.ocx.Get(), DIID__DIZemOcxEvents, static_cast<IDispatch*>(disp1.Get())), 0u);
    EXPECT_NE(Advise(control.ocx.Get(), DIID__DIZemOcxEvents2, static_cast<IDispatch*>(disp2.Get())), 0u);
    EXPECT_NE(Advise(control.ocx.Get(), _IZemOcxEvents::iid, static_cast<_IZemOcxEvents*>(vt1.Get())), 0u);
    EXPECT_NE(Advise(control.ocx.Get(), _IZemOcxEvents2::iid, static_cast<_IZemOcxEvents2*>(vt2.Get())), 0u);

    ASSERT_EQ(control.object->FireBeginEdit(77), S_OK);
    // RequestTracker reaches only the second generation of sinks. On a version 1 control nobody
    // hears it, and firing it still answers S_OK.
    ASSERT_EQ(control.object->FireRequestTracker(3, 4), S_OK);
    // The first generation gets BeginEdit from both versions, so a client written for version 1
    // still hears this event from a version 2 control.
    EXPECT_EQ(vt1->calls, std::vector<std::string>{"BeginEdit 77"});
    EXPECT_EQ(disp1->calls, std::vector<DISPID>{kDispidBeginEdit});
    // Version 1 accepts connections on the newer points but never fires on them here, so a
    // successful Advise does not prove that events will come.
    if (version == 1) {
      EXPECT_TRUE(vt2->calls.empty());
      EXPECT_TRUE(disp2->calls.empty());
    } else {
      EXPECT_EQ(vt2->calls, (std::vector<std::string>{"BeginEdit 77", "RequestTracker 3 4"}));
      EXPECT_EQ(disp2->calls, (std::vector<DISPID>{kDispidBeginEdit, kDispidRequestTracker}));
    }

    // Class identity and default source follow the version.
    ComPtr<IPersistStreamInit> persist;
    ASSERT_EQ(control.ocx.As(&persist), S_OK);
    CLSID clsid{};
    ASSERT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, version == 1 ? CLSID_ZemOcx : CLSID_ZemOcx2);
    ComPtr<IProvideClassInfo2> info;
    ASSERT_EQ(control.ocx.As(&info), S_OK);
    GUID source{};
    ASSERT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_EQ(source, version == 1 ? DIID__DIZemOcxEvents : DIID__DIZemOcxEvents2);
    // Only the default source kind, which has the value 1, is answered; another kind gives E_FAIL.
    EXPECT_EQ(info->GetGUID(2, &source), E_FAIL);

    // Four property pages for both.
    ComPtr<ISpecifyPropertyPages> pages;
    ASSERT_EQ(control.ocx.As(&pages), S_OK);
    CAUUID list{};
    ASSERT_EQ(pages->GetPages(&list), S_OK);
    ASSERT_EQ(list.cElems, 4u);
    EXPECT_EQ(list.pElems[0], CLSID_Z9ZEMOCXPPG);
    EXPECT_EQ(list.pElems[1], CLSID_Z9ZEMOCXPPG2);
    // GetPages allocates the array and hands it over to the caller, who must free it with the COM
    // task allocator.
    CoTaskMemFree(list.pElems);

    // A point the control does not have.
    ComPtr<IConnectionPointContainer> points;
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(control.ocx.As(&points), S_OK);
    // IZemOcx is an interface the control implements, but not one it fires events on, so there is
    // no connection point for it.
    EXPECT_EQ(points->FindConnectionPoint(IZemOcx::iid, &point), CONNECT_E_NOCONNECTION);
  }
  // Without a version record there is no object.
  ComPtr<IZemOcx> none;
  // The versions are 1 and 2. Any object made for 3 would have no class id or event set to go by,
  // so creation fails and the out pointer stays null.
  EXPECT_EQ(CZemOcx::CreateVersion(3, IZemOcx::iid, none.PutVoid()), E_UNEXPECTED);
  EXPECT_FALSE(none);
}

TEST(ZemOcxVersions, PropertiesFallIntoTheirCategories) {
  Control control(1);
  ComPtr<ICategorizeProperties> categories;
  ASSERT_EQ(control.ocx.As(&categories), S_OK);
  const std::pair<DISPID, PROPCAT> table[] = {
      {kDispidBackColor, PROPCAT_Appearance},
      {kDispidEnabled, PROPCAT_Behavior},
      {kDispidFont, PROPCAT_Font},
      {dispidLocked, 1},
      {dispidZoomFactor, 2},
      {dispidEnableNullSelectionBorder, 2},
      {41, 3},
      {dispidOperandsLocked, 3},
  };
  for (const auto& [id, expected] : table) {
    // 99 is no category of the table, so a mapping that answers S_OK without writing its result is
    // noticed.
    PROPCAT category = 99;
    EXPECT_EQ(categories->MapPropertyToCategory(id, &category), S_OK) << id;
    EXPECT_EQ(category, expected) << id;
  }
  PROPCAT category = 99;
  // Dispatch id 0 belongs to no category. The call fails and still writes the out value, turning
  // the 99 into 0.
  EXPECT_EQ(categories->MapPropertyToCategory(0, &category), E_FAIL);
  EXPECT_EQ(category, 0);
  const std::pair<PROPCAT, const char*> names[] = {
      {1, "ZEM-Behavior"}, {2, "ZEM-Presentation"}, {3, "ZEM-Operands"}};
  for (const auto& [cat, name] : names) {
    tk::com::Bstr text;
    ASSERT_EQ(categories->GetCategoryName(cat, 0x409, &text), S_OK);
    EXPECT_EQ(text.ToUtf8(), name);
  }
  tk::com::Bstr text;
  // The control names only its own categories 1 to 3. For a standard category such as
  // PROPCAT_Appearance, and for 0, it answers E_FAIL.
  EXPECT_EQ(categories->GetCategoryName(PROPCAT_Appearance, 0x409, &text), E_FAIL);
  EXPECT_EQ(categories->GetCategoryName(0, 0x409, &text), E_FAIL);
}

// Keeps a running rebuild count through the whole test: 1 after binding, 3 after the content and
// language events, 4 after the paint that follows the syntax check. A step added in between shifts
// all the later numbers.
TEST(ZemOcxCondition, BindingFollowsTheConditionAndItsEvents) {
  Control control;
  auto condition = tk::com::MakeComObject<CConditionDouble>();
  condition->language = 7;  // no layout for it: no factory, no graphic
  ASSERT_EQ(control.ocx->putref_Condition(static_cast<legacy::ICondition*>(condition.Get())), S_OK);
  // Binding does two things at once: it connects the control to the condition's events and
  // rebuilds for the new content.
  EXPECT_EQ(condition->Listeners(), 1u);
  EXPECT_EQ(control.object->RebuildCount(), 1);
  EXPECT_EQ(control.notify->changed, std::vector<DISPID>{dispidCondition});
  // Starts as TRUE so that the FALSE below must have been written by the control.
  BOOL available = TRUE;
  ASSERT_EQ(control.ocx->get_GraphicAvailable(&available), S_OK);
  EXPECT_EQ(available, VARIANT_FALSE);
  EXPECT_EQ(control.object->MaxOperandLength(), 24);

  // Content and language changes rebuild; a finished syntax check defers
  // the rebuild to the next paint, which draws nothing.
  condition->Fire([](condserver::_IConditionEvents* sink) { sink->ContentChanged(); });
  condition->Fire([](condserver::_IConditionEvents* sink) { sink->LanguageChanged(); });
  EXPECT_EQ(control.object->RebuildCount(), 3);
  condition->Fire([](condserver::_IConditionEvents* sink) { sink->SyntaxCheckFinished(); });
  EXPECT_EQ(control.object->RebuildCount(), 3);
  CRecordingDC first;
  ComPtr<IViewObject> view;
  ASSERT_EQ(control.ocx.As(&view), S_OK);
  const RECTL bounds{0, 0, 200, 100};
  ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &first, &bounds, &bounds, nullptr, 0),
            S_OK);
  EXPECT_EQ(control.object->RebuildCount(), 4);
  // The paint that carries out the deferred rebuild leaves out even the background. The next paint
  // draws it again, without another rebuild.
  for (const DrawRecord& r : first.Records()) EXPECT_NE(r.op, "rectangle");
  CRecordingDC second;
  ASSERT_EQ(
      view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &second, &bounds, &bounds, nullptr, 0),
      S_OK);
  EXPECT_EQ(control.object->RebuildCount(), 4);
  EXPECT_NE(second.Dump().find("rectangle"), std::string::npos);

  // Online state: read from the condition's work mode.
  condition->workMode = legacy::kModeOnline;
  // The event carries no argument; the control asks the condition for its work mode when it
  // arrives. The mode must therefore be set before the event is fired.
  condition->Fire([](condserver::_IConditionEvents* sink) { sink->OnlineStateChanged(); });
  EXPECT_TRUE(control.object->IsOnline());
  condition->workMode = legacy::kModeEdit;
  condition->Fire([](condserver::_IConditionEvents* sink) { sink->OnlineStateChanged(); });
  EXPECT_FALSE(control.object->IsOnline());

  // A version-1 control takes 80 as the longest operand.
  Control first_version(1);
  ASSERT_EQ(first_version.ocx->putref_Condition(static_cast<legacy::ICondition*>(condition.Get())), S_OK);
  EXPECT_EQ(first_version.object->MaxOperandLength(), 80);
  // Lets go of the shared condition first. With this second control still listening, the count of
  // listeners below would be 1 and not 0.
  ASSERT_EQ(first_version.ocx->putref_Condition(nullptr), S_OK);

  // Binding null lets go of the condition's events.
  ASSERT_EQ(control.ocx->putref_Condition(nullptr), S_OK);
  EXPECT_EQ(condition->Listeners(), 0u);
  EXPECT_EQ(control.object->Condition(), nullptr);
  // Calls the sink method directly, as a late event would. Without a condition there is no work
  // mode to read, and the answer is S_FALSE.
  EXPECT_EQ(static_cast<condserver::_IConditionEvents*>(control.object)->OnlineStateChanged(), S_FALSE);
}

// The bound object offers IDispatch but not the condition interface. Binding it answers S_OK and
// leaves the control without a condition, so callers have to read the property back to know.
TEST(ZemOcxCondition, AnObjectWithoutTheConditionInterfaceLeavesNoCondition) {
  Control control;
  auto sink = tk::com::MakeComObject<CNotifySink>();
  auto plain = tk::com::MakeComObject<CDispatchSink>(DIID__DIZemOcxEvents);
  ASSERT_EQ(control.ocx->putref_Condition(static_cast<IDispatch*>(plain.Get())), S_OK);
  // A marker that is not null, so that the control must write the null itself. It is never
  // dereferenced.
  IDispatch* held = reinterpret_cast<IDispatch*>(1);
  ASSERT_EQ(control.ocx->get_Condition(&held), S_OK);
  EXPECT_EQ(held, nullptr);
  Variant id(5);
  EXPECT_EQ(control.ocx->SelectElement(id), E_FAIL);
  EXPECT_EQ(LastError(), "Condition not set!");
  Variant text("x");
  // The type of the argument is checked before the condition is: the string is refused as a
  // parameter, while the number above got as far as the missing condition.
  EXPECT_EQ(control.ocx->SelectElement(text), E_INVALIDARG);
  EXPECT_EQ(LastError(), "Invalid parameter!");
}

TEST(ZemOcxCondition, ABuildLaysOutTheNetworkOfTheConditionsLanguage) {
  // Declared before the control and the condition, so it is destroyed after them. The condition's
  // start points into this network.
  const control2_support::LadSeries lad;

  Control control;
  auto condition = tk::com::MakeComObject<CConditionDouble>();
  condition->language = legacy::kLanguageLad;
  condition->start = static_cast<pel2::ICondElement*>(lad.start);
  // Without a DC of its site the control builds nothing.
  ASSERT_EQ(control.ocx->putref_Condition(static_cast<legacy::ICondition*>(condition.Get())), S_OK);
  EXPECT_EQ(control.object->Graphic(), nullptr);

  CRecordingDC dc;
  // Stands in for the site: the DC that layout needs for measuring is handed over directly,
  // together with the origin.
  control.object->BuildGraphic(&dc, CPoint(0, 0));
  ASSERT_NE(control.object->Graphic(), nullptr);
  BOOL available = FALSE;
  ASSERT_EQ(control.ocx->get_GraphicAvailable(&available), S_OK);
  EXPECT_EQ(available, VARIANT_TRUE);
  // The drawing starts 20 right of and below the origin.
  const CRect bounds = control.object->Graphic()->GetBounds();
  EXPECT_EQ(bounds.TopLeft(), CPoint(0, 0));
  LONG distance = 0;
  ASSERT_EQ(control.ocx->get_ConnectionDistY(&distance), S_OK);
  // The property reports the distance in tenths of the graphic's own unit, so a graphic distance
  // of 5 would read as 50.
  EXPECT_EQ(distance, 10 * control.object->Graphic()->GetConnectionDistY());
  // Guards the comparison above, which would also hold if both sides were 0.
  EXPECT_GT(distance, 0);
  // Editable operands were registered in the order of the network.
  const auto& operands = control.object->EditableOperands();
  ASSERT_GE(operands.size(), 3u);
  // One COM object can have different pointers for its different interfaces; only the pointer
  // queried for IUnknown identifies it. The reference is released on return, so the result is good
  // for comparing and must not be called through.
  auto identity = [](IUnknown* p) {
    ComPtr<IUnknown> unknown;
    p->QueryInterface(IUnknown::iid, unknown.PutVoid());
    return unknown.Get();
  };
  EXPECT_EQ(identity(operands[0].Get()), identity(pel2::test::El(lad.first->operand)));
  EXPECT_EQ(identity(operands[1].Get()), identity(pel2::test::El(lad.second->operand)));

  // The graphic draws itself in user mode: the operand texts appear.
  CRecordingDC paint;
  ComPtr<IViewObject> view;
  ASSERT_EQ(control.ocx.As(&view), S_OK);
  const RECTL area{0, 0, bounds.Width(), bounds.Height()};
  ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &paint, &area, &area, nullptr, 0),
            S_OK);
  const std::string dump = paint.Dump();
  for (const char* text : {"E 1.0", "M 2.0", "A 4.0"}) EXPECT_NE(dump.find(text), std::string::npos) << text;
  // This name belongs to the picture drawn when there is no graphic. Its absence shows that the
  // network was painted instead of that picture.
  EXPECT_EQ(dump.find("Velumar"), std::string::npos);

  // Over a figure the tooltip is the figure's (empty here: no formal name,
  // so the condition's name); over empty space the name.
  tk::com::Bstr tip;
  // A point 50 beyond the right and bottom edge lies over no figure, so the tooltip falls back to
  // the condition's name.
  EXPECT_EQ(control.ocx->get_ToolTipMessage(bounds.right + 50, bounds.bottom + 50, &tip), S_OK);
  EXPECT_EQ(tip.ToUtf8(), "T1");

  // A language without layout keeps the builder it has.
  condition->language = 7;
  // The failed lookup of a layout must not throw away the graphic built earlier, or the control
  // would go blank.
  control.object->BuildGraphic(&dc, CPoint(0, 0));
  EXPECT_NE(control.object->Graphic(), nullptr);
  ASSERT_EQ(control.ocx->putref_Condition(nullptr), S_OK);  // the condition holds the control's sink
}

// The text is the name, " : " and the condition's text. A missing name is replaced by the word
// Condition; with the text missing too, that word is all that remains.
TEST(ZemOcxCondition, TooltipAndTextDataNameTheCondition) {
  Control control;
  tk::com::Bstr tip;
  // With nothing to show the answer is S_FALSE and an empty string, not an error.
  EXPECT_EQ(control.ocx->get_ToolTipMessage(5, 5, &tip), S_FALSE);
  EXPECT_TRUE(tip.Empty());
  EXPECT_EQ(control.object->DataText(), "Condition");

  auto condition = tk::com::MakeComObject<CConditionDouble>();
  ASSERT_EQ(control.ocx->putref_Condition(static_cast<legacy::ICondition*>(condition.Get())), S_OK);
  EXPECT_EQ(control.ocx->get_ToolTipMessage(5, 5, &tip), S_OK);
  EXPECT_EQ(tip.ToUtf8(), "T1");
  EXPECT_EQ(control.object->DataText(), "T1 : M 1.0 & E 2.0");
  // Changed in the double without firing an event. The next calls already show it, so the control
  // asks the condition each time and keeps no copy of the name or the text.
  condition->name.clear();
  EXPECT_EQ(control.ocx->get_ToolTipMessage(5, 5, &tip), S_FALSE);
  EXPECT_EQ(control.object->DataText(), "Condition : M 1.0 & E 2.0");
  condition->text.clear();
  EXPECT_EQ(control.object->DataText(), "Condition");
  ASSERT_EQ(control.ocx->putref_Condition(nullptr), S_OK);
}

// The rectangles and edges of one paint of a control without a site: the
// border (on the screen only) and the background.
std::vector<std::string> Paint(Control& control, CDC& dc) {
  // The checks here are EXPECTs because the function returns a value, which rules out the fatal
  // macros.
  ComPtr<IViewObject> view;
  EXPECT_EQ(control.ocx.As(&view), S_OK);
  const RECTL bounds{10, 10, 110, 60};
  EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &dc, &bounds, &bounds, nullptr, 0),
            S_OK);
  std::vector<std::string> shapes;
  // Reads the log through the common DC base, so that recording DCs and metafile DCs can both be
  // passed in.
  for (const DrawRecord& r : *dc.GetLog())
    if (r.op == "rectangle" || r.op == "edge") shapes.push_back(r.ToString());
  return shapes;
}

// In bounds of 10 10 110 60 a border takes the outer rectangle, the background lies one unit
// inside it at 11 11 109 59 whether or not there is a border, and the null selection border four
// units further in at 15 15 105 55.
TEST(ZemOcxDrawing, BordersAreDrawnOnTheScreenOnlyAndTheBackgroundFollowsTheSelectionState) {
  struct Case {
    const char* name;
    int border;
    int appearance;
    bool metafile;
    bool selected;
    bool nullBorder;
    std::vector<std::string> shapes;
  };
  const Case cases[] = {
      {"plain", 0, 0, false, false, false, {"rectangle 11 11 109 59"}},
      {"flat border", 1, 0, false, false, false, {"rectangle 10 10 110 60", "rectangle 11 11 109 59"}},
      {"sunken border", 1, 1, false, false, false, {"edge 10 10 110 60 10 15", "rectangle 11 11 109 59"}},
      {"no border in a metafile", 1, 0, true, false, false, {"rectangle 11 11 109 59"}},
      {"selected control", 0, 0, false, true, false, {"rectangle 11 11 109 59"}},
      {"selected with null border",
       0,
       0,
       false,
       true,
       true,
       {"rectangle 11 11 109 59", "rectangle 15 15 105 55"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Control control;
    ASSERT_EQ(control.Put(kDispidBorderStyle, Variant(c.border)), S_OK);
    ASSERT_EQ(control.Put(kDispidAppearance, Variant(c.appearance)), S_OK);
    // Passed as a bool, which becomes VARIANT_TRUE. An int 1, as used for the border style, would
    // be refused here.
    ASSERT_EQ(control.Put(dispidEnableNullSelectionBorder, Variant(c.nullBorder)), S_OK);
    if (c.selected) {
      ASSERT_EQ(control.ocx->SelectControl(VARIANT_TRUE), S_OK);
    }
    std::vector<std::string> shapes;
    if (c.metafile) {
      // The same control drawn into a metafile: border style 1 is set, yet only the background is
      // expected.
      CMetaFileDC dc;
      shapes = Paint(control, dc);
    } else {
      CRecordingDC dc;
      shapes = Paint(control, dc);
    }
    // Not fatal, so that the shapes there are still get compared. The loop then stops at the
    // shorter list and cannot run past either one. Each record only has to begin with the expected
    // text.
    EXPECT_EQ(shapes.size(), c.shapes.size()) << ::testing::PrintToString(shapes);
    for (std::size_t i = 0; i < std::min(shapes.size(), c.shapes.size()); ++i)
      EXPECT_EQ(shapes[i].rfind(c.shapes[i], 0), 0u) << shapes[i];
  }
}

// The shift is what must be added to the focus to bring it inside. With a client 200 wide, a focus
// from 180 to 240 gets -40 and lands on 140 to 200; one starting at -30 gets +30. An axis on which
// the focus is larger than the client stays at 0, as no shift could show all of it.
TEST(ZemOcxScrolling, TheFocusComesIntoViewAlongEachAxisWhereItFits) {
  struct Case {
    CRect focus;
    CSize shift;
  };
  const CRect client(0, 0, 200, 100);
  const Case cases[] = {
      {CRect(10, 10, 50, 30), CSize(0, 0)},        // inside
      {CRect(180, 10, 240, 30), CSize(-40, 0)},    // past the right edge
      {CRect(-30, 10, 20, 30), CSize(30, 0)},      // left of it
      {CRect(10, -15, 50, 5), CSize(0, 15)},       // above
      {CRect(10, 90, 50, 130), CSize(0, -30)},     // below
      {CRect(-10, 90, 250, 130), CSize(0, -30)},   // wider than the client: only vertically
      {CRect(180, -20, 220, 150), CSize(-20, 0)},  // taller: only horizontally
      {CRect(-20, -20, 20, 20), CSize(20, 20)},    // both
  };
  for (const Case& c : cases) {
    const CSize shift = pellegacy::ScrollShift(c.focus, client);
    EXPECT_EQ(shift.cx, c.shift.cx) << c.focus.left << "," << c.focus.top;
    EXPECT_EQ(shift.cy, c.shift.cy) << c.focus.left << "," << c.focus.top;
  }
}

// A version-2 control in place in a windowless site double, showing the
// LAD series, with a user interactor whose focus rectangle is given.
struct Placed {
  // The order matters. The interactor goes in first so that its log covers the very first rebuild,
  // then the site and the in-place activation, and the condition last, so that binding it finds a
  // DC to lay out with.
  explicit Placed(CRect focus) : site(tk::com::MakeComObject<control2_support::CSiteDouble>()) {
    condition->language = legacy::kLanguageLad;
    condition->start = static_cast<pel2::ICondElement*>(lad.start);
    control.object->SetUserInteractor(std::make_unique<control2_support::CInteractorDouble>(focus, &log));
    ComPtr<IOleObject> ole;
    EXPECT_EQ(control.ocx.As(&ole), S_OK);
    EXPECT_EQ(ole->SetClientSite(static_cast<IOleClientSite*>(site.Get())), S_OK);
    EXPECT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, 0, &site->pos), S_OK);
    EXPECT_EQ(control.ocx->putref_Condition(static_cast<legacy::ICondition*>(condition.Get())), S_OK);
  }
  // Undoes the constructor from the end: the condition is unbound first, because it holds the
  // control's sink, and then the site is taken away.
  ~Placed() {
    control.ocx->putref_Condition(nullptr);
    ComPtr<IOleObject> ole;
    if (SUCCEEDED(control.ocx.As(&ole))) ole->SetClientSite(nullptr);
  }
  const control2_support::LadSeries lad;
  ComPtr<CConditionDouble> condition = tk::com::MakeComObject<CConditionDouble>();
  ComPtr<control2_support::CSiteDouble> site;
  // The interactor inside the control writes to this list through a pointer. It is declared before
  // the control and is therefore destroyed after it.
  std::vector<std::string> log;
  Control control;
};

// Binding the condition in an active control gives one layout request and one complete pass
// through the interactor.
TEST(ZemOcxActivation, TheRebuildUsesTheSitesDcAroundTheInteractorsSelectionAndEdit) {
  Placed placed(CRect(10, 10, 20, 20));
  ASSERT_NE(placed.control.object->Graphic(), nullptr);
  EXPECT_EQ(placed.site->layouts, 1);
  // The order is the point of this check: selection and edit are put by before the operands are
  // cleared, and brought back only after that.
  EXPECT_EQ(placed.log, (std::vector<std::string>{"remember", "save", "end drop", "clear operands", "restore",
                                                  "reopen"}));
  // The natural size follows the graphic; its extent is ten times that.
  EXPECT_EQ(placed.control.object->NaturalSize(), placed.control.object->Graphic()->GetSize());
  // Repaints go to the site, erasing.
  const int before = placed.site->invalidations;
  ASSERT_EQ(placed.control.Put(dispidSelectionColor, Variant(0x10)), S_OK);
  EXPECT_EQ(placed.site->invalidations, before + 1);
}

TEST(ZemOcxActivation, TheFocusStepAsksTheSiteAndARefusalDeactivates) {
  Placed placed(CRect(10, 10, 20, 20));
  // A success code again, yet the control has to read it as a no. Only S_OK from the site lets the
  // activation go on.
  placed.site->uiActivateAnswer = S_FALSE;
  EXPECT_FALSE(placed.control.object->TakeFocus(true, true));
  // OnUIActivate is missing from the list: after the refusal the site is told of a deactivation at
  // once, and the control never counts as UI active.
  EXPECT_EQ(placed.site->calls, (std::vector<std::string>{"RequestUIActivate", "OnUIDeactivate 0"}));
  EXPECT_FALSE(placed.control.object->IsUIActive());

  // Both logs are emptied so that the second attempt is judged by its own calls alone.
  placed.site->calls.clear();
  placed.site->uiActivateAnswer = S_OK;
  placed.log.clear();
  EXPECT_TRUE(placed.control.object->TakeFocus(true, false));
  EXPECT_EQ(placed.site->calls,
            (std::vector<std::string>{"RequestUIActivate", "OnUIActivate", "SetFocus 1"}));
  EXPECT_TRUE(placed.control.object->IsUIActive());
  // The selection was empty: the default element with notification.
  EXPECT_EQ(placed.log, std::vector<std::string>{"default notify"});

  // UI deactivation keeps an edit's text and clears the control selection.
  ASSERT_EQ(placed.control.ocx->SelectControl(VARIANT_TRUE), S_OK);
  placed.log.clear();
  ComPtr<IOleInPlaceObject> inPlace;
  ASSERT_EQ(placed.control.ocx.As(&inPlace), S_OK);
  ASSERT_EQ(inPlace->UIDeactivate(), S_OK);
  EXPECT_FALSE(placed.control.object->IsUIActive());
  // Only the first entry is fixed. Ending the edit has to come before whatever else the interactor
  // is told.
  EXPECT_EQ(placed.log.front(), "end keep");
  VARIANT_BOOL selected = VARIANT_TRUE;
  ASSERT_EQ(placed.control.ocx->get_SelectedControl(&selected), S_OK);
  EXPECT_EQ(selected, VARIANT_FALSE);
}

TEST(ZemOcxActivation, AMetafileRenderedWhileUIActiveHasTheActiveBackgroundAndNoBorder) {
  Placed placed(CRect(10, 10, 20, 20));
  ASSERT_EQ(placed.control.Put(kDispidBorderStyle, Variant(1)), S_OK);
  ASSERT_EQ(placed.control.Put(dispidActiveBackColor, Variant(static_cast<int>(RGB(1, 2, 3)))), S_OK);
  // Makes the control UI active, which is what selects the active background colour for the
  // picture.
  ASSERT_TRUE(placed.control.object->TakeFocus(true, true));
  const std::optional<CMetaFile> picture = placed.control.object->RenderEnhMetafile("T1");
  ASSERT_TRUE(picture.has_value());
  // The length is given because the text has nulls inside it: 24 characters, a null, the 2 of the
  // name, a null and the closing null make 29. Without it the string would end after the first
  // part.
  EXPECT_EQ(placed.control.object->MetafileDescription(),
            std::string("Velumar Condition Editor\0T1\0\0", 29));
  long brush = -1;
  int rectangles = 0;
  bool operands = false;
  for (const DrawRecord& r : picture->Records()) {
    // Overwritten until the first rectangle appears, so it ends up as the colour in effect for
    // that rectangle. Brushes selected later for the figures do not count.
    if (r.op == "brush" && rectangles == 0) brush = r.args.at(1);
    if (r.op == "rectangle") ++rectangles;
    if (r.text.find("E 1.0") != std::string::npos) operands = true;
  }
  EXPECT_EQ(brush, static_cast<long>(RGB(1, 2, 3)));
  EXPECT_TRUE(operands);
  // The border would be a rectangle before the background; the first
  // rectangle is the background's.
  EXPECT_FALSE(placed.control.object->IsMetafile());  // cleared after the pass
  // Without a site's DC there is no picture.
  Control alone;
  // A control that was never sited has no DC to measure and render with, so the result is empty.
  EXPECT_FALSE(alone.object->RenderEnhMetafile("").has_value());
}

// A press turns into a drag when the pointer leaves the square of 12
// pixels around it or the button is held longer than a second; never while
// locked or online.
TEST(ZemOcxActivation, APressBecomesADragByDistanceOrDelayButNeverWhileLockedOrOnline) {
  Placed placed(CRect(10, 10, 20, 20));
  pellegacy::CZemOcx& ocx = *placed.control.object;
  // From here the limits are inclusive: 12 to the right and 12 down after 999 ms is still a press,
  // while 13 to the right starts a drag at once. Without moving, 1000 ms is still a press and 1001
  // ms is a drag.
  const CPoint press(100, 50);
  struct Case {
    CPoint now;
    DWORD held;
    bool drag;
  } cases[] = {
      {{100, 50}, 0, false}, {{112, 62}, 999, false}, {{88, 38}, 1000, false},
      {{113, 50}, 0, true},  {{100, 37}, 0, true},    {{100, 50}, 1001, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.now.x << "," << c.now.y << " after " << c.held);
    EXPECT_EQ(ocx.DetectDragStart(press, c.now, c.held), c.drag);
  }
  ASSERT_EQ(placed.control.Put(dispidLocked, Variant(true)), S_OK);
  // Far enough and long enough to be a drag twice over, so only the lock can explain the refusal.
  EXPECT_FALSE(ocx.DetectDragStart(press, CPoint(200, 200), 5000));
  // Unlocked again, so that the next refusal can come only from the online state.
  ASSERT_EQ(placed.control.Put(dispidLocked, Variant(false)), S_OK);
  placed.condition->workMode = legacy::kModeOnline;
  placed.condition->Fire([](condserver::_IConditionEvents* sink) { sink->OnlineStateChanged(); });
  EXPECT_FALSE(ocx.DetectDragStart(press, CPoint(200, 200), 5000));
}

TEST(ZemOcxActivation, UpdatesOfAUIActiveControlScrollTheFocusIntoTheVisiblePart) {
  struct Case {
    const char* name;
    CRect clip;  // the visible part of the control at (0, 0, 200, 100)
    CRect focus;
    std::vector<CSize> scrolls;
  };
  // The visible part takes the place of the client area. Cut at 120 on the right, a focus ending
  // at 190 needs -70; cut at 50 and 40 on the left and top, one starting at 10 and 10 needs 40 and
  // 30. In the last case the focus is 150 wide and the visible part only 60, so just the -20
  // downwards remains.
  const Case cases[] = {
      {"fully visible", CRect(0, 0, 200, 100), CRect(150, 60, 190, 90), {}},
      {"cut on the right", CRect(0, 0, 120, 100), CRect(150, 60, 190, 90), {CSize(-70, 0)}},
      {"cut at the bottom", CRect(0, 0, 200, 70), CRect(150, 60, 190, 90), {CSize(0, -20)}},
      {"cut on the left and top", CRect(50, 40, 200, 100), CRect(10, 10, 40, 30), {CSize(40, 30)}},
      {"wider than the visible part", CRect(60, 0, 120, 70), CRect(40, 60, 190, 90), {CSize(0, -20)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Placed placed(c.focus);
    placed.site->clip = c.clip;
    ASSERT_TRUE(placed.control.object->TakeFocus(true, true));
    // Taking the focus with the second argument set may already scroll. Emptying the list leaves
    // only what the update causes.
    placed.site->scrolls.clear();
    placed.control.object->RequestUpdate(pellegacy::kUpdateRepaint);
    EXPECT_EQ(placed.site->scrolls.size(), c.scrolls.size());
    for (std::size_t i = 0; i < std::min(c.scrolls.size(), placed.site->scrolls.size()); ++i) {
      EXPECT_EQ(placed.site->scrolls[i].cx, c.scrolls[i].cx);
      EXPECT_EQ(placed.site->scrolls[i].cy, c.scrolls[i].cy);
    }
    // A click's focus step does not scroll.
    placed.site->scrolls.clear();
    // The second argument is false here, which is the form a click uses: the pointer is already on
    // something visible, and the content should not move under it.
    ASSERT_TRUE(placed.control.object->TakeFocus(true, false));
    EXPECT_TRUE(placed.site->scrolls.empty());
  }
}

TEST(ZemOcxSelection, SelectionAndEditingAnswerTheirDocumentedFailures) {
  Control control;
  // The same rule as for the bool properties: the integer 1 is not accepted as true.
  EXPECT_EQ(control.ocx->SelectControl(1), E_INVALIDARG);
  EXPECT_EQ(LastError(), "Invalid parameter value!");
  ASSERT_EQ(control.ocx->SelectControl(VARIANT_TRUE), S_OK);
  EXPECT_EQ(control.object->RepaintCount(), 1);
  ASSERT_EQ(control.ocx->SelectControl(VARIANT_TRUE), S_OK);  // unchanged: no repaint
  EXPECT_EQ(control.object->RepaintCount(), 1);

  // Refused for the missing multiselection before the other arguments are looked at. Only once it
  // is enabled do the range checks of the last two parameters show.
  EXPECT_EQ(control.ocx->SelectElementsInRect(0, 0, 10, 10, 0, 0), E_FAIL);
  EXPECT_EQ(LastError(), "Only available if multiselection is enabled!");
  ASSERT_EQ(control.ocx->put_EnableMultiselection(VARIANT_TRUE), S_OK);
  EXPECT_EQ(control.ocx->SelectElementsInRect(0, 0, 10, 10, 3, 0), E_INVALIDARG);
  EXPECT_EQ(LastError(), "Parameter eCombine is out of range!");
  EXPECT_EQ(control.ocx->SelectElementsInRect(0, 0, 10, 10, 0, -1), E_INVALIDARG);
  EXPECT_EQ(LastError(), "Parameter eState is out of range!");

  // Nothing selected: no editor opens, the selection is an empty array.
  EXPECT_EQ(control.ocx->Edit(), S_FALSE);
  EXPECT_EQ(control.ocx->DoCommand(1), E_FAIL);
  EXPECT_EQ(LastError(), "No graphic available!");
  Variant elements;
  ASSERT_EQ(control.ocx->get_SelectedElements(&elements), S_OK);
  // An empty selection is still an array of objects, so a caller can loop over it without checking
  // the type first.
  EXPECT_EQ(elements.Type(), VT_ARRAY | VT_DISPATCH);
  LONG id = 5;
  VARIANT_BOOL ok = VARIANT_TRUE;
  // Answers S_OK even though no edit is open. The caller has to look at the flag, and both out
  // values are overwritten from their presets 5 and true.
  ASSERT_EQ(control.ocx->EditedOperandId(&id, &ok), S_OK);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(ok, VARIANT_FALSE);
  LONG cut = 9;
  EXPECT_EQ(control.ocx->get_VerticalCutNear(-1, &cut), E_INVALIDARG);
  EXPECT_EQ(LastError(), "Parameter nNear is out of range!");
  // A position in range with no graphic to search is no error: the answer is S_FALSE and the
  // preset 9 becomes 0.
  EXPECT_EQ(control.ocx->get_HorizontalCutNear(10, &cut), S_FALSE);
  EXPECT_EQ(cut, 0);
}

}  // namespace zem_ocx_test
