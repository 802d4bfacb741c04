/*
 * Finds a member's DISPID by name, ignoring case; the first match wins, otherwise DISPID_UNKNOWN.
 */
#include "condition/model/include/condition3_members.h"

#include "platform/base/codepage.h"

namespace zem {

DISPID DispIdOfName(std::span<const DispMemberName> table, std::string_view name) {
  for (const auto& m : table) {
    if (tk::AnsiCompareNoCase(m.name, name) == 0) return m.id;
  }
  return DISPID_UNKNOWN;
}

}  // namespace zem
