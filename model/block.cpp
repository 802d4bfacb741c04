/*
 * Holds a block together: it owns the nodes in one store, keeps the chains that reach those nodes
 * in an ordered vector, and keeps two permanent lists, one before and one after the chains. Adding
 * or removing a chain, or deleting a node, reports through NoteModelStructureChange. Operand
 * tables and local references are made on first request and then kept until an update method
 * refills them. Methods that take a document fall back to the block's own when given null.
 * TakeOver moves the content of another block into this one and rebinds it.
 */
#include "model/block.h"

#include <algorithm>
#include <set>

#include "front/compiler_front.h"
#include "model/function_call.h"
#include "model/lobject_iterator.h"
#include "model/local_references.h"
#include "model/model_doc.h"
#include "model/net_iterator.h"
#include "model/operand_table.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "platform/base/not_built.h"
#include "platform/com/unknown.h"

// The object is allocated once, on first use, and never deleted, so the reference stays valid even
// while other static objects are being destroyed at exit.
CCompilerSettings& DefaultCompilerSettings() {
  static CCompilerSettings& settings = *new CCompilerSettings;
  return settings;
}

CBlock::CBlock(CModelDoc* doc)
    : m_doc(doc), m_comment(std::make_unique<CBlockComment>(doc)), m_settings(DefaultCompilerSettings()) {}

// The order is explicit instead of left to member declaration order: chains go while the nodes
// they point to still exist. The parser is reference counted, so the reference taken in
// SetSourceParser is given back here rather than deleted.
CBlock::~CBlock() {
  m_chains.clear();
  m_nodes.clear();
  m_prePermOps.DeleteAll();
  m_postPermOps.DeleteAll();
  m_comment.reset();
  m_preOperands.reset();
  m_postOperands.reset();
  m_blockOperands.reset();
  if (m_sourceParser) m_sourceParser->Release();
}

// Counts only up to the first empty slot: with slots A, B, empty, C the answer is 2, although the
// vector holds four.
size_t CBlock::GetChainCount() const {
  size_t n = 0;
  while (n < m_chains.size() && m_chains[n]) ++n;
  return n;
}

// Replaces the chain in the slot and destroys the old one. Growing fills the gap with empty slots:
// with 2 slots, index 4 gives 5 slots, of which 2 and 3 are empty. Null past the end changes
// nothing.
void CBlock::SetNetAt(size_t index, std::unique_ptr<CTakroNet> chain) {
  if (index >= kMaxChainSlots) throw CModelLimitError("too many chains in the block");
  if (index >= m_chains.size()) {
    if (!chain) return;
    m_chains.resize(index + 1);
  }
  m_chains[index] = std::move(chain);
  NoteModelStructureChange();
}

// The result is a slot index that counts empty slots too, so it can exceed GetChainCount. Null is
// turned away first because it would otherwise match an empty slot.
int CBlock::IndexOf(const CTakroNet* chain) const {
  if (!chain) return -1;
  for (size_t i = 0; i < m_chains.size(); ++i)
    if (m_chains[i].get() == chain) return static_cast<int>(i);
  return -1;
}

// Empty slots at the end are dropped first, while those in the middle stay: A, empty, B, empty
// becomes A, empty, B, and the new chain gets index 3. The returned pointer remains owned by the
// block.
CTakroNet* CBlock::AddChain(CNode* first) {
  while (!m_chains.empty() && !m_chains.back()) m_chains.pop_back();
  m_chains.push_back(std::make_unique<CTakroNet>(this, first));
  NoteModelStructureChange();
  return m_chains.back().get();
}

CTakroNet* CBlock::NewChain() {
  CTakroNet* chain = AddChain(nullptr);
  chain->CreateDefault(this);
  return chain;
}

// A chain can exist without a head, as InsertNet makes for null, so a null argument must not be
// compared.
CTakroNet* CBlock::FindChainByHead(const CNode* first) const {
  if (!first) return nullptr;
  for (const auto& c : m_chains)
    if (c && c->GetHead() == first) return c.get();
  return nullptr;
}

// Destroys the chain and closes its slot, so the indexes of later chains drop by one.
void CBlock::RemoveChain(CTakroNet* chain) {
  if (!chain) return;
  auto it = std::find_if(m_chains.begin(), m_chains.end(), [&](const auto& c) { return c.get() == chain; });
  if (it != m_chains.end()) m_chains.erase(it);
  NoteModelStructureChange();
}

