#include "app/tkeditor/frame_document.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/doc/doc_sequencer.h"
#include "app/doc/doc_sync.h"
#include "app/doc/doc_versions.h"
#include "app/doc/ifc_object_updater.h"
#include "app/doc/ifx_print.h"
#include "app/host_fonts.h"
#include "app/layout_records.h"
#include "app/reg_exception.h"
#include "app/regive.h"
#include "app/tkeditor/editor_app.h"
#include "app/tkeditor/print_run.h"
#include "app/tkeditor/xref_view.h"
#include "app/view_draw_info.h"
#include "edit/commands/cmd_change.h"
#include "edit/commands/cmd_numbers.h"
#include "edit/selection/view_sel_set.h"
#include "front/tq_error.h"
#include "graphics/figures.h"
#include "graphics/figures/gr_condition.h"
#include "host/ifxeditor/ifxeditor.h"
#include "model/status_req_list.h"
#include "model/step.h"
#include "online/cpu_state.h"
#include "online/status_req_list.h"
#include "online/tq_cpu.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input.h"
#include "views/chart/tq_view.h"
#include "views/clipboard/chart_clipboard.h"
#include "views/frames/main_frame.h"
#include "views/frames/tq_mdi_child_wnd.h"
#include "views/frames/view_kinds.h"
#include "views/text/bse.h"
#include "views/text/text_view.h"

namespace {

constexpr const char* kAnyDoc = "StoredLayouts\\AnyDoc";
// The document's condition languages.
constexpr LONG kLanguageFBD = 1;
constexpr LONG kLanguageLAD = 2;

HostObjectRecord IdentityOf(CTqDoc& doc) {
  HostObjectRecord record;
  CBlockLink* link = doc.GetLink();
  HAUTOBJ object = link ? link->GetOpenedObject() : nullptr;
  if (!object) return record;
  record.identity = {static_cast<DWORD>(AUTGetObjectType(object)), static_cast<DWORD>(AUTGetObjectID(object)),
                     static_cast<DWORD>(AUTGetUnitType(object)),   static_cast<DWORD>(AUTGetUnitID(object)),
                     static_cast<DWORD>(AUTGetEnvType(object)),    static_cast<DWORD>(AUTGetEnvID(object))};
  return record;
}

void ReportNotBuilt(const char* what) { std::fprintf(stderr, "tkeditor: not built yet: %s\n", what); }

// One window's layout through the stored record.
class CWindowLayout : public IRegable {
 public:
  explicit CWindowLayout(const CTqMDIChildWnd* window) : m_window(window) {}
  void StoreLayout(CRegive& key) override {
    const CBlockWindowState state = m_window->GetState();
    BlockWindowLayout layout;
    layout.placement = state.placement;
    layout.zOrder = static_cast<DWORD>(state.zOrder);
    layout.mainView.words = state.mainView;
    if (state.overView) layout.overView.words = *state.overView;
    if (state.chainOverView) layout.chainOverView.words = *state.chainOverView;
    layout.ifxBar = state.ifxBar;
    if (state.ifxInternals) layout.ifxInternals = *state.ifxInternals;
    CDockState dock;
    m_window->GetDockState(dock);
    CMemFile file(1024);
    {
      CArchive archive(&file, CArchive::store, 4096);
      dock.Serialize(archive);
      archive.Close();
    }
    layout.dockState.assign(file.Data().begin(),
                            file.Data().begin() + static_cast<std::ptrdiff_t>(file.GetLength()));
    WriteBlockWindowLayout(key, layout);
  }

 private:
  const CTqMDIChildWnd* m_window;
};

// A chart view as its document drives it: updates, in-place edits, focus
// and the status display's timer. It is one of the document's views for as
// long as the view holds it.
class CChartDocView : public ITqDocView {
 public:
  CChartDocView(CTqDoc& doc, CTqView& view) : m_doc(doc), m_view(view), m_selSet(view.Core().Selection()) {
    m_doc.AddView(this);
  }
  ~CChartDocView() override { m_doc.RemoveView(this); }
  CChartDocView(const CChartDocView&) = delete;
  CChartDocView& operator=(const CChartDocView&) = delete;

