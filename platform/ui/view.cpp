#include "platform/ui/view.h"

#include <map>
#include <mutex>

#include "platform/ui/document.h"
#include "platform/ui/frame.h"

std::unique_ptr<CView> CRuntimeClass::CreateObject() const {
  return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

namespace tk::ui {

namespace {
struct ViewClasses {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<CRuntimeClass>> byName;
};
// Never destroyed: the records are handed out for the life of the process.
ViewClasses& Classes() {
  static ViewClasses& classes = *new ViewClasses;
  return classes;
}
}  // namespace

const CRuntimeClass* RegisterViewClass(const std::string& name, std::function<std::unique_ptr<CView>()> create) {
  ViewClasses& c = Classes();
  std::lock_guard lock(c.mutex);
  std::unique_ptr<CRuntimeClass>& entry = c.byName[name];
  if (!entry) entry = std::make_unique<CRuntimeClass>(CRuntimeClass{name, nullptr});
  entry->m_pfnCreateObject = std::move(create);
  return entry.get();
}

const CRuntimeClass* FindViewClass(const std::string& name) {
  ViewClasses& c = Classes();
  std::lock_guard lock(c.mutex);
  auto it = c.byName.find(name);
  return it != c.byName.end() ? it->second.get() : nullptr;
}

WndPtr<CView> CreateViewFromClass(const CRuntimeClass* viewClass, CWnd* parent, const CRect& rect, UINT id,
                                  CCreateContext* context) {
  if (viewClass == nullptr || parent == nullptr) return nullptr;
  WndPtr<CView> view(viewClass->CreateObject());
  if (!view) return nullptr;
  view->runtimeClass_ = viewClass;
  if (!view->Create(parent, rect, WS_CHILD | WS_VISIBLE, id)) return nullptr;
  if (context != nullptr && context->m_pCurrentDoc != nullptr) context->m_pCurrentDoc->AddView(view.get());
  if (context != nullptr && !view->OnCreateContext(context)) {
    view->DestroyWindow();
    return nullptr;
  }
  if (context != nullptr) context->m_pLastView = view.get();
  return view;
}

}  // namespace tk::ui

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
