#include "runtime/online/tq_cpu.h"

#include <algorithm>
#include <cstring>

#include "host/onlblock/onlblock.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/registered_names.h"
#include "runtime/online/resources.h"

namespace qor::online {

namespace {

constexpr size_t kParamHead = 26, kAnswerHead = 10, kItemBytes = 6;
uint16_t g_lastJobKey = 0;

void PutBE16(std::vector<uint8_t>& v, size_t at, size_t value) {
  v[at] = static_cast<uint8_t>(value >> 8);
  v[at + 1] = static_cast<uint8_t>(value);
}

// The head of a trigger (14) or delete (15) block for one request.
std::vector<uint8_t> JobBlock(bool remove, uint8_t number) {
  std::vector<uint8_t> b(remove ? 28 : 26, 0);
  b[1] = 0x14;
  PutBE16(b, 2, remove ? 4 : 2);
  b[9] = 1;
  for (size_t w = 0; w < 4; ++w) b[15 + 2 * w] = 1;
  size_t at = 24;
  if (remove) b[25] = 1, at = 26;
  b[at] = 2;
  b[at + 1] = number;
  return b;
}

}  // namespace

CTqcpu::CTqcpu(ICpuOwner& owner) : m_owner(owner) {}

CTqcpu::~CTqcpu() {
  m_items.Clear();
  if (m_opened) Close();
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
  if (!window.Hwnd() && !window.Create()) return kCpuNoMemory;
  const std::string& path = resources.GetOnlinePath();
  uint32_t r = path.empty() ? kCpuNoPath : 0;
  uint16_t pdu = 0;
  if (r == 0) r = tk::onl::Connection::Open(path, m_connection, &pdu, tk::onl::kWindowDeadlines);
  if (r == 0) {
    std::vector<uint8_t> data;
    r = m_connection->ReadDataBlock(m_dbNumber, data);
    if (r) return r;
    r = TakeBlock(data, m_dbNumber, pdu);
  }
  if (r == 0) return 0;
  if (m_statusActive) EndStatus();
  m_connection.reset();
  m_opened = false;
  return r;
}

// ---- the request ----------------------------------------------------------------------

uint32_t CTqcpu::BuildRequest() {
  m_items.Clear();
  m_request.reset();
  const size_t P = m_pduSize;
  if (P <= 52 || (P - 52) / kItemBytes == 0 || P - 26 <= 15) return kCpuNoMemory;
  CStatusRequest& q = m_request.emplace();
  q.paramCapacity = P - 26;
  q.maxItems = (P - 52) / kItemBytes;
  q.answerCapacity = P - 26;
  q.answerLength = kAnswerHead;
  q.params.assign(kParamHead, 0);
  q.params[1] = 0x14;
  PutBE16(q.params, 2, 2);
  q.params[7] = 1;
  PutBE16(q.params, 10, 2);
  for (size_t w = 0; w < 5; ++w) q.params[13 + 2 * w] = 1;
  q.params[22] = 3;

  for (uint16_t kind : {kUnitActiveSteps, kUnitFaultySteps, kUnitValidTransitions, kUnitTrueTransitions,
                        kUnitCycle, kUnitParameter, kUnitPosition})
    m_items.Add(std::make_unique<CStatusReqUnit>(kind), kClassUnit, 2, 1);
  for (int step : m_faultSteps)
    m_items.Add(std::make_unique<CStatusStepFlags>(step), kClassStepFlags, m_itemDefaults.group,
                m_itemDefaults.flag);
  for (const auto& item : m_items.Items()) item->BuildAddress(*this);
  m_items.Sort();
  m_items.LinkDuplicates();

  bool overflow = false;
  for (const auto& item : m_items.Items()) {
    CItemKey key{};
    if (!item->IsActive() || !item->hasAddress || !item->GetKey(key)) continue;
    uint32_t size = 0;
    switch (item->address[0] & 0x0F) {
      case 1:
        size = 1;
        break;
      case 2:
      case 4:
        size = 2;
        break;
      case 3:
        size = 4;
        break;
      default:
        return kCpuBadAnswer;
    }
    const size_t data = size * item->Count();
    const size_t answer = 4 + EvenUp(static_cast<uint32_t>(data));
    if (q.answerCapacity < q.answerLength + answer || q.ItemCount() >= q.maxItems) {
      overflow = true;
      continue;
    }
    if (q.params.size() + kItemBytes > q.paramCapacity) return kCpuNoMemory;
    q.answerLength += answer;
    q.keys.push_back(key);
    q.params.insert(q.params.end(), item->address.begin(), item->address.end());
    PutBE16(q.params, 2, 2 + kItemBytes * q.ItemCount());
    PutBE16(q.params, 10, q.answerLength - kAnswerHead + 2);
    q.params[25] = static_cast<uint8_t>(q.ItemCount());
  }
  if (overflow && m_reportOverflow) {
    m_reportOverflow = false;
    if (ITqBlock* block = m_owner.Client())
      block->put_MonitorEvent(MonitorEventErrorReport, static_cast<LONG>(kRequestOverflow), 0);
  }
  q.current.assign(q.answerLength, 0);
  q.previous.assign(q.answerLength, 0);
  q.received = q.previousReceived = 0;
  return 0;
}

uint32_t CTqcpu::Install() {
  if (!m_connection) return kCpuNoPath;
  CStatusRequest& q = *m_request;
  if (++g_lastJobKey == 0) ++g_lastJobKey;
  q.jobKey = g_lastJobKey;
  return m_connection->Test(tk::onl::kServiceInstall, q.jobKey, q.params.data(), q.params.size(),
                            &q.jobNumber);
}

uint32_t CTqcpu::Trigger() {
  if (!m_request) return 0;
  CStatusRequest& q = *m_request;
  if (q.trigger.empty()) q.trigger = JobBlock(false, q.jobNumber);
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
  if (m_window && m_window->Hwnd()) ::SetTimer(m_window->Hwnd(), kAnswerTimer, kAnswerTimeoutMs);
  m_timerStopped = false;
  PostReadyAnswers();
  return 0;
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
    m_stopRequested = false;
    forceFull = true;
  } else {
    m_statusActive = false;
  }
  m_starting = false;
  return r;
}

