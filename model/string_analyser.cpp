/*
 * Turns a caret or selection into the byte range of a part of the text, and that range back into a
 * window selection. SetText or AnalyseWindowText comes first: it stores the text and bounds and
 * cuts the tokens that the detection reads. GetPart leaves its bounds for SelectInWindow, so after
 * AnalyseWindowText it has to run before that call.
 */
#include "model/string_analyser.h"

#include <algorithm>

#include "model/edit_window.h"
#include "model/part_detection.h"
#include "model/string_tokenizer.h"
#include "platform/base/codepage.h"

namespace {

// The window counts characters, the analysis bytes of the UTF-8 text.
int ByteOffsetOf(const std::string& text, long character) {
  size_t pos = 0;
  for (long i = 0; i < character && pos < text.size(); ++i) tk::DecodeUtf8(text, pos);
  return static_cast<int>(pos);
}

long CharacterIndexOf(const std::string& text, int offset) {
  // An offset inside a multi-byte character counts that character whole: in "äb", offset 1 gives
  // 1, as does offset 2.
  const size_t limit = static_cast<size_t>(std::clamp(offset, 0, static_cast<int>(text.size())));
  size_t pos = 0;
  long count = 0;
  while (pos < limit) {
    tk::DecodeUtf8(text, pos);
    ++count;
  }
  return count;
}

}  // namespace

void CStringAnalyser::Tokenize() {
  if (m_tokens) m_tokens->Tokenize(m_text);
}

void CStringAnalyser::SetText(const std::string& text, int start, int end) {
  m_text = text;
  m_selStart = m_resultStart = m_caret = start;
  m_selEnd = m_resultEnd = end;
  Tokenize();
}

void CStringAnalyser::AnalyseWindowText(IEditWindow& window) {
  m_text = window.GetWindowText();
  long start = 0, end = 0;
  window.GetSelection(start, end);
  m_selStart = ByteOffsetOf(m_text, start);
  m_selEnd = ByteOffsetOf(m_text, end);
  m_caret = ByteOffsetOf(m_text, window.GetCaretCharIndex());
  Tokenize();
}

BOOL CStringAnalyser::HasPart() {
  if (!m_detection || !m_tokens) return FALSE;
  // Bounds and text go into locals, so asking here leaves the result of the last GetPart as it
  // was.
  int start = std::min(m_selStart, m_selEnd);
  int end = std::max(m_selStart, m_selEnd);
  std::string text;
  m_detection->SetText(m_text);
  return m_detection->Detect(m_caret, *m_tokens, start, end, text);
}

BOOL CStringAnalyser::GetPart(int& start, int& end, std::string& text, BOOL force) {
  start = std::min(m_selStart, m_selEnd);
  end = std::max(m_selStart, m_selEnd);
  BOOL found = TRUE;
  if (start == end || force) {
    if (!m_detection || !m_tokens) return FALSE;
    m_detection->SetText(m_text);
    found = m_detection->Detect(m_caret, *m_tokens, start, end, text);
  } else {
    const int length = static_cast<int>(m_text.size());
    // Both bounds are clamped so that substr cannot throw: with 5 bytes, start 3 and end 9 copy 2
    // bytes. The caller still gets 3 and 9 back.
    const int from = std::clamp(start, 0, length);
    text = m_text.substr(from, std::clamp(end, from, length) - from);
  }
  m_resultStart = start;
  m_resultEnd = end;
  return found;
}

void CStringAnalyser::SelectInWindow(IEditWindow& window) {
  window.SetSelection(CharacterIndexOf(m_text, m_resultStart), CharacterIndexOf(m_text, m_resultEnd));
}
