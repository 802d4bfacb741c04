// The reader of a condition text: the expression after the text's last
// ":=" (operands, NOT, AND, OR, parentheses and comparisons such as
// "MW2 >=I MW4") read into the expression callbacks of the editor.
#pragma once

#include <string>
#include <string_view>

#include "host/srcparse/srcparse.h"

namespace tk::srcparse {

// Deepest nesting of parentheses and NOTs a condition may have.
constexpr int kMaxConditionDepth = 200;
// The longest condition text the reader takes.
constexpr std::size_t kMaxConditionBytes = 1u << 20;

// Reads `utf8` and drives `callback`; `value` receives EndExpression's
// result. S_OK when the text was read; S_FALSE when it is faulty (`error`
// says what and where: "column C: what"); a callback's failure code.
HRESULT ReadCondition(std::string_view utf8, ITqKopInput* callback, LONG* value, std::string* error);

}  // namespace tk::srcparse
