#include "views/print/print_job.h"

#include <algorithm>

#include "graphics/figures/gr_draw_info.h"
#include "graphics/figures/gr_list.h"
#include "model/block.h"
#include "model/model_doc.h"
#include "model/net_iterator.h"
#include "model/step.h"
#include "model/tq_view.h"
#include "platform/base/not_built.h"
#include "platform/draw/targets.h"
#include "views/chart_core/chart_view_core.h"
#include "views/print/print_manager.h"

namespace {

constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 400;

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
class CPrintJobPages::CPrintDrawInfo : public CGrDrawInfo {
 public:
  explicit CPrintDrawInfo(CGrDrawInfo& base) : m_base(base) {}
  BOOL symbols = TRUE;
  BOOL operandList = TRUE;
  BOOL crossReferences = FALSE;
  CRect drawRect;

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
};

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

BOOL CPrintJobPages::OnPreparePrinting(CPrintInfo*) {
  if (m_source.doc == nullptr || m_source.doc->GetBlock() == nullptr || m_source.info == nullptr)
    return FALSE;
  for (const char letter : m_letters) {
    const int kind = CPrintManager::GetViewKind(letter);
    if (kind >= 6) NotBuilt("printing of the text views (block properties, compile options, interface)");
  }
  if (CPrintManager::CountViews(m_letters) == 0) {
    m_error = "The print job names no view.";
    return FALSE;
  }
  IPrinterSettings& settings = m_manager.GetPrinterSettings();
  if (settings.GetSwitch(IPrinterSettings::kStepSelection) == 1 && !m_manager.ParseStepSelection(&m_error))
    return FALSE;
  return TRUE;
}

void CPrintJobPages::Measure(CDC* dc) {
  m_dpiX = std::max(dc->GetDeviceCaps(LOGPIXELSX), 1);
  m_dpiY = std::max(dc->GetDeviceCaps(LOGPIXELSY), 1);
  m_paper = CRect(0, 0, dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
  const CPrintMargins& m = m_margins;
  m_chartArea =
      CRect(Px(m.left, m_dpiX), Px(m.top + m.header + m.gap, m_dpiY), m_paper.right - Px(m.right, m_dpiX),
            m_paper.bottom - Px(m.bottom + m.footer + m.gap, m_dpiY));
  m_window->client = CSize(m_chartArea.Width(), m_chartArea.Height());
  m_window->dpiX = m_dpiX;
  m_window->dpiY = m_dpiY;
}

void CPrintJobPages::OnBeginPrinting(CDC* dc, CPrintInfo* info) {
  Measure(dc);
  m_sections.clear();
  m_printed.clear();
  m_laidOut = nullptr;
  m_manager.ClearPageState();
  CBlock* block = m_source.doc->GetBlock();
  IPrinterSettings& settings = m_manager.GetPrinterSettings();
  const bool selection = settings.GetSwitch(IPrinterSettings::kStepSelection) == 1;
  for (const char letter : m_letters) {
    const int kind = CPrintManager::GetViewKind(letter);
    if (kind == 0 || m_manager.IsAborted()) continue;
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
    int viewPages = 0;
    for (CLObject* object : objects) {
      CSection section;
      section.letter = letter;
      section.kind = kind;
      section.object = object;
      section.firstPage = m_manager.GetPageOffset() + viewPages + 1;
      m_sections.push_back(section);
      CSection& added = m_sections.back();
      m_offset = added.firstPage - 1;
      LayOut(added, true);
      viewPages += static_cast<int>(added.pages.size());
    }
    m_manager.AdvancePage(viewPages);
  }
  m_total = m_manager.GetPageOffset();
  m_laidOut = nullptr;
  info->SetMaxPage(static_cast<UINT>(std::max(m_total, 1)));
}

void CPrintJobPages::LayOut(CSection& section, bool count) {
  if (m_core == nullptr || m_coreKind != section.kind) {
    m_core.reset();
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
  if (CGridFactory* builder = m_core->GetBuilder()) {
    builder->SetPrintMode(true);
    CGridPrintJob job;
    job.blockPrint = true;
    builder->SetPrintJob(job);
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
  if (count) {
    int zoom = m_manager.GetPrintZoom(section.kind);
    if (zoom <= 0) {
      const CSize margins = m_core->Coordinates().GetMargins();
      zoom = CPrintManager::ComputeFitZoom(
          builder->GetTotalWidth() + 2 * margins.cx, builder->GetTotalHeight() + 2 * margins.cy,
          m_chartArea.Width(), m_chartArea.Height(), m_paper.Width(), m_paper.Width() * 254 / (m_dpiX * 10),
          m_paper.Height(), m_paper.Height() * 254 / (m_dpiY * 10), zoom == -1);
    }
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

void CPrintJobPages::OnPrepareDC(CDC*, CPrintInfo* info) {
  info->m_bContinuePrinting =
      info->m_nCurPage >= 1 && static_cast<int>(info->m_nCurPage) <= m_total ? TRUE : FALSE;
}

CRect CPrintJobPages::GetPageClipRect(const void* page) const {
  return page != nullptr ? static_cast<const CPrPage*>(page)->GetRect() : CRect();
}

std::string CPrintJobPages::ViewName(char letter) const {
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
    default:
      return std::string(1, letter);
  }
}

void CPrintJobPages::OnPrint(CDC* dc, CPrintInfo* info) {
  const int number = static_cast<int>(info->m_nCurPage);
  CSection* section = nullptr;
  for (CSection& s : m_sections)
    if (number >= s.firstPage && number < s.firstPage + static_cast<int>(s.pages.size())) section = &s;
  if (section == nullptr) return;
  if (m_laidOut != section) {
    m_offset = section->firstPage - 1;
    LayOut(*section, false);
  }
  CGridFactory* builder = m_core->GetBuilder();
  const int viewPage = section->pages[static_cast<std::size_t>(number - section->firstPage)];
  CPageRecord record;
  record.letter = section->letter;
  record.number = number;
  record.viewPage = viewPage;
  record.chartArea = m_chartArea;
  {
    CDCStateGuard keep(*dc);
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(25400, 25400);
    dc->SetViewportExt(m_dpiX * section->zoom, m_dpiY * section->zoom);
    const CRect page = builder->GetPageRect(viewPage);
    dc->SetWindowOrg(page.left, page.top);
    dc->SetViewportOrg(m_chartArea.left, m_chartArea.top);
    // The chart stays inside the free area whatever a figure reaches for.
    CRect clip = m_chartArea;
    dc->DPtoLP(&clip);
    clip.NormalizeRect();
    dc->IntersectClipRect(&clip);
    CGrDisplayedList shown;
    builder->FillPage(shown, viewPage);
    m_info->drawRect = page;
    CGrPrintContext print;
    print.page = builder->GetPage(viewPage);
    {
      CGrPushDC pushed(*m_info, dc);
      shown.DrawLayers(dc, m_info.get(), &print, 0);
    }
    CRect drawn(0, 0, 0, 0);
    for (CGrObj* figure : shown.List()) {
      CRect r(figure->GetLeft(), figure->GetTop(), figure->GetRight(), figure->GetBottom());
      ::IntersectRect(&r, &r, &clip);
      if (r.IsRectEmpty()) continue;
      dc->LPtoDP(&r);
      r.NormalizeRect();
      ::UnionRect(&drawn, &drawn, &r);
    }
    record.drawn = drawn;
    shown.RemoveAll();
  }
  DrawHeaderFooter(*dc, *section, number, record);
  m_printed.push_back(record);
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
  if (section.object != nullptr && section.kind == ITqView::kStepDetail)
    view += " S" + std::to_string(static_cast<CStep*>(section.object)->GetNumber());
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
  m_manager.EndPrintRun();
  m_laidOut = nullptr;
  m_core.reset();
  m_coreKind = 0;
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
  const bool ok = PrintToPdf(job, path, setup);
  if (pages != nullptr) *pages = job.GetPrinted();
  if (!ok && error != nullptr)
    *error = !job.GetError().empty()   ? job.GetError()
             : job.GetPageCount() == 0 ? "The print job has no page to print."
                                       : "The print file \"" + path + "\" could not be written.";
  return ok;
}
