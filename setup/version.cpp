/*
 * Reads the digit runs of a version text into eight fixed parts, orders two versions by the first
 * part that differs, and places a release against two bounds through those comparisons.
 */
#include "setup/version.h"

#include <algorithm>

namespace tk::setup {

void CVersion::Parse(const std::string& text) {
  text_ = text;
  count_ = 0;
  std::size_t pos = 0;
  // Visits all eight parts even after the text has ended, so nothing of an earlier Parse survives:
  // "5.1" gives 5, 1 and six zeros.
  for (std::uint32_t& part : parts_) {
    while (pos < text.size() && (text[pos] < '0' || text[pos] > '9')) ++pos;
    std::uint32_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
      value = value * 10u + static_cast<std::uint32_t>(text[pos++] - '0');
    part = value;
    ++count_;
  }
}

int CVersion::Compare(const CVersion& o) const {
  const int n = std::max(count_, o.count_);
  for (int i = 0; i < n; ++i)
    if (parts_[i] != o.parts_[i]) return parts_[i] < o.parts_[i] ? -1 : 1;
  return 0;
}

int TestReleaseOf(const std::string& release, const std::string& lower, const std::string& upper) {
  CVersion r, l, u, zero;
  r.Parse(release);
  l.Parse(lower);
  u.Parse(upper);
  zero.Parse("0.0");
  if (!(zero < r) || !(l <= u)) return -1;
  int result = r < l ? 0 : 1;
  if (zero < u && u < r) result = 2;
  return result;
}

}  // namespace tk::setup
