// The arithmetic of splitter windows: rows or columns ("tracks") with an
// ideal and a least size share a length with bars between them.
#pragma once

#include <vector>

namespace tk::ui {

struct SplitTrack {
  int ideal = -1;  // pixels; < 0: not set (an equal share)
  int min = 10;    // a track that would get less is hidden (0 pixels)
};

// The pixel sizes of the tracks in `total` pixels with `bar` pixels between
// two shown tracks. Every track but the last gets its ideal size (an equal
// share of the rest when unset), as far as the space goes; one that would
// get less than its least size gets 0 and its bar goes with it; the last
// track takes what remains.
std::vector<int> LayoutTracks(const std::vector<SplitTrack>& tracks, int total, int bar);

// Where the bar after track `index` lies (its first pixel), for sizes from
// LayoutTracks; -1 when that bar is not shown.
int BarPosition(const std::vector<int>& sizes, int index, int bar);

}  // namespace tk::ui
