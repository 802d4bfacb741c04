/*
 * Supplies the texts and values a property browser shows for a property, and reads or writes
 * properties by name through IDispatch. A table maps each property id to a list of string ids, in
 * which the position of a string is the property value it describes. Display strings look up the
 * current value in that list; predefined strings hand out the positions as cookies, and
 * GetPredefinedValue turns a cookie back into the value.
 */
#include "condition/common/prop_strings.h"

#include <cstring>

#include "platform/base/codepage.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"

namespace pel {

using tk::com::ComPtr;

namespace {

// Longer texts are cut to this many UTF-16 units, not counting the terminator.
constexpr std::size_t kMaxResourceChars = 199;

// Copies text into task memory with a terminating zero; the receiver frees it with CoTaskMemFree.
// Null means the allocation failed.
LPOLESTR TaskMemWide(const std::u16string& text) {
  auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
  if (!out) return nullptr;
  std::memcpy(out, text.data(), text.size() * sizeof(OLECHAR));
  out[text.size()] = 0;
  return out;
}

HRESULT DispIdOf(IUnknown* object, const std::string& name, ComPtr<IDispatch>& disp, DISPID* id) {
  if (!object) return E_POINTER;
  const HRESULT hr = ComPtr<IUnknown>(object).As(&disp);
  if (FAILED(hr)) return hr;
  // A local copy, because GetIDsOfNames takes non-const name pointers.
  std::u16string wide = tk::Utf8ToUtf16(name);
  LPOLESTR names[1] = {wide.data()};
  return disp->GetIDsOfNames(IID_NULL, names, 1, 0, id);
}

}  // namespace

LPOLESTR LoadStringTaskMemWide(const StringLoader& strings, UINT id) {
  std::optional<std::string> text = strings ? strings(id) : std::nullopt;
  if (!text) return nullptr;
  std::u16string wide = tk::Utf8ToUtf16(*text);
  if (wide.size() > kMaxResourceChars) wide.resize(kMaxResourceChars);
  return TaskMemWide(wide);
}

HRESULT GetPropertyByName(IUnknown* object, const std::string& name, VARIANT* out) {
  if (!out) return E_POINTER;
  ComPtr<IDispatch> disp;
  DISPID id = 0;
  HRESULT hr = DispIdOf(object, name, disp, &id);
  if (FAILED(hr)) return hr;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  return disp->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, out, nullptr, nullptr);
}

HRESULT PutPropertyByName(IUnknown* object, const std::string& name, const VARIANT& value) {
  ComPtr<IDispatch> disp;
  DISPID id = 0;
  HRESULT hr = DispIdOf(object, name, disp, &id);
  if (FAILED(hr)) return hr;
  VARIANT arg = value;  // the callee does not keep or free it
  // Automation expects the new value of a property put to be passed as a named argument with this
  // id.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&arg, &named, 1, 1};
  const VARTYPE base = value.vt & VT_TYPEMASK;
  // Arrays, by-reference values and objects are first offered as a reference assignment. If the
  // object refuses that, the same arguments go out as a plain put, so a property supporting either
  // form can be set. Simple values such as VT_I4 go straight to the plain put.
  const bool byReference = (value.vt & (VT_ARRAY | VT_BYREF)) != 0 || base == VT_UNKNOWN || base == VT_DISPATCH;
  if (byReference) {
    hr = disp->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUTREF, &params, nullptr, nullptr, nullptr);
    if (SUCCEEDED(hr)) return hr;
  }
  return disp->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}

// ---- CPropStrings --------------------------------------------------------------

CPropStrings::CPropStrings(std::vector<UINT> ids, const LONG* member)
    : source_(Source::member), ids_(std::move(ids)), member_(member) {}
CPropStrings::CPropStrings(std::vector<UINT> ids, LONG fixedValue)
    : source_(Source::fixed), ids_(std::move(ids)), fixed_(fixedValue) {}
CPropStrings::CPropStrings(std::vector<UINT> ids, std::string propertyName, IUnknown* object)
    : source_(Source::property), ids_(std::move(ids)), name_(std::move(propertyName)), object_(object) {}

HRESULT CPropStrings::CurrentValue(LONG* value) const {
  switch (source_) {
    case Source::member:
      // The member is read anew on each call, so the text follows later changes. The pointer is
      // not owned and must stay valid as long as this entry is used.
      if (!member_) return E_FAIL;
      *value = *member_;
      return S_OK;
    case Source::fixed:
      *value = fixed_;
      return S_OK;
    case Source::property: {
      tk::com::Variant v;
      if (FAILED(GetPropertyByName(object_.Get(), name_, &v))) return E_FAIL;
      // The property may deliver another type; it is converted to a LONG, and a value that cannot
      // be converted fails the call.
      tk::com::Variant i4;
      if (FAILED(VariantChangeType(&i4, &v, 0, VT_I4))) return E_FAIL;
      *value = i4.lVal;
      return S_OK;
    }
  }
  return E_FAIL;
}

