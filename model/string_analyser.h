// Finds the operand (or operator, or function name) that the caret or the
// selection points at in a line of text, with a token manager and a
// detection strategy, and selects it in the edit window it came from.
#pragma once

#include <string>

#include "platform/base/types.h"

class CPartDetection;
class CTokenManager;
class IEditWindow;

class CStringAnalyser {
 public:
  // Neither the detection nor the token manager is owned; either may be null.
  CStringAnalyser(CPartDetection* detection, CTokenManager* tokens) : m_detection(detection), m_tokens(tokens) {}
  virtual ~CStringAnalyser() = default;

  // Analyses a text with a selection [start, end) in byte offsets; the
  // caret stands at start.
  virtual void SetText(const std::string& text, int start, int end);
  // Analyses the window's text, selection and caret.
  virtual void AnalyseWindowText(IEditWindow& window);
  // Whether the detection finds a part at the caret.
  virtual BOOL HasPart();
  // The part: with an empty selection, or when forced, the one the
  // detection finds at the caret (FALSE without detection or token
  // manager, or when it finds none); otherwise the selected text. Bounds in
  // byte offsets, end exclusive; they are kept for SelectInWindow.
  virtual BOOL GetPart(int& start, int& end, std::string& text, BOOL force);
  // Selects the last part found in the window.
  virtual void SelectInWindow(IEditWindow& window);

  const std::string& GetText() const { return m_text; }
  int GetCaret() const { return m_caret; }
  int GetResultStart() const { return m_resultStart; }
  int GetResultEnd() const { return m_resultEnd; }

 private:
  void Tokenize();

  std::string m_text;
  int m_selStart = 0;
  int m_selEnd = 0;
  int m_resultStart = 0;
  int m_resultEnd = 0;
  int m_caret = 0;
  CPartDetection* m_detection;
  CTokenManager* m_tokens;
};
