// Strategies that pick the token a position (a caret) or a selection points
// at, from the tokens of a token manager. Positions are byte offsets into
// the analysed UTF-8 text; a position just after a token still belongs to it.
#pragma once

#include <string>

#include "platform/base/types.h"

class CTokenManager;

class CPartDetection {
 public:
  virtual ~CPartDetection() = default;
  // The analyser hands over its text before each detection.
  void SetText(const std::string& text) { m_text = text; }
  const std::string& GetText() const { return m_text; }

  // Finds the part at the position; start and end come in as the (ordered)
  // selection and go out as the part's bounds, end exclusive.
  virtual BOOL Detect(int position, const CTokenManager& tokens, int& start, int& end, std::string& text) = 0;

 protected:
  std::string m_text;
};

// The operand token at the position.
class COperandDetection : public CPartDetection {
 public:
  BOOL Detect(int position, const CTokenManager& tokens, int& start, int& end, std::string& text) override;
};

// The operand at the position; where there is none, an empty part at the
// position, unless the position lies inside an operator or a function name.
class CManualOperandDetection : public COperandDetection {
 public:
  BOOL Detect(int position, const CTokenManager& tokens, int& start, int& end, std::string& text) override;
};

// An empty selection: the operand at the position. Otherwise the one
// operand that holds the selection (blanks around it ignored), widened to
// the whole operand; FALSE when the selection spans more than one.
class COperandDetectionEx : public COperandDetection {
 public:
  BOOL Detect(int position, const CTokenManager& tokens, int& start, int& end, std::string& text) override;
};

// The token of any kind at the position: operands first, then operators,
// then function names.
class CAllDetection : public CPartDetection {
 public:
  BOOL Detect(int position, const CTokenManager& tokens, int& start, int& end, std::string& text) override;
};
