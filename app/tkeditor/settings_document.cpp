/*
 * Connects the settings sheet to one block document by passing its reads and edits on to that
 * document. The linked programs are loaded on construction, edited in the document's own list and
 * written back only by Save. CSettingsDocument keeps just a reference, so the document must
 * outlive it.
 */
#include "app/tkeditor/settings_document.h"

#include "app/doc/ese_progs.h"
#include "app/doc/host_verbs.h"
#include "app/doc/tq_doc.h"
#include "app/tkeditor/editor_app.h"
#include "front/tq_error.h"
#include "host/objbase/aut.h"

namespace {

constexpr LONG kMsgInvalidLinkEntry = 7609;

}  // namespace

CSettingsDocument::CSettingsDocument(CTqDoc& doc) : m_doc(doc) {
  // The page shows what the block's host object holds now.
  m_doc.LinkedPrograms().Load(&m_doc);
}

void CSettingsDocument::CompileOptionsChanged(bool interfaceChanged) {
  // Compiler settings and interface are counted as separate changes; the first is marked in either
  // case.
  m_doc.AddCompilerSettingChanges(1);
  if (interfaceChanged) m_doc.AddInterfaceChanges(1);
}

void CSettingsDocument::CheckBlock() { m_doc.CheckBlock(2); }

bool CSettingsDocument::IsReadOnlyOrOnline() { return m_doc.IsReadOnlyOrOnline(); }

bool CSettingsDocument::MessageConfigAllowed() {
  CTqEditorApp* app = TqEditorApp();
  CBlockLink* link = m_doc.GetLink();
  // The null tests stand before the calls that need them, and the instance data block is asked for
  // last, only when all else allows it.
  return app != nullptr && app->Settings().m_editor.m_merokInfo != 0 && link != nullptr &&
         !link->IsReadOnly() && !m_doc.IsStatusDisplayOn() && m_doc.HostTools().HasInstanceDB();
}

bool CSettingsDocument::ConfigureMessages(int& interlockAck, int& supervisionAck) {
  if (m_doc.HostTools().ConfigureMessages() != AUT_OK) return false;
  // Any nonzero flag becomes 1. The caller's values are overwritten only after the configuration
  // succeeded; on failure they stay as they were.
  BYTE interlock = interlockAck ? 1 : 0, supervision = supervisionAck ? 1 : 0;
  m_doc.HostTools().SyncAlarmFlags(interlock, supervision);
  interlockAck = interlock;
  supervisionAck = supervision;
  return true;
}

void CSettingsDocument::GetNumbers(std::string& fb, std::string& db) {
  m_doc.LinkedPrograms().GetNumbers(fb, db);
}

bool CSettingsDocument::SetFromNumbers(const std::string& fb, const std::string& db) {
  return m_doc.LinkedPrograms().SetFromNumbers(fb, db);
}

std::string CSettingsDocument::GetText() { return m_doc.LinkedPrograms().GetText(); }

void CSettingsDocument::SetText(const std::string& text) { m_doc.LinkedPrograms().SetFromText(text); }

bool CSettingsDocument::IsValidEntry(std::string& text) { return CESEProgs::IsValidEntry(text); }

void CSettingsDocument::Save() { m_doc.LinkedPrograms().Save(&m_doc); }

void CSettingsDocument::MarkChanged() { m_doc.AddBlockCommentChanges(1); }

void CSettingsDocument::ReportInvalid() {
  // The user typed it: shown, whatever the host holds back.
  tk::online::MuteHostErrors(AUT_ERRMODE_SHOW);
  // Must stay between the two calls around it: the first makes the message visible, the second
  // brings back the previous error handling.
  CTqError(kMsgInvalidLinkEntry, 0, 3);
  tk::online::RestoreHostErrors();
}
