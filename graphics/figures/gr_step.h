// The step figure: a box with elliptic corners holding the step's number
// and name, double-framed for the initial step, with the letters of its
// interlock and supervision beside it.
#pragma once

#include <string>

#include "graphics/figures/gr_obj.h"

class CStep;

class CGrStep : public CGrNodeObj {
 public:
  // Width 400, height 180 until the layout sizes it.
  CGrStep(CStep* step, int left, int top, BOOL initial, CGrDrawInfo* info);

  void GetFrameRect(CRect& rect) const override;
  // The supervision (made when missing) and the action list.
  CLObject* GetLeftLink() const override;
  CLObject* GetRightLink() const override;
  std::unique_ptr<ITqCommand> BeginInPlaceEdit(int kind, IGrView* view, CDC* dc, CGrDrawInfo* info, int x,
                                               int y) override;
  // The step properties dialog is not built yet: throws CNotBuiltError.
  std::unique_ptr<ITqCommand> EditProperties(CModelDoc* doc, IGrView* view) override;
  BOOL IsEditablePointAt(CDC* dc, CGrDrawInfo* info, int x, int y) override;
  BOOL CanCut() const override { return TRUE; }
  BOOL CanCopy() const override { return TRUE; }
  int GetConnectorKindAt(int x, int y, int format, DWORD effect) override;
  CPoint GetConnectorRightPoint() const override;
  CPoint GetConnectorLeftPoint() const override;
  std::unique_ptr<ITqCommand> BeginDefaultEdit(IGrView* view, CDC* dc, CGrDrawInfo* info, int context) override;
  int GetFigureKind() const override { return kFigStep; }
  void GetToolTipText(std::string& text, CModelDoc* doc, int x, int y) override;
  void PrepareDC(CDC* dc, CGrDrawInfo* info) override;
  void DrawContent(CDC* dc, CGrDrawInfo* info) override;
  int GetHitRects(std::vector<CRect>& rects) const override;

  // The number and name rectangles; with `measure`, the tight rectangles of
  // the texts. Without the legible flag the name rectangle is empty.
  void GetTextRects(CDC* dc, CGrDrawInfo* info, CRect& number, CRect& name, BOOL measure);
  // The point of the box's top edge where the action list connects.
  CPoint GetActionListAnchor() const;

  CStep* GetStep() const;
  BOOL IsInitial() const { return m_initial; }
  int GetLastEdited() const { return m_lastEdited; }

  // The step's number text ("S%d").
  static std::string NumberText(const CGrDrawInfo* info, int number);

 private:
  CRect BoxRect() const;
  CRect TextArea() const;
  std::unique_ptr<ITqCommand> EditNumber(IGrView* view, CDC* dc, CGrDrawInfo* info);
  std::unique_ptr<ITqCommand> EditName(IGrView* view, CDC* dc, CGrDrawInfo* info);

  BOOL m_initial;
  int m_lastEdited = -1;
  // Information the last drawing info gave: whether names were legible.
  BOOL m_legible = TRUE;
};

// Standard heights the drawing settings use, by node type.
int GetNodeBoxHeight(int nodeType);
int GetNodeTextHeight(int nodeType);
