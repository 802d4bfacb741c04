// The drop target of a view that hosts condition controls: condition data
// dragged over a condition control go to that control (through the
// container's routing to its windowless controls); every other drag, and
// condition data beside the controls, go to the view's own drop target.
#pragma once

#include "platform/ui/drag_drop.h"

class COleControlContainerEx;

class CConditionDropRouter : public COleDropTarget {
 public:
  CConditionDropRouter(COleControlContainerEx& container, COleDropTarget& own)
      : m_container(container), m_own(own) {}

  DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
  void OnDragLeave(CWnd* wnd) override;
  BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point) override;

 private:
  // The target for the data at the point.
  COleDropTarget* TargetFor(COleDataObject* data, CPoint point);
  // Leaves the target of the drag so far when `next` is another one.
  void SwitchTo(CWnd* wnd, COleDropTarget* next);

  COleControlContainerEx& m_container;
  COleDropTarget& m_own;
  COleDropTarget* m_current = nullptr;  // the target the drag is over (null: none)
};
