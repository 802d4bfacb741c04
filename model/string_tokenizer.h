// Cutting an action or condition line into tokens and sorting the tokens
// into operands, operators and function names. Positions are byte offsets
// into the UTF-8 text; the separators, operator characters and quotes are
// ASCII, so a multi-byte character is never cut.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

class CStringTokenizer {
 public:
  virtual ~CStringTokenizer() = default;
  // Start of the first token of the text, or -1 (end is then -1 too); the
  // token is text[start .. end], end included.
  virtual int NextToken(std::string_view text, int& end) const = 0;
  virtual BOOL IsFunctionName(std::string_view token) const = 0;
  virtual BOOL IsOperator(std::string_view token) const = 0;
};

// The tokenizer of action and condition lines: blanks, commas and
// parentheses separate; "+-*/%:" are operator characters; a quoted part is
// never cut.
class CSimpleTokenizer : public CStringTokenizer {
 public:
  CSimpleTokenizer();

  int NextToken(std::string_view text, int& end) const override;
  // One of the function names, case ignored.
  BOOL IsFunctionName(std::string_view token) const override;
  // One character: an operator character; longer: a typed operator (case
  // ignored).
  BOOL IsOperator(std::string_view token) const override;

  virtual BOOL IsSeparator(char c) const;
  virtual BOOL IsOperatorChar(char c) const;
  // ":=" only.
  virtual BOOL IsAssignment(std::string_view token) const;
  virtual BOOL IsQuote(char c) const;
  // Length of the typed operator the text starts with (table order, case
  // ignored), else -1.
  virtual int OperatorPrefixLength(std::string_view text) const;

 private:
  std::string m_separators;
  std::vector<std::string> m_functionNames;
  std::vector<std::string> m_typedOperators;
};

// One token: [start, end) of the text it was cut from, and its text.
struct CToken {
  int start = 0;
  int end = 0;
  std::string text;
};

class CTokenManager {
 public:
  // The tokenizer is not owned.
  explicit CTokenManager(const CStringTokenizer* tokenizer) : m_tokenizer(tokenizer) {}
  virtual ~CTokenManager() = default;

  // Replaces the tokens by those of the text, each sorted into function
  // names, else operators, else operands.
  virtual void Tokenize(std::string_view text);

  // 1-based number of the first operand token equal to the text, else 0.
  // With trim the text is trimmed first (and handed back so); with
  // ignoreCase case does not count and a match hands back the token's text.
  int FindOperand(std::string& text, BOOL trim, BOOL ignoreCase) const;

  const std::vector<CToken>& GetOperands() const { return m_operands; }
  const std::vector<CToken>& GetOperators() const { return m_operators; }
  const std::vector<CToken>& GetFunctionNames() const { return m_functionNames; }
  const CStringTokenizer* GetTokenizer() const { return m_tokenizer; }

 private:
  std::vector<CToken> m_operands;
  std::vector<CToken> m_operators;
  std::vector<CToken> m_functionNames;
  const CStringTokenizer* m_tokenizer;
};
