#include "runtime/block/block.h"

#include <cstring>

#include "platform/com/activation.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/registered_names.h"
#include "runtime/block/doc_factory.h"

namespace qor {

namespace {

UINT ShutdownMessage() {
  static const UINT message = RegisterWindowMessage("QOR_SHUTDOWN_MESSAGE");
  return message;
}

// A step or transition found by the table, as the interface asked for.
template <class I, class Node>
HRESULT HandOut(Node* node, I** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!node) return E_INVALIDARG;
  return node->QueryInterface(I::iid, reinterpret_cast<void**>(out));
}

}  // namespace

CTqBlock::CTqBlock() : m_window(*this), m_events(this), m_dispatchEvents(this, DIID_IVBTqBlock_Events) {}

HRESULT CTqBlock::FinalConstruct() {
  m_registered = AUTRegisterApp() == AUT_OK;
  m_trace = AUTGetActiveTraceBuffer();
  if (!m_trace) {
    m_trace = AUTCreateTraceBuffer(99, 0);
    if (m_trace) {
      AUTSetActiveTraceBuffer(m_trace);
      m_traceMadeHere = true;
    }
  }
  if (m_trace) AUTResetTraceBuffer(m_trace);
  ShutdownMessage();
  return S_OK;
}

void CTqBlock::FinalRelease() {
  if (m_window.hwnd && m_errorTimer) ::KillTimer(m_window.hwnd, kTimerErrors);
  m_errorTimer = false;
  Monitor(TqStopMonitoring);
  if (m_window.hwnd) {
    tk::ui::ThreadQueue().KillTimers(m_window.hwnd);
    tk::ui::UnregisterWindowHandle(m_window.hwnd);
    m_window.hwnd = 0;
  }
  m_table.reset();
  if (m_trace) {
    AUTResetTraceBuffer(m_trace);
    if (m_traceMadeHere) {
      if (AUTGetActiveTraceBuffer() == m_trace) AUTSetActiveTraceBuffer(nullptr);
      AUTDeleteTraceBuffer(m_trace);
    }
    m_trace = nullptr;
  }
  if (m_registered) AUTUnregisterApp();
  m_path.clear();
  m_errors.clear();
  m_manager = nullptr;
}

CTqNodeTable& CTqBlock::Table() {
  if (!m_table) m_table = std::make_unique<CTqNodeTable>();
  return *m_table;
}

// ---- opening ------------------------------------------------------------------

void CTqBlock::CreateRecompiler(ComPtr<ITqRecompiler>& out, HRESULT& hr) {
  void* raw = nullptr;
  hr = CoCreateInstance(CLSID_TqRecompiler, nullptr, kQorClassContext, ITqRecompiler::iid, &raw);
  if (SUCCEEDED(hr)) out.Attach(static_cast<ITqRecompiler*>(raw));
}

// Every open builds into a new table: the chart of an earlier open goes,
// and a chart that the recompiler does not answer with S_OK is never kept.
template <class Open>
HRESULT CTqBlock::RunOpen(Open&& open) {
  if (Monitoring()) Monitor(TqStopMonitoring);
  m_table.reset();
  auto table = std::make_unique<CTqNodeTable>();
  ComPtr<CTqDocFactory> factory;
  HRESULT hr = tk::com::CreateComObject(&factory, table.get());
  if (FAILED(hr)) return hr;
  hr = open(static_cast<ITqDocFactory*>(factory.Get()));
  factory->Detach();
  if (hr != S_OK) return hr;
  table->CollectChainStarts();
  m_table = std::move(table);
  return S_OK;
}

HRESULT CTqBlock::OpenFromOvrin(LONG ObjType, LONG ObjID, LONG UnitType, LONG UnitID, LONG EnvType,
                                LONG EnvID) {
  m_objType = ObjType, m_objId = ObjID, m_unitType = UnitType, m_unitId = UnitID, m_envType = EnvType,
  m_envId = EnvID;
  m_opened = false;
  m_path.clear();
  const HRESULT hr = RunOpen([&](ITqDocFactory* factory) {
    ComPtr<ITqRecompiler> recompiler;
    HRESULT created = S_OK;
    CreateRecompiler(recompiler, created);
    if (FAILED(created)) return created;
    return recompiler->OpenTakroBlock(factory, ObjType, ObjID, UnitType, UnitID, EnvType, EnvID);
  });
  m_opened = hr == S_OK;
  return hr;
}

