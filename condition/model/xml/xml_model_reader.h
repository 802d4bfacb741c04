// Reads condition XML into a new LAD network of a condition: the element
// readers, the checks against the element descriptions and the LAD model
// factory that links the elements into the grid. The condition's network is
// not touched; the caller installs the result.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "condition/model/elements/element.h"

namespace zem {

class CStringOptions;

struct XmlReadProblem {
  std::string text;  // "context && text", or the text alone
  LONG detail = 0;   // a ZemXmlProblemDetail bit; 0 for a quiet failure
};

struct XmlReadResult {
  // Every element of the network (operands are held by their elements).
  std::vector<tk::com::ComPtr<IUnknown>> elements;
  CElement* start = nullptr;  // null: the text describes no content
  std::optional<std::string> comment;
};

// Reads `text` in the vocabulary form of `options`. `checking`: the root
// name, the syntax version and the parameters are checked against the
// element descriptions (off for undo snapshots and core-only texts).
// S_OK with the network in `out`; E_FAIL with `problem` set otherwise, and
// then every element the read made is deleted and unregistered again.
HRESULT ReadKopXml(CCondition* condition, const std::string& text, const CStringOptions& options,
                   bool checking, XmlReadResult* out, XmlReadProblem* problem);

// Deepest element nesting the reader follows.
inline constexpr int kMaxXmlReadDepth = 200;

}  // namespace zem
