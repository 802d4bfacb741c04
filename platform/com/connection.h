// Connection points: an object offers outgoing interfaces; clients advise
// sinks to them and the object fires events to every sink.
#pragma once

#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/enumerators.h"
#include "platform/com/object.h"

struct IConnectionPointContainer;
struct IEnumConnections;
struct IEnumConnectionPoints;

struct CONNECTDATA {
  IUnknown* pUnk;
  DWORD dwCookie;
};
using LPCONNECTDATA = CONNECTDATA*;

struct IConnectionPoint : IUnknown {
  TK_COM_INTERFACE(IConnectionPoint, IUnknown, "{B196B286-BAB4-101A-B69C-00AA00341D07}")
  virtual HRESULT GetConnectionInterface(IID* pIID) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
  // The sink must answer QueryInterface for the point's interface, else
  // CONNECT_E_CANNOTCONNECT. Cookies start at 1 and are never reused.
  virtual HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
  virtual HRESULT Unadvise(DWORD dwCookie) = 0;  // CONNECT_E_NOCONNECTION for an unknown cookie
  virtual HRESULT EnumConnections(IEnumConnections** ppEnum) = 0;
};

struct IConnectionPointContainer : IUnknown {
  TK_COM_INTERFACE(IConnectionPointContainer, IUnknown, "{B196B284-BAB4-101A-B69C-00AA00341D07}")
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) = 0;
  virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;  // CONNECT_E_NOCONNECTION
};

struct IEnumConnections : IUnknown {
  TK_COM_INTERFACE(IEnumConnections, IUnknown, "{B196B287-BAB4-101A-B69C-00AA00341D07}")
  // Each CONNECTDATA's pUnk is AddRef'd for the caller.
  virtual HRESULT Next(ULONG cConnections, CONNECTDATA* rgcd, ULONG* pcFetched) = 0;
  virtual HRESULT Skip(ULONG cConnections) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnections** ppEnum) = 0;
};

struct IEnumConnectionPoints : IUnknown {
  TK_COM_INTERFACE(IEnumConnectionPoints, IUnknown, "{B196B285-BAB4-101A-B69C-00AA00341D07}")
  virtual HRESULT Next(ULONG cConnections, IConnectionPoint** ppCP, ULONG* pcFetched) = 0;
  virtual HRESULT Skip(ULONG cConnections) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnectionPoints** ppEnum) = 0;
};

