// The document's side of the synchronisation of the sequencer with the
// process: command 32872 starts and ends it, 32874 reads the instance data
// block again. The manager runs over the document's sequencer controller;
// its two dialogs come from the window layer, the synchronisation points
// and the marks for activation are shown by the chart views.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "online/seq_sync.h"

class CTqDoc;
class ITqDocView;

// A synchronisation dialog's window as the document shows and removes it.
class ISyncDialog {
 public:
  virtual ~ISyncDialog() = default;
  virtual void Hide() = 0;
};

class CDocSync : public ISyncDocument {
 public:
  static constexpr UINT kCmdSync = 32872, kCmdSyncReload = 32874;
  static constexpr LONG kMsgSyncNotAllowed = 7615;
  // The hint with which the views show the synchronisation points.
  static constexpr LPARAM kHintSyncPoints = 3;

  explicit CDocSync(CTqDoc& doc) : m_doc(doc) {}
  ~CDocSync() override;
  CDocSync(const CDocSync&) = delete;
  CDocSync& operator=(const CDocSync&) = delete;

  // 1: the status display is switched on first, the manager made and
  // started (refused while one exists); 0: the switches put back, the
  // dialog and the manager gone, the views' mark tools removed.
  BOOL EnableSync(BOOL on);
  CSyncManager* GetManager() { return m_manager.get(); }
  // Command 32872: when the block's compile options allow it, starts or
  // ends the synchronisation (7615 when they don't).
  void OnSync();
  // Command 32874: the instance data block read again; the manager goes
  // when that fails.
  void OnSyncReload();
  // A tick of the status timer: the manager's reading and wait, and
  // dialogs that were closed from their own handlers go.
  void OnStatusTick();
  bool HasShownDialog() const { return m_dialog != nullptr; }

  // ISyncDocument
  CBlock* GetBlock() override;
  CCompiler* GetCompiler() override;
  CTqController* GetController(const std::vector<BYTE>* image) override;
  std::unique_ptr<CInstDBReading> ReadInstanceDB() override;
  void ShowDialog(bool first) override;
  bool HasDialog() override { return m_dialog != nullptr; }
  void ShowSyncPoints() override;
  bool ActivateMarkedSteps() override;
  void EndSync() override { EnableSync(FALSE); }
  void LogOnlineAction(const std::string& text, DWORD value) override;

 private:
  // The chart view that gets the mark tool: the active one, else the
  // document's first chain view.
  ITqDocView* ChartView();
  void RetireDialog();

  CTqDoc& m_doc;
  std::unique_ptr<CSyncManager> m_manager;
  std::unique_ptr<ISyncDialog> m_dialog;
  // Dialogs taken down while one of their own handlers may still run.
  std::vector<std::unique_ptr<ISyncDialog>> m_retired;
};
