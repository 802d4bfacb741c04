// Frames: the main frame, MDI main and child frames, menus and docking. A
// frame routes commands to its active view first, then to its own handlers,
// then to the application; it updates the command UI of its toolbars, status
// bar and menus from the same route.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/accelerators.h"
#include "platform/ui/dock_state.h"
#include "platform/ui/recent_files.h"
#include "platform/ui/wnd.h"

class wxMenu;
class wxMenuBar;
class wxAuiManager;
class CControlBar;
class CToolBar;
class CStatusBar;
class CView;
struct CCreateContext;

// Menu item flags.
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

// A menu or popup menu. Items are command ids with texts ('&' marks the
// mnemonic, "\t" the accelerator text).
class CMenu {
 public:
  CMenu();
  ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  BOOL CreatePopupMenu();
  BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, const std::string& text = {});
  // The submenu goes into this menu.
  BOOL AppendPopup(std::unique_ptr<CMenu> sub, const std::string& text);
  // The same at position `pos` (0 first; past the end: appended).
  BOOL InsertPopup(int pos, std::unique_ptr<CMenu> sub, const std::string& text);
  // The label of the submenu at `pos` ('&' included); "" when the item
  // there is no submenu.
  std::string GetPopupText(int pos) const;
  // The submenu at `pos`, to be read or changed in place; the answer does
  // not own it and must not outlive this menu. Null when there is none.
  std::unique_ptr<CMenu> GetSubMenu(int pos) const;
  UINT EnableMenuItem(UINT id, UINT enable);
  UINT CheckMenuItem(UINT id, UINT check);
  int GetMenuItemCount() const;
  UINT GetMenuItemID(int pos) const;  // 0 for separators, (UINT)-1 for popups
  // Shows the menu at screen coordinates; the chosen command goes to `owner`
  // as WM_COMMAND, or with TPM_RETURNCMD is returned instead (0: none). The
  // owner's command updates set the items' states first, except with
  // TPM_NONOTIFY (a menu of entries that are no commands).
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner);
  // Makes this a popup menu holding the items of popup `index` of menu
  // resource `menuId` (context menus), with the popup's name in `title` when
  // given; FALSE when the resource or popup is missing.
  BOOL LoadPopupMenu(UINT menuId, int index = 0, std::string* title = nullptr);
  // The text of item `id` ('&' and accelerator text included); "" when absent.
  std::string GetMenuString(UINT id) const;
  // Takes an item (a separator too, by position) out of the menu and
  // deletes it: `item` is a command id (MF_BYCOMMAND) or a position
  // (MF_BYPOSITION). FALSE when there is none.
  BOOL RemoveMenu(UINT item, UINT flags);

 private:
  friend struct tk::ui::WxAccess;
  wxMenu* Release();  // hands the wx menu to a new owner
  wxMenu* menu_ = nullptr;
  std::unique_ptr<wxMenu> owned_;  // until a menu bar or parent menu takes it
};

class CFrameWnd : public CWnd {
 public:
  CFrameWnd();
  ~CFrameWnd() override;

  // A top-level frame (the SDI main window or a tool frame).
  virtual BOOL Create(const std::string& title, const CRect& rect = CRect(0, 0, 800, 600));

  // ---- menu -------------------------------------------------------------------
  // The frame's menu bar: each popup of `menu` becomes a menu of the bar.
  void SetMenuBar(std::vector<std::pair<std::string, std::unique_ptr<CMenu>>> menus);
  // The recent files go where the menus hold ID_FILE_MRU_FILE1 (that item's
  // text, grayed, stands while the list is empty); the menus follow the list
  // when they open and on RefreshRecentFileMenu. The caller keeps the list
  // (null: the menus stay as they are).
  void SetRecentFileList(const CRecentFileList* list, std::size_t maxChars = 40);
  void RefreshRecentFileMenu();
  // The menu bar from menu resource `menuId`: each popup becomes a menu of
  // the bar (a plain command item at the top is refused: FALSE).
  BOOL LoadMenuBar(UINT menuId);
  // The menus of the bar (0 without a bar) and menu `index` of it, to be
  // changed in place; the answer does not own the menu and must not
  // outlive the bar. Null outside the bar.
  int GetMenuBarCount() const;
  std::unique_ptr<CMenu> GetMenuBarMenu(int index) const;

  // ---- views and routing ---------------------------------------------------------
  // Makes the frame's views from `context` (called by document templates
  // after the frame's window exists). Default: one view of the context's
  // kind filling the frame. FALSE fails the frame.
  virtual BOOL OnCreateClient(CCreateContext* context);
  // A view of the context's kind as child `id` of the frame, owned by the
  // frame; it becomes the active view when there is none.
  CView* CreateView(CCreateContext* context, UINT id = 0xE900);

  // The active view; null when none was set or it has gone since.
  CWnd* GetActiveView() const { return CWnd::FromHandle(activeView_); }
  // Makes `view` the active view; with `notify` the views are told
  // (CView::OnActivateView: the old one FALSE, the new one TRUE).
  void SetActiveView(CWnd* view, BOOL notify = TRUE);
  bool OnCmdMsg(UINT id, Query query, CCmdUI* ui) override;
  // Updates toolbars, status bar panes of this frame (and its active child).
  virtual void OnUpdateCmdUI();
  void SetMessageText(const std::string& text);
  // WM_SETMESSAGESTRING (wParam a string id, else lParam a text) shows the
  // prompt of a command (its string up to '\n') in the message pane;
  // AFX_IDS_IDLEMESSAGE the idle prompt. WM_MENUSELECT (LOWORD(wParam) the
  // highlighted command, HIWORD its flags; for an item with MF_POPUP the
  // first command of the popup, found by descending into first popups;
  // flags 0xFFFF: the menu closed) shows the command's prompt, the idle
  // prompt once the menu closed.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The command whose prompt the message pane shows (AFX_IDS_IDLEMESSAGE
  // once the menu closed, 0 for a popup).
  UINT GetTrackedCommand() const { return tracking_; }

