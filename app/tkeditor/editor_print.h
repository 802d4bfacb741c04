// Printing in the editor program: the application's printer settings as
// the print manager sees them, and the host's print of a block's views by
// a print description into a PDF file.
#pragma once

#include <string>

#include "app/printer_settings.h"
#include "views/print/print_manager.h"

class CTqDoc;
class CTqView;

class CEditorPrinterSettings : public IPrinterSettings {
 public:
  explicit CEditorPrinterSettings(CPrinterSettings& settings) : m_settings(settings) {}
  std::string GetLetters() const override { return m_settings.GetLetters(); }
  void SetLetters(const std::string& letters) override { m_settings.SetLetters(letters); }
  int GetSwitch(Switch which) const override;
  void SetSwitch(Switch which, int value) override;
  int GetZoom(Zoom which) const override;
  void SetZoom(Zoom which, int value) override;
  std::string GetStepRange() const override { return m_settings.GetStepRange(); }
  void SetStepRange(const std::string& text) override { m_settings.SetStepRange(text); }
  int GetOrientation(char letter) const override;
  // Sets the orientation setting of the view a letter names (non-zero:
  // landscape).
  void SetOrientation(char letter, int value) { Orientation(letter) = value; }

 private:
  LONG& Value(Switch which) const;
  LONG& Orientation(char letter) const;
  CPrinterSettings& m_settings;
};

// The document's condition notation in the printer settings' terms (1 LAD,
// 2 FBD), and set so.
int DocumentNotation(CTqDoc& doc);
void SetDocumentNotation(CTqDoc& doc, int notation);

// Prints the views that `description` names (a text that is no print
// description stands for the default one, and is replaced by it) of the
// document shown in `view` into the PDF file `path`, the block's name in
// the header. The description's
// settings become the application's printer settings; an empty
// description prints the views of the settings as they are. False, with
// the reason in `error`, when the description was refused or nothing
// printed.
// `pages` (when given) gets the number of pages printed.
bool PrintDescriptionToPdf(CTqDoc& doc, CTqView& view, CPrinterSettings& settings, std::string& description,
                           const std::string& blockName, const std::string& path, std::string& error,
                           int* pages = nullptr);
