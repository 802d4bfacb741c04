// The editor program's application: start-up and shutdown in their fixed
// order, the two document templates, the documents they hold and the
// application-wide modes. The windows (main frame, message boxes) are
// reached through IAppWindows, so that the program also serves automation
// requests on a machine without a display, and tests run the order headless.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/doc/tq_doc.h"
#include "app/recent_objects.h"
#include "app/settings.h"
#include "app/tq_app.h"
#include "host/objbase/aut.h"
#include "host/ovrin/include/editor_automation.h"
#include "platform/com/com_ptr.h"
#include "platform/com/unknown.h"
#include "platform/ui/accelerators.h"

// The window side of the application.
class IAppWindows {
 public:
  virtual ~IAppWindows() = default;
  // Creates the main frame and makes it the main window; false when it
  // cannot be made. The zoom box shows `zoom`.
  virtual bool CreateMainFrame(int zoom) = 0;
  // The main window's handle as the host sees it; 0 without a main window.
  virtual long MainWindowHandle() = 0;
  virtual void SetPlacement(const WINDOWPLACEMENT& placement) = 0;
  virtual void ShowMainWindow(int showCmd) = 0;
  virtual bool IsMainWindowMinimised() = 0;
  // Top, foreground and shown with `showCmd`.
  virtual void BringMainWindowToFront(int showCmd) = 0;
  // A message box with an OK button.
  virtual void MessageBox(const std::string& text) = 0;
  // The main window's help on a context (nothing without a main window).
  virtual void ShowHelp(DWORD context) {}
  // The show state the program was started with (SW_SHOWNORMAL by default).
  virtual int CommandLineShowState() { return 1; }
  // Brings the frame of the document's first view to the front.
  virtual void ActivateDocumentFrame(CTqDoc& doc) = 0;
  // The first block windows of two documents side by side, `first` on the
  // left (nothing without windows).
  virtual void ArrangeSideBySide(CTqDoc& first, CTqDoc& second) {}
  // A document opened to be shown: its block windows are made.
  virtual void OpenDocumentFrame(CTqDoc& doc) {}
  // A document is closing: its block windows go.
  virtual void DocumentClosing(CTqDoc& doc) {}
  // The names the file menu shows for the recently opened objects.
  virtual void RecentObjectsChanged(const std::vector<std::string>& names) {}

  // ---- what the scripted commands ask of a document's block window ----
  // Each answers false when the document has no block window (or no chart
  // view to do it).
  // Runs `command` in the chart view of the document's block window; the
  // window's main view becomes one of view kind `kind` first unless it is
  // one (0: any chart view).
  virtual bool RunViewCommand(CTqDoc& doc, int kind, unsigned command) { return false; }
  // The chart view ends its in-place edit as with the Escape key.
  virtual bool EndViewEdit(CTqDoc& doc) { return false; }
  // Shows and selects the step (`step`) or transition with `number` in the
  // chart view (go-to; error 1102 when there is none), the main view
  // switched to `kind` first as above.
  virtual bool ShowNumber(CTqDoc& doc, int kind, bool step, int number) { return false; }
  // Shows and selects a model object in the chart view (the main view
  // switched to `kind` first as above); false without its figure.
  virtual bool SelectObject(CTqDoc& doc, int kind, CLObject* object) { return false; }
  // Inserts the element of the element command `command` into `condition`
  // through its control in the single-chain view, at the control's current
  // position: -1 inserted (`element` the new element), 0 the control cannot
  // insert it there, 1 no control shows the condition.
  virtual int InsertConditionElement(CTqDoc& doc, CLObject* condition, unsigned command,
                                     tk::com::ComPtr<IUnknown>& element) {
    return 1;
  }
  // Finds `find` (`replace` empty) or replaces every match by `replace`
  // in the document as the find dialog does, without its window.
  virtual bool FindReplace(CTqDoc& doc, const std::string& find, const std::string& replace) { return false; }

  // ---- the host's print verb ----
  // Prints the views of a print description (a text that is none stands
  // for the default description and is replaced by it) of the document
  // into the PDF file `path`, the block's name in the headers; false with
  // the reason in `error`; `pages` (when given) gets the pages printed.
  virtual bool PrintDescription(CTqDoc& doc, std::string& description, const std::string& blockName,
                                const std::string& path, std::string& error, int* pages = nullptr) {
    error = "printing needs the editor's windows";
    return false;
  }
  // Opens the preview of a print description's views (as above) in the
  // documentation host's mode; `ended` runs once it closed or failed to
  // open. False with the reason in `error` when none was shown.
  virtual bool PreviewDescription(CTqDoc& doc, std::string& description, std::function<void()> ended,
                                  std::string& error) {
    error = "printing needs the editor's windows";
    if (ended) ended();
    return false;
  }
};