// Collects the numbers in use, then tries 999 candidates beginning at start. Answers 0 when 1 to
// 999 are all taken. A type other than kTypeStep is searched among the transitions.
int CBlock::FirstFree(int type, int start) const {
  std::set<int> used;
  CNetIterator it(const_cast<CBlock*>(this), type == kTypeStep ? kFilterSteps : kFilterTransitions,
                  kModeColumnFirst, nullptr);
  for (CNode* n : it) used.insert(n->GetNumber());
  if (start < 1 || start > 999) start = 1;
  for (int i = 0; i < 999; ++i) {
    // Wraps past 999 back to 1: with start 998 the candidates are 998, 999, 1, 2 and so on.
    int n = (start - 1 + i) % 999 + 1;
    if (!used.count(n)) return n;
  }
  return 0;
}

namespace {

// The table in the slot, made and filled on first use.
template <class FillFn>
COperandTable* TableOf(std::unique_ptr<COperandTable>& slot, FillFn fill) {
  // The fill runs only when the slot is empty, so a later call with another document still gets
  // the table filled for the first one.
  if (!slot) {
    slot = std::make_unique<COperandTable>();
    fill(*slot);
  }
  return slot.get();
}

}  // namespace

COperandTable* CBlock::GetPreOperandTable(CModelDoc* doc) {
  return TableOf(m_preOperands, [&](COperandTable& t) { t.FillFromPreList(this, doc ? doc : m_doc); });
}

COperandTable* CBlock::GetPostOperandTable(CModelDoc* doc) {
  return TableOf(m_postOperands, [&](COperandTable& t) { t.FillFromPostList(this, doc ? doc : m_doc); });
}

COperandTable* CBlock::GetBlockOperandTable(CModelDoc* doc) {
  return TableOf(m_blockOperands, [&](COperandTable& t) { t.FillFromBlock(this, doc ? doc : m_doc); });
}

// Refills only tables that already exist; the others are filled when first requested. The answer
// is that of the last table filled, and 0 when none exists or an update is pending.
int CBlock::UpdateOperandTables(CModelDoc* doc) {
  if (doc && doc->Services().OperandTables().IsOperandUpdatePending()) return 0;
  CModelDoc* use = doc ? doc : m_doc;
  int result = 0;
  if (m_preOperands) result = m_preOperands->FillFromPreList(this, use);
  if (m_postOperands) result = m_postOperands->FillFromPostList(this, use);
  if (m_blockOperands) result = m_blockOperands->FillFromBlock(this, use);
  return result;
}

// ---- chains by index ----------------------------------------------------------------

CTakroNet* CBlock::GetNet(int index) const {
  return index < 0 ? nullptr : GetChain(static_cast<size_t>(index));
}

// Null becomes an empty chain. An index outside the present slots appends: with 3 slots, -1 and 3
// both append, while 1 moves the old 1 and 2 up by one.
BOOL CBlock::InsertNet(int index, std::unique_ptr<CTakroNet> net) {
  if (!net) net = std::make_unique<CTakroNet>(this, nullptr);
  if (m_chains.size() >= kMaxChainSlots) throw CModelLimitError("too many chains in the block");
  if (index < 0 || static_cast<size_t>(index) >= m_chains.size())
    m_chains.push_back(std::move(net));
  else
    m_chains.insert(m_chains.begin() + index, std::move(net));
  NoteModelStructureChange();
  return TRUE;
}

void CBlock::DeleteNet(int index) { RemoveNet(index).reset(); }

// Ownership passes to the caller. Null comes back for an index outside the vector, and also for an
// empty slot, which is erased all the same.
std::unique_ptr<CTakroNet> CBlock::RemoveNet(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_chains.size()) return nullptr;
  std::unique_ptr<CTakroNet> net = std::move(m_chains[static_cast<size_t>(index)]);
  m_chains.erase(m_chains.begin() + index);
  NoteModelStructureChange();
  return net;
}

std::unique_ptr<CTakroNet> CBlock::DetachNet(CTakroNet* net) {
  const int index = IndexOf(net);
  return index < 0 ? nullptr : RemoveNet(index);
}

BOOL CBlock::CreateDefaultNet() {
  auto net = std::make_unique<CTakroNet>(this, nullptr);
  net->CreateDefault(this);
  // The head is tested for being a step before the cast, since only a step carries the initial
  // flag.
  if (CNode* head = net->GetHead(); head && head->IsStep()) static_cast<CStep*>(head)->m_initial = TRUE;
  return InsertNet(0, std::move(net));
}