  // The overview panes of the interface bar are chart views, but not the
  // document's chain views: the status display's timers, the mark tool of
  // a synchronisation and the focus after an undo go to the main views.
  bool IsChainView() override { return !IsPane(); }
  bool IsMessageView() override { return false; }
  CChartViewCore& Core() { return m_view.Core(); }
  void OnUpdate(ITqDocView*, LPARAM hint, void* hintObject) override {
    m_view.OnUpdate(nullptr, hint, static_cast<CObject*>(hintObject));
  }
  bool EndTextEdit(bool commit, int mode) override { return m_view.Core().EndTextEdit(commit, mode); }
  ICmdEditorView* GetEditorView() override { return m_view.Core().GetEditorLink(); }
  IViewSelSet* GetSelSet() override { return &m_selSet; }
  bool HasFocus() override { return m_view.GetSafeHwnd() != 0 && CWnd::GetFocus() == &m_view; }
  void SetFocus() override { m_view.SetFocus(); }
  void KillTimer(UINT id) override { m_view.KillTimer(id); }
  void SetTimer(UINT id, UINT periodMs) override { m_view.SetTimer(id, periodMs); }
  // The chart view of the active block window (a block window shows one
  // chart view at a time; its overview panes are not it).
  bool IsActiveView() override {
    if (IsPane()) return false;
    CMDIChildWnd* frame = BlockWindow(&m_view);
    CMDIFrameWnd* main = frame ? frame->GetMDIFrame() : nullptr;
    return main != nullptr && main->MDIGetActive() == frame;
  }
  bool FollowObject(CLObject* object, bool always) override {
    return m_view.GetSafeHwnd() != 0 && !IsPane() && m_view.Core().FollowObject(object, always);
  }
  void SetFrameTimer(UINT id, UINT periodMs) override {
    if (CMDIChildWnd* frame = BlockWindow(&m_view)) frame->SetTimer(id, periodMs);
  }
  void KillFrameTimer(UINT id) override {
    if (CMDIChildWnd* frame = BlockWindow(&m_view)) frame->KillTimer(id);
  }
  int BuildStatusRequest(CStatusParamBlock& params) override {
    CChartViewCore& core = m_view.Core();
    // The overview panes ask for nothing.
    if (IsPane()) return 0;
    CViewStatusScope scope;
    scope.kind = core.GetViewKind();
    scope.shown = core.GetShownChainNode();
    scope.selected = core.Selection().GetCurrentObject();
    scope.display = m_doc.IsFollowingActiveStep();
    return AddViewStatusRequests(m_doc.GetBlock(), scope, params);
  }
  void ToggleMarkActivate(bool on) override {
    if (m_view.GetSafeHwnd() != 0) m_view.Core().ToggleMarkActivate(on);
  }
  bool ActivateMarkedSteps() override {
    return m_view.GetSafeHwnd() != 0 && m_view.Core().ActivateMarkedSteps();
  }
  ITreeOverView* GetTreeOverView() override { return m_view.Core().GetTreeOverView(); }
  bool ShowObjects(const CSelectionState& state) override {
    CChartViewCore& core = m_view.Core();
    core.Selection().ApplySelectionState(state, true);
    if (CLObject* current = core.Selection().GetCurrentObject()) core.ShowModelObject(current, 0);
    return true;
  }
  void ApplySettings() override {
    CTqEditorApp* app = TqEditorApp();
    if (app == nullptr || m_doc.GetBlock() == nullptr) return;
    m_view.Core().ReloadDrawSettings();
    // The document keeps its condition language; the print part of the
    // view's settings is the print description's, not the dialog's.
    const CEditorSettings& editor = app->Settings().m_editor;
    CViewSettings settings;
    settings.operandList = editor.m_operandList;
    settings.chainComments = editor.m_comment;
    settings.detailComments = editor.m_comment;
    settings.crossReferences = editor.m_showXrefInfo;
    settings.symbols = editor.m_symbols;
    settings.ladLanguage = m_doc.GetConditionLanguage() == kLanguageLAD ? 1 : 0;
    m_view.Core().ApplyDisplaySettings(settings);
  }

  // ---- going to objects and window numbering
  int GetViewKind() override { return m_view.GetViewKind(); }
  ITqDocView* ShowObjectAs(int kind, CLObject* openFor, CLObject* object) override {
    auto* window = dynamic_cast<CTqMDIChildWnd*>(BlockWindow(&m_view));
    CTqView* view = &m_view;
    // This object goes with its view when the window's main view is
    // replaced: nothing of it is used after the switch.
    CTqDoc& doc = m_doc;
    if (kind != 0 && kind != m_view.GetViewKind()) {
      if (!window) return nullptr;
      CFrameView* made = window->SetMainView(kind);
      view = made ? made->GetChartView() : nullptr;
      if (!view && window->IsSwitchDeferred()) {
        // The main view waits for the mouse: the object is shown in the
        // view that comes once its loop has returned.
        window->AfterDeferredSwitch([&doc, kind, openFor, object](CFrameView* switched) {
          if (CTqView* chart = switched->GetChartView()) ShowIn(*chart, doc, kind, openFor, object);
        });
        return nullptr;
      }
      if (!view) return nullptr;
    }
    if (window) window->MDIActivate();
    ShowIn(*view, doc, kind, openFor, object);
    return static_cast<CChartDocView*>(view->attachment.get());
  }
  // Shows the object in a view of the kind (its chain or step, or its
  // permanent list, first).
  static void ShowIn(CTqView& view, CTqDoc& doc, int kind, CLObject* openFor, CLObject* object) {
    CBlock* block = doc.GetBlock();
    CChartViewCore& core = view.Core();
    BOOL atBegin = TRUE;
    int index = 0;
    // The list switched through the view's update, which lets the other
    // list's controls go.
    if (kind == kViewPermanent && block && block->FindPermanentOp(object, atBegin, index))
      core.ShowPermanentList(block->GetPermanentList(atBegin), 1);
    else if (openFor)
      core.SetCurrentObject(openFor);
    if (!core.FollowObject(object, true)) core.ShowModelObject(object, 0);
  }
  ITqDocView* OpenViewOfKind(int kind) override {
    if (kind == m_view.GetViewKind()) return this;
    auto* window = dynamic_cast<CTqMDIChildWnd*>(BlockWindow(&m_view));
    if (!window || IsPane()) return nullptr;
    // This view goes when the window's main view is replaced.
    CFrameView* made = window->SetMainView(kind);
    CTqView* view = made ? made->GetChartView() : nullptr;
    return view ? static_cast<CChartDocView*>(view->attachment.get()) : nullptr;
  }
  void ApplyPrintOptions(const std::array<LONG, 10>& options) override {
    if (m_view.GetSafeHwnd() == 0) return;
    m_view.SendMessage(WM_SYSCOLORCHANGE, 0, 0);
    CViewSettings settings;
    settings.operandList = options[0];
    settings.further = options[1];
    settings.chainComments = options[2];
    settings.detailComments = options[3];
    settings.crossReferences = options[4];
    settings.symbols = options[5];
    settings.ladLanguage = options[6];
    settings.startPages = {options[7], options[8], options[9]};
    m_view.Core().ApplySettings(settings);
  }
  bool RefreshConditionControl(CLObject* condition, int element) override {
    auto* figure = dynamic_cast<CGrCondition*>(m_view.Core().GetGrObjOf(condition));
    if (!figure) return false;
    figure->SelectElementById(element);
    return true;
  }
  const void* GetFrameId() override { return BlockWindow(&m_view); }
  int GetShownStepNumber() override {
    CStep* step = m_view.GetViewKind() == kViewStepDetail ? m_view.Core().GetCurrentStep() : nullptr;
    return step ? step->GetNumber() : 0;
  }
  int GetShownChainIndex() override {
    CNode* head = m_view.Core().GetShownChainNode();
    return head && m_doc.GetBlock() ? m_doc.GetBlock()->FindNetIndex(head) + 1 : 0;
  }
  void SetFrameNumber(int number) override {
    if (auto* window = dynamic_cast<CTqMDIChildWnd*>(BlockWindow(&m_view))) window->SetWindowNumber(number);
  }
  int GetFrameNumber() override {
    auto* window = dynamic_cast<CTqMDIChildWnd*>(BlockWindow(&m_view));
    return window ? window->GetWindowNumber() : 0;
  }
  void RefreshFrameTitle() override {
    if (auto* window = dynamic_cast<CTqMDIChildWnd*>(BlockWindow(&m_view))) window->UpdateTitle();
  }

