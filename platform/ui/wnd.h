// Windows. A CWnd owns a wxWidgets window and a handle from the window table;
// every wx event the window gets is turned into the classic message and
// passed to WindowProc, which calls the virtual handler for it. A window class
// overrides the handlers it needs (OnPaint, OnLButtonDown, OnTimer, ...) or
// WindowProc itself for WM_USER protocols and registered messages.
//
// The C++ object owns the window: destroying the object destroys the window.
// When the window goes first (DestroyWindow, or its parent went away), the
// object stays, without handle.
//
// WM_DESTROY (OnDestroy) reaches a window once, whichever way it goes:
// DestroyWindow sends it to the window and then to every window below it,
// all before any of them is torn down, and handles of them all are dead when
// it returns. An object deleted while its window lives can only run its
// most derived OnDestroy if the window is destroyed before the object's
// destructors run: owners therefore hold child windows in a WndPtr (or call
// DestroyWindow themselves) rather than delete them with their windows.
#pragma once

#include <memory>
#include <vector>
#include <string>
#include <utility>

#include "platform/base/geometry.h"
#include "platform/draw/dc.h"
#include "platform/draw/targets.h"
#include "platform/ui/cmd_target.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_table.h"

class wxWindow;
class wxPaintDC;
namespace tk::ui {
struct WxAccess;
}
class wxDC;
class wxEvtHandler;
class wxGraphicsContext;

// The drawing context of one paint of a window; valid inside OnPaint only.
class CPaintDC {
 public:
  explicit CPaintDC(class CWnd* wnd);
  ~CPaintDC();
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;

  CDC* operator->() { return dc_.get(); }
  CDC& dc() { return *dc_; }
  CRect m_rcPaint;  // client area to repaint

 private:
  std::unique_ptr<wxPaintDC> paint_;
  std::unique_ptr<wxGraphicsContext> gc_;
  std::unique_ptr<CDC> dc_;
};

// A drawing context for a window outside painting: tracker lines, rubber
// bands, drop feedback, measuring during layout. It draws on the screen at
// once; the next paint of the window draws over it. Its device is the
// window's client area at the screen's resolution.
class CClientDC {
 public:
  explicit CClientDC(class CWnd* wnd);
  ~CClientDC();
  CClientDC(const CClientDC&) = delete;
  CClientDC& operator=(const CClientDC&) = delete;

  CDC* operator->() { return dc_.get(); }
  CDC& dc() { return *dc_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<CDC> dc_;
};

class CWnd : public CCmdTarget, public IMessageTarget {
 public:
  CWnd();
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = 0;
  HWND GetSafeHwnd() const { return m_hWnd; }
  // The object of a live window handle, else null: links to windows whose
  // lifetimes are not the holder's are kept as handles and looked up here.
  static CWnd* FromHandle(HWND hwnd);
  void* NativeWindow() const override;

  // A plain child window (for views and custom controls).
  virtual BOOL Create(CWnd* parent, const CRect& rect, DWORD style, UINT id);
  virtual BOOL DestroyWindow();

  CWnd* GetParent() const;
  // The window's first child window (GW_CHILD) or its next sibling
  // (GW_HWNDNEXT), in the order they were made; null when there is none.
  CWnd* GetWindow(UINT command) const;
  UINT GetDlgCtrlID() const { return id_; }
  DWORD GetStyle() const { return style_; }

  // ---- geometry and state ----------------------------------------------------
  void GetClientRect(LPRECT rect) const;
  void GetWindowRect(LPRECT rect) const;  // screen coordinates
  void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
  void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
  void ClientToScreen(LPPOINT p) const;
  void ScreenToClient(LPPOINT p) const;
  BOOL ShowWindow(int cmd);
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  void SetWindowText(const std::string& text);
  std::string GetWindowText() const;

  // ---- painting -----------------------------------------------------------------
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
  void UpdateWindow();

