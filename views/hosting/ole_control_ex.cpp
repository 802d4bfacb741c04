/*
 * Hosts controls through three linked objects: the container owns the sites, and each site may be
 * tied to a wrapper that client code holds. Wrapper and site point at each other without
 * ownership, so whichever goes first must clear the other's pointer. A wrapper finds its container
 * through a table keyed by host window; its calls then pass through the site to the container,
 * which addresses the control by an internal id. Focus, key and layout events go the other way,
 * from the container to its view.
 */
#include "views/hosting/ole_control_ex.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/com/dispatch.h"
#include "platform/ui/mini_frame.h"  // SWP_*

namespace {

constexpr DWORD kStyleDisabled = 0x08000000;   // WS_DISABLED
constexpr DWORD kExStyleClientEdge = 0x00000200;  // WS_EX_CLIENTEDGE
constexpr UINT kSwpNoRedraw = 0x0008;
constexpr DISPID kDispidEnabled = -514;
constexpr DISPID kDispidBorderStyle = -504;
constexpr DISPID kDispidAppearance = -520;

// The extended containers by their windows, for the controls' wrappers.
// Entered and left by the containers themselves; never destroyed.
struct ContainerTable {
  // Guards the entries only. A container found in the table is used after the lock is released, so
  // the caller must know that it lives on.
  std::mutex lock;
  std::vector<std::pair<const CWnd*, COleControlContainerEx*>> entries;
};
ContainerTable& Containers() {
  // Left allocated so that a container destroyed during static destruction can still remove its
  // entry.
  static ContainerTable& table = *new ContainerTable;
  return table;
}

// A property of the control read as a long; `fallback` when it cannot be read.
LONG ReadLong(IUnknown* control, DISPID id, LONG fallback) {
  tk::com::ComPtr<IDispatch> dispatch;
  if (control == nullptr || FAILED(control->QueryInterface(IDispatch::iid, dispatch.PutVoid()))) return fallback;
  tk::com::Variant value;
  if (FAILED(tk::com::InvokeDispatch(dispatch.Get(), id, DISPATCH_PROPERTYGET, {}, &value))) return fallback;
  // A boolean property turns into -1 or 0 here, which is why GetStyle tests the enabled state
  // against 0 and not against 1.
  if (FAILED(value.ChangeType(VT_I4))) return fallback;
  return value.lVal;
}

void PutProperty(IUnknown* control, DISPID id, const tk::com::Variant& value) {
  tk::com::ComPtr<IDispatch> dispatch;
  if (control == nullptr || FAILED(control->QueryInterface(IDispatch::iid, dispatch.PutVoid()))) return;
  // The result is dropped: a control that lacks the property or refuses the value stays as it is,
  // and the caller is not told.
  tk::com::InvokeDispatch(dispatch.Get(), id, DISPATCH_PROPERTYPUT, {value});
}

}  // namespace

// ---- COleControlSiteEx -------------------------------------------------------------

COleControlSiteEx::COleControlSiteEx(COleControlContainerEx* container, UINT id, CWindowlessControl* wrapper,
                                     DWORD style)
    : container_(container), id_(id), wrapper_(wrapper), style_(style) {}

COleControlSiteEx::~COleControlSiteEx() {
  // The comparison leaves a wrapper alone that has meanwhile been tied to another site.
  if (wrapper_ != nullptr && wrapper_->site_ == this) wrapper_->site_ = nullptr;
}

IUnknown* COleControlSiteEx::GetControlUnknown() const { return container_->GetControlUnknown(id_); }

BOOL COleControlSiteEx::IsWindowless() const { return container_->IsWindowless(id_); }

CRect COleControlSiteEx::GetRect() const {
  CRect rect;
  container_->GetControlRect(id_, &rect);
  return rect;
}

// Puts the style together from three sources: the stored bits, the real window's visibility for a
// windowed control, and the control's own properties for disabled and border. Properties that
// cannot be read count as enabled and without border.
DWORD COleControlSiteEx::GetStyle() const {
  DWORD style = style_;
  if (!IsWindowless()) {
    if (CWnd* window = CWnd::FromHandle(container_->GetControlWindow(id_)); window != nullptr) {
      // IsWindowVisible also looks at the parents, so under a hidden host the control is reported
      // as not visible.
      style = window->IsWindowVisible() ? (style | WS_VISIBLE) : (style & ~WS_VISIBLE);
    }
  }
  IUnknown* control = GetControlUnknown();
  if (ReadLong(control, kDispidEnabled, -1) == 0) style |= kStyleDisabled;
  if (ReadLong(control, kDispidBorderStyle, 0) == 1) style |= WS_BORDER;
  return style;
}

