// The chart views as the chart model uses them (numbering): the active
// view, its document and selection, and showing an object.
#pragma once

class CLObject;
class CGrObj;
class CModelDoc;

class CTqView {
 public:
  enum Kind { kOverview = 1, kSingleChain = 2, kOperandTable = 3, kStepDetail = 4, kPermanent = 5 };

  virtual ~CTqView();
  // The chart view of the active block window; null when none.
  static CTqView* GetActiveTqView();
  // Set by the window layer when the active block window changes.
  static void SetActiveTqView(CTqView* view);

  virtual int GetViewKind() const = 0;
  // The operations below are not built yet: they throw CNotBuiltError.
  virtual CModelDoc* GetDocument();
  // The model object selected in the view, null when none.
  virtual CLObject* GetSelectedModelObject();
  // Makes the object's figure visible and answers it.
  virtual CGrObj* ShowModelObject(CLObject* object, int a, int b, int c);
  virtual void SelectObject(CLObject* object, int mode);
};

class COverView : public CTqView {
 public:
  int GetViewKind() const override { return kOverview; }
};

class CSingleView : public CTqView {
 public:
  int GetViewKind() const override { return kSingleChain; }
};
