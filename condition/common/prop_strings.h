// Display strings of a control's enumerated properties (per-property
// browsing), string resources as task-memory wide texts, and reading and
// writing properties by name through IDispatch.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"

namespace pel {

// Counted arrays of the per-property browsing interface (task memory).
struct CALPOLESTR {
  ULONG cElems;
  LPOLESTR* pElems;
};
struct CADWORD {
  ULONG cElems;
  DWORD* pElems;
};

struct IPerPropertyBrowsing : IUnknown {
  TK_COM_INTERFACE(IPerPropertyBrowsing, IUnknown, "{376BD3AA-3845-101B-84ED-08002B2EC713}")
  virtual HRESULT GetDisplayString(DISPID dispID, BSTR* pBstr) = 0;
  virtual HRESULT MapPropertyToPage(DISPID dispID, CLSID* pClsid) = 0;
  virtual HRESULT GetPredefinedStrings(DISPID dispID, CALPOLESTR* pCaStringsOut, CADWORD* pCaCookiesOut) = 0;
  virtual HRESULT GetPredefinedValue(DISPID dispID, DWORD dwCookie, VARIANT* pVarOut) = 0;
};

// A module's string resources: the text of an id, nothing when missing.
using StringLoader = std::function<std::optional<std::string>(UINT id)>;

// A string resource (at most 199 characters) as a zero-terminated wide text
// in task memory (the caller frees it), or null when it is missing.
LPOLESTR LoadStringTaskMemWide(const StringLoader& strings, UINT id);

// Reads a property by name (locale 0, property get); the name's failure or
// the read's failure is answered.
HRESULT GetPropertyByName(IUnknown* object, const std::string& name, VARIANT* out);
// Writes a property by name: interface pointers, arrays and references are
// tried as a put-by-reference first, then as a plain put.
HRESULT PutPropertyByName(IUnknown* object, const std::string& name, const VARIANT& value);

// The display strings of one enumerated property: value v shows string
// resource ids[v]; the current value is a member of the control, a fixed
// value, or another object's property read by name.
class CPropStrings {
 public:
  enum class Source { member = 1, fixed = 2, property = 3 };
  CPropStrings(std::vector<UINT> ids, const LONG* member);
  CPropStrings(std::vector<UINT> ids, LONG fixedValue);
  CPropStrings(std::vector<UINT> ids, std::string propertyName, IUnknown* object);
  virtual ~CPropStrings() = default;

  Source GetSource() const { return source_; }
  const std::vector<UINT>& Ids() const { return ids_; }
  // The current value; E_FAIL when a property source cannot give it.
  HRESULT CurrentValue(LONG* value) const;

 private:
  Source source_;
  std::vector<UINT> ids_;
  const LONG* member_ = nullptr;
  LONG fixed_ = 0;
  std::string name_;
  tk::com::ComPtr<IUnknown> object_;
};

// A control's per-property browsing: the strings by DISPID, and the
// property pages its property map names. A control answers its
// IPerPropertyBrowsing with these.
class CPropStringsImpl {
 public:
  // The page of a DISPID in the control's property map (entries with a
  // name and no data size); nothing when the map has no such entry.
  using PageLookup = std::function<std::optional<CLSID>(DISPID)>;
  CPropStringsImpl(StringLoader strings, PageLookup pages);

  void Add(DISPID id, std::unique_ptr<CPropStrings> strings);
  void Clear() { map_.clear(); }

  HRESULT GetDisplayString(DISPID id, BSTR* out) const;
  HRESULT MapPropertyToPage(DISPID id, CLSID* out) const;
  HRESULT GetPredefinedStrings(DISPID id, CALPOLESTR* strings, CADWORD* cookies) const;
  HRESULT GetPredefinedValue(DISPID id, DWORD cookie, VARIANT* out) const;

 private:
  const CPropStrings* Find(DISPID id) const;
  StringLoader strings_;
  PageLookup pages_;
  std::map<DISPID, std::unique_ptr<CPropStrings>> map_;
};

}  // namespace pel
