// The connector label of the step detail view: a text in a rectangle,
// shortened with "..." when it is too long. It shows no model object and
// cannot be hit.
#pragma once

#include <string>

#include "graphics/figures/gr_obj.h"

class CGrConnector : public CGrObj {
 public:
  CGrConnector(const std::string& text, const CRect& rect);

  CLObject* GetModelObject() const override { return nullptr; }
  void DrawContent(CDC* dc, CGrDrawInfo* info) override;
  int GetHitRects(std::vector<CRect>& rects) const override {
    rects.clear();
    return 0;
  }

  // The label as drawn into `width`: trimmed at the left, shortened from its
  // end until it fits together with "...".
  static std::string FitLabel(CDC* dc, const std::string& text, int width);
  const std::string& GetText() const { return m_text; }

 private:
  std::string m_text;
};
