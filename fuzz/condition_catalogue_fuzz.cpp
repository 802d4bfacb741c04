// Reads arbitrary bytes as the element-description text of a catalogue and
// as an object-set text, then runs the lookups over what was read. Bad
// input must leave an empty or partial catalogue, never a crash.
#include <cstdint>
#include <string>
#include <string_view>

#include "condition/model/catalogue/object_type_set.h"
#include "condition/model/module/zem_resources.h"
#include "platform/com/bstr.h"
#include "platform/xml/document.h"

namespace {

void Exercise(zem::CObjectTypeCatalog& catalog) {
  const LONG count = catalog.Count();
  for (LONG i = 0; i < count && i < 400; ++i) {
    const zem::ObjectDescEntry* e = catalog.EntryAt(i);
    for (LONG p = 0; p <= e->paramCount; ++p) {
      ZemMetaParamDesc desc{};
      if (catalog.GetParamInfoByIndex(i, p, &desc) == S_OK) zem::FreeParamDesc(&desc);
    }
    CommandConstants base{};
    (void)catalog.GetCmdBaseId(e->cmdId, &base);
    std::string out;
    if (e->name) (void)catalog.TranslateParamName(*e->name, zemMetaInParam, e->elemId, &out);
  }
  for (const char* m : {"", "SR", "sz", ">I", "\xC3\xA4", "="}) {
    for (LONG mode : {-1L, 1L, 3L}) (void)catalog.FindByMnemonic(m, 0, nullptr, mode, -1, 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  zem::RegisterZemXmlResources();
  tk::xml::RegisterResource("ZEMXML/FuzzDescription.xml", text);
  zem::CObjectTypeCatalog catalog("res://fuzz/ZEMXML/FuzzDescription.xml");
  (void)catalog.EnsureLoaded();
  Exercise(catalog);

  // The same bytes as the host target's set text, against that catalogue.
  const auto original = tk::xml::FindResource("ZEMXML/Z9ZemObjectSetOvrin.xml");
  tk::xml::RegisterResource("ZEMXML/Z9ZemObjectSetOvrin.xml", text);
  {
    zem::CObjectTypeSet set(catalog);
    (void)set.LoadSet("OVRIN");
    LONG n = 0;
    (void)set.GetCountObjects(&n);
    for (LONG i = 0; i < n && i < 400; ++i) {
      ZemMetaObjectDesc d{};
      if (set.GetObjectInfoByIndex(i, &d) == S_OK) zem::FreeMetaDesc(&d);
    }
  }
  if (original) tk::xml::RegisterResource("ZEMXML/Z9ZemObjectSetOvrin.xml", *original);

  // And as a dynamic description handed in by a client.
  BSTR bstr = tk::com::Utf8ToBstr(text);
  LONG problem = 0, id = 0;
  (void)catalog.AddObjectMetaDescription(bstr, &problem, &id);
  SysFreeString(bstr);
  return 0;
}
