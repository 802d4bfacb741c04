/*
 * Keeps one block-status request running in the controller and turns its answers into monitor
 * updates. ReadBlockOnline opens the connection and decodes the block's layout, then StartStatus
 * builds the request from the items, installs it and triggers it. A readable connection makes
 * PostReadyAnswers post the job key to the status window, whose OnStatus fetches the answer,
 * evaluates it against the previous one and queues an idle pass for the next trigger. A timer
 * started with each trigger covers the answer that does not come. The layout must be taken before
 * StartStatus, and EndStatus must run while the connection still exists.
 */
#include "runtime/online/tq_cpu.h"

#include <algorithm>
#include <cstring>

#include "host/onlblock/onlblock.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/registered_names.h"
#include "runtime/online/resources.h"

namespace qor::online {

namespace {

// Shared by all links in the process, so two of them running side by side get different job keys
// until the counter wraps.
uint16_t g_lastJobKey = 0;

}  // namespace

CTqcpu::CTqcpu(ICpuOwner& owner) : m_owner(owner) {}

// Close ends a running status, which still needs the connection to delete the job in the
// controller. The last call covers a link that was not marked open; after Close it finds nothing
// left to do.
CTqcpu::~CTqcpu() {
  m_items.Clear();
  if (m_opened) Close();
  DropConnection();
}

// ---- the block in the controller ---------------------------------------------------

uint32_t CTqcpu::TakeBlock(const std::vector<uint8_t>& data, uint16_t dbNumber, uint16_t pduSize) {
  m_dbNumber = dbNumber;
  m_pduSize = pduSize;
  m_blockSize = static_cast<uint32_t>(data.size());
  CLayout layout;
  if (data.size() < kTrailerBytes || layout.Decode(data.data(), data.size(), 0x45) != kLayoutOk)
    return kCpuBadFormat;
  if (layout.layoutWord < 0x105 || layout.layoutWord > 0x10A) return kCpuBadFormat;
  layout.ComputeOffsets();
  // Whatever the trailer says, nothing is asked of the controller outside the block.
  if (!layout.AreasInside()) return kCpuBadFormat;
  // The layout is replaced only after every check has passed, so a refused block leaves the
  // earlier layout in place. The DB number, PDU size and block size are overwritten even then.
  m_layout = layout;
  return 0;
}

uint32_t CTqcpu::ReadBlockOnline(CTqBlockResources& resources, CAsyncSRV& window) {
  m_lastError = 0;
  m_reportOverflow = true;
  m_resources = &resources;
  m_dbNumber = resources.DBNumber();
  m_opened = true;
  m_window = &window;
  window.cpu = this;
  window.error = false;
  // The window needs its handle before the connection opens, because WatchConnection does nothing
  // without one.
  if (!window.Hwnd() && !window.Create()) return kCpuNoMemory;
  const std::string& path = resources.GetOnlinePath();
  uint32_t r = path.empty() ? kCpuNoPath : 0;
  uint16_t pdu = 0;
  if (r == 0) r = tk::onl::Connection::Open(path, m_connection, &pdu, tk::onl::WindowDeadlines());
  if (r == 0) WatchConnection();
  if (r == 0) {
    std::vector<uint8_t> data;
    r = m_connection->ReadDataBlock(m_dbNumber, data);
    if (r) return r;
    r = TakeBlock(data, m_dbNumber, pdu);
  }
  if (r == 0) return 0;
  if (m_statusActive) EndStatus();
  DropConnection();
  m_opened = false;
  return r;
}

// ---- the request ----------------------------------------------------------------------

uint32_t CTqcpu::BuildRequest() {
  m_items.Clear();
  m_request.reset();
  tk::onl::StatusRequestRoom room;
  if (!tk::onl::StatusRequestRoomOf(m_pduSize, room)) return kCpuNoMemory;
  CStatusRequest& q = m_request.emplace();
  q.paramCapacity = room.blockCapacity;
  q.maxItems = room.itemCapacity;
  q.answerCapacity = room.answerCapacity;
  q.answerLength = tk::onl::kStatusAnswerHead;
  q.params = tk::onl::StatusRequestHead();

  for (uint16_t kind : {kUnitActiveSteps, kUnitFaultySteps, kUnitValidTransitions, kUnitTrueTransitions,
                        kUnitCycle, kUnitParameter, kUnitPosition})
    m_items.Add(std::make_unique<CStatusReqUnit>(kind), kClassUnit, 2, 1);
  for (int step : m_faultSteps)
    m_items.Add(std::make_unique<CStatusStepFlags>(step), kClassStepFlags, m_itemDefaults.group,
                m_itemDefaults.flag);
  // Addresses come first: the loop below leaves out items that have none.
  for (const auto& item : m_items.Items()) item->BuildAddress(*this);
  m_items.Sort();
  m_items.LinkDuplicates();

  bool overflow = false;
  for (const auto& item : m_items.Items()) {
    CItemKey key{};
    if (!item->IsActive() || !item->hasAddress || !item->GetKey(key)) continue;
    const size_t answer = tk::onl::StatusAnswerBytes(item->address.data());
    if (answer == 0) return kCpuBadAnswer;
    // The one request takes what fits; the rest is left out (reported once).
    if (q.answerCapacity < q.answerLength + answer || q.ItemCount() >= q.maxItems) {
      overflow = true;
      // Going on instead of stopping lets a smaller item further down still use the room. With a
      // capacity of 200 and 190 bytes taken, an item needing 14 is left out, while a later one
      // needing 10 fits exactly, as long as the item count allows it.
      continue;
    }
    if (q.params.size() + tk::onl::kStatusItemBytes > q.paramCapacity) return kCpuNoMemory;
    q.answerLength += answer;
    // The key and the address are appended together, so keys[i] belongs to the i-th item of the
    // answer. EvaluateAnswer relies on this pairing.
    q.keys.push_back(key);
    tk::onl::AppendStatusItem(q.params, item->address.data());
  }
  if (overflow && m_reportOverflow) {
    // Set again only by ReadBlockOnline, so restarting the status on the same opened block does
    // not repeat the report.
    m_reportOverflow = false;
    if (ITqBlock* block = m_owner.Client())
      block->put_MonitorEvent(MonitorEventErrorReport, static_cast<LONG>(kRequestOverflow), 0);
  }
  // Both buffers get the full expected length because they are swapped with each answer. A
  // received count of 0 marks them as holding nothing yet.
  q.current.assign(q.answerLength, 0);
  q.previous.assign(q.answerLength, 0);
  q.received = q.previousReceived = 0;
  return 0;
}

// Needs a request built beforehand, since m_request is used unchecked. The job number that comes
// back is what Trigger and EndStatus later name the job by.
uint32_t CTqcpu::Install() {
  if (!m_connection) return kCpuNoPath;
  CStatusRequest& q = *m_request;
  // Key 0 is skipped because IsOwnKey takes it for nobody's: after 65535 the first increment gives
  // 0 and the second gives 1.
  if (++g_lastJobKey == 0) ++g_lastJobKey;
  q.jobKey = g_lastJobKey;
  return m_connection->Test(tk::onl::kServiceInstall, q.jobKey, q.params.data(), q.params.size(),
                            &q.jobNumber);
}

uint32_t CTqcpu::Trigger() {
  if (!m_request) return 0;
  CStatusRequest& q = *m_request;
  // Built once per request and reused, since the job number stays the same from Install until the
  // request is dropped.
  if (q.trigger.empty()) q.trigger = tk::onl::StatusActivationBlock({q.jobNumber});
  q.pending = true;
  uint32_t r = m_connection ? m_connection->Test(tk::onl::kServiceActivate, q.jobKey, q.trigger.data(),
                                                 q.trigger.size(), nullptr)
                            : kCpuNoPath;
  if (r) {
    q.pending = false;
    if (ITqBlock* block = m_owner.Client())
      block->put_MonitorEvent(MonitorEventErrorReport, static_cast<LONG>(r), 0);
    if (m_window) m_window->error = true;
    return r;
  }
  // Setting a timer with the same id replaces the running one, so each trigger gets the full 5000
  // ms.
  if (m_window && m_window->Hwnd()) ::SetTimer(m_window->Hwnd(), kAnswerTimer, kAnswerTimeoutMs);
  m_timerStopped = false;
  PostReadyAnswers();
  return 0;
}

// The client's message loop watches the connection: an answer that comes
// reaches the status window at once, not at the next poll.
void CTqcpu::WatchConnection() {
  if (!m_connection || !m_window || !m_window->Hwnd()) return;
  const int fd = m_connection->WaitHandle();
  if (tk::ui::ThreadQueue().WatchDescriptor(fd, m_window->Hwnd(), CAsyncSRV::ReadyMessageId())) m_watched = fd;
}

// The descriptor belongs to the connection, so it is unwatched before the connection goes.
// Resetting m_watched makes a second call harmless.
void CTqcpu::DropConnection() {
  if (m_watched >= 0) tk::ui::ThreadQueue().UnwatchDescriptor(m_watched);
  m_watched = -1;
  m_connection.reset();
}

void CTqcpu::OnConnectionReady() {
  if (!m_connection) return;
  PostReadyAnswers();
  // A broken connection is read no more; the answer time-out reports it.
  if (m_connection->lost() && m_watched >= 0) {
    tk::ui::ThreadQueue().UnwatchDescriptor(m_watched);
    m_watched = -1;
  }
}

// The host tells the status window of every request that has an answer.
size_t CTqcpu::PostReadyAnswers() {
  if (!m_connection || !m_window || !m_window->Hwnd()) return 0;
  size_t posted = 0;
  for (uint16_t key : m_connection->TakeReady())
    posted += ::PostMessage(m_window->Hwnd(), CAsyncSRV::MessageId(), key, 0) ? 1 : 0;
  return posted;
}

uint32_t CTqcpu::StartStatus() {
  // While this is set EndStatus refuses with -1, so a client that reacts to an event raised during
  // the start cannot remove the request being built.
  m_starting = true;
  firstAnswer = true;
  m_statusActive = true;
  m_owner.State().monitoring = true;
  m_items.Clear();
  ResetDisplayed();
  m_layout.ComputeOffsets();
  uint32_t r = BuildRequest();
  if (r == 0) r = Install();
  if (r) {
    if (ITqBlock* block = m_owner.Client())
      block->put_MonitorEvent(MonitorEventErrorReport, static_cast<LONG>(r), 0);
  } else {
    r = Trigger();  // reports its own failure
  }
  if (r == 0) {
    // The request is already triggered here, but its answer arrives as a posted message, so these
    // flags are in place before the first evaluation.
    m_stopRequested = false;
    forceFull = true;
  } else {
    m_statusActive = false;
  }
  m_starting = false;
  return r;
}

// Besides clearing what the client shows, this leaves a mark in the owner's state that makes
// OnStatus force a full evaluation once the block is not idle.
void CTqcpu::ResetDisplayed() {
  if (ITqBlock* block = m_owner.Client()) block->MonitorAction(MonitorResetOnlineState);
  m_owner.State().onlineStateReset = true;
}

int32_t CTqcpu::EndStatus() {
  if (m_starting) return -1;
  if (m_window && m_window->Hwnd()) ::KillTimer(m_window->Hwnd(), kAnswerTimer);
  // KillTimer does not take back a WM_TIMER that is already queued; this flag makes
  // OnAnswerTimeout ignore it.
  m_timerStopped = true;
  m_statusActive = false;
  if (m_request && m_connection) {
    CStatusRequest& q = *m_request;
    q.remove = tk::onl::StatusDeletionBlock({q.jobNumber});
    // A second attempt follows only when the first returns this one code in its low word. Any
    // other result, success or failure, ends the loop, so stopping cannot hang on a controller
    // that keeps refusing. The DeleteJob loop works the same way, comparing the whole code.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const uint32_t r =
          m_connection->Test(tk::onl::kServiceDelete, q.jobKey, q.remove.data(), q.remove.size(), nullptr);
      if ((r & 0xFFFF) != 0xD0A5) break;
    }
    for (int attempt = 0; attempt < 2; ++attempt)
      if (m_connection->DeleteJob(q.jobKey) != 0xFFDF410E) break;
    q.jobKey = 0;
  }
  m_items.Clear();
  ResetDisplayed();
  // From here on IsOwnKey is false for every key, so an answer message still in the queue is not
  // fetched.
  m_request.reset();
  m_owner.State().monitoring = false;
  return 0;
}

