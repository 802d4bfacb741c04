// The library's own texts and its questions to the user.
//
// Texts come from the language resource file of the language the editor
// names (gc_set_language), else of the default language; an id without a
// text there answers empty and the caller takes its built-in text. The
// library shows nothing itself: a question goes to the function the editor
// installs (gc_set_question_fn), and without one it is answered no.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/tkcomp.h"

namespace tk::comp {

// The text of a resource string; empty when there is none.
std::string LibraryText(int32_t id);
// Loads the texts of the language letter; false when no file of it (nor of
// the default language) was found.
bool SetLibraryLanguage(char letter);

// The text of `id` (else `builtin`) with each "%s" replaced by the next
// argument in turn.
std::string FormatLibraryText(int32_t id, const char* builtin, const std::vector<std::string>& args);

void SetQuestionFn(gc_question_fn fn);
// Asks the user of the editor window a yes/no question; true for yes.
bool AskUser(void* window, const std::string& text);

}  // namespace tk::comp
