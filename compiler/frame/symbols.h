// The step and transition symbol tables of an instance.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tk::comp {

class Options;
class IfxLink;

// Name rules shared with the interface link: letters, digits and single
// underscores, a letter first, no '_' last, at most 24 characters, no
// reserved word and no FB/SFB/UDT followed by digits only.
bool IsValidName(std::string_view name);
bool IsReservedName(std::string_view name);

// Steps, and likewise transitions, of one block: at most 250 besides the
// fixed head TqS_0 (TqT_0), 251 with it. The symbol tables refuse the 251st
// definition (101, 102), and the chart analyser and the limits check refuse a
// chart with more (the same codes), so the editor never defines what the
// compile then rejects.
constexpr int32_t kMaxElements = 250;

class SymbolTable {
 public:
  static constexpr int kEntries = 252;
  static constexpr int kNone = 255;

  struct Entry {
    int32_t number = -1;
    std::string name;
    std::string operand;
    std::string text;  // steps only
  };

  // steps: true for the step table ("TqS"), false for transitions ("TqT").
  SymbolTable(bool steps, const Options& options);

  void SetOther(const SymbolTable* other) { other_ = other; }
  void SetLink(const IfxLink* link) { link_ = link; }

  // Codes: 0, 201, 202, 205, 206, 101 (steps) or 102 (transitions).
  int32_t Define(int32_t number, std::string_view name, const char* comment = nullptr);
  int32_t Rename(int32_t number, std::string_view name);
  int32_t Renumber(std::string_view name, int32_t number);
  int32_t Remove(int32_t number);
  int32_t Rank(int32_t number) const;
  void Reset();

  const Entry& At(int index) const;  // index >= 252: a free entry
  int IndexOfNumber(int32_t number) const;
  int IndexOfName(std::string_view name) const;
  int32_t NumberOfName(std::string_view name) const;
  bool HoldsName(std::string_view name) const { return IndexOfName(name) != kNone; }

  // Names compare without regard to the case of ASCII letters.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const;
  };
  struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };

 private:
  int32_t CheckName(std::string_view name) const;
  // The same for a name that IsValidName accepted.
  int32_t CheckValidName(std::string_view name) const;
  // The entry's operand from its index and name.
  void SetOperand(int index);
  void Index(int index);
  void Unindex(int index);

  bool steps_;
  const Options& options_;
  const SymbolTable* other_ = nullptr;
  const IfxLink* link_ = nullptr;
  std::array<Entry, kEntries> entries_;
  // The entries in use by name: names are looked up for every operand
  // checked.
  std::unordered_map<std::string, int, NameHash, NameEqual> byName_;
  // The entry of each number in use (numbers are 0 to 999), and no free
  // entry lies below firstFree_: renumbering removes and defines hundreds.
  static constexpr int32_t kNumbers = 1000;
  std::array<uint8_t, kNumbers> byNumber_{};
  int firstFree_ = 1;
};

}  // namespace tk::comp
