// Editing a model object's text where search and replace or a script finds
// it: the object shown and selected, the text field opened in place with
// the match selected, and the view's text selection described as a search
// position so that the next search goes on from it.
#include "graphics/figures/gr_act_item.h"
#include "graphics/figures/gr_function_call.h"
#include "graphics/figures/gr_obj.h"
#include "model/object.h"
#include "model/search_pos.h"
#include "views/chart_core/chart_view_core.h"

int CChartViewCore::SearchFieldOfPart(const CGrObj* figure, int part) {
  if (figure == nullptr || part < 0) return part;
  // A call line's parameter values follow its qualifier and callee; the
  // search counts the name and the value of each parameter.
  if (dynamic_cast<const CGrActCall*>(figure) != nullptr) return part >= 2 ? 2 * part - 1 : part;
  if (dynamic_cast<const CGrFunctionCall*>(figure) != nullptr) return 2 * part + 1;
  return part;
}

bool CChartViewCore::BeginEditAt(CLObject* object, int x, int y) {
  if (object == nullptr || m_doc == nullptr) return false;
  if (!CancelToolAndEdit(true)) return false;
  if (m_layoutDirty) RecalcLayout();
  if (!GoToObject(object)) return false;
  CGrObj* focus = GetFocusFigure();
  if (focus == nullptr || focus->GetModelObject() != object) return false;
  return OpenEdit(focus, 0, CPoint(x, y)) && m_editOpen;
}

bool CChartViewCore::ActivateObject(CLObject* object, int field, int start, int length) {
  if (object == nullptr || m_doc == nullptr) return false;
  if (!CancelToolAndEdit(true)) return false;
  if (!GoToObject(object)) return false;
  // A condition's operands are edited in its control, not in place.
  if (object->GetType() == kTypeCondition) return true;
  CGrObj* focus = GetFocusFigure();
  if (focus == nullptr || focus->GetModelObject() != object || !m_editEnabled) return false;
  const bool opened = OpenEditWith(
      [&](CDC& dc) { return focus->BeginDefaultEditFor(this, &dc, m_drawing.info, field); }, false);
  if (!opened || !m_editOpen) return false;
  if (start >= 0) m_window.SetEditorSelection(start, start + (length > 0 ? length : 0));
  return true;
}

void CChartViewCore::ExecuteOnObject(CLObject* object, CSearchPos& pos) {
  if (object == nullptr) return;
  object->GetSearchPos(pos);
  CGrObj* focus = m_editOpen ? GetFocusFigure() : nullptr;
  if (focus == nullptr || focus->GetModelObject() != object) {
    // Without an editor on the object: its own place, nothing selected.
    pos.length = 0;
    return;
  }
  const int type = object->GetType();
  if (type == kTypeAction || type == kTypeCall)
    pos.field = SearchFieldOfPart(focus, focus->GetActivePart());
  else if (type == kTypeActList)
    pos.field = focus->GetActivePart();
  long start = 0, end = 0;
  m_window.GetEditorSelection(start, end);
  pos.character = static_cast<int>(start);
  pos.length = static_cast<int>(end > start ? end - start : 0);
}
