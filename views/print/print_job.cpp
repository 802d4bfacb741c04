#include "views/print/print_job.h"

#include <algorithm>
#include <filesystem>

#include "front/tq_error.h"
#include "graphics/figures/gr_draw_info.h"
#include "graphics/figures/gr_list.h"
#include "graphics/layout/chain_layout.h"
#include "graphics/layout/layout_settings.h"
#include "model/block.h"
#include "model/model_doc.h"
#include "model/net_iterator.h"
#include "model/step.h"
#include "model/tq_view.h"
#include "platform/draw/targets.h"
#include "views/chart_core/chart_view_core.h"
#include "views/print/print_manager.h"
#include "views/text/text_print.h"

namespace {

constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 400;
// The view kinds from here on are the text views.
constexpr int kFirstTextKind = 6;
constexpr int kInterfaceKind = 8;

int Px(int mm10, int dpi) { return static_cast<int>(1LL * mm10 * dpi / 254); }

}  // namespace

// The window of the views while they print: a client area of the paper's
// free area at the printer's resolution, measuring on a recording target of
// that resolution.
class CPrintJobPages::CPrintWindow : public IChartWindow {
 public:
  CSize client;
  int dpiX = 300;
  int dpiY = 300;

  CSize GetClientSize() override { return client; }
  CSize GetPixelsPerCm() override { return CSize(dpiX * 100 / 254, dpiY * 100 / 254); }
  bool IsVisible() override { return false; }
  CPoint GetScrollPixels() override { return CPoint(0, 0); }
  void SetScrollSizes(const CSize&, const CSize&, const CSize&) override {}
  void ScrollToPixels(CPoint) override {}
  void Invalidate(const CRect*, bool) override {}
  void RedrawNow() override {}
  void SetIdleText(UINT) override {}
  void ZoomChanged(int, bool) override {}
  void Beep(UINT) override {}
  bool IsKeyDown(unsigned) override { return false; }
  CPoint GetCursorClient() override { return CPoint(0, 0); }
  void WithMeasureDC(const std::function<void(CDC&)>& work) override {
    CRecordingDC dc(DeviceInfo{dpiX, dpiY, client.cx, client.cy, DT_RASPRINTER, true});
    work(dc);
  }
};

// The drawing settings of a printed view: the program's settings with the
// display options of the printer settings.
class CPrintJobPages::CPrintDrawInfo : public CGrDrawInfo, public IGrLayoutSettings {
 public:
  explicit CPrintDrawInfo(CGrDrawInfo& base) : m_base(base), m_layout(LayoutSettingsOf(&base)) {}
  BOOL symbols = TRUE;
  BOOL operandList = TRUE;
  BOOL crossReferences = FALSE;
  BOOL chainPageBreak = FALSE;
  CRect drawRect;

  // The program's layout settings; the page break at each chain end is
  // the printer settings'.
  int GetLayoutOrder() const override { return m_layout.layoutOrder; }
  int GetActListAdjustment() const override { return m_layout.actListAdjustment; }
  BOOL GetChainPageBreak() const override { return chainPageBreak; }

  CDC* GetDC() const override { return m_base.GetDC(); }
  void PushDC(CDC* dc) override { m_base.PushDC(dc); }
  void PopDC() override { m_base.PopDC(); }
  COLORREF GetColor(int index) const override { return m_base.GetColor(index); }
  LONG GetWidth(int index) const override { return m_base.GetWidth(index); }
  CPen* GetPen(int index) const override { return m_base.GetPen(index); }
  CBrush* GetBrush(int index) const override { return m_base.GetBrush(index); }
  CFont* GetFont(int index) const override { return m_base.GetFont(index); }
  const LOGFONT& GetLogFont(int index) const override { return m_base.GetLogFont(index); }
  // The page being printed.
  const CRect& GetDrawRect() const override { return drawRect; }
  // Printed pages show no focus.
  BOOL IsActive() const override { return FALSE; }
  BOOL GetShowSymbols() const override { return symbols; }
  BOOL GetShowOperandList() const override { return operandList; }
  BOOL GetShowCrossReferences() const override { return crossReferences; }
  LONG GetDefaultAdjustment() const override { return m_base.GetDefaultAdjustment(); }
  LONG GetActListChars() const override { return m_base.GetActListChars(); }
  LONG GetOperandChars() const override { return m_base.GetOperandChars(); }
  LONG GetOperandMaxLines() const override { return m_base.GetOperandMaxLines(); }
  LONG GetActListTextWidth() const override { return m_base.GetActListTextWidth(); }
  LONG GetActLineHeight() const override { return m_base.GetActLineHeight(); }
  LONG GetOperandTextWidth() const override { return m_base.GetOperandTextWidth(); }
  LONG GetOperandLineHeight() const override { return m_base.GetOperandLineHeight(); }
  std::string LoadText(unsigned id) const override { return m_base.LoadText(id); }