  // Stops (and with UnlockWindowUpdate resumes) the window's painting while
  // many changes are made; what was invalidated meanwhile is painted after.
  // One window at a time: FALSE while another one is locked.
  BOOL LockWindowUpdate();
  void UnlockWindowUpdate();

  // ---- scroll bars ---------------------------------------------------------------------
  // The bars of a window created with WS_HSCROLL / WS_VSCROLL (bar SB_HORZ
  // or SB_VERT): range nMin..nMax, page, position, and the position the
  // thumb is dragged to (during SB_THUMBTRACK). A bar whose page holds the
  // whole range is hidden, or disabled with SIF_DISABLENOSCROLL.
  BOOL SetScrollInfo(int bar, const SCROLLINFO* info, BOOL redraw = TRUE);
  BOOL GetScrollInfo(int bar, SCROLLINFO* info, UINT mask = SIF_ALL) const;
  int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);  // answers the previous position
  int GetScrollPos(int bar) const;
  void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE);
  void GetScrollRange(int bar, int* minPos, int* maxPos) const;
  // Moves the client area's content by (dx, dy) pixels; what is uncovered is
  // invalidated (all of `scrollRect` when given; `clip` is not used).
  void ScrollWindow(int dx, int dy, LPCRECT scrollRect = nullptr, LPCRECT clip = nullptr);
  // While held, the bars keep what is set on them and show it once the last
  // hold ends: the lines of one wheel turn move a bar once. The window's own
  // answers (GetScrollInfo) follow every change at once.
  void HoldScrollBars();
  void ReleaseScrollBars();

  // ---- focus, capture, cursor ------------------------------------------------------
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetCapture();
  static CWnd* GetCapture();

  // ---- messages and timers -------------------------------------------------------
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
  BOOL KillTimer(UINT_PTR id);

  // ---- message handling ---------------------------------------------------------------
  // Subclassing: a hook sees every message that reaches the window (sent,
  // posted or from the toolkit) before the window's class does, the hook
  // added last first. It answers TRUE when it handled the message (`result`
  // is the answer) and FALSE to pass it on. The window does not own its
  // hooks; a hook removes itself before it goes.
  class IWindowHook {
   public:
    virtual ~IWindowHook() = default;
    virtual BOOL OnHookedMessage(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
  };
  void AddWindowHook(IWindowHook* hook);
  void RemoveWindowHook(IWindowHook* hook);
  LRESULT ReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Leaves the input message being handled to the toolkit's own handling of
  // the window as well: a native control (edit, combo box, list) types,
  // moves its caret, navigates. The base handlers of key, character and
  // mouse-button messages call it; a window class swallows a message by
  // handling it without calling the base handler (an in-place editor eats
  // Tab, Enter and Escape and passes the rest on). Windows of the layer's
  // own (views, bars) have no native handling: they get characters
  // whatever their key handlers do, as queued input would bring them.
  LRESULT Default();
  // Called for each message the loop retrieves for this window or a child,
  // innermost window first; true: handled, do not dispatch.
  virtual BOOL PreTranslateMessage(MSG* msg) { return FALSE; }
  // WM_COMMAND: routes the id (LOWORD(wParam)) through OnCmdMsg.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) { return FALSE; }

  virtual int OnCreate() { return 0; }
  virtual void OnDestroy() {}
  virtual void OnClose() { DestroyWindow(); }
  virtual void OnSize(UINT type, int cx, int cy) {}
  virtual void OnMove(int x, int y) {}
  virtual void OnPaint();  // default: fills nothing, calls OnDraw with the paint DC
  virtual void OnDraw(CDC* dc) {}
  virtual BOOL OnEraseBkgnd(CDC* dc) { return FALSE; }
  // The window that lost (gains) the focus; null when it is none of the
  // layer's windows or none at all.
  virtual void OnSetFocus(CWnd* oldWnd) {}
  virtual void OnKillFocus(CWnd* newWnd) {}
  virtual void OnActivate(UINT state, CWnd* other, BOOL minimized) {}
  virtual void OnShowWindow(BOOL show, UINT status) {}
  virtual void OnMouseMove(UINT flags, CPoint point) {}
  virtual void OnLButtonDown(UINT flags, CPoint point) { Default(); }
  virtual void OnLButtonUp(UINT flags, CPoint point) { Default(); }
  virtual void OnLButtonDblClk(UINT flags, CPoint point) { Default(); }
  virtual void OnRButtonDown(UINT flags, CPoint point) { Default(); }
  virtual void OnRButtonUp(UINT flags, CPoint point) { Default(); }
  virtual void OnRButtonDblClk(UINT flags, CPoint point) { Default(); }
  virtual void OnMButtonDown(UINT flags, CPoint point) { Default(); }
  virtual void OnMButtonUp(UINT flags, CPoint point) { Default(); }
  virtual BOOL OnMouseWheel(UINT flags, short delta, CPoint screenPoint) { return FALSE; }
  // Key messages: `repeat` is the repeat count, `flags` the high word of the
  // classic lParam (KF_ bits: scan code in the low byte, KF_EXTENDED,
  // KF_ALTDOWN, KF_REPEAT when the key was down before, KF_UP on release).
  // WM_CHAR carries the flags of the key press that made it.
  virtual void OnKeyDown(UINT vk, UINT repeat, UINT flags) { Default(); }
  virtual void OnKeyUp(UINT vk, UINT repeat, UINT flags) { Default(); }
  virtual void OnSysKeyDown(UINT vk, UINT repeat, UINT flags) { Default(); }
  virtual void OnSysKeyUp(UINT vk, UINT repeat, UINT flags) { Default(); }
  virtual void OnChar(UINT ch, UINT repeat, UINT flags) { Default(); }
  virtual void OnTimer(UINT_PTR id) {}
  virtual void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) {}
  virtual void OnVScroll(UINT code, UINT pos, CWnd* scrollBar) {}
  virtual void OnContextMenu(CWnd* wnd, CPoint screenPoint) {}
  // WM_SETCURSOR: the pointer moved over the window (hitTest HTCLIENT,
  // message WM_MOUSEMOVE). A window that sets the cursor (::SetCursor)
  // answers TRUE; FALSE leaves the window's own cursor.
  virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) { return FALSE; }
  virtual void OnCancelMode() {}

 protected:
  // The window GetFocus answers while the toolkit reports the focus in
  // this one: a control made of several windows names the part that has it.
  virtual CWnd* FocusedPart() { return this; }
  // Which events become messages: frames leave painting and input to wx.
  enum EventSet : unsigned { kPaint = 1, kMouse = 2, kKeys = 4, kFocus = 8, kSize = 16, kScroll = 32, kAll = 63 };
  virtual unsigned EventsWanted() const { return kAll; }

 private:
  friend struct tk::ui::WxAccess;  // the toolkit side of the window layer
  // Takes over a toolkit window made by a window class: handle, events, ownership.
  void Attach(wxWindow* window, UINT id, DWORD style);
  void BindEvents(unsigned set);
  void Detach();  // the window is going away: WM_DESTROY, handle dropped
  static void DetachBelow(wxWindow* window);  // the same for every window below

  void ApplyScrollBar(int bar, BOOL redraw);
  std::vector<IWindowHook*> hooks_;
  wxWindow* wx_ = nullptr;
  bool native_ = false;
  SCROLLINFO scroll_[2];  // the horizontal and vertical bar  // a native control with a handling of its own
  int scrollBarsHeld_ = 0;
  bool scrollBarHeldChange_[2] = {false, false};
  BOOL scrollBarHeldRedraw_[2] = {FALSE, FALSE};
  std::unique_ptr<wxEvtHandler> events_;
  UINT id_ = 0;
  DWORD style_ = 0;
  friend class CPaintDC;
};

