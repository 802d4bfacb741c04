/*
 * Cuts a line into tokens and sorts them into three lists. CTokenManager::Tokenize calls NextToken
 * repeatedly on the rest of the text, shifts the positions it gets back to those of the whole
 * line, and asks the tokenizer for the kind of each token. CSimpleTokenizer holds only its fixed
 * tables, so a call keeps no state for the next one. FindOperand searches the operands of the last
 * Tokenize.
 */
#include "model/string_tokenizer.h"

#include <cctype>

#include "model/model_common.h"
#include "platform/base/codepage.h"

namespace {

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The cast keeps UTF-8 bytes above 127 from reaching toupper as negative values, for which it
    // is undefined.
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

using model_detail::IsBlank;

}  // namespace

CSimpleTokenizer::CSimpleTokenizer()
    : m_separators(" ,()"),
      m_functionNames{"BCD_TO_NUM", "NUM_TO_BCD", "INT_TO_DINT", "DINT_TO_REAL", "ROUND", "TRUNC", "NEG", "ABS",
                      "SQR",        "SQRT",       "LN",          "EXP",          "SIN",   "ASIN",  "COS", "ACOS",
                      "TAN",        "ATAN",       "NOT",         "RLDA",         "RRDA",  "SWAP",  "MOD", "AND",
                      "OR",         "XOR",        "SHL",         "SHR",          "SSR",   "ROL",   "ROR"},
      m_typedOperators{"+I", "+D", "+R", "-I", "-D", "-R", "*I", "*D", "*R", "/I", "/D", "/R", ":="} {}

BOOL CSimpleTokenizer::IsSeparator(char c) const { return m_separators.find(c) != std::string::npos ? TRUE : FALSE; }

BOOL CSimpleTokenizer::IsOperatorChar(char c) const {
  return c != '\0' && std::string_view("+-*/%:").find(c) != std::string_view::npos ? TRUE : FALSE;
}

BOOL CSimpleTokenizer::IsAssignment(std::string_view token) const { return token == ":=" ? TRUE : FALSE; }

BOOL CSimpleTokenizer::IsQuote(char c) const { return c == '"' ? TRUE : FALSE; }

int CSimpleTokenizer::OperatorPrefixLength(std::string_view text) const {
  for (const std::string& op : m_typedOperators) {
    // The first match wins, so an operator that begins with another table entry would have to
    // stand before it.
    if (text.size() >= op.size() && EqualsAsciiNoCase(text.substr(0, op.size()), op)) return static_cast<int>(op.size());
  }
  return -1;
}

BOOL CSimpleTokenizer::IsFunctionName(std::string_view token) const {
  for (const std::string& name : m_functionNames) {
    if (EqualsAsciiNoCase(token, name)) return TRUE;
  }
  return FALSE;
}

BOOL CSimpleTokenizer::IsOperator(std::string_view token) const {
  if (token.size() == 1) return IsOperatorChar(token[0]);
  for (const std::string& op : m_typedOperators) {
    if (EqualsAsciiNoCase(token, op)) return TRUE;
  }
  return FALSE;
}

int CSimpleTokenizer::NextToken(std::string_view text, int& end) const {
  end = -1;
  const int n = static_cast<int>(text.size());
  int start = -1;
  for (int p = 0; p < n; ++p) {
    if (IsQuote(text[p])) {
      // A quoted part belongs to the token as a whole; its closing quote is
      // an ordinary character of the token.
      int close = p + 1;
      while (close < n && !IsQuote(text[close])) ++close;
      // Without a closing quote, the quote falls through and counts as an ordinary character, so a
      // blank after it ends the token.
      if (close < n) {
        if (start < 0) start = p;
        p = close;
        // The loop would end after this character, so the token has to be returned here.
        if (p == n - 1) {
          end = p;
          return start;
        }
        continue;
      }
    }
    const char c = text[p];
    const bool plain = !IsSeparator(c) && !IsOperatorChar(c);
    const bool last = p == n - 1;
    if (plain && !last) {
      if (start < 0) start = p;
      continue;
    }
    if (start >= 0) {
      // A plain last character still belongs to the token, a separator or operator does not: "AB"
      // gives end 1, "A+" gives end 0.
      end = plain ? p : p - 1;
      return start;
    }
    if (plain) {  // a last single character
      end = p;
      return p;
    }
    if (IsSeparator(c)) continue;
    // An operator character opens a token of its own: a typed operator
    // when a separator or the end follows it (an assignment always), else
    // the single character.
    const int length = OperatorPrefixLength(text.substr(p));
    // "+I 5" gives "+I", but in "+IN1" a letter follows, so only "+" is cut and "IN1" is left for
    // the next call.
    if (length > 0) {
      const std::string_view op = text.substr(p, length);
      const int after = p + length;
      if (IsAssignment(op) || after == n || IsSeparator(text[after])) {
        end = after - 1;
        return p;
      }
    }
    end = p;
    return p;
  }
  return -1;
}

void CTokenManager::Tokenize(std::string_view text) {
  m_operands.clear();
  m_operators.clear();
  m_functionNames.clear();
  if (!m_tokenizer) return;
  int consumed = 0;
  const int n = static_cast<int>(text.size());
  while (consumed < n) {
    int end = -1;
    const int start = m_tokenizer->NextToken(text.substr(consumed), end);
    // Stops when only separators are left. Past this check `consumed` grows by at least one, so
    // the loop ends.
    if (start < 0 || end < start) break;
    CToken token{consumed + start, consumed + end + 1, std::string(text.substr(consumed + start, end - start + 1))};
    consumed += end + 1;
    // With CSimpleTokenizer, word operators such as "MOD" stand in the function name table and so
    // land in that list.
    if (m_tokenizer->IsFunctionName(token.text))
      m_functionNames.push_back(std::move(token));
    else if (m_tokenizer->IsOperator(token.text))
      m_operators.push_back(std::move(token));
    else
      m_operands.push_back(std::move(token));
  }
}

int CTokenManager::FindOperand(std::string& text, BOOL trim, BOOL ignoreCase) const {
  if (trim) {
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    // The trimmed text goes back to the caller even when no operand matches.
    text = text.substr(first, last - first);
  }
  for (size_t i = 0; i < m_operands.size(); ++i) {
    const std::string& token = m_operands[i].text;
    const bool equal = ignoreCase ? tk::AnsiCompareNoCase(text, token) == 0 : text == token;
    if (!equal) continue;
    if (ignoreCase) text = token;
    return static_cast<int>(i) + 1;
  }
  return 0;
}
