/*
 * Ties one open block to the services around it: the constructor enters the document in the
 * model's service table and makes the block and its helpers, while the front, the block link and
 * the CPU link can be absent and are tested before use. The display methods change the shared
 * m_status and pass the change on to conditions, timers, views and title; answers of the
 * controller come back through OnDisplayConnected, OnModeOpened and the timers. A background check
 * works through the front, so DropCompiler ends that check before it takes ModelLock, which the
 * check itself waits for.
 */
#include "app/doc/tq_doc.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <utility>

#include "app/doc/cond_propagator.h"
#include "app/doc/doc_app.h"
#include "app/doc/doc_commands.h"
#include "app/doc/doc_hooks.h"
#include "app/doc/doc_recompile_env.h"
#include "app/doc/doc_sequencer.h"
#include "app/doc/doc_sync.h"
#include "app/doc/host_db.h"
#include "app/doc/host_verbs.h"
#include "app/doc/ifc_object_updater.h"
#include "app/doc/ifx_items.h"
#include "app/doc/link_opening.h"
#include "app/doc/xref.h"
#include "edit/clipboard/clip_paste.h"
#include "edit/commands/cmd_change.h"
#include "edit/commands/cmd_delete.h"
#include "edit/commands/cmd_numbers.h"
#include "edit/commands/tq_command.h"
#include "front/compile_session.h"
#include "front/compiler_front.h"
#include "front/tq_error.h"
#include "model/act_list.h"
#include "model/block_source.h"
#include "model/kop.h"
#include "model/net_iterator.h"
#include "model/operand_table.h"
#include "model/step.h"
#include "model/text_search.h"
#include "model/transition.h"
#include "online/compile_records.h"
#include "online/job_manager.h"
#include "online/kop_statements.h"
#include "online/recompile.h"
#include "online/tq_cpu.h"
#include "platform/base/not_built.h"
#include "platform/com/safearray.h"
#include "platform/resources/language_resources.h"

namespace {

// What GetActiveTqDoc returns. SetOpeningTqDoc sets it from outside, and the destructor borrows it
// for the time of the teardown; the document is not owned here.
std::atomic<CTqDoc*> g_openingDoc{nullptr};

constexpr LONG kConditionFBD = 1;
constexpr LONG kConditionLAD = 2;
// The conditions' work modes: editing, and the status display's.
constexpr LONG kConditionEdit = 1;
constexpr LONG kConditionOnline = 2;
constexpr int32_t kSettingFBD = 226;
constexpr int32_t kSettingLAD = 227;

}  // namespace

CTqDoc* GetActiveTqDoc() { return g_openingDoc.load(); }
void SetOpeningTqDoc(CTqDoc* doc) { g_openingDoc.store(doc); }

// ---- life ---------------------------------------------------------------------------

CTqDoc::CTqDoc() {
  // The table is filled before the block is made, so that the block finds its services from the
  // start. The entries point at this object itself and are good only as long as it lives.
  CModelDocServices& services = ServicesToFill();
  services.numbering = this;
  services.compileFront = this;
  services.commands = this;
  services.conditions = this;
  services.operandTables = this;
  services.notices = this;
  services.neighbours = this;
  services.chartXml = this;
  services.sourceWriter = this;
  services.sourceImport = this;
  services.crossReferences = this;
  services.textSearch = this;
  m_recompileEnv = std::make_unique<CTqDocRecompileEnv>(*this);
  m_propagator = CDocConditionPropagator::Create();
  m_block = std::make_unique<CBlock>(this);
  m_messages = std::make_unique<CCompileMessageList>(m_block.get(), 0);
  m_hostTools = std::make_unique<CTqDocHostTools>(*this);
  m_sequencer = std::make_unique<CDocSequencer>(*this);
  m_sync = std::make_unique<CDocSync>(*this);
  CDocAppState& app = DocApp();
  ++app.documentLocks;
  // The flag is used up by the first document made after it was set; the next one opens as an
  // ordinary document.
  if (app.makePending) {
    m_openedForMake = TRUE;
    app.makePending = false;
  }
}

CTqDoc::~CTqDoc() {
  // The background check reads the model: it ends before anything goes.
  m_check.RequestCancel();
  m_check.Wait();
  for (HACCEL table : m_conditionAccelerators)
    if (table) DestroyAcceleratorTable(table);
  // For the rest of the teardown GetActiveTqDoc gives this document, so that code which looks it
  // up meets the one being taken down. The last line puts the previous one back, or null when that
  // was this document.
  CTqDoc* previous = g_openingDoc.exchange(this);
  if (CModelDoc* active = GetActiveModelDoc(); active == this) SetActiveModelDoc(nullptr);
  m_opUpdates.Clear();
  // The sequencer control and the CPU link end their jobs and status
  // requests on the chart and the front.
  m_sync.reset();
  m_sequencer.reset();
  m_cpuLink.reset();
  m_compiler.reset();
  m_recompiler.reset();
  m_link.reset();
  // The set is made the current one before it is closed. An automation instance leaves the set
  // open and merely forgets the handle.
  if (m_pageLayoutSet && !m_automationInstance) {
    AUTSetCurrentObjectSet(m_pageLayoutSet);
    AUTOSCloseObjectSet(m_pageLayoutSet);
  }
  m_pageLayoutSet = nullptr;
  m_messages.reset();
  // The commands of the history refer to the model: they go first.
  m_undo.reset();
  m_block.reset();
  // Conditions kept elsewhere (a document that took the block over) keep
  // the propagator but no longer reach this document through it.
  if (m_propagator) m_propagator->Detach();
  --DocApp().documentLocks;
  g_openingDoc.store(previous == this ? nullptr : previous);
}

void CTqDoc::AttachBlockLink(std::unique_ptr<CBlockLink> link) {
  m_link = std::move(link);
  UpdateTitle();
}

void CTqDoc::UpdateTitle() {
  // The title depends on the link and on the display state, so whoever changes one of them calls
  // this afterwards. Without a link the title is empty.
  m_title = m_link ? m_link->GetTitle(0, m_status.displayOn != FALSE) : std::string();
  if (auto& refresh = DocApp().refreshCaptions) refresh();
}

void CTqDoc::SetCompiler(std::unique_ptr<CCompiler> compiler) {
  // The lock keeps other users of ModelLock away while the front is exchanged. A null front is
  // allowed; a real one gets this document as the host of its questions about called blocks.
  std::lock_guard lock(ModelLock());
  m_compiler = std::move(compiler);
  if (m_compiler) m_compiler->SetCallCheckHost(this);
}

