/*
 * Runs a rubber-band selection as a modal message loop that holds the mouse capture until a button
 * is released, the band is cancelled, or the capture or the messages end. A mouse move may first
 * scroll the view, then updates m_rect and hands it to the strategy with the frame taken off the
 * screen. m_rect is the band as tracked and m_last the frame as last drawn, which the window needs
 * to replace it. The scroll inset and delay are shared by all trackers and read at each use.
 */
#include "edit/selection/selection_tracker.h"

#include <algorithm>

#include "edit/selection/sel_strategy.h"

namespace {

constexpr unsigned kVkEscape = 0x1B;
constexpr int kScrollStep = 10;

// The window profile values, set once at program start.
int g_dragScrollInset = 11;
int g_dragScrollDelay = 50;

}  // namespace

void CSelectionTracker::SetDragScrollValues(int inset, int delay) {
  g_dragScrollInset = inset;
  g_dragScrollDelay = delay;
}

int CSelectionTracker::GetDragScrollInset() { return g_dragScrollInset; }

int CSelectionTracker::GetDragScrollDelay() { return g_dragScrollDelay; }

CSelectionTracker::CSelectionTracker(CSelStrategy* strategy, ITrackWindow* window)
    : m_strategy(strategy), m_window(window) {}

CSelectionTracker::~CSelectionTracker() = default;

// Replaces the drawn frame by `rect`; a null rectangle just erases it. After an erase m_last is
// null too, so erasing twice does nothing the second time.
void CSelectionTracker::DrawFeedback(const CRect& rect) {
  if (m_strategy == nullptr || m_window == nullptr || m_visible == 0) return;
  if (rect.IsRectNull() && m_last.IsRectNull()) return;
  m_window->DrawDragRect(rect, m_last);
  m_last = rect;
}

void CSelectionTracker::Hide() {
  if (m_visible == 0) return;
  // Saved first because the erase overwrites m_last. The visible flag falls only afterwards, since
  // DrawFeedback ignores calls while it is 0.
  m_hidden = m_last;
  DrawFeedback(CRect());
  m_visible = 0;
}

void CSelectionTracker::Show() {
  if (m_visible != 0) return;
  m_visible = 1;
  DrawFeedback(m_hidden);
  m_hidden = CRect();
}

void CSelectionTracker::AdjustRect() { m_erase = true; }

void CSelectionTracker::OnChangedRect(const CRect&) {
  // Whatever the strategy redraws while it handles the rectangle does not meet a frame on the
  // screen.
  Hide();
  if (m_strategy != nullptr) m_strategy->TrackRect(m_rect);
  Show();
}

// Scrolls one step on each axis where the point lies in the margin or beyond it. With a client
// height of 200 and an inset of 11, y = 5 scrolls up and y = 189 scrolls down; from position 95
// with a limit of 100 the step ends at 100. A target of -1 means no scroll, as 0 is a valid
// position.
bool CSelectionTracker::AutoScroll(CPoint point) {
  const CRect client = m_window->GetClientRect();
  const int inset = g_dragScrollInset;
  const int vert = m_window->GetScrollPos(kTrackBarVert);
  const int horz = m_window->GetScrollPos(kTrackBarHorz);
  int newVert = -1;
  int newHorz = -1;
  if (point.y < client.top + inset) {
    if (vert > 0) newVert = std::max(0, vert - kScrollStep);
  } else if (point.y >= client.bottom - inset) {
    const int wanted = std::min(vert + kScrollStep, m_window->GetScrollLimit(kTrackBarVert));
    // At the limit the wanted position equals the one set last, so the scrolling stops instead of
    // repeating in place.
    if (wanted != m_lastVert) newVert = wanted;
  }
  if (point.x < client.left + inset) {
    if (horz > 0) newHorz = std::max(0, horz - kScrollStep);
  } else if (point.x >= client.right - inset) {
    const int wanted = std::min(horz + kScrollStep, m_window->GetScrollLimit(kTrackBarHorz));
    if (wanted != m_lastHorz) newHorz = wanted;
  }
  if (newVert < 0 && newHorz < 0) return false;
  // The frame moves with the content: both rectangles are kept in logical
  // units while the view scrolls.
  m_visible = 0;
  // If the content then moves up by 10 pixels, a corner at device y 100 comes back as 90 and stays
  // on the same content.
  m_window->DeviceToLogical(m_rect);
  m_window->DeviceToLogical(m_last);
  if (newVert >= 0) {
    m_window->Scroll(kTrackBarVert, kTrackScrollThumbPosition, newVert);
    m_window->Scroll(kTrackBarVert, kTrackScrollEnd, 0);
    m_lastVert = newVert;
  }
  if (newHorz >= 0) {
    m_window->Scroll(kTrackBarHorz, kTrackScrollThumbPosition, newHorz);
    m_window->Scroll(kTrackBarHorz, kTrackScrollEnd, 0);
    m_lastHorz = newHorz;
  }
  m_window->LogicalToDevice(m_rect);
  m_window->LogicalToDevice(m_last);
  m_visible = 1;
  DrawFeedback(m_rect);
  return true;
}

