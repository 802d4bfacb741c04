// Cut, copy and paste, drops and drags of the version-2 control as its
// container reaches them: the control in place in a site that offers the
// container's clipboard and drag source, over a condition and elements
// whose clipboard actions record what they are asked and answer as told.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "condition/common/cmd_strategy.h"
#include "condition/control2/include/zem_ocx_interfaces.h"
#include "condition/control2/legacy_interfaces.h"
#include "platform/com/activation.h"
#include "platform/draw/targets.h"
#include "platform/ui/control_host.h"
#include "platform/ui/drag_drop.h"
#include "tests/condition_control2/control2_test_support.h"
#include "tests/condition_control2/real_condition_support.h"
#include "tests/ui/gui_test.h"

namespace clipboard_drag2_test {

using control2_support::CSiteDouble;
using control2_support::LastError;
using pel2::test::FakeElement;
using tk::com::ComPtr;
using tk::com::Variant;

// Text as a data object holds it: CF_TEXT in global memory.
class TextData final : public tk::com::ComObject<IDataObject> {
 public:
  explicit TextData(std::string text) : text_(std::move(text)) {}
  // Only the clipboard format is checked, not the medium asked for: the text always comes as
  // global memory. Each call allocates a new block, so callers do not share one.
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (format == nullptr || medium == nullptr) return E_POINTER;
    if (format->cfFormat != CF_TEXT) return DV_E_FORMATETC;
    medium->tymed = TYMED_HGLOBAL;
    // The extra byte carries the terminating zero that CF_TEXT needs: "E 9.9" takes 6 bytes.
    medium->hGlobal = GlobalAlloc(GMEM_MOVEABLE, text_.size() + 1);
    std::memcpy(GlobalLock(medium->hGlobal), text_.c_str(), text_.size() + 1);
    GlobalUnlock(medium->hGlobal);
    // Null means the receiver owns the block and frees it when it releases the medium.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* format) override {
    return format && format->cfFormat == CF_TEXT ? S_OK : S_FALSE;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

 private:
  std::string text_;
};

// A drag's data as the window layer hands them over: bytes by format.
class DragData final : public tk::com::ComObject<IDropData> {
 public:
  explicit DragData(std::string text) : text_(std::move(text)) {}
  HRESULT QueryGetData(UINT format) override { return format == CF_TEXT ? S_OK : S_FALSE; }
  // Reports the full size in length whatever the buffer holds, so a caller can ask first and fetch
  // afterwards. For "M 7.7" a call with a null buffer and size 0 gives length 6 and S_FALSE; a
  // second call with 6 bytes gives S_OK.
  HRESULT GetData(UINT format, BYTE* buffer, ULONG size, ULONG* length) override {
    if (format != CF_TEXT) return DV_E_FORMATETC;
    // The terminating zero counts as part of the data, so length includes it.
    const std::string bytes = text_ + '\0';
    *length = static_cast<ULONG>(bytes.size());
    // Copies no more than fits; a buffer that is too small gets the front part without the zero.
    if (buffer != nullptr) std::copy_n(bytes.data(), std::min<std::size_t>(size, bytes.size()), buffer);
    return size >= bytes.size() ? S_OK : S_FALSE;
  }

 private:
  std::string text_;
};

// The selection VARIANT as names; "empty" for VT_EMPTY.
std::string Names(const VARIANT& v, const std::function<std::string(IUnknown*)>& name) {
  // Both kinds keep their pointer in the same place of the union, and IDispatch derives from
  // IUnknown, so punkVal serves for either.
  if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) return name(v.punkVal);
  if (v.vt != (VT_ARRAY | VT_DISPATCH) || v.parray == nullptr) return "empty";
  // These defaults describe an empty array, so the loop does not run if the bounds cannot be read.
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(v.parray, 1, &lower);
  SafeArrayGetUBound(v.parray, 1, &upper);
  std::string out;
  for (LONG i = lower; i <= upper; ++i) {
    IUnknown* e = nullptr;
    SafeArrayGetElement(v.parray, &i, &e);
    out += (out.empty() ? "" : ",") + name(e);
    // The element came with its own reference, which ends here once its name is taken.
    if (e) e->Release();
  }
  return out;
}

// Clipboard actions of a condition or an element: they record each call
// and answer as the test sets them.
class Actions final : public tk::com::ComObject<legacy::IClipboardActions> {
 public:
  // Must be set before a call that carries an element: calling an empty std::function throws. Clip
  // sets it for both of its objects.
  std::function<std::string(IUnknown*)> name;
  std::vector<std::string> calls;
  // The verdict that the checks write to their output. It is separate from answer, the result
  // code, so a check can succeed and still say no.
  VARIANT_BOOL can = VARIANT_TRUE;
  HRESULT answer = S_OK;
  std::string data = "E 9.9";        // what Copy, Cut and the drag hand out
  // When null, the selection handed in stays as it was.
  ComPtr<pel2::ICondElement> leave;  // what a cut or paste leaves selected
  LONG dragEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  LONG dropEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  ComPtr<pel2::ICondElement> dropTo;     // where CanDrop says a drop goes
  ComPtr<pel2::ICondElement> afterDrag;  // what Dropped gives back

