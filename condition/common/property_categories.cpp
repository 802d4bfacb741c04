/*
 * Answers a property browser's questions from a control's category table: the lookup and the
 * naming signal a miss with 0 or an empty string, which the two HRESULT functions turn into
 * E_FAIL.
 */
#include "condition/common/property_categories.h"

namespace pel {

PROPCAT CategoryIn(std::span<const CategoryRow> table, DISPID id) {
  // The first matching row wins, so a duplicate id further down has no effect.
  for (const CategoryRow& row : table)
    if (row.id == id) return row.category;
  return 0;
}

std::string CategoryName(PROPCAT category) {
  switch (category) {
    case kCategoryBehavior:
      return "ZEM-Behavior";
    case kCategoryPresentation:
      return "ZEM-Presentation";
    case kCategoryOperands:
      return "ZEM-Operands";
    default:
      return {};
  }
}

HRESULT MapCategory(std::span<const CategoryRow> table, DISPID id, PROPCAT* out) {
  if (out == nullptr) return E_POINTER;
  *out = CategoryIn(table, id);
  return *out != 0 ? S_OK : E_FAIL;
}

HRESULT CategoryNameAnswer(PROPCAT category, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  const std::string name = CategoryName(category);
  if (name.empty()) return E_FAIL;
  *out = tk::com::Utf8ToBstr(name);
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace pel