 private:
  CGrDrawInfo& m_base;
  CChainLayoutSettings m_layout;
};

namespace {

// Every chain laid out alone to find the zoom at which each fits its page:
// the whole layout then prints at the smallest of them, a page per chain.
class CChainZoomFinder : public IGrChainPrinter {
 public:
  explicit CChainZoomFinder(std::function<int(CGridFactory&)> fit) : m_fit(std::move(fit)) {}
  bool PrintsWholeBlock() const override { return true; }
  // Measures only: the job prints the pages of the whole layout.
  int PrintPages(CGridFactory& builder, CDC*, const CRect&) override { return m_fit(builder); }
  void RecordZoom(int zoom) override { m_zoom = zoom; }
  int Zoom() const { return m_zoom; }

 private:
  std::function<int(CGridFactory&)> m_fit;
  int m_zoom = 0;
};

}  // namespace

CPrintJobPages::CPrintJobPages(CPrintManager& manager, CPrintSource source, std::string letters,
                               CPrintMargins margins)
    : m_manager(manager),
      m_source(std::move(source)),
      m_letters(std::move(letters)),
      m_margins(margins),
      m_window(std::make_unique<CPrintWindow>()) {
  if (m_source.info != nullptr) m_info = std::make_unique<CPrintDrawInfo>(*m_source.info);
}

CPrintJobPages::~CPrintJobPages() = default;

BOOL CPrintJobPages::OnPreparePrinting(CPrintInfo* info) {
  if (m_source.doc == nullptr || m_source.doc->GetBlock() == nullptr ||
      (m_source.info == nullptr && !m_source.openView))
    return FALSE;
  for (const char letter : m_letters)
    if (CPrintManager::GetViewKind(letter) >= kFirstTextKind && m_source.text == nullptr) {
      m_error = "The print job names a text view but has no text of the document.";
      return FALSE;
    }
  if (CPrintManager::CountViews(m_letters) == 0) {
    m_error = "The print job names no view.";
    return FALSE;
  }
  IPrinterSettings& settings = m_manager.GetPrinterSettings();
  if (settings.GetSwitch(IPrinterSettings::kStepSelection) == 1 && !m_manager.ParseStepSelection(&m_error))
    return FALSE;
  if (m_from > 0 || m_to > 0) {
    int from = std::max(m_from, 1), to = m_to > 0 ? m_to : from;
    if (from > to) std::swap(from, to);
    info->SetPageRange(static_cast<UINT>(from), static_cast<UINT>(to));
  }
  return TRUE;
}

void CPrintJobPages::ReleaseView() {
  if (!m_source.openView) return;
  m_laidOut = nullptr;
  m_core.reset();
  m_coreKind = 0;
  m_controlsHeld.reset();
  m_info.reset();
  m_source.info = nullptr;
  m_source.conditions = {};
  m_shownLetter = 0;
}

bool CPrintJobPages::ShowView(char letter) {
  if (!m_source.openView || letter == m_shownLetter) return true;
  // The core's figures hold the controls and drawing settings of the view
  // shown so far, which the switch takes away.
  ReleaseView();
  CGrDrawInfo* info = nullptr;
  CChartLayoutFigures::Conditions conditions;
  if (!m_source.openView(letter, info, conditions) ||
      (CPrintManager::GetViewKind(letter) < kFirstTextKind && info == nullptr)) {
    m_viewMissing = true;
    m_error = "The view \"" + ViewName(letter) + "\" could not be opened in the block window.";
    return false;
  }
  m_source.info = info;
  m_source.conditions = std::move(conditions);
  if (info != nullptr) m_info = std::make_unique<CPrintDrawInfo>(*info);
  m_shownLetter = letter;
  return true;
}

