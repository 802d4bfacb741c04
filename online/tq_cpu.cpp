/*
 * Connects to the controller, requests the status data the views need and hands the answers to the
 * status items. After a connect, BuildStatusTable indexes the model's nodes, collects, prepares,
 * sorts and folds the requests, then packs them into jobs that are installed and activated. Ready
 * answers are fetched and evaluated by job key, and the idle step activates the jobs again once
 * none is outstanding, or rebuilds them after a changed setting. Showing an answer can end or
 * rebuild the status, so a walk count keeps items and buffers alive and a generation number stops
 * the outdated walk.
 */
#include "online/tq_cpu.h"

#include <algorithm>
#include <exception>

#include "model/act_list.h"
#include "model/block.h"
#include "model/kop.h"
#include "model/node.h"
#include "model/op_list.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/tq_view.h"
#include "model/transition.h"
#include "online/status_items.h"

namespace {

// Program-wide: every installed job gets the next key.
WORD g_lastJobKey = 0;

}  // namespace

std::string ProjectOnlinePath(const std::string& projectFile) {
  return tk::onl::ProjectOnlinePath(projectFile);
}

namespace {

// A step or transition with what it shows: a step's actions, a
// transition's condition.
int AddNodeStatusRequests(CNode* n, CStatusReqContext& ctx) {
  // The step's actions are added with this same context, so the number has to be set before both
  // calls.
  ctx.number = n->GetNumber();
  int added = n->AddStatusRequests(&ctx);
  CActList* actions = n->IsStep() ? static_cast<CStep*>(n)->GetActList() : nullptr;
  for (int i = 0; actions && i < actions->GetCount(); ++i)
    added += actions->GetItem(i)->AddStatusRequests(&ctx);
  return added;
}

int AddChainRequests(CTakroNet* chain, CStatusReqContext& ctx) {
  int added = 0;
  chain->WalkBegin(chain->GetHead());
  for (CNode* n = chain->WalkNext(); n; n = chain->WalkNext())
    if (n->IsStep() || n->IsTransition()) added += AddNodeStatusRequests(n, ctx);
  return added;
}

}  // namespace

void AddChartStatusRequests(CBlock* block, CStatusParamBlock& params) {
  if (!block || !params.list) return;
  params.groupByte = 1;
  params.detail = TRUE;
  params.operandValues = TRUE;
  // The context copies the parameters, so they must be set before this call; later changes to them
  // would not reach the requests.
  CStatusReqContext ctx = StatusContextOf(params);
  for (size_t c = 0; c < block->GetChainCount(); ++c)
    if (CTakroNet* chain = block->GetChain(c)) AddChainRequests(chain, ctx);
}

