#include "app/view_draw_info.h"

#include "app/draw_info.h"
#include "app/settings.h"
#include "platform/com/dispatch.h"

namespace {

// The condition controls' OperandsLocked property.
constexpr DISPID kDispidOperandsLocked = 26;

// The drawing settings of the program (none: the defaults) with the
// system's colours in place of a foreground or background above 0xFFFFFF.
void TakeDrawSettings(CDrawInfo& info, const CSettings* settings) {
  if (settings != nullptr) {
    info = settings->m_draw;
    info.SetApplicationSettings(settings);
  }
  if (info.CDrawSettings::GetColor(kColorForeground) > 0xFFFFFF)
    info.SetColor(kColorForeground, GetSysColor(COLOR_WINDOWTEXT));
  if (info.CDrawSettings::GetColor(kColorBackground) > 0xFFFFFF)
    info.SetColor(kColorBackground, GetSysColor(COLOR_WINDOW));
  info.Reapply();
}

}  // namespace

CViewDrawInfo MakeViewDrawInfo(const CSettings* settings) {
  auto info = std::make_shared<CDrawInfo>(nullptr);
  CDrawInfo* raw = info.get();
  TakeDrawSettings(*raw, settings);
  if (settings != nullptr) {
    raw->SetShowSymbols(settings->m_editor.m_symbols != 0 ? TRUE : FALSE);
    raw->SetShowOperandList(settings->m_editor.m_operandList != 0 ? TRUE : FALSE);
    raw->m_xref = settings->m_editor.m_showXrefInfo != 0 ? TRUE : FALSE;
  }
  CViewDrawInfo made;
  made.getOptions = [raw] {
    CChartDrawOptions options;
    options.activeColours = raw->IsActive();
    options.symbols = raw->GetShowSymbols();
    options.operandColumns = raw->GetOperandColumns();
    options.operandList = raw->GetShowOperandList();
    options.crossReferences = raw->GetShowCrossReferences();
    options.further = raw->m_viewFlag;
    return options;
  };
  made.setOptions = [raw](const CChartDrawOptions& options) {
    raw->SetActive(options.activeColours);
    raw->SetShowSymbols(options.symbols);
    raw->SetOperandWidth(options.operandColumns);
    raw->SetShowOperandList(options.operandList);
    raw->m_xref = options.crossReferences;
    raw->m_viewFlag = options.further;
    raw->Reapply();
  };
  made.reloadSettings = [raw, settings] { TakeDrawSettings(*raw, settings); };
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