  // Context-help mode: the help cursor over the frame until the next mouse
  // button; `done` gets the window under a left click and the screen point
  // (null window: Escape or the right button cancelled the mode).
  void BeginContextHelp(std::function<void(CWnd* target, CPoint screen)> done);
  bool IsInContextHelp() const { return static_cast<bool>(helpDone_); }
  void EndContextHelp(CWnd* target, CPoint screen);
  // Key messages for this frame and its children are looked up in the
  // frame's accelerator table (made from `entries`, owned by the frame)
  // before they are dispatched; a match sends its command to the frame.
  BOOL LoadAccelTable(const ACCEL* entries, int count);
  // The same from accelerator resource `resourceId`.
  BOOL LoadAccelTable(UINT resourceId);
  HACCEL GetAccelTable() const { return m_hAccelTable; }
  BOOL PreTranslateMessage(MSG* msg) override;

  // ---- control bars ------------------------------------------------------------
  void EnableDocking(DWORD sides = 0xF000);
  // `position`: the bar's place in the row (0 first; -1 leaves it to the frame).
  void DockControlBar(CControlBar* bar, UINT dockBarId = AFX_IDW_DOCKBAR_TOP, int row = 0, int position = -1);
  void FloatControlBar(CControlBar* bar, CPoint screenPos);
  void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay = FALSE);
  // Whether the bar may dock at the frame's sides; a docked bar that may not
  // floats where it is.
  void AllowBarDocking(CControlBar* bar, bool allow);
  bool IsBarDockingAllowed(const CControlBar* bar) const;
  CControlBar* GetControlBar(UINT id) const;
  void GetDockState(CDockState& state) const;
  // Applies the records; bars the frame does not have are skipped.
  void SetDockState(const CDockState& state);
  virtual void RecalcLayout();

  BOOL GetWindowPlacement(WINDOWPLACEMENT* wp) const;
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* wp);

  // Not public API: bars register here when they are created on the frame.
  void AddBar(CControlBar* bar);
  void RemoveBar(CControlBar* bar);
  void SetStatusBarObject(CStatusBar* bar);
  CStatusBar* GetStatusBar() const;

 protected:
  unsigned EventsWanted() const override { return kSize | kFocus; }
  HACCEL m_hAccelTable = 0;

 private:
  friend struct tk::ui::WxAccess;
  // For frames that create their own toolkit frame.
  void AttachFrame(wxWindow* frame);
  void UpdateMenu(wxMenu* menu);
  void UpdateRecentFiles(wxMenu* menu);
  std::vector<CControlBar*> Bars() const;  // the live ones

  std::unique_ptr<wxAuiManager> aui_;
  // Links to windows that may go before the frame are handles.
  HWND activeView_ = 0;
  std::vector<HWND> bars_;
  HWND statusBar_ = 0;
  std::vector<tk::ui::WndPtr<CView>> views_;  // made by CreateView
  const CRecentFileList* recent_ = nullptr;
  std::size_t recentChars_ = 40;
  std::string recentPlaceholder_;
  UINT tracking_ = 0;
  std::function<void(CWnd*, CPoint)> helpDone_;
};

class CMDIChildWnd;

// The MDI main frame: child frames as tabs of its client area; bars dock
// around it.
class CMDIFrameWnd : public CFrameWnd {
 public:
  ~CMDIFrameWnd() override { DestroyWindow(); }  // with this class's WM_DESTROY
  BOOL Create(const std::string& title, const CRect& rect = CRect(0, 0, 800, 600)) override;
  // WM_DESTROY also destroys the child frames (after the frame's OnDestroy),
  // while the frame's window still stands.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  CMDIChildWnd* MDIGetActive() const;
  void MDIActivate(CMDIChildWnd* child);
  void MDINext();
  // Shows two child frames side by side: `right` moves into a tab area of
  // its own on the right half of the client area, `left` stays in the left
  // one. False when either is not a child of this frame or both are one.
  bool MDITileSideBySide(CMDIChildWnd* left, CMDIChildWnd* right);
  bool OnCmdMsg(UINT id, Query query, CCmdUI* ui) override;
  void OnUpdateCmdUI() override;
  void RecalcLayout() override;

 private:
  friend class CMDIChildWnd;
  // Tells the child frames that the activation moved to `child` (null: none).
  void ActivationMoved(CMDIChildWnd* child);
  HWND activeChild_ = 0;  // the child told last that it is active
};

class CMDIChildWnd : public CFrameWnd {
 public:
  BOOL Create(const std::string& title, CMDIFrameWnd* parent);
  BOOL Create(const std::string& title, const CRect& rect) override { return FALSE; }
  CMDIFrameWnd* GetMDIFrame() const;
  void MDIActivate();

  // WM_MDIACTIVATE: the activation moved from `deactivated` to `activated`
  // (either may be null); the frame losing it is told first, then the one
  // gaining it. Default: the frame's active view is told (OnActivateView).
  virtual void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  HWND parent_ = 0;
};