DWORD COleControlSiteEx::GetExStyle() const {
  return ReadLong(GetControlUnknown(), kDispidAppearance, 0) == 1 ? kExStyleClientEdge : 0;
}

BOOL COleControlSiteEx::ModifyStyle(DWORD remove, DWORD add, UINT) {
  IUnknown* control = GetControlUnknown();
  // The bits that stand for properties go to the control.
  if ((remove | add) & kStyleDisabled) {
    // The style bit is the reverse of the property: adding it writes false, removing it writes
    // true, and add wins when both name it. The bit is then cleared from both masks because
    // GetStyle reads it from the control, not from style_.
    PutProperty(control, kDispidEnabled, tk::com::Variant((add & kStyleDisabled) == 0));
    remove &= ~kStyleDisabled;
    add &= ~kStyleDisabled;
  }
  if ((remove | add) & WS_BORDER) {
    PutProperty(control, kDispidBorderStyle, tk::com::Variant((add & WS_BORDER) != 0 ? 1 : 0));
    remove &= ~WS_BORDER;
    add &= ~WS_BORDER;
  }
  // Removal comes first, so a bit named in both masks ends up set. The mask then drops bits this
  // site does not store; CreateControl admits WS_VISIBLE to it for windowless controls.
  style_ = ((style_ & ~remove) | add) & styleMask_;
  if (!IsWindowless()) {
    CWnd* window = CWnd::FromHandle(container_->GetControlWindow(id_));
    if (window == nullptr) return FALSE;
    if (add & WS_VISIBLE) window->ShowWindow(SW_SHOW);
    if (remove & WS_VISIBLE) window->ShowWindow(SW_HIDE);
  }
  return TRUE;
}

// Only the client edge has a counterpart in the control; other extended bits are ignored and the
// answer is still TRUE.
BOOL COleControlSiteEx::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
  if ((remove | add) & kExStyleClientEdge)
    PutProperty(GetControlUnknown(), kDispidAppearance, tk::com::Variant((add & kExStyleClientEdge) != 0 ? 1 : 0));
  return TRUE;
}

BOOL COleControlSiteEx::SetWindowPos(int x, int y, int cx, int cy, UINT flags) {
  // Hiding comes before the move and showing after it, so a control being shown appears at its new
  // place at once.
  if (flags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
  if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
    const CRect old = GetRect();
    CRect rect = old;
    // Moving shifts both edges and keeps the size: left 10, right 50 and x = 20 give left 20,
    // right 60.
    if (!(flags & SWP_NOMOVE)) rect.OffsetRect(x - old.left, y - old.top);
    if (!(flags & SWP_NOSIZE)) {
      // The size counts from the corner after any move, so left 20 with cx = 40 puts the right
      // edge at 60.
      rect.right = rect.left + cx;
      rect.bottom = rect.top + cy;
    }
    container_->MoveControl(id_, rect, !(flags & kSwpNoRedraw));
    if (!(flags & kSwpNoRedraw) && container_->GetHostWnd()->m_hWnd != 0) {
      CRect both;
      // The union takes in the old place too; otherwise the control's former image would stay on
      // the host.
      both.UnionRect(&old, &rect);
      container_->GetHostWnd()->InvalidateRect(&both, FALSE);
    }
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(SW_SHOW);
  return TRUE;
}

BOOL COleControlSiteEx::ShowWindow(int cmd) {
  // Read before anything changes, since the return value is the former visibility. A windowed
  // control is asked through its window, a windowless one has only the stored bit.
  const BOOL was = IsWindowless() ? ((style_ & WS_VISIBLE) != 0) : ((GetStyle() & WS_VISIBLE) != 0);
  if (cmd == SW_HIDE) {
    style_ &= ~WS_VISIBLE;
    container_->ShowControl(id_, FALSE);
  } else if (cmd == 1 || cmd == 4 || cmd == 5) {
    style_ |= WS_VISIBLE;
    container_->ShowControl(id_, TRUE);
  }
  return was;
}

void COleControlSiteEx::SetFocus() { container_->FocusControl(id_); }

HRESULT COleControlSiteEx::UIActivate() {
  tk::com::ComPtr<IOleObject> object;
  tk::com::ComPtr<IOleClientSite> client;
  IUnknown* control = GetControlUnknown();
  if (control == nullptr || FAILED(control->QueryInterface(IOleObject::iid, object.PutVoid())))
    return E_NOINTERFACE;
  // The verb is run with the client site the control itself holds, so a control that cannot name
  // its site is not activated.
  if (FAILED(object->GetClientSite(&client))) return E_FAIL;
  const CRect rect = GetRect();
  CWnd* host = container_->GetHostWnd();
  return object->DoVerb(OLEIVERB_UIACTIVATE, nullptr, client.Get(), 0, host != nullptr ? host->m_hWnd : 0,
                        &rect);
}

void COleControlSiteEx::UIDeactivate() {
  tk::com::ComPtr<IOleInPlaceObject> inPlace;
  IUnknown* control = GetControlUnknown();
  if (control != nullptr && SUCCEEDED(control->QueryInterface(IOleInPlaceObject::iid, inPlace.PutVoid())))
    inPlace->UIDeactivate();
}

// Gives up the focus by way of the control's own site. The container receives the same
// SetFocus(FALSE) call a windowless control makes when it lets the focus go by itself.
void COleControlSiteEx::KillFocus() {
  tk::com::ComPtr<IOleObject> object;
  tk::com::ComPtr<IOleClientSite> client;
  tk::com::ComPtr<IOleInPlaceSiteWindowless> site;
  IUnknown* control = GetControlUnknown();
  if (control == nullptr || FAILED(control->QueryInterface(IOleObject::iid, object.PutVoid()))) return;
  if (FAILED(object->GetClientSite(&client)) || !client) return;
  if (FAILED(client->QueryInterface(IOleInPlaceSiteWindowless::iid, site.PutVoid()))) return;
  site->SetFocus(FALSE);
}

BOOL COleControlSiteEx::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  tk::com::ComPtr<IOleInPlaceObjectWindowless> windowless;
  IUnknown* control = GetControlUnknown();
  if (control == nullptr || FAILED(control->QueryInterface(IOleInPlaceObjectWindowless::iid, windowless.PutVoid())))
    return FALSE;
  LRESULT answer = 0;
  const HRESULT hr = windowless->OnWindowMessage(message, wParam, lParam, &answer);
  if (result != nullptr) *result = answer;
  // Only S_OK counts as handled. S_FALSE means the control left the message alone, and FALSE lets
  // the caller apply its default handling; the answer is stored in either case.
  return hr == S_OK;
}

