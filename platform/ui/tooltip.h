// Tooltips of rectangles of windows: a tooltip control holds tools (a
// window, an id, a rectangle of its client area, a text or a request for
// the text when the tip is shown). The window of a tool passes its mouse
// messages to RelayEvent; when the pointer comes into a tool, the tool's
// text is shown as the window's tip, and a tool whose text is asked for
// sends TTN_NEEDTEXT to its window first, every time it is shown.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/wnd.h"

constexpr UINT TTN_NEEDTEXT = static_cast<UINT>(-520);
// A tool text asked for when the tip is shown.
inline constexpr const char* LPSTR_TEXTCALLBACK = "\x01textcallback";

// TTN_NEEDTEXT (WM_NOTIFY to the tool's window; hdr.idFrom is the tool's
// id): the handler puts the text into `text`.
struct NMTTDISPINFO {
  NMHDR hdr;
  std::string text;
  LPARAM lParam = 0;
};

class CToolTipCtrl : public CWnd {
 public:
  // The control belongs to `parent` (its tools may be any windows).
  BOOL Create(CWnd* parent, DWORD style = 0);
  BOOL DestroyWindow() override;

  // A tool of `wnd`: `rect` in its client area (null: all of it); `text`
  // or LPSTR_TEXTCALLBACK. A tool with the same window and id is replaced.
  BOOL AddTool(CWnd* wnd, const std::string& text, LPCRECT rect = nullptr, UINT_PTR id = 0);
  void DelTool(CWnd* wnd, UINT_PTR id = 0);
  void SetToolRect(CWnd* wnd, UINT_PTR id, LPCRECT rect);
  void UpdateTipText(const std::string& text, CWnd* wnd, UINT_PTR id = 0);
  int GetToolCount() const { return static_cast<int>(tools_.size()); }
  // Off: no tip is shown (the shown one goes).
  void Activate(BOOL active);
  // Takes the tool window's mouse messages (others are ignored).
  void RelayEvent(const MSG* msg);
  // Hides the tip shown now.
  void Pop();
  // The text shown now ("" when none) and the tool it belongs to.
  std::string GetShownText() const { return shownText_; }
  BOOL GetShownTool(HWND* hwnd, UINT_PTR* id) const;

 private:
  struct Tool {
    HWND hwnd;
    UINT_PTR id;
    CRect rect;
    bool wholeClient;
    std::string text;
  };
  Tool* Find(HWND hwnd, UINT_PTR id);
  Tool* At(HWND hwnd, CPoint client);
  void Show(Tool* tool);

  std::vector<Tool> tools_;  // in the order they were added
  bool active_ = true;
  HWND shownWnd_ = 0;
  UINT_PTR shownId_ = 0;
  bool shown_ = false;
  std::string shownText_;
  HWND parent_ = 0;
};
