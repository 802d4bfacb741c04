// What a chart view's selection set asks of its view, and of the
// interaction strategy the view gives it. The chart views implement the
// view side; the strategies of the view kinds implement the other.
#pragma once

#include <vector>

#include "platform/base/geometry.h"

class CGrObj;
class CLObject;

class ISelView {
 public:
  virtual ~ISelView() = default;
  virtual int GetViewKind() const = 0;
  // The object the view shows for `object` (itself when the view shows it).
  virtual CLObject* MapToShownObject(CLObject* object) = 0;
  // Whether the view has a layout builder (figures) at all.
  virtual bool HasLayout() const = 0;
  // The view's figure of the object, or none.
  virtual CGrObj* FindGrObj(const CLObject* object) = 0;
  // The object became current: the view shows it or switches to a pane
  // that can.
  virtual void ShowOrSwitch(CLObject* object) = 0;
  // Scrolls the object into view (mode 4 for a condition, else 0).
  virtual void ShowModelObject(CLObject* object, int mode) = 0;
  // Whether an in-place text editor is open, and ending it; EndTextEdit
  // answers false when the edit could not be committed.
  virtual bool HasTextEdit() const = 0;
  virtual bool EndTextEdit(bool commit, int focusMode) = 0;
  // A pending tool command that refuses a drop on the figure keeps the open
  // text edit when the current mark leaves it.
  virtual bool PendingToolRefuses(CGrObj* figure) { return false; }
  // The condition control that has the focus in the view.
  virtual bool IsActiveControl(const CGrObj* figure) const = 0;
  virtual void DropActiveControl() = 0;
  virtual void ActivateControl(CGrObj* figure) = 0;
  // The whole-selection mark of a condition figure.
  virtual bool IsMarkedWhole(const CGrObj* figure) const = 0;
  virtual void MarkWhole(CGrObj* figure, bool on) = 0;
  // Redraws figures in one pass: invalidated (grown by 2 device units,
  // erasing) when `invalidate` is set, else drawn at once with the figures
  // of higher layers and the current figure's marks. Nothing while the view
  // does not draw.
  virtual void RedrawFigures(const std::vector<CGrObj*>& figures, bool invalidate) = 0;
  // The figures of the layout that intersect a rectangle (logical units),
  // in layout order.
  virtual void CollectFigures(const CRect& rect, std::vector<CGrObj*>& figures) = 0;
};

// The interaction strategy of a view kind, as far as the selection set
// passes gestures on to it.
class ISelStrategy {
 public:
  virtual ~ISelStrategy() = default;
  virtual int OnClick(CGrObj* figure, int flags, bool broadcast, bool ensureVisible) = 0;
  // A figure was selected while the set holds no focus token.
  virtual void OnSelectWithoutFocus(CGrObj* figure) = 0;
  virtual bool CanActivateControl(CGrObj* figure) = 0;
};