namespace {

// German texts of the front's questions for a program without its
// resource files.
std::string CallCheckFormat(int stringId) {
  // The resource text wins; the texts below serve when it can't be loaded. An id that is known to
  // neither gives an empty string.
  if (auto text = tk::resources::AppResources().LoadString(static_cast<UINT>(stringId))) return *text;
  switch (stringId) {
    case 50274: return "Der Instanz-Datenbaustein %s fehlt.\nSoll er erzeugt werden?";
    case 50275: return "Der Datenbaustein %s ist keine Instanz des Aufrufs %s.\nSoll er neu erzeugt werden?";
    case 50276:
      return "Der Instanz-Datenbaustein %s passt nicht zur Schnittstelle des aufgerufenen Bausteins.\n"
             "Soll er neu erzeugt werden?";
    case 50277: return "Der Instanz-Datenbaustein %s konnte nicht erzeugt werden.";
    case CCompiler::kStrCopyCalledBlock:
      return "Der aufgerufene Baustein %s fehlt im Projekt.\nSoll er aus seiner Standardbibliothek kopiert werden?";
    case CCompiler::kStrCopyCalledBlockFailed:
      return "Der Baustein %s konnte nicht aus seiner Standardbibliothek kopiert werden (%s).";
    default: return {};
  }
}

// The text with each "%s" replaced by the next argument in turn.
std::string CallCheckText(int stringId, const std::vector<std::string>& args) {
  // "Block %s calls %s" with the one argument "FB1" gives "Block FB1 calls ": a placeholder
  // without an argument leaves nothing behind. Inserted text is not scanned again, so a "%s"
  // within an argument stays as it is.
  const std::string format = CallCheckFormat(stringId);
  std::string text;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format.compare(i, 2, "%s") == 0) {
      if (next < args.size()) text += args[next++];
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

}  // namespace

bool CTqDoc::IsHostDriven() { return DocApp().automationRequest || DocApp().makeRunning; }

bool CTqDoc::AskYesNo(int stringId, const std::vector<std::string>& args) {
  const std::string text = CallCheckText(stringId, args);
  // With no message box there is nobody to ask: the question goes to stderr and the answer is no,
  // so nothing is created or copied without consent.
  if (!DocApp().messageBox) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return false;
  }
  return DocApp().messageBox(text, true);
}

void CTqDoc::ShowMessage(int stringId, const std::vector<std::string>& args) {
  const std::string text = CallCheckText(stringId, args);
  if (DocApp().messageBox)
    DocApp().messageBox(text, false);
  else
    std::fprintf(stderr, "%s\n", text.c_str());
}

tk::com::ComPtr<IIfxEditor> CTqDoc::GetInterface() const {
  tk::com::ComPtr<IIfxEditor> editor;
  if (m_interfaceEditor)
    m_interfaceEditor->QueryInterface(IIfxEditor::iid, reinterpret_cast<void**>(&editor));
  return editor;
}

// Gives nothing when the editor, its root or the item can't be had. A single property that fails
// to read just leaves its field at the default.
std::optional<tk::online::ErrorHooks::InterfaceItem> CTqDoc::DescribeInterfaceItem(LONG identity) const {
  tk::com::ComPtr<IIfxEditor> editor = GetInterface();
  tk::com::ComPtr<IIfxItem> root;
  if (!editor || FAILED(editor->get_RootItem(&root)) || !root) return std::nullopt;
  tk::com::ComPtr<IIfxItem> item = ifx_items::FindById(root.Get(), identity);
  if (!item) return std::nullopt;
  tk::online::ErrorHooks::InterfaceItem shown;
  LONG section = 0;
  if (SUCCEEDED(item->get_SectionKind(&section))) shown.sectionCode = section;
  shown.name = ifx_items::NameOf(item.Get());
  tk::com::Bstr comment;
  if (SUCCEEDED(item->get_Comment(&comment))) shown.text = tk::com::BstrToUtf8(comment);
  // An array value: its element (lower bound, 1) is the number shown.
  tk::com::Variant value;
  if (SUCCEEDED(item->get_InitialValue(&value)) && (value.vt & VT_ARRAY) && value.parray &&
      SafeArrayGetDim(value.parray) == 2) {
    LONG low = 0;
    SafeArrayGetLBound(value.parray, 1, &low);
    LONG indices[2] = {low, 1};
    // Only two array types give a number: 32-bit integers directly, and variants when their
    // element converts to one. For other types shownNumber keeps its default.
    if (value.vt == (VT_ARRAY | VT_I4)) {
      LONG number = 0;
      if (SUCCEEDED(SafeArrayGetElement(value.parray, indices, &number))) shown.shownNumber = number;
    } else if (value.vt == (VT_ARRAY | VT_VARIANT)) {
      tk::com::Variant element;
      if (SUCCEEDED(SafeArrayGetElement(value.parray, indices, static_cast<VARIANT*>(&element))) &&
          SUCCEEDED(element.ChangeType(VT_I4)))
        shown.shownNumber = element.lVal;
    }
  }
  return shown;
}

// Made at the first call that finds an interface editor, then kept; until then each call gives
// null and the next one tries again. The callbacks read m_block and m_compiler when they run, so
// they follow a front that was replaced meanwhile.
CIfcObjectUpdater* CTqDoc::GetIfcObjectUpdate() {
  if (!m_ifcUpdater) {
    tk::com::ComPtr<IIfxEditor> editor = GetInterface();
    if (!editor) return nullptr;
    CIfcObjectUpdater::Source source;
    source.block = [this] { return m_block.get(); };
    source.compiler = [this] { return m_compiler.get(); };
    source.beginProgress = [](UINT text, int range) {
      if (auto& begin = DocApp().beginProgress) begin(text, range);
    };
    source.stepProgress = [] {
      if (auto& step = DocApp().stepProgress) step();
    };
    source.endProgress = [] {
      if (auto& end = DocApp().progressText) end(0);
    };
    m_ifcUpdater =
        std::make_unique<CIfcObjectUpdater>(std::move(source), editor.Get(), DocApp().interfaceUpdate);
  }
  return m_ifcUpdater.get();
}

void CTqDoc::AttachInterfaceUpdater() {
  std::lock_guard lock(ModelLock());
  // Needed again for each new front, as the updater is set on the front itself. Without an
  // interface editor the front is given null.
  if (m_compiler) m_compiler->SetInterfaceUpdater(GetIfcObjectUpdate());
}

void CTqDoc::SetRecompiler(std::unique_ptr<CVK2Recompiler> recompiler) { m_recompiler = std::move(recompiler); }
void CTqDoc::DeleteRecompiler() { m_recompiler.reset(); }

void CTqDoc::DefineChartNames() {
  // RecreateCompiler calls this with ModelLock held, so that lock must let the same thread take it
  // twice.
  std::lock_guard lock(ModelLock());
  if (!m_compiler) return;
  // Each name registers itself, so that it knows the front holds it.
  CNetIterator nodes(m_block.get(), kFilterStepsAndTransitions, kModeColumnFirst, nullptr);
  for (CNode* node : nodes) {
    if (node->IsStep())
      static_cast<CStep*>(node)->GetNameString().Parse(m_compiler.get(), nullptr);
    else if (node->IsTransition())
      static_cast<CTransition*>(node)->GetNameString().Parse(m_compiler.get(), nullptr);
  }
}

void CTqDoc::DropCompiler() {
  // The background check works through the front: it ends before the front
  // goes (and before the model lock is taken, which it waits for).
  m_check.RequestCancel();
  m_check.Wait();
  std::lock_guard lock(ModelLock());
  m_compiler.reset();
}

// Replaces the front and brings it up to the present chart: the new front knows nothing, so the
// step and transition names are registered first and the check runs over the chart after that. If
// no front could be made, the document stays without one.
void CTqDoc::RecreateCompiler() {
  DropCompiler();
  std::lock_guard lock(ModelLock());
  CreateCompiler();
  if (!m_compiler) return;
  DefineChartNames();
  tk::doc::Progress(50188);
  CKopStatements conditions;
  CModelRecordSource source(*m_block, &conditions);
  m_compiler->Check(source);
  tk::doc::Progress(0);
}

void CTqDoc::SetIdleText(const std::string& text) {
  m_idleText = text;
  if (auto& idle = DocApp().idleText) idle(*this, text);
}

void CTqDoc::FrameworkClose() {
  if (m_closed) return;
  // Set before the hook runs, so that a close which comes back here during the closing ends at
  // once.
  m_closed = TRUE;
  if (auto& close = DocApp().closeDocument) close(*this);
}

