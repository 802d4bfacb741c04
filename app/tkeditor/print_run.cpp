#include "app/tkeditor/print_run.h"

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "app/doc/tq_doc.h"
#include "app/tkeditor/editor_app.h"
#include "model/view_hints.h"
#include "platform/ui/app.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "views/chart/tq_view.h"
#include "views/text/text_source.h"

namespace {

// A PDF file of the block in the user's home folder, else the working one.
std::string DefaultPdfPath(const std::string& blockName) {
  std::string name;
  for (const char c : blockName) name += (c == '/' || c == '\\' || c == ':' || c == ' ') ? '_' : c;
  if (name.empty()) name = "tkeditor";
  const char* home = std::getenv("HOME");
  const std::filesystem::path folder = home != nullptr && *home != 0 ? home : ".";
  return (folder / (name + ".pdf")).string();
}

}  // namespace

CEditorPrintRun::CEditorPrintRun(CTqDoc& doc, CPrinterSettings& settings, CHooks hooks)
    : m_doc(doc),
      m_settings(settings),
      m_saved(settings),
      m_printer(settings),
      m_manager(m_printer),
      m_hooks(std::move(hooks)),
      m_dialog(*this) {
  m_manager.SetPrintLayout(m_layout);
  m_dialog.m_fileName = DefaultPdfPath(m_hooks.blockName);
}

CEditorPrintRun::~CEditorPrintRun() {
  // A preview of this document goes with it.
  if (m_manager.IsPreviewing()) ClosePrintPreview();
}

int CEditorPrintRun::RunPrinterOptions() {
  CTqEditorApp* app = TqEditorApp();
  if (app == nullptr) return 0;
  return app->Settings().Edit(app->Profile(), 3, &m_dialog) ? 1 : 0;
}

void CEditorPrintRun::Report(const std::string& text) {
  m_error = text;
  AfxMessageBox(text);
}

bool CEditorPrintRun::BeginPrinting(int print, int viewKind) {
  m_error.clear();
  // Only a job of the print options opens its views in the block window.
  m_window = nullptr;
  m_savedKind = 0;
  m_savedNotation = 0;
  m_manager.ClearPageState();
  // The dialog reads the job's kind while it opens; the preview hides the
  // choice of a file.
  m_manager.BeginJob(print);
  m_dialog.SetHidePrintToFile(print == 0);
  const INT_PTR result = m_dialog.DoModal(AfxGetMainWnd());
  if (result != IDOK || m_dialog.m_settingsRequested != 0) {
    m_manager.EndPrintRun();
    return false;
  }
  const char letter = CPrintManager::GetViewLetter(viewKind);
  if (m_dialog.IsByOptions()) {
    m_manager.BeginByOptions(print);
    m_letters = m_settings.GetLetters();
    SaveViewState();
  } else if (viewKind == kNoPrintView) {
    Report(
        "Die Kettenübersicht hat keine eigenen Druckseiten: gedruckt werden aus ihr nur die Ansichten der "
        "Druckoptionen.");
    m_manager.EndPrintRun();
    return false;
  } else {
    m_letters = std::string(1, letter);
  }
  if (CPrintManager::CountViews(m_letters) == 0) {
    Report("Die Druckoptionen nennen keine Ansicht.");
    m_manager.EndPrintRun();
    return false;
  }
  if (print != 0) return PrintLetters(m_letters);
  // The preview shows one view at a time: the first of the job.
  for (const char c : m_letters)
    if (CPrintManager::GetViewKind(c) != 0) return PreviewLetter(c, false);
  return false;
}

std::shared_ptr<CPrintJobPages> CEditorPrintRun::MakeJob(const std::string& letters) {
  // A job before (a preview's, closing) lets go of the view it drew from.
  if (const std::shared_ptr<CPrintJobPages> before = m_job.lock()) before->ReleaseView();
  CChartViewCore* core = m_hooks.chartView ? m_hooks.chartView() : nullptr;
  if (core == nullptr || core->GetDrawInfo() == nullptr) {
    m_error = "The block window has no chart view to print from.";
    return nullptr;
  }
  CPrintSource source;
  source.doc = &m_doc;
  source.info = core->GetDrawInfo();
  source.conditions = core->GetLayoutFigures().GetConditions();
  source.blockName = m_hooks.blockName;
  source.text = m_hooks.text.get();
  CTqDoc* doc = &m_doc;
  // A job of the run keeps the notation the document had when the run
  // began, not one that a job of the run before (a preview's) set.
  source.getNotation = [weak = weak_from_this(), doc] {
    const std::shared_ptr<CEditorPrintRun> run = weak.lock();
    return run != nullptr && run->m_savedNotation != 0 ? run->m_savedNotation : DocumentNotation(*doc);
  };
  source.setNotation = [doc](int notation) { SetDocumentNotation(*doc, notation); };
  if (m_window != nullptr)
    source.openView = [weak = weak_from_this()](char letter, CGrDrawInfo*& info,
                                                CChartLayoutFigures::Conditions& conditions) {
      const std::shared_ptr<CEditorPrintRun> run = weak.lock();
      return run != nullptr && run->OpenView(letter, info, conditions);
    };
  auto job = std::make_shared<CPrintJobPages>(m_manager, std::move(source), letters);
  m_job = job;
  return job;
}

