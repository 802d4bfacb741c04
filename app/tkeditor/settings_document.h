// The block document as the settings sheet edits it: its linked programs,
// the change marks of its options and the check after a change of the
// source form's symbols.
#pragma once

#include "app/program_list_page.h"
#include "app/settings.h"

class CTqDoc;

class CSettingsDocument : public ISettingsDocument, private IProgramList {
 public:
  explicit CSettingsDocument(CTqDoc& doc);

  // ISettingsDocument
  IProgramList* ProgramList() override { return this; }
  void CompileOptionsChanged(bool interfaceChanged) override;
  void CheckBlock() override;
  bool IsReadOnlyOrOnline() override;
  // With an instance data block, "Merok-Info" on, the block writable and
  // no status display.
  bool MessageConfigAllowed() override;
  bool ConfigureMessages(int& interlockAck, int& supervisionAck) override;

 private:
  // IProgramList over the document's CESEProgs.
  void GetNumbers(std::string& fb, std::string& db) override;
  bool SetFromNumbers(const std::string& fb, const std::string& db) override;
  std::string GetText() override;
  void SetText(const std::string& text) override;
  bool IsValidEntry(std::string& text) override;
  void Save() override;
  void MarkChanged() override;
  void ReportInvalid() override;

  CTqDoc& m_doc;
};