int AddViewStatusRequests(CBlock* block, const CViewStatusScope& view, CStatusParamBlock& params) {
  if (!block || !params.list) return 0;
  const BOOL reduced = params.cpu && params.cpu->Reduced();
  const BOOL perm = params.cpu && (params.cpu->TPerm() || params.cpu->IlPerm());
  int added = 0;
  if (view.display && view.kind != ITqView::kPermanent) {
    AddDisplayUnitRequest(params);
    ++added;
  }
  params.groupByte = view.kind == ITqView::kStepDetail ? 1 : 0;
  params.detail = view.kind == ITqView::kOverview ? FALSE : TRUE;
  // The step detail view follows the reduced state alone; the other views also need a selected
  // object.
  params.conditionMode = view.kind == ITqView::kStepDetail ? reduced : (reduced && view.selected != nullptr);
  params.operandValues = view.kind == ITqView::kStepDetail || (view.kind == ITqView::kPermanent && !reduced);
  CStatusReqContext ctx = StatusContextOf(params);
  // A view that has not chosen yet shows the first chain (its first step).
  const int chainIndex = view.shown ? block->FindNetIndex(view.shown) : 0;
  // A negative index gives no chain, and the overview and single chain views then add nothing.
  CTakroNet* chain = chainIndex >= 0 ? block->GetChain(static_cast<size_t>(chainIndex)) : nullptr;
  CNode* shown = view.shown ? view.shown : (chain ? chain->GetHead() : nullptr);
  switch (view.kind) {
    case ITqView::kOverview:
      // The overview asks for its objects only while the sequencer keeps
      // its transitions or interlocks permanently shown.
      if (perm && chain) added += AddChainRequests(chain, ctx);
      break;
    case ITqView::kSingleChain:
      if (chain) added += AddChainRequests(chain, ctx);
      break;
    case ITqView::kStepDetail:
      if (shown && shown->IsStep()) {
        auto* step = static_cast<CStep*>(shown);
        added += AddNodeStatusRequests(step, ctx);
        // The step's own requests come first, then those of the transitions that follow it, each
        // with its condition.
        std::vector<CTransition*> next;
        step->CollectNextTransitions(next);
        for (CTransition* t : next) added += AddNodeStatusRequests(t, ctx);
      }
      break;
    case ITqView::kPermanent:
      for (BOOL atBegin : {TRUE, FALSE}) {
        COpList* list = block->GetPermanentList(atBegin);
        for (int i = 0; list && i < list->GetCount(); ++i)
          if (CLObject* entry = list->GetAt(i)) added += entry->AddStatusRequests(&ctx);
      }
      break;
    default:
      break;
  }
  return added;
}

// Group byte 0 places the display value behind items of higher groups when the list is sorted.
void AddDisplayUnitRequest(CStatusParamBlock& params) {
  if (params.list) params.list->AddItem(std::make_unique<CUnitStatusItem>(kUnitDisplay), kClassUnit, 0, 1);
}

CStatusReqContext StatusContextOf(const CStatusParamBlock& params) {
  CStatusReqContext ctx;
  ctx.list = params.list;
  ctx.addrByte = params.groupByte;
  // The context holds 16 bits, so a larger group value loses its upper half here.
  ctx.addrWord = static_cast<WORD>(params.groupValue);
  ctx.fullStatus = params.detail;
  ctx.operandValues = params.operandValues;
  return ctx;
}

CTqcpu::CTqcpu(ITqCpuDocument& doc) : m_doc(doc) {}

void CTqcpu::SetStatusRefresh(int value) {
  m_sequencer.refresh = value;
  m_doc.SetStatusRefresh(value);
}

CTqcpu::~CTqcpu() { Disconnect(); }

// The status ends while the link still exists, because deleting the jobs needs it. Emptying the
// node tables makes the next BuildStatusTable index the nodes afresh.
void CTqcpu::Fail(DWORD) {
  if (m_statusRunning) EndStatus();
  m_link.reset();
  m_connected = FALSE;
  m_steps.clear();
  m_transitions.clear();
  m_pduSize = 0;
}

// The work is split in three: the first and last part use the document and this object's state,
// while OpenLink works from its arguments alone and returns what it found.
DWORD CTqcpu::Connect() {
  std::string path;
  WORD db = 0;
  if (DWORD r = BeginConnect(path, db)) return r;
  return FinishConnect(OpenLink(path, db));
}

DWORD CTqcpu::BeginConnect(std::string& path, WORD& db) {
  m_lastEventError = 0;
  m_reportOverflow = TRUE;
  m_block = m_doc.GetBlock();
  m_link.reset();
  path = m_doc.GetOnlinePath();
  // Without a path the document gets one chance to select an instance DB; if the path is still
  // empty the connect ends with 1 and no link.
  if (path.empty()) {
    m_doc.ReportError(kMsgNoOnlinePath, 0);
    if (m_doc.SelectInstanceDB()) path = m_doc.GetOnlinePath();
  }
  if (path.empty()) {
    m_connected = FALSE;
    return 1;
  }
  m_dbNumber = db = m_doc.GetInstanceDBNumber();
  return 0;
}

