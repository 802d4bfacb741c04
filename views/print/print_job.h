// One print job of a document: the views its letters name, one after the
// other, with page numbers that run on over all of them. Each chart view
// is laid out by its own builder in print mode and cut into pages of the
// free area of the paper: a margin all round, the header above (the block
// and the view) and the footer below (the page number), neither of which
// the chart ever reaches. The overview and the chain view print every
// chain in one layout, the step detail view every step (only the selected
// ones when the settings ask for a step selection).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/figures/gr_arrow.h"
#include "graphics/layout/chart_layout_figures.h"
#include "platform/ui/print.h"

class CChartViewCore;
class CGridFactory;
class CGrDrawInfo;
class CLObject;
class CModelDoc;
class CPrintManager;
class ITextViewSource;
struct CInterfacePrintFonts;
struct CTextPrintContent;

// What the print job needs of the program.
struct CPrintSource {
  CModelDoc* doc = nullptr;
  // The drawing settings of the views; the job prints with a copy of its
  // own display options.
  CGrDrawInfo* info = nullptr;
  // The condition figures (the hosting's, or a stand-in).
  CChartLayoutFigures::Conditions conditions;
  std::string blockName;  // in the header
  // The document as the text views read it (block properties, compile
  // options, interface); a job with one of their letters needs it.
  ITextViewSource* text = nullptr;
  // The document's condition notation (1 LAD, 2 FBD): a job that prints
  // conditions (the chain view, the step detail, the permanent
  // instructions) shows them in the printer settings' notation and puts
  // the document's back when it ends. Without them the document's stays.
  std::function<int()> getNotation;
  std::function<void(int)> setNotation;
  // Opens the view of a letter in the block window before the job lays out
  // or prints its pages; the chart view shown then lends the letter's
  // pages its drawing settings and condition figures (`info` null for a
  // text view). False when the view cannot be opened: the job stops.
  // Unset: the job prints from `info` and `conditions` throughout.
  std::function<bool(char letter, CGrDrawInfo*& info, CChartLayoutFigures::Conditions& conditions)> openView;
};

// The paper's layout in tenths of a millimetre.
struct CPrintMargins {
  int left = 200;  // room for binding
  int right = 100;
  int top = 100;
  int bottom = 100;
  int header = 80;  // the header's line
  int footer = 80;
  int gap = 60;  // between header or footer and the chart
};

class CPrintJobPages : public CPrintable, private IGrPrintJob {
 public:
  // What one printed page showed, for whoever checks the job.
  struct CPageRecord {
    char letter = 0;
    int number = 0;      // continuous over the job
    int viewPage = 0;    // the page of its builder
    std::string header;  // left and right header text, joined by " | "
    std::string footer;
    CRect chartArea;  // device pixels: the free area the chart was clipped to
    CRect drawn;      // device pixels: where the figures' outer edges fell, clipped
    CRect headerArea;
    CRect footerArea;
    bool landscape = false;
  };

  CPrintJobPages(CPrintManager& manager, CPrintSource source, std::string letters,
                 CPrintMargins margins = {});
  ~CPrintJobPages() override;
  CPrintJobPages(const CPrintJobPages&) = delete;
  CPrintJobPages& operator=(const CPrintJobPages&) = delete;

  // ---- CPrintable
  BOOL OnPreparePrinting(CPrintInfo* info) override;
  void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
  void OnPrepareDC(CDC* dc, CPrintInfo* info) override;
  void OnPrint(CDC* dc, CPrintInfo* info) override;
  void OnEndPrinting(CDC* dc, CPrintInfo* info) override;

  // The name of a view letter in the page header.
  static std::string ViewName(char letter);
  // Prints only the job's pages `from` to `to` (0: no limit).
  void SetPageRange(int from, int to) {
    m_from = from;
    m_to = to;
  }
  // The preview shows one view of the job at a time: its pages are
  // numbered 1 to n for the back end and print with their numbers in the
  // whole job. 0 shows every view.
  void ShowOnly(char letter) { m_only = letter; }
  // The pages of the whole job (known after OnBeginPrinting).
  int GetPageCount() const { return m_total; }
  // The job's number of the first page of a view letter and its pages.
  int FirstPageOf(char letter) const;
  int PagesOf(char letter) const;
  // Error 7654: the first page asked for lies beyond the job's last page;
  // nothing prints.
  static constexpr LONG kErrFewerPages = 7654;
  // A job that opens its views lets go of what it made with the view shown
  // (its layout, the view's controls and drawing settings) before the
  // block window shows another one; it opens the view again when it draws.
  void ReleaseView();
  // A view of the job could not be opened in the block window: what was
  // printed is incomplete.
  bool IsViewMissing() const { return m_viewMissing; }
  // The job's error went to the host's error service already.
  bool IsErrorReported() const { return m_beyondLayout; }
  // Why the job did not print (empty: it did, or the device failed).
  const std::string& GetError() const { return m_error; }
  const std::vector<CPageRecord>& GetPrinted() const { return m_printed; }
  // The pages each view letter printed, in the job's order.
  std::vector<std::pair<char, int>> GetViewPages() const;

