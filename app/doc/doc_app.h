// What the document and its block link read of the application: the
// host-controlled and write-protected modes, a running or pending make
// request, the mnemonic and default compile settings, the main window and
// the beep. The application's start-up fills it in; it lives for the whole
// process.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/doc/host_browser.h"
#include "app/doc/status_queue.h"
#include "front/compiler_settings.h"
#include "host/objbase/aut.h"
#include "platform/base/types.h"

class CBlockLink;
struct CDownloadChoice;
class CNumbers;
class CTqController;
class CTqDoc;
class IHostDialog;
class IMainFrame;
class INumberDlg;
class ISequencerDialog;
class ISyncDialog;
class ITqDocView;
class CSyncManager;
class ITqView;

struct CDocAppState {
  // Set once a block link was opened with an explicit write-protection
  // setting of the host; then writeProtected is the host's setting.
  bool hostControlled = false;
  bool writeProtected = false;
  // An automation "make" request runs (no questions, no instance data block
  // lookup at open).
  bool makeRunning = false;
  // A "make" or "makeedit" request waits for its document, which consumes it.
  bool makePending = false;
  // The mnemonic language, 'S' German or 'I' international.
  char mnemonic = 'S';
  // The application's compile settings with the default alarm texts and the
  // two create-alarm switches.
  CCompilerSettings compilerSettings;
  bool diagnosticStructures = false;
  bool secondProductMode = false;
  // The main frame's window, null before it exists.
  void* mainWindow = nullptr;
  // The main frame as the chart model asks it (idle texts, the active
  // chart view); null without a window layer.
  IMainFrame* mainFrame = nullptr;
  // Documents hold the application while they live.
  int documentLocks = 0;
  // The status services waiting for the idle pass of the program's loop.
  CStatusQueue statusQueue;
  // The message beep; nothing without a window layer.
  std::function<void()> beep;

  // The settings that opening and saving read: the condition notation of a
  // newly opened block (0 keeps the block's, 1 FBD, 2 LAD), the automatic
  // instance data block, the process-diagnostics and cross-reference
  // information and the form of a block source ("WriteSymbols": 1 symbolic,
  // 2 program, else absolute).
  int conditionNotation = 0;
  bool instanceDBAuto = false;
  bool diagnosticInfo = false;
  bool xrefInfo = false;
  // A step's diagnostic object is named by the first line of its comment
  // ("NameExtension").
  bool nameExtension = false;
  int sourceForm = 1;
  // The block interface follows the chart's steps and transitions
  // ("IfcObjectUpdate").
  bool interfaceUpdate = true;
  // A request of the host's automation runs: nobody is asked (an empty
  // source becomes FB 0).
  bool automationRequest = false;
  // The application's version text (read as a number by the recompile).
  std::string hostVersion = "5.1";
  // The host's access-rights server is installed: asking it is not built.
  bool accessRightsServer = false;

