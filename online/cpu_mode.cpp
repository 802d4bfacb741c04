/*
 * Keeps one live connection per controller for however many documents watch it, and drops it with
 * the last of them. Attach gets an opened connection, TakeMode picks the known mode or starts a
 * new one, and Hold registers the proxy there; questions then pass from proxy to mode to job. A
 * loss runs the other way: ConnectionLost calls DetachAll, and each proxy leaves through
 * DetachLost, Detach and Unregister. The manager's map owns the modes while proxies hold plain
 * pointers, so unregistering may destroy the mode behind the pointer.
 */
#include "online/cpu_mode.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "host/onlblock/onlblock.h"

namespace {

// One controller is one socket, however its path is written.
std::string ControllerKey(const std::string& onlinePath) {
  // Works on the text alone and resolves no links: a/./b and a/c/../b both give the key a/b.
  return std::filesystem::path(onlinePath).lexically_normal().string();
}

}  // namespace

// ---- shared mode ------------------------------------------------------------------------

CRealCPUMode::CRealCPUMode(std::string key)
    : m_stateJob(std::make_unique<CCPUStateJob>(this)),
      m_forceJob(std::make_unique<CCPUForceStJob>(this)),
      m_key(std::move(key)) {}

CRealCPUMode::~CRealCPUMode() = default;

BOOL CRealCPUMode::Init(const CCPUModeOpening& opened) {
  const BOOL stateStarted =
      m_stateJob->SetConnection(opened.connection, &opened.info) && m_stateJob->Start(opened.state);
  m_forceSupported = (opened.info.words[1] & CCpuInfo::kForceSupported) != 0 ? TRUE : FALSE;
  // Stays TRUE when forcing is not supported, so that Init does not fail for a job that was never
  // started.
  BOOL forceStarted = TRUE;
  if (m_forceSupported)
    forceStarted = m_forceJob->SetConnection(opened.connection, &opened.info) && m_forceJob->Start(opened.forced);
  return stateStarted && forceStarted;
}

void CRealCPUMode::Register(CCPUModeProxy* proxy) {
  // The set takes a proxy once but the count rises on every call, so a proxy must not be
  // registered again while it is in.
  m_proxies.insert(proxy);
  ++m_proxyCount;
}

void CRealCPUMode::Unregister(CCPUModeProxy* proxy) {
  // A proxy that is not registered leaves the count alone, so leaving twice cannot end the mode
  // for the others.
  if (m_proxies.erase(proxy) == 0) return;
  if (--m_proxyCount > 0) return;
  // The last document left: the jobs stop and the connection closes with
  // the mode.
  m_stateJob->Execute();
  m_forceJob->Execute();
  // Destroys this object while its own method still runs: no member may be used from here on.
  CCPUModeManager::Instance().RemoveMode(this);
}

void CRealCPUMode::DetachAll() {
  // The last proxy that leaves destroys the mode: the walk goes over a
  // copy and touches nothing of the mode after it.
  const std::vector<CCPUModeProxy*> proxies(m_proxies.begin(), m_proxies.end());
  // Each call comes back through Unregister, which erases from m_proxies and would break a walk
  // over the set itself. With two proxies the count goes 2, 1, 0, and the second call destroys the
  // mode.
  for (CCPUModeProxy* proxy : proxies) proxy->DetachLost();
}

BYTE CRealCPUMode::GetCPUState() { return m_stateJob->GetCpuState(); }

BOOL CRealCPUMode::GetCPUInfo(CCpuInfo& info) {
  if (m_stateJob->GetConnection()) {
    info = m_stateJob->GetCpuInfo();
    return TRUE;
  }
  if (m_forceJob->GetConnection()) {
    info = m_forceJob->GetCpuInfo();
    return TRUE;
  }
  info = {};
  return FALSE;
}

BOOL CRealCPUMode::IsForceActive() { return m_forceSupported && m_forceJob->IsForcing(); }

BOOL CRealCPUMode::GetForceState(DWORD state[3]) {
  if (!m_forceSupported) return FALSE;
  for (int i = 0; i < 3; ++i) state[i] = m_forceJob->GetForceState()[i];
  return TRUE;
}

BOOL CRealCPUMode::StartForce(int) { return m_forceSupported; }

BOOL CRealCPUMode::RefreshCPUState() { return m_stateJob->GetConnection() ? m_stateJob->Refresh() : FALSE; }

BOOL CRealCPUMode::RefreshForceState() { return m_forceSupported ? m_forceJob->Refresh() : FALSE; }

BOOL CRealCPUMode::StopForce() { return m_forceSupported; }

// ---- proxy ------------------------------------------------------------------------------

CCPUModeProxy::~CCPUModeProxy() { Detach(); }

BOOL CCPUModeProxy::Attach(const std::string& onlinePath) {
  m_lost = FALSE;
  return Hold(CCPUModeManager::Instance().GetMode(onlinePath));
}

BOOL CCPUModeProxy::Attach(CCPUModeOpening opened) {
  m_lost = FALSE;
  return Hold(CCPUModeManager::Instance().GetMode(std::move(opened)));
}

BOOL CCPUModeProxy::Hold(CRealCPUMode* mode) {
  // Without a new mode the one held so far stays held.
  if (!mode) return FALSE;
  // A proxy holds one mode: a mode it held before is left.
  if (mode == m_mode) return TRUE;
  mode->Register(this);
  if (m_mode) m_mode->Unregister(this);
  m_mode = mode;
  return TRUE;
}

