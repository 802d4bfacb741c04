/*
 * Two hand-kept tables relate position kinds to views: one tests a given view, the other picks the
 * view to open. Change them together, so that a picked view also passes the test.
 */
#include "views/frames/view_kinds.h"

#include <algorithm>
#include <initializer_list>

namespace {
bool In(int kind, std::initializer_list<int> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}
}  // namespace

bool ViewShowsPosition(int viewKind, int positionKind) {
  if (positionKind == 0) return true;
  switch (viewKind) {
    case kViewOverview:
      return In(positionKind, {1, 2, 4, 5, 9, 10});
    case kViewSingleChain:
      return In(positionKind, {1, 2, 4, 5, 8, 9, 10, 11, 18});
    case kViewStepDetail:
      return (positionKind >= 3 && positionKind <= 11) || positionKind == 18 || positionKind == 19;
    case kViewPermanent:
      return positionKind >= 13 && positionKind <= 17;
    default:
      return false;
  }
}

// Where several views show a kind, the overview goes before the single chain and that before the
// step detail: 4 gives the overview, 8 the single chain, 3 the step detail.
int ViewKindForPosition(int positionKind) {
  if (In(positionKind, {3, 6, 7, 19})) return kViewStepDetail;
  if (In(positionKind, {8, 11, 18})) return kViewSingleChain;
  if (positionKind >= 13 && positionKind <= 17) return kViewPermanent;
  return kViewOverview;
}
