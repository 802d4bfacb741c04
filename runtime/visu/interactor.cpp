/*
 * Turns mouse and key messages into changes of focus and selection. A message goes to the
 * behaviour, which finds the target by hit test or navigation and hands it to Select. Focus and
 * anchor are kept as nodes and looked up as figures when needed, but the selection set holds bare
 * figure pointers, so it must be cleared before the figures are destroyed.
 */
#include "runtime/visu/interactor.h"

#include <algorithm>

#include "platform/ui/messages.h"

namespace qor::visu {

// ---- selection set -------------------------------------------------------------

void CSelectionSet::Add(CGraphicObj* figure) {
  // FigureOf gives null for a node without a figure, so callers may pass its result unchecked.
  if (figure == nullptr) return;
  if (!Contains(figure)) m_figures.push_back(figure);
  // Drawing reads this flag and not the set, so the two have to change together.
  figure->selected = true;
}

void CSelectionSet::Remove(CGraphicObj* figure) {
  if (figure == nullptr) return;
  m_figures.erase(std::remove(m_figures.begin(), m_figures.end(), figure), m_figures.end());
  figure->selected = false;
}

void CSelectionSet::Toggle(CGraphicObj* figure) {
  if (Contains(figure))
    Remove(figure);
  else
    Add(figure);
}

void CSelectionSet::Clear() {
  for (CGraphicObj* f : m_figures) f->selected = false;
  m_figures.clear();
}

bool CSelectionSet::Contains(const CGraphicObj* figure) const {
  return std::find(m_figures.begin(), m_figures.end(), figure) != m_figures.end();
}

// ---- behaviour -----------------------------------------------------------------

void CUIBehaviorMulti::SetFocusElement(ITqNodeNavigator* element) {
  CGraphic* chart = m_host.Chart();
  // The old figure is looked up through m_focus, so its flag must be cleared before m_focus is
  // replaced.
  if (chart)
    if (CGraphicObj* old = chart->FigureOf(m_focus.Get())) old->focus = false;
  m_focus = element;
  CGraphicObj* figure = chart ? chart->FigureOf(element) : nullptr;
  if (figure) {
    figure->focus = true;
    m_host.ScrollIntoView(figure->Rect());
  }
}

void CUIBehaviorMulti::Select(ITqNodeNavigator* element, bool extend, bool add, bool toggle, bool redraw,
                              bool clear) {
  CGraphic* chart = m_host.Chart();
  // The anchor stays put here, so repeated extending grows or shrinks the range from the same end.
  // Whatever meets the rectangle around anchor and focus is selected: with figures at x 0 to 400
  // and 800 to 1200, one between them joins in.
  if (extend) {
    SetFocusElement(element);
    CGraphicObj* anchor = chart ? chart->FigureOf(m_anchor.Get()) : nullptr;
    CGraphicObj* focus = chart ? chart->FigureOf(element) : nullptr;
    m_selection.Clear();
    if (chart && focus) {
      CRect span = focus->Rect();
      span.NormalizeRect();
      if (anchor) {
        CRect a = anchor->Rect();
        a.NormalizeRect();
        span.UnionRect(span, a);
      }
      for (const auto& f : chart->Figures())
        if (f->IntersectsRect(span)) m_selection.Add(f.get());
    }
  } else {
    SetFocusElement(element);
    m_anchor = element;
    CGraphicObj* figure = chart ? chart->FigureOf(element) : nullptr;
    // Adding without toggling moves focus and anchor but leaves the selection alone, which is how
    // Ctrl with a navigation key works.
    if (add) {
      if (toggle) m_selection.Toggle(figure);
    } else {
      if (clear) m_selection.Clear();
      m_selection.Add(figure);
    }
  }
  if (redraw) m_host.Redraw();
}

bool CUIBehaviorMulti::FocusAndSelect(ITqNodeNavigator* element, bool redraw, bool emptyCheck, bool clear) {
  if (clear) m_selection.Clear();
  SetFocusElement(element);
  m_anchor = element;
  CGraphic* chart = m_host.Chart();
  // After a clear this selects the element; without one, an element already selected is
  // deselected, which can leave the set empty.
  m_selection.Toggle(chart ? chart->FigureOf(element) : nullptr);
  if (emptyCheck && m_selection.IsEmpty()) SetFocusElement(nullptr);
  if (redraw) m_host.Redraw();
  return m_selection.IsEmpty();
}

void CUIBehaviorMulti::ForgetFocusAndAnchor() {
  // Drops just the node references; focus flags on figures and the selection set stay as they are.
  m_focus = nullptr;
  m_anchor = nullptr;
}

void CUIBehaviorMulti::FocusFirst() {
  m_selection.Clear();
  if (!m_focus) m_focus = m_host.Navigation().First();
  if (m_focus) {
    // A second reference keeps the node alive while SetFocusElement assigns m_focus from the raw
    // pointer.
    ComPtr<ITqNodeNavigator> focus = m_focus;
    Select(focus.Get(), false, false, false, true, true);
  }
}

CRect CUIBehaviorMulti::GetFocusRect() const {
  CGraphic* chart = m_host.Chart();
  if (!chart) return CRect();
  // Without a selection, or when the focus node has no figure, the whole chart's bounds stand in.
  if (!m_selection.IsEmpty())
    if (CGraphicObj* f = chart->FigureOf(m_focus.Get())) return f->Rect();
  return chart->Bounds();
}

bool CUIBehaviorMulti::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
  // A click that activates the control goes on to select as well; if activation fails the message
  // counts as unhandled.
  if (!m_host.IsUIActive() && FAILED(m_host.ActivateUI())) return false;
  CGraphic* chart = m_host.Chart();
  // The casts keep the sign of coordinates left of or above the window: 0xFFFB becomes -5.
  const CPoint device(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
  CGraphicObj* hit = chart ? chart->Hit(m_host.ToLogical(device)) : nullptr;
  const bool shift = (wParam & MK_SHIFT) != 0, ctrl = (wParam & MK_CONTROL) != 0;
  if (hit) {
    ComPtr<ITqNodeNavigator> node(hit->Node());
    Select(node.Get(), shift, ctrl, true, true, true);
  } else if (!shift && !ctrl) {
    // Focus and anchor survive a click on empty ground, so a later Shift click still extends from
    // the old anchor.
    m_selection.Clear();
    m_host.Redraw();
  }
  return true;
}

bool CUIBehaviorMulti::OnKeyDown(WPARAM wParam) {
  const bool shift = m_host.IsKeyDown(VK_SHIFT), ctrl = m_host.IsKeyDown(VK_CONTROL);
  const LONG mode = shift && ctrl ? TqVNextCrossing : TqVNextElement;
  ComPtr<ITqNodeNavigator> target = m_host.Navigation().Navigate(static_cast<UINT>(wParam), mode, m_focus.Get());
  // Without a target the key counts as unhandled and nothing changes.
  if (!target) return false;
  Select(target.Get(), shift, ctrl, false, true, true);
  return true;
}

bool CUIBehaviorMulti::OnChar(WPARAM wParam) {
  // VK_SPACE equals the character code of a blank, so it can be compared in WM_CHAR. Ctrl toggles
  // the focused element; with Shift as well, Select extends instead.
  if (wParam != VK_SPACE || !m_host.IsKeyDown(VK_CONTROL) || !m_focus) return false;
  ComPtr<ITqNodeNavigator> focus = m_focus;
  Select(focus.Get(), m_host.IsKeyDown(VK_SHIFT), true, true, true, true);
  return true;
}

// ---- interactor ----------------------------------------------------------------

bool CUserInteractor::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    // The right button selects in the same way as the left.
    case WM_RBUTTONDOWN:
      return m_behavior.OnLButtonDown(wParam, lParam);
    case WM_KEYDOWN:
      return m_behavior.OnKeyDown(wParam);
    case WM_CHAR:
      return m_behavior.OnChar(wParam);
    default:
      return false;
  }
}

}  // namespace qor::visu
