// The document of one open block: it owns the chart model, the block link,
// the undo history, the compiler front, the change counters that every
// model change reports to (CDocChangeCounters) and the list of its views
// (CDocViewList), hands the model its services when it is made, and gives
// the compile session the block's host objects, settings and change bits.
//
// The document is plain C++: its window side (frames, views, the framework
// document it is shown through) is attached from above through the view and
// frame declarations. The concrete documents of the two block format
// versions create their own compiler front, recompiler and CPU link.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/doc/block_link.h"
#include "app/doc/doc_changes.h"
#include "app/doc/doc_view.h"
#include "app/doc/doc_view_list.h"
#include "app/doc/ese_progs.h"
#include "app/doc/host_dialog.h"
#include "app/doc/undo_manager.h"
#include "edit/clipboard/clip_manager.h"
#include "edit/commands/cmd_content.h"
#include "edit/commands/cmd_document.h"
#include "edit/commands/cmd_replace.h"
#include "edit/commands/edit_cmd_helper.h"
#include "front/background_check.h"
#include "front/compile_session.h"
#include "front/compiler_front.h"
#include "front/tq_error.h"
#include "host/ifxeditor/ifxeditor.h"
#include "model/block.h"
#include "model/model_doc.h"
#include "model/op_update_cache.h"
#include "model/view_hints.h"
#include "online/compile_messages.h"
#include "online/cpu_mode.h"
#include "platform/base/geometry.h"
#include "platform/com/com.h"
#include "platform/ui/accelerators.h"
#include "platform/ui/cmd_target.h"

class CDocConditionPropagator;
class CCompiler;
class CIfcObjectUpdater;
class CVK2Recompiler;
class CTqDocRecompileEnv;
class CTqDocHostTools;
class CDocSequencer;
class CDocSync;
class CTqController;
class CLinkOpening;

// The CPU link of the online test as the document drives it.
class ITqCpuLink {
 public:
  virtual ~ITqCpuLink() = default;
  // The status requests run; Stop ends them (the connection stays).
  virtual bool IsRunning() = 0;
  virtual void Stop() = 0;
  // Closes the connection to the controller.
  virtual void Disconnect() = 0;
  // Status polls since the status display started.
  virtual int GetStatusCycleCount() = 0;
  // Starts the status display: 0 while it runs, else it was refused or
  // failed (reported).
  virtual DWORD StartDisplay() = 0;
  // Starts it without waiting for the controller where the program's loop
  // can wake the window when the connection is made: kDisplayConnecting
  // while it connects (the document's OnDisplayConnected tells the end),
  // else as StartDisplay.
  static constexpr DWORD kDisplayConnecting = 0xFFFFFFFF;
  virtual DWORD BeginDisplay() { return StartDisplay(); }
  // The connecting display is not wanted any more: what the connection
  // gets is dropped.
  virtual void CancelConnect() {}
  // The controller's state connection that the connection's opening made
  // as well (once; none when it made none).
  virtual std::optional<CCPUModeOpening> TakeOpenedMode() { return std::nullopt; }
  // One tick of the status timer: 0, or the failure that ended the display
  // (reported).
  virtual DWORD OnStatusTimer() = 0;
  // The answer timer of the status requests fired.
  virtual void OnAnswerTimer() {}
  // The next status pass ends the status requests and builds them anew.
  virtual void RestartRequests() {}
  // The flags of the display that the conditions read; none while no
  // status requests run.
  virtual COnlineDisplayFlags GetOnlineDisplayFlags() { return {}; }
  // The status statistics of the debug display: the job count and the
  // counts of the last status requests and answer,
  // "<n>job <r>/<n>req <r>/<n>res <r>/<n>var".
  virtual std::string GetStatusStatistics() { return {}; }
};

