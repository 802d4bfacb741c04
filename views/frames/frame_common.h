// Helpers that several frame sources share; private to the frames library.
#pragma once

#include <string>

#include "platform/base/types.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/splitter.h"

namespace detail {

// A string of the application's resources, or `fallback` when it has none.
inline std::string ResourceText(UINT id, const char* fallback) {
  return tk::resources::AppResources().LoadString(id).value_or(fallback);
}

// The bit of a key message's lParam that says the key was down before.
inline constexpr UINT kKeyRepeatBit = 1u << 30;

// A command run through the active tab's view of a bar while the keyboard
// focus is inside that view; false when it has not handled it.
inline bool RouteToFocusedTab(CTabWnd* tabs, UINT id, CCmdTarget::Query query, CCmdUI* ui) {
  if (!tabs) return false;
  CWnd* view = tabs->GetTabWnd(tabs->GetActiveTab());
  bool inside = false;
  for (CWnd* w = CWnd::GetFocus(); w && view && !inside; w = w->GetParent()) inside = w == view;
  return inside && view->OnCmdMsg(id, query, ui);
}

}  // namespace detail