namespace tk::com {

struct ConnectionEnumTraits {
  using Item = CONNECTDATA;
  using Stored = std::pair<ComPtr<IUnknown>, DWORD>;
  static HRESULT CopyOut(const Stored& from, Item* to) {
    to->dwCookie = from.second;
    return from.first.CopyTo(&to->pUnk);
  }
  static void Discard(Item* item) {
    if (item->pUnk) item->pUnk->Release();
    item->pUnk = nullptr;
  }
};

struct ConnectionPointEnumTraits {
  using Item = IConnectionPoint*;
  using Stored = ComPtr<IConnectionPoint>;
  static HRESULT CopyOut(const Stored& from, Item* to) { return from.CopyTo(to); }
  static void Discard(Item* item) {
    if (*item) (*item)->Release();
    *item = nullptr;
  }
};

// A connection point for sinks of interface I, kept as a member of its
// container object: its references are the container's, so it lives exactly
// as long as the container. The point's IID defaults to I's; a dispinterface
// point is a ConnectionPoint<IDispatch> with the dispinterface's IID.
template <class I>
class ConnectionPoint final : public IConnectionPoint {
 public:
  ConnectionPoint(IConnectionPointContainer* container, const IID& iid = IidOf<I>())
      : container_(container), iid_(iid) {}
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;
  ~ConnectionPoint() = default;

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IUnknown::iid && riid != IConnectionPoint::iid) return E_NOINTERFACE;
    *ppv = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return container_->AddRef(); }
  ULONG Release() override { return container_->Release(); }

  HRESULT GetConnectionInterface(IID* pIID) override {
    if (!pIID) return E_POINTER;
    *pIID = iid_;
    return S_OK;
  }
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** pp) override {
    if (!pp) return E_POINTER;
    *pp = container_;
    container_->AddRef();
    return S_OK;
  }
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    void* raw = nullptr;
    if (FAILED(sink->QueryInterface(iid_, &raw)) || !raw) return CONNECT_E_CANNOTCONNECT;
    ComPtr<I> typed;
    typed.Attach(static_cast<I*>(raw));
    try {
      std::lock_guard lock(mutex_);
      sinks_.push_back({nextCookie_, std::move(typed)});
      *cookie = nextCookie_++;
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT Unadvise(DWORD cookie) override {
    ComPtr<I> released;  // let go after the lock is dropped: the sink's release may call back
    std::lock_guard lock(mutex_);
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
      if (it->cookie == cookie) {
        released = std::move(it->sink);
        sinks_.erase(it);
        return S_OK;
      }
    }
    return CONNECT_E_NOCONNECTION;
  }
  HRESULT EnumConnections(IEnumConnections** pp) override {
    if (!pp) return E_POINTER;
    *pp = nullptr;
    try {
      std::vector<ConnectionEnumTraits::Stored> items;
      for (auto& s : Snapshot()) items.emplace_back(ComPtr<IUnknown>(s.second.Get()), s.first);
      return CreateEnumOnVector<IEnumConnections, ConnectionEnumTraits>(std::move(items), pp);
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }

  // Calls f(I*) for every sink in advise order. Works on a snapshot holding
  // references, so sinks may advise or unadvise during the event (a sink
  // unadvised by an earlier one still gets this event).
  template <class F>
  void ForEachSink(F&& f) {
    for (auto& s : Snapshot()) f(s.second.Get());
  }

  // For dispinterface points: invokes `id` as a method on every sink with
  // `args` in natural order. Returns the first failure, after calling all.
  HRESULT FireDispatch(DISPID id, const std::vector<Variant>& args = {})
    requires std::is_same_v<I, IDispatch>
  {
    HRESULT first = S_OK;
    ForEachSink([&](IDispatch* d) {
      const HRESULT hr = InvokeDispatch(d, id, DISPATCH_METHOD, args);
      if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    });
    return first;
  }

  std::size_t SinkCount() const {
    std::lock_guard lock(mutex_);
    return sinks_.size();
  }

 private:
  struct Entry {
    DWORD cookie;
    ComPtr<I> sink;
  };

  std::vector<std::pair<DWORD, ComPtr<I>>> Snapshot() const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<DWORD, ComPtr<I>>> out;
    out.reserve(sinks_.size());
    for (const Entry& e : sinks_) out.emplace_back(e.cookie, e.sink);
    return out;
  }

  IConnectionPointContainer* container_;
  IID iid_;
  mutable std::mutex mutex_;
  std::vector<Entry> sinks_;
  DWORD nextCookie_ = 1;
};

// The two container methods over a fixed list of points:
//   HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** pp) override {
//     return FindConnectionPointIn({&events_}, riid, pp); }
HRESULT FindConnectionPointIn(std::span<IConnectionPoint* const> points, REFIID riid,
                              IConnectionPoint** out) noexcept;
HRESULT EnumConnectionPointsOf(std::span<IConnectionPoint* const> points,
                               IEnumConnectionPoints** out) noexcept;
inline HRESULT FindConnectionPointIn(std::initializer_list<IConnectionPoint*> points, REFIID riid,
                                     IConnectionPoint** out) noexcept {
  return FindConnectionPointIn(std::span<IConnectionPoint* const>(points.begin(), points.size()),
                               riid, out);
}
inline HRESULT EnumConnectionPointsOf(std::initializer_list<IConnectionPoint*> points,
                                      IEnumConnectionPoints** out) noexcept {
  return EnumConnectionPointsOf(std::span<IConnectionPoint* const>(points.begin(), points.size()),
                                out);
}

}  // namespace tk::com
