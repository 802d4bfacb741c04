#include "app/settings.h"

#include "app/tq_app.h"
#include "platform/registry/store.h"

void CSettings::Load(CTqApp& app) {
  // One transaction for every read (and the section keys the load makes):
  // the settings come from one state of the store, and a read needs no
  // transaction of its own.
  tk::registry::WriteBatch batch;
  CProfileKeys keep(app);
  m_editor.Load(app);
  m_draw.Load(app);
  if (m_compiler) m_compiler->Load(app);
  if (m_printer) m_printer->Load(app);
  batch.Commit();
}

void CSettings::Save(CTqApp& app) const {
  // One transaction: a save that stops half-way (an exception, the process
  // killed) leaves the settings saved before, never a mix of both.
  tk::registry::WriteBatch batch;
  CProfileKeys keep(app);
  m_editor.Save(app);
  m_draw.Save(app);
  if (m_compiler) m_compiler->Save(app);
  if (m_printer) m_printer->Save(app);
  batch.Commit();
}

BOOL CSettings::NeedsInstanceDB(const ICompileOptionSettings* options) const {
  if (!options) options = m_compiler;
  if (options) {
    switch (options->InterfaceOption()) {
      case 241:
      case 242:
      case 516:
      case 1026:
        return TRUE;
      default:
        break;
    }
  }
  return m_editor.m_dbAuto != 0;
}

void CSettings::SetSharedOption(int value) {
  if (m_compilePage) m_compilePage->SetShared(value);
  if (m_messagePage) m_messagePage->SetShared(value);
}

SettingsSheetKind CSettings::ChooseSheet(const CTqApp& app, bool overMainWindow) {
  if (!overMainWindow) return SettingsSheetKind::printerOnly;
  return app.m_settingsVariant ? SettingsSheetKind::compileOptions : SettingsSheetKind::normal;
}