// Moves the block's content, the link and the state of `previous` into this document, for example
// the open mode and the changes. Afterwards the previous document has neither link nor front and
// is fit just to be destroyed. The interface editor is shared, not moved. No front is made here:
// the caller has to see to that.
void CTqDoc::TakeOverState(CTqDoc& previous) {
  // The previous document's check ends before its front goes.
  previous.m_check.RequestCancel();
  previous.m_check.Wait();
  // Taken only after the wait above: the check needs this lock to finish, so waiting for it with
  // the lock held would block for good.
  std::lock_guard lock(ModelLock());
  m_openedCleanly = previous.m_openedCleanly;
  m_block->TakeOver(*previous.m_block);
  m_block->SetDocument(this);
  // The conditions taken over follow this document's propagator.
  ForEachCondition([this](CKop& kop) {
    if (CTqCondition* wrapper = kop.GetTqCondition()) wrapper->ConnectPropagator(m_propagator);
  });
  m_link = std::move(previous.m_link);
  // The library compiles a block through one front at a time: the previous
  // document's front goes with its link.
  previous.m_compiler.reset();
  m_status.displayOn = previous.m_status.displayOn;
  m_cpuMode.Assign(previous.m_cpuMode);
  m_usable = previous.m_usable;
  m_automationInstance = previous.m_automationInstance;
  m_openMode = previous.m_openMode;
  m_changes.TakeOver(previous.m_changes);
  m_interfaceEditor = previous.m_interfaceEditor;
}

// ---- changes ------------------------------------------------------------------------

void CTqDoc::ClearChanges() {
  m_changes.Clear();
  UpdateTitle();
}

// A source counts each recorded change, while a block goes by its change mask.
BOOL CTqDoc::IsUnchanged() const { return IsSource() ? m_changes.GetTotal() == 0 : GetChangeMask() == 0; }

// ---- state --------------------------------------------------------------------------

bool CTqDoc::IsReadOnlyOrOnline() { return (m_link && m_link->IsReadOnly()) || m_status.displayOn; }

int CTqDoc::CountNodes(int filter) {
  // Two slots, one for steps and one for other filters. A count is reused while block, filter and
  // structure stamp all match; a change of the chart moves the stamp and leads to a new walk.
  CNodeCount& kept = m_nodeCounts[filter == kFilterSteps ? 0 : 1];
  const uint64_t stamp = ModelStructureStamp();
  if (kept.block == m_block.get() && kept.filter == filter && kept.stamp == stamp && kept.block != nullptr)
    return kept.count;
  CNetIterator nodes(m_block.get(), filter, kModeColumnFirst, nullptr);
  kept = {m_block.get(), filter, stamp, static_cast<int>(nodes.size())};
  return kept.count;
}

BOOL CTqDoc::CanAddSteps(int n) {
  if (IsReadOnlyOrOnline() || !m_editable) return FALSE;
  // The limit itself may be reached: two steps below kMaxSteps, n = 2 is accepted and n = 3
  // refused.
  return CountNodes(kFilterSteps) + n <= kMaxSteps;
}

BOOL CTqDoc::CanAddTransitions(int n) {
  if (IsReadOnlyOrOnline() || !m_editable) return FALSE;
  return CountNodes(kFilterTransitions) + n <= kMaxTransitions;
}

// ---- undo ----------------------------------------------------------------------------

namespace {
ITqUndoManager& Manager(const std::unique_ptr<ITqUndoManager>& undo) {
  // The undo methods can't work without a manager, so they stop here rather than pass for an empty
  // history.
  if (!undo) NotBuilt("the undo manager of the document (CExtUndoManager)");
  return *undo;
}
void Beep() {
  if (auto& beep = DocApp().beep) beep();
}
}  // namespace

ITqCommandList* CTqDoc::GetCurrentCmdList() { return Manager(m_undo).GetCommandList(); }
BOOL CTqDoc::CanUndo() { return Manager(m_undo).CanUndo(); }
BOOL CTqDoc::CanRedo() { return Manager(m_undo).CanRedo(); }
void CTqDoc::EndCommandGroup() { Manager(m_undo).CommitCommand(); }

BOOL CTqDoc::Undo(bool reselect) {
  ITqUndoManager& undo = Manager(m_undo);
  if (!undo.CanUndo()) {
    Beep();
    return FALSE;
  }
  // Fetched before the undo: afterwards the manager names the command before it, and the wrong
  // object would be shown.
  ITqCommand* command = undo.GetUndoCommand();
  BOOL result = undo.Undo();
  if (reselect && command) ShowUndoneObject(command);
  return result;
}

BOOL CTqDoc::Redo(bool reselect) {
  ITqUndoManager& undo = Manager(m_undo);
  if (!undo.CanRedo()) {
    Beep();
    return FALSE;
  }
  BOOL result = undo.Redo();
  // Here the command is fetched after the redo, because the command just redone is now the next
  // one to undo.
  if (reselect)
    if (ITqCommand* command = undo.GetUndoCommand()) ShowUndoneObject(command);
  return result;
}

void CTqDoc::ShowUndoneObject(ITqCommand* command) {
  // The selection the command leaves is brought into the active chain
  // view, around an update of every view.
  auto* done = dynamic_cast<CTqCommand*>(command);
  // Only commands of this base class know the selection they leave; after others the views are not
  // touched here.
  if (done == nullptr) return;
  CSelectionState state;
  done->GetSelectionAfter(state);
  ShowModelObject(state, true);
  UpdateAllViewsAndObservers(nullptr, kHintNewModel, nullptr);
  ShowModelObject(state, false);
}

void CTqDoc::RunCommand(ITqCommand& command) {
  if (!m_undo) return IDocCommands::RunCommand(command);  // not built: throws
  m_undo->Run(command);
}

std::vector<ITreeOverView*> CTqDoc::GetTreeOverViews() {
  std::vector<ITreeOverView*> trees;
  for (ITqDocView* view : GetViews())
    if (ITreeOverView* tree = view->GetTreeOverView()) trees.push_back(tree);
  return trees;
}

IDeleteCommands* CTqDoc::GetDeleteCommands() {
  // The delete commands keep no state of their own: one for every document.
  static CEditDeleteCommands& commands = *new CEditDeleteCommands;
  return &commands;
}

std::unique_ptr<INumberDlg> CTqDoc::NewNumberDlg(ITqView* view, CNumbers* numbers) {
  // Null when the application gave no maker for the dialog, so the caller must test the result.
  return DocApp().newNumberDlg ? DocApp().newNumberDlg(view, numbers) : nullptr;
}

std::unique_ptr<ITqCommand> CTqDoc::NewCmdNumbers(CNumbers* numbers, BOOL firstCall) {
  return std::make_unique<CCmdNumbers>(this, numbers, firstCall);
}

std::unique_ptr<ITqCommand> CTqDoc::NewCmdZem(CTqCondition* wrapper, LONG record, BOOL withRecord) {
  // Without `withRecord` the number passed in is ignored and the command gets 0.
  auto command = std::make_unique<CCmdZem>(this, wrapper, withRecord ? record : 0);
  command->SetNamedByRecord(withRecord);
  return command;
}

std::unique_ptr<IClipboardObj> CTqDoc::NewClipboardObj() { return NewEditClipboardObj(m_clipboard); }

std::unique_ptr<IExtendStructure> CTqDoc::NewExtendStructure(std::vector<CLObject*>& created, CTqNameTable& names) {
  return NewEditExtendStructure(created, names, this);
}

void CTqDoc::DoInCurrentCmdList(std::unique_ptr<ITqCommand> command) {
  ITqCommandList* list = m_undo ? m_undo->GetCommandList() : nullptr;
  if (!list) return IDocCommands::DoInCurrentCmdList(std::move(command));  // not built: throws
  list->DoAndKeep(std::move(command));
}

