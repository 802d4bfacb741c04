// The base of in-process controls (COM server modules that a CControlHost
// embeds; see platform/ui/ole_control.h for the hosting contract). It does
// the contract: the site and its ambient properties, in-place activation,
// the control's window made through the site, keys offered before the
// container sees them, frozen events, the state as bytes, and drawing into
// any DC the container hands over. A control class writes only its drawing,
// its messages and its saved state (which the container reaches through
// IPersistStreamInit and IPersistStorage):
//
//   class CCounter : public tk::control::CControl<ICounter> {
//    public:
//     CCounter() : CControl(CLSID_Counter, DIID_CounterEvents) {}
//     void OnDraw(CDC& dc, const CRect& bounds) override { ... }
//     bool OnMessage(UINT msg, WPARAM w, LPARAM l, LRESULT& result) override { ... }
//     HRESULT SaveState(std::vector<BYTE>& bytes) override { ... }
//     HRESULT LoadState(const std::vector<BYTE>& bytes) override { ... }
//   };
//
// A control module links tk_control, tk_com and tk_draw, never tk_ui: its
// window belongs to the container's window table, and it draws into the
// CDC it is handed. OnDraw runs inside a CDCStateGuard: whatever it selects
// or changes, the container finds its DC as it left it.
#pragma once

#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/draw/dc.h"
#include "platform/ui/ole_control.h"

namespace tk::control {

// A control keeps at most this much state; a longer stream is refused.
constexpr std::size_t kMaxStateBytes = 16u << 20;
// The stream of a container's storage that holds a control's state.
inline constexpr char kContentsStream[] = "Contents";

// Whether the control makes a window of its own (through its site) when it
// is activated, or is drawn and fed messages by its container; `either`
// activates windowless when the site lets it
// (IOleInPlaceSiteWindowless::CanWindowlessActivate answers S_OK), else
// with a window of its own.
enum class ControlKind { windowed, windowless, either };

// The contract without its COM identity: CControl below forwards the
// interfaces' calls here. Not used on its own.
class CControlCore {
 public:
  CControlCore(const CControlCore&) = delete;
  CControlCore& operator=(const CControlCore&) = delete;

  // ---- what a control class writes ------------------------------------------------
  // Draws the control into `bounds` (logical units of `dc`): its window's
  // client area, its rectangle in the container's window, or a printed page.
  virtual void OnDraw(CDC& dc, const CRect& bounds) = 0;
  // A message for the control's window (windowless: the container's messages
  // for its rectangle, points in the container's client coordinates); true:
  // handled, `result` is the answer.
  virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) { return false; }
  // A key message before the container dispatches it; true: the control takes it.
  virtual bool OnKey(const MSG& msg) { return false; }
  // The state as bytes. LoadState checks the bytes and leaves the state as
  // it was when it refuses them (E_FAIL or another failure).
  virtual HRESULT SaveState(std::vector<BYTE>& bytes) { return S_OK; }
  virtual HRESULT LoadState(const std::vector<BYTE>& bytes) { return bytes.empty() ? S_OK : E_FAIL; }
  // A new control without a saved state.
  virtual void InitState() {}
  // An ambient property changed (DISPID_UNKNOWN_AMBIENT: any of them, also
  // when the control got its site); the control is repainted afterwards.
  virtual void OnAmbientChanged(DISPID id) {}
  // The control became active (its window exists now) or is about to stop.
  virtual void OnActivated() {}
  virtual void OnDeactivating() {}
  // Windowless controls that take drops answer their drop target here.
  virtual HRESULT GetDropTargetFor(IDropTarget** target) { return E_NOTIMPL; }

