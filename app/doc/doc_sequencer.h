// The document's side of the sequencer control: the sequencer controller
// of the online block (made when first asked, deleted when the control
// dialog closes), the control dialog that command 32869 opens and closes
// (its window comes from the window layer), the host's access rights and
// the host's log of online actions.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/seq_control.h"

class CBlockLink;
class CTqDoc;

// The host's log of online actions, kept as a text file of the user's own
// (created 0600): one line per action with the local time, the action
// code, the block's text (its symbolic name in quotes, else its name)
// followed by "." and the action's text, and the states before and after
// ("TRUE"/"FALSE"). The file is TK_ONLINE_LOG, else online_actions.log in
// the user's state folder of the editor.
std::string OnlineActionLogPath();
std::string OnlineActionEntry(int action, CBlockLink& link, const std::string& text, DWORD value);
// Appends one line; false when the file cannot be written (a link, another
// user's file).
bool AppendOnlineAction(const std::string& path, const std::string& entry);
// The last `lines` lines of the log (all when it holds fewer), oldest
// first; nullopt when it cannot be read (missing: empty). Only a plain
// file of the user's own is read.
std::optional<std::string> ReadOnlineActionLog(const std::string& path, std::size_t lines);

// The control dialog's window as the document opens and closes it.
class ISequencerDialog {
 public:
  virtual ~ISequencerDialog() = default;
  // Before the document closes it: changed switches and modes are told.
  virtual void CheckChanges() = 0;
};

class CDocSequencer : public ITqControllerDocument {
 public:
  explicit CDocSequencer(CTqDoc& doc) : m_doc(doc) {}
  ~CDocSequencer() override;
  CDocSequencer(const CDocSequencer&) = delete;
  CDocSequencer& operator=(const CDocSequencer&) = delete;

  // The controller; missing, it is made from `image` (the instance data
  // block as just read from the controller) when one is given. Null when
  // there is none or the image is no sequencer's.
  CTqController* GetController(const std::vector<uint8_t>* image = nullptr);
  // Command 32869: opens the control dialog (the status display switched
  // on first, without holding the window) or closes it.
  void OnSequencerControl();
  bool IsControlDialogOpen() const { return m_dialog != nullptr; }
  // The dialog is open, or on its way: the display connects or the
  // instance data block is being read (the command shows it pressed).
  bool IsControlDialogWanted() const { return m_dialog || (m_reading && m_dialogAfterRead) || !m_openWhenOn.expired(); }
  void CloseControlDialog();
  // The dialog asks to be closed from inside its own handlers: it goes at
  // the next status tick.
  void RequestClose() { m_closeRequested = true; }
  // Serves the reading of the instance data block for the dialog, and a
  // close the dialog asked for.
  void OnStatusTick();
  // The marked steps of a chart view (their numbers) become the active
  // ones: the controller initialises the sequencer with them. Without a
  // controller the instance data block is read first, beside the window
  // (the steps of the last call go once it came). 1 when on its way.
  BOOL ActivateSteps(const std::vector<int>& numbers);
  // The instance data block is being read for the dialog or the steps.
  bool IsReading() const { return m_reading != nullptr; }
  // The status display went off: the dialog closes, the controller goes.
  void OnStatusDisplayOff();

  // ITqControllerDocument
  std::string GetOnlinePath() override;
  HAUTOBJ GetOnlineInstanceDB() override { return nullptr; }
  WORD GetInstanceDBNumber() override;
  CCompiler* GetCompiler() override;
  bool MayWriteToController() override;
  void SetHostErrorTitle(UINT commandId) override;
  void LogOnlineAction(int action, const std::string& text, DWORD value) override;

 private:
  CTqDoc& m_doc;
  std::unique_ptr<CTqController> m_controller;
  std::unique_ptr<ISequencerDialog> m_dialog;
  bool m_closeRequested = false;
  // Held by the opening of the dialog that waits for the display to come
  // on; expired when none waits.
  std::weak_ptr<int> m_openWhenOn;
  // The instance data block read for the dialog, beside the window, and
  // the program loop's watch of its answer (the status tick serves its
  // deadline); the watch rests once the reading ended and goes with the next.
  std::unique_ptr<CInstDBReading> m_reading;
  std::shared_ptr<void> m_readingWatch;
  // What follows the reading: the dialog opens, the steps are activated.
  bool m_dialogAfterRead = false;
  std::optional<std::vector<int>> m_stepsAfterRead;

  // Asks for the instance data block; false when that failed at once (told).
  bool BeginReading();
  void DropReading();
  // The reading ended: the controller is made and the dialog opens or the
  // steps are activated, or the failure is told once.
  void OnInstanceDBRead();
  void OpenDialog(CTqController& controller);
};
