// The layout figures of the chart views: labels are connector figures,
// page references arrows numbered on over the print job, the bar of a
// transition is where its figure draws it. Condition figures come from the
// condition hosting, which hands its maker in; without one a layout that
// meets a condition fails loudly.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "graphics/layout/layout_figures.h"

class IGrPrintJob;

class CChartLayoutFigures : public ILayoutFigures {
 public:
  // The condition figures: their maker, the height of their connection
  // line and their width adjustment.
  struct Conditions {
    std::function<std::unique_ptr<CGrObj>(CKop*, int, int, CGrObj*, CGrDrawInfo*)> create;
    std::function<int(const CGrObj&)> lineY;
    std::function<void(CGrObj&, int)> adjustWidth;
    // Keeps every control the hosting made while the answer lives: a
    // layout of its own (a print job's) holds figures whose controls the
    // hosting's next relayout would otherwise release. Null: nothing to
    // keep.
    std::function<std::shared_ptr<void>()> hold;
  };

  CChartLayoutFigures() = default;
  explicit CChartLayoutFigures(Conditions conditions) : m_conditions(std::move(conditions)) {}

  const Conditions& GetConditions() const { return m_conditions; }
  // The print job the page references number on from (none: from 0).
  void SetPrintJob(IGrPrintJob* job) { m_job = job; }

  std::unique_ptr<CGrObj> CreateCondition(CKop* condition, int x, int y, CGrObj* node, CGrDrawInfo* info) override;
  int ConditionLineY(const CGrObj& condition) const override;
  int TransitionBarY(const CGrObj& transition) const override;
  void AdjustConditionWidth(CGrObj& condition, int width) override;
  std::unique_ptr<CGrObj> CreateConnector(const std::string& text, const CRect& rect,
                                          CGrDrawInfo* info) override;
  std::unique_ptr<CGrObj> CreatePageReference(CPrPage* page, CModelDoc* doc) override;

 private:
  Conditions m_conditions;
  IGrPrintJob* m_job = nullptr;
};
