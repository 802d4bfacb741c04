// The visualisation control without a container: its properties, zoom,
// error queue, forwarded members, selection commands, keys and saved state.
#include <gtest/gtest.h>

#include "platform/com/activation.h"
#include "platform/com/connection.h"
#include "platform/com/errorinfo.h"
#include "platform/draw/targets.h"
#include "tests/runtime_visu/spy_block.h"
#include "tests/runtime_visu/visu_fixture.h"

namespace control_test {

using namespace visu_test;
using qor::visu::CGraphicObj;
using qor::visu::CTakroVisu;

// Each test takes its own control, so no colour, zoom, selection or queued error carries over from
// one test to the next.
ComPtr<CTakroVisu> NewControl() { return tk::com::MakeComObject<CTakroVisu>(); }

// The picture is dropped together with the image DC. Callers want only what a first drawing does
// to the control's own state.
void DrawOnce(CTakroVisu& control) {
  CImageDC dc(200, 200);
  const CRect bounds(0, 0, 200, 200);
  control.Draw(&dc, &bounds);
}

TEST(VisuControl, ColoursReadBackAsRgbAfterTheFirstDrawing) {
  auto control = NewControl();
  OLE_COLOR c = 0;
  // Before any drawing the getter already succeeds, but it hands back the unset marker rather than
  // a colour.
  ASSERT_EQ(control->get_StepColor(&c), S_OK);
  EXPECT_EQ(c, kOleColorUnset);
  DrawOnce(*control);
  // Pointers to the getters let one loop check all five properties, each against its own default.
  const struct {
    HRESULT (CTakroVisu::*get)(OLE_COLOR*);
    COLORREF expected;
  } colours[] = {{&CTakroVisu::get_StepColor, RGB(255, 255, 128)},
                 {&CTakroVisu::get_SelectionColor, RGB(128, 255, 255)},
                 {&CTakroVisu::get_ActivationColor, RGB(255, 255, 255)},
                 {&CTakroVisu::get_ForeColor, RGB(0, 0, 0)},
                 {&CTakroVisu::get_BackColor, RGB(192, 192, 192)}};
  for (const auto& k : colours) {
    ASSERT_EQ(((*control).*k.get)(&c), S_OK);
    EXPECT_EQ(c, k.expected);
  }
  // A system colour is translated.
  control->put_StepColor(0x80000000u | COLOR_WINDOW);
  // The high bit of an OLE_COLOR marks the low part as a GetSysColor index, so the value read back
  // is the RGB of that index and not the number that was put.
  control->get_StepColor(&c);
  EXPECT_EQ(c, GetSysColor(COLOR_WINDOW));
}

TEST(VisuControl, NullOutputsAndTheSelectionColourErrorInfo) {
  auto control = NewControl();
  // This getter is checked for more than its return code: it also has to leave an error object
  // behind, which the next lines fetch.
  EXPECT_EQ(control->get_SelectionColor(nullptr), E_POINTER);
  ComPtr<IErrorInfo> info;
  // GetErrorInfo hands over the thread's pending error object and clears it, so it has to follow
  // the failing call before another one can replace the object.
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  BSTR text = nullptr;
  info->GetDescription(&text);
  EXPECT_EQ(tk::com::BstrToUtf8(text), "Null pointer assignment!");
  // GetDescription allocates the string for its caller, who has to free it.
  SysFreeString(text);
  EXPECT_EQ(control->get_StepColor(nullptr), E_POINTER);
  EXPECT_EQ(control->get_DisplayedBlock(nullptr), E_POINTER);
  EXPECT_EQ(control->get_TqMode(nullptr), E_POINTER);
  LONG level = 0;
  // A level of 0 is not refused: the call succeeds and the value reads back as 1.
  EXPECT_EQ(control->put_DetailLevel(0), S_OK);
  control->get_DetailLevel(&level);
  EXPECT_EQ(level, 1);
}

TEST(VisuControl, ZoomStepsAndLimits) {
  auto control = NewControl();
  EXPECT_EQ(control->ChangeZoom(TqZoomIn), S_OK);
  EXPECT_EQ(control->Zoom(), 60);  // no block: nothing changes
  control->putref_DisplayedBlock(LinearBlock(3).Get());
  std::vector<int> in, out;
  for (int i = 0; i < 8; ++i) {
    control->ChangeZoom(TqZoomIn);
    in.push_back(control->Zoom());
  }
  // Each step multiplies by 1.2 and drops the fraction: 60 gives 72, then 86.4 becomes 86 and
  // 103.2 becomes 103. From 176 the result would be 211, so it stops at 200 and stays there.
  EXPECT_EQ(in, (std::vector<int>{72, 86, 103, 123, 147, 176, 200, 200}));
  control->ChangeZoom(TqZoomStandard);
  for (int i = 0; i < 11; ++i) {
    control->ChangeZoom(TqZoomOut);
    out.push_back(control->Zoom());
  }
  // Each step outwards multiplies by 0.8 and drops the fraction: 60 gives 48, then 38.4 becomes
  // 38. At the end 7 gives 5.6 and so 5, and the next step would give 4, so the zoom is held at 5.
  EXPECT_EQ(out, (std::vector<int>{48, 38, 30, 24, 19, 15, 12, 9, 7, 5, 5}));
  // The keypad keys zoom as well.
  LRESULT result = 0;
  // The loop above left the zoom at 5; the key checks need to start from the standard 60.
  control->ChangeZoom(TqZoomStandard);
  EXPECT_TRUE(control->OnMessage(WM_KEYDOWN, VK_ADD, 0, result));
  EXPECT_EQ(control->Zoom(), 72);
  EXPECT_TRUE(control->OnMessage(WM_KEYDOWN, VK_SUBTRACT, 0, result));
  // 72 times 0.8 is 57.6, cut to 57. One step in and one step out therefore do not lead back to
  // 60.
  EXPECT_EQ(control->Zoom(), 57);
}

TEST(VisuControl, ScrollBarsAndWheelMoveTheChart) {
  auto control = NewControl();  // no window: no client area, the whole range scrolls
  control->putref_DisplayedBlock(LinearBlock(3).Get());
  const CSize range = control->ScrollRange();
  // With more than 200 units to scroll, a line is at least 2 units and the thumb position 150 used
  // below lies inside the range.
  ASSERT_GT(range.cy, 200);
  // A line is a hundredth of the range and a page a tenth, both by integer division.
  const LONG line = range.cy / 100, page = range.cy / 10;
  struct Case {
    UINT message;
    WPARAM wParam;
    CPoint offset;  // after the message
  };
  // The wheel's movement is a signed 16-bit value in the high word. The casts keep its bits, so
  // -120 travels as 0xFF88.
  const auto wheel = [](int delta) { return MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))); };
  // The cases build on each other: each offset is the sum of all messages so far, so a case cannot
  // be moved or removed alone. The third, for example, takes one line off line + page and leaves
  // page. Horizontal messages change x only, and y stays at the end of its range meanwhile.
  const Case cases[] = {
      {WM_VSCROLL, SB_LINEDOWN, {0, line}},
      {WM_VSCROLL, SB_PAGEDOWN, {0, line + page}},
      {WM_VSCROLL, SB_LINEUP, {0, page}},
      {WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 150), {0, 150}},
      {WM_MOUSEWHEEL, wheel(-120), {0, 150 + 3 * line}},  // a notch down: three lines
      {WM_MOUSEWHEEL, wheel(60), {0, 150 + 3 * line}},    // half a notch: nothing yet
      {WM_MOUSEWHEEL, wheel(60), {0, 150}},
      {WM_VSCROLL, SB_BOTTOM, {0, range.cy}},
      {WM_VSCROLL, SB_LINEDOWN, {0, range.cy}},  // not beyond the end
      {WM_HSCROLL, SB_PAGEDOWN, {std::max<LONG>(1, range.cx / 10), range.cy}},
      {WM_HSCROLL, SB_TOP, {0, range.cy}},
      {WM_VSCROLL, SB_TOP, {0, 0}},
      {WM_VSCROLL, SB_LINEUP, {0, 0}},  // not before the start
  };
  for (const Case& c : cases) {
    // The preset -1 is only a start value; the test looks at the return value and the offset, not
    // at the result.
    LRESULT result = -1;
    EXPECT_TRUE(control->OnMessage(c.message, c.wParam, 0, result));
    EXPECT_EQ(control->ScrollOffset(), c.offset) << c.message << " " << c.wParam;
  }
}