CTqcpu::COpenedLink CTqcpu::OpenLink(const std::string& path, WORD db) {
  COpenedLink opened;
  opened.opened = tk::onl::Connection::Open(path, opened.link, &opened.pduSize, tk::onl::WindowDeadlines());
  // The read result means something only after a successful open, which is why FinishConnect
  // checks the open result first.
  if (opened.opened == 0) opened.read = opened.link->ReadDataBlock(db, opened.image);
  return opened;
}

DWORD CTqcpu::FinishConnect(COpenedLink opened) {
  if (opened.opened != 0) {
    Fail(opened.opened);
    return opened.opened;
  }
  m_link = std::move(opened.link);
  m_pduSize = opened.pduSize;
  // An empty notice function is not installed, since calling it would throw.
  if (std::function<void(WORD)> notice = m_doc.StatusNotice())
    m_link->SetReadyNotice([notice = std::move(notice)](uint16_t key) { notice(key); });
  // The block check comes before the read result, so when both fail the caller gets the mismatch
  // code.
  if (!m_doc.CheckOnlineBlock()) {
    Fail(kHostBlockMismatch);
    return kHostBlockMismatch;
  }
  if (opened.read != 0) {
    Fail(opened.read);
    return opened.read;
  }
  // The trailer is taken from the end of the data received: nothing the
  // controller sends can place it elsewhere.
  CInstDB idb(nullptr);
  const bool sequencer = idb.Decode(opened.image.data(), opened.image.size()) == 0;
  m_trailer = idb.Trailer();
  // Both ends of the range belong to it: 261 and 266 are accepted, 260 and 267 are refused.
  if (!sequencer || m_trailer.ssb < 261 || m_trailer.ssb > 266) {
    Fail(kHostNoSequencer);
    return kHostNoSequencer;
  }
  // Set last, so BuildStatusTable refuses to run until the checks above have passed.
  m_connected = TRUE;
  return 0;
}

DWORD CTqcpu::Disconnect() {
  if (m_statusRunning) EndStatus();
  m_connected = FALSE;
  m_link.reset();
  m_steps.clear();
  m_transitions.clear();
  m_pduSize = 0;
  return 0;
}

// Slot 0 is an empty placeholder, so with three steps the valid indexes are 1 to 3. A slot within
// the range can still be null when the model has fewer nodes than the controller.
CNode* CTqcpu::StepAt(int index) const {
  return index > 0 && static_cast<size_t>(index) < m_steps.size() ? m_steps[static_cast<size_t>(index)]
                                                                  : nullptr;
}

CNode* CTqcpu::TransitionAt(int index) const {
  return index > 0 && static_cast<size_t>(index) < m_transitions.size()
             ? m_transitions[static_cast<size_t>(index)]
             : nullptr;
}

// Kind 0 searches the steps and kind 1 the transitions. The result 0 can mean "not found" because
// slot 0 holds no node.
int CTqcpu::FindNodeIndex(int number, int kind) const {
  if (kind != 0 && kind != 1) return 0;
  const std::vector<CNode*>& table = kind == 0 ? m_steps : m_transitions;
  for (size_t i = 1; i < table.size(); ++i)
    if (table[i] && table[i]->GetNumber() == number) return static_cast<int>(i);
  return 0;
}

CStepOnline* CTqcpu::StepOnline(int index) const {
  CNode* node = StepAt(index);
  return node && node->IsStep() ? &static_cast<CStep*>(node)->OnlineFields() : nullptr;
}

DWORD CTqcpu::TransitionCriteria(int index) const {
  auto it = m_criteria.find(index);
  return it == m_criteria.end() ? 0 : it->second;
}

// A changed switch just marks a restart; the rebuild happens in ServeIdle. Setting the same values
// again leaves the running jobs alone.
void CTqcpu::SetPermSwitches(BOOL tPerm, BOOL ilPerm) {
  if (tPerm != m_tPerm || ilPerm != m_ilPerm) m_restart = TRUE;
  m_tPerm = tPerm;
  m_ilPerm = ilPerm;
}

