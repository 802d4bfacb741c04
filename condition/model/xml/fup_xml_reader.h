// Reads condition XML into a new FBD network of a condition: boxes are made
// from the element descriptions, their inputs are filled in pin order and
// the boxes that feed them are linked in. The condition's network is not
// touched; the caller installs the result.
#pragma once

#include <string>

#include "condition/model/xml/xml_model_reader.h"

namespace zem {

// Reads `text` in the vocabulary form of `options` as an FBD network.
// S_OK with the network in `out` (its start is the top box); E_FAIL with
// `problem` set otherwise, and then every element the read made is deleted
// and unregistered again. A clone without an explicit target, and a read
// while the condition holds a target context, keep the condition's target
// instead of the text's one.
HRESULT ReadFupXml(CCondition* condition, const std::string& text, const CStringOptions& options,
                   bool checking, XmlReadResult* out, XmlReadProblem* problem);

}  // namespace zem
