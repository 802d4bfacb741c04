// Windows that contain embedded controls (see ole_control.h for the
// contract).
//
// `CControlContainer` is the control container of any window (a dialog, a
// plain window, a scrolling view): it hooks the window's messages
// (subclassing, CWnd::AddWindowHook), creates a control by CLSID or ProgID,
// gives it a site with the ambient properties, lets it make its child
// window, sizes, shows and focuses it, offers it the keyboard messages
// before dispatch (PreTranslateControlKeys) and sinks its events and its
// property changes, which arrive at OnControlEvent and
// OnControlPropertyChanged. Controls are reached by their child id.
// `CControlHost` is a plain window with a container of its own.
//
// A control that activates without a window (it answers
// IOleInPlaceObjectWindowless and makes none) is windowless: its site
// answers IOleInPlaceSiteWindowless. The container passes it the keyboard
// messages, WM_SETFOCUS, WM_CANCELMODE and WM_HELP while it has the focus
// (it asked for it through its site, or FocusControl gave it), and the mouse
// messages and WM_SETCURSOR while it holds the capture, else when they are
// over its rectangle (a button-down holds the mouse for the control until
// the button is up again); WM_SETFOCUS, WM_SETCURSOR and WM_LBUTTONUP reach
// the window's own handling as well. The container's owner draws the
// windowless controls in its OnDraw (DrawControls).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/ui/ole_control.h"
#include "platform/ui/wnd.h"

class COleDropTarget;

namespace tk::ui {
class CControlSite;
class CControlDrops;
}

class CControlContainer : private CWnd::IWindowHook {
 public:
  // The container of `host`'s controls; it lives as long as the window
  // object (the window may come and go).
  explicit CControlContainer(CWnd* host);
  ~CControlContainer() override;
  CControlContainer(const CControlContainer&) = delete;
  CControlContainer& operator=(const CControlContainer&) = delete;

  CWnd* GetHostWnd() const { return host_; }

  // Creates, sites and activates the control at `rect` (client coordinates)
  // with child id `id`; without WS_VISIBLE in `style` its window starts
  // hidden. `classText` is a "{...}" CLSID or a ProgID. Fails with
  // E_INVALIDARG for an id in use, E_UNEXPECTED while the host has no
  // window, else the creation's or activation's failure (nothing is left
  // behind). With `state` the control loads it (IPersistStreamInit::Load)
  // before it activates, else a control that keeps a state starts new
  // (InitNew); a failed load fails the creation.
  HRESULT CreateControl(const std::string& classText, const CRect& rect, UINT id, DWORD style = WS_VISIBLE,
                        const std::vector<BYTE>* state = nullptr);
  HRESULT CreateControl(REFCLSID clsid, const CRect& rect, UINT id, DWORD style = WS_VISIBLE,
                        const std::vector<BYTE>* state = nullptr);
  // Deactivates and closes the control; FALSE for an unknown id.
  BOOL DestroyControl(UINT id);
  void DestroyAllControls();

  // The control's object (null for an unknown id); no reference is added.
  IUnknown* GetControlUnknown(UINT id) const;
  template <class I>
  tk::com::ComPtr<I> GetControlInterface(UINT id) const {
    tk::com::ComPtr<I> out;
    if (IUnknown* u = GetControlUnknown(id); u != nullptr) u->QueryInterface(tk::com::IidOf<I>(), out.PutVoid());
    return out;
  }
  HWND GetControlWindow(UINT id) const;  // 0 while the control has no window
  // The drop target a control in a window of its own registered for its
  // window (IControlWindowSite::RegisterControlDropTarget); null: none.
  COleDropTarget* GetControlWindowDropTarget(UINT id) const;
  // A windowless control asks the host to draw where it was and where it
  // goes, unless `redraw` is false (the host draws anew anyway).
  BOOL MoveControl(UINT id, const CRect& rect, bool redraw = true);
  BOOL GetControlRect(UINT id, CRect* rect) const;
  BOOL ShowControl(UINT id, BOOL show);
  BOOL FocusControl(UINT id);
  BOOL IsWindowless(UINT id) const;
  // The windowless control with the keyboard focus, the one holding the
  // mouse capture (0: none).
  UINT GetFocusControl() const { return focusSite_; }
  // The windowless control with the focus loses it (it hears WM_KILLFOCUS);
  // the keyboard focus stays with the window.
  void ClearFocusControl();
  UINT GetCaptureControl() const { return captureSite_; }
  // The visible windowless control over a point (client coordinates), the
  // last made first; 0 for none.
  UINT ControlFromPoint(CPoint point) const;
  // Draws the windowless controls (in creation order) at their rectangles.
  void DrawControls(CDC* dc);
  std::vector<UINT> GetControlIds() const;

