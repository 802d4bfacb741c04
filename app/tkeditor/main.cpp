// tkeditor: the editor program.
//
//   tkeditor                 starts the editor with its main window
//   tkeditor -Embedding      (or "Automation") serves the automation object
//                            "tkeditor.Document" to the host; without a
//                            display it serves without a main window
//   tkeditor -RegServer      registers the automation object's class
//
// Settings and class registrations live in the registry store
// ($TK_REGISTRY, else ~/.config/tkeditor/registry.db); the host project is
// the one the host names in TK_PROJECT.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/doc/doc_app.h"
#include "app/doc/doc_sequencer.h"
#include "app/doc/job_window.h"
#include "app/main_frame_layout.h"
#include "app/sheet/show_toolbars.h"
#include "app/tkeditor/about_box.h"
#include "app/tkeditor/app_commands.h"
#include "app/tkeditor/auto_doc.h"
#include "app/tkeditor/condition_insert.h"
#include "app/tkeditor/control_window.h"
#include "app/tkeditor/download_hooks.h"
#include "app/tkeditor/editor_app.h"
#include "app/tkeditor/editor_print.h"
#include "app/tkeditor/error_box.h"
#include "app/tkeditor/frame_document.h"
#include "app/tkeditor/help_viewer.h"
#include "app/tkeditor/help_file.h"
#include "app/tkeditor/help_window.h"
#include "app/tkeditor/hmi_jump.h"
#include "app/tkeditor/host_browser.h"
#include "app/tkeditor/ifx_selection.h"
#include "app/tkeditor/notify_document.h"
#include "app/tkeditor/print_run.h"
#include "app/tkeditor/settings_document.h"
#include "platform/base/sanitizers.h"
#include "platform/com/local_server.h"
#include "platform/registry/store.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/fd_watch.h"
#include "platform/ui/frame.h"
#include "platform/ui/message_queue.h"
#include "views/chart/tool_cursors.h"
#include "views/chart/tq_view.h"
#include "views/clipboard/chart_clipboard.h"
#include "views/dialogs/fb_nr_dialog.h"
#include "views/dialogs/online_log_dlg.h"
#include "views/frames/error_bar.h"
#include "views/frames/find_replace.h"
#include "views/frames/main_frame.h"
#include "views/frames/number_dlg.h"
#include "views/frames/tq_mdi_child_wnd.h"

#if TK_ASAN
// GTK, GLib, D-Bus and fontconfig keep blocks for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgio-2.0.so\n"
         "leak:libdbus-1.so\nleak:libgtk-3.so\nleak:libgdk-3.so\nleak:libatk\nleak:libatspi\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
// The address sanitizer's defaults (the leak check reads the toolkit's
// threads' TLS blocks from the threads themselves) are those of every program
// of the sanitizer tree: cmake/sanitizer_defaults.cpp.
#endif

namespace {

constexpr GUID kAutomationClsid = tk::com::MakeGuid(CTqEditorApp::kAutomationClsid);
// How long a server started by automation waits for its first client.
constexpr int kFirstClientMs = 30000;
constexpr UINT_PTR kServeTimer = 1;
constexpr UINT kServeMs = 20;
constexpr UINT_PTR kFirstClientTimer = 2;

bool SameArgument(const std::string& arg, const char* word) {
  if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) return false;
  return strcasecmp(arg.c_str() + 1, word) == 0;
}

std::string OwnPath() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

// The automation object's class object and the socket it is served on.
class Serving {
 public:
  bool Start() {
    tk::com::ComPtr<IClassFactory> factory;
    if (FAILED(CreateAutoDocFactory(&factory))) return false;
    if (FAILED(CoRegisterClassObject(kAutomationClsid, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                     &cookie_)))
      return false;
    const CLSID classes[] = {kAutomationClsid};
    return SUCCEEDED(server_.Listen(classes));
  }
  void Stop() {
    server_.Close();
    if (cookie_) CoRevokeClassObject(cookie_);
    cookie_ = 0;
  }
  tk::com::LocalServer& Server() { return server_; }
  // Everybody who came has gone.
  bool Finished() const { return server_.HadClient() && server_.Connections() == 0; }

 private:
  tk::com::LocalServer server_;
  DWORD cookie_ = 0;
};

// ---- without a display ---------------------------------------------------------

class CHeadlessWindows : public IAppWindows {
 public:
  bool CreateMainFrame(int) override { return true; }
  long MainWindowHandle() override { return 0; }
  void SetPlacement(const WINDOWPLACEMENT&) override {}
  void ShowMainWindow(int) override {}
  bool IsMainWindowMinimised() override { return false; }
  void BringMainWindowToFront(int) override {}
  void MessageBox(const std::string& text) override { std::fprintf(stderr, "tkeditor: %s\n", text.c_str()); }
  void ActivateDocumentFrame(CTqDoc&) override {}
};

