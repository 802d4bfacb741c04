/*
 * Answers the recompiler by passing each request on to the document, its block link or the
 * application's settings and hooks. The link is fetched anew on every call, so an answer follows
 * the link's current online state. Without a link, objects come back null and the state queries
 * false, so a caller has to test what it gets. The change counters go straight to the document.
 */
#include "app/doc/doc_recompile_env.h"

#include "app/doc/doc_app.h"
#include "app/doc/tq_doc.h"
#include "host/msgserver/msgserver.h"

HAUTOBJ CTqDocRecompileEnv::GetBlockObject() {
  CBlockLink* link = m_doc.GetLink();
  if (!link) return nullptr;
  return link->IsOnline() ? link->GetOnlineFB() : link->GetBlockObject();
}

// Chooses by the same online test as GetBlockObject, so block and container come from the same
// side.
HAUTOBJ CTqDocRecompileEnv::GetContainer() {
  CBlockLink* link = m_doc.GetLink();
  if (!link) return nullptr;
  return link->IsOnline() ? link->GetOnlineContainerObject() : link->GetOfflineContainer();
}

HAUTOBJ CTqDocRecompileEnv::GetSessionProgram() { return m_doc.GetLink() ? m_doc.GetLink()->GetProgram() : nullptr; }
bool CTqDocRecompileEnv::IsOnline() { return m_doc.GetLink() && m_doc.GetLink()->IsOnline(); }
bool CTqDocRecompileEnv::IsReadOnly() { return m_doc.GetLink() && m_doc.GetLink()->IsReadOnly(); }
// Without a link the version counts as 3, which passes the "> 2" tests made when saving.
int CTqDocRecompileEnv::GetVersionWord() { return m_doc.GetLink() ? m_doc.GetLink()->GetFormatVersion() : 3; }

HAUTOBJ CTqDocRecompileEnv::GetOfflineInstanceDB(bool search) {
  return m_doc.GetLink() ? m_doc.GetLink()->GetOfflineInstanceDB(search) : nullptr;
}

char CTqDocRecompileEnv::GetMnemonic() { return DocApp().mnemonic; }
HAUTTRACE CTqDocRecompileEnv::GetTraceBuffer() { return AUTGetActiveTraceBuffer(); }
std::string CTqDocRecompileEnv::GetHostVersionText() { return DocApp().hostVersion; }

// The hook may be unset; that reads as no escape.
bool CTqDocRecompileEnv::PollEscapeKey() {
  auto& escape = DocApp().escapeKey;
  return escape && escape();
}

void CTqDocRecompileEnv::AddStructureChanges(int count) { m_doc.AddStructureChanges(count); }
void CTqDocRecompileEnv::AddActionChanges(int count) { m_doc.AddActionChanges(count); }
void CTqDocRecompileEnv::AddRecompiledChanges(int count) { m_doc.AddRecompiledChanges(count); }
bool CTqDocRecompileEnv::HasRecompiledChanges() { return m_doc.HasRecompiledChanges() != FALSE; }
void CTqDocRecompileEnv::AddPermanentListChanges(int count) { m_doc.AddPermanentListChanges(count); }
void CTqDocRecompileEnv::AddInterfaceChanges(int count) { m_doc.AddInterfaceChanges(count); }

// The message server is linked into the editor: the block's classes can
// always be registered with it.
int CTqDocRecompileEnv::RegisterAlarmMessages() { return 1; }

int CTqDocRecompileEnv::LoadAlarmTexts(bool interlock, bool supervision) {
  // With neither class asked for, success needs no instance data block.
  if (!interlock && !supervision) return 1;
  HAUTOBJ db = GetOfflineInstanceDB(true);
  if (!db) return 0;
  // Both lookups fill the same buffer, which is then dropped: only a negative return code matters
  // here.
  MSS_TEXTS texts{};
  if (interlock && msgserver_GetTexts(db, "TAKRO_INTERLOCK_ERROR", &texts) < 0) return 0;
  if (supervision && msgserver_GetTexts(db, "TAKRO_SUPERVISION_FAULT", &texts) < 0) return 0;
  return 1;
}

LONG CTqDocRecompileEnv::GetMessageClassNumber(HAUTOBJ instanceDb, const std::string& className) {
  // Stays -1 if the lookup succeeds without setting a number.
  int number = -1;
  if (!instanceDb || msgserver_GetMessageNumber(instanceDb, className.c_str(), &number) < 0) return -1;
  return number;
}
