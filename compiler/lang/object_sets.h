// Object sets of the host's object database held for one scope: a set
// opened and closed however the scope is left, and the current set made
// current again.
#pragma once

#include "host/objbase/aut.h"

namespace tk::comp {

// Makes the set that was current on construction current again.
class CurrentSetGuard {
 public:
  CurrentSetGuard() : remembered_(AUTGetCurrentObjectSet()) {}
  ~CurrentSetGuard() { AUTSetCurrentObjectSet(remembered_); }
  CurrentSetGuard(const CurrentSetGuard&) = delete;
  CurrentSetGuard& operator=(const CurrentSetGuard&) = delete;

 private:
  HAUTSET remembered_;
};

// An object set opened with the mode (AUT_SET_WORKING, AUT_SET_PROJECT);
// null when it could not be opened. Its object handles end with it.
class OwnedSet {
 public:
  explicit OwnedSet(int mode = AUT_SET_WORKING) : set_(AUTOpenObjectSet(mode)) {}
  ~OwnedSet() { Close(); }
  OwnedSet(const OwnedSet&) = delete;
  OwnedSet& operator=(const OwnedSet&) = delete;
  HAUTSET get() const { return set_; }
  // Closes the set now; false when the host refused.
  bool Close() {
    if (!set_) return true;
    const bool closed = AUTOSCloseObjectSet(set_) == AUT_OK;
    set_ = nullptr;
    return closed;
  }

 private:
  HAUTSET set_;
};

}  // namespace tk::comp
