// The sequencer control dialog of a document in the running editor (the
// window layer's side of the document's command 32869) and the dialogs of
// its synchronisation with the process (command 32872).
#pragma once

#include <memory>

class CMainFrame;
class CTqController;
class CTqDoc;
class CSyncManager;
class ISequencerDialog;
class ISyncDialog;

// Makes and shows the dialog over the controller; null when it could not be
// made.
std::unique_ptr<ISequencerDialog> MakeControlDialog(CMainFrame* main, CTqDoc& doc, CTqController& controller);

// Makes and shows the first or the second synchronisation dialog; null when
// it could not be made.
std::unique_ptr<ISyncDialog> MakeSyncDialog(CMainFrame* main, CSyncManager& manager, bool first);