void CPrintJobPages::Measure(CDC* dc) {
  m_dpiX = std::max(dc->GetDeviceCaps(LOGPIXELSX), 1);
  m_dpiY = std::max(dc->GetDeviceCaps(LOGPIXELSY), 1);
  m_sheet = CSize(dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
  m_window->dpiX = m_dpiX;
  m_window->dpiY = m_dpiY;
  UsePaper(m_sheet.cx > m_sheet.cy);
}

void CPrintJobPages::UsePaper(bool landscape) {
  int w = static_cast<int>(m_sheet.cx), h = static_cast<int>(m_sheet.cy);
  // A back end that turns whole jobs only prints every view on its sheet.
  if (m_turns && (w > h) != landscape) std::swap(w, h);
  m_paper = CRect(0, 0, w, h);
  const CPrintMargins& m = m_margins;
  m_chartArea =
      CRect(Px(m.left, m_dpiX), Px(m.top + m.header + m.gap, m_dpiY), m_paper.right - Px(m.right, m_dpiX),
            m_paper.bottom - Px(m.bottom + m.footer + m.gap, m_dpiY));
  m_window->client = CSize(m_chartArea.Width(), m_chartArea.Height());
}

void CPrintJobPages::OnBeginPrinting(CDC* dc, CPrintInfo* info) {
  m_turns = info->m_bTurnPages != FALSE;
  Measure(dc);
  m_sections.clear();
  m_printed.clear();
  m_laidOut = nullptr;
  m_beyondLayout = false;
  m_viewMissing = false;
  m_manager.ResetPageSkip();
  CBlock* block = m_source.doc->GetBlock();
  IPrinterSettings& settings = m_manager.GetPrinterSettings();
  const bool selection = settings.GetSwitch(IPrinterSettings::kStepSelection) == 1;
  // The conditions print in the notation of the printer settings (once,
  // however often the job begins before it ends); the view the user prints
  // from prints as it shows.
  if (m_savedNotation == 0 && m_source.getNotation && m_source.setNotation && !m_manager.IsCurrentViewJob() &&
      m_letters.find_first_of("SDP") != std::string::npos) {
    m_savedNotation = m_source.getNotation();
    const int notation = settings.GetSwitch(IPrinterSettings::kNotation) == 1 ? 1 : 2;
    if (notation != m_savedNotation) m_source.setNotation(notation);
  }
  // The interface object prints the interface view with its fonts.
  if (m_interfaceFonts == nullptr && m_source.text != nullptr && HasInterfaceView())
    if (std::optional<CInterfacePrintFonts> fonts = m_source.text->BeginInterfacePrint())
      m_interfaceFonts = std::make_unique<CInterfacePrintFonts>(std::move(*fonts));
  const bool deviceAcross = m_sheet.cx > m_sheet.cy;
  int offset = 0;
  for (const char letter : m_letters) {
    const int kind = CPrintManager::GetViewKind(letter);
    if (kind == 0 || m_manager.IsAborted()) continue;
    if (!ShowView(letter)) break;
    // The layout turns the paper of the view's pages.
    const bool across = m_manager.ApplyOrientation(letter);
    const bool landscape = m_turns ? across : deviceAcross;
    if (kind >= kFirstTextKind) {
      CSection section;
      section.letter = letter;
      section.kind = kind;
      section.landscape = landscape;
      section.firstPage = offset + 1;
      if (std::optional<CTextPrintContent> content =
              ReadTextPrintContent(kind, *m_source.text, m_interfaceFonts.get()))
        section.text = std::make_shared<CTextPrintContent>(std::move(*content));
      LayOutText(section);
      offset += static_cast<int>(section.pages.size());
      m_sections.push_back(std::move(section));
      continue;
    }
    std::vector<CLObject*> objects;
    // The chain views lay out every chain when they print the block.
    if (kind == ITqView::kStepDetail) {
      const CNetIterator steps(block, kFilterSteps, kModeColumnFirst, nullptr);
      for (CNode* step : steps)
        if (!step->IsDeleted() &&
            (!selection || m_manager.IsStepSelected(static_cast<CStep*>(step)->GetNumber())))
          objects.push_back(step);
    } else {
      objects.push_back(nullptr);
    }
    for (CLObject* object : objects) {
      CSection section;
      section.letter = letter;
      section.kind = kind;
      section.object = object;
      section.landscape = landscape;
      section.firstPage = offset + 1;
      m_sections.push_back(section);
      CSection& added = m_sections.back();
      m_offset = added.firstPage - 1;
      LayOut(added, true);
      if (kind == ITqView::kStepDetail && StackOnPrevious(added)) {
        m_sections.pop_back();
        continue;
      }
      offset += static_cast<int>(added.pages.size());
    }
  }
  m_total = offset;
  m_laidOut = nullptr;
  m_shift = 0;
  int shown = m_total;
  if (m_only != 0) {
    m_shift = FirstPageOf(m_only) - 1;
    shown = PagesOf(m_only);
  }
  info->SetMaxPage(static_cast<UINT>(std::max(shown, 1)));
  // A first page asked for beyond the layout's last one prints nothing: the
  // user is told, not handed an empty job.
  const int first = m_to > 0 ? std::min(std::max(m_from, 1), m_to) : std::max(m_from, 1);
  if (m_viewMissing) return;
  if ((m_from > 0 || m_to > 0) && first > shown) {
    m_beyondLayout = true;
    CTqError(kErrFewerPages, 0, 3);
    m_error = tk::online::GetHostMessageText(kErrFewerPages);
    if (m_error.empty()) m_error = "The layout has fewer pages than the first page to print.";
  }
}

int CPrintJobPages::FirstPageOf(char letter) const {
  for (const CSection& s : m_sections)
    if (s.letter == letter) return s.firstPage;
  return 1;
}

int CPrintJobPages::PagesOf(char letter) const {
  int pages = 0;
  for (const CSection& s : m_sections)
    if (s.letter == letter) pages += static_cast<int>(s.pages.size());
  return pages;
}

// The mapping of the printed pages: logical units of a tenth of a
// millimetre at `zoom` percent on the device.
static void MapTenthsOfMm(CDC& dc, int dpiX, int dpiY, int zoom) {
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt(25400, 25400);
  dc.SetViewportExt(dpiX * zoom, dpiY * zoom);
}

CPrintJobPages::CSection* CPrintJobPages::SectionOf(int number) {
  for (CSection& s : m_sections)
    if (number >= s.firstPage && number < s.firstPage + static_cast<int>(s.pages.size())) return &s;
  return nullptr;
}

namespace {

// The fonts of a text view's printed lines.
struct CTextFonts {
  explicit CTextFonts(const CTextPrintContent& content) : content(content) {
    left.CreateFontIndirect(&content.leftFont);
    right.CreateFontIndirect(&content.rightFont);
    comment.CreateFontIndirect(&content.commentFont);
    section.CreateFontIndirect(&content.sectionFont);
  }
  // The width of a line's left text with its comment.
  int LeftExtent(CDC& dc, const CTextPrintContent::CLine& line) {
    int width = 0;
    if (!line.left.empty()) {
      dc.SelectObject(line.section ? &section : &left);
      width = dc.GetTextExtent(line.left).cx;
    }
    if (!line.comment.empty()) {
      dc.SelectObject(&comment);
      width += dc.GetTextExtent(line.comment).cx;
    }
    return width;
  }
  // The line height: the highest of the fonts the lines use.
  int LineHeight(CDC& dc) {
    bool comments = false, sections = false;
    for (const CTextPrintContent::CLine& line : content.lines) {
      comments = comments || !line.comment.empty();
      sections = sections || line.section;
    }
    int height = Height(dc, left);
    if (comments) height = std::max(height, Height(dc, comment));
    if (sections) height = std::max(height, Height(dc, section));
    return height;
  }
  static int Height(CDC& dc, CFont& font) {
    TEXTMETRIC tm{};
    dc.SelectObject(&font);
    dc.GetTextMetrics(&tm);
    return std::max<int>(1, std::abs(static_cast<int>(tm.tmHeight + tm.tmExternalLeading)));
  }

  const CTextPrintContent& content;
  CFont left, right, comment, section;
};

}  // namespace

void CPrintJobPages::LayOutText(CSection& section) {
  UsePaper(section.landscape);
  section.pages.clear();
  section.lineStarts.clear();
  if (section.text == nullptr || section.text->lines.empty()) return;
  const CTextPrintContent& content = *section.text;
  int lineHeight = 1;
  int headingHeight = 0;
  int leftWidth = 0, rightWidth = 0;
  m_window->WithMeasureDC([&](CDC& dc) {
    CDCStateGuard keep(dc);
    MapTenthsOfMm(dc, m_dpiX, m_dpiY, 100);
    TEXTMETRIC tm{};
    CTextFonts fonts(content);
    dc.SelectObject(&fonts.right);
    for (const CTextPrintContent::CLine& line : content.lines)
      if (!line.right.empty()) rightWidth = std::max<int>(rightWidth, dc.GetTextExtent(line.right).cx);
    for (const CTextPrintContent::CLine& line : content.lines)
      leftWidth = std::max(leftWidth, fonts.LeftExtent(dc, line));
    lineHeight = fonts.LineHeight(dc);
    if (!content.heading.empty()) {
      CFont heading;
      heading.CreateFontIndirect(&content.headingFont);
      dc.SelectObject(&heading);
      dc.GetTextMetrics(&tm);
      headingHeight = 2 * std::abs(static_cast<int>(tm.tmHeight));
    }
  });
  // The values move left when they would run off the page, never over
  // the labels; a page still too narrow for them prints smaller, so that
  // no text is cut off.
  const int width = static_cast<int>(1LL * m_chartArea.Width() * 25400 / (1LL * m_dpiX * 100));
  constexpr int kColumnGap = 50;
  constexpr int kMinTextZoom = 30;
  section.rightOffset =
      rightWidth == 0 ? content.rightOffset
                      : std::min(content.rightOffset, std::max(leftWidth + kColumnGap, width - rightWidth));
  const int needed = std::max(leftWidth, rightWidth == 0 ? 0 : section.rightOffset + rightWidth);
  section.zoom = needed > width ? std::max(kMinTextZoom, static_cast<int>(1LL * width * 100 / needed)) : 100;
  const int height = static_cast<int>(1LL * m_chartArea.Height() * 25400 / (1LL * m_dpiY * section.zoom));
  const std::size_t perPage = static_cast<std::size_t>(std::max(1, height / lineHeight));
  // The heading takes the room of its lines on the first page.
  const std::size_t first = static_cast<std::size_t>(std::max(1, (height - headingHeight) / lineHeight));
  for (std::size_t line = 0; line < content.lines.size();) {
    section.lineStarts.push_back(line);
    section.pages.push_back(static_cast<int>(section.pages.size()) + 1);
    line += section.pages.size() == 1 ? first : perPage;
  }
  section.lineStarts.push_back(content.lines.size());
}

void CPrintJobPages::PrintText(CDC& dc, const CSection& section, int viewPage, CPageRecord& record) {
  const CTextPrintContent& content = *section.text;
  const std::size_t index = static_cast<std::size_t>(viewPage - 1);
  if (index + 1 >= section.lineStarts.size()) return;
  CDCStateGuard keep(dc);
  MapTenthsOfMm(dc, m_dpiX, m_dpiY, section.zoom);
  dc.SetWindowOrg(0, 0);
  dc.SetViewportOrg(m_chartArea.left, m_chartArea.top);
  CRect clip = m_chartArea;
  dc.DPtoLP(&clip);
  clip.NormalizeRect();
  dc.IntersectClipRect(&clip);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(0, 0, 0));
  CRect drawn(0, 0, 0, 0);
  auto note = [&](int x, int y, const CSize& size) {
    CRect r(x, y, x + size.cx, y + size.cy);
    ::IntersectRect(&r, &r, &clip);
    if (r.IsRectEmpty()) return;
    dc.LPtoDP(&r);
    r.NormalizeRect();
    ::UnionRect(&drawn, &drawn, &r);
  };
  int y = 0;
  TEXTMETRIC tm{};
  if (viewPage == 1 && !content.heading.empty()) {
    CFont heading;
    heading.CreateFontIndirect(&content.headingFont);
    dc.SelectObject(&heading);
    dc.GetTextMetrics(&tm);
    dc.TextOut(0, 0, content.heading);
    note(0, 0, dc.GetTextExtent(content.heading));
    y = 2 * std::abs(static_cast<int>(tm.tmHeight));
  }
  CTextFonts fonts(content);
  const int lineHeight = fonts.LineHeight(dc);
  for (std::size_t i = section.lineStarts[index]; i < section.lineStarts[index + 1]; ++i, y += lineHeight) {
    const CTextPrintContent::CLine& line = content.lines[i];
    int x = 0;
    if (!line.left.empty()) {
      dc.SelectObject(line.section ? &fonts.section : &fonts.left);
      dc.TextOut(0, y, line.left);
      const CSize size = dc.GetTextExtent(line.left);
      note(0, y, size);
      x = size.cx;
    }
    if (!line.comment.empty()) {
      dc.SelectObject(&fonts.comment);
      dc.TextOut(x, y, line.comment);
      note(x, y, dc.GetTextExtent(line.comment));
    }
    if (!line.right.empty()) {
      dc.SelectObject(&fonts.right);
      dc.TextOut(section.rightOffset, y, line.right);
      note(section.rightOffset, y, dc.GetTextExtent(line.right));
    }
  }
  record.drawn = drawn;
}