HRESULT CTqBlock::OpenFromOvrinPath(LONG ObjType, LONG ObjID, LONG UnitType, LONG UnitID, BSTR PhysicalPath) {
  m_opened = false;
  m_objType = ObjType, m_objId = ObjID, m_unitType = UnitType, m_unitId = UnitID, m_envType = 0, m_envId = 0;
  m_path = tk::com::BstrToPath(PhysicalPath);
  const HRESULT hr = RunOpen([&](ITqDocFactory* factory) {
    ComPtr<ITqRecompiler> recompiler;
    HRESULT created = S_OK;
    CreateRecompiler(recompiler, created);
    if (FAILED(created)) return created;
    BSTR path = tk::com::Utf8ToBstr(m_path);
    const HRESULT opened = recompiler->OpenTakroBlockPath(factory, &m_objType, &m_objId, &m_unitType,
                                                          &m_unitId, &m_envType, &m_envId, path);
    SysFreeString(path);
    return opened;
  });
  m_opened = hr == S_OK;
  return hr;
}

HRESULT CTqBlock::OpenBlock(ITqRecompiler* recompiler) {
  m_objType = m_objId = m_unitType = m_unitId = m_envType = m_envId = 0;
  m_path.clear();
  if (!recompiler) return E_INVALIDARG;
  return RunOpen(
      [&](ITqDocFactory* factory) { return recompiler->OpenTakroBlock(factory, 0, 0, 0, 0, 0, 0); });
}

// ---- the chart --------------------------------------------------------------------

HRESULT CTqBlock::GetStepByID(LONG nStepID, ITqStep** pStep) {
  return HandOut(Table().StepById(nStepID), pStep);
}

HRESULT CTqBlock::GetTransitionByID(LONG nTransitionID, ITqTransition** pTrans) {
  return HandOut(Table().TransitionById(nTransitionID), pTrans);
}

HRESULT CTqBlock::GetStepByNum(LONG nStepNum, ITqStep** pStep) {
  return HandOut(Table().StepByNumber(nStepNum), pStep);
}

HRESULT CTqBlock::GetTransitionByNum(LONG nTransitionNum, ITqTransition** pTrans) {
  return HandOut(Table().TransitionByNumber(nTransitionNum), pTrans);
}

HRESULT CTqBlock::GetNets(short* pcNetCount, ITqNodeNavigator*** ppStartNode) {
  if (pcNetCount) *pcNetCount = 0;
  if (ppStartNode) *ppStartNode = nullptr;
  if (!pcNetCount || !ppStartNode) return E_POINTER;
  const std::vector<CNodeBase*>& starts = Table().ChainStarts();
  if (starts.size() > 0x7FFF) return E_FAIL;
  if (starts.empty()) return S_OK;
  auto** array = static_cast<ITqNodeNavigator**>(CoTaskMemAlloc(starts.size() * sizeof(ITqNodeNavigator*)));
  if (!array) return E_OUTOFMEMORY;
  for (size_t i = 0; i < starts.size(); ++i) {
    array[i] = starts[i]->Navigator();
    array[i]->AddRef();
  }
  *pcNetCount = static_cast<short>(starts.size());
  *ppStartNode = array;
  return S_OK;
}

HRESULT CTqBlock::CopyIds(const std::vector<LONG>& ids, LONG* count, LONG** out) {
  *count = 0;
  *out = nullptr;
  if (ids.empty()) return S_OK;
  auto* array = static_cast<LONG*>(CoTaskMemAlloc(ids.size() * sizeof(LONG)));
  if (!array) return E_OUTOFMEMORY;
  std::memcpy(array, ids.data(), ids.size() * sizeof(LONG));
  *count = static_cast<LONG>(ids.size());
  *out = array;
  return S_OK;
}

