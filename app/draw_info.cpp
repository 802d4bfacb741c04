/*
 * Turns drawing settings into fonts, brushes and pens, and hands the same settings to embedded
 * condition controls as COM properties. Reapply rebuilds the objects in active, focused order,
 * then replays the current state by swapping entries. Writes to m_template, the propagator's
 * dispatch interface, are meant for the controls advised in AttachConditionControl;
 * ApplySettingsToControl instead sets one control directly and skips it when m_given shows it
 * already has the values. PushDC switches the device context and remeasures the text metrics when
 * their inputs changed; PopDC restores the previous context.
 */
#include "app/draw_info.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/settings.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"
#include "platform/ui/ole_control.h"

using tk::com::ComPtr;
using tk::com::Variant;

namespace {

// Solid pens are geometric with square ends (the platform draws as
// Windows NT does).
constexpr int kSolidPenStyle = PS_GEOMETRIC | PS_ENDCAP_SQUARE;

// One row of the pen table. `solid` picks a geometric pen, otherwise a dotted one; `widthIndex`
// counts only when `widthKind` is `width`.
struct PenSpec {
  bool solid;
  enum Source { indexed, fixed } source;
  int color;  // colour index, or the colour itself for `fixed`
  enum Width { width, one, zero, dropTarget } widthKind;
  int widthIndex;
};

// The row number is the index GetPen takes, so rows must keep their places. Row 6, for example, is
// a solid pen in m_colors[3] with m_widths[2]. Rows 1 and 15 and rows 13 and 14 are pairs that
// SetActive exchanges.
constexpr PenSpec kPenTable[CDrawInfo::kPens] = {
    {true, PenSpec::indexed, 0, PenSpec::width, 0},
    {true, PenSpec::indexed, 2, PenSpec::width, 0},
    {true, PenSpec::indexed, 0, PenSpec::width, 0},
    {true, PenSpec::indexed, 0, PenSpec::width, 1},
    {true, PenSpec::indexed, 2, PenSpec::width, 1},
    {true, PenSpec::indexed, 0, PenSpec::width, 1},
    {true, PenSpec::indexed, 3, PenSpec::width, 2},
    {true, PenSpec::indexed, 4, PenSpec::width, 3},
    {true, PenSpec::indexed, 11, PenSpec::width, 4},
    {false, PenSpec::indexed, 12, PenSpec::one, 0},
    {true, PenSpec::indexed, 13, PenSpec::width, 4},
    {false, PenSpec::indexed, 0, PenSpec::one, 0},
    {false, PenSpec::fixed, 0x0A0A0A, PenSpec::zero, 0},
    {false, PenSpec::indexed, 16, PenSpec::zero, 0},
    {false, PenSpec::indexed, 18, PenSpec::zero, 0},
    {true, PenSpec::indexed, 9, PenSpec::width, 0},
    {true, PenSpec::indexed, 10, PenSpec::dropTarget, 0},
    {true, PenSpec::indexed, 19, PenSpec::dropTarget, 0},
};

// Null for a null control or one without IDispatch; callers test the result before use.
ComPtr<IDispatch> DispatchOf(IUnknown* control) {
  ComPtr<IDispatch> disp;
  if (control) control->QueryInterface(IDispatch::iid, reinterpret_cast<void**>(&disp));
  return disp;
}

// One property put; a control that refuses a value keeps its own, and the
// other properties still reach it.
void Put(IDispatch* driver, DISPID id, const Variant& value) {
  tk::com::InvokeDispatch(driver, id, DISPATCH_PROPERTYPUT, {value});
}

Variant Color(COLORREF c) { return Variant(static_cast<int>(c)); }

}  // namespace

// Recreate runs before the OLE font exists, which is why it tests m_oleFont for null.
CDrawInfo::CDrawInfo(IDrawInfoView* view, IHostFonts* fonts) : CDrawSettings(fonts), m_view(view) {
  CreatePropagator();
  m_context = nullptr;
  m_mode = 1;
  Recreate();
  m_oleFont = tk::com::MakeComObject<COleFont>();
  m_doubleHeightFont = LOGFONT{};
}

