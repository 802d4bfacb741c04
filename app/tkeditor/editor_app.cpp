/*
 * Runs the editor from start-up to shutdown and owns its open documents. InitInstance loads
 * settings and language, registers the templates, makes the main frame, fills the shared DocApp
 * state with callbacks into the application, and then registers with the host. ExitInstance undoes
 * this and must also cope with a start-up that ended halfway. A block link enters through
 * CreateBlockDocument, which picks a template by format version. A closed document moves through
 * RemoveDocument to a waiting list, and ReleaseClosedDocuments destroys it later. Closed objects
 * also feed the recent list, from which OpenRecentObject leads back to CreateBlockDocument.
 */
#include "app/tkeditor/editor_app.h"

#include <limits.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/doc/doc_app.h"
#include "app/doc/doc_undo.h"
#include "app/doc/doc_versions.h"
#include "app/doc/xref.h"
#include "app/reg_exception.h"
#include "app/regive.h"
#include "app/tkeditor/app_commands.h"
#include "app/tkeditor/auto_doc.h"
#include "app/tkeditor/help_viewer.h"
#include "app/tkeditor/host_verb_handlers.h"
#include "compiler/registry/z9reg.h"
#include "compiler/tkcomp.h"
#include "front/background_check.h"
#include "front/message_numbers.h"
#include "front/tq_error.h"
#include "host/accessrights/access_rights.h"
#include "host/blkcomp/blkcomp.h"
#include "host/objbase/objbase.h"
#include "model/block.h"
#include "platform/base/heap_reserve.h"
#include "model/model_doc.h"
#include "platform/base/not_built.h"
#include "platform/com/com.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/message_queue.h"

namespace {

// Not owned: SetTqEditorApp only stores the pointer, so whoever made the application must reset it
// to null before the object goes.
CTqEditorApp* g_app = nullptr;

// The size of the recently opened objects' list.
constexpr int kRecentObjects = 4;
// 24 shifted left by 20 bits is 24 * 1,048,576 = 25,165,824 bytes.
constexpr std::size_t kHeapReserve = std::size_t{24} << 20;
constexpr UINT kTitleOpenRecent = 57601;

// An error of a command the user chose: shown, whatever the host holds back.
void ShowError(LONG number) {
  // The mute and the restore must stay paired around the message, otherwise the changed error mode
  // would outlast this one error.
  tk::online::MuteHostErrors(AUT_ERRMODE_SHOW);
  CTqError(number, 0, 3);
  tk::online::RestoreHostErrors();
}

// The cast to unsigned char matters: std::tolower is undefined for negative values other than EOF,
// which a signed char above 127 would give.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// The compiler's interface link reports progress and interface changes to
// the main window. Only the user-interface thread sends; from any other a
// send is dropped (its argument may not outlive the call) and answers 0.
std::thread::id g_windowThread;

// A post goes out from any thread because it does not wait; the thread test below therefore comes
// after the post branch and concerns sends alone.
intptr_t SendToEditorWindow(void* window, uint32_t message, uintptr_t wparam, intptr_t lparam, int32_t post) {
  const auto hwnd = static_cast<HWND>(reinterpret_cast<intptr_t>(window));
  if (post) return ::PostMessage(hwnd, message, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam));
  if (std::this_thread::get_id() != g_windowThread) return 0;
  return static_cast<intptr_t>(
      ::SendMessage(hwnd, message, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam)));
}

// The interface editor's help requests reach the main window's help; from
// another thread than the user interface's they are dropped.
void AskMainWindowForHelp(uint32_t context) {
  // The null test comes first, so a request that arrives before the application is set or after it
  // is reset does nothing.
  if (g_app && std::this_thread::get_id() == g_windowThread) g_app->Windows().ShowHelp(context);
}

// The compiler's questions (a compile that would generate a call's instance
// data block again) are asked over the main window on the user-interface
// thread; while the host drives a request, or on another thread, nobody is
// asked and the answer is no.
int32_t AskEditorUser(void*, const char* text) {
  // No is the answer whenever one of these tests fails, including when no message box hook is
  // installed; a null text is asked as an empty one.
  if (std::this_thread::get_id() != g_windowThread) return 0;
  if (DocApp().automationRequest || DocApp().makeRunning || !DocApp().messageBox) return 0;
  return DocApp().messageBox(text ? text : "", true) ? 1 : 0;
}

