// The cross-reference texts: a location of the host's cross-reference tool (a
// location kind and up to four numbers) as two display texts in the language
// asked for.
#pragma once

#include <cstddef>

namespace tk::hostext {

class CTkhostextApp;

inline constexpr std::size_t kXrefText1Size = 512;
inline constexpr std::size_t kXrefText2Size = 1024;

// Fills text1 (kXrefText1Size bytes) and text2 (kXrefText2Size bytes), both
// always terminated. Results: 0 done; -1 no language text; -2 the language
// cannot be loaded; -3 the block language is not the sequence language (the
// texts then name it).
int XrefUlongToChar(CTkhostextApp& app, const char* language, unsigned blockLanguage, unsigned kind, int b,
                    int c, int d, int e, char* text1, char* text2);

}  // namespace tk::hostext
