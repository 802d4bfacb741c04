/*
 * Gives a transition its name and condition, checks the two together, and ties it into the pointer
 * net of steps, jumps and branch rows. CollectSources and CollectTargets read that net upwards and
 * downwards, and the link functions build it in the shape those two expect. In a row built here
 * the nodes are chained by m_left and m_right, and the leftmost node alone holds the link to the
 * shared side. A separate class turns milliseconds into a time text.
 */
#include "model/transition.h"

#include <cstdio>

#include "front/message_numbers.h"
#include "model/block.h"
#include "model/chart_xml.h"
#include "model/check_job.h"
#include "model/comment.h"
#include "model/model_doc.h"
#include "model/operand_table.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/visitor.h"

CTransition::CTransition(CModelDoc* doc, CNode* succ, CNode* pred, int number, BOOL deferred, BOOL attached)
    : CNumberedNode(doc, succ, pred) {
  InitName("Trans", number, deferred);
  m_condition = std::make_unique<CKop>(doc);
  m_condition->SetAttached(attached);
  // The role named: the condition asks the node for it only once attached.
  m_condition->AttachToNodeWithText(this, m_condition->GetEmptyText(kKopTransition));
}

// Frees the condition in the body, while the object is still a whole CTransition. Left to the
// implicit member order, the operand table would go first.
CTransition::~CTransition() { m_condition.reset(); }

void CTransition::Accept(CModelVisitor* visitor) {
  if (visitor) visitor->VisitTransition(this);
}

// Either branch fills the table exactly once, because GetOperandTable already fills a table it has
// just made.
void CTransition::UpdateOperandTable() {
  if (m_operandTable)
    RefreshOperandTable(GetDocument());
  else
    GetOperandTable(GetDocument());
}

std::string CTransition::GetXmlText(CExtendedSelection* selection) {
  return TransitionXmlText(*this, selection);
}

BOOL CTransition::HasContent() const { return m_condition && !m_condition->IsEmpty() ? TRUE : FALSE; }

// The null test matters after SetCondition(nullptr): without it a null kop would equal the null
// condition and be given its role.
int CTransition::GetKopRole(const CKop* kop) const {
  return kop && kop == m_condition.get() ? kKopTransition : kKopNone;
}

void CTransition::SetAttached(BOOL attached) {
  if (m_condition) m_condition->SetAttached(attached);
}

// The assignment destroys the old condition, so pointers got from GetCondition before this call
// dangle. An operand table that already exists is not refilled here.
void CTransition::SetCondition(std::unique_ptr<CKop> kop) {
  m_condition = std::move(kop);
  if (m_condition) m_condition->AttachToNode(this);
}

BOOL CTransition::GetSearchText(int field, std::string& text, int) const {
  if (field != 0) return FALSE;
  text = m_name.GetText();
  return TRUE;
}

// FALSE means nothing was renamed: another field, or a text equal to the present name. TRUE tells
// only that Rename was called, not how its check ended.
BOOL CTransition::ReplaceSearchText(int field, const std::string& text) {
  if (field != 0 || text == m_name.GetText()) return FALSE;
  m_name.Rename(text);
  return TRUE;
}

void CTransition::GetSearchEnd(int& field, int& character, int) const {
  field = 0;
  character = CountChars(m_name.GetText());
}

void CTransition::GetSearchPos(CSearchPos& pos) { pos = {kSearchTransition, this, this, m_searchField, m_searchChar}; }

void CTransition::CollectSuccessorIndexes(int base, int factor) {
  std::vector<CStep*> steps;
  std::vector<CNode*> others;
  // The result can be ignored because each FALSE return leaves both lists empty. The second list
  // may hold a chain end as well as a jump's target, hence the IsStep test before the cast.
  CollectTargets(steps, others);
  std::vector<uint16_t> indexes;
  for (CStep* s : steps) indexes.push_back(s->GetDiagnosticIndex());
  // A jump's target follows too.
  if (!others.empty() && others[0]->IsStep()) indexes.push_back(static_cast<CStep*>(others[0])->GetDiagnosticIndex());
  m_diag.Collect(base, factor, indexes, "a transition is followed by more steps than the diagnostic structures hold");
}

