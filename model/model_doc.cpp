/*
 * Holds the state the chart model shares across documents and the fallback behaviour of the
 * services a document can hand in. The active document, the bulk-build count and the structure
 * stamp are process-wide atomics, while open rename batches form a chain per thread.
 * RenameReferencesOf puts a rename into the innermost batch of its document or, when there is
 * none, sends it straight to the numbering service. The accessors of CModelDocServices yield a
 * default object where no service was set, so callers need no null test.
 */
#include "model/model_doc.h"

#include <atomic>
#include <cstdio>

#include "model/block.h"
#include "model/chart_xml.h"
#include "model/figure_factory.h"
#include "model/net_iterator.h"
#include "model/step.h"

namespace {
std::atomic<CModelDoc*> g_activeDoc{nullptr};
std::atomic<int> g_bulk{0};
std::atomic<uint64_t> g_structureStamp{0};
// The innermost open batch of the thread.
thread_local CReferenceRenameBatch* t_renameBatch = nullptr;
}  // namespace

// Passes the renames on one by one in list order, so A to B followed by B to C is replayed as it
// was recorded.
void IDocNumbering::RenameReferenceList(const std::vector<CReferenceRename>& renames) {
  for (const CReferenceRename& r : renames) RenameReferences(r.oldName, r.newName);
}

// Links itself in front of the thread's open batches. Batches must therefore end on the thread
// that opened them, in reverse order of opening.
CReferenceRenameBatch::CReferenceRenameBatch(CModelDoc* doc) : m_doc(doc), m_outer(t_renameBatch) {
  t_renameBatch = this;
}

CReferenceRenameBatch::~CReferenceRenameBatch() {
  // Unlinked before Finish, so a rename raised while the list is being sent cannot land in the
  // batch that is going away.
  t_renameBatch = m_outer;
  try {
    Finish();
  } catch (...) {
    // Only on the way out of an exception, which goes on.
  }
}

void CReferenceRenameBatch::Finish() {
  std::vector<CReferenceRename> renames;
  // Taking the list out first leaves the batch empty, so the destructor's Finish sends nothing
  // twice after an explicit one.
  renames.swap(m_renames);
  if (!m_doc || renames.empty()) return;
  // Only the outermost batch of a document sends. With batches open for A, then B, then A again,
  // the innermost passes over B and appends its renames to the first.
  for (CReferenceRenameBatch* outer = m_outer; outer; outer = outer->m_outer)
    if (outer->m_doc == m_doc) {
      outer->m_renames.insert(outer->m_renames.end(), renames.begin(), renames.end());
      return;
    }
  m_doc->Services().Numbering().RenameReferenceList(renames);
}

void RenameReferencesOf(CModelDoc* doc, const std::string& oldRef, const std::string& newRef) {
  if (!doc) return;
  for (CReferenceRenameBatch* batch = t_renameBatch; batch; batch = batch->m_outer)
    if (batch->m_doc == doc) {
      batch->m_renames.push_back({oldRef, newRef});
      return;
    }
  doc->Services().Numbering().RenameReferences(oldRef, newRef);
}

uint64_t ModelStructureStamp() { return g_structureStamp.load(std::memory_order_acquire); }
// The release here pairs with the acquire in ModelStructureStamp: a thread that sees the new stamp
// also sees the changes made before it was raised.
void NoteModelStructureChange() { g_structureStamp.fetch_add(1, std::memory_order_acq_rel); }

CModelDoc* GetActiveModelDoc() { return g_activeDoc.load(); }
void SetActiveModelDoc(CModelDoc* doc) { g_activeDoc.store(doc); }

// Recursive, so a method holding the lock may call another that takes it. The local static is
// initialised once even when threads race for the first call.
std::recursive_mutex& ModelLock() {
  static std::recursive_mutex lock;
  return lock;
}

