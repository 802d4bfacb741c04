// Reads condition XML into a new FBD network of a condition: boxes are made
// from the element descriptions, their inputs are filled in pin order and
// the boxes that feed them are linked in. The condition's network is not
// touched; the caller installs the result.
#pragma once

#include <string>

#include "condition/model/xml_model_reader.h"

namespace zem {

// Reads `text` in the vocabulary form of `options` as an FBD network.
// S_OK with the network in `out` (its start is the top box); E_FAIL with
// `problem` set otherwise, and then every element the read made is deleted
// and unregistered again. E_NOTIMPL names in `problem->text` a structure
// this reader does not build yet (virtual line inputs, open branches,
// dynamic boxes).
HRESULT ReadFupXml(CCondition* condition, const std::string& text, const CStringOptions& options, bool checking,
                   XmlReadResult* out, XmlReadProblem* problem);

}  // namespace zem