CTqMDIChildWnd* CEditorPrintRun::JobWindow() const {
  if (m_window == nullptr || !m_hooks.blockWindows) return nullptr;
  for (CTqMDIChildWnd* window : m_hooks.blockWindows())
    if (window == m_window) return window;
  return nullptr;
}

void CEditorPrintRun::SaveViewState() {
  m_window = nullptr;
  m_savedKind = 0;
  m_savedView.reset();
  m_savedNotation = DocumentNotation(m_doc);
  const std::vector<CTqMDIChildWnd*> windows =
      m_hooks.blockWindows ? m_hooks.blockWindows() : std::vector<CTqMDIChildWnd*>();
  if (windows.empty() || windows.front()->GetMainViewKind() == 0) return;
  m_window = windows.front();
  m_savedKind = m_window->GetMainViewKind();
  m_savedSingleChain = m_window->IsSingleChainMode();
  m_savedView = m_window->GetMainViewState();
}

bool CEditorPrintRun::OpenView(char letter, CGrDrawInfo*& info, CChartLayoutFigures::Conditions& conditions) {
  CTqMDIChildWnd* window = JobWindow();
  CFrameView* view = window != nullptr ? window->OpenView(CPrintManager::GetViewKind(letter)) : nullptr;
  if (view == nullptr) return false;
  info = nullptr;
  if (CTqView* chart = view->GetChartView()) {
    info = chart->Core().GetDrawInfo();
    conditions = chart->Core().GetLayoutFigures().GetConditions();
  }
  return true;
}

void CEditorPrintRun::RestoreViewState() {
  CTqMDIChildWnd* window = JobWindow();
  const int kind = std::exchange(m_savedKind, 0);
  m_window = nullptr;
  if (window == nullptr || kind == 0) return;
  if (window->GetMainViewKind() != kind) window->OpenView(kind);
  window->SetSingleChainMode(m_savedSingleChain);
  // As it was: a view the job printed from was laid out anew.
  if (m_savedView && window->GetMainViewKind() == kind) window->ApplyMainViewState(*m_savedView);
  m_savedView.reset();
}

PageSetup& PrinterPaper() {
  static PageSetup& paper = *new PageSetup;
  return paper;
}

bool RunPrinterSetup(CWnd* parent) {
  CPageSetupDialog dialog(PrinterPaper(), parent);
  if (dialog.DoModal() != IDOK) return false;
  PrinterPaper() = dialog.m_page;
  return true;
}

PageSetupChooser& PageSetupAsker() {
  static PageSetupChooser& asker = *new PageSetupChooser([](PageSetup& page, CWnd* parent) {
    CPageSetupDialog dialog(page, parent);
    if (dialog.DoModal() != IDOK) return false;
    page = dialog.m_page;
    return true;
  });
  return asker;
}

bool CEditorPrintRun::RunPageSetup(CWnd* parent, int viewKind) {
  // The chain overview prints in the orientation of the chain views.
  const char letter = CPrintManager::GetViewLetter(viewKind);
  PageSetup page = PrinterPaper();
  page.Turn(m_manager.ApplyOrientation(letter));
  if (!PageSetupAsker() || !PageSetupAsker()(page, parent)) return false;
  const bool landscape = page.IsLandscape();
  // The paper for every print; the orientation for the prints of this view.
  PrinterPaper() = page;
  m_printer.SetOrientation(letter, landscape ? 1 : 0);
  m_manager.ApplyOrientation(letter);
  return true;
}