// ---- views ---------------------------------------------------------------------------

void CTqDoc::AddView(ITqDocView* view) {
  m_views.Add(view);
  // The order matters: the view list is settled first, and only then are the status requests and
  // the timer fitted to it.
  OnChangedViewList();
  OnStatusViewsChanged();
}

void CTqDoc::RemoveView(ITqDocView* view) {
  m_views.Remove(view);
  OnChangedViewList();
  OnStatusViewsChanged();
}

void CTqDoc::OnStatusViewsChanged() {
  if (!m_status.displayOn) return;
  // The views ask for what they show: the requests are built anew, and the
  // status timer runs on the chain view that is first now.
  if (m_cpuLink && m_cpuLink->IsRunning()) m_cpuLink->RestartRequests();
  RestartStatusTimer();
}

void CTqDoc::UpdateAllViewsAndObservers(ITqDocView* sender, LPARAM hint, void* hintObject) {
  m_views.UpdateAllViews(sender, hint, hintObject);
}

void CTqDoc::OnChangedViewList() {
  const std::vector<ITqDocView*>& views = GetViews();
  // An empty list doesn't close the document, but a list of message views alone does. As this runs
  // after each added view as well, a chart view has to come before a message view unless
  // m_keepAfterFailedOpen is set.
  if (views.empty() || m_keepAfterFailedOpen) return;
  bool onlyMessages =
      std::all_of(views.begin(), views.end(), [](ITqDocView* v) { return v->IsMessageView(); });
  if (onlyMessages) CloseDocument();
}

// Ends the text edit in each chain view and stops at the first one that refuses; the views after
// it keep their edits open. The caller must give up its own action on false.
bool CTqDoc::FinishViewEdits(bool commit) {
  const std::vector<ITqDocView*>& views = GetViews();
  std::vector<ITqDocView*> chains;
  for (ITqDocView* view : views)
    if (view->IsChainView()) chains.push_back(view);
  bool focusElsewhere = std::any_of(views.begin(), views.end(),
                                    [](ITqDocView* v) { return v->HasFocus() && !v->IsChainView(); });
  // The focus is brought back to a chain view before the edits end, if another kind of view has
  // it.
  if (focusElsewhere && !chains.empty()) chains.front()->SetFocus();
  for (ITqDocView* view : chains)
    if (!view->EndTextEdit(commit, 2)) return false;
  return true;
}

// ---- titles and status ------------------------------------------------------------------

std::string CTqDoc::GetDecoratedTitle(bool decorate) const {
  if (!decorate) return m_title;
  // A title "FB10" with the display on and a change recorded is shown as "@FB10 *". The marks go
  // on a copy, so m_title stays plain.
  std::string title = m_status.displayOn ? "@" + m_title : m_title;
  if (GetChangeMask() != 0) title += " *";
  return title;
}

int CTqDoc::GetCpuModeState() const {
  // The order of the tests sets the priority. The two flags come before the modes, and state 7
  // stands until the first status cycle has run. Mode bits that match both masks[2] and masks[1]
  // give 3, not 2, since masks[1] is tested last. No match gives 0, as does a display that is off.
  const CStatusRecord& s = m_status;
  if (!s.displayOn || s.masks[0] == 0) return 0;
  if (s.firstFlag) return 6;
  if (s.secondFlag) return 5;
  if (m_cpuLink && m_cpuLink->GetStatusCycleCount() == 0) return 7;
  DWORD bits = s.modeBits;
  if (s.masks[0] & bits) return 1;
  if (s.masks[2] & bits) return 3;
  if (s.masks[3] & bits) return 4;
  if (s.masks[1] & bits) return 2;
  return 0;
}

// Tells two cases apart: a running link is stopped and the answer is FALSE; a display that is on
// without a running link loses its receiver and the answer is TRUE. displayOn stays as it was in
// both, so this is no replacement for SwitchStatusDisplayOff.
BOOL CTqDoc::StopStatus() {
  bool running = m_cpuLink && m_cpuLink->IsRunning();
  if (running) m_cpuLink->Stop();
  if (m_status.displayOn && !running) {
    DetachStatusReceiver();
    return TRUE;
  }
  return FALSE;
}

BOOL CTqDoc::OnToggleMonitor() {
  m_status.errorWord = 0;
  if (m_status.connecting) {
    // A caller that waits: the connection begun is not waited for.
    m_status.connecting = FALSE;
    m_whenDisplayOn.clear();
    if (m_cpuLink) m_cpuLink->CancelConnect();
  }
  if (m_status.displayOn) {
    SwitchStatusDisplayOff();
    return TRUE;
  }
  // This way the display starts within the call, while BeginStatusDisplay may leave the connection
  // on its way. Without a CPU link the result is 1, which DisplayStarted takes as a failure.
  return DisplayStarted(m_cpuLink ? m_cpuLink->StartDisplay() : 1);
}

void CTqDoc::EndStatusDisplay() {
  if (m_status.displayOn || m_status.connecting) SwitchStatusDisplayOff();
}

BOOL CTqDoc::OnToggleMonitorCommand() {
  // A second command while the connection is on its way calls it off and starts nothing, unlike
  // OnToggleMonitor, which goes on to connect at once. The functions that waited for the display
  // are dropped.
  if (m_status.connecting) {
    m_status.connecting = FALSE;
    m_whenDisplayOn.clear();
    if (m_cpuLink) m_cpuLink->CancelConnect();
    UpdateAllViewsAndObservers(nullptr, kHintAll, nullptr);
    return TRUE;
  }
  if (m_status.displayOn || !m_cpuLink) return OnToggleMonitor();
  return BeginStatusDisplay();
}

// `then` runs at once if the display is on or starts within this call, and waits in
// m_whenDisplayOn while a connection is on its way. If the start fails, it is dropped. TRUE
// therefore means begun, not yet on.
BOOL CTqDoc::BeginStatusDisplay(std::function<void()> then) {
  if (m_status.connecting) {
    if (then) m_whenDisplayOn.push_back(std::move(then));
    return TRUE;
  }
  if (!m_status.displayOn) {
    if (!m_cpuLink) return OnToggleMonitor();
    m_status.errorWord = 0;
    const DWORD r = m_cpuLink->BeginDisplay();
    if (r == ITqCpuLink::kDisplayConnecting) {
      m_status.connecting = TRUE;
      if (then) m_whenDisplayOn.push_back(std::move(then));
      // The CPU pane shows the wait.
      UpdateAllViewsAndObservers(nullptr, kHintAll, nullptr);
      return TRUE;
    }
    if (!DisplayStarted(r)) return FALSE;
  }
  if (then) then();
  return TRUE;
}

void CTqDoc::OnDisplayConnected(DWORD result) {
  // The cancelling methods clear this flag, so a result that arrives after a cancel is ignored.
  if (!m_status.connecting) return;
  m_status.connecting = FALSE;
  // The list is emptied before its functions run, so that one of them can queue a new function
  // without disturbing the loop.
  std::vector<std::function<void()>> then = std::exchange(m_whenDisplayOn, {});
  if (!DisplayStarted(result)) {
    UpdateAllViewsAndObservers(nullptr, kHintAll, nullptr);
    return;
  }
  // Tested before each function, because an earlier one may have switched the display off again.
  for (const std::function<void()>& next : then)
    if (m_status.displayOn) next();
}

