// The runtime block object: one compiled sequencer block rebuilt as a
// network of node objects for operator screens, with its online monitoring
// and the simulations that stand in for a controller.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "host/objbase/aut.h"
#include "platform/com/connection.h"
#include "platform/com/object.h"
#include "platform/ui/window_table.h"
#include "runtime/block/node_table.h"
#include "runtime/include/qor_interfaces.h"

namespace qor {

// Both timers belong to the one hidden window and OnTimer receives nothing but an id, so the two
// values must differ.
inline constexpr UINT_PTR kTimerMonitor = 4660;
inline constexpr UINT_PTR kTimerErrors = 4661;
inline constexpr UINT kTimerPeriodMs = 100;

// Events leave through two connection points, one for clients of the typed event interface and one
// for clients that take IDispatch, so a change to what is fired has to keep both in view.
class CTqBlock final : public tk::com::ComObject<ITqBlock, IConnectionPointContainer> {
 public:
  CTqBlock();

  // Set-up that can fail belongs here, since a constructor cannot return an HRESULT.
  HRESULT FinalConstruct() override;
  void FinalRelease() override;

  // ITqBlock
  HRESULT OpenFromOvrin(LONG ObjType, LONG ObjID, LONG UnitType, LONG UnitID, LONG EnvType,
                        LONG EnvID) override;
  // An ID is a position in the node table, counted from 1, whereas a number is an attribute that a
  // recompiler can change through the factory; the ByNum calls below take the second kind.
  HRESULT GetStepByID(LONG nStepID, ITqStep** pStep) override;
  HRESULT GetTransitionByID(LONG nTransitionID, ITqTransition** pTrans) override;
  HRESULT GetNets(short* pcNetCount, ITqNodeNavigator*** ppStartNode) override;
  HRESULT OpenBlock(ITqRecompiler* recompiler) override;
  HRESULT Monitor(LONG mode) override;
  HRESULT RefreshSyncPoints() override;
  HRESULT ClearActivationList() override;
  HRESULT AddToActivationList(LONG nStepID) override;
  HRESULT Activate() override;
  HRESULT Tq_Init_SQ() override;
  HRESULT Tq_Off_SQ() override;
  HRESULT Tq_S_On(LONG nStepID) override;
  HRESULT Tq_S_Off(LONG nStepID) override;
  HRESULT Tq_T_Push() override;
  HRESULT Tq_S_OnOff_Toggle(LONG nStepID) override;
  HRESULT Tq_Ack_EF() override;
  HRESULT get_TqMode(LONG* pVal) override;
  HRESULT put_TqMode(LONG newVal) override;
  HRESULT get_SyncMode(VARIANT_BOOL* pVal) override;
  HRESULT put_SyncMode(VARIANT_BOOL newVal) override;
  HRESULT get_MonitorMode(LONG* pVal) override;
  HRESULT put_DebugLevel(LONG newVal) override;
  HRESULT put_MonitorDelay(LONG newVal) override;
  HRESULT put_MonitorEvent(LONG newVal, LONG EData1, LONG EData2) override;
  HRESULT MonitorAction(LONG newVal) override;
  HRESULT OnIdle() override;
  HRESULT GetPrevTransToStepByID(LONG nStepID, LONG* pcTransCount, LONG** ppTransID) override;
  HRESULT GetNextTransToStepByID(LONG nStepID, LONG* pcTransCount, LONG** ppTransID) override;
  HRESULT GetStepByNum(LONG nStepNum, ITqStep** pStep) override;
  HRESULT GetTransitionByNum(LONG nTransitionNum, ITqTransition** pTrans) override;
  HRESULT IsSyncDone(VARIANT_BOOL* pVal, LONG* SyncCount, LONG* SyncStepID) override;
  HRESULT OpenFromOvrinPath(LONG ObjType, LONG ObjID, LONG UnitType, LONG UnitID, BSTR PhysicalPath) override;

  // IConnectionPointContainer
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

  // The hidden window (0 before the first monitoring run).
  HWND Window() const { return m_window.hwnd; }
  bool IsOpened() const { return m_opened; }

 private:
  // The hidden window that carries the timers and the shutdown message.
  struct CWindow : IMessageTarget {
    // Stores just the reference, which is why the block can pass itself while it is still under
    // construction; the window is a member by value and so cannot outlive its owner.
    explicit CWindow(CTqBlock& block) : owner(block) {}
    // Being nested gives this struct access to the private members of the block, so a message can
    // reach OnTimer or OnShutdown through `owner`.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CTqBlock& owner;
    HWND hwnd = 0;
  };
  struct CPendingEvent {
    LONG kind = 0, data1 = 0, data2 = 0;
  };

  // Runs one open on a new node table through `open`; the table is kept
  // only when the recompiler answers S_OK.
  template <class Open>
  HRESULT RunOpen(Open&& open);
  void CreateRecompiler(tk::com::ComPtr<ITqRecompiler>& out, HRESULT& hr);

  void OnTimer(UINT_PTR id);
  void OnShutdown();
  void DeliverErrorPair();
  void SimulateStep();
  void FireOnlineStateChanged();
  void FireTypedEvent(LONG type, LONG data1, LONG data2);
  // TqCyclic alone counts as monitoring; any other mode value, including the initial
  // TqStopMonitoring, reads as stopped.
  bool Monitoring() const { return m_monitorMode == TqCyclic; }
  // With several bits in `bit`, one that is set in the debug level is enough.
  bool Debug(LONG bit) const { return (m_debugLevel & bit) != 0; }
  // A control command: simulated or forwarded, then fired.
  template <class Simulate, class Forward>
  HRESULT Command(bool allowed, Simulate&& simulate, Forward&& forward);
  HRESULT CopyIds(const std::vector<LONG>& ids, LONG* count, LONG** out);
  CTqNodeTable& Table();

  // Declared first among the data members, so it is destroyed after the others. A factory holds a
  // raw pointer to the table, so Detach has to come before the table is replaced or dropped.
  std::unique_ptr<CTqNodeTable> m_table;
  bool m_opened = false;
  LONG m_objType = 0, m_objId = 0, m_unitType = 0, m_unitId = 0, m_envType = 0, m_envId = 0;
  std::string m_path;  // UTF-8; empty after an open by numbers
  LONG m_monitorMode = TqStopMonitoring;
  LONG m_runtimeMode = TqModeUnknown;
  bool m_syncMode = false;
  LONG m_debugLevel = DebugReset;
  bool m_syncDone = false;
  LONG m_syncCount = 0, m_syncStep = 0;
  LONG m_monitorDelay = 1000;
  LONG m_elapsed = 0;
  bool m_idleDriven = false;
  CPendingEvent m_pending;
  bool m_redrawPending = false;
  // A queue, where m_pending has room for one event.
  std::deque<LONG> m_errors;
  bool m_stop = false;
  bool m_errorTimer = false, m_monitorTimer = false;
  tk::com::ComPtr<ITqMonitorManager> m_manager;
  // A plain handle, unlike the smart pointer above it, so destroying the block does nothing for it
  // by itself.
  HAUTTRACE m_trace = nullptr;
  bool m_traceMadeHere = false;
  bool m_registered = false;
  // Starts at 1 because step IDs do; 0 would match no step in the node table.
  LONG m_simulatedStep = 1;
  CWindow m_window;

  tk::com::ConnectionPoint<ITqBlock_Events> m_events;
  tk::com::ConnectionPoint<IDispatch> m_dispatchEvents;
};

}  // namespace qor
