// Helpers of the windowed settings tests: a frame that runs a modal
// window's test steps one after the other while it is up, and a speck that
// tells when a page has been painted.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "platform/ui/frame.h"

namespace sheet_test_support {

constexpr UINT kDrive = WM_USER + 1;

// Runs its steps once the modal loop is idle; a step that sets `wait` goes
// on only when Resume is called (by a paint).
class Driver : public CFrameWnd {
 public:
  std::vector<std::function<void()>> steps;
  std::size_t next = 0;
  bool wait = false;
  void Start() { PostMessage(kDrive); }
  void Resume() { PostMessage(kDrive); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kDrive) return CFrameWnd::WindowProc(message, wParam, lParam);
    wait = false;
    if (next < steps.size()) steps[next++]();
    if (next < steps.size() && !wait) PostMessage(kDrive);
    return 0;
  }
};

class PaintProbe : public CWnd {
 public:
  std::function<void()> painted;
  void OnDraw(CDC*) override {
    if (painted) std::exchange(painted, nullptr)();
  }
};

}  // namespace sheet_test_support
