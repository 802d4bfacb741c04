#include "host/msgserver/msgserver.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace tk::msgserver {
namespace {

struct ArrayDeleter {
  void operator()(AUTArray_* a) const { AUTObjectArrayDelete(a); }
};
using Array = std::unique_ptr<AUTArray_, ArrayDeleter>;

bool Exists(HAUTOBJ object) { return object && AUTGetObjectType(object) > 0; }

// A NUL-terminated text of at most `limit` bytes.
bool ValidText(const char* text, size_t limit, bool allow_empty) {
  if (!text) return false;
  const size_t n = strnlen(text, limit + 1);
  return n <= limit && (allow_empty || n > 0);
}

// A class name or message type: not empty, no control character.
bool ValidName(const char* name) {
  if (!ValidText(name, MSS_MAX_CLASS, false)) return false;
  return std::none_of(name, name + std::strlen(name),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::string Name(HAUTOBJ o) {
  char buffer[MSS_MAX_CLASS + 2] = {};
  if (AUTGetName(o, buffer, sizeof buffer) != AUT_OK) return {};
  return buffer;
}

std::string Str(HAUTOBJ o, int id) {
  const int n = AUTGetStringAttributeSize(o, id);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n), '\0');
  if (AUTGetStringAttribute(o, id, s.data(), n) != AUT_OK) return {};
  s.resize(std::strlen(s.c_str()));
  return s;
}

int Long(HAUTOBJ o, int id) {
  int value = 0;
  return AUTGetLongAttribute(o, id, &value) == AUT_OK ? value : 0;
}

// Copies a stored text into a record field, cut to the field.
void CopyText(char* field, size_t capacity, const std::string& text) {
  const size_t n = std::min(text.size(), capacity - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// The class of that name below the object; null when there is none.
HAUTOBJ FindClass(HAUTOBJ object, const char* class_name) {
  Array a(AUTObjectArrayCreate());
  if (!a || AUTGetObjectArray(MSS_TYPE_CLASS, object, nullptr, 0, a.get()) != AUT_OK) return nullptr;
  for (int i = 0, n = AUTObjectArraySize(a.get()); i < n; ++i) {
    HAUTOBJ c = AUTObjectArrayGetAt(a.get(), i);
    if (Name(c) == class_name) return c;
  }
  return nullptr;
}

// The next free message number of the project.
int NextNumber(HAUTOBJ object) {
  Array a(AUTObjectArrayCreate());
  HAUTOBJ env = AUTGetEnvObject(object);
  int highest = 0;
  if (a && env && AUTGetObjectArray(MSS_TYPE_CLASS, env, nullptr, 0, a.get()) == AUT_OK) {
    for (int i = 0, n = AUTObjectArraySize(a.get()); i < n; ++i)
      highest = std::max(highest, Long(AUTObjectArrayGetAt(a.get(), i), MSS_ATTR_NUMBER));
  }
  return highest + 1;
}

// The class named by checked arguments, or the failure code.
int Lookup(HAUTOBJ object, const char* class_name, HAUTOBJ* found) {
  if (!Exists(object)) return AUT_E_HANDLE;
  if (!ValidName(class_name)) return AUT_E_ARG;
  *found = FindClass(object, class_name);
  return *found ? AUT_OK : AUT_E_NOTFOUND;
}

// Several attribute writes as one change.
template <typename F>
int Update(HAUTOBJ c, F&& write) {
  int rc = AUTBeginUpdate(c);
  if (rc != AUT_OK) return rc;
  rc = write();
  if (rc != AUT_OK) {
    AUTAbortUpdate(c);
    return rc;
  }
  return AUTEndUpdate(c);
}

template <typename F>
int Guarded(F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    return AUT_E_ARG;
  }
}

}  // namespace
}  // namespace tk::msgserver

using namespace tk::msgserver;

extern "C" int MSS_GetDataBase(HAUTOBJ block, int* form) {
  return Guarded([&] {
    if (!form) return AUT_E_ARG;
    if (!Exists(block)) return AUT_E_HANDLE;
    *form = MSS_FORM_DATA;
    return AUT_OK;
  });
}

extern "C" int MSS_GetData(MSS_DATA* record) {
  return Guarded([&] {
    if (!record || record->size != static_cast<int32_t>(sizeof(MSS_DATA)) ||
        (record->kind != MSS_DATA_KIND && record->kind != MSS_DATA_KIND_FLAGS))
      return AUT_E_ARG;
    HAUTOBJ c = nullptr;
    if (int rc = Lookup(record->object, record->class_name, &c); rc != AUT_OK) return rc;
    record->state = Long(c, MSS_ATTR_STATE);
    record->branches = Long(c, MSS_ATTR_BRANCHES);
    record->mode1 = Long(c, MSS_ATTR_MODE1);
    record->mode2 = Long(c, MSS_ATTR_MODE2);
    record->acknowledge = Long(c, MSS_ATTR_ACKNOWLEDGE);
    CopyText(record->text, sizeof record->text, Str(c, MSS_ATTR_TEXT));
    return AUT_OK;
  });
}