BOOL CTqDoc::DisplayStarted(DWORD result) {
  // Any result but 0 is a failure: the display stays off and only the title is refreshed.
  if (result != 0) {
    UpdateTitle();
    return FALSE;
  }
  // Set before the calls below, because the title reads it and OnModeOpened takes a state
  // connection only while it is set.
  m_status.displayOn = TRUE;
  PutConditionProperty(CDocConditionPropagator::kWorkMode, kConditionOnline);
  AttachCpuMode();
  m_pathPaneRefresh = true;
  if (auto& online = DocApp().statusBarOnline) online(true);
  RestartStatusTimer();
  UpdateAllViewsAndObservers(nullptr, kHintAll, nullptr);
  UpdateTitle();
  return TRUE;
}

BOOL CTqDoc::OnSelectInstanceDB() {
  if (m_status.displayOn || !m_link) return FALSE;
  auto& ask = DocApp().askInstanceDB;
  if (!ask) return FALSE;
  const WORD db = m_link->GetDBNumber();
  // Without an instance data block the block's own number is proposed: block 12 with db 0 gives
  // "DB12", while db 30 gives "DB30".
  std::string text = "DB" + std::to_string(db ? db : m_link->GetNumber());
  // A name the link refuses leads to a beep and a new question, which starts from the text last
  // entered. The loop ends with a name accepted or with the question cancelled.
  while (ask(*m_link, text)) {
    if (m_link->TakeInstanceDBName(text)) {
      UpdateTitle();
      return TRUE;
    }
    if (auto& beep = DocApp().beep) beep();
  }
  return FALSE;
}

// Serves a display that is on as well as one still connecting. Functions that wait for the display
// are dropped unrun. The chain views lose both their timers, so that no late tick works on a link
// that is already disconnected.
void CTqDoc::SwitchStatusDisplayOff() {
  // The synchronisation and the sequencer's jobs run with the status
  // display.
  if (m_sync) m_sync->EnableSync(FALSE);
  if (m_sequencer) m_sequencer->OnStatusDisplayOff();
  if (m_cpuLink) {
    m_cpuLink->Stop();
    m_cpuLink->Disconnect();
  }
  // Kept because the flag is cleared before it is needed. A connection that was only on its way
  // had not yet changed the conditions or the status bar, so there is nothing to put back.
  const bool wasOn = m_status.displayOn != FALSE;
  m_status.displayOn = FALSE;
  m_status.connecting = FALSE;
  m_whenDisplayOn.clear();
  m_status.errorWord = 0;
  if (wasOn) {
    PutConditionProperty(CDocConditionPropagator::kWorkMode, kConditionEdit);
    CheckCpuModeAfterDisplay();
  }
  if (auto& online = DocApp().statusBarOnline; online && wasOn) online(false);
  for (ITqDocView* view : GetViews())
    if (view->IsChainView()) {
      view->KillTimer(kStatusTimer);
      view->KillFrameTimer(kFollowTimer);
    }
  UpdateAllViewsAndObservers(nullptr, kHintAll, nullptr);
  UpdateTitle();
}

void CTqDoc::AttachCpuMode() {
  // Taken from the link in every case: if the document has a mode already, the connection opened
  // along with the display is let go at the end of this method.
  std::optional<CCPUModeOpening> opened = m_cpuLink ? m_cpuLink->TakeOpenedMode() : std::nullopt;
  if (!m_cpuMode.HasMode()) {
    // Without a controller the document shows it online without a state.
    // The state connection opened with the display's connection is taken
    // without waiting for the controller again.
    const CBlockLink::COnlinePath* path = m_link ? m_link->UpdateOnlinePath() : nullptr;
    // The connection is used only if it leads to the controller the link names now; otherwise a
    // new one is opened for the present path.
    if (path && opened && opened->path == path->path)
      m_cpuMode.Attach(std::move(*opened));
    else if (path)
      OpenCpuMode(path->path);
  } else if (m_cpuMode.IsConnected()) {
    m_cpuMode.RefreshForceState();
  }
}

void CTqDoc::OpenCpuMode(const std::string& path) {
  // An opening still on its way serves.
  if (m_modeOpening) return;
  if (const auto& watch = DocApp().watchReadable) {
    // The finished opening that OnModeOpened set aside can go now, outside its own callback.
    m_modeOpened.reset();
    m_modeOpening = std::make_unique<CLinkOpening>(watch, path, [this] { OnModeOpened(); });
    if (m_modeOpening->Started()) return;
    m_modeOpening.reset();
  }
  // Reached when there is no watch or no thread to be had: the mode is then attached by its path
  // within this call.
  m_cpuMode.Attach(path);
}

void CTqDoc::OnModeOpened() {
  // The opening goes later: this runs inside its own watch.
  m_modeOpened = std::move(m_modeOpening);
  std::optional<CCPUModeOpening> opened = m_modeOpened->TakeMode();
  // A display switched off meanwhile, or one that has its mode by now,
  // takes nothing: the connection goes.
  const CBlockLink::COnlinePath* path = m_link ? m_link->UpdateOnlinePath() : nullptr;
  // The path is compared because the link may name another controller by the time the opening
  // ends.
  if (!opened || !m_status.displayOn || m_cpuMode.HasMode() || !path || opened->path != path->path) return;
  if (!m_cpuMode.Attach(std::move(*opened))) return;
  UpdateAllViewsAndObservers(nullptr, kHintAll, nullptr);
}

bool CTqDoc::IsForceStateReadable() {
  return m_cpuMode.IsConnected() && m_cpuMode.HasMode() && m_cpuMode.IsForceSupported();
}

void CTqDoc::OnRefreshForceState() {
  if (IsForceStateReadable()) m_cpuMode.RefreshForceState();
}

// 2 stands for no indicator: neither link nor display is online, or forcing isn't supported. 0
// means that forcing is active; 1 covers the rest, including a state that can't be read for want
// of a connection.
int CTqDoc::GetForceIndicator() {
  const bool online = m_link && m_link->IsOnline();
  if ((!online && !m_status.displayOn) || !m_cpuMode.IsForceSupported()) return 2;
  return m_cpuMode.IsConnected() && m_cpuMode.HasMode() && m_cpuMode.IsForceActive() ? 0 : 1;
}

void CTqDoc::CheckCpuModeAfterDisplay() {
  const CBlockLink::COnlinePath* path = m_link ? m_link->UpdateOnlinePath() : nullptr;
  if (!path)
    m_cpuMode.Detach();
  else if (m_cpuMode.IsConnected() && !m_cpuMode.IsAnswering())
    // Every document of that controller shows it as disconnected. What the
    // state job knows tells it: a stopped controller holds no window.
    m_cpuMode.ConnectionLost();
}

int CTqDoc::UpdateOnlinePathPane() {
  // While the path can be read, each call reads it again. The first failure sets the state to 2
  // and stops the reading until DisplayStarted asks for it anew, so a repaint doesn't try a
  // missing path over and over.
  if (m_pathPaneRefresh) {
    const bool read = m_link && m_link->UpdateOnlinePath() != nullptr;
    m_pathPaneRefresh = read;
    m_pathPaneState = read ? 1 : 2;
  }
  return m_pathPaneState;
}

void CTqDoc::OnStatusTimer() {
  if (!m_status.displayOn || !m_cpuLink) return;
  // A result other than 0 ends the display, and the method returns at once: the sequencer and the
  // synchronisation get no tick after they were told that the display is off.
  if (m_cpuLink->OnStatusTimer() != 0) {
    SwitchStatusDisplayOff();
    return;
  }
  m_sequencer->OnStatusTick();
  m_sync->OnStatusTick();
}