void CTqcpu::Close() {
  if (m_statusActive) EndStatus();
  DropConnection();
  m_opened = false;
  m_blockSize = 0;
}

// ---- answers ------------------------------------------------------------------------

void CTqcpu::TakeAnswer(const uint8_t* answer, size_t length) {
  // Works without a connection. An answer longer than the buffer is cut to its size, whereas
  // FetchAnswer drops it entirely.
  if (!m_request) return;
  CStatusRequest& q = *m_request;
  std::swap(q.current, q.previous);
  q.previousReceived = q.received;
  const size_t n = std::min(length, q.current.size());
  // After the swap this buffer holds the answer before last; a shorter new one would otherwise
  // leave old bytes behind it.
  std::fill(q.current.begin(), q.current.end(), 0);
  if (n) std::memcpy(q.current.data(), answer, n);
  q.received = n;
  q.pending = false;
}

// Returns 0 also when no status is running and nothing was fetched.
uint32_t CTqcpu::FetchAnswer(uint16_t key) {
  if (!m_statusActive || !m_request) return 0;
  if (m_window && m_window->Hwnd()) ::KillTimer(m_window->Hwnd(), kAnswerTimer);
  m_timerStopped = true;
  ++m_answerCount;
  CStatusRequest& q = *m_request;
  std::swap(q.current, q.previous);
  q.previousReceived = q.received;
  q.pending = false;
  size_t length = 0;
  std::fill(q.current.begin(), q.current.end(), 0);
  const uint32_t r =
      m_connection ? m_connection->Event(key, q.current.data(), q.current.size(), &length) : kCpuNoPath;
  // An answer longer than the request asked for is not taken at all.
  q.received = r == 0 && length <= q.current.size() ? length : 0;
  m_lastError = r ? r : length > q.current.size() ? kCpuBadAnswer : 0;
  return m_lastError;
}

