// The test control as an in-process server module.
#include "tests/ui/test_control.h"

#include "platform/draw/dc.h"
#include "platform/draw/gdi_objects.h"

#include <cstring>

namespace {

using tk::com::ComPtr;
using tk::com::Variant;

// Implements two embeddable controls and the class table that offers them as in-process COM
// servers. A container hands a control its site, then DoVerb activates it in place; the control
// queries further interfaces from that site for ambient colours, a window, a capture or an editor.
// Input comes back through OnWindowMessage and leaves as an event or a property notification.
// Results stay in plain members, which a test reads through ITestControl or ITestOperandControl.
// The site has to be set before activation, and deactivation still needs it in order to tell the
// container.
constexpr UINT kCfText = 1;

// One class serves both the windowed and the windowless control; windowless_ is set on
// construction and decides the class id, whether DoVerb asks for a window and whether drops are
// offered. Both kinds paint through the same Draw(CDC*, LPCRECT) and handle input in the same
// OnWindowMessage.
class TestControl
    : public tk::com::ComObject<IOleObject, IOleInPlaceObjectWindowless, IOleInPlaceActiveObject, IOleControl,
                                IControlWindow, IConnectionPointContainer, ITestControl, IViewObject,
                                IPersistStreamInit, IDropTarget> {
 public:
  explicit TestControl(bool windowless = false) : windowless_(windowless) {}

  // ---- IOleObject
  HRESULT SetClientSite(IOleClientSite* site) override {
    site_ = site;
    // The unknown id stands for all ambients, so a new site supplies both colours and the user
    // mode at once. A null site leaves the last values in place.
    if (site_) ReadAmbient(DISPID_UNKNOWN_AMBIENT);
    return S_OK;
  }
  HRESULT GetClientSite(IOleClientSite** site) override { return site_.CopyTo(site); }
  HRESULT Close(DWORD) override { return InPlaceDeactivate(); }
  HRESULT DoVerb(LONG verb, const MSG*, IOleClientSite*, LONG, HWND, LPCRECT pos) override {
    // The rectangle is stored before any early return, so a verb sent to an active control still
    // updates Position().
    if (pos != nullptr) pos_ = *pos;
    if (verb == OLEIVERB_HIDE || hwnd_ != 0 || active_) return S_OK;
    ComPtr<IOleInPlaceSite> inPlace;
    // The site must answer exactly S_OK: a refusal may come as S_FALSE, which FAILED() would let
    // through.
    if (!site_ || FAILED(site_.As(&inPlace)) || inPlace->CanInPlaceActivate() != S_OK) return E_UNEXPECTED;
    inPlace->OnInPlaceActivate();
    active_ = true;
    // A windowless control is finished here and hwnd_ stays 0, so active_ rather than the handle
    // tells that it runs.
    if (windowless_) return S_OK;
    ComPtr<IControlWindowSite> windows;
    if (FAILED(site_.As(&windows))) return E_UNEXPECTED;
    return windows->CreateControlWindow(this, &pos_, &hwnd_);
  }
  HRESULT SetExtent(DWORD, SIZE*) override { return E_NOTIMPL; }
  HRESULT GetExtent(DWORD, SIZE*) override { return E_NOTIMPL; }

  // ---- IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject
  HRESULT GetWindow(HWND* hwnd) override {
    if (hwnd == nullptr) return E_POINTER;
    *hwnd = hwnd_;
    return hwnd_ != 0 ? S_OK : E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT InPlaceDeactivate() override {
    if (!active_) return S_OK;
    // Cleared before the site is called, so a nested call from the container returns at the check
    // above. The window goes first and the deactivation notice follows, when GetWindow already
    // answers E_FAIL.
    active_ = false;
    ComPtr<IControlWindowSite> windows;
    if (hwnd_ != 0 && site_ && SUCCEEDED(site_.As(&windows))) windows->DestroyControlWindow();
    hwnd_ = 0;
    ComPtr<IOleInPlaceSite> inPlace;
    if (site_ && SUCCEEDED(site_.As(&inPlace))) inPlace->OnInPlaceDeactivate();
    return S_OK;
  }
  HRESULT UIDeactivate() override { return S_OK; }
  HRESULT SetObjectRects(LPCRECT pos, LPCRECT) override {
    if (pos == nullptr) return E_POINTER;
    pos_ = *pos;
    return S_OK;
  }
  HRESULT ReactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT TranslateAccelerator(MSG* msg) override {
    // Return is counted and consumed. Any other message is offered to the site, whose answer is
    // passed on; without a control site S_FALSE says that nobody took it.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
      ++keys_;
      return S_OK;
    }
    ComPtr<IOleControlSite> control;
    if (site_ && SUCCEEDED(site_.As(&control))) return control->TranslateAccelerator(msg, 0);
    return S_FALSE;
  }
  HRESULT OnFrameWindowActivate(BOOL) override { return S_OK; }
  HRESULT OnDocWindowActivate(BOOL) override { return S_OK; }
  HRESULT EnableModeless(BOOL) override { return S_OK; }

  // ---- IOleControl
  HRESULT OnMnemonic(MSG*) override { return S_OK; }
  HRESULT OnAmbientPropertyChange(DISPID id) override {
    ReadAmbient(id);
    ComPtr<IControlWindowSite> windows;
    if (active_ && SUCCEEDED(site_.As(&windows))) windows->InvalidateControl(nullptr);
    return S_OK;
  }
  HRESULT FreezeEvents(BOOL freeze) override {
    // Freezes nest: after two calls with TRUE the count is 2, and clicks fire again only once two
    // calls with FALSE have brought it back to 0.
    frozen_ += freeze ? 1 : -1;
    return S_OK;
  }

  HRESULT GetDropTarget(IDropTarget** target) override {
    if (target == nullptr) return E_POINTER;
    *target = nullptr;
    if (!windowless_) return E_NOTIMPL;
    // QueryInterface adds a reference to this same object, which the caller has to release.
    return QueryInterface(tk::com::IidOf<IDropTarget>(), reinterpret_cast<void**>(target));
  }

  // ---- IDropTarget: CF_TEXT is copied, anything else refused
  HRESULT DragEnter(IDropData* data, DWORD, POINT, DWORD* effect) override {
    // The decision is kept for DragOver, which gets no data object and must answer from accept_.
    accept_ = data != nullptr && data->QueryGetData(kCfText) == S_OK;
    *effect = accept_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINT, DWORD* effect) override {
    *effect = accept_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT DragLeave() override {
    ++leaves_;
    return S_OK;
  }
  HRESULT Drop(IDropData* data, DWORD, POINT, DWORD* effect) override {
    ULONG length = 0;
    *effect = DROPEFFECT_NONE;
    // The first call passes no buffer and only learns the length; a missing text format ends the
    // drop with DROPEFFECT_NONE and S_OK. The second call fills a string of that length.
    if (data == nullptr || data->GetData(kCfText, nullptr, 0, &length) == DV_E_FORMATETC) return S_OK;
    std::string text(length, '\0');
    if (data->GetData(kCfText, reinterpret_cast<BYTE*>(text.data()), length, &length) != S_OK) return E_FAIL;
    // Going through c_str() cuts the text at its first zero, so a terminator counted in the length
    // does not end up in dropped_.
    dropped_ = text.c_str();
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }

  // ---- IViewObject
  HRESULT Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE* td, CDC*, CDC* draw, const RECTL* bounds, const RECTL*,
               BOOL (*)(ULONG_PTR), ULONG_PTR) override {
    if (aspect != DVASPECT_CONTENT) return E_INVALIDARG;
    if (bounds == nullptr) return E_POINTER;
    // Recorded after the argument checks, so a refused call keeps the size from the last accepted
    // one.
    tdSize_ = td != nullptr ? td->tdSize : 0;
    const CRect r(bounds->left, bounds->top, bounds->right, bounds->bottom);
    return Draw(draw, &r);
  }

  // ---- IPersistStreamInit
  HRESULT GetClassID(CLSID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = windowless_ ? CLSID_TestWindowlessControl : CLSID_TestControl;
    return S_OK;
  }
  HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  HRESULT Load(IStream* stream) override {
    BYTE b[8] = {};
    ULONG read = 0;
    if (stream == nullptr) return E_POINTER;
    if (stream->Read(b, sizeof b, &read) != S_OK || std::memcmp(b, "TKTC", 4) != 0) return E_FAIL;
    // The lowest byte comes first: 02 01 00 00 gives 2 + 256 = 258. The top byte is made unsigned
    // before the shift, since a BYTE promotes to int and 0x80 << 24 would run into the sign bit.
    state_ = static_cast<int>(b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<unsigned>(b[7]) << 24));
    dirty_ = false;
    return S_OK;
  }
  HRESULT Save(IStream* stream, BOOL clearDirty) override {
    if (stream == nullptr) return E_POINTER;
    // Shifting the unsigned value gives the same bytes for negative states: -1 is written as four
    // bytes FF, and Load turns them back into -1.
    const auto v = static_cast<unsigned>(state_);
    const BYTE b[8] = {'T', 'K', 'T', 'C', static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                       static_cast<BYTE>(v >> 24)};
    const HRESULT hr = stream->Write(b, sizeof b, nullptr);
    // The dirty flag survives a failed write and a save made without clearDirty, such as a copy.
    if (SUCCEEDED(hr) && clearDirty) dirty_ = false;
    return hr;
  }
  // Four tag bytes and four bytes of state, the same eight that Save writes and Load reads.
  HRESULT GetSizeMax(ULONGLONG* size) override {
    if (size == nullptr) return E_POINTER;
    *size = 8;
    return S_OK;
  }
  HRESULT InitNew() override {
    state_ = 0;
    dirty_ = false;
    return S_OK;
  }

