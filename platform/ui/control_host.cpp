/*
 * Hosts COM controls inside a window: it makes each one from its class factory, gives it a site,
 * connects its events and closes it again. A control either asks its site for a child window,
 * whose messages and paints then go straight to it, or stays windowless; the container then draws
 * it on the host and hooks the host's messages, passing the mouse on by capture or position and
 * the keys by focus. The container and its sites work on shared ids for focus, capture and UI
 * activation, where 0 means no control. A site enters the list before the control first hears of
 * it, so that calls back find it. Closing cuts the events first, then deactivates the control,
 * takes its windows away and lets go of the object last, because those windows hold plain pointers
 * into the control.
 */
#include "platform/ui/control_host.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "platform/com/guard.h"
#include "platform/draw/targets.h"
#include "platform/ui/bars.h"
#include "platform/ui/control_transfer_site.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/edit.h"
#include "platform/ui/frame.h"
#include "platform/ui/input.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/mini_frame.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view.h"
#include "platform/ui/wx_access.h"

namespace tk::ui {

// A drop target of a window that hands the drags to a control's IDropTarget.
std::unique_ptr<COleDropTarget> MakeWindowDropTarget(IDropTarget* target);

namespace {

// More formats than any control names; the rest are not offered.
constexpr ULONG kMaxTransferFormats = 16;

// The control's window: a child of the container whose messages and paints
// go to the control.
class CControlWindow : public CWnd {
 public:
  explicit CControlWindow(IControlWindow* control) : control_(control) {}
  // Runs while the CWnd base is still whole, so the drop target registered for this window is
  // revoked before the window goes.
  ~CControlWindow() override { SetDropTarget(nullptr); }
  // Cuts the control off before the window is destroyed: messages and paints that arrive during
  // the teardown then get the plain window handling and no longer reach the control.
  void Disconnect() {
    control_ = nullptr;
    SetDropTarget(nullptr);
  }
  // The part of the client area the window shows (none: all of it).
  void SetRegion(std::optional<CRect> region) {
    region_ = region;
    Invalidate();
  }
  const std::optional<CRect>& Region() const { return region_; }
  COleDropTarget* DropTarget() const { return drops_.get(); }
  // The old target is revoked first, so when registering the new one fails the window is left with
  // no target rather than with the old one. A null target just removes the present one and counts
  // as success.
  BOOL SetDropTarget(IDropTarget* target) {
    if (drops_) drops_->Revoke();
    drops_.reset();
    if (target == nullptr) return TRUE;
    std::unique_ptr<COleDropTarget> drops = MakeWindowDropTarget(target);
    if (!drops || !drops->Register(this)) return FALSE;
    drops_ = std::move(drops);
    return TRUE;
  }

  // Messages pass three stages: the mouse outside the region goes to the parent, the rest is
  // offered to the control, and what the control does not answer with S_OK gets the window's own
  // handling.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Outside its region the window is not hit: the container gets the
    // mouse there.
    if (region_ && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && message != WM_MOUSEWHEEL) {
      // The wheel is left out of this test because its lParam holds screen coordinates, while the
      // other mouse messages carry client coordinates.
      CPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      if (!region_->PtInRect(at)) {
        CWnd* parent = GetParent();
        if (parent == nullptr) return 0;
        // The parent reads the point in its own client coordinates, so it is converted by way of
        // the screen. With the window at (100, 50) in its parent, a click at (5, 5) is sent on as
        // (105, 55).
        ClientToScreen(&at);
        parent->ScreenToClient(&at);
        return parent->SendMessage(message, wParam, MAKELPARAM(at.x, at.y));
      }
    }
    // WM_PAINT is held back from OnWindowMessage: painting reaches the control through OnPaint and
    // Draw, where the paint DC and the region's clip are set up.
    if (control_ != nullptr && message != WM_PAINT) {
      LRESULT result = 0;
      if (control_->OnWindowMessage(message, wParam, lParam, &result) == S_OK) return result;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  void OnPaint() override {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // The region narrows only what is drawn. The control still gets the full client rectangle as
    // its bounds, so its layout does not shift when a part of it is hidden.
    if (region_) dc.dc().IntersectClipRect(&*region_);
    if (control_ != nullptr) control_->Draw(&dc.dc(), &rc);
  }

 private:
  IControlWindow* control_;  // the control outlives its window (see CControlSite::Close)
  std::optional<CRect> region_;
  std::unique_ptr<COleDropTarget> drops_;
};

// Sinks the control's event interface and hands the events to the host.
class CEventSink : public com::ComObject<IDispatch> {
 public:
  CEventSink(CControlContainer* host, UINT id, const IID& events) : host_(host), id_(id), events_(events) {}
  // A control may keep its reference to the sink longer than the container lives. After this call
  // its events are answered with S_OK and dropped.
  void Disconnect() { host_ = nullptr; }

  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    if (params == nullptr) return E_INVALIDARG;
    if (host_ == nullptr) return S_OK;
    try {
      std::vector<com::Variant> args;
      args.reserve(params->cArgs);
      // DISPPARAMS holds the arguments in reverse order, so the walk goes from the end: with three
      // arguments it takes rgvarg[2], rgvarg[1], rgvarg[0], and args[0] becomes the first one as
      // the event declares it.
      for (UINT i = params->cArgs; i > 0; --i) args.emplace_back(params->rgvarg[i - 1]);
      host_->OnControlEvent(id_, id, args);
      return S_OK;
    } catch (...) {
      return com::ReportCurrentExceptionFrom("control host", events_);  // nothing thrown crosses into the control
    }
  }

 protected:
  HRESULT QueryOtherInterface(REFIID riid, void** ppv) override {
    // The event interface is a dispatch interface known by its own id. A connection point asks the
    // sink for that id in Advise, so it has to be answered with the IDispatch pointer.
    if (riid != events_) return E_NOINTERFACE;
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }

 private:
  CControlContainer* host_;
  UINT id_;
  IID events_;
};

}  // namespace

// The window layer has no font handles: a font travels as its description
// (LOGFONT*, height in pixels, in wParam).
static BOOL OnFontMessage(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Both callers let only WM_SETFONT and WM_GETFONT through, so the else branch below is
  // WM_GETFONT. There wParam points to a LOGFONT the caller owns, which is filled in, and the
  // message result is 0 and not a font. A null pointer or a window without a wx window is left to
  // the window's own handling.
  wxWindow* w = tk::ui::WxOf(wnd);
  if (w == nullptr || wParam == 0) return FALSE;
  if (message == WM_SETFONT) {
    w->SetFont(tk::ui::FontFromLogFont(*reinterpret_cast<const LOGFONT*>(wParam)));
    if (lParam != 0) w->Refresh();
  } else {
    *reinterpret_cast<LOGFONT*>(wParam) = tk::ui::LogFontFromFont(w->GetFont());
  }
  *result = 0;
  return TRUE;
}

// An edit window a control made through its site: its messages pass the
// control's sink first.
class CSiteEdit : public CWnd::IWindowHook {
 public:
  // Makes the window object of the right class; the window itself comes with Create. Both kinds
  // are kept as a CEdit, and Create finds out by a cast which one it has.
  CSiteEdit(IEditWindowEvents* events, bool rich) : events_(events) {
    if (rich) {
      edit_ = MakeWnd<CRichEditCtrl>();
    } else {
      edit_ = MakeWnd<CEdit>();
    }
  }
  ~CSiteEdit() override { Destroy(); }
  BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    auto* rich = dynamic_cast<CRichEditCtrl*>(edit_.get());
    const BOOL made = rich != nullptr ? rich->Create(style, rect, parent, id) : edit_->Create(style, rect, parent, id);
    // The hook is set once the window exists, so the sink sees none of the messages sent while it
    // is being made.
    if (made) edit_->AddWindowHook(this);
    return made;
  }
  // May be called more than once: the destructor calls it again after the site has, and finds no
  // edit left.
  void Destroy() {
    if (!edit_) return;
    // The hook and the sink pointer go first, so the messages caused by the focus change and the
    // teardown below no longer reach the control.
    edit_->RemoveWindowHook(this);
    events_ = nullptr;
    // The toolkit moves the focus off a window while it takes it apart and
    // tells the half-destroyed window: the focus leaves it before.
    if (CWnd::GetFocus() == edit_.get())
      if (CWnd* parent = edit_->GetParent(); parent != nullptr) parent->SetFocus();
    edit_.reset();
  }
  HWND Handle() const { return edit_ ? edit_->m_hWnd : 0; }

  BOOL OnHookedMessage(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    // With no sink, either because none was given or because Destroy has run, the window handles
    // everything itself, the font messages included.
    if (events_ == nullptr) return FALSE;
    if (message == WM_SETFONT || message == WM_GETFONT)
      return OnFontMessage(wnd, message, wParam, lParam, result);
    // The sink may end the edit (and this object with it) from its handler.
    com::ComPtr<IEditWindowEvents> events(events_);
    // No member is read after the call returns, since this object may be gone by then; the local
    // reference keeps the sink alive until its own handler is left. An answer other than S_OK
    // passes the message on to the edit.
    return events->OnEditMessage(wnd->m_hWnd, message, wParam, lParam, result) == S_OK ? TRUE : FALSE;
  }

 private:
 private:
  IEditWindowEvents* events_;  // the control outlives its edit windows (see CControlSite::Close)
  WndPtr<CEdit> edit_;
};