uint32_t CTqcpu::EvaluateAnswer(uint16_t key) {
  if (!m_request || m_request->jobKey != key) return 0;
  if (m_stopRequested) return 0;
  CStatusRequest& q = *m_request;
  // Cleared before the walk, so that after it the flag speaks for this answer alone.
  q.changed = false;
  tk::onl::StatusAnswerWalk walk(q.current.data(), q.received);
  if (walk.Count() < 0 || static_cast<size_t>(walk.Count()) != q.ItemCount()) return kCpuBadAnswer;
  // An item reaching beyond what arrived ends the walk.
  tk::onl::StatusAnswerWalk before(q.previous.data(), q.previousReceived);
  for (size_t i = 0; i < q.ItemCount(); ++i) {
    tk::onl::StatusAnswerItem now, then;
    if (!walk.Next(now)) break;
    // An item missing from the previous answer is passed on as an entry without data, and the walk
    // goes on.
    if (!before.Next(then)) then = {};
    const CItemKey& key3 = q.keys[i];
    if (now.Evaluated()) {
      // The item id is the last two key bytes, high byte first: 0x01 and 0x0D give 0x010D, which
      // is 269.
      if (CStatusItem* item = m_items.Find(static_cast<uint16_t>(key3[1] << 8 | key3[2])))
        item->Dispatch({now.data, static_cast<uint32_t>(now.length)},
                       {then.data, static_cast<uint32_t>(then.length)}, key3, *this, q);
    }
  }
  // Reset after the walk, so all items of one answer see the same value. The early returns above
  // leave it set, and the next answer that is evaluated is still a full one.
  forceFull = false;
  firstAnswer = false;
  return 0;
}

