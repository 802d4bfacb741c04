/*
 * Carries out the calls a container makes on an embedded control and passes messages, keys,
 * drawing and state on to the virtual methods a control class overrides. The site comes first:
 * window, focus, scroll bars and repainting are each obtained by querying site_ for a further
 * interface at the moment of the call. DoVerbOn sets active_ and hwnd_, DoInPlaceDeactivate clears
 * them, and the helpers refuse or do nothing while the control is inactive. Saving to a stream and
 * to a storage share SavedState and WriteAll, and loading from a storage ends in the stream
 * DoLoad.
 */
#include "platform/control/control_base.h"

#include <algorithm>

namespace tk::control {

using tk::com::ComPtr;
using tk::com::Variant;

CControlCore::~CControlCore() = default;

// ---- site and ambient properties ----------------------------------------------------

HRESULT CControlCore::DoSetClientSite(IOleClientSite* site) {
  if (site_.Get() == site) return S_OK;
  // This must run while site_ still holds the old site, since that site destroys the window and is
  // told of the deactivation.
  if (site_) DoInPlaceDeactivate();  // the old site keeps nothing of ours
  site_ = site;
  if (site_) {
    // The cached values are refreshed before the hook, so that OnAmbientChanged already sees the
    // new site's colours and font. Without a site neither runs and the last values stay.
    ReadAmbient(DISPID_UNKNOWN_AMBIENT);
    OnAmbientChanged(DISPID_UNKNOWN_AMBIENT);
  }
  return S_OK;
}

HRESULT CControlCore::DoGetClientSite(IOleClientSite** site) {
  if (site == nullptr) return E_POINTER;
  return site_.CopyTo(site);
}

Variant CControlCore::Ambient(DISPID id) const {
  ComPtr<IDispatch> ambient;
  Variant v;
  if (!site_ || FAILED(site_.As(&ambient))) return v;
  // A fresh Variant is returned here, so nothing a failed call may have left in v reaches the
  // caller.
  if (FAILED(tk::com::InvokeDispatch(ambient.Get(), id, DISPATCH_PROPERTYGET, {}, &v))) return Variant();
  return v;
}

// A cached value is replaced only when the answer has exactly the expected type; an empty or
// differently typed answer keeps the previous one, at first the default from the header.
void CControlCore::ReadAmbient(DISPID changed) {
  auto wanted = [changed](DISPID id) { return changed == DISPID_UNKNOWN_AMBIENT || changed == id; };
  if (wanted(DISPID_AMBIENT_BACKCOLOR))
    if (const Variant v = Ambient(DISPID_AMBIENT_BACKCOLOR); v.Type() == VT_I4) back_ = static_cast<COLORREF>(v.lVal);
  if (wanted(DISPID_AMBIENT_FORECOLOR))
    if (const Variant v = Ambient(DISPID_AMBIENT_FORECOLOR); v.Type() == VT_I4) fore_ = static_cast<COLORREF>(v.lVal);
  if (wanted(DISPID_AMBIENT_USERMODE))
    if (const Variant v = Ambient(DISPID_AMBIENT_USERMODE); v.Type() == VT_BOOL) userMode_ = v.boolVal != 0;
  if (wanted(DISPID_AMBIENT_FONT))
    if (const Variant v = Ambient(DISPID_AMBIENT_FONT); v.Type() == VT_BSTR) font_ = v.ToUtf8();
}

HRESULT CControlCore::DoAmbientPropertyChange(DISPID id) {
  // An id other than the four cached ones changes no field here, but still reaches the hook and
  // causes a repaint.
  ReadAmbient(id);
  OnAmbientChanged(id);
  Invalidate();
  return S_OK;
}

// ---- activation and the window through the site -------------------------------------

HRESULT CControlCore::DoVerbOn(LONG verb, LPCRECT pos) {
  // The rectangle is stored before the verb is judged, so an already active control takes the new
  // position although nothing else happens.
  if (pos != nullptr) pos_ = *pos;
  if (verb == OLEIVERB_HIDE || active_) return S_OK;
  if (verb != OLEIVERB_PRIMARY && verb != OLEIVERB_SHOW && verb != OLEIVERB_INPLACEACTIVATE &&
      verb != OLEIVERB_UIACTIVATE)
    return E_NOTIMPL;
  ComPtr<IOleInPlaceSite> inPlace;
  // S_FALSE is a success code that means no, so the answer is compared with S_OK instead of being
  // tested with FAILED.
  if (!site_ || FAILED(site_.As(&inPlace)) || inPlace->CanInPlaceActivate() != S_OK) return E_UNEXPECTED;
  // Only `either` is decided here, and anew at each activation; the two fixed kinds keep what the
  // constructor set.
  if (kind_ == ControlKind::either) {
    ComPtr<IOleInPlaceSiteWindowless> windowlessSite;
    windowless_ = SUCCEEDED(site_.As(&windowlessSite)) && windowlessSite->CanWindowlessActivate() == S_OK;
  }
  // The window is made before active_ is set: if that fails, the control stays inactive and a
  // later verb can try again.
  if (!IsWindowless()) {
    ComPtr<IControlWindowSite> windows;
    if (FAILED(site_.As(&windows))) return E_UNEXPECTED;
    HWND hwnd = 0;
    const HRESULT hr = windows->CreateControlWindow(ControlWindowTarget(), &pos_, &hwnd);
    if (FAILED(hr)) return hr;
    hwnd_ = hwnd;
  }
  // Set before the site and the control are told, because Invalidate, TakeFocus and SetScrollBar
  // do nothing useful while active_ is false and OnActivated may want them.
  active_ = true;
  inPlace->OnInPlaceActivate();
  OnActivated();
  return S_OK;
}

HRESULT CControlCore::DoInPlaceDeactivate() {
  if (!active_) return S_OK;
  // The hook runs while the window still exists and active_ is true. After it active_ drops first,
  // so a call that comes back during the teardown returns at once instead of deactivating twice.
  OnDeactivating();
  active_ = false;
  ComPtr<IControlWindowSite> windows;
  // A windowless control has hwnd_ 0 and skips this, but its site is still told of the
  // deactivation below.
  if (hwnd_ != 0 && site_ && SUCCEEDED(site_.As(&windows))) windows->DestroyControlWindow();
  hwnd_ = 0;
  ComPtr<IOleInPlaceSite> inPlace;
  if (site_ && SUCCEEDED(site_.As(&inPlace))) inPlace->OnInPlaceDeactivate();
  return S_OK;
}

HRESULT CControlCore::DoGetWindow(HWND* hwnd) {
  if (hwnd == nullptr) return E_POINTER;
  *hwnd = hwnd_;
  return hwnd_ != 0 ? S_OK : E_FAIL;
}

HRESULT CControlCore::DoSetObjectRects(LPCRECT pos) {
  if (pos == nullptr) return E_POINTER;
  pos_ = *pos;
  return S_OK;
}

void CControlCore::Invalidate(const CRect* rect) {
  ComPtr<IControlWindowSite> windows;
  // Quietly does nothing while inactive, which lets DoLoad and DoAmbientPropertyChange call it in
  // any state.
  if (active_ && site_ && SUCCEEDED(site_.As(&windows))) windows->InvalidateControl(rect);
}

HRESULT CControlCore::TakeFocus() {
  ComPtr<IControlWindowSite> windows;
  if (!active_ || !site_ || FAILED(site_.As(&windows))) return E_UNEXPECTED;
  return windows->SetControlFocus();
}

HRESULT CControlCore::SetScrollBar(int bar, const SCROLLINFO& info) {
  ComPtr<IControlWindowSite> windows;
  // Unlike TakeFocus this also needs a window, so a windowless control gets E_UNEXPECTED.
  if (!active_ || hwnd_ == 0 || !site_ || FAILED(site_.As(&windows))) return E_UNEXPECTED;
  return windows->SetControlScrollInfo(bar, &info);
}

HRESULT CControlCore::DoGetDropTarget(IDropTarget** target) {
  if (target == nullptr) return E_POINTER;
  *target = nullptr;
  // The target was cleared first because the default override answers E_NOTIMPL without touching
  // it.
  return GetDropTargetFor(target);
}

// ---- messages, keys, events ----------------------------------------------------------

HRESULT CControlCore::DoWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (result == nullptr) return E_POINTER;
  // The control writes into a local, so the caller's result changes only when the message was
  // handled.
  LRESULT r = 0;
  try {
    if (!OnMessage(msg, wParam, lParam, r)) return S_FALSE;
  } catch (...) {
    return E_UNEXPECTED;  // nothing thrown crosses into the container
  }
  *result = r;
  return S_OK;
}