// A choice box a control made through its site; its messages pass the
// control's sink first.
class CSiteChoice : public CWnd::IWindowHook {
 public:
  explicit CSiteChoice(IEditWindowEvents* events) : events_(events), box_(MakeWnd<CComboBox>()) {}
  ~CSiteChoice() override { Destroy(); }
  BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    const BOOL made = box_->Create(parent, rect, style, id);
    if (made) {
      box_->AddWindowHook(this);
      // The height asked for covers the field and the dropped list together, as for a combo box
      // made with a window rectangle. It is kept because the wx window itself has just the field's
      // height.
      droppedHeight_ = rect.Height();
    }
    return made;
  }
  void Destroy() {
    if (!box_) return;
    // The same order as in CSiteEdit::Destroy: the sink is cut off before the focus moves and
    // before the window is taken apart.
    box_->RemoveWindowHook(this);
    events_ = nullptr;
    if (CWnd::GetFocus() == box_.get())
      if (CWnd* parent = box_->GetParent(); parent != nullptr) parent->SetFocus();
    box_.reset();
  }
  HWND Handle() const { return box_ ? box_->m_hWnd : 0; }
  // The field keeps its own height; the rest is the dropped list's.
  void Move(const CRect& rect) {
    if (wxWindow* w = tk::ui::WxOf(box_.get()); w != nullptr) {
      // A height of -1 leaves the field's height to the toolkit. The height of the rectangle is
      // merely remembered, for the size of the dropped list that CB_GETDROPPEDCONTROLRECT reports.
      w->SetSize(rect.left, rect.top, rect.Width(), -1);
      droppedHeight_ = rect.Height();
    }
  }

  BOOL OnHookedMessage(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (events_ == nullptr) return FALSE;
    if (message == WM_SETFONT || message == WM_GETFONT)
      return OnFontMessage(wnd, message, wParam, lParam, result);
    // Messages answered here do not reach the sink. One for which OnFieldMessage returns FALSE
    // goes on to the sink and, if that declines, to the box.
    if (OnFieldMessage(message, wParam, lParam, result)) return TRUE;
    com::ComPtr<IEditWindowEvents> events(events_);  // the sink may close the box
    return events->OnEditMessage(wnd->m_hWnd, message, wParam, lParam, result) == S_OK ? TRUE : FALSE;
  }

 private:
  // What the box answers of its field and its dropped list.
  BOOL OnFieldMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* w = static_cast<wxComboBox*>(tk::ui::WxOf(box_.get()));
    if (w == nullptr) return FALSE;
    switch (message) {
      case CB_GETEDITSEL: {
        long from = 0, to = 0;
        // A read-only box has no text field to select in, so both ends stay 0.
        if ((w->GetWindowStyle() & wxCB_READONLY) == 0) w->GetSelection(&from, &to);
        // The selection is told twice: in full through the two pointers, either of which may be
        // null, and packed in the result. A selection from 2 to 5 gives 0x00050002, the start in
        // the low word.
        if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(from);
        if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(to);
        *result = MAKELONG(static_cast<WORD>(from), static_cast<WORD>(to));
        return TRUE;
      }
      case CB_GETITEMHEIGHT:
        // An index of -1 asks for the field, which is answered with the box's own height. Other
        // indexes mean entries of the list and are left to the sink and the box.
        if (static_cast<int>(wParam) != -1) return FALSE;
        *result = w->GetSize().y;
        return TRUE;
      case CB_SETDROPPEDWIDTH:
        droppedWidth_ = static_cast<int>(wParam);
        return FALSE;  // the box keeps it too
      // The list is at least as wide as the box. For a box 120 wide, a width of 80 set before is
      // reported as 120 and one of 200 as 200; with nothing set droppedWidth_ is 0 and the box's
      // width comes out.
      case CB_GETDROPPEDWIDTH:
        *result = std::max(droppedWidth_, w->GetSize().x);
        return TRUE;
      case CB_GETDROPPEDCONTROLRECT: {
        if (lParam == 0) return FALSE;
        const wxPoint at = w->GetPosition();
        *reinterpret_cast<RECT*>(lParam) = RECT{at.x, at.y, at.x + std::max(droppedWidth_, w->GetSize().x),
                                                at.y + std::max(droppedHeight_, w->GetSize().y)};
        *result = TRUE;
        return TRUE;
      }
      default:
        return FALSE;
    }
  }

  IEditWindowEvents* events_;  // the control outlives its boxes (see CControlSite::Close)
  WndPtr<CComboBox> box_;
  int droppedHeight_ = 0;
  int droppedWidth_ = 0;
};

