// Version numbers of up to eight numeric parts, compared part by part, and
// the release test of the setup scripts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tk::setup {

class CVersion {
 public:
  CVersion() = default;
  virtual ~CVersion() = default;

  // Every run of digits is a part, anything else separates parts; missing
  // parts are 0, parts beyond the eighth are ignored. A run too large for 32
  // bits keeps its lowest 32 bits.
  void Parse(const std::string& text);

  bool operator<(const CVersion& o) const { return Compare(o) < 0; }
  bool operator>(const CVersion& o) const { return Compare(o) > 0; }
  bool operator<=(const CVersion& o) const { return Compare(o) <= 0; }
  bool operator==(const CVersion& o) const { return Compare(o) == 0; }

  const std::string& Text() const { return text_; }
  std::uint32_t Part(int i) const { return parts_[i]; }

 private:
  int Compare(const CVersion& o) const;

  std::string text_;
  std::array<std::uint32_t, 8> parts_{};
  int count_ = 0;
};

// -1: no release or an empty range; 0: below the lower bound; 1: inside; 2:
// above the upper bound (an upper bound of 0 is none).
int TestReleaseOf(const std::string& release, const std::string& lower, const std::string& upper);

}  // namespace tk::setup