  // ---- IControlWindow, IOleInPlaceObjectWindowless (points in the window's,
  // or windowless in the container's client coordinates)
  HRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (msg == WM_KEYDOWN && wParam == VK_RETURN) {
      ++keys_;
      *result = 0;
      return S_OK;
    }
    if (msg != WM_LBUTTONDOWN) return S_FALSE;
    // The arguments are the click's x and y, read as signed values. A frozen control drops the
    // event but still reports the click as handled.
    if (frozen_ <= 0) events_.FireDispatch(DISPID_TESTCONTROL_CLICK, {Variant(GET_X_LPARAM(lParam)), Variant(GET_Y_LPARAM(lParam))});
    *result = 0;
    return S_OK;
  }
  HRESULT Draw(CDC* dc, LPCRECT bounds) override {
    if (dc == nullptr || bounds == nullptr) return E_POINTER;
    dc->FillSolidRect(bounds, back_);
    CPen pen(PS_SOLID, 1, fore_);
    CPen* old = dc->SelectObject(&pen);
    const CRect r(*bounds);
    dc->Ellipse(r.left + 2, r.top + 2, r.right - 2, r.bottom - 2);
    // The old pen goes back before pen is destroyed at the end of the function; a GDI object must
    // not be deleted while a DC has it selected.
    dc->SelectObject(old);
    return S_OK;
  }

  // ---- IConnectionPointContainer
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) override {
    return tk::com::EnumConnectionPointsOf({&events_}, out);
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** out) override {
    return tk::com::FindConnectionPointIn({&events_}, riid, out);
  }

  // ---- ITestControl
  COLORREF BackColor() override { return back_; }
  COLORREF ForeColor() override { return fore_; }
  BOOL UserMode() override { return userMode_; }
  HWND Window() override { return hwnd_; }
  int KeysTaken() override { return keys_; }
  CRect Position() override { return pos_; }
  int State() override { return state_; }
  void SetState(int value) override {
    state_ = value;
    dirty_ = true;
  }
  DWORD LastTargetDeviceSize() override { return tdSize_; }
  std::string Dropped() override { return dropped_; }
  int DragLeaves() override { return leaves_; }

 private:
  // Reads one ambient, or all three when changed is DISPID_UNKNOWN_AMBIENT. A property that the
  // site does not supply, or supplies in another type, leaves the current value, so the member
  // defaults hold for a site without ambients.
  void ReadAmbient(DISPID changed) {
    ComPtr<IDispatch> ambient;
    if (!site_ || FAILED(site_.As(&ambient))) return;
    auto read = [&](DISPID id, auto apply) {
      if (changed != DISPID_UNKNOWN_AMBIENT && changed != id) return;
      Variant v;
      if (SUCCEEDED(tk::com::InvokeDispatch(ambient.Get(), id, DISPATCH_PROPERTYGET, {}, &v))) apply(v);
    };
    read(DISPID_AMBIENT_BACKCOLOR, [this](const Variant& v) { if (v.Type() == VT_I4) back_ = static_cast<COLORREF>(v.lVal); });
    read(DISPID_AMBIENT_FORECOLOR, [this](const Variant& v) { if (v.Type() == VT_I4) fore_ = static_cast<COLORREF>(v.lVal); });
    // A true VARIANT_BOOL is -1; the comparison turns it into the ordinary TRUE that UserMode()
    // returns.
    read(DISPID_AMBIENT_USERMODE, [this](const Variant& v) { if (v.Type() == VT_BOOL) userMode_ = v.boolVal != 0; });
  }

  ComPtr<IOleClientSite> site_;
  tk::com::ConnectionPoint<IDispatch> events_{this, DIID_TestControlEvents};
  bool windowless_;
  bool active_ = false;
  HWND hwnd_ = 0;
  CRect pos_;
  COLORREF back_ = RGB(255, 255, 255);
  COLORREF fore_ = RGB(0, 0, 0);
  BOOL userMode_ = TRUE;
  int keys_ = 0;
  int frozen_ = 0;
  int state_ = -1;  // before InitNew or Load
  bool dirty_ = false;
  DWORD tdSize_ = 0;
  bool accept_ = false;
  std::string dropped_;
  int leaves_ = 0;
};


