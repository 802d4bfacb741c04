// Flat lists of the elements of a network in the fixed walk order: the
// full list (elements with their operands) and the object list (elements
// only).
#pragma once

#include <vector>

#include "condition/model/elements/element.h"

namespace zem {

class CKopBox;
class CFupBoxImpl;

class CCondElemIterator {
 public:
  // `objectsOnly`: elements without their operands.
  CCondElemIterator(CCondition* condition, bool objectsOnly = false);
  virtual ~CCondElemIterator() = default;

  const std::vector<CElement*>& Elements() const { return elements_; }
  auto begin() const { return elements_.begin(); }
  auto end() const { return elements_.end(); }
  size_t Count() const { return elements_.size(); }
  bool Valid() const { return valid_; }
  bool Contains(IUnknown* element) const { return Find(element) != nullptr; }
  CElement* Find(IUnknown* element) const;

  // The successor of a LAD element in walk order.
  static CElement* NextKop(CElement* e);

 private:
  void CollectKop(CElement* start, bool objectsOnly, size_t budget);
  // A box's operands and pins.
  void CollectBox(CKopBox* box);
  // An FBD box with its pins, the boxes feeding them (depth first) and its
  // operands; false when the budget ran out.
  bool CollectFupBox(CFupBoxImpl* box, bool pinsOnly, size_t& budget);

  std::vector<CElement*> elements_;
  bool valid_ = false;
};

}  // namespace zem