class CTqDoc : public CModelDoc,
               private IDocNumbering,
               private IDocCompileFront,
               private IDocCommands,
               private IDocConditions,
               private IDocOperandTables,
               private IDocNotices,
               private IDocNeighbours,
               private IDocChartXml,
               private IDocSourceWriter,
               private IDocSourceImport,
               private IDocCrossReferences,
               private IDocTextSearch,
               private CCallCheckHost,
               public ICompileSessionEnv,
               public ICmdDocument,
               public IDragDocument,
               public IReplaceDocument,
               public IConditionControlSource {
 public:
  static constexpr int kMaxSteps = 250;
  static constexpr int kMaxTransitions = 250;

  CTqDoc();
  ~CTqDoc() override;
  CTqDoc(const CTqDoc&) = delete;
  CTqDoc& operator=(const CTqDoc&) = delete;

  // ---- the document's own operations ----
  // The title from the block link (form 0); empty without a link.
  virtual void UpdateTitle();
  // Checks steps, transitions and permanent instructions on this thread
  // (inlineRun) or on a worker thread (doc_save.cpp).
  virtual int StartCheck(int inlineRun, int flags);
  // Reads the block of the link into the model: a new block gets its
  // default chain, a source is imported, a compiled block recompiled; then
  // the compiler front and the checks (doc_open.cpp). Non-zero on success;
  // a document that is to be closed has closed itself when it answers.
  virtual BOOL OpenBlock(std::unique_ptr<CBlockLink> link, int mode);
  virtual BOOL ImportSource();
  virtual BOOL GenerateSource();
  virtual BOOL Recompile();
  // Compiles and stores the block (SaveBlock under the wait cursor).
  virtual BOOL Save();
  // Each concrete document creates its own kind.
  virtual void CreateCpuLink() = 0;
  virtual void CreateCompiler() = 0;
  virtual void CreateRecompiler() = 0;
  // Prepares the block-interface editor; false (error 7620) when its
  // server cannot be made.
  virtual BOOL InitInterfaceServices();
  // The framework's close of the document (OnCloseDocument).
  virtual void CloseDocument();

  // ---- opening, checking, saving and closing (doc_open.cpp, doc_save.cpp) ----
  // The body of Save: 1 saved, 0 not saved.
  BOOL SaveBlock();
  // The framework's save path: finish the views' edits, save, clear the
  // changes on success.
  BOOL DoSave(const std::string& path, BOOL replace);
  BOOL OnSaveDocument(const std::string& path);
  // Asks whether a changed block is to be saved (question 1096): true when
  // the document may go.
  BOOL SaveModified();
  void OnCloseDocument();
  // The full check of the block; the result of the inline check.
  int CheckBlock(int mode);
  // The block's diagnostic structures after a save (diag_doc.cpp): written
  // for a block that generates alarm messages, deleted for any other. 1
  // when written (or deleted), else 0.
  int WriteDiagnosticStructures(bool alarms);
  // Files messages into the compile message list; a compile's (mode 0)
  // action messages are moved past the empty action items.
  void AddMessages(int mode, int warningCount, int errorCount, const std::vector<CCompileMessageCopy>& warnings,
                   const std::vector<CCompileMessageCopy>& errors);
  // Whether the user may work on the block (the host's access rights).
  BOOL CheckAccess(HAUTOBJ object);
  BOOL CreatePageLayoutObject();
  BOOL SetPageLayoutTimes();
  // A new compiler front in place of the old one, checked without code.
  void RecreateCompiler();
  // Ends the document's compile session (and with it the session's hold on
  // the block) and the background check that works through it.
  void DropCompiler();
  // Save As (57604): the block link saves the block under an object the
  // user chooses, the document is saved there and checked again
  // (doc_save_as.cpp). TRUE when the block now lives under the chosen
  // object; a cancel or failure changes nothing. Each version has its own.
  virtual BOOL OnFileSaveAs();
  // The save of a block that lives only in the controller: save-as with the
  // link's save-as-from-save mark set while it runs.
  BOOL SaveAsFromSave();
  // The block's source text written into a new source made for it beside
  // the block ("<FB> (Quelle)"); the block itself is not stored again.
  // FALSE when no source could be made or written.
  BOOL WriteNewSource();
  // Save as source (32776): the block's source text written into a source
  // the user chooses or names in the host's browser; the block itself is
  // not stored again. FALSE when none was chosen or it could not be
  // written.
  BOOL OnSaveAsSource();
  // Compile (32771): a source compiled into its FB, which the link finds or
  // makes; the source's own text is not written. FALSE when nothing was
  // stored.
  BOOL OnCompileSource();
  // After a save-as: a new compiler front, the title, the block compiled
  // and stored under the new object, and checked again.
  void SaveUnderNewObject();
  // The notification window made again, or taken away (the application's).
  void CreateNotifyWindow();
  void DestroyNotifyWindow();

 private:
  // The source text written into the source the link makes (`browse`
  // false) or the user chooses (true).
  BOOL WriteSourceInto(bool browse);
  // The compiler front's questions about a block call: asked over the main
  // window; while the host drives a request nobody is asked.
  bool IsHostDriven() override;
  bool AskYesNo(int stringId, const std::vector<std::string>& args) override;
  void ShowMessage(int stringId, const std::vector<std::string>& args) override;

 public:
  // Defines the names and numbers of the block's steps and transitions in
  // the symbol tables of a new compiler front (the chart was read before
  // the front existed).
  void DefineChartNames();
  // The recompiler that CreateRecompiler made (null outside a recompile).
  CVK2Recompiler* GetRecompiler() const { return m_recompiler.get(); }
  void DeleteRecompiler();
  // The background check of the document.
  CBackgroundCheck& GetCheck() { return m_check; }
  void SetCheckNotify(ICheckNotify* notify) { m_checkNotify = notify; }

  BOOL IsIdle() const { return m_idle; }
  BOOL IsBusySaving() const { return m_busySaving; }
  BOOL IsUserInterrupted() const { return m_userInterrupt; }
  BOOL IsOpenedCleanly() const { return m_openedCleanly; }
  // The last source import reported success (1).
  BOOL IsImportedCleanly() const { return m_importedCleanly; }
  BOOL IsClosed() const { return m_closed; }
  BOOL OnlineMatchesOffline() const { return m_onlineMatchesOffline; }
  const std::string& GetIdleText() const { return m_idleText; }
  const std::string& GetPathName() const { return m_pathName; }
  void SetPathName(const std::string& path) { m_pathName = path; }
  HAUTOBJ GetPageLayoutObject() const { return m_pageLayout; }
  int GetPageLayoutHandle() const { return m_pageLayoutHandle; }
  // The block-interface editor object that InitInterfaceServices made.
  IDispatch* GetInterfaceEditor() const { return m_interfaceEditor.Get(); }
  // The block interface object behind it; null while there is none.
  tk::com::ComPtr<IIfxEditor> GetInterface() const;
  // An item of the block interface by its identity, as a message at the
  // interface shows it; nullopt when the interface has no such item.
  std::optional<tk::online::ErrorHooks::InterfaceItem> DescribeInterfaceItem(LONG identity) const;
  // Shows the names to choose from at a screen point; "" when none was
  // picked. The window that offers the choice gives it.
  using OperandPicker = std::function<std::string(const std::vector<std::string>& choices, CPoint screen)>;
  // The operand chooser: the interface editor's document gets the operand
  // text, its range [start, end) and the sections offered (with
  // `variables` the variable sections only), and the names it offers are
  // shown 2 pixels below the edit control's screen rectangle. TRUE with the
  // picked name; FALSE when none was picked, there was nothing to offer, or
  // a choice is already running.
  BOOL ChooseOperand(int start, int end, BOOL variables, const CRect& screen, const std::string& operand,
                     std::string& chosen, const OperandPicker& pick);
  BOOL IsExtendedInterfaceMode() const { return m_extendedInterfaceMode; }
  // The updater of the block interface's step and transition structures,
  // made on first use; null while there is no interface editor.
  CIfcObjectUpdater* GetIfcObjectUpdate();
  // Gives the compiler front the interface updater (once the chart's names
  // are defined, so that they are not mirrored a second time).
  void AttachInterfaceUpdater();
  // After an open: the declarations the recompile found obsolete leave the
  // block interface, the block is checked and message 7634 names the
  // interface.
  void EnterRecompilerEntries();

  // Idle off for the time of a long operation (save, import, recompile,
  // source generation); the state before comes back.
  class CIdleOff {
   public:
    explicit CIdleOff(CTqDoc& doc) : m_doc(doc), m_before(doc.m_idle) { doc.m_idle = FALSE; }
    ~CIdleOff() { m_doc.m_idle = m_before; }
    CIdleOff(const CIdleOff&) = delete;
    CIdleOff& operator=(const CIdleOff&) = delete;

   private:
    CTqDoc& m_doc;
    BOOL m_before;
  };

  // Hands the document its block link (the opening does it).
  void AttachBlockLink(std::unique_ptr<CBlockLink> link);
  CBlockLink* GetLink() const { return m_link.get(); }
  // Errors and warnings of compile, recompile, import and check.
  CCompileMessageList& GetMessageList() { return *m_messages; }
  // The application's main frame, handed down to the chart model.
  IMainFrame* GetMainFrame() override;
  const std::string& GetTitle() const { return m_title; }

  // ---- change bookkeeping ----
  CDocChangeCounters& Changes() { return m_changes; }
  void AddChanges(CTqDocChangeKind kind, int n) { m_changes.Add(kind, n); }
  BOOL HasChanges(CTqDocChangeKind kind) const { return m_changes.Has(kind); }
  void AddBlockCommentChanges(int n) { AddChanges(kChangeBlockComment, n); }
  void AddStepCommentChanges(int n) { AddChanges(kChangeStepComment, n); }
  void AddActionChanges(int n) { AddChanges(kChangeAction, n); }
  void AddSupervisionChanges(int n) { AddChanges(kChangeSupervision, n); }
  void AddInterlockChanges(int n) { AddChanges(kChangeInterlock, n); }
  void AddTransitionChanges(int n) { AddChanges(kChangeTransition, n); }
  void AddStructureChanges(int n) { AddChanges(kChangeStructure, n); }
  void AddCompilerSettingChanges(int n) { AddChanges(kChangeCompilerSettings, n); }
  void AddSettingsChanges(int n) { AddChanges(kChangeSettingsPage, n); }
  void AddPermanentListChanges(int n) { AddChanges(kChangePermanentList, n); }
  void AddPermanentContentChanges(int n) { AddChanges(kChangePermanentContent, n); }
  void AddInterfaceChanges(int n) { AddChanges(kChangeInterface, n); }
  void AddRecompiledChanges(int n) { AddChanges(kChangeRecompiled, n); }
  BOOL HasBlockCommentChanges() const { return HasChanges(kChangeBlockComment); }
  BOOL HasStepCommentChanges() const { return HasChanges(kChangeStepComment); }
  BOOL HasActionChanges() const { return HasChanges(kChangeAction); }
  BOOL HasSupervisionChanges() const { return HasChanges(kChangeSupervision); }
  BOOL HasInterlockChanges() const { return HasChanges(kChangeInterlock); }
  BOOL HasTransitionChanges() const { return HasChanges(kChangeTransition); }
  BOOL HasStructureChanges() const { return HasChanges(kChangeStructure); }
  BOOL HasCompilerSettingChanges() const { return HasChanges(kChangeCompilerSettings); }
  BOOL HasSettingsChanges() const { return HasChanges(kChangeSettingsPage); }
  BOOL HasPermanentListChanges() const { return HasChanges(kChangePermanentList); }
  BOOL HasPermanentContentChanges() const { return HasChanges(kChangePermanentContent); }
  BOOL HasInterfaceChanges() const { return HasChanges(kChangeInterface); }
  BOOL HasRecompiledChanges() const { return HasChanges(kChangeRecompiled); }
  // Bit i set when counter i is non-zero.
  DWORD GetChangeMask() const { return m_changes.GetMask(); }
  // Zeroes the counters (not the total) and updates the title.
  void ClearChanges();
  // A source is unchanged when its total is 0, a block when its mask is 0.
  BOOL IsUnchanged() const;
  int GetTotalChanges() const { return m_changes.GetTotal(); }
  void SetTotalChanges(int total) { m_changes.SetTotal(total); }
  // The text search rebuilds its list of objects when it finds the mark.
  BOOL IsSearchListOutdated() override { return m_changes.IsSearchListOutdated(); }
  void SetSearchListOutdated(BOOL outdated) override { m_changes.SetSearchListOutdated(outdated); }

  // ---- state ----
  // The block link reports write protection, or the status display runs.
  bool IsReadOnlyOrOnline() override;
  BOOL IsSource() const { return m_link && m_link->IsSource(); }
  BOOL CanAddSteps(int n);
  BOOL CanAddTransitions(int n);
  BOOL IsUsable() const { return m_usable; }
  void SetUsable(BOOL usable) { m_usable = usable; }
  BOOL IsEditable() const { return m_editable; }
  void SetEditable(BOOL editable) { m_editable = editable; }
  BOOL KeepsAfterFailedOpen() const { return m_keepAfterFailedOpen; }
  void SetKeepAfterFailedOpen(BOOL keep) { m_keepAfterFailedOpen = keep; }
  BOOL IsAutomationInstance() const { return m_automationInstance; }
  // A document the host opened for a request of its own (make, compile,
  // print) and closes when done: the user did not open it, so it does not
  // go to the recently opened objects when it closes.
  void KeepOutOfRecentObjects() { m_outOfRecentObjects = true; }
  void SetAutomationInstance(BOOL instance) { m_automationInstance = instance; }
  BOOL IsOpenedForMake() const { return m_openedForMake; }
  void SetOpenedCleanly(BOOL clean) { m_openedCleanly = clean; }
  void ClearOpenedForMake() { m_openedForMake = FALSE; }
  int GetOpenMode() const { return m_openMode; }

  // ---- undo ----
  // Whoever makes the document hands it its undo manager; without one the
  // undo operations throw CNotBuiltError.
  void AttachUndoManager(std::unique_ptr<ITqUndoManager> undo) { m_undo = std::move(undo); }
  ITqUndoManager* GetUndoManager() const { return m_undo.get(); }
  ITqCommandList* GetCurrentCmdList();
  BOOL CanUndo();
  BOOL CanRedo();
  void EndCommandGroup();
  // One step back or forward; 0 with a beep when there is nothing to do.
  BOOL Undo(bool reselect);
  BOOL Redo(bool reselect);
  // Brings the object of an undone or redone command into view: not built
  // yet (the views).
  virtual void ShowUndoneObject(ITqCommand* command);

  // ---- what the editing commands ask (doc_undo.cpp) ----
  CExtUndoManager* GetCmdUndoManager() override;
  void AddCmdChanges(CmdChangeKind kind, int n) override;
  void BeginCmdOperandUpdate() override;
  void EndCmdOperandUpdate() override;
  int StartCmdCheck(int now, int flags) override;
  void JumpToModelObject(const CSelectionState& state) override;
  IViewSelSet* GetActiveSelSet() override;
  CEditCmdHelper* GetCmdEditHelper() override;
  BOOL UndoCmdStep(bool reselect) override;
  BOOL RedoCmdStep(bool reselect) override;
  IEditCmdHelper* GetEditCmdHelper() override { return m_editHelper.get(); }
  // The condition controls of the active chart view of this document, as
  // the program finds it (none: no chart view of the document is active).
  IConditionControlView* GetActiveConditionControlView() override {
    return m_activeConditionView ? m_activeConditionView() : nullptr;
  }
  void SetActiveConditionViewSource(std::function<IConditionControlView*()> source) {
    m_activeConditionView = std::move(source);
  }
  // Undo and redo commands (57643, 57644): inside the open in-place editor
  // first, else, once the views finished their edits, one step with
  // reselection.
  void OnEditUndo();
  void OnEditRedo();
  void OnEditUndoCmd() override { OnEditUndo(); }
  void OnEditRedoCmd() override { OnEditRedo(); }
  void ShowUndoneCmdObject(CTqCommand* command) override { ShowUndoneObject(command); }
  ICmdEditorView* GetActiveEditorView() override;
  // The chart view of the active block window, else the first chart view.
  ITqDocView* ActiveChainView();
  // While the interface update brings the interface in line with the chart.
  bool IsBusyFillingInterface() override;
  bool IsStatusDisplayShown() override { return IsStatusDisplayOn() != FALSE; }

  // ---- views ----
  void AddView(ITqDocView* view);
  void RemoveView(ITqDocView* view);
  const std::vector<ITqDocView*>& GetViews() const { return m_views.Views(); }
  CDocViewList& ViewList() { return m_views; }
  void UpdateAllViewsAndObservers(ITqDocView* sender, LPARAM hint, void* hintObject);
  // When views remain and all are message views, the document closes
  // itself (unless it is kept after a failed open).
  void OnChangedViewList();
  // Ends the in-place edits of the chain views; false when one refused.
  bool FinishViewEdits(bool commit);
  // The status display's refresh timer of the first chain view stopped
  // and started again (every 200 ms); nothing without a chain view.
  static constexpr UINT kStatusTimer = 48059;
  void RestartStatusTimer();

  // ---- titles and status ----
  // "@" in front while the status display runs, " *" behind while changed.
  std::string GetDecoratedTitle(bool decorate) const;
  // Status-display state 0..7 for the status bar.
  int GetCpuModeState() const;
  // The status display's record of the last reply (written by the CPU
  // link's status requests).
  struct CStatusRecord {
    BOOL displayOn = FALSE;
    DWORD masks[4] = {0, 0, 0, 0};
    BOOL firstFlag = FALSE;   // state 6
    BOOL secondFlag = FALSE;  // state 5
    DWORD modeBits = 0;
    // No answer came within the answer timer's period.
    BOOL answerTimedOut = FALSE;
    // The sequencer's flag word as the last answer gave it; bit 0 marks a
    // status error. Cleared whenever the display is switched.
    WORD errorWord = 0;
    // The display was switched on and waits for its connection.
    BOOL connecting = FALSE;
  };
  CStatusRecord& Status() { return m_status; }
  const CStatusRecord& Status() const { return m_status; }
  ITqCpuLink* GetCpuLink() const { return m_cpuLink.get(); }
  // The document's link to the shared operating mode of its controller:
  // attached while the status display runs (and after it, until the
  // controller is lost or the document goes).
  CCPUModeProxy& GetCpuModeProxy() { return m_cpuMode; }
  BOOL StopStatus();
  // The status display command: on (the CPU link connects and starts the
  // status requests, the status timer runs) or off. TRUE when it switched.
  BOOL OnToggleMonitor();
  // Ends the status display after its link failed: off if it is on or
  // connects, never on (the failure's box may have switched it off already).
  void EndStatusDisplay();
  // The user's status display command: as OnToggleMonitor, but the
  // connection is made without holding the window (the display comes on
  // once it is made); pressed again while it connects, it cancels.
  BOOL OnToggleMonitorCommand();
  bool IsConnectingToController() const { return m_status.connecting != FALSE; }
  // Switches the status display on as the user's command does, the
  // connection made without holding the window; `then` runs once the
  // display is on (at once when it is on already or came on directly;
  // never when it failed or was switched off meanwhile). Every way of
  // switching the display on goes here. TRUE while the display is on or
  // connecting.
  BOOL BeginStatusDisplay(std::function<void()> then = {});
  // The CPU link's connection begun by OnToggleMonitorCommand ended: 0 the
  // display runs now, else it failed (reported).
  void OnDisplayConnected(DWORD result);
  // Command 32806: the user names the instance data block of the status
  // display (the status start dialog, asked again with a beep until the
  // name is valid); TRUE when a valid one was chosen.
  BOOL OnSelectInstanceDB();
  static constexpr UINT kCmdSelectInstanceDB = 32806;
  // Command 32800: the unchanged block downloaded into the controller
  // (1056, or 1063 for a source, when changed); command 32773: the
  // instance data block named and generated (1067/1068 when changed).
  // download.cpp.
  static constexpr UINT kCmdDownload = 32800;
  static constexpr UINT kCmdCreateInstanceDB = 32773;
  BOOL OnDownload();
  // What follows a download, also one that ended beside the window: the
  // compile information and the title.
  void AfterDownload();
  BOOL OnCreateInstanceDB();
  BOOL CanDownload() const;
  // The block's settings demand an instance data block (its alarm level,
  // or the setting "DBAuto").
  bool NeedsInstanceDB() const;
  // The block generates alarm messages (its message setting).
  bool HasAlarmLevel() const;
  BOOL IsStatusDisplayOn() const { return m_status.displayOn; }
  // The CPU mode proxy is connected, attached and its controller keeps a
  // force list: command 32930 reads the force state again.
  bool IsForceStateReadable();
  void OnRefreshForceState();
  // The force indicator: 2 while the block is offline with the status
  // display off or the controller offers no forcing, 0 while inputs are
  // forced, else 1.
  int GetForceIndicator();
  // The online path pane: from the start of a status display the block's
  // online path is read at every update until it cannot be read. 1 while
  // it could be read (the pane shows it), else 2 (the pane is disabled).
  int UpdateOnlinePathPane();
  // The status timer of the first chain view fired: the CPU link serves
  // its answers; a failure switches the display off.
  void OnStatusTimer();
  // A timer of a chain view fired: the status timer, or the answer timer
  // of the status requests.
  void OnViewTimer(UINT id);

  // ---- following the active step ----
  // The block window's one-shot timer of the following and its delay.
  static constexpr UINT kFollowTimer = 300;
  static constexpr UINT kFollowDelayMs = 750;
  // Command 32951: following on or off (always enabled; checked while
  // following and no jump is pending).
  static constexpr UINT kCmdToggleFollowStep = 32951;
  void OnToggleFollowStep();
  BOOL IsFollowingActiveStep() const { return m_followActiveStep; }
  BOOL IsFollowJumpPending() const { return m_followJumpPending; }
  int GetLastActiveStep() const { return m_lastActiveStep; }
  // The sequencer's displayed step came with an answer: while following,
  // a new value restarts the block window's timer.
  void SetStatusRefresh(int value);
  // The timer fired: the step with that number is brought into the active
  // view when it is outside its client area (and shown when a jump asked
  // for it).
  void RefreshStatusLines(int value);
  // A timer of the block window fired.
  void OnFrameTimer(UINT id);
  // Every chain view adds the status requests of what it shows; the sum
  // of their counts.
  int CollectViewStatusRequests(CStatusParamBlock& params);
  // A chain view shows another chain or step: while the display runs its
  // requests are built anew.
  void OnViewShowsOther() {
    OnStatusViewsChanged();
    UpdateFrameCounts();
  }
  // The host's way into the status display: with `show` the displayed
  // step is shown once (following switched on for that jump when it was
  // off); without, following is switched off.
  void SetFollowJump(bool show);

  // ---- going to objects and the host's way in (doc_navigation.cpp) ----
  // Brings an object into view: the first chain view's block window shows
  // the view kind that shows it (with `step`: that step's detail view), the
  // object's figure selected and scrolled into view. The view that shows
  // it; null when the document has no chain view.
  virtual ITqDocView* ShowObject(CLObject* object, CLObject* step);
  // Brings the objects of a jump target into view: with `prepare` first
  // through the block window that shows them (JumpToModelObject), then in
  // the active chain view of the document.
  virtual void ShowModelObject(const CSelectionState& target, bool prepare);
  // The document's block window, as a chain view in it: the active block
  // window when it shows the document, else the first that does; null
  // when the document has no chain view.
  ITqDocView* FindChildFrame();
  // "%u %u %u %u %u": area, object number, element index and two more
  // (the host's cross-reference location). Fewer numbers report 1089, a
  // step or transition that is not there 1088; nothing is shown then.
  virtual void GotoLocation(const std::string& text);
  // One number: the object the block's id map holds for it is shown.
  virtual void GotoObjectNumber(const std::string& text);
  // The host shows the block online: follow flags by `show`, the status
  // display switched on, and every other open document (all without
  // `except`) makes its compiler front anew. Only for a block the host
  // opened online.
  void StartMonitorFromHost(bool show, CTqDoc* except);
  // Host printing: prepares the view that prints item `index` of a print
  // description and answers it. Without a description a chain view
  // prints item 0 with the default options. The item's letter chooses
  // the view kind: a text kind (B, C, I) gets a block window of its own
  // (not shown); a chart kind takes the given view's window for item 0,
  // else a new shown one, whose view of that kind takes the ten print
  // options; the description's last number becomes the print scale. Null
  // when the description does not read, has no such item, or no window
  // or view can be made.
  ITqDocView* ApplyPrintDescription(ITqDocView* view, const std::string& description, int index);
  int GetPrintScale() const { return m_printScale; }
  // Window numbering of the document's block windows: each window's
  // number among those that show the same kind (the same step, the same
  // chain); 0 where it is the only one.
  void UpdateFrameCounts();

  // ---- operand update ----
  void BeginOperandUpdate();
  void EndOperandUpdate();

  // ---- conditions ----
  // 1 when the block's condition language is FBD, else 2.
  LONG GetConditionLanguage() override;
  // The CPU link's flags while its status requests run.
  COnlineDisplayFlags GetOnlineDisplayFlags() override;
  // Null when the condition UI library's propagator could not be made.
  std::shared_ptr<IConditionPropagator> GetPropertyPropagator() override;
  // The program's message bar shows its third tab (the operand list).
  BOOL IsMessageBarOnThirdTab() override;
  // 1 (FBD) or 2 (LAD); other values are refused (FALSE).
  BOOL SetConditionLanguage(int language);
  // The condition toolbar and menu show the document's language.
  void UpdateLanguageToolbar();
  // The accelerator table of the condition language (FBD resource 208,
  // LAD 206), loaded on first use and kept with the document; 0 when the
  // language resources have none.
  HACCEL GetConditionAccelerators();

  // Runs a host verb on an object with the block link's open mode.
  int DoHostVerb(const std::string& verb, HAUTOBJ object, const std::string& parameter, int flags);

  // ---- commands ----
  // The document's own commands (the block window passes them on after its
  // views): the status display (enabled for a usable block that is no
  // source, checked while on) and the host tools, with their enabling.
  // True when handled.
  static constexpr UINT kCmdToggleMonitor = 32807;
  bool OnCmdMsg(UINT id, CCmdTarget::Query query, CCmdUI* ui);
  // The print and print preview commands (32868, 32886), which the program
  // carries out with its windows (and its print manager of the document).
  std::function<bool(UINT id, CCmdTarget::Query query, CCmdUI* ui)> printCommands;
  // Whether printing is enabled, with or without a window with the focus.
  bool IsPrintEnabled(bool focusWindow);
  // The host tools on the block's related objects (host_verbs.h).
  CTqDocHostTools& HostTools() { return *m_hostTools; }
  // The sequencer control (doc_sequencer.h): command 32869 opens and closes
  // its dialog; the controller is made from the instance data block as
  // read from the controller.
  static constexpr UINT kCmdSequencerControl = 32869;
  CDocSequencer& Sequencer() { return *m_sequencer; }
  // The sequencer's controller, when one was made.
  CTqController* GetController();
  // The synchronisation with the process (doc_sync.h): commands 32872 and
  // 32874.
  CDocSync& Sync() { return *m_sync; }
  BOOL EnableSync(BOOL on);
  // The block's linked programs (read when the block was opened).
  CESEProgs& LinkedPrograms() { return m_programs; }

  // ---- what the compile session asks ----
  bool HasBlockLink() override { return m_link != nullptr; }
  HAUTOBJ GetProgramObject() override;
  HAUTOBJ GetContainer() override;
  HAUTOBJ GetBlockObject() override;
  HAUTOBJ GetInstanceDB(bool search) override;
  int32_t GetFBNumber() override;
  void* GetInterfaceObject() override { return m_interfaceEditor.Get(); }
  // IDocCrossReferences: the block folder's cross references with the
  // access, read through the compiler front.
  bool ListCrossReferences(char access, std::vector<CXRefPlace>& places, bool& sorted) override;
  // The cross-reference bar's jump and header mark (xref_lookup.cpp).
  bool IsXRefOperand(const std::string& text) override;
  bool OpenXRefDialog(const std::string& text) override;
  bool HasUnsavedReferenceChanges() override;
  // The operand bar's rows looked up as symbols and selected in the
  // interface (doc_symbols.cpp).
  bool NamesInterfaceSymbol(const std::string& text) override;
  bool SelectInInterface(const std::vector<std::string>& texts) override;

  // The operands go to the host's operand dialog: each text as its last
  // quoted name, or whole; `symbolic` says whether they are symbols.
  void ShowHostOperandDialog(const std::vector<std::string>& operands, bool symbolic);
  // The interface editor selects the named interface symbols.
  bool ApplyInterfaceSelection(const std::vector<std::string>& names);
  // Opens the block that uses an operand (or the block named by the text)
  // through the host: the first entry of the cross references of the
  // operand (filtered by `filter`, an access character, when asked), else
  // the text read as a block address. Without an operand the FB of the
  // block's first linked program is looked up; with neither 7616 is
  // reported.
  bool ShowCrossReferences(const std::string& filter, CLObject* object, const std::string& operand,
                           bool append, bool filtered);
  void* GetMainWindow() override;
  const CCompilerSettings* GetSettings() override;
  const CCompilerSettings* GetApplicationSettings() override;
  char GetMnemonic() override;
  // The interface's declaration text: what the recompile found, else the
  // declarations a source brought with it.
  std::string GetLinkList() override;
  uint32_t GetInputPresenceMask() override { return m_inputPresence; }
  uint32_t GetOutputPresenceMask() override { return m_outputPresence; }
  uint32_t GetSwitchDefaults() override;
  bool IsFromSource() override { return IsSource() != FALSE; }
  bool IsUnsaved() override;
  bool IsNewBlock() override;
  bool IsNewDocument() override;
  uint8_t GetLinkFlag() override;
  bool GetRenewFlag() override;
  std::string GetParentPath() override;
  std::string GetBlockComment() override;
  int32_t GetChangeBits() override;
  bool DiagnosticStructures() override;
  bool IsSecondProductMode() override;
  // The declaration text of the block's interface links, the presence masks
  // and the switch defaults that the recompile found (empty and 0 for a
  // block that was never recompiled).
  void SetInterfaceRecord(const std::string& linkList, uint32_t inputPresence, uint32_t outputPresence,
                          uint32_t switchDefaults);

  // ---- what copy, paste and drag and drop ask ----
  // The clipboard the document's copies go to, handed by the window layer
  // (null: none, a copy to the clipboard fails).
  void AttachClipboard(IClipboardStore* clipboard) { m_clipboard = clipboard; }
  // The maker of the chart figures, handed by the window layer (null: the
  // model makes no figures).
  void AttachFigureFactory(IFigureFactory* factory) { m_figureFactory = factory; }
  IFigureFactory* GetFigureFactory() override { return m_figureFactory; }
  // A payload over that clipboard; a drag's data source is given to it when
  // written.
  std::unique_ptr<IClipboardObj> NewClipboardObj() override;
  // The selection set a drag from one of the document's views started in,
  // while it runs; whether a drop inside the document moved the objects.
  CViewSelSet* GetDragSourceSet() override { return m_dragSource; }
  void SetDragSourceSet(CViewSelSet* set) override { m_dragSource = set; }
  bool IsDropHandled() override { return m_dropHandled; }
  void SetDropHandled(bool handled) override { m_dropHandled = handled; }

  // ---- what the replace commands ask ----
  // The views commit their in-place edits.
  bool FinishViewEdits(int flag) override { return FinishViewEdits(true); }
  void UpdateAllViewsAndObservers(int hint) override { UpdateAllViewsAndObservers(nullptr, hint, nullptr); }
  // Set by changes of actions, structure and permanent lists.
  bool IsRecompileNeeded() override { return m_changes.IsRecompileNeeded(); }
  void SetRecompileNeeded(bool needed) override { m_changes.SetRecompileNeeded(needed); }
  void SetIdleText(const std::string& text) override;

  // ---- CModelDoc and the services it hands the model ----
  CBlock* GetBlock() override { return m_block.get(); }
  BOOL CanAddSteps(CModelDoc&, int n) override { return CanAddSteps(n); }
  BOOL CanAddTransitions(CModelDoc&, int n) override { return CanAddTransitions(n); }
  void RenameReferences(const std::string& oldRef, const std::string& newRef) override;
  void RenameReferenceList(const std::vector<CReferenceRename>& renames) override;
  bool IsStepNumberKnown(int number) override;
  bool IsTransitionNumberKnown(int number) override;
  CCompiler* GetCompiler() override { return m_compiler.get(); }
  BOOL IsContainerMarked() override { return m_link && m_link->IsContainerFlag(); }
  IBlockLink* GetBlockLink() override { return m_link.get(); }
  void RunCommand(ITqCommand& command) override;
  void DoInCurrentCmdList(std::unique_ptr<ITqCommand> command) override;
  // The editing layer's commands, handed down to the model.
  IDeleteCommands* GetDeleteCommands() override;
  // The tree overviews among the document's views.
  std::vector<ITreeOverView*> GetTreeOverViews() override;
  std::unique_ptr<ITqCommand> NewCmdNumbers(CNumbers* numbers, BOOL firstCall) override;
  std::unique_ptr<INumberDlg> NewNumberDlg(ITqView* view, CNumbers* numbers) override;
  std::unique_ptr<ITqCommand> NewCmdZem(CTqCondition* wrapper, LONG record, BOOL withRecord) override;
  std::unique_ptr<IExtendStructure> NewExtendStructure(std::vector<CLObject*>& created, CTqNameTable& names) override;
  BOOL IsOperandUpdatePending() override { return m_opUpdates.IsPending() ? TRUE : FALSE; }
  void DeferOperandFill(const COperandFillRequest& request) override;
  BOOL StopCpuLink() override;
  BOOL SuspendStatus() override;
  void UpdateAllViews() override { UpdateAllViewsAndObservers(nullptr, kHintAll, nullptr); }
  // What the block source import asks (doc_open.cpp).
  BOOL SetTargetFBNumber(WORD number) override;
  BOOL SetTargetBlockName(const std::string& name) override;
  void SetInstanceDBNumber(WORD number) override;
  BOOL HasForeignInstanceDB() override;
  // An automation request of the host takes FB 0; asking the user (the
  // block number dialog) is not built yet.
  BOOL AskTargetFBNumber(WORD& number) override;
  int GetSourceForm() override;
  BOOL PollEscapeKey() override;
  // The linked programs as the source text reads and writes them.
  void SetLinkedPrograms(const std::string& text) override { m_programs.SetFromText(text); }
  std::string GetLinkedProgram(int index) override { return m_programs.GetAt(index); }
  // The block interface as declaration text and its InitVarStat number: the
  // compiler front's while it has a session, else what the block brought.
  BOOL GetInterfaceText(std::string& text, DWORD& number) override;
  // Whether the block needs settings version 5000: a user-defined
  // interface, the mode-switch lock, or a simple action of the extended
  // set (an event beginning with T or C, an assignment); FALSE without a
  // compile session.
  BOOL UsesExtendedActions() override;

 protected:
  void SetCompiler(std::unique_ptr<CCompiler> compiler);
  void SetCpuLink(std::unique_ptr<ITqCpuLink> link) { m_cpuLink = std::move(link); }
  void SetRecompiler(std::unique_ptr<CVK2Recompiler> recompiler);
  // Detaches the status receiver of the online display.
  virtual void DetachStatusReceiver() {}
  // The status display off: the status requests end, the connection
  // closes, the status timer stops and the views show the chart offline.
  void SwitchStatusDisplayOff();
  // A property of all the block's conditions (notation, work mode): through
  // the propagator, or on each condition without one.
  void PutConditionProperty(DISPID id, LONG value);
  // Every condition of the block: interlocks, supervisions, transitions and
  // the permanent conditions.
  void ForEachCondition(const std::function<void(CKop&)>& visit);
  // The framework's own close: marks the document closed and hands it to
  // the window layer.
  void FrameworkClose();
  // Takes over the model, block link, flags and counters of another
  // document (the version-3 document's take-over).
  void TakeOverState(CTqDoc& previous);
  void SetIdle(BOOL idle) { m_idle = idle; }

 private:
  // Counted again only when the model's structure changed (the command
  // states ask on every pass after input).
  int CountNodes(int filter);
  struct CNodeCount {
    const CBlock* block = nullptr;
    int filter = 0;
    uint64_t stamp = 0;
    int count = 0;
  };
  std::array<CNodeCount, 2> m_nodeCounts{};
  CChartChanges ChartChanges() const;
  // A view came or went while the status display runs.
  void OnStatusViewsChanged();
  // The CPU link started the display (0) or not: the display comes on.
  BOOL DisplayStarted(DWORD result);
  // The status display came on (off): the CPU mode proxy attaches to the
  // controller (finds it lost).
  void AttachCpuMode();
  // Attaches the controller's state connection, opened beside the window
  // in the running program.
  void OpenCpuMode(const std::string& path);
  void CheckCpuModeAfterDisplay();

  std::unique_ptr<CBlock> m_block;
  std::unique_ptr<CCompileMessageList> m_messages;
  std::unique_ptr<ITqUndoManager> m_undo;
  std::shared_ptr<CDocConditionPropagator> m_propagator;  // detached when the document goes
  std::unique_ptr<CEditCmdHelper> m_editHelper = std::make_unique<CEditCmdHelper>(this);
  // Goes after the compiler front, which holds it.
  std::unique_ptr<CIfcObjectUpdater> m_ifcUpdater;
  std::unique_ptr<CCompiler> m_compiler;
  std::unique_ptr<CVK2Recompiler> m_recompiler;
  std::unique_ptr<CTqDocRecompileEnv> m_recompileEnv;
  std::unique_ptr<ITqCpuLink> m_cpuLink;
  CCPUModeProxy m_cpuMode;
  // The controller's state connection opened beside the window while the
  // display is on; the one that ended goes at the next (it ends inside its
  // own watch).
  std::unique_ptr<CLinkOpening> m_modeOpening, m_modeOpened;
  void OnModeOpened();
  // What waits for the display that connects (BeginStatusDisplay).
  std::vector<std::function<void()>> m_whenDisplayOn;
  std::unique_ptr<CBlockLink> m_link;
  CDocChangeCounters m_changes;
  IClipboardStore* m_clipboard = nullptr;
  IFigureFactory* m_figureFactory = nullptr;
  CViewSelSet* m_dragSource = nullptr;
  bool m_dropHandled = false;
  CStatusRecord m_status;
  BOOL m_followActiveStep = FALSE;
  BOOL m_followJumpPending = FALSE;
  int m_printScale = 0;
  // The condition accelerators, FBD and LAD, and whether each was loaded.
  std::array<HACCEL, 2> m_conditionAccelerators{};
  std::array<bool, 2> m_conditionAcceleratorsLoaded{};
  BOOL m_followJumpShow = FALSE;
  int m_lastActiveStep = -1;
  bool m_pathPaneRefresh = false;
  int m_pathPaneState = 2;
  BOOL m_keepAfterFailedOpen = FALSE;
  std::function<IConditionControlView*()> m_activeConditionView;
  BOOL m_usable = TRUE;
  BOOL m_openedCleanly = FALSE;
  BOOL m_automationInstance = FALSE;
  bool m_outOfRecentObjects = false;
  int m_openMode = 0;
  BOOL m_editable = TRUE;
  BOOL m_openedForMake = FALSE;
  std::string m_title;
  std::string m_linkList;
  CESEProgs m_programs;
  uint32_t m_inputPresence = 0;
  uint32_t m_outputPresence = 0;
  uint32_t m_switchDefaults = 0;
  CDocViewList m_views;
  COpUpdateCache m_opUpdates{this};
  // Opening, saving and closing.
  BOOL m_idle = TRUE;
  BOOL m_busySaving = FALSE;
  BOOL m_userInterrupt = FALSE;
  BOOL m_importFailed = FALSE;
  BOOL m_importedCleanly = FALSE;
  BOOL m_closed = FALSE;
  BOOL m_onlineMatchesOffline = TRUE;
  BOOL m_extendedInterfaceMode = FALSE;
  bool m_choosingOperand = false;  // an operand choice is showing
  std::string m_idleText;
  std::string m_pathName;
  HAUTSET m_pageLayoutSet = nullptr;
  HAUTOBJ m_pageLayout = nullptr;
  int m_pageLayoutHandle = 0;
  tk::com::ComPtr<IDispatch> m_interfaceEditor;
  std::unique_ptr<IHostDialog> m_hostDialog;
  std::unique_ptr<CTqDocHostTools> m_hostTools;
  std::unique_ptr<CDocSequencer> m_sequencer;
  std::unique_ptr<CDocSync> m_sync;
  CBackgroundCheck m_check;
  ICheckNotify* m_checkNotify = nullptr;
};

// The text of a 6-byte host time stamp, "dd.mm.yyyy hh:mm:ss";
// "01.01.1984 00:00:00" for a stamp that is no valid time.
std::string HostTimeText(const unsigned char stamp[6]);

// The document being opened, else null (the active block window's document
// comes with the frames).
CTqDoc* GetActiveTqDoc();
// Set by the opening for its duration.
void SetOpeningTqDoc(CTqDoc* doc);