// A control's properties by name, for IPersistPropertyBag.
class CPropertyBag : public com::ComObject<IPropertyBag> {
 public:
  // The bag works on its own copy of the values. A loading control cannot change the caller's map,
  // and what a saving control writes is fetched with Values afterwards.
  explicit CPropertyBag(CControlContainer::PropertyMap values) : values_(std::move(values)) {}
  HRESULT Read(LPCOLESTR name, VARIANT* value, void*) override {
    if (name == nullptr || value == nullptr) return E_POINTER;
    try {
      auto it = values_.find(com::detail::OleToUtf8(name));
      // A name the bag does not hold is a failure, which lets the control tell a missing property
      // from a stored one and keep its default.
      if (it == values_.end()) return E_INVALIDARG;
      // The caller may ask for a type (value->vt set) or take the stored one.
      const VARTYPE wanted = value->vt;
      // The wanted type has to be read before this line, which sets vt to VT_EMPTY. The old
      // content is not cleared, as the caller passes in nothing but a type. A stored number 5
      // asked for as VT_BSTR comes back as the text 5, and a value that cannot be converted gives
      // the failure of VariantChangeType.
      VariantInit(value);
      if (wanted == VT_EMPTY) return VariantCopy(value, &it->second);
      return VariantChangeType(value, &it->second, 0, wanted);
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT Write(LPCOLESTR name, VARIANT* value) override {
    if (name == nullptr || value == nullptr) return E_POINTER;
    try {
      // Writing a name again replaces its earlier value.
      values_[com::detail::OleToUtf8(name)] = com::Variant(*value);
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  CControlContainer::PropertyMap& Values() { return values_; }

 private:
  CControlContainer::PropertyMap values_;
};

// The site of one control.
class CControlSite
    : public com::ComObject<IOleClientSite, IOleInPlaceSiteWindowless, IOleControlSite, IControlWindowSite,
                            IControlEditSite, IControlChoiceSite, IControlMappingSite, IPropertyNotifySink,
                            IDispatch> {
 public:
  // The container is a plain back pointer that Disconnect clears. The control may hold its site
  // longer than that, so the calls that need the container test container_ or Host() first.
  CControlSite(CControlContainer* container, UINT id, const CRect& rect)
      : container_(container), id_(id), rect_(rect) {}

  // Services of the container beyond the site's own interfaces; without a
  // clipboard or drag source of the container's, the desktop's for the
  // formats the control names.
  HRESULT QueryOtherInterface(REFIID riid, void** ppv) override {
    if (container_ == nullptr) return E_NOINTERFACE;
    const HRESULT hr = container_->QuerySiteService(id_, riid, ppv);
    // Only E_NOINTERFACE leads on to the desktop's services. Any other answer is final, a failure
    // too, so a container can refuse a service without the desktop stepping in.
    if (hr != E_NOINTERFACE) return hr;
    return DesktopTransfer(riid, ppv);
  }
  HRESULT DesktopTransfer(REFIID riid, void** ppv) {
    const bool clipboard = riid == IControlClipboard::iid;
    if (!clipboard && riid != IControlDragSource::iid && riid != IControlDragSourceEx::iid) return E_NOINTERFACE;
    // The desktop's clipboard and drag source carry named formats, so a control that does not
    // implement IControlTransferFormats, or names none, is told that there is no such service.
    com::ComPtr<IControlTransferFormats> named;
    if (!object || FAILED(object->QueryInterface(IControlTransferFormats::iid, named.PutVoid()))) return E_NOINTERFACE;
    if (!named) return E_NOINTERFACE;  // set once the call's statement has ended
    std::vector<UINT> formats(kMaxTransferFormats);
    ULONG count = 0;
    if (FAILED(named->GetTransferFormats(formats.data(), kMaxTransferFormats, &count)) || count == 0)
      return E_NOINTERFACE;
    // The control may report more formats than the array had room for. A count of 20 is cut to the
    // 16 entries that were filled in.
    formats.resize(std::min<ULONG>(count, kMaxTransferFormats));
    if (clipboard) {
      const HWND owner = Host() != nullptr ? Host()->m_hWnd : 0;
      // Only IControlClipboard reaches this branch, so the cast matches the interface that was
      // asked for.
      return MakeDesktopClipboard(owner, std::move(formats)).CopyTo(reinterpret_cast<IControlClipboard**>(ppv));
    }
    const com::ComPtr<IControlDragSource> source = MakeWindowDragSource(std::move(formats));
    // A drag source is asked for under either of two interfaces, so the object itself decides
    // whether it has the one in riid.
    return source ? source->QueryInterface(riid, ppv) : E_OUTOFMEMORY;
  }

  // ---- IOleClientSite
  HRESULT SaveObject() override { return E_NOTIMPL; }
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL) override { return S_OK; }
  HRESULT RequestNewObjectLayout() override {
    return Guarded(IOleClientSite::iid, [&]() -> HRESULT {
      if (container_ != nullptr) container_->OnControlLayoutRequest(id_);
      return S_OK;
    });
  }

  // ---- IOleWindow / IOleInPlaceSite
  HRESULT GetWindow(HWND* hwnd) override {
    // This is the container's window, which the control takes as its parent, and not the control's
    // own window.
    if (hwnd == nullptr) return E_POINTER;
    *hwnd = Host() != nullptr ? Host()->m_hWnd : 0;
    return *hwnd != 0 ? S_OK : E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT CanInPlaceActivate() override { return container_ != nullptr ? S_OK : S_FALSE; }
  HRESULT OnInPlaceActivate() override { return OnInPlaceActivateEx(nullptr, 0); }
  HRESULT OnUIActivate() override {
    return Guarded(IOleInPlaceSite::iid, [&]() -> HRESULT {
      if (container_ == nullptr) return E_UNEXPECTED;
      // One control of the container is UI-active at a time.
      const UINT previous = container_->uiActive_;
      // The new id is stored before the old control is deactivated. That control then calls
      // OnUIDeactivate, which clears uiActive_ if it still names the caller: when 5 takes over
      // from 3, the call from 3 finds 5 there and leaves it alone.
      container_->uiActive_ = id_;
      if (previous != 0 && previous != id_) {
        if (CControlSite* old = container_->Find(previous); old != nullptr && old->object) {
          com::ComPtr<IOleInPlaceObject> inPlace;
          if (SUCCEEDED(old->object.As(&inPlace))) inPlace->UIDeactivate();
        }
      }
      return S_OK;
    });
  }
  // The clip rectangle is the part of the control inside the container's window.
  HRESULT GetWindowContext(RECT* pos, RECT* clip) override {
    if (pos == nullptr || clip == nullptr) return E_POINTER;
    *pos = rect_;
    *clip = rect_;
    if (Host() != nullptr && Host()->m_hWnd != 0) {
      // A control from x = 80 to 180 in a client area 100 wide gets a clip from 80 to 100. One
      // that lies wholly outside gets an empty clip, and without a host window the clip stays the
      // whole rectangle.
      CRect client;
      Host()->GetClientRect(&client);
      ::IntersectRect(clip, &rect_, &client);
    }
    return S_OK;
  }
  HRESULT OnUIDeactivate(BOOL) override {
    // A late call of a control that is no longer the active one must not clear the id of its
    // successor.
    if (container_ != nullptr && container_->uiActive_ == id_) container_->uiActive_ = 0;
    return S_OK;
  }
  HRESULT OnInPlaceDeactivate() override { return OnInPlaceDeactivateEx(TRUE); }
  HRESULT OnPosRectChange(LPCRECT pos) override {
    return Guarded(IOleInPlaceSite::iid, [&]() -> HRESULT {
      if (pos == nullptr) return E_POINTER;
      // The control asks for a new place and is granted it as it stands. The rectangle is stored
      // and the window moved before SetObjectRects confirms the change, so a call back into the
      // site from there already sees the new place.
      rect_ = *pos;
      if (window_) window_->MoveWindow(pos);
      com::ComPtr<IOleInPlaceObject> inPlace;
      if (object && SUCCEEDED(object.As(&inPlace))) {
        CRect client;
        if (Host() != nullptr) Host()->GetClientRect(&client);
        return inPlace->SetObjectRects(pos, &client);
      }
      return S_OK;
    });
  }
  HRESULT Scroll(SIZE extent) override {
    return Guarded(IOleInPlaceSite::iid, [&]() -> HRESULT {
      if (container_ != nullptr && container_->IsActive()) container_->OnControlScroll(id_, CSize(extent.cx, extent.cy));
      return S_OK;
    });
  }
  HRESULT DiscardUndoState() override { return S_OK; }
  HRESULT DeactivateAndUndo() override {
    com::ComPtr<IOleInPlaceObject> inPlace;
    if (object && SUCCEEDED(object.As(&inPlace))) inPlace->UIDeactivate();
    return S_OK;
  }

  // ---- IOleInPlaceSiteEx
  HRESULT OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) override {
    active_ = true;
    flags_ = flags;
    // Deactivation leaves this flag as it is: DrawControls and the hit test go by it, so a
    // windowless control is still drawn and found when it is not active. CreateControl sets it as
    // well, for a control that did not pass the flag.
    if (flags & ACTIVATE_WINDOWLESS) windowless_ = true;
    if (noRedraw != nullptr) *noRedraw = FALSE;
    return S_OK;
  }
  HRESULT OnInPlaceDeactivateEx(BOOL) override {
    active_ = false;
    flags_ = 0;
    return S_OK;
  }
  HRESULT RequestUIActivate() override {
    return Guarded(IOleInPlaceSiteEx::iid, [&]() -> HRESULT {
      return container_ != nullptr && container_->CanActivateControl(id_) ? S_OK : S_FALSE;
    });
  }

  // ---- IOleInPlaceSiteWindowless
  HRESULT CanWindowlessActivate() override {
    return container_ != nullptr && container_->IsWindowlessAllowed() ? S_OK : E_FAIL;
  }
  HRESULT GetCapture() override {
    if (container_ == nullptr) return S_FALSE;
    if (window_) return CWnd::GetCapture() == window_.get() ? S_OK : S_FALSE;
    // Windowless controls share the host's window, so the window's capture alone does not tell
    // whose it is; the stored id has to match too.
    return CWnd::GetCapture() == Host() && container_->captureSite_ == id_ ? S_OK : S_FALSE;
  }
  HRESULT SetCapture(BOOL capture) override {
    return Guarded(IOleInPlaceSiteWindowless::iid, [&]() -> HRESULT {
      if (container_ == nullptr || Host() == nullptr) return E_UNEXPECTED;
      if (capture) {
        if (window_) {
          window_->SetCapture();
        } else {
          // The id is stored before the host takes the capture, so the mouse messages that follow
          // go to this control.
          container_->SetCaptureSite(id_);
          Host()->SetCapture();
        }
        return S_OK;
      }
      // This has to be asked before the id is cleared below, since for a windowless control
      // GetCapture compares that very id. If another control or window holds the capture it is
      // left there.
      if (GetCapture() == S_OK) ::ReleaseCapture();
      if (container_->captureSite_ == id_) container_->SetCaptureSite(0);
      return S_OK;
    });
  }
  HRESULT GetFocus() override {
    if (container_ == nullptr) return S_FALSE;
    if (window_) return CWnd::GetFocus() == window_.get() ? S_OK : S_FALSE;
    return CWnd::GetFocus() == Host() && container_->focusSite_ == id_ ? S_OK : S_FALSE;
  }
  HRESULT SetFocus(BOOL focus) override {
    return Guarded(IOleInPlaceSiteWindowless::iid, [&]() -> HRESULT {
      if (container_ == nullptr || Host() == nullptr) return E_UNEXPECTED;
      if (focus) {
        if (window_) {
          window_->SetFocus();
        } else {
          // The id is stored before the host gets the focus: the WM_SETFOCUS which that causes is
          // passed to the control named by focusSite_, and it must be this one.
          container_->SetFocusSite(id_);
          Host()->SetFocus();
        }
        return S_OK;
      }
      // Giving up the focus passes it to the host's parent. The question comes before the id is
      // cleared because GetFocus compares it. Without a parent the host keeps the focus and, with
      // the id gone, the keys stay with the host.
      if (GetFocus() == S_OK && Host()->GetParent() != nullptr) Host()->GetParent()->SetFocus();
      if (container_->focusSite_ == id_) container_->SetFocusSite(0);
      return S_OK;
    });
  }
  HRESULT GetDC(LPCRECT rect, DWORD flags, CDC** dc) override {
    return Guarded(IOleInPlaceSiteWindowless::iid, [&]() -> HRESULT {
      if (dc == nullptr) return E_POINTER;
      *dc = nullptr;
      if (container_ == nullptr) return E_UNEXPECTED;
      *dc = container_->GetControlDC(id_, rect, flags);
      return *dc != nullptr ? S_OK : E_FAIL;
    });
  }
  HRESULT ReleaseDC(CDC* dc) override {
    return Guarded(IOleInPlaceSiteWindowless::iid, [&]() -> HRESULT {
      if (container_ != nullptr && dc != nullptr) container_->ReleaseControlDC(id_, dc);
      return S_OK;
    });
  }
  // ---- IControlMappingSite
  HRESULT ClientToLogical(POINT* points, UINT count) override {
    return Guarded(IControlMappingSite::iid, [&]() -> HRESULT {
      // A null pointer is accepted when there are no points to convert.
      if (points == nullptr && count != 0) return E_POINTER;
      if (container_ == nullptr) return E_UNEXPECTED;
      return container_->MapClientToLogical(id_, points, count) ? S_OK : E_FAIL;
    });
  }
  HRESULT InvalidateRect(LPCRECT rect, BOOL erase) override {
    return Guarded(IOleInPlaceSiteWindowless::iid, [&]() -> HRESULT {
      if (Host() == nullptr) return E_UNEXPECTED;
      // The rectangle is in the host's client coordinates here, unlike in InvalidateControl. It is
      // cut to the control's own area, so a control cannot cause repaints beside itself, and one
      // that misses the area is a success that does nothing.
      CRect area = rect_;
      if (rect != nullptr && !area.IntersectRect(&area, rect)) return S_OK;
      Host()->InvalidateRect(&area, erase);
      return S_OK;
    });
  }
  HRESULT InvalidateRgn(const RECT* rects, UINT count, BOOL erase) override {
    return Guarded(IOleInPlaceSiteWindowless::iid, [&]() -> HRESULT {
      if (Host() == nullptr) return E_UNEXPECTED;
      // The region comes as a list of rectangles, and a null list means the whole control. Each
      // rectangle is cut to the control's area on its own, and those outside are passed over.
      if (rects == nullptr) {
        Host()->InvalidateRect(&rect_, erase);
        return S_OK;
      }
      for (UINT i = 0; i < count; ++i) {
        CRect area;
        if (area.IntersectRect(&rect_, &rects[i])) Host()->InvalidateRect(&area, erase);
      }
      return S_OK;
    });
  }
  HRESULT ScrollRect(INT, INT, LPCRECT scroll, LPCRECT) override {
    return Guarded(IOleInPlaceSiteWindowless::iid, [&]() -> HRESULT {
      if (Host() == nullptr) return E_UNEXPECTED;
      // No bits are moved: the part is drawn again at once.
      CRect area = rect_;
      if (scroll != nullptr && !area.IntersectRect(&area, scroll)) return S_OK;
      Host()->InvalidateRect(&area, TRUE);
      // Painting is forced before the call returns, so the control finds its scrolled content on
      // the screen as if the bits had been moved.
      Host()->UpdateWindow();
      return S_OK;
    });
  }
  HRESULT AdjustRect(LPRECT rect) override { return rect != nullptr ? S_OK : E_POINTER; }
  HRESULT OnDefWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    return Guarded(IOleInPlaceSiteWindowless::iid, [&]() -> HRESULT {
      if (result == nullptr) return E_POINTER;
      switch (msg) {
        case WM_SETCURSOR:
        case WM_HELP:
        case WM_CONTEXTMENU:
          // S_FALSE says that nothing was done. If the control passes that answer on, RouteToSite
          // reports the message as not handled and the host's own handling runs.
          return S_FALSE;
        case WM_LBUTTONDOWN:
          // A click activates the control for the user.
          if (object) object->DoVerb(OLEIVERB_UIACTIVATE, nullptr, this, 0, Host() != nullptr ? Host()->m_hWnd : 0, &rect_);
          return S_OK;
        // DefWindowProc is called directly. Sending the message to the host would take it through
        // the container's hook and back to the same control.
        default:
          *result = Host() != nullptr ? Host()->DefWindowProc(msg, wParam, lParam) : 0;
          return S_OK;
      }
    });
  }

  // ---- IOleControlSite
  HRESULT OnControlInfoChanged() override { return S_OK; }
  HRESULT LockInPlaceActive(BOOL) override { return S_OK; }
  HRESULT TranslateAccelerator(MSG* msg, DWORD) override {
    return Guarded(IOleControlSite::iid, [&]() -> HRESULT {
      if (msg == nullptr) return E_POINTER;
      // Starts at the host and climbs to the top. Each frame window on the way may take the key,
      // the innermost first, and S_FALSE tells the control that none did.
      for (CWnd* w = Host(); w != nullptr; w = w->GetParent())
        if (auto* f = dynamic_cast<CFrameWnd*>(w); f != nullptr && f->PreTranslateMessage(msg)) return S_OK;
      return S_FALSE;
    });
  }
  HRESULT OnFocus(BOOL got) override {
    return Guarded(IOleControlSite::iid, [&]() -> HRESULT {
      if (container_ != nullptr) container_->OnControlFocus(id_, got);
      return S_OK;
    });
  }
  HRESULT ShowPropertyFrame() override { return E_NOTIMPL; }
  HRESULT TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) override {
    return Guarded(IOleControlSite::iid, [&]() -> HRESULT {
      if (himetric == nullptr || container == nullptr) return E_POINTER;
      if (container_ == nullptr) return E_UNEXPECTED;
      return container_->TransformControlCoords(id_, himetric, container, flags);
    });
  }

  // ---- IControlWindowSite
  HRESULT CreateControlWindow(IControlWindow* control, LPCRECT pos, HWND* hwnd) override {
    return Guarded(IControlWindowSite::iid, [&]() -> HRESULT {
      if (control == nullptr || hwnd == nullptr) return E_POINTER;
      *hwnd = 0;
      // A site holds one window. A second request fails and leaves the first window as it is.
      if (window_ || Host() == nullptr) return E_UNEXPECTED;
      if (pos != nullptr) rect_ = *pos;
      // Scroll bars have to be in the window's style from the start. A control without
      // IControlScrollBars gets none, and the mask keeps other style bits it may return out of the
      // window.
      DWORD bars = 0;
      com::ComPtr<IControlScrollBars> scrolling;
      if (SUCCEEDED(control->QueryInterface(IControlScrollBars::iid, scrolling.PutVoid())))
        bars = scrolling->ScrollBarStyles() & (WS_HSCROLL | WS_VSCROLL);
      auto w = MakeWnd<CControlWindow>(control);
      // Visibility follows what CreateControl or ShowControl last recorded, so the window of a
      // hidden control is not shown for a moment.
      if (!w->Create(Host(), rect_, WS_CHILD | bars | (visible_ ? WS_VISIBLE : 0), id_)) return E_FAIL;
      // The window is taken over after Create has succeeded. Calls the control makes from messages
      // during Create therefore still find a site without a window.
      window_ = std::move(w);
      *hwnd = window_->m_hWnd;
      return S_OK;
    });
  }
  HRESULT DestroyControlWindow() override {
    return Guarded(IControlWindowSite::iid, [&]() -> HRESULT {
      // S_FALSE and no error when there is no window, so Close can call this for a control that is
      // windowless or has already destroyed its window.
      if (!window_) return S_FALSE;
      window_->Disconnect();
      window_.reset();  // destroys the wx window
      return S_OK;
    });
  }
  HRESULT InvalidateControl(LPCRECT rect) override {
    return Guarded(IControlWindowSite::iid, [&]() -> HRESULT {
      if (window_) {
        window_->InvalidateRect(rect, FALSE);
        return S_OK;
      }
      if (!windowless_ || Host() == nullptr) return E_UNEXPECTED;
      CRect area = rect_;
      if (rect != nullptr) {
        area = CRect(*rect);
        // Here the rectangle is in the control's own coordinates and has to be moved to the
        // host's. For a control at (50, 20) the rectangle (0, 0, 10, 10) becomes (50, 20, 60, 30).
        area.OffsetRect(rect_.left, rect_.top);
      }
      Host()->InvalidateRect(&area, FALSE);
      return S_OK;
    });
  }
  HRESULT SetControlFocus() override {
    return Guarded(IControlWindowSite::iid, [&]() -> HRESULT {
      // A windowless control goes through the container, which notes the control's id before it
      // gives the focus to the shared window.
      if (container_ != nullptr && windowless_) return container_->FocusControl(id_) ? S_OK : E_FAIL;
      if (!window_) return E_UNEXPECTED;
      window_->SetFocus();
      return S_OK;
    });
  }
  HRESULT RegisterControlDropTarget(IDropTarget* target) override {
    return Guarded(IControlWindowSite::iid, [&]() -> HRESULT {
      // For controls with a window of their own. The targets of windowless controls are fetched by
      // CControlDrops when a drag passes over them.
      if (!window_) return E_UNEXPECTED;
      return window_->SetDropTarget(target) ? S_OK : E_FAIL;
    });
  }
  HRESULT SetControlRegion(LPCRECT clip) override {
    return Guarded(IControlWindowSite::iid, [&]() -> HRESULT {
      if (!window_) return E_UNEXPECTED;
      if (clip == nullptr) {
        window_->SetRegion(std::nullopt);
        return S_OK;
      }
      // The window's part of the clip rectangle, in its own coordinates.
      CRect shown;
      // Both rectangles are in the host's coordinates. With the control at (100, 50, 200, 150) and
      // a clip of (0, 0, 150, 100), the common part is (100, 50, 150, 100), which is (0, 0, 50,
      // 50) in the window. With no common part the region is empty: nothing is drawn and the
      // parent gets the mouse everywhere.
      shown.IntersectRect(CRect(*clip), rect_);
      shown.OffsetRect(-rect_.left, -rect_.top);
      window_->SetRegion(shown);
      return S_OK;
    });
  }
  HRESULT SetControlScrollInfo(int bar, const SCROLLINFO* info) override {
    return Guarded(IControlWindowSite::iid, [&]() -> HRESULT {
      if (info == nullptr) return E_POINTER;
      if (bar != static_cast<int>(SB_HORZ) && bar != static_cast<int>(SB_VERT)) return E_INVALIDARG;
      if (!window_) return E_UNEXPECTED;
      window_->SetScrollInfo(bar, info, TRUE);
      return S_OK;
    });
  }

  // ---- IControlEditSite
  HRESULT CreateEditWindow(IEditWindowEvents* events, LPCRECT pos, DWORD style, BOOL rich, HWND* hwnd) override {
    return Guarded(IControlEditSite::iid, [&]() -> HRESULT {
      if (pos == nullptr || hwnd == nullptr) return E_POINTER;
      *hwnd = 0;
      if (Host() == nullptr) return E_UNEXPECTED;
      auto edit = std::make_unique<CSiteEdit>(events, rich != FALSE);
      // Edit ids lie above the controls' ids of the container.
      const UINT id = 0xE000u + static_cast<UINT>(edits_.size() % 0x1000u);
      // The edit is a child of the host and not of the control's window, so the position is in the
      // host's client coordinates. WS_CHILD is added whatever style the control asked for.
      if (!edit->Create(style | WS_CHILD, CRect(*pos), Host(), id)) return E_FAIL;
      *hwnd = edit->Handle();
      edits_.push_back(std::move(edit));
      return S_OK;
    });
  }
  HRESULT DestroyEditWindow(HWND hwnd) override {
    return Guarded(IControlEditSite::iid, [&]() -> HRESULT {
      for (auto it = edits_.begin(); it != edits_.end(); ++it) {
        if ((*it)->Handle() != hwnd) continue;
        // The edit leaves the list before its window is destroyed, so a call that comes back into
        // the site during the teardown finds neither the handle nor a half-destroyed entry.
        std::unique_ptr<CSiteEdit> edit = std::move(*it);
        edits_.erase(it);
        edit->Destroy();
        return S_OK;
      }
      return E_INVALIDARG;
    });
  }
  // ---- IControlChoiceSite
  HRESULT CreateChoiceWindow(IEditWindowEvents* events, LPCRECT pos, DWORD style, HWND* hwnd) override {
    return Guarded(IControlChoiceSite::iid, [&]() -> HRESULT {
      if (pos == nullptr || hwnd == nullptr) return E_POINTER;
      *hwnd = 0;
      if (Host() == nullptr) return E_UNEXPECTED;
      auto box = std::make_unique<CSiteChoice>(events);
      // Ids of choice boxes run from 0xF000 to 0xF7FF, above the range of the edits. The boxes are
      // looked up by window handle and not by this id.
      const UINT id = 0xF000u + static_cast<UINT>(choices_.size() % 0x800u);
      if (!box->Create(style, CRect(*pos), Host(), id)) return E_FAIL;
      *hwnd = box->Handle();
      choices_.push_back(std::move(box));
      return S_OK;
    });
  }
  HRESULT DestroyChoiceWindow(HWND hwnd) override {
    return Guarded(IControlChoiceSite::iid, [&]() -> HRESULT {
      for (auto it = choices_.begin(); it != choices_.end(); ++it) {
        if ((*it)->Handle() != hwnd) continue;
        // Taken out of the list before it is destroyed, for the same reason as in
        // DestroyEditWindow.
        std::unique_ptr<CSiteChoice> box = std::move(*it);
        choices_.erase(it);
        box->Destroy();
        return S_OK;
      }
      return E_INVALIDARG;
    });
  }
  HRESULT MoveChoiceWindow(HWND hwnd, LPCRECT pos) override {
    return Guarded(IControlChoiceSite::iid, [&]() -> HRESULT {
      if (pos == nullptr) return E_POINTER;
      for (const auto& box : choices_) {
        if (box->Handle() != hwnd) continue;
        box->Move(CRect(*pos));
        return S_OK;
      }
      return E_INVALIDARG;
    });
  }
  HRESULT GetWorkArea(RECT* area) override {
    if (area == nullptr) return E_POINTER;
    *area = GetDesktopWorkArea();
    return S_OK;
  }

  HRESULT SendWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    return Guarded(IControlEditSite::iid, [&]() -> HRESULT {
      // A control may send messages to the host and to windows below it, which includes its edits
      // and boxes. Any other handle is refused.
      if (!IsContainerWindow(hwnd)) return E_INVALIDARG;
      const LRESULT r = ::SendMessage(hwnd, msg, wParam, lParam);
      if (result != nullptr) *result = r;
      return S_OK;
    });
  }
  HRESULT SetWindowFocus(HWND hwnd) override {
    return Guarded(IControlEditSite::iid, [&]() -> HRESULT {
      if (!IsContainerWindow(hwnd)) return E_INVALIDARG;
      // IsContainerWindow has already found a window object for this handle, so the pointer is not
      // null.
      CWnd::FromHandle(hwnd)->SetFocus();
      return S_OK;
    });
  }

