/*
 * Fans one IDispatch call out to the advised sinks. The propagator passes its dispatch methods to
 * a strategy object chosen by the connection IID: IDispatch selects propagation by name, another
 * IID propagation by dispatch id. Both strategies refer to the propagator's own sink table and
 * exclusion list, so they must not outlive it. Advising first queries the sink for the connection
 * IID, then stores it and tells the strategy. Calls loop over a snapshot of the table, so a sink
 * that advises or unadvises midway does not disturb the loop.
 */
#include "condition/ui/property_propagator.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/base/codepage.h"
#include "platform/com/enumerators.h"

namespace pelui {

using tk::com::IidOf;

namespace {

constexpr HRESULT kIidStringInvalid = static_cast<HRESULT>(0x800401F4);  // CO_E_IIDSTRING
// The locale the sinks are asked for member names in (the system default).
constexpr LCID kSinkLocale = 0x0800;
// Slots the table can hold at most; advising beyond is refused.
constexpr std::size_t kMaxSlots = std::size_t{1} << 20;

// A null name reads as the empty string, because a string view must not be built from a null
// pointer.
std::string NameOf(const OLECHAR* name) {
  if (!name) return {};
  return tk::Utf16ToUtf8(std::u16string_view(name));
}

// Null for an empty slot and for a sink without IDispatch, so callers test the pointer and need no
// HRESULT.
ComPtr<IDispatch> DispatchOf(IUnknown* sink) {
  ComPtr<IDispatch> disp;
  if (sink) sink->QueryInterface(IidOf<IDispatch>(), reinterpret_cast<void**>(&disp));
  return disp;
}

// By name: the propagator hands out its own ids, one per name, and asks each
// sink for its id of that name on every call.
class CNamePropagator final : public CPropagationStrategy {
 public:
  CNamePropagator(const CSinkTable& sinks, const std::vector<std::string>& excludes)
      : sinks_(sinks), excludes_(excludes) {}

  // Nothing to refresh here, since Invoke asks the sinks anew on each call. A name that already
  // has an id keeps it even if a sink advised later does not know the name.
  void SinkRemoved() override {}
  void SinkAdded() override {}
  // The propagator has already put the name into the shared list, which GetIDsOfNames reads
  // itself.
  HRESULT Exclude(const std::string&) override { return S_OK; }
  void ResetExcludes() override {}

  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (count > 0 && (!names || !ids)) return E_POINTER;
    HRESULT answer = S_OK;
    // Each name is answered on its own. With three new names of which the second is unknown, ids
    // becomes 1, DISPID_UNKNOWN, 2 and the answer is DISP_E_UNKNOWNNAME.
    for (UINT i = 0; i < count; ++i) {
      const std::string name = NameOf(names[i]);
      if (const DispId* known = Find(name)) {
        ids[i] = known->id;
        continue;
      }
      ids[i] = DISPID_UNKNOWN;
      // Exclusion ignores case, while Find compares exactly, so two spellings of one name that the
      // sinks accept get two ids.
      const bool excluded = std::any_of(excludes_.begin(), excludes_.end(), [&](const std::string& e) {
        return tk::AnsiCompareNoCase(e, name) == 0;
      });
      if (excluded || !EverySinkKnows(riid, names[i])) {
        answer = DISP_E_UNKNOWNNAME;
        continue;
      }
      names_.push_back({name, nextId_});
      ids[i] = nextId_++;
    }
    return answer;
  }

  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* argErr) override {
    const DispId* member = FindId(id);
    if (!member) return DISP_E_MEMBERNOTFOUND;
    // The name is copied before any sink runs: a sink calling back into GetIDsOfNames may grow
    // names_ and move the entry that member points to. The copy also gives the writable buffer
    // that LPOLESTR asks for.
    std::u16string name = tk::Utf8ToUtf16(member->name);
    OLECHAR* nameList[] = {name.data()};
    // A sink that fails (or does not know the name) does not stop the
    // others; the answer is the last failure, so that one in the middle is
    // not hidden by the sinks after it.
    HRESULT answer = S_OK;
    // Holds back VariantClear until a sink has been invoked, so the caller's result is left alone
    // before the first answer.
    bool first = true;
    for (const CSinkTable::Slot& slot : sinks_.Snapshot()) {
      ComPtr<IDispatch> sink = DispatchOf(slot.sink.Get());
      if (!sink) continue;
      DISPID sinkId = DISPID_UNKNOWN;
      HRESULT hr = sink->GetIDsOfNames(riid, nameList, 1, kSinkLocale, &sinkId);
      if (SUCCEEDED(hr)) {
        // Every sink answers into the caller's result; the last one's stays.
        if (result && !first) VariantClear(result);
        first = false;
        hr = sink->Invoke(sinkId, riid, lcid, flags, params, result, excep, argErr);
      }
      // A success replaces only an earlier success. Answers of S_OK, E_FAIL, S_OK give E_FAIL.
      if (FAILED(hr) || SUCCEEDED(answer)) answer = hr;
    }
    return answer;
  }

