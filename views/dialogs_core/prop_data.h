// The fields the chart's property dialogs show and hand back (a step, a
// transition, an action line), the checks of a node's name and number
// while the user types them, and the change command made from what the
// user confirmed.
#pragma once

#include <memory>
#include <string>

#include "platform/base/types.h"

class CActItem;
class CCompiler;
class CModelDoc;
class CStep;
class CSyntaxNodeName;
class CTransition;
class ITqCommand;

// Idle texts of the name and number checks: not valid, already used.
inline constexpr UINT IDS_STEP_FIELD_INVALID = 50026;
inline constexpr UINT IDS_TRANS_FIELD_INVALID = 50027;
inline constexpr UINT IDS_STEP_FIELD_USED = 50127;
inline constexpr UINT IDS_TRANS_FIELD_USED = 50128;

// Answers of the symbol table for a number or a name already in use.
inline constexpr int32_t kNumberUsed = 201;
inline constexpr int32_t kNameUsed = 202;

// Limits of the fields.
inline constexpr int kMaxNodeNumber = 999;
inline constexpr int kNumberChars = 3;
inline constexpr int kNameChars = 24;
inline constexpr int kCommentBodyChars = 2048;
inline constexpr int kOperatorChars = 9;

struct CStepPropData {
  std::string body;
  BOOL initial = FALSE;
  std::string name;
  unsigned number = 0;
  std::string head;

  static CStepPropData Of(CStep& step);
  bool operator==(const CStepPropData&) const = default;
};

// The step's change when any field differs from what was shown: name,
// comment (the head, or the name when the head is empty, "@" and the
// body), number and initial flag; null otherwise.
std::unique_ptr<ITqCommand> MakeStepChange(CModelDoc* doc, CStep* step, const CStepPropData& shown,
                                           const CStepPropData& edited);

struct CTransPropData {
  std::string name;
  unsigned number = 0;

  static CTransPropData Of(CTransition& transition);
  bool operator==(const CTransPropData&) const = default;
};

// The transition's change of name and number; null when neither differs.
std::unique_ptr<ITqCommand> MakeTransitionChange(CModelDoc* doc, CTransition* transition,
                                                 const CTransPropData& shown, const CTransPropData& edited);

struct CActPropData {
  std::string op;
  std::string first;  // the first operand, or the call text of a call
  std::string second;

  // With `symbols` (the view shows operands by their symbols) an operand
  // with a symbolic form is shown in it.
  static CActPropData Of(CActItem& item, bool symbols = false);
  bool operator==(const CActPropData&) const = default;
};

// The line's change: the operator, then for a "CALL" operator the call
// text, else the two operands.
std::unique_ptr<ITqCommand> MakeActionChange(CModelDoc* doc, CActItem* item, const CActPropData& edited);

// The validity of a node's name and number as the user types them: each
// text is tried in the compiler's symbol table (which is left as it was).
class CNodeFieldCheck {
 public:
  // `usedText` and `invalidText`: the idle texts of the node kind.
  CNodeFieldCheck(CSyntaxNodeName& syntax, CCompiler* compiler, UINT usedText, UINT invalidText)
      : m_syntax(syntax), m_compiler(compiler), m_usedText(usedText), m_invalidText(invalidText) {}
  static CNodeFieldCheck ForStep(CStep& step, CCompiler* compiler);
  static CNodeFieldCheck ForTransition(CTransition& transition, CCompiler* compiler);

  // Each answers the idle text to show, 0 when the text is valid.
  UINT CheckName(const std::string& text);
  // The decimal value of the text.
  UINT CheckNumber(const std::string& text);
  bool IsNameValid() const { return m_nameValid; }
  bool IsNumberValid() const { return m_numberValid; }
  // OK is enabled while both are valid.
  bool CanConfirm() const { return m_nameValid && m_numberValid; }
  UINT InvalidText() const { return m_invalidText; }

 private:
  UINT TextOf(int32_t answer, int32_t used) const;

  CSyntaxNodeName& m_syntax;
  CCompiler* m_compiler;
  UINT m_usedText;
  UINT m_invalidText;
  bool m_nameValid = true;
  bool m_numberValid = true;
};
