#include "platform/base/print_description.h"

#include <charconv>
#include <span>

namespace tk {

namespace {

constexpr int kFirstStep = 1;
constexpr int kLastStep = 999;

// Where each number of a version goes; -1: read and not used.
constexpr int kSlots51[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr int kSlots3[] = {0, 1, 2, -1, 3, 4, 5, 6, 7, -1, 8, 9, 11};

// An optional "-" and digits that fit an int, at the start of `text`;
// answers the characters taken (0: no number).
std::size_t LeadingNumber(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc()) return 0;
  return static_cast<std::size_t>(ptr - text.data());
}

PrintDescriptionResult Refused(PrintDescriptionStatus status, std::string error) {
  return {status, std::move(error)};
}

}  // namespace

PrintDescriptionResult ReadPrintDescription(std::string_view text, PrintDescription& out) {
  out = PrintDescription{};
  if (text.size() > kMaxPrintDescriptionLength)
    return Refused(PrintDescriptionStatus::kTooLong, "The print description is too long.");
  if (!text.starts_with(kPrintDescriptionPrefix))
    return Refused(PrintDescriptionStatus::kNoPrefix, "The text is no print description.");
  std::string_view rest = text.substr(kPrintDescriptionPrefix.size());
  std::span<const int> slots;
  if (rest.starts_with("51_")) {
    out.version = 51;
    slots = kSlots51;
    rest.remove_prefix(3);
  } else if (rest.starts_with("3_")) {
    out.version = 3;
    slots = kSlots3;
    rest.remove_prefix(2);
  } else {
    return Refused(PrintDescriptionStatus::kUnknownVersion, "The print description has an unknown version.");
  }

  std::size_t pos = 0;
  for (; pos < rest.size() && rest[pos] != '_'; ++pos) {
    if (out.letters.size() == kMaxPrintLetters)
      return Refused(PrintDescriptionStatus::kTooManyLetters, "The print description names too many views.");
    out.letters += rest[pos];
  }
  rest.remove_prefix(pos < rest.size() ? pos + 1 : pos);

  for (const int slot : slots) {
    int value = 0;
    const std::size_t taken = LeadingNumber(rest, value);
    if (taken == 0) return {};
    if (slot >= 0) out.fields[static_cast<std::size_t>(slot)] = value;
    if (taken == rest.size() || rest[taken] != '_') return {};
    rest.remove_prefix(taken + 1);
  }
  out.text = std::string(rest);
  return {};
}

std::optional<char> UnknownPrintLetter(std::string_view letters) {
  const std::size_t at = letters.find_first_not_of(kPrintViewLetters);
  if (at == std::string_view::npos) return std::nullopt;
  return letters[at];
}

std::string WritePrintDescription(const PrintDescription& description) {
  std::string out = "TKR_51_" + description.letters + "_";
  for (const std::optional<int>& field : description.fields) out += std::to_string(field.value_or(0)) + "_";
  return out + description.text.value_or(std::string());
}

std::optional<std::set<std::string>> ParseStepRange(std::string_view text, std::string* error) {
  auto refuse = [&](std::string why) -> std::optional<std::set<std::string>> {
    if (error != nullptr) *error = std::move(why);
    return std::nullopt;
  };
  if (text.size() > kMaxPrintDescriptionLength) return refuse("The step range is too long.");
  std::set<std::string> steps;
  std::string token;
  int last = 0;  // the number entered last
  bool rangeOpen = false;
  // Ends the current entry: `token` is added, and when a range is open the
  // numbers between its first and its last.
  auto endEntry = [&](bool opensRange) -> bool {
    if (token.empty()) return !rangeOpen && !opensRange;  // an empty entry selects nothing
    int value = 0;
    if (token.size() > 9 || LeadingNumber(token, value) != token.size() || value < kFirstStep ||
        value > kLastStep)
      return false;
    if (rangeOpen)
      for (int n = last + 1; n < value; ++n) steps.insert(std::to_string(n));
    steps.insert(token);
    last = value;
    token.clear();
    rangeOpen = opensRange;
    return true;
  };
  for (const char ch : text) {
    if (ch == ' ') continue;
    if (ch >= '0' && ch <= '9') {
      if (token.size() > 9) return refuse("A step number of the step range is not within 1 to 999.");
      token += ch;
    } else if (ch == '-' || ch == ';') {
      if (ch == '-' && rangeOpen) return refuse("A range of the step range has two ends.");
      if (!endEntry(ch == '-'))
        return refuse(token.empty() ? "A range of the step range lacks a step number."
                                    : "A step number of the step range is not within 1 to 999.");
    } else {
      return refuse("The step range holds the character \"" + std::string(1, ch) + "\".");
    }
  }
  if (!token.empty() || rangeOpen) {
    if (!endEntry(false))
      return refuse(token.empty() ? "A range of the step range lacks a step number."
                                  : "A step number of the step range is not within 1 to 999.");
  }
  return steps;
}

}  // namespace tk