  // The ids are the propagator's own numbers, so no type information of a sink would describe
  // them.
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }

 private:
  struct DispId {
    std::string name;
    DISPID id;
  };
  const DispId* Find(const std::string& name) const {
    for (const DispId& d : names_)
      if (d.name == name) return &d;
    return nullptr;
  }
  const DispId* FindId(DISPID id) const {
    for (const DispId& d : names_)
      if (d.id == id) return &d;
    return nullptr;
  }
  // Every advised sink must know the name; with no sink advised any name is
  // taken.
  bool EverySinkKnows(REFIID riid, OLECHAR* name) const {
    OLECHAR* nameList[] = {name};
    for (const CSinkTable::Slot& slot : sinks_.Snapshot()) {
      // Empty slots have no say, but a sink without IDispatch counts as one that does not know the
      // name.
      if (!slot.sink) continue;
      ComPtr<IDispatch> sink = DispatchOf(slot.sink.Get());
      DISPID id = DISPID_UNKNOWN;
      if (!sink || FAILED(sink->GetIDsOfNames(riid, nameList, 1, kSinkLocale, &id))) return false;
    }
    return true;
  }

  const CSinkTable& sinks_;
  const std::vector<std::string>& excludes_;
  std::vector<DispId> names_;
  // Counting from 1 keeps the ids clear of 0, which is DISPID_VALUE, and of the negative ids that
  // IDispatch reserves.
  DISPID nextId_ = 1;
};

// By dispatch id: the sinks share one interface, so ids pass unchanged. The
// sink of the first slot answers for all of them (names, type information).
class CDispIdPropagator final : public CPropagationStrategy {
 public:
  CDispIdPropagator(const CSinkTable& sinks, const std::vector<std::string>& excludes)
      : sinks_(sinks), excludes_(excludes) {}

  // Removing the first slot's sink leaves no reference, even while later slots are taken. Names
  // and type information then answer E_FAIL until a new sink fills that slot.
  void SinkRemoved() override { TakeReference(); }
  void SinkAdded() override {
    TakeReference();
    ResolvePending();
  }
  // A strategy made while sinks are advised takes its reference sink at
  // once, so that names excluded before are honoured without waiting for
  // the next advise.
  void Start() {
    // The order matters: ResolvePending does nothing without a reference sink.
    TakeReference();
    ResolvePending();
  }

  HRESULT Exclude(const std::string& name) override {
    // Without a reference sink the name cannot become an id. It waits in the propagator's list,
    // and pending_ makes ResolvePending translate it after a later advise.
    if (!reference_) {
      pending_ = true;
      return S_FALSE;
    }
    std::u16string text = tk::Utf8ToUtf16(name);
    OLECHAR* nameList[] = {text.data()};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = reference_->GetIDsOfNames(IID_NULL, nameList, 1, kSinkLocale, &id);
    // A name the reference sink does not know adds no id, and the sink's failure goes back to the
    // caller.
    if (SUCCEEDED(hr)) excluded_.push_back(id);
    return hr;
  }
  // pending_ may stay set: the propagator clears its name list first, so a later resolve finds
  // only names added since.
  void ResetExcludes() override { excluded_.clear(); }

  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* argErr) override {
    // Only what all sinks can take at once: puts, and methods whose result
    // nobody waits for.
    const bool put = flags == DISPATCH_PROPERTYPUT || flags == DISPATCH_PROPERTYPUTREF;
    // The flags are compared whole, not tested bit by bit. DISPATCH_METHOD combined with
    // DISPATCH_PROPERTYGET is therefore refused even when no result is asked for.
    const bool method = flags == DISPATCH_METHOD && !result;
    if (!put && !method) return DISP_E_MEMBERNOTFOUND;
    // An excluded member counts as handled: no sink is called and the answer is a success code.
    if (std::find(excluded_.begin(), excluded_.end(), id) != excluded_.end()) return S_FALSE;
    HRESULT answer = S_OK;
    for (const CSinkTable::Slot& slot : sinks_.Snapshot()) {
      ComPtr<IDispatch> sink = DispatchOf(slot.sink.Get());
      if (!sink) continue;
      const HRESULT hr = sink->Invoke(id, riid, lcid, flags, params, result, excep, argErr);
      // Unlike the name strategy, success codes other than S_OK are dropped here; only the last
      // failure is kept.
      if (FAILED(hr)) answer = hr;
    }
    return answer;
  }

  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    if (!reference_) return E_FAIL;
    return reference_->GetIDsOfNames(riid, names, count, lcid, ids);
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!reference_) return E_FAIL;
    return reference_->GetTypeInfoCount(count);
  }
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
    if (!reference_) return E_FAIL;
    return reference_->GetTypeInfo(index, lcid, info);
  }

 private:
  void TakeReference() { reference_ = DispatchOf(sinks_.First()); }
  // Translates the whole name list again, so the old ids are cleared first and none is entered
  // twice.
  void ResolvePending() {
    if (!pending_ || !reference_) return;
    pending_ = false;
    excluded_.clear();
    for (const std::string& name : excludes_) Exclude(name);
  }

  const CSinkTable& sinks_;
  const std::vector<std::string>& excludes_;
  ComPtr<IDispatch> reference_;
  std::vector<DISPID> excluded_;
  // Starts true so that a new strategy takes over names excluded before it was made.
  bool pending_ = true;
};

}  // namespace