 private:
  bool IsPane() const { return m_view.Core().GetPane() != kPaneMain; }
  // The block window a view sits in (up its parents).
  static CMDIChildWnd* BlockWindow(CWnd* wnd) {
    for (; wnd != nullptr; wnd = wnd->GetParent())
      if (auto* frame = dynamic_cast<CMDIChildWnd*>(wnd)) return frame;
    return nullptr;
  }

  CTqDoc& m_doc;
  CTqView& m_view;
  CCommandSelSet m_selSet;
};

// The document's compile messages as its chart views and the message view
// step through them.
class CDocCompileMessages : public IViewCompileMessages {
 public:
  explicit CDocCompileMessages(CTqDoc& doc) : m_doc(doc) {}
  int MessageCount() override { return m_doc.GetMessageList().GetTextCount(); }
  int SelectedMessage() override { return m_doc.GetMessageList().GetSelection(); }
  void GoToMessage(int index, CTqView*) override {
    CCompileMessageList& list = m_doc.GetMessageList();
    list.Select(index, true);
    GoToSelected(list);
    // The texts name the places the objects have now.
    list.RelogAfterJump();
  }

 private:
  // A message that no longer fits the chart, or that names no place in it,
  // beeps; one whose object is missing beeps its warning.
  void GoToSelected(CCompileMessageList& list) {
    const int selected = list.GetSelection();
    CSearchPos pos;
    if (!list.IsStillValid(selected) || !list.Resolve(selected, pos)) {
      MessageBeep(MB_ICONQUESTION);
      return;
    }
    CLObject* step = pos.kind == 8 ? pos.owner : nullptr;
    if (pos.object == nullptr || m_doc.ShowObject(pos.object, step) == nullptr) {
      MessageBeep(MB_ICONWARNING);
      return;
    }
    if (IMainFrame* frame = m_doc.Services().Neighbours().GetMainFrame())
      frame->SetIdleMessage(list.GetText(selected, false));
  }

  CTqDoc& m_doc;
};

// The document as the text views read it.
class CDocTextSource : public ITextViewSource {
 public:
  explicit CDocTextSource(CTqDoc& doc) : m_doc(doc) {}

  const CCompilerSettings* CompileOptions() override {
    return m_doc.GetBlock() != nullptr ? m_doc.GetSettings() : nullptr;
  }
  bool BlockPropertyLink(CBseLink& out) override {
    CBlockLink* link = m_doc.GetLink();
    if (!link) return false;
    out.isSource = link->IsSource() != FALSE;
    out.projectEntry = link->GetProjectEntry();
    out.symbolTable = link->GetSymbolTable();
    out.parentPath = link->GetParentPath();
    return true;
  }
  std::optional<std::string> InterfaceText() override {
    tk::com::ComPtr<IIfxEditor> editor;
    IDispatch* object = m_doc.GetInterfaceEditor();
    if (!object) return std::nullopt;
    const HRESULT found = object->QueryInterface(IIfxEditor::iid, editor.PutVoid());
    if (FAILED(found) || !editor) return std::nullopt;
    BSTR raw = nullptr;
    if (FAILED(editor->GetDeclarationText(tk::com::Variant(true), &raw))) return std::nullopt;
    tk::com::Bstr text;
    text.Attach(raw);
    return text.ToUtf8();
  }
  CTextFontInfo TextFont() override {
    CTextFontInfo font;
    if (CTqEditorApp* app = TqEditorApp()) {
      font.face = app->Settings().m_draw.m_defaultFace;
      font.charSet = static_cast<BYTE>(app->Settings().m_draw.m_defaultCharSet);
    }
    return font;
  }
  // The drawing settings keep no bold-heading choice.
  bool BoldHeadings() override { return false; }
  std::optional<CInterfacePrintFonts> BeginInterfacePrint() override {
    IDispatch* object = m_doc.GetInterfaceEditor();
    if (object == nullptr) return std::nullopt;
    const CTextFontInfo font = TextFont();
    int dpi = 96;
    {
      CClientDC screen(AfxGetMainWnd());
      dpi = std::max(1, screen->GetDeviceCaps(LOGPIXELSY));
    }
    const std::optional<CIfxPrintFonts> fonts = BeginIfxPrint(object, font.face, font.charSet, font.size, dpi);
    if (!fonts) return std::nullopt;
    m_printing = object;
    return CInterfacePrintFonts{PrintFont(fonts->declarations, dpi), PrintFont(fonts->comments, dpi),
                                PrintFont(fonts->sections, dpi)};
  }
  void EndInterfacePrint() override {
    if (m_printing) EndIfxPrint(m_printing.Get());
    m_printing = nullptr;
  }

