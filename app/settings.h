// All settings of the editor in one object of the application: the editor
// settings, the drawing settings, and (through their own classes) the
// default compile options and the printer options.
#pragma once

#include "app/draw_settings.h"
#include "app/editor_settings.h"
#include "platform/base/types.h"

class CTqApp;
class CWnd;
class IHostFonts;

// The default compile options and the printer options as the settings load,
// save and edit them; their classes come with the compile driver and the
// printing.
class ISettingsPart {
 public:
  virtual ~ISettingsPart() = default;
  virtual void Load(CTqApp& app) = 0;
  virtual void Save(CTqApp& app) const = 0;
};

class ICompileOptionSettings : public ISettingsPart {
 public:
  // The interface option word (the instance DB rule of NeedsInstanceDB).
  virtual LONG InterfaceOption() const = 0;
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

  // The sheet with the editor and drawing options pages (format version 2
  // or 3 for the editor page); on OK the settings take the pages' values
  // back and are saved, and every window gets WM_SYSCOLORCHANGE. TRUE for
  // OK. Built with the window layer (app/sheet).
  BOOL Edit(CTqApp& app, int formatVersion, CWnd* parent = nullptr);

  // TRUE when a block with `options` (the default compile options for null)
  // needs an instance DB: interface options 241, 242, 516 and 1026, else
  // the setting "DBAuto".
  BOOL NeedsInstanceDB(const ICompileOptionSettings* options) const;

  CEditorSettings m_editor;
  CDrawSettings m_draw;
  ICompileOptionSettings* m_compiler = nullptr;  // not owned; null until the compile driver
  ISettingsPart* m_printer = nullptr;            // not owned; null until printing
  LONG m_insertMode = 1;                         // 1 insert, 0 overwrite; not stored
};
