/*
 * Splits condition text into tokens in one pass from left to right. ScanConditionText clears the
 * output and runs a Scanner, whose Run loop skips blanks and lets Next choose a reader by the
 * first byte. Each reader moves pos_ past what it used and pushes one token, or calls Fail, which
 * records the problem and stops the scan. Tokens pushed before a failure stay in the output,
 * without an end token.
 */
#include "condition/model/text/cond_text_lexer.h"

#include <array>
#include <utility>

namespace zem {

namespace {

bool IsWordChar(unsigned char c) {
  // Signs and square brackets count as word bytes, so A-1 and B[3] are each one operand. Bytes
  // above 127 do not, so an accented letter passes only inside quotes.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '%' || c == '+' ||
         c == '-' || c == '?' || c == '[' || c == ']' || c == '_';
}
bool IsBlank(unsigned char c) { return c == 9 || c == 10 || c == 13 || c == 32; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// A "#" or ":" that is followed by one of these starts a word.
bool StartsWordAfterMark(unsigned char c) { return IsWordChar(c) || c == '#' || c == ':'; }
// Bytes that end an operand.
bool EndsOperand(unsigned char c) {
  // These bytes stop the run without being consumed, and Next reads them afterwards: A/IN gives
  // the operand A, a slash and the keyword IN.
  switch (c) {
    case '!':
    case '&':
    case '(':
    case ')':
    case ',':
    case '/':
    case '<':
    case '=':
    case '>':
    case '@':
    case '^':
    case '|':
      return true;
    default:
      return IsBlank(c);
  }
}

// Names are in upper case because CondTextKeyword folds the word before comparing. The longest
// have 8 letters, the limit tested there, so a longer keyword needs that limit raised.
constexpr std::array<std::pair<std::string_view, CondToken>, 15> kKeywords{{
    {"OR", CondToken::kOr},
    {"XOR", CondToken::kXor},
    {"AND", CondToken::kAnd},
    {"NOT", CondToken::kNot},
    {"COIL", CondToken::kCoil},
    {"COMPARE", CondToken::kCompare},
    {"EDGE", CondToken::kEdge},
    {"POS", CondToken::kPos},
    {"NEG", CondToken::kNeg},
    {"MIDLINE", CondToken::kMidline},
    {"FUNCTION", CondToken::kFunction},
    {"INSTANCE", CondToken::kInstance},
    {"IN", CondToken::kIn},
    {"OUT", CondToken::kOut},
    {"INOUT", CondToken::kInOut},
}};

class Scanner {
 public:
  Scanner(std::string_view text, std::vector<CondTextToken>* tokens, CondTextDiagnostic* diagnostic)
      : s_(text), tokens_(tokens), diagnostic_(diagnostic) {}

  bool Run() {
    for (;;) {
      while (pos_ < s_.size() && IsBlank(At(pos_))) ++pos_;
      if (pos_ >= s_.size()) {
        Push(CondToken::kEnd, pos_);
        return true;
      }
      if (!Next()) return false;
    }
  }

 private:
  unsigned char At(size_t i) const { return i < s_.size() ? static_cast<unsigned char>(s_[i]) : 0; }
  bool Has(size_t i) const { return i < s_.size(); }
  void Push(CondToken kind, size_t at, std::string text = {}, std::int32_t id = 0) {
    tokens_->push_back({kind, std::move(text), id, at});
  }
  bool Fail(CondTextProblem problem, size_t at) {
    diagnostic_->problem = problem;
    diagnostic_->position = at;
    return false;
  }

  // One token from pos_ (not a blank, not the end).
  bool Next() {
    const size_t at = pos_;
    const unsigned char c = At(pos_);
    switch (c) {
      case '!':
        return Single(CondToken::kNot);
      case '&':
        return Single(CondToken::kAnd);
      case '|':
        return Single(CondToken::kOr);
      case '^':
        return Single(CondToken::kXor);
      case '(':
        return Single(CondToken::kOpen);
      case ')':
        return Single(CondToken::kClose);
      case ',':
        return Single(CondToken::kComma);
      case '/':
        return Single(CondToken::kSlash);
      case ':':
        if (Has(pos_ + 1) && At(pos_ + 1) == '=') {
          pos_ += 2;
          Push(CondToken::kAssign, at);
          return true;
        }
        if (Has(pos_ + 1) && StartsWordAfterMark(At(pos_ + 1))) return Operand();
        return Single(CondToken::kColon);
      case '#':
        if (Has(pos_ + 1) && At(pos_ + 1) == '"') return HashQuoted();
        if (Has(pos_ + 1) && StartsWordAfterMark(At(pos_ + 1))) return Operand();
        return Single(CondToken::kHash);
      case '@':
        return Number();
      case '=':
        // A lone "=" takes no type letter: "==I" is one comparator, while "=I" is "=" followed by
        // the operand I.
        if (Has(pos_ + 1) && At(pos_ + 1) == '=') return Comparator(2);
        ++pos_;
        Push(CondToken::kAssignCoil, at, "=");
        return true;
      case '<':
        return Comparator(Has(pos_ + 1) && (At(pos_ + 1) == '=' || At(pos_ + 1) == '>') ? 2 : 1);
      case '>':
        return Comparator(Has(pos_ + 1) && At(pos_ + 1) == '=' ? 2 : 1);
      default:
        if (IsWordChar(c) || c == '.' || c == '"') return Operand();
        return Fail(CondTextProblem::kIllegalCharacter, at);
    }
  }

  bool Single(CondToken kind) {
    Push(kind, pos_);
    ++pos_;
    return true;
  }

  bool Comparator(size_t length) {
    const size_t at = pos_;
    pos_ += length;
    if (Has(pos_)) {
      // One capital type letter directly behind the operator belongs to it, so ">=I" is a single
      // token. An operand starting with such a letter needs a blank before it: ">IN1" gives ">I"
      // and then N1.
      const unsigned char letter = At(pos_);
      if (letter == 'D' || letter == 'I' || letter == 'R' || letter == 'X') ++pos_;
    }
    Push(CondToken::kCmp, at, std::string(s_.substr(at, pos_ - at)));
    return true;
  }

  bool Number() {
    const size_t at = pos_;
    size_t i = pos_ + 1;
    const bool negative = Has(i) && At(i) == '-';
    if (negative) ++i;
    if (!Has(i) || !IsDigit(At(i))) return Fail(CondTextProblem::kIllegalCharacter, at);
    // The magnitude may reach 2^31 for a negative number only.
    const std::int64_t limit = negative ? std::int64_t{2147483648} : std::int64_t{2147483647};
    std::int64_t value = 0;
    for (; Has(i) && IsDigit(At(i)); ++i) {
      value = value * 10 + (At(i) - '0');
      // Tested after each digit, so value never exceeds ten times the limit plus nine and the
      // 64-bit sum cannot overflow, however many digits follow.
      if (value > limit) return Fail(CondTextProblem::kNumberRange, at);
    }
    pos_ = i;
    Push(CondToken::kId, at, {}, static_cast<std::int32_t>(negative ? -value : value));
    return true;
  }

  // "#\"" up to the first "\"#": the text between them.
  bool HashQuoted() {
    const size_t at = pos_;
    // The search starts behind the opening quote; otherwise the text #"# would count that quote as
    // its own closing mark.
    const size_t end = s_.find("\"#", pos_ + 2);
    if (end == std::string_view::npos) return Fail(CondTextProblem::kIllegalCharacter, s_.size());
    // Pushed without a keyword test, so #"AND"# stays an operand with the text AND. Blanks between
    // the marks are kept, and #""# gives an empty operand.
    Push(CondToken::kOperand, at, std::string(s_.substr(at + 2, end - at - 2)));
    pos_ = end + 2;
    return true;
  }

  // A run of words, dots and quoted parts; a keyword when the whole run is
  // one.
  bool Operand() {
    const size_t at = pos_;
    // Tells whether a "#" or ":" would continue a word or start one. Dots and quoted parts reset
    // it, so A."x y".#b is scanned as one operand.
    bool inWord = false;
    while (Has(pos_)) {
      const unsigned char c = At(pos_);
      if (IsWordChar(c)) {
        inWord = true;
        ++pos_;
      } else if (c == '#' || c == ':') {
        // Inside a word the mark is taken whatever follows it. An assignment after a word
        // therefore needs a blank in front: "A :=" gives A and kAssign, but "A:=" gives the
        // operand "A:" and a lone "=".
        if (!inWord) {
          if (!Has(pos_ + 1) || !StartsWordAfterMark(At(pos_ + 1)))
            return Fail(CondTextProblem::kIllegalCharacter, pos_);
          inWord = true;
        }
        ++pos_;
      } else if (c == '.') {
        inWord = false;
        ++pos_;
      } else if (c == '"') {
        const size_t close = s_.find('"', pos_ + 1);
        // An unclosed quote is reported at the end of the text, not where the quote opened.
        if (close == std::string_view::npos) return Fail(CondTextProblem::kIllegalCharacter, s_.size());
        pos_ = close + 1;
        inWord = false;
      } else if (EndsOperand(c)) {
        break;
      } else {
        return Fail(CondTextProblem::kIllegalCharacter, pos_);
      }
    }
    std::string text(s_.substr(at, pos_ - at));
    // The whole run is tested, quotes included: "and" written bare is a keyword, but AND.x and a
    // quoted "AND" are operands.
    const CondToken keyword = CondTextKeyword(text);
    if (keyword != CondToken::kOperand)
      Push(keyword, at);
    else
      Push(CondToken::kOperand, at, std::move(text));
    return true;
  }

  std::string_view s_;
  size_t pos_ = 0;
  std::vector<CondTextToken>* tokens_;
  CondTextDiagnostic* diagnostic_;
};

}  // namespace

CondToken CondTextKeyword(std::string_view word) {
  if (word.size() > 8) return CondToken::kOperand;
  std::string upper(word);
  for (char& ch : upper) {
    // Folds ASCII letters only, so the result does not depend on the locale.
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  for (const auto& [name, token] : kKeywords)
    if (upper == name) return token;
  return CondToken::kOperand;
}

bool ScanConditionText(std::string_view ansi, std::vector<CondTextToken>* tokens,
                       CondTextDiagnostic* diagnostic) {
  tokens->clear();
  // Gives Fail somewhere to write when the caller passes no diagnostic.
  CondTextDiagnostic ignored;
  return Scanner(ansi, tokens, diagnostic ? diagnostic : &ignored).Run();
}

}  // namespace zem