 protected:
  CTqDoc& m_doc;

 private:
  // A font of the interface object (pixels of a screen of `dpi`) as the
  // print takes it (tenths of a millimetre).
  static LOGFONT PrintFont(const tk::ifx::IfxLogFont& in, int dpi) {
    LOGFONT out;
    out.lfHeight = MulDiv(in.height, 254, dpi);
    out.lfWidth = MulDiv(in.width, 254, dpi);
    out.lfEscapement = in.escapement;
    out.lfOrientation = in.orientation;
    out.lfWeight = in.weight;
    out.lfItalic = in.italic;
    out.lfUnderline = in.underline;
    out.lfStrikeOut = in.strikeOut;
    out.lfCharSet = in.charSet;
    out.lfOutPrecision = in.outPrecision;
    out.lfClipPrecision = in.clipPrecision;
    out.lfQuality = in.quality;
    out.lfPitchAndFamily = in.pitchAndFamily;
    out.lfFaceName = in.face;
    return out;
  }
  // The interface object of the print that began.
  tk::com::ComPtr<IDispatch> m_printing;
};

// A text view as its document drives it and the document as the view
// reads it. It is one of the document's views for as long as the view
// holds it.
class CTextDocView : public ITqDocView, public CDocTextSource {
 public:
  CTextDocView(CTqDoc& doc, CTqTextView& view) : CDocTextSource(doc), m_view(view) { m_doc.AddView(this); }
  ~CTextDocView() override { m_doc.RemoveView(this); }
  CTextDocView(const CTextDocView&) = delete;
  CTextDocView& operator=(const CTextDocView&) = delete;

  bool IsChainView() override { return false; }
  bool IsMessageView() override { return false; }
  void OnUpdate(ITqDocView*, LPARAM hint, void* hintObject) override {
    m_view.OnUpdate(nullptr, hint, static_cast<CObject*>(hintObject));
  }
  bool EndTextEdit(bool, int) override { return true; }
  int GetViewKind() override { return m_view.GetTextViewKind(); }
  const void* GetFrameId() override {
    for (CWnd* wnd = &m_view; wnd != nullptr; wnd = wnd->GetParent())
      if (auto* frame = dynamic_cast<CMDIChildWnd*>(wnd)) return frame;
    return nullptr;
  }
  bool HasFocus() override { return m_view.GetSafeHwnd() != 0 && CWnd::GetFocus() == &m_view; }
  void SetFocus() override { m_view.SetFocus(); }
  void KillTimer(UINT id) override { m_view.KillTimer(id); }
  void SetTimer(UINT id, UINT periodMs) override { m_view.SetTimer(id, periodMs); }

