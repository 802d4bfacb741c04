// The host's print layout of a document: the record its print layout
// library lays the pages out by. Its long attributes are kept by number;
// attribute 71 is the page orientation, which the layout applies to the
// paper of every page it lays out.
#pragma once

#include <map>
#include <optional>

class CPrintLayout {
 public:
  static constexpr int kOrientation = 71;
  static constexpr long kPortrait = 1;
  static constexpr long kLandscape = 2;
  static constexpr int kOk = 0;
  static constexpr int kRefused = -1;

  CPrintLayout() { m_long[kOrientation] = kPortrait; }

  // Sets a long attribute. The record knows only its own attributes; an
  // unknown one, or an orientation other than portrait or landscape, is
  // refused (kRefused) and nothing changes.
  int SetLongAttribute(int id, long value);
  // The attribute's value; none for an attribute the record does not know.
  std::optional<long> GetLongAttribute(int id) const;

  bool IsLandscape() const { return m_long.at(kOrientation) == kLandscape; }
  // Turns a sheet (width and height in any unit) as the orientation asks:
  // the longer side across for landscape, down for portrait.
  void ApplyTo(int& width, int& height) const;

 private:
  std::map<int, long> m_long;
};