void CTqcpu::SetFaultySteps(std::vector<int> steps) {
  // Sorted copies are compared so that order does not matter: 3, 1 after 1, 3 causes no restart.
  // The list itself is kept in the order given.
  std::vector<int> a = steps, b = m_faultySteps;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  if (a != b) {
    m_faultySteps = std::move(steps);
    m_restart = TRUE;
  }
}

// Reading clears the request, so it is acted on once.
BOOL CTqcpu::TakeGoToFirstActiveStep() {
  const BOOL on = m_goToFirstActive;
  m_goToFirstActive = FALSE;
  return on;
}

void CTqcpu::ResetOnlineStates() {
  if (m_requests) {
    // During a walk the items are set aside instead of destroyed, because the item being evaluated
    // may be the one that led here.
    if (m_walks > 0)
      m_requests->Retire();
    else
      m_requests->Clear();
  }
  // EvaluateEvent compares this number after each dispatch and leaves its walk when it has
  // changed.
  ++m_generation;
  m_criteria.clear();
  for (CNode* node : m_steps) {
    if (!node || !node->IsStep()) continue;
    auto* s = static_cast<CStep*>(node);
    s->SetStatusShown(TRUE);
    s->OnlineFields() = CStepOnline{};
    s->SetOnlineState(1);
    s->SetOnlineValue(0);
    // The action list shows no times until the step's record was read.
    if (CActList* actions = s->GetActList()) {
      actions->SetOnlineState(0);
      for (int i = 0; i < actions->GetCount(); ++i) actions->GetItem(i)->SetOnlineState(0);
    }
    if (CKop* il = s->GetInterlock()) il->SetOnlineState(0);
    if (CKop* sv = s->GetSupervision()) sv->SetOnlineState(0);
  }
  for (CNode* t : m_transitions) {
    if (!t) continue;
    t->SetStatusShown(TRUE);
    t->SetOnlineState(0);
    t->SetOnlineValue(0);
    if (CKop* condition = t->IsTransition() ? static_cast<CTransition*>(t)->GetCondition() : nullptr)
      condition->SetOnlineState(0);
  }
}