  // While inactive (a rubber band or an update runs), the controls' scroll
  // requests are ignored. Active from the start.
  void SetActive(BOOL active) { active_ = active; }
  BOOL IsActive() const { return active_; }
  // When windowless activation is not allowed, controls activate with a
  // window of their own (CanWindowlessActivate fails).
  void SetWindowlessAllowed(BOOL allowed) { windowlessAllowed_ = allowed; }
  BOOL IsWindowlessAllowed() const { return windowlessAllowed_; }

  // Key messages for a control's window (or for the host while a windowless
  // control has the focus) go to the control first; TRUE: it took the key.
  // The host's PreTranslateMessage calls it.
  BOOL PreTranslateControlKeys(MSG* msg);

  // ---- drawing into any DC, state, drops -------------------------------------------
  // Draws control `id` into `dc` at `bounds` (logical units) through its
  // IViewObject, for printing and previews; `targetDev` is the device the
  // drawing is meant for (null: `dc`). S_FALSE when the control has no
  // IViewObject (nothing drawn), E_INVALIDARG for an unknown id.
  HRESULT DrawControlTo(UINT id, CDC* dc, const CRect& bounds, CDC* targetDev = nullptr);
  // The control's state as bytes (IPersistStreamInit::Save, which clears
  // its changed mark); E_NOINTERFACE when the control keeps none.
  HRESULT SaveControlState(UINT id, std::vector<BYTE>& state);
  HRESULT LoadControlState(UINT id, const std::vector<BYTE>& state);
  // S_OK when the state changed since it was saved or loaded, S_FALSE when not.
  HRESULT IsControlDirty(UINT id);
  // The control's properties by name (IPersistPropertyBag), as VARIANTs;
  // E_NOINTERFACE when the control keeps none. Loading gives the control
  // the values of the map; names it does not find it leaves at their values.
  using PropertyMap = std::map<std::string, tk::com::Variant>;
  HRESULT SaveControlProperties(UINT id, PropertyMap& properties, BOOL saveAll = TRUE);
  HRESULT LoadControlProperties(UINT id, const PropertyMap& properties);
  // Drags over the host's window go to the windowless control under the
  // pointer (its IOleInPlaceObjectWindowless::GetDropTarget); moving from
  // one control to another leaves the first. The target is the container's.
  BOOL RegisterControlDrops();
  COleDropTarget* GetControlDropTarget() const { return drops_.get(); }
  // The same routing without registering it with the window, for a host
  // whose window has a drop target of its own that hands it the drags for
  // its controls (made on first use; null without a window).
  COleDropTarget* GetControlDropRouter();

  // ---- ambient properties ---------------------------------------------------------
  // Each setter tells every control (OnAmbientPropertyChange).
  void SetAmbientBackColor(COLORREF color);
  void SetAmbientForeColor(COLORREF color);
  void SetAmbientFont(const std::string& description);  // "Face points", e.g. "DejaVu Sans 9"
  void SetUserMode(BOOL userMode);
  void BroadcastAmbientPropertyChange(DISPID id);
  // The value of an ambient property; VT_EMPTY: the container has none.
  virtual tk::com::Variant GetAmbientProperty(DISPID id) const;

