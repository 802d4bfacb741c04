// The rubber-band selection of a condition control: while the container
// drags a band, each step combines the selection from before the band with
// the figures inside the current rectangle; accepting keeps the result,
// cancelling brings the selection from before back.
#pragma once

#include <optional>

#include "condition/common/selection_set.h"

namespace pel {

// How the band combines with the selection from before it.
enum class BandCombine : LONG { replace = 0, add = 1, toggle = 2 };
// What a call of the band does.
enum class BandStep : LONG { cancel = 0, move = 1, accept = 2 };

class CRubberBand {
 public:
  bool IsActive() const { return before_.has_value(); }

  // One step on `selection` over the figures of `graphic`; the rectangle is
  // in the graphic's units and may be reversed. S_OK when something is
  // selected afterwards, S_FALSE when not, E_UNEXPECTED for an unknown step
  // (the band ends, the selection stays).
  HRESULT Step(CSelectionSet& selection, const CGraphic& graphic, const CRect& rect, LONG combine, LONG step);
  // Forgets a running band without touching the selection (a rebuild makes
  // its figures invalid).
  void Drop() { before_.reset(); }

 private:
  void Combine(CSelectionSet& selection, const CGraphic& graphic, const CRect& rect, LONG combine);

  // The selection when the band started; set while it runs.
  std::optional<CSelectionSet> before_;
};

}  // namespace pel