void CTqDoc::OnViewTimer(UINT id) {
  if (id == kStatusTimer)
    OnStatusTimer();
  else if (id == ::kAnswerTimer && m_cpuLink)
    m_cpuLink->OnAnswerTimer();
}

// ---- following the active step ----------------------------------------------------------

ITqDocView* CTqDoc::FindChildFrame() {
  ITqDocView* first = nullptr;
  for (ITqDocView* view : GetViews()) {
    if (!view->IsChainView()) continue;
    if (view->IsInActiveFrame()) return view;
    if (!first) first = view;
  }
  return first;
}

void CTqDoc::SetStatusRefresh(int value) {
  // A step that was reported before changes nothing. A new one restarts the delay, so while steps
  // follow each other quickly the chart stays put, and OnFrameTimer shows the step stored last.
  if (!m_followActiveStep || value == m_lastActiveStep) return;
  if (ITqDocView* view = FindChildFrame()) {
    view->KillFrameTimer(kFollowTimer);
    view->SetFrameTimer(kFollowTimer, kFollowDelayMs);
  }
  m_lastActiveStep = value;
}

void CTqDoc::RefreshStatusLines(int value) {
  // Following that a jump switched on ends with the jump.
  if (m_followJumpPending && m_followActiveStep) m_followActiveStep = FALSE;
  // A value of 0 or less finds no step and moves no view, yet the jump flags below are cleared all
  // the same, so the jump is over.
  CNode* step = m_block && value > 0 ? m_block->FindNode(0, value) : nullptr;
  if (step) {
    for (ITqDocView* view : GetViews())
      if (view->IsChainView() && view->IsActiveView()) {
        view->FollowObject(step, false);
        break;
      }
    if (m_followJumpShow) ShowObject(step, nullptr);
  }
  m_followJumpPending = FALSE;
  m_followJumpShow = FALSE;
}

void CTqDoc::OnFrameTimer(UINT id) {
  if (id != kFollowTimer) return;
  // One-shot: it runs again at the next change of the displayed step.
  for (ITqDocView* view : GetViews())
    if (view->IsChainView()) view->KillFrameTimer(kFollowTimer);
  if (m_status.displayOn) RefreshStatusLines(m_lastActiveStep);
}

int CTqDoc::CollectViewStatusRequests(CStatusParamBlock& params) {
  int added = 0;
  for (ITqDocView* view : GetViews())
    if (view->IsChainView()) added += view->BuildStatusRequest(params);
  return added;
}

void CTqDoc::OnToggleFollowStep() {
  for (ITqDocView* view : GetViews())
    if (view->IsChainView()) view->KillFrameTimer(kFollowTimer);
  // Following that only a jump had switched on is turned into lasting following; without a pending
  // jump the command simply switches between on and off.
  m_followActiveStep = m_followActiveStep && !m_followJumpPending ? FALSE : TRUE;
  m_followJumpPending = FALSE;
  // No step has this number, so the next step reported counts as a change and is shown even if it
  // is the same as before.
  m_lastActiveStep = -1;
  // The displayed step is asked for only while following: the requests
  // are built anew at the next tick of the status timer.
  if (m_cpuLink && m_cpuLink->IsRunning()) m_cpuLink->RestartRequests();
  if (m_status.displayOn) RestartStatusTimer();
}

void CTqDoc::SetFollowJump(bool show) {
  const BOOL before = m_followActiveStep;
  // A jump needs the active step once. If following is off, it is switched on with the pending
  // mark, and RefreshStatusLines switches it off again; if the user had it on, no mark is set and
  // it stays on after the jump.
  if (show) {
    m_followJumpShow = TRUE;
    if (!m_followActiveStep) {
      m_followJumpPending = TRUE;
      m_followActiveStep = TRUE;
      m_lastActiveStep = -1;
    }
  } else {
    m_followActiveStep = FALSE;
  }
  // The requests depend on whether following is on, so they are rebuilt only when this call
  // changed that.
  if (before != m_followActiveStep && m_cpuLink && m_cpuLink->IsRunning()) m_cpuLink->RestartRequests();
}

BOOL CTqDoc::StopCpuLink() {
  // Only the requests end here: displayOn stays set, and the connection is not given up as it is
  // in SwitchStatusDisplayOff.
  if (!m_cpuLink || !m_cpuLink->IsRunning()) return FALSE;
  m_cpuLink->Stop();
  return TRUE;
}

BOOL CTqDoc::SuspendStatus() {
  // The counterpart of StopCpuLink: while the link still runs, nothing is detached and the answer
  // is FALSE.
  if (!m_status.displayOn || (m_cpuLink && m_cpuLink->IsRunning())) return FALSE;
  DetachStatusReceiver();
  return TRUE;
}

// ---- operand update -------------------------------------------------------------------------

void CTqDoc::BeginOperandUpdate() { m_opUpdates.Begin(); }

void CTqDoc::DeferOperandFill(const COperandFillRequest& request) {
  if (!m_opUpdates.IsPending()) NotBuilt("a refill handed to a document without an operand update");
  m_opUpdates.Defer(request);
}

void CTqDoc::EndOperandUpdate() { m_opUpdates.End(); }

// ---- conditions ---------------------------------------------------------------------------

LONG CTqDoc::GetConditionLanguage() {
  // Every setting other than the FBD one counts as LAD, so an unknown value still gives a usable
  // notation.
  return m_block->GetSettings().conditionEditor == kSettingFBD ? kConditionFBD : kConditionLAD;
}

COnlineDisplayFlags CTqDoc::GetOnlineDisplayFlags() {
  return m_cpuLink ? m_cpuLink->GetOnlineDisplayFlags() : COnlineDisplayFlags{};
}

BOOL CTqDoc::IsMessageBarOnThirdTab() {
  auto& ask = DocApp().messageBarOnThirdTab;
  return ask && ask() ? TRUE : FALSE;
}

HACCEL CTqDoc::GetConditionAccelerators() {
  static constexpr UINT kTables[] = {208, 206};  // FBD, LAD
  const std::size_t i = GetConditionLanguage() == kConditionFBD ? 0 : 1;
  if (!m_conditionAcceleratorsLoaded[i]) {
    // Marked before the attempt, so a table that is missing from the resources is looked for once
    // and the handle stays null. Each notation has its own slot, and the destructor frees the
    // tables made here.
    m_conditionAcceleratorsLoaded[i] = true;
    const std::optional<tk::resources::AcceleratorResource> table =
        tk::resources::AppResources().LoadAccelerators(kTables[i]);
    if (table && !table->entries.empty()) {
      std::vector<ACCEL> entries;
      for (const tk::resources::AcceleratorEntry& e : table->entries)
        entries.push_back(ACCEL{e.flags, e.key, e.cmd});
      m_conditionAccelerators[i] = CreateAcceleratorTable(entries.data(), static_cast<int>(entries.size()));
    }
  }
  return m_conditionAccelerators[i];
}

BOOL CTqDoc::SetConditionLanguage(int language) {
  // Other values are refused before anything is changed, so that the conditions and the block's
  // setting can't drift apart.
  if (language != kConditionFBD && language != kConditionLAD) return FALSE;
  // The conditions made so far (and their controls) show their networks in
  // the new notation too; the block's setting serves those made later.
  PutConditionProperty(CDocConditionPropagator::kNotation, language);
  m_block->GetSettings().SetConditionEditor(language == kConditionFBD ? kSettingFBD : kSettingLAD);
  UpdateLanguageToolbar();
  UpdateAllViewsAndObservers(nullptr, kHintAll, nullptr);
  return TRUE;
}

