// A chart view's drawing info: its copy of the drawing settings with the
// drawing objects made from them, the device context in use, the text
// metrics measured with the condition font, and the condition controls of
// the view, which follow the settings through a property propagator.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/draw_settings.h"
#include "app/ole_font.h"
#include "condition/control2/include/zem_ocx_interfaces.h"
#include "condition/ui/include/pelui_interfaces.h"
#include "graphics/figures/gr_act_settings.h"
#include "graphics/figures/gr_draw_info.h"
#include "graphics/layout/layout_settings.h"
#include "platform/com/com_ptr.h"
#include "platform/com/connection.h"
#include "platform/draw/dc.h"
#include "platform/draw/gdi_objects.h"

// What the drawing info asks of the view that owns it.
class IDrawInfoView {
 public:
  virtual ~IDrawInfoView() = default;
  // Whether the view shows a document; only then the controls get Locked.
  virtual BOOL HasDocument() const = 0;
  // The document is write-protected or online.
  virtual BOOL IsReadOnlyOrOnline() const = 0;
  // The device context the view draws into now (null: none).
  virtual void SetCurrentDC(CDC* dc) = 0;
  // The chart layout's line height of operands.
  virtual void SetLayoutWidth(LONG operandLineHeight) = 0;
};

class CSettings;

// The action tables read their settings ("AlistWidth", "Lines", the
// symbolic display) through IGrActSettings; the layout builders read the
// walk order, the action-list placement and the page break per chain
// through IGrLayoutSettings, from the application's settings.
class CDrawInfo : public CDrawSettings, public CGrDrawInfo, public IGrActSettings, public IGrLayoutSettings {
 public:
  using CGrDrawInfo::GetColor;
  using CGrDrawInfo::GetFont;
  using CGrDrawInfo::GetWidth;
  static constexpr int kBrushes = 11;
  static constexpr int kPens = 18;
  // The characters at which controls may break operand texts.
  static constexpr const char* kLineBreakSigns = "_.+-*/% =\n\r\t";
  // All raster and minimum-size flags of the controls' graphic settings.
  static constexpr LONG kGraphicSettings = 119;

  // The view may be null (a drawing info without a view: no document, no
  // device context to hand on). The propagator is created by its class id;
  // without it the controls are only set one by one.
  explicit CDrawInfo(IDrawInfoView* view, IHostFonts* fonts = nullptr);
  // The printing copy: settings, view, flags, rectangle, context, mode,
  // metrics and device context; the OLE font is shared, the propagator is
  // its own. The drawing objects are rebuilt.
  CDrawInfo(const CDrawInfo& other);
  CDrawInfo& operator=(const CDrawInfo&) = delete;
  CDrawInfo& operator=(const CDrawSettings& settings) {
    CDrawSettings::operator=(settings);
    return *this;
  }
  ~CDrawInfo() override;

  void Reapply() override;
  // In mode 0 font 0 is the double-height step-number font.
  const LOGFONT& GetLogFont(int index) const override;

  // What the figures draw with (CGrDrawInfo).
  COLORREF GetColor(int index) const override { return CDrawSettings::GetColor(index); }
  LONG GetWidth(int index) const override { return CDrawSettings::GetWidth(index); }
  CFont* GetFont(int index) const override { return m_fontObjs.at(Checked(index, kFonts)).get(); }
  CBrush* GetBrush(int index) const override { return m_brushes.at(Checked(index, kBrushes)).get(); }
  CPen* GetPen(int index) const override { return m_pens.at(Checked(index, kPens)).get(); }
  CDC* GetDC() const override { return m_dc; }
  IDrawInfoView* GetView() const { return m_view; }
  // The propagator's dispatch interface (null without a propagator).
  IDispatch* GetControlTemplate() const { return m_template.Get(); }
  IPropertyPropagator* GetPropagator() const { return m_propagator.Get(); }
  COleFont* GetOleFont() const { return m_oleFont.Get(); }