  // ---- IPropertyNotifySink
  HRESULT OnChanged(DISPID id) override {
    return Guarded(IPropertyNotifySink::iid, [&]() -> HRESULT {
      // The member id_ names the control and the parameter the property that changed.
      if (container_ != nullptr) container_->OnControlPropertyChanged(id_, id);
      return S_OK;
    });
  }
  HRESULT OnRequestEdit(DISPID) override { return S_OK; }

  // ---- IDispatch: the ambient properties
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    // The ambient properties can be read and not set. Once the container is gone they are reported
    // as missing, like a property it does not know.
    if (!(flags & DISPATCH_PROPERTYGET) || container_ == nullptr) return DISP_E_MEMBERNOTFOUND;
    try {
      com::Variant value = container_->GetAmbientProperty(id);
      // An empty value is how GetAmbientProperty says that it does not know the id. The control
      // then gets the usual answer for a missing property and can use its own default.
      if (value.Type() == VT_EMPTY) return DISP_E_MEMBERNOTFOUND;
      if (result != nullptr) value.Detach(result);
      return S_OK;
    } catch (...) {
      return com::ReportCurrentExceptionFrom("control host", IDispatch::iid);
    }
  }

  // ---- container side
  UINT Id() const { return id_; }
  // Close has already taken the control's own window away, so the edits and boxes are what is
  // left. Afterwards Host() is null and the site can live on safely detached for as long as the
  // control holds it.
  void Disconnect() {
    for (auto& e : edits_) e->Destroy();
    edits_.clear();
    for (auto& c : choices_) c->Destroy();
    choices_.clear();
    container_ = nullptr;
  }
  CWnd* Window() const { return window_.get(); }
  COleDropTarget* WindowDropTarget() const { return window_ ? window_->DropTarget() : nullptr; }
  const CRect& Rect() const { return rect_; }
  void SetRect(const CRect& rc) { rect_ = rc; }
  void SetVisible(bool v) { visible_ = v; }
  bool Visible() const { return visible_; }
  bool windowless_ = false;
  com::ComPtr<IOleObject> object;
  // Set when Advise has succeeded, and the cookie has a meaning only then. Close goes by this
  // pointer to decide whether there is a connection to end; propertyPoint and its cookie work the
  // same way.
  com::ComPtr<IConnectionPoint> eventPoint;
  com::ComPtr<CEventSink> sink;
  DWORD cookie = 0;
  com::ComPtr<IConnectionPoint> propertyPoint;
  DWORD propertyCookie = 0;

 private:
  CWnd* Host() const { return container_ != nullptr ? container_->GetHostWnd() : nullptr; }
  // The container's window or a window below it.
  bool IsContainerWindow(HWND hwnd) const {
    CWnd* host = Host();
    CWnd* w = CWnd::FromHandle(hwnd);
    // The climb is bounded: a window more than 63 levels below the host counts as not belonging to
    // it.
    for (int depth = 0; w != nullptr && host != nullptr && depth < 64; ++depth, w = w->GetParent())
      if (w == host) return true;
    return false;
  }
  template <class F>
  static HRESULT Guarded(REFIID iid, F&& body) {
    return com::CallGuardedFrom("control host", iid, std::forward<F>(body));
  }

  CControlContainer* container_;
  UINT id_;
  CRect rect_;
  bool active_ = false;
  DWORD flags_ = 0;
  bool visible_ = true;
  WndPtr<CControlWindow> window_;
  std::vector<std::unique_ptr<CSiteEdit>> edits_;
  std::vector<std::unique_ptr<CSiteChoice>> choices_;
};