int RunHeadless(const std::string& commandLine) {
  CHeadlessWindows windows;
  CTqEditorApp app(windows);
  SetTqEditorApp(&app);
  Serving serving;
  app.SetClassObjectRegistration([&] { return serving.Start(); });
  int code = 1;
  if (app.InitInstance(commandLine)) {
    serving.Server().Run(kFirstClientMs);
    code = 0;
  }
  serving.Stop();
  const int exitCode = app.ExitInstance();
  SetTqEditorApp(nullptr);
  return code != 0 ? code : exitCode;
}

// ---- with a display --------------------------------------------------------------

class CAppMainFrame : public CMainFrame {
 public:
  explicit CAppMainFrame(Serving& serving, bool automation) : serving_(serving), automation_(automation) {
    // The recently opened objects of the file menu.
    for (UINT id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_LAST; ++id)
      MapCommand(id, [id] {
        if (CTqEditorApp* app = TqEditorApp())
          app->OpenRecentObject(static_cast<int>(id - ID_FILE_MRU_FILE1));
      });
  }
  void OnTimer(UINT_PTR id) override {
    if (id == kFirstClientTimer) {
      KillTimer(kFirstClientTimer);
      // Started for the host, the program ends when no host came.
      if (automation_ && !serving_.Server().HadClient()) EndServing();
      return;
    }
    if (id != kServeTimer) return CMainFrame::OnTimer(id);
    // The first round after the start: from here on the server's and the
    // project's descriptors wake the program, not a clock.
    if (!serverWatch_ && serving_.Server().WaitHandle() >= 0)
      serverWatch_ = std::make_unique<tk::ui::CFdWatch>(serving_.Server().WaitHandle(), [this] { Serve(); });
    if (!projectWatch_ && AUTGetNotifyWaitHandle() >= 0)
      projectWatch_ = std::make_unique<tk::ui::CFdWatch>(AUTGetNotifyWaitHandle(), [] { AUTPollNotifications(); });
    if (automation_ && !firstClientArmed_) {
      firstClientArmed_ = true;
      SetTimer(kFirstClientTimer, kFirstClientMs);
    }
    Serve();
    AUTPollNotifications();
  }

  // Handles what reached the automation server, and wakes up again when a
  // transfer that stalls must end.
  void Serve() {
    if (ending_) return;
    serving_.Server().Pump(0);
    KillTimer(kServeTimer);
    if (const int deadline = serving_.Server().NextDeadlineMs(); deadline >= 0)
      SetTimer(kServeTimer, static_cast<UINT>(deadline));
    // Started for the host, the program ends when the host's last object has gone.
    if (automation_ && serving_.Finished()) EndServing();
  }
  // The program ends as the host's server: it listens no more from here, so
  // that a host request that comes while it ends starts a new editor.
  void EndServing() {
    ending_ = true;
    serving_.Server().StopListening();
    PostQuitMessage(0);
  }

  // The document's links to the frame go with it.
  void OnDestroy() override {
    serverWatch_.reset();
    projectWatch_.reset();
    CloseHelpWindow();
    DocApp().mainFrame = nullptr;
    DocApp().newNumberDlg = nullptr;
    DocApp().askBlockNumber = nullptr;
    DocApp().messageBox = nullptr;
    DocApp().watchReadable = nullptr;
    RemoveErrorBox();
    DocApp().refreshCaptions = nullptr;
    DocApp().updateLanguageToolbar = nullptr;
    DocApp().selectInterfaceNames = nullptr;
    DocApp().beginProgress = nullptr;
    DocApp().stepProgress = nullptr;
    DocApp().statusBarOnline = nullptr;
    DocApp().statusAnswer = nullptr;
    RemoveInstanceDBDialogs();
    RemoveHostMenu();
    RemoveHostBrowser();
    DocApp().openControlDialog = nullptr;
    DocApp().openSyncDialog = nullptr;
    DocApp().documentLayout = nullptr;
    DocApp().showOnlineLog = nullptr;
    if (CTqEditorApp* app = TqEditorApp()) app->Profile().SetMainFrameLayout(nullptr);
    jobWindow_.Destroy();
    CMainFrame::OnDestroy();
  }
  // The online job manager's window, below the main window.
  CJobWindow& JobWindow() { return jobWindow_; }
  // The application's own commands come after the block windows'.
  bool OnCmdMsg(UINT id, Query query, CCmdUI* ui) override {
    if (CMainFrame::OnCmdMsg(id, query, ui)) return true;
    return appCommands && appCommands->OnCmdMsg(id, query, ui);
  }
  CAppCommands* appCommands = nullptr;