 private:
  CTqTextView& m_view;
};

// The default supervision times of the editor's drawing settings.
class CSupervisionTimes : public ISupervisionTimeSettings {
 public:
  BOOL GetDefaultTime(int kind, int& milliseconds) override {
    CTqEditorApp* app = TqEditorApp();
    if (app == nullptr) return FALSE;
    const CDrawSettings& draw = app->Settings().m_draw;
    milliseconds =
        static_cast<int>(kind == kToolSupervisionT ? draw.m_supervisionTimeT : draw.m_supervisionTimeU);
    return TRUE;
  }
};

// The overview panes' zoom when they open.
constexpr int kPaneZoom = 40;

// What the chart view's further commands ask of the program.
CChartCommandHooks MakeCommandHooks(CTqDoc& doc, std::function<void(bool)> setOperandsLocked) {
  static CSupervisionTimes& times = *new CSupervisionTimes;
  CChartCommandHooks hooks;
  hooks.supervisionTimes = &times;
  hooks.isVersion2 = [&doc] { return dynamic_cast<CTqDocV2*>(&doc) != nullptr; };
  hooks.canMarkSteps = [&doc] { return doc.IsStatusDisplayOn() != FALSE && doc.GetCpuModeState() == 2; };
  hooks.activateSteps = [&doc](const std::vector<int>& numbers) {
    if (doc.Sequencer().ActivateSteps(numbers) == FALSE) return false;
    // The sequencer starts at the marked steps: a synchronisation ends.
    if (doc.Sync().GetManager() != nullptr) doc.EnableSync(FALSE);
    return true;
  };
  hooks.documentViews = [&doc] {
    std::vector<CChartViewCore*> views;
    for (ITqDocView* view : doc.GetViews())
      if (auto* chart = dynamic_cast<CChartDocView*>(view)) views.push_back(&chart->Core());
    return views;
  };
  hooks.setOperandsLocked = std::move(setOperandsLocked);
  hooks.raiseError = [](long number) { CTqError(number, 0, 3); };
  hooks.restartStatusTimer = [&doc] {
    if (doc.IsStatusDisplayOn()) doc.RestartStatusTimer();
  };
  hooks.stopStatusRequests = [&doc] {
    ITqCpuLink* link = doc.GetCpuLink();
    if (link == nullptr || !link->IsRunning()) return;
    // Built anew at the status timer's next tick, for what the view shows.
    link->RestartRequests();
    link->Stop();
  };
  hooks.backgroundCheckRunning = [&doc] { return doc.GetCheck().IsRunning(); };
  hooks.setConditionLanguage = [&doc](bool lad) {
    const LONG language = lad ? kLanguageLAD : kLanguageFBD;
    if (doc.GetConditionLanguage() != language) doc.SetConditionLanguage(static_cast<int>(language));
  };
  return hooks;
}

constexpr UINT kCmdPrint = 32868;
constexpr UINT kCmdPrintPreview = 32886;
constexpr UINT kCmdFilePrint = 57607;
constexpr UINT kCmdFilePrintPreview = 57609;
// File > page setup of the document.
constexpr UINT kCmdFilePageSetup = 57605;

bool IsPrintCommand(UINT id) {
  return id == kCmdPrint || id == kCmdPrintPreview || id == kCmdFilePrint || id == kCmdFilePrintPreview;
}

// A chart view of the document: the active one when it is the document's,
// else the first.
CChartViewCore* DocumentChartView(CTqDoc& doc) {
  if (CTqView* active = CTqView::GetActiveTqView(); active != nullptr && active->GetDocument() == &doc)
    return &active->Core();
  for (ITqDocView* view : doc.GetViews())
    if (auto* chart = dynamic_cast<CChartDocView*>(view)) return &chart->Core();
  return nullptr;
}

// The block windows of the document, the active one first.
std::vector<CTqMDIChildWnd*> DocumentBlockWindows(CTqDoc& doc) {
  std::vector<CTqMDIChildWnd*> windows;
  auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (main == nullptr) return windows;
  for (CTqMDIChildWnd* window : main->BlockWindows())
    if (auto* shown = dynamic_cast<CFrameDocument*>(&window->Document());
        shown != nullptr && &shown->Doc() == &doc)
      windows.push_back(window);
  return windows;
}

// The view kind a chart view prints as: the tree overview as the overview
// it derives from; the chain overview lays out no print pages.
int PrintKindOf(const CChartViewCore& core) {
  return core.GetPane() == kPaneChainOverview ? CEditorPrintRun::kNoPrintView : core.GetViewKind();
}

// The document's print commands with its print run, made on the first
// print and kept as long as the document keeps the commands.
struct CDocPrintCommands {
  CTqDoc* doc = nullptr;
  std::shared_ptr<CEditorPrintRun> run;

  CEditorPrintRun* Run() {
    CTqEditorApp* app = TqEditorApp();
    if (run == nullptr && app != nullptr) {
      CEditorPrintRun::CHooks hooks;
      CTqDoc* d = doc;
      hooks.chartView = [d] { return DocumentChartView(*d); };
      hooks.blockWindows = [d] { return DocumentBlockWindows(*d); };
      hooks.text = MakeDocumentTextSource(*doc);
      hooks.blockName = doc->GetLink() != nullptr ? doc->GetLink()->GetDisplayName() : doc->GetTitle();
      run = std::make_shared<CEditorPrintRun>(*doc, app->Settings().m_printerSettings, std::move(hooks));
    }
    return run.get();
  }

  // A print command from a view of `viewKind` (0: the active chart view's).
  bool Route(int viewKind, UINT id, CCmdTarget::Query query, CCmdUI* ui) {
    if (id == kCmdFilePageSetup) return PageSetup(viewKind, query, ui);
    if (!IsPrintCommand(id)) return false;
    if (query == CCmdTarget::Query::update) {
      if (ui == nullptr) return true;
      // The editor's windows have the focus (a menu of the main window open
      // takes it from the view).
      CWnd* main = AfxGetMainWnd();
      const bool focus = CWnd::GetFocus() != nullptr || (main != nullptr && main->IsWindowVisible());
      ui->Enable(doc->IsPrintEnabled(focus) ? TRUE : FALSE);
      return true;
    }
    if (query != CCmdTarget::Query::execute) return true;
    if (viewKind == 0) {
      CChartViewCore* core = DocumentChartView(*doc);
      viewKind = core != nullptr ? PrintKindOf(*core) : 1;
    }
    if (CEditorPrintRun* r = Run())
      r->BeginPrinting(id == kCmdPrint || id == kCmdFilePrint ? 1 : 0, viewKind);
    return true;
  }

  bool operator()(UINT id, CCmdTarget::Query query, CCmdUI* ui) { return Route(0, id, query, ui); }

