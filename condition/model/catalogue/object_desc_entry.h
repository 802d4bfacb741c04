// The description of one element type as the object-type catalogue keeps
// it, and of one of its parameters.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "condition/model/include/zem_types.h"

namespace zem {

// A text that may be absent (the description has no such element).
using OptText = std::optional<std::string>;

struct ParamDescEntry {
  OptText name;         // text of the first NAME child
  OptText intName;      // text of the first INTERNATIONAL child; absent without one
  LONG attributes = 0;  // ZemMetaParamAttributes bits
  OptText datatype;     // the Type text
  ZemMetaParamSpecifier specifier = zemMetaInParam;

  // Fills `out` with new copies of the texts (an absent text as "").
  void CopyTo(ZemMetaParamDesc* out) const;
};

struct ObjectDescEntry {
  LONG elemId = 0;
  ElementConstants baseElemId = zemUndefinedElement;
  LONG cmdId = 0;
  OptText name;
  OptText intName;
  LONG paramCount = 0;
  LONG language = 0;  // bits zemFUP, zemKOP
  LONG powerflow = zemPfUndef;
  std::vector<ParamDescEntry> params;
  OptText family;
  LONG scope = -1;  // 0 internal, 1 public
  bool dynamic = false;
  // The description text of a dynamic description.
  std::string xmlText;

  // Every field to its empty value.
  void Reset();
  // The ZemMetaObjectDesc part with new copies of the texts (absent as "").
  void CopyTo(ZemMetaObjectDesc* out) const;
  // A copy of the ZemMetaObjectDesc part and the dynamic flag only (what an
  // object set keeps of a catalogue entry).
  ObjectDescEntry MetaCopy() const;
  // The first parameter with that specifier, or null.
  const ParamDescEntry* FirstParam(ZemMetaParamSpecifier specifier) const;
};

// Frees the texts of records filled by CopyTo and sets them to null.
void FreeMetaDesc(ZemMetaObjectDesc* desc);
void FreeParamDesc(ZemMetaParamDesc* desc);

}  // namespace zem