  // ---- what the base gives it ---------------------------------------------------------
  HWND Window() const { return hwnd_; }  // 0 while inactive or windowless
  bool IsActive() const { return active_; }
  bool IsWindowless() const { return windowless_; }
  // Container client coordinates.
  const CRect& Position() const { return pos_; }
  COLORREF AmbientBackColor() const { return back_; }
  COLORREF AmbientForeColor() const { return fore_; }
  const std::string& AmbientFont() const { return font_; }  // "Face points"
  bool AmbientUserMode() const { return userMode_; }
  // Any ambient property, asked now; VT_EMPTY when the container has none.
  tk::com::Variant Ambient(DISPID id) const;
  // Repaints the control (null: all of it), in its own client coordinates.
  void Invalidate(const CRect* rect = nullptr);
  // Asks the container for the keyboard focus.
  HRESULT TakeFocus();
  // Sets a scroll bar of the control's window (see IControlScrollBars).
  HRESULT SetScrollBar(int bar, const SCROLLINFO& info);
  // The state changed since it was saved or loaded.
  void SetModified(bool modified = true) { dirty_ = modified; }
  bool IsModified() const { return dirty_; }
  // While the container holds events back (FreezeEvents), they are dropped: S_FALSE.
  bool EventsFrozen() const { return frozen_ > 0; }
  HRESULT FireEvent(DISPID id, const std::vector<tk::com::Variant>& args = {});
  IOleClientSite* Site() const { return site_.Get(); }

 protected:
  explicit CControlCore(ControlKind kind) : kind_(kind), windowless_(kind == ControlKind::windowless) {}
  virtual ~CControlCore();

  // The interfaces' calls (see CControl).
  HRESULT DoSetClientSite(IOleClientSite* site);
  HRESULT DoGetClientSite(IOleClientSite** site);
  HRESULT DoVerbOn(LONG verb, LPCRECT pos);
  HRESULT DoGetWindow(HWND* hwnd);
  HRESULT DoInPlaceDeactivate();
  HRESULT DoSetObjectRects(LPCRECT pos);
  HRESULT DoTranslateAccelerator(MSG* msg);
  HRESULT DoAmbientPropertyChange(DISPID id);
  HRESULT DoFreezeEvents(BOOL freeze);
  HRESULT DoGetDropTarget(IDropTarget** target);
  HRESULT DoWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
  HRESULT DoDraw(CDC* dc, LPCRECT bounds);
  HRESULT DoViewDraw(DWORD aspect, CDC* draw, const RECTL* bounds);
  HRESULT DoLoad(IStream* stream);
  HRESULT DoSave(IStream* stream, BOOL clearDirty);
  HRESULT DoGetSizeMax(ULONGLONG* size);
  HRESULT DoInitNew();
  HRESULT DoLoad(IStorage* storage);
  HRESULT DoSave(IStorage* storage);

 private:
  // The identity the site gets for the control's window, and its events.
  virtual IControlWindow* ControlWindowTarget() = 0;
  virtual HRESULT FireToSinks(DISPID id, const std::vector<tk::com::Variant>& args) = 0;
  void ReadAmbient(DISPID changed);
  HRESULT SavedState(std::vector<BYTE>& bytes);  // SaveState, bounded, nothing thrown

  ControlKind kind_;
  bool windowless_;  // how the control is (or will be) activated
  tk::com::ComPtr<IOleClientSite> site_;
  bool active_ = false;
  HWND hwnd_ = 0;
  CRect pos_;
  COLORREF back_ = RGB(255, 255, 255);
  COLORREF fore_ = RGB(0, 0, 0);
  std::string font_;
  bool userMode_ = true;
  int frozen_ = 0;
  bool dirty_ = false;
};