DWORD CTqcpu::BuildStatusTable() {
  if (!m_connected || !m_link) return tk::onl::kOnlLost;
  m_busy = TRUE;
  // Clears the flag on each way out, exceptions included. While it is set EndStatus returns -1, so
  // nothing called during the build can tear down the half-built table.
  struct Busy {
    BOOL& flag;
    ~Busy() { flag = FALSE; }
  } busy{m_busy};
  m_firstAnswer = TRUE;
  m_statusComplete = TRUE;
  m_statusRunning = TRUE;
  m_restart = FALSE;
  m_sequencer.statusRunning = TRUE;
  auto failed = [this](DWORD r) {
    m_statusRunning = FALSE;
    return r;
  };
  const int S = m_trailer.sCnt, T = m_trailer.tCnt;
  // The tables are built once per connection and reused by restarts; Fail and Disconnect empty
  // them.
  if (m_steps.empty()) {
    std::vector<CNode*> steps(1, nullptr), transitions(1, nullptr);
    for (size_t c = 0; m_block && c < m_block->GetChainCount(); ++c) {
      CTakroNet* chain = m_block->GetChain(c);
      if (!chain) continue;
      chain->WalkBegin(chain->GetHead());
      for (CNode* n = chain->WalkNext(); n; n = chain->WalkNext()) {
        if (n->IsStep()) steps.push_back(n);
        if (n->IsTransition()) transitions.push_back(n);
      }
    }
    // Both sides count the placeholder: with sCnt 3 the vector may hold four entries. More nodes
    // than the controller counts means the model does not fit its sequencer.
    if (steps.size() > static_cast<size_t>(S) + 1 || transitions.size() > static_cast<size_t>(T) + 1)
      return failed(kHostNoSequencer);
    steps.resize(static_cast<size_t>(S) + 1, nullptr);
    transitions.resize(static_cast<size_t>(T) + 1, nullptr);
    // Nulls sort behind nodes, so the padding stays at the end. With sCnt 3, steps numbered 5 and
    // 2 become index 1 for step 2, index 2 for step 5 and null at 3.
    auto byNumber = [](CNode* a, CNode* b) {
      if (!a || !b) return a != nullptr && b == nullptr;
      return a->GetNumber() < b->GetNumber();
    };
    std::stable_sort(steps.begin() + 1, steps.end(), byNumber);
    std::stable_sort(transitions.begin() + 1, transitions.end(), byNumber);
    m_steps = std::move(steps);
    m_transitions = std::move(transitions);
  }
  ResetOnlineStates();

  m_offsets = tk::onl::SeqAreasOf(m_trailer);

  // The old jobs go before new ones are added, and one empty job is made up front; AddRequestItem
  // appends further ones when the room runs out.
  DropJobs();
  m_jobs.emplace_back();
  if (DWORD r = InitJobEntry(m_jobs.back(), m_pduSize)) {
    m_jobs.clear();
    return failed(r);
  }
  if (!m_requests) m_requests = std::make_unique<CStatusReqList>();
  if (m_requests->GetCount() == 0) {
    // Group byte 2 sorts these units ahead of items in groups 1 and 0, so they get job room first
    // if it becomes scarce.
    for (int kind : {kUnitActiveSteps, kUnitFaultySteps, kUnitValidTransitions, kUnitSwitchingTransitions,
                     kUnitTicks, kUnitMode})
      m_requests->AddItem(std::make_unique<CUnitStatusItem>(kind), kClassUnit, 2, 1);
    m_requests->AddItem(std::make_unique<CUnitStatusItem>(kUnitFlags), kClassUnit, 0, 1);
  }
  if (!m_params) m_params = std::make_unique<CStatusParamBlock>();
  m_params->cpu = this;
  m_params->list = m_requests.get();
  m_doc.CollectViewStatusRequests(*m_params);
  // The list holds table indexes, not step numbers, hence the TRUE. The items use the group byte
  // and value that the views left in the parameters.
  for (int step : m_faultySteps)
    m_requests->AddItem(std::make_unique<CStepFlagsItem>(step, TRUE), kClassStepFlags, m_params->groupByte,
                        m_params->groupValue);
  // The order is fixed: preparing builds the addresses, sorting uses them, and the forward links
  // must follow the final list order.
  m_requests->PrepareAll(*this);
  m_requests->Sort();
  m_requests->MarkDuplicates();
  // This has to come before the jobs are filled, since the freed duplicate must count as requested
  // in the loop below.
  if (!m_tPerm) {
    for (const auto& item : m_requests->Items()) {
      CStatusItem* dup = item->Forward();
      if (item->IsRequested() && item->RequestClass() == kClassTransFlags && dup) {
        // Without T_PERM the flags item asks nothing: its duplicate asks again.
        CStatusReqList::Unlink(*item, *dup);
      }
    }
  }
  m_counts = CStatusCounts{};
  for (const auto& item : m_requests->Items()) {
    CItemKey key{};
    const bool operand = dynamic_cast<const COperandStatusItem*>(item.get()) != nullptr;
    ++m_counts.items;
    m_counts.operands += operand ? 1 : 0;
    if (item->IsRequested() && item->GetItemKey(*this, key)) {
      const DWORD r = AddRequestItem(item->Request(), key);
      // A full job set does not end the build: the item is left out, and a later one with a
      // shorter answer may still fit.
      if (r != 0 && r != kStatusJobFull) return failed(r);
      if (r == 0) {
        ++m_counts.requested;
        m_counts.values += operand ? 1 : 0;
      }
    }
  }
  // Installing yields the job numbers that the activation block is made of, so each job is
  // installed before the common activation.
  for (CStatusJobEntry& entry : m_jobs)
    if (DWORD r = InstallJob(entry)) return failed(r);
  if (DWORD r = ActivateJobs()) return failed(r);
  m_stopRequest = FALSE;
  m_statusRunning = TRUE;
  m_forceEvaluation = TRUE;
  return 0;
}

