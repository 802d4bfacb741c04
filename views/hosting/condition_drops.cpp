/*
 * Makes several drop targets look like one to the drag. Every enter, over and drop event picks its
 * target anew from the data and the point, while m_current remembers the one entered last.
 * Crossing the edge of a control thus becomes a leave for the old target and an enter for the new
 * one.
 */
#include "views/hosting/condition_drops.h"

#include "views/hosting/ole_control_ex.h"

COleDropTarget* CConditionDropRouter::TargetFor(COleDataObject* data, CPoint point) {
  const std::vector<UINT> formats = COleControlContainerEx::ConditionTransferFormats();
  // Only the first format, the condition XML, marks condition data; plain text alone goes to the
  // view's own target.
  const bool conditionData = data != nullptr && data->IsDataAvailable(formats.front());
  COleDropTarget* controls = conditionData && m_container.ControlFromPoint(point) != 0
                                 ? m_container.GetControlDropRouter()
                                 : nullptr;
  return controls != nullptr ? controls : &m_own;
}

void CConditionDropRouter::SwitchTo(CWnd* wnd, COleDropTarget* next) {
  if (m_current != nullptr && m_current != next) m_current->OnDragLeave(wnd);
  m_current = next;
}

DROPEFFECT CConditionDropRouter::OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) {
  COleDropTarget* target = TargetFor(data, point);
  SwitchTo(wnd, target);
  return target->OnDragEnter(wnd, data, keyState, point);
}

DROPEFFECT CConditionDropRouter::OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) {
  COleDropTarget* target = TargetFor(data, point);
  if (target == m_current) return target->OnDragOver(wnd, data, keyState, point);
  SwitchTo(wnd, target);
  // A target just reached has not seen this drag yet, so it gets an enter instead of an over.
  return target->OnDragEnter(wnd, data, keyState, point);
}

void CConditionDropRouter::OnDragLeave(CWnd* wnd) { SwitchTo(wnd, nullptr); }

BOOL CConditionDropRouter::OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point) {
  COleDropTarget* target = TargetFor(data, point);
  if (m_current != target) SwitchTo(wnd, nullptr);
  // The receiving target gets no leave, as the drop itself ends its drag. Clearing m_current lets
  // the next drag start without an old target.
  m_current = nullptr;
  return target->OnDrop(wnd, data, effect, point);
}
