// Property categories for property browsers (ICategorizeProperties): the
// predefined ones and the three of the condition controls, and the lookup
// of a control's category table.
#pragma once

#include <span>
#include <string>

#include "platform/base/types.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"

using PROPCAT = LONG;
inline constexpr PROPCAT PROPCAT_Font = -3;
inline constexpr PROPCAT PROPCAT_Appearance = -5;
inline constexpr PROPCAT PROPCAT_Behavior = -6;

struct ICategorizeProperties : IUnknown {
  TK_COM_INTERFACE(ICategorizeProperties, IUnknown, "{4D07FC10-F931-11CE-B001-00AA006884E5}")
  virtual HRESULT MapPropertyToCategory(DISPID dispid, PROPCAT* ppropcat) = 0;
  virtual HRESULT GetCategoryName(PROPCAT propcat, LCID lcid, BSTR* pbstrName) = 0;
};

namespace pel {

// The condition controls' own categories.
inline constexpr PROPCAT kCategoryBehavior = 1;
inline constexpr PROPCAT kCategoryPresentation = 2;
inline constexpr PROPCAT kCategoryOperands = 3;

struct CategoryRow {
  DISPID id;
  PROPCAT category;
};

// The category of a property in a table; 0 for one not in it.
PROPCAT CategoryIn(std::span<const CategoryRow> table, DISPID id);
// The name of one of the controls' own categories; empty for any other
// (the predefined categories have their names from the browser).
std::string CategoryName(PROPCAT category);
// The answers of ICategorizeProperties over a table: E_POINTER for a null
// out pointer, E_FAIL (category 0, no name) for what the table lacks.
HRESULT MapCategory(std::span<const CategoryRow> table, DISPID id, PROPCAT* out);
HRESULT CategoryNameAnswer(PROPCAT category, BSTR* out);

}  // namespace pel