// The link sends to the editor's windows, asks the main window for help and
// takes its texts in the editor's language; the compiler asks the user.
void InstallInterfaceLink(char language) {
  // Must run on the user-interface thread, since the calling thread is recorded as the one allowed
  // to send and ask. The id is stored before the callbacks are installed because they compare
  // against it.
  g_windowThread = std::this_thread::get_id();
  gc_ifx_set_window_fn(&SendToEditorWindow);
  gc_ifx_set_help_fn(&AskMainWindowForHelp);
  gc_set_question_fn(&AskEditorUser);
  gc_set_language(language);
}

// A document of the version with its undo manager.
template <class Doc>
std::unique_ptr<CTqDoc> MakeDocument() {
  // The undo manager is attached before the document reaches a template, so edits are covered from
  // the first opened block on.
  auto doc = std::make_unique<Doc>();
  AttachEditUndoManager(*doc);
  return doc;
}
std::unique_ptr<CTqDoc> MakeDocumentVersion2() { return MakeDocument<CTqDocV2>(); }
std::unique_ptr<CTqDoc> MakeDocumentVersion3() { return MakeDocument<CTqDocV3>(); }

}  // namespace

CTqEditorApp* TqEditorApp() { return g_app; }
void SetTqEditorApp(CTqEditorApp* app) { g_app = app; }

// ---- locks -------------------------------------------------------------------

CModelLock::CModelLock() { ModelLock().lock(); }
CModelLock::~CModelLock() { ModelLock().unlock(); }

// The lock object lives until the host call has returned its result; the destructor then unlocks
// on every way out.
int LockedSetCurrentObjectSet(HAUTSET set) {
  CModelLock lock;
  return AUTSetCurrentObjectSet(set);
}

HAUTSET LockedOpenObjectSet(int mode) {
  CModelLock lock;
  return AUTOpenObjectSet(mode);
}

// ---- templates ------------------------------------------------------------------

CMyDocTemplate::CMyDocTemplate(UINT, UINT, Factory factory, int viewKind)
    : m_resourceId(131), m_factory(std::move(factory)), m_viewKind(viewKind) {}

void CMyDocTemplate::SetDefaultView(int kind) {
  // The error view kind 100 is refused here as well, so a template can get it only through its
  // constructor.
  if (kind == kOverView || kind == kSingleView || kind == kDetailView || kind == kPermanentView) m_viewKind = kind;
}

// The visibility argument is ignored here; CreateBlockDocument decides itself whether a frame is
// made. The template keeps ownership and the caller gets a plain pointer, or null when the factory
// makes nothing.
CTqDoc* CMyDocTemplate::OpenDocument(BOOL) {
  std::unique_ptr<CTqDoc> doc = m_factory();
  if (!doc) return nullptr;
  m_documents.push_back(std::move(doc));
  return m_documents.back().get();
}

// Ownership goes to the caller, so the document outlives its removal. The order of the remaining
// documents is kept.
std::unique_ptr<CTqDoc> CMyDocTemplate::RemoveDocument(CTqDoc* doc) {
  for (auto it = m_documents.begin(); it != m_documents.end(); ++it)
    if (it->get() == doc) {
      std::unique_ptr<CTqDoc> out = std::move(*it);
      // Erasing invalidates the iterator, which is why the function returns at once instead of
      // going on with the loop.
      m_documents.erase(it);
      return out;
    }
  return nullptr;
}

// ---- the application ------------------------------------------------------------

namespace {

// The object the host's browsers chose last, kept in the editor settings.
class CEditorBrowseSettings : public IBrowseSettings {
 public:
  // Holds references to the application's profile and settings. The application declares the
  // object that uses them after both, so it is built after them and destroyed before them.
  CEditorBrowseSettings(CTqApp& app, CEditorSettings& settings) : m_app(app), m_settings(settings) {}
  CHostObjectId GetLastObject() override {
    // The order is type and number of the object, then of its unit, then of its environment, the
    // same order in which SetLastObject below passes them back.
    return {static_cast<int>(m_settings.m_lastObjType),  static_cast<int>(m_settings.m_lastObjId),
            static_cast<int>(m_settings.m_lastUnitType), static_cast<int>(m_settings.m_lastUnitId),
            static_cast<int>(m_settings.m_lastEnvType),  static_cast<int>(m_settings.m_lastEnvId)};
  }
  int GetLastPathId() override { return static_cast<int>(m_settings.m_lastPathId); }
  void SetLastObject(const CHostObjectId& o, int pathId) override {
    m_settings.SetLastObject(m_app, o[0], o[1], o[2], o[3], o[4], o[5], pathId);
  }

