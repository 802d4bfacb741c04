// The CPU link of a document: the online test's connection to the
// controller that runs the document's block (CTqcpu) with what it asks of
// the document, and the document's status receiver: it starts the status
// display (refusing a block it cannot show online), serves the status
// answers on every tick of the document's status timer, queues the online
// jobs' messages and runs the pending jobs, and switches the display off
// when the connection fails.
#pragma once

#include <string>
#include <vector>

#include "app/doc/tq_doc.h"
#include "online/tq_cpu.h"

// Editor messages of the status display.
inline constexpr LONG kMsgOnlineNoInstanceDB = 1007;
inline constexpr LONG kMsgOnlineNoBlock = 1008;
inline constexpr LONG kMsgOnlineSource = 1010;
inline constexpr LONG kMsgOnlineChangedWhileShown = 1028;
inline constexpr LONG kMsgOnlineUncompiled = 1056;
inline constexpr LONG kMsgOnlineBlockDiffers = 1058;

class CDocCpuLink : public ITqCpuLink, private ITqCpuDocument {
 public:
  explicit CDocCpuLink(CTqDoc& doc);
  ~CDocCpuLink() override;
  CDocCpuLink(const CDocCpuLink&) = delete;
  CDocCpuLink& operator=(const CDocCpuLink&) = delete;

  // ---- ITqCpuLink ----
  bool IsRunning() override { return m_cpu.IsStatusRunning() != FALSE; }
  void Stop() override { m_cpu.EndStatus(); }
  void Disconnect() override { m_cpu.Disconnect(); }
  int GetStatusCycleCount() override { return static_cast<int>(m_cpu.AnswerCount()); }
  // Connects and builds the status requests: 0 while the display runs, 1
  // when it was refused (reported), else the host result (reported; a
  // block that differs from the controller's as 1058).
  DWORD StartDisplay() override;
  // One tick of the status timer: the answers that arrived, the restart
  // or the next activation, then the online jobs' messages and the pending
  // jobs. 0, or the failure that ended the display (reported).
  DWORD OnStatusTimer() override;

  CTqcpu& Cpu() { return m_cpu; }

 private:
  // ---- ITqCpuDocument ----
  CBlock* GetBlock() override;
  CCompiler* GetCompiler() override;
  std::string GetOnlinePath() override;
  WORD GetInstanceDBNumber() override;
  BOOL CheckOnlineBlock() override;
  HAUTOBJ GetOnlineInstanceDB() override;
  void CollectViewStatusRequests(CStatusParamBlock& params) override;
  void ReportError(LONG number, UINT title) override;
  void ReportHostError(DWORD code, UINT title) override;
  void RefreshOnlineObjects(const std::vector<CLObject*>& objects) override;

  CTqDoc& m_doc;
  CTqcpu m_cpu;
  DWORD m_reportedInPass = 0;  // the host result reported in this tick
};
