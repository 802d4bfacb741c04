/*
 * Supplies the doubles the figure tests draw and act on: drawing information with fixed colours,
 * pens and fonts, a view that notes requests, and DCs that record what is drawn. Constant tables
 * feed the constructor of the drawing information, and the pushed DC then provides its text
 * metrics. The view stores each request in a public list before it answers, so a test acts on a
 * figure and reads the lists afterwards. A client DC reaches the view's logs only on destruction,
 * so the view must outlive it.
 */
#include "tests/graphics/fig_support.h"

#include <algorithm>
#include <cstdlib>

namespace figtest {

namespace fig_support_local {

// COLORREF keeps red in the low byte, so 0x0000FF for errors is red and 0xFF0000 for selected is
// blue. The position is the index used by the pen rows and by GetColor.
constexpr COLORREF kColors[kGrColors] = {
    0x000000,  // foreground
    0xFFFFFF,  // background
    0xFF0000,  // selected
    0x808080,  // inactive
    0x00C000,  // active
    0x0000FF,  // error
    0xC0FFFF,  // body
    0xFFC0C0,  // sync points
    0xF0F0F0,  // background inactive
    0xC08080,  // inactive selected
    0x00A0FF,  // drop target
    0x00FF00,  // KOP active
    0x404040,  // KOP inactive
    0x00FFFF,  // KOP unknown
    0x202020,  // connection
    0x000000,  // (unused)
    0x101010,  // focus
    0xFFFFFE,  // focus background
    0x707070,  // inactive focus
    0x0000C0,  // drop target, no effect
};

constexpr LONG kWidths[kGrWidths] = {5, 10, 5, 12, 5};

// One pen per row, in the order of the pen indices. Negative codes stand for values that are in
// neither table.
struct PenRow {
  bool solid;
  int color;  // index, or -1 for RGB(10, 10, 10)
  int width;  // index into the widths, or -1: 1, -2: 0, -3: the drop-target width
};
// Example: {true, 4, 3} is a solid pen in the active colour 0x00C000, 12 units wide. Keep the
// dotted rows at codes -1 or -2, because GDI dots only pens no wider than one.
constexpr PenRow kPens[kGrPens] = {
    {true, 0, 0},   {true, 2, 0},   {true, 0, 0},   {true, 0, 1},   {true, 2, 1},    {true, 0, 1},
    {true, 3, 2},   {true, 4, 3},   {true, 11, 4},  {false, 12, -1}, {true, 13, 4},  {false, 0, -1},
    {false, -1, -2}, {false, 16, -2}, {false, 18, -2}, {true, 9, 0},  {true, 10, -3}, {true, 19, -3},
};

// Character heights in chart units of the eight fonts.
constexpr LONG kFontHeights[kGrFonts] = {-35, -35, -30, -30, -30, -30, -70, -30};

// A client DC that leaves its recording with the view when given back.
class CClientRecorder : public CRecordingDC {
 public:
  explicit CClientRecorder(std::vector<std::string>& sink) : sink_(sink) { MapChartUnits(*this); }
  // The base part still exists while this body runs, so the records can still be dumped.
  ~CClientRecorder() override { sink_.push_back(Dump()); }

 private:
  std::vector<std::string>& sink_;
};

}  // namespace fig_support_local

using namespace fig_support_local;

COLORREF TestColor(int index) { return kColors[static_cast<std::size_t>(index)]; }
LONG TestWidth(int index) { return kWidths[static_cast<std::size_t>(index)]; }

// Brushes take the first kGrBrushes colours, so a brush index is also a colour index. Pens and
// fonts follow their tables in the same way.
CTestDrawInfo::CTestDrawInfo() {
  for (int i = 0; i < kGrBrushes; ++i) m_brushes.push_back(std::make_unique<CBrush>(kColors[i]));
  for (const PenRow& row : kPens) {
    const COLORREF color = row.color < 0 ? RGB(10, 10, 10) : kColors[row.color];
    // Codes -1 and -2 give widths 1 and 0; the remaining code, -3, gives 5.
    const int width = row.width >= 0 ? static_cast<int>(kWidths[row.width]) : row.width == -1 ? 1 : row.width == -2 ? 0 : 5;
    auto pen = std::make_unique<CPen>();
    if (row.solid) {
      LOGBRUSH brush{BS_SOLID, color, 0};
      // A geometric pen has its width in logical units, so it scales with the chart mapping.
      pen->CreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE, width, &brush);
    } else {
      pen->CreatePen(PS_DOT, width, color);
    }
    m_pens.push_back(std::move(pen));
  }
  for (LONG height : kFontHeights) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfFaceName = "DejaVu Sans Mono";
    m_logFonts.push_back(lf);
    auto font = std::make_unique<CFont>();
    font->CreateFontIndirect(&lf);
    m_fonts.push_back(std::move(font));
  }
}

