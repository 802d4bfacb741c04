// A property bag in memory, as a container keeps a control's saved
// properties: values by name. For the control tests and fuzz targets.
#pragma once

#include <map>
#include <string>

#include "platform/com/com.h"

class CMemoryPropertyBag : public tk::com::ComObject<IPropertyBag> {
 public:
  HRESULT Read(LPCOLESTR name, VARIANT* value, void*) override {
    auto it = values.find(tk::com::Bstr(name).ToUtf8());
    if (it == values.end()) return E_INVALIDARG;
    return VariantCopy(value, &it->second);
  }
  HRESULT Write(LPCOLESTR name, VARIANT* value) override {
    values[tk::com::Bstr(name).ToUtf8()] = tk::com::Variant(*value);
    return S_OK;
  }
  std::map<std::string, tk::com::Variant> values;
};
