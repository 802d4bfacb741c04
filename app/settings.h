// All settings of the editor in one object of the application: the editor
// settings, the drawing settings, and (through their own classes) the
// default compile options and the printer options.
#pragma once

#include "app/compile_option_pages.h"
#include "app/draw_settings.h"
#include "app/editor_settings.h"
#include "app/printer_settings.h"
#include "app/settings_part.h"
#include "platform/base/types.h"

class CTqApp;
class CWnd;
class IHostFonts;
class IProgramList;

// The document whose block the settings sheet edits (the active block's).
class ISettingsDocument {
 public:
  virtual ~ISettingsDocument() = default;
  // The block's linked programs (null: none to edit).
  virtual IProgramList* ProgramList() = 0;
  // A compile options page differs from the block's options: the document
  // counts a change of them, and of the block interface when that changed.
  virtual void CompileOptionsChanged(bool interfaceChanged) = 0;
  // "WriteSymbols" changed from or to 2: the block is checked again.
  virtual void CheckBlock() = 0;
  // The block is write-protected or shows its online status.
  virtual bool IsReadOnlyOrOnline() { return false; }
  // The host's message configuration of the block's instance data block:
  // whether it may run now, and running it; afterwards the acknowledgement
  // flags of the two alarm classes (interlock, supervision) are read back
  // into the arguments. False when it could not run.
  virtual bool MessageConfigAllowed() { return false; }
  virtual bool ConfigureMessages(int& interlockAck, int& supervisionAck) {
    (void)interlockAck;
    (void)supervisionAck;
    return false;
  }
};

// Which pages the settings sheet shows.
enum class SettingsSheetKind {
  normal,          // editor, drawing, both compile options and printer options
  compileOptions,  // the settings variant: the two compile options pages
  printerOnly,     // the printer options page alone
};

class CSettings {
 public:
  // The drawing settings ask `fonts` (the host's by default) for the
  // default text font and the faces the font dialog offers.
  explicit CSettings(IHostFonts* fonts = nullptr) : m_draw(fonts) {}
  virtual ~CSettings() = default;
  CSettings(const CSettings&) = delete;
  CSettings& operator=(const CSettings&) = delete;

  // Editor settings, drawing settings, compile options, printer options.
  void Load(CTqApp& app);
  void Save(CTqApp& app) const;

  // The settings sheet: the printer options page alone when the main
  // window is not the active one; the two compile options pages over
  // `options` (the default compile options for null) in the application's
  // settings variant; else the editor, drawing, both compile options and
  // the printer options pages. `formatVersion` (2 or 3) is the block's;
  // `document` is the block's document (null: none), whose linked programs
  // the settings variant shows on a page of their own and which learns of
  // changes of its options. On OK the settings take the pages' values back
  // and are saved, and every window gets WM_SYSCOLORCHANGE. TRUE for OK.
  // Built with the window layer (app/sheet).
  BOOL Edit(CTqApp& app, int formatVersion, CWnd* parent = nullptr, CCompilerSettings* options = nullptr,
            ISettingsDocument* document = nullptr);

  // The pages of the sheet: the printer options alone when the sheet is
  // not opened over the main window (the print dialog opens it), the two
  // compile options pages in the application's settings variant, else the
  // normal set.
  static SettingsSheetKind ChooseSheet(const CTqApp& app, bool overMainWindow);

  // Puts the shared option into both compile options pages while the sheet
  // runs (check 1272 of each).
  void SetSharedOption(int value);

  // TRUE when a block with `options` (the default compile options for null)
  // needs an instance DB: interface options 241, 242, 516 and 1026, else
  // the setting "DBAuto".
  BOOL NeedsInstanceDB(const ICompileOptionSettings* options) const;

  CEditorSettings m_editor;
  CDrawSettings m_draw;
  CDefaultCompileOptions m_compileOptions;
  CPrinterSettings m_printerSettings;
  // The parts that load, save and edit (tests may put doubles in).
  ICompileOptionSettings* m_compiler = &m_compileOptions;
  ISettingsPart* m_printer = &m_printerSettings;
  LONG m_insertMode = 1;  // 1 insert, 0 overwrite; not stored
  // The two compile options pages while the sheet runs (null otherwise).
  CCompOptLogic* m_compilePage = nullptr;
  CSettOptPg2Logic* m_messagePage = nullptr;
};