// Saves the current DC, even a null one, so that PopDC can return to it. The metrics use the
// character counts as they are now; a later change to operandChars or actListChars counts from the
// next push. A null DC leaves the metrics as they were.
void CTestDrawInfo::PushDC(CDC* dc) {
  m_stack.push_back(m_dc);
  m_dc = dc;
  if (!dc) return;
  // The metrics as the application's drawing information measures them.
  CDCStateGuard keep(*dc);
  dc->SelectObject(GetFont(kFontKop));
  // Font heights are negative in the table, so the sign is dropped before the height serves as a
  // lower bound for the line heights.
  const LONG fontHeight = std::labs(m_logFonts[kFontKop].lfHeight);
  // A negative count is taken as 0, since it would otherwise convert to a huge string length.
  const CSize operand = dc->GetTextExtent(std::string(static_cast<std::size_t>(std::max<LONG>(operandChars, 0)), 'W'));
  m_operandTextWidth = operand.cx;
  m_operandLineHeight = std::max<LONG>(operand.cy, fontHeight);
  const CSize actions = dc->GetTextExtent(std::string(static_cast<std::size_t>(std::max<LONG>(actListChars, 0)), 'W'));
  m_actListTextWidth = actions.cx;
  m_actLineHeight = std::max<LONG>(actions.cy, fontHeight);
}

// Goes back to the DC before the matching push, but keeps the metrics of the popped one. An extra
// pop on an empty stack just clears the DC.
void CTestDrawInfo::PopDC() {
  if (m_stack.empty()) {
    m_dc = nullptr;
    return;
  }
  m_dc = m_stack.back();
  m_stack.pop_back();
}

COLORREF CTestDrawInfo::GetColor(int index) const { return kColors[static_cast<std::size_t>(index)]; }

void CTestDrawInfo::SetActive(BOOL active) {
  // Compares truth values, so 1 and 2 both count as active. Without this return, a repeated call
  // would swap the tools back.
  if (!active == !m_active) return;
  m_active = active;
  // Swapping the owners destroys nothing, so pointers fetched earlier stay valid but keep their
  // old look.
  std::swap(m_brushes[kBrushSelected], m_brushes[kBrushInactiveSelected]);
  std::swap(m_pens[kPenSelected], m_pens[kPenInactiveSelected]);
  std::swap(m_pens[kPenFocus], m_pens[kPenInactiveFocus]);
}

// Appends without replacing. LoadText returns the first match, so a second text for the same id
// has no effect.
void CTestDrawInfo::SetText(unsigned id, const std::string& text) { m_texts.emplace_back(id, text); }

std::string CTestDrawInfo::LoadText(unsigned id) const {
  for (const auto& [key, text] : m_texts)
    if (key == id) return text;
  return {};
}

bool CTestView::BeginTextEdit(const CRect& rect, const std::string& text, const LOGFONT&, DWORD style, int maxChars,
                              bool, COLORREF) {
  // Noted before the answer, so a refused edit appears in the list as well.
  edits.push_back(Edit{rect, text, maxChars, style});
  return acceptEdit;
}

namespace fig_support_local {

// Carries a target it doesn't own and does nothing when run. Retargeting it leaves the entry in
// the view's list unchanged.
class CNotedCommand : public ITqCommand {
 public:
  explicit CNotedCommand(CLObject* target) : target_(target) {}
  BOOL SetTargetModel(CLObject* target) override {
    target_ = target;
    return TRUE;
  }
  CLObject* GetTargetModel() const override { return target_; }
  void Do() override {}

 private:
  CLObject* target_;
};

}  // namespace fig_support_local

std::unique_ptr<ITqCommand> CTestView::CreateTextEditCommand(CLObject* target, int editKind) {
  commands.emplace_back(target, editKind);
  return std::make_unique<CNotedCommand>(target);
}

std::unique_ptr<ITqCommand> CTestView::CreatePartEditCommand(CLObject* target, int fields, int param) {
  parts.push_back(Part{target, fields, param});
  return std::make_unique<CNotedCommand>(target);
}

std::unique_ptr<ITqCommand> CTestView::EditObjectPart(CLObject* object, int part) {
  moves.emplace_back(object, part);
  return std::make_unique<CNotedCommand>(object);
}

// Mapped at 100 percent whatever m_zoom says.
std::unique_ptr<CDC> CTestView::CreateClientDC() { return std::make_unique<CClientRecorder>(clientLogs); }

CTestFigure::CTestFigure(int left, int top, int width, int height, int layer, std::string figureName)
    : CGrObj(left, top), name(std::move(figureName)) {
  SetSize(width, height);
  SetLayer(layer);
}

int CTestFigure::GetHitRects(std::vector<CRect>& rects) const {
  // With ownHits set and no rectangles, the figure reports 0 hits and doesn't fall back on its own
  // rectangle.
  if (!ownHits) return CGrObj::GetHitRects(rects);
  rects = hits;
  return static_cast<int>(rects.size());
}

void CTestFigure::DrawContent(CDC* dc, CGrDrawInfo*) {
  dc->Rectangle(GetLeft(), GetTop(), GetRight(), GetBottom());
  // Figures that share one list leave their drawing order in it.
  if (drawn) drawn->push_back(name);
}

// 254 units of 0.1 mm are one inch, or 96 pixels at zoom 100 and 48 at zoom 50. The mode comes
// first because GDI ignores extents in fixed mapping modes. Positive extents on both axes keep y
// pointing down.
void MapChartUnits(CDC& dc, int zoom) {
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt(254, 254);
  dc.SetViewportExt(96 * zoom / 100, 96 * zoom / 100);
}

std::unique_ptr<CRecordingDC> ChartRecorder(int zoom) {
  auto dc = std::make_unique<CRecordingDC>(DeviceInfo{96, 96, 4000, 4000, DT_RASDISPLAY, false});
  MapChartUnits(*dc, zoom);
  return dc;
}

std::vector<std::string> Ops(const CRecordingDC& dc) {
  std::vector<std::string> lines;
  for (const DrawRecord& r : dc.Records()) lines.push_back(r.ToString());
  return lines;
}

}  // namespace figtest
