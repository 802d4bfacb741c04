// A block object that records what the control calls and answers every
// call with one result; it has no chains.
#pragma once

#include <string>
#include <vector>

#include "platform/com/object.h"
#include "runtime/include/qor_interfaces.h"

namespace visu_test {

// A test sets answer, drives the control and then compares calls, which keeps the texts in call
// order. Out parameters are written only by get_MonitorMode, so under a success answer a caller
// finds there what it put in itself.
class CSpyBlock final : public tk::com::ComObject<ITqBlock> {
 public:
  // Starts as a failure, so a test that wants the calls to succeed sets it to S_OK first.
  HRESULT answer = E_FAIL;
  std::vector<std::string> calls;

  // Records before it answers, so a refused call leaves its entry too.
  HRESULT Note(const std::string& call) {
    calls.push_back(call);
    return answer;
  }
  HRESULT OpenFromOvrin(LONG, LONG, LONG, LONG, LONG, LONG) override { return Note("open"); }
  HRESULT GetStepByID(LONG, ITqStep**) override { return Note("step by id"); }
  HRESULT GetTransitionByID(LONG, ITqTransition**) override { return Note("transition by id"); }
  // Fails whatever answer holds and leaves no entry: a caller told S_OK would go on to read a
  // count and an array that are not written here.
  HRESULT GetNets(short*, ITqNodeNavigator***) override { return E_FAIL; }
  HRESULT OpenBlock(ITqRecompiler*) override { return Note("open block"); }
  HRESULT Monitor(LONG mode) override { return Note("monitor " + std::to_string(mode)); }
  HRESULT RefreshSyncPoints() override { return Note("refresh"); }
  HRESULT ClearActivationList() override { return Note("clear"); }
  HRESULT AddToActivationList(LONG id) override { return Note("add " + std::to_string(id)); }
  HRESULT Activate() override { return Note("activate"); }
  HRESULT Tq_Init_SQ() override { return Note("init"); }
  HRESULT Tq_Off_SQ() override { return Note("off"); }
  HRESULT Tq_S_On(LONG id) override { return Note("on " + std::to_string(id)); }
  HRESULT Tq_S_Off(LONG id) override { return Note("off " + std::to_string(id)); }
  HRESULT Tq_T_Push() override { return Note("push"); }
  HRESULT Tq_S_OnOff_Toggle(LONG id) override { return Note("toggle " + std::to_string(id)); }
  HRESULT Tq_Ack_EF() override { return Note("ack"); }
  HRESULT get_TqMode(LONG*) override { return Note("get mode"); }
  HRESULT put_TqMode(LONG v) override { return Note("mode " + std::to_string(v)); }
  HRESULT get_SyncMode(VARIANT_BOOL*) override { return Note("get sync"); }
  // VARIANT_TRUE is -1, so switching on is recorded as "sync -1" and switching off as "sync 0".
  HRESULT put_SyncMode(VARIANT_BOOL v) override { return Note("sync " + std::to_string(v)); }
  // Succeeds whatever answer holds and stays out of calls, so asking for the mode does not disturb
  // the expected sequence. It reports stopped even after Monitor was called.
  HRESULT get_MonitorMode(LONG* mode) override {
    *mode = TqStopMonitoring;
    return S_OK;
  }
  HRESULT put_DebugLevel(LONG) override { return Note("debug"); }
  HRESULT put_MonitorDelay(LONG v) override { return Note("delay " + std::to_string(v)); }
  HRESULT put_MonitorEvent(LONG, LONG, LONG) override { return Note("event"); }
  HRESULT MonitorAction(LONG) override { return Note("action"); }
  HRESULT OnIdle() override { return Note("idle"); }
  HRESULT GetPrevTransToStepByID(LONG, LONG*, LONG**) override { return Note("prev"); }
  HRESULT GetNextTransToStepByID(LONG, LONG*, LONG**) override { return Note("next"); }
  HRESULT GetStepByNum(LONG, ITqStep**) override { return Note("step by number"); }
  HRESULT GetTransitionByNum(LONG, ITqTransition**) override { return Note("transition by number"); }
  HRESULT IsSyncDone(VARIANT_BOOL*, LONG*, LONG*) override { return Note("sync done"); }
  HRESULT OpenFromOvrinPath(LONG, LONG, LONG, LONG, BSTR) override { return Note("open path"); }
};

}  // namespace visu_test
