#include "platform/ui/control_host.h"

#include <algorithm>

#include "platform/com/guard.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/frame.h"

namespace tk::ui {

namespace {

// The control's window: a child of the container whose messages and paints
// go to the control.
class CControlWindow : public CWnd {
 public:
  explicit CControlWindow(IControlWindow* control) : control_(control) {}
  void Disconnect() { control_ = nullptr; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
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
    if (control_ != nullptr) control_->Draw(&dc.dc(), &rc);
  }

 private:
  IControlWindow* control_;  // the control outlives its window (see CControlSite::Close)
};

// Sinks the control's event interface and hands the events to the host.
class CEventSink : public com::ComObject<IDispatch> {
 public:
  CEventSink(CControlHost* host, UINT id, const IID& events) : host_(host), id_(id), events_(events) {}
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
      for (UINT i = params->cArgs; i > 0; --i) args.emplace_back(params->rgvarg[i - 1]);
      host_->OnControlEvent(id_, id, args);
      return S_OK;
    } catch (...) {
      return com::ReportCurrentExceptionFrom("control host", events_);  // nothing thrown crosses into the control
    }
  }

 protected:
  HRESULT QueryOtherInterface(REFIID riid, void** ppv) override {
    if (riid != events_) return E_NOINTERFACE;
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }

 private:
  CControlHost* host_;
  UINT id_;
  IID events_;
};

}  // namespace

