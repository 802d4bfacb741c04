// What the chart view's core asks of the window that shows it: the client
// area and the screen's resolution, the scroll bars, invalidation, the
// status bar's idle text, the zoom box, the keyboard state and the beep.
// The windowed chart view implements it; tests drive the core through a
// double of their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/geometry.h"
#include "platform/base/types.h"
#include "platform/draw/gdi.h"

class CActItem;
class CDC;
class CLObject;
class CGrObj;
class CStep;
class CTransition;
struct CActPropData;
struct CStepPropData;
struct CTransPropData;
class IChartDragSource;
class IClipboardStore;
class ITrackWindow;

class IChartWindow {
 public:
  virtual ~IChartWindow() = default;
  // The client area in pixels; empty before the window exists.
  virtual CSize GetClientSize() = 0;
  // Pixels per centimetre of the screen, horizontal and vertical.
  virtual CSize GetPixelsPerCm() = 0;
  virtual bool IsVisible() = 0;
  // The scroll position in pixels, the scroll sizes (total, page, line in
  // pixels) and a scroll to a position in pixels.
  virtual CPoint GetScrollPixels() = 0;
  virtual void SetScrollSizes(const CSize& total, const CSize& page, const CSize& line) = 0;
  virtual void ScrollToPixels(CPoint position) = 0;
  // Invalidates device pixels (null: the whole client area).
  virtual void Invalidate(const CRect* device, bool erase) = 0;
  // Paints what is invalid now.
  virtual void RedrawNow() = 0;
  // The status bar's idle text by its resource number (0 clears it).
  virtual void SetIdleText(UINT textId) = 0;
  // The zoom or automatic fit changed: the zoom box shows it.
  virtual void ZoomChanged(int zoom, bool autoFit) = 0;
  // MessageBeep with MB_ICONEXCLAMATION (0x30) or MB_ICONQUESTION (0x20).
  virtual void Beep(UINT type) = 0;
  // Whether a virtual key is down now.
  virtual bool IsKeyDown(unsigned virtualKey) = 0;
  // The mouse pointer in client pixels.
  virtual CPoint GetCursorClient() = 0;
  // Runs `work` with a device context of the window (for measuring text
  // while the figures are built).
  virtual void WithMeasureDC(const std::function<void(CDC&)>& work) = 0;
  // Runs the view's update with a hint that builds the figures again (the
  // chain shown changed); a window that does nothing leaves it to the core.
  virtual void UpdateWithHint(int hint) {}
  // Raises the block window that shows the view.
  virtual void BringToTop() {}
  // What the view shows changed (another chain, list or step): the block
  // window's title follows.
  virtual void TitleChanged() {}
  // The clipboard the view's copy and paste use; null when none.
  virtual IClipboardStore* GetClipboardStore() { return nullptr; }
  // The drag detection after a button press at a point (client pixels),
  // without time-out: true when the pointer leaves the square around the
  // press before a button goes up, a key cancels or the capture is lost.
  virtual bool DetectDrag(CPoint device) { return false; }
  // The view's last loop for the mouse (the drag detection, a rubber band)
  // has returned.
  virtual void LocalLoopEnded() {}
  // The window's side of the rubber band's loop; null: the window draws
  // none.
  virtual ITrackWindow* GetTrackWindow() { return nullptr; }

  // The in-place editor: opened over client pixels with the text (all of
  // it selected), the font (height in pixels), the edit styles, a limit of
  // characters (0: read-only) and the background; false when the window
  // has none. Its text, the focus back to it, and closing it.
  struct CTextEditor {
    CRect rect;
    std::string text;
    LOGFONT font{};
    DWORD style = 0;
    int maxChars = 0;
    COLORREF background = RGB(255, 255, 255);
    // The editor grows with its text: the window tells the view of every
    // change of it.
    bool autoSize = false;
  };
  virtual bool OpenTextEditor(const CTextEditor& editor) { return false; }
  virtual std::string GetEditorText() { return std::string(); }
  virtual void SetEditorText(const std::string& text) {}
  // The editor's selection in characters; a start of -1 puts the caret at
  // the end without a selection.
  virtual void GetEditorSelection(long& start, long& end) { start = end = 0; }
  virtual void SetEditorSelection(long start, long end) {}
  // Puts the editor's caret on the character at a point (client pixels of
  // the view).
  virtual void PlaceEditorCaretAt(CPoint device) {}
  virtual void FocusTextEditor() {}
  virtual void CloseTextEditor() {}
  // The open editor takes another rectangle (client pixels), its text and
  // caret as they are.
  virtual void MoveTextEditor(const CRect& rect) {}
  // The tool feedback line changed: the window draws it again.
  virtual void ToolFeedbackChanged() {}
  // The drag and drop of the window layer that a drag of the selection
  // runs in; null: the view starts no drags.
  virtual IChartDragSource* GetDragSource() { return nullptr; }
  // The hosted condition controls. The control of a condition figure
  // becomes the active one (UI-active, the mouse and the keys go to it);
  // null: none is.
  virtual void ActivateConditionControl(CGrObj* figure) {}
  // An editor command as the controls' command number (0: none).
  virtual LONG MapToControlCommand(UINT id) { return 0; }
  // The focused control runs the control command of an editor command;
  // whether it can now. False without a focused control.
  virtual bool DoConditionCommand(UINT id) { return false; }
  virtual bool CanDoConditionCommand(UINT id) { return false; }
  // The properties dialogs, modal, filled with the fields shown (read-only
  // when asked): true on OK with the fields the user confirmed, false on
  // Cancel.
  virtual bool RunStepProperties(CStep& step, CStepPropData& data, bool readOnly);
  virtual bool RunTransitionProperties(CTransition& transition, CTransPropData& data, bool readOnly);
  virtual bool RunActionProperties(CActItem& item, CActPropData& data, bool readOnly);
  // The block's properties, the document's command (object properties).
  virtual void RunBlockProperties();
  // The block call comparison, modal: the old call shown read-only beside
  // the new one, whose actual parameters the user may change; true on OK.
  virtual bool RunCallCompare(int zoom, CLObject& oldCall, CLObject& newCall);
  // A monotonic clock in milliseconds (the drag detection's time-out).
  virtual std::int64_t NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

// The beeps of the chart views.
inline constexpr UINT kBeepRefused = 0x30;   // MB_ICONEXCLAMATION: a command not allowed now
inline constexpr UINT kBeepQuestion = 0x20;  // MB_ICONQUESTION: a click or key a tool refuses

// Status bar idle texts of the zoom: the device limit and the logical limit cut it.
inline constexpr UINT IDS_ZOOM_LOGICAL_LIMIT = 50148;
inline constexpr UINT IDS_ZOOM_DEVICE_LIMIT = 50149;
// Status bar idle text of a delete the selection does not allow.
inline constexpr UINT IDS_DELETE_REFUSED = 50145;
// Status bar idle texts of a refused cut and a refused paste.
inline constexpr UINT IDS_CUT_REFUSED = 50273;
inline constexpr UINT IDS_PASTE_REFUSED = 32896;
// Status bar idle texts of an in-place editor that takes no more characters
// and of an in-place edit whose text its command refuses.
inline constexpr UINT IDS_EDIT_TEXT_FULL = 50146;
inline constexpr UINT IDS_EDIT_TEXT_REFUSED = 50147;