int CPrintJobPages::FitZoom(CGridFactory& builder, bool widthOnly) const {
  const CSize margins = m_core->Coordinates().GetMargins();
  return CPrintManager::ComputeFitZoom(builder.GetTotalWidth() + 2 * margins.cx,
                                       builder.GetTotalHeight() + 2 * margins.cy, m_chartArea.Width(),
                                       m_chartArea.Height(), m_paper.Width(), m_paper.Width() * 254 / (m_dpiX * 10),
                                       m_paper.Height(), m_paper.Height() * 254 / (m_dpiY * 10), widthOnly);
}

void CPrintJobPages::LayOut(CSection& section, bool count) {
  UsePaper(section.landscape);
  if (m_core == nullptr || m_coreKind != section.kind) {
    m_core.reset();
    if (m_controlsHeld == nullptr && m_source.conditions.hold) m_controlsHeld = m_source.conditions.hold();
    m_core = std::make_unique<CChartViewCore>(section.kind, *m_window);
    m_coreKind = section.kind;
    CChartDrawing drawing;
    drawing.info = m_info.get();
    drawing.setDrawRect = [this](const CRect& r) { m_info->drawRect = r; };
    m_core->Attach(m_source.doc, drawing, m_source.conditions);
    m_core->GetLayoutFigures().SetPrintJob(this);
    if (section.kind == ITqView::kOperandTable) m_core->RefillOperandTable();
  }
  IPrinterSettings& settings = m_manager.GetPrinterSettings();
  const bool comments = section.kind == ITqView::kStepDetail
                            ? settings.GetSwitch(IPrinterSettings::kStepComment) != 0
                            : settings.GetSwitch(IPrinterSettings::kBlockComment) != 0;
  m_core->SetShowComments(comments);
  m_info->symbols = settings.GetSwitch(IPrinterSettings::kSymbols) != 0;
  m_info->operandList = section.kind == ITqView::kStepDetail
                            ? settings.GetSwitch(IPrinterSettings::kOperandList) != 0
                            : settings.GetSwitch(IPrinterSettings::kPermOperandList) != 0;
  m_info->crossReferences =
      section.kind == ITqView::kStepDetail && settings.GetSwitch(IPrinterSettings::kCrossReferences) != 0;
  if (section.object != nullptr) m_core->SetCurrentObject(section.object);
  // The overview and the chain view start each chain on a page of its own
  // when the settings ask for it.
  const bool chainPages = (section.kind == ITqView::kOverview || section.kind == ITqView::kSingleChain) &&
                          settings.GetSwitch(IPrinterSettings::kChainPageBreak) != 0;
  m_info->chainPageBreak = chainPages ? TRUE : FALSE;
  bool zoomKnown = !count;
  if (CGridFactory* builder = m_core->GetBuilder()) {
    builder->SetPrintMode(true);
    CGridPrintJob job;
    job.blockPrint = true;
    builder->SetPrintJob(job);
    if (auto* chains = dynamic_cast<CGridFactorySingleView*>(builder); chains != nullptr && chainPages) {
      if (count) {
        int zoom = m_manager.GetPrintZoom(section.kind);
        if (zoom <= 0) {
          // Each chain alone: the whole prints at the smallest zoom any
          // of them needs to fit its page.
          const bool widthOnly = zoom == -1;
          CChainZoomFinder finder([&](CGridFactory& b) {
            return b.GetTotalWidth() > 0 && b.GetTotalHeight() > 0 ? FitZoom(b, widthOnly) : kMaxZoom;
          });
          m_window->WithMeasureDC([&](CDC& dc) {
            chains->PrintAllChains(&dc, finder, m_chartArea, m_info.get(), comments ? TRUE : FALSE);
          });
          zoom = finder.Zoom() > 0 ? finder.Zoom() : 100;
        }
        section.zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
        zoomKnown = true;
      }
      chains->SetChainPageHeight(
          std::max(1, static_cast<int>(1LL * m_chartArea.Height() * 25400 / (1LL * m_dpiY * section.zoom))));
    }
  }
  m_core->RecalcLayout();
  // Printed pages show no selection.
  m_core->Selection().ClearSelection(false, false);
  m_laidOut = &section;
  CGridFactory* builder = m_core->GetBuilder();
  if (builder == nullptr || builder->GetTotalWidth() <= 0 || builder->GetTotalHeight() <= 0) {
    if (count) section.pages.clear();
    return;
  }
  if (!zoomKnown) {
    int zoom = m_manager.GetPrintZoom(section.kind);
    if (zoom <= 0) zoom = FitZoom(*builder, zoom == -1);
    section.zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  }
  const int width = static_cast<int>(1LL * m_chartArea.Width() * 25400 / (1LL * m_dpiX * section.zoom));
  const int height = static_cast<int>(1LL * m_chartArea.Height() * 25400 / (1LL * m_dpiY * section.zoom));
  builder->SetPageSize(std::max(width, 1), std::max(height, 1));
  if (count) {
    section.pages.clear();
    for (int page = 1; page <= builder->GetPageCount(); ++page)
      if (CPrPage* p = builder->GetPage(page); p != nullptr && p->HasFigures()) section.pages.push_back(page);
  }
}

