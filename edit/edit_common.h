// What several sources of the editing commands and selections share.
#pragma once

#include <vector>

#include "graphics/figures/gr_obj.h"
#include "model/block.h"
#include "model/model_doc.h"
#include "model/node.h"

namespace edit_detail {

// Virtual key codes of the keys and the button a selection asks about.
inline constexpr unsigned kVkShift = 0x10;
inline constexpr unsigned kVkControl = 0x11;
inline constexpr unsigned kVkRButton = 0x02;

// The document's block; null without a document.
inline CBlock* BlockOf(CModelDoc* doc) { return doc ? doc->GetBlock() : nullptr; }

// The object as a node (a step, transition, branch or chain end); null for any other object.
inline CNode* AsNode(CLObject* object) {
  if (!object) return nullptr;
  const int type = object->GetType();
  return type >= kTypeStep && type <= kTypeChainEnd ? static_cast<CNode*>(object) : nullptr;
}

// The model objects of the figures that have one.
inline std::vector<CLObject*> ObjectsOf(const std::vector<CGrObj*>& figures) {
  std::vector<CLObject*> objects;
  for (CGrObj* figure : figures)
    if (CLObject* object = figure->GetModelObject()) objects.push_back(object);
  return objects;
}

}  // namespace edit_detail
