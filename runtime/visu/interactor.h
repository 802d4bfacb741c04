// The input side of the chart visualisation: the selection set, the
// selecting and focusing behaviour and the interactor that routes the
// control window's mouse and key messages to it.
#pragma once

#include <vector>

#include "runtime/visu/layout.h"

namespace qor::visu {

// What the interaction asks of its control.
class IVisuInteractionHost : public IVisuChartSource {
 public:
  virtual const CTqNavigationHelper& Navigation() const = 0;
  virtual void Redraw() = 0;
  // Scrolls so that the rectangle (logical units) is visible.
  virtual void ScrollIntoView(const CRect& rect) = 0;
  virtual bool IsUIActive() const = 0;
  virtual HRESULT ActivateUI() = 0;
  // A point of the control window in logical units of the chart.
  virtual CPoint ToLogical(CPoint device) const = 0;
  virtual bool IsKeyDown(UINT vk) const = 0;
};

class CSelectionSet {
 public:
  virtual ~CSelectionSet() = default;
  void Add(CGraphicObj* figure);
  void Remove(CGraphicObj* figure);
  void Toggle(CGraphicObj* figure);
  void Clear();
  bool Contains(const CGraphicObj* figure) const;
  bool IsEmpty() const { return m_figures.empty(); }
  const std::vector<CGraphicObj*>& Figures() const { return m_figures; }
  // Forgets the figures without touching them (the chart is being deleted).
  void Drop() { m_figures.clear(); }

 private:
  std::vector<CGraphicObj*> m_figures;
};

class CUIBehaviorMulti {
 public:
  CUIBehaviorMulti(IVisuInteractionHost& host, CSelectionSet& selection) : m_host(host), m_selection(selection) {}
  virtual ~CUIBehaviorMulti() = default;
  virtual bool OnLButtonDown(WPARAM wParam, LPARAM lParam);
  virtual bool OnKeyDown(WPARAM wParam);
  virtual bool OnChar(WPARAM wParam);
  virtual CRect GetFocusRect() const;
  ITqNodeNavigator* FocusElement() const { return m_focus.Get(); }
  virtual void SetFocusElement(ITqNodeNavigator* element);
  // Focus and anchor to `element`, its figure toggled into the selection;
  // true when the selection is empty afterwards.
  virtual bool FocusAndSelect(ITqNodeNavigator* element, bool redraw, bool emptyCheck, bool clear);
  virtual void ForgetFocusAndAnchor();
  virtual void FocusFirst();
  // The central selecting operation.
  void Select(ITqNodeNavigator* element, bool extend, bool add, bool toggle, bool redraw, bool clear);

 private:
  IVisuInteractionHost& m_host;
  CSelectionSet& m_selection;
  ComPtr<ITqNodeNavigator> m_focus;
  ComPtr<ITqNodeNavigator> m_anchor;
};

class CUserInteractor {
 public:
  explicit CUserInteractor(IVisuInteractionHost& host) : m_behavior(host, m_selection) {}
  virtual ~CUserInteractor() = default;
  // The window's message; true when handled.
  virtual bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam);
  CSelectionSet& Selection() { return m_selection; }
  CUIBehaviorMulti& Behavior() { return m_behavior; }

 private:
  CSelectionSet m_selection;
  CUIBehaviorMulti m_behavior;
};

}  // namespace qor::visu
