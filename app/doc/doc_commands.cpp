/*
 * Decides when a document's commands are enabled and checked, and carries out a part of them. For
 * an update, the document's state is first read into a plain record of facts, a decision that
 * looks at nothing else turns the record into enabled and check values, and these are applied to
 * the menu or toolbar item. For an execution, the routing function calls a local handler, the
 * document itself or a hook of the application state. The error title and the host's trace buffer
 * are shared by the commands, so handlers set them up before they start work.
 */
#include "app/doc/doc_commands.h"

#include "app/doc/block_link.h"
#include "app/doc/doc_app.h"
#include "app/doc/doc_sequencer.h"
#include "app/doc/doc_sync.h"
#include "app/doc/tq_doc.h"
#include "front/tq_error.h"
#include "host/objbase/aut.h"
#include "platform/base/not_built.h"

namespace {

// Same values as conditionNotation in the application state; they are both compared with the
// document's condition language and passed to it.
constexpr LONG kNotationFbd = 1;
constexpr LONG kNotationLad = 2;
// The link took no block of the number the user gave.
constexpr LONG kErrBlockNumberRefused = 7404;

CDocCommandState On(bool enabled) { return {enabled, -1}; }
// A check of 0 still draws the item unchecked, whereas the -1 from On leaves the item's check
// alone.
CDocCommandState Checked(bool enabled, bool check) { return {enabled, check ? 1 : 0}; }

void BeginCommand(UINT id) {
  // The error title is the menu text of the command; the host's trace
  // buffer starts empty.
  if (DocApp().setErrorTitle) DocApp().setErrorTitle(id);
  if (HAUTTRACE trace = AUTGetActiveTraceBuffer()) AUTResetTraceBuffer(trace);
}

void OnSave(CTqDoc& doc) {
  BeginCommand(kCmdFileSave);
  CBlockLink* link = doc.GetLink();
  // A block that lives only in the controller is saved under a new name.
  if (link && link->IsOnlineOnly()) {
    doc.SaveAsFromSave();
    return;
  }
  doc.DoSave(doc.GetPathName(), TRUE);
  doc.UpdateTitle();
}

// A source's target block gets another number: a different one is given
// to the link, which forgets the instance data block of the old one.
void OnChangeBlockNumber(CTqDoc& doc) {
  BeginCommand(kCmdBlockNumber);
  CBlockLink* link = doc.GetLink();
  if (link == nullptr) return;
  if (!DocApp().askBlockNumber) NotBuilt("the block number dialog");
  // The dialog edits this copy, so a cancelled dialog or an unchanged number leaves the link as it
  // was.
  WORD number = link->GetNumber();
  if (!DocApp().askBlockNumber(number) || number == link->GetNumber()) return;
  // The instance data block is reset and the change counted only after the link took the number.
  // Going from 5 to 7 sets the data block number to 0 and adds one compile setting change; a
  // refused 7 does neither.
  if (doc.SetTargetFBNumber(number)) {
    link->ChangeDBNumber(0);
    doc.AddCompilerSettingChanges(1);
  } else {
    // Constructing the object is what shows the message; nothing else is done with it.
    CTqError refused(kErrBlockNumberRefused, kCmdBlockNumber, 3);
  }
  doc.UpdateTitle();
}

// The host's properties of the block's object: what the host reports
// changed counts as a change of the block comment, so that the block is
// saved anew.
void OnEditObjectProperties(CTqDoc& doc) {
  BeginCommand(kCmdObjectProperties);
  CBlockLink* link = doc.GetLink();
  // Without a link or a block object there is nothing to show properties of, and the command ends
  // silently.
  HAUTOBJ object = link ? link->GetBlockObject() : nullptr;
  if (object == nullptr) return;
  if (DocApp().writeProtected) {
    // The host shows the properties of a copy entered into a project set
    // of its own; the write-protected block counts no change.
    constexpr int kVerbOnCopy = 0x10000;
    HAUTSET set = AUTOpenObjectSet(AUT_SET_PROJECT);
    // The copy is null when the set did not open or did not take the object; the verb is then
    // skipped, but a set that did open is still closed below. The set stays open until the verb
    // has returned.
    if (HAUTOBJ copy = set ? AUTOSEnterObjectSet(set, object) : nullptr)
      doc.DoHostVerb("EDITATTR", copy, link->GetParentPath(), kVerbOnCopy);
    if (set) AUTOSCloseObjectSet(set);
    doc.UpdateTitle();
    return;
  }
  const int rc = doc.DoHostVerb("EDITATTR", object, link->GetParentPath(), 0);
  bool changed = rc == AUT_OK;
  if (link->IsSource()) {
    // A source says so in its own attribute.
    int made = 0;
    // For a source this replaces the verb's result altogether: a verb that returned AUT_OK counts
    // no change if the attribute can't be read or is 0, and a failed verb counts one if the
    // attribute is set.
    changed = AUTGetLongAttribute(object, AUT_ATTR_SOURCE_MADE, &made) == AUT_OK && made != 0;
  }
  if (changed) doc.AddBlockCommentChanges(1);
  doc.UpdateTitle();
}

}  // namespace

