// Mini frames: small top-level windows that belong to an owner window and
// float above it (drop-down palettes and lists that the user may drag away).
// One client window fills the frame; activation and moves arrive as
// WM_ACTIVATE (OnActivate) and WM_MOVE (OnMove, screen position).
#pragma once

#include <string>

#include "platform/ui/frame.h"

constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD MFS_SYNCACTIVE = 0x0100;   // the owner keeps its active look
constexpr DWORD MFS_4THICKFRAME = 0x0200;  // sizing border on all four sides
constexpr DWORD MFS_THICKFRAME = 0x0400;
constexpr DWORD MFS_MOVEFRAME = 0x0800;
constexpr DWORD FWS_SNAPTOBARS = 0x4000;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

class CMiniFrameWnd : public CFrameWnd {
 public:
  // A mini frame over `owner` (null: the main window) at `rect` (screen).
  // WS_CAPTION gives it a small caption with the title (else none);
  // WS_THICKFRAME, MFS_THICKFRAME or MFS_4THICKFRAME a sizing border;
  // WS_VISIBLE shows it at once.
  BOOL CreateEx(CWnd* owner, const std::string& title, DWORD style, const CRect& rect);
  BOOL Create(const std::string& title, const CRect& rect = CRect(0, 0, 200, 150)) override {
    return CreateEx(nullptr, title, WS_CAPTION, rect);
  }
  CWnd* GetOwner() const { return CWnd::FromHandle(owner_); }  // null once it has gone

  // Screen position and size; SWP_NOMOVE, SWP_NOSIZE keep them, SWP_NOZORDER
  // leaves the stacking (else the frame comes to the top), SWP_SHOWWINDOW and
  // SWP_HIDEWINDOW show or hide it (SWP_NOACTIVATE: without taking the focus).
  BOOL SetWindowPos(int x, int y, int cx, int cy, UINT flags);

  // The window that fills the client area (a child of the frame).
  void SetClientWindow(CWnd* wnd);
  CWnd* GetClientWindow() const { return CWnd::FromHandle(client_); }
  void RecalcLayout() override;

 protected:
  void OnSize(UINT type, int cx, int cy) override { RecalcLayout(); }

 private:
  HWND owner_ = 0;
  HWND client_ = 0;
};

// The desktop's work area in screen coordinates (where floating windows go).
CRect GetDesktopWorkArea();