// A multi-document template: the documents of one kind, in opening order.
class CMyDocTemplate {
 public:
  using Factory = std::function<std::unique_ptr<CTqDoc>()>;
  // View kinds that SetDefaultView takes.
  static constexpr int kOverView = 1, kSingleView = 2, kDetailView = 4, kPermanentView = 5;
  // The message view's kind (not among the chart views).
  static constexpr int kErrorView = 100;

  // The second id is not used; every template uses resource 131.
  CMyDocTemplate(UINT resourceId, UINT secondId, Factory factory, int viewKind);

  // 1, 2, 4 and 5 choose the view class; any other kind leaves it.
  void SetDefaultView(int kind);
  int GetViewKind() const { return m_viewKind; }
  bool IsErrorViewTemplate() const { return m_viewKind == kErrorView; }
  UINT GetResourceId() const { return m_resourceId; }

  // A new document (visible or without frame); the factory's
  // CNotBuiltError passes through.
  CTqDoc* OpenDocument(BOOL visible);
  // Takes the document out of the template and hands it over (null when
  // it is not one of the template's).
  std::unique_ptr<CTqDoc> RemoveDocument(CTqDoc* doc);
  const std::vector<std::unique_ptr<CTqDoc>>& Documents() const { return m_documents; }

 private:
  UINT m_resourceId;
  Factory m_factory;
  int m_viewKind;
  std::vector<std::unique_ptr<CTqDoc>> m_documents;
};

// The host's project check (its type verb 8202 on the project type) of
// project `object`, read-only unless `writeMode`; the host's held-back
// errors are shown when it answers neither 0 nor 1. Its answer.
inline constexpr int kHostProjectType = 1122305;
inline constexpr int kHostProjectCheckVerb = 8202;
int RunHostTypeVerb(int object, bool writeMode);

class CTqEditorApp {
 public:
  static constexpr const char* kAutomationClsid = kTkEditorAutomationClsid;
  static constexpr const char* kAutomationProgId = kTkEditorAutomationProgId;
  // Framework message: no document template.
  static constexpr UINT kNoTemplateMessage = 61700;

  // The document makers of the two block format versions; missing ones
  // make CTqDocV2 and CTqDocV3.
  struct Factories {
    CMyDocTemplate::Factory version2;
    CMyDocTemplate::Factory version3;
  };

  explicit CTqEditorApp(IAppWindows& windows, Factories factories = {});
  ~CTqEditorApp();
  CTqEditorApp(const CTqEditorApp&) = delete;
  CTqEditorApp& operator=(const CTqEditorApp&) = delete;

  // Start-up; FALSE ends the program (ExitInstance still runs). The
  // command line is the program's arguments joined by blanks.
  BOOL InitInstance(const std::string& commandLine);
  // Shutdown; every handle that is still null is skipped. The exit code.
  int ExitInstance();

  // Registers the class objects the program serves (the automation
  // object); run during start-up after the templates. Started by
  // automation, a failure ends start-up.
  void SetClassObjectRegistration(std::function<bool()> registration) { m_registerClassObjects = std::move(registration); }

  // Started with "Embedding" or "Automation".
  bool StartedByAutomation() const { return m_automation; }

  // ---- documents ----
  // A document for the link: template 2 for format version 3, else 1. Null
  // when the document does not open (or there is no template: message
  // 61700).
  CTqDoc* CreateBlockDocument(std::unique_ptr<CBlockLink> link, BOOL visible);
  // The open document whose link names the six numbers (excluding
  // `excluded` and documents without link); its frame comes to the front.
  CTqDoc* ActivateBlockDocument(const std::array<int, 6>& object, const CTqDoc* excluded);
  // A new version-3 document that takes over the old one's block.
  CTqDoc* OpenVersion3Document(CTqDoc* old);
  // Takes a closed document out of its template. It is destroyed by
  // ReleaseClosedDocuments, never inside a call of its own.
  void RemoveDocument(CTqDoc* doc);
  void ReleaseClosedDocuments();
  // Idle processing of the message loop: the status services waiting are
  // served (`first`: the first pass after new messages, else the head is
  // dropped unserved), and the documents closed meanwhile go.
  void OnIdle(bool first);