  HRESULT CanCopy(VARIANT s, VARIANT_BOOL* out) override { return Answer("CanCopy " + Names(s, name), out); }
  HRESULT Copy(VARIANT s, IDataObject** out) override {
    calls.push_back("Copy " + Names(s, name));
    return Hand(out);
  }
  HRESULT CanCut(VARIANT s, VARIANT_BOOL* out) override { return Answer("CanCut " + Names(s, name), out); }
  // The call is recorded before Leave replaces the selection, so the record names what was cut,
  // not what is selected afterwards.
  HRESULT Cut(VARIANT* s, IDataObject** out) override {
    calls.push_back("Cut " + Names(*s, name));
    Leave(s);
    return Hand(out);
  }
  HRESULT CanPaste(VARIANT s, LONG format, VARIANT d, LONG mode, VARIANT_BOOL* out) override {
    return Answer("CanPaste " + Names(s, name) + " " + Data(format, d) + " mode " + std::to_string(mode),
                  out);
  }
  HRESULT Paste(VARIANT* s, LONG format, VARIANT d, LONG mode) override {
    calls.push_back("Paste " + Names(*s, name) + " " + Data(format, d) + " mode " + std::to_string(mode));
    Leave(s);
    return answer;
  }
  // The effects are written even when the answer is not S_OK, so a test can forbid a drag through
  // the result code alone.
  HRESULT get_AllowedDragEffects(VARIANT s, LONG* out) override {
    calls.push_back("AllowedDragEffects " + Names(s, name));
    *out = dragEffects;
    return answer;
  }
  // Not recorded, so the expected call lists do not mention it.
  HRESULT get_AllowedDropEffects(LONG* out) override {
    *out = dropEffects;
    return S_OK;
  }
  HRESULT get_DragDropData(VARIANT s, IDataObject** out) override {
    calls.push_back("DragDropData " + Names(s, name));
    return Hand(out);
  }
  // Returns S_OK whatever answer holds; a refusal is expressed through can alone.
  HRESULT CanDrop(LONG format, VARIANT d, VARIANT_BOOL internal, LONG effect, pel2::ICondElement** to,
                  VARIANT_BOOL* out) override {
    calls.push_back("CanDrop " + Data(format, d) + Internal(internal) + " effect " + std::to_string(effect));
    dropTo.CopyTo(to);
    *out = can;
    return S_OK;
  }
  HRESULT Drop(LONG format, VARIANT d, VARIANT_BOOL internal, LONG effect) override {
    calls.push_back("Drop " + Data(format, d) + Internal(internal) + " effect " + std::to_string(effect));
    return answer;
  }
  // The first number in the record is the effect the drag ended with, for example 2 for
  // DROPEFFECT_MOVE.
  HRESULT Dropped(LONG used, VARIANT s, pel2::ICondElement** out) override {
    calls.push_back("Dropped " + std::to_string(used) + " " + Names(s, name));
    return afterDrag.CopyTo(out);
  }
  HRESULT Close() override { return S_OK; }

 private:
  // The common part of the checks for copy, cut and paste: record the call, write the verdict,
  // return the result code.
  HRESULT Answer(std::string call, VARIANT_BOOL* out) {
    calls.push_back(std::move(call));
    *out = can;
    return answer;
  }
  // Hands out a new data object whose reference belongs to the caller, or null together with the
  // failure code. A success code other than S_OK, such as S_FALSE, still yields data.
  HRESULT Hand(IDataObject** out) {
    *out = nullptr;
    if (FAILED(answer)) return answer;
    *out = tk::com::MakeComObject<TextData>(data).Detach();
    return S_OK;
  }
  // Replaces the caller's selection as a successful cut or paste would. It does nothing when the
  // call fails, so the old selection survives a failure.
  void Leave(VARIANT* s) {
    if (!leave || FAILED(answer)) return;
    // Releases the old selection first; overwriting the variant directly would leak its
    // references.
    VariantClear(s);
    s->vt = VT_DISPATCH;
    s->pdispVal = leave.Get();
    // The variant owns what it holds, so it needs a reference besides the one in leave.
    s->pdispVal->AddRef();
  }
  // Gives, for example, text "M 3.3" with the quotes. Data that are not a BSTR appear as empty
  // quotes, so a wrong type shows up in the comparison.
  static std::string Data(LONG format, const VARIANT& d) {
    return std::string(format == CF_TEXT ? "text" : "format " + std::to_string(format)) + " \"" +
           (d.vt == VT_BSTR ? tk::com::BstrToUtf8(d.bstrVal) : std::string()) + "\"";
  }
  static std::string Internal(VARIANT_BOOL internal) { return internal ? " internal" : ""; }
};

