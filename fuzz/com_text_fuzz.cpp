// Texts that reach the COM layer from outside: GUID and CLSID texts, and
// values converted from text by VariantChangeType.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/variant.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto g = tk::com::ParseGuid(text)) {
    if (tk::com::ParseGuid(tk::com::GuidToString(*g)) != g) __builtin_trap();
  }
  tk::com::Variant src(text);
  for (VARTYPE vt : {VT_I1, VT_I2, VT_I4, VT_I8, VT_UI1, VT_UI2, VT_UI4, VT_UI8, VT_INT, VT_UINT, VT_R4,
                     VT_R8, VT_CY, VT_BOOL, VT_DATE, VT_DISPATCH}) {
    tk::com::Variant out;
    if (SUCCEEDED(VariantChangeType(&out, &src, 0, vt)) && vt != VT_DATE) {
      tk::com::Variant back;  // every number converts back to text
      if (FAILED(VariantChangeType(&back, &out, VARIANT_ALPHABOOL, VT_BSTR))) __builtin_trap();
    }
  }
  return 0;
}