// The site of one control.
class CControlSite : public com::ComObject<IOleClientSite, IOleInPlaceSite, IOleControlSite, IControlWindowSite,
                                           IDispatch> {
 public:
  CControlSite(CControlHost* host, UINT id, const CRect& rect) : host_(host), id_(id), rect_(rect) {}

  // ---- IOleClientSite
  HRESULT SaveObject() override { return E_NOTIMPL; }
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL) override { return S_OK; }
  HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }

  // ---- IOleWindow / IOleInPlaceSite
  HRESULT GetWindow(HWND* hwnd) override {
    if (hwnd == nullptr) return E_POINTER;
    *hwnd = host_ != nullptr ? host_->m_hWnd : 0;
    return *hwnd != 0 ? S_OK : E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT CanInPlaceActivate() override { return host_ != nullptr ? S_OK : S_FALSE; }
  HRESULT OnInPlaceActivate() override {
    active_ = true;
    return S_OK;
  }
  HRESULT OnUIActivate() override { return S_OK; }
  HRESULT GetWindowContext(RECT* pos, RECT* clip) override {
    if (pos == nullptr || clip == nullptr) return E_POINTER;
    *pos = rect_;
    *clip = rect_;
    return S_OK;
  }
  HRESULT OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT OnInPlaceDeactivate() override {
    active_ = false;
    return S_OK;
  }
  HRESULT OnPosRectChange(LPCRECT pos) override {
    return com::CallGuardedFrom("control host", IOleInPlaceSite::iid, [&]() -> HRESULT {
      if (pos == nullptr) return E_POINTER;
      rect_ = *pos;
      if (window_) window_->MoveWindow(pos);
      return S_OK;
    });
  }

  // ---- IOleControlSite
  HRESULT OnControlInfoChanged() override { return S_OK; }
  HRESULT LockInPlaceActive(BOOL) override { return S_OK; }
  HRESULT TranslateAccelerator(MSG* msg, DWORD) override {
    return com::CallGuardedFrom("control host", IOleControlSite::iid, [&]() -> HRESULT {
      if (msg == nullptr) return E_POINTER;
      for (CWnd* w = host_; w != nullptr; w = w->GetParent())
        if (auto* f = dynamic_cast<CFrameWnd*>(w); f != nullptr && f->PreTranslateMessage(msg)) return S_OK;
      return S_FALSE;
    });
  }
  HRESULT OnFocus(BOOL got) override {
    return com::CallGuardedFrom("control host", IOleControlSite::iid, [&]() -> HRESULT {
      if (host_ != nullptr) host_->OnControlFocus(id_, got);
      return S_OK;
    });
  }
  HRESULT ShowPropertyFrame() override { return E_NOTIMPL; }

  // ---- IControlWindowSite
  HRESULT CreateControlWindow(IControlWindow* control, LPCRECT pos, HWND* hwnd) override {
    return com::CallGuardedFrom("control host", IControlWindowSite::iid, [&]() -> HRESULT {
      if (control == nullptr || hwnd == nullptr) return E_POINTER;
      *hwnd = 0;
      if (window_ || host_ == nullptr) return E_UNEXPECTED;
      if (pos != nullptr) rect_ = *pos;
      auto w = MakeWnd<CControlWindow>(control);
      if (!w->Create(host_, rect_, WS_CHILD | (visible_ ? WS_VISIBLE : 0), id_)) return E_FAIL;
      window_ = std::move(w);
      *hwnd = window_->m_hWnd;
      return S_OK;
    });
  }
  HRESULT DestroyControlWindow() override {
    return com::CallGuardedFrom("control host", IControlWindowSite::iid, [&]() -> HRESULT {
      if (!window_) return S_FALSE;
      window_->Disconnect();
      window_.reset();  // destroys the wx window
      return S_OK;
    });
  }
  HRESULT InvalidateControl(LPCRECT rect) override {
    return com::CallGuardedFrom("control host", IControlWindowSite::iid, [&]() -> HRESULT {
      if (window_) {
        window_->InvalidateRect(rect, FALSE);
        return S_OK;
      }
      if (!windowless_ || host_ == nullptr) return E_UNEXPECTED;
      CRect area = rect_;
      if (rect != nullptr) {
        area = CRect(*rect);
        area.OffsetRect(rect_.left, rect_.top);
      }
      host_->InvalidateRect(&area, FALSE);
      return S_OK;
    });
  }
  HRESULT SetControlFocus() override {
    return com::CallGuardedFrom("control host", IControlWindowSite::iid, [&]() -> HRESULT {
      if (host_ != nullptr && windowless_) return host_->FocusControl(id_) ? S_OK : E_FAIL;
      if (!window_) return E_UNEXPECTED;
      window_->SetFocus();
      return S_OK;
    });
  }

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
    if (!(flags & DISPATCH_PROPERTYGET) || host_ == nullptr) return DISP_E_MEMBERNOTFOUND;
    try {
      com::Variant value = host_->GetAmbientProperty(id);
      if (value.Type() == VT_EMPTY) return DISP_E_MEMBERNOTFOUND;
      if (result != nullptr) value.Detach(result);
      return S_OK;
    } catch (...) {
      return com::ReportCurrentExceptionFrom("control host", IDispatch::iid);
    }
  }

  // ---- host side
  UINT Id() const { return id_; }
  void Disconnect() { host_ = nullptr; }
  CWnd* Window() const { return window_.get(); }
  const CRect& Rect() const { return rect_; }
  void SetRect(const CRect& rc) { rect_ = rc; }
  void SetVisible(bool v) { visible_ = v; }
  bool Visible() const { return visible_; }
  bool windowless_ = false;
  com::ComPtr<IOleObject> object;
  com::ComPtr<IConnectionPoint> eventPoint;
  com::ComPtr<CEventSink> sink;
  DWORD cookie = 0;

 private:
  CControlHost* host_;
  UINT id_;
  CRect rect_;
  bool active_ = false;
  bool visible_ = true;
  WndPtr<CControlWindow> window_;
};

