// The layout builder base: every view kind places the figures of the
// block with its own builder. The builder owns every figure it made and
// keeps them in one list that also finds the figure of a model object; it
// answers the extent, the figures of a rectangle, look-ups and hit tests,
// and for printing cuts its extent into numbered pages.
//
// Units are tenths of a millimetre at 100 % zoom, origin top left, y down.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/figures/gr_list.h"
#include "graphics/figures/layout_context.h"
#include "graphics/layout/layout_figures.h"
#include "graphics/layout/pr_page.h"
#include "platform/base/geometry.h"

class CDC;
class CModelDoc;
class CNode;
class CTakroNet;
class CWnd;

// What the print job running now tells a builder.
struct CGridPrintJob {
  bool blockPrint = false;     // the job prints the whole block
  bool startedByHost = false;  // the view was started by the documentation host
  int direction = 1;           // 0: pages are counted backwards from the given number
};

class CGridFactory {
 public:
  CGridFactory(CModelDoc* doc, CWnd* view);
  virtual ~CGridFactory();
  CGridFactory(const CGridFactory&) = delete;
  CGridFactory& operator=(const CGridFactory&) = delete;

  // ---- virtual operations ----------------------------------------------------------
  // Appends the figures of page `page` (from 1; past the last: the last) to
  // the displayed list; the number of figures in the list, 0 when nothing
  // was added.
  virtual int FillPage(CGrDisplayedList& list, int page);
  // Paginates and fills the pages; nothing when the size is unchanged and
  // pages exist. The size must be positive.
  virtual void SetPageSize(int width, int height);
  virtual int GetPageCount() const { return m_pageCount; }
  virtual int FindHorzPageBreak(int left, int top, int right, int bottom);
  virtual int FindVertPageBreak(int left, int top, int right, int bottom);
  // With `destroy` the figures and pages go; the lists are emptied.
  virtual void Clear(bool destroy);
  virtual void NumberPages(int first);
  // The figure the keyboard starts at; 0 and the figure unchanged here.
  virtual int GetStartFigure(int direction, CGrObj*& figure) { return 0; }
  // Clears and lays out the block from (x, y); the rectangle of the layout.
  virtual CRect Build(int x, int y, CGrDrawInfo* info, BOOL flag) = 0;
  virtual CRect PlaceChain(CTakroNet* chain, int x, int y, CNode*& last, CGrDrawInfo* info) = 0;

  // ---- layout and look-up ----------------------------------------------------------
  int PlaceObjects(CGrDisplayedList& list, const CRect& rect);
  int CollectObjects(CGrList& list, const CRect& rect) const;
  CGrObj* FindGrObj(const CLObject* object) const;
  CGrObj* FindByControlWindow(const void* window) const;
  // The figure of the first node of chain `index` (chain 0 when there is no
  // such chain; none without chains).
  CGrObj* GetNetwork(int index) const;
  CGrObj* HitTest(int x, int y) const;
  static void MoveFigures(const CGrList& list, int dx, int dy);
  // (0, 0, largest right, largest bottom).
  static CRect GetExtent(const CGrList& list);

  // ---- printing ------------------------------------------------------------------------
  CRect GetPageRect(int page) const;
  CPoint GetPageOrigin(int page) const;
  CPrPage* GetPage(int page) const;
  // Device pixels to layout units at the zoom (percent).
  static CSize DeviceToLayout(CDC* dc, int zoom, int width, int height);

  // ---- state -----------------------------------------------------------------------------
  bool IsPrintMode() const { return m_printMode; }
  void SetPrintMode(bool print) { m_printMode = print; }
  const CGridPrintJob& GetPrintJob() const { return m_job; }
  void SetPrintJob(const CGridPrintJob& job) { m_job = job; }
  // The figures a builder needs that the model does not make.
  void SetLayoutFigures(ILayoutFigures* figures) { m_layoutFigures = figures; }
  ILayoutFigures* GetLayoutFigures() const { return m_layoutFigures; }
  CModelDoc* GetDocument() const { return m_doc; }
  CWnd* GetView() const { return m_view; }
  const CGrListEx& GetFigures() const { return m_figures; }
  int GetTotalWidth() const { return m_totalWidth; }
  int GetTotalHeight() const { return m_totalHeight; }
  int GetPagesAcross() const { return m_pagesAcross; }
  int GetPagesDown() const { return m_pagesDown; }
  const std::vector<std::unique_ptr<CPrPage>>& GetPages() const { return m_pages; }

