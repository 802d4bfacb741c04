/*
 * Carries out the commands that belong to the application rather than to one block window, and
 * decides when they are enabled. The constructor ties each command id to a handler and to a shared
 * enabling rule, which works on facts read afresh from the application and the active document.
 * Apart from help on help, a handler first titles the host's next error box from the menu text,
 * then works through the application object or through hooks set from outside. An empty hook is
 * tolerated: the command then does nothing, returns false or uses a built-in default.
 */
#include "app/tkeditor/app_commands.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cinttypes>
#include <cstdio>
#include <memory>

#include "app/doc/block_link.h"
#include "app/doc/doc_app.h"
#include "app/doc/tq_doc.h"
#include "app/tkeditor/editor_app.h"
#include "app/tkeditor/help_viewer.h"
#include "app/tq_app.h"
#include "host/objbase/aut.h"
#include "model/block.h"
#include "platform/base/not_built.h"
#include "platform/resources/language_resources.h"

// POSIX leaves this declaration to the program; it hands the editor's own environment on to the
// started tool.
extern char** environ;

namespace {

// The main menu of the editor.
constexpr UINT kMainMenu = 129;
constexpr int kHintSettings = 5;
constexpr UINT kProgressCheck = 50190;

// Searches depth first in menu order, so the first match wins. With `withPopup` each popup puts
// its own title in front on the way back: an item two popups deep becomes "Outer Inner Item".
std::optional<std::string> FindIn(const std::vector<tk::resources::MenuItem>& items, UINT id,
                                  bool withPopup) {
  for (const tk::resources::MenuItem& item : items) {
    if (item.kind == tk::resources::MenuItem::Kind::popup) {
      std::optional<std::string> inner = FindIn(item.items, id, withPopup);
      if (!inner) continue;
      if (!withPopup) return inner;
      const std::string popup = MenuTitleText(item.text);
      // A popup without text adds nothing, so the title does not start with a blank.
      return popup.empty() ? *inner : popup + " " + *inner;
    }
    if (item.kind == tk::resources::MenuItem::Kind::command && item.id == id) return MenuTitleText(item.text);
  }
  return std::nullopt;
}

void SetTitleFrom(UINT menuId, UINT id, bool withPopup) {
  // Callers set the title as the first step of a command, so an exception let out here would stop
  // the command itself.
  try {
    const std::optional<tk::resources::MenuResource> menu = tk::resources::AppResources().LoadMenu(menuId);
    if (!menu) return;
    if (const std::optional<std::string> title = FindCommandTitle(*menu, id, withPopup))
      AUTSetErrorTitle(title->c_str());
  } catch (...) {
    // The title stays as it was.
  }
}

// The host's object browser library, when the process holds it: its access
// control is set up around the browsers.
class CBrowserAccessControl {
 public:
  CBrowserAccessControl() {
    // RTLD_NOLOAD yields a handle only when the library is already in the process. Otherwise the
    // constructor leaves with `m_release` still null and the destructor has nothing to call.
    void* library = ::dlopen("libobjbrowse.so", RTLD_NOW | RTLD_NOLOAD);
    if (!library) return;
    using Fn = void (*)();
    if (auto init = reinterpret_cast<Fn>(::dlsym(library, "AUTAccessCtrlInitialize"))) init();
    m_release = reinterpret_cast<Fn>(::dlsym(library, "AUTAccessCtrlRelease"));
    ::dlclose(library);
  }
  ~CBrowserAccessControl() {
    if (m_release) m_release();
  }
  // A copy would release the access control a second time for one initialisation.
  CBrowserAccessControl(const CBrowserAccessControl&) = delete;
  CBrowserAccessControl& operator=(const CBrowserAccessControl&) = delete;

 private:
  void (*m_release)() = nullptr;
};

// Type and id in pairs: object, unit, environment. HostToolArguments picks the numbers by these
// positions.
std::array<int, 6> SixNumbers(HAUTOBJ object) {
  return {AUTGetObjectType(object), AUTGetObjectID(object), AUTGetUnitType(object),
          AUTGetUnitID(object),     AUTGetEnvType(object),  AUTGetEnvID(object)};
}

}  // namespace

// Write protection disables New, the settings and the host tool, while the compile settings stay
// enabled. The nullopt keeps "not handled here" apart from "disabled".
std::optional<bool> AppCommandEnabled(UINT id, const CAppCommandFacts& facts) {
  switch (id) {
    case kCmdFileNew:
    case kCmdSettings:
      return !facts.writeProtected;
    case kCmdFileOpen:
    case kCmdCompileSettings:
    case kCmdAbout:
    case kCmdPrintSetup:
    case kCmdHelpOnHelp:
    case kCmdSaveWorkspace:
    case kCmdRestoreWorkspace:
      return true;
    case kCmdHostTool:
      return facts.activeOpenedByHost && !facts.writeProtected;
    default:
      return std::nullopt;
  }
}

// ---- the host's error-box title ---------------------------------------------------