bool CPrintJobPages::StackOnPrevious(CSection& step) {
  constexpr int kStepGap = 250;
  CGridFactory* builder = m_core != nullptr ? m_core->GetBuilder() : nullptr;
  if (builder == nullptr || step.pages.size() != 1 || builder->GetPagesAcross() != 1 ||
      builder->GetPagesDown() != 1)
    return false;
  const CRect page = builder->GetPageRect(step.pages.front());
  const int height = std::min(std::max(builder->GetTotalHeight() - page.top, 0), page.Height());
  step.stackable = true;
  step.usedHeight = height;
  if (m_sections.size() < 2) return false;
  CSection& previous = m_sections[m_sections.size() - 2];
  if (!previous.stackable || previous.letter != step.letter || previous.kind != step.kind ||
      previous.zoom != step.zoom || previous.landscape != step.landscape ||
      previous.usedHeight + kStepGap + height > page.Height())
    return false;
  previous.stacked.emplace_back(step.object, previous.usedHeight + kStepGap);
  previous.usedHeight += kStepGap + height;
  m_laidOut = nullptr;
  return true;
}

void CPrintJobPages::OnPrepareDC(CDC*, CPrintInfo* info) {
  const int shown = m_only != 0 ? PagesOf(m_only) : m_total;
  info->m_bContinuePrinting = !m_beyondLayout && !m_viewMissing && info->m_nCurPage >= 1 &&
                                      static_cast<int>(info->m_nCurPage) <= shown
                                  ? TRUE
                                  : FALSE;
  if (const CSection* section = SectionOf(static_cast<int>(info->m_nCurPage) + m_shift))
    info->m_bLandscape = section->landscape ? TRUE : FALSE;
}