 private:
  // One laid-out piece of a view: a step, or the whole view.
  struct CSection {
    char letter = 0;
    int kind = 0;
    CLObject* object = nullptr;
    int zoom = 100;
    int firstPage = 0;       // continuous number of its first page
    std::vector<int> pages;  // its builder's numbered pages (text: 1 to n)
    // A text view's lines and the first line of each of its pages.
    std::shared_ptr<CTextPrintContent> text;
    std::vector<std::size_t> lineStarts;
    // Where its right column prints: the view's place, or further left so
    // that the column fits the page.
    int rightOffset = 0;
    // Its pages print across; a back end that turns only whole jobs
    // prints every view on the job's sheet.
    bool landscape = false;
    // A step of the step detail view that fits one page: the further steps
    // stacked below it on that page, each with its distance from the
    // page's top in layout units, and the height the page holds so far.
    bool stackable = false;
    int usedHeight = 0;
    std::vector<std::pair<CLObject*, int>> stacked;
  };

  // ---- IGrPrintJob (the page references)
  bool HasChartView() const override { return true; }
  bool IsStartedByDocumentationTool() const override { return false; }
  CRect GetPrintedArea() const override { return m_chartArea; }
  CRect GetPageClipRect(const void* page) const override;
  int GetAbsolutePageOffset() const override { return m_offset; }
  BOOL GetPrintFlag() const override { return TRUE; }

  void Measure(CDC* dc);
  // The block window shows the view of `letter` (see CPrintSource::
  // openView), and the job draws with its settings: what the job made
  // with the view shown before goes first. False when it cannot.
  bool ShowView(char letter);
  // The paper of a page, upright or across: the free area between margins,
  // header and footer follows it.
  void UsePaper(bool landscape);
  // The section that prints the job's page `number`; null past the end.
  CSection* SectionOf(int number);
  // The view's fitting zoom for the chart builder's current layout.
  int FitZoom(CGridFactory& builder, bool widthOnly) const;
  // Lays out a section (`count`: and notes its pages).
  void LayOut(CSection& section, bool count);
  // Cuts a text view's lines into pages.
  void LayOutText(CSection& section);
  // The job's letters name the interface view.
  bool HasInterfaceView() const;
  void PrintText(CDC& dc, const CSection& section, int viewPage, CPageRecord& record);
  // Steps that fit a page share it, 250 units apart, while they fit below
  // each other (one zoom per page); false when the step stays on its own.
  bool StackOnPrevious(CSection& step);
  // Draws page `viewPage` of the laid-out builder `dy` units down the free
  // area; the device rectangle its figures took.
  CRect DrawPage(CDC& dc, int zoom, int viewPage, int dy);
  void DrawHeaderFooter(CDC& dc, const CSection& section, int number, CPageRecord& record);

  CPrintManager& m_manager;
  CPrintSource m_source;
  std::string m_letters;
  CPrintMargins m_margins;
  class CPrintWindow;
  class CPrintDrawInfo;
  std::unique_ptr<CPrintWindow> m_window;
  std::unique_ptr<CPrintDrawInfo> m_info;
  // The view's hold on the condition controls the core's figures use; it
  // goes after them.
  std::shared_ptr<void> m_controlsHeld;
  std::unique_ptr<CChartViewCore> m_core;
  int m_coreKind = 0;
  // The fonts of the interface object while a job with the interface view
  // runs (from its begin to its end); null without one.
  std::unique_ptr<CInterfacePrintFonts> m_interfaceFonts;
  CSection* m_laidOut = nullptr;
  std::vector<CSection> m_sections;
  int m_total = 0;
  int m_offset = 0;
  char m_only = 0;
  int m_from = 0;
  int m_to = 0;
  int m_shift = 0;  // the job's number of the back end's page 0
  int m_dpiX = 300;
  int m_dpiY = 300;
  CRect m_paper;
  CRect m_chartArea;
  CSize m_sheet;         // the device's page as the job began
  bool m_turns = false;  // each page may take its own orientation
  int m_savedNotation = 0;
  std::vector<CPageRecord> m_printed;
  std::string m_error;
  bool m_beyondLayout = false;
  char m_shownLetter = 0;  // the view the block window shows for the job
  bool m_viewMissing = false;
};

// Prints the views of the manager's job (the settings' letters, or those of
// a print description read before) of a document into a PDF file through
// the window layer's print back end. False when nothing was printed or the
// file could not be written, with the reason in `error`; `pages` gets the
// job's pages.
bool PrintDocumentToPdf(CPrintManager& manager, const CPrintSource& source, const std::string& letters,
                        const std::string& path, std::vector<CPrintJobPages::CPageRecord>* pages = nullptr,
                        std::string* error = nullptr);