  void PushDC(CDC* dc) override;
  void PopDC() override;

  void SetActive(BOOL active);
  BOOL IsActive() const override { return m_active; }
  void SetFocusColours(BOOL focus, BOOL push);
  void SetShowSymbols(BOOL show);
  BOOL GetShowSymbols() const override { return m_showSymbols; }
  int GetAlistWidth() const override { return static_cast<int>(m_actListWidth); }
  int GetLines() const override { return static_cast<int>(m_lines); }

  // The application's settings the layout reads (not owned; none: the
  // drawing info's own drawing settings and no page break per chain).
  void SetApplicationSettings(const CSettings* settings) { m_appSettings = settings; }
  const CSettings* GetApplicationSettings() const { return m_appSettings; }
  // "DefaultLayoutOrder" and "DefaultActListAdjustment" of the drawing
  // settings, "Seitenumbruch am Kettenende" of the printer settings.
  int GetLayoutOrder() const override;
  int GetActListAdjustment() const override;
  BOOL GetChainPageBreak() const override;
  void SetShowOperandList(BOOL show) { m_operandList = show; }
  BOOL GetShowOperandList() const override { return m_operandList; }
  BOOL GetShowCrossReferences() const override { return m_xref; }
  LONG GetDefaultAdjustment() const override { return m_defaultAdjustment; }
  LONG GetActListChars() const override { return m_actListWidth; }
  LONG GetOperandChars() const override { return m_operandWidth; }
  LONG GetOperandMaxLines() const override { return m_lines; }
  LONG GetActListTextWidth() const override { return m_actListTextWidth; }
  LONG GetActLineHeight() const override { return m_actLineHeight; }
  LONG GetOperandTextWidth() const override { return m_operandTextWidth; }
  LONG GetOperandLineHeight() const override { return m_operandLineHeight; }
  void SetOperandWidth(LONG value) { m_operandColumns = m_operandColumnsEnable ? value : 0; }
  void SetOperandColumns(LONG value) { m_operandColumns = m_operandColumnsEnable = value; }
  LONG GetOperandColumns() const { return m_operandColumns; }
  void SetDrawRect(const CRect& rect) { m_drawRect = rect; }
  const CRect& GetDrawRect() const override { return m_drawRect; }
  void SetContext(void* context) { m_context = context; }
  void* GetContext() const { return m_context; }
  void SetMode(WORD mode) { m_mode = mode; }
  WORD GetMode() const { return m_mode; }
  void SetDrawnFlag(BOOL drawn) { m_drawn = drawn; }
  BOOL GetDrawnFlag() const { return m_drawn; }
  int GetSelectionIndex() const { return m_selectionIndex; }

  // Whether the application is in insert mode (the controls' InsertMode);
  // insert mode until set.
  void SetInsertModeSource(std::function<bool()> insertMode) { m_insertMode = std::move(insertMode); }

  void UpdateControlTemplate() { ApplyToConditionControl(m_template.Get()); }
  // A condition control of the view: it gets every property and the OLE
  // font, and is advised to the propagator so that it follows the settings.
  void AttachConditionControl(IUnknown* control);
  void DetachConditionControl(IUnknown* control);
  // The attached controls lock their operands (while a chart tool is armed).
  void SetOperandsLocked(BOOL locked);
  // For a control that is not attached: every property and the font.
  void ApplySettingsToControl(IUnknown* control);
  void ApplyColorToControl(IUnknown* control, COLORREF color);
  void RefreshControlFont(IUnknown* control);
  // Sets the controls' properties through `driver`, in their fixed order.
  void ApplyToConditionControl(IDispatch* driver);
  // The controls' properties with their values now, in that order.
  std::vector<std::pair<DISPID, tk::com::Variant>> ControlProperties() const;

  // Measured with font 2 by PushDC.
  LONG m_actListTextWidth = 0;
  LONG m_actLineHeight = 0;
  LONG m_operandTextWidth = 0;
  LONG m_operandLineHeight = 0;