bool CTqcpu::AnyChanged() const {
  if (m_stopRequested || !m_request || m_request->pending) return false;
  return m_request->changed;
}

// With an answer outstanding nothing is ended yet. When it arrives, FetchAnswer clears pending,
// EvaluateAnswer skips it because of the stop, and OnStatus calls here again.
void CTqcpu::StopIfIdle() {
  if (!m_request || !m_request->pending) EndStatus();
}

// The pending check keeps at most one trigger outstanding; 0 also means that none was needed.
uint32_t CTqcpu::Retrigger() {
  if (!m_request || m_request->pending) return 0;
  return Trigger();
}

void CTqcpu::OnAnswerTimeout() {
  if (m_timerStopped) return;
  if (m_window && m_window->Hwnd()) ::KillTimer(m_window->Hwnd(), kAnswerTimer);
  m_timerStopped = true;
  m_owner.State().cycleChanged = false;
  ResetDisplayed();
  ITqBlock* block = m_owner.Client();
  if (block) block->put_MonitorEvent(MonitorEventRedraw, 0, 0);
  // A lost answer must not stall monitoring: say so and ask again. The
  // next evaluation is a complete one.
  if (block) block->put_MonitorEvent(MonitorEventErrorReport, static_cast<LONG>(kCpuNoAnswer), 0);
  // Looked up only after the client calls above, since a client may end the status from inside one
  // of them.
  if (!m_request) return;
  m_request->pending = false;
  forceFull = true;
  // The host tells of an answer once until it is fetched: when the lost one
  // is still waiting, nobody would tell of the new one.
  if (Trigger() == 0 && m_connection && m_window && m_window->Hwnd())
    ::PostMessage(m_window->Hwnd(), CAsyncSRV::MessageId(), m_request->jobKey, 0);
}

