/*
 * Collects steps and transitions into two lists and gives them new numbers, through a numbering
 * command or directly. The dialog's three runs share RunSequence, which walks a column down, hands
 * the lists to NumberLists at branch nodes and column ends, and then takes up the columns further
 * right. The queue of branch begins, the visited begin and the current node are members, so a
 * sequence run can stop after one pass and go on at the next call. HasGaps must run before
 * Compact, since it fills the lists that Compact renumbers.
 */
#include "model/numbers.h"

#include <algorithm>

#include "model/block.h"
#include "model/main_frame.h"
#include "model/model_doc.h"
#include "model/net_iterator.h"
#include "model/node.h"
#include "model/number_dlg.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/tq_command.h"
#include "model/tq_view.h"
#include "model/transition.h"

namespace {

// Sorts a copy of the numbers, so the order of the nodes is left alone, and compares each with its
// place: 2, 1, 3 passes, while 1, 3 and 1, 1, 2 fail at the second place. An empty list passes.
bool Exactly1ToN(const std::vector<CNode*>& nodes) {
  std::vector<int> numbers;
  for (CNode* n : nodes) numbers.push_back(n->GetNumber());
  std::sort(numbers.begin(), numbers.end());
  for (size_t i = 0; i < numbers.size(); ++i)
    if (numbers[i] != static_cast<int>(i) + 1) return false;
  return true;
}

// A node that is no step is cast to a transition unchecked, so callers may pass only these two
// kinds.
BOOL SetNodeNumber(CNode* node, int number) {
  if (node->IsStep()) return static_cast<CStep*>(node)->SetNumber(number, FALSE);
  return static_cast<CTransition*>(node)->SetNumber(number, FALSE);
}

// Each round takes one node out of the list and leaves it with the number i. Nodes numbered 1, 3,
// 4 end as 1, 2, 3: 1 stays, 3 is the lowest left and gets 2, then 4 follows it and gets 3.
void CompactList(std::vector<CNode*>& list) {
  int previous = 0;
  for (int i = 1; !list.empty(); ++i) {
    size_t pick = 0;
    bool assign = true;
    for (size_t k = 0; k < list.size(); ++k) {
      int n = list[k]->GetNumber();
      if (n == i) {
        pick = k;
        assign = false;
        break;
      }
      // With distinct numbers from 1 up, nothing left can be lower than the successor of the
      // number taken last, so the search may stop here.
      if (n == previous + 1) {
        pick = k;
        break;
      }
      if (n < list[pick]->GetNumber()) pick = k;
    }
    // Read before the new number is set, as the old numbers decide the order of the rest.
    previous = list[pick]->GetNumber();
    if (assign) SetNodeNumber(list[pick], i);
    list.erase(list.begin() + static_cast<long>(pick));
  }
}

// Goes down from n to the next step or transition; every branch begin passed
// is queued so that its further columns are numbered later.
CNode* DescendToNumbered(CNode* n, std::deque<CNode*>& begins) {
  while (n && !n->IsStep() && !n->IsTransition()) {
    if (n->IsBranchBegin()) begins.push_back(n);
    n = n->m_succ;
  }
  return n;
}

// Whether a step or transition lies in the column from n down, or in a
// further column of a branch begin met on the way.
bool NumberedFrom(CNode* n, size_t& budget) {
  // The budget is shared by reference over the whole recursion, so the walk ends even where links
  // run in a circle; once it is used up the answer is false.
  for (; n && budget; n = n->m_succ, --budget) {
    if (n->IsStep() || n->IsTransition()) return true;
    if (n->IsBranchBegin())
      for (CNode* column = n->m_right; column && budget; column = column->m_right, --budget)
        if (NumberedFrom(column->m_succ, budget)) return true;
  }
  return false;
}

void ShowNumberingIdleText(CModelDoc* doc) {
  MainFrameOf(doc).SetIdleText(CNumbers::kNumberingIdleText, nullptr);
}

// The chain that holds the object: its own chain for a chain entry, else the
// chain of its node; -1 when none.
int ChainIndexOf(CBlock* block, CLObject* object) {
  if (!block || !object) return -1;
  if (object->GetType() == kTypeNetwork) return block->IndexOf(static_cast<CTqNetwork*>(object)->GetChain());
  CNode* node = object->GetOwnerNode();
  if (!node) return -1;
  CTakroNet* chain = block->FindChainByHead(node->FindChainHead());
  return chain ? block->IndexOf(chain) : -1;
}

}  // namespace

// Defined here because the header only declares INumberDlg and ITqCommand, and the unique_ptr
// members need the full types to delete them.
CNumbers::CNumbers() = default;
CNumbers::~CNumbers() = default;

void CNumbers::ShowDialog(ITqView* view) {
  if (!m_view) m_view = view;
  if (view) {
    CLObject* selected = view->GetSelectedModelObject();
    m_current = selected ? selected->GetOwnerNode() : nullptr;
  }
  if (m_dialog) {
    m_dialog->Activate();
    return;
  }
  CModelDoc* doc = m_view ? m_view->GetDocument() : nullptr;
  if (!doc) return;
  std::unique_ptr<INumberDlg> dialog = doc->Services().Numbering().NewNumberDlg(m_view, this);
  if (!dialog) NotBuilt("the numbering dialog");
  // Kept only when its window could be made; otherwise the dialog object goes at the end of this
  // function and a later call tries again.
  if (dialog->Create()) m_dialog = std::move(dialog);
}