  // The page setup of the document's print layout, always enabled.
  bool PageSetup(int viewKind, CCmdTarget::Query query, CCmdUI* ui) {
    if (query == CCmdTarget::Query::update) {
      if (ui != nullptr) ui->Enable(TRUE);
      return true;
    }
    if (query != CCmdTarget::Query::execute) return true;
    if (viewKind == 0) {
      CChartViewCore* core = DocumentChartView(*doc);
      viewKind = core != nullptr ? PrintKindOf(*core) : 1;
    }
    if (CEditorPrintRun* r = Run()) r->RunPageSetup(AfxGetMainWnd(), viewKind);
    return true;
  }
};

CDocPrintCommands& PrintCommandsOf(CTqDoc& doc) {
  if (!doc.printCommands || doc.printCommands.target<CDocPrintCommands>() == nullptr)
    doc.printCommands = CDocPrintCommands{&doc, nullptr};
  return *doc.printCommands.target<CDocPrintCommands>();
}

}  // namespace

CEditorPrintRun* DocumentPrintRun(CTqDoc& doc) { return PrintCommandsOf(doc).Run(); }

std::unique_ptr<ITextViewSource> MakeDocumentTextSource(CTqDoc& doc) {
  return std::make_unique<CDocTextSource>(doc);
}

bool CFrameDocument::AttachTextView(CTqTextView& view) {
  switch (view.GetTextViewKind()) {
    case kViewBlockText:
      if (m_doc.GetLink() == nullptr) return false;
      break;
    case kViewCompileOptions:
      if (m_doc.GetBlock() == nullptr) return false;
      break;
    case kViewInterface:
      if (m_doc.GetInterfaceEditor() == nullptr) return false;
      break;
    default:
      return false;
  }
  auto source = std::make_shared<CTextDocView>(m_doc, view);
  view.AttachSource(source.get(), source);
  CTqDoc& doc = m_doc;
  CTqTextView* shown = &view;
  view.printCommands = [&doc, shown](UINT id, CCmdTarget::Query query, CCmdUI* ui) {
    return PrintCommandsOf(doc).Route(shown->GetTextViewKind(), id, query, ui);
  };
  return true;
}

std::optional<CCaptionParts> CFrameDocument::CaptionParts() {
  CBlockLink* link = m_doc.GetLink();
  if (!link) return std::nullopt;
  return CCaptionParts{link->GetDisplayName(), {}, link->GetShortPath()};
}

int CFrameDocument::ConditionNotation() { return m_doc.GetConditionLanguage() == kLanguageFBD ? 4 : 3; }

bool CFrameDocument::StatusDisplayOn() { return m_doc.Status().displayOn != FALSE; }

std::optional<CDocPaneFacts> CFrameDocument::PaneFacts() {
  CDocPaneFacts facts;
  facts.readOnlyOrOnline = m_doc.IsReadOnlyOrOnline() || m_doc.IsStatusDisplayOn();
  CTqEditorApp* app = TqEditorApp();
  facts.insertMode = !app || app->Settings().m_insertMode != 0;
  facts.automationInstance = m_doc.IsAutomationInstance() != FALSE;
  facts.changed = m_doc.GetChangeMask() != 0;
  facts.source = m_doc.IsSource() != FALSE;
  // Conditions are compiled into the block's criteria only when it keeps them.
  const bool criteria = m_doc.GetBlock() != nullptr && m_doc.GetSettings()->critAvail != 0;
  facts.compileChanges = m_doc.HasStructureChanges() || m_doc.HasCompilerSettingChanges() ||
                         m_doc.HasPermanentListChanges() || m_doc.HasInterfaceChanges() ||
                         (criteria && (m_doc.HasTransitionChanges() || m_doc.HasInterlockChanges()));
  CBlockLink* link = m_doc.GetLink();
  facts.containerProtected = link != nullptr && link->IsContainerProtected();
  facts.statusDisplayOn = m_doc.IsStatusDisplayOn() != FALSE;
  facts.onlineBlock = link != nullptr && link->IsOnline();
  ITqCpuLink* cpu = m_doc.GetCpuLink();
  facts.cpuLink = cpu != nullptr;
  CCPUModeProxy& mode = m_doc.GetCpuModeProxy();
  facts.cpuReachable = mode.IsConnected() != FALSE;
  facts.cpuModeReady = facts.cpuReachable && mode.HasMode() && mode.IsAnswering();
  if (cpu && facts.statusDisplayOn && app && app->Settings().m_editor.m_displayDebugInfo != 0)
    facts.statistics = cpu->GetStatusStatistics();
  facts.onlinePath = m_doc.UpdateOnlinePathPane();
  facts.errorWord = m_doc.Status().errorWord;
  // The access-rights server's call for the user name is not known here:
  // the pane shows what it shows without an answer.
  return facts;
}

namespace {

// What the CPU state display reads of a document.
class CDocCpuStateSource : public ICpuStateDocument {
 public:
  explicit CDocCpuStateSource(CTqDoc& doc) : m_doc(doc) {}
  bool IsBlockOnline() override { return m_doc.GetLink() != nullptr && m_doc.GetLink()->IsOnline(); }
  bool IsStatusDisplayOn() override { return m_doc.IsStatusDisplayOn() != FALSE; }
  CCPUModeProxy& GetCpuModeProxy() override { return m_doc.GetCpuModeProxy(); }
  int GetCpuModeState() override { return m_doc.GetCpuModeState(); }
  bool IsConnecting() override { return m_doc.IsConnectingToController(); }

 private:
  CTqDoc& m_doc;
};

}  // namespace