CRect CPrintJobPages::GetPageClipRect(const void* page) const {
  return page != nullptr ? static_cast<const CPrPage*>(page)->GetRect() : CRect();
}

std::string CPrintJobPages::ViewName(char letter) {
  switch (letter) {
    case 'O':
      return "Übersicht";
    case 'S':
      return "Kettenansicht";
    case 'L':
      return "Operanden";
    case 'D':
      return "Schrittdetails";
    case 'P':
      return "Permanente Operationen";
    case 'B':
      return "Bausteineigenschaften";
    case 'C':
      return "Compileroptionen";
    case 'I':
      return "Variablen";
    default:
      return std::string(1, letter);
  }
}

void CPrintJobPages::OnPrint(CDC* dc, CPrintInfo* info) {
  const int number = static_cast<int>(info->m_nCurPage) + m_shift;
  CSection* section = SectionOf(number);
  if (section == nullptr) return;
  // The block window shows the view whose pages print.
  if (m_laidOut != section && !ShowView(section->letter)) return;
  UsePaper(section->landscape);
  if (section->text != nullptr) {
    CPageRecord record;
    record.letter = section->letter;
    record.number = number;
    record.viewPage = number - section->firstPage + 1;
    record.chartArea = m_chartArea;
    record.landscape = section->landscape;
    PrintText(*dc, *section, record.viewPage, record);
    DrawHeaderFooter(*dc, *section, number, record);
    m_printed.push_back(record);
    return;
  }
  if (m_laidOut != section) {
    m_offset = section->firstPage - 1;
    LayOut(*section, false);
    m_manager.ResetPageSkip();
  }
  CGridFactory* builder = m_core->GetBuilder();
  int viewPage = section->pages[static_cast<std::size_t>(number - section->firstPage)];
  if (info->m_bPreview) {
    // The preview pages over the pages that print: the layout's page for
    // the preview's page of the view.
    // A page prints when it holds figures (the step detail numbers none).
    std::vector<int> numbers;
    int printed = 0;
    for (int page = 1; page <= builder->GetPageCount(); ++page) {
      const CPrPage* p = builder->GetPage(page);
      numbers.push_back(p != nullptr && p->HasFigures() ? ++printed : 0);
    }
    viewPage = m_manager.MapPrintPage(number - section->firstPage + 1, numbers);
  }
  CPageRecord record;
  record.letter = section->letter;
  record.number = number;
  record.viewPage = viewPage;
  record.chartArea = m_chartArea;
  record.landscape = section->landscape;
  record.drawn = DrawPage(*dc, section->zoom, viewPage, 0);
  // The steps that share the page, each laid out in its turn below it.
  for (const auto& [step, dy] : section->stacked) {
    CSection below = *section;
    below.object = step;
    below.stacked.clear();
    LayOut(below, true);
    m_laidOut = nullptr;
    if (below.pages.empty()) continue;
    const CRect drawn = DrawPage(*dc, section->zoom, below.pages.front(), dy);
    ::UnionRect(&record.drawn, &record.drawn, &drawn);
  }
  DrawHeaderFooter(*dc, *section, number, record);
  m_printed.push_back(record);
}