 private:
  CTqApp& m_app;
  CEditorSettings& m_settings;
};

}  // namespace

CTqEditorApp::CTqEditorApp(IAppWindows& windows, Factories factories)
    : m_windows(windows),
      m_factories(std::move(factories)),
      m_browseSettings(std::make_unique<CEditorBrowseSettings>(m_profile, m_settings.m_editor)) {
  // Each missing maker is filled in on its own, so a caller may replace one version and keep the
  // standard document for the other.
  if (!m_factories.version2) m_factories.version2 = MakeDocumentVersion2;
  if (!m_factories.version3) m_factories.version3 = MakeDocumentVersion3;
}

// The hooks cleared here capture this application or point into it, so they must not outlive it.
// The browse settings are reset only if they are still this application's own.
CTqEditorApp::~CTqEditorApp() {
  CDocAppState& state = DocApp();
  if (state.browseSettings == m_browseSettings.get()) state.browseSettings = nullptr;
  state.activateDocument = nullptr;
  state.openAsVersion3 = nullptr;
}

void CTqEditorApp::RegisterLinkListAttribute() {
  // The program-list attribute of blocks is declared once per machine.
  HKEY key = nullptr;
  // Opening for reading is enough to see that the attribute exists. In that case nothing is
  // written and the profile's registry base stays untouched.
  if (Z9RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvath\\Ovrin\\2.0\\General\\UDA\\Baustein\\Z9_linklist", 0,
                     KEY_READ, &key) == ERROR_SUCCESS) {
    Z9RegCloseKey(key);
    return;
  }
  // This points the profile at the machine's branch and leaves it there. InitInstance sets the
  // user's base right afterwards, before the settings are loaded.
  m_profile.SetRegistryBase("Korvath\\Ovrin\\2.0\\General\\UDA", HKEY_LOCAL_MACHINE, "Baustein");
  m_profile.WriteUdaString("Z9_linklist", "Value", "");
  m_profile.WriteUdaString("Z9_linklist", "Blocks", "/FB/");
}

// The host's language is tried if it is a valid letter, otherwise the default. With host 'B' and
// default 'A', the letters become 'b' and 'a', and 'b' is loaded with 'a' as the fallback given in
// the options.
bool CTqEditorApp::LoadLanguage() {
  CEditorSettings& editor = m_settings.m_editor;
  const char host = Lower(editor.m_hostLanguage);
  const char fallback = Lower(editor.m_defaultLanguage);
  tk::resources::LoadOptions options;
  // An invalid default letter in the settings leaves the default that LoadOptions starts with.
  if (tk::resources::IsLanguageLetter(fallback)) options.defaultLanguage = fallback;
  auto& resources = tk::resources::AppResources();
  const bool loaded =
      resources.Load(tk::resources::IsLanguageLetter(host) ? host : options.defaultLanguage, options);
  if (!loaded) {
    m_windows.MessageBox("Error loading default resource DLL\n" +
                         tk::resources::ResourceFileName(options.defaultLanguage) +
                         "\nPlease contact your Korvath representative to get the resource DLLs\n\n"
                         "Program will be terminated!");
    return false;
  }
  // The help file follows the language that was used.
  m_helpFile = editor.GetHelpFileName(resources.Language() != host ? TRUE : FALSE);
  // The host's message texts follow the same language.
  const tk::objbase::MessageTextsLoad messages = tk::objbase::LoadMessageTexts(
      tk::resources::IsLanguageLetter(host) ? host : options.defaultLanguage, {}, options.defaultLanguage);
  // Problems with the host's message texts are only reported; unlike missing resources they do not
  // end start-up.
  for (const std::string& problem : messages.problems)
    std::fprintf(stderr, "tkeditor: %s\n", problem.c_str());
  return true;
}

