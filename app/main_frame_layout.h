// What the application's layout storage needs of the main frame. The main
// frame of the window layer implements it; until then tests use doubles.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/archive.h"
#include "platform/base/types.h"

// A block window as the main window layout numbers it.
class IZOrderedWindow {
 public:
  virtual ~IZOrderedWindow() = default;
  // The window's position among the block windows, 0 = topmost.
  virtual void SetZOrder(int position) = 0;
};

class IMainFrameLayout {
 public:
  virtual ~IMainFrameLayout() = default;

  virtual void GetWindowPlacement(WINDOWPLACEMENT& placement) = 0;
  virtual void SetWindowPlacement(const WINDOWPLACEMENT& placement) = 0;

  // A new, empty dock-state object of the docking toolkit.
  virtual std::unique_ptr<CObject> NewDockState() = 0;
  // Fills `state` with the frame's current docking state of its bars.
  virtual void GetDockState(CObject& state) = 0;
  // Applies a docking state.
  virtual void SetDockState(CObject& state) = 0;
  virtual void RecalcLayout() = 0;

  // The block windows, from the active one down the window order.
  virtual std::vector<IZOrderedWindow*> BlockWindowsInZOrder() = 0;
};