HRESULT CTqBlock::GetPrevTransToStepByID(LONG nStepID, LONG* pcTransCount, LONG** ppTransID) {
  if (!pcTransCount || !ppTransID) return E_POINTER;
  return CopyIds(Table().PredecessorTransitions(nStepID), pcTransCount, ppTransID);
}

HRESULT CTqBlock::GetNextTransToStepByID(LONG nStepID, LONG* pcTransCount, LONG** ppTransID) {
  if (!pcTransCount || !ppTransID) return E_POINTER;
  return CopyIds(Table().SuccessorTransitions(nStepID), pcTransCount, ppTransID);
}

// ---- monitoring -------------------------------------------------------------------

HRESULT CTqBlock::Monitor(LONG mode) {
  if (mode == TqCyclic) {
    if (!m_opened) return E_ABORT;
    if (Monitoring()) return S_OK;
    if (!m_window.hwnd) {
      m_window.hwnd = tk::ui::RegisterWindowHandle(&m_window);
      if (!m_window.hwnd) return E_ABORT;
    }
    if (!m_errorTimer) m_errorTimer = ::SetTimer(m_window.hwnd, kTimerErrors, kTimerPeriodMs) != 0;
    m_runtimeMode = TqModeUnknown;
    if (Debug(DebugMonitor)) {
      m_runtimeMode = TqModeAuto;
    } else {
      ComPtr<ITqMonitorManager> manager;
      void* raw = nullptr;
      HRESULT hr =
          CoCreateInstance(CLSID_TqMonitorManager, nullptr, kQorClassContext, ITqMonitorManager::iid, &raw);
      if (FAILED(hr)) return hr;
      manager.Attach(static_cast<ITqMonitorManager*>(raw));
      BSTR path = tk::com::Utf8ToBstr(m_path);
      hr = manager->BeginMonitoringPath(this, m_objType, m_objId, m_unitType, m_unitId, m_envType, m_envId,
                                        path);
      SysFreeString(path);
      if (FAILED(hr)) {
        manager->StopMonitoring();
        return hr;
      }
      m_manager = std::move(manager);
    }
    m_monitorMode = TqCyclic;
    Table().ResetOnlineStates();
    Table().ClearSyncFlags();
    m_elapsed = 0;
    m_pending = {};
    m_stop = false;
    m_monitorTimer = ::SetTimer(m_window.hwnd, kTimerMonitor, kTimerPeriodMs) != 0;
    FireOnlineStateChanged();
    return S_OK;
  }
  m_runtimeMode = TqModeUnknown;
  if (!Monitoring()) return S_OK;
  m_monitorMode = mode;
  m_stop = true;
  if (m_monitorTimer) ::KillTimer(m_window.hwnd, kTimerMonitor);
  m_monitorTimer = false;
  if (!Debug(DebugMonitor) && m_manager) {
    m_manager->StopMonitoring();
    m_manager = nullptr;
  }
  m_syncMode = false;
  Table().ResetOnlineStates();
  Table().ClearSyncFlags();
  FireOnlineStateChanged();
  return S_OK;
}

HRESULT CTqBlock::get_MonitorMode(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_monitorMode;
  return S_OK;
}

HRESULT CTqBlock::put_DebugLevel(LONG newVal) {
  if (!Monitoring()) m_debugLevel = newVal;
  return S_OK;
}

HRESULT CTqBlock::put_MonitorDelay(LONG newVal) {
  if (!Monitoring() && newVal >= 100 && newVal <= 10000) m_monitorDelay = newVal;
  return S_OK;
}

HRESULT CTqBlock::put_MonitorEvent(LONG newVal, LONG EData1, LONG EData2) {
  switch (newVal) {
    case MonitorEventRedraw:
      m_redrawPending = true;
      break;
    case MonitorEventErrorReport:
      m_errors.push_back(EData1);
      m_errors.push_back(EData2);
      break;
    case MonitorEventSyncDone:
      if (m_syncMode) m_syncDone = true, m_syncCount = EData1, m_syncStep = EData2;
      break;
    default:
      m_pending = {newVal, EData1, EData2};
      break;
  }
  return S_OK;
}