  // ---- from the controls ---------------------------------------------------------------
  // An event fired by control `id`; `args` in their natural order.
  virtual void OnControlEvent(UINT id, DISPID event, const std::vector<tk::com::Variant>& args) {}
  // A control got or lost the focus.
  virtual void OnControlFocus(UINT id, BOOL gotFocus) {}
  // A control reported a changed property (IPropertyNotifySink::OnChanged).
  virtual void OnControlPropertyChanged(UINT id, DISPID property) {}
  // Whether a control may become UI-active (its RequestUIActivate).
  virtual BOOL CanActivateControl(UINT id) { return TRUE; }
  // A control asked for a new layout (IOleClientSite::RequestNewObjectLayout).
  virtual void OnControlLayoutRequest(UINT id) {}
  // Further services the site of control `id` offers its control, asked
  // by QueryInterface for an interface the site does not answer itself
  // (control_dialogs.h: IControlDialogs). Must AddRef what it returns; the
  // default offers none.
  virtual HRESULT QuerySiteService(UINT id, REFIID riid, void** ppv) { return E_NOINTERFACE; }
  // A device context of the host's window for a windowless control
  // (IOleInPlaceSiteWindowless::GetDC): by default a client DC of the window
  // prepared as the host view prepares its DCs (CView::OnPrepareDC), clipped
  // to the control and to `rect`, or null for OLEDC_OFFSCREEN. A host with a
  // drawing context of its own answers it here and takes it back in
  // ReleaseControlDC.
  virtual CDC* GetControlDC(UINT id, LPCRECT rect, DWORD flags);
  virtual void ReleaseControlDC(UINT id, CDC* dc);
  // Maps points of the host's client area to the logical units of the DC
  // GetControlDC hands out, without making one (IControlMappingSite): the
  // window's device prepared as the host view prepares its DCs. FALSE
  // without a window. A host that answers GetControlDC itself answers this
  // as its DCs map.
  virtual BOOL MapClientToLogical(UINT id, POINT* points, UINT count);
  // A control asked to scroll the content by `extent` pixels (to show a part
  // of itself). The default scrolls a CScrollView host by the extent and
  // one line more in the same direction, kept within the content.
  virtual void OnControlScroll(UINT id, CSize extent);
  // A control asked to convert between the container's units and HIMETRIC
  // (IOleControlSite::TransformCoords). The window layer offers no
  // conversion: E_NOTIMPL; a host that knows its units answers it.
  virtual HRESULT TransformControlCoords(UINT id, POINTL* himetric, POINTF* container, DWORD flags) {
    return E_NOTIMPL;
  }

 protected:
  // The hook: routes the host's messages to the windowless controls.
  BOOL OnHookedMessage(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  friend class tk::ui::CControlSite;
  friend class tk::ui::CControlDrops;
  tk::ui::CControlSite* Find(UINT id) const;
  void Close(tk::ui::CControlSite* site);
  // Windowless focus and capture, set by the sites.
  void SetFocusSite(UINT id);
  void SetCaptureSite(UINT id) { captureSite_ = id; }
  BOOL RouteToSite(UINT id, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  CWnd* host_;
  // The class factories of the controls made here, by class id (released
  // after the controls).
  std::vector<std::pair<CLSID, tk::com::ComPtr<IClassFactory>>> factories_;
  std::vector<tk::com::ComPtr<tk::ui::CControlSite>> sites_;
  UINT focusSite_ = 0;  // the windowless control with the focus (0: none)
  UINT captureSite_ = 0;  // the windowless control that asked for the capture (0: none)
  UINT mouseOwner_ = 0;  // the windowless control that took a button-down (0: none)
  UINT uiActive_ = 0;  // the UI-active control (0: none)
  std::vector<std::unique_ptr<CClientDC>> controlDCs_;  // handed out by GetControlDC
  // The DCs lent for measuring and mapping (OLEDC_NODRAW; a control that
  // holds one may ask for another), kept from one loan to the next; a DC's
  // state is restored to the loan's start on return.
  struct CMeasureDC {
    std::unique_ptr<CClientDC> dc;
    int level = 0;  // its saved state while lent (0: not lent)
  };
  std::vector<CMeasureDC> measureDCs_;
  void DropMeasureDCs();
  bool mouseOwned_ = false;
  BOOL active_ = TRUE;
  BOOL windowlessAllowed_ = TRUE;
  COLORREF back_ = RGB(255, 255, 255);
  COLORREF fore_ = RGB(0, 0, 0);
  std::string font_ = "DejaVu Sans 9";
  BOOL userMode_ = TRUE;
  std::unique_ptr<COleDropTarget> drops_;
};

// A plain window that contains controls.
class CControlHost : public CWnd, public CControlContainer {
 public:
  CControlHost();
  ~CControlHost() override;

  BOOL PreTranslateMessage(MSG* msg) override { return PreTranslateControlKeys(msg); }
  void OnDraw(CDC* dc) override { DrawControls(dc); }
};