 protected:
  // Takes a figure the model made; throws when it is not a chart figure.
  CGrObj* Adopt(std::unique_ptr<IGrObj> figure);
  CGrObj* Adopt(std::unique_ptr<CGrObj> figure);
  // Destroys a figure the builder owns (a measuring figure).
  void Discard(CGrObj* figure);
  // Takes over every figure `other` owns, its figure list appended to this
  // one's; `other` keeps pointers to them only.
  void TakeFigures(CGridFactory& other);
  // The figures of the rectangle, as the displayed list takes them.
  void CollectForRect(CGrList& out, const CRect& rect) const;
  ILayoutFigures& LayoutFigures(const char* what) const;
  void SetTotals(const CRect& extent) {
    m_totalWidth = extent.right;
    m_totalHeight = extent.bottom;
  }
  CGrListEx& Figures() { return m_figures; }
  CLayoutContext* Context(CGrDrawInfo* info) {
    m_context = CLayoutContext(info);
    return &m_context;
  }
  void AppendPageReference(CPrPage& page);

  bool m_printMode = false;
  CModelDoc* m_doc;
  CWnd* m_view;
  CGrListEx m_figures;
  int m_totalWidth = 0;
  int m_totalHeight = 0;
  int m_pageWidth = 0;
  int m_pageHeight = 0;
  int m_pagesAcross = 0;
  int m_pagesDown = 0;
  int m_pageCount = 0;
  std::vector<std::unique_ptr<CPrPage>> m_pages;
  int m_emptyPages = 0;

 private:
  // The figures by horizontal bands of the chart: CollectForRect looks
  // only at the figures of the bands a rectangle meets. Made again when
  // the list or any figure's vertical extent changed.
  struct CBands {
    std::uint64_t listStamp = ~std::uint64_t{0};
    std::uint64_t geometry = ~std::uint64_t{0};
    long long origin = 0;
    long long height = 1;
    std::vector<CGrObj*> figures;        // in list order
    std::vector<std::uint32_t> starts;   // per band into `members`, and the end
    std::vector<std::uint32_t> members;  // indexes into `figures`
  };
  const CBands& Bands() const;

  mutable CBands m_bands;
  std::vector<std::unique_ptr<CGrObj>> m_owned;
  CGridPrintJob m_job;
  ILayoutFigures* m_layoutFigures = nullptr;
  CLayoutContext m_context{nullptr};
};

// The operand-table view: the block's whole operand table.
class CGridFactoryOpdView : public CGridFactory {
 public:
  using CGridFactory::CGridFactory;
  CRect Build(int x, int y, CGrDrawInfo* info, BOOL flag) override;
  CRect PlaceChain(CTakroNet*, int x, int y, CNode*&, CGrDrawInfo*) override { return CRect(); }
};

// The permanent-instructions view: the pre-processing list (selector 1)
// or the post-processing list (0); both in print, with their operand
// tables when the drawing information asks for them.
class CGridFactoryPermanentView : public CGridFactory {
 public:
  CGridFactoryPermanentView(CModelDoc* doc, CWnd* view, int selector = 1)
      : CGridFactory(doc, view), m_selector(selector) {}
  CRect Build(int x, int y, CGrDrawInfo* info, BOOL flag) override;
  CRect PlaceChain(CTakroNet*, int x, int y, CNode*&, CGrDrawInfo*) override { return CRect(); }
  void Clear(bool destroy) override;

  CGrObj* GetPreListFigure() const { return m_pre; }
  CGrObj* GetPostListFigure() const { return m_post; }
  int GetSelector() const { return m_selector; }

 private:
  CGrObj* PlaceList(BOOL atBegin, int x, int y, CGrDrawInfo* info);

  CGrListEx m_nodes;
  CGrListEx m_conditions;
  CGrListEx m_actions;
  CGrObj* m_pre = nullptr;
  CGrObj* m_post = nullptr;
  int m_selector;
};

// The rows of one action table, stacked, with one first-column width and
// one width. The builder lays the rows out; the rows belong to whoever
// made them (the table figure).
class CGridFactoryActList {
 public:
  // A row of the table as the builder sizes it.
  class IRow {
   public:
    virtual ~IRow() = default;
    virtual CGrObj& Figure() = 0;
    virtual int GetFirstColumnWidth() const = 0;
    virtual void SetFirstColumnWidth(int width) = 0;
    virtual void TellDrawInfo(CGrDrawInfo* info) = 0;
  };
  explicit CGridFactoryActList(std::vector<IRow*> rows) : m_rows(std::move(rows)) {}
  // (x, y, x + width, y + height); empty rows give an empty table.
  CRect Build(int x, int y, CGrDrawInfo* info);
  int GetTotalWidth() const { return m_width; }
  int GetTotalHeight() const { return m_height; }

 private:
  std::vector<IRow*> m_rows;
  int m_width = 0;
  int m_height = 0;
};
