// A chart view (CTqView) as the numbering uses it: its kind, its document
// and selection, and showing an object. The views belong to the layer above
// the model; the numbering gets them from the numbering dialog's caller and
// from the main frame (IMainFrame::GetActiveTqView).
#pragma once

#include "platform/base/types.h"

class CLObject;
class CModelDoc;
class IGrObj;
struct CSearchPos;

class ITqView {
 public:
  enum Kind { kOverview = 1, kSingleChain = 2, kOperandTable = 3, kStepDetail = 4, kPermanent = 5 };

  virtual ~ITqView() = default;
  virtual int GetViewKind() const = 0;
  virtual CModelDoc* GetDocument() = 0;
  // The model object selected in the view, null when none.
  virtual CLObject* GetSelectedModelObject() = 0;
  // Makes the object's figure visible, selects the object and answers the
  // figure (the next sequence run starts from the selection).
  virtual IGrObj* ShowModelObject(CLObject* object, int a, int b, int c) = 0;
  virtual void SelectObject(CLObject* object, int mode) = 0;
  // The view's current text selection inside the object (field, character
  // and length of the record), as the text search starts from it. A view
  // that cannot tell throws CNotBuiltError (the chart view answers).
  virtual void DescribeSelection(CLObject* object, CSearchPos& pos, BOOL up, int variant);
};
