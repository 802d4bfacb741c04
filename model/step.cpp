/*
 * Implements a chart step: a node that owns its name, comment, two conditions and action list. The
 * links m_pred, m_succ, m_left and m_right tie it into the chart; the methods that append, branch
 * or attach jumps change them, and the Collect methods walk them to find the transitions before
 * and after the step. Operand table and local references are made when first asked for and then
 * kept, so they show later changes only after an update or refresh call. Online state and mark
 * counts are passed on to the network of the step's chain.
 */
#include "model/step.h"

#include <cctype>
#include <charconv>
#include <iterator>

#include "model/block.h"
#include "model/chart_xml.h"
#include "model/check_job.h"
#include "model/local_references.h"
#include "model/model_doc.h"
#include "model/net_iterator.h"
#include "model/operand_table.h"
#include "model/takro_net.h"
#include "model/transition.h"
#include "model/visitor.h"
#include "platform/base/codepage.h"

// Counts characters, not bytes: pos moves over a whole UTF-8 sequence each time, so the cut does
// not split one. A text shorter than count comes back whole.
std::string TruncateChars(const std::string& text, size_t count) {
  size_t pos = 0;
  for (size_t n = 0; n < count && pos < text.size(); ++n) tk::DecodeUtf8(text, pos);
  return text.substr(0, pos);
}

namespace {

// Drops tabulators, line breaks and every other white space but the blank.
std::string DropControlSpace(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') out += c;
  return out;
}

// As "%c%3.3d" formats it: the prefix, a sign, at least three digits.
// Renumbering a chart makes two for every node.
std::string Reference(char prefix, int number) {
  // For example 'S' with 7 gives S007, with 1234 S1234 and with -5 S-005. Widening before the
  // negation keeps the smallest int from overflowing.
  char digits[24];
  const char* end = std::to_chars(std::begin(digits), std::end(digits),
                                  number < 0 ? -static_cast<long long>(number) : number)
                        .ptr;
  const auto count = static_cast<std::size_t>(end - digits);
  std::string out(1, prefix);
  if (number < 0) out += '-';
  if (count < 3) out.append(3 - count, '0');
  return out.append(digits, count);
}

}  // namespace

// Each condition gets the attached flag before its text, so the flag already holds while the text
// is read in. The action list is made last, and HasContent and CheckSyntax use it without a null
// test, so nothing called earlier in here may reach them.
CStep::CStep(CModelDoc* doc, CNode* succ, CNode* pred, int number, BOOL deferred, BOOL attached)
    : CNumberedNode(doc, succ, pred), m_comment(doc), m_attached(attached) {
  m_comment.SetOwnerStep(this);
  const std::string supervisionText = DefaultSupervisionText();
  const std::string interlockText = DefaultInterlockText();
  InitName("Step", number, deferred);
  m_interlock = std::make_unique<CKop>(doc);
  m_interlock->SetAttached(attached);
  m_interlock->AttachToNodeWithText(this, interlockText);
  m_supervision = std::make_unique<CKop>(doc);
  m_supervision->SetAttached(attached);
  m_supervision->AttachToNodeWithText(this, supervisionText);
  m_actList = std::make_unique<CActList>(doc, this);
}

// The parts were given a pointer to this step, so they are destroyed here, while its other members
// still exist.
CStep::~CStep() {
  m_actList.reset();
  m_interlock.reset();
  m_supervision.reset();
}

void CStep::Accept(CModelVisitor* visitor) {
  if (visitor) visitor->VisitStep(this);
}

BOOL CStep::HasContent() const {
  const bool supervision = m_supervision && !m_supervision->IsEmpty();
  const bool interlock = m_interlock && !m_interlock->IsEmpty();
  return supervision || interlock || m_actList->HasContent() ? TRUE : FALSE;
}

void CStep::UpdateOperandTable() {
  if (m_operandTable)
    m_operandTable->FillFromStep(this, GetDocument());
  else
    GetOperandTable(GetDocument());
}

std::string CStep::GetXmlText(CExtendedSelection* selection) { return StepXmlText(*this, selection); }

int CStep::GetKopRole(const CKop* kop) const {
  // Without this test a null argument would match a condition the step does not have.
  if (!kop) return kKopNone;
  if (kop == m_interlock.get()) return kKopInterlock;
  if (kop == m_supervision.get()) return kKopSupervision;
  return kKopNone;
}

void CStep::SetAttached(BOOL attached) {
  m_attached = attached;
  if (HasInterlock()) m_interlock->SetAttached(attached);
  if (HasSupervision()) m_supervision->SetAttached(attached);
}