// ---- the status window ----------------------------------------------------------------

CAsyncSRV::CAsyncSRV(ICpuOwner& owner) : m_owner(owner) {}

UINT CAsyncSRV::MessageId() {
  // Registering the same name yields the same number, so asking once and keeping the result is
  // enough.
  static const UINT id = RegisterWindowMessage("cit_async_takro_status");
  return id;
}

UINT CAsyncSRV::ReadyMessageId() {
  static const UINT id = RegisterWindowMessage("qor_async_takro_connection");
  return id;
}

uint32_t CAsyncSRV::Start(CTqBlockResources& resources, CTqcpu& link) {
  MessageId();
  cpu = &link;
  const uint32_t r = link.ReadBlockOnline(resources, *this);
  if (r) {
    // Close comes before Destroy because it may still need the window's handle to stop the timer.
    link.Close();
    Destroy();
  }
  return r;
}

LRESULT CAsyncSRV::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  // Registered message numbers are known only at run time, so they are compared one by one and
  // cannot be switch cases.
  if (message == MessageId()) return OnStatus(wParam);
  if (message == ReadyMessageId()) {
    // Nobody to read it: the loop would tell of it again and again.
    if (cpu)
      cpu->OnConnectionReady();
    else
      tk::ui::ThreadQueue().UnwatchDescriptor(static_cast<int>(wParam));
    return 0;
  }
  if (message == WM_TIMER) OnTimer(static_cast<UINT_PTR>(wParam));
  return 0;
}

LRESULT CAsyncSRV::OnStatus(WPARAM wParam) {
  CMonitorState& state = m_owner.State();
  if (!cpu || !state.monitoring) return 0;
  const auto key = static_cast<uint16_t>(wParam);
  if (cpu->IsOwnKey(key)) {
    if (cpu->FetchAnswer(key) == 0) {
      // The display was cleared, so comparing with the previous answer is not enough and a full
      // evaluation is forced before EvaluateAnswer runs. While the block is idle the mark stays
      // set for a later answer.
      if (state.onlineStateReset && !state.blockIdle) {
        cpu->forceFull = true;
        state.onlineStateReset = false;
      }
      cpu->EvaluateAnswer(key);
    }
  }
  if (cpu->AnyChanged()) {
    if (state.blockIdle) {
      if (ITqBlock* block = m_owner.Client()) block->MonitorAction(MonitorResetOnlineState);
      state.onlineStateReset = true;
    }
    if (ITqBlock* block = m_owner.Client()) block->put_MonitorEvent(MonitorEventRedraw, 0, 0);
  }
  // Reached for other keys and failed fetches too, so a requested stop is still noticed and
  // monitoring goes on after a bad answer.
  if (cpu->StopRequested())
    cpu->StopIfIdle();
  else
    m_owner.QueueIdle(this);
  return 1;
}

void CAsyncSRV::OnTimer(UINT_PTR id) {
  if (id == kAnswerTimer && cpu) cpu->OnAnswerTimeout();
}

}  // namespace qor::online