HRESULT CControlCore::DoTranslateAccelerator(MSG* msg) {
  if (msg == nullptr) return E_POINTER;
  // The control has first choice of the key, then the container through its site; S_FALSE means
  // that nobody took it.
  if (OnKey(*msg)) return S_OK;
  ComPtr<IOleControlSite> control;
  if (site_ && SUCCEEDED(site_.As(&control))) return control->TranslateAccelerator(msg, 0);
  return S_FALSE;
}

HRESULT CControlCore::DoFreezeEvents(BOOL freeze) {
  // Freezes nest: two of them need two releases before events flow again. A surplus release stays
  // at 0, as max(0, 0 - 1) is 0.
  frozen_ = freeze ? frozen_ + 1 : std::max(0, frozen_ - 1);
  return S_OK;
}

HRESULT CControlCore::FireEvent(DISPID id, const std::vector<Variant>& args) {
  if (EventsFrozen()) return S_FALSE;
  return FireToSinks(id, args);
}

// ---- drawing into any DC ---------------------------------------------------------------

HRESULT CControlCore::DoDraw(CDC* dc, LPCRECT bounds) {
  if (dc == nullptr || bounds == nullptr) return E_POINTER;
  try {
    // Being inside the try block, the guard also restores the DC when OnDraw throws.
    CDCStateGuard keep(*dc);  // the container finds its DC as it left it
    OnDraw(*dc, CRect(*bounds));
  } catch (...) {
    return E_UNEXPECTED;
  }
  return S_OK;
}

