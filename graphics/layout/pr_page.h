// One printed page of a layout: its rectangle in layout units, the
// figures it shows (a list the page owns; the figures belong to the
// builder) and the numbers of the page and of its four neighbours.
#pragma once

#include <memory>
#include <string>

#include "graphics/figures/gr_list.h"
#include "platform/base/geometry.h"

enum class PageSide { kAbove, kBelow, kLeft, kRight };

class CPrPage {
 public:
  CPrPage() = default;
  explicit CPrPage(const CRect& rect) : m_rect(rect) {}

  const CRect& GetRect() const { return m_rect; }
  void SetRect(const CRect& rect) { m_rect = rect; }

  // The page's figures; an empty list before the page is filled.
  CGrList& Figures() { return *m_figures; }
  const CGrList& Figures() const { return *m_figures; }
  bool HasFigures() const { return !m_figures->empty(); }
  // Replaces the figure list (the old one goes).
  void SetFigures(std::unique_ptr<CGrList> figures) { m_figures = figures ? std::move(figures) : std::make_unique<CGrList>(); }

  // 0 where there is none.
  int number = 0;
  int above = 0;
  int below = 0;
  int left = 0;
  int right = 0;

  int Neighbour(PageSide side) const;
  // The text a page reference shows for a neighbour: the decimal number of
  // offset + the neighbour's number, so that numbers run on over all views
  // of a print job; empty when there is no neighbour (a number below 1).
  std::string NeighbourText(PageSide side, int offset) const;

 private:
  CRect m_rect;
  std::unique_ptr<CGrList> m_figures = std::make_unique<CGrList>();
};