namespace tk::ui {

// The window's scroll bars held for a scope (CWnd::HoldScrollBars).
class ScrollBarsHeld {
 public:
  explicit ScrollBarsHeld(CWnd& wnd) : wnd_(wnd) { wnd_.HoldScrollBars(); }
  ~ScrollBarsHeld() { wnd_.ReleaseScrollBars(); }
  ScrollBarsHeld(const ScrollBarsHeld&) = delete;
  ScrollBarsHeld& operator=(const ScrollBarsHeld&) = delete;

 private:
  CWnd& wnd_;
};

// Deletes a window object as its owner must: the window is destroyed first,
// while the object is whole, so that its own OnDestroy runs.
struct CWndDeleter {
  CWndDeleter() = default;
  template <class U>
  CWndDeleter(const std::default_delete<U>&) {}  // NOLINT: takes over std::make_unique's pointers
  void operator()(CWnd* wnd) const;
};
// An owned child window (or any window object an owner deletes).
template <class T>
using WndPtr = std::unique_ptr<T, CWndDeleter>;
template <class T, class... Args>
WndPtr<T> MakeWnd(Args&&... args) {
  return WndPtr<T>(std::make_unique<T>(std::forward<Args>(args)...));
}

}  // namespace tk::ui

// What CWnd::GetWindow walks to.
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_CHILD = 5;