bool IsBulkBuilding() { return g_bulk.load() > 0; }
// A count rather than a flag, so nested or parallel builds keep the bulk state on until the last
// one ends.
CBulkBuild::CBulkBuild() { ++g_bulk; }
CBulkBuild::~CBulkBuild() { --g_bulk; }

void IDocCommands::RunCommand(ITqCommand&) { NotBuilt("the document's command list"); }
std::unique_ptr<ITqCommand> IDocCommands::NewCmdZem(CTqCondition*, LONG, BOOL) {
  NotBuilt("the change command of conditions (CCmdZem)");
}
void IDocCommands::DoInCurrentCmdList(std::unique_ptr<ITqCommand>) {
  NotBuilt("the document's compound command list");
}

void IDocOperandTables::DeferOperandFill(const COperandFillRequest&) {
  NotBuilt("the operand update cache of the document");
}
void IDocOperandTables::RefreshOperandTables(CModelDoc& doc, CStep* step) {
  if (step) {
    step->UpdateOperandTables(&doc, TRUE);
  } else if (CBlock* block = doc.GetBlock()) {
    block->UpdateOperandTables(&doc);
  }
}

namespace {

constexpr int kMaxStepsOrTransitions = 250;

// Steps and transitions are each counted against the limit separately. With 248 present, 2 more
// fit (250) and 3 do not (251). A missing block or a negative count is refused.
BOOL RoomFor(CModelDoc& doc, int filter, int count) {
  CBlock* block = doc.GetBlock();
  if (!block || count < 0) return FALSE;
  const CNetIterator nodes(block, filter, kModeColumnFirst, nullptr);
  return static_cast<long>(nodes.size()) + count <= kMaxStepsOrTransitions ? TRUE : FALSE;
}

}  // namespace

std::unique_ptr<IClipboardObj> IDocChartXml::NewClipboardObj() { return nullptr; }
std::unique_ptr<IExtendStructure> IDocChartXml::NewExtendStructure(std::vector<CLObject*>&, CTqNameTable&) {
  return nullptr;
}
BOOL IDocChartXml::CanAddSteps(CModelDoc& doc, int count) { return RoomFor(doc, kFilterSteps, count); }
BOOL IDocChartXml::CanAddTransitions(CModelDoc& doc, int count) {
  return RoomFor(doc, kFilterTransitions, count);
}

void IDocNotices::ShowMessageBox(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

namespace {
// The service, or the one of a document that hands none: made on first use,
// never destroyed.
template <class Service>
Service& Or(Service* service) {
  // One default object per service type, shared by every document lacking that service, so the
  // type must be constructible without arguments.
  static Service& none = *new Service;
  return service ? *service : none;
}
}  // namespace

IDocNumbering& CModelDocServices::Numbering() const { return Or(numbering); }
IDocCompileFront& CModelDocServices::CompileFront() const { return Or(compileFront); }
IDocCommands& CModelDocServices::Commands() const { return Or(commands); }
IDocConditions& CModelDocServices::Conditions() const { return Or(conditions); }
IDocOperandTables& CModelDocServices::OperandTables() const { return Or(operandTables); }
IDocNotices& CModelDocServices::Notices() const { return Or(notices); }
IDocNeighbours& CModelDocServices::Neighbours() const { return Or(neighbours); }
IDocTextSearch& CModelDocServices::TextSearch() const { return Or(textSearch); }
IDocChartXml& CModelDocServices::ChartXml() const { return Or(chartXml); }
IDocSourceWriter& CModelDocServices::SourceWriter() const { return Or(sourceWriter); }
IDocSourceImport& CModelDocServices::SourceImport() const { return Or(sourceImport); }
IDocCrossReferences& CModelDocServices::CrossReferences() const { return Or(crossReferences); }

std::unique_ptr<IGrObj> IFigureFactory::CreateOpListFigureUnder(COpList*, IGrObj*, int, int,
                                                                CLayoutContext*) {
  NotBuilt("the permanent list figure under a parent");
}
