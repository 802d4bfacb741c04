// The figures a layout builder needs beyond those the model creates
// through its figure factory: transition and step conditions with their
// connection line, the transition bar, labels and page references. The
// figure side implements it; a builder without one fails loudly
// (CNotBuiltError) where it needs such a figure.
#pragma once

#include <memory>
#include <string>

#include "graphics/figures/gr_obj.h"

class CKop;
class CPrPage;

class ILayoutFigures {
 public:
  virtual ~ILayoutFigures() = default;
  // The figure of a condition at (x, y); `node` is the figure of the node
  // the condition belongs to (may be null).
  virtual std::unique_ptr<CGrObj> CreateCondition(CKop* condition, int x, int y, CGrObj* node,
                                                  CGrDrawInfo* info) = 0;
  // The height of a condition figure's connection line (absolute y).
  virtual int ConditionLineY(const CGrObj& condition) const = 0;
  // The height of a transition figure's bar (absolute y).
  virtual int TransitionBarY(const CGrObj& transition) const = 0;
  // Widens a condition figure to `width` (the equal-width setting) or, with
  // an adjustment value, to what that value gives.
  virtual void AdjustConditionWidth(CGrObj& condition, int width) = 0;
  // A label of the step detail view (no model object, not selectable) at
  // `rect`, taller when its font in `info` needs more.
  virtual std::unique_ptr<CGrObj> CreateConnector(const std::string& text, const CRect& rect,
                                                  CGrDrawInfo* info) = 0;
  // The page reference of a printed page: its page and neighbour numbers.
  virtual std::unique_ptr<CGrObj> CreatePageReference(CPrPage* page, CModelDoc* doc) = 0;
};
