// The stored state of one docking bar: where it docks or floats, its sizes,
// the bars docked beside it, the toolkit's sizes and the tab to select in a
// tabbed bar. Block windows keep it in their layout ("IfxBar"), so its byte
// form is fixed: the fields in order, 32-bit values and points, the count of
// docked bars as a 16-bit value.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/base/archive.h"
#include "platform/base/geometry.h"

struct TqSECControlBarInfoEx {
  DWORD barId = 0;
  DWORD visible = 1;
  DWORD floating = 0;
  DWORD horizontal = 1;
  CPoint position;
  DWORD mruWidth = 32767;
  DWORD docking = 0;
  DWORD mruDockBarId = 0;
  CRect mruDockRect;
  DWORD mruFloatStyle = 0;
  CPoint mruFloatPosition;
  DWORD toolkitValue = 0;
  std::vector<DWORD> dockedBarIds;  // at most 65535
  std::array<DWORD, 3> toolkitValues1{};
  std::array<CPoint, 3> toolkitSizes1{};
  std::array<DWORD, 4> toolkitValues2{};
  CPoint toolkitSize2;
  std::array<DWORD, 3> toolkitValues3{};
  std::array<CPoint, 2> toolkitSizes3{};
  CRect toolkitRect;
  DWORD selectedTab = 0;

  bool operator==(const TqSECControlBarInfoEx&) const = default;

  // Storing writes the fields; loading replaces them only when the whole
  // record was read (a cut record throws CArchiveException and leaves the
  // object as it was).
  void Serialize(CArchive& ar);
};

// The record as the bytes of a registry value, and read back; nothing when
// the bytes do not hold a whole record.
std::vector<BYTE> StoreBarInfo(const TqSECControlBarInfoEx& info);
std::optional<TqSECControlBarInfoEx> ReadBarInfo(const std::vector<BYTE>& bytes);