// Attached controls, advice cookies and the m_given records are not copied, so the copy starts
// with no controls of its own. The copied text metrics are zeroed again by Reapply and come back
// with the first PushDC. Because m_oleFont is shared, a later Recreate in either object with
// another font 2 changes it for both.
CDrawInfo::CDrawInfo(const CDrawInfo& other)
    : CDrawSettings(other),
      CGrDrawInfo(other),
      m_actListTextWidth(other.m_actListTextWidth),
      m_actLineHeight(other.m_actLineHeight),
      m_operandTextWidth(other.m_operandTextWidth),
      m_operandLineHeight(other.m_operandLineHeight),
      m_viewWord(other.m_viewWord),
      m_operandList(other.m_operandList),
      m_viewFlag(other.m_viewFlag),
      m_active(other.m_active),
      m_focus(other.m_focus),
      m_background(other.m_background),
      m_xref(other.m_xref),
      m_operandColumns(other.m_operandColumns),
      m_operandColumnsEnable(other.m_operandColumnsEnable),
      m_showSymbols(other.m_showSymbols),
      m_viewKind(other.m_viewKind),
      m_oleFont(other.m_oleFont),
      m_view(other.m_view),
      m_drawRect(other.m_drawRect),
      m_context(other.m_context),
      m_mode(other.m_mode),
      m_drawn(other.m_drawn),
      m_doubleHeightFont(other.m_doubleHeightFont),
      m_dc(other.m_dc),
      m_selectionIndex(other.m_selectionIndex),
      m_insertMode(other.m_insertMode),
      m_appSettings(other.m_appSettings) {
  m_layoutOrder = other.m_layoutOrder;
  CreatePropagator();
  Reapply();
}

// Advised controls are released from the connection point here, in case they were not detached
// before.
CDrawInfo::~CDrawInfo() {
  for (auto& [control, cookie] : m_cookies)
    if (m_point) m_point->Unadvise(cookie);
}

// A failure at creation or at setting the interface type leaves all three pointers null. Pushes
// through m_template then do nothing, and SetOperandsLocked falls back to telling the controls one
// by one.
void CDrawInfo::CreatePropagator() {
  if (FAILED(tk::com::CreateInstance(CLSID_PropertyPropagator, &m_propagator, CLSCTX_ALL)) || !m_propagator) {
    m_propagator.Reset();
    return;
  }
  const tk::com::Bstr type(tk::com::GuidToString(IZemOcx::iid));
  if (FAILED(m_propagator->put_InterfaceType(type.Get()))) {
    m_propagator.Reset();
    return;
  }
  m_template = DispatchOf(m_propagator.Get());
  m_propagator->QueryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(&m_point));
}

// The application's settings win over the object's own copy whenever they are set.
int CDrawInfo::GetLayoutOrder() const {
  return static_cast<int>(m_appSettings ? m_appSettings->m_draw.m_layoutOrder : m_layoutOrder);
}

int CDrawInfo::GetActListAdjustment() const {
  return static_cast<int>(m_appSettings ? m_appSettings->m_draw.m_actListAdjustment : m_actListAdjustment);
}

BOOL CDrawInfo::GetChainPageBreak() const {
  return m_appSettings && m_appSettings->m_printerSettings.m_chainPageBreak != 0 ? TRUE : FALSE;
}

// Only index 0 depends on the mode. GetFont(0) does not follow it, since Recreate makes the font
// objects in mode 1.
const LOGFONT& CDrawInfo::GetLogFont(int index) const {
  if (m_mode == 0 && index == 0) return m_doubleHeightFont;
  return CDrawSettings::GetLogFont(index);
}