// A control of kind `kind` with class id `clsid` whose events go out through
// the dispatch interface `events`; `Extra` are the control's own interfaces.
template <class... Extra>
class CControl : public tk::com::ComObject<IOleObject, IOleInPlaceObjectWindowless, IOleInPlaceActiveObject,
                                           IOleControl, IControlWindow, IConnectionPointContainer, IViewObject,
                                           IPersistStreamInit, IPersistStorage, Extra...>,
                 public CControlCore {
 public:
  // ---- IOleObject
  HRESULT SetClientSite(IOleClientSite* site) override { return DoSetClientSite(site); }
  HRESULT GetClientSite(IOleClientSite** site) override { return DoGetClientSite(site); }
  HRESULT Close(DWORD) override { return DoInPlaceDeactivate(); }
  HRESULT DoVerb(LONG verb, const MSG*, IOleClientSite*, LONG, HWND, LPCRECT pos) override {
    return DoVerbOn(verb, pos);
  }
  HRESULT SetExtent(DWORD, SIZE*) override { return E_NOTIMPL; }
  HRESULT GetExtent(DWORD, SIZE*) override { return E_NOTIMPL; }

  // ---- IOleWindow, IOleInPlaceObject(Windowless), IOleInPlaceActiveObject
  HRESULT GetWindow(HWND* hwnd) override { return DoGetWindow(hwnd); }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT InPlaceDeactivate() override { return DoInPlaceDeactivate(); }
  HRESULT UIDeactivate() override { return S_OK; }
  HRESULT SetObjectRects(LPCRECT pos, LPCRECT) override { return DoSetObjectRects(pos); }
  HRESULT ReactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT GetDropTarget(IDropTarget** target) override { return DoGetDropTarget(target); }
  HRESULT TranslateAccelerator(MSG* msg) override { return DoTranslateAccelerator(msg); }
  HRESULT OnFrameWindowActivate(BOOL) override { return S_OK; }
  HRESULT OnDocWindowActivate(BOOL) override { return S_OK; }
  HRESULT EnableModeless(BOOL) override { return S_OK; }

  // ---- IOleControl
  HRESULT OnMnemonic(MSG*) override { return S_OK; }
  HRESULT OnAmbientPropertyChange(DISPID id) override { return DoAmbientPropertyChange(id); }
  HRESULT FreezeEvents(BOOL freeze) override { return DoFreezeEvents(freeze); }

  // ---- IControlWindow (also IOleInPlaceObjectWindowless::OnWindowMessage)
  HRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    return DoWindowMessage(msg, wParam, lParam, result);
  }
  HRESULT Draw(CDC* dc, LPCRECT bounds) override { return DoDraw(dc, bounds); }

  // ---- IViewObject
  HRESULT Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, CDC*, CDC* draw, const RECTL* bounds, const RECTL*,
               BOOL (*)(ULONG_PTR), ULONG_PTR) override {
    return DoViewDraw(aspect, draw, bounds);
  }

  // ---- IPersistStreamInit
  HRESULT GetClassID(CLSID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = clsid_;
    return S_OK;
  }
  HRESULT IsDirty() override { return IsModified() ? S_OK : S_FALSE; }
  HRESULT Load(IStream* stream) override { return DoLoad(stream); }
  HRESULT Save(IStream* stream, BOOL clearDirty) override { return DoSave(stream, clearDirty); }
  HRESULT GetSizeMax(ULONGLONG* size) override { return DoGetSizeMax(size); }
  HRESULT InitNew() override { return DoInitNew(); }

  // ---- IPersistStorage: the same state in the storage's stream "Contents".
  // The control keeps no storage between calls, so it has none to let go
  // of or take back.
  HRESULT InitNew(IStorage* storage) override { return storage == nullptr ? E_POINTER : DoInitNew(); }
  HRESULT Load(IStorage* storage) override { return DoLoad(storage); }
  HRESULT Save(IStorage* storage, BOOL) override { return DoSave(storage); }
  HRESULT SaveCompleted(IStorage*) override { return S_OK; }
  HRESULT HandsOffStorage() override { return S_OK; }

  // ---- IConnectionPointContainer
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) override {
    return tk::com::EnumConnectionPointsOf({&events_}, out);
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** out) override {
    return tk::com::FindConnectionPointIn({&events_}, riid, out);
  }

 protected:
  CControl(REFCLSID clsid, const IID& events, ControlKind kind = ControlKind::windowed)
      : CControlCore(kind), clsid_(clsid), events_(this, events) {}
  // A control lets go of its site and window before it goes.
  void FinalRelease() override { DoSetClientSite(nullptr); }
  // The point of the event sinks, for a control that offers further points.
  tk::com::ConnectionPoint<IDispatch>& EventsPoint() { return events_; }

 private:
  IControlWindow* ControlWindowTarget() override { return this; }
  HRESULT FireToSinks(DISPID id, const std::vector<tk::com::Variant>& args) override {
    return events_.FireDispatch(id, args);
  }

  CLSID clsid_;
  tk::com::ConnectionPoint<IDispatch> events_;
};

}  // namespace tk::control
