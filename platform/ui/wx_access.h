// The toolkit side of the window classes, for platform/ui's own sources only.
// The public headers show no wxWidgets type: what a window class keeps of
// the toolkit (its wx window, event handler, docking manager, menus, ...) is
// private and reached through WxAccess here. Code outside platform/ui never
// includes this header.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/bars.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/edit.h"
#include "platform/ui/frame.h"
#include "platform/ui/wnd.h"

class wxArrayString;
class wxAuiNotebook;
class wxColourData;
class wxCursor;
class wxDataObject;
class wxEvtHandler;
class wxFont;
class wxFontData;
class wxMenu;
class wxPageSetupDialogData;
class wxPoint;
class wxPrintDialogData;
class wxString;
class wxTextCtrl;
class wxWindow;

namespace tk::ui {

struct WxAccess {
  // ---- windows
  static wxWindow* Window(const CWnd* w) { return w != nullptr ? w->wx_ : nullptr; }
  // Where the window's wx events are bound; it leaves the window with the object.
  static wxEvtHandler* Events(const CWnd* w) { return w != nullptr ? w->events_.get() : nullptr; }
  // The window hands its key messages to the window layer.
  static bool TakesKeys(const CWnd& w) { return (w.EventsWanted() & CWnd::kKeys) != 0; }
  static void Attach(CWnd& w, wxWindow* window, UINT id, DWORD style) { w.Attach(window, id, style); }

  // ---- frames, menus, bars
  static wxAuiManager* Aui(const CFrameWnd* f) { return f != nullptr ? f->aui_.get() : nullptr; }
  static void AttachFrame(CFrameWnd& f, wxWindow* frame) { f.AttachFrame(frame); }
  static wxMenu* Menu(const CMenu& m) { return m.menu_; }
  static wxMenu* Release(CMenu& m) { return m.Release(); }
  // A menu someone else owns (the menu bar's).
  static void SetMenu(CMenu& m, wxMenu* menu) { m.menu_ = menu; }
  static void AttachBar(CControlBar& b, CFrameWnd* frame, wxWindow* window, UINT id, bool toolbar) {
    b.AttachBar(frame, window, id, toolbar);
  }

  // ---- dialogs and edits
  static wxWindow* DlgItem(const CDialogControls& d, int id) { return d.GetDlgItemWx(id); }
  static wxTextCtrl* Text(const CEdit& e) { return e.Text(); }

  // ---- drag and drop, common dialogs
  static std::unique_ptr<wxDataObject> DataObject(const COleDataSource& s) { return s.MakeDataObject(); }
  static void TakePaths(CFileDialog& d, const wxArrayString& chosen) { d.TakePaths(chosen); }
  static void TakeResult(CFontDialog& d, const wxFontData& data) { d.TakeResult(data); }
  static void TakeResult(CColorDialog& d, const wxColourData& data) { d.TakeResult(data); }
  static void TakeResult(CPrintDialog& d, const wxPrintDialogData& data) { d.TakeResult(data); }
  static void TakeResult(CPageSetupDialog& d, const wxPageSetupDialogData& data) { d.TakeResult(data); }
};

inline wxWindow* WxOf(const CWnd* w) { return WxAccess::Window(w); }
inline wxWindow* WxOf(const CWnd& w) { return WxAccess::Window(&w); }
inline wxEvtHandler* EventsOf(const CWnd* w) { return WxAccess::Events(w); }
inline wxEvtHandler* EventsOf(const CWnd& w) { return WxAccess::Events(&w); }

// A rectangle's top left corner as the toolkit's point.
wxPoint TopLeftOf(const CRect& r);
// A toolkit string in UTF-8.
std::string Utf8Of(const wxString& s);

// Font requests and what the toolkit's font dialog shows (points at the
// screen's 96 dpi).
wxFont FontFromLogFont(const LOGFONT& lf);
LOGFONT LogFontFromFont(const wxFont& font);

// The toolkit's cursor of a cursor handle (a blank one for 0).
wxCursor CursorOf(HCURSOR cursor);
// While a local input loop pumps the toolkit (PeekMessage), input that
// arrives for a window is queued for the loop instead of being handled:
// true when the message was queued.
bool QueueLocalInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// While a window answers WM_SETCURSOR for a pointer event: where on the
// screen that event found the pointer. GetCursorPos answers with it, as the
// handlers that ask (a control under the pointer, the chart's cursor) would
// otherwise each ask the display, a round trip, on every move.
std::optional<wxPoint> PointerOfSetCursorAnswer();
// Lets GetAsyncKeyState ask the display (once the toolkit is up).
void InstallPhysicalKeyQuery();
// A drag resting on the tab of a child frame that is not shown brings that
// frame to the front (the tabs take no drop themselves).
void RaiseTabsUnderDrags(wxAuiNotebook* tabs);

}  // namespace tk::ui

// The virtual key of a toolkit key code (0 when it has none).
UINT VirtualKeyFromWx(int wxKeyCode);
