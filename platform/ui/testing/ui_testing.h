// What the window layer's own tests need to look at and drive below the
// public interface: the toolkit start without a main loop, event pumping, the
// state of menus, tool images, dialog items and drag data, and answers for
// the common dialogs. For tests only (library tk_ui_testing); it shows no
// toolkit type either.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/bars.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/frame.h"
#include "platform/ui/lists.h"

namespace tk::ui::testing {

// Starts the toolkit once for the test program, without its main loop (the
// tests pump events themselves); false without a display. The toolkit is
// shut down when the tests are done, not at exit. A failed toolkit check
// fails the running test.
bool ToolkitUp();
// Lets the toolkit handle what is pending (paints, sizes, destroys).
void Pump();
// Pumps until `done` answers true; false when it still does not after
// `limitMs` (events from the display server arrive when they arrive).
bool PumpUntil(const std::function<bool()>& done, int limitMs = 5000);
// Changes `property` (a number) of the top-level window of `wnd` on the
// display, as the toolkit does. The property change events its top-level
// window gets for `property` while `during` runs, counted once a marker
// property changed after `during` has come back (the display reports the
// changes in their order); -1 when the marker did not come back.
void ChangeTopLevelProperty(const CWnd& wnd, const std::string& property, long value);
int TopLevelPropertyEvents(const CWnd& wnd, const std::string& property, const std::function<void()>& during);

// ---- keys as the user gives them: events from the display server to the
// top-level window of `focus`, after `focus` took the keyboard focus; the
// toolkit hands them to whichever window has the focus, as typed keys.
// `vk` is a VK_ code (letters, digits, the navigation and editing keys);
// false when the key cannot be sent.
bool KeyDown(CWnd& focus, UINT vk, bool shift = false, bool control = false);
bool KeyUp(CWnd& focus, UINT vk, bool shift = false, bool control = false);
bool PressKey(CWnd& focus, UINT vk, bool shift = false, bool control = false);
// Types the characters of `text` (UTF-8), each pressed and released.
bool TypeText(CWnd& focus, const std::string& text);
// The user works a scroll bar of the window: `code` SB_LINEDOWN, SB_THUMBTRACK, ...
// (`pos` for the thumb, in the bar's own counting from 0).
void ScrollBarEvent(CWnd& wnd, bool vertical, UINT code, int pos = 0);
// The position the toolkit's scroll bar shows (from 0); -1 without a bar.
int ToolkitScrollPos(const CWnd& wnd, bool vertical);
// Counts the toolkit's layouts of a window (the allocations of its widget)
// while it lives.
class ToolkitLayouts {
 public:
  explicit ToolkitLayouts(const CWnd& wnd);
  ~ToolkitLayouts();
  ToolkitLayouts(const ToolkitLayouts&) = delete;
  ToolkitLayouts& operator=(const ToolkitLayouts&) = delete;
  int Count() const { return count_; }