// A container's site with its clipboard and its drag source. The drag
// source hands the drag to `onDrag`, which answers the effect used.
class ClipSite : public CSiteDouble, public pel::IControlClipboard, public pel::IControlDragSource {
 public:
  // Read at each query, so a test can withdraw the interface after the control has been activated,
  // provided the control has not yet asked for it.
  bool offerClipboard = true;
  bool offerDrag = true;
  ComPtr<IDataObject> held;
  std::vector<DWORD> drags;
  std::function<DWORD(IDataObject*)> onDrag;

  // Several bases declare the IUnknown methods. These overrides send them all to CSiteDouble, so
  // the object has one reference count whichever interface is used.
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return CSiteDouble::QueryInterface(riid, ppv); }
  ULONG AddRef() override { return CSiteDouble::AddRef(); }
  ULONG Release() override { return CSiteDouble::Release(); }
  // With nothing held the answer is E_FAIL, the code a paste from the empty clipboard is expected
  // to return.
  HRESULT GetData(IDataObject** out) override { return held ? held.CopyTo(out) : E_FAIL; }
  HRESULT SetData(IDataObject* data) override {
    held = ComPtr<IDataObject>(data);
    return S_OK;
  }
  // Runs the whole drag before it returns, as a real drag loop does: onDrag may call back into the
  // control while the control is still waiting here. Without a handler the drag ends with no
  // effect.
  HRESULT DoDragDrop(IDataObject* data, DWORD allowed, DWORD* used) override {
    drags.push_back(allowed);
    *used = onDrag ? onDrag(data) : 0;
    return S_OK;
  }

 protected:
  // Adds the clipboard and drag source to what the site offers. The casts select the right base
  // part of the object, and a reference is added only when an interface is handed out.
  HRESULT QueryOtherInterface(REFIID riid, void** ppv) override {
    if (riid == pel::IControlClipboard::iid && offerClipboard)
      *ppv = static_cast<pel::IControlClipboard*>(this);
    else if (riid == pel::IControlDragSource::iid && offerDrag)
      *ppv = static_cast<pel::IControlDragSource*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
};