bool CSelectionTracker::TrackRubberBand(int x, int y, bool allowInvert) {
  (void)allowInvert;
  if (m_window == nullptr || m_window->OtherHasCapture()) return false;
  m_window->SetCapture();
  m_window->UpdateWindow();
  m_rect = CRect(x, y, x, y);
  const CRect start = m_rect;
  bool moved = false;
  bool ended = false;
  CTrackMessage message;
  // Losing the capture ends the loop but keeps the last rectangle, unlike Escape or a new button
  // press, which go back to the start.
  while (!ended && m_window->HasCapture() && m_window->NextMessage(message)) {
    switch (message.kind) {
      case CTrackMessage::kKeyDown:
        if (message.key != kVkEscape) break;
        [[fallthrough]];
      case CTrackMessage::kLButtonDown:
      case CTrackMessage::kRButtonDown:
        DrawFeedback(CRect());
        m_rect = start;
        ended = true;
        break;
      case CTrackMessage::kTimer:
        if (message.timerId != kTimerId) {
          m_window->DispatchMessage(message);
          break;
        }
        if (m_firstTick != 0) {
          m_firstTick = 0;
          m_window->SetTimer(kTimerId, kRepeatInterval);
        }
        // The posted move stands in for a mouse held still in the margin: it runs AutoScroll
        // again, which leads to a new timer only if the view scrolled.
        m_window->PostMouseMove(m_window->GetCursorPos());
        break;
      case CTrackMessage::kMouseMove:
      case CTrackMessage::kLButtonUp:
      case CTrackMessage::kRButtonUp: {
        const bool release = message.kind != CTrackMessage::kMouseMove;
        if (!release) {
          m_window->KillTimer(kTimerId);
          if (AutoScroll(message.point)) {
            m_firstTick = 1;
            m_window->SetTimer(kTimerId, g_dragScrollDelay);
          }
        }
        // Taken after AutoScroll has shifted the band, so a still mouse over scrolled content
        // counts as a change.
        const CRect old = m_rect;
        // Only this corner follows the mouse. Dragging from (50, 50) to (20, 30) leaves right
        // below left, and the strategy gets the rectangle that way round.
        m_rect.right = message.point.x;
        m_rect.bottom = message.point.y;
        m_erase = false;
        AdjustRect();
        moved = true;
        const bool changed = m_rect != old;
        // A release reports the rectangle even when it did not change, so a plain click reaches
        // the strategy once.
        if (changed || release) {
          DrawFeedback(CRect());
          OnChangedRect(old);
        }
        // Posted, not run here, so the menu comes after this loop has ended.
        if (message.kind == CTrackMessage::kRButtonUp)
          m_window->PostContextMenu(m_window->ClientToScreen(message.point));
        if (release)
          ended = true;
        else if (changed)
          DrawFeedback(m_rect);
        break;
      }
      default:
        // Other messages still reach their windows while the loop holds the thread.
        m_window->DispatchMessage(message);
        break;
    }
  }
  DrawFeedback(CRect());
  if (m_window->HasCapture()) m_window->ReleaseCapture();
  m_window->KillTimer(kTimerId);
  if (!moved) m_rect = start;
  return m_rect != start;
}

int RunSelectionTracker(ISelStrategy* strategy, ITrackWindow* window, int x, int y) {
  auto* selStrategy = dynamic_cast<CSelStrategy*>(strategy);
  if (selStrategy == nullptr || window == nullptr) return 0;
  CSelectionTracker tracker(selStrategy, window);
  // Declared after the tracker and so destroyed before it: the strategy drops its pointer while
  // the tracker still exists, also when an exception leaves the function.
  struct Bracket {
    CSelStrategy* strategy;
    ~Bracket() { strategy->SetTracker(nullptr); }
  } bracket{selStrategy};
  selStrategy->SetTracker(&tracker);
  selStrategy->BeginTracking();
  const bool changed = tracker.TrackRubberBand(x, y, true);
  // Runs after a cancelled or refused band as well, while the strategy still has the tracker.
  selStrategy->EndTracking();
  return changed ? 1 : 0;
}
