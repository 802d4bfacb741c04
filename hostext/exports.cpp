// The entry points of tkhostext, bound by name by the host's tools and by the
// editor's cross-reference provider.
#include "hostext/hostext_app.h"
#include "hostext/xref_texts.h"

#define TK_HOSTEXT_API extern "C" __attribute__((visibility("default")))

// text1 holds 512 bytes, text2 1024.
TK_HOSTEXT_API int XrefUlongToChar(const char* language, unsigned blockLanguage, unsigned kind, int b, int c,
                                   int d, int e, char* text1, char* text2) {
  if (text1 == nullptr || text2 == nullptr) return -1;
  try {
    return tk::hostext::XrefUlongToChar(tk::hostext::TheApp(), language, blockLanguage, kind, b, c, d, e,
                                        text1, text2);
  } catch (...) {
    text1[0] = '\0';
    text2[0] = '\0';
    return -2;
  }
}
