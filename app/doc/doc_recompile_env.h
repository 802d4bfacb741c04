// The document's side of the recompile: what the recompiler asks of the
// document, its block link and the application.
#pragma once

#include <string>

#include "online/recompile.h"

class CTqDoc;

class CTqDocRecompileEnv : public IRecompileEnv {
 public:
  explicit CTqDocRecompileEnv(CTqDoc& doc) : m_doc(doc) {}

  HAUTOBJ GetBlockObject() override;
  HAUTOBJ GetContainer() override;
  HAUTOBJ GetSessionProgram() override;
  bool IsOnline() override;
  bool IsReadOnly() override;
  int GetVersionWord() override;
  bool GetSymbolReload() override { return false; }
  void SetRebuiltWithoutSymbols(bool flag) override { m_rebuiltWithoutSymbols = flag; }
  HAUTOBJ GetOfflineInstanceDB(bool search) override;
  char GetMnemonic() override;
  HAUTTRACE GetTraceBuffer() override;
  std::string GetHostVersionText() override;
  // The status bar's progress is the window layer's; without it nothing.
  void SetProgressRange(int, int) override {}
  void SetProgressStep(int) override {}
  void StepProgress() override {}
  bool PollEscapeKey() override;
  void AddStructureChanges(int count) override;
  void AddActionChanges(int count) override;
  void AddRecompiledChanges(int count) override;
  bool HasRecompiledChanges() override;
  void AddPermanentListChanges(int count) override;
  void AddInterfaceChanges(int count) override;
  // The block's alarm classes at the message server: whether they can be
  // registered, whether the texts of the asked classes are there (0 when
  // the instance data block or a class is missing).
  int RegisterAlarmMessages() override;
  int LoadAlarmTexts(bool interlock, bool supervision) override;
  LONG GetMessageClassNumber(HAUTOBJ instanceDb, const std::string& className) override;

  bool RebuiltWithoutSymbols() const { return m_rebuiltWithoutSymbols; }

 private:
  CTqDoc& m_doc;
  bool m_rebuiltWithoutSymbols = false;
};
