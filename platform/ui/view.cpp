#include "platform/ui/view.h"

#include "platform/ui/document.h"
#include "platform/ui/frame.h"

CView::~CView() {
  if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
}

CFrameWnd* CView::GetParentFrame() const {
  for (CWnd* w = GetParent(); w != nullptr; w = w->GetParent())
    if (auto* f = dynamic_cast<CFrameWnd*>(w); f != nullptr) return f;
  return nullptr;
}

bool CView::OnCmdMsg(UINT id, Query query, CCmdUI* ui) {
  if (CWnd::OnCmdMsg(id, query, ui)) return true;
  return m_pDocument != nullptr && m_pDocument->OnCmdMsg(id, query, ui);
}

LRESULT CView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
  if (message == WM_DESTROY && m_pDocument != nullptr) m_pDocument->RemoveView(this);
  return result;
}
