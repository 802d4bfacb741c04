/*
 * Runs a band selection as a series of steps around one snapshot, before_. The first move takes
 * it, and each move recomputes the selection from it, so a shrinking band lets figures go again.
 * Cancel or accept ends the run.
 */
#include "condition/common/rubber_band.h"

namespace pel {

void CRubberBand::Combine(CSelectionSet& selection, const CGraphic& graphic, const CRect& rect,
                          LONG combine) {
  CSelectionSet inBand(selection);
  inBand.Clear();
  inBand.SelectInRect(graphic, rect.left, rect.top, rect.right, rect.bottom, true);
  // Marks follow the new membership: clear the old, set the new.
  selection.UnmarkAll();
  // Toggle needs this: a figure in both sets was just marked by SelectInRect but drops out of the
  // result. With {A, B} before and {B, C} in the band, B loses its mark here.
  before_->UnmarkAll();
  switch (static_cast<BandCombine>(combine)) {
    case BandCombine::add:
      selection = before_->Union(inBand);
      break;
    case BandCombine::toggle:
      selection = before_->SymmetricDifference(inBand);
      break;
    case BandCombine::replace:
    default:
      selection = inBand;
      break;
  }
  selection.MarkAll();
}

HRESULT CRubberBand::Step(CSelectionSet& selection, const CGraphic& graphic, const CRect& rect, LONG combine,
                          LONG step) {
  switch (static_cast<BandStep>(step)) {
    case BandStep::move:
      if (!before_) before_.emplace(selection);
      Combine(selection, graphic, rect, combine);
      break;
    case BandStep::cancel:
      if (before_) {
        selection.UnmarkAll();
        selection = *before_;
        selection.MarkAll();
        before_.reset();
      }
      break;
    case BandStep::accept:
      before_.reset();
      break;
    default:
      before_.reset();
      return E_UNEXPECTED;
  }
  return selection.IsEmpty() ? S_FALSE : S_OK;
}

}  // namespace pel