// A control of a version in place over the LAD series whose condition and
// first contact have clipboard actions.
struct Clip {
  // The control made by its class id, served from this program.
  explicit Clip(int version = 2) {
    const CLSID& clsid = version == 1 ? CLSID_ZemOcx : CLSID_ZemOcx2;
    ComPtr<IClassFactory> factory;
    // The class is registered just long enough to create one control; revoking it afterwards does
    // not affect the control that exists.
    EXPECT_EQ(tk::com::CreateClassFactory(
                  version == 1 ? &pellegacy::CZemOcx::CreateVersion1 : &pellegacy::CZemOcx::CreateVersion2,
                  &factory),
              S_OK);
    DWORD cookie = 0;
    EXPECT_EQ(CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IZemOcx2::iid, ocx.PutVoid()), S_OK);
    CoRevokeClassObject(cookie);
    // Gives the tests access to the drawing and hit testing, which the interface does not show.
    // The cast holds because this program's own factory made the object; the reference in ocx
    // keeps it alive.
    object = static_cast<pellegacy::CZemOcx*>(ocx.Get());
    // The condition is filled in completely before the control receives it at the end of the
    // constructor.
    condition->language = legacy::kLanguageLad;
    condition->start = static_cast<pel2::ICondElement*>(lad.start);
    condition->elementsValid = true;
    const auto naming = [this](IUnknown* e) { return Name(e); };
    onCondition->name = naming;
    onContact->name = naming;
    // Answers queries for interfaces the double lacks itself. The function captures this clip, and
    // tests set it to null to get a condition without clipboard actions.
    condition->extra = [this](REFIID riid, void** ppv) { return Offer(onCondition.Get(), riid, ppv); };
    lad.first->extra = [this](REFIID riid, void** ppv) { return Offer(onContact.Get(), riid, ppv); };
    ComPtr<IOleObject> ole;
    EXPECT_EQ(ocx.As(&ole), S_OK);
    // The site comes first because in-place activation needs it. The inner cast names the path
    // through CSiteDouble to its IOleClientSite.
    EXPECT_EQ(ole->SetClientSite(static_cast<IOleClientSite*>(static_cast<CSiteDouble*>(site.Get()))), S_OK);
    EXPECT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, 0, &site->pos), S_OK);
    EXPECT_EQ(ocx->putref_Condition(static_cast<legacy::ICondition*>(condition.Get())), S_OK);
  }
  // Undoes the setup: the control lets go of the condition before it loses its site.
  ~Clip() {
    ocx->putref_Condition(nullptr);
    ComPtr<IOleObject> ole;
    if (SUCCEEDED(ocx.As(&ole))) ole->SetClientSite(nullptr);
    // These functions point back to the clip, so they must go before it does, in case the doubles
    // outlive it.
    condition->extra = nullptr;
    lad.first->extra = nullptr;
  }
  const control2_support::LadSeries lad;
  ComPtr<control2_support::CConditionDouble> condition =
      tk::com::MakeComObject<control2_support::CConditionDouble>();
  ComPtr<ClipSite> site = tk::com::MakeComObject<ClipSite>();
  ComPtr<IZemOcx2> ocx;
  pellegacy::CZemOcx* object = nullptr;
  // Answers for the clipboard interface alone and forwards the query to the recording object,
  // which counts the reference it gives out.
  static HRESULT Offer(Actions* actions, REFIID riid, void** ppv) {
    if (riid != legacy::IClipboardActions::iid || actions == nullptr) return E_NOINTERFACE;
    return actions->QueryInterface(riid, ppv);
  }
  // Compares by COM identity, because pointers to different interfaces of one object need not be
  // equal. An unknown element becomes "?" and a null pointer "null", so both stand out in a
  // record.
  std::string Name(IUnknown* e) const {
    const std::map<std::string, FakeElement*> all{
        {"start", lad.start}, {"first", lad.first}, {"second", lad.second}, {"coil", lad.coil}};
    for (const auto& [n, f] : all)
      if (tk::com::IsSameObject(e, static_cast<pel2::ICondElement*>(f))) return n;
    return e ? "?" : "null";
  }
  void Select(FakeElement* e) {
    ASSERT_EQ(ocx->SelectElement(Variant(static_cast<IDispatch*>(static_cast<pel2::ICondElement*>(e)))),
              S_OK);
  }
  // Selects the two contacts.
  void SelectBoth() {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    LONG i = 0;
    for (FakeElement* e : {lad.first, lad.second}) {
      // SafeArrayPutElement stores a copy with its own reference, so the entry may be destroyed at
      // the end of each pass.
      Variant entry(static_cast<IDispatch*>(static_cast<pel2::ICondElement*>(e)));
      SafeArrayPutElement(array, &i, &entry);
      ++i;
    }
    Variant both;
    both.vt = VT_ARRAY | VT_VARIANT;
    // From here the variant owns the array, which is therefore not destroyed separately.
    both.parray = array;
    ASSERT_EQ(ocx->SelectElement(both), S_OK);
  }
  std::string Selected() {
    Variant v;
    EXPECT_EQ(ocx->get_SelectedElements(&v), S_OK);
    return Names(v, [this](IUnknown* e) { return Name(e); });
  }
  std::string Clipboard() {
    if (!site->held) return "none";
    std::string bytes;
    EXPECT_EQ(pel::DataObjectReader(site->held.Get())(CF_TEXT, bytes), S_OK);
    // The reader's bytes include the terminating zero; going through c_str drops it so that
    // comparisons with plain literals work.
    return bytes.c_str();
  }
  // A point of the container's client area where the element's own figure
  // (not one of its operands) is hit.
  POINT At(FakeElement* e) {
    // Searches the figure's rectangle for a usable point instead of taking its centre, which may
    // be covered by an operand.
    pel::CGraphic* graphic = object->Graphic();
    pel::CGraphicObj* figure = graphic->FindFigure(static_cast<pel2::ICondElement*>(e));
    EXPECT_NE(figure, nullptr);
    if (figure == nullptr) return POINT{0, 0};
    const CRect r = figure->GetRect();
    // Starts at the bottom and moves in steps of two. A point must hit this figure itself and also
    // survive the conversion to client coordinates and back, since rounding could otherwise turn
    // it into a neighbouring point.
    for (int y = r.bottom - 1; y > r.top; y -= 2)
      for (int x = r.left + 1; x < r.right; x += 2)
        if (graphic->HitTest(CPoint(x, y)) == figure &&
            object->ClientToDrawing(object->DrawingToClient(CRect(x, y, x, y)).TopLeft()) == CPoint(x, y)) {
          const CPoint at = object->DrawingToClient(CRect(x, y, x, y)).TopLeft();
          return POINT{at.x, at.y};
        }
    // Records the failure but lets the test go on with the origin.
    ADD_FAILURE() << "no point hits the figure";
    return POINT{0, 0};
  }
  ComPtr<IDropTarget> Target() {
    ComPtr<IDropTarget> target;
    EXPECT_EQ(ocx.As(&target), S_OK);
    return target;
  }
  // Although declared last, both objects exist before the constructor's body uses them. They are
  // also destroyed first, which is another reason for the destructor to clear the functions that
  // reach them.
  ComPtr<Actions> onCondition = tk::com::MakeComObject<Actions>();
  ComPtr<Actions> onContact = tk::com::MakeComObject<Actions>();
};

