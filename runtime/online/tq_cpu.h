// The monitor manager's link to the controller: the online connection, the
// monitored instance data block read from the controller, and the one
// block-status request kept running there, triggered again after every
// answer. The status window receives the answers and the time-out.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/onlblock/onlblock.h"
#include "platform/ui/message_queue.h"
#include "runtime/include/qor_interfaces.h"
#include "runtime/online/inst_db.h"
#include "runtime/online/status_items.h"

namespace qor::online {

class CAsyncSRV;
class CTqBlockResources;

// Results of the CPU link besides the host's own codes.
inline constexpr uint32_t kCpuNoMemory = 0xFFDE0001;
inline constexpr uint32_t kCpuBadAnswer = 0xFFDE0004;
inline constexpr uint32_t kCpuBadFormat = 0xFFDE001D;
inline constexpr uint32_t kCpuNoPath = 0xFFDE0060;
inline constexpr uint32_t kCpuNoAnswer = 0xFFDE0074;  // no answer within the time-out
inline constexpr uint32_t kRequestOverflow = 0xFFE403F3;
inline constexpr UINT_PTR kAnswerTimer = 0xDDDD;
inline constexpr UINT kAnswerTimeoutMs = 5000;

// What the monitor manager keeps that the CPU link and the items change.
struct CMonitorState {
  bool monitoring = false;
  bool onlineStateReset = false;
  bool blockIdle = false;
  bool cycleChanged = false;
  uint32_t parameterWord = 0;
};

// The CPU link's view of its monitor manager.
class ICpuOwner {
 public:
  virtual ~ICpuOwner() = default;
  virtual ITqBlock* Client() = 0;
  virtual CMonitorState& State() = 0;
  virtual void SetPositionNumber(LONG n) = 0;
  // The status window's answer was evaluated: trigger again at the next idle pass.
  virtual void QueueIdle(CAsyncSRV* window) = 0;
};

// The one block-status request.
struct CStatusRequest {
  std::vector<uint8_t> params;  // the parameter block, capacity pduSize - 26
  size_t paramCapacity = 0;
  size_t maxItems = 0;
  size_t answerCapacity = 0;
  size_t answerLength = 10;  // the answer's length with every item
  std::vector<uint8_t> current, previous;
  size_t received = 0, previousReceived = 0;  // bytes of each answer that arrived
  std::vector<CItemKey> keys;
  std::vector<uint8_t> trigger, remove;
  bool pending = false, changed = false;
  uint8_t jobNumber = 0;
  uint16_t jobKey = 0;
  size_t ItemCount() const { return keys.size(); }
};

class CTqcpu {
 public:
  explicit CTqcpu(ICpuOwner& owner);
  ~CTqcpu();
  CTqcpu(const CTqcpu&) = delete;
  CTqcpu& operator=(const CTqcpu&) = delete;

  // Opens the connection and reads the block from the controller.
  uint32_t ReadBlockOnline(CTqBlockResources& resources, CAsyncSRV& window);
  uint32_t StartStatus();
  int32_t EndStatus();
  void Close();
  bool IsOwnKey(uint16_t key) const { return key && m_request && m_request->jobKey == key; }
  uint32_t FetchAnswer(uint16_t key);
  uint32_t EvaluateAnswer(uint16_t key);
  bool AnyChanged() const;
  void StopIfIdle();
  uint32_t Retrigger();
  // No answer within the time-out: the displayed state is reset, the loss
  // reported and the request sent again.
  void OnAnswerTimeout();

  // Takes a block as read from the controller: the trailer checked, every
  // area inside the block (0 or kCpuBadFormat).
  uint32_t TakeBlock(const std::vector<uint8_t>& data, uint16_t dbNumber, uint16_t pduSize);
  // The items and the request for the current layout (StartStatus without
  // the controller): 0, kCpuNoMemory or kCpuBadAnswer.
  uint32_t BuildRequest();
  // An answer as the controller's event copies it.
  void TakeAnswer(const uint8_t* answer, size_t length);

  ICpuOwner& Owner() { return m_owner; }
  const CLayout& Layout() const { return m_layout; }
  uint16_t DBNumber() const { return m_dbNumber; }
  CStatusRequest* Request() { return m_request ? &*m_request : nullptr; }
  CStatusReqList& Items() { return m_items; }
  std::vector<int>& FaultSteps() { return m_faultSteps; }
  tk::onl::Connection* Connection() const { return m_connection.get(); }
  uint32_t AnswerCount() const { return m_answerCount; }
  void ClearAnswerCount() { m_answerCount = 0; }
  void RequestStop() { m_stopRequested = true; }
  bool StopRequested() const { return m_stopRequested; }
  bool Opened() const { return m_opened; }
  // The host tells the status window of every request whose answer came.
  size_t PostReadyAnswers();
  // The connection can be read: what came is taken, the answers told.
  void OnConnectionReady();

  // What the evaluation reads and sets.
  bool forceFull = false, firstAnswer = false, rebuildRequested = false;
  bool bit28 = false, bit29 = false;

 private:
  uint32_t Trigger();
  uint32_t Install();
  void ResetDisplayed();
  void WatchConnection();
  void DropConnection();

  ICpuOwner& m_owner;
  CAsyncSRV* m_window = nullptr;
  CTqBlockResources* m_resources = nullptr;
  uint16_t m_dbNumber = 0;
  std::unique_ptr<tk::onl::Connection> m_connection;
  int m_watched = -1;  // the descriptor the message loop watches
  bool m_opened = false;
  uint16_t m_pduSize = 0;
  uint32_t m_blockSize = 0;
  CLayout m_layout;
  bool m_statusActive = false, m_starting = false, m_stopRequested = false, m_timerStopped = true;
  bool m_reportOverflow = true;
  uint32_t m_answerCount = 0, m_lastError = 0;
  std::vector<int> m_faultSteps;
  CStatusReqList m_items;
  CStatusParamBlock m_itemDefaults;
  std::optional<CStatusRequest> m_request;
};

// The hidden window of a monitoring run's status request.
class CAsyncSRV final : public tk::ui::CMessageWindow {
 public:
  explicit CAsyncSRV(ICpuOwner& owner);

  uint32_t Start(CTqBlockResources& resources, CTqcpu& cpu);
  void Destroy() { DestroyHandle(); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnStatus(WPARAM key);
  void OnTimer(UINT_PTR id);

  HWND Hwnd() const { return Handle(); }
  bool Create() { return CreateHandle(); }
  static UINT MessageId();
  // Posted by the message loop when the controller's connection can be read.
  static UINT ReadyMessageId();
  bool error = false;
  CTqcpu* cpu = nullptr;

 private:
  ICpuOwner& m_owner;
};

}  // namespace qor::online
