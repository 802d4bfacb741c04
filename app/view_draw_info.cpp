#include "app/view_draw_info.h"

#include "app/draw_info.h"
#include "platform/com/dispatch.h"

namespace {

// The condition controls' OperandsLocked property.
constexpr DISPID kDispidOperandsLocked = 26;

}  // namespace

CViewDrawInfo MakeViewDrawInfo() {
  auto info = std::make_shared<CDrawInfo>(nullptr);
  CDrawInfo* raw = info.get();
  // A foreground or background above 0xFFFFFF stands for the system's
  // window text and window colours.
  if (raw->CDrawSettings::GetColor(kColorForeground) > 0xFFFFFF)
    raw->SetColor(kColorForeground, GetSysColor(COLOR_WINDOWTEXT));
  if (raw->CDrawSettings::GetColor(kColorBackground) > 0xFFFFFF)
    raw->SetColor(kColorBackground, GetSysColor(COLOR_WINDOW));
  raw->Reapply();
  CViewDrawInfo made;
  made.info = std::move(info);
  made.setDrawRect = [raw](const CRect& rect) { raw->SetDrawRect(rect); };
  made.setActive = [raw](BOOL active) { raw->SetActive(active); };
  made.setShowSymbols = [raw](BOOL show) { raw->SetShowSymbols(show); };
  made.attachControl = [raw](IUnknown* control) { raw->AttachConditionControl(control); };
  made.applyControl = [raw](IUnknown* control) { raw->ApplySettingsToControl(control); };
  made.detachControl = [raw](IUnknown* control) { raw->DetachConditionControl(control); };
  made.setOperandsLocked = [raw](BOOL locked) { raw->SetOperandsLocked(locked); };
  return made;
}