void COleControlSiteEx::OnAmbientPropertyChange(DISPID id) {
  tk::com::ComPtr<IOleControl> control;
  IUnknown* unknown = GetControlUnknown();
  if (unknown != nullptr && SUCCEEDED(unknown->QueryInterface(IOleControl::iid, control.PutVoid())))
    control->OnAmbientPropertyChange(id);
}

void COleControlSiteEx::Draw(CDC* dc) {
  // Windowed controls paint through their own window, so only visible windowless ones are drawn
  // here.
  if (dc == nullptr || !IsWindowless() || !(style_ & WS_VISIBLE)) return;
  CRect bounds = GetRect();
  // The provider gets the container's rectangle as a starting value and may replace it for this
  // drawing only; the stored position does not change.
  if (provider_ != nullptr) provider_->ProvidePosition(&bounds);
  container_->DrawControlTo(id_, dc, bounds);
}

// ---- COleControlContainerEx ------------------------------------------------------------

COleControlContainerEx::COleControlContainerEx(CWnd* host, IControlContainerView* view)
    : CControlContainer(host), view_(view) {
  ContainerTable& table = Containers();
  std::lock_guard guard(table.lock);
  table.entries.emplace_back(host, this);
}

COleControlContainerEx::~COleControlContainerEx() {
  // Done here and not left to the base destructor, so that callbacks during the teardown still
  // reach this class's overrides and find their sites.
  DestroyAllControls();
  for (auto& site : sites_)
    if (site->wrapper_ != nullptr) site->wrapper_->site_ = nullptr;
  sites_.clear();
  ContainerTable& table = Containers();
  std::lock_guard guard(table.lock);
  // Matched by container and not by window, so an entry of another container for the same window
  // stays.
  std::erase_if(table.entries, [this](const auto& e) { return e.second == this; });
}

COleControlContainerEx* COleControlContainerEx::FromWindow(const CWnd* window) {
  ContainerTable& table = Containers();
  std::lock_guard guard(table.lock);
  // If a window has been entered twice, the container entered first is found.
  for (const auto& e : table.entries)
    if (e.first == window) return e.second;
  return nullptr;
}