void CNumbers::CloseDialog() {
  if (!m_dialog) return;
  // Taken out first so that the dialog is gone even when its window fails.
  std::unique_ptr<INumberDlg> dialog = std::move(m_dialog);
  dialog->DestroyWindow();
}

ITqView* CNumbers::AnyView() const {
  if (m_view) return m_view;
  CModelDoc* active = GetActiveModelDoc();
  return active ? MainFrameOf(active).GetActiveTqView() : nullptr;
}

ITqView* CNumbers::RunView() {
  ITqView* view = AnyView();
  if (view && (view->GetViewKind() == ITqView::kOverview || view->GetViewKind() == ITqView::kSingleChain) &&
      view->GetDocument() && view->GetDocument()->GetBlock())
    return view;
  CloseDialog();
  return nullptr;
}

void CNumbers::ClearRun() {
  m_steps.clear();
  m_transitions.clear();
  m_begins.clear();
  m_visited = nullptr;
  m_resume = nullptr;
}

bool CNumbers::HasNodesLeft() const {
  if (m_resume) return true;
  std::vector<CNode*> begins(m_begins.begin(), m_begins.end());
  if (m_visited) begins.push_back(m_visited);
  if (begins.empty()) return false;
  // The walks below are bounded by the block's nodes together.
  CModelDoc* doc = begins.front()->GetDocument();
  CBlock* block = doc ? doc->GetBlock() : nullptr;
  size_t budget = block ? block->GetNodeCount() + 1 : 0;
  for (CNode* begin : begins)
    for (CNode* column = begin->m_right; column && budget; column = column->m_right, --budget)
      if (NumberedFrom(column->m_succ, budget)) return true;
  return false;
}

void CNumbers::Show(ITqView* view, CNode* node) {
  if (node) view->ShowModelObject(node, 0, 1, 1);
}

void CNumbers::NumberLists(CModelDoc* doc, BOOL& firstCall) {
  if (m_steps.empty() && m_transitions.empty()) return;
  // A sequence pass gets a command of its own, while a run over one chain or all chains makes one
  // at its first filled pass and runs it again for the later ones.
  if (m_mode == kModeSequence || firstCall || !m_command)
    m_command = doc->Services().Numbering().NewCmdNumbers(this, firstCall);
  firstCall = FALSE;
  // The lists are emptied on failure as well, or the next pass would number the same nodes again.
  try {
    if (!m_command) NotBuilt("the numbering command");
    doc->Services().Commands().RunCommand(*m_command);
  } catch (...) {
    m_steps.clear();
    m_transitions.clear();
    throw;
  }
  m_steps.clear();
  m_transitions.clear();
}

void CNumbers::RunSequence(ITqView* view, BOOL& firstCall) {
  CModelDoc* doc = view->GetDocument();
  CNode* n = m_current;
  ShowNumberingIdleText(doc);
  // A start on a branch node begins in the column below it.
  n = DescendToNumbered(n, m_begins);
  for (;;) {
    // Down the column up to its end, numbering at every branch node.
    while (n) {
      if (n->IsBranchBegin() || n->IsBranchEnd()) {
        // Where the run goes on is known before the pass, so that the
        // command can tell whether this pass is its last.
        n = DescendToNumbered(n, m_begins);
        m_resume = n;
        NumberLists(doc, firstCall);
        m_resume = nullptr;
        // The column has no further numbered node; the NumberLists call after the loop then finds
        // empty lists and does nothing.
        if (!n) break;
        m_current = n;
        if (m_mode == kModeSequence) {
          Show(view, n);
          return;
        }
        ++m_runCounter;
        ShowNumberingIdleText(doc);
        continue;
      }
      if (n->IsStep()) m_steps.push_back(n);
      else if (n->IsTransition()) m_transitions.push_back(n);
      n = n->m_succ;
    }
    NumberLists(doc, firstCall);

    // The next column: right of the begin just visited, else right of the
    // next queued begin.
    CNode* next = m_visited ? m_visited->m_right : nullptr;
    // Columns beside the visited begin come before those of queued begins. With P, Q, R side by
    // side and P queued, P is popped and gives Q; Q is then the visited begin and gives R; after R
    // the next queued begin follows, perhaps one met inside Q.
    while (!next && !m_begins.empty()) {
      next = m_begins.front()->m_right;
      m_begins.pop_front();
    }
    if (!next) {
      m_visited = nullptr;
      m_current = nullptr;
      if (m_mode == kModeSequence) CloseDialog();
      return;
    }
    m_visited = next;
    m_current = next->m_succ;
    if (m_mode == kModeSequence) {
      Show(view, m_current);
      return;
    }
    ++m_runCounter;
    ShowNumberingIdleText(doc);
    n = DescendToNumbered(m_current, m_begins);
  }
}