std::shared_ptr<IConditionPropagator> CTqDoc::GetPropertyPropagator() { return m_propagator; }

void CTqDoc::PutConditionProperty(DISPID id, LONG value) {
  // The propagator passes the value on by itself. Without one, each condition of the chart is set
  // directly, and any id but kNotation is then taken as the work mode.
  if (m_propagator) {
    m_propagator->Put(id, value);
    return;
  }
  ForEachCondition([id, value](CKop& kop) {
    condserver::ICondition* condition = kop.ConditionObject();
    if (!condition) return;
    if (id == CDocConditionPropagator::kNotation)
      condition->put_Language(value);
    else
      condition->put_WorkMode(value);
  });
}

// Visits the interlock and supervision of the steps, the conditions of the transitions and the
// permanent conditions before and after the chart. Missing conditions are skipped, so `visit` gets
// a valid object. Permanent calls are no conditions and drop out at the cast.
void CTqDoc::ForEachCondition(const std::function<void(CKop&)>& visit) {
  auto apply = [&visit](CKop* kop) {
    if (kop) visit(*kop);
  };
  for (CNode* node : CNetIterator(m_block.get(), kFilterStepsAndTransitions, kModeColumnFirst, nullptr)) {
    if (node->IsStep()) {
      auto* step = static_cast<CStep*>(node);
      apply(step->GetInterlock());
      apply(step->GetSupervision());
    } else if (auto* transition = dynamic_cast<CTransition*>(node)) {
      apply(transition->GetCondition());
    }
  }
  for (const BOOL atBegin : {TRUE, FALSE})
    for (int i = 0; i < m_block->GetPermanentCount(atBegin); ++i)
      apply(dynamic_cast<CKop*>(m_block->GetPermanentOp(i, atBegin)));
}

void CTqDoc::UpdateLanguageToolbar() {
  if (DocApp().updateLanguageToolbar) DocApp().updateLanguageToolbar(*this);
}

int CTqDoc::DoHostVerb(const std::string& verb, HAUTOBJ object, const std::string& parameter, int flags) {
  if (!object) return AUT_E_ARG;
  std::string path = HostPathOf(object);
  int rc = AUTDoVerb(object, verb.c_str(), nullptr, parameter.c_str(), m_link ? m_link->GetHostOpenMode() : 0,
                     path.c_str(), flags);
  // A failed verb is logged here, and its code still goes back to the caller. A null object is
  // refused earlier, without an entry.
  if (rc != AUT_OK) {
    CTqError error;
    error.Log(26, 0, 3, "cmnerr", 26);
  }
  return rc;
}

void CTqDoc::RestartStatusTimer() {
  // The first chain view carries the 200 ms timer for the whole document. The old timer is killed
  // first, so the period starts anew; with no chain view open there are no ticks.
  for (ITqDocView* view : GetViews())
    if (view->IsChainView()) {
      view->KillTimer(kStatusTimer);
      view->SetTimer(kStatusTimer, 200);
      return;
    }
}

bool CTqDoc::IsPrintEnabled(bool focusWindow) {
  CDocCommandFacts facts = DocCommandFacts(*this);
  // The focus is the one fact the caller decides; the others are taken from the document as it
  // stands. A command without a state counts as disabled.
  facts.focusWindow = focusWindow;
  const std::optional<CDocCommandState> state = DocCommandState(kCmdPrint, facts);
  return state && state->enabled;
}

// Offers a command in a fixed order: the print hook, the general document commands, the host
// tools, and last the document's own commands. True means that the search for a handler ends here,
// even if the command did nothing. The online comparison is split: its update is answered here,
// while its execution goes to the host tools.
bool CTqDoc::OnCmdMsg(UINT id, CCmdTarget::Query query, CCmdUI* ui) {
  if ((id == kCmdPrint || id == kCmdPrintPreview || id == kCmdPageSetup) && printCommands) return printCommands(id, query, ui);
  if (OnDocumentCommand(*this, id, query, ui)) return true;
  const bool own = id == kCmdDownload || id == kCmdCreateInstanceDB || id == kCmdSelectInstanceDB ||
                   id == kCmdToggleFollowStep || id == kCmdSequencerControl || id == CDocSync::kCmdSync ||
                   id == CDocSync::kCmdSyncReload || id == kCmdToggleMonitor || id == kCmdSyncCancel;
  // The host tools carry out their commands themselves; the comparison of
  // the online and offline block is enabled as the document's commands are.
  if (!own && !(id == kCmdCompareOnline && query == CCmdTarget::Query::update))
    return m_hostTools->OnCmdMsg(id, query, ui);
  if (query == CCmdTarget::Query::update) {
    if (ui) UpdateDocumentCommand(*this, id, *ui);
    return true;
  }
  // A query that neither updates nor executes just asks whether there is a handler, and for these
  // commands there is.
  if (query != CCmdTarget::Query::execute) return true;
  switch (id) {
    case kCmdDownload:
      OnDownload();
      break;
    case kCmdCreateInstanceDB:
      OnCreateInstanceDB();
      break;
    case kCmdSelectInstanceDB:
      OnSelectInstanceDB();
      break;
    case kCmdToggleFollowStep:
      OnToggleFollowStep();
      break;
    case kCmdSequencerControl:
      m_sequencer->OnSequencerControl();
      break;
    case CDocSync::kCmdSync:
      m_sync->OnSync();
      break;
    case CDocSync::kCmdSyncReload:
      m_sync->OnSyncReload();
      break;
    case kCmdToggleMonitor:
      // A download waiting for its controller changes what the display
      // would show: the display waits until it has ended.
      if (!(m_link && m_link->IsDownloading())) OnToggleMonitorCommand();
      break;
    case kCmdSyncCancel:
      // A chart view takes 32873 first (it activates the marked steps);
      // without one the command ends the synchronisation as the dialog's
      // cancel does.
      if (m_sync->GetManager()) EnableSync(FALSE);
      break;
    default:
      break;
  }
  return true;
}

CTqController* CTqDoc::GetController() { return m_sequencer->GetController(); }

BOOL CTqDoc::EnableSync(BOOL on) { return m_sync->EnableSync(on); }

// ---- the compile session's environment ----------------------------------------------------

HAUTOBJ CTqDoc::GetProgramObject() { return m_link ? m_link->GetProgram() : nullptr; }

HAUTOBJ CTqDoc::GetContainer() {
  if (!m_link) return nullptr;
  // The online container serves only a block that exists online alone. GetInstanceDB goes by
  // IsOnline instead, so a link that is online but not online-only gives the offline container
  // together with the online data block.
  return m_link->IsOnlineOnly() ? m_link->GetOnlineContainerObject() : m_link->GetOfflineContainer();
}

HAUTOBJ CTqDoc::GetBlockObject() { return m_link ? m_link->GetBlockObject() : nullptr; }

HAUTOBJ CTqDoc::GetInstanceDB(bool search) {
  if (!m_link) return nullptr;
  return m_link->IsOnline() ? m_link->GetOnlineInstanceDB(search) : m_link->GetOfflineInstanceDB(search);
}