// Builds everything in table order, which is the active, focused order. It does not look at
// m_active or m_focus, so a caller in another state must redo the swaps, as Reapply does.
void CDrawInfo::Recreate() {
  FreezeControls(true);
  m_brushes.clear();
  m_pens.clear();
  m_fontObjs.clear();
  // Part of the key in ComputeTextMetrics, so new fonts force a new measurement even if their
  // height is unchanged.
  ++m_fontsMade;
  m_doubleHeightFont = m_fonts[0];
  // Doubling keeps the sign, so a height of -12 becomes -24 and is still read as a character
  // height.
  m_doubleHeightFont.lfHeight *= 2;
  const WORD mode = m_mode;
  // Mode 1 for the loop, so that GetLogFont(0) gives the ordinary font and not the double-height
  // one; the caller's mode is put back after it.
  m_mode = 1;
  for (int i = 0; i < kFonts; ++i) {
    auto font = std::make_unique<CFont>();
    font->CreateFontIndirect(&GetLogFont(i));
    m_fontObjs.push_back(std::move(font));
  }
  m_mode = mode;
  // The OLE font is changed in place, so controls that hold it keep the same object.
  if (m_oleFont) m_oleFont->SetFrom(GetLogFont(2));
  for (int i = 0; i < kBrushes; ++i)
    m_brushes.push_back(std::make_unique<CBrush>(m_colors[static_cast<std::size_t>(i)]));
  for (const PenSpec& row : kPenTable) {
    const COLORREF color = row.source == PenSpec::fixed ? static_cast<COLORREF>(row.color)
                                                         : m_colors[static_cast<std::size_t>(row.color)];
    LONG width = 0;
    switch (row.widthKind) {
      case PenSpec::width:
        width = m_widths[static_cast<std::size_t>(row.widthIndex)];
        break;
      case PenSpec::one:
        width = 1;
        break;
      case PenSpec::zero:
        width = 0;
        break;
      case PenSpec::dropTarget:
        width = m_dropTargetPenWidth;
        break;
    }
    auto pen = std::make_unique<CPen>();
    if (row.solid) {
      LOGBRUSH brush{BS_SOLID, color, 0};
      pen->CreatePen(kSolidPenStyle, static_cast<int>(width), &brush);
    } else {
      pen->CreatePen(PS_DOT, static_cast<int>(width), color);
    }
    m_pens.push_back(std::move(pen));
  }
  // Zero until the next PushDC with a device context measures again.
  m_actListTextWidth = m_actLineHeight = m_operandTextWidth = m_operandLineHeight = 0;
  FreezeControls(false);
}

// Both flags are set to 1 first to match what Recreate builds. The setters then see a real change
// when the saved state was 0 and do the swaps.
void CDrawInfo::Reapply() {
  const BOOL active = m_active;
  const BOOL focus = m_focus;
  m_active = 1;
  m_focus = 1;
  Recreate();
  SetActive(active);
  SetFocusColours(focus, TRUE);
  // Needed even after the setters: with both flags at 1 they return early, and the new settings
  // would not reach the template.
  ApplyToConditionControl(m_template.Get());
}

// The swaps are their own inverse, so a repeated call with the same state must return early or it
// would undo them. The `!` makes any nonzero values count as equal. While inactive, GetPen(1)
// gives the pen of row 15 in m_colors[9], the colour ControlProperties then sends as the selection
// colour.
void CDrawInfo::SetActive(BOOL active) {
  if (!active == !m_active) return;
  m_active = active;
  std::swap(m_brushes[2], m_brushes[9]);
  std::swap(m_pens[1], m_pens[15]);
  std::swap(m_pens[13], m_pens[14]);
  m_selectionIndex = active ? 2 : 1;
  ApplyToConditionControl(m_template.Get());
}

void CDrawInfo::SetFocusColours(BOOL focus, BOOL push) {
  if (!focus == !m_focus) return;
  m_focus = focus;
  std::swap(m_brushes[1], m_brushes[8]);
  if (push) ApplyToConditionControl(m_template.Get());
}

void CDrawInfo::SetShowSymbols(BOOL show) {
  if (!show == !m_showSymbols) return;
  m_showSymbols = show;
  ApplyToConditionControl(m_template.Get());
}

