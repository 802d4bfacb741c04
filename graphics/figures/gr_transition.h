// The transition figure: a short bar across the chain's line with its
// number above and its name below the bar on the right.
#pragma once

#include <string>

#include "graphics/figures/gr_condition.h"
#include "graphics/figures/gr_obj.h"

class CTransition;

class CGrTransition : public CGrNodeObj, public IGrConditionAnchor {
 public:
  // Width 400; the height follows the name (at most three lines), 100
  // without a device context in the drawing information.
  CGrTransition(CTransition* transition, int left, int top, CGrDrawInfo* info);

  CPoint GetBottomCenter() const override;
  // The transition's condition.
  CLObject* GetLeftLink() const override;
  std::unique_ptr<ITqCommand> BeginInPlaceEdit(int kind, IGrView* view, CDC* dc, CGrDrawInfo* info, int x,
                                               int y) override;
  // The transition properties dialog is not built yet: throws CNotBuiltError.
  std::unique_ptr<ITqCommand> EditProperties(CModelDoc* doc, IGrView* view) override;
  BOOL IsEditablePointAt(CDC* dc, CGrDrawInfo* info, int x, int y) override;
  int GetConnectorKindAt(int x, int y, int format, DWORD effect) override;
  CPoint GetConnectorRightPoint() const override;
  CPoint GetConnectorLeftPoint() const override;
  std::unique_ptr<ITqCommand> BeginDefaultEdit(IGrView* view, CDC* dc, CGrDrawInfo* info, int context) override;
  int GetFigureKind() const override { return kFigTransition; }
  void GetToolTipText(std::string& text, CModelDoc* doc, int x, int y) override;
  void PrepareDC(CDC* dc, CGrDrawInfo* info) override;
  void DrawContent(CDC* dc, CGrDrawInfo* info) override;
  int GetHitRects(std::vector<CRect>& rects) const override;

  virtual int GetBarY() const;

  void GetTextRects(CDC* dc, CGrDrawInfo* info, CRect& number, CRect& name, BOOL measure);
  // The left end of the bar, where the transition condition connects.
  CPoint GetConditionAnchor() const override;
  CRect GetBarRect() const;

  CTransition* GetTransition() const;
  int GetLastEdited() const { return m_lastEdited; }

  // The distance of the bar below the figure's top, shared by all
  // transitions: at least 75.
  static void SetBarOffset(int offset);
  static int GetBarOffset();

  static std::string NumberText(const CGrDrawInfo* info, int number);

 private:
  int CenterX() const { return GetLeft() + GetWidth() / 2; }

  CPen* m_upperPen = nullptr;
  CPen* m_lowerPen = nullptr;
  CBrush* m_barBrush = nullptr;
  CFont* m_nameFont = nullptr;
  int m_lastEdited = -1;
  BOOL m_legible = TRUE;
};
