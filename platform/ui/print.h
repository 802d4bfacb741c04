// Printing and print preview. A printable (a view) answers the classic
// printing steps; the drivers run them against a PDF file, a printer chosen
// through the GTK print dialog, or the preview window.
//
// Order: OnPreparePrinting (may set the page range; FALSE cancels), then the
// DC is made, OnBeginPrinting, per page OnPrepareDC and (while
// m_bContinuePrinting) OnPrint, and OnEndPrinting at the end, also after a
// failure once OnBeginPrinting has run. The page count is read after
// OnBeginPrinting: a printable may count its pages there. On a printer and
// in the preview OnBeginPrinting gets a measuring DC of the page at the
// printer's resolution (the pages then draw on the printer's or the
// preview's DC), and OnEndPrinting comes when the job ends or the preview
// closes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/base/geometry.h"
#include "platform/draw/dc.h"

class CWnd;
class CFrameWnd;

struct CPrintInfo {
  static constexpr UINT kUnknownMaxPage = 0xFFFF;

  UINT m_nCurPage = 1;
  BOOL m_bPreview = FALSE;
  BOOL m_bDirect = FALSE;  // no dialog
  BOOL m_bContinuePrinting = TRUE;
  // Set by the back end when each page may have its own orientation (a
  // PDF file); the printer and the preview turn whole jobs (PageSetup).
  BOOL m_bTurnPages = FALSE;
  // The printable's wish for the page it prepares (OnPrepareDC).
  BOOL m_bLandscape = FALSE;
  CRect m_rectDraw;         // the printable area of the page, device units
  std::string m_strPageDesc;

  void SetMinPage(UINT n) { min_ = n; }
  // Once set, the page count is known whatever its number (0xFFFF too).
  void SetMaxPage(UINT n) {
    max_ = n;
    maxKnown_ = true;
  }
  bool IsMaxPageKnown() const { return maxKnown_; }
  UINT GetMinPage() const { return min_; }
  UINT GetMaxPage() const { return max_; }
  UINT GetFromPage() const { return from_ != 0 ? from_ : min_; }
  UINT GetToPage() const { return to_ != 0 ? to_ : max_; }
  void SetPageRange(UINT from, UINT to) { from_ = from; to_ = to; }

 private:
  UINT min_ = 1;
  UINT max_ = kUnknownMaxPage;
  bool maxKnown_ = false;
  UINT from_ = 0;
  UINT to_ = 0;
};

class CPrintable {
 public:
  virtual ~CPrintable() = default;
  virtual BOOL OnPreparePrinting(CPrintInfo* info) { return TRUE; }
  virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info) {}
  // Default: while the page count is unknown only the first page is printed.
  virtual void OnPrepareDC(CDC* dc, CPrintInfo* info);
  virtual void OnPrint(CDC* dc, CPrintInfo* info) {}
  virtual void OnEndPrinting(CDC* dc, CPrintInfo* info) {}
};

struct PageSetup {
  int widthMm10 = 2100;  // A4 portrait
  int heightMm10 = 2970;
  int dpi = 300;
  std::string title = "tkeditor";

  bool IsLandscape() const { return widthMm10 > heightMm10; }
  // The same sheet turned: the longer side across (landscape) or down.
  void Turn(bool landscape) {
    if (IsLandscape() != landscape) std::swap(widthMm10, heightMm10);
  }
};

// Asked before each page of a print whether to go on (the abort procedure
// of a print): false once the user cancelled.
class IPrintAbort {
 public:
  virtual ~IPrintAbort() = default;
  virtual bool Continue(UINT page) = 0;
  virtual bool IsCancelled() const = 0;
};