// A null old head adds a chain for the new one and answers null. Otherwise each chain starting at
// oldHead gets the new head, or is erased when that is null; oldHead is returned whether or not a
// chain matched.
CNode* CBlock::ReplaceNetHead(CNode* oldHead, CNode* newHead) {
  if (!oldHead) {
    AddChain(newHead);
    return nullptr;
  }
  for (size_t i = 0; i < m_chains.size();) {
    CTakroNet* net = m_chains[i].get();
    if (net && net->GetHead() == oldHead) {
      if (!newHead) {
        m_chains.erase(m_chains.begin() + static_cast<long>(i));
        NoteModelStructureChange();
        // The erase moved the next chain into slot i, so i must not advance or that chain would be
        // skipped.
        continue;
      }
      net->SetHead(newHead);
    }
    ++i;
  }
  return oldHead;
}

// The search ends at the first empty slot, as GetChainCount does. The first chain with a match
// wins, and netIndex is left untouched when nothing is found.
CNode* CBlock::FindNode(int kind, int number, int* netIndex) {
  for (size_t i = 0; i < m_chains.size() && m_chains[i]; ++i) {
    if (CNode* node = m_chains[i]->FindByNumber(kind, number)) {
      if (netIndex) *netIndex = static_cast<int>(i);
      return node;
    }
  }
  return nullptr;
}

// Climbs from the node, through m_pred where set and else m_left, to a node with neither, then
// looks for the chain with that head.
int CBlock::FindNetIndex(CNode* node) const {
  if (!node) return -1;
  // Every node of the block is passed at most once on the way up.
  for (size_t steps = 0; steps <= m_nodes.size(); ++steps) {
    CNode* up = node->m_pred ? node->m_pred : node->m_left;
    if (!up) break;
    node = up;
  }
  // A link still set here means the step limit ended the climb, as in a ring of links, so no head
  // was reached.
  if (node->m_pred || node->m_left) return -1;
  for (size_t i = 0; i < m_chains.size(); ++i)
    if (m_chains[i] && m_chains[i]->GetHead() == node) return static_cast<int>(i);
  return -1;
}

// ---- permanent lists -----------------------------------------------------------------

int CBlock::GetPermanentCount(BOOL atBegin) const {
  return (atBegin ? m_prePermOps : m_postPermOps).GetCount();
}

CLObject* CBlock::GetPermanentOp(int index, BOOL atBegin) const {
  return (atBegin ? m_prePermOps : m_postPermOps).GetAt(index);
}

int CBlock::AddPermanentOp(std::unique_ptr<CLObject> op, BOOL atBegin) {
  return GetPermanentList(atBegin)->Add(std::move(op));
}

void CBlock::InsertPermanentOp(int index, std::unique_ptr<CLObject> op, BOOL atBegin) {
  GetPermanentList(atBegin)->InsertAt(index, std::move(op));
}

// The caller becomes the owner of the removed entry; the range is checked here, before the list is
// asked.
std::unique_ptr<CLObject> CBlock::RemovePermanentOp(int index, BOOL atBegin) {
  COpList* list = GetPermanentList(atBegin);
  if (index < 0 || index >= list->GetCount()) return nullptr;
  return list->RemoveAt(index);
}

// The list at the beginning is searched first, and atBegin is written only on success.
BOOL CBlock::FindPermanentOp(const CLObject* op, BOOL& atBegin, int& index) const {
  if (m_prePermOps.Find(op, index)) {
    atBegin = TRUE;
    return TRUE;
  }
  if (m_postPermOps.Find(op, index)) {
    atBegin = FALSE;
    return TRUE;
  }
  return FALSE;
}

// ---- comment, hand-over, id map --------------------------------------------------------

std::unique_ptr<IGrObj> CBlock::CreateGrBlockComment(int x, int y, CLayoutContext* ctx) {
  return FiguresOf(m_doc).CreateBlockCommentFigure(m_comment.get(), x, y, ctx);
}

CCompiler* CBlock::GetCompiler() const {
  return m_doc ? m_doc->Services().CompileFront().GetCompiler() : nullptr;
}

IBlockLink* CBlock::GetBlockLink() const {
  return m_doc ? m_doc->Services().SourceWriter().GetBlockLink() : nullptr;
}