// A control's state in memory: what it writes, and what it reads from the start.
class CMemoryStream : public com::ComObject<IStream> {
 public:
  explicit CMemoryStream(std::vector<BYTE> bytes) : bytes_(std::move(bytes)) {}
  HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
    if (buffer == nullptr && size > 0) return E_POINTER;
    const std::size_t n = std::min<std::size_t>(size, bytes_.size() - pos_);
    if (n > 0) std::copy_n(bytes_.data() + pos_, n, static_cast<BYTE*>(buffer));
    pos_ += n;
    if (read != nullptr) *read = static_cast<ULONG>(n);
    return n == size ? S_OK : S_FALSE;
  }
  HRESULT Write(const void* buffer, ULONG size, ULONG* written) override {
    if (buffer == nullptr && size > 0) return E_POINTER;
    const auto* p = static_cast<const BYTE*>(buffer);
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
    if (buffer != nullptr) std::copy_n(bytes.data(), std::min<std::size_t>(size, bytes.size()), buffer);
    return size >= bytes.size() ? S_OK : S_FALSE;
  }

 private:
  COleDataObject* data_;
};

// Offers the host's drags to the windowless control under the pointer.
class CControlDrops : public COleDropTarget {
 public:
  explicit CControlDrops(CControlHost* host) : host_(host) {}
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
    if (id != current_) Leave();
    com::ComPtr<IDropTarget> target = TargetOf(id);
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
    if (id != current_) {
      Leave();
      target_ = TargetOf(id);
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

  CControlHost* host_;
  UINT current_ = 0;
  com::ComPtr<IDropTarget> target_;
};

}  // namespace tk::ui

using tk::ui::CControlSite;

CControlHost::CControlHost() = default;

CControlHost::~CControlHost() { DestroyAllControls(); }

CControlSite* CControlHost::Find(UINT id) const {
  for (const auto& s : sites_)
    if (s->Id() == id) return s.Get();
  return nullptr;
}

HRESULT CControlHost::CreateControl(const std::string& classText, const CRect& rect, UINT id, DWORD style,
                                    const std::vector<BYTE>* state) {
  CLSID clsid{};
  const HRESULT hr = tk::com::ClsidFromString(classText, &clsid);
  if (FAILED(hr)) return hr;
  return CreateControl(clsid, rect, id, style, state);
}

HRESULT CControlHost::CreateControl(REFCLSID clsid, const CRect& rect, UINT id, DWORD style,
                                    const std::vector<BYTE>* state) {
  if (m_hWnd == 0) return E_UNEXPECTED;
  if (Find(id) != nullptr) return E_INVALIDARG;
  tk::com::ComPtr<IOleObject> object;
  HRESULT hr = tk::com::CreateInstance(clsid, &object, CLSCTX_INPROC_SERVER);
  if (FAILED(hr)) return hr;
  tk::com::ComPtr<CControlSite> site = tk::com::MakeComObject<CControlSite>(this, id, rect);
  if (!site) return E_OUTOFMEMORY;
  site->object = object;
  site->SetVisible((style & WS_VISIBLE) != 0);
  sites_.push_back(site);
  hr = object->SetClientSite(site.Get());
  if (SUCCEEDED(hr)) {
    tk::com::ComPtr<IPersistStreamInit> persist;
    if (state != nullptr) {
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
    // The control's first outgoing interface is its event interface.
    tk::com::ComPtr<IConnectionPointContainer> points;
    tk::com::ComPtr<IEnumConnectionPoints> all;
    tk::com::ComPtr<IConnectionPoint> point;
    if (SUCCEEDED(object.As(&points)) && SUCCEEDED(points->EnumConnectionPoints(&all)) &&
        all->Next(1, &point, nullptr) == S_OK) {
      IID events{};
      point->GetConnectionInterface(&events);
      site->sink = tk::com::MakeComObject<tk::ui::CEventSink>(this, id, events);
      if (site->sink && SUCCEEDED(point->Advise(site->sink->GetUnknown(), &site->cookie))) site->eventPoint = point;
    }
    hr = object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site.Get(), 0, m_hWnd, &rect);
    tk::com::ComPtr<IOleInPlaceObjectWindowless> windowless;
    if (SUCCEEDED(hr) && site->Window() == nullptr && SUCCEEDED(object.As(&windowless))) {
      site->windowless_ = true;
      InvalidateRect(&rect, FALSE);
    }
  }
  if (FAILED(hr)) {
    Close(site.Get());
    std::erase(sites_, site);
  }
  return hr;
}