// Cursor shapes by the classic ids.
constexpr UINT_PTR IDC_ARROW = 32512;
constexpr UINT_PTR IDC_IBEAM = 32513;
constexpr UINT_PTR IDC_WAIT = 32514;
constexpr UINT_PTR IDC_CROSS = 32515;
constexpr UINT_PTR IDC_SIZEALL = 32646;
constexpr UINT_PTR IDC_SIZEWE = 32644;
constexpr UINT_PTR IDC_SIZENS = 32645;

// The cursor set last (0: none, hidden).
HCURSOR GetCursor();

// Locks the painting of `hwnd` (see CWnd::LockWindowUpdate); 0 unlocks the
// locked window.
BOOL LockWindowUpdate(HWND hwnd);

// System settings window code asks for.
constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
// SPI_GETWHEELSCROLLLINES: the lines one wheel notch scrolls (3) into *(UINT*)param.
BOOL SystemParametersInfo(UINT action, UINT uiParam, void* param, UINT winIni);
constexpr UINT_PTR IDC_NO = 32648;
constexpr UINT_PTR IDC_HAND = 32649;
constexpr UINT_PTR IDC_APPSTARTING = 32650;
constexpr UINT_PTR IDC_HELP = 32651;
// The cursor handle of a standard shape (0 for an unknown id).
HCURSOR LoadCursor(UINT_PTR cursorId);
// A cursor drawn by a PNG picture whose point of action lies at
// (`hotX`, `hotY`) of the picture; 0 when the file cannot be read as a
// picture. Loading one file again gives the handle of the first load.
HCURSOR LoadCursorFromImage(const std::string& pngPath, int hotX, int hotY);
// The cursor `id` of the program's resources (a picture beside the
// language file, its point of action at the top left corner); 0 when the
// resources have no picture for it.
HCURSOR LoadResourceCursor(UINT id);
// Shows the cursor over the window under the mouse; returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// Windows by handle, whichever module's copy of the window layer made them
// (the host's sheet places the page a loaded module made). Each answers
// FALSE for a handle without a window on the display.
// Makes `child` a child window of `parent`, at the top left corner of its
// client area; FALSE also for a top-level child.
BOOL SetParent(HWND child, HWND parent);
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint = TRUE);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);  // screen coordinates
// The answer to WM_GETTEXT for `text`: copied into the buffer `lParam` of
// `wParam` bytes (terminating zero included); the bytes copied.
LRESULT CopyWindowTextOut(const std::string& text, WPARAM wParam, LPARAM lParam);
// TRUE when the window was visible before.
BOOL ShowWindow(HWND hwnd, int cmd);