// Creates a missing condition, so merely asking changes the step; code that just wants to look
// tests the member instead. The step keeps ownership, and the pointer dies when the condition is
// replaced.
CKop* CStep::GetSupervision() {
  if (!m_supervision) SetSupervision(std::make_unique<CKop>(GetDocument()));
  return m_supervision.get();
}

CKop* CStep::GetInterlock() {
  if (!m_interlock) SetInterlock(std::make_unique<CKop>(GetDocument()));
  return m_interlock.get();
}

void CStep::SetSupervision(std::unique_ptr<CKop> kop) {
  m_supervision = std::move(kop);
  if (m_supervision) m_supervision->AttachToNode(this);
}

void CStep::SetInterlock(std::unique_ptr<CKop> kop) {
  m_interlock = std::move(kop);
  if (m_interlock) m_interlock->AttachToNode(this);
}

// A role other than kKopSupervision means the interlock. The old condition is freed before the new
// text is read, so pointers to it dangle and a FALSE result does not bring it back.
BOOL CStep::PutNewCondition(int role, const std::string& body) {
  std::unique_ptr<CKop>& place = role == kKopSupervision ? m_supervision : m_interlock;
  place = std::make_unique<CKop>(GetDocument());
  return place->AttachToNodeWithText(this, place->GetEmptyText(role) + body);
}

BOOL CStep::GetSearchText(int field, std::string& text, int) const {
  if (field != 0) return FALSE;
  text = m_name.GetText();
  return TRUE;
}

BOOL CStep::ReplaceSearchText(int field, const std::string& text) {
  if (field != 0 || text == m_name.GetText()) return FALSE;
  m_name.Rename(text);
  return TRUE;
}

void CStep::GetSearchEnd(int& field, int& character, int) const {
  field = 0;
  character = CountChars(m_name.GetText());
}

void CStep::GetSearchPos(CSearchPos& pos) { pos = {kSearchStep, this, this, m_searchField, m_searchChar}; }

std::unique_ptr<IGrObj> CStep::CreateGrActList(CLayoutContext* ctx, int x, int y, IGrObj* stepFigure,
                                               std::vector<IGrObj*>* parts) {
  return FiguresOf(GetDocument()).CreateActListFigure(m_actList.get(), ctx, x, y, stepFigure, parts);
}

std::unique_ptr<IGrObj> CStep::CreateGrStepComment(int x, int y, CLayoutContext* ctx) {
  return m_comment.CreateGrObj(x, y, ctx);
}

std::unique_ptr<IGrOperandTable> CStep::CreateGrOperandTable(int x, int y, int, CModelDoc* doc) {
  // The step's table, then the tables of the transitions that follow it.
  std::unique_ptr<IGrOperandTable> made =
      FiguresOf(doc).CreateOperandTableFigure(GetOperandTable(doc), x, y, nullptr, doc);
  if (!made) return nullptr;
  std::vector<CTransition*> next;
  CollectNextTransitions(next);
  for (CTransition* t : next)
    if (COperandTable* table = t->GetOperandTable(doc)) made->AddTable(table);
  return made;
}

std::unique_ptr<IGrObj> CStep::CreateGrLocalReferences(BOOL forward, int x, int y, CLayoutContext* ctx) {
  CModelDoc* doc = GetDocument();
  return FiguresOf(doc).CreateLocalReferencesFigure(GetLocalReferences(doc), forward, x, y, ctx);
}

void CStep::CollectSuccessorIndexes(int base, int factor) {
  std::vector<CTransition*> next;
  CollectNextTransitions(next);
  std::vector<uint16_t> indexes;
  for (CTransition* t : next) indexes.push_back(t->GetDiagnosticIndex());
  m_diag.Collect(base, factor, indexes, "a step is followed by more transitions than the diagnostic structures hold");
}

