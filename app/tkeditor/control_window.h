// The sequencer control dialog of a document in the running editor: the
// window layer's side of the document's command 32869.
#pragma once

#include <memory>

class CMainFrame;
class CTqController;
class CTqDoc;
class ISequencerDialog;

// Makes and shows the dialog over the controller; null when it could not be
// made.
std::unique_ptr<ISequencerDialog> MakeControlDialog(CMainFrame* main, CTqDoc& doc, CTqController& controller);