extern "C" int MSS_SetData(const MSS_DATA* record) {
  return Guarded([&] {
    if (!record || record->size != static_cast<int32_t>(sizeof(MSS_DATA)) || record->kind != MSS_DATA_KIND ||
        !ValidText(record->text, MSS_MAX_TEXT, true))
      return AUT_E_ARG;
    HAUTOBJ c = nullptr;
    if (int rc = Lookup(record->object, record->class_name, &c); rc != AUT_OK) return rc;
    return Update(c, [&] {
      int rc = AUTSetLongAttribute(c, MSS_ATTR_STATE, record->state);
      if (rc == AUT_OK) rc = AUTSetLongAttribute(c, MSS_ATTR_BRANCHES, record->branches);
      if (rc == AUT_OK) rc = AUTSetLongAttribute(c, MSS_ATTR_MODE1, record->mode1);
      if (rc == AUT_OK) rc = AUTSetLongAttribute(c, MSS_ATTR_MODE2, record->mode2);
      if (rc == AUT_OK) rc = AUTSetLongAttribute(c, MSS_ATTR_ACKNOWLEDGE, record->acknowledge);
      if (rc == AUT_OK && record->text[0]) rc = AUTSetStringAttribute(c, MSS_ATTR_TEXT, record->text);
      return rc;
    });
  });
}

extern "C" int msgserver_CreateMessage(int flags, HAUTOBJ object, const char* class_name, const char* type,
                                       int reserved) {
  return Guarded([&] {
    if (flags != 0 || reserved != 0 || !ValidName(type)) return AUT_E_ARG;
    HAUTOBJ c = nullptr;
    const int rc = Lookup(object, class_name, &c);
    if (rc == AUT_OK) return AUT_E_EXISTS;
    if (rc != AUT_E_NOTFOUND) return rc;
    const int number = NextNumber(object);
    int result = AUTBeginUpdate(object);
    if (result != AUT_OK) return result;
    c = AUTCreateWithName(MSS_TYPE_CLASS, object, class_name, 0);
    result = c ? AUT_OK : AUT_E_ARG;
    if (result == AUT_OK) result = AUTSetStringAttribute(c, MSS_ATTR_TYPE, type);
    if (result == AUT_OK) result = AUTSetLongAttribute(c, MSS_ATTR_NUMBER, number);
    if (result != AUT_OK) {
      AUTAbortUpdate(object);
      return result;
    }
    return AUTEndUpdate(object);
  });
}

extern "C" int msgserver_DeleteMessage(HAUTOBJ object, const char* class_name, const char* type) {
  return Guarded([&] {
    if (!ValidName(type)) return AUT_E_ARG;
    HAUTOBJ c = nullptr;
    if (int rc = Lookup(object, class_name, &c); rc != AUT_OK) return rc;
    if (Str(c, MSS_ATTR_TYPE) != type) return AUT_E_NOTFOUND;
    return AUTDeleteObject(c);
  });
}

extern "C" int msgserver_GetTexts(HAUTOBJ object, const char* class_name, MSS_TEXTS* texts) {
  return Guarded([&] {
    if (!texts || texts->size != static_cast<int32_t>(sizeof(MSS_TEXTS))) return AUT_E_ARG;
    HAUTOBJ c = nullptr;
    if (int rc = Lookup(object, class_name, &c); rc != AUT_OK) return rc;
    texts->kind = MSS_TEXTS_KIND;
    texts->no_switch = Long(c, MSS_ATTR_NO_SWITCH);
    texts->branches = Long(c, MSS_ATTR_BRANCHES);
    CopyText(texts->text, sizeof texts->text, Str(c, MSS_ATTR_TEXT));
    CopyText(texts->second, sizeof texts->second, Str(c, MSS_ATTR_SECOND));
    return AUT_OK;
  });
}

extern "C" int msgserver_SetTexts(HAUTOBJ object, const char* class_name, const MSS_TEXTS* texts) {
  return Guarded([&] {
    if (!texts || texts->size != static_cast<int32_t>(sizeof(MSS_TEXTS)) || texts->kind != MSS_TEXTS_KIND ||
        !ValidText(texts->text, MSS_MAX_TEXT, true) || !ValidText(texts->second, MSS_MAX_TEXT, true))
      return AUT_E_ARG;
    HAUTOBJ c = nullptr;
    if (int rc = Lookup(object, class_name, &c); rc != AUT_OK) return rc;
    return Update(c, [&] {
      int rc = AUTSetLongAttribute(c, MSS_ATTR_NO_SWITCH, texts->no_switch);
      if (rc == AUT_OK) rc = AUTSetLongAttribute(c, MSS_ATTR_BRANCHES, texts->branches);
      if (rc == AUT_OK) rc = AUTSetStringAttribute(c, MSS_ATTR_TEXT, texts->text);
      if (rc == AUT_OK) rc = AUTSetStringAttribute(c, MSS_ATTR_SECOND, texts->second);
      return rc;
    });
  });
}

extern "C" int msgserver_GetMessageNumber(HAUTOBJ object, const char* class_name, int* number) {
  return Guarded([&] {
    if (!number) return AUT_E_ARG;
    HAUTOBJ c = nullptr;
    if (int rc = Lookup(object, class_name, &c); rc != AUT_OK) return rc;
    *number = Long(c, MSS_ATTR_NUMBER);
    return AUT_OK;
  });
}
