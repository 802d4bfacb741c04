// The views a block window shows in its main pane and which of them can show
// a position of the chart (a search hit, a message's place).
#pragma once

// Chart views 1..5 and text views 6..8.
enum TqFrameViewKind {
  kViewOverview = 1,
  kViewSingleChain = 2,
  kViewOperandTable = 3,
  kViewStepDetail = 4,
  kViewPermanent = 5,
  kViewBlockText = 6,
  kViewCompileOptions = 7,
  kViewInterface = 8,
};

constexpr bool IsChartViewKind(int kind) { return kind >= kViewOverview && kind <= kViewPermanent; }
constexpr bool IsTextViewKind(int kind) { return kind >= kViewBlockText && kind <= kViewInterface; }

// Whether a view of `viewKind` shows positions of `positionKind` (kind 0:
// any view).
bool ViewShowsPosition(int viewKind, int positionKind);
// The view kind a block window opens for a position no view of it shows.
int ViewKindForPosition(int positionKind);

// View switch commands of the block window.
constexpr unsigned ID_VIEW_CHAIN = 32808;
constexpr unsigned ID_VIEW_SINGLE_CHAIN = 32809;
constexpr unsigned ID_VIEW_STEP_DETAIL = 32810;
constexpr unsigned ID_VIEW_PERMANENT = 32865;
constexpr unsigned ID_VIEW_BLOCK_PROPERTIES = 32980;
constexpr unsigned ID_VIEW_COMPILE_OPTIONS = 32981;
constexpr unsigned ID_VIEW_INTERFACE = 32982;