// The new parser is referenced before the old one is released, in case the old one held the last
// reference to it. Null just drops the present parser.
void CBlock::SetSourceParser(IUnknown* parser) {
  if (parser == m_sourceParser) return;
  if (parser) parser->AddRef();
  if (m_sourceParser) m_sourceParser->Release();
  m_sourceParser = parser;
}

CLObject* CBlock::GetObjectForId(WORD id) const {
  auto it = m_idMap.find(id);
  return it == m_idMap.end() ? nullptr : it->second;
}

// ---- free numbers --------------------------------------------------------------------

int CBlock::GetFreeNumber(int kind) {
  CCompiler* compiler = GetCompiler();
  if (!compiler || (kind != 0 && kind != 1)) return -1;
  // Lives until the method returns, so it spans every trial definition and its undoing.
  CIfcUpdateSuspend quiet(compiler->GetInterfaceUpdater());
  int& counter = kind == 0 ? m_nextStep : m_nextTrans;
  auto tryNumber = [&](int n) {
    const std::string name = (kind == 0 ? "Step" : "Trans") + std::to_string(n);
    const int32_t code = kind == 0 ? compiler->DefineStep(n, name) : compiler->DefineTransition(n, name);
    if (code != 0) return false;
    if (kind == 0)
      compiler->UndefineStep(n, name);
    else
      compiler->UndefineTransition(n, name);
    // The next search starts behind this number: from counter 5, with 5 and 6 refused, 7 is
    // returned and the counter becomes 8.
    counter = n + 1;
    return true;
  };
  const int start = counter;
  for (int n = std::max(start, 0); n < 1000; ++n)
    if (tryNumber(n)) return n;
  // Second pass over the numbers below the start. After 999 was handed out the counter is 1000, so
  // the first pass is empty and this one covers 0 to 999.
  for (int n = 0; n < start && n < 1000; ++n)
    if (tryNumber(n)) return n;
  return -1;
}

// ---- local references ----------------------------------------------------------------

CLocalReferences* CBlock::GetLocalReferences(CModelDoc* doc) {
  if (!m_localRefs) {
    m_localRefs = std::make_unique<CLocalReferences>();
    m_localRefs->ForBlock(this, doc ? doc : m_doc);
  }
  return m_localRefs.get();
}

// A permanent list's references, made and filled on first use: taken from
// the block's when those exist, else found on their own.
CLocalReferences* CBlock::PermanentReferences(std::unique_ptr<CLocalReferences>& refs, BOOL atBegin,
                                              CModelDoc* doc) {
  if (!refs) {
    refs = std::make_unique<CLocalReferences>();
    FillPermanentReferences(*refs, atBegin, doc ? doc : m_doc);
  }
  return refs.get();
}

void CBlock::FillPermanentReferences(CLocalReferences& refs, BOOL atBegin, CModelDoc* doc) {
  if (m_localRefs && atBegin)
    refs.ForPrePermanentFrom(this, doc, *m_localRefs);
  else if (m_localRefs)
    refs.ForPostPermanentFrom(this, doc, *m_localRefs);
  else if (atBegin)
    refs.ForPrePermanent(this, doc);
  else
    refs.ForPostPermanent(this, doc);
}

CLocalReferences* CBlock::GetPreLocalReferences(CModelDoc* doc) {
  return PermanentReferences(m_preLocalRefs, TRUE, doc);
}

CLocalReferences* CBlock::GetPostLocalReferences(CModelDoc* doc) {
  return PermanentReferences(m_postLocalRefs, FALSE, doc);
}

// The block's references are filled first because those of the permanent lists are taken from
// them. The latter are refreshed only if already made; the steps follow last.
void CBlock::UpdateLocalReferences(CModelDoc* doc) {
  CModelDoc* use = doc ? doc : m_doc;
  if (!m_localRefs) m_localRefs = std::make_unique<CLocalReferences>();
  m_localRefs->ForBlock(this, use);
  if (m_preLocalRefs) FillPermanentReferences(*m_preLocalRefs, TRUE, use);
  if (m_postLocalRefs) FillPermanentReferences(*m_postLocalRefs, FALSE, use);
  CNetIterator steps(this, kFilterSteps, 1, nullptr);
  for (CNode* node = steps.First(); node; node = steps.Next())
    if (auto* step = dynamic_cast<CStep*>(node)) step->RefreshLocalReferences(use);
}

