#include "condition/ui/op_set.h"

#include <new>

namespace pelui {

using tk::com::DispCall;
using tk::com::DispMember;
using tk::com::IidOf;

namespace {

// The operation each predefined set adds.
constexpr LONG kMultiOpCodes[] = {zemKopContact, zemKopCoilS, zemFupCmp, zemFupAnd, zemFupOr, zemFupOr};

bool IsOpCode(LONG code) { return code >= kFirstOp && code <= kLastOp; }

HRESULT OpSetError(const char* text, REFIID iid, HRESULT hr) {
  return tk::com::ReportError(CLSID_OpSet, text, iid, hr);
}

}  // namespace

HRESULT COpSet::Create(REFIID riid, void** ppv) noexcept {
  return tk::com::CreateComObjectFor<COpSet>(riid, ppv);
}

HRESULT COpSet::InterfaceSupportsErrorInfo(REFIID riid) {
  return riid == IidOf<IOpSet>() || riid == IidOf<ISelectOpSet>() ? S_OK : S_FALSE;
}

HRESULT COpSet::get_IsOpEnabled(OpConstants eOp, BOOL* pbEnabled) {
  if (!pbEnabled) return OpSetError("Null pointer assignment!", IidOf<IOpSet>(), E_POINTER);
  *pbEnabled = FALSE;
  if (!IsOpCode(eOp)) return OpSetError("Unknown language element!", IidOf<IOpSet>(), E_INVALIDARG);
  if (!codes_.contains(eOp)) return S_FALSE;
  *pbEnabled = VARIANT_TRUE;
  return S_OK;
}

HRESULT COpSet::EnableOp(OpConstants eOp) {
  if (!IsOpCode(eOp)) return OpSetError("Unknown language element!", IidOf<ISelectOpSet>(), E_INVALIDARG);
  try {
    return codes_.insert(eOp).second ? S_OK : S_FALSE;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT COpSet::EnableMultiOps(MultiOpConstants eMOp) {
  if (eMOp < zemTakroTrans || eMOp > zemOrElements)
    return OpSetError("Unknown operation set!", IidOf<ISelectOpSet>(), E_INVALIDARG);
  try {
    codes_.insert(kMultiOpCodes[eMOp]);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT COpSet::DisableOp(OpConstants eOp) {
  if (!IsOpCode(eOp)) return OpSetError("Unknown language element!", IidOf<ISelectOpSet>(), E_INVALIDARG);
  return codes_.erase(eOp) > 0 ? S_OK : S_FALSE;
}

HRESULT COpSet::EnableAll() {
  try {
    for (LONG code = kFirstOp; code <= kLastOp; ++code) codes_.insert(code);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT COpSet::DisableAll() {
  codes_.clear();
  return S_OK;
}

HRESULT COpSet::Clone(ISelectOpSet** ppSelectOpSet) {
  if (!ppSelectOpSet) return OpSetError("Null pointer assignment!", IidOf<ISelectOpSet>(), E_POINTER);
  *ppSelectOpSet = nullptr;
  tk::com::ComPtr<COpSet> copy;
  try {
    copy = tk::com::MakeComObject<COpSet>();
  } catch (const std::bad_alloc&) {
    return OpSetError("Cannot create OpSet object!", IidOf<ISelectOpSet>(), E_OUTOFMEMORY);
  }
  try {
    copy->codes_ = codes_;
  } catch (const std::bad_alloc&) {
    return OpSetError("Invalid OpSet cannot be cloned!", IidOf<ISelectOpSet>(), E_OUTOFMEMORY);
  }
  const HRESULT hr = copy->QueryInterface(IidOf<ISelectOpSet>(), reinterpret_cast<void**>(ppSelectOpSet));
  if (FAILED(hr)) return OpSetError("Failed to query ISelectOpSet!", IidOf<ISelectOpSet>(), hr);
  return S_OK;
}

const std::vector<DispMember<COpSet>>& COpSet::DispatchMembers() {
  static const std::vector<DispMember<COpSet>>& table = *new std::vector<DispMember<COpSet>>{
      {"IsOpEnabled",
       dispidIsOpEnabled,
       DISPATCH_PROPERTYGET,
       {VT_I4},
       [](COpSet& self, DispCall& call) {
         BOOL enabled = FALSE;
         const HRESULT hr = self.get_IsOpEnabled(static_cast<OpConstants>(call.args[0].lVal), &enabled);
         call.result = tk::com::Variant(enabled != FALSE);
         return hr;
       }},
      {"EnableOp",
       dispidEnableOp,
       DISPATCH_METHOD,
       {VT_I4},
       [](COpSet& self, DispCall& call) {
         return self.EnableOp(static_cast<OpConstants>(call.args[0].lVal));
       }},
      {"EnableMultiOps",
       dispidEnableMultiOps,
       DISPATCH_METHOD,
       {VT_I4},
       [](COpSet& self, DispCall& call) {
         return self.EnableMultiOps(static_cast<MultiOpConstants>(call.args[0].lVal));
       }},
      {"DisableOp",
       dispidDisableOp,
       DISPATCH_METHOD,
       {VT_I4},
       [](COpSet& self, DispCall& call) {
         return self.DisableOp(static_cast<OpConstants>(call.args[0].lVal));
       }},
      {"EnableAll",
       dispidEnableAll,
       DISPATCH_METHOD,
       {},
       [](COpSet& self, DispCall&) { return self.EnableAll(); }},
      {"DisableAll",
       dispidDisableAll,
       DISPATCH_METHOD,
       {},
       [](COpSet& self, DispCall&) { return self.DisableAll(); }},
      {"Clone",
       dispidClone,
       DISPATCH_METHOD,
       {},
       [](COpSet& self, DispCall& call) {
         ISelectOpSet* copy = nullptr;
         const HRESULT hr = self.Clone(&copy);
         if (copy) {
           call.result = tk::com::Variant(static_cast<IDispatch*>(copy));
           copy->Release();
         }
         return hr;
       }},
  };
  return table;
}

}  // namespace pelui
