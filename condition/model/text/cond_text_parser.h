// The condition text parser: reads a bool string and builds its network
// through a model factory (the factory of the condition's language), which
// creates, links and registers the elements. The parser holds no state
// between calls.
//
// The text is outside input: the scan and the grammar are bounded by the
// text's length, nesting (parentheses, negations, boxes) deeper than
// kMaxNesting ends the parse with a diagnostic, never deep recursion; a
// text of more than kMaxTokens tokens, or one whose network would hold more
// than kMaxElements elements, is refused, so that no network read from a
// text is too large for the writers, which walk it recursively. The bool
// string writer refuses the same networks, and every text it writes stays
// within kMaxTokens.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "condition/model/include/zem_types.h"
#include "condition/model/text/cond_text_lexer.h"
#include "platform/com/com_ptr.h"

namespace zem {

class CElement;
class CModelFactory;

class IConditionParser {
 public:
  virtual ~IConditionParser() = default;
  // `utf8`: the text; it is converted to the ANSI code page before it is
  // scanned. E_INVALIDARG without a factory or `elements`. S_OK with the
  // network's root in `result` (may be null) and its elements, handed over
  // by the factory (`CModelFactory::ReleaseCreated`), in `elements`: the
  // caller installs them. E_FAIL when the text does not describe a network
  // (`diagnostic`, may be null, says why and where), after the factory has
  // dropped what it built (`CModelFactory::Abandon`, which also empties the
  // condition's element index).
  virtual HRESULT Parse(std::string_view utf8, CModelFactory* factory, CElement** result,
                        std::vector<tk::com::ComPtr<IUnknown>>* elements, CondTextDiagnostic* diagnostic) = 0;
};

class CConditionTextParser final : public IConditionParser {
 public:
  static constexpr size_t kMaxNesting = 128;
  static constexpr size_t kMaxElements = 4096;
  // A written element takes at most 8 tokens (a box pin with its type and
  // identifier: name / IN : type := operand @id ,).
  static constexpr size_t kMaxTokens = 8 * kMaxElements;

  HRESULT Parse(std::string_view utf8, CModelFactory* factory, CElement** result,
                std::vector<tk::com::ComPtr<IUnknown>>* elements, CondTextDiagnostic* diagnostic) override;
};

}  // namespace zem