TEST(VisuControl, ErrorQueueKeepsTheLastTenPairs) {
  auto control = NewControl();
  control->TypedEvent(TEErrorEvent, 1, 1);  // no block: ignored
  control->putref_DisplayedBlock(LinearBlock(2).Get());
  ComPtr<CErrorSink> sink = tk::com::MakeComObject<CErrorSink>();
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(control->FindConnectionPoint(DIID__ITakroVisuEvents, &point), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
  // Twelve events go into a queue that holds ten, so the pairs 101/201 and 102/202 drop out. The
  // sink is called for each event and so still sees all twelve.
  for (LONG i = 1; i <= 12; ++i) control->TypedEvent(TEErrorEvent, 100 + i, 200 + i);
  EXPECT_EQ(sink->fired.size(), 12u);
  EXPECT_EQ(sink->fired.front(), (std::pair<LONG, LONG>(101, 201)));
  // Reading starts with the oldest pair kept, 103/203, and each call takes its pair out of the
  // queue.
  for (LONG i = 3; i <= 12; ++i) {
    LONG num = 0, data = 0;
    ASSERT_EQ(control->GetLastError(&num, &data), S_OK);
    EXPECT_EQ(num, 100 + i);
    EXPECT_EQ(data, 200 + i);
  }
  // The values start at -1 so that the zeros below prove that an empty queue writes both outputs.
  LONG num = -1, data = -1;
  control->GetLastError(&num, &data);
  EXPECT_EQ(num, 0);
  EXPECT_EQ(data, 0);
  point->Unadvise(cookie);
}

TEST(VisuControl, ForwardedMembersReportTheBlocksAnswer) {
  auto control = NewControl();
  // Without a block every member succeeds and does nothing.
  EXPECT_EQ(control->Tq_Init_SQ(), S_OK);
  EXPECT_EQ(control->put_TqMode(TqModeManual), S_OK);
  // Null outputs are accepted here, unlike in the property getters, as long as no block is
  // displayed.
  EXPECT_EQ(control->IsSyncDone(nullptr, nullptr, nullptr), S_OK);
  // The spy notes the name of each call it receives and returns whatever its `answer` holds.
  ComPtr<CSpyBlock> spy = tk::com::MakeComObject<CSpyBlock>();
  ASSERT_EQ(control->putref_DisplayedBlock(spy.Get()), S_OK);
  // The text is what the spy notes for the call, including the argument. VARIANT_TRUE is -1, hence
  // "sync -1".
  const struct {
    const char* call;
    std::function<HRESULT()> member;
  } forwarded[] = {
      {"init", [&] { return control->Tq_Init_SQ(); }},
      {"off", [&] { return control->Tq_Off_SQ(); }},
      {"push", [&] { return control->Tq_T_Push(); }},
      {"ack", [&] { return control->Tq_Ack_EF(); }},
      {"activate", [&] { return control->Activate(); }},
      {"clear", [&] { return control->ClearActivationList(); }},
      {"idle", [&] { return control->OnIdle(); }},
      {"refresh", [&] { return control->RefreshSyncPoints(); }},
      {"mode 2", [&] { return control->put_TqMode(2); }},
      {"sync -1", [&] { return control->put_SyncMode(VARIANT_TRUE); }},
      {"delay 5", [&] { return control->put_MonitorDelay(5); }},
  };
  // Two different answers are needed: a member that returned a fixed S_OK would pass with the
  // second one alone.
  for (HRESULT answer : {E_FAIL, S_OK}) {
    spy->answer = answer;
    for (const auto& f : forwarded) {
      // Cleared before each member, so the comparison below also fails if a member calls the block
      // twice or calls something else besides.
      spy->calls.clear();
      EXPECT_EQ(f.member(), answer) << f.call;
      EXPECT_EQ(spy->calls, std::vector<std::string>{f.call});
    }
  }
  // With no step selected the selection commands call nothing.
  spy->calls.clear();
  EXPECT_EQ(control->Tq_S_On(), S_OK);
  EXPECT_EQ(control->AddToActivationList(), S_OK);
  EXPECT_TRUE(spy->calls.empty());
}

// An access-rights server that exists: the rights it would grant cannot be
// asked yet, so nothing is written to the controller.
class CRightsServer final : public tk::com::ComObject<IUnknown> {};

TEST(VisuControl, NoWriteToTheControllerWithoutTheHostsRights) {
  ComPtr<IClassFactory> factory;
  // The factory is registered inside this process only, so the class can be found without any
  // installed server.
  ASSERT_EQ(tk::com::CreateClassFactory(&tk::com::CreateComObjectFor<CRightsServer>, &factory), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_HostAccessRights, factory.Get(), CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  auto control = NewControl();
  ComPtr<CSpyBlock> spy = tk::com::MakeComObject<CSpyBlock>();
  spy->answer = S_OK;
  control->putref_DisplayedBlock(spy.Get());
  // Forgets whatever was noted while the block was being attached; from here on an empty list
  // means that nothing reached the block.
  spy->calls.clear();
  // The spy would answer S_OK, so the refusal can only come from the control itself, before it
  // forwards the call.
  EXPECT_EQ(control->Tq_Init_SQ(), E_ACCESSDENIED);
  EXPECT_EQ(control->put_TqMode(TqModeManual), E_ACCESSDENIED);
  EXPECT_EQ(control->Activate(), E_ACCESSDENIED);
  EXPECT_TRUE(spy->calls.empty());
  EXPECT_EQ(control->OnIdle(), S_OK);  // reading and idling need no rights
  EXPECT_EQ(spy->calls, std::vector<std::string>{"idle"});
  // The registration holds for the whole process. Left in place, it would make the forwarding
  // calls of other tests fail with E_ACCESSDENIED. The checks since the registration are all
  // EXPECT, so a failing one still lets the test get here.
  CoRevokeClassObject(cookie);
}

TEST(VisuControl, FollowModeAndFocusInformation) {
  auto control = NewControl();
  control->put_FollowMode(VARIANT_TRUE);  // no block yet: ignored
  EXPECT_FALSE(control->FollowMode());
  auto block = AlternativeBlock(2);
  control->putref_DisplayedBlock(block.Get());
  LONG type = -1, number = -1, id = -1;
  BSTR name = nullptr, extension = nullptr;
  ASSERT_EQ(control->GetFocusObjectInfo(&type, &number, &id, &name, &extension), S_OK);
  EXPECT_EQ(type, tqStep);  // the first element has the focus after the layout
  EXPECT_EQ(number, 1);
  EXPECT_EQ(tk::com::BstrToUtf8(name), "Step1");
  SysFreeString(name);
  SysFreeString(extension);
  name = extension = nullptr;

  // The event names step 2 but must not move the focus. The next line proves it: one element down
  // from step 1 is the branch, which has no type, number or id to report.
  control->TypedEvent(TEGotoStepID, 2, 0);  // follow mode is off
  control->GoDown(TqVNextElement);          // onto the branch
  ASSERT_EQ(control->GetFocusObjectInfo(&type, &number, &id, &name, &extension), S_OK);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(id, 0);

  control->put_FollowMode(VARIANT_TRUE);
  // The same event as before, now with follow mode on, takes the focus from the branch to step 2.
  control->TypedEvent(TEGotoStepID, 2, 0);
  control->GetFocusObjectInfo(&type, &number, &id, &name, &extension);
  EXPECT_EQ(type, tqStep);
  EXPECT_EQ(number, 2);
  SysFreeString(name);
  SysFreeString(extension);
  name = extension = nullptr;

  control->GotoTransitionByNumber(2);
  control->GetFocusObjectInfo(&type, &number, &id, &name, &extension);
  EXPECT_EQ(type, tqTransition);
  EXPECT_EQ(number, 2);
  SysFreeString(name);
  control->GotoStepByNumber(99);  // unknown: the focus stays
  control->GetFocusObjectInfo(&type, &number, &id, &name, &extension);
  EXPECT_EQ(type, tqTransition);
  SysFreeString(name);
}

TEST(VisuControl, KeysMoveTheFocusAndSelection) {
  auto control = NewControl();
  auto block = LinearBlock(3);
  control->putref_DisplayedBlock(block.Get());
  LRESULT result = 0;
  // Two key presses are needed to reach step 2, because the first one stops on the transition
  // between the steps.
  ASSERT_TRUE(control->OnMessage(WM_KEYDOWN, VK_DOWN, 0, result));
  ASSERT_TRUE(control->OnMessage(WM_KEYDOWN, VK_DOWN, 0, result));
  LONG type = 0, number = 0, id = 0;
  BSTR name = nullptr, extension = nullptr;
  control->GetFocusObjectInfo(&type, &number, &id, &name, &extension);
  EXPECT_EQ(type, tqStep);
  EXPECT_EQ(number, 2);
  SysFreeString(name);
  SysFreeString(extension);
  const auto& selected = control->Interactor().Selection().Figures();
  ASSERT_EQ(selected.size(), 1u);
  // The top of step 2: step 1 starts at 20 and is 220 high, and the transition below it adds 300.
  // The selection has moved along with the focus and holds this one figure.
  EXPECT_EQ(selected[0]->Y(), 540);
  EXPECT_TRUE(selected[0]->focus);
}

TEST(VisuControl, ClicksSelectWithShiftAndCtrl) {
  auto control = NewControl();
  auto block = LinearBlock(3);  // S1 20..240, T1 ..540, S2 ..760, T2 ..1060, S3 ..1280, all x 20..420
  control->putref_DisplayedBlock(block.Get());
  LRESULT result = 0;
  control->OnMessage(WM_SETFOCUS, 0, 0, result);
  // Pixels per chart unit: 25400 units span 96 * zoom pixels. At the initial zoom of 60 that is
  // about 0.227, so the chart point (220, 130) is clicked at pixel (49, 29).
  const double k = 96.0 * control->Zoom() / 25400.0;
  auto click = [&](int x, int y, WPARAM keys) {
    const auto px = static_cast<LPARAM>(x * k), py = static_cast<LPARAM>(y * k);
    // Mouse messages carry y in the high word and x in the low word.
    return control->OnMessage(WM_LBUTTONDOWN, keys, (py << 16) | px, result);
  };
  // Figures are told apart by their top edge, which is unique in a chart without branches. Sorting
  // makes the result independent of the order in which they were selected.
  auto selectedTops = [&] {
    std::vector<int> tops;
    for (const CGraphicObj* f : control->Interactor().Selection().Figures()) tops.push_back(f->Y());
    std::sort(tops.begin(), tops.end());
    return tops;
  };
  // A plain click inside S1 selects it alone and makes it the anchor for the Shift click that
  // follows.
  ASSERT_TRUE(click(220, 130, 0));
  EXPECT_EQ(selectedTops(), std::vector<int>{20});
  click(220, 1170, MK_SHIFT);  // everything between the anchor and S3
  EXPECT_EQ(selectedTops(), (std::vector<int>{20, 240, 540, 760, 1060}));
  click(220, 400, MK_CONTROL);  // T1 leaves the selection and takes the focus
  EXPECT_EQ(selectedTops(), (std::vector<int>{20, 540, 760, 1060}));
  // Figure 1 is T1: focus and selection are separate, so a figure can have the focus without being
  // selected.
  EXPECT_TRUE(control->Chart()->Figures()[1]->focus);
  // x = 1000 lies to the right of all figures, which end at 420.
  click(1000, 400, MK_CONTROL);  // empty space with Ctrl: nothing changes
  EXPECT_EQ(selectedTops().size(), 4u);
  click(1000, 400, 0);
  EXPECT_TRUE(selectedTops().empty());
  control->putref_DisplayedBlock(nullptr);
}

TEST(VisuControl, SavedPropertiesLoadBackEqual) {
  auto control = NewControl();
  // Every colour component is different, so a value stored or loaded under the wrong property
  // shows up.
  control->put_BackColor(RGB(1, 2, 3));
  control->put_ForeColor(RGB(4, 5, 6));
  control->put_SelectionColor(RGB(7, 8, 9));
  control->put_Font(MakeVisuFont("DejaVu Sans", 12).Get());
  std::vector<BYTE> saved;
  ASSERT_EQ(control->SaveState(saved), S_OK);

  auto loaded = NewControl();
  ASSERT_EQ(loaded->LoadState(saved), S_OK);
  OLE_COLOR c = 0;
  loaded->get_BackColor(&c);
  EXPECT_EQ(c, RGB(1, 2, 3));
  loaded->get_ForeColor(&c);
  EXPECT_EQ(c, RGB(4, 5, 6));
  loaded->get_SelectionColor(&c);
  EXPECT_EQ(c, RGB(7, 8, 9));  // under its own name, not the foreground again
  EXPECT_EQ(VisuFontText(loaded.Get()), "DejaVu Sans 12");

  // Damaged states are refused and change nothing.
  for (std::size_t cut : {std::size_t{3}, std::size_t{9}, saved.size() - 1}) {
    // A new control for each cut, so the unset colour checked below cannot come from an earlier
    // round.
    auto other = NewControl();
    std::vector<BYTE> part(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(other->LoadState(part), E_FAIL) << cut;
    // Even the state that lacks just its last byte must leave the colour unset: loading takes over
    // everything or nothing.
    other->get_BackColor(&c);
    EXPECT_EQ(c, kOleColorUnset);
  }
}

TEST(VisuControl, NamesItsPropertyPagesAndDescribesItsClass) {
  auto control = NewControl();
  ComPtr<ISpecifyPropertyPages> pages;
  ASSERT_EQ(control->QueryInterface(ISpecifyPropertyPages::iid, pages.PutVoid()), S_OK);
  CAUUID list{};
  ASSERT_EQ(pages->GetPages(&list), S_OK);
  ASSERT_EQ(list.cElems, 2u);
  EXPECT_EQ(list.pElems[0], CLSID_StockColorPage);
  EXPECT_EQ(list.pElems[1], CLSID_StockFontPage);
  // GetPages allocates the array with the COM task allocator and leaves it to the caller to free.
  CoTaskMemFree(list.pElems);
  EXPECT_EQ(pages->GetPages(nullptr), E_POINTER);

  ComPtr<IProvideClassInfo2> info;
  ASSERT_EQ(control->QueryInterface(IProvideClassInfo2::iid, info.PutVoid()), S_OK);
  GUID source{};
  EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
  EXPECT_EQ(source, DIID__ITakroVisuEvents);
  // A kind of 0 is not a GUID kind the control knows, so it is refused as an invalid argument.
  EXPECT_EQ(info->GetGUID(0, &source), E_INVALIDARG);
  ComPtr<ITypeInfo> coclass;
  ASSERT_EQ(info->GetClassInfo(&coclass), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(coclass->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, CLSID_TakroVisu);
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  // An ASSERT, because the loop below asks for the entries 0 and 1.
  ASSERT_EQ(attr->cImplTypes, 2);
  // The attributes go back to the type info that gave them, before `attr` is used again for the
  // interfaces.
  coclass->ReleaseTypeAttr(attr);
  // The default interface, then the events as the default source.
  const struct {
    IID iid;
    INT flags;
  } implemented[] = {{ITakroVisu2::iid, IMPLTYPEFLAG_FDEFAULT},
                     {DIID__ITakroVisuEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
  for (UINT i = 0; i < 2; ++i) {
    INT flags = 0;
    ASSERT_EQ(coclass->GetImplTypeFlags(i, &flags), S_OK);
    EXPECT_EQ(flags, implemented[i].flags);
    HREFTYPE ref = 0;
    // The reference is a handle that has meaning only to this type info, so the same coclass has
    // to turn it into the interface's description.
    ASSERT_EQ(coclass->GetRefTypeOfImplType(i, &ref), S_OK);
    ComPtr<ITypeInfo> type;
    ASSERT_EQ(coclass->GetRefTypeInfo(ref, &type), S_OK);
    ASSERT_EQ(type->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, implemented[i].iid);
    type->ReleaseTypeAttr(attr);
  }
}

}  // namespace control_test
