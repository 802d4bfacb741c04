// When the commands of a block window's document are enabled and checked,
// from the document's state, and the document's handlers of the commands
// that it carries out itself (save, check, the condition notation).
#pragma once

#include <optional>

#include "platform/base/types.h"
#include "platform/ui/cmd_target.h"

class CTqDoc;

enum CTqDocCommand : UINT {
  kCmdCompileSource = 32771,
  kCmdDownload = 32800,
  kCmdToggleStatus = 32807,
  kCmdChooseInstanceDB = 32806,
  kCmdPageSetup = 57605,
  kCmdCreateInstanceDB = 32773,
  kCmdObjectProperties = 32774,
  kCmdSaveAsSource = 32776,
  kCmdFileSaveAs = 57604,
  kCmdCheckBlock = 32775,
  kCmdCompareOnline = 32845,
  kCmdNoAction = 32860,
  kCmdPrint = 32868,
  kCmdSync = 32872,
  kCmdSyncReload = 32874,
  // A chart view's activation of the marked steps has the same number and
  // comes first; the document ends the synchronisation only when no chart
  // view takes the command.
  kCmdSyncCancel = 32873,
  kCmdMessageBar = 32885,
  kCmdBlockNumber = 32891,
  kCmdPrintPreview = 32886,
  kCmdFileSave = 57603,
  kCmdConditionFbd = 32912,
  kCmdConditionLad = 32911,
  kCmdCpuModeAction = 32930,
  kCmdFollowStep = 32951,
  kCmdUndo = 57643,
  kCmdRedo = 57644,
  kCmdStoreLayout = 32827,
  kCmdRestoreLayout = 32828,
  kCmdOnlineLog = 32973,
  kCmdFileClose = 57602,
};

// The document's state as the enabling reads it.
struct CDocCommandFacts {
  bool usable = false;
  bool statusOn = false;
  bool source = false;
  bool idle = false;
  bool editable = false;
  bool following = false;
  bool jumpPending = false;
  // The block link reports write protection.
  bool readOnly = false;
  bool unchanged = false;
  // The application is write-protected by the host.
  bool writeProtected = false;
  bool offlineContainer = false;
  bool onlineContainer = false;
  bool onlineMatchesOffline = false;
  bool projectEntry = false;
  // A window has the keyboard focus.
  bool focusWindow = false;
  // The block's compile options allow synchronisation, and its manager.
  bool syncAllowed = false;
  bool syncManager = false;
  bool controlDialogOpen = false;
  bool canUndo = false;
  bool canRedo = false;
  // The CPU mode proxy is connected and attached, and its controller keeps
  // a force list; inputs are forced.
  bool cpuModeReady = false;
  bool forcing = false;
  bool messageBarVisible = false;
  bool cpuConnected = false;
  // A download waits for its controller (the reset, the reload): the
  // commands that talk to the controller wait until it has ended.
  bool downloading = false;
  // The conditions are shown as FBD (else LAD).
  bool fbd = false;
};

struct CDocCommandState {
  bool enabled = false;
  // 0 or 1; -1: the command shows no check.
  int check = -1;
};

// The state of a document command; nullopt for a command that is not one
// of the document's.
std::optional<CDocCommandState> DocCommandState(UINT id, const CDocCommandFacts& facts);

// The facts of a document as it stands (the focus, the CPU mode and the
// message bar are not known to the document and read as false).
CDocCommandFacts DocCommandFacts(CTqDoc& doc);
// Enables and checks `ui` as DocCommandState says for the document.
void UpdateDocumentCommand(CTqDoc& doc, UINT id, CCmdUI& ui);

// Routes the commands the document carries out itself: save (57603), save
// as (57604), check (32775), the condition notation (32911, 32912), the
// host's object properties of the block (32774), the block number (32891),
// save as source (32776), the compile of a source into its FB (32771) and
// the command that never runs (32860). False for any other command.
bool OnDocumentCommand(CTqDoc& doc, UINT id, CCmdTarget::Query query, CCmdUI* ui);