// First fit: a later small item may still go into an earlier job. Another result than "full" is
// returned at once, and a new job is opened while there are fewer than kMaxStatusJobs.
DWORD CTqcpu::AddRequestItem(const CRequestItem& item, const CItemKey& key) {
  for (CStatusJobEntry& entry : m_jobs) {
    const DWORD r = AddItemToJob(entry, item, key);
    if (r != kStatusJobFull) return r;
  }
  if (m_jobs.size() < kMaxStatusJobs) {
    CStatusJobEntry entry;
    if (InitJobEntry(entry, m_pduSize) == 0) {
      const DWORD r = AddItemToJob(entry, item, key);
      m_jobs.push_back(std::move(entry));
      if (r != kStatusJobFull) return r;
    }
  }
  // Reported once per connection; BeginConnect arms the report again.
  if (m_reportOverflow) {
    m_doc.ReportError(kMsgStatusOverflow, kTitleStatus);
    m_reportOverflow = FALSE;
  }
  m_statusComplete = FALSE;
  return kStatusJobFull;
}

// Runs after the last item was added, because both buffers take their size from the summed answer
// length.
DWORD CTqcpu::InstallJob(CStatusJobEntry& entry) {
  entry.answer.assign(entry.answerLength, 0);
  entry.previous.assign(entry.answerLength, 0);
  entry.answerReceived = entry.previousReceived = 0;
  // Key 0 means "no job" to FindJob and IsOwnEvent, so a wrap from 65535 skips it and continues
  // with 1.
  const WORD key = ++g_lastJobKey ? g_lastJobKey : ++g_lastJobKey;
  // High byte first, as Key() reads it back: key 258 is stored as 1 and 2.
  entry.descriptor[6] = static_cast<BYTE>(key >> 8);
  entry.descriptor[7] = static_cast<BYTE>(key);
  BYTE number = 0;
  const DWORD r =
      m_link->Test(tk::onl::kServiceInstall, key, entry.request.data(), entry.request.size(), &number);
  entry.descriptor[0] = number;
  return r;
}

DWORD CTqcpu::ActivateJobs() {
  std::vector<BYTE> numbers;
  for (CStatusJobEntry& e : m_jobs) {
    numbers.push_back(e.descriptor[0]);
    // Marked before the call, so CheckStatus waits for these answers before it activates the jobs
    // again.
    e.outstanding = true;
  }
  const std::vector<BYTE> block = tk::onl::StatusActivationBlock(numbers);
  const DWORD r = m_link ? m_link->Test(tk::onl::kServiceActivate, 0, block.data(), block.size(), nullptr)
                         : tk::onl::kOnlLost;
  if (r)
    m_doc.ReportHostError(r, kTitleStatus);
  else
    m_doc.StartAnswerTimer();
  return r;
}

CStatusJobEntry* CTqcpu::FindJob(WORD key) {
  if (key == 0) return nullptr;
  for (CStatusJobEntry& e : m_jobs)
    if (e.Key() == key) return &e;
  return nullptr;
}

BOOL CTqcpu::IsOwnEvent(WORD key) const {
  if (key == 0) return FALSE;
  for (const CStatusJobEntry& e : m_jobs)
    if (e.Key() == key) return TRUE;
  return FALSE;
}

DWORD CTqcpu::FetchEvent(WORD key) {
  if (!m_statusRunning) return 0;
  CStatusJobEntry* e = FindJob(key);
  if (!e) return 0;
  // The last answer becomes the previous one and its old buffer is overwritten. Both buffers have
  // the same size, so a swap is enough and nothing is copied.
  std::swap(e->answer, e->previous);
  std::swap(e->answerReceived, e->previousReceived);
  e->outstanding = false;
  size_t length = 0;
  const DWORD r =
      m_link ? m_link->Event(key, e->answer.data(), e->answer.size(), &length) : tk::onl::kOnlLost;
  // What the controller sent beyond the buffer is not read.
  e->answerReceived = r ? 0 : std::min(length, e->answer.size());
  if (r) {
    // A repeated error with the same code is reported once; a different code, or a new connect,
    // lets it be reported again.
    if (r != m_lastEventError) m_doc.ReportHostError(r, kTitleStatus);
    m_lastEventError = r;
    m_statusComplete = FALSE;
  }
  ++m_answerCount;
  m_doc.KillAnswerTimer();
  return r;
}