std::string MenuTitleText(const std::string& text) {
  // Only the first 79 bytes are looked at. When a mark is missing, find gives npos and substr
  // keeps the whole text. "&Open...\tCtrl+O" becomes "&Open...", then "&Open", then "Open".
  std::string cut = text.substr(0, 79);
  cut = cut.substr(0, cut.find('\t'));
  cut = cut.substr(0, cut.find("..."));
  std::string out;
  for (char c : cut)
    if (c != '&') out += c;
  return out;
}

std::optional<std::string> FindCommandTitle(const tk::resources::MenuResource& menu, UINT id,
                                            bool withPopup) {
  return FindIn(menu.items, id, withPopup);
}

void SetHostErrorTitle(UINT id) { SetTitleFrom(kMainMenu, id, true); }
void SetHostErrorTitleFromMenu(UINT menuId, UINT id) { SetTitleFrom(menuId, id, false); }

// ---- the host tool -------------------------------------------------------------------

std::optional<std::string> HostToolProgram() {
  const std::string key =
      std::string("SOFTWARE\\") + "Korvath\\Ovrin\\2.0" + "\\" + "General" + "\\" + "Paths";
  const std::string host = CTqApp::ReadMachineString(key, "Ovrin_Dir", "");
  const std::string programs = CTqApp::ReadMachineString(key, "Z9bin_SDir", "");
  if (host.empty() || programs.empty()) return std::nullopt;
  return host + "/" + programs + "/" + "hosttool.exe";
}

std::vector<std::string> HostToolArguments(const std::array<int, 6>& object) {
  char text[96];
  // The pairs go out in reverse order, so {16, 7, 2, 3, 10, 1} gives "Ta;1;T2;3;T10;7". The buffer
  // holds any six ints: with a 64-bit long a negative type prints as 16 hexadecimal digits, at
  // most 89 characters in all.
  std::snprintf(text, sizeof text, "T%lx;%ld;T%lx;%ld;T%lx;%ld", static_cast<unsigned long>(object[4]),
                static_cast<long>(object[5]), static_cast<unsigned long>(object[2]),
                static_cast<long>(object[3]), static_cast<unsigned long>(object[0]),
                static_cast<long>(object[1]));
  return {"/h", text};
}

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> all{program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `all`, so `all` must be complete before they are taken
  // and must live until the spawn returns.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The program is taken as a path, without a search through PATH. The call returns an error
  // number instead of setting errno.
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  // The tool runs on its own; its end is collected without waiting for it.
  int status = 0;
  ::waitpid(pid, &status, WNOHANG);
  return true;
}

// ---- the command target ------------------------------------------------------------------

CAppCommands::CAppCommands(CTqEditorApp& app) : m_app(app) {
  // The handlers capture `this`, so the mapped commands are bound to this object's address. Their
  // bool results are dropped here.
  MapCommand(kCmdFileNew, [this] { OnFileNew(); });
  MapCommand(kCmdFileOpen, [this] { OnFileOpen(); });
  MapCommand(kCmdSettings, [this] { OnSettings(false); });
  MapCommand(kCmdCompileSettings, [this] { OnSettings(true); });
  MapCommand(kCmdHostTool, [this] { OnStartHostTool(); });
  MapCommand(kCmdAbout, [this] {
    SetHostErrorTitle(kCmdAbout);
    if (showAbout) showAbout();
  });
  // Help on help: the help viewer's page on using the help.
  MapCommand(kCmdHelpOnHelp, [this] {
    if (!ShowHelpOnHelp(m_app.Settings().m_editor.GetCompiledHelpFile()))
      std::fprintf(stderr, "tkeditor: help: no help on help\n");
  });
  MapCommand(kCmdPrintSetup, [this] {
    SetHostErrorTitle(kCmdPrintSetup);
    if (printSetup) printSetup();
  });
  MapCommand(kCmdSaveWorkspace, [this] {
    SetHostErrorTitle(kCmdSaveWorkspace);
    m_app.Profile().SaveWorkspace();
  });
  MapCommand(kCmdRestoreWorkspace, [this] {
    SetHostErrorTitle(kCmdRestoreWorkspace);
    m_app.Profile().RestoreWorkspace();
  });
  // An id listed here also needs a case in AppCommandEnabled; without one the nullopt turns into a
  // disabled command.
  for (UINT id : {kCmdFileNew, kCmdFileOpen, kCmdSettings, kCmdCompileSettings, kCmdHostTool, kCmdAbout,
                  kCmdPrintSetup, kCmdHelpOnHelp, kCmdSaveWorkspace, kCmdRestoreWorkspace})
    MapUpdateCommandUI(
        id, [this, id](CCmdUI* ui) { ui->Enable(AppCommandEnabled(id, Facts()).value_or(false)); });
}