  // The main window as the application's layout storage sets and reads it.
  class CLayout : public IMainFrameLayout {
   public:
    explicit CLayout(CMainFrame& frame) : frame_(frame) {}
    void GetWindowPlacement(WINDOWPLACEMENT& placement) override { frame_.GetWindowPlacement(&placement); }
    void SetWindowPlacement(const WINDOWPLACEMENT& placement) override { frame_.SetWindowPlacement(&placement); }
    std::unique_ptr<CObject> NewDockState() override { return std::make_unique<CDockState>(); }
    void GetDockState(CObject& state) override { frame_.GetDockState(dynamic_cast<CDockState&>(state)); }
    void SetDockState(CObject& state) override { frame_.SetDockState(dynamic_cast<CDockState&>(state)); }
    void RecalcLayout() override { frame_.RecalcLayout(); }
    // The active block window first, then the others in the frame's order.
    std::vector<IZOrderedWindow*> BlockWindowsInZOrder() override {
      std::vector<CTqMDIChildWnd*> windows = frame_.BlockWindows();
      CTqMDIChildWnd* active = frame_.GetActiveBlockWindow();
      if (auto it = std::find(windows.begin(), windows.end(), active); it != windows.end())
        std::rotate(windows.begin(), it, it + 1);
      ordered_.clear();
      std::vector<IZOrderedWindow*> out;
      for (CTqMDIChildWnd* w : windows) {
        ordered_.push_back(std::make_unique<CNumbered>(*w));
        out.push_back(ordered_.back().get());
      }
      return out;
    }

   private:
    struct CNumbered : IZOrderedWindow {
      explicit CNumbered(CTqMDIChildWnd& w) : window(w) {}
      void SetZOrder(int position) override { window.SetZOrder(position); }
      CTqMDIChildWnd& window;
    };
    CMainFrame& frame_;
    std::vector<std::unique_ptr<CNumbered>> ordered_;
  };
  CLayout& Layout() { return layout_; }

 private:
  CLayout layout_{*this};
  CJobWindow jobWindow_;
  Serving& serving_;
  bool automation_;
  bool firstClientArmed_ = false;
  bool ending_ = false;
  std::unique_ptr<tk::ui::CFdWatch> serverWatch_;
  std::unique_ptr<tk::ui::CFdWatch> projectWatch_;
};

// The help file's topics, read once per help file name (an unreadable file
// has none).
const CHelpFile& HelpTopics(const std::string& compiledHelpFile) {
  static auto& files = *new std::map<std::string, CHelpFile>;
  auto found = files.find(compiledHelpFile);
  if (found == files.end()) {
    found = files.emplace(compiledHelpFile, CHelpFile()).first;
    found->second.Load(compiledHelpFile);
  }
  return found->second;
}