HRESULT CControlHost::DrawControlTo(UINT id, CDC* dc, const CRect& bounds, CDC* targetDev) {
  CControlSite* site = Find(id);
  if (site == nullptr || dc == nullptr) return E_INVALIDARG;
  tk::com::ComPtr<IViewObject> view;
  if (!site->object || FAILED(site->object.As(&view))) return S_FALSE;
  DVTARGETDEVICE td;
  td.tdSize = 16;
  const RECTL r{bounds.left, bounds.top, bounds.right, bounds.bottom};
  return view->Draw(DVASPECT_CONTENT, -1, nullptr, &td, targetDev != nullptr ? targetDev : dc, dc, &r, &r, nullptr, 0);
}

HRESULT CControlHost::SaveControlState(UINT id, std::vector<BYTE>& state) {
  CControlSite* site = Find(id);
  if (site == nullptr) return E_INVALIDARG;
  tk::com::ComPtr<IPersistStreamInit> persist;
  if (!site->object || FAILED(site->object.As(&persist))) return E_NOINTERFACE;
  tk::com::ComPtr<tk::ui::CMemoryStream> stream = tk::com::MakeComObject<tk::ui::CMemoryStream>(std::vector<BYTE>{});
  if (!stream) return E_OUTOFMEMORY;
  const HRESULT hr = persist->Save(stream.Get(), TRUE);
  if (SUCCEEDED(hr)) state = stream->Bytes();
  return hr;
}

HRESULT CControlHost::LoadControlState(UINT id, const std::vector<BYTE>& state) {
  CControlSite* site = Find(id);
  if (site == nullptr) return E_INVALIDARG;
  tk::com::ComPtr<IPersistStreamInit> persist;
  if (!site->object || FAILED(site->object.As(&persist))) return E_NOINTERFACE;
  tk::com::ComPtr<tk::ui::CMemoryStream> stream = tk::com::MakeComObject<tk::ui::CMemoryStream>(state);
  if (!stream) return E_OUTOFMEMORY;
  const HRESULT hr = persist->Load(stream.Get());
  if (SUCCEEDED(hr)) Invalidate(FALSE);
  return hr;
}

HRESULT CControlHost::IsControlDirty(UINT id) {
  CControlSite* site = Find(id);
  if (site == nullptr) return E_INVALIDARG;
  tk::com::ComPtr<IPersistStreamInit> persist;
  if (!site->object || FAILED(site->object.As(&persist))) return E_NOINTERFACE;
  return persist->IsDirty();
}

BOOL CControlHost::RegisterControlDrops() {
  if (m_hWnd == 0) return FALSE;
  if (drops_) return TRUE;
  auto drops = std::make_unique<tk::ui::CControlDrops>(this);
  if (!drops->Register(this)) return FALSE;
  drops_ = std::move(drops);
  return TRUE;
}

void CControlHost::Close(CControlSite* site) {
  if (site->eventPoint) {
    site->eventPoint->Unadvise(site->cookie);
    site->eventPoint.Reset();
  }
  if (site->sink) {
    site->sink->Disconnect();
    site->sink.Reset();
  }
  if (site->object) {
    tk::com::ComPtr<IOleInPlaceObject> inPlace;
    if (SUCCEEDED(site->object.As(&inPlace))) inPlace->InPlaceDeactivate();
    site->object->Close(OLECLOSE_NOSAVE);
    site->object->SetClientSite(nullptr);
  }
  site->DestroyControlWindow();  // a control that forgot its window
  site->Disconnect();
  site->object.Reset();
}