HRESULT CTqBlock::MonitorAction(LONG newVal) {
  if (newVal == MonitorResetOnlineState) Table().ResetOnlineStates();
  return S_OK;
}

HRESULT CTqBlock::OnIdle() {
  m_idleDriven = true;
  if (Monitoring()) m_elapsed = m_monitorDelay;
  return S_OK;
}

LRESULT CTqBlock::CWindow::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_TIMER) {
    owner.OnTimer(static_cast<UINT_PTR>(wParam));
  } else if (message == ShutdownMessage()) {
    owner.OnShutdown();
  }
  return 0;
}

void CTqBlock::DeliverErrorPair() {
  if (m_errors.size() < 2) return;
  const LONG a = m_errors.front();
  m_errors.pop_front();
  const LONG b = m_errors.front();
  m_errors.pop_front();
  FireTypedEvent(TEErrorEvent, a, b);
}

void CTqBlock::OnTimer(UINT_PTR id) {
  ComPtr<CTqBlock> keep(this);  // a sink may let go of the block during an event
  if (id == kTimerErrors) {
    DeliverErrorPair();
    return;
  }
  if (id != kTimerMonitor || m_stop) return;
  const CPendingEvent e = m_pending;
  m_pending = {};
  switch (e.kind) {
    case MonitorEventData:
      FireTypedEvent(TEDataEvent, e.data1, e.data2);
      break;
    case MonitorEventPosStepByID:
      FireTypedEvent(TEGotoStepID, e.data1, e.data2);
      break;
    case MonitorEventPosStepByNum:
      if (CTqStep* s = Table().StepByNumber(e.data1)) FireTypedEvent(TEGotoStepID, s->Id(), e.data2);
      break;
    case MonitorEventPosTransByID:
      FireTypedEvent(TEGotoTransID, e.data1, e.data2);
      break;
    case MonitorEventPosTransByNum:
      if (CTqTransition* t = Table().TransitionByNumber(e.data1))
        FireTypedEvent(TEGotoTransID, t->Id(), e.data2);
      break;
    default:
      break;
  }
  if (m_redrawPending) {
    m_redrawPending = false;
    FireOnlineStateChanged();
  }
  DeliverErrorPair();
  if (!m_idleDriven) m_elapsed += static_cast<LONG>(kTimerPeriodMs);
  if (m_elapsed < m_monitorDelay) return;
  m_elapsed = 0;
  if (!Debug(DebugMonitor)) {
    if (!m_manager) return;
    LONG mode = 0, flags = 0;
    if (SUCCEEDED(m_manager->get_TqMode(&mode))) m_runtimeMode = mode;
    m_manager->OnIdle(&flags);
    if (flags & IdleAbort) {
      m_stop = true;
      ::PostMessage(m_window.hwnd, ShutdownMessage(), 0, 0);
    }
  } else if (m_runtimeMode == TqModeAuto) {
    SimulateStep();
  }
}

void CTqBlock::SimulateStep() {
  CTqNodeTable& table = Table();
  table.SetStepState(m_simulatedStep, 0);
  m_simulatedStep = m_simulatedStep >= table.StepCount() ? 1 : m_simulatedStep + 1;
  table.SetStepState(m_simulatedStep, StateActive);
  FireOnlineStateChanged();
}

void CTqBlock::OnShutdown() {
  ComPtr<CTqBlock> keep(this);
  Monitor(TqStopMonitoring);
  FireOnlineStateChanged();
}

// ---- runtime mode and synchronisation ---------------------------------------------------

HRESULT CTqBlock::get_TqMode(LONG* pVal) {
  if (!pVal) return E_POINTER;
  if (Debug(DebugMonitor)) {
    *pVal = Monitoring() ? m_runtimeMode : TqModeUnknown;
    return S_OK;
  }
  *pVal = TqModeUnknown;
  if (Monitoring() && m_manager) {
    LONG mode = TqModeUnknown;
    if (SUCCEEDED(m_manager->get_TqMode(&mode))) m_runtimeMode = mode;
    *pVal = m_runtimeMode;
  }
  return S_OK;
}