CRect CPrintJobPages::DrawPage(CDC& dc, int zoom, int viewPage, int dy) {
  CGridFactory* builder = m_core->GetBuilder();
  CDCStateGuard keep(dc);
  MapTenthsOfMm(dc, m_dpiX, m_dpiY, zoom);
  const CRect page = builder->GetPageRect(viewPage);
  dc.SetWindowOrg(page.left, page.top - dy);
  dc.SetViewportOrg(m_chartArea.left, m_chartArea.top);
  // The chart stays inside the free area whatever a figure reaches for.
  CRect clip = m_chartArea;
  dc.DPtoLP(&clip);
  clip.NormalizeRect();
  dc.IntersectClipRect(&clip);
  CGrDisplayedList shown;
  builder->FillPage(shown, viewPage);
  m_info->drawRect = page;
  CGrPrintContext print;
  print.page = builder->GetPage(viewPage);
  {
    CGrPushDC pushed(*m_info, &dc);
    shown.DrawLayers(&dc, m_info.get(), &print, 0);
  }
  CRect drawn(0, 0, 0, 0);
  for (CGrObj* figure : shown.List()) {
    CRect r(figure->GetLeft(), figure->GetTop(), figure->GetRight(), figure->GetBottom());
    ::IntersectRect(&r, &r, &clip);
    if (r.IsRectEmpty()) continue;
    dc.LPtoDP(&r);
    r.NormalizeRect();
    ::UnionRect(&drawn, &drawn, &r);
  }
  shown.RemoveAll();
  return drawn;
}