// Checking goes on after a failure so that each part can report its own messages. The job has one
// message record, so its location is set again before each condition: class 600 for the
// supervision, 700 for the interlock. A deleted step is not checked and counts as correct.
BOOL CStep::CheckSyntax(CCheckJob* job) {
  BOOL ok = TRUE;
  if (!IsDeleted()) {
    // The record names the step; the location word carries its number.
    if (job) {
      CCompileMessageRecord& record = job->GetMessageRecord();
      record.locationClass = 200;
      record.locationObject = this;
      record.locationWord = GetNumber();
    }
    if (!m_name.Check(job)) ok = FALSE;
    if (!m_actList->CheckSyntax(job)) ok = FALSE;
    if (m_supervision) {
      if (job) {
        job->GetMessageRecord().locationClass = 600;
        job->GetMessageRecord().locationWord = GetNumber();
      }
      if (!m_supervision->CheckSyntax(job)) ok = FALSE;
    }
    if (m_interlock) {
      if (job) {
        job->GetMessageRecord().locationClass = 700;
        job->GetMessageRecord().locationWord = GetNumber();
      }
      if (!m_interlock->CheckSyntax(job)) ok = FALSE;
    }
  }
  UpdateOperandTables(GetDocument(), FALSE);
  return ok;
}

// Only the first call fills the table; later calls return it as it stands and ignore the document
// passed in.
COperandTable* CStep::GetOperandTable(CModelDoc* doc) {
  if (!m_operandTable) {
    m_operandTable = std::make_unique<COperandTable>();
    m_operandTable->FillFromStep(this, doc ? doc : GetDocument());
  }
  return m_operandTable.get();
}

CLocalReferences* CStep::GetLocalReferences(CModelDoc* doc) {
  if (!m_localRefs) {
    // FillLocalReferences writes through m_localRefs, so the object has to exist before that call.
    m_localRefs = std::make_unique<CLocalReferences>();
    FillLocalReferences(doc ? doc : GetDocument());
  }
  return m_localRefs.get();
}

void CStep::RefreshLocalReferences(CModelDoc* doc) {
  if (m_localRefs) FillLocalReferences(doc ? doc : GetDocument());
}

void CStep::FillLocalReferences(CModelDoc* doc) {
  CBlock* block = doc ? doc->GetBlock() : nullptr;
  // The block's collection is used just when it is already there; otherwise the step's references
  // are worked out for this step alone.
  if (block && block->HasLocalReferences())
    m_localRefs->ForStepFrom(this, doc, *block->GetLocalReferences(doc));
  else
    m_localRefs->ForStep(this, doc);
}

void CStep::UpdateOperandTables(CModelDoc* doc, BOOL withBlock) {
  if (!m_attached) return;
  if (!doc) doc = GetDocument();
  if (m_operandTable) m_operandTable->FillFromStep(this, doc);
  std::vector<CTransition*> next;
  CollectNextTransitions(next);
  for (CTransition* t : next) {
    // After a simultaneous branch end several steps share one transition; only the step that
    // serves as its context refreshes the table.
    if (GetContextStep(t) == this) t->RefreshOperandTable(doc);
  }
  if (withBlock && doc) {
    if (CBlock* block = doc->GetBlock()) block->UpdateOperandTables(doc);
  }
}

// The delete mark is not honoured for the last step of a chart: a marked step that heads the only
// chain and is the only step still counts as present. With a second step in the chart the same
// mark gives TRUE.
BOOL CStep::IsDeleted() const {
  if (!m_deleted) return FALSE;
  if (m_pred || !m_headBlock) return TRUE;
  CBlock* block = m_headBlock;
  if (block->GetChainCount() != 1 || block->GetChain(0)->GetHead() != this) return TRUE;
  CNetIterator steps(block, kFilterSteps, kModeColumnFirst, nullptr);
  return steps.size() <= 1 ? FALSE : TRUE;
}

void CStep::SetOnlineState(LONG state) {
  CNode::SetOnlineState(state);
  if (CTqNetwork* net = GetNetwork()) net->SetOnlineState(state);
}

void CStep::SetOnlineValue(LONG value) {
  CNode::SetOnlineValue(value);
  if (CTqNetwork* net = GetNetwork()) net->SetOnlineValue(value);
}

void CStep::GetLocation(CLocation& loc) const { FillLocation(loc, 200, GetNumber(), 0); }

BOOL CStep::CanPaste(int kind, int mode, int place) const {
  return PasteAtElement(kind, mode, place, 1, 2);
}

CNode* CStep::AppendSuccessor() {
  CBlock* block = Block();
  return block ? block->CreateBelow<CTransition>(this, 0, FALSE, TRUE) : nullptr;
}

// A jump cannot follow a step directly, so a transition is put between them. Create gets the step
// as predecessor, and m_succ is then set by hand. The old successor is overwritten, so the step
// has to be the end of its chain.
CNode* CStep::AppendJump() {
  CBlock* block = Block();
  if (!block) return nullptr;
  CNode* trans = block->Create<CTransition>(GetDocument(), nullptr, this, 0, FALSE, TRUE);
  m_succ = trans;
  return trans->AppendJump();
}