void CTqEditorApp::StartCompilerLibrary() {
  using Start = BCRESULT (*)();
  // Each failing part gives its own error message and the loop goes on, so one failure does not
  // keep the later parts from being started.
  for (Start start : {blkcomp_StartSessions, blkcomp_StartBlocks, blkcomp_StartDeclarations, blkcomp_StartCode,
                      blkcomp_StartNetworks, blkcomp_StartCompiler})
    if (start() != 0) CTqError(kMsgCompilerLibraryStart, 0, 3);
}

void CTqEditorApp::LoadAcceleratorTables() {
  static constexpr UINT kTables[] = {129, 240};
  for (std::size_t i = 0; i < m_accelerators.size(); ++i) {
    // A slot already filled is kept, so calling this again does not lose a handle that
    // ExitInstance has to destroy.
    if (m_accelerators[i]) continue;
    const std::optional<tk::resources::AcceleratorResource> table =
        tk::resources::AppResources().LoadAccelerators(kTables[i]);
    // A missing or empty table leaves the slot 0, which ExitInstance skips.
    if (!table || table->entries.empty()) continue;
    std::vector<ACCEL> entries;
    for (const tk::resources::AcceleratorEntry& e : table->entries) entries.push_back(ACCEL{e.flags, e.key, e.cmd});
    m_accelerators[i] = CreateAcceleratorTable(entries.data(), static_cast<int>(entries.size()));
  }
}

void CTqEditorApp::RestorePlacement() {
  try {
    // A registry exception from opening the key or reading the value ends in the handler below, so
    // a first start without a stored placement comes up maximised.
    CRegive key(CRegive::Read, HKEY_CURRENT_USER, m_profile.GetWorkspaceKeyPath());
    WINDOWPLACEMENT placement{};
    key.Value("MainWndPlacement").GetPlacement(placement);
    m_windows.SetPlacement(placement);
    m_showState = static_cast<int>(placement.showCmd);
  } catch (const CRegException&) {
    m_showState = 3;  // SW_SHOWMAXIMIZED
  }
}

void CTqEditorApp::TakeEditorDefaults() {
  CDocAppState& state = DocApp();
  const CEditorSettings& editor = m_settings.m_editor;
  state.mnemonic = editor.m_mnemonic;
  state.instanceDBAuto = editor.m_dbAuto != 0;
  state.xrefInfo = editor.m_xrefInfo != 0;
  state.diagnosticInfo = editor.m_merokInfo != 0;
  state.nameExtension = editor.m_nameExtension != 0;
  state.interfaceUpdate = editor.m_ifcObjectUpdate != 0;
  state.sourceForm = static_cast<int>(editor.m_writeSymbols);
  // Blocks opened from now on start in the settings' condition notation.
  state.conditionNotation = static_cast<int>(editor.m_conditionNotation);
  // An empty version in the settings keeps the one the state already has.
  if (!editor.m_hostVersion.empty()) state.hostVersion = editor.m_hostVersion;
}

void CTqEditorApp::FillDocumentState() {
  CDocAppState& state = DocApp();
  TakeEditorDefaults();
  // The framework's close of a document: its template lets go of it.
  state.closeDocument = [this](CTqDoc& doc) { RemoveDocument(&doc); };
  state.documentClosed = [this](CBlockLink& link) { NoteClosedObject(link); };
  state.setErrorTitle = [](UINT id) { SetHostErrorTitle(id); };
  state.openDocuments = [this] { return Documents(); };
  // Answers the mode that was set before, so that the caller can put it back when done.
  state.switchQuietMode = [](bool on) {
    const bool was = AutomationQuietMode();
    SetAutomationQuietMode(on);
    return was;
  };
  state.browseSettings = m_browseSettings.get();
  state.activateDocument = [this](const CHostObjectId& object) {
    return ActivateBlockDocument(object, nullptr) != nullptr;
  };
  // The new link is built on the object the old link holds open, with the same mode and path.
  // Without a link or an opened object, or if the new link does not open, the answer is null and
  // the old document is left alone.
  state.openAsVersion3 = [this](CTqDoc& old) -> CTqDoc* {
    CBlockLink* link = old.GetLink();
    HAUTOBJ object = link ? link->GetOpenedObject() : nullptr;
    if (!object) return nullptr;
    auto fresh = std::make_unique<CBlockLink>(object, link->GetHostOpenMode(), link->GetParentPath(), FALSE);
    if (!fresh->IsOpened()) return nullptr;
    return CreateBlockDocument(std::move(fresh), TRUE);
  };
}

