// A view of a docked bar that is not built yet: its title and a text saying
// so (text `emptyId`, "%s" standing for the title). Private to the frames.
#pragma once

#include <string>
#include <utility>

#include "platform/draw/dc.h"
#include "platform/ui/wnd.h"
#include "views/bars/placeholder_text.h"
#include "views/frames/frame_common.h"

namespace detail {

class CBarShellView : public CWnd {
 public:
  CBarShellView(std::string title, UINT emptyId, const char* emptyFallback)
      : m_title(std::move(title)), m_emptyId(emptyId), m_emptyFallback(emptyFallback) {}
  const std::string& Title() const { return m_title; }
  std::string EmptyText() const {
    std::string text = ResourceText(m_emptyId, m_emptyFallback);
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, m_title);
    return text;
  }
  void OnDraw(CDC* dc) override { DrawPlaceholderText(*this, *dc, EmptyText()); }
  void OnSize(UINT, int, int) override { Invalidate(); }
  void OnLButtonDown(UINT, CPoint) override { SetFocus(); }

 private:
  std::string m_title;
  UINT m_emptyId;
  const char* m_emptyFallback;
};

}  // namespace detail
