// The messages of a block source import: notes and warnings (numbers below
// 7100) and errors (7100 and above), each list of fixed size, with the
// place in the chart or in the source text they refer to.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "front/message_numbers.h"

// One message: the kind of place (100 the block, 200 a step, 300 a
// transition, 900 a place in the source text), the step or transition
// number, the source line (0 without one), the number and a word of the
// source.
struct CImportMessageItem {
  int kind = 0;
  int value = 0;
  int line = 0;
  int number = 0;
  std::string text;
  bool operator==(const CImportMessageItem&) const = default;
};

class CImportMessages {
 public:
  static constexpr int kMaxWarnings = 50;
  // The errors' last place holds the overflow mark.
  static constexpr int kMaxErrors = 51;
  static constexpr int kFirstError = 7100;
  // Recorded once, as an error, when the 51st warning comes.
  static constexpr int kWarningOverflow = kMsgImportWarningOverflow;
  // Fills the errors' last place when they overflow.
  static constexpr int kErrorOverflow = kMsgImportErrorOverflow;

  // A number of 0 is ignored. A negative value counts as 0 for places
  // other than the block.
  void Add(int number, int value, int kind);
  // A message about a place in the source text (kind 900, value 0).
  void AddText(int number, int line, const std::string& text);
  void Clear();

  const CImportMessageItem* GetWarnings(uint16_t& count) const {
    count = m_warningCount;
    return m_warnings.data();
  }
  const CImportMessageItem* GetErrors(uint16_t& count) const {
    count = m_errorCount;
    return m_errors.data();
  }
  uint16_t GetWarningCount() const { return m_warningCount; }
  uint16_t GetErrorCount() const { return m_errorCount; }
  // The highest warning number, or the last error's once there is one.
  int32_t GetLastNumber() const { return m_last; }
  // An error (or the warning overflow) was recorded.
  bool HasFailed() const { return m_last >= kFirstError; }
  bool IsEmpty() const { return m_warningCount == 0 && m_errorCount == 0; }

 private:
  void Record(const CImportMessageItem& item);

  std::array<CImportMessageItem, kMaxWarnings> m_warnings{};
  std::array<CImportMessageItem, kMaxErrors> m_errors{};
  uint16_t m_warningCount = 0;
  uint16_t m_errorCount = 0;
  int32_t m_last = 0;
  bool m_warningsOverflowed = false;
};