BOOL COleControlContainerEx::CreateControl(CWindowlessControl* wrapper, REFCLSID clsid, DWORD style,
                                           const CRect& rect, UINT controlId, COleControlSiteEx** out) {
  if (out != nullptr) *out = nullptr;
  // The container's own number for the control, used up even when creation fails. The caller's
  // controlId is only kept in the wrapper and plays no part in lookups here.
  const UINT id = nextId_++;
  HRESULT hr = E_FAIL;
  try {
    hr = CControlContainer::CreateControl(clsid, rect, id, style & WS_VISIBLE);
  } catch (...) {
    // An exception while the control is made becomes an ordinary failure. No site exists yet, so
    // the wrapper stays untouched.
    hr = E_UNEXPECTED;
  }
  if (FAILED(hr)) return FALSE;
  // The site comes only after the control. Callbacks during creation therefore find no site:
  // activation is allowed and layout requests are dropped. The style starts at 0 because the mask
  // depends on whether the control turned out windowless.
  auto site = std::make_unique<COleControlSiteEx>(this, id, wrapper, 0);
  // A windowless control keeps its visibility in the stored style.
  if (IsWindowless(id)) site->styleMask_ |= WS_VISIBLE;
  site->style_ = style & site->styleMask_;
  if (wrapper != nullptr) {
    wrapper->site_ = site.get();
    wrapper->id_ = controlId;
  }
  COleControlSiteEx* made = site.get();
  sites_.push_back(std::move(site));
  if (out != nullptr) *out = made;
  return TRUE;
}

void COleControlContainerEx::DestroySite(COleControlSiteEx* site) {
  auto it = std::find_if(sites_.begin(), sites_.end(), [site](const auto& s) { return s.get() == site; });
  if (it == sites_.end()) return;
  // Taken out of the list before the control is destroyed, so callbacks no longer find the site
  // and a nested call for it returns above. The local pointer keeps it alive until the end of this
  // method.
  std::unique_ptr<COleControlSiteEx> gone = std::move(*it);
  sites_.erase(it);
  DestroyControl(gone->id_);
  // The view is told whenever no control has the focus afterwards, whether or not this one had it.
  if (view_ != nullptr && GetFocusControl() == 0) view_->OnControlFocus();
}

COleControlSiteEx* COleControlContainerEx::FindSite(UINT id) const {
  for (const auto& s : sites_)
    if (s->id_ == id) return s.get();
  return nullptr;
}

std::vector<COleControlSiteEx*> COleControlContainerEx::GetSites() const {
  std::vector<COleControlSiteEx*> out;
  for (const auto& s : sites_) out.push_back(s.get());
  return out;
}

// Searches in order of creation, so where controls overlap the oldest one is found. Windowed and
// hidden controls are passed over.
COleControlSiteEx* COleControlContainerEx::SiteFromPoint(int x, int y) const {
  for (const auto& s : sites_) {
    if (!s->IsWindowless() || !(s->style_ & WS_VISIBLE)) continue;
    if (s->GetRect().PtInRect(CPoint(x, y))) return s.get();
  }
  return nullptr;
}

void COleControlContainerEx::DrawWindowlessControls(CDC* dc, const CRect& update, bool placed) {
  // A copy: drawing a control may make it create or destroy others.
  const std::vector<COleControlSiteEx*> sites = GetSites();
  for (COleControlSiteEx* site : sites) {
    // With `placed` false, controls whose position comes from a provider are left out; with true
    // they are drawn along with the rest.
    if (!placed && site->provider_ != nullptr) continue;
    if (!site->IsWindowless() || !(site->style_ & WS_VISIBLE)) continue;
    if (site->provider_ != nullptr) {
      CRect where;
      // The rectangle starts out unset here, unlike in Draw, so a provider has to fill in all of
      // it. Only provided positions are tested against the update area; other controls are drawn
      // regardless.
      site->provider_->ProvidePosition(&where);
      CRect meet;
      if (!meet.IntersectRect(&where, &update)) continue;
    }
    site->Draw(dc);
  }
}

COleControlSiteEx* COleControlContainerEx::GetFocusSite() const { return FindSite(GetFocusControl()); }

BOOL COleControlContainerEx::OnHookedMessage(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam,
                                             LRESULT* result) {
  // While a control has the focus the view sees each key press first. If it takes the key, neither
  // the base class nor the control gets it. `result` must not be null.
  if (message == WM_KEYDOWN && view_ != nullptr && GetFocusControl() != 0 &&
      view_->OnKeyBeforeControl(static_cast<UINT>(wParam))) {
    *result = 0;
    return TRUE;
  }
  return CControlContainer::OnHookedMessage(wnd, message, wParam, lParam, result);
}

void COleControlContainerEx::OnControlFocus(UINT, BOOL) {
  // Gaining and losing focus are reported alike; the view has to ask for the focus site to learn
  // which it was.
  if (view_ != nullptr) view_->OnControlFocus();
}

