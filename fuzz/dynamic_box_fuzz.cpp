// Reads arbitrary bytes as dynamic box descriptions handed in by a client,
// one and several at a time, and as a LAD document for the incremental
// check. Whatever the catalogue takes must be written back as a text that
// it takes again to the same description; what it refuses must leave it as
// it was.
#include <cstdint>
#include <string>
#include <vector>

#include "condition/model/catalogue/dynamic_box_meta.h"
#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/module/zem_resources.h"
#include "fuzz/fuzz_support.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/xml/document.h"

namespace {

zem::CObjectTypeCatalog& Catalog() {
  static zem::CObjectTypeCatalog& catalog = *new zem::CObjectTypeCatalog;
  return catalog;
}

std::string Describe(zem::CObjectTypeCatalog& catalog, LONG id) {
  BSTR text = nullptr;
  tkfuzz::Require(catalog.GetDescriptionOfDynamicObject(id, &text) == S_OK, "a dynamic id is described");
  std::string out = tk::com::BstrToUtf8(text);
  SysFreeString(text);
  return out;
}

// The description of `id` written and added again gives the same text and
// the same parameters.
void CheckWrittenBack(zem::CObjectTypeCatalog& catalog, LONG id, std::vector<LONG>& added) {
  const std::string text = Describe(catalog, id);
  BSTR bstr = tk::com::Utf8ToBstr(text);
  LONG problem = -1, again = 0;
  const HRESULT hr = catalog.AddObjectMetaDescription(bstr, &problem, &again);
  SysFreeString(bstr);
  tkfuzz::Require(hr == S_OK && problem == 0 && again != 0, "a written description is taken again");
  added.push_back(again);
  tkfuzz::Require(Describe(catalog, again) == text, "a description reads back to the same text");
  // Texts may lose characters that XML cannot carry; kinds and bits stay.
  const zem::ObjectDescEntry& a = *catalog.FindById(id);
  const zem::ObjectDescEntry& b = *catalog.FindById(again);
  tkfuzz::Require(a.params.size() == b.params.size() && a.paramCount == b.paramCount,
                  "a description reads back to as many parameters");
  for (size_t i = 0; i < a.params.size(); ++i) {
    tkfuzz::Require(a.params[i].specifier == b.params[i].specifier && a.params[i].attributes == b.params[i].attributes,
                    "a description reads back to the same parameter kinds and bits");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  zem::RegisterZemXmlResources();
  zem::CObjectTypeCatalog& catalog = Catalog();
  (void)catalog.EnsureLoaded();
  const LONG count = catalog.Count();
  std::vector<LONG> added;

  BSTR bstr = tk::com::Utf8ToBstr(text);
  LONG problem = -1, id = 0;
  const HRESULT one = catalog.AddObjectMetaDescription(bstr, &problem, &id);
  tkfuzz::Require((one == S_OK) == (id != 0), "an id exactly on success");
  if (one == S_OK) {
    added.push_back(id);
    tkfuzz::Require(catalog.IsDynamicId(id), "an added description is dynamic");
    CheckWrittenBack(catalog, id, added);
    LONG updateProblem = -1;
    tkfuzz::Require(catalog.UpdateObjectMetaDescription(id, bstr, &updateProblem) == S_OK,
                    "a taken description also updates");
  } else {
    tkfuzz::Require(catalog.Count() == count, "a refused description changes nothing");
  }

  LONG n = 0;
  LONG* problems = nullptr;
  LONG* ids = nullptr;
  const HRESULT many = catalog.AddObjectMetaDescriptions(bstr, &n, &problems, &ids);
  SysFreeString(bstr);
  for (LONG i = 0; i < n; ++i) {
    tkfuzz::Require((ids[i] != 0) == (problems[i] == 0), "an id exactly where no problem is reported");
    if (ids[i] == 0) continue;
    tkfuzz::Require(many == S_OK, "ids only on success");
    added.push_back(ids[i]);
    if (i < 8) CheckWrittenBack(catalog, ids[i], added);
  }
  ::CoTaskMemFree(problems);
  ::CoTaskMemFree(ids);

  tk::xml::Document doc;
  if (doc.LoadXml(std::string_view(text))) (void)zem::KopCheckIncrementalDocument(doc.AsNode());

  for (LONG a : added) tkfuzz::Require(catalog.RemoveObjectMetaDescription(a) == S_OK, "an added id is removed");
  tkfuzz::Require(catalog.Count() == count, "removal leaves the catalogue as it was");
  return 0;
}