// Works with a null job too, then without filling a message record. A faulty name does not stop
// the condition from being checked, so one run covers both.
BOOL CTransition::CheckSyntax(CCheckJob* job) {
  if (IsDeleted()) return TRUE;
  // The record names the transition; the location word carries its number.
  if (job) {
    CCompileMessageRecord& record = job->GetMessageRecord();
    record.locationClass = 300;
    record.locationObject = this;
    record.locationWord = GetNumber();
  }
  BOOL ok = m_name.Check(job);
  if (m_condition) {
    // Changed only after the name check, so that the name is still checked under class 300. Object
    // and number stay as set above.
    if (job) job->GetMessageRecord().locationClass = 500;
    if (!m_condition->CheckSyntax(job)) ok = FALSE;
  }
  return ok;
}

// The document passed in counts only for the call that makes the table; later calls answer the
// existing table and ignore it.
COperandTable* CTransition::GetOperandTable(CModelDoc* doc) {
  if (!m_operandTable) {
    m_operandTable = std::make_unique<COperandTable>();
    m_operandTable->FillFromTransition(this, doc ? doc : GetDocument());
  }
  return m_operandTable.get();
}

void CTransition::RefreshOperandTable(CModelDoc* doc) {
  if (m_operandTable) m_operandTable->FillFromTransition(this, doc ? doc : GetDocument());
}

void CTransition::GetLocation(CLocation& loc) const { FillLocation(loc, 300, GetNumber(), 0); }

BOOL CTransition::CanPaste(int kind, int mode, int place) const {
  return PasteAtElement(kind, mode, place, 2, 1);
}

CNode* CTransition::AppendSuccessor() {
  CBlock* block = Block();
  return block ? block->CreateBelow<CStep>(this, 0, FALSE, TRUE) : nullptr;
}

CNode* CTransition::OpenBranch() {
  CBlock* block = Block();
  // The begin node is put below the transition first; the answer is then whatever that node's own
  // OpenBranch returns.
  return block ? block->CreateBelow<CSimBranchBegin>(this, nullptr, nullptr)->OpenBranch() : nullptr;
}

// The transition is handed over as the jump's predecessor and the downward link is set here.
// Whatever m_succ held before is replaced without being relinked.
CNode* CTransition::AppendJump() {
  CBlock* block = Block();
  if (!block) return nullptr;
  CNode* jump = block->Create<CJump>(GetDocument(), this);
  m_succ = jump;
  return jump;
}

CNode* CTransition::AppendChainEnd() {
  CBlock* block = Block();
  if (!block) return nullptr;
  CNode* end = block->Create<CPitTransition>(GetDocument(), this);
  m_succ = end;
  return end;
}

CNode* CTransition::AttachJump(CJump* jump, CDestOfJump* dest) {
  return m_succ ? m_succ->AttachJump(jump, dest) : nullptr;
}

// The node passed in is only tested, not linked: null is accepted, otherwise it must be a step or
// a transition. The new end is made below this transition.
CNode* CTransition::CloseBranch(CNode* node) {
  CBlock* block = Block();
  if ((node && !node->IsStep() && !node->IsTransition()) || !block) return nullptr;
  return block->CreateBelow<CAltBranchEnd>(this);
}

CNode* CTransition::RemoveFromNet(CTakroNet*) {
  return LeaveNetWithDeletedNeighbour();
}

BOOL CTransition::IsCustomName(const std::string& text) { return !IsGeneratedName(text, 'T'); }

BOOL CTransition::CollectSources(std::vector<CStep*>& steps) {
  steps.clear();
  // Climbs out of nested alternative rows. With step S above the row B1, B2 and this transition
  // below B2, the walk goes from B2, which has no m_pred, left to B1 and from there up to S.
  CNode* n = m_pred;
  while (n && n->GetType() == kTypeAltBegin) n = n->m_pred ? n->m_pred : n->m_left;
  if (!n) return FALSE;
  if (n->IsStep()) {
    steps.push_back(static_cast<CStep*>(n));
    return TRUE;
  }
  if (n->GetType() != kTypeSimEnd) return FALSE;
  // The transition hangs below the leftmost end of the row, so going right from it meets every
  // joined branch.
  for (CNode* e = n; e; e = e->m_right) {
    if (!e->m_pred || !e->m_pred->IsStep()) {
      // One branch that does not end in a step voids the whole result, so the caller gets no
      // partial list along with FALSE.
      steps.clear();
      return FALSE;
    }
    steps.push_back(static_cast<CStep*>(e->m_pred));
  }
  return TRUE;
}