// ---- CPropStringsImpl -------------------------------------------------------------

CPropStringsImpl::CPropStringsImpl(StringLoader strings, PageLookup pages)
    : strings_(std::move(strings)), pages_(std::move(pages)) {}

// An entry already stored under the id is replaced and destroyed, which invalidates a pointer that
// Find returned for it.
void CPropStringsImpl::Add(DISPID id, std::unique_ptr<CPropStrings> strings) { map_[id] = std::move(strings); }

const CPropStrings* CPropStringsImpl::Find(DISPID id) const {
  const auto it = map_.find(id);
  return it == map_.end() ? nullptr : it->second.get();
}

HRESULT CPropStringsImpl::GetDisplayString(DISPID id, BSTR* out) const {
  const CPropStrings* entry = Find(id);
  if (!entry) {
    if (out) *out = nullptr;
    return S_FALSE;
  }
  if (!out) return E_FAIL;
  LONG value = 0;
  if (FAILED(entry->CurrentValue(&value))) return E_FAIL;
  // The value is used as an index: with three string ids, 0 to 2 are valid and 3 or -1 fails. An
  // id without a loadable string still succeeds, with an empty text.
  if (value < 0 || static_cast<std::size_t>(value) >= entry->Ids().size()) return E_FAIL;
  std::optional<std::string> text = strings_ ? strings_(entry->Ids()[static_cast<std::size_t>(value)]) : std::nullopt;
  *out = tk::com::Utf8ToBstr(text.value_or(std::string()));
  return S_OK;
}

HRESULT CPropStringsImpl::MapPropertyToPage(DISPID id, CLSID* out) const {
  std::optional<CLSID> page = pages_ ? pages_(id) : std::nullopt;
  if (!page) {
    if (out) *out = CLSID_NULL;
    return E_INVALIDARG;
  }
  if (out) *out = *page;
  // An entry that maps to CLSID_NULL counts as no page, the same answer as for an unknown id.
  return *page == CLSID_NULL ? E_INVALIDARG : S_OK;
}

HRESULT CPropStringsImpl::GetPredefinedStrings(DISPID id, CALPOLESTR* strings, CADWORD* cookies) const {
  if (!strings || !cookies) return E_POINTER;
  const CPropStrings* entry = Find(id);
  // Fixed entries only provide a display text. There is nothing to choose from, so
  // GetPredefinedValue refuses them as well.
  if (!entry || entry->GetSource() == CPropStrings::Source::fixed) return S_FALSE;
  const std::size_t n = entry->Ids().size();
  // The extra byte keeps the request above zero when the list is empty.
  auto* texts = static_cast<LPOLESTR*>(CoTaskMemAlloc(n * sizeof(LPOLESTR) + 1));
  auto* values = static_cast<DWORD*>(CoTaskMemAlloc(n * sizeof(DWORD) + 1));
  if (!texts || !values) {
    CoTaskMemFree(texts);
    CoTaskMemFree(values);
    return E_OUTOFMEMORY;
  }
  for (std::size_t v = 0; v < n; ++v) {
    texts[v] = LoadStringTaskMemWide(strings_, entry->Ids()[v]);
    if (!texts[v]) {
      // One text that fails gives up the whole list: the texts loaded so far and both arrays are
      // freed, and the caller's structures stay untouched. On success the caller owns all of it.
      for (std::size_t k = 0; k < v; ++k) CoTaskMemFree(texts[k]);
      CoTaskMemFree(texts);
      CoTaskMemFree(values);
      return E_OUTOFMEMORY;
    }
    values[v] = static_cast<DWORD>(v);
  }
  strings->cElems = static_cast<ULONG>(n);
  strings->pElems = texts;
  cookies->cElems = static_cast<ULONG>(n);
  cookies->pElems = values;
  return S_OK;
}

HRESULT CPropStringsImpl::GetPredefinedValue(DISPID id, DWORD cookie, VARIANT* out) const {
  const CPropStrings* entry = Find(id);
  if (!entry) return E_FAIL;
  // The cookie is the list position from GetPredefinedStrings, so cookie 2 of a three-entry list
  // yields the VT_I4 value 2, and cookie 3 is refused.
  if (entry->GetSource() == CPropStrings::Source::fixed || cookie >= entry->Ids().size()) return S_FALSE;
  if (!out) return E_POINTER;
  VariantClear(out);
  out->vt = VT_I4;
  out->lVal = static_cast<LONG>(cookie);
  return S_OK;
}

}  // namespace pel
