// The property propagator: an IDispatch that repeats every call made on it
// on each advised sink. Clients set the interface type the sinks share,
// advise the sinks and then drive the propagator with that interface's
// dispatch ids (or, for the interface type IDispatch, by name).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "condition/ui/include/pelui_interfaces.h"
#include "platform/com/com_ptr.h"
#include "platform/com/connection.h"
#include "platform/com/object.h"

namespace pelui {

using tk::com::ComPtr;

// The advised sinks in slots. An empty table has no slot, a table of one
// holds its sink in one slot; beyond that the slots start at four and double
// when full. A removed sink leaves its slot empty and the next sink takes the
// first empty slot, so that calls reach the sinks in slot order.
class CSinkTable {
 public:
  struct Slot {
    ComPtr<IUnknown> sink;  // the sink's interface for the connection IID
    LONG cookie = 0;        // 0 for an empty slot
  };

  // Stores the sink and answers its cookie; 0 when the table cannot grow.
  LONG Add(ComPtr<IUnknown> sink);
  // Empties the slot of `cookie` and hands its sink out; null when no slot
  // holds that cookie.
  ComPtr<IUnknown> Remove(LONG cookie);
  // The slots as they stand, holding references (a sink may unadvise while
  // a call runs over the copy).
  std::vector<Slot> Snapshot() const { return slots_; }
  // The sink of the first slot; null when the table has none or it is empty.
  IUnknown* First() const { return slots_.empty() ? nullptr : slots_.front().sink.Get(); }
  std::size_t SlotCount() const { return slots_.size(); }

 private:
  std::vector<Slot> slots_;
  LONG nextCookie_ = 1;
};

// How calls on the propagator's IDispatch reach the sinks.
class CPropagationStrategy {
 public:
  virtual ~CPropagationStrategy() = default;
  virtual void SinkRemoved() = 0;
  virtual void SinkAdded() = 0;
  virtual HRESULT Exclude(const std::string& name) = 0;
  virtual void ResetExcludes() = 0;
  virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excep, UINT* argErr) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
};

class CPropertyPropagator final : public tk::com::ComObject<IPropertyPropagator, IConnectionPoint> {
 public:
  static HRESULT Create(REFIID riid, void** ppv) noexcept;

  CPropertyPropagator();
  ~CPropertyPropagator() override;

  // IDispatch: the current strategy's.
  HRESULT GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
  HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                 VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

  // IPropertyPropagator
  HRESULT ResetExcludes() override;
  HRESULT Exclude(BSTR bstrMethodName) override;
  HRESULT get_InterfaceType(BSTR* pVal) override;
  HRESULT put_InterfaceType(BSTR newVal) override;
  HRESULT PPAdvise(IUnknown* pUnkSink, LONG* plCookie) override;
  HRESULT PPUnadvise(LONG lCookie) override;

  // IConnectionPoint
  HRESULT GetConnectionInterface(IID* pIID) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
  HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
  HRESULT Unadvise(DWORD dwCookie) override;
  HRESULT EnumConnections(IEnumConnections** ppEnum) override;

 private:
  HRESULT AdviseSink(IUnknown* sink, LONG* cookie);
  HRESULT UnadviseSink(LONG cookie);
  std::unique_ptr<CPropagationStrategy> NewStrategy(REFIID iid);

  IID connectionIid_;
  CSinkTable sinks_;
  std::vector<std::string> excludes_;  // in call order, duplicates kept
  std::unique_ptr<CPropagationStrategy> strategy_;
};

}  // namespace pelui
