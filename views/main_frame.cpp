#include "views/main_frame.h"

#include <atomic>

#include "model/model_doc.h"

namespace {
std::atomic<CMainFrame*> g_mainFrame{nullptr};
}  // namespace

CMainFrame::~CMainFrame() {
  CMainFrame* self = this;
  g_mainFrame.compare_exchange_strong(self, nullptr);
}

CMainFrame* CMainFrame::GetMainFrame() { return g_mainFrame.load(); }
void CMainFrame::SetMainFrame(CMainFrame* frame) { g_mainFrame.store(frame); }

void CMainFrame::SetIdleText(int, CModelDoc*) { NotBuilt("CMainFrame::SetIdleText"); }
