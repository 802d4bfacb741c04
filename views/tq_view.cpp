#include "views/tq_view.h"

#include <atomic>

#include "platform/base/not_built.h"

namespace {
std::atomic<CTqView*> g_activeView{nullptr};
}  // namespace

CTqView::~CTqView() {
  CTqView* self = this;
  g_activeView.compare_exchange_strong(self, nullptr);
}

CTqView* CTqView::GetActiveTqView() { return g_activeView.load(); }
void CTqView::SetActiveTqView(CTqView* view) { g_activeView.store(view); }

CModelDoc* CTqView::GetDocument() { NotBuilt("CTqView::GetDocument"); }
CLObject* CTqView::GetSelectedModelObject() { NotBuilt("CTqView::GetSelectedModelObject"); }
IGrObj* CTqView::ShowModelObject(CLObject*, int, int, int) { NotBuilt("CTqView::ShowModelObject"); }
void CTqView::SelectObject(CLObject*, int) { NotBuilt("CTqView::SelectObject"); }
