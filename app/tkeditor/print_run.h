// The print and print preview of a block in the editor: the document's
// print manager with its print dialog, the job of the views the dialog
// asks for (the current view, or the views of the print options) printed
// to a PDF file or the system's printer, and the preview that pages from
// one view to the next. One per document, made on its first print.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/printer_settings.h"
#include "app/tkeditor/editor_print.h"
#include "platform/ui/print.h"
#include "views/dialogs/x_prnt_dlg.h"
#include "views/frames/tq_mdi_child_wnd.h"
#include "views/print/print_job.h"

class CChartViewCore;
class CTqDoc;
class ITextViewSource;

// The paper the editor prints on, as the printer setup (57606) chose it
// for the run of the program.
PageSetup& PrinterPaper();
// The printer setup: the paper and its orientation; true for OK.
bool RunPrinterSetup(CWnd* parent);
// Asks the user for the paper and orientation of a page (the page setup
// dialog); true for OK with the choice in `page`. Tests answer in its place.
using PageSetupChooser = std::function<bool(PageSetup& page, CWnd* parent)>;
PageSetupChooser& PageSetupAsker();

class CEditorPrintRun : public IPrintDialogHost,
                        public IPreviewNavigator,
                        public std::enable_shared_from_this<CEditorPrintRun> {
 public:
  // What the run needs of the program besides the document.
  struct CHooks {
    // A chart view of the document (its drawing settings and condition
    // figures serve the printed views); null without one.
    std::function<CChartViewCore*()> chartView;
    // The document's block windows, the one a job starts from first (the
    // active one); a job of the print options opens its views there.
    std::function<std::vector<CTqMDIChildWnd*>()> blockWindows;
    std::unique_ptr<ITextViewSource> text;
    std::string blockName;
  };

  // Made shared: the preview holds the run weakly.
  CEditorPrintRun(CTqDoc& doc, CPrinterSettings& settings, CHooks hooks);
  ~CEditorPrintRun() override;
  CEditorPrintRun(const CEditorPrintRun&) = delete;
  CEditorPrintRun& operator=(const CEditorPrintRun&) = delete;

  // A view that lays out no pages of its own (the chain overview): only
  // the views of the print options print from it.
  static constexpr int kNoPrintView = -1;
  // Starts a job (print: 1 print, 0 preview) from the view of `viewKind`
  // (1 to 8, or kNoPrintView): the print dialog first; its choice prints
  // that view or the views of the print options. False when nothing was
  // started.
  bool BeginPrinting(int print, int viewKind);
  // The preview the documentation host asks for: the views of `letters`
  // (a by-options job over the settings a print description set), one at
  // a time; the preview does not print, and `ended` runs once it closed
  // (or failed to open). False when nothing was shown.
  bool PreviewForHost(const std::string& letters, std::function<void()> ended);
  // The page setup (57605) of the document's print layout for the view of
  // `viewKind` (as BeginPrinting): the user chooses the paper and the
  // orientation the view prints in; the layout and the view's orientation
  // setting take it. True for OK.
  bool RunPageSetup(CWnd* parent, int viewKind);
  // The document's print layout (the page orientation of the views).
  CPrintLayout& Layout() { return m_layout; }

  CPrintManager& Manager() { return m_manager; }
  CXPrntDlg& Dialog() { return m_dialog; }
  // Why the last job printed nothing (empty when it did).
  const std::string& LastError() const { return m_error; }

  // ---- IPrintDialogHost
  bool IsPreviewMode() override { return m_manager.IsPreviewing(); }
  int RunPrinterOptions() override;
  void KeepPrinterSettings() override { m_saved = m_settings; }
  void RestorePrinterSettings() override { m_settings = m_saved; }

  // ---- IPreviewNavigator
  bool CanLeave(bool forward) override;
  void Leave(bool forward) override;
  bool CanPrint() override { return !m_hostMode; }
  // The step detail view's preview shows one page at a time.
  bool CanShowTwoPages() override { return m_shown != 'D'; }
  void Print() override;
  void Closed() override;

 private:
  // The job of `letters`; null (with the reason kept) without a chart view.
  std::shared_ptr<CPrintJobPages> MakeJob(const std::string& letters);
  bool PrintLetters(const std::string& letters);
  bool PreviewLetter(char letter, bool atLastPage);
  // The views lay their figures out again (the printed figures borrowed
  // their condition controls), the manager's flags are cleared, and the
  // block window shows the view it showed before the job.
  void EndPrintRun();
  // A job of the print options opens each view in the block window it
  // starts from: the view shown then is kept to be put back (its display
  // state, position and scroll the window keeps while another is shown).
  void SaveViewState();
  void RestoreViewState();
  // The block window the job opens its views in; null once it is gone.
  CTqMDIChildWnd* JobWindow() const;
  // Opens the view of `letter` in the job's window; its chart view's
  // drawing settings and condition figures (none for a text view).
  bool OpenView(char letter, CGrDrawInfo*& info, CChartLayoutFigures::Conditions& conditions);
  void Report(const std::string& text);

  CTqDoc& m_doc;
  CPrinterSettings& m_settings;
  CPrinterSettings m_saved;
  CEditorPrinterSettings m_printer;
  CPrintLayout m_layout;
  CPrintManager m_manager;
  CHooks m_hooks;
  CXPrntDlg m_dialog;
  std::string m_letters;  // of the running job
  char m_shown = 0;       // the view letter the preview shows
  std::string m_error;
  bool m_hostMode = false;  // the documentation host's preview
  std::function<void()> m_hostEnded;
  CTqMDIChildWnd* m_window = nullptr;  // of a job that opens its views
  int m_savedKind = 0;                 // the view it showed before
  bool m_savedSingleChain = false;
  // The chart view's display state, position and scroll (none for a text view).
  std::optional<CTqMDIChildWnd::CKeptView> m_savedView;
  int m_savedNotation = 0;              // the document's (1 LAD, 2 FBD) when the run began
  std::weak_ptr<CPrintJobPages> m_job;  // the last one made
};
