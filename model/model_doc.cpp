#include "model/model_doc.h"

#include <atomic>
#include <cstdio>

#include "model/block.h"
#include "model/chart_xml.h"
#include "model/net_iterator.h"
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

namespace {

constexpr int kMaxStepsOrTransitions = 250;

BOOL RoomFor(CModelDoc& doc, int filter, int count) {
  CBlock* block = doc.GetBlock();
  if (!block || count < 0) return FALSE;
  const CNetIterator nodes(block, filter, kModeColumnFirst, nullptr);
  return static_cast<long>(nodes.size()) + count <= kMaxStepsOrTransitions ? TRUE : FALSE;
}

}  // namespace

BOOL CModelDoc::CanAddSteps(int count) { return RoomFor(*this, kFilterSteps, count); }
BOOL CModelDoc::CanAddTransitions(int count) { return RoomFor(*this, kFilterTransitions, count); }

void CModelDoc::ShowMessageBox(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

std::unique_ptr<IClipboardObj> CModelDoc::NewClipboardObj() { return nullptr; }
std::unique_ptr<IExtendStructure> CModelDoc::NewExtendStructure(std::vector<CLObject*>&, CTqNameTable&) {
  return nullptr;
}
