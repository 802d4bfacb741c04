#include "model/model_doc.h"

#include <atomic>

#include "model/block.h"
#include "model/step.h"

namespace {
std::atomic<CModelDoc*> g_activeDoc{nullptr};
std::atomic<int> g_bulk{0};
}  // namespace

CModelDoc* GetActiveModelDoc() { return g_activeDoc.load(); }
void SetActiveModelDoc(CModelDoc* doc) { g_activeDoc.store(doc); }

std::recursive_mutex& ModelLock() {
  static std::recursive_mutex lock;
  return lock;
}

bool IsBulkBuilding() { return g_bulk.load() > 0; }
CBulkBuild::CBulkBuild() { ++g_bulk; }
CBulkBuild::~CBulkBuild() { --g_bulk; }

void CModelDoc::RunCommand(ITqCommand&) { NotBuilt("the document's command list"); }

void CModelDoc::DeferOperandFill(const COperandFillRequest&) { NotBuilt("the operand update cache of the document"); }
std::unique_ptr<ITqCommand> CModelDoc::NewCmdZem(CTqCondition*, LONG, BOOL) {
  NotBuilt("the change command of conditions (CCmdZem)");
}
void CModelDoc::DoInCurrentCmdList(std::unique_ptr<ITqCommand>) {
  NotBuilt("the document's compound command list");
}
void CModelDoc::RefreshOperandTables(CStep* step) {
  if (step) {
    step->UpdateOperandTables(this, TRUE);
  } else if (CBlock* block = GetBlock()) {
    block->UpdateOperandTables(this);
  }
}
