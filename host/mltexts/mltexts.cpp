#include "host/mltexts/mltexts.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tk::mltexts {
namespace {

struct ArrayDeleter {
  void operator()(AUTArray_* a) const { AUTObjectArrayDelete(a); }
};
using Array = std::unique_ptr<AUTArray_, ArrayDeleter>;

bool IsText(HAUTOBJ o) { return o && AUTGetObjectType(o) == MLT_TYPE_TEXT; }

// A NUL-terminated text of at most `limit` bytes.
bool ValidText(const char* text, size_t limit, bool allow_empty) {
  if (!text) return false;
  const size_t n = strnlen(text, limit + 1);
  return n <= limit && (allow_empty || n > 0);
}

bool ValidName(const char* name) {
  if (!ValidText(name, MLT_MAX_NAME, false)) return false;
  return std::none_of(name, name + std::strlen(name),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::string Name(HAUTOBJ o) {
  char buffer[MLT_MAX_NAME + 2] = {};
  if (AUTGetName(o, buffer, sizeof buffer) != AUT_OK) return {};
  return buffer;
}

std::vector<HAUTOBJ> Objects(int type, HAUTOBJ container) {
  std::vector<HAUTOBJ> out;
  Array a(AUTObjectArrayCreate());
  if (!a || AUTGetObjectArray(type, container, nullptr, 0, a.get()) != AUT_OK) return out;
  for (int i = 0, n = AUTObjectArraySize(a.get()); i < n; ++i) out.push_back(AUTObjectArrayGetAt(a.get(), i));
  return out;
}

int Key(HAUTOBJ entry) {
  int key = 0;
  return AUTGetLongAttribute(entry, MLT_ATTR_KEY, &key) == AUT_OK ? key : -1;
}

// The text's entries, ascending by number.
std::vector<std::pair<int, HAUTOBJ>> Entries(HAUTOBJ text) {
  std::vector<std::pair<int, HAUTOBJ>> out;
  for (HAUTOBJ e : Objects(MLT_TYPE_ENTRY, text)) out.emplace_back(Key(e), e);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

std::string Text(HAUTOBJ entry) {
  const int n = AUTGetStringAttributeSize(entry, MLT_ATTR_TEXT);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n), '\0');
  if (AUTGetStringAttribute(entry, MLT_ATTR_TEXT, s.data(), n) != AUT_OK) return {};
  s.resize(std::strlen(s.c_str()));
  return s;
}

HAUTOBJ FindEntry(HAUTOBJ text, int number) {
  for (const auto& [key, e] : Entries(text))
    if (key == number) return e;
  return nullptr;
}

// A change of the texts changes the text object's touch counter.
int Touch(HAUTOBJ text) {
  int value = 0;
  AUTGetLongAttribute(text, MLT_ATTR_TOUCH, &value);
  return AUTSetLongAttribute(text, MLT_ATTR_TOUCH, value == 0x7FFFFFFF ? 0 : value + 1);
}

template <typename F>
int Changing(HAUTOBJ text, F&& change) {
  int rc = AUTBeginUpdate(text);
  if (rc != AUT_OK) return rc;
  rc = change();
  if (rc == AUT_OK) rc = Touch(text);
  if (rc != AUT_OK) {
    AUTAbortUpdate(text);
    return rc;
  }
  return AUTEndUpdate(text);
}

template <typename F>
auto Guarded(F&& f, decltype(f()) failure) noexcept {
  try {
    return f();
  } catch (...) {
    return failure;
  }
}

}  // namespace
}  // namespace tk::mltexts

using namespace tk::mltexts;

extern "C" HAUTOBJ MLT_CreateText(HAUTOBJ parent, const char* name) {
  return Guarded(
      [&]() -> HAUTOBJ {
        if (!parent || AUTGetObjectType(parent) <= 0 || !ValidName(name)) return nullptr;
        for (HAUTOBJ t : Objects(MLT_TYPE_TEXT, parent))
          if (Name(t) == name) return nullptr;
        return AUTCreateWithName(MLT_TYPE_TEXT, parent, name, 0);
      },
      nullptr);
}

extern "C" int MLT_DeleteText(HAUTOBJ text) {
  return Guarded([&] { return IsText(text) ? AUTDeleteObject(text) : AUT_E_HANDLE; }, AUT_E_ARG);
}

extern "C" int MLT_FindText(HAUTOBJ container, const char* name, HAUTOBJ* text) {
  return Guarded(
      [&] {
        if (!text || !ValidName(name)) return AUT_E_ARG;
        if (!container || AUTGetObjectType(container) <= 0) return AUT_E_HANDLE;
        *text = nullptr;
        for (HAUTOBJ t : Objects(MLT_TYPE_TEXT, container)) {
          if (Name(t) == name) {
            *text = t;
            return 0;
          }
        }
        return 1;
      },
      AUT_E_ARG);
}

