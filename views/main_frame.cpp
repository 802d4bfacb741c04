#include "views/main_frame.h"

#include "platform/base/not_built.h"
#include "views/tq_view.h"

void CMainFrame::SetIdleText(int, CModelDoc*) { NotBuilt("CMainFrame::SetIdleText"); }

ITqView* CMainFrame::GetActiveTqView() { return CTqView::GetActiveTqView(); }
