// Online jobs: a few operands of the instance data block ("DB20.DBX4.1",
// "DB20.DBB30") written or read on the controller. A job resolves its
// operand texts through the block library, makes its job on its own
// connection, is triggered, and is told by a message to the job manager's
// window when the controller has answered. Job-done clients receive every
// finished job, failed ones included, with the job's result.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/onlblock/onlblock.h"
#include "platform/ui/message_queue.h"

struct blkcomp_Operand;

namespace qor::online {

class COnlineOperand {
 public:
  COnlineOperand(std::string text, uint32_t value) : text(std::move(text)), value(value) {}
  ~COnlineOperand() { Release(); }
  COnlineOperand(const COnlineOperand&) = delete;
  COnlineOperand& operator=(const COnlineOperand&) = delete;

  bool Resolve(void* context, void* session);
  void Release();

  std::string text;
  uint32_t value;
  bool valid = false;
  blkcomp_Operand* handle = nullptr;
  // The resolved place: area and size as the block library numbers them.
  uint8_t area = 0, size = 0, bit = 0;
  uint16_t db = 0;
  uint32_t byte = 0;

 private:
  void* m_context = nullptr;
  void* m_session = nullptr;
};

class CJob;

class CJobClient {
 public:
  virtual ~CJobClient() = default;
  virtual void OnJobDone(CJob& job) = 0;
};

class CJob {
 public:
  static constexpr int kOneShot = 0, kCyclic = 1;
  static constexpr int kNew = 0, kTriggered = 1, kFinished = 2;

  CJob(int jobType, CJobClient* client) : client(client), jobType(jobType) {}
  virtual ~CJob();
  CJob(const CJob&) = delete;
  CJob& operator=(const CJob&) = delete;

  virtual uint32_t Start() = 0;
  virtual uint32_t Stop();
  // The controller answered: 0, or the job's failure (the client hears of
  // both).
  virtual uint32_t OnNotify() = 0;
  virtual uint32_t Execute() = 0;

  void AddOperand(std::unique_ptr<COnlineOperand> operand);
  void Clear();
  void TakeOperands(CJob& other);
  COnlineOperand* FindOperand(const blkcomp_Operand* handle) const;
  const std::vector<std::unique_ptr<COnlineOperand>>& Operands() const { return operands; }
  // Opens the job's connection to the controller at the path.
  bool Connect(const std::string& path);

  CJobClient* client;
  int jobType;
  int state = kNew;
  uintptr_t jobHandle = 0;
  // The result the controller gave the last run (0 success).
  uint32_t result = 0;

 protected:
  bool Prepare();
  // A new job resolves its operands and gets its library job: 0 or the failure.
  uint32_t MakeLibraryJob();
  void ReleaseResolved();
  // Runs the job on the controller: writes or reads every operand, keeps
  // the results and posts the completion message.
  uint32_t Perform(bool write);
  void DeleteLibraryJob();

  std::unique_ptr<tk::onl::Connection> connection;
  std::string path;
  void* session = nullptr;
  void* context = nullptr;
  std::vector<std::unique_ptr<COnlineOperand>> operands;
  std::vector<COnlineOperand*> resolved;
  struct CResult {
    COnlineOperand* operand = nullptr;
    uint8_t status = 0;
    uint32_t value = 0;
  };
  std::vector<CResult> results;
  uint32_t hostError = 0;
  bool hostReady = false;
};

class CModifyJob final : public CJob {
 public:
  using CJob::CJob;
  ~CModifyJob() override;
  uint32_t Start() override;
  uint32_t OnNotify() override;
  uint32_t Execute() override;
};

class CStatusJob final : public CJob {
 public:
  using CJob::CJob;
  ~CStatusJob() override;
  uint32_t Start() override;
  uint32_t OnNotify() override;
  uint32_t Execute() override;
};

// The process's job window: the jobs waiting for their answer and those
// waiting for a new trigger.
class CJobManager final : public tk::ui::CMessageWindow {
 public:
  static CJobManager& Instance();
  // Whether one exists now.
  static bool Exists();
  static void Destroy();

  void AddActive(CJob* job);
  void RemoveActive(CJob* job);
  void QueueRetrigger(CJob* job);
  void RetriggerAll();
  bool Idle() const { return m_active.empty(); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  HWND Hwnd() const { return Handle(); }
  static UINT ReadMessage();
  static UINT WriteMessage();

  CJobManager();

 private:
  std::vector<CJob*> m_active;
  std::deque<CJob*> m_retrigger;
};

// Forwards a finished job to the next client; when the job is the source,
// the source's values go into the target's operands first.
class CCopyResultsClient final : public CJobClient {
 public:
  void OnJobDone(CJob& job) override;
  CJobClient* next = nullptr;
  CJob* source = nullptr;
  CJob* target = nullptr;
};

}  // namespace qor::online
