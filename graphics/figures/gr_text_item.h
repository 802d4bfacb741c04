// Base of the figures whose texts take dropped operand text (the action
// lines and the block call of the permanent instructions). While operand
// text is dragged over such a figure, the word under the pointer is shown
// inverted (drop kind 4) and a drop replaces it.
#pragma once

#include <string>
#include <vector>

#include "graphics/figures/gr_obj.h"

class CGrTextItem : public CGrObj {
 public:
  CGrTextItem(int x, int y);
  ~CGrTextItem() override;

  // ---- overrides ---------------------------------------------------------------------
  void SetConnector(int x, int y, BOOL show, DWORD effect, IGrView* view, int format) override;
  void GetConnectorRect(CRect& rect) const override;
  void DrawConnector(CDC* dc, CGrDrawInfo* info) override;

  // ---- added -------------------------------------------------------------------------
  // Takes the held rectangles off the screen (inverting them once more).
  virtual void EraseTextMarker(CDC* dc, CGrDrawInfo* info, std::vector<CRect>& rects);
  // Shows the word under the point inverted: each figure kind finds the text
  // area and displayed text of its part there and calls DrawMarkerSteps.
  virtual void DrawTextMarker(CDC* dc, CGrDrawInfo* info, int x, int y, std::vector<CRect>& rects) = 0;

  // Finds the word under the point in the displayed text (lines separated
  // by "\r\n") drawn from (x0, y0), stores it with its position in the
  // unwrapped text, and answers the displayed text before it.
  std::string FindDropPosition(const std::string& text, int x0, int y0, int x, int y, CDC* dc);
  void SetDropWord(const std::string& word, int position) {
    m_dropWord = word;
    m_dropPosition = position;
  }
  const std::string& GetDropWord(int& position) const {
    position = m_dropPosition;
    return m_dropWord;
  }
  // Shows the word inverted with its top-left corner at (x, y).
  void InvertTextLines(const std::string& word, int x, int y, CDC* dc, std::vector<CRect>& rects);
  // Occurrences of part in text, without overlaps from the left.
  static int CountOccurrences(const std::string& text, const std::string& part);
  // The operand's four description texts through the document's compiler
  // connection; false without one.
  // The mode follows the error bar's tab (0 on tab 2, else 2), as `view` tells.
  BOOL GetOperandDescription(CModelDoc* doc, const std::string& operand, std::string& first, std::string& second,
                             std::string& third, std::string& fourth,
                             const IGrView* view = nullptr);

  const CPoint& GetLastDropPoint() const { return m_lastDropPoint; }
  std::vector<CRect>& MarkerRects() { return m_markerRects; }

 protected:
  // The common marker steps, given the text area of the part under the
  // point, its displayed text and its font.
  void DrawMarkerSteps(CDC* dc, CGrDrawInfo* info, const CRect& area, const std::string& text, CFont* font, int x,
                       int y, std::vector<CRect>& rects);

 private:
  // Its area is drawn again (with the drop marker, when one is shown).
  void InvalidateText(IGrView* view) const;
  std::string m_dropWord;
  int m_dropPosition = 0;
  CPoint m_lastDropPoint;
  std::vector<CRect> m_markerRects;
};