  // The window layer's side of a document's life; each does nothing while
  // it is not set. closeDocument is the framework's close (frames and views
  // go, the owner lets go of the document: it may destroy it, and the
  // document touches nothing of itself afterwards); closeMainWindow sends
  // the main window its close command.
  std::function<void(CTqDoc&)> closeDocument;
  // A document of a block that the user may open again is closing.
  std::function<void(CBlockLink&)> documentClosed;
  std::function<void()> closeMainWindow;
  // The document's notification window (the host's notices of what its
  // block depends on, the end of its background check) is made (`make`) or
  // taken away; making it again first takes the old one away.
  std::function<void(CTqDoc&, bool make)> notifyWindow;
  // The program's loop watches a descriptor: `ready` runs whenever it can
  // be read, until the handle goes or `ready` answers false (the watch
  // rests then; the handle goes later, never inside `ready`). Without it
  // the status display reads its answers on the ticks of its timer only.
  std::function<std::shared_ptr<void>(int fd, std::function<bool()> ready)> watchReadable;
  // A new block window of the document whose view is of `kind` (1 to 8),
  // shown or not; the view, null when none could be made.
  std::function<ITqDocView*(CTqDoc&, int kind, bool show)> newBlockWindow;
  // The title of the host's next error box becomes the menu text of a
  // command.
  std::function<void(UINT)> setErrorTitle;
  std::function<void()> showMessageBar;
  // The application's layout and the block windows' layout of a document
  // stored (`store`) or taken back from the stored one.
  std::function<void(CTqDoc&, bool store)> documentLayout;
  // The log of online actions shown over the main window.
  std::function<void(CTqDoc&)> showOnlineLog;
  // The message bar is shown with its third tab (the operand list) in front.
  std::function<bool()> messageBarOnThirdTab;
  std::function<void()> pumpMessages;
  // A progress text of the status bar (0 ends the progress) and the idle
  // text of a document.
  std::function<void(UINT)> progressText;
  // A progress run with a text and a range 0..range, advanced one step at
  // a time; progressText(0) ends it.
  std::function<void(UINT text, int range)> beginProgress;
  std::function<void()> stepProgress;
  std::function<void(CTqDoc&, const std::string&)> idleText;
  // A document's title changed: the windows' captions are drawn again.
  std::function<void()> refreshCaptions;
  // A document's condition language changed: the condition toolbar and menu
  // show it while the document is the active one.
  std::function<void(CTqDoc&)> updateLanguageToolbar;
  // The status bar's online mode: on while a document's status display
  // runs; and the status bar told of every status answer of a document.
  std::function<void(bool on)> statusBarOnline;
  std::function<void()> statusAnswer;
  // Whether the Escape key is down (a running recompile stops).
  std::function<bool()> escapeKey;
  // The status start dialog: shows the block link's FB and the DB text,
  // lets the user edit the text; false when the user cancelled.
  std::function<bool(CBlockLink&, std::string& dbText)> askInstanceDB;
  // The numbering dialog of a chart view for its numbering object (not
  // shown yet); without it a document makes none.
  std::function<std::unique_ptr<INumberDlg>(ITqView*, CNumbers*)> newNumberDlg;
  // The block number dialog (CFBNrDialog) with `number` filled in; false
  // when the user cancelled, else `number` holds the answer.
  std::function<bool(WORD& number)> askBlockNumber;
  // The instance data block's name before it is generated (CIDBGen):
  // the title string id (0 keeps the dialog's caption); false when the
  // user cancelled.
  std::function<bool(CBlockLink&, UINT titleId, std::string& dbText)> askNewInstanceDB;
  // The download dialog (CDownLoad); false when the user cancelled.
  std::function<bool(CBlockLink&, CDownloadChoice&)> askDownload;
  // The host's object browser: the user picks an object of `type` whose
  // search starts in `container` (newName: a name for a new object);
  // null when the user cancelled or nothing was chosen.
  std::function<HAUTOBJ(int type, HAUTOBJ container, bool newName)> browseObject;
  // The host's object browsers and the settings that keep the object they
  // chose last; the block link's browsing fails loudly without them.
  IHostBrowser* hostBrowser = nullptr;
  IBrowseSettings* browseSettings = nullptr;
  // The open document of the object comes to the front: false when none
  // shows it.
  std::function<bool(const CHostObjectId&)> activateDocument;
  // A version-2 document's block was saved into a version-3 object: a
  // new version-3 document opens that object (shown like the old one);
  // null when it did not open.
  std::function<CTqDoc*(CTqDoc&)> openAsVersion3;
  // Closes the first other open document whose block link is online.
  std::function<void(CBlockLink& except)> closeOtherOnlineDocument;
  // The sequencer control dialog of a document, made and shown over its
  // controller (null: it could not be made); and the host's log of online
  // actions (none: nothing is logged).
  std::function<std::unique_ptr<ISequencerDialog>(CTqDoc&, CTqController&)> openControlDialog;
  std::function<void(int action, CBlockLink&, const std::string& text, DWORD value)> logOnlineAction;
  // The synchronisation with the process: the application's mode (0: the
  // transitions permanently, 1: the interlocks too; 0 while not set) and
  // its dialogs, the first (prepare) or the second (mark and apply) over
  // the document's manager.
  std::function<int()> syncMode;
  std::function<std::unique_ptr<ISyncDialog>(CTqDoc&, CSyncManager&, bool first)> openSyncDialog;
  // Every open document of the application; the quiet mode of a host
  // request switched (the answer: whether it was on).
  std::function<std::vector<CTqDoc*>()> openDocuments;
  std::function<bool(bool on)> switchQuietMode;
  // The host's operand dialog (host_dialog.h), made on its first use; the
  // interface editor's selection of the named symbols (false when it shows
  // none of them).
  std::function<std::unique_ptr<IHostDialog>()> createHostDialog;
  std::function<bool(CTqDoc&, const std::vector<std::string>& names)> selectInterfaceNames;
  // The host's way into the status display completes the main menu: the
  // jump back to the operator screens and the host's tool.
  std::function<void()> completeHostMenu;
};

CDocAppState& DocApp();
