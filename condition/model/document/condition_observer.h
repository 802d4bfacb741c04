// What the catalogue and the object sets tell a condition. The condition
// class implements it; until it exists, tests stand in for it.
#pragma once

#include "condition/model/catalogue/object_desc_entry.h"

namespace zem {

class ConditionObserver {
 public:
  // A dynamic description was replaced (the new entry) or removed.
  virtual void OnMetaDescriptionUpdated(const ObjectDescEntry& entry) = 0;
  virtual void OnMetaDescriptionRemoved(LONG elemId) = 0;
  // An element type was added to or removed from the condition's object
  // set; `notify` is the set's notification flag.
  virtual void OnSetElementAdded(const ObjectDescEntry& entry, bool notify) = 0;
  virtual void OnSetElementRemoved(LONG elemId, bool notify) = 0;

 protected:
  ~ConditionObserver() = default;
};

}  // namespace zem