BOOL CCPUModeProxy::Detach() {
  m_lost = FALSE;
  if (!m_mode) return FALSE;
  // The pointer is cleared first, because Unregister may destroy the mode.
  CRealCPUMode* mode = std::exchange(m_mode, nullptr);
  mode->Unregister(this);
  return TRUE;
}

void CCPUModeProxy::Assign(const CCPUModeProxy& other) {
  if (&other == this) return;
  if (other.m_mode) other.m_mode->Register(this);
  if (m_mode) m_mode->Unregister(this);
  m_mode = other.m_mode;
  m_lost = other.m_lost;
}

BOOL CCPUModeProxy::IsForceSupported() {
  CCpuInfo info;
  if (!GetCPUInfo(info)) return FALSE;
  return (info.words[1] & CCpuInfo::kForceSupported) != 0 ? TRUE : FALSE;
}

void CCPUModeProxy::ConnectionLost() {
  m_lost = TRUE;
  if (m_mode) m_mode->DetachAll();
}

void CCPUModeProxy::DetachLost() {
  // Detach clears the lost mark, so the mark has to be set after it.
  Detach();
  m_lost = TRUE;
}

BYTE CCPUModeProxy::GetCPUState() { return m_mode ? m_mode->GetCPUState() : kCpuStateOnline; }

BOOL CCPUModeProxy::GetCPUInfo(CCpuInfo& info) {
  if (!m_mode) {
    info = {};
    return FALSE;
  }
  return m_mode->GetCPUInfo(info);
}

BOOL CCPUModeProxy::IsForceActive() { return m_mode ? m_mode->IsForceActive() : FALSE; }

BOOL CCPUModeProxy::GetForceState(DWORD state[3]) { return m_mode ? m_mode->GetForceState(state) : FALSE; }

BOOL CCPUModeProxy::StartForce(int how) { return m_mode ? m_mode->StartForce(how) : FALSE; }

BOOL CCPUModeProxy::RefreshCPUState() { return m_mode ? m_mode->RefreshCPUState() : FALSE; }

BOOL CCPUModeProxy::RefreshForceState() { return m_mode ? m_mode->RefreshForceState() : FALSE; }

BOOL CCPUModeProxy::StopForce() { return m_mode ? m_mode->StopForce() : FALSE; }

// ---- manager ----------------------------------------------------------------------------

CCPUModeManager& CCPUModeManager::Instance() {
  // Never destroyed, so a proxy that goes late in the program's exit can still detach through it.
  static CCPUModeManager& manager = *new CCPUModeManager;
  return manager;
}

CCPUModeOpening CCPUModeManager::Open(const std::string& onlinePath) {
  CCPUModeOpening opened;
  opened.path = onlinePath;
  if (onlinePath.empty()) return opened;
  std::unique_ptr<tk::onl::Connection> link;
  if (tk::onl::Connection::Open(onlinePath, link, nullptr, tk::onl::WindowDeadlines()) != 0) return opened;
  bool run = false;
  uint32_t forced = 0;
  // The connection is handed over only after this read succeeds: on each early return it stays
  // null, which TakeMode takes as failure.
  if (CJob::ReadCpuInfo(*link, opened.info, &run, &forced) != 0) return opened;
  opened.state = run ? 3 : 1;
  opened.forced = forced;
  opened.connection = std::move(link);
  return opened;
}

CRealCPUMode* CCPUModeManager::GetMode(const std::string& onlinePath) {
  // The known mode is asked whether its controller still answers.
  return TakeMode(Open(onlinePath), [](CRealCPUMode& known) { return known.RefreshCPUState() != FALSE; });
}

CRealCPUMode* CCPUModeManager::GetMode(CCPUModeOpening opened) {
  // Nothing waits: the known mode's connection holds and no question of
  // it waits past its deadline.
  return TakeMode(std::move(opened), [](CRealCPUMode& known) { return known.IsAnswering() != FALSE; });
}

CRealCPUMode* CCPUModeManager::TakeMode(CCPUModeOpening opened, bool (*stays)(CRealCPUMode&)) {
  if (!opened.connection) return nullptr;
  const std::string key = ControllerKey(opened.path);
  // The controller has its mode already: the connection just opened goes.
  if (auto it = m_modes.find(key); it != m_modes.end()) {
    CRealCPUMode* known = it->second.get();
    if (stays(*known)) return known;
    // The controller went away and answers anew: the documents of the old
    // connection lost it, and a new mode takes its place.
    known->DetachAll();
    // If the mode had proxies, DetachAll has already removed it and known may dangle: it is only
    // compared here, not followed. A mode that no proxy had registered with is still in the map
    // and goes now.
    if (FindMode(key) == known) RemoveMode(known);
  }
  auto mode = std::make_unique<CRealCPUMode>(key);
  if (!mode->Init(opened)) return nullptr;
  CRealCPUMode* made = mode.get();
  // emplace does not replace an entry, so the old mode must be out of the map by now. The new one
  // has no proxy yet; Hold registers the first.
  m_modes.emplace(key, std::move(mode));
  return made;
}

void CCPUModeManager::RemoveMode(CRealCPUMode* mode) {
  for (auto it = m_modes.begin(); it != m_modes.end(); ++it)
    if (it->second.get() == mode) {
      // Taken out of the map before it goes: nothing finds it half-gone.
      std::unique_ptr<CRealCPUMode> gone = std::move(it->second);
      m_modes.erase(it);
      return;
    }
}

CRealCPUMode* CCPUModeManager::FindMode(const std::string& onlinePath) const {
  auto it = m_modes.find(ControllerKey(onlinePath));
  return it != m_modes.end() ? it->second.get() : nullptr;
}
