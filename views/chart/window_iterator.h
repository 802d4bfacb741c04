// The windows below a window: each child followed at once by all the
// windows below it, then its next sibling. The block window and the active
// chart view's look-up find the chart views among them.
#pragma once

#include <vector>

#include "platform/ui/wnd.h"

class CWindowIterator {
 public:
  explicit CWindowIterator(const CWnd* window) {
    if (window != nullptr) Add(window);
  }
  const std::vector<CWnd*>& Windows() const { return m_windows; }
  std::vector<CWnd*>::const_iterator begin() const { return m_windows.begin(); }
  std::vector<CWnd*>::const_iterator end() const { return m_windows.end(); }

 private:
  void Add(const CWnd* parent) {
    CWnd* first = parent->GetWindow(GW_CHILD);
    for (CWnd* child = first; child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
      m_windows.push_back(child);
      Add(child);
      // A walk that comes round to the first child again ends.
      if (child->GetWindow(GW_HWNDNEXT) == first) break;
    }
  }

  std::vector<CWnd*> m_windows;
};