// Copy puts the condition's data on the container's clipboard and leaves
// the selection; cut does the same and selects what the condition left;
// paste hands the clipboard's text to the condition with the insert mode.
TEST(Clipboard2, CutCopyAndPasteGoThroughTheConditionAndTheContainersClipboard) {
  Clip clip;
  clip.Select(clip.lad.first);
  BOOL can = FALSE;
  EXPECT_EQ(clip.ocx->CanDoCommand(pel::kCmdCopyElements, &can), S_OK);
  EXPECT_EQ(can, TRUE);
  EXPECT_EQ(clip.ocx->DoCommand(pel::kCmdCopyElements), S_OK);
  EXPECT_EQ(clip.Clipboard(), "E 9.9");
  EXPECT_EQ(clip.Selected(), "first");

  clip.onCondition->data = "M 3.3";
  // From here the double changes the selection: the cut leaves the coil selected, and the paste
  // further down starts from it.
  clip.onCondition->leave = static_cast<pel2::ICondElement*>(clip.lad.coil);
  EXPECT_EQ(clip.ocx->CanDoCommand(pel::kCmdCutElements, &can), S_OK);
  EXPECT_EQ(clip.ocx->DoCommand(pel::kCmdCutElements), S_OK);
  EXPECT_EQ(clip.Clipboard(), "M 3.3");
  EXPECT_EQ(clip.Selected(), "coil");

  clip.onCondition->leave = static_cast<pel2::ICondElement*>(clip.lad.second);
  ASSERT_EQ(clip.ocx->put_InsertMode(2), S_OK);
  EXPECT_EQ(clip.ocx->CanDoCommand(pel::kCmdPasteElements, &can), S_OK);
  EXPECT_EQ(can, TRUE);
  EXPECT_EQ(clip.ocx->DoCommand(pel::kCmdPasteElements), S_OK);
  EXPECT_EQ(clip.Selected(), "second");
  // Each "Can" entry comes from a CanDoCommand above: DoCommand goes straight to the action
  // without asking again. The paste receives the text the cut left, and the insert mode set before
  // it.
  EXPECT_EQ(
      clip.onCondition->calls,
      (std::vector<std::string>{"CanCopy first", "Copy first", "CanCut first", "Cut first",
                                "CanPaste coil text \"M 3.3\" mode 2", "Paste coil text \"M 3.3\" mode 2"}));

  // A refused check answers FALSE; a failed cut leaves clipboard and selection.
  clip.onCondition->can = VARIANT_FALSE;
  EXPECT_EQ(clip.ocx->CanDoCommand(pel::kCmdCutElements, &can), S_OK);
  EXPECT_EQ(can, FALSE);
  // With a failing answer the double gives out no data and leaves the selection alone, so the
  // control has nothing to put on the clipboard.
  clip.onCondition->answer = E_ACCESSDENIED;
  EXPECT_EQ(clip.ocx->DoCommand(pel::kCmdCutElements), E_ACCESSDENIED);
  EXPECT_EQ(clip.Clipboard(), "M 3.3");
  EXPECT_EQ(clip.Selected(), "second");
}

// What the commands answer where a part is missing or refuses.
TEST(Clipboard2, CommandsAnswerTheirFailures) {
  // The function in set runs on a control that is already in place with its condition, before
  // anything is selected. An empty error means the text is not checked.
  struct Case {
    const char* what;
    std::function<void(Clip&)> set;
    LONG id;
    bool check;  // CanDoCommand, else DoCommand
    HRESULT code;
    std::string error;
  } cases[] = {
      {"version 1 knows no clipboard", nullptr, pel::kCmdCutElements, true, E_INVALIDARG,
       "Unknown command received!"},
      {"a condition without clipboard actions", [](Clip& c) { c.condition->extra = nullptr; },
       pel::kCmdCopyElements, true, E_UNEXPECTED, "Data server does not support required functionality!"},
      {"a container without a clipboard", [](Clip& c) { c.site->offerClipboard = false; },
       pel::kCmdCopyElements, false, pel::kNoClipboard, "The clipboard cannot be opened!"},
      {"nothing on the clipboard", nullptr, pel::kCmdPasteElements, false, E_FAIL, ""},
      {"several elements and an insert", nullptr, 1, true, E_INVALIDARG, "Unknown command received!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The row's description also steers the test: one starting with "version 1" picks the older
    // control, and one starting with "several" selects two elements. Rewording a row can change
    // what it tests.
    Clip clip(std::string(c.what).starts_with("version 1") ? 1 : 2);
    if (c.set) c.set(clip);
    if (std::string(c.what).starts_with("several")) {
      ASSERT_EQ(clip.ocx->put_EnableMultiselection(VARIANT_TRUE), S_OK);
      clip.SelectBoth();
      ASSERT_EQ(clip.Selected(), "first,second");
    } else {
      clip.Select(clip.lad.first);
    }
    // Starts as TRUE so that a failing check has to write FALSE; DoCommand never receives the
    // variable, so there it stays TRUE.
    BOOL can = TRUE;
    EXPECT_EQ(c.check ? clip.ocx->CanDoCommand(c.id, &can) : clip.ocx->DoCommand(c.id), c.code);
    if (!c.error.empty()) {
      EXPECT_NE(LastError().find(c.error), std::string::npos) << LastError();
    }
    EXPECT_EQ(can, c.check ? FALSE : TRUE);
  }
}

}  // namespace clipboard_drag2_test

