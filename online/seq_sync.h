// Synchronisation of the sequencer with the process: the sequencer is put
// into manual mode with permanent processing of its transitions (and, in
// mode 1, of its interlocks), the instance data block is read from the
// controller, the steps at which the chain could start again are marked as
// synchronisation points, the user marks the steps to activate, and the
// sequencer is initialised with exactly these. Ending the synchronisation
// puts the mode and both permanent-processing switches back as they were.
//
// Nothing waits on the user's thread: the instance data block is asked for
// without waiting and its answer taken at a tick of the document's status
// timer; after the preparation the manager looks at the sequencer at every
// tick until it is ready or ten seconds have passed. A controller that does
// not answer in time (or is gone) is told once, and the synchronisation
// ends.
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
  // The document's controller; missing, it is made from `image` (the
  // instance data block as just read) when one is given.
  virtual CTqController* GetController(const std::vector<BYTE>* image) = 0;
  // The reading of the instance data block as the controller holds it, on
  // its way; null when it cannot be asked for.
  virtual std::unique_ptr<CInstDBReading> ReadInstanceDB() = 0;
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

class CSyncManager {
 public:
  static constexpr int kWaitSeconds = 10;

  // mode: the application's synchronisation mode (0 or 1).
  CSyncManager(ISyncDocument& doc, int mode);
  ~CSyncManager();
  CSyncManager(const CSyncManager&) = delete;
  CSyncManager& operator=(const CSyncManager&) = delete;

  // Asks for the instance data block; once it came, shows the first
  // dialog, or the second when the sequencer is ready (with a dialog shown:
  // the synchronisation points anew). False when it cannot be asked for.
  BOOL Start();
  // The first dialog's OK: once the instance data block came, ready, or
  // the preparation goes out and the manager waits for the sequencer.
  void Prepare();
  // A tick of the status timer: the answer of the instance data block is
  // taken. While the preparation waits: the second dialog once the
  // sequencer is ready, error 7603 and the end after ten seconds.
  // The manager may have ended when it returns.
  void Tick();
  bool IsWaiting() const { return m_waiting; }
  // The instance data block is asked for, its answer not yet taken.
  bool IsReading() const { return m_reading != nullptr; }
  // The second dialog's opening: the synchronisation points anew from the
  // instance data block as last read (its refresh button starts again).
  void Refresh();
  // OK of the second dialog (apply) or Cancel of either.
  void Close(bool apply);
  // The sequencer, as last read, is in manual mode with T_PERM (and
  // IL_PERM in mode 1).
  bool IsSyncReady();
  void ComputeSyncPoints();
  // The mode and switches the preparation changed go back.
  void RestoreSwitches();
  const CSyncPointsList& SyncPoints() const { return m_points; }
  int GetMode() const { return m_mode; }

 private:
  // What follows when the instance data block came.
  enum class Next { kStart, kPrepare, kWait };
  // Asks for the instance data block (one question at a time: a start
  // asked for meanwhile takes the place of what was to follow); false when
  // that failed at once (a controller gone or not answering is told).
  bool Read(Next next);
  // The answer came: the synchronisation goes on, or ends when it failed.
  void OnRead();
  void ReadFailed(DWORD r);
  void Started();
  void Ready();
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
  std::unique_ptr<CInstDBReading> m_reading;
  Next m_next = Next::kStart;
  // The controller was found gone or not answering.
  bool m_linkFailed = false;
};