HRESULT CControlCore::DoViewDraw(DWORD aspect, CDC* draw, const RECTL* bounds) {
  if (aspect != DVASPECT_CONTENT) return E_INVALIDARG;
  if (draw == nullptr || bounds == nullptr) return E_POINTER;
  const CRect r(bounds->left, bounds->top, bounds->right, bounds->bottom);
  return DoDraw(draw, &r);
}

// ---- the state as bytes -------------------------------------------------------------------

namespace {

HRESULT WriteAll(IStream* stream, const std::vector<BYTE>& bytes) {
  ULONG written = 0;
  const HRESULT hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  if (FAILED(hr)) return hr;
  // A stream may report success after a short write; that counts as a failure here.
  return written == bytes.size() ? S_OK : E_FAIL;
}

}  // namespace

HRESULT CControlCore::DoLoad(IStream* stream) {
  if (stream == nullptr) return E_POINTER;
  std::vector<BYTE> bytes;
  BYTE chunk[4096];
  // Reads until S_FALSE or a short chunk. A state of exactly 4096 bytes fills the first chunk, so
  // a second read is needed to find the end.
  for (;;) {
    ULONG read = 0;
    const HRESULT hr = stream->Read(chunk, sizeof chunk, &read);
    if (FAILED(hr)) return hr;
    // Checked before the insert, which would otherwise read past the end of chunk.
    if (read > sizeof chunk) return E_UNEXPECTED;
    bytes.insert(bytes.end(), chunk, chunk + read);
    // Tested after each chunk, so an endless stream is given up at most one chunk beyond the
    // limit; exactly 16777216 bytes still pass.
    if (bytes.size() > kMaxStateBytes) return E_FAIL;
    if (hr == S_FALSE || read < sizeof chunk) break;
  }
  HRESULT hr;
  try {
    hr = LoadState(bytes);
  } catch (...) {
    return E_UNEXPECTED;
  }
  if (SUCCEEDED(hr)) {
    dirty_ = false;
    Invalidate();
  }
  return hr;
}

HRESULT CControlCore::SavedState(std::vector<BYTE>& bytes) {
  HRESULT hr;
  try {
    hr = SaveState(bytes);
  } catch (...) {
    return E_UNEXPECTED;
  }
  // The same limit as in DoLoad, so no state is written that could not be read back.
  if (SUCCEEDED(hr) && bytes.size() > kMaxStateBytes) return E_FAIL;
  return hr;
}

HRESULT CControlCore::DoSave(IStream* stream, BOOL clearDirty) {
  if (stream == nullptr) return E_POINTER;
  std::vector<BYTE> bytes;
  HRESULT hr = SavedState(bytes);
  if (FAILED(hr)) return hr;
  hr = WriteAll(stream, bytes);
  if (SUCCEEDED(hr) && clearDirty) dirty_ = false;
  return hr;
}

// The state in a storage: the stream "Contents" holds what IPersistStreamInit
// would write. The state is made before the stream is replaced, so that a
// failed save leaves the stored state as it was.
HRESULT CControlCore::DoLoad(IStorage* storage) {
  if (storage == nullptr) return E_POINTER;
  tk::com::ComPtr<IStream> stream;
  const HRESULT hr = storage->OpenStream(kContentsStream, STGM_READ | STGM_SHARE_EXCLUSIVE, &stream);
  if (FAILED(hr)) return hr;
  return DoLoad(stream.Get());
}

HRESULT CControlCore::DoSave(IStorage* storage) {
  if (storage == nullptr) return E_POINTER;
  std::vector<BYTE> bytes;
  HRESULT hr = SavedState(bytes);
  if (FAILED(hr)) return hr;
  tk::com::ComPtr<IStream> stream;
  hr = storage->CreateStream(kContentsStream, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, &stream);
  if (FAILED(hr)) return hr;
  hr = WriteAll(stream.Get(), bytes);
  // This path has no clearDirty choice: a complete write always clears the flag, a failed one
  // leaves it set.
  if (SUCCEEDED(hr)) dirty_ = false;
  return hr;
}

HRESULT CControlCore::DoGetSizeMax(ULONGLONG* size) {
  if (size == nullptr) return E_POINTER;
  std::vector<BYTE> bytes;
  // The size is found by making the whole state, so it is exact for this moment but costs as much
  // as preparing a save.
  const HRESULT hr = SavedState(bytes);
  if (FAILED(hr)) return hr;
  *size = bytes.size();
  return S_OK;
}

HRESULT CControlCore::DoInitNew() {
  try {
    InitState();
  } catch (...) {
    return E_UNEXPECTED;
  }
  // Cleared after InitState, so that a SetModified call made in there does not leave a new control
  // marked as changed.
  dirty_ = false;
  return S_OK;
}

}  // namespace tk::control