  // ---- recently opened objects ----
  // The object of a closing document goes first in the list.
  void NoteClosedObject(CBlockLink& link);
  // Opens (or activates) the block of entry `index` (the file menu's
  // command 57616 + index). An entry whose object is gone is removed
  // (error 1043).
  void OpenRecentObject(int index);
  CTODList& RecentObjects() { return m_recent; }

  // ---- browsing and modes ----
  // Lets the host's browser name a block for the link (a new one when the
  // link was made for a created block) and opens it; TRUE when the link
  // was opened. Without a browser of its own (SetBlockBrowser) the link
  // browses with the host's browser (DocApp), or throws CNotBuiltError
  // without one.
  BOOL BrowseBlock(CBlockLink& link);
  void SetBlockBrowser(std::function<BOOL(CBlockLink&, CEditorSettings&)> browser) {
    m_browser = std::move(browser);
  }
  // The host keeps the application write-protected.
  bool IsWriteProtected() const;
  // Commands start with an empty second trace buffer.
  void ResetCommandTrace();
  bool AnyDocumentOpen() const;
  // Every document of every template, template 1 first.
  std::vector<CTqDoc*> Documents() const;
  CMyDocTemplate* GetTemplate(std::size_t index) const {
    return index < m_templates.size() ? m_templates[index].get() : nullptr;
  }
  // Tests register their own templates (start-up registers the two).
  void AddDocTemplate(std::unique_ptr<CMyDocTemplate> docTemplate);

  // ---- parts ----
  CTqApp& Profile() { return m_profile; }
  CSettings& Settings() { return m_settings; }
  // The compile options the settings hold for new blocks become those new
  // blocks and the compile sessions take (after loading or editing them).
  void TakeCompileDefaults();
  // The documents take the editor settings that opening and saving read.
  void TakeEditorDefaults();
  IAppWindows& Windows() { return m_windows; }
  // The second trace buffer: the active one, which commands reset.
  HAUTTRACE CommandTraceBuffer() const { return m_traces[1]; }
  // The host's access-rights object; null: the host enforces none.
  IUnknown* AccessRights() const { return m_accessRights; }
  const std::string& HelpFilePath() const { return m_helpFile; }
  // The application's accelerator tables 129 and 240 from the language
  // resources, loaded at start-up; 0 when the resources hold no such table.
  HACCEL GetAccelerators() const { return m_accelerators[0]; }
  HACCEL GetAccelerators2() const { return m_accelerators[1]; }

 private:
  void RegisterLinkListAttribute();
  bool LoadLanguage();
  void StartCompilerLibrary();
  void LoadAcceleratorTables();
  void RestorePlacement();
  void RegisterTemplates();
  void FillDocumentState();
  void ShowNoTemplate();
  void RecentObjectsChanged() { m_windows.RecentObjectsChanged(m_recent.MenuNames()); }

  IAppWindows& m_windows;
  Factories m_factories;
  CTqApp m_profile;
  CSettings m_settings;
  bool m_automation = false;
  bool m_started = false;
  bool m_hostRegistered = false;
  int m_showState = 3;  // SW_SHOWMAXIMIZED until a placement says otherwise
  std::string m_helpFile;
  std::array<HAUTTRACE, 2> m_traces{nullptr, nullptr};
  std::array<HACCEL, 2> m_accelerators{0, 0};
  IUnknown* m_accessRights = nullptr;
  std::vector<std::unique_ptr<CMyDocTemplate>> m_templates;
  std::vector<std::unique_ptr<CTqDoc>> m_closed;
  CTODList m_recent;
  std::function<bool()> m_registerClassObjects;
  std::function<BOOL(CBlockLink&, CEditorSettings&)> m_browser;
  std::unique_ptr<IBrowseSettings> m_browseSettings;
};

// The program's application; null before it is made and after it went.
CTqEditorApp* TqEditorApp();
void SetTqEditorApp(CTqEditorApp* app);

// The model lock as the application and the block link take it.
class CModelLock {
 public:
  CModelLock();
  ~CModelLock();
  CModelLock(const CModelLock&) = delete;
  CModelLock& operator=(const CModelLock&) = delete;
};
// Host set calls under the model lock.
int LockedSetCurrentObjectSet(HAUTSET set);
HAUTSET LockedOpenObjectSet(int mode);
