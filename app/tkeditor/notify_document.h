// The document as its notification view drives it: the background check,
// the symbol table, the block's host objects and its local references.
#pragma once

#include <optional>

#include "app/doc/tq_doc.h"
#include "views/bars/notify_view.h"

class CNotifyDocument : public INotifyDocument {
 public:
  explicit CNotifyDocument(CTqDoc& doc) : m_doc(doc) {}

  HAUTOBJ HostObject() override { return m_doc.GetContainer(); }
  bool CheckRegistered() override { return m_doc.GetCheck().IsRegistered(); }
  bool CheckActive() override { return m_doc.GetCheck().IsRunning(); }
  bool CheckOnThisThread() override { return InWorkerCheck(); }
  void StartCheck(ICheckNotify* notify) override;
  void CancelCheck() override { m_doc.GetCheck().RequestCancel(); }
  void CheckDone() override { m_doc.UpdateAllViewsAndObservers(nullptr, 4, nullptr); }
  std::optional<CHostIdentity> SymbolTable() override;
  void ForgetSymbolTable() override { m_symbolTableForgotten = true; }
  bool ReloadBlockObjects() override;
  void ReloadSymbolTable() override;
  CHostIdentity BlockIdentity() override { return HostIdentityOf(m_doc.GetBlockObject()); }
  std::optional<CHostIdentity> InstanceDBIdentity() override;
  void ForgetInstanceDB() override;
  void ReloadContainerSet() override;
  void UpdateLocalReferences() override;

 private:
  // The operand tables look their operands up again.
  void RefillOperandTables();
  CTqDoc& m_doc;
  bool m_symbolTableForgotten = false;
  // The instance data block's identity while its handle could still be
  // read (a deleted object's handle names nothing).
  std::optional<CHostIdentity> m_dbIdentity;
};