extern "C" int MLT_GetLanguage(HAUTOBJ environment, int* language) {
  return Guarded(
      [&] {
        if (!language) return AUT_E_ARG;
        if (!environment || AUTGetObjectType(environment) <= 0) return AUT_E_HANDLE;
        int value = 0;
        const int rc = AUTGetLongAttribute(environment, MLT_ATTR_LANGUAGE, &value);
        if (rc == AUT_E_NOATTR)
          value = MLT_DEFAULT_LANGUAGE;
        else if (rc != AUT_OK)
          return rc;
        *language = value;
        return AUT_OK;
      },
      AUT_E_ARG);
}

extern "C" int MLT_AddEntry(HAUTOBJ text, int number, const char* entry) {
  return Guarded(
      [&] {
        if (!IsText(text)) return AUT_E_HANDLE;
        if (number < 0 || !ValidText(entry, MLT_MAX_ENTRY, true)) return AUT_E_ARG;
        if (FindEntry(text, number)) return AUT_E_EXISTS;
        return Changing(text, [&] {
          HAUTOBJ e = AUTCreateWithName(MLT_TYPE_ENTRY, text, std::to_string(number).c_str(), 0);
          if (!e) return AUT_E_ARG;
          int rc = AUTSetLongAttribute(e, MLT_ATTR_KEY, number);
          if (rc == AUT_OK) rc = AUTSetStringAttribute(e, MLT_ATTR_TEXT, entry);
          if (rc == AUT_OK) rc = AUTSetLongAttribute(e, MLT_ATTR_LANGUAGE, MLT_DEFAULT_LANGUAGE);
          return rc;
        });
      },
      AUT_E_ARG);
}

extern "C" int MLT_WriteEntry(HAUTOBJ text, int flags, int language, int number, const char* entry) {
  return Guarded(
      [&] {
        if (!IsText(text)) return AUT_E_HANDLE;
        if (flags != 1 || language < 0 || number < 0 || !ValidText(entry, MLT_MAX_ENTRY, true))
          return AUT_E_ARG;
        HAUTOBJ e = FindEntry(text, number);
        if (!e) return MLT_E_NO_ENTRY;
        // The same text in the same language changes nothing.
        int old_language = -1;
        AUTGetLongAttribute(e, MLT_ATTR_LANGUAGE, &old_language);
        if (old_language == language && Text(e) == entry) return AUT_OK;
        return Changing(text, [&] {
          int rc = AUTSetStringAttribute(e, MLT_ATTR_TEXT, entry);
          if (rc == AUT_OK) rc = AUTSetLongAttribute(e, MLT_ATTR_LANGUAGE, language);
          return rc;
        });
      },
      AUT_E_ARG);
}

extern "C" int MLT_RemoveEntry(HAUTOBJ text, int flags, int number) {
  return Guarded(
      [&] {
        if (!IsText(text)) return AUT_E_HANDLE;
        if (flags != 1) return AUT_E_ARG;
        HAUTOBJ e = FindEntry(text, number);
        if (!e) return MLT_E_NO_ENTRY;
        return Changing(text, [&] { return AUTDeleteObject(e); });
      },
      AUT_E_ARG);
}

extern "C" int MLT_GetEntries(HAUTOBJ text, HAUTARRAY entries) {
  return Guarded(
      [&] {
        if (!IsText(text)) return AUT_E_HANDLE;
        if (!entries || AUTObjectArraySize(entries) < 0) return AUT_E_ARG;
        AUTObjectArrayRemoveAll(entries);
        for (const auto& [key, e] : Entries(text)) {
          if (int rc = AUTObjectArrayAdd(entries, e); rc != AUT_OK) return rc;
        }
        return AUT_OK;
      },
      AUT_E_ARG);
}

extern "C" int MLT_GetEntry(HAUTOBJ entry, int* number, char* buffer, int size) {
  return Guarded(
      [&] {
        if (!entry || AUTGetObjectType(entry) != MLT_TYPE_ENTRY) return AUT_E_HANDLE;
        if (!number || !buffer || size <= 0) return AUT_E_ARG;
        *number = Key(entry);
        const int rc = AUTGetStringAttribute(entry, MLT_ATTR_TEXT, buffer, size);
        if (rc == AUT_E_NOATTR) {
          buffer[0] = '\0';
          return AUT_OK;
        }
        return rc;
      },
      AUT_E_ARG);
}
