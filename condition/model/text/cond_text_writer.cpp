#include "condition/model/text/cond_text_writer.h"

#include <vector>

#include "condition/model/text/cond_text_lexer.h"
#include "platform/base/codepage.h"

namespace zem {

bool IsPlainConditionWord(std::string_view text) {
  if (text.empty()) return false;
  std::vector<CondTextToken> tokens;
  if (!ScanConditionText(text, &tokens, nullptr)) return false;
  return tokens.size() == 2 && tokens[0].kind == CondToken::kOperand && tokens[0].text == text &&
         text.find('"') == std::string_view::npos;
}

void AppendCoilKindText(std::string& out, std::string_view kind) {
  if (kind == "=" || IsPlainConditionWord(kind)) {
    out += kind;
    return;
  }
  out += "#\"";
  out += kind;
  out += "\"#";
}

void AppendOperatorText(std::string& out, std::string_view op) {
  out += op;
  if (!op.empty() && ((op.back() >= 'A' && op.back() <= 'Z') || (op.back() >= 'a' && op.back() <= 'z')))
    out += ' ';
}

bool IsHashQuotable(std::string_view utf8) {
  return utf8.find("\"#") == std::string_view::npos && tk::IsCp1252Representable(utf8);
}

}  // namespace zem