bool CFrameDocument::ShowCpuState(CTTStatusCmdUI& pane, bool imageForm) {
  CDocCpuStateSource source(m_doc);
  CCPUState::Select(source).Show(source, pane, imageForm);
  return true;
}

bool CFrameDocument::OpenedOnline() {
  CBlockLink* link = m_doc.GetLink();
  return link && link->GetHostOpenMode() != 0;
}

void CFrameDocument::InterfaceUpdateDone(LPARAM item) {
  // The library takes the new interface first, so that the check that
  // follows finds it.
  if (CCompiler* compiler = m_doc.GetCompiler()) {
    if (const int32_t rc = compiler->InterfaceUpdateDone(static_cast<int32_t>(item)); rc != 0)
      CTqError(rc, 0, 3);
  }
  m_doc.StartCheck(1, 0);
  m_doc.UpdateAllViewsAndObservers(nullptr, 4, nullptr);
}
void CFrameDocument::InterfaceItemChanged(LPARAM item) {
  try {
    m_doc.DoInCurrentCmdList(std::make_unique<CCmdIFX>(&m_doc, InterfaceSteps(), static_cast<long>(item)));
  } catch (const CNotBuiltError& e) {
    ReportNotBuilt(e.what());
  }
}

void CFrameDocument::SetFBInterface(LPARAM number) {
  CBlock* block = m_doc.GetBlock();
  if (!block) return;
  const int32_t before = block->GetSettings().fbInterface;
  if (block->GetSettings().SetFBInterface(static_cast<int32_t>(number)))
    m_doc.NoteInterfaceKind(before, block->GetSettings().fbInterface);
}

// ---- the interface editor's document ------------------------------------------------------

std::string CFrameDocument::ResourceLibraryName() {
  // The editor reads the program's own resource file.
  const std::string& path = tk::resources::AppResources().FilePath();
  if (!path.empty()) return std::filesystem::path(path).filename().string();
  return tk::resources::ResourceFileName(tk::resources::kDefaultLanguage);
}

bool CFrameDocument::IsInterfaceUpdateRunning() {
  CIfcObjectUpdater* updater = m_doc.GetIfcObjectUpdate();
  return updater && updater->IsUpdating();
}

void CFrameDocument::InterfaceChanged() {
  CIfcObjectUpdater* updater = m_doc.GetIfcObjectUpdate();
  if (!updater) return;
  updater->MarkChanged();
  updater->UpdateChanged();
}

bool CFrameDocument::AppendMode() {
  CTqEditorApp* app = TqEditorApp();
  return !app || app->Settings().m_insertMode != 0;
}

void CFrameDocument::SetAppendMode(bool append) {
  if (CTqEditorApp* app = TqEditorApp()) app->Settings().m_insertMode = append ? 1 : 0;
}

CIfxStepList* CFrameDocument::InterfaceSteps() {
  if (!m_ifxSteps) m_ifxSteps = tk::com::MakeComObject<CIfxStepList>();
  return m_ifxSteps.Get();
}

std::optional<CIfxFontChoice> CFrameDocument::InterfaceFont() {
  // Only while the host offers its default font.
  LOGFONT host;
  if (DefaultHostFonts().GetDefaultFont(host) != 0) return std::nullopt;
  CTqEditorApp* app = TqEditorApp();
  if (!app) return std::nullopt;
  // The chart font's face, the size and character set of the font settings.
  const CDrawSettings& draw = app->Settings().m_draw;
  CIfxFontChoice choice;
  choice.pixelsPerInch = DefaultHostFonts().ScreenLogPixelsY();
  choice.face = draw.GetLogFont(0).lfFaceName;
  choice.points = static_cast<int>(draw.m_defaultSize);
  choice.charSet = static_cast<int>(draw.m_defaultCharSet);
  return choice;
}

void CFrameDocument::CreateInterfaceItem(LPARAM item) {
  if (CCompiler* compiler = m_doc.GetCompiler()) compiler->CreateInterfaceItem(static_cast<int32_t>(item));
}

IViewCompileMessages* CFrameDocument::CompileMessages() {
  if (!m_messages) m_messages = std::make_shared<CDocCompileMessages>(m_doc);
  return m_messages.get();
}