// The windowless operand control (see test_control.h).
class OperandControl
    : public tk::com::ComObject<IOleObject, IOleInPlaceObjectWindowless, IConnectionPointContainer,
                                IPersistPropertyBag, ITestOperandControl, IEditWindowEvents> {
 public:
  // ---- IOleObject
  HRESULT SetClientSite(IOleClientSite* site) override {
    site_ = site;
    // Reset first, so that a null site or one without the windowless interface cannot leave the
    // former site's pointer behind. DoVerb then refuses to activate.
    windowless_.Reset();
    if (site_) site_.As(&windowless_);
    return S_OK;
  }
  HRESULT GetClientSite(IOleClientSite** site) override { return site_.CopyTo(site); }
  HRESULT Close(DWORD) override {
    // The edit ends before deactivation and its text is dropped, so closing neither changes the
    // operand nor notifies a sink.
    EndEdit(false);
    return InPlaceDeactivate();
  }
  HRESULT DoVerb(LONG verb, const MSG*, IOleClientSite*, LONG, HWND, LPCRECT pos) override {
    if (pos != nullptr) pos_ = *pos;
    if (verb == OLEIVERB_UIACTIVATE) {
      ++uiActivations_;
      return S_OK;
    }
    if (active_ || verb == OLEIVERB_HIDE) return S_OK;
    // There is no windowed fallback: a site that cannot host a control without a window gets
    // E_UNEXPECTED.
    if (!windowless_ || windowless_->CanWindowlessActivate() != S_OK) return E_UNEXPECTED;
    BOOL noRedraw = TRUE;
    windowless_->OnInPlaceActivateEx(&noRedraw, ACTIVATE_WINDOWLESS);
    active_ = true;
    return S_OK;
  }
  HRESULT SetExtent(DWORD, SIZE*) override { return E_NOTIMPL; }
  HRESULT GetExtent(DWORD, SIZE*) override { return E_NOTIMPL; }

  // ---- IOleInPlaceObject(Windowless)
  HRESULT GetWindow(HWND* hwnd) override {
    if (hwnd != nullptr) *hwnd = 0;
    return E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT InPlaceDeactivate() override {
    if (!active_) return S_OK;
    active_ = false;
    if (windowless_) windowless_->OnInPlaceDeactivateEx(TRUE);
    return S_OK;
  }
  HRESULT UIDeactivate() override { return S_OK; }
  HRESULT SetObjectRects(LPCRECT pos, LPCRECT) override {
    if (pos == nullptr) return E_POINTER;
    pos_ = *pos;
    return S_OK;
  }
  HRESULT ReactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT OnWindowMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT* result) override {
    // Both ends of the range count, from mouse movement to the middle double click. Wheel messages
    // lie above it and get S_FALSE, as do keys.
    if (msg < WM_MOUSEFIRST || msg > WM_MBUTTONDBLCLK) return S_FALSE;
    ++mouse_;
    *result = 0;
    if (msg == WM_LBUTTONDOWN) {
      windowless_->SetFocus(TRUE);
      windowless_->SetCapture(TRUE);
      // Scrolling comes before the edit because the editor is placed at pos_; a container that
      // moves the control while scrolling can update pos_ through SetObjectRects first.
      ScrollIntoView();
      BeginEdit();
    } else if (msg == WM_LBUTTONUP) {
      windowless_->SetCapture(FALSE);
    }
    return S_OK;
  }
  HRESULT GetDropTarget(IDropTarget** target) override {
    if (target != nullptr) *target = nullptr;
    return E_NOTIMPL;
  }

  // ---- IEditWindowEvents: Return keeps the text, Escape drops it
  HRESULT OnEditMessage(HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT* result) override {
    if (msg != WM_KEYDOWN || (wParam != VK_RETURN && wParam != VK_ESCAPE)) return S_FALSE;
    // Ends the edit from inside the editor's own key message; true for Return keeps the text,
    // false for Escape discards it.
    EndEdit(wParam == VK_RETURN);
    *result = 0;
    return S_OK;
  }

  // ---- IConnectionPointContainer: the property notifications
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) override {
    return tk::com::EnumConnectionPointsOf({&notify_}, out);
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** out) override {
    return tk::com::FindConnectionPointIn({&notify_}, riid, out);
  }

  // ---- IPersistPropertyBag
  HRESULT GetClassID(CLSID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = CLSID_TestOperandControl;
    return S_OK;
  }
  HRESULT InitNew() override {
    operand_ = "E 0.0";
    return S_OK;
  }
  HRESULT Load(IPropertyBag* bag, void*) override {
    Variant v;
    // The type set here asks the bag for a string.
    v.vt = VT_BSTR;
    if (bag == nullptr) return E_POINTER;
    const HRESULT hr = bag->Read(u"Operand", &v, nullptr);
    if (hr == E_INVALIDARG) return S_OK;  // not given: stays
    if (FAILED(hr)) return hr;
    operand_ = tk::com::BstrToUtf8(v.bstrVal);
    return S_OK;
  }
  HRESULT Save(IPropertyBag* bag, BOOL, BOOL) override {
    if (bag == nullptr) return E_POINTER;
    Variant v(operand_);
    return bag->Write(u"Operand", &v);
  }

  // ---- ITestOperandControl
  std::string Operand() override { return operand_; }
  HWND Editor() override { return editor_; }
  int MouseMessages() override { return mouse_; }
  BOOL ActivatedWindowless() override { return active_ && windowless_ ? TRUE : FALSE; }
  HRESULT DrawMarker(DWORD flags) override {
    CDC* dc = nullptr;
    const HRESULT hr = windowless_->GetDC(nullptr, flags, &dc);
    if (FAILED(hr)) return hr;
    dc->MoveTo(pos_.left, pos_.top);
    dc->LineTo(pos_.right, pos_.bottom);
    return windowless_->ReleaseDC(dc);
  }

 private:
  // The visible part is what the site gives as clip rectangle.
  void ScrollIntoView() {
    CRect pos, clip;
    if (FAILED(windowless_->GetWindowContext(&pos, &clip))) return;
    // The offset is the clip edge minus the control's edge: with right edges 500 and 520, cx is
    // -20. Left and top are tested last and so win when both sides stick out: 90 to 620 in a clip
    // of 100 to 500 first gives -120, then 10.
    SIZE by{0, 0};
    if (clip.right < pos.right) by.cx = clip.right - pos.right;
    if (clip.left > pos.left) by.cx = clip.left - pos.left;
    if (clip.bottom < pos.bottom) by.cy = clip.bottom - pos.bottom;
    if (clip.top > pos.top) by.cy = clip.top - pos.top;
    if (by.cx != 0 || by.cy != 0) windowless_->Scroll(by);
  }
  void BeginEdit() {
    ComPtr<IControlEditSite> edits;
    // A click during a running edit stops here, so the text typed so far is not replaced by the
    // stored operand.
    if (editor_ != 0 || !site_ || FAILED(site_.As(&edits))) return;
    if (FAILED(edits->CreateEditWindow(this, &pos_, WS_VISIBLE | 0x0080 /* ES_AUTOHSCROLL */, FALSE, &editor_))) return;
    LRESULT r = 0;
    edits->SendWindowMessage(editor_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(operand_.c_str()), &r);
    // Selects the whole operand, 0 to 5 for "E 0.0", so that typing replaces it.
    edits->SendWindowMessage(editor_, EM_SETSEL, 0, static_cast<LPARAM>(operand_.size()), &r);
    edits->SetWindowFocus(editor_);
  }
  void EndEdit(bool keep) {
    ComPtr<IControlEditSite> edits;
    if (editor_ == 0 || !site_ || FAILED(site_.As(&edits))) return;
    const HWND editor = editor_;
    // Cleared before any outside call: a sink or the destruction of the editor may lead back into
    // EndEdit, which then finds no edit and returns.
    editor_ = 0;
    if (keep) {
      char text[256] = {};
      LRESULT r = 0;
      edits->SendWindowMessage(editor, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), &r);
      // Unchanged text raises no notification. The operand is stored before the sinks are called,
      // so one that reads Operand() gets the new text.
      if (operand_ != text) {
        operand_ = text;
        notify_.ForEachSink([](IPropertyNotifySink* sink) { sink->OnChanged(DISPID_TESTOPERAND); });
      }
    }
    edits->DestroyEditWindow(editor);
  }

  ComPtr<IOleClientSite> site_;
  ComPtr<IOleInPlaceSiteWindowless> windowless_;
  tk::com::ConnectionPoint<IPropertyNotifySink> notify_{this, IPropertyNotifySink::iid};
  bool active_ = false;
  CRect pos_;
  std::string operand_ = "E 0.0";
  HWND editor_ = 0;
  int mouse_ = 0;
  int uiActivations_ = 0;
};

// Creator for the windowless class id; it exists because the constructor needs the argument true.
// The local pointer drops its reference on return, so the object lives on only if QueryInterface
// gave the caller one.
HRESULT CreateWindowless(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  ComPtr<TestControl> control;
  const HRESULT hr = tk::com::CreateComObject(&control, true);
  return FAILED(hr) ? hr : control->QueryInterface(riid, ppv);
}

// Each row ties a class id and its two program names to a creator. The first two rows create the
// same C++ class and differ in the constructor argument.
const tk::com::ServerClass kClasses[] = {
    {CLSID_TestControl, kTestControlProgId, "TkTest.Control", "Test control",
     &tk::com::CreateComObjectFor<TestControl>},
    {CLSID_TestWindowlessControl, "TkTest.WindowlessControl.1", "TkTest.WindowlessControl", "Windowless test control",
     &CreateWindowless},
    {CLSID_TestOperandControl, "TkTest.OperandControl.1", "TkTest.OperandControl", "Windowless operand control",
     &tk::com::CreateComObjectFor<OperandControl>},
};

}  // namespace

TK_COM_SERVER_ENTRY_POINTS(kClasses)