void CPrintJobPages::DrawHeaderFooter(CDC& dc, const CSection& section, int number, CPageRecord& record) {
  CDCStateGuard keep(dc);
  dc.SetMapMode(MM_TEXT);
  dc.SetWindowOrg(0, 0);
  dc.SetViewportOrg(0, 0);
  CFont font;
  font.CreatePointFont(90, "DejaVu Sans", &dc);
  dc.SelectObject(&font);
  dc.SetTextColor(RGB(0, 0, 0));
  dc.SetBkMode(TRANSPARENT);
  const CPrintMargins& m = m_margins;
  const int left = m_chartArea.left, right = m_chartArea.right;
  record.headerArea = CRect(left, Px(m.top, m_dpiY), right, Px(m.top + m.header, m_dpiY));
  record.footerArea = CRect(left, m_paper.bottom - Px(m.bottom + m.footer, m_dpiY), right,
                            m_paper.bottom - Px(m.bottom, m_dpiY));
  std::string view = ViewName(section.letter);
  if (section.object != nullptr && section.kind == ITqView::kStepDetail) {
    // Every step the page shows.
    view += " S" + std::to_string(static_cast<CStep*>(section.object)->GetNumber());
    for (const auto& stacked : section.stacked)
      view += " S" + std::to_string(static_cast<CStep*>(stacked.first)->GetNumber());
  }
  CRect header = record.headerArea;
  dc.DrawText(m_source.blockName, &header, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  header = record.headerArea;
  dc.DrawText(view, &header, DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  record.header = m_source.blockName + " | " + view;
  record.footer = "Seite " + std::to_string(number) + " von " + std::to_string(m_total);
  CRect footer = record.footerArea;
  dc.DrawText(record.footer, &footer, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  CPen pen(PS_SOLID, std::max(1, m_dpiY / 150), RGB(0, 0, 0));
  dc.SelectObject(&pen);
  dc.MoveTo(left, record.headerArea.bottom + Px(10, m_dpiY));
  dc.LineTo(right, record.headerArea.bottom + Px(10, m_dpiY));
  dc.MoveTo(left, record.footerArea.top - Px(10, m_dpiY));
  dc.LineTo(right, record.footerArea.top - Px(10, m_dpiY));
}

void CPrintJobPages::OnEndPrinting(CDC*, CPrintInfo*) {
  m_laidOut = nullptr;
  m_core.reset();
  m_controlsHeld.reset();
  m_coreKind = 0;
  // A job begun again opens its views anew: the block window may show
  // another one by then.
  ReleaseView();
  // The document's notation again.
  if (m_savedNotation != 0 && m_source.getNotation && m_source.setNotation &&
      m_source.getNotation() != m_savedNotation)
    m_source.setNotation(m_savedNotation);
  m_savedNotation = 0;
  if (m_interfaceFonts != nullptr) {
    m_interfaceFonts.reset();
    m_source.text->EndInterfacePrint();
  }
}

bool CPrintJobPages::HasInterfaceView() const {
  for (const char letter : m_letters)
    if (CPrintManager::GetViewKind(letter) == kInterfaceKind) return true;
  return false;
}

std::vector<std::pair<char, int>> CPrintJobPages::GetViewPages() const {
  std::vector<std::pair<char, int>> out;
  for (const CSection& s : m_sections) {
    if (out.empty() || out.back().first != s.letter) out.emplace_back(s.letter, 0);
    out.back().second += static_cast<int>(s.pages.size());
  }
  return out;
}

bool PrintDocumentToPdf(CPrintManager& manager, const CPrintSource& source, const std::string& letters,
                        const std::string& path, std::vector<CPrintJobPages::CPageRecord>* pages,
                        std::string* error) {
  CPrintJobPages job(manager, source, letters);
  PageSetup setup;
  setup.title = source.blockName;
  bool ok = PrintToPdf(job, path, setup);
  manager.EndPrintRun();
  // A view that could not be opened left the file without its pages.
  if (ok && job.IsViewMissing()) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    ok = false;
  }
  if (pages != nullptr) *pages = job.GetPrinted();
  if (!ok && error != nullptr)
    *error = !job.GetError().empty()   ? job.GetError()
             : job.GetPageCount() == 0 ? "The print job has no page to print."
                                       : "The print file \"" + path + "\" could not be written.";
  return ok;
}