// Locked is left out without a document and BackColor without m_background, so the list's length
// varies. Any new member read here must also go into PropertyInputs, or CurrentProperties would
// keep returning the old list.
std::vector<std::pair<DISPID, Variant>> CDrawInfo::ControlProperties() const {
  std::vector<std::pair<DISPID, Variant>> properties;
  const auto add = [&properties](DISPID id, Variant value) { properties.emplace_back(id, std::move(value)); };
  add(kDispidEnabled, Variant(true));
  add(kDispidAppearance, Variant(0));
  if (m_view && m_view->HasDocument()) add(dispidLocked, Variant(m_view->IsReadOnlyOrOnline() != 0));
  if (m_background) add(kDispidBackColor, Color(m_colors[1]));
  add(dispidActiveBackColor, Color(m_colors[6]));
  add(kDispidForeColor, Color(m_colors[0]));
  add(kDispidFillColor, Color(m_colors[6]));
  add(dispidSelectionColor, Color(m_colors[m_active ? 2 : 9]));
  add(dispidOnlineActiveColor, Color(m_colors[11]));
  add(dispidOnlineInactiveColor, Color(m_colors[12]));
  add(dispidOnlineUnknownColor, Color(m_colors[13]));
  add(dispidLineWidth, Variant(static_cast<int>(m_widths[4])));
  add(dispidOperandCharsPerLine, Variant(static_cast<int>(m_operandWidth)));
  // A switch and not a count: m_lines of 3 sends 1.
  add(dispidOperandMaxLines, Variant(m_lines != 0 ? 1 : 0));
  add(dispidLineBreakSigns, Variant(kLineBreakSigns));
  add(dispidShowSymbols, Variant(m_showSymbols != 0));
  // Insert mode is 1 and the other mode 2; with no source set it counts as insert mode.
  add(dispidInsertMode, Variant(!m_insertMode || m_insertMode() ? 1 : 2));
  add(dispidEnableMultiselection, Variant(true));
  add(dispidEnableDragDrop, Variant(true));
  add(dispidHandleOperandCursor, Variant(true));
  add(dispidGraphicSettings, Variant(static_cast<int>(kGraphicSettings)));
  add(kDispidBorderStyle, Variant(0));
  add(dispidDrawOptions, Variant(0));
  return properties;
}

namespace {

// Strings are compared by content. A type not listed counts as different, so at worst a control is
// given a value again.
bool SameValue(const Variant& a, const Variant& b) {
  if (a.vt != b.vt) return false;
  switch (a.vt) {
    case VT_BOOL:
      return a.boolVal == b.boolVal;
    case VT_I4:
      return a.lVal == b.lVal;
    case VT_BSTR:
      return tk::com::BstrView(a.bstrVal) == tk::com::BstrView(b.bstrVal);
    default:
      return false;
  }
}

// The precision and quality fields are not compared; a change in those alone does not count as a
// new font.
bool SameFont(const LOGFONT& a, const LOGFONT& b) {
  return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
         a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
         a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
         a.lfPitchAndFamily == b.lfPitchAndFamily && a.lfFaceName == b.lfFaceName;
}

// COM gives the same IUnknown pointer for an object whichever interface is asked, so it can serve
// as a map key. The result is not owned and must not be released.
IUnknown* IdentityOf(IUnknown* control) {
  ComPtr<IUnknown> identity;
  if (control) control->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(&identity));
  return identity.Get();  // the control holds it on
}

}  // namespace

// `locked` stays at -1 without a document, which keeps that case apart from 0, unlocked.
CDrawInfo::PropertyInputs CDrawInfo::PropertyInputsNow() const {
  PropertyInputs in;
  in.colors = m_colors;
  in.widths = m_widths;
  in.operandWidth = m_operandWidth;
  in.lines = m_lines;
  in.background = m_background;
  in.active = m_active;
  in.showSymbols = m_showSymbols;
  if (m_view && m_view->HasDocument()) in.locked = m_view->IsReadOnlyOrOnline() != 0 ? 1 : 0;
  in.insert = !m_insertMode || m_insertMode();
  return in;
}

// The serial rises only on a rebuild, so equal serials mean equal values without comparing them.
// The returned reference holds the new contents after the next rebuild.
const std::vector<std::pair<DISPID, Variant>>& CDrawInfo::CurrentProperties() {
  PropertyInputs now = PropertyInputsNow();
  if (!m_builtFrom || *m_builtFrom != now) {
    m_built = ControlProperties();
    m_builtFrom = std::move(now);
    ++m_builtSerial;
  }
  return m_built;
}