CNode* CStep::AppendChainEnd() {
  CBlock* block = Block();
  if (!block) return nullptr;
  CNode* trans = block->Create<CTransition>(GetDocument(), nullptr, this, 0, FALSE, TRUE);
  m_succ = trans;
  return trans->AppendChainEnd();
}

CNode* CStep::OpenBranch() {
  CBlock* block = Block();
  if (!block) return nullptr;
  return block->CreateBelow<CAltBranchBegin>(this, nullptr, nullptr)->OpenBranch();
}

// Below a step only a simultaneous branch can be closed, as alternative branches end with
// transitions.
CNode* CStep::CloseBranch(CNode* node) {
  CBlock* block = Block();
  if ((node && !node->IsStep() && !node->IsTransition()) || !block) return nullptr;
  return block->CreateBelow<CSimBranchEnd>(this);
}

// Puts a jump destination directly above the step. Without a given one it is created; otherwise it
// is linked below an older destination or relinked. Several jumps to one step thus form a stack of
// destinations, which CollectPrevTransitions walks upwards. A jump that has a predecessor must
// stand below a transition.
CNode* CStep::AttachJump(CJump* jump, CDestOfJump* dest) {
  CBlock* block = Block();
  if (!block || !jump) return nullptr;
  if (jump->m_pred && !jump->m_pred->IsTransition()) return nullptr;
  CNode* old = m_pred;
  if (!dest) {
    dest = block->Create<CDestOfJump>(GetDocument(), this, old, jump);
  } else if (old && old->GetType() == kTypeDestOfJump) {
    old->m_succ = dest;
    dest->m_pred = old;
    dest->m_succ = this;
    if (dest->m_left) dest->m_left->m_right = dest;
    if (dest->m_right) dest->m_right->m_left = nullptr;
  } else {
    dest->Relink();
  }
  // The head of the chain may change below, so look it up first.
  CTakroNet* chain = old ? nullptr : block->FindChainByHead(this);
  m_pred = dest;
  // A step without a predecessor may head its chain; the destination then takes over as head, or
  // the chain would start below it.
  if (old)
    old->m_succ = dest;
  else if (chain)
    chain->SetHead(dest);
  jump->m_right = dest;
  return dest;
}

// If the step heads the chain and just one node follows, that node is removed and the step stays,
// so the chain does not become empty.
CNode* CStep::RemoveFromNet(CTakroNet* chain) {
  if (chain && chain->GetHead() == this && m_succ && !m_succ->m_succ) {
    m_succ->RemoveFromChain();
    return this;
  }
  return LeaveNetWithDeletedNeighbour();
}

BOOL RenumberNode(CNode& node, CSyntaxNodeName& name, int number, BOOL registerIt) {
  // Numbers outside the symbol table's range are refused even when not
  // registered: they could never be defined and would only reach the
  // compiler's records.
  if (!registerIt && (number < 0 || number > 999)) return FALSE;
  // Read before SetNumber replaces it; the comparison and the renaming below need the old number.
  const int old = node.GetNumber();
  if (!name.SetNumber(number, registerIt)) return FALSE;
  // A registered renumbering to the same number counts as no change.
  if (registerIt && name.GetNumber() == old) return FALSE;
  const bool step = node.IsStep();
  CModelDoc* doc = node.GetDocument();
  if (CBlock* block = doc ? doc->GetBlock() : nullptr) {
    if (step)
      block->SetNextStepNumber(number + 1);
    else
      block->SetNextTransitionNumber(number + 1);
  }
  // Renumbering step 7 to 12 turns references to S007 into S012. This is left out during bulk
  // building and when either number is not positive.
  if (!IsBulkBuilding() && old > 0 && number > 0 && old != number) {
    const char letter = step ? 'S' : 'T';
    RenameReferencesOf(doc, Reference(letter, old), Reference(letter, number));
  }
  return TRUE;
}

