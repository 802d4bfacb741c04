#include "app/view_draw_info.h"

#include "app/draw_info.h"

CViewDrawInfo MakeViewDrawInfo() {
  auto info = std::make_shared<CDrawInfo>(nullptr);
  CDrawInfo* raw = info.get();
  CViewDrawInfo made;
  made.info = std::move(info);
  made.setDrawRect = [raw](const CRect& rect) { raw->SetDrawRect(rect); };
  made.setActive = [raw](BOOL active) { raw->SetActive(active); };
  return made;
}