void CTqcpu::ResetDisplayed() {
  if (ITqBlock* block = m_owner.Client()) block->MonitorAction(MonitorResetOnlineState);
  m_owner.State().onlineStateReset = true;
}

int32_t CTqcpu::EndStatus() {
  if (m_starting) return -1;
  if (m_window && m_window->Hwnd()) ::KillTimer(m_window->Hwnd(), kAnswerTimer);
  m_timerStopped = true;
  m_statusActive = false;
  if (m_request && m_connection) {
    CStatusRequest& q = *m_request;
    q.remove = JobBlock(true, q.jobNumber);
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
  m_request.reset();
  m_owner.State().monitoring = false;
  return 0;
}

void CTqcpu::Close() {
  if (m_statusActive) EndStatus();
  m_connection.reset();
  m_opened = false;
  m_blockSize = 0;
}

// ---- answers ------------------------------------------------------------------------

void CTqcpu::TakeAnswer(const uint8_t* answer, size_t length) {
  if (!m_request) return;
  CStatusRequest& q = *m_request;
  std::swap(q.current, q.previous);
  q.previousReceived = q.received;
  const size_t n = std::min(length, q.current.size());
  std::fill(q.current.begin(), q.current.end(), 0);
  if (n) std::memcpy(q.current.data(), answer, n);
  q.received = n;
  q.pending = false;
}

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
  q.changed = false;
  if (q.received < kAnswerHead || q.current[9] != q.ItemCount()) return kCpuBadAnswer;
  // Each entry: return code, transport size, data length, the data, a pad
  // byte after an odd length; an entry reaching beyond what arrived ends
  // the walk.
  auto entryAt = [](const std::vector<uint8_t>& answer, size_t received, size_t at, CAnswerEntry& e,
                    size_t& next) {
    e = {};
    if (at + 4 > received) return false;
    const uint32_t length = BigEndian16(&answer[at + 2]);
    if (length > received - at - 4) return false;
    e = {answer.data() + at + 4, length};
    next = at + 4 + length + (length & 1);
    return true;
  };
  size_t at = kAnswerHead, oldAt = kAnswerHead;
  bool oldOk = q.previousReceived >= kAnswerHead;
  for (size_t i = 0; i < q.ItemCount(); ++i) {
    CAnswerEntry entry, old;
    size_t next = 0, oldNext = 0;
    if (!entryAt(q.current, q.received, at, entry, next)) break;
    const uint8_t code = q.current[at], transport = q.current[at + 1];
    oldOk = oldOk && entryAt(q.previous, q.previousReceived, oldAt, old, oldNext);
    if (!oldOk) old = {};
    const CItemKey& key3 = q.keys[i];
    if (code == 0xFF || transport == 9) {
      if (CStatusItem* item = m_items.Find(static_cast<uint16_t>(key3[1] << 8 | key3[2])))
        item->Dispatch(entry, old, key3, *this, q);
    }
    at = next;
    oldAt = oldNext;
  }
  forceFull = false;
  firstAnswer = false;
  return 0;
}

bool CTqcpu::AnyChanged() const {
  if (m_stopRequested || !m_request || m_request->pending) return false;
  return m_request->changed;
}

void CTqcpu::StopIfIdle() {
  if (!m_request || !m_request->pending) EndStatus();
}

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
  static const UINT id = RegisterWindowMessage("cit_async_takro_status");
  return id;
}

uint32_t CAsyncSRV::Start(CTqBlockResources& resources, CTqcpu& link) {
  MessageId();
  cpu = &link;
  const uint32_t r = link.ReadBlockOnline(resources, *this);
  if (r) {
    link.Close();
    Destroy();
  }
  return r;
}

LRESULT CAsyncSRV::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  if (message == MessageId()) return OnStatus(wParam);
  if (message == WM_TIMER) OnTimer(static_cast<UINT_PTR>(wParam));
  return 0;
}

LRESULT CAsyncSRV::OnStatus(WPARAM wParam) {
  CMonitorState& state = m_owner.State();
  if (!cpu || !state.monitoring) return 0;
  const auto key = static_cast<uint16_t>(wParam);
  if (cpu->IsOwnKey(key)) {
    if (cpu->FetchAnswer(key) == 0) {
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