// The letter has to be passed in upper case, since the text's first character is raised before
// comparing. For 'S', the texts "S12", "s12", "S" and an empty one count as generated, "S1a" does
// not.
BOOL IsGeneratedName(const std::string& text, char letter) {
  if (text.empty()) return TRUE;
  if (std::toupper(static_cast<unsigned char>(text[0])) != letter) return FALSE;
  for (size_t i = 1; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return FALSE;
  return TRUE;
}

BOOL CStep::IsCustomName(const std::string& text) { return !IsGeneratedName(text, 'S'); }

void CStep::SetComment(const std::string& text) { m_comment.SetText(text); }

// The comment holds head and body joined by the first '@': "Fill@Opens valve" has the head "Fill"
// and the body "Opens valve". Without an '@' the whole text is the body and the step's name serves
// as head.
std::string CStep::GetCommentHead() const {
  const std::string comment = m_comment.GetText();
  size_t at = comment.find('@');
  return DropControlSpace(at == std::string::npos ? m_name.GetText() : comment.substr(0, at));
}

std::string CStep::GetCommentBody() const {
  const std::string comment = m_comment.GetText();
  size_t at = comment.find('@');
  return at == std::string::npos ? comment : comment.substr(at + 1);
}

void CStep::SetCommentBody(const std::string& text) { SetComment(GetCommentHead() + "@" + text); }

// A comment without '@' is kept as the body: "Opens valve" with the new head "Fill" becomes
// "Fill@Opens valve". An empty head falls back to the step's name.
void CStep::SetCommentHead(const std::string& text) {
  std::string head = DropControlSpace(text);
  SetComment((head.empty() ? m_name.GetText() : head) + "@" + GetCommentBody());
}

// Gives null when the step has no block or its chain is not found, so callers test the result.
CTqNetwork* CStep::GetNetwork() {
  // Looked up on every call: a cached entry would dangle once its chain goes.
  CBlock* block = Block();
  if (!block) return nullptr;
  CTakroNet* chain = block->FindChainByHead(FindChainHead());
  m_network = chain ? chain->GetNetwork() : nullptr;
  return m_network;
}

// The network's counter moves by one on each call, even if the flag was already set that way, so
// call this for real changes only. SetMarkActivate follows the same rule.
void CStep::SetSyncPoint(BOOL flag) {
  m_syncPoint = flag;
  if (CTqNetwork* net = GetNetwork()) net->m_syncPoints += flag ? 1 : -1;
}

void CStep::SetMarkActivate(BOOL flag) {
  m_markActivate = flag;
  if (CTqNetwork* net = GetNetwork()) net->m_activations += flag ? 1 : -1;
}

// Appends to the list without clearing it, so callers pass an empty one. At a simultaneous branch
// end the walk first goes to its leftmost part, since the way down continues there.
BOOL CStep::CollectNextTransitions(std::vector<CTransition*>& out) {
  CNode* n = m_succ;
  while (n && n->GetType() == kTypeSimEnd) n = n->m_left ? n->m_left : n->m_succ;
  // Each round takes the transitions that begin the branches, from left to right: T1, T2, T3. If
  // the leftmost branch begins with another branch instead, the walk goes down into it; a
  // transition there ends the search.
  while (n && n->GetType() == kTypeAltBegin) {
    CNode* first = n->m_succ;
    bool stop = first && first->IsTransition();
    if (stop) out.push_back(static_cast<CTransition*>(first));
    for (CNode* r = n->m_right; r; r = r->m_right)
      if (r->m_succ && r->m_succ->IsTransition()) out.push_back(static_cast<CTransition*>(r->m_succ));
    if (stop) return TRUE;
    n = first;
  }
  if (n && n->IsTransition()) out.push_back(static_cast<CTransition*>(n));
  return TRUE;
}

// Clears the list, then walks upwards. Transitions that reach the step by jumps come first, one
// for each destination stacked above it.
BOOL CStep::CollectPrevTransitions(std::vector<CTransition*>& out) {
  out.clear();
  CNode* n = m_pred;
  while (n && n->GetType() == kTypeDestOfJump) {
    CNode* jump = n->m_right;
    if (jump && jump->m_pred && jump->m_pred->IsTransition())
      out.push_back(static_cast<CTransition*>(jump->m_pred));
    n = n->m_pred;
  }
  while (n && n->GetType() == kTypeSimBegin) n = n->m_pred ? n->m_pred : n->m_left;
  // The branches to the right are collected first and the leftmost one is followed upwards, so an
  // end that joins T1, T2 and T3 yields T2, T3, T1. Callers must not expect the left-to-right
  // order of CollectNextTransitions.
  while (n && n->GetType() == kTypeAltEnd) {
    for (CNode* r = n->m_right; r; r = r->m_right)
      if (r->m_pred && r->m_pred->IsTransition()) out.push_back(static_cast<CTransition*>(r->m_pred));
    n = n->m_pred;
  }
  if (n && n->IsTransition()) out.push_back(static_cast<CTransition*>(n));
  return TRUE;
}
