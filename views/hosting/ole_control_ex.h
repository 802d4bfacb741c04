// Windowless hosting of controls inside a view's drawing: the view's
// control container with the editor's additions, the editor-side record of
// each site, and the window object through which editor code creates and
// drives one control.
//
// The container is the window layer's (CControlContainer: the OLE site,
// windowless activation, message routing, capture and focus, drops). What
// is added here: every site gets its own substitute id, so that any number
// of controls may be created with the same control id; a site keeps its
// style word and a position provider (the figure that shows the control),
// and draws its control at the provider's rectangle through IViewObject;
// the container tells the hosting view when the focus moves, asks it
// before a control becomes UI-active and when a control wants a new layout.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/figures/gr_condition_host.h"
#include "platform/ui/control_host.h"
#include "platform/ui/mini_frame.h"  // the SWP_ flags of SetWindowPos

class COleControlContainerEx;
class COleControlSiteEx;
class CWindowlessControl;

// What the hosting window (the condition view) answers its container.
class IControlContainerView {
 public:
  // The focus site of the container changed.
  virtual void OnControlFocus() = 0;
  // Whether the control of `site` may become UI-active.
  virtual BOOL CanActivateControl(COleControlSiteEx* site) = 0;
  // The control of `site` asked for a new layout.
  virtual void OnControlLayoutRequest(COleControlSiteEx* site) = 0;
  // A key pressed while a control has the focus, before the control gets
  // it; TRUE: the view took it (the control does not see it).
  virtual BOOL OnKeyBeforeControl(UINT virtualKey) { return FALSE; }

 protected:
  ~IControlContainerView() = default;
};

// The site of one control as the editor sees it. Owned by its container;
// it goes when its control is destroyed.
class COleControlSiteEx {
 public:
  COleControlSiteEx(COleControlContainerEx* container, UINT id, CWindowlessControl* wrapper, DWORD style);
  ~COleControlSiteEx();
  COleControlSiteEx(const COleControlSiteEx&) = delete;
  COleControlSiteEx& operator=(const COleControlSiteEx&) = delete;

  // The substitute id under which the container knows the control.
  UINT GetId() const { return id_; }
  COleControlContainerEx* GetContainer() const { return container_; }
  CWindowlessControl* GetWrapper() const { return wrapper_; }
  // The control object (no reference added).
  IUnknown* GetControlUnknown() const;
  BOOL IsWindowless() const;
  // The control's rectangle in the host's client coordinates.
  CRect GetRect() const;

  // The stored style, with WS_DISABLED while the control's Enabled reads
  // FALSE and WS_BORDER while its BorderStyle reads 1.
  DWORD GetStyle() const;
  // WS_EX_CLIENTEDGE while the control's Appearance reads 1.
  DWORD GetExStyle() const;
  // Changes the stored style; the disabled and border bits go to the
  // control's Enabled and BorderStyle properties.
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  // SWP_HIDEWINDOW hides, SWP_SHOWWINDOW shows; unless both SWP_NOMOVE and
  // SWP_NOSIZE the control moves (keeping what the flags say).
  BOOL SetWindowPos(int x, int y, int cx, int cy, UINT flags);
  // The previous visibility; 0 hides, 1, 4 and 5 show, other values change nothing.
  BOOL ShowWindow(int cmd);
  // Gives the control the keyboard focus.
  void SetFocus();
  // Makes the control UI-active (IOleObject::DoVerb with OLEIVERB_UIACTIVATE,
  // the host window and the site rectangle); the control takes the focus.
  HRESULT UIActivate();
  // Takes the control out of UI activation (its in-place object's
  // UIDeactivate): it ends an operand edit and shows no selection.
  void UIDeactivate();
  // Takes the keyboard focus from the control when it has it (the site's
  // own SetFocus (FALSE)).
  void KillFocus();
  // Passes a message of the host's window to a windowless control; TRUE
  // when it answered S_OK.
  BOOL OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  void OnAmbientPropertyChange(DISPID id);
  // Draws a visible windowless control into `dc` through its IViewObject,
  // at the position provider's rectangle (else at the site rectangle).
  void Draw(CDC* dc);

  void SetPositionProvider(IProvidePosition* provider) { provider_ = provider; }
  IProvidePosition* GetPositionProvider() const { return provider_; }

 private:
  friend class COleControlContainerEx;
  friend class CWindowlessControl;
  COleControlContainerEx* container_;
  UINT id_;
  CWindowlessControl* wrapper_;  // not owned; null once the wrapper let go
  DWORD style_;
  DWORD styleMask_ = WS_GROUP | WS_TABSTOP;
  IProvidePosition* provider_ = nullptr;
};