BOOL CControlHost::DestroyControl(UINT id) {
  CControlSite* site = Find(id);
  if (site == nullptr) return FALSE;
  tk::com::ComPtr<CControlSite> keep(site);
  if (site->windowless_) InvalidateRect(&site->Rect(), FALSE);
  if (mouseOwned_ && mouseOwner_ == id) mouseOwned_ = false;
  if (keyOwner_ == id) keyOwner_ = 0;
  std::erase_if(sites_, [site](const auto& s) { return s.Get() == site; });
  Close(site);
  return TRUE;
}

void CControlHost::DestroyAllControls() {
  while (!sites_.empty()) DestroyControl(sites_.back()->Id());
}

IUnknown* CControlHost::GetControlUnknown(UINT id) const {
  CControlSite* site = Find(id);
  return site != nullptr && site->object ? static_cast<IUnknown*>(site->object.Get()) : nullptr;
}

HWND CControlHost::GetControlWindow(UINT id) const {
  CControlSite* site = Find(id);
  return site != nullptr && site->Window() != nullptr ? site->Window()->m_hWnd : 0;
}

BOOL CControlHost::IsWindowless(UINT id) const {
  CControlSite* site = Find(id);
  return site != nullptr && site->windowless_ ? TRUE : FALSE;
}

void CControlHost::DrawControls(CDC* dc) {
  const std::vector<tk::com::ComPtr<CControlSite>> sites = sites_;
  for (const auto& s : sites) {
    if (!s->windowless_ || !s->Visible() || !s->object) continue;
    tk::com::ComPtr<IControlWindow> control;
    if (SUCCEEDED(s->object.As(&control))) control->Draw(dc, &s->Rect());
  }
}