// The window a running print shows: the page that prints and a cancel
// button, which takes the user's input between the pages (no other window
// of the program takes any meanwhile). Shown while the object lives.
class CPrintingDialog : public IPrintAbort {
 public:
  CPrintingDialog(CWnd* parent, const std::string& title);
  ~CPrintingDialog() override;
  CPrintingDialog(const CPrintingDialog&) = delete;
  CPrintingDialog& operator=(const CPrintingDialog&) = delete;
  bool Continue(UINT page) override;
  bool IsCancelled() const override { return cancelled_; }
  // Presses the cancel button as the user's click does: heard between the
  // pages.
  void PressCancel();
  // The window's title; empty when it could not be shown.
  std::string GetTitle() const;

 private:
  struct Window;
  std::unique_ptr<Window> window_;
  bool cancelled_ = false;
};

// Prints into a PDF file. False when the printable cancelled, `abort`
// stopped the print, no page was printed or the file could not be written
// (then no file is left behind).
bool PrintToPdf(CPrintable& printable, const std::string& path, const PageSetup& page = {},
                IPrintAbort* abort = nullptr);
// Prints through the GTK print system; with showDialog the user picks the
// printer (a cancelled dialog answers false), else the desktop's default
// printer takes the print. False with `error` set when no printer answers.
// No window of the program takes input until the print is over (but the
// window of `abort`, which may stop the print between its pages).
bool PrintToPrinter(CPrintable& printable, CWnd* parent, bool showDialog, const PageSetup& page = {},
                    std::string* error = nullptr, IPrintAbort* abort = nullptr);
// Asks the desktop's print system for the printer a print without dialog
// goes to (the default printer, else the first that is not a file) without
// waiting: `found` runs once on the program's loop when the print system
// has answered, with an empty name when it has no such printer. A print
// system that does not answer never calls it.
void FindPrinterLater(std::function<void(const std::string&)> found);
// Opens the preview window over `parent` (one at a time: an open preview is
// closed first). `printable` must outlive the preview.
bool PrintPreview(CPrintable& printable, CFrameWnd* parent, const PageSetup& page = {});
// What the preview's own buttons and keys ask of the program that opened
// it: Next at its last page and Previous at its first may leave the pages
// shown for those of another view; Print and Close end the preview first.
// The calls after the preview closed come from the message loop, once the
// preview window is gone.
class IPreviewNavigator {
 public:
  virtual ~IPreviewNavigator() = default;
  // A further view follows (forward) or precedes the one shown.
  virtual bool CanLeave(bool forward) = 0;
  // The preview closed to show that view.
  virtual void Leave(bool forward) = 0;
  virtual bool CanPrint() = 0;
  // The preview closed to print.
  virtual void Print() = 0;
  // The preview closed by its close button, Escape or the window's close.
  virtual void Closed() = 0;
  // The preview may show two pages side by side.
  virtual bool CanShowTwoPages() { return true; }
};

// The preview with the buttons Print (58116), Previous page (58115), Next
// page (58114), One or two pages (58113; two: the current page and the one
// after it side by side) and Close (58112), and the keys Page Up, Page Down and
// Escape; it shares the printable and starts at its first page or, with
// `atLastPage`, at its last. The page fits the window. A navigator gone
// meanwhile hears nothing.
bool PrintPreview(std::shared_ptr<CPrintable> printable, CFrameWnd* parent, const PageSetup& page,
                  std::weak_ptr<IPreviewNavigator> navigator, bool atLastPage = false);
// The page the open preview shows; 0 without one.
int GetPrintPreviewPage();
// The title of the open preview; empty without one.
std::string GetPrintPreviewTitle();
bool IsPrintPreviewOpen();
// How many pages the open preview shows side by side; 0 without one.
int GetPrintPreviewPagesShown();
// Runs a command of the open preview's bar as its button does; false
// without a preview, or when that button is disabled.
bool RunPrintPreviewCommand(UINT id);
// The number of pages the open preview offers; 0 without one.
int GetPrintPreviewPageCount();
// Closes the open preview (as its close button does); false when none is open.
bool ClosePrintPreview();
