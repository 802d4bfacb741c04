// The drawing of one condition: the figures in insertion order (owned), the
// cut positions where the drawing may be split between pages, and the
// bounds with the connection line's y.
#pragma once

#include <memory>
#include <vector>

#include "condition/common/graphic_obj.h"

namespace pel {

// The window a drawing repaints parts of.
class IRepaintTarget {
 public:
  virtual ~IRepaintTarget() = default;
  // Repaints the rectangle (device pixels of the control) without erasing.
  virtual void RepaintDeviceRect(const CRect& rect) = 0;
};

class CGraphic {
 public:
  // Elements are read through access (the control's family).
  explicit CGraphic(const IElementAccess& access);
  virtual ~CGraphic() = default;
  CGraphic(const CGraphic&) = delete;
  CGraphic& operator=(const CGraphic&) = delete;

  // Appends the figure, and its attached child right after it.
  CGraphicObj* Add(std::unique_ptr<CGraphicObj> figure);
  // Empties the bounds and the figure list; the figures are destroyed, or
  // handed back when deleteFigures is false. The cut lists stay.
  std::vector<std::unique_ptr<CGraphicObj>> Clear(bool deleteFigures);

  // The figures' union (recomputed when out of date) enlarged by 20 on every
  // side; (-20, -20, 20, 20) without figures.
  CRect GetBounds();
  // The union's width and height, each + 40.
  CSize GetSize();
  // Connection y - union top + 20, 0 when no figure has a connection line.
  int GetConnectionDistY();
  // Moves the drawing so that GetBounds starts at (x, y): figures, union,
  // connection y and cuts move alike.
  void MoveOrigin(int x, int y);
  // Draws every figure in list order, after moving the drawing to the
  // drawing rectangle's top-left corner when it does not start there.
  // The branch feedback line is drawn last.
  void Draw(const CDrawInfo& info, CDrawTools& tools);

  // The branch feedback line: from the open branch that shows the element
  // to the feedback point, with the route flag around above the rail when
  // the point lies left of the branch. Drawn only for an open branch and a
  // point other than (0, 0); a new point repaints where the last line was.
  void SetFeedbackElement(IUnknown* element);
  void SetFeedbackPoint(IRepaintTarget& target, int x, int y, bool route);
  IUnknown* FeedbackElement() const { return feedbackElement_.Get(); }

  // The last figure whose hit test with the flag 0 answers true.
  CGraphicObj* FigureAt(const CPoint& pt) const;
  // The hit test with the already-found flag: the first plain figure under
  // the point, unless a later figure hits whatever was found (an operand).
  CGraphicObj* HitTest(const CPoint& pt) const;
  // The first figure showing the element (same COM object); join lines are
  // passed over.
  CGraphicObj* FindFigure(IUnknown* element) const;
  // FindFigure for any interface of an element (queried for the family's
  // element interface first).
  CGraphicObj* FigureOf(IUnknown* anyInterface) const;
  // The nearest figure above or below that does not show an operand.
  CGraphicObj* FigureAbove(const CGraphicObj* figure);
  CGraphicObj* FigureBelow(const CGraphicObj* figure);

  void AddVerticalCut(int x) { verticalCuts_.push_back(x); }
  void AddHorizontalCut(int y) { horizontalCuts_.push_back(y); }
  // The largest cut at or before n from the left (top) edge of GetBounds,
  // as a distance from that edge; 0 when there is none.
  int VerticalCutNear(int n);
  int HorizontalCutNear(int n);
  const std::vector<int>& VerticalCuts() const { return verticalCuts_; }
  const std::vector<int>& HorizontalCuts() const { return horizontalCuts_; }

  const std::vector<std::unique_ptr<CGraphicObj>>& Figures() const { return figures_; }
  const IElementAccess& Access() const { return access_; }

 private:
  void UpdateBounds();
  CGraphicObj* Probe(const CGraphicObj* figure, int step);
  // The open branch of the feedback element, or null.
  const CGrKopObj* FeedbackBranch() const;
  void DrawFeedback(const CDrawInfo& info, CDrawTools& tools);

  const IElementAccess& access_;
  std::vector<std::unique_ptr<CGraphicObj>> figures_;
  std::vector<int> verticalCuts_;
  std::vector<int> horizontalCuts_;
  CRect union_;
  bool boundsDirty_ = true;
  int connectionY_ = 0;
  tk::com::ComPtr<IUnknown> feedbackElement_;
  CPoint feedbackPoint_{0, 0};
  bool feedbackRoute_ = false;
  // Where the drawn line lies (device pixels): the first rectangle, and the
  // second one of a routed line.
  CRect feedbackDirty_[2];
};

}  // namespace pel
