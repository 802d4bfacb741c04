// Synchronisation of the sequencer with the process: the sequencer is put
// into manual mode with permanent processing of its transitions (and, in
// mode 1, of its interlocks), the instance data block is read from the
// controller, the steps at which the chain could start again are marked as
// synchronisation points, the user marks the steps to activate, and the
// sequencer is initialised with exactly these. Ending the synchronisation
// puts the mode and both permanent-processing switches back as they were.
//
// Nothing waits on the user's thread: after the preparation the manager
// looks at the sequencer at every tick of the document's status timer until
// it is ready or ten seconds have passed.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "online/inst_db.h"
#include "online/seq_control.h"

class CBlock;
class CStep;

inline constexpr LONG kMsgSyncNotReady = 7603;
inline constexpr LONG kMsgNoStepMarked = 7608;

// The steps marked as synchronisation points: each one's flag set while it
// is in the list.
class CSyncPointsList {
 public:
  CSyncPointsList() = default;
  ~CSyncPointsList() { RemoveAll(); }
  CSyncPointsList(const CSyncPointsList&) = delete;
  CSyncPointsList& operator=(const CSyncPointsList&) = delete;
  void AddTail(CStep* step);
  void RemoveAll();
  const std::vector<CStep*>& Steps() const { return m_steps; }

 private:
  std::vector<CStep*> m_steps;
};

// What the synchronisation asks of its document.
class ISyncDocument {
 public:
  virtual ~ISyncDocument() = default;
  virtual CBlock* GetBlock() = 0;
  virtual CCompiler* GetCompiler() = 0;
  virtual CTqController* GetController(BOOL create) = 0;
  // The instance data block's bytes as the controller holds them; false
  // when they cannot be read.
  virtual bool ReadInstanceDB(std::vector<BYTE>& data) = 0;
  // The dialogs: the first (prepare) or the second (mark and apply).
  virtual void ShowDialog(bool first) = 0;
  // One of the dialogs is shown.
  virtual bool HasDialog() { return false; }
  // The views show the synchronisation points, the active chart view gets
  // its mark-for-activation tool.
  virtual void ShowSyncPoints() = 0;
  // The active chart view activates its marked steps (and ends the
  // synchronisation); false without a chart view.
  virtual bool ActivateMarkedSteps() = 0;
  // Ends the synchronisation (the document deletes the manager).
  virtual void EndSync() = 0;
  virtual void LogOnlineAction(const std::string& text, DWORD value) {}
};

// The bytes of a data block as the controller on `path` holds them; false
// when it cannot be read.
bool ReadControllerDataBlock(const std::string& path, WORD number, std::vector<BYTE>& data);

class CSyncManager {
 public:
  static constexpr int kWaitSeconds = 10;

  // mode: the application's synchronisation mode (0 or 1).
  CSyncManager(ISyncDocument& doc, int mode);
  ~CSyncManager();
  CSyncManager(const CSyncManager&) = delete;
  CSyncManager& operator=(const CSyncManager&) = delete;

  // Reads the instance data block and shows the first dialog, or the
  // second at once when the sequencer is ready (with a dialog shown: the
  // synchronisation points anew); false when it cannot.
  BOOL Start();
  // The first dialog's OK: ready at once, or the preparation goes out and
  // the manager waits for the sequencer (Tick).
  void Prepare();
  // A tick of the status timer while the preparation waits: the second
  // dialog once the sequencer is ready, error 7603 and the end after ten
  // seconds.
  void Tick();
  bool IsWaiting() const { return m_waiting; }
  // The second dialog's refresh (button 1254) and its opening: the
  // synchronisation points anew.
  void Refresh();
  // OK of the second dialog (apply) or Cancel of either.
  void Close(bool apply);
  // The sequencer is in manual mode with T_PERM (and IL_PERM in mode 1).
  bool IsSyncReady();
  void ComputeSyncPoints();
  // The mode and switches the preparation changed go back.
  void RestoreSwitches();
  const CSyncPointsList& SyncPoints() const { return m_points; }
  int GetMode() const { return m_mode; }

 private:
  bool Reload();
  bool TransitionTT(int number) const;
  const BYTE* StepRecord(int number) const;

  ISyncDocument& m_doc;
  std::unique_ptr<CInstDB> m_instDB;
  std::unique_ptr<CIDBContent> m_content;
  CSyncPointsList m_points;
  // The sequencer as the first check found it.
  bool m_firstCheck = true;
  DWORD m_firstMop = 0;
  int m_mode;
  bool m_prepared = false;
  bool m_waiting = false;
  std::chrono::steady_clock::time_point m_deadline;
};