namespace {

// Jump destinations sit between a link and the real target; several in a row are skipped. Answers
// null when nothing follows them.
CNode* PassDestinations(CNode* n) {
  while (n && n->GetType() == kTypeDestOfJump) n = n->m_succ;
  return n;
}

// A jump contributes its target step, but to the second list, so that callers can tell it from a
// direct successor. Null, a jump without a target step and other node types add nothing.
void AddTarget(CNode* n, std::vector<CStep*>& steps, std::vector<CNode*>& others) {
  if (!n) return;
  if (n->IsStep()) {
    steps.push_back(static_cast<CStep*>(n));
  } else if (n->GetType() == kTypeJump) {
    if (CStep* t = static_cast<CJump*>(n)->GetTargetStep()) others.push_back(t);
  } else if (n->GetType() == kTypeChainEnd) {
    others.push_back(n);
  }
}

}  // namespace

BOOL CTransition::CollectTargets(std::vector<CStep*>& steps, std::vector<CNode*>& others) {
  steps.clear();
  others.clear();
  CNode* n = m_succ;
  // An open end is not an error: TRUE with both lists empty. A destination with nothing below it
  // gives FALSE instead.
  if (!n) return TRUE;
  while (true) {
    if (n->GetType() == kTypeAltEnd) {
      // Only the leftmost end of an alternative row leads down, so the search goes on from there,
      // whichever end this transition reaches.
      n = n->GetFirstSibling();
      break;
    }
    if (n->GetType() == kTypeDestOfJump) {
      n = n->m_succ;
      if (!n) return FALSE;
      continue;
    }
    break;
  }
  switch (n->GetType()) {
    case kTypeStep:
    case kTypeJump:
    case kTypeChainEnd:
      AddTarget(n, steps, others);
      return TRUE;
    case kTypeSimBegin:
    case kTypeAltEnd: {
      CNode* row = n;
      CNode* e = n->m_succ;
      // The joined alternatives may lead straight into a simultaneous row, as JoinAboveBeginRow
      // builds it. The targets then hang below that row, so the loop must run along it and not
      // along the ends.
      if (n->GetType() == kTypeAltEnd && e && e->GetType() == kTypeSimBegin) {
        row = e;
        e = e->m_succ;
      }
      e = PassDestinations(e);
      if (e && !e->IsStep() && e->GetType() != kTypeJump) return FALSE;
      AddTarget(e, steps, others);
      // For a row of alternative ends this adds nothing more, as the ends to the right have their
      // m_succ cleared when linked here.
      for (CNode* r = row->m_right; r; r = r->m_right) AddTarget(PassDestinations(r->m_succ), steps, others);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

std::string CTimeString::GetText() const {
  DWORD t = m_ms;
  unsigned long s = t / 1000, ms = t % 1000, m = 0, h = 0, d = 0;
  // The flags, not the values, decide what is written, so zero units below the largest one still
  // appear. 3723004 ms gives T#1h2min3s004ms, 90000000 ms gives T#1d1h0min0s000ms and 5 ms gives
  // T#005ms.
  bool hasS = t >= 1000, hasM = false, hasH = false, hasD = false;
  if (hasS && s >= 60) {
    hasM = true;
    m = s / 60;
    s %= 60;
    if (m >= 60) {
      hasH = true;
      h = m / 60;
      m %= 60;
      if (h >= 24) {
        hasD = true;
        d = h / 24;
        h %= 24;
      }
    }
  }
  std::string text = "T#";
  if (hasD) text += std::to_string(d) + "d";
  if (hasH) text += std::to_string(h) + "h";
  if (hasM) text += std::to_string(m) + "min";
  if (hasS) text += std::to_string(s) + "s";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03lums", ms);
  return text + buf;
}

namespace {

// Sets both directions at once. Former neighbours of the two nodes are not told, so the callers
// must deal with them first.
void LinkDirect(CNode* above, CNode* below) {
  above->m_succ = below;
  below->m_pred = above;
}

void MakeRow(std::vector<CNode*>& row) {
  // Written as i + 1 < size because size() - 1 would wrap around for an empty row.
  for (size_t i = 0; i + 1 < row.size(); ++i) {
    row[i]->m_right = row[i + 1];
    row[i + 1]->m_left = row[i];
  }
}

}  // namespace

// One source is linked straight to the transition. Two or more need a row of simultaneous ends,
// either a new one or the one they already share.
int CTransition::LinkSources(const std::vector<CNode*>& steps, std::vector<CNode*>& created) {
  if (steps.empty()) return kMsgNoSourceStep;
  CBlock* block = Block();
  if (!block) return kMsgBranchMismatch;
  std::vector<CNode*> ends;
  if (steps.size() >= 2) {
    // If the first source already has a successor, all of them must end in the same row,
    // recognised by its leftmost node. The transition then becomes one more alternative below that
    // row.
    if (CNode* succ = steps[0]->m_succ) {
      if (succ->GetType() != kTypeSimEnd) return kMsgBranchMismatch;
      CNode* leftmost = succ->GetFirstSibling();
      for (size_t i = 1; i < steps.size(); ++i) {
        CNode* s = steps[i]->m_succ;
        if (!s || s->GetType() != kTypeSimEnd || s->GetFirstSibling() != leftmost) return kMsgBranchMismatch;
      }
      return JoinBelowEndRow(leftmost, created);
    }
    for (size_t i = 0; i < steps.size(); ++i) {
      ends.push_back(block->Create<CSimBranchEnd>(GetDocument(), nullptr, nullptr));
      // Recorded at once, so that the caller knows of the node even when a later link fails.
      created.push_back(ends.back());
    }
    MakeRow(ends);
    LinkDirect(ends[0], this);
  } else {
    ends.push_back(this);
  }
  for (size_t i = 0; i < steps.size(); ++i) {
    // Sources that are not steps are linked without a look at their successor; the comma
    // expression then yields 0. Steps may already have one and go through LinkBelowStep.
    int code = steps[i]->IsStep() ? LinkBelowStep(steps[i], ends[i], created) : (LinkDirect(steps[i], ends[i]), 0);
    if (code) return code;
  }
  return 0;
}

// Example: T1 follows S and T2 is added. T1 first gets begin B1, then T2 gets B2 to the left of
// it, so S leads to B2 and B2 leads right to B1. Later additions therefore stand further left.
int CTransition::LinkBelowStep(CNode* step, CNode* node, std::vector<CNode*>& created) {
  if (!step->m_succ) {
    LinkDirect(step, node);
    return 0;
  }
  // Only transitions can share a step as alternatives; a simultaneous end from LinkSources is
  // refused here.
  if (!node->IsTransition()) return kMsgSecondSuccessor;
  CNode* succ = step->m_succ;
  if (succ->IsTransition()) {
    auto* begin = Block()->Create<CAltBranchBegin>(GetDocument(), succ, step, nullptr, nullptr);
    step->m_succ = begin;
    created.push_back(begin);
  } else if (succ->GetType() != kTypeAltBegin) {
    return kMsgBranchMismatch;
  }
  CNode* old = step->m_succ;
  auto* begin = Block()->Create<CAltBranchBegin>(GetDocument(), node, step, old, nullptr);
  created.push_back(begin);
  step->m_succ = begin;
  // Only the leftmost begin may keep m_pred. CollectSources relies on this when it moves left from
  // a begin that has none.
  old->m_pred = nullptr;
  old->m_left = begin;
  return 0;
}

// Does for a row of simultaneous ends what LinkBelowStep does for one step, with the leftmost end
// in the step's place. The row must already lead to a transition or an alternative begin.
int CTransition::JoinBelowEndRow(CNode* leftmostEnd, std::vector<CNode*>& created) {
  CNode* below = leftmostEnd->m_succ;
  if (!below) return kMsgBranchMismatch;
  if (below->IsTransition()) {
    auto* begin = Block()->Create<CAltBranchBegin>(GetDocument(), below, leftmostEnd, nullptr, nullptr);
    leftmostEnd->m_succ = begin;
    created.push_back(begin);
  } else if (below->GetType() != kTypeAltBegin) {
    return kMsgBranchMismatch;
  }
  CNode* old = leftmostEnd->m_succ;
  auto* begin = Block()->Create<CAltBranchBegin>(GetDocument(), this, leftmostEnd, old, nullptr);
  created.push_back(begin);
  leftmostEnd->m_succ = begin;
  old->m_pred = nullptr;
  old->m_left = begin;
  return 0;
}

// Mirrors LinkSources downwards, with one difference: an empty target list links nothing and
// answers 0.
int CTransition::LinkTargets(const std::vector<CNode*>& targets, std::vector<CNode*>& created) {
  CBlock* block = Block();
  if (!block) return kMsgBranchMismatch;
  std::vector<CNode*> begins;
  if (targets.size() >= 2) {
    if (CNode* pred = targets[0]->m_pred) {
      if (pred->GetType() != kTypeSimBegin) return kMsgBranchMismatch;
      CNode* leftmost = pred->GetFirstSibling();
      for (size_t i = 1; i < targets.size(); ++i) {
        CNode* p = targets[i]->m_pred;
        if (!p || p->GetType() != kTypeSimBegin || p->GetFirstSibling() != leftmost) return kMsgBranchMismatch;
      }
      return JoinAboveBeginRow(leftmost, created);
    }
    for (size_t i = 0; i < targets.size(); ++i) {
      begins.push_back(block->Create<CSimBranchBegin>(GetDocument(), nullptr, nullptr, nullptr, nullptr));
      created.push_back(begins.back());
    }
    MakeRow(begins);
    LinkDirect(this, begins[0]);
  } else {
    begins.push_back(this);
  }
  for (size_t i = 0; i < targets.size(); ++i) {
    CNode* target = targets[i];
    // A jump destination above the step stays joined to it, so the transition is linked above the
    // destination.
    if (target->m_pred && target->m_pred->GetType() == kTypeDestOfJump) target = target->m_pred;
    int code = target->IsStep() ? LinkAboveStep(target, begins[i], created) : (LinkDirect(begins[i], target), 0);
    if (code) return code;
  }
  return 0;
}

// Example: T1 leads to S and T2 is added. T1 gets end E1, T2 gets E2 to the left of it, and only
// E2 leads down to S.
int CTransition::LinkAboveStep(CNode* step, CNode* node, std::vector<CNode*>& created) {
  if (!step->m_pred) {
    LinkDirect(node, step);
    return 0;
  }
  if (!node->IsTransition()) return kMsgSecondPredecessor;
  CNode* pred = step->m_pred;
  if (pred->IsTransition()) {
    auto* end = Block()->Create<CAltBranchEnd>(GetDocument(), step, pred);
    pred->m_succ = end;
    created.push_back(end);
  } else if (pred->GetType() != kTypeAltEnd) {
    return kMsgBranchMismatch;
  }
  // Read again after the wrapping above: the code counts on the new end having become the step's
  // predecessor when it was created, as nothing here assigns it.
  CNode* old = step->m_pred;
  auto* end = Block()->Create<CAltBranchEnd>(GetDocument(), step, node);
  created.push_back(end);
  node->m_succ = end;
  // If the old end kept its link down, CollectTargets would add the same step twice when it walks
  // the row.
  old->m_succ = nullptr;
  old->m_left = end;
  end->m_right = old;
  return 0;
}

// Puts an alternative end for this transition above an existing simultaneous row, whose leftmost
// begin takes the part of the step in LinkAboveStep.
int CTransition::JoinAboveBeginRow(CNode* leftmostBegin, std::vector<CNode*>& created) {
  CNode* above = leftmostBegin->m_pred;
  if (!above) return kMsgBranchMismatch;
  if (above->IsTransition()) {
    auto* end = Block()->Create<CAltBranchEnd>(GetDocument(), leftmostBegin, above);
    above->m_succ = end;
    created.push_back(end);
  } else if (above->GetType() != kTypeAltEnd) {
    return kMsgBranchMismatch;
  }
  CNode* old = leftmostBegin->m_pred;
  auto* end = Block()->Create<CAltBranchEnd>(GetDocument(), leftmostBegin, this);
  created.push_back(end);
  m_succ = end;
  old->m_succ = nullptr;
  old->m_left = end;
  end->m_right = old;
  return 0;
}