HRESULT CTqBlock::put_TqMode(LONG newVal) {
  if (newVal == TqModeUnknown || !Monitoring() || m_syncMode) return S_OK;
  if (!Debug(DebugMonitor) && m_manager) m_manager->put_TqMode(newVal);
  m_runtimeMode = newVal;
  return S_OK;
}

// The answer is always written: the block's own sync mode, or what the
// monitor manager reports.
HRESULT CTqBlock::get_SyncMode(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_syncMode ? VARIANT_TRUE : VARIANT_FALSE;
  if (!Debug(DebugSync) && m_manager) {
    VARIANT_BOOL value = *pVal;
    if (SUCCEEDED(m_manager->get_SyncMode(&value))) {
      *pVal = value;
      m_syncMode = value == VARIANT_TRUE;
    }
  }
  return S_OK;
}

HRESULT CTqBlock::put_SyncMode(VARIANT_BOOL newVal) {
  if (newVal == VARIANT_TRUE) {
    if (m_syncMode || !Monitoring() || m_runtimeMode != TqModeManual) return S_OK;
    m_syncMode = true;
  } else if (newVal == VARIANT_FALSE) {
    if (!m_syncMode) return S_OK;
    m_syncMode = false;
  } else {
    m_syncMode = false;
  }
  m_syncDone = false;
  m_syncCount = m_syncStep = 0;
  Table().ClearSyncFlags();
  if (!Debug(DebugSync) && m_manager) m_manager->put_SyncMode(newVal);
  FireOnlineStateChanged();
  return S_OK;
}

HRESULT CTqBlock::RefreshSyncPoints() {
  put_SyncMode(VARIANT_TRUE);
  if (!m_syncMode) return S_OK;
  m_syncDone = false;
  m_syncCount = m_syncStep = 0;
  CTqNodeTable& table = Table();
  table.ClearSyncBits(SyncPossible);
  if (Debug(DebugSync)) {
    for (LONG id = 1; id <= table.StepCount(); id += 2) {
      if (CTqStep* s = table.StepById(id)) s->sync = SyncPossible;
      if (m_syncCount++ == 0) m_syncStep = id;
    }
    m_syncDone = true;
    if (m_syncCount != 1) m_syncStep = 0;
  } else if (m_manager) {
    m_manager->RefreshSyncPoints();
  }
  FireOnlineStateChanged();
  return S_OK;
}

HRESULT CTqBlock::ClearActivationList() {
  if (!m_syncMode) return S_OK;
  Table().ClearSyncBits(SyncSelect);
  FireOnlineStateChanged();
  return S_OK;
}

HRESULT CTqBlock::AddToActivationList(LONG nStepID) {
  if (!m_syncMode) return S_OK;
  Table().ToggleSelection(nStepID);
  FireOnlineStateChanged();
  return S_OK;
}

HRESULT CTqBlock::Activate() {
  if (!m_syncMode) return S_OK;
  if (Debug(DebugSync)) {
    Table().ActivateSelectedSteps();
  } else if (m_manager) {
    const std::vector<LONG> ids = Table().SelectedSteps();
    if (!ids.empty()) {
      LONG count = 0;
      LONG* array = nullptr;
      if (FAILED(CopyIds(ids, &count, &array))) return E_OUTOFMEMORY;
      m_manager->Activate(count, array);
      CoTaskMemFree(array);
    }
  }
  put_SyncMode(VARIANT_FALSE);
  FireOnlineStateChanged();
  return S_OK;
}