// A control's state in memory: what it writes, and what it reads from the start.
class CMemoryStream : public com::ComObject<IStream> {
 public:
  explicit CMemoryStream(std::vector<BYTE> bytes) : bytes_(std::move(bytes)) {}
  HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
    if (buffer == nullptr && size > 0) return E_POINTER;
    // pos_ does not pass the end, because it grows by what was read and the bytes are never
    // shortened, so the subtraction cannot wrap. With 10 bytes and pos_ at 8, a read of 4 gives 2
    // bytes and S_FALSE, and the next one gives none.
    const std::size_t n = std::min<std::size_t>(size, bytes_.size() - pos_);
    if (n > 0) std::copy_n(bytes_.data() + pos_, n, static_cast<BYTE*>(buffer));
    pos_ += n;
    if (read != nullptr) *read = static_cast<ULONG>(n);
    return n == size ? S_OK : S_FALSE;
  }
  HRESULT Write(const void* buffer, ULONG size, ULONG* written) override {
    if (buffer == nullptr && size > 0) return E_POINTER;
    const auto* p = static_cast<const BYTE*>(buffer);
    // Writing appends at the end wherever the read position is, and does not move that position.
    bytes_.insert(bytes_.end(), p, p + size);
    if (written != nullptr) *written = size;
    return S_OK;
  }
  const std::vector<BYTE>& Bytes() const { return bytes_; }

 private:
  std::vector<BYTE> bytes_;
  std::size_t pos_ = 0;
};

// The drag's data for a control, valid during one call of its drop target.
class CDropData : public com::ComObject<IDropData> {
 public:
  explicit CDropData(COleDataObject* data) : data_(data) {}
  // The drag's data ends with the call it was made for. A control that kept this object gets
  // E_UNEXPECTED afterwards instead of reaching data that is gone.
  void Disconnect() { data_ = nullptr; }
  HRESULT QueryGetData(UINT format) override {
    if (data_ == nullptr) return E_UNEXPECTED;
    return data_->IsDataAvailable(format) ? S_OK : S_FALSE;
  }
  HRESULT GetData(UINT format, BYTE* buffer, ULONG size, ULONG* length) override {
    if (data_ == nullptr) return E_UNEXPECTED;
    if (length == nullptr) return E_POINTER;
    std::vector<BYTE> bytes;
    if (!data_->GetData(format, bytes)) return DV_E_FORMATETC;
    *length = static_cast<ULONG>(bytes.size());
    // The length is the whole one even when less is copied: of 100 bytes into a buffer of 40, 40
    // are copied, the length says 100 and the answer is S_FALSE. A null buffer with size 0 thus
    // asks for the size alone.
    if (buffer != nullptr) std::copy_n(bytes.data(), std::min<std::size_t>(size, bytes.size()), buffer);
    return size >= bytes.size() ? S_OK : S_FALSE;
  }

 private:
  COleDataObject* data_;
};

// Hands a window's drags to a control's drop target (points in the
// window's client coordinates).
class CWindowDrops : public COleDropTarget {
 public:
  explicit CWindowDrops(IDropTarget* target) : target_(target) {}
  // A window can go while a drag is over it. The target then still gets the DragLeave that belongs
  // to its DragEnter.
  ~CWindowDrops() override { OnDragLeave(nullptr); }

  DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD keyState, CPoint point) override {
    // The effect goes in as what is allowed and comes back as what the target chose. A failure is
    // reported as no drop.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    entered_ = true;
    return SUCCEEDED(
               WithData(data, [&](IDropData* d) { return target_->DragEnter(d, keyState, point, &effect); }))
               ? effect
               : DROPEFFECT_NONE;
  }
  DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override {
    // A move without an enter before it, as after a drop, is turned into an enter, so the target
    // sees DragEnter before DragOver.
    if (!entered_) return OnDragEnter(wnd, data, keyState, point);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    return SUCCEEDED(target_->DragOver(keyState, point, &effect)) ? effect : DROPEFFECT_NONE;
  }
  void OnDragLeave(CWnd*) override {
    // The exchange clears the flag before the call, so one enter is followed by at most one leave,
    // even when the destructor comes here again.
    if (std::exchange(entered_, false)) target_->DragLeave();
  }
  BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint point) override {
    // A drop ends the drag by itself, so clearing the flag keeps a DragLeave from following it.
    entered_ = false;
    DWORD chosen = effect;
    const HRESULT hr =
        WithData(data, [&](IDropData* d) { return target_->Drop(d, DragKeyState(), point, &chosen); });
    // A target can succeed and still take nothing by choosing no effect, which counts as a drop
    // that was not accepted.
    return SUCCEEDED(hr) && chosen != DROPEFFECT_NONE;
  }

 private:
  template <class F>
  static HRESULT WithData(COleDataObject* data, F call) {
    com::ComPtr<CDropData> d = com::MakeComObject<CDropData>(data);
    if (!d) return E_OUTOFMEMORY;
    const HRESULT hr = call(d.Get());
    d->Disconnect();
    return hr;
  }

  com::ComPtr<IDropTarget> target_;
  bool entered_ = false;
};

std::unique_ptr<COleDropTarget> MakeWindowDropTarget(IDropTarget* target) {
  return std::make_unique<CWindowDrops>(target);
}

// Offers the host's drags to the windowless control under the pointer.
class CControlDrops : public COleDropTarget {
 public:
  explicit CControlDrops(CControlContainer* host) : host_(host) {}
  ~CControlDrops() override { Leave(); }

  DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD keyState, CPoint point) override {
    return Over(data, keyState, point);
  }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD keyState, CPoint point) override {
    return Over(data, keyState, point);
  }
  void OnDragLeave(CWnd*) override { Leave(); }
  BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint point) override {
    const UINT id = ControlAt(point);
    // The drop may land on another control than the last move did. The one entered before is told
    // that the drag has left.
    if (id != current_) Leave();
    com::ComPtr<IDropTarget> target = TargetOf(id);
    // The drag's state is cleared before Drop runs, so no DragLeave follows it even if the handler
    // takes this object down. The local reference keeps the target alive during the call.
    current_ = 0;
    target_.Reset();
    if (!target) return FALSE;
    DWORD chosen = effect;
    const HRESULT hr = WithData(data, [&](IDropData* d) { return target->Drop(d, DragKeyState(), point, &chosen); });
    return SUCCEEDED(hr) && chosen != DROPEFFECT_NONE;
  }

 private:
  UINT ControlAt(CPoint point) const {
    // The last made is on top.
    for (auto it = host_->sites_.rbegin(); it != host_->sites_.rend(); ++it)
      if ((*it)->windowless_ && (*it)->Visible() && (*it)->Rect().PtInRect(point)) return (*it)->Id();
    return 0;
  }
  com::ComPtr<IDropTarget> TargetOf(UINT id) const {
    com::ComPtr<IDropTarget> target;
    com::ComPtr<IOleInPlaceObjectWindowless> windowless;
    // The result stays null for the point beside all controls, for a control without the
    // windowless interface and for one that gives no target.
    CControlSite* site = id != 0 ? host_->Find(id) : nullptr;
    if (site != nullptr && site->object && SUCCEEDED(site->object.As(&windowless))) {
      windowless->GetDropTarget(&target);
    }
    return target;
  }
  template <class F>
  HRESULT WithData(COleDataObject* data, F call) {
    com::ComPtr<CDropData> d = com::MakeComObject<CDropData>(data);
    if (!d) return E_OUTOFMEMORY;
    const HRESULT hr = call(d.Get());
    d->Disconnect();
    return hr;
  }
  DROPEFFECT Over(COleDataObject* data, DWORD keyState, CPoint point) {
    const UINT id = ControlAt(point);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // The pointer has crossed a border. Going from control 3 to 5, the target of 3 gets DragLeave
    // and that of 5 DragEnter in the same move. Over the bare host the id is 0, the old control is
    // left and no drop is offered.
    if (id != current_) {
      Leave();
      target_ = TargetOf(id);
      // Leave has set current_ to 0, so over a control without a target each further move asks
      // that control again.
      if (!target_) return DROPEFFECT_NONE;
      current_ = id;
      if (FAILED(WithData(data, [&](IDropData* d) { return target_->DragEnter(d, keyState, point, &effect); }))) {
        return DROPEFFECT_NONE;
      }
      return effect;
    }
    if (!target_ || FAILED(target_->DragOver(keyState, point, &effect))) return DROPEFFECT_NONE;
    return effect;
  }
  void Leave() {
    if (target_) target_->DragLeave();
    target_.Reset();
    current_ = 0;
  }

  CControlContainer* host_;
  UINT current_ = 0;
  com::ComPtr<IDropTarget> target_;
};

}  // namespace tk::ui

