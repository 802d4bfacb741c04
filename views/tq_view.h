// The chart views as the chart model uses them (numbering): the active view,
// its document and selection, and showing an object.
#pragma once

#include "model/tq_view.h"

class CTqView : public ITqView {
 public:
  ~CTqView() override;
  // The chart view of the active block window; null when none.
  static CTqView* GetActiveTqView();
  // Set by the window layer when the active block window changes.
  static void SetActiveTqView(CTqView* view);

  // The operations below are not built yet: they throw CNotBuiltError.
  CModelDoc* GetDocument() override;
  CLObject* GetSelectedModelObject() override;
  IGrObj* ShowModelObject(CLObject* object, int a, int b, int c) override;
  void SelectObject(CLObject* object, int mode) override;
};

class COverView : public CTqView {
 public:
  int GetViewKind() const override { return kOverview; }
};

class CSingleView : public CTqView {
 public:
  int GetViewKind() const override { return kSingleChain; }
};
