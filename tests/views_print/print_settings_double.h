// Printer settings for the print manager's tests: plain values.
#pragma once

#include <array>
#include <string>

#include "views/print/print_manager.h"

namespace printtest {

// Keeps the printer settings in public members: a test sets them directly, and the print manager
// reads and writes the same values through the interface. Indexes are not checked, so a switch or
// zoom must lie within its array.
class CSettingsDouble : public IPrinterSettings {
 public:
  std::string GetLetters() const override { return letters; }
  void SetLetters(const std::string& l) override { letters = l; }
  int GetSwitch(Switch which) const override { return switches[which]; }
  void SetSwitch(Switch which, int value) override { switches[which] = value; }
  int GetZoom(Zoom which) const override { return zooms[which]; }
  void SetZoom(Zoom which, int value) override { zooms[which] = value; }
  std::string GetStepRange() const override { return stepRange; }
  void SetStepRange(const std::string& text) override { stepRange = text; }
  int GetOrientation(char letter) const override { return across.find(letter) != std::string::npos ? 1 : 0; }
  // Compares what the setters can change. The orientation letters in across have no setter and are
  // left out, so settings that differ only there count as equal.
  bool operator==(const CSettingsDouble& o) const {
    return letters == o.letters && switches == o.switches && zooms == o.zooms && stepRange == o.stepRange;
  }

  std::string letters = "SDPLBCI";
  std::array<int, kNotation + 1> switches{1, 1, 1, 1, 0, 1, 0, 0, 2};
  std::array<int, 3> zooms{0, 0, 0};
  std::string stepRange;
  // The view letters whose pages print across.
  std::string across;
};

}  // namespace printtest