using tk::ui::CControlSite;

// From here on the host's messages pass OnHookedMessage first. The host is used without a test for
// null throughout and has to outlive the container.
CControlContainer::CControlContainer(CWnd* host) : host_(host) { host_->AddWindowHook(this); }

CControlContainer::~CControlContainer() {
  // Closing repaints and takes child windows off the host, so it comes while the host is still
  // there. If the host's WM_DESTROY came before, no controls are left.
  DestroyAllControls();
  host_->RemoveWindowHook(this);
}

// The host is the object's own window. The container's constructor already calls AddWindowHook on
// it, so the window base has to be constructed before the container base.
CControlHost::CControlHost() : CControlContainer(this) {}

CControlHost::~CControlHost() = default;

// The pointer carries no reference. A caller that removes the site from the list, as
// DestroyControl does, has to hold one of its own.
CControlSite* CControlContainer::Find(UINT id) const {
  for (const auto& s : sites_)
    if (s->Id() == id) return s.Get();
  return nullptr;
}

HRESULT CControlContainer::CreateControl(const std::string& classText, const CRect& rect, UINT id, DWORD style,
                                    const std::vector<BYTE>* state) {
  CLSID clsid{};
  const HRESULT hr = tk::com::ClsidFromString(classText, &clsid);
  if (FAILED(hr)) return hr;
  return CreateControl(clsid, rect, id, style, state);
}

HRESULT CControlContainer::CreateControl(REFCLSID clsid, const CRect& rect, UINT id, DWORD style,
                                    const std::vector<BYTE>* state) {
  if (host_->m_hWnd == 0) return E_UNEXPECTED;
  // Everything else finds a control by its id, so a second one with the same id is refused. Ids
  // should not be 0, which stands for no control in the focus, capture and hit test.
  if (Find(id) != nullptr) return E_INVALIDARG;
  // The class's factory is looked up once per container (the look-up
  // reads the class registry) and kept while the container lives.
  auto known = std::find_if(factories_.begin(), factories_.end(), [&](const auto& f) { return f.first == clsid; });
  if (known == factories_.end()) {
    tk::com::ComPtr<IClassFactory> factory;
    const HRESULT found =
        CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::iid, factory.PutVoid());
    if (FAILED(found)) return found;
    if (!factory) return E_NOINTERFACE;
    // Only a look-up that succeeded is kept, so a class that could not be found is looked up again
    // the next time.
    known = factories_.emplace(factories_.end(), clsid, std::move(factory));
  }
  tk::com::ComPtr<IOleObject> object;
  HRESULT hr = known->second->CreateInstance(nullptr, IOleObject::iid, object.PutVoid());
  if (FAILED(hr)) return hr;
  if (!object) return E_NOINTERFACE;
  tk::com::ComPtr<CControlSite> site = tk::com::MakeComObject<CControlSite>(this, id, rect);
  if (!site) return E_OUTOFMEMORY;
  site->object = object;
  site->SetVisible((style & WS_VISIBLE) != 0);
  // The site is in the list before the control gets it. From SetClientSite on the control may call
  // back, and the container's side of those calls, such as GetControlDC, looks the site up by id.
  // Its visibility is set earlier still, because CreateControlWindow reads it.
  sites_.push_back(site);
  // The site comes before the state, so the control can read the ambient properties while it loads
  // or initializes.
  hr = object->SetClientSite(site.Get());
  if (SUCCEEDED(hr)) {
    tk::com::ComPtr<IPersistStreamInit> persist;
    if (state != nullptr) {
      // A control gets either Load or InitNew. With a state given, a control that cannot load one
      // fails the creation; without one the interface is optional and its absence is no error.
      hr = object.As(&persist);
      if (SUCCEEDED(hr)) {
        tk::com::ComPtr<tk::ui::CMemoryStream> stream = tk::com::MakeComObject<tk::ui::CMemoryStream>(*state);
        hr = stream ? persist->Load(stream.Get()) : E_OUTOFMEMORY;
      }
    } else if (SUCCEEDED(object.As(&persist))) {
      hr = persist->InitNew();
    }
  }
  if (SUCCEEDED(hr)) {
    // The control's first outgoing interface other than the property
    // notifications is its event interface.
    tk::com::ComPtr<IConnectionPointContainer> points;
    tk::com::ComPtr<IEnumConnectionPoints> all;
    if (SUCCEEDED(object.As(&points)) && SUCCEEDED(points->EnumConnectionPoints(&all))) {
      tk::com::ComPtr<IConnectionPoint> point;
      // The enumeration is bounded at 64, so a control whose enumerator never ends cannot hang the
      // container. The property notifications are passed over and the loop stops at the first
      // other interface, whether or not the connection succeeds.
      for (int i = 0; i < 64 && all->Next(1, &point, nullptr) == S_OK; ++i) {
        IID events{};
        point->GetConnectionInterface(&events);
        if (events == IPropertyNotifySink::iid) continue;
        site->sink = tk::com::MakeComObject<tk::ui::CEventSink>(this, id, events);
        // A refused connection does not fail the creation: the control runs without events, and as
        // eventPoint stays null Close will not end a connection that was never made.
        if (site->sink && SUCCEEDED(point->Advise(site->sink->GetUnknown(), &site->cookie))) site->eventPoint = point;
        break;
      }
      tk::com::ComPtr<IConnectionPoint> notify;
      if (SUCCEEDED(points->FindConnectionPoint(IPropertyNotifySink::iid, &notify)) && notify &&
          SUCCEEDED(notify->Advise(static_cast<IPropertyNotifySink*>(site.Get()), &site->propertyCookie)))
        site->propertyPoint = notify;
    }
    // Activation comes after both connections are made, so events the control fires while it
    // activates are not lost. During this call the control asks its site for a window or activates
    // windowless.
    hr = object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site.Get(), 0, host_->m_hWnd, &rect);
    tk::com::ComPtr<IOleInPlaceObjectWindowless> windowless;
    // Looks at what the activation led to: a control that made no window and has the windowless
    // interface is drawn and served by the host from now on, even if it never passed the
    // windowless flag.
    if (SUCCEEDED(hr) && site->Window() == nullptr && SUCCEEDED(object.As(&windowless))) {
      site->windowless_ = true;
      host_->InvalidateRect(&rect, FALSE);
    }
  }
  if (FAILED(hr)) {
    // A failure at any step after the site was listed is undone here in full. The local reference
    // keeps the site alive while it is taken off the list.
    Close(site.Get());
    std::erase(sites_, site);
  }
  return hr;
}

HRESULT CControlContainer::DrawControlTo(UINT id, CDC* dc, const CRect& bounds, CDC* targetDev) {
  CControlSite* site = Find(id);
  if (site == nullptr || dc == nullptr) return E_INVALIDARG;
  tk::com::ComPtr<IViewObject> view;
  if (!site->object || FAILED(site->object.As(&view))) return S_FALSE;
  DVTARGETDEVICE td;
  td.tdSize = 16;
  const RECTL r{bounds.left, bounds.top, bounds.right, bounds.bottom};
  // The same rectangle serves as the drawing bounds and as the window bounds, and -1 asks for the
  // whole content. Without a target device the drawing DC stands in for it.
  return view->Draw(DVASPECT_CONTENT, -1, nullptr, &td, targetDev != nullptr ? targetDev : dc, dc, &r, &r, nullptr, 0);
}

HRESULT CControlContainer::SaveControlState(UINT id, std::vector<BYTE>& state) {
  CControlSite* site = Find(id);
  if (site == nullptr) return E_INVALIDARG;
  tk::com::ComPtr<IPersistStreamInit> persist;
  if (!site->object || FAILED(site->object.As(&persist))) return E_NOINTERFACE;
  tk::com::ComPtr<tk::ui::CMemoryStream> stream = tk::com::MakeComObject<tk::ui::CMemoryStream>(std::vector<BYTE>{});
  if (!stream) return E_OUTOFMEMORY;
  // TRUE tells the control to clear its dirty mark, so IsControlDirty should report it as
  // unchanged after a save. The caller's bytes are replaced when the save succeeds and stay as
  // they were when it fails.
  const HRESULT hr = persist->Save(stream.Get(), TRUE);
  if (SUCCEEDED(hr)) state = stream->Bytes();
  return hr;
}

HRESULT CControlContainer::LoadControlState(UINT id, const std::vector<BYTE>& state) {
  CControlSite* site = Find(id);
  if (site == nullptr) return E_INVALIDARG;
  tk::com::ComPtr<IPersistStreamInit> persist;
  if (!site->object || FAILED(site->object.As(&persist))) return E_NOINTERFACE;
  tk::com::ComPtr<tk::ui::CMemoryStream> stream = tk::com::MakeComObject<tk::ui::CMemoryStream>(state);
  if (!stream) return E_OUTOFMEMORY;
  const HRESULT hr = persist->Load(stream.Get());
  // The loaded state may change the control's look, and a windowless one is part of the host's
  // picture, so the host is painted again.
  if (SUCCEEDED(hr)) host_->Invalidate(FALSE);
  return hr;
}

HRESULT CControlContainer::IsControlDirty(UINT id) {
  CControlSite* site = Find(id);
  if (site == nullptr) return E_INVALIDARG;
  tk::com::ComPtr<IPersistStreamInit> persist;
  if (!site->object || FAILED(site->object.As(&persist))) return E_NOINTERFACE;
  // S_OK means changed and S_FALSE unchanged. Both are success codes, so callers have to compare
  // with S_OK and not use SUCCEEDED.
  return persist->IsDirty();
}

