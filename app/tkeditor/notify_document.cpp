/*
 * Carries out on the open document what its notification view asks for: starting the background
 * check, telling the identities of the symbol table and the instance data block, and reloading
 * them after a change. Once the symbol table is forgotten, its identity is withheld until the
 * block objects reload successfully. Symbol table and container reloads share one refill of the
 * operand tables.
 */
#include "app/tkeditor/notify_document.h"

#include "front/compiler_front.h"
#include "host/blkcomp/blkcomp.h"
#include "model/net_iterator.h"
#include "model/step.h"

void CNotifyDocument::StartCheck(ICheckNotify* notify) {
  m_doc.SetCheckNotify(notify);
  m_doc.StartCheck(FALSE, 0);
}

std::optional<CHostIdentity> CNotifyDocument::SymbolTable() {
  CBlockLink* link = m_doc.GetLink();
  if (!link || !link->GetSymbolTable() || m_symbolTableForgotten) return std::nullopt;
  return HostIdentityOf(link->GetSymbolTable());
}

bool CNotifyDocument::ReloadBlockObjects() {
  CBlockLink* link = m_doc.GetLink();
  // The forgotten mark is cleared only after the lookup for the link's program succeeds and a
  // table is there; a failure leaves it set.
  if (!link || !link->FindSymbolTable(link->GetProgram()) || !link->GetSymbolTable()) return false;
  m_symbolTableForgotten = false;
  return true;
}

void CNotifyDocument::ReloadSymbolTable() {
  CCompiler* compiler = m_doc.GetCompiler();
  CBlockLink* link = m_doc.GetLink();
  if (!compiler || !link) return;
  // Stays zeroed when no identity is available, and is passed on like that.
  BCOBJECTID table{};
  if (const std::optional<CHostIdentity> id = SymbolTable())
    table = BCOBJECTID{(*id)[0], (*id)[1], (*id)[2], (*id)[3], (*id)[4], (*id)[5]};
  HBCSESSION session = compiler->GetSymtabHandle();
  if (!session) return;
  if (link->GetFormatVersion() == 3) {
    blkcomp_ReloadSymbolTable(session, &table, nullptr);
    m_doc.AddRecompiledChanges(1);
  } else {
    blkcomp_ReloadSymbolTableLegacy(session, &table, nullptr);
  }
  RefillOperandTables();
}

std::optional<CHostIdentity> CNotifyDocument::InstanceDBIdentity() {
  if (HAUTOBJ db = m_doc.GetInstanceDB(false)) {
    const CHostIdentity id = HostIdentityOf(db);
    // An identity whose first part is 0 does not overwrite the one kept, so the last readable
    // identity is still returned; only a null handle clears it.
    if (id[0] != 0) m_dbIdentity = id;
  } else {
    m_dbIdentity.reset();
  }
  return m_dbIdentity;
}

void CNotifyDocument::ForgetInstanceDB() {
  if (CBlockLink* link = m_doc.GetLink()) {
    // A change of the number forgets the instance data blocks found for it.
    const WORD number = link->GetDBNumber();
    // The number has to differ for a moment: 7 becomes 8, then 7 again. The cast wraps 65535 to 0.
    link->ChangeDBNumber(static_cast<WORD>(number + 1));
    link->ChangeDBNumber(number);
  }
  m_dbIdentity.reset();
  m_doc.UpdateTitle();
}

void CNotifyDocument::ReloadContainerSet() {
  RefillOperandTables();
  if (HAUTOBJ container = m_doc.GetContainer())
    if (HAUTSET set = AUTGetObjectsObjectSet(container)) AUTOSReloadObjectSet(set, 0);
}

void CNotifyDocument::UpdateLocalReferences() {
  CBlock* block = m_doc.GetBlock();
  if (block && block->HasLocalReferences()) block->UpdateLocalReferences(&m_doc);
}

void CNotifyDocument::RefillOperandTables() {
  CBlock* block = m_doc.GetBlock();
  if (!block) return;
  block->UpdateOperandTables(&m_doc);
  // Steps have operand tables of their own, which need their own update after the block's.
  CNetIterator steps(block, kFilterSteps, 1, nullptr);
  for (CNode* node : steps)
    if (auto* step = dynamic_cast<CStep*>(node)) step->UpdateOperandTables(&m_doc, FALSE);
}