// True means the caller must now give the control its properties and font; they are recorded here
// before the puts are made. A control without an identity is not recorded and gets them each time.
bool CDrawInfo::Remember(IUnknown* control) {
  IUnknown* identity = IdentityOf(control);
  if (identity == nullptr) return true;
  // Must come before m_builtSerial is read below, as it may raise it.
  const std::vector<std::pair<DISPID, Variant>>& now = CurrentProperties();
  const LOGFONT& font = GetLogFont(2);
  const auto it = m_given.find(identity);
  if (it != m_given.end() && SameFont(it->second.font, font)) {
    if (it->second.serial == m_builtSerial) return false;
    // Settings can change and change back: values given at serial 5 may be built again at serial
    // 7. They are then equal, so only the serial is updated and the control is left alone.
    if (std::equal(it->second.properties.begin(), it->second.properties.end(), now.begin(), now.end(),
                   [](const auto& a, const auto& b) { return a.first == b.first && SameValue(a.second, b.second); })) {
      it->second.serial = m_builtSerial;
      return false;
    }
  }
  m_given[identity] = Given{now, font, m_builtSerial};
  return true;
}

void CDrawInfo::Forget(IUnknown* control) { m_given.erase(IdentityOf(control)); }

void CDrawInfo::ApplyToConditionControl(IDispatch* driver) {
  if (!driver) return;
  for (const auto& [id, value] : ControlProperties()) Put(driver, id, value);
}

void CDrawInfo::GiveFont(IUnknown* control, IDispatch* font) {
  ComPtr<IDispatch> driver = DispatchOf(control);
  if (!driver) return;
  tk::com::InvokeDispatch(driver.Get(), kDispidFont, DISPATCH_PROPERTYPUTREF, {Variant(font)});
}

// The result of Remember is ignored, because a newly attached control gets everything. Its record
// lets a later ApplySettingsToControl skip it.
void CDrawInfo::AttachConditionControl(IUnknown* control) {
  ComPtr<IDispatch> driver = DispatchOf(control);
  if (!driver) return;
  Remember(control);
  ApplyToConditionControl(driver.Get());
  GiveFont(control, m_oleFont.Get());
  // Not among ControlProperties, so a control attached while the lock is on has to be told here.
  if (m_operandsLocked) Put(driver.Get(), dispidOperandsLocked, Variant(true));
  if (m_point) {
    DWORD cookie = 0;
    // A cookie is kept only for a successful advice; the control is held in m_controls either way.
    if (SUCCEEDED(m_point->Advise(driver.Get(), &cookie))) m_cookies.emplace_back(driver, cookie);
  }
  m_controls.emplace_back(control);
}

void CDrawInfo::SetOperandsLocked(BOOL locked) {
  m_operandsLocked = locked != FALSE;
  // Through the propagator the attached controls hear of it; without one
  // each is told.
  if (m_template) {
    Put(m_template.Get(), dispidOperandsLocked, Variant(m_operandsLocked));
    return;
  }
  for (const ComPtr<IUnknown>& control : m_controls)
    if (ComPtr<IDispatch> driver = DispatchOf(control.Get()))
      Put(driver.Get(), dispidOperandsLocked, Variant(m_operandsLocked));
}

// The lists hold different interfaces of a control, so entries are matched by COM identity and not
// by pointer. Putting a null font at the end makes the control let go of the shared OLE font.
void CDrawInfo::DetachConditionControl(IUnknown* control) {
  ComPtr<IUnknown> identity;
  if (control) control->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(&identity));
  auto same = [&](IUnknown* other) {
    ComPtr<IUnknown> id;
    if (other) other->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(&id));
    return id.Get() == identity.Get();
  };
  std::erase_if(m_controls, [&](const ComPtr<IUnknown>& c) { return same(c.Get()); });
  Forget(control);
  for (auto it = m_cookies.begin(); it != m_cookies.end(); ++it) {
    if (!same(it->first.Get())) continue;
    if (m_point) m_point->Unadvise(it->second);
    m_cookies.erase(it);
    break;
  }
  GiveFont(control, nullptr);
}

