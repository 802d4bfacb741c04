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

#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/ui/ole_control.h"
#include "platform/ui/wnd.h"

namespace tk::ui {
class CControlSite;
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
  HRESULT CreateControl(const std::string& classText, const CRect& rect, UINT id, DWORD style = WS_VISIBLE);
  HRESULT CreateControl(REFCLSID clsid, const CRect& rect, UINT id, DWORD style = WS_VISIBLE);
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
  BOOL DestroyWindow() override;
  void OnDraw(CDC* dc) override { DrawControls(dc); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class tk::ui::CControlSite;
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
};