BOOL COleControlContainerEx::CanActivateControl(UINT id) {
  COleControlSiteEx* site = FindSite(id);
  // Without a view, or for an id that has no site yet, activation is allowed.
  return view_ == nullptr || site == nullptr ? TRUE : view_->CanActivateControl(site);
}

void COleControlContainerEx::OnControlLayoutRequest(UINT id) {
  if (COleControlSiteEx* site = FindSite(id); site != nullptr && view_ != nullptr) view_->OnControlLayoutRequest(site);
}

HRESULT COleControlContainerEx::TransformControlCoords(UINT id, POINTL* himetric, POINTF* container, DWORD flags) {
  const bool toHimetric = (flags & XFORMCOORDS_CONTAINERTOHIMETRIC) != 0;
  // Exactly one direction must be given: with both flags or neither the two sides are equal and
  // the call is refused.
  if (toHimetric == ((flags & XFORMCOORDS_HIMETRICTOCONTAINER) != 0)) return E_INVALIDARG;
  const bool size = (flags & XFORMCOORDS_SIZE) != 0;
  CDC* dc = GetControlDC(id, nullptr, OLEDC_NODRAW);
  if (dc == nullptr) return E_FAIL;
  const int dpiX = dc->GetDeviceCaps(LOGPIXELSX) > 0 ? dc->GetDeviceCaps(LOGPIXELSX) : 96;
  const int dpiY = dc->GetDeviceCaps(LOGPIXELSY) > 0 ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
  if (toHimetric) {
    // Fractions are lost here, as the device context converts whole units only.
    CPoint p(static_cast<int>(std::lround(container->x)), static_cast<int>(std::lround(container->y)));
    if (size) {
      // Sizes are converted as CSize because a point conversion would also apply the origin of the
      // device context.
      CSize s(p.x, p.y);
      dc->LPtoDP(&s);
      p = CPoint(s.cx, s.cy);
    } else {
      dc->LPtoDP(&p);
    }
    // One inch is 2540 HIMETRIC units: at 96 dpi, 48 pixels give 1270, and the other branch turns
    // 1270 back into 48.
    himetric->x = MulDiv(p.x, 2540, dpiX);
    himetric->y = MulDiv(p.y, 2540, dpiY);
  } else {
    CPoint p(MulDiv(himetric->x, dpiX, 2540), MulDiv(himetric->y, dpiY, 2540));
    if (size) {
      CSize s(p.x, p.y);
      dc->DPtoLP(&s);
      p = CPoint(s.cx, s.cy);
    } else {
      dc->DPtoLP(&p);
    }
    container->x = static_cast<float>(p.x);
    container->y = static_cast<float>(p.y);
  }
  // Every path that obtained the device context ends here; a return added above would have to
  // release it too.
  ReleaseControlDC(id, dc);
  return S_OK;
}

// ---- CWindowlessControl ------------------------------------------------------------

CWindowlessControl::~CWindowlessControl() { DestroyWindow(); }

BOOL CWindowlessControl::CreateControl(REFCLSID clsid, const char*, DWORD style, const CRect& rect, CWnd* parent,
                                       UINT id) {
  if (parent == nullptr) return FALSE;
  // The parent must be the host window of a living container; any other window makes the call
  // fail.
  COleControlContainerEx* container = COleControlContainerEx::FromWindow(parent);
  if (container == nullptr) return FALSE;
  // Comes after the checks, so a wrong parent leaves the present control in place. If creation
  // fails after this, the wrapper is empty.
  DestroyWindow();
  return container->CreateControl(this, clsid, style, rect, id);
}

void CWindowlessControl::DestroyWindow() {
  if (site_ == nullptr) return;
  COleControlSiteEx* site = site_;
  // Both links are cut before the site is destroyed, so a nested call returns at once and the
  // site's destructor has no wrapper left to touch.
  site_ = nullptr;
  site->wrapper_ = nullptr;
  site->GetContainer()->DestroySite(site);
}

BOOL CWindowlessControl::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT flags) {
  // The window to insert after is ignored; without a control the answer is FALSE.
  return site_ != nullptr ? site_->SetWindowPos(x, y, cx, cy, flags) : FALSE;
}

IUnknown* CWindowlessControl::GetControlUnknown() const {
  return site_ != nullptr ? site_->GetControlUnknown() : nullptr;
}

// The pointer is empty without a control or when the control offers no IDispatch, so callers must
// test it.
tk::com::ComPtr<IDispatch> CWindowlessControl::GetDispatch() const {
  tk::com::ComPtr<IDispatch> dispatch;
  if (IUnknown* control = GetControlUnknown(); control != nullptr)
    control->QueryInterface(IDispatch::iid, dispatch.PutVoid());
  return dispatch;
}