// ---- sink table -----------------------------------------------------------------

LONG CSinkTable::Add(ComPtr<IUnknown> sink) {
  // Cookies are not reused. The counter stops here rather than overflow, which makes 2147483646
  // the last cookie given out.
  if (nextCookie_ == std::numeric_limits<LONG>::max()) return 0;
  auto empty = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.cookie == 0; });
  if (empty == slots_.end()) {
    const std::size_t size = slots_.size();
    // Sizes run 1, 4, 8, 16 and so on up to 1048576; the next doubling is refused.
    const std::size_t grown = size == 0 ? 1 : size == 1 ? 4 : size * 2;
    if (grown > kMaxSlots) return 0;
    slots_.resize(grown);
    // resize invalidates iterators, so the first new slot is found again by its index, the old
    // size.
    empty = slots_.begin() + static_cast<std::ptrdiff_t>(size);
  }
  empty->sink = std::move(sink);
  empty->cookie = nextCookie_++;
  return empty->cookie;
}

ComPtr<IUnknown> CSinkTable::Remove(LONG cookie) {
  // Cookie 0 marks empty slots and would match one of them.
  if (cookie == 0) return {};
  for (Slot& slot : slots_) {
    if (slot.cookie != cookie) continue;
    // The slot stays in the table for reuse. The reference goes to the caller, so the sink is not
    // released while the table is being changed.
    slot.cookie = 0;
    return std::exchange(slot.sink, ComPtr<IUnknown>());
  }
  return {};
}

// ---- propagator ---------------------------------------------------------------------

HRESULT CPropertyPropagator::Create(REFIID riid, void** ppv) noexcept {
  return tk::com::CreateComObjectFor<CPropertyPropagator>(riid, ppv);
}

// strategy_ is declared after sinks_ and excludes_, so both exist when NewStrategy binds
// references to them, and the strategy is destroyed before them.
CPropertyPropagator::CPropertyPropagator()
    : connectionIid_(IidOf<IDispatch>()), strategy_(NewStrategy(IidOf<IDispatch>())) {}

CPropertyPropagator::~CPropertyPropagator() = default;

std::unique_ptr<CPropagationStrategy> CPropertyPropagator::NewStrategy(REFIID iid) {
  if (iid == IidOf<IDispatch>()) return std::make_unique<CNamePropagator>(sinks_, excludes_);
  auto strategy = std::make_unique<CDispIdPropagator>(sinks_, excludes_);
  strategy->Start();
  return strategy;
}

HRESULT CPropertyPropagator::GetTypeInfoCount(UINT* pctinfo) { return strategy_->GetTypeInfoCount(pctinfo); }

HRESULT CPropertyPropagator::GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) {
  return strategy_->GetTypeInfo(iTInfo, lcid, ppTInfo);
}