HRESULT CTqBlock::IsSyncDone(VARIANT_BOOL* pVal, LONG* SyncCount, LONG* SyncStepID) {
  if (!pVal || !SyncCount || !SyncStepID) return E_POINTER;
  *pVal = VARIANT_FALSE;
  *SyncCount = *SyncStepID = 0;
  if (m_syncMode && m_syncDone) {
    *pVal = VARIANT_TRUE;
    *SyncCount = m_syncCount;
    *SyncStepID = m_syncStep;
  }
  return S_OK;
}

// ---- control commands ---------------------------------------------------------------

template <class Simulate, class Forward>
HRESULT CTqBlock::Command(bool allowed, Simulate&& simulate, Forward&& forward) {
  if (!allowed) return S_OK;
  if (Debug(DebugModify)) {
    simulate(Table());
  } else if (m_manager) {
    forward(*m_manager);
  }
  FireOnlineStateChanged();
  return S_OK;
}

HRESULT CTqBlock::Tq_Init_SQ() {
  return Command(
      Monitoring(),
      [](CTqNodeTable& t) {
        t.ResetOnlineStates();
        t.ActivateInitialSteps();
      },
      [](ITqMonitorManager& m) { m.Tq_Init_SQ(); });
}

HRESULT CTqBlock::Tq_Off_SQ() {
  return Command(
      Monitoring(), [](CTqNodeTable& t) { t.ResetOnlineStates(); },
      [](ITqMonitorManager& m) { m.Tq_Off_SQ(); });
}

HRESULT CTqBlock::Tq_S_On(LONG id) {
  return Command(
      Monitoring() && m_runtimeMode == TqModeManual,
      [id](CTqNodeTable& t) { t.SetStepState(id, StateActive); },
      [id](ITqMonitorManager& m) { m.Tq_S_On(id); });
}

HRESULT CTqBlock::Tq_S_Off(LONG id) {
  return Command(
      Monitoring() && m_runtimeMode == TqModeManual, [id](CTqNodeTable& t) { t.SetStepState(id, 0); },
      [id](ITqMonitorManager& m) { m.Tq_S_Off(id); });
}

HRESULT CTqBlock::Tq_T_Push() {
  return Command(
      Monitoring() && (m_runtimeMode == TqModeTAP || m_runtimeMode == TqModeTOP),
      [](CTqNodeTable& t) { t.Push(); }, [](ITqMonitorManager& m) { m.Tq_T_Push(); });
}

HRESULT CTqBlock::Tq_S_OnOff_Toggle(LONG id) {
  return Command(
      Monitoring() && m_runtimeMode == TqModeManual, [id](CTqNodeTable& t) { t.ToggleStepActive(id); },
      [this, id](ITqMonitorManager& m) {
        CTqStep* s = Table().StepById(id);
        if (!s) return;
        if (s->state & StateActive) {
          m.Tq_S_Off(id);
        } else {
          m.Tq_S_On(id);
        }
      });
}

HRESULT CTqBlock::Tq_Ack_EF() {
  return Command(
      Monitoring(), [](CTqNodeTable& t) { t.ResetOnlineStates(); },
      [](ITqMonitorManager& m) { m.Tq_Ack_EF(); });
}

// ---- events -----------------------------------------------------------------------

HRESULT CTqBlock::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
  return tk::com::EnumConnectionPointsOf({&m_events, &m_dispatchEvents}, ppEnum);
}

HRESULT CTqBlock::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
  return tk::com::FindConnectionPointIn({&m_events, &m_dispatchEvents}, riid, ppCP);
}

void CTqBlock::FireOnlineStateChanged() {
  m_events.ForEachSink([](ITqBlock_Events* sink) { sink->OnlineStateChanged(); });
  m_dispatchEvents.FireDispatch(dispidOnlineStateChanged);
}

void CTqBlock::FireTypedEvent(LONG type, LONG data1, LONG data2) {
  m_events.ForEachSink([&](ITqBlock_Events* sink) { sink->TypedEvent(type, data1, data2); });
  m_dispatchEvents.FireDispatch(
      dispidTypedEvent, {tk::com::Variant(static_cast<int>(type)), tk::com::Variant(static_cast<int>(data1)),
                         tk::com::Variant(static_cast<int>(data2))});
}

}  // namespace qor