class CWindows : public IAppWindows {
 public:
  CWindows(CWinApp& winApp, Serving& serving) : winApp_(winApp), serving_(serving) {}
  void SetAutomation(bool automation) { automation_ = automation; }
  bool CreateMainFrame(int zoom) override {
    auto frame = std::make_unique<CAppMainFrame>(serving_, automation_);
    if (!frame->CreateFrame(WorkspaceKey())) return false;
    // The tools' cursors are read once while the editor starts, not in the
    // first block's open.
    LoadCommandCursors();
    frame_ = frame.get();
    frame_->SetZoomCombo(zoom, false);
    frame_->onCloseDocument = [this](IFrameDocument& doc) { CloseDocument(doc); };
    frame_->onSaveWorkspace = [this] { StoreAllLayouts(); };
    if (CTqEditorApp* app = TqEditorApp()) app->Profile().SetMainFrameLayout(&frame_->Layout());
    DocApp().documentLayout = [this](CTqDoc& doc, bool store) {
      if (store)
        StoreDocumentLayout(doc);
      else
        RestoreDocumentLayout(doc);
    };
    // The help viewer answers nothing when it has no topic: said on stderr.
    frame_->showHelpTopic = [](const std::string& topic) {
      CTqEditorApp* app = TqEditorApp();
      if (!app || !ShowHelpTopic(app->Settings().m_editor.GetCompiledHelpFile(), topic))
        std::fprintf(stderr, "tkeditor: help: no topic %s\n", topic.c_str());
    };
    frame_->windowRecycling = [] {
      CTqEditorApp* app = TqEditorApp();
      return app != nullptr && app->Settings().m_editor.m_windowRecycling != 0;
    };
    // The contexts the help file has topics for.
    frame_->hasHelpTopic = [](DWORD context) {
      CTqEditorApp* app = TqEditorApp();
      return app != nullptr &&
             HelpTopics(app->Settings().m_editor.GetCompiledHelpFile()).FindContext(context);
    };
    frame_->showHelpContext = [](DWORD context) {
      CTqEditorApp* app = TqEditorApp();
      if (!app || !ShowHelpContext(app->Settings().m_editor.GetCompiledHelpFile(), context))
        std::fprintf(stderr, "tkeditor: help: no topic for context 0x%X\n", static_cast<unsigned>(context));
    };
    frame_->askShownToolbars = [this](std::array<int, 4>& shown) {
      CShowToolbars dialog(frame_);
      dialog.m_show = shown;
      if (dialog.DoModal() != IDOK) return false;
      shown = dialog.m_show;
      return true;
    };
    winApp_.m_pMainWnd = std::move(frame);
    frame_->SetTimer(kServeTimer, kServeMs);
    // From here on the host's messages and questions reach the user.
    InstallErrorBox();
    CNotifyView::InstallNotifySink();
    DocApp().showMessageBar = [this] {
      if (frame_ && frame_->GetOutputBar()) frame_->GetOutputBar()->ShowBar(1);
    };
    DocApp().messageBarOnThirdTab = [this] {
      CErrorBar* bar = frame_ ? frame_->GetOutputBar() : nullptr;
      return bar != nullptr && bar->IsVisible() && bar->GetCurrentTab() == 2;
    };
    DocApp().beginProgress = [this](UINT id, int range) {
      if (!frame_) return;
      const std::string text = tk::resources::AppResources().LoadString(id).value_or(std::string());
      frame_->ShowProgressText(text);
      frame_->GetStatusBar().BeginProgress(0, std::max(range, 1), text);
      progressPos_ = 0;
    };
    DocApp().stepProgress = [this] {
      if (frame_) frame_->GetStatusBar().SetProgress(++progressPos_);
    };
    DocApp().selectInterfaceNames = [this](CTqDoc& doc, const std::vector<std::string>& names) {
      CTqMDIChildWnd* window = BlockWindowOf(doc);
      return window && SelectInterfaceNames(*window, names);
    };
    DocApp().idleText = [this](CTqDoc& doc, const std::string& text) {
      if (frame_) frame_->SetIdleTextFor(text, Find(doc));
    };
    DocApp().progressText = [this](UINT id) {
      if (frame_)
        frame_->ShowProgressText(id ? tk::resources::AppResources().LoadString(id).value_or(std::string())
                                    : "");
    };
    DocApp().refreshCaptions = [this] {
      if (!frame_) return;
      for (CTqMDIChildWnd* window : frame_->BlockWindows()) window->UpdateTitle();
    };
    DocApp().updateLanguageToolbar = [this](CTqDoc& doc) {
      CFrameDocument* fd = Find(doc);
      if (frame_ && fd != nullptr && frame_->GetActiveDocument() == fd)
        frame_->SetConditionNotation(fd->ConditionNotation());
    };
    DocApp().statusBarOnline = [this](bool on) {
      if (frame_) frame_->GetStatusBar().SetState(on ? 1 : 0);
      // The output bar's lists follow the display (code 5: the value column).
      if (CErrorBar* bar = frame_ ? frame_->GetOutputBar() : nullptr) bar->NotifyViews(5);
    };
    DocApp().statusAnswer = [this] {
      if (frame_) frame_->GetStatusBar().RefreshPane50058();
    };
    DocApp().newNumberDlg = [this](ITqView* view, CNumbers* numbers) -> std::unique_ptr<INumberDlg> {
      auto* chart = dynamic_cast<CTqView*>(view);
      if (chart == nullptr) return nullptr;
      return std::make_unique<CNumberDlgHandle>(*chart, frame_, numbers);
    };
    // The number of the block a source makes: asked over the main window.
    DocApp().askBlockNumber = [this](WORD& number) {
      CFBNrDialog dialog(frame_);
      dialog.m_number = number;
      if (dialog.DoModal() != IDOK) return false;
      number = static_cast<WORD>(dialog.m_number);
      return true;
    };
    // What the document asks or tells the user, shown over the main window
    // and written to the log as well.
    DocApp().messageBox = [](const std::string& text, bool question) {
      std::fprintf(stderr, "%s\n", text.c_str());
      return AfxMessageBox(text, question ? MB_YESNO | MB_ICONQUESTION : MB_OK | MB_ICONERROR) == IDYES;
    };
    DocApp().mainFrame = frame_;
    // Host printing: a block window of its own for one item. The block
    // windows are tabs of the main window, so a window not to be shown is
    // made as any other.
    DocApp().newBlockWindow = [this](CTqDoc& doc, int kind, bool show) -> ITqDocView* {
      (void)show;
      CFrameDocument* fd = Find(doc);
      if (!frame_ || !fd) return nullptr;
      CTqMDIChildWnd* window = frame_->OpenBlockWindow(*fd, nullptr, kind);
      if (!window) return nullptr;
      const void* id = static_cast<CMDIChildWnd*>(window);
      for (ITqDocView* view : doc.GetViews())
        if (view->GetFrameId() == id && view->GetViewKind() == kind && (view->IsChainView() || kind >= 6))
          return view;
      return nullptr;
    };
    DocApp().watchReadable = [](int fd, std::function<bool()> ready) -> std::shared_ptr<void> {
      return std::make_shared<tk::ui::CFdWatch>(fd, std::move(ready));
    };
    DocApp().notifyWindow = [this](CTqDoc& doc, bool make) {
      if (make)
        MakeNotifyWindow(doc);
      else
        DropNotifyWindow(doc);
    };
    InstallInstanceDBDialogs(frame_);
    InstallHostMenu(frame_);
    InstallHostBrowser(frame_);
    DocApp().openControlDialog = [this](CTqDoc& doc, CTqController& controller) {
      return MakeControlDialog(frame_, doc, controller);
    };
    DocApp().openSyncDialog = [this](CTqDoc&, CSyncManager& manager, bool first) {
      return MakeSyncDialog(frame_, manager, first);
    };
    // The host's log of online actions: a file of the user's own.
    DocApp().logOnlineAction = [](int action, CBlockLink& link, const std::string& text, DWORD value) {
      AppendOnlineAction(OnlineActionLogPath(), OnlineActionEntry(action, link, text, value));
    };
    DocApp().showOnlineLog = [this](CTqDoc&) {
      constexpr std::size_t kShownLines = 1000;
      const std::string path = OnlineActionLogPath();
      const std::optional<std::string> log = ReadOnlineActionLog(path, kShownLines);
      COnlineLogDlg dialog(log ? *log
                               : tk::resources::AppResources().LoadString(32974).value_or(
                                     "Das Protokoll kann nicht gelesen werden.") +
                                     " (" + path + ")");
      dialog.DoModal(frame_);
    };
    DocApp().syncMode = [] {
      CTqEditorApp* app = TqEditorApp();
      return app != nullptr ? static_cast<int>(app->Settings().m_editor.m_syncMode) : 0;
    };
    frame_->JobWindow().Create();
    frame_->SetRecentFileList(&recent_);
    if (CTqEditorApp* app = TqEditorApp()) {
      appCommands_ = std::make_unique<CAppCommands>(*app);
      appCommands_->activeDocument = [this]() -> CTqDoc* {
        auto* fd = frame_ ? dynamic_cast<CFrameDocument*>(frame_->GetActiveDocument()) : nullptr;
        return fd ? &fd->Doc() : nullptr;
      };
      appCommands_->editSettings = [this, app](int version, CCompilerSettings* options, CTqDoc* doc) {
        std::optional<CSettingsDocument> side;
        if (doc) side.emplace(*doc);
        const bool changed =
            app->Settings().Edit(app->Profile(), version, frame_, options, side ? &*side : nullptr) != FALSE;
        app->TakeCompileDefaults();
        app->TakeEditorDefaults();
        return changed;
      };
      appCommands_->showAbout = [this, app] {
        CAboutDlg about(app->Settings().m_editor);
        about.DoModal(frame_);
      };
      appCommands_->printSetup = [this] { RunPrinterSetup(frame_); };
      frame_->appCommands = appCommands_.get();
    }
    return true;
  }
  void RecentObjectsChanged(const std::vector<std::string>& names) override {
    recent_.SetEntries(names);
    if (frame_) frame_->RefreshRecentFileMenu();
  }
  long MainWindowHandle() override { return frame_ ? static_cast<long>(frame_->GetSafeHwnd()) : 0; }
  void SetPlacement(const WINDOWPLACEMENT& placement) override {
    if (frame_) frame_->SetWindowPlacement(&placement);
  }
  void ShowMainWindow(int showCmd) override {
    if (!frame_) return;
    frame_->ShowWindow(showCmd);
    frame_->UpdateWindow();
  }
  bool IsMainWindowMinimised() override {
    WINDOWPLACEMENT placement{};
    return frame_ && frame_->GetWindowPlacement(&placement) && placement.showCmd == 2;
  }
  void BringMainWindowToFront(int showCmd) override { ShowMainWindow(showCmd); }
  void MessageBox(const std::string& text) override { AfxMessageBox(text); }
  void ShowHelp(DWORD context) override {
    if (frame_) frame_->WinHelp(context);
  }
  void ActivateDocumentFrame(CTqDoc& doc) override {
    if (!frame_) return;
    if (IFrameDocument* fd = Find(doc)) {
      const auto windows = frame_->BlockWindows(fd);
      if (!windows.empty()) windows.front()->MDIActivate();
    }
  }
  void ArrangeSideBySide(CTqDoc& first, CTqDoc& second) override {
    IFrameDocument* a = frame_ ? Find(first) : nullptr;
    IFrameDocument* b = frame_ ? Find(second) : nullptr;
    if (!a || !b) return;
    const auto left = frame_->BlockWindows(a), right = frame_->BlockWindows(b);
    if (left.empty() || right.empty()) return;
    // The windows' panes follow their new halves at once.
    for (CTqMDIChildWnd* w : {left.front(), right.front()}) w->ReapplySplitterWidths();
    if (!frame_->MDITileSideBySide(left.front(), right.front())) return;
    for (CTqMDIChildWnd* w : {left.front(), right.front()}) w->ReapplySplitterWidths();
  }
  // The block windows of a document shown: its stored layout, else one
  // window of the default view kind.
  void OpenDocumentFrame(CTqDoc& doc) override {
    if (!frame_ || Find(doc)) return;
    auto adapter = std::make_unique<CFrameDocument>(doc);
    CFrameDocument& fd = *adapter;
    // A shown block copies to and pastes from the desktop's clipboard.
    doc.AttachClipboard(&CChartClipboard::Instance());
    docs_.push_back(std::move(adapter));
    if (!FindNotices(doc)) MakeNotifyWindow(doc);
    const int kind = TqEditorApp() ? TqEditorApp()->Settings().m_editor.m_defaultView : 2;
    const std::vector<CBlockWindowState> states = ReadFrameLayouts(WorkspaceKey(), doc);
    bool opened = false;
    for (const CBlockWindowState& state : states)
      opened = frame_->OpenBlockWindow(fd, &state, kind) || opened;
    if (!opened) frame_->OpenBlockWindow(fd, nullptr, kind);
    if (frame_->GetOutputBar()) frame_->GetOutputBar()->ShowBar(1);
    // The main window is drawn once the block's windows and bars have their
    // final sizes, when the editor is idle again: each bar, tab row and view
    // sized meanwhile would draw the whole of it. (Not while the windows are
    // made: the tab rows give their pages no size while locked, and a view
    // lays its chart out for its size.)
    if (!openingLocked_) openingLocked_ = frame_->LockWindowUpdate() != FALSE;
  }
  // The editor is idle: a block's opening has ended, its windows are drawn.
  void OnIdle() {
    if (!openingLocked_) return;
    openingLocked_ = false;
    ::LockWindowUpdate(0);
  }
  // The document's notification view: the host's notices of what the block
  // depends on, and the end of its background check.
  void MakeNotifyWindow(CTqDoc& doc) {
    DropNotifyWindow(doc);
    auto notices = std::make_unique<CDocNotices>(doc);
    if (notices->view.CreateHidden()) doc.SetCheckNotify(&notices->view);
    notices_.push_back(std::move(notices));
  }
  void DropNotifyWindow(CTqDoc& doc) {
    for (auto it = notices_.begin(); it != notices_.end(); ++it)
      if (&(*it)->doc == &doc) {
        (*it)->view.Close();
        // The check's worker reports to the view: it ends before the view goes.
        doc.GetCheck().Wait();
        doc.SetCheckNotify(nullptr);
        notices_.erase(it);
        return;
      }
  }
  bool FindNotices(const CTqDoc& doc) const {
    for (const auto& notices : notices_)
      if (&notices->doc == &doc) return true;
    return false;
  }
  void DocumentClosing(CTqDoc& doc) override {
    DropNotifyWindow(doc);
    for (auto it = docs_.begin(); it != docs_.end(); ++it)
      if (&(*it)->Doc() == &doc) {
        if (frame_) {
          // Windows that went with the main window were stored when it closed.
          const std::vector<CTqMDIChildWnd*> windows = frame_->BlockWindows(it->get());
          if (!windows.empty()) StoreFrameLayouts(WorkspaceKey(), doc, windows);
          frame_->DestroyBlockWindows(**it);
        }
        docs_.erase(it);
        return;
      }
  }