// Depends on nothing but its arguments, so a caller may fill in facts by hand. A command that is
// known but not available gives a disabled state, not nullopt.
std::optional<CDocCommandState> DocCommandState(UINT id, const CDocCommandFacts& f) {
  switch (id) {
    case kCmdCompileSource:
      return On(f.source && !f.readOnly && f.offlineContainer && f.usable);
    case kCmdDownload:
      // Needs both containers and an online block matching the offline one, and is held back while
      // the status display or another download runs.
      return On(f.offlineContainer && f.onlineContainer && f.usable && !f.statusOn &&
                f.onlineMatchesOffline && !f.writeProtected && !f.downloading);
    case kCmdToggleStatus:
      // Does not depend on statusOn, because the same command also switches a running display off.
      return Checked(f.usable && !f.source && !f.downloading, f.cpuConnected);
    case kCmdChooseInstanceDB:
      return On(f.usable && !f.statusOn && !f.source && !f.writeProtected);
    case kCmdPageSetup:
      return On(true);
    case kCmdCreateInstanceDB:
      return On(!f.statusOn && f.offlineContainer && f.usable && !f.writeProtected);
    case kCmdObjectProperties:
      return On(f.projectEntry && !f.statusOn);
    case kCmdSaveAsSource:
    case kCmdCompareOnline:
      return On(!f.source && !f.writeProtected);
    case kCmdFileSaveAs:
      return On(!f.readOnly && f.usable);
    case kCmdCheckBlock:
      return On(f.usable && !f.statusOn);
    case kCmdNoAction:
      return On(false);
    case kCmdPrint:
    case kCmdPrintPreview:
      // DocCommandFacts leaves focusWindow false, so the caller must supply the focus for these
      // two to be enabled.
      return On(f.editable && f.focusWindow && !f.statusOn);
    case CTqDoc::kCmdSequencerControl:
      return Checked(!f.source && !f.writeProtected && !f.downloading, f.controlDialogOpen);
    case kCmdSync:
      // The compile option decides whether it is enabled, an existing manager whether it is
      // checked; reload and cancel below need the manager alone.
      return Checked(!f.source && f.syncAllowed && !f.downloading, f.syncManager);
    case kCmdSyncReload:
    case kCmdSyncCancel:
      return On(f.syncManager);
    case kCmdMessageBar:
      return Checked(true, f.messageBarVisible);
    case kCmdBlockNumber:
      return On(f.source && !f.readOnly);
    case kCmdFileSave:
      return On(f.usable && !f.readOnly && !f.statusOn);
    case kCmdConditionFbd:
      return Checked(true, f.fbd);
    case kCmdConditionLad:
      // The exact opposite of the FBD check, so one of the two is always marked; without a block
      // fbd is false and LAD is the marked one.
      return Checked(true, !f.fbd);
    case kCmdCpuModeAction:
      // Checked while inputs are forced.
      return Checked(f.cpuModeReady, f.forcing);
    case kCmdFollowStep:
      // The check goes off while a jump is pending, although following is still on.
      return Checked(true, f.following && !f.jumpPending);
    case kCmdUndo:
      return On(f.canUndo);
    case kCmdRedo:
      return On(f.canRedo);
    case kCmdStoreLayout:
    case kCmdRestoreLayout:
    case kCmdOnlineLog:
      return On(true);
    case kCmdFileClose:
      return On(f.idle);
    default:
      return std::nullopt;
  }
}

