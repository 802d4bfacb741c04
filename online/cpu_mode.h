// The operating state of a controller, watched once per controller: every
// document that tests a block of that controller holds a proxy that
// registers with the controller's shared mode. The shared mode owns the
// CPU state job and the force job on one connection; the last proxy that
// leaves stops them and closes the connection. When the controller is lost
// the shared mode detaches every proxy at once, and each document shows
// the controller as disconnected until it attaches again.
//
// Everything runs on the user's thread.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "online/job_manager.h"
#include "platform/base/types.h"

// The CPU state byte of the state job.
inline constexpr BYTE kCpuStateOnline = 0, kCpuStateStop = 1, kCpuStateStartup = 2, kCpuStateRun = 3,
                      kCpuStateHalt = 4, kCpuStateDefect = 5;

// What the documents read of a controller's operating mode.
class CAbstractCPUMode {
 public:
  virtual ~CAbstractCPUMode() = default;
  // The state job's state byte (kCpuStateUnreadable once it was lost).
  virtual BYTE GetCPUState() = 0;
  // The CPU information of the state job, else of the force job; FALSE
  // when neither has a connection.
  virtual BOOL GetCPUInfo(CCpuInfo& info) = 0;
  virtual BOOL IsForceActive() = 0;
  // The force state (three words) while forcing is supported, else FALSE.
  virtual BOOL GetForceState(DWORD state[3]) = 0;
  virtual BOOL StartForce(int how) = 0;
  // Reads the state now; FALSE without a state job or when it fails.
  virtual BOOL RefreshCPUState() = 0;
  virtual BOOL RefreshForceState() = 0;
  virtual BOOL StopForce() = 0;
};

class CCPUModeProxy;

// A controller's state connection opened and read (CCPUModeManager::Open),
// on any thread: the window's thread makes the shared mode of it without
// asking the controller.
struct CCPUModeOpening {
  std::string path;
  std::shared_ptr<tk::onl::Connection> connection;  // null: none could be had
  CCpuInfo info;
  BYTE state = 0;    // 3 run, 1 stop
  DWORD forced = 0;  // the forced inputs, when the controller shows them
};

// The shared mode of one controller.
class CRealCPUMode : public CAbstractCPUMode, public ICpuModeOwner {
 public:
  // The key names the controller: its online path.
  explicit CRealCPUMode(std::string key);
  ~CRealCPUMode() override;
  CRealCPUMode(const CRealCPUMode&) = delete;
  CRealCPUMode& operator=(const CRealCPUMode&) = delete;

  // Starts the CPU jobs on the opened connection (the force job only when
  // the controller supports forcing): TRUE when every started job started.
  BOOL Init(const CCPUModeOpening& opened);
  void Register(CCPUModeProxy* proxy);
  // The last proxy that leaves takes the mode from the manager, stops the
  // jobs, closes the connection and destroys the mode.
  void Unregister(CCPUModeProxy* proxy);
  // The controller was lost: every registered proxy detaches and marks the
  // connection as lost.
  void DetachAll() override;

  BYTE GetCPUState() override;
  BOOL GetCPUInfo(CCpuInfo& info) override;
  BOOL IsForceActive() override;
  BOOL GetForceState(DWORD state[3]) override;
  BOOL StartForce(int how) override;
  BOOL RefreshCPUState() override;
  BOOL RefreshForceState() override;
  BOOL StopForce() override;

  // The controller answers its state job (asked without waiting).
  BOOL IsAnswering() { return m_stateJob->IsAnswering(); }

  const std::string& GetKey() const { return m_key; }
  int GetProxyCount() const { return m_proxyCount; }
  BOOL IsForceSupported() const { return m_forceSupported; }
  CCPUStateJob& GetStateJob() { return *m_stateJob; }
  CCPUForceStJob& GetForceJob() { return *m_forceJob; }

 private:
  std::unique_ptr<CCPUStateJob> m_stateJob;
  std::unique_ptr<CCPUForceStJob> m_forceJob;
  int m_proxyCount = 0;
  std::set<CCPUModeProxy*> m_proxies;
  BOOL m_forceSupported = FALSE;
  std::string m_key;
};

// A document's link to the shared mode of its controller.
class CCPUModeProxy : public CAbstractCPUMode {
 public:
  CCPUModeProxy() = default;
  // Detaches.
  ~CCPUModeProxy() override;
  CCPUModeProxy(const CCPUModeProxy&) = delete;
  CCPUModeProxy& operator=(const CCPUModeProxy&) = delete;

  // Clears the lost mark and registers with the shared mode of the
  // controller on the online path: 1, or 0 when there is no connection.
  BOOL Attach(const std::string& onlinePath);
  // The same with the connection opened already (CCPUModeManager::Open):
  // nothing waits for the controller.
  BOOL Attach(CCPUModeOpening opened);
  // Clears the lost mark; 1 when it left a mode.
  BOOL Detach();
  // Takes the other proxy's mode and lost mark (registered with the other's
  // mode before it leaves its own).
  void Assign(const CCPUModeProxy& other);

  // Bit 1 of the CPU information's second word.
  virtual BOOL IsForceSupported();
  virtual BOOL HasMode() const { return m_mode != nullptr; }
  // The connection was not lost.
  virtual BOOL IsConnected() const { return !m_lost; }
  // The shared mode's controller answers, asked without waiting; FALSE
  // without a mode.
  virtual BOOL IsAnswering() { return m_mode ? m_mode->IsAnswering() : FALSE; }
  // Marks the connection as lost; the shared mode detaches every proxy.
  virtual void ConnectionLost();
  // Detaches and marks the connection as lost.
  virtual void DetachLost();

  // Forwarded to the shared mode; without one they answer 0.
  BYTE GetCPUState() override;
  BOOL GetCPUInfo(CCpuInfo& info) override;
  BOOL IsForceActive() override;
  BOOL GetForceState(DWORD state[3]) override;
  BOOL StartForce(int how) override;
  BOOL RefreshCPUState() override;
  BOOL RefreshForceState() override;
  BOOL StopForce() override;

  CRealCPUMode* GetMode() const { return m_mode; }

 private:
  // Registers with the mode (none: FALSE), leaving the one held before.
  BOOL Hold(CRealCPUMode* mode);
  CRealCPUMode* m_mode = nullptr;
  BOOL m_lost = FALSE;
};

// The shared modes of the process, one per controller.
class CCPUModeManager {
 public:
  static CCPUModeManager& Instance();
  // The shared mode of the controller on the online path, made when there
  // is none; null when no connection can be had or its jobs do not start.
  CRealCPUMode* GetMode(const std::string& onlinePath);
  // Opens the controller's state connection and reads what its mode starts
  // with; any thread, nothing of the manager's is touched.
  static CCPUModeOpening Open(const std::string& onlinePath);
  // The shared mode of the opened controller without waiting for it: a
  // known mode of the controller stays while its connection holds.
  CRealCPUMode* GetMode(CCPUModeOpening opened);
  // Takes the mode from the manager and destroys it.
  void RemoveMode(CRealCPUMode* mode);
  // The mode of a controller while one exists, else null.
  CRealCPUMode* FindMode(const std::string& onlinePath) const;
  size_t ModeCount() const { return m_modes.size(); }

 private:
  CCPUModeManager() = default;
  // The known mode stays when `stays` holds for it; else a new one is
  // made on the opened connection.
  CRealCPUMode* TakeMode(CCPUModeOpening opened, bool (*stays)(CRealCPUMode&));
  std::map<std::string, std::unique_ptr<CRealCPUMode>> m_modes;
};
