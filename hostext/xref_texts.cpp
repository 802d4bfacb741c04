#include "hostext/xref_texts.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "hostext/hostext_app.h"
#include "hostext/text_format.h"

namespace tk::hostext {

namespace {

constexpr unsigned kSequenceLanguage = 6;

// Copies at most size - 1 bytes, not cutting a character, and terminates.
void CopyText(const std::string& text, char* out, std::size_t size) {
  std::size_t n = std::min(text.size(), size - 1);
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::copy_n(text.data(), n, out);
  out[n] = '\0';
  out[size - 1] = '\0';
}

}  // namespace

int XrefUlongToChar(CTkhostextApp& app, const char* language, unsigned blockLanguage, unsigned kind, int b,
                    int c, int d, int e, char* text1, char* text2) {
  text1[0] = '\0';
  text2[0] = '\0';
  // The host's "J" setting has no cross-reference texts of its own: English
  // stands in for it. Only the capital letter is that setting; a "j" is the
  // language of that letter.
  std::string lang = "B";
  if (language != nullptr && language[0] != 'J') lang = language;
  if (lang.empty()) return -1;
  if (!app.LoadLanguage(static_cast<char>(std::toupper(static_cast<unsigned char>(lang.front()))))) return -2;

  const unsigned lowByte = blockLanguage & 0xFFu;
  if (lowByte != kSequenceLanguage) {
    CopyText("Error in Block Language", text1, kXrefText1Size);
    CopyText("Block Language " + std::to_string(lowByte), text2, kXrefText2Size);
    return -3;
  }
  const auto text = [&app](UINT id) { return app.String(id).value_or(std::string()); };
  const auto number = [&text](UINT id, int value) { return FormatNumber(text(id), value); };

  std::string part1, part2, part3;
  if (kind >= 10 && kind <= 19) {
    part1 = number(50107, b);
    if (kind == 10) {
      part2 = number(50136, c);
      if (d != -1) part3 = number(50138, d);
    } else if (kind == 11) {
      part2 = text(50005);
    } else if (kind == 12) {
      part2 = text(50006);
    }
  } else if (kind >= 20 && kind <= 29) {
    part1 = number(50108, b);
  } else if (kind >= 30) {
    const bool chain = kind <= 39;
    part1 = number(chain ? 50160 : 50161, b);
    if (kind == (chain ? 31u : 41u) && c != -1) part2 = number(50138, c);
  }
  const std::string part4 = e == 50 ? "/CALL" : "";
  CopyText(text(50163), text1, kXrefText1Size);
  CopyText(part1 + " " + part2 + " " + part3 + " " + part4, text2, kXrefText2Size);
  return 0;
}

}  // namespace tk::hostext