bool CFrameDocument::AttachChartView(CTqView& view) {
  if (m_doc.GetBlock() == nullptr) return false;
  // The chart figures keep no state: one maker serves every document.
  static CChartFigureFactory& figures = *new CChartFigureFactory;
  m_doc.AttachFigureFactory(&figures);
  CTqEditorApp* app = TqEditorApp();
  CViewDrawInfo made = MakeViewDrawInfo(app ? &app->Settings() : nullptr);
  CChartDrawing drawing;
  drawing.info = made.info.get();
  drawing.setDrawRect = std::move(made.setDrawRect);
  drawing.setActive = std::move(made.setActive);
  CTqDoc& doc = m_doc;
  drawing.onlineDisplay = [&doc] { return doc.IsStatusDisplayOn() != FALSE; };
  drawing.shownChanged = [&doc] { doc.OnViewShowsOther(); };
  drawing.setShowSymbols = std::move(made.setShowSymbols);
  drawing.attachControl = std::move(made.attachControl);
  drawing.applyControl = std::move(made.applyControl);
  drawing.detachControl = std::move(made.detachControl);
  drawing.getOptions = std::move(made.getOptions);
  drawing.setOptions = std::move(made.setOptions);
  drawing.reloadSettings = std::move(made.reloadSettings);
  // The element tools reach the condition controls of the active chart view.
  doc.SetActiveConditionViewSource([&doc]() -> IConditionControlView* {
    CTqView* active = CTqView::GetActiveTqView();
    return active != nullptr && active->GetDocument() == &doc ? active : nullptr;
  });
  view.Core().SetCommandHooks(MakeCommandHooks(doc, [set = std::move(made.setOperandsLocked)](bool locked) {
    if (set) set(locked ? TRUE : FALSE);
  }));
  view.operandChooser = [&doc](int start, int end, const CRect& screen, const std::string& operand,
                                const CTqEdit::ChoicePicker& pick, std::string& chosen) {
    return doc.ChooseOperand(start, end, TRUE, screen, operand, chosen, pick) != FALSE;
  };
  view.clipboard = &CChartClipboard::Instance();
  view.AttachDocument(&m_doc, std::move(made.info), std::move(drawing));
  // Comments shown as the editor settings say.
  if (app) view.Core().SetShowComments(app->Settings().m_editor.m_comment != 0);
  view.onTimer = [&doc](UINT id) { doc.OnViewTimer(id); };
  view.documentCommands = [&doc, &view](UINT id, CCmdTarget::Query query, CCmdUI* ui) {
    if (IsPrintCommand(id)) return PrintCommandsOf(doc).Route(PrintKindOf(view.Core()), id, query, ui);
    return OnChartXRefCommand(view, doc, id, query, ui) || doc.OnCmdMsg(id, query, ui);
  };
  view.compileMessages = std::make_shared<CDocCompileMessages>(doc);
  view.updateAllViews = [&doc](LPARAM hint) { doc.UpdateAllViewsAndObservers(nullptr, hint, nullptr); };
  view.openCalledBlock = [&doc, &view](CLObject* object) {
    CTqEditorApp* editor = TqEditorApp();
    return OpenCalledBlock(view, doc, object,
                           editor ? static_cast<int>(editor->Settings().m_editor.m_writeSymbols) : 1);
  };
  view.onCrossReferenceJump = [&doc, &view] { JumpToReferenceOfFocus(view, doc); };
  view.attachment = std::make_shared<CChartDocView>(m_doc, view);
  if (const int pane = view.Core().GetPane(); pane != kPaneMain) {
    // The overview panes: their zoom limits from the settings.
    if (CTqEditorApp* app = TqEditorApp()) {
      const CDrawSettings& draw = app->Settings().m_draw;
      if (pane == kPaneChainOverview)
        view.Core().SetZoomLimits(static_cast<int>(draw.m_overviewMinZoomCopy),
                                  static_cast<int>(draw.m_chainViewMaxZoom));
      else
        view.Core().SetZoomLimits(static_cast<int>(draw.m_overviewMinZoom),
                                  static_cast<int>(draw.m_overviewMaxZoom));
    }
    view.Core().ZoomTo(kPaneZoom);
  }
  return true;
}

void StoreFrameLayouts(const std::string& workspaceKey, CTqDoc& doc,
                       const std::vector<CTqMDIChildWnd*>& windows) {
  try {
    CRegive workspace(CRegive::Write, HKEY_CURRENT_USER, workspaceKey);
    CRegive anyDoc(workspace, kAnyDoc);
    std::vector<std::unique_ptr<CWindowLayout>> layouts;
    std::vector<IRegable*> frames;
    for (CTqMDIChildWnd* w : windows) {
      layouts.push_back(std::make_unique<CWindowLayout>(w));
      frames.push_back(layouts.back().get());
    }
    DocumentLayout layout;
    layout.object = IdentityOf(doc);
    WriteDocumentLayout(anyDoc, layout, frames);
  } catch (const CRegException&) {
  }
}

std::vector<CBlockWindowState> ReadFrameLayouts(const std::string& workspaceKey, CTqDoc& doc) {
  std::vector<CBlockWindowState> states;
  try {
    CRegive workspace(CRegive::Read, HKEY_CURRENT_USER, workspaceKey);
    CRegive anyDoc(workspace, kAnyDoc);
    const std::vector<BYTE> object = anyDoc.Value("Object").GetBinary();
    const HostObjectRecord stored = HostObjectRecord::FromBytes(object.data(), object.size());
    if (object.size() != HostObjectRecord::kSize || stored.identity != IdentityOf(doc).identity) return {};
    CRegive frames(anyDoc, "Frames");
    for (DWORD i = 0; i < frames.SubKeyCount(); ++i) {
      CRegive frame(frames, "Frame" + std::to_string(i));
      BlockWindowLayout layout;
      ReadBlockWindowLayout(frame, layout);
      const int kind = static_cast<int>(layout.mainView.words[0]);
      // A record that does not read gives the default layout.
      if (!IsChartViewKind(kind) && !IsTextViewKind(kind)) return {};
      CBlockWindowState state;
      state.placement = layout.placement;
      state.zOrder = static_cast<int>(layout.zOrder);
      state.mainView = layout.mainView.words;
      // A pane's record that was never written holds no view kind.
      if (layout.overView.words[0] != 0) state.overView = layout.overView.words;
      if (layout.chainOverView.words[0] != 0) state.chainOverView = layout.chainOverView.words;
      state.ifxBar = layout.ifxBar;
      if (!layout.ifxInternals.empty()) state.ifxInternals = layout.ifxInternals;
      states.push_back(state);
    }
  } catch (const CRegException&) {
    return {};
  }
  return states;
}
