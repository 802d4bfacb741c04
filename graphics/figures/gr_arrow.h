// The page-reference figure of a printed page: arrows with the page
// numbers of the neighbour pages above, below, left and right, numbered on
// over all views of a print job.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "graphics/figures/gr_obj.h"

// The print job as the page references see it; the print manager
// implements it.
class IGrPrintJob {
 public:
  virtual ~IGrPrintJob() = default;
  // Whether the job prints a chart view (none: the arrows point inwards).
  virtual bool HasChartView() const = 0;
  // Whether the host's documentation tool started the job (inward arrows).
  virtual bool IsStartedByDocumentationTool() const = 0;
  // The printed area of the page in device units.
  virtual CRect GetPrintedArea() const = 0;
  // The clip rectangle of a page in logical units.
  virtual CRect GetPageClipRect(const void* page) const = 0;
  // Pages printed before this view in the job.
  virtual int GetAbsolutePageOffset() const = 0;
  virtual BOOL GetPrintFlag() const = 0;
};

class CGrArrow : public CGrObj {
 public:
  enum Side { kAbove = 0, kBelow = 1, kLeft = 2, kRight = 3 };
  // The neighbour page numbers above, below, left and right (below 1: none).
  CGrArrow(const void* page, IGrPrintJob* job, const std::array<int, 4>& neighbours);

  CLObject* GetModelObject() const override { return nullptr; }
  void DrawContent(CDC* dc, CGrDrawInfo* info) override;
  int GetHitRects(std::vector<CRect>& rects) const override {
    rects.clear();
    return 0;
  }

  const std::string& GetText(Side side) const { return m_texts[side]; }

  // One arrow: its triangle, its text rectangle and DrawText format.
  struct Shape {
    std::array<POINT, 3> triangle;
    CRect textRect;
    UINT format = 0;
    std::string text;
  };
  // The arrows of an area (logical units) for the given character width and
  // height of the arrow font; `printing` adds the font's descent to the top
  // text. Arrows without a neighbour are left out.
  std::vector<Shape> Shapes(const CRect& area, double cw, double ch, bool inward, bool printing,
                            double descent) const;

 private:
  const void* m_page;
  IGrPrintJob* m_job;
  BOOL m_printFlag = FALSE;
  std::array<int, 4> m_neighbours;
  std::array<std::string, 4> m_texts;
};