void CTqcpu::DropJobs() {
  // Moving the vector hands over its storage, so the entry and the buffers a walk points into stay
  // where they are until the walk count drops to zero.
  if (m_walks > 0) m_retiredJobs.push_back(std::move(m_jobs));  // the buffers keep their place
  m_jobs.clear();
}

DWORD CTqcpu::EvaluateEvent(WORD key) {
  if (m_stopRequest) return 0;
  CStatusJobEntry* e = FindJob(key);
  if (!e || !m_requests) return 0;
  // What an item shows may end the status requests or build them anew
  // while the answer is walked: a view scrolled by a redraw stops its
  // requests. The items and the answer's buffers then stay until the walk
  // is over, and the walk ends there: its answer belongs to requests that
  // are gone.
  ++m_walks;
  // Runs on each way out, exceptions included. With nested walks the count goes from 2 to 1 first,
  // and the retired jobs and items are freed when the outer one ends.
  struct Walk {
    CTqcpu& cpu;
    ~Walk() {
      if (--cpu.m_walks > 0) return;
      cpu.m_retiredJobs.clear();
      if (cpu.m_requests) cpu.m_requests->DropRetired();
    }
  } walking{*this};
  const unsigned generation = m_generation;
  CAnswerWalk walk(e->answer.data(), e->answerReceived);
  // Keys are matched to answer items by position, so an answer with another item count cannot be
  // assigned and is refused whole.
  if (walk.Count() != e->itemCount) return kHostBadAnswer;
  for (const auto& item : m_requests->Items()) item->BeginCycle();
  CAnswerWalk before(e->previous.data(), e->previousReceived);
  m_counts.answered = static_cast<int>(e->itemCount);
  m_counts.results = 0;
  for (size_t i = 0; i < e->itemCount; ++i) {
    CAnswerItem item, old;
    if (!walk.Next(item)) break;
    // The previous answer is walked in step with the new one, before the skip below, so item i is
    // compared with item i. Before the second answer there is none and the item stays empty.
    if (!before.Next(old)) old = CAnswerItem{};
    if (!item.Evaluated()) continue;
    ++m_counts.results;
    const CItemKey& k = e->keys[i];
    // Puts the item id together again from the key, as CStatusItem::Key split it: bytes 1 and 2
    // give id 258.
    CStatusItem* target = m_requests->FindById(static_cast<WORD>(k[1] << 8 | k[2]));
    if (target) target->Dispatch(item, old, *this);
    // The list was emptied or rebuilt meanwhile, so the remaining keys and the refresh pass no
    // longer apply.
    if (m_generation != generation) return 0;
  }
  // Objects are gathered first and redrawn after the loop, because a redraw may change the item
  // list being iterated. An object named by several items is listed once.
  std::vector<CLObject*> refresh;
  for (const auto& item : m_requests->Items()) {
    if (!item->IsPrepared()) item->OnNotRequested();
    if (CLObject* o = item->GetObjectToRefresh();
        o && std::find(refresh.begin(), refresh.end(), o) == refresh.end())
      refresh.push_back(o);
  }
  if (!refresh.empty()) m_doc.RefreshOnlineObjects(refresh);
  m_forceEvaluation = FALSE;
  m_firstAnswer = FALSE;
  return 0;
}

// The jobs are activated again as one group: with three jobs, two answers change nothing and the
// third lets the next cycle start.
DWORD CTqcpu::CheckStatus() {
  for (const CStatusJobEntry& e : m_jobs)
    if (e.outstanding) return 0;
  return m_jobs.empty() ? 0 : ActivateJobs();
}

