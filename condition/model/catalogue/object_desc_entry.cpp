/*
 * Copies catalogue descriptions into the plain COM records that clients receive, and frees the
 * strings in such records. CopyTo allocates new BSTRs, so a record stays valid after its entry is
 * changed or removed, and whoever receives it releases it with the matching Free function.
 */
#include "condition/model/catalogue/object_desc_entry.h"

namespace zem {

namespace {
// An absent text becomes an empty string, so a client cannot tell the two apart.
BSTR CopyText(const OptText& text) { return tk::com::Utf8ToBstr(text ? *text : std::string()); }
}  // namespace

void ParamDescEntry::CopyTo(ZemMetaParamDesc* out) const {
  out->bstrName = CopyText(name);
  out->bstrIntName = CopyText(intName);
  out->attributes = attributes;
  out->bstrDatatype = CopyText(datatype);
  out->specifier = specifier;
}

void ObjectDescEntry::Reset() { *this = ObjectDescEntry(); }

void ObjectDescEntry::CopyTo(ZemMetaObjectDesc* out) const {
  out->elemId = elemId;
  out->baseElemId = baseElemId;
  out->cmdId = cmdId;
  out->bstrName = CopyText(name);
  out->bstrIntName = CopyText(intName);
  out->paramCount = paramCount;
  out->Language = language;
  out->powerflow = powerflow;
}

// The parameters stay behind while paramCount is copied, so on such a copy the count can exceed
// params.size() and FirstParam finds nothing.
ObjectDescEntry ObjectDescEntry::MetaCopy() const {
  ObjectDescEntry copy;
  copy.elemId = elemId;
  copy.baseElemId = baseElemId;
  copy.cmdId = cmdId;
  copy.name = name;
  copy.intName = intName;
  copy.paramCount = paramCount;
  copy.language = language;
  copy.powerflow = powerflow;
  copy.dynamic = dynamic;
  return copy;
}

const ParamDescEntry* ObjectDescEntry::FirstParam(ZemMetaParamSpecifier specifier) const {
  for (const auto& p : params) {
    if (p.specifier == specifier) return &p;
  }
  return nullptr;
}

void FreeMetaDesc(ZemMetaObjectDesc* desc) {
  if (!desc) return;
  SysFreeString(desc->bstrName);
  SysFreeString(desc->bstrIntName);
  // With the pointers cleared, a second call does no harm, as SysFreeString accepts null.
  desc->bstrName = nullptr;
  desc->bstrIntName = nullptr;
}

void FreeParamDesc(ZemMetaParamDesc* desc) {
  if (!desc) return;
  SysFreeString(desc->bstrName);
  SysFreeString(desc->bstrIntName);
  SysFreeString(desc->bstrDatatype);
  desc->bstrName = nullptr;
  desc->bstrIntName = nullptr;
  desc->bstrDatatype = nullptr;
}

}  // namespace zem
