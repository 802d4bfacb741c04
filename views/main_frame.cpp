#include "views/main_frame.h"

#include "model/model_doc.h"

CMainFrame::~CMainFrame() = default;

void CMainFrame::SetIdleText(int, CModelDoc*) { throw CNotBuiltError("CMainFrame::SetIdleText is not built yet"); }