// Does nothing while an answer is still due, so the caller has to ask again later.
DWORD CTqcpu::StopIfIdle() {
  for (const CStatusJobEntry& e : m_jobs)
    if (e.outstanding) return 0;
  EndStatus();
  return 0;
}

void CTqcpu::DeleteJobs() {
  if (!m_link || m_jobs.empty()) return;
  std::vector<BYTE> numbers;
  for (const CStatusJobEntry& e : m_jobs) numbers.push_back(e.descriptor[0]);
  const std::vector<BYTE> block = tk::onl::StatusDeletionBlock(numbers);
  // One block removes the jobs at the controller by number; afterwards each is taken off the link
  // by its key. The result is ignored, as the jobs are dropped here either way.
  m_link->Test(tk::onl::kServiceDelete, 0, block.data(), block.size(), nullptr);
  for (const CStatusJobEntry& e : m_jobs) m_link->DeleteJob(e.Key());
}

// Deleting comes first because it reads the job numbers that DropJobs discards. A result of -1
// means a build is in progress and nothing was ended.
LONG CTqcpu::EndStatus() {
  if (m_busy) return -1;
  m_statusRunning = FALSE;
  DeleteJobs();
  ResetOnlineStates();
  DropJobs();
  m_sequencer.statusRunning = FALSE;
  m_doc.KillAnswerTimer();
  return 0;
}

DWORD CTqcpu::Guarded(const std::function<DWORD()>& pass) {
  // An item or a model object that throws ends the status display with a
  // report; the link stays connected for a new start.
  try {
    return pass();
  } catch (const std::exception&) {
    // Cleared first, since EndStatus refuses to work while the flag is set.
    m_busy = FALSE;
    EndStatus();
    m_doc.ReportHostError(kHostBadAnswer, kTitleStatus);
    return kHostBadAnswer;
  }
}

DWORD CTqcpu::ServeAnswers() {
  return Guarded([this] { return ServePass(); });
}

DWORD CTqcpu::ServeEvent(WORD key) {
  return Guarded([this, key] {
    // A key from an earlier set of jobs is no error: it is ignored and 0 returned.
    if (!IsOwnEvent(key)) return DWORD{0};
    // An answer that could not be fetched (reported already) is not
    // evaluated: its empty buffer would count as a bad answer.
    if (const DWORD r = FetchEvent(key)) return r;
    return EvaluateEvent(key);
  });
}

DWORD CTqcpu::ServeIdle() {
  return Guarded([this] {
    DWORD r = 0;
    if (!m_link) {
      r = tk::onl::kOnlLost;
    } else if (m_restart) {
      // The old jobs are deleted before the new table is built, so the two sets do not take up
      // room at the controller together.
      EndStatus();
      r = BuildStatusTable();
    } else if (m_statusRunning) {
      r = CheckStatus();
    }
    // Checked after the work, because the link may have been lost during it; the loss replaces
    // whatever result came before.
    if (m_link && m_link->lost()) r = tk::onl::kOnlLost;
    if (r == tk::onl::kOnlLost) Disconnect();
    return r;
  });
}

DWORD CTqcpu::PollLink() {
  if (m_link && m_link->Poll() == 0) return 0;
  Disconnect();
  return tk::onl::kOnlLost;
}

DWORD CTqcpu::ServePass() {
  if (!m_link) return tk::onl::kOnlLost;
  for (WORD key : m_link->TakeReady()) {
    // Checked for each key in turn, because evaluating an earlier answer may have replaced the
    // jobs that the later keys belonged to.
    if (!IsOwnEvent(key)) continue;
    if (DWORD r = FetchEvent(key)) return r;
    if (DWORD r = EvaluateEvent(key)) return r;
  }
  // Comes after the answers, so jobs whose last answer was just handled can be activated again in
  // the same pass.
  return ServeIdle();
}