BOOL CControlContainer::RegisterControlDrops() {
  if (host_->m_hWnd == 0) return FALSE;
  if (drops_) return TRUE;
  auto drops = std::make_unique<tk::ui::CControlDrops>(this);
  if (!drops->Register(host_)) return FALSE;
  // The router is kept after registering has worked, so a failed attempt can be repeated.
  drops_ = std::move(drops);
  return TRUE;
}

COleDropTarget* CControlContainer::GetControlDropRouter() {
  // A router made here is not registered with the host; drags reach it through the returned
  // pointer. The container keeps owning it.
  if (!drops_ && host_->m_hWnd != 0) drops_ = std::make_unique<tk::ui::CControlDrops>(this);
  return drops_.get();
}

void CControlContainer::Close(CControlSite* site) {
  if (site->eventPoint) {
    // The connections are ended first, so nothing the control fires while it shuts down reaches
    // the host.
    site->eventPoint->Unadvise(site->cookie);
    site->eventPoint.Reset();
  }
  if (site->propertyPoint) {
    site->propertyPoint->Unadvise(site->propertyCookie);
    site->propertyPoint.Reset();
  }
  if (site->sink) {
    // The control may still hold the sink after Unadvise; without its host it does nothing.
    site->sink->Disconnect();
    site->sink.Reset();
  }
  if (site->object) {
    tk::com::ComPtr<IOleInPlaceObject> inPlace;
    if (SUCCEEDED(site->object.As(&inPlace))) inPlace->InPlaceDeactivate();
    // The control is told not to save, so a state that is wanted has to be fetched before. Taking
    // the client site away afterwards makes the control release its reference to the site.
    site->object->Close(OLECLOSE_NOSAVE);
    site->object->SetClientSite(nullptr);
  }
  site->DestroyControlWindow();  // a control that forgot its window
  site->Disconnect();
  // The control is let go last. Its window, edits and boxes held plain pointers to it, and they
  // are all gone by now.
  site->object.Reset();
}

BOOL CControlContainer::DestroyControl(UINT id) {
  CControlSite* site = Find(id);
  if (site == nullptr) return FALSE;
  // The list may hold the last reference to the site, and it is about to be erased while Close
  // still needs it.
  tk::com::ComPtr<CControlSite> keep(site);
  if (site->windowless_) host_->InvalidateRect(&site->Rect(), FALSE);
  // The ids are cleared at once so that no message is routed to the closing control. They are set
  // directly and not through SetFocusSite, so the host gets no OnControlFocus for a control that
  // is going.
  if (mouseOwned_ && mouseOwner_ == id) mouseOwned_ = false;
  if (focusSite_ == id) focusSite_ = 0;
  if (captureSite_ == id) captureSite_ = 0;
  if (uiActive_ == id) uiActive_ = 0;
  // Off the list before it closes: calls that look the control up by id during its shutdown no
  // longer find it, and a nested DestroyControl with the same id returns FALSE.
  std::erase_if(sites_, [site](const auto& s) { return s.Get() == site; });
  Close(site);
  return TRUE;
}

// Closes the last created first. The list is read anew each round, so a control whose closing
// takes another one along does no harm.
void CControlContainer::DestroyAllControls() {
  while (!sites_.empty()) DestroyControl(sites_.back()->Id());
}

IUnknown* CControlContainer::GetControlUnknown(UINT id) const {
  CControlSite* site = Find(id);
  // The pointer comes without a reference of its own; a caller that keeps it has to call AddRef.
  return site != nullptr && site->object ? static_cast<IUnknown*>(site->object.Get()) : nullptr;
}

HWND CControlContainer::GetControlWindow(UINT id) const {
  CControlSite* site = Find(id);
  return site != nullptr && site->Window() != nullptr ? site->Window()->m_hWnd : 0;
}

COleDropTarget* CControlContainer::GetControlWindowDropTarget(UINT id) const {
  CControlSite* site = Find(id);
  return site != nullptr ? site->WindowDropTarget() : nullptr;
}

BOOL CControlContainer::IsWindowless(UINT id) const {
  CControlSite* site = Find(id);
  return site != nullptr && site->windowless_ ? TRUE : FALSE;
}

void CControlContainer::DrawControls(CDC* dc) {
  // Drawn from a copy of the list, in the order of creation, so the last created ends up on top,
  // as ControlFromPoint expects. A control closed during the walk has lost its object and is
  // skipped.
  const std::vector<tk::com::ComPtr<CControlSite>> sites = sites_;
  for (const auto& s : sites) {
    if (!s->windowless_ || !s->Visible() || !s->object) continue;
    tk::com::ComPtr<IControlWindow> control;
    if (SUCCEEDED(s->object.As(&control))) control->Draw(dc, &s->Rect());
  }
}

BOOL CControlContainer::RouteToSite(UINT id, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  CControlSite* site = Find(id);
  tk::com::ComPtr<IOleInPlaceObjectWindowless> control;
  // Controls with a window get their messages there and are not served here. The reference taken
  // keeps the object alive even if its handler closes the control.
  if (site == nullptr || !site->windowless_ || !site->object || FAILED(site->object.As(&control))) return FALSE;
  return control->OnWindowMessage(message, wParam, lParam, result) == S_OK ? TRUE : FALSE;
}

UINT CControlContainer::ControlFromPoint(CPoint point) const {
  for (auto it = sites_.rbegin(); it != sites_.rend(); ++it)  // the last created lies on top
    if ((*it)->windowless_ && (*it)->Visible() && (*it)->Rect().PtInRect(point)) return (*it)->Id();
  return 0;
}

// TRUE means that the message is done and the result set; FALSE lets the host's window handle it
// as usual.
BOOL CControlContainer::OnHookedMessage(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DESTROY) {
    // The host's OnDestroy runs first (it may still save the controls' state).
    *result = wnd->WindowProc(message, wParam, lParam);
    // The host's handling was called directly above because this has to follow it. The measuring
    // DCs go after the controls, which may have borrowed one until now.
    DestroyAllControls();
    DropMeasureDCs();
    return TRUE;
  }
  // A kept DC measures for the window's size and surface of its making.
  if (message == WM_SIZE) DropMeasureDCs();
  if (sites_.empty()) return FALSE;
  BOOL handled = FALSE;
  LRESULT answer = 0;
  if ((message >= WM_KEYFIRST && message <= WM_KEYLAST) || message == WM_SETFOCUS || message == WM_CANCELMODE ||
      message == WM_HELP) {
    // Keys, the arriving focus, a cancelled mode and help belong to the control with the focus.
    // With none, the host handles them.
    if (focusSite_ != 0) handled = RouteToSite(focusSite_, message, wParam, lParam, &answer);
  } else if (message == WM_SETCURSOR || (message >= WM_MOUSEFIRST && message < WM_MOUSEWHEEL)) {
    // The control holding the capture takes them all; else the one under
    // the pointer (a button-down holds the mouse until the button is up).
    const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
    const bool up = message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
    UINT target = captureSite_;
    // The order matters: an explicit capture wins over the control that was clicked, and that one
    // over the position.
    if (target == 0 && mouseOwned_) target = mouseOwner_;
    if (target == 0) {
      CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      // The lParam of WM_SETCURSOR holds a hit-test code and no position, so the pointer is asked
      // for its place.
      if (message == WM_SETCURSOR) {
        ::GetCursorPos(&pt);
        wnd->ScreenToClient(&pt);
      }
      target = ControlFromPoint(pt);
    }
    // Pressed over control 3, dragged across 5 and released there, the moves and the button-up all
    // go to 3, because the target is chosen before the hold ends. The next move goes to 5. A press
    // on the bare host holds nothing.
    if (down && target != 0) {
      mouseOwner_ = target;
      mouseOwned_ = true;
    } else if (up) {
      mouseOwned_ = false;
    }
    if (target != 0) handled = RouteToSite(target, message, wParam, lParam, &answer);
  }
  // These reach the window's own handling as well.
  if (!handled || message == WM_SETFOCUS || message == WM_SETCURSOR || message == WM_LBUTTONUP) {
    // An unhandled message is passed on with FALSE, so the window handles it once, in the usual
    // way. The handled ones named above also run the host's handling here, and its result replaces
    // the control's.
    if (!handled) return FALSE;
    *result = wnd->WindowProc(message, wParam, lParam);
    return TRUE;
  }
  *result = answer;
  return TRUE;
}

std::vector<UINT> CControlContainer::GetControlIds() const {
  std::vector<UINT> ids;
  for (const auto& s : sites_) ids.push_back(s->Id());
  return ids;
}

BOOL CControlContainer::MoveControl(UINT id, const CRect& rect, bool redraw) {
  CControlSite* site = Find(id);
  if (site == nullptr) return FALSE;
  const CRect old = site->Rect();
  site->SetRect(rect);
  tk::com::ComPtr<IOleInPlaceObject> inPlace;
  // The clip rectangle is the full new one. The site's rectangle was stored before, so a call back
  // from here sees the new place.
  if (SUCCEEDED(site->object.As(&inPlace))) inPlace->SetObjectRects(&rect, &rect);
  if (site->Window() != nullptr) site->Window()->MoveWindow(&rect);
  if (site->windowless_ && redraw) {
    // A windowless control leaves its old picture on the host, so both the old and the new place
    // are painted again. With redraw off the caller has to see to that.
    host_->InvalidateRect(&old, FALSE);
    host_->InvalidateRect(&rect, FALSE);
  }
  return TRUE;
}

BOOL CControlContainer::ShowControl(UINT id, BOOL show) {
  CControlSite* site = Find(id);
  if (site == nullptr) return FALSE;
  // Noted even when there is no window yet, because CreateControlWindow reads it. A windowless
  // control is shown or hidden by the repaint below, as DrawControls skips hidden ones.
  site->SetVisible(show != FALSE);
  if (site->Window() != nullptr) site->Window()->ShowWindow(show ? SW_SHOW : SW_HIDE);
  if (site->windowless_) host_->InvalidateRect(&site->Rect(), FALSE);
  return TRUE;
}

BOOL CControlContainer::FocusControl(UINT id) {
  CControlSite* site = Find(id);
  if (site == nullptr) return FALSE;
  if (site->windowless_) {
    SetFocusSite(id);
    host_->SetFocus();  // the container's window takes the keys and passes them on
    return TRUE;
  }
  if (site->Window() == nullptr) return FALSE;
  site->Window()->SetFocus();
  return TRUE;
}

void CControlContainer::SetAmbientBackColor(COLORREF color) {
  // The value is stored before the broadcast, since the controls read it back through
  // GetAmbientProperty while they are being notified.
  back_ = color;
  BroadcastAmbientPropertyChange(DISPID_AMBIENT_BACKCOLOR);
}