// ---- operand table figures -------------------------------------------------------------

std::unique_ptr<IGrOperandTable> CBlock::CreateGrPreOperandTable(int x, int y, CLayoutContext* ctx,
                                                                 CModelDoc* doc) {
  // Makes and fills the table if there is none yet. A null document is replaced by the block's own
  // for that fill, but reaches the figure call as given.
  return FiguresOf(m_doc).CreateOperandTableFigure(GetPreOperandTable(doc), x, y, ctx, doc);
}

std::unique_ptr<IGrOperandTable> CBlock::CreateGrPostOperandTable(int x, int y, CLayoutContext* ctx,
                                                                 CModelDoc* doc) {
  return FiguresOf(m_doc).CreateOperandTableFigure(GetPostOperandTable(doc), x, y, ctx, doc);
}

std::unique_ptr<IGrOperandTable> CBlock::CreateGrBlockOperandTable(int x, int y, CLayoutContext* ctx,
                                                                 CModelDoc* doc) {
  return FiguresOf(m_doc).CreateOperandTableFigure(GetBlockOperandTable(doc), x, y, ctx, doc);
}

// ---- take-over -----------------------------------------------------------------------

void CBlock::TakeOver(CBlock& other) {
  // Taking over itself would append to the vectors being walked and then clear them.
  if (&other == this) return;
  NoteModelStructureChange();
  m_interfaceSource = other.m_interfaceSource;
  m_interfaceEditor = other.m_interfaceEditor;
  m_interfaceHost = other.m_interfaceHost;
  SetComment(other.GetComment());
  m_settings = other.m_settings;
  m_cpuLink = other.m_cpuLink;
  m_state[0] = other.m_state[0];
  m_state[1] = other.m_state[1];
  // The nodes come along with their chains; each chain gets an entry of
  // this block, and the nodes that named the old entry name the new one.
  for (auto& node : other.m_nodes) m_nodes.push_back(std::move(node));
  // Only emptied pointers are dropped here; the nodes keep their addresses, so the heads and tails
  // read from the old chains below stay valid.
  other.m_nodes.clear();
  for (auto& old : other.m_chains) {
    // Empty slots are not carried over: A, empty, B adds two chains behind those already here.
    if (!old) continue;
    auto net = std::make_unique<CTakroNet>(this, old->GetHead());
    net->SetTail(old->GetTail());
    for (auto& node : m_nodes)
      if (node && node->m_network == old->GetNetwork()) node->m_network = net->GetNetwork();
    m_chains.push_back(std::move(net));
  }
  // The old chains must last until now, since their network entries were compared with those of
  // the nodes above.
  other.m_chains.clear();
  m_prePermOps.CopyFrom(other.m_prePermOps);
  m_postPermOps.CopyFrom(other.m_postPermOps);
  // The entries now belong to this block, and so do the ids the recompiler
  // gave them and the other objects it rebuilt.
  for (BOOL atBegin : {TRUE, FALSE})
    for (int i = 0; i < GetPermanentCount(atBegin); ++i) {
      CLObject* op = GetPermanentOp(i, atBegin);
      if (auto* call = dynamic_cast<CFunctionCall*>(op)) call->SetBlock(this);
      if (auto* kop = dynamic_cast<CPermanentKop*>(op)) kop->SetBlock(this);
    }
  // For an id known to both blocks, the object taken over replaces the earlier entry.
  for (const auto& [id, object] : other.m_idMap) m_idMap[id] = object;
  other.m_idMap.clear();
  // Every object taken over names this block's document: the document that
  // held them may go (a version-3 block reopened), and a condition's events
  // reach the document through its owner.
  for (auto& node : m_nodes)
    if (node) node->RebindDocument(m_doc);
  CAllObjIter all(this);
  for (all.First(); !all.IsDone(); all.Next()) all.Current()->RebindDocument(m_doc);
}

// Destroys the node but does not touch chains or neighbours that point to it, so these must be
// unlinked beforehand. FALSE means the block does not own the node.
BOOL CBlock::DeleteNode(CNode* node) {
  for (auto it = m_nodes.begin(); it != m_nodes.end(); ++it)
    if (it->get() == node) {
      // Reported before the erase, while the node still exists.
      NoteModelStructureChange();
      m_nodes.erase(it);
      return TRUE;
    }
  return FALSE;
}