LRESULT CControlHost::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    DestroyAllControls();
    return result;
  }
  if (message >= WM_KEYFIRST && message <= WM_KEYLAST && keyOwner_ != 0) {
    tk::com::ComPtr<IOleInPlaceObjectWindowless> control;
    LRESULT result = 0;
    if (CControlSite* site = Find(keyOwner_); site != nullptr && SUCCEEDED(site->object.As(&control)) &&
        control->OnWindowMessage(message, wParam, lParam, &result) == S_OK)
      return result;
  }
  if (message == WM_KILLFOCUS && keyOwner_ != 0) {
    if (CControlSite* site = Find(keyOwner_); site != nullptr) site->OnFocus(FALSE);
    keyOwner_ = 0;
  }
  // Mouse messages in client coordinates go to the windowless control
  // under the point, or to the one that holds the mouse.
  if (message >= WM_MOUSEFIRST && message < WM_MOUSEWHEEL) {
    const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    CControlSite* target = mouseOwned_ ? Find(mouseOwner_) : nullptr;
    if (target == nullptr) {
      for (auto it = sites_.rbegin(); it != sites_.rend(); ++it)  // the last created lies on top
        if ((*it)->windowless_ && (*it)->Visible() && (*it)->Rect().PtInRect(pt)) {
          target = it->Get();
          break;
        }
    }
    const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
    const bool up = message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
    if (target != nullptr) {
      if (down) {
        mouseOwner_ = target->Id();
        mouseOwned_ = true;
      } else if (up) {
        mouseOwned_ = false;
      }
      tk::com::ComPtr<IOleInPlaceObjectWindowless> control;
      LRESULT result = 0;
      if (SUCCEEDED(target->object.As(&control)) && control->OnWindowMessage(message, wParam, lParam, &result) == S_OK)
        return result;
    } else if (up) {
      mouseOwned_ = false;
    }
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

std::vector<UINT> CControlHost::GetControlIds() const {
  std::vector<UINT> ids;
  for (const auto& s : sites_) ids.push_back(s->Id());
  return ids;
}

BOOL CControlHost::MoveControl(UINT id, const CRect& rect) {
  CControlSite* site = Find(id);
  if (site == nullptr) return FALSE;
  site->SetRect(rect);
  tk::com::ComPtr<IOleInPlaceObject> inPlace;
  if (SUCCEEDED(site->object.As(&inPlace))) inPlace->SetObjectRects(&rect, &rect);
  if (site->Window() != nullptr) site->Window()->MoveWindow(&rect);
  if (site->windowless_) Invalidate(FALSE);
  return TRUE;
}

BOOL CControlHost::ShowControl(UINT id, BOOL show) {
  CControlSite* site = Find(id);
  if (site == nullptr) return FALSE;
  site->SetVisible(show != FALSE);
  if (site->Window() != nullptr) site->Window()->ShowWindow(show ? SW_SHOW : SW_HIDE);
  if (site->windowless_) InvalidateRect(&site->Rect(), FALSE);
  return TRUE;
}

BOOL CControlHost::FocusControl(UINT id) {
  CControlSite* site = Find(id);
  if (site == nullptr) return FALSE;
  if (site->windowless_) {
    SetFocus();  // the container's window takes the keys and passes them on
    if (keyOwner_ != id) {
      if (CControlSite* old = Find(keyOwner_); old != nullptr) old->OnFocus(FALSE);
      keyOwner_ = id;
      site->OnFocus(TRUE);
    }
    return TRUE;
  }
  if (site->Window() == nullptr) return FALSE;
  site->Window()->SetFocus();
  return TRUE;
}

void CControlHost::SetAmbientBackColor(COLORREF color) {
  back_ = color;
  BroadcastAmbientPropertyChange(DISPID_AMBIENT_BACKCOLOR);
}

void CControlHost::SetAmbientForeColor(COLORREF color) {
  fore_ = color;
  BroadcastAmbientPropertyChange(DISPID_AMBIENT_FORECOLOR);
}

void CControlHost::SetAmbientFont(const std::string& description) {
  font_ = description;
  BroadcastAmbientPropertyChange(DISPID_AMBIENT_FONT);
}

void CControlHost::SetUserMode(BOOL userMode) {
  userMode_ = userMode;
  BroadcastAmbientPropertyChange(DISPID_AMBIENT_USERMODE);
}

void CControlHost::BroadcastAmbientPropertyChange(DISPID id) {
  // A control may close another one from its handler: walk a copy.
  const std::vector<tk::com::ComPtr<CControlSite>> sites = sites_;
  for (const auto& s : sites) {
    tk::com::ComPtr<IOleControl> control;
    if (s->object && SUCCEEDED(s->object.As(&control))) control->OnAmbientPropertyChange(id);
  }
}

tk::com::Variant CControlHost::GetAmbientProperty(DISPID id) const {
  switch (id) {
    case DISPID_AMBIENT_BACKCOLOR: return tk::com::Variant(static_cast<int>(back_));
    case DISPID_AMBIENT_FORECOLOR: return tk::com::Variant(static_cast<int>(fore_));
    case DISPID_AMBIENT_FONT: return tk::com::Variant(font_);
    case DISPID_AMBIENT_USERMODE: return tk::com::Variant(userMode_ != FALSE);
    case DISPID_AMBIENT_UIDEAD: return tk::com::Variant(false);
    case DISPID_AMBIENT_DISPLAYNAME: return tk::com::Variant(GetWindowText());
    case DISPID_AMBIENT_LOCALEID: return tk::com::Variant(0x0407);
    default: return {};
  }
}

BOOL CControlHost::PreTranslateMessage(MSG* msg) {
  if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
  for (const auto& s : sites_) {
    if (s->Window() == nullptr || s->Window()->m_hWnd != msg->hwnd) continue;
    tk::com::ComPtr<IOleInPlaceActiveObject> active;
    return SUCCEEDED(s->object.As(&active)) && active->TranslateAccelerator(msg) == S_OK ? TRUE : FALSE;
  }
  return FALSE;
}