void CControlContainer::SetAmbientForeColor(COLORREF color) {
  fore_ = color;
  BroadcastAmbientPropertyChange(DISPID_AMBIENT_FORECOLOR);
}

void CControlContainer::SetAmbientFont(const std::string& description) {
  font_ = description;
  BroadcastAmbientPropertyChange(DISPID_AMBIENT_FONT);
}

void CControlContainer::SetUserMode(BOOL userMode) {
  userMode_ = userMode;
  BroadcastAmbientPropertyChange(DISPID_AMBIENT_USERMODE);
}

void CControlContainer::BroadcastAmbientPropertyChange(DISPID id) {
  // A control may close another one from its handler: walk a copy.
  const std::vector<tk::com::ComPtr<CControlSite>> sites = sites_;
  for (const auto& s : sites) {
    tk::com::ComPtr<IOleControl> control;
    // A control closed earlier in this walk is still in the copy, but Close has reset its object.
    if (s->object && SUCCEEDED(s->object.As(&control))) control->OnAmbientPropertyChange(id);
  }
}

tk::com::Variant CControlContainer::GetAmbientProperty(DISPID id) const {
  switch (id) {
    case DISPID_AMBIENT_BACKCOLOR: return tk::com::Variant(static_cast<int>(back_));
    case DISPID_AMBIENT_FORECOLOR: return tk::com::Variant(static_cast<int>(fore_));
    case DISPID_AMBIENT_FONT: return tk::com::Variant(font_);
    case DISPID_AMBIENT_USERMODE: return tk::com::Variant(userMode_ != FALSE);
    case DISPID_AMBIENT_UIDEAD: return tk::com::Variant(false);
    case DISPID_AMBIENT_DISPLAYNAME: return tk::com::Variant(host_->GetWindowText());
    case DISPID_AMBIENT_LOCALEID: return tk::com::Variant(0x0407);
    // Empty for an id that is not known; the site's Invoke turns this into a missing property.
    default: return {};
  }
}

BOOL CControlContainer::PreTranslateControlKeys(MSG* msg) {
  if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
  // Looks for the control whose own window the key is meant for, and asks just that one.
  // Windowless controls have no window to match; their keys come through the hook.
  for (const auto& s : sites_) {
    if (s->Window() == nullptr || s->Window()->m_hWnd != msg->hwnd) continue;
    tk::com::ComPtr<IOleInPlaceActiveObject> active;
    return SUCCEEDED(s->object.As(&active)) && active->TranslateAccelerator(msg) == S_OK ? TRUE : FALSE;
  }
  return FALSE;
}

BOOL CControlContainer::GetControlRect(UINT id, CRect* rect) const {
  CControlSite* site = Find(id);
  if (site == nullptr || rect == nullptr) return FALSE;
  *rect = site->Rect();
  return TRUE;
}

void CControlContainer::ClearFocusControl() {
  const UINT old = focusSite_;
  if (old == 0) return;
  LRESULT ignored = 0;
  // The hook does not pass WM_KILLFOCUS on, so the control is told here, while it is still the one
  // with the focus. The host's OnControlFocus follows from SetFocusSite.
  RouteToSite(old, WM_KILLFOCUS, 0, 0, &ignored);
  SetFocusSite(0);
}

void CControlContainer::SetFocusSite(UINT id) {
  if (id == focusSite_) return;
  const UINT old = focusSite_;
  // The new id is in place before the host is notified, so a handler that asks already sees the
  // change. From 3 to 5 the host hears that 3 lost the focus and then that 5 got it; the same id
  // again causes no call.
  focusSite_ = id;
  if (old != 0) OnControlFocus(old, FALSE);
  if (id != 0) OnControlFocus(id, TRUE);
}

CDC* CControlContainer::GetControlDC(UINT id, LPCRECT rect, DWORD flags) {
  CControlSite* site = Find(id);
  if (site == nullptr || host_->m_hWnd == 0 || (flags & OLEDC_OFFSCREEN)) return nullptr;
  // A DC that draws nothing is lent again and again: making a window's DC
  // for each control that measures or maps a point costs more than its use.
  if (flags & OLEDC_NODRAW) {
    // Level 0 marks a kept DC as free. When a second control measures while the first still holds
    // its DC, none is free and another is added, so the number kept grows with the calls that
    // overlap.
    auto free = std::find_if(measureDCs_.begin(), measureDCs_.end(), [](const CMeasureDC& m) { return m.level == 0; });
    if (free == measureDCs_.end()) free = measureDCs_.insert(measureDCs_.end(), {std::make_unique<CClientDC>(host_), 0});
    CDC& measure = free->dc->dc();
    // The saved level marks the DC as lent and is also what ReleaseControlDC goes back to. The
    // view's mapping is set after saving, so that restoring removes it for the next borrower.
    free->level = measure.SaveDC();
    if (free->level > 0) {
      if (auto* view = dynamic_cast<CView*>(host_); view != nullptr) view->OnPrepareDC(&measure, nullptr);
      return &measure;
    }
    // When the state could not be saved the DC counts as free again, and the caller gets one of
    // its own below.
    free->level = 0;
  }
  auto dc = std::make_unique<CClientDC>(host_);
  if (!(flags & OLEDC_NODRAW)) {
    CRect clip = site->Rect();
    // A rectangle that misses the control leaves an empty clip, so such a DC draws nothing rather
    // than everywhere.
    if (rect != nullptr && !clip.IntersectRect(&clip, rect)) clip.SetRectEmpty();
    // The clip is in the host's client pixels and is set before the view prepares the DC. After
    // that the same numbers would be read as logical units.
    dc->dc().IntersectClipRect(&clip);
    if (flags & OLEDC_PAINTBKGND) host_->SendMessage(WM_ERASEBKGND, 0, 0);
  }
  if (auto* view = dynamic_cast<CView*>(host_); view != nullptr) view->OnPrepareDC(&dc->dc(), nullptr);
  CDC* out = &dc->dc();
  // The container owns the DC until ReleaseControlDC, and the address given out stays valid
  // because the list holds pointers to the DCs and not the DCs themselves.
  controlDCs_.push_back(std::move(dc));
  return out;
}

BOOL CControlContainer::MapClientToLogical(UINT id, POINT* points, UINT count) {
  if (Find(id) == nullptr || host_->m_hWnd == 0) return FALSE;
  // The device of a client DC, without its drawing context: the mapping
  // needs only the device's resolution and size.
  CRect client;
  host_->GetClientRect(&client);
  DeviceInfo device;
  device.widthPx = client.Width();
  device.heightPx = client.Height();
  CCairoDC mapping(nullptr, device);
  // Uses the same preparation as GetControlDC, so points mapped here fit what the control draws
  // through its DC. The points are converted in place.
  if (auto* view = dynamic_cast<CView*>(host_); view != nullptr) view->OnPrepareDC(&mapping, nullptr);
  mapping.DPtoLP(points, static_cast<int>(count));
  return TRUE;
}

void CControlContainer::DropMeasureDCs() {
  // A DC that is lent stays, because a control still holds its address.
  std::erase_if(measureDCs_, [](const CMeasureDC& m) { return m.level == 0; });
}

// The DC is recognized by its address and the control's id is not needed. A measuring DC is
// restored and kept for the next call, a drawing one destroyed, and an unknown one changes
// nothing.
void CControlContainer::ReleaseControlDC(UINT, CDC* dc) {
  for (CMeasureDC& measure : measureDCs_)
    if (dc == &measure.dc->dc()) {
      if (measure.level > 0) dc->RestoreDC(measure.level);
      measure.level = 0;
      return;
    }
  std::erase_if(controlDCs_, [dc](const auto& c) { return &c->dc() == dc; });
}

void CControlContainer::OnControlScroll(UINT, CSize extent) {
  auto* view = dynamic_cast<CScrollView*>(host_);
  if (view == nullptr) return;
  const CSize line = view->GetDeviceLineSize();
  const CSize total = view->GetDeviceTotalSize();
  const CPoint now = view->GetDeviceScrollPosition();
  // A positive amount moves the position back and a negative one forward, each with one line more.
  // From 100 with a line of 10, an amount of 30 leads to 60 and one of -30 to 140, or to 120 if
  // that is the limit. A negative limit is raised to 0, since clamp needs its bounds in order.
  auto step = [](long pos, long by, long lineStep, long limit) {
    long to = by > 0 ? pos - by - lineStep : pos - by + lineStep;
    return std::clamp(to, 0L, std::max(0L, limit));
  };
  if (extent.cx != 0) {
    const long to = step(now.x, extent.cx, line.cx, total.cx);
    // The new position is sent as a drag of the scroll thumb, so the view's own scroll handling
    // moves the content and the bar. The end message closes that drag.
    view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(to)), 0);
    view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
  }
  if (extent.cy != 0) {
    const long to = step(now.y, extent.cy, line.cy, total.cy);
    view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(to)), 0);
    view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
  }
}

HRESULT CControlContainer::SaveControlProperties(UINT id, PropertyMap& properties, BOOL saveAll) {
  CControlSite* site = Find(id);
  if (site == nullptr) return E_INVALIDARG;
  tk::com::ComPtr<IPersistPropertyBag> persist;
  if (!site->object || FAILED(site->object.As(&persist))) return E_NOINTERFACE;
  tk::com::ComPtr<tk::ui::CPropertyBag> bag = tk::com::MakeComObject<tk::ui::CPropertyBag>(PropertyMap{});
  if (!bag) return E_OUTOFMEMORY;
  const HRESULT hr = persist->Save(bag.Get(), TRUE, saveAll);
  // The map is replaced as a whole and not merged, and stays as it was when saving fails. With
  // saveAll off the control may leave out properties that have their default.
  if (SUCCEEDED(hr)) properties = bag->Values();
  return hr;
}

HRESULT CControlContainer::LoadControlProperties(UINT id, const PropertyMap& properties) {
  CControlSite* site = Find(id);
  if (site == nullptr) return E_INVALIDARG;
  tk::com::ComPtr<IPersistPropertyBag> persist;
  if (!site->object || FAILED(site->object.As(&persist))) return E_NOINTERFACE;
  tk::com::ComPtr<tk::ui::CPropertyBag> bag = tk::com::MakeComObject<tk::ui::CPropertyBag>(properties);
  if (!bag) return E_OUTOFMEMORY;
  // The bag holds a copy, so loading leaves the caller's map alone. No error log is given, and the
  // control reports problems through its result.
  const HRESULT hr = persist->Load(bag.Get(), nullptr);
  if (SUCCEEDED(hr)) host_->Invalidate(FALSE);
  return hr;
}
