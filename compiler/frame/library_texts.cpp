#include "compiler/frame/library_texts.h"

#include <exception>

#include "platform/resources/language_resources.h"

namespace tk::comp {

namespace {

// Made on first use and never destroyed.
struct Texts {
  tk::resources::LanguageResources resources;
  bool loaded = false;
};
Texts& LibraryTexts() {
  static Texts& texts = *new Texts;
  return texts;
}

gc_question_fn g_question_fn = nullptr;

}  // namespace

std::string LibraryText(int32_t id) {
  if (id < 0) return {};
  Texts& t = LibraryTexts();
  if (!t.loaded) {
    t.loaded = true;
    t.resources.Load(tk::resources::kDefaultLanguage);
  }
  return t.resources.LoadString(static_cast<UINT>(id)).value_or(std::string());
}

bool SetLibraryLanguage(char letter) {
  Texts& t = LibraryTexts();
  t.loaded = true;
  return t.resources.Load(letter);
}

std::string FormatLibraryText(int32_t id, const char* builtin, const std::vector<std::string>& args) {
  std::string format = LibraryText(id);
  if (format.empty()) format = builtin;
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      if (next < args.size()) out += args[next++];
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

void SetQuestionFn(gc_question_fn fn) { g_question_fn = fn; }

bool AskUser(void* window, const std::string& text) {
  return g_question_fn && g_question_fn(window, text.c_str()) != 0;
}

}  // namespace tk::comp

extern "C" {

TK_COMP_API void gc_set_question_fn(gc_question_fn fn) { tk::comp::SetQuestionFn(fn); }

TK_COMP_API int32_t gc_set_language(char letter) {
  try {
    return tk::comp::SetLibraryLanguage(letter) ? 1 : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

}  // extern "C"