 private:
  void* widget_ = nullptr;
  unsigned long handler_ = 0;
  int count_ = 0;
};
// One turn of the wheel over the window (`notches` > 0: away from the user),
// with Ctrl held when `control`.
void WheelEvent(CWnd& wnd, int notches, bool control = false);
// The tip the toolkit shows for the window ("" when none).
std::string WindowToolTip(const CWnd& wnd);
// The toolkit asks the window for the cursor, as when the pointer moves
// over `clientPoint`; true when the window set one.
bool AskCursor(CWnd& wnd, CPoint clientPoint);

// While it lives, posted messages are dispatched when the toolkit is idle
// (as the application's loop does), and a modal run still going `limitMs`
// after it started (or after the guard was made) is ended with IDCANCEL and
// fails the test: a hung run does not hold the tests after it.
class ModalRunGuard {
 public:
  explicit ModalRunGuard(int limitMs = 60000);
  ~ModalRunGuard();
  ModalRunGuard(const ModalRunGuard&) = delete;
  ModalRunGuard& operator=(const ModalRunGuard&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// While it lives, every message box the window layer shows is recorded with
// its title and text, and answered with OK once it is on the screen (from
// the idle time of the box's own modal run). A box still up after
// `limitMs` fails the program (it writes why and exits with 3).
class MessageBoxWatch {
 public:
  struct Box {
    std::string title;
    std::string text;
  };
  explicit MessageBoxWatch(int limitMs = 30000);
  ~MessageBoxWatch();
  MessageBoxWatch(const MessageBoxWatch&) = delete;
  MessageBoxWatch& operator=(const MessageBoxWatch&) = delete;
  // The boxes shown and answered so far.
  const std::vector<Box>& Boxes() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// ---- menus of a frame's menu bar
struct MenuItemInfo {
  UINT id = 0;
  std::string label;  // '&' and accelerator text included
  bool separator = false;
  bool popup = false;
  bool enabled = true;
};
std::vector<std::string> MenuBarTitles(const CFrameWnd& frame);
std::vector<MenuItemInfo> MenuItems(const CFrameWnd& frame, int menuIndex);
// Chooses item `position` of menu `menuIndex` as the user would; false when there is none.
bool ChooseMenuItem(CFrameWnd& frame, int menuIndex, int position);
// Chooses item `position` of menu `menuIndex` as the toolkit's handler of
// a click on it does (its command goes through the toolkit's guarded event
// path); false when there is none.
bool ActivateMenuItem(CFrameWnd& frame, int menuIndex, int position);

// ---- pixels of images the toolkit shows
struct Image {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;  // row by row
  COLORREF At(int x, int y) const { return pixels.at(static_cast<std::size_t>(y * width + x)); }
};
Image ToolImage(const CToolBar& bar, UINT id);
std::string ToolTip(const CToolBar& bar, UINT id);
// A right click at `clientPoint` of the frame's own window (where the docking
// manager draws the bars' captions).
void RightClickFrame(CFrameWnd& frame, CPoint clientPoint);
// The pointer moves over button `id` (0: off the bar) as the user moves it; false when there is none.
bool HoverToolButton(CToolBar& bar, UINT id);
// Presses the arrow of drop-down button `id` as the user would; false when there is none.
bool PressDropDownArrow(CToolBar& bar, UINT id);
// Image `index` of a report list's small image list (the header's images).
Image ListImage(const CListCtrl& list, int index);
// A double click of the left button at `x` of a report list's header row
// and the button's release, as the toolkit delivers them; false when the
// list has no header.
bool DoubleClickListHeader(CListCtrl& list, int x);
// What the window shows on the screen now, client area only.
Image WindowPixels(const CWnd& wnd);
// How often the tabs of the MDI frame drew themselves (their docking
// manager's drawing) while `during` ran; -1 when the frame has no tabs.
int TabsDrawings(CMDIFrameWnd& frame, const std::function<void()>& during);

// ---- windows and dialog items
struct TopLevelInfo {
  HWND owner = 0;  // the window it floats over
  bool caption = false;
  bool resizable = false;
  bool shown = false;
};
TopLevelInfo TopLevel(const CWnd& wnd);
// A dialog unit size in pixels of the window's font.
CSize DialogUnitsToPixels(const CWnd& wnd, CSize units);
CSize ClientSize(const CWnd& wnd);
struct DialogItemInfo {
  std::string kind;  // "check", "edit", "list" (drop-down list), "combo", "button", "text", ...
  CPoint position;   // in the dialog's client area
  bool enabled = false;
  bool editable = false;
  int count = 0;  // entries of lists
};
// False when the dialog has no item `id`.
bool DialogItem(const CDialogControls& dialog, int id, DialogItemInfo& info);
// The screen rectangle of item `id` of the dialog window `dialog`, also of
// a window another module's copy of the window layer made (false: none).
bool DialogItemScreenRect(HWND dialog, int id, RECT* rect);
// The user picks entry `index` of list or combo box `id` (false: no such list or entry).
bool ChooseListEntry(CDialogControls& dialog, int id, int index);
// The user clicks an arrow of spin control `id` (false: no such control).
bool ClickSpin(CDialogControls& dialog, int id, bool up);
// The user types `text` into edit `id` (replacing its text; the edit tells
// EN_CHANGE) or clicks check box `id` (it toggles and tells BN_CLICKED);
// false when there is no such control.
bool EnterText(CDialogControls& dialog, int id, const std::string& text);
bool ClickCheckBox(CDialogControls& dialog, int id);
// The innermost modal dialog running now (a window object of the window
// layer); null when none runs.
CWnd* RunningModalDialog();
// Makes `child` fill the client area of `parent`, also when it is resized.
void FillClientArea(CWnd& parent, CWnd& child);

// ---- drag and drop, fonts
// The formats the drag offers, by their exchange names ("text" for CF_TEXT).
std::vector<std::string> DragFormats(const COleDataSource& source);
// The bytes a drag carries under exchange name `name`; false when it has none.
bool DragBytes(const COleDataSource& source, const std::string& name, std::vector<BYTE>& bytes);
bool HasDropTarget(const CWnd& wnd);
// A font request after a trip through the toolkit's font (as the font dialog does).
LOGFONT ThroughToolkitFont(const LOGFONT& lf);

// ---- what the user chose in a common dialog
void AnswerFileDialog(CFileDialog& dialog, const std::vector<std::string>& chosen);
struct PrintAnswer {
  bool a4Landscape = false;
  int copies = 1;
  bool allPages = true;
  int fromPage = 0, toPage = 0;
};
void AnswerPrintDialog(CPrintDialog& dialog, const PrintAnswer& answer);
// Margins in millimetres: left, top, right, bottom.
void AnswerPageSetupDialog(CPageSetupDialog& dialog, const CRect& marginsMm);
void AnswerColorDialog(CColorDialog& dialog, COLORREF color);
void AnswerFontDialog(CFontDialog& dialog, const std::string& face, int points, bool bold, COLORREF color);

}  // namespace tk::ui::testing
