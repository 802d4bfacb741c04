// The rubber band of the chart views: a rectangle tracker with its own
// modal mouse loop, automatic scrolling at the window edge and live
// selection through the view's strategy while the rectangle changes.
//
// The loop runs over ITrackWindow, which the chart view implements over the
// window layer: it hands out the view's messages one by one while the view
// holds the mouse capture, and dispatches those the tracker does not take.
#pragma once

#include "platform/base/geometry.h"

class CSelStrategy;

// One message of the view's queue as the tracker sees it; points are in
// device units of the view's client area.
struct CTrackMessage {
  enum Kind : int {
    kKeyDown,
    kLButtonDown,
    kRButtonDown,
    kLButtonUp,
    kRButtonUp,
    kMouseMove,
    kTimer,
    kOther,
  };
  Kind kind = kOther;
  unsigned key = 0;   // kKeyDown: the virtual key
  int timerId = 0;    // kTimer
  CPoint point;       // button and move messages
};

// Scroll bars and scroll codes of ITrackWindow::Scroll.
enum : int {
  kTrackBarHorz = 0,
  kTrackBarVert = 1,
  kTrackScrollThumbPosition = 4,
  kTrackScrollEnd = 8,
};

// The chart view as the tracker's loop drives it.
class ITrackWindow {
 public:
  virtual ~ITrackWindow() = default;
  // The mouse capture: whether another window holds it; taking, testing
  // and releasing it for this window.
  virtual bool OtherHasCapture() = 0;
  virtual void SetCapture() = 0;
  virtual bool HasCapture() = 0;
  virtual void ReleaseCapture() = 0;
  // Paints what is pending before the loop starts.
  virtual void UpdateWindow() = 0;
  // The next message of the view's queue; false when the queue ends (the
  // capture is then gone as well).
  virtual bool NextMessage(CTrackMessage& message) = 0;
  virtual void DispatchMessage(const CTrackMessage& message) = 0;
  virtual CPoint GetCursorPos() = 0;
  virtual CRect GetClientRect() = 0;
  virtual CPoint ClientToScreen(CPoint point) = 0;
  virtual void SetTimer(int id, int milliseconds) = 0;
  virtual void KillTimer(int id) = 0;
  // Posts a mouse move with the left button flag, and the context menu
  // request at a point of the screen.
  virtual void PostMouseMove(CPoint point) = 0;
  virtual void PostContextMenu(CPoint screen) = 0;
  // Scroll position and the largest position of a bar (logical units);
  // scrolling sends the bar's scroll message with a code and a position.
  virtual int GetScrollPos(int bar) = 0;
  virtual int GetScrollLimit(int bar) = 0;
  virtual void Scroll(int bar, int code, int position) = 0;
  virtual void DeviceToLogical(CRect& rect) = 0;
  virtual void LogicalToDevice(CRect& rect) = 0;
  // The feedback: an exclusive-or frame of `rect` drawn against `last`
  // (an empty rectangle draws or erases one frame only) into a client DC.
  virtual void DrawDragRect(const CRect& rect, const CRect& last) = 0;
};

class CSelectionTracker {
 public:
  static constexpr int kTimerId = 300;
  static constexpr int kRepeatInterval = 50;

  CSelectionTracker(CSelStrategy* strategy, ITrackWindow* window);
  virtual ~CSelectionTracker();
  CSelectionTracker(const CSelectionTracker&) = delete;
  CSelectionTracker& operator=(const CSelectionTracker&) = delete;

  // Tracks a rubber band from (x, y) (device units) until a button is
  // released, Escape or a button press cancels it, or the capture is lost.
  // True when the rectangle differs from the start; false at once when
  // another window holds the capture.
  bool TrackRubberBand(int x, int y, bool allowInvert);

  // The rectangle (device units) and the feedback.
  const CRect& GetRect() const { return m_rect; }
  // Hides and shows the feedback (the view's paint handler brackets its
  // painting with them while a tracker runs).
  void Hide();
  void Show();
  bool IsVisible() const { return m_visible != 0; }

  // The window profile values of the automatic scrolling, read once at
  // program start ("DragScrollInset", "DragScrollDelay" of "windows").
  static void SetDragScrollValues(int inset, int delay);
  static int GetDragScrollInset();
  static int GetDragScrollDelay();

 protected:
  virtual void AdjustRect();
  virtual void OnChangedRect(const CRect& old);

 private:
  void DrawFeedback(const CRect& rect);
  // Scrolls the view when the point lies in the band along an edge; true
  // when it scrolled.
  bool AutoScroll(CPoint point);

  CSelStrategy* m_strategy;
  ITrackWindow* m_window;
  CRect m_rect;
  CRect m_last;    // the frame drawn now
  CRect m_hidden;  // the frame Hide erased, drawn again by Show
  bool m_erase = false;
  int m_firstTick = 0;
  int m_lastHorz = -1;
  int m_lastVert = -1;
  int m_visible = 1;
};

class ISelStrategy;

// One rubber band of a selection set: the strategy's BeginTracking, a
// tracker's loop from (x, y) (device units), the strategy's EndTracking;
// true (1) when the rectangle changed. A strategy that is not a
// CSelStrategy tracks nothing (0).
int RunSelectionTracker(ISelStrategy* strategy, ITrackWindow* window, int x, int y);