// Each call takes its start from the view's selection again, but leaves the queue and the visited
// begin as the call before left them; that is how the run finds the columns still open.
void CNumbers::NumberSequence() {
  m_mode = kModeSequence;
  ITqView* view = RunView();
  if (!view) return;
  CLObject* selected = view->GetSelectedModelObject();
  m_current = selected ? selected->GetOwnerNode() : nullptr;
  m_runCounter = 1;
  if (!m_current) return;
  BOOL firstCall = TRUE;
  RunSequence(view, firstCall);
}

// ClearRun drops what the chain before left behind. firstCall belongs to the caller, so over
// several chains the command is made once, at the first pass that has nodes.
void CNumbers::NumberChainAt(ITqView* view, int index, BOOL& firstCall) {
  ClearRun();
  m_chainIndex = index;
  CTakroNet* chain = view->GetDocument()->GetBlock()->GetChain(static_cast<size_t>(index));
  m_current = chain ? chain->GetHead() : nullptr;
  m_runCounter = 1;
  if (m_current) RunSequence(view, firstCall);
}

void CNumbers::NumberChain() {
  m_mode = kModeChain;
  ITqView* view = RunView();
  if (!view) return;
  CBlock* block = view->GetDocument()->GetBlock();
  m_chainCount = static_cast<int>(block->GetChainCount());
  const int index = ChainIndexOf(block, view->GetSelectedModelObject());
  if (index < 0) return;
  BOOL firstCall = TRUE;
  NumberChainAt(view, index, firstCall);
  if (index + 1 < m_chainCount) {
    m_current = block->GetChain(static_cast<size_t>(index) + 1)->GetHead();
    Show(view, m_current);
  } else {
    CloseDialog();
  }
}

void CNumbers::NumberAll() {
  m_mode = kModeAll;
  ITqView* view = RunView();
  if (!view) return;
  CModelDoc* doc = view->GetDocument();
  m_chainCount = static_cast<int>(doc->GetBlock()->GetChainCount());
  BOOL firstCall = TRUE;
  for (int i = 0; i < m_chainCount; ++i) NumberChainAt(view, i, firstCall);
  doc->Services().Notices().UpdateAllViews();
  CloseDialog();
}

int CNumbers::HasGaps() {
  ITqView* view = AnyView();
  CModelDoc* doc = view ? view->GetDocument() : nullptr;
  return HasGaps(doc ? doc->GetBlock() : nullptr);
}

// Steps and transitions are judged apart, each over all chains of the block together: steps 1, 2
// in one chain and 3 in the next pass, while 1, 2 and then 1 again fail.
int CNumbers::HasGaps(CBlock* block) {
  m_mode = 2;
  m_steps.clear();
  m_transitions.clear();
  if (!block) return 0;
  for (size_t i = 0; i < block->GetChainCount(); ++i) {
    CTakroNet* chain = block->GetChain(i);
    chain->WalkBegin(chain->GetHead());
    for (CNode* n = chain->WalkNext(); n; n = chain->WalkNext()) {
      if (n->IsStep()) m_steps.push_back(n);
      else if (n->IsTransition()) m_transitions.push_back(n);
    }
  }
  if (!Exactly1ToN(m_steps) || !Exactly1ToN(m_transitions)) return 1;
  m_steps.clear();
  m_transitions.clear();
  return 0;
}

void CNumbers::Compact() {
  CompactList(m_steps);
  CompactList(m_transitions);
  ITqView* view = AnyView();
  CModelDoc* doc = view ? view->GetDocument() : nullptr;
  if (doc) doc->Services().Notices().UpdateAllViews();
}

void CNumbers::SwapNumber(CNode* node, int number) {
  // The node's own block; the active document only for a node without one.
  CModelDoc* doc = node && node->GetDocument() ? node->GetDocument() : GetActiveModelDoc();
  CBlock* block = doc ? doc->GetBlock() : nullptr;
  if (!node || !block || (!node->IsStep() && !node->IsTransition())) return;
  bool step = node->IsStep();
  CNetIterator it(block, step ? kFilterSteps : kFilterTransitions, kModeColumnFirst, nullptr);
  CNode* other = nullptr;
  for (CNode* n : it)
    if (n->GetNumber() == number) {
      other = n;
      break;
    }
  if (!other || other == node) return;
  // Searches down from 999 for a number the numbering service does not know, to park the other
  // node on. When none is found down to 1, both nodes keep their numbers.
  int temp = 999;
  while (temp > 0 && (step ? doc->Services().Numbering().IsStepNumberKnown(temp)
                           : doc->Services().Numbering().IsTransitionNumberKnown(temp)))
    --temp;
  if (temp <= 0) return;
  int old = node->GetNumber();
  // The parked number keeps the two nodes from holding the same number in between. With node 4,
  // other 7 and temp 999, other gets 999, node gets 7, and other gets 4.
  SetNodeNumber(other, temp);
  SetNodeNumber(node, number);
  SetNodeNumber(other, old);
}
