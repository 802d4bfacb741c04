// The connector label of the step detail view: a text in a rectangle,
// shortened with "..." when it is too long. It shows no model object and
// cannot be hit. Its rectangle is at least one line of its font high, so
// that the label is never cut (printed labels use a larger font).
#pragma once

#include <string>

#include "graphics/figures/gr_obj.h"

class CGrConnector : public CGrObj {
 public:
  // At `rect`, taller when a line of its font in `info`'s DC needs more.
  CGrConnector(const std::string& text, const CRect& rect, CGrDrawInfo* info = nullptr);

  CLObject* GetModelObject() const override { return nullptr; }
  void DrawContent(CDC* dc, CGrDrawInfo* info) override;
  int GetHitRects(std::vector<CRect>& rects) const override {
    rects.clear();
    return 0;
  }

  // The label as drawn into `width`: trimmed at the left, shortened from its
  // end until it fits together with "...".
  static std::string FitLabel(CDC* dc, const std::string& text, int width);
  // The label font: Arial of the view's zoom in tenths of a point (10
  // points at 100 %), 20 points without a view.
  static void CreateLabelFont(CFont& font, CDC* dc, CGrDrawInfo* info);
  const std::string& GetText() const { return m_text; }

 private:
  std::string m_text;
};
