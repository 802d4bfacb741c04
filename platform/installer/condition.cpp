/*
 * Evaluates an installer condition while parsing it, without building a tree. Or, And, Not and
 * Comparison call one another from the loosest binding to the tightest, and Value reads a single
 * operand, asking the context's callbacks or the environment for named ones. They all advance the
 * shared position pos_. A syntax error is thrown from any depth and becomes MSICONDITION_ERROR in
 * EvaluateCondition.
 */
#include "platform/installer/condition.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace tk::installer {

namespace {

// The text is kept beside the number, because a number compared with a non-number is compared as
// text.
struct ConditionValue {
  std::string text;
  bool is_number = false;
  long long number = 0;
};

ConditionValue FromText(std::string text) {
  ConditionValue v;
  // A number is an optional minus and 1 to 18 digits, which always fit a long long: "-12" is -12,
  // while "-", "1.5" and a run of 19 digits stay text.
  std::size_t i = (text.size() > 1 && text[0] == '-') ? 1 : 0;
  bool digits = i < text.size() && text.size() - i <= 18;
  for (std::size_t k = i; digits && k < text.size(); ++k)
    digits = std::isdigit(static_cast<unsigned char>(text[k]));
  if (digits) {
    v.is_number = true;
    v.number = std::strtoll(text.c_str(), nullptr, 10);
  }
  v.text = std::move(text);
  return v;
}

struct ConditionSyntaxError : std::runtime_error {
  ConditionSyntaxError() : std::runtime_error("condition syntax") {}
};

class ConditionParser {
 public:
  ConditionParser(const std::string& s, const ConditionContext& c) : s_(s), c_(c) {}

  bool Parse() {
    bool v = Or();
    Skip();
    // Anything left over is an error, such as the second name in "A B".
    if (pos_ != s_.size()) throw ConditionSyntaxError();
    return v;
  }

 private:
  void Skip() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  // The keyword `word` next (not followed by a name character).
  bool Keyword(const char* word) {
    // On a mismatch only blanks have been consumed, so the caller can try something else. `word`
    // must be in capitals, as only the condition's characters are raised.
    Skip();
    std::size_t n = std::char_traits<char>::length(word);
    if (s_.size() - pos_ < n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (std::toupper(static_cast<unsigned char>(s_[pos_ + i])) != word[i]) return false;
    if (pos_ + n < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_ + n])) ||
                                 s_[pos_ + n] == '_' || s_[pos_ + n] == '.'))
      return false;
    pos_ += n;
    return true;
  }
  bool Or() {
    // In the loop the new operand stands left of ||, so it is parsed even when v is already true;
    // the other way round would skip it and leave pos_ in front of it. And does the same.
    bool v = And();
    while (Keyword("OR")) v = And() || v;
    return v;
  }
  bool And() {
    bool v = Not();
    while (Keyword("AND")) v = Not() && v;
    return v;
  }
  bool Not() {
    // Binds looser than a comparison: NOT A = 1 means NOT (A = 1).
    if (Keyword("NOT")) return !Not();
    return Comparison();
  }
  // A property holding 0 is a number and false, but the quoted literal "0" is non-empty text and
  // true.
  static bool Truth(const ConditionValue& v) { return v.is_number ? v.number != 0 : !v.text.empty(); }
  bool Comparison() {
    Skip();
    // A group yields a truth value, not an operand, so "(A) = 1" fails in Parse at the "=".
    if (pos_ < s_.size() && s_[pos_] == '(') {
      ++pos_;
      bool v = Or();
      Skip();
      if (pos_ >= s_.size() || s_[pos_] != ')') throw ConditionSyntaxError();
      ++pos_;
      return v;
    }
    ConditionValue left = Value();
    Skip();
    // Longer operators come first; otherwise "<=" would match "<" and Value would fail on the "=".
    static const char* const kOps[] = {"<=", ">=", "<>", "=", "<", ">"};
    for (const char* op : kOps) {
      if (s_.compare(pos_, std::char_traits<char>::length(op), op) != 0) continue;
      pos_ += std::char_traits<char>::length(op);
      ConditionValue right = Value();
      // 10 > 9 holds as numbers, but against the quoted "9" the texts are compared byte by byte
      // and 10 comes first.
      int cmp = left.is_number && right.is_number
                    ? (left.number < right.number ? -1 : left.number > right.number)
                    : left.text.compare(right.text);
      const std::string o = op;
      if (o == "=") return cmp == 0;
      if (o == "<>") return cmp != 0;
      if (o == "<") return cmp < 0;
      if (o == ">") return cmp > 0;
      if (o == "<=") return cmp <= 0;
      return cmp >= 0;
    }
    return Truth(left);
  }
  ConditionValue Value() {
    Skip();
    if (pos_ >= s_.size()) throw ConditionSyntaxError();
    const char c = s_[pos_];
    if (c == '"') {
      std::size_t end = s_.find('"', pos_ + 1);
      if (end == std::string::npos) throw ConditionSyntaxError();
      // Quoted text skips FromText and so is never a number; it cannot contain a quote, as there
      // is no escape.
      ConditionValue v;
      v.text = s_.substr(pos_ + 1, end - pos_ - 1);
      pos_ = end + 1;
      return v;
    }
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t start = pos_++;
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      ConditionValue v = FromText(s_.substr(start, pos_ - start));
      // Reached by a lone minus or by more than 18 digits.
      if (!v.is_number) throw ConditionSyntaxError();
      return v;
    }
    char prefix = 0;
    if (c == '$' || c == '?' || c == '&' || c == '!' || c == '%') {
      prefix = c;
      ++pos_;
    }
    std::size_t start = pos_;
    while (pos_ < s_.size() &&
           (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_' || s_[pos_] == '.'))
      ++pos_;
    if (start == pos_) throw ConditionSyntaxError();
    const std::string name = s_.substr(start, pos_ - start);
    std::optional<int> state;
    switch (prefix) {
      case '$':
      case '?':
        // The flag tells the two prefixes apart; without a callback there is no state.
        state = c_.component ? c_.component(name, prefix == '$') : std::nullopt;
        break;
      case '&':
      case '!':
        state = c_.feature ? c_.feature(name, prefix == '&') : std::nullopt;
        break;
      case '%': {
        const char* env = std::getenv(name.c_str());
        return FromText(env ? env : "");
      }
      default:
        return FromText(c_.property ? c_.property(name) : std::string());
    }
    // A missing state is empty text: false by itself, and unequal to any number.
    return state ? FromText(std::to_string(*state)) : ConditionValue{};
  }

  const std::string& s_;
  const ConditionContext& c_;
  std::size_t pos_ = 0;
};

}  // namespace

MSICONDITION EvaluateCondition(const std::string& condition, const ConditionContext& context) {
  // A blank condition is answered here, since the parser would reject it as a missing operand.
  if (condition.find_first_not_of(" \t\r\n") == std::string::npos) return MSICONDITION_NONE;
  try {
    return ConditionParser(condition, context).Parse() ? MSICONDITION_TRUE : MSICONDITION_FALSE;
  } catch (const ConditionSyntaxError&) {
    return MSICONDITION_ERROR;
  }
}

}  // namespace tk::installer