  // Flags the views set and read.
  WORD m_viewWord = 0;
  BOOL m_operandList = 1;
  BOOL m_viewFlag = 1;
  BOOL m_active = 1;
  BOOL m_focus = 1;
  BOOL m_background = 1;
  BOOL m_xref = 1;
  LONG m_operandColumns = 1;
  LONG m_operandColumnsEnable = 1;
  BOOL m_showSymbols = 1;
  WORD m_viewKind = 2;

 private:
  void CreatePropagator();
  void Recreate();
  void FreezeControls(bool freeze);
  void FreezeControl(IUnknown* control, bool freeze);
  void GiveFont(IUnknown* control, IDispatch* font);
  void ComputeTextMetrics(CDC& dc);

  tk::com::ComPtr<IPropertyPropagator> m_propagator;
  bool m_operandsLocked = false;
  tk::com::ComPtr<IDispatch> m_template;
  tk::com::ComPtr<IConnectionPoint> m_point;                            // the propagator's
  std::vector<std::pair<tk::com::ComPtr<IDispatch>, DWORD>> m_cookies;  // in advice order
  tk::com::ComPtr<COleFont> m_oleFont;
  IDrawInfoView* m_view = nullptr;
  CRect m_drawRect;
  void* m_context = nullptr;
  WORD m_mode = 1;
  BOOL m_drawn = 0;
  std::vector<std::unique_ptr<CBrush>> m_brushes;
  std::vector<std::unique_ptr<CPen>> m_pens;
  std::vector<std::unique_ptr<CFont>> m_fontObjs;
  unsigned long m_fontsMade = 0;  // counts the fonts' making
  // What the text metrics were measured for: the fonts, the widths in
  // characters, font 2's height and the DC. Each chart paint pushes its DC;
  // the metrics are measured again only when one of these changed.
  struct CMeasuredFor {
    unsigned long fonts = 0;
    LONG operandWidth = 0;
    LONG actListWidth = 0;
    LONG fontHeight = 0;
    CMeasuringState dc;
    bool operator==(const CMeasuredFor&) const = default;
  };
  std::optional<CMeasuredFor> m_measuredFor;
  LOGFONT m_doubleHeightFont;
  CDC* m_dc = nullptr;
  int m_selectionIndex = 2;
  std::vector<tk::com::ComPtr<IUnknown>> m_controls;  // attached, in order
  // What each control was given last (its properties and the font's
  // description), by the control's identity: a layout that would give it
  // the same again leaves it, and the drawing it made, alone.
  struct Given {
    std::vector<std::pair<DISPID, tk::com::Variant>> properties;
    LOGFONT font;
    unsigned serial = 0;  // of the properties built, when given those
  };
  std::map<IUnknown*, Given> m_given;
  // What the controls' properties are built from: a layout asks for them
  // for every control, and they are built again only when one of these
  // changed.
  struct PropertyInputs {
    std::array<COLORREF, kColors> colors{};
    std::array<LONG, kWidths> widths{};
    LONG operandWidth = 0;
    LONG lines = 0;
    BOOL background = 0;
    BOOL active = 0;
    BOOL showSymbols = 0;
    int locked = -1;  // no document
    bool insert = true;
    bool operator==(const PropertyInputs&) const = default;
  };
  PropertyInputs PropertyInputsNow() const;
  const std::vector<std::pair<DISPID, tk::com::Variant>>& CurrentProperties();
  std::optional<PropertyInputs> m_builtFrom;
  std::vector<std::pair<DISPID, tk::com::Variant>> m_built;
  unsigned m_builtSerial = 0;
  bool Remember(IUnknown* control);
  void Forget(IUnknown* control);
  std::vector<CDC*> m_dcStack;
  std::function<bool()> m_insertMode;
  const CSettings* m_appSettings = nullptr;
};