 private:
  static std::string WorkspaceKey() {
    return TqEditorApp() ? TqEditorApp()->Profile().GetWorkspaceKeyPath() : std::string();
  }
  // ---- the scripted commands' window side ----
  bool RunViewCommand(CTqDoc& doc, int kind, unsigned command) override {
    CTqView* view = ChartViewOf(doc, kind);
    return view && view->OnCmdMsg(command, CCmdTarget::Query::execute, nullptr);
  }
  bool EndViewEdit(CTqDoc& doc) override {
    CTqView* view = ChartViewOf(doc, 0);
    if (!view) return false;
    view->Core().CancelToolAndEdit(false);
    return true;
  }
  bool ShowNumber(CTqDoc& doc, int kind, bool step, int number) override {
    CTqView* view = ChartViewOf(doc, kind);
    if (!view) return false;
    view->GoTo((step ? "S" : "T") + std::to_string(number));
    return true;
  }
  bool SelectObject(CTqDoc& doc, int kind, CLObject* object) override {
    CTqView* view = ChartViewOf(doc, kind);
    return view && object && view->Core().GoToObject(object);
  }
  int InsertConditionElement(CTqDoc& doc, CLObject* condition, unsigned command,
                             tk::com::ComPtr<IUnknown>& element) override {
    CTqView* view = ChartViewOf(doc, CMyDocTemplate::kSingleView);
    return view ? ::InsertConditionElement(*view, condition, command, element) : kConditionNoControl;
  }
  bool FindReplace(CTqDoc& doc, const std::string& find, const std::string& replace) override {
    if (!ChartViewOf(doc, 0)) return false;
    CFindOptions& options = FindOptions();
    options.findText = find;
    options.replaceText = replace;
    CFindReplace search(*frame_, 1);
    if (replace.empty())
      search.FindScripted();
    else
      search.ReplaceAllScripted();
    return true;
  }
  bool PrintDescription(CTqDoc& doc, std::string& description, const std::string& blockName,
                        const std::string& path, std::string& error, int* pages) override {
    CTqView* view = ChartViewOf(doc, 0);
    CTqEditorApp* app = TqEditorApp();
    if (!view || !app) {
      error = "the block has no chart view to print from";
      return false;
    }
    return PrintDescriptionToPdf(doc, *view, app->Settings().m_printerSettings, description, blockName, path,
                                 error, pages);
  }
  bool PreviewDescription(CTqDoc& doc, std::string& description, std::function<void()> ended,
                          std::string& error) override {
    CEditorPrintRun* run = ChartViewOf(doc, 0) != nullptr ? DocumentPrintRun(doc) : nullptr;
    if (run == nullptr) {
      error = "the block has no chart view to print from";
      if (ended) ended();
      return false;
    }
    // No description: the views of the printer settings.
    std::string letters = run->Manager().GetPrinterSettings().GetLetters();
    if (!description.empty()) {
      if (run->Manager().ParsePrintDescription(description, 0, &error) == 0) {
        if (error.empty()) error = "The print description names no view.";
        if (ended) ended();
        return false;
      }
      tk::PrintDescription read;
      tk::ReadPrintDescription(description, read);
      letters = read.letters;
    }
    if (!run->PreviewForHost(letters, std::move(ended))) {
      error = run->LastError();
      return false;
    }
    return true;
  }
  // The chart view of the document's block window (the active one when it
  // is the document's, else its first), its main view switched to `kind`
  // unless that is 0 or the view is of the kind; null without one.
  CTqView* ChartViewOf(CTqDoc& doc, int kind) {
    CTqMDIChildWnd* window = BlockWindowOf(doc);
    if (!window) return nullptr;
    if (kind != 0 && window->GetMainViewKind() != kind) window->SetMainView(kind);
    CFrameView* view = window->GetMainView();
    return view ? view->GetChartView() : nullptr;
  }
  // The document's block window: the active one when it is the document's,
  // else its first, activated; null without one.
  CTqMDIChildWnd* BlockWindowOf(CTqDoc& doc) {
    IFrameDocument* fd = frame_ ? Find(doc) : nullptr;
    if (!fd) return nullptr;
    std::vector<CTqMDIChildWnd*> windows = frame_->BlockWindows(fd);
    if (windows.empty()) return nullptr;
    if (CTqMDIChildWnd* active = frame_->GetActiveBlockWindow();
        active && std::find(windows.begin(), windows.end(), active) != windows.end())
      return active;
    windows.front()->MDIActivate();
    return windows.front();
  }
  CFrameDocument* Find(CTqDoc& doc) {
    for (auto& d : docs_)
      if (&d->Doc() == &doc) return d.get();
    return nullptr;
  }
  // The user closed a block's last window (or all blocks).
  void CloseDocument(IFrameDocument& fd) {
    for (auto& d : docs_)
      if (d.get() == &fd) {
        CTqDoc& doc = d->Doc();
        doc.CloseDocument();  // the application takes it out of its template
        DocumentClosing(doc);
        return;
      }
  }
  // The application's layout, then the block windows of the document.
  void StoreDocumentLayout(CTqDoc& doc) {
    if (CTqEditorApp* app = TqEditorApp()) app->Profile().SaveWorkspace();
    IFrameDocument* fd = Find(doc);
    if (frame_ && fd) StoreFrameLayouts(WorkspaceKey(), doc, frame_->BlockWindows(fd));
  }
  // The stored layout taken back: the document's windows take the stored
  // states in their order, windows beyond them close, missing ones open.
  // Without a stored layout of this block the windows stay as they are.
  void RestoreDocumentLayout(CTqDoc& doc) {
    if (CTqEditorApp* app = TqEditorApp()) app->Profile().RestoreWorkspace();
    IFrameDocument* fd = Find(doc);
    if (!frame_ || !fd) return;
    const std::vector<CBlockWindowState> states = ReadFrameLayouts(WorkspaceKey(), doc);
    if (!states.empty()) {
      const std::vector<CTqMDIChildWnd*> windows = frame_->BlockWindows(fd);
      const int kind = TqEditorApp() ? TqEditorApp()->Settings().m_editor.m_defaultView : 2;
      for (std::size_t i = 0; i < states.size(); ++i) {
        if (i < windows.size())
          windows[i]->ApplyState(states[i]);
        else
          frame_->OpenBlockWindow(*fd, &states[i], kind);
      }
      for (std::size_t i = states.size(); i < windows.size(); ++i) frame_->CloseBlockWindow(windows[i]);
    }
    if (frame_->GetOutputBar()) frame_->GetOutputBar()->NotifyViews(0);
  }
  void StoreAllLayouts() {
    for (auto& d : docs_) StoreFrameLayouts(WorkspaceKey(), d->Doc(), frame_->BlockWindows(d.get()));
  }