int32_t CTqDoc::GetFBNumber() { return m_link ? m_link->GetNumber() : 0; }
void* CTqDoc::GetMainWindow() { return DocApp().mainWindow; }
// A pointer into the block, not a copy: later changes show through it, and it must not be kept
// beyond the block's life.
const CCompilerSettings* CTqDoc::GetSettings() { return &m_block->GetSettings(); }
const CCompilerSettings* CTqDoc::GetApplicationSettings() { return &DocApp().compilerSettings; }
char CTqDoc::GetMnemonic() { return DocApp().mnemonic; }
bool CTqDoc::IsUnsaved() { return m_link && (m_link->IsCreatedBlock() || m_link->IsCreatedSource()); }
bool CTqDoc::IsNewBlock() { return m_link && m_link->IsCreatedBlock(); }
bool CTqDoc::IsNewDocument() { return m_link && m_link->IsCreatedSource(); }
uint8_t CTqDoc::GetLinkFlag() { return m_link && m_link->IsContainerFlag() ? 1 : 0; }
std::string CTqDoc::GetParentPath() { return m_link ? m_link->GetParentPath() : std::string(); }
std::string CTqDoc::GetBlockComment() { return m_block->GetComment(); }
bool CTqDoc::DiagnosticStructures() { return DocApp().diagnosticStructures; }
bool CTqDoc::IsSecondProductMode() { return DocApp().secondProductMode; }

CChartChanges CTqDoc::ChartChanges() const {
  auto any = [&](std::initializer_list<CTqDocChangeKind> kinds) {
    return std::any_of(kinds.begin(), kinds.end(),
                       [&](CTqDocChangeKind k) { return m_changes.Has(k) != FALSE; });
  };
  // Several kinds of change fall into one group. Supervision counts with the actions, while the
  // interlock counts with the transitions' conditions; a new kind must be put into a group here,
  // or GetChangeBits won't see it.
  CChartChanges c;
  c.comments = any({kChangeBlockComment, kChangeStepComment});
  c.actions = any({kChangeAction, kChangeSupervision, kChangePermanentContent});
  c.structure = any({kChangeStructure, kChangePermanentList, kChangeCompilerSettings});
  c.settingsPage = any({kChangeSettingsPage});
  c.interfaceChanged = any({kChangeInterface});
  c.conditions = any({kChangeInterlock, kChangeTransition});
  c.recompiled = any({kChangeRecompiled});
  return c;
}

int32_t CTqDoc::GetChangeBits() {
  return ChartChangeBits(ChartChanges(), GetSettings(), IsNewBlock(), IsContainerMarked() != FALSE);
}

std::string CTqDoc::GetLinkList() {
  if (!m_linkList.empty() || !m_block) return m_linkList;
  // The interface link reads the declarations line by line, each ending in
  // CR LF.
  const std::string source = m_block->GetInterfaceSource();
  std::string text;
  // Leaves room for the inserted CRs: 1600 characters reserve 1700. More short lines than that
  // merely make the string grow.
  text.reserve(source.size() + source.size() / 16);
  for (std::size_t i = 0; i < source.size(); ++i) {
    // Only a bare LF gets a CR, so "A\nB\r\nC" becomes "A\r\nB\r\nC" and a text that already has
    // both is left unchanged.
    if (source[i] == '\n' && (i == 0 || source[i - 1] != '\r')) text += '\r';
    text += source[i];
  }
  return text;
}

uint32_t CTqDoc::GetSwitchDefaults() {
  // Without what the recompile found, the mode switches start as the
  // block's source set them.
  if (m_linkList.empty() && m_block && !m_block->GetInterfaceSource().empty())
    return m_block->GetInitVarStat();
  return m_switchDefaults;
}

BOOL CTqDoc::GetInterfaceText(std::string& text, DWORD& number) {
  // A front with a session knows the interface best. Otherwise the block's own source and its
  // initial switches serve, and without a block the text is empty and the number 0, still with
  // TRUE.
  if (m_compiler && m_compiler->HasSession()) return m_compiler->GetInterfaceText(text, number);
  text = m_block ? m_block->GetInterfaceSource() : std::string();
  number = m_block ? m_block->GetInitVarStat() : 0;
  return TRUE;
}

BOOL CTqDoc::UsesExtendedActions() {
  // Without a session the answer is FALSE, whatever the chart holds.
  if (!m_compiler || !m_compiler->HasSession() || !m_block) return FALSE;
  const CCompilerSettings& settings = m_block->GetSettings();
  // The settings alone can decide, which saves the walk over the chart. Otherwise one action that
  // is not a call suffices, if its operator is an extended event or its first operand holds an
  // assignment.
  if (settings.fbInterface == source_settings::kUserDefined || settings.modeSwitchLock) return TRUE;
  CNetIterator steps(m_block.get(), kFilterSteps, kModeColumnFirst, nullptr);
  for (CNode* node : steps) {
    CActList* list = static_cast<CStep*>(node)->GetActList();
    for (int i = 0; list && i < list->GetCount(); ++i) {
      CActItem* item = list->GetItem(i);
      if (item == nullptr || item->IsCall()) continue;
      if (tk::online::IsExtendedActionEvent(item->GetOperator().GetText()) ||
          tk::online::HasAssignment(item->GetOperand1().GetText()))
        return TRUE;
    }
  }
  return FALSE;
}

void CTqDoc::SetInterfaceRecord(const std::string& linkList, uint32_t inputPresence, uint32_t outputPresence,
                                uint32_t switchDefaults) {
  // Once this list holds text, GetLinkList and GetSwitchDefaults answer from the values stored
  // here and no longer from the block's source. Storing an empty list brings the source back into
  // use.
  m_linkList = linkList;
  m_inputPresence = inputPresence;
  m_outputPresence = outputPresence;
  m_switchDefaults = switchDefaults;
}

// ---- what the model asks -----------------------------------------------------------------------

void CTqDoc::RenameReferences(const std::string& oldRef, const std::string& newRef) {
  CTextSearch search(this);
  search.RenameReferences(oldRef, newRef);
}

void CTqDoc::RenameReferenceList(const std::vector<CReferenceRename>& renames) {
  CTextSearch search(this);
  search.RenameReferences(renames);
}

bool CTqDoc::IsStepNumberKnown(int number) {
  std::lock_guard lock(ModelLock());
  // The front gives known numbers an index above 0. Without a front no number is known, so false
  // doesn't prove that the chart lacks the step.
  return m_compiler && m_compiler->GetStepIndex(number) > 0;
}

bool CTqDoc::IsTransitionNumberKnown(int number) {
  std::lock_guard lock(ModelLock());
  return m_compiler && m_compiler->GetTransitionIndex(number) > 0;
}

IMainFrame* CTqDoc::GetMainFrame() { return DocApp().mainFrame; }

// ---- the block's cross references for the local references ---------------------------

bool CTqDoc::ListCrossReferences(char access, std::vector<CXRefPlace>& places, bool& sorted) {
  // Both results are reset first, so a caller that gets false finds an empty list and not the
  // places of an earlier call.
  places.clear();
  sorted = false;
  CBlockLink* link = GetLink();
  if (!link || !link->GetOfflineContainer() || !m_compiler) return false;
  CXRefFilter filter;
  filter.SetAccess(access);
  CXRefList list;
  // Only a negative result is a failure: a block without references gives true and an empty list.
  if (list.Build(m_compiler.get(), link->GetOfflineContainer(), filter) < 0) return false;
  // The places in the editor's language.
  const char letter = tk::resources::AppResources().Language();
  for (const CXRefEntry& entry : list.Entries()) {
    const CXRefFields f = entry.Fields();
    CXRefPlace place;
    place.area = f.area;
    place.width = f.width;
    place.blockNumber = f.blockNumber;
    place.byteAddress = f.byteAddress;
    place.bit = f.bit;
    place.blockName = entry.GetBlockName();
    // An entry without a location text is still listed; hasLocation tells the caller not to rely
    // on its name and location.
    place.hasLocation = entry.GetLocationText(letter, place.name, place.location) != FALSE;
    places.push_back(std::move(place));
  }
  sorted = list.IsSorted();
  return true;
}