HRESULT CPropertyPropagator::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                           DISPID* rgDispId) {
  try {
    return strategy_->GetIDsOfNames(riid, rgszNames, cNames, lcid, rgDispId);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CPropertyPropagator::Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                    DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                    UINT* puArgErr) {
  // Keeps the propagator alive should a sink release the last reference.
  ComPtr<IUnknown> self(GetUnknown());
  try {
    return strategy_->Invoke(dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// The names and the ids translated from them must go together; clearing only the names would leave
// the id strategy still skipping those members.
HRESULT CPropertyPropagator::ResetExcludes() {
  excludes_.clear();
  strategy_->ResetExcludes();
  return S_OK;
}

HRESULT CPropertyPropagator::Exclude(BSTR bstrMethodName) {
  try {
    // The name is stored before the strategy hears of it, because both strategies read this list.
    // It stays there even when the strategy answers a failure.
    excludes_.push_back(tk::com::BstrToUtf8(bstrMethodName));
    return strategy_->Exclude(excludes_.back());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CPropertyPropagator::get_InterfaceType(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  try {
    *pVal = tk::com::Utf8ToBstr(tk::com::GuidToString(connectionIid_));
  } catch (const std::bad_alloc&) {
    *pVal = nullptr;
  }
  return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT CPropertyPropagator::put_InterfaceType(BSTR newVal) {
  try {
    // Eight, four, four, four and twelve digits, four hyphens and two braces make 38 characters;
    // the bare form has 36 and is refused.
    const std::string text = tk::com::BstrToUtf8(newVal);
    // The registry form only: braces around the digits.
    if (text.size() != 38) return kIidStringInvalid;
    const std::optional<IID> iid = tk::com::ParseGuid(text);
    if (!iid) return kIidStringInvalid;
    // For a type other than IDispatch each advised sink must support the new interface, or the old
    // type stays in force. The probe is only a test and is released at once.
    if (*iid != IidOf<IDispatch>()) {
      for (const CSinkTable::Slot& slot : sinks_.Snapshot()) {
        if (!slot.sink) continue;
        ComPtr<IUnknown> probe;
        if (FAILED(slot.sink->QueryInterface(*iid, reinterpret_cast<void**>(&probe))) || !probe)
          return E_FAIL;
      }
    }
    // The new strategy is complete before the old one goes, so running out of memory leaves type
    // and strategy as they were. Ids given out by a name strategy end with it.
    std::unique_ptr<CPropagationStrategy> next = NewStrategy(*iid);
    strategy_ = std::move(next);
    connectionIid_ = *iid;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CPropertyPropagator::AdviseSink(IUnknown* sink, LONG* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  ComPtr<IUnknown> typed;
  const HRESULT hr = sink->QueryInterface(connectionIid_, reinterpret_cast<void**>(&typed));
  // A missing interface is translated into the connection point's own error; other failures pass
  // unchanged.
  if (hr == E_NOINTERFACE) return CONNECT_E_CANNOTCONNECT;
  if (FAILED(hr)) return hr;
  if (!typed) return CONNECT_E_CANNOTCONNECT;
  try {
    *cookie = sinks_.Add(std::move(typed));
  } catch (const std::bad_alloc&) {
    *cookie = 0;
  }
  // Covers a full table, used-up cookies and a failed allocation alike.
  if (*cookie == 0) return CONNECT_E_ADVISELIMIT;
  // Must follow Add, since the id strategy reads the first slot to choose its reference sink.
  strategy_->SinkAdded();
  return S_OK;
}

HRESULT CPropertyPropagator::UnadviseSink(LONG cookie) {
  ComPtr<IUnknown> sink = sinks_.Remove(cookie);
  if (!sink) return CONNECT_E_NOCONNECTION;
  // The local reference keeps the sink alive until the table and the strategy are both up to date,
  // so a callback from its release finds them consistent.
  strategy_->SinkRemoved();
  return S_OK;  // the sink is released on the way out
}

HRESULT CPropertyPropagator::PPAdvise(IUnknown* pUnkSink, LONG* plCookie) {
  return AdviseSink(pUnkSink, plCookie);
}

HRESULT CPropertyPropagator::PPUnadvise(LONG lCookie) { return UnadviseSink(lCookie); }

HRESULT CPropertyPropagator::GetConnectionInterface(IID* pIID) {
  if (!pIID) return E_POINTER;
  *pIID = connectionIid_;
  return S_OK;
}

HRESULT CPropertyPropagator::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
  if (ppCPC) *ppCPC = nullptr;
  return E_NOTIMPL;
}

HRESULT CPropertyPropagator::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
  if (!pdwCookie) return E_POINTER;
  LONG cookie = 0;
  const HRESULT hr = AdviseSink(pUnkSink, &cookie);
  *pdwCookie = static_cast<DWORD>(cookie);
  return hr;
}

HRESULT CPropertyPropagator::Unadvise(DWORD dwCookie) {
  // Larger values would turn negative in the cast, and cookies are positive.
  if (dwCookie > static_cast<DWORD>(std::numeric_limits<LONG>::max())) return CONNECT_E_NOCONNECTION;
  return UnadviseSink(static_cast<LONG>(dwCookie));
}

HRESULT CPropertyPropagator::EnumConnections(IEnumConnections** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = nullptr;
  // The enumerator gets its own list with references to the sinks; later advises do not show up in
  // it.
  try {
    std::vector<tk::com::ConnectionEnumTraits::Stored> items;
    for (const CSinkTable::Slot& slot : sinks_.Snapshot())
      if (slot.sink) items.emplace_back(slot.sink, static_cast<DWORD>(slot.cookie));
    return tk::com::CreateEnumOnVector<IEnumConnections, tk::com::ConnectionEnumTraits>(std::move(items),
                                                                                        ppEnum);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace pelui
