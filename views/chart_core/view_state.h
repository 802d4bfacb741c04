// What a chart view keeps of its display besides the chart itself: the
// display state the block window keeps per view, the drawing options of
// the view's drawing information, and the settings the program hands to
// every view at once.
#pragma once

#include <array>

#include "platform/base/types.h"

// The display state of a view, nine 32-bit words in this order.
struct CViewState {
  LONG activeColours = 1;   // the drawing's active colour set
  LONG symbols = 1;         // operands shown by symbol
  LONG comments = 1;        // comments shown in this view
  LONG operandColumns = 1;  // the drawing's operand column width (taken only while columns are enabled)
  LONG operandList = 0;     // the operand lists drawn
  LONG editEnabled = 1;     // texts may be edited in place
  LONG crossReferences = 1;
  LONG autoFit = 0;  // the zoom follows the window's size
  LONG zoom = 100;   // percent

  static constexpr std::size_t kWords = 9;
  std::array<LONG, kWords> ToWords() const {
    return {activeColours,   symbols, comments, operandColumns, operandList, editEnabled,
            crossReferences, autoFit, zoom};
  }
  static CViewState FromWords(const std::array<LONG, kWords>& w) {
    return CViewState{w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]};
  }
  bool operator==(const CViewState&) const = default;
};

// The record the block window stores of a view and makes a view with:
// eight 32-bit words. The view kind, the view's position (the focus
// object's number, -1 for none, its location kind and sub-index, and the
// scroll origin in layout units, y in the high half), the zoom, the
// automatic fit, and whether the view was the window's active view.
using CViewRecord = std::array<LONG, 8>;
namespace view_record {
inline constexpr std::size_t kKind = 0, kObject = 1, kLocation = 2, kSubIndex = 3, kScroll = 4, kZoom = 5,
                             kAutoFit = 6, kActive = 7;
// Layout units stay below 32768 in both directions.
inline LONG PackScroll(LONG x, LONG y) {
  auto cut = [](LONG v) { return v < 0 ? 0 : v > 0x7FFF ? 0x7FFF : v; };
  return (cut(y) << 16) | cut(x);
}
inline LONG ScrollX(LONG packed) { return packed & 0x7FFF; }
inline LONG ScrollY(LONG packed) { return (packed >> 16) & 0x7FFF; }
}  // namespace view_record

// The options of a view's drawing information that its display state and
// the settings change.
struct CChartDrawOptions {
  BOOL activeColours = 1;
  BOOL symbols = 1;
  LONG operandColumns = 1;
  BOOL operandList = 0;
  BOOL crossReferences = 1;
  BOOL further = 1;  // the drawing's further display option
};

// The settings every view takes over, in this order: the operand lists,
// the further drawing option, the comments of the chain views and of the
// step detail view, the cross references, the symbols, the condition
// language (nonzero LAD, 0 FBD) and the print start pages of the chain
// views, the step detail view and the permanent view.
struct CViewSettings {
  LONG operandList = 0;
  LONG further = 1;
  LONG chainComments = 1;
  LONG detailComments = 1;
  LONG crossReferences = 1;
  LONG symbols = 1;
  LONG ladLanguage = 1;
  std::array<LONG, 3> startPages{-10, -10, -10};
};