void CTqEditorApp::RegisterTemplates() {
  int kind = m_settings.m_editor.m_defaultView;
  // Any stored kind other than 2, 4 or 5 becomes the overview, so a damaged setting still gives a
  // usable view.
  if (kind != CMyDocTemplate::kSingleView && kind != CMyDocTemplate::kDetailView &&
      kind != CMyDocTemplate::kPermanentView)
    kind = CMyDocTemplate::kOverView;
  // The order is fixed: CreateBlockDocument and OpenVersion3Document take index 1 for format
  // version 3.
  m_templates.push_back(std::make_unique<CMyDocTemplate>(131, 0, m_factories.version2, kind));
  m_templates.push_back(std::make_unique<CMyDocTemplate>(131, 0, m_factories.version3, kind));
}

namespace {

// The folder of the running program: the only place its own libraries are
// loaded from.
std::string ProgramFolder() {
  char buffer[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  const std::string path(buffer, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/'));
}

}  // namespace

BOOL CTqEditorApp::InitInstance(const std::string& commandLine) {
  // Set before anything can fail, so that ExitInstance runs its stop calls and saves the settings
  // even after an early FALSE.
  m_started = true;
  m_automation = commandLine.find("Embedding") != std::string::npos ||
                 commandLine.find("Automation") != std::string::npos;
  // The check lock and the model lock exist from here on (never destroyed).
  (void)CheckLock();
  (void)ModelLock();
  tk::online::SetUserThread(std::this_thread::get_id());
  // A message at the block interface names the item of an open document.
  tk::online::ErrorHooks hooks;
  hooks.interfaceItem = [this](LONG identity) -> std::optional<tk::online::ErrorHooks::InterfaceItem> {
    // The first document that knows the identity answers, and documents of the first template are
    // asked first.
    for (CTqDoc* doc : Documents())
      if (auto item = doc->DescribeInterfaceItem(identity)) return item;
    return std::nullopt;
  };
  tk::online::SetErrorHooks(std::move(hooks));

  RegisterLinkListAttribute();
  m_profile.SetRegistryBase(CTqApp::kRegistryKey, HKEY_CURRENT_USER, nullptr);
  m_settings.Load(m_profile);
  TakeCompileDefaults();
  if (!LoadLanguage()) return FALSE;

  LoadAcceleratorTables();
  RegisterTemplates();
  // The registration runs in either mode, but its failure ends start-up only under automation,
  // where the program would have nothing to serve. Opened by a user, the editor goes on without
  // it.
  if (m_registerClassObjects && !m_registerClassObjects() && m_automation) {
    std::fprintf(stderr, "tkeditor: cannot serve the automation object\n");
    return FALSE;
  }

  if (!m_windows.CreateMainFrame(m_settings.m_editor.m_defaultZoom)) return FALSE;
  DocApp().mainWindow = reinterpret_cast<void*>(static_cast<intptr_t>(m_windows.MainWindowHandle()));
  // Needs the main frame's thread and the language that LoadLanguage really loaded, so it cannot
  // move before either.
  InstallInterfaceLink(tk::resources::AppResources().Language());
  FillDocumentState();

  if (AUTRegisterApp() != AUT_OK) {
    CTqError(kMsgHostRegistration, 0, 3);
    return FALSE;
  }
  // Set only after success, so ExitInstance does not unregister an application the host never
  // accepted.
  m_hostRegistered = true;

  // For i of 0 and 1 all three j values get the delayed mode; for i of 2 they get the asking mode.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) AUTSetErrMode(i, j, i == 2 ? AUT_ERRMODE_ASK : AUT_ERRMODE_DELAY);

  m_traces[0] = AUTCreateTraceBuffer(1, 0);
  m_traces[1] = AUTCreateTraceBuffer(50, 0);
  // The second buffer becomes the active one, and it is the one ResetCommandTrace empties before a
  // command.
  AUTSetActiveTraceBuffer(m_traces[1]);
  tk::online::SetTraceBuffers(m_traces[0], m_traces[1]);

  StartCompilerLibrary();
  InitXRefProviders(ProgramFolder());
  RegisterEditorHostVerbs(*this);
  RestorePlacement();

  IUnknown* rights = nullptr;
  // A failure here is tolerated: the pointer stays null and the documents are told that there is
  // no access-rights server. On success the reference is held until ExitInstance releases it.
  if (SUCCEEDED(CoCreateInstance(CLSID_HostAccessRights, nullptr, 7, tk::com::IidOf<IUnknown>(),
                                 reinterpret_cast<void**>(&rights))))
    m_accessRights = rights;
  DocApp().accessRightsServer = m_accessRights != nullptr;

  // Started by automation the docking layout stays as it is; there are no
  // docking bars to restore yet either way.
  m_recent.Load(m_profile, kRecentObjects);
  RecentObjectsChanged();

  // Only normal (1) and maximised (3) are taken from the stored placement. A stored 2, minimised,
  // falls back to the command line's state.
  const int show = (m_showState == 1 || m_showState == 3) ? m_showState : m_windows.CommandLineShowState();
  m_windows.ShowMainWindow(show);
  // Opening the largest blocks takes some 25 MB of heap: made ready now,
  // beside the first request's wait, instead of page by page in the open.
  tk::base::ReserveHeap(kHeapReserve);
  return TRUE;
}

int CTqEditorApp::ExitInstance() {
  if (m_started) {
    using Stop = BCRESULT (*)();
    for (Stop stop : {blkcomp_StopCompiler, blkcomp_StopNetworks, blkcomp_StopDeclarations, blkcomp_StopCode,
                      blkcomp_StopBlocks, blkcomp_StopSessions})
      stop();
  }
  for (HAUTTRACE& trace : m_traces) {
    if (!trace) continue;
    // A buffer is deselected before it is deleted, so the host is not left with a deleted buffer
    // as its active one.
    if (AUTGetActiveTraceBuffer() == trace) AUTSetActiveTraceBuffer(nullptr);
    AUTResetTraceBuffer(trace);
    AUTDeleteTraceBuffer(trace);
    trace = nullptr;
  }
  tk::online::SetTraceBuffers(nullptr, nullptr);
  UnregisterEditorHostVerbs();
  tk::online::SetErrorHooks({});
  DeleteXRefProviders();
  if (m_hostRegistered) {
    AUTUnregisterApp();
    m_hostRegistered = false;
  }
  if (m_started) m_settings.Save(m_profile);
  // The windows let go of the documents left open before these go (a block
  // never saved is deleted then, and the host tells the windows).
  for (CTqDoc* doc : Documents()) m_windows.DocumentClosing(*doc);
  // Destroys the documents still open while the DocApp hooks are in place, since a document that
  // goes may close another. The release after it empties the waiting list, and only then are the
  // hooks cleared.
  m_templates.clear();
  ReleaseClosedDocuments();
  DocApp().closeDocument = nullptr;
  DocApp().documentClosed = nullptr;
  DocApp().openDocuments = nullptr;
  DocApp().switchQuietMode = nullptr;
  // Every change of the recent objects was written when it happened.
  m_recent.RemoveAll();
  ReleaseHelpViewer();
  for (HACCEL& table : m_accelerators) {
    if (table) DestroyAcceleratorTable(table);
    // Zeroing the handles here, like the traces and the rights pointer, lets a repeated call skip
    // them.
    table = 0;
  }
  if (m_accessRights) {
    m_accessRights->Release();
    m_accessRights = nullptr;
  }
  m_started = false;
  return 0;
}

// ---- documents ------------------------------------------------------------------

void CTqEditorApp::ShowNoTemplate() {
  m_windows.MessageBox(tk::resources::AppResources().LoadString(kNoTemplateMessage).value_or("No document template."));
}

void CTqEditorApp::AddDocTemplate(std::unique_ptr<CMyDocTemplate> docTemplate) {
  m_templates.push_back(std::move(docTemplate));
}

// A fresh list of plain pointers, so a caller may remove documents while it walks it. The pointers
// hold only until the documents are destroyed.
std::vector<CTqDoc*> CTqEditorApp::Documents() const {
  std::vector<CTqDoc*> out;
  for (const auto& t : m_templates)
    for (const auto& d : t->Documents()) out.push_back(d.get());
  return out;
}

// Documents closed but not yet released no longer count.
bool CTqEditorApp::AnyDocumentOpen() const {
  for (const auto& t : m_templates)
    if (!t->Documents().empty()) return true;
  return false;
}

void CTqEditorApp::RemoveDocument(CTqDoc* doc) {
  // The windows let go first, while the document is still whole and in its template.
  if (doc) m_windows.DocumentClosing(*doc);
  for (const auto& t : m_templates)
    if (std::unique_ptr<CTqDoc> closed = t->RemoveDocument(doc)) m_closed.push_back(std::move(closed));
}

void CTqEditorApp::OnIdle(bool first) {
  // Waiting status services run before the release, so closed documents still exist while they are
  // served.
  DocApp().statusQueue.ServeIdle(first);
  ReleaseClosedDocuments();
}

void CTqEditorApp::ReleaseClosedDocuments() {
  // A document may close another while it goes; bounded by the documents
  // there are.
  for (std::size_t round = 0; !m_closed.empty() && round <= m_closed.size() + Documents().size(); ++round) {
    // The list is moved to a local one before anything is destroyed. A destructor that closes
    // another document then adds to the empty member list, not to the one being cleared, and the
    // next round takes it.
    std::vector<std::unique_ptr<CTqDoc>> closed = std::move(m_closed);
    m_closed.clear();
    closed.clear();
  }
}

CTqDoc* CTqEditorApp::CreateBlockDocument(std::unique_ptr<CBlockLink> link, BOOL visible) {
  if (m_templates.empty()) {
    ShowNoTemplate();
    return nullptr;
  }
  // A null link counts as not version 3 and goes to the first template. With a single template
  // registered, version 3 blocks go there too.
  const bool version3 = link && link->GetFormatVersion() == 3;
  CMyDocTemplate* docTemplate = m_templates[version3 && m_templates.size() > 1 ? 1 : 0].get();
  CTqDoc* doc = docTemplate->OpenDocument(visible);
  if (!doc) return nullptr;
  BOOL opened = FALSE;
  try {
    opened = doc->OpenBlock(std::move(link), visible ? 1 : 0);
  } catch (...) {
    // The document is already in its template at this point, so it has to be taken out on an
    // exception as well as on a plain refusal; otherwise an empty document would stay listed as
    // open.
    RemoveDocument(doc);
    throw;
  }
  if (!opened) {
    RemoveDocument(doc);
    return nullptr;
  }
  // The frame is made only after the block has opened, so a failed open shows no window.
  if (visible) m_windows.OpenDocumentFrame(*doc);
  return doc;
}

CTqDoc* CTqEditorApp::ActivateBlockDocument(const std::array<int, 6>& object, const CTqDoc* excluded) {
  for (CTqDoc* doc : Documents()) {
    if (doc == excluded || !doc->GetLink()) continue;
    HAUTOBJ opened = doc->GetLink()->GetOpenedObject();
    if (!opened) continue;
    // The six numbers must stand in the order the recent list and the browse settings use, because
    // the arrays are compared as a whole.
    const std::array<int, 6> six{AUTGetObjectType(opened), AUTGetObjectID(opened), AUTGetUnitType(opened),
                                 AUTGetUnitID(opened),     AUTGetEnvType(opened),  AUTGetEnvID(opened)};
    if (six != object) continue;
    m_windows.ActivateDocumentFrame(*doc);
    return doc;
  }
  return nullptr;
}

CTqDoc* CTqEditorApp::OpenVersion3Document(CTqDoc* old) {
  if (m_templates.size() < 2) {
    ShowNoTemplate();
    return nullptr;
  }
  CTqDoc* doc = m_templates[1]->OpenDocument(TRUE);
  // A factory may make another class than CTqDocV3; the new document is then returned without
  // taking anything over.
  if (doc && old)
    if (auto* version3 = dynamic_cast<CTqDocV3*>(doc)) version3->TakeOverDocument(*old);
  return doc;
}

// ---- browsing and modes ------------------------------------------------------------

BOOL CTqEditorApp::BrowseBlock(CBlockLink& link) {
  // The installed browser's yes is not enough: the link must also be open, otherwise the answer is
  // FALSE.
  if (m_browser) return m_browser(link, m_settings.m_editor) && link.IsOpened() ? TRUE : FALSE;
  return link.Browse(*m_browseSettings);
}

bool CTqEditorApp::IsWriteProtected() const { return DocApp().writeProtected; }

void CTqEditorApp::TakeCompileDefaults() {
  if (!m_settings.m_compiler) return;
  const CCompilerSettings& defaults = *m_settings.m_compiler->GetOptions();
  // Both places must get the same options: the compiler's defaults and the copy that the document
  // state holds.
  DefaultCompilerSettings() = defaults;
  DocApp().compilerSettings = defaults;
}

void CTqEditorApp::ResetCommandTrace() {
  if (m_traces[1]) AUTResetTraceBuffer(m_traces[1]);
}

// ---- recently opened objects ------------------------------------------------------

int RunHostTypeVerb(int object, bool writeMode) {
  // The verb gets 0 for write mode and 255 for read-only.
  const int result = AUTDoTypeVerb(kHostProjectType, kHostProjectCheckVerb, kHostProjectType, object,
                                   writeMode ? 0 : 255, 0, 0);
  if (result != 0 && result != 1) AUTFlushDelayedError(nullptr, 0);
  return result;
}

void CTqEditorApp::NoteClosedObject(CBlockLink& link) {
  CModelLock lock;
  HAUTOBJ entry = link.GetProjectEntry();
  // An object without a project entry is not listed.
  if (!entry) return;
  CTODListElement element({AUTGetObjectType(entry), AUTGetObjectID(entry), AUTGetUnitType(entry),
                           AUTGetUnitID(entry), AUTGetEnvType(entry), AUTGetEnvID(entry)},
                          link.GetHostOpenMode(), link.GetTitle(45));
  // Called after the last host read of the entry, and still under the model lock.
  link.RestoreCurrentSet();
  m_recent.AddFront(m_profile, std::move(element));
  RecentObjectsChanged();
}

void CTqEditorApp::OpenRecentObject(int index) {
  if (index < 0 || index >= m_recent.GetCount()) return;
  SetHostErrorTitle(kTitleOpenRecent);
  ResetCommandTrace();

  // The current set is remembered before the project set is opened, so it can be selected again at
  // the end.
  HAUTSET remembered = AUTGetCurrentObjectSet();
  HAUTSET set = AUTOpenObjectSet(AUT_SET_PROJECT);
  if (!set) {
    ShowError(kMsgNoObjectSet);
    return;
  }
  // The entry is copied out, so its path and name stay usable whatever happens to the list below.
  CTODListElement entry = m_recent.At(index);
  HAUTOBJ found = entry.FindObject();
  // An object that is found but cannot be entered gives the same error message, yet its entry
  // stays in the list; only a missing object is removed.
  HAUTOBJ entered = found ? AUTOSEnterObjectSet(set, found) : nullptr;
  if (!found) {
    // The host checks the project of the entry's environment first.
    RunHostTypeVerb(entry.Object()[5], !IsWriteProtected());
    m_recent.RemoveAt(m_profile, index);
    RecentObjectsChanged();
  }
  if (!entered) {
    ShowError(kMsgObjectNotFound);
  } else if (!ActivateBlockDocument(entry.Object(), nullptr)) {
    auto link = std::make_unique<CBlockLink>(found, entry.PathId(), entry.GetName(), FALSE);
    if (link->IsOpened()) {
      // The block's windows open with its stored layout.
      m_recent.At(index).SetName(link->GetTitle(45));
      // The link is given away here, so its title had to be taken for the list beforehand.
      CreateBlockDocument(std::move(link), TRUE);
    }
  }
  // Reached in every case once the set was opened. The set is closed before the remembered one, if
  // there was one, becomes current again.
  AUTSetCurrentObjectSet(set);
  AUTCloseObjectSet(set);
  if (remembered) AUTSetCurrentObjectSet(remembered);
}