void CDrawInfo::ApplySettingsToControl(IUnknown* control) {
  if (!Remember(control)) return;  // it has them already
  ComPtr<IDispatch> driver = DispatchOf(control);
  ApplyToConditionControl(driver.Get());
  GiveFont(control, m_oleFont.Get());
}

void CDrawInfo::ApplyColorToControl(IUnknown* control, COLORREF color) {
  ComPtr<IDispatch> driver = DispatchOf(control);
  if (!driver) return;
  // With the record gone, the next ApplySettingsToControl sends the full set again and so restores
  // the settings' back colour.
  Forget(control);  // its back colour is no longer the settings'

  Put(driver.Get(), kDispidBackColor, Color(color));
  GiveFont(control, m_oleFont.Get());
}

// The freeze spans both puts, so that the moment without a font is not drawn.
void CDrawInfo::RefreshControlFont(IUnknown* control) {
  FreezeControl(control, true);
  GiveFont(control, nullptr);
  GiveFont(control, m_oleFont.Get());
  FreezeControl(control, false);
}

void CDrawInfo::FreezeControls(bool freeze) {
  for (const ComPtr<IUnknown>& control : m_controls) FreezeControl(control.Get(), freeze);
}

// Controls without IViewObjectFreeze are passed over.
void CDrawInfo::FreezeControl(IUnknown* control, bool freeze) {
  if (!control) return;
  ComPtr<IViewObjectFreeze> view;
  if (FAILED(control->QueryInterface(IViewObjectFreeze::iid, reinterpret_cast<void**>(&view))) || !view)
    return;
  if (freeze) {
    DWORD key = 0;
    view->Freeze(DVASPECT_CONTENT, 0, nullptr, &key);
  } else {
    view->Unfreeze(0);
  }
}

// A null context is stacked like any other but measures nothing, so the metrics keep their values.
void CDrawInfo::PushDC(CDC* dc) {
  m_dcStack.push_back(m_dc);
  m_dc = dc;
  if (m_view) m_view->SetCurrentDC(dc);
  if (dc) ComputeTextMetrics(*dc);
}

// Does not measure: the metrics stay those of the last measured push. On an empty stack the
// context becomes null.
void CDrawInfo::PopDC() {
  if (m_dcStack.empty()) {
    m_dc = nullptr;
  } else {
    m_dc = m_dcStack.back();
    m_dcStack.pop_back();
  }
  if (m_view) m_view->SetCurrentDC(m_dc);
}

void CDrawInfo::ComputeTextMetrics(CDC& dc) {
  const LONG fontHeight = std::labs(GetLogFont(2).lfHeight);
  const CMeasuredFor now{m_fontsMade, m_operandWidth, m_actListWidth, fontHeight, CMeasuringState::Of(dc)};
  // Repeated paints with the same fonts, widths and context state skip the measuring.
  if (m_measuredFor != now) {
    m_measuredFor = now;
    // Restores the context's own font once the measuring is done.
    CDCStateGuard keep(dc);
    dc.SelectObject(m_fontObjs[2].get());
    // The width is that of m_operandWidth letters W, so 16 gives sixteen of them; a negative count
    // is taken as 0.
    const CSize operand =
        dc.GetTextExtent(std::string(static_cast<std::size_t>(std::max<LONG>(m_operandWidth, 0)), 'W'));
    m_operandTextWidth = operand.cx;
    // The line is at least as high as the font: with lfHeight -12 and a measured height of 15 it
    // is 15, with a measured 0 it is 12.
    m_operandLineHeight = std::max<LONG>(operand.cy, fontHeight);
    const CSize actions =
        dc.GetTextExtent(std::string(static_cast<std::size_t>(std::max<LONG>(m_actListWidth, 0)), 'W'));
    m_actListTextWidth = actions.cx;
    m_actLineHeight = std::max<LONG>(actions.cy, fontHeight);
  }
  // Outside the check above, so the view gets the line height even when nothing was measured anew.
  if (m_view) m_view->SetLayoutWidth(m_operandLineHeight);
}
