// A window that contains embedded controls (see ole_control.h for the
// contract). It creates a control by CLSID or ProgID, gives it a site with
// the ambient properties, lets it make its child window, sizes, shows and
// focuses it, offers it the keyboard messages before dispatch and sinks its
// events, which arrive at OnControlEvent. Controls are reached by their
// child id.
//
// A control that activates without a window (it answers
// IOleInPlaceObjectWindowless and makes none) is windowless: the container
// passes it the mouse messages over its rectangle (to the one that took a
// button-down until the button is up again) and the keyboard messages while
// it has the focus (FocusControl), and draws it in OnDraw (DrawControls, for
// containers with an OnDraw of their own).
#pragma once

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

class CControlHost : public CWnd {
 public:
  CControlHost();
  ~CControlHost() override;

  // Creates, sites and activates the control at `rect` (client coordinates)
  // with child id `id`; without WS_VISIBLE in `style` its window starts
  // hidden. `classText` is a "{...}" CLSID or a ProgID. Fails with
  // E_INVALIDARG for an id in use, E_UNEXPECTED without a window of its own,
  // else the creation's or activation's failure (nothing is left behind).
  // With `state` the control loads it (IPersistStreamInit::Load) before it
  // activates, else a control that keeps a state starts new (InitNew); a
  // failed load fails the creation.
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
  BOOL MoveControl(UINT id, const CRect& rect);
  BOOL ShowControl(UINT id, BOOL show);
  BOOL FocusControl(UINT id);
  BOOL IsWindowless(UINT id) const;
  // Draws the windowless controls (in creation order) at their rectangles.
  void DrawControls(CDC* dc);
  std::vector<UINT> GetControlIds() const;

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
  // Drags over the host's window go to the windowless control under the
  // pointer (its IOleInPlaceObjectWindowless::GetDropTarget); moving from
  // one control to another leaves the first. The target is the host's.
  BOOL RegisterControlDrops();
  COleDropTarget* GetControlDropTarget() const { return drops_.get(); }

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
  // Key messages for a control's window go to the control first.
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnDraw(CDC* dc) override { DrawControls(dc); }
  // WM_DESTROY closes the controls after the host's OnDestroy (which may
  // still save their state), however the host's window goes.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class tk::ui::CControlSite;
  friend class tk::ui::CControlDrops;
  tk::ui::CControlSite* Find(UINT id) const;
  void Close(tk::ui::CControlSite* site);

  std::vector<tk::com::ComPtr<tk::ui::CControlSite>> sites_;
  UINT keyOwner_ = 0;  // the windowless control with the focus (0: none)
  UINT mouseOwner_ = 0;  // the windowless control that took a button-down (0: none)
  bool mouseOwned_ = false;
  COLORREF back_ = RGB(255, 255, 255);
  COLORREF fore_ = RGB(0, 0, 0);
  std::string font_ = "DejaVu Sans 9";
  BOOL userMode_ = TRUE;
  std::unique_ptr<COleDropTarget> drops_;
};