CAppCommandFacts CAppCommands::Facts() const {
  CAppCommandFacts facts;
  facts.writeProtected = m_app.IsWriteProtected();
  CTqDoc* doc = activeDocument ? activeDocument() : nullptr;
  // False without a document or a link; otherwise every open mode except zero counts.
  facts.activeOpenedByHost = doc && doc->GetLink() && doc->GetLink()->GetOpenMode();
  return facts;
}

bool CAppCommands::OnFileNew() {
  SetHostErrorTitle(kCmdFileNew);
  m_app.ResetCommandTrace();
  return OpenBrowsed(true);
}

bool CAppCommands::OnFileOpen() {
  SetHostErrorTitle(kCmdFileOpen);
  m_app.ResetCommandTrace();
  return OpenBrowsed(false);
}

bool CAppCommands::OpenBrowsed(bool created) {
  std::unique_ptr<CBlockLink> link;
  // A new block sets up the browser's access control before the link, an
  // existing one after it; it is released when browsing ends.
  std::optional<CBrowserAccessControl> access;
  // Only CNotBuiltError becomes a message box; other exceptions pass to the caller.
  try {
    if (created) access.emplace();
    link = std::make_unique<CBlockLink>(created ? TRUE : FALSE);
    if (!created) access.emplace();
    // Either failure ends the command quietly, and the link is destroyed on return.
    if (!m_app.BrowseBlock(*link) || !link->IsOpened()) return false;
  } catch (const CNotBuiltError& e) {
    m_app.Windows().MessageBox(std::string("not built yet: ") + e.what());
    return false;
  }
  // The block's windows open with the stored layout (one window when other
  // blocks are open).
  return m_app.CreateBlockDocument(std::move(link), TRUE) != nullptr;
}

bool CAppCommands::OnSettings(bool variant) {
  SetHostErrorTitle(variant ? kCmdCompileSettings : kCmdSettings);
  m_app.ResetCommandTrace();
  if (!editSettings) return false;
  CTqDoc* doc = activeDocument ? activeDocument() : nullptr;
  CBlock* block = doc ? doc->GetBlock() : nullptr;
  // The sheet edits a copy of the block's options; the block takes it only
  // when an option changed.
  std::optional<CCompilerSettings> options;
  if (block) options = block->GetSettings();
  // The flag is set back after the sheet and also on an exception, so it does not outlast this
  // call.
  m_app.Profile().m_settingsVariant = variant ? TRUE : FALSE;
  bool edited = false;
  try {
    // A block implies a document, so `doc` is tested through `block`. Without a block or its link
    // the sheet gets format version 3.
    edited = editSettings(block && doc->GetLink() ? doc->GetLink()->GetFormatVersion() : 3,
                          options ? &*options : nullptr, block ? doc : nullptr);
  } catch (...) {
    m_app.Profile().m_settingsVariant = FALSE;
    throw;
  }
  m_app.Profile().m_settingsVariant = FALSE;
  if (!edited) return false;
  // Compared before the copy goes back, as afterwards both would be equal. `options` has a value
  // whenever `block` is set.
  const bool optionsChanged = block && !options->SameOptions(block->GetSettings());
  if (optionsChanged) block->GetSettings() = *options;
  for (CTqDoc* d : m_app.Documents()) {
    // Walks a copy of the view list, so the loop stays valid if applying the settings changes the
    // document's own list. All open documents follow, whether or not the block's options changed.
    for (ITqDocView* view : std::vector<ITqDocView*>(d->GetViews())) view->ApplySettings();
    d->UpdateAllViewsAndObservers(nullptr, kHintSettings, nullptr);
  }
  // The loop ends at the first null template; error view templates keep their default view.
  for (std::size_t i = 0; CMyDocTemplate* t = m_app.GetTemplate(i); ++i)
    if (!t->IsErrorViewTemplate()) t->SetDefaultView(m_app.Settings().m_editor.m_defaultView);
  // Changed options imply a block and thus a document, so `doc` is not null here.
  if (optionsChanged && doc->GetCompiler()) {
    // The block is checked again with its new options.
    if (DocApp().progressText) DocApp().progressText(kProgressCheck);
    doc->AddSettingsChanges(-1);
    doc->StartCheck(1, 0);
    if (DocApp().progressText) DocApp().progressText(0);
  }
  return true;
}

bool CAppCommands::OnStartHostTool() {
  SetHostErrorTitle(kCmdHostTool);
  m_app.ResetCommandTrace();
  const std::optional<std::string> program = HostToolProgram();
  // Missing paths or a missing project entry return false without a message; only a failed start
  // is shown to the user.
  if (!program) return false;
  CTqDoc* doc = activeDocument ? activeDocument() : nullptr;
  HAUTOBJ entry = doc && doc->GetLink() ? doc->GetLink()->GetProjectEntry() : nullptr;
  if (!entry) return false;
  const std::vector<std::string> arguments = HostToolArguments(SixNumbers(entry));
  const bool started = startProgram ? startProgram(*program, arguments) : StartProgram(*program, arguments);
  if (!started) m_app.Windows().MessageBox("hosttool: " + *program);
  return started;
}
