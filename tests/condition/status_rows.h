// The status rows that a condition's SetStatusInfo takes, for tests.
#pragma once

#include <utility>
#include <vector>

#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace zem::test {

// Rows of (id, state) and (id, text) as SetStatusInfo takes them.
inline tk::com::Variant StatusArray(const std::vector<std::pair<LONG, tk::com::Variant>>& rows) {
  SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows.size()), 0}, {2, 0}};
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
  for (size_t r = 0; r < rows.size(); ++r) {
    LONG i0[2] = {static_cast<LONG>(r), 0};
    LONG i1[2] = {static_cast<LONG>(r), 1};
    tk::com::Variant id(static_cast<int>(rows[r].first));
    SafeArrayPutElement(array, i0, static_cast<VARIANT*>(&id));
    SafeArrayPutElement(array, i1, const_cast<VARIANT*>(static_cast<const VARIANT*>(&rows[r].second)));
  }
  tk::com::Variant v;
  v.vt = VT_ARRAY | VT_VARIANT;
  v.parray = array;
  return v;
}

}  // namespace zem::test
