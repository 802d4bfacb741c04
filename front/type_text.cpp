/*
 * Looks the type up in a small table of string resources and falls back to the host's type name
 * when the type is not listed or its resource is absent or empty.
 */
#include "front/type_text.h"

#include <iterator>
#include <optional>

#include "host/objbase/aut.h"
#include "platform/resources/language_resources.h"

namespace {

struct TypeText {
  int type;
  unsigned id;  // string resource
};

constexpr TypeText kTypeTexts[] = {
    {AUT_TYPE_FB, 51172}, {AUT_TYPE_FC, 51173}, {AUT_TYPE_DB, 51174}, {AUT_TYPE_SFB, 51175}, {AUT_TYPE_SOURCE, 51176},
};

}  // namespace

std::string HostTypeText(int type) {
  for (const TypeText& t : kTypeTexts)
    if (t.type == type)
      if (std::optional<std::string> text = tk::resources::AppResources().LoadString(t.id); text && !text->empty())
        return *text;
  char name[256] = {};
  // A failed host call gives an empty string.
  if (AUTGetTypeName(type, name, static_cast<int>(std::size(name))) != AUT_OK) return {};
  return name;
}
