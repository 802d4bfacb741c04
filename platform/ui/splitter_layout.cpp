#include "platform/ui/splitter_layout.h"

#include <algorithm>

namespace tk::ui {

std::vector<int> LayoutTracks(const std::vector<SplitTrack>& tracks, int total, int bar) {
  const int n = static_cast<int>(tracks.size());
  std::vector<int> sizes(tracks.size(), 0);
  if (n == 0) return sizes;
  int left = std::max(0, total);
  int unset = 0, wanted = 0;
  for (int i = 0; i + 1 < n; ++i) {
    if (tracks[i].ideal < 0) ++unset;
    else wanted += tracks[i].ideal;
  }
  // Unset tracks share what the set ones leave, with the last track.
  const int share = unset > 0 ? std::max(0, (left - wanted - (n - 1) * bar) / (unset + 1)) : 0;
  for (int i = 0; i + 1 < n; ++i) {
    const int want = tracks[i].ideal < 0 ? share : tracks[i].ideal;
    int size = std::min(want, left - bar);  // leaves room for its bar
    if (size < tracks[i].min || size <= 0) {
      sizes[i] = 0;  // hidden, without its bar
      continue;
    }
    sizes[i] = size;
    left -= size + bar;
  }
  sizes[n - 1] = std::max(0, left);
  return sizes;
}

int BarPosition(const std::vector<int>& sizes, int index, int bar) {
  if (index < 0 || index + 1 >= static_cast<int>(sizes.size()) || sizes[index] == 0) return -1;
  int pos = 0;
  for (int i = 0; i <= index; ++i) pos += sizes[i] + (sizes[i] > 0 && i < index ? bar : 0);
  return pos;
}

}  // namespace tk::ui