bool CEditorPrintRun::PrintLetters(const std::string& letters) {
  std::shared_ptr<CPrintJobPages> job = MakeJob(letters);
  if (job == nullptr) {
    Report(m_error);
    EndPrintRun();
    return false;
  }
  if (!m_dialog.IsByOptions() && m_dialog.IsPageRange())
    job->SetPageRange(m_dialog.m_fromPage, m_dialog.m_toPage);
  PageSetup setup = PrinterPaper();
  setup.title = m_hooks.blockName;
  // A file turns page by page; the printer takes the orientation of the
  // job's first view for all of its pages.
  for (const char c : letters)
    if (CPrintManager::GetViewKind(c) != 0) {
      setup.Turn(m_manager.ApplyOrientation(c));
      break;
    }
  bool printed = false;
  // The page that prints, and the user's cancel between the pages.
  CPrintingDialog printing(AfxGetMainWnd(), m_hooks.blockName);
  if (m_dialog.m_option != 0) {
    const std::string path =
        m_dialog.m_fileName.empty() ? DefaultPdfPath(m_hooks.blockName) : m_dialog.m_fileName;
    printed = PrintToPdf(*job, path, setup, &printing);
    // A view that could not be opened left the file without its pages.
    if (printed && job->IsViewMissing()) {
      std::error_code ec;
      std::filesystem::remove(path, ec);
      printed = false;
    }
    if (!printed)
      m_error = !job->GetError().empty() ? job->GetError()
                                         : "Die Datei \"" + path + "\" konnte nicht geschrieben werden.";
  } else {
    std::string noPrinter;
    printed =
        PrintToPrinter(*job, AfxGetMainWnd(), false, setup, &noPrinter, &printing) && !job->IsViewMissing();
    if (!printed)
      m_error = !job->GetError().empty() ? job->GetError()
                : !noPrinter.empty()     ? noPrinter
                                         : "Der Drucker hat nicht gedruckt.";
  }
  // Cancelled by the user: the rest of the job's views are skipped, and
  // nothing is reported (a file begun is removed).
  const bool cancelled = !printed && printing.IsCancelled();
  if (cancelled) {
    m_manager.SetAbort();
    m_error = "Der Druck wurde abgebrochen.";
  }
  EndPrintRun();
  if (!printed && !cancelled && !job->IsErrorReported()) Report(m_error);
  return printed;
}

bool CEditorPrintRun::PreviewLetter(char letter, bool atLastPage) {
  std::shared_ptr<CPrintJobPages> job = MakeJob(m_letters);
  if (job == nullptr) {
    Report(m_error);
    EndPrintRun();
    return false;
  }
  job->ShowOnly(letter);
  m_shown = letter;
  PageSetup setup = PrinterPaper();
  setup.title = m_hooks.blockName + " - " + CPrintJobPages::ViewName(letter);
  // The preview shows one view: its pages as its orientation turns them.
  setup.Turn(m_manager.ApplyOrientation(letter));
  auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
  if (!PrintPreview(job, frame, setup, weak_from_this(), atLastPage)) {
    Report(!job->GetError().empty() ? job->GetError() : "Die Seitenansicht konnte nicht geöffnet werden.");
    EndPrintRun();
    return false;
  }
  return true;
}

bool CEditorPrintRun::CanLeave(bool forward) {
  return m_manager.IsByOptions() &&
         m_manager.HasAdjacentView(CPrintManager::GetViewKind(m_shown), forward) != 0;
}

void CEditorPrintRun::Leave(bool forward) {
  const char next = m_manager.AdjacentViewLetter(CPrintManager::GetViewKind(m_shown), forward);
  if (next == 0) {
    EndPrintRun();
    return;
  }
  m_manager.SetDirection(forward);
  // Backwards the preview starts at the end of the view before.
  PreviewLetter(next, !forward);
}

void CEditorPrintRun::Print() {
  const int kind = CPrintManager::GetViewKind(m_shown);
  EndPrintRun();
  BeginPrinting(1, kind);
  m_doc.UpdateAllViewsAndObservers(nullptr, kHintAll, nullptr);
}

void CEditorPrintRun::EndPrintRun() {
  m_manager.EndPrintRun();
  m_shown = 0;
  // A preview's job goes later: it lets go of the view it drew from now.
  if (const std::shared_ptr<CPrintJobPages> job = m_job.lock()) job->ReleaseView();
  // The document's notation of before the run.
  if (const int notation = std::exchange(m_savedNotation, 0);
      notation != 0 && DocumentNotation(m_doc) != notation)
    SetDocumentNotation(m_doc, notation);
  m_doc.UpdateAllViewsAndObservers(nullptr, kHintNewModel, nullptr);
  // After the views' new layout, which would show their focus.
  RestoreViewState();
  if (m_hostMode) {
    m_hostMode = false;
    // The host's preview ended: whoever started it may close the document.
    if (std::function<void()> ended = std::move(m_hostEnded)) ended();
  }
}

void CEditorPrintRun::Closed() {
  // The host's preview closed: the rest of its views are not shown.
  if (m_hostMode) m_manager.SetAbort();
  EndPrintRun();
}

bool CEditorPrintRun::PreviewForHost(const std::string& letters, std::function<void()> ended) {
  m_error.clear();
  if (IsPrintPreviewOpen()) {
    m_error = "Eine Seitenansicht ist bereits geöffnet.";
    if (ended) ended();
    return false;
  }
  m_manager.ClearPageState();
  m_manager.BeginByOptions(0);
  m_letters = letters;
  SaveViewState();
  m_hostMode = true;
  m_hostEnded = std::move(ended);
  for (const char c : m_letters)
    if (CPrintManager::GetViewKind(c) != 0) {
      if (PreviewLetter(c, false)) return true;
      // EndPrintRun ran: the host hears nothing more.
      return false;
    }
  m_error = "Die Druckbeschreibung nennt keine Ansicht.";
  m_hostMode = false;
  m_manager.EndPrintRun();
  m_savedNotation = 0;
  RestoreViewState();
  if (std::function<void()> done = std::move(m_hostEnded)) done();
  return false;
}
