// The rubber band's loop as the core tests drive it: pointer moves given
// as a script, ended by a release, and the frames the band drew.
#pragma once

#include <deque>
#include <initializer_list>
#include <vector>

#include "edit/selection/selection_tracker.h"

// Stands in for the window while a band is tracked: messages come from the queue instead of the
// mouse. Coordinates pass through unchanged and nothing scrolls, so recorded frames are in the
// script's own units.
class CBandScript : public ITrackWindow {
 public:
  // Needs at least one point, as the last message queued is turned into the release: two points
  // give one move and a release at the second, a single point just a release.
  void Drag(std::initializer_list<CPoint> points) {
    for (CPoint p : points) {
      CTrackMessage m;
      m.kind = CTrackMessage::kMouseMove;
      m.point = p;
      queue.push_back(m);
    }
    queue.back().kind = CTrackMessage::kLButtonUp;
  }
  bool OtherHasCapture() override { return false; }
  void SetCapture() override { capture = true; }
  bool HasCapture() override { return capture; }
  void ReleaseCapture() override { capture = false; }
  void UpdateWindow() override {}
  bool NextMessage(CTrackMessage& message) override {
    // The assignment also yields false: a script that runs out drops the capture and ends the
    // loop.
    if (queue.empty()) return capture = false;
    message = queue.front();
    queue.pop_front();
    return true;
  }
  void DispatchMessage(const CTrackMessage&) override {}
  CPoint GetCursorPos() override { return CPoint(400, 300); }
  CRect GetClientRect() override { return CRect(0, 0, 800, 600); }
  CPoint ClientToScreen(CPoint point) override { return point; }
  void SetTimer(int, int) override {}
  void KillTimer(int) override {}
  void PostMouseMove(CPoint) override {}
  void PostContextMenu(CPoint) override {}
  int GetScrollPos(int) override { return 0; }
  int GetScrollLimit(int) override { return 0; }
  void Scroll(int, int, int) override {}
  void DeviceToLogical(CRect&) override {}
  void LogicalToDevice(CRect&) override {}
  void DrawDragRect(const CRect& rect, const CRect&) override { frames.push_back(rect); }

  // Messages left here show that no band consumed the script.
  std::deque<CTrackMessage> queue;
  bool capture = false;
  std::vector<CRect> frames;
};
