/*
 * Finds the token at a caret position or around a selection. The strategies search the token
 * manager's lists, mostly through FindIn, which takes the first match, and differ in the lists
 * they use and in what they answer when none matches. A miss in FindIn leaves start, end and text
 * as they came.
 */
#include "model/part_detection.h"

#include <algorithm>
#include <vector>

#include "model/model_common.h"
#include "model/string_tokenizer.h"

namespace {

// The end counts too: a token from 0 to 3 holds position 3. If the next token starts at 3, the one
// earlier in the list wins.
bool Holds(const CToken& token, int position) { return token.start <= position && position <= token.end; }

bool FindIn(const std::vector<CToken>& list, int position, int& start, int& end, std::string& text) {
  for (const CToken& token : list) {
    if (!Holds(token, position)) continue;
    start = token.start;
    end = token.end;
    text = token.text;
    return true;
  }
  return false;
}

bool StrictlyInside(const std::vector<CToken>& list, int position) {
  // For a token from 2 to 4 only 3 is inside, so a caret at its edge can still get an empty part.
  return std::any_of(list.begin(), list.end(),
                     [&](const CToken& t) { return t.start < position && position < t.end; });
}

using model_detail::IsBlank;

}  // namespace

BOOL COperandDetection::Detect(int position, const CTokenManager& tokens, int& start, int& end, std::string& text) {
  return FindIn(tokens.GetOperands(), position, start, end, text) ? TRUE : FALSE;
}

BOOL CManualOperandDetection::Detect(int position, const CTokenManager& tokens, int& start, int& end,
                                     std::string& text) {
  if (COperandDetection::Detect(position, tokens, start, end, text)) return TRUE;
  if (StrictlyInside(tokens.GetOperators(), position) || StrictlyInside(tokens.GetFunctionNames(), position))
    return FALSE;
  start = end = position;
  text.clear();
  return TRUE;
}

BOOL COperandDetectionEx::Detect(int position, const CTokenManager& tokens, int& start, int& end,
                                 std::string& text) {
  if (start == end) return COperandDetection::Detect(position, tokens, start, end, text);
  const int length = static_cast<int>(m_text.size());
  // Keeps the indexes into m_text below within bounds.
  start = std::clamp(start, 0, length);
  end = std::clamp(end, 0, length);
  while (start < end && IsBlank(m_text[start])) ++start;
  while (end > start && IsBlank(m_text[end - 1])) --end;
  // In "NOT Motor_1", a selection from 3 to 8 is trimmed to 4 to 8 and widened to the operand's 4
  // to 11. If the ends lie in different operands the answer is FALSE, though start, end and text
  // have already changed.
  for (const CToken& token : tokens.GetOperands()) {
    const bool holdsStart = Holds(token, start);
    const bool holdsEnd = Holds(token, end);
    if (holdsStart) {
      start = token.start;
      text = token.text;
    }
    if (holdsEnd) {
      end = token.end;
      text = token.text;
    }
    if (holdsStart && holdsEnd) return TRUE;
  }
  return FALSE;
}

BOOL CAllDetection::Detect(int position, const CTokenManager& tokens, int& start, int& end, std::string& text) {
  return FindIn(tokens.GetOperands(), position, start, end, text) ||
                 FindIn(tokens.GetOperators(), position, start, end, text) ||
                 FindIn(tokens.GetFunctionNames(), position, start, end, text)
             ? TRUE
             : FALSE;
}