// Facts taken from the link stay false when the document has none, which disables the commands
// that require them.
CDocCommandFacts DocCommandFacts(CTqDoc& doc) {
  CDocCommandFacts f;
  CBlockLink* link = doc.GetLink();
  f.usable = doc.IsUsable() != FALSE;
  f.statusOn = doc.IsStatusDisplayOn() != FALSE;
  f.source = doc.IsSource() != FALSE;
  f.idle = doc.IsIdle() != FALSE;
  f.editable = doc.IsEditable() != FALSE;
  f.following = doc.IsFollowingActiveStep() != FALSE;
  f.jumpPending = doc.IsFollowJumpPending() != FALSE;
  f.readOnly = link && link->IsReadOnly();
  f.unchanged = doc.IsUnchanged() != FALSE;
  f.writeProtected = DocApp().writeProtected;
  f.offlineContainer = link && link->GetOfflineContainer();
  f.onlineContainer = link && link->GetOnlineContainerObject();
  f.onlineMatchesOffline = doc.OnlineMatchesOffline() != FALSE;
  f.projectEntry = link && link->GetProjectEntry();
  // The undo manager is tested first, so CanUndo and CanRedo are not asked without one.
  f.canUndo = doc.GetUndoManager() && doc.CanUndo();
  f.canRedo = doc.GetUndoManager() && doc.CanRedo();
  // Pressed while the display connects too: pressed again, it cancels.
  f.cpuConnected = (doc.GetCpuLink() && doc.GetCpuLink()->IsRunning()) || doc.IsConnectingToController();
  f.fbd = doc.GetBlock() && doc.GetConditionLanguage() == kNotationFbd;
  // The settings are dereferenced only once a block is known to exist; keep this order.
  f.syncAllowed = doc.GetBlock() && doc.GetSettings()->syncAvail;
  f.syncManager = doc.Sync().GetManager() != nullptr;
  f.controlDialogOpen = doc.Sequencer().IsControlDialogWanted();
  f.cpuModeReady = doc.IsForceStateReadable();
  // The indicator's zero is the value that means inputs are forced.
  f.forcing = doc.GetForceIndicator() == 0;
  f.downloading = link && link->IsDownloading();
  return f;
}

void UpdateDocumentCommand(CTqDoc& doc, UINT id, CCmdUI& ui) {
  const std::optional<CDocCommandState> state = DocCommandState(id, DocCommandFacts(doc));
  // A command unknown to DocCommandState is disabled here, just like an unavailable one.
  ui.Enable(state && state->enabled ? TRUE : FALSE);
  if (!state || state->check < 0) return;
  // The condition notation is a choice of two.
  if (id == kCmdConditionFbd || id == kCmdConditionLad)
    ui.SetRadio(state->check ? TRUE : FALSE);
  else
    ui.SetCheck(state->check);
}

bool OnDocumentCommand(CTqDoc& doc, UINT id, CCmdTarget::Query query, CCmdUI* ui) {
  // This list and the switch below belong together: a command added only to the switch is never
  // reached. Commands that have a state above but are not listed, such as download or undo, return
  // false and are left to other handlers.
  if (id != kCmdFileSave && id != kCmdFileSaveAs && id != kCmdCheckBlock && id != kCmdConditionFbd &&
      id != kCmdConditionLad && id != kCmdNoAction && id != kCmdBlockNumber && id != kCmdObjectProperties &&
      id != kCmdSaveAsSource && id != kCmdCompileSource && id != kCmdStoreLayout && id != kCmdRestoreLayout &&
      id != kCmdCpuModeAction && id != kCmdOnlineLog)
    return false;
  if (query == CCmdTarget::Query::update) {
    // The command counts as handled even without an item to update.
    if (ui) UpdateDocumentCommand(doc, id, *ui);
    return true;
  }
  // Any other query is answered with true, which claims the command without running it.
  if (query != CCmdTarget::Query::execute) return true;
  switch (id) {
    case kCmdFileSave:
      OnSave(doc);
      break;
    case kCmdBlockNumber:
      OnChangeBlockNumber(doc);
      break;
    case kCmdObjectProperties:
      OnEditObjectProperties(doc);
      break;
    case kCmdFileSaveAs:
      doc.OnFileSaveAs();
      break;
    case kCmdSaveAsSource:
      doc.OnSaveAsSource();
      break;
    case kCmdCompileSource:
      doc.OnCompileSource();
      break;
    case kCmdCheckBlock:
      BeginCommand(id);
      doc.CheckBlock(2);
      break;
    case kCmdCpuModeAction:
      // The force state read again now, not at the force job's next answer.
      BeginCommand(id);
      doc.OnRefreshForceState();
      break;
    case kCmdOnlineLog:
      BeginCommand(id);
      if (!DocApp().showOnlineLog) NotBuilt("the log of online actions");
      DocApp().showOnlineLog(doc);
      break;
    case kCmdStoreLayout:
    case kCmdRestoreLayout:
      BeginCommand(id);
      if (!DocApp().documentLayout) NotBuilt("the block windows' layout");
      // One hook serves both directions: true stores the layout, false takes the stored one back.
      DocApp().documentLayout(doc, id == kCmdStoreLayout);
      break;
    case kCmdConditionFbd:
    case kCmdConditionLad:
      BeginCommand(id);
      // Command 32912 passes 1 (FBD) and 32911 passes 2 (LAD).
      doc.SetConditionLanguage(id == kCmdConditionFbd ? kNotationFbd : kNotationLad);
      break;
    // kCmdNoAction ends here: it is claimed but does nothing.
    default:
      break;
  }
  return true;
}