namespace clipboard_drag2_test {

// A drag over the control: the element under the pointer says whether and
// how it takes the data, its figure (or the one it names) is highlighted,
// and only the drop changes anything.
TEST(Drop2, TheElementUnderThePointerDecidesAndOnlyTheDropChangesAnything) {
  Clip clip;
  const ComPtr<IDropTarget> target = clip.Target();
  const auto data = tk::com::MakeComObject<DragData>("M 7.7");
  pel::CGraphicObj* first =
      clip.object->Graphic()->FindFigure(static_cast<pel2::ICondElement*>(clip.lad.first));
  // The effect goes both ways: the allowed effects in, the chosen one out. It is therefore set
  // again before most calls, or the next call would see only the last choice.
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  ASSERT_EQ(target->DragEnter(data.Get(), 0, clip.At(clip.lad.first), &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));  // copy first
  EXPECT_EQ(clip.object->DropTarget(), first);

  // The rows run in order on one control within one drag, so what a row sets can last into the
  // next ones.
  struct Case {
    const char* what;
    FakeElement* over;
    DWORD keys;
    std::function<void(Clip&)> set;
    DWORD effect;
    FakeElement* highlighted;
  } cases[] = {
      {"Shift moves", clip.lad.first, MK_SHIFT, nullptr, DROPEFFECT_MOVE, clip.lad.first},
      {"an element without clipboard actions", clip.lad.coil, 0, nullptr, DROPEFFECT_NONE, nullptr},
      {"the element names another", clip.lad.first, 0,
       [](Clip& c) { c.onContact->dropTo = static_cast<pel2::ICondElement*>(c.lad.second); }, DROPEFFECT_COPY,
       clip.lad.second},
      {"the element refuses", clip.lad.first, 0, [](Clip& c) { c.onContact->can = VARIANT_FALSE; },
       DROPEFFECT_NONE, nullptr},
      {"locked", clip.lad.first, 0,
       [](Clip& c) {
         // Lifts the refusal set by the row before, so that only the lock can explain the missing
         // effect.
         c.onContact->can = VARIANT_TRUE;
         ASSERT_EQ(c.ocx->put_Locked(-1), S_OK);
       },
       DROPEFFECT_NONE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.set) c.set(clip);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(target->DragOver(c.keys, clip.At(c.over), &effect), S_OK);
    EXPECT_EQ(effect, c.effect);
    EXPECT_EQ(clip.object->DropTarget(), c.highlighted ? clip.object->Graphic()->FindFigure(
                                                             static_cast<pel2::ICondElement*>(c.highlighted))
                                                       : nullptr);
    // A named target counts for one row only; can, in contrast, keeps its value.
    clip.onContact->dropTo.Reset();
  }
  ASSERT_EQ(clip.ocx->put_Locked(FALSE), S_OK);
  // Hovering asked, and dropped nothing; the locked control asked nothing.
  EXPECT_EQ(clip.onContact->calls,
            (std::vector<std::string>{"CanDrop text \"M 7.7\" effect 1", "CanDrop text \"M 7.7\" effect 2",
                                      "CanDrop text \"M 7.7\" effect 1", "CanDrop text \"M 7.7\" effect 1"}));

  // Other data at the drop than at the start are refused.
  effect = DROPEFFECT_COPY;
  const auto other = tk::com::MakeComObject<DragData>("E 0.0");
  // The mismatch ends the drag as well, so the DragOver after it finds no data and a new DragEnter
  // is needed.
  EXPECT_EQ(target->Drop(other.Get(), 0, clip.At(clip.lad.first), &effect), E_UNEXPECTED);
  EXPECT_EQ(LastError(), "Data object changed!");
  EXPECT_EQ(target->DragOver(0, clip.At(clip.lad.first), &effect), E_UNEXPECTED);
  EXPECT_EQ(LastError(), "Data object lost!");

  clip.onContact->calls.clear();
  effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  ASSERT_EQ(target->DragEnter(data.Get(), 0, clip.At(clip.lad.first), &effect), S_OK);
  effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  // Shift turns the copy offered on entry into a move: the records show effect 1 for the check and
  // 2 for the drop. The drop itself makes no further CanDrop call.
  EXPECT_EQ(target->Drop(data.Get(), MK_SHIFT, clip.At(clip.lad.first), &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
  EXPECT_EQ(clip.object->DropTarget(), nullptr);
  EXPECT_EQ(clip.onContact->calls,
            (std::vector<std::string>{"CanDrop text \"M 7.7\" effect 1", "Drop text \"M 7.7\" effect 2"}));

  // A locked control takes no drop.
  ASSERT_EQ(target->DragEnter(data.Get(), 0, clip.At(clip.lad.first), &effect), S_OK);
  // Locked only after the drag has entered, so the drop has to look at the lock itself.
  ASSERT_EQ(clip.ocx->put_Locked(-1), S_OK);
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->Drop(data.Get(), 0, clip.At(clip.lad.first), &effect), S_FALSE);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  // The third call is the check made by the last DragEnter; the refused drop added none.
  EXPECT_EQ(clip.onContact->calls.size(), 3u);
}

// Presses and moves of the left button, as the container hands them on.
void Mouse(Clip& clip, UINT message, POINT at, WPARAM keys) {
  ComPtr<IOleInPlaceObjectWindowless> windowless;
  ASSERT_EQ(clip.ocx.As(&windowless), S_OK);
  LRESULT result = 0;
  // Position and keys are packed as in a window message, with the point in the container's client
  // coordinates, which is what At returns.
  windowless->OnWindowMessage(message, keys, MAKELPARAM(at.x, at.y), &result);
}
// A whole gesture: press on the element, move by the given distance to the right with the button
// held, release there. The point is found before the press because a drag may change the drawing.
void PressAndPull(Clip& clip, FakeElement* on, int by) {
  const POINT at = clip.At(on);
  Mouse(clip, WM_LBUTTONDOWN, at, MK_LBUTTON);
  Mouse(clip, WM_MOUSEMOVE, POINT{at.x + by, at.y}, MK_LBUTTON);
  Mouse(clip, WM_LBUTTONUP, POINT{at.x + by, at.y}, 0);
}

// Pulling a selected element further than the drag distance drags the
// selection: the condition's effects and data go to the container's drag
// source, drops during it are internal, and the condition finishes the
// drag with the effect used and names what is selected then.
TEST(Drag2, PullingTheSelectionDragsItThroughTheContainerAndTheConditionFinishesIt) {
  Clip clip;
  ASSERT_EQ(clip.ocx->put_EnableMultiselection(VARIANT_TRUE), S_OK);
  clip.Select(clip.lad.first);
  clip.onCondition->afterDrag = static_cast<pel2::ICondElement*>(clip.lad.coil);
  // Called while the control waits in the site's DoDragDrop, so its own drag is still running;
  // that is why the records below say "internal".
  clip.site->onDrag = [&](IDataObject* data) -> DWORD {
    // The container's drag loop drops the data on the control's own contact.
    std::string bytes;
    EXPECT_EQ(pel::DataObjectReader(data)(CF_TEXT, bytes), S_OK);
    const auto drag = tk::com::MakeComObject<DragData>(bytes.c_str());
    const ComPtr<IDropTarget> target = clip.Target();
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    target->DragEnter(drag.Get(), 0, clip.At(clip.lad.first), &effect);
    // DragEnter has reduced the effect to the one it chose, so both are allowed again for the drop
    // with Shift.
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    target->Drop(drag.Get(), MK_SHIFT, clip.At(clip.lad.first), &effect);
    // Becomes the effect the site reports as used, and so the 2 in the condition's "Dropped 2
    // first".
    return effect;
  };
  PressAndPull(clip, clip.lad.first, 5);  // inside the square: a click
  EXPECT_TRUE(clip.site->drags.empty());
  // 13 pixels lead out of the square around the press, where the 5 above did not.
  PressAndPull(clip, clip.lad.first, 13);
  EXPECT_EQ(clip.site->drags, (std::vector<DWORD>{DROPEFFECT_COPY | DROPEFFECT_MOVE}));
  EXPECT_EQ(clip.onCondition->calls,
            (std::vector<std::string>{"AllowedDragEffects first", "DragDropData first", "Dropped 2 first"}));
  EXPECT_EQ(clip.onContact->calls, (std::vector<std::string>{"CanDrop text \"E 9.9\" internal effect 1",
                                                             "Drop text \"E 9.9\" internal effect 2"}));
  // The coil comes from afterDrag, the element the condition names once the drag is over.
  EXPECT_EQ(clip.Selected(), "coil");
}

// Where no drag can run, nothing is dragged and the click's selection stays.
TEST(Drag2, WithoutTheConditionsSupportOrAContainersDragSourceNothingIsDragged) {
  // The list in asked shows how far each attempt got. It is empty when the control gives up before
  // reaching the condition's actions, and has one entry when the effects were asked for but no
  // data were fetched. S_FALSE counts as a refusal without an error text.
  struct Case {
    const char* what;
    int version;
    std::function<void(Clip&)> set;
    std::vector<std::string> asked;
    std::string error;
  } cases[] = {
      {"a version-1 control", 1, nullptr, {}, "Data server does not support required functionality!"},
      {"a condition without clipboard actions",
       2,
       [](Clip& c) { c.condition->extra = nullptr; },
       {},
       "Data server does not support required functionality!"},
      {"a container without a drag source",
       2,
       [](Clip& c) { c.site->offerDrag = false; },
       {"AllowedDragEffects first"},
       "Drag and drop is not available here!"},
      {"the condition allows no drag",
       2,
       [](Clip& c) { c.onCondition->answer = S_FALSE; },
       {"AllowedDragEffects first"},
       ""},
      {"locked", 2, [](Clip& c) { ASSERT_EQ(c.ocx->put_Locked(-1), S_OK); }, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clip clip(c.version);
    ASSERT_EQ(clip.ocx->put_EnableMultiselection(VARIANT_TRUE), S_OK);
    if (c.set) c.set(clip);
    // Removes the error an earlier row left on this thread, so the text checked below belongs to
    // this attempt.
    SetErrorInfo(0, nullptr);
    clip.Select(clip.lad.first);
    PressAndPull(clip, clip.lad.first, 40);
    EXPECT_TRUE(clip.site->drags.empty());
    EXPECT_EQ(clip.onCondition->calls, c.asked);
    if (!c.error.empty()) {
      EXPECT_NE(LastError().find(c.error), std::string::npos) << LastError();
    }
    EXPECT_EQ(clip.Selected(), "first");
  }
}

}  // namespace clipboard_drag2_test

namespace clipboard_drag2_test {

// How many outlines (the dotted pen of a highlighted figure) a drawing has.
int Outlines(const CRecordingDC& dc) {
  int count = 0;
  for (const DrawRecord& rec : dc.Records())
    if (rec.op == "pen" && !rec.args.empty() && rec.args[0] == PS_DOT) ++count;
  return count;
}

class DropInView : public real_condition_support::ControlsInView<600, 300> {
 protected:
  // Used both to create the control and to draw it, so a position found in a recording can serve
  // directly as a point in the view.
  static constexpr CRect kRect{10, 10, 590, 190};
};

// Text dragged over a contact's operand of the version-2 control made by
// its class id in a view: the contact takes it, its figure is highlighted
// while the drag hovers and the highlight goes with the drag.
TEST_F(DropInView, TheFigureADropWouldGoToIsHighlightedWhileTheDragHovers) {
  ASSERT_EQ(view.controls.CreateControl(CLSID_ZemOcx2, kRect, 1), S_OK);
  ComPtr<IZemOcx2> control = view.controls.GetControlInterface<IZemOcx2>(1);
  ASSERT_TRUE(control);
  const control2_support::LadSeries lad;
  auto condition = tk::com::MakeComObject<control2_support::CConditionDouble>();
  condition->language = legacy::kLanguageLad;
  condition->start = static_cast<pel2::ICondElement*>(lad.start);
  auto actions = tk::com::MakeComObject<Actions>();
  actions->name = [](IUnknown*) { return std::string("element"); };
  // The operand under the pointer passes the drop on to its contact, so the highlight must appear
  // on a figure other than the one that was asked.
  actions->dropTo = static_cast<pel2::ICondElement*>(lad.first);
  // Refers to the local actions, so it is set to null before the test ends; lad is declared
  // earlier and is destroyed after them.
  lad.first->operand->extra = [&](REFIID riid, void** ppv) {
    return riid == legacy::IClipboardActions::iid ? actions->QueryInterface(riid, ppv) : E_NOINTERFACE;
  };
  ASSERT_EQ(control->putref_Condition(static_cast<legacy::ICondition*>(condition.Get())), S_OK);
  // The operand is found below by its text "E 1.0", so it must be drawn that way.
  ASSERT_EQ(control->put_ShowSymbols(FALSE), S_OK);

  // Serves twice: to find the operand's position and as the drawing without any highlight.
  CRecordingDC before;
  ASSERT_EQ(view.controls.DrawControlTo(1, &before, kRect), S_OK);
  CPoint onOperand;
  for (const DrawRecord& rec : before.Records())
    if (rec.op == "drawtext" && rec.text == "E 1.0" && rec.args.size() >= 4)
      onOperand = CRect(rec.args[0], rec.args[1], rec.args[2], rec.args[3]).CenterPoint();
  // A point still at its default means the text was not drawn; the dump then shows what was.
  ASSERT_NE(onOperand, CPoint()) << before.Dump();

  ASSERT_TRUE(view.controls.RegisterControlDrops());
  COleDropTarget* target = view.controls.GetControlDropTarget();
  ASSERT_NE(target, nullptr);
  COleDataObject text;
  real_condition_support::OfferText(text, "M 7.7");

  EXPECT_EQ(target->OnDragEnter(&view, &text, 0, onOperand), DROPEFFECT_COPY);
  CRecordingDC hovering;
  ASSERT_EQ(view.controls.DrawControlTo(1, &hovering, kRect), S_OK);
  EXPECT_EQ(Outlines(before), 0) << before.Dump();
  EXPECT_EQ(Outlines(hovering), 1) << hovering.Dump();
  std::filesystem::create_directories(std::string(TK_ARTIFACTS_DIR) + "/condition_control2");
  // A picture for people to look at; the test checks only that it could be written.
  CPngDC png(std::string(TK_ARTIFACTS_DIR) + "/condition_control2/drop_highlight.png", 600, 200);
  ASSERT_EQ(view.controls.DrawControlTo(1, &png, kRect), S_OK);
  ASSERT_TRUE(png.Close());

  target->OnDragLeave(&view);
  CRecordingDC after;
  ASSERT_EQ(view.controls.DrawControlTo(1, &after, kRect), S_OK);
  EXPECT_EQ(Outlines(after), 0) << after.Dump();
  // One question for the whole hover: drawing the control and leaving it ask nothing more, and
  // nothing is dropped.
  EXPECT_EQ(actions->calls, (std::vector<std::string>{"CanDrop text \"M 7.7\" effect 1"}));
  lad.first->operand->extra = nullptr;
  ASSERT_EQ(control->putref_Condition(nullptr), S_OK);
}

}  // namespace clipboard_drag2_test