  CWinApp& winApp_;
  Serving& serving_;
  CAppMainFrame* frame_ = nullptr;
  int progressPos_ = 0;  // the running progress of the status bar
  CRecentFileList recent_;
  std::unique_ptr<CAppCommands> appCommands_;
  bool automation_ = false;
  bool openingLocked_ = false;  // the main window locked from a block's opening until idle
  std::vector<std::unique_ptr<CFrameDocument>> docs_;
  struct CDocNotices {
    explicit CDocNotices(CTqDoc& d) : doc(d), adapter(d), view(adapter) {}
    CTqDoc& doc;
    CNotifyDocument adapter;
    CNotifyView view;
  };
  std::vector<std::unique_ptr<CDocNotices>> notices_;
};

class CEditorWinApp : public CWinApp {
 public:
  explicit CEditorWinApp(std::string commandLine)
      : CWinApp(CTqApp::kDefaultAppName), commandLine_(std::move(commandLine)), windows_(*this, serving_),
        app_(windows_) {}

  BOOL InitInstance() override {
    SetTqEditorApp(&app_);
    windows_.SetAutomation(commandLine_.find("Embedding") != std::string::npos ||
                           commandLine_.find("Automation") != std::string::npos);
    // The class objects: the automation object and the editor's own help
    // viewer, from which the help object is made on first use.
    app_.SetClassObjectRegistration([this] {
      if (!RegisterHelpViewerClass())
        std::fprintf(stderr, "tkeditor: the help viewer cannot be registered\n");
      return serving_.Start();
    });
    if (app_.InitInstance(commandLine_)) return TRUE;
    // The framework runs no exit processing after a failed start-up.
    serving_.Stop();
    app_.ExitInstance();
    RevokeHelpViewerClass();
    SetTqEditorApp(nullptr);
    return FALSE;
  }
  BOOL OnIdle(LONG count) override {
    const BOOL more = CWinApp::OnIdle(count);
    app_.OnIdle(more != FALSE || count <= 0);
    windows_.OnIdle();
    return more;
  }
  // No box while a host request runs: nobody is there to answer it.
  bool CanAskUser() const override { return !AutomationQuietMode() && CWinApp::CanAskUser(); }
  int ExitInstance() override {
    serving_.Stop();
    const int code = app_.ExitInstance();
    RevokeHelpViewerClass();
    SetTqEditorApp(nullptr);
    CWinApp::ExitInstance();
    return code;
  }

 private:
  std::string commandLine_;
  Serving serving_;
  CWindows windows_;
  CTqEditorApp app_;
};

int Register() {
  const std::string program = OwnPath();
  if (program.empty() || FAILED(tk::com::RegisterLocalServer(kAutomationClsid, CTqEditorApp::kAutomationProgId,
                                                             "Z9-Takro document", program))) {
    std::fprintf(stderr, "tkeditor: cannot register the automation object\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (const std::string problem = tk::registry::DefaultStoreProblem(); !problem.empty()) {
    std::fprintf(stderr, "tkeditor: %s\n", problem.c_str());
    return 1;
  }
  std::string commandLine;
  for (const std::string& a : args) {
    if (SameArgument(a, "RegServer")) return Register();
    commandLine += (commandLine.empty() ? "" : " ") + a;
  }
  const bool automation =
      commandLine.find("Embedding") != std::string::npos || commandLine.find("Automation") != std::string::npos;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    if (automation) return RunHeadless(commandLine);
    std::fprintf(stderr, "tkeditor: no display (DISPLAY is not set)\n");
    return 1;
  }
  CEditorWinApp app(commandLine);
  return app.Run(argc > 0 ? 1 : 0, argv);
}