// The control container of a window that hosts windowless controls (the
// condition view). It lives as long as its window object.
class COleControlContainerEx : public CControlContainer {
 public:
  COleControlContainerEx(CWnd* host, IControlContainerView* view = nullptr);
  ~COleControlContainerEx() override;

  // The extended container of a window; null when it has none.
  static COleControlContainerEx* FromWindow(const CWnd* window);

  // Creates the control for `wrapper` (which gets the new site) at `rect`;
  // FALSE when it could not be created (nothing is left behind).
  // `controlId` is the wrapper's id; the site gets an id of its own.
  BOOL CreateControl(CWindowlessControl* wrapper, REFCLSID clsid, DWORD style, const CRect& rect, UINT controlId,
                     COleControlSiteEx** site = nullptr);
  // Destroys the control of `site` (the site goes with it).
  void DestroySite(COleControlSiteEx* site);

  // The first visible windowless site, in creation order, whose rectangle
  // holds the point (client coordinates); null for none.
  COleControlSiteEx* SiteFromPoint(int x, int y) const;
  // Draws every visible windowless control whose position meets `update`
  // (logical units of `dc`); one without a position provider always.
  // Without `placed`, only those without a position provider (a view whose
  // figures draw their controls).
  void DrawWindowlessControls(CDC* dc, const CRect& update, bool placed = true);
  // The windowless site with the keyboard focus; null for none.
  COleControlSiteEx* GetFocusSite() const;
  COleControlSiteEx* FindSite(UINT id) const;
  std::vector<COleControlSiteEx*> GetSites() const;
  size_t GetSiteCount() const { return sites_.size(); }

  // The formats in which condition data travel between the controls and
  // the clipboard or a drag: condition XML first, then plain text.
  static std::vector<UINT> ConditionTransferFormats();

  // Whether the windowless control under `point` (client pixels) asks for
  // the text cursor (control_cursor: the sites' IControlCursorSite).
  BOOL WantsTextCursorAt(CPoint point) const;

 protected:
  // The sites offer the window layer's dialog service (control_dialogs.h),
  // the desktop's clipboard and the window layer's drag for condition
  // data (control_transfer.h), and the text cursor (ole_control.h).
  HRESULT QuerySiteService(UINT id, REFIID riid, void** ppv) override;
  void OnControlFocus(UINT id, BOOL gotFocus) override;
  BOOL CanActivateControl(UINT id) override;
  void OnControlLayoutRequest(UINT id) override;
  // The container's units are the logical units of the view's drawing DC:
  // they go to device pixels through its mapping and from pixels to
  // HIMETRIC at its resolution (and back).
  HRESULT TransformControlCoords(UINT id, POINTL* himetric, POINTF* container, DWORD flags) override;
  // Offers the view the keys for the focused control first.
  BOOL OnHookedMessage(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  IControlContainerView* view_;
  UINT nextId_ = 0x4000;  // substitute ids of the sites
  std::vector<std::unique_ptr<COleControlSiteEx>> sites_;  // in creation order
  // The text cursor each control asked for, by the container's site id.
  class CTextCursor;
  std::map<UINT, tk::com::ComPtr<CTextCursor>> textCursors_;
};

// The window object through which editor code creates and drives one
// control. It holds the control's site while the control exists.
class CWindowlessControl {
 public:
  CWindowlessControl() = default;
  virtual ~CWindowlessControl();
  CWindowlessControl(const CWindowlessControl&) = delete;
  CWindowlessControl& operator=(const CWindowlessControl&) = delete;

  // Creates the control in `parent`'s control container; FALSE without a
  // parent, when the parent has no container, or when the control could
  // not be created.
  BOOL CreateControl(REFCLSID clsid, const char* windowName, DWORD style, const CRect& rect, CWnd* parent,
                     UINT id);
  // Destroys the control (and its site); the wrapper stays.
  void DestroyWindow();
  // With a site: the site's SetWindowPos; without one nothing moves (FALSE).
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);

  COleControlSiteEx* GetControlSite() const { return site_; }
  UINT GetDlgCtrlID() const { return id_; }
  // The control object (no reference added); null without a control.
  IUnknown* GetControlUnknown() const;
  // The control's dispatch interface (AddRef'd); null without one.
  tk::com::ComPtr<IDispatch> GetDispatch() const;

 private:
  friend class COleControlContainerEx;
  friend class COleControlSiteEx;
  COleControlSiteEx* site_ = nullptr;
  UINT id_ = 0;
};
