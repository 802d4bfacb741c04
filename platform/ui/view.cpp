#include "platform/ui/view.h"

#include "platform/ui/frame.h"

CFrameWnd* CView::GetParentFrame() const {
  for (CWnd* w = GetParent(); w != nullptr; w = w->GetParent())
    if (auto* f = dynamic_cast<CFrameWnd*>(w); f != nullptr) return f;
  return nullptr;
}
