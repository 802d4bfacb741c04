// The block's text library: the step texts of a sequencer block in the
// host's text service, named "Z9TakroFB" and the FB number, that the alarm
// message texts refer to.
#pragma once

#include <string>

#include "compiler/lang/alarm.h"
#include "host/objbase/aut.h"

namespace tk::comp::lang {

inline constexpr char kLibraryPrefix[] = "Z9TakroFB";

// The library's name (empty while the library is off for the pass); with
// `create` it is created or brought up to date with the step table, once
// per pass. A library that cannot be looked up gives warning 7633 and is off
// for the rest of the pass; one that cannot be created or updated, 7632.
std::string TextLibrary(AlarmPass& pass, const AlarmContext& context, bool create,
                        const gc_chart_record& chart);

// The program object that owns the block: the block itself when it is one,
// else the first program found over its parent and linked objects, breadth
// first; null when there is none.
HAUTOBJ ProgramOf(HAUTOBJ block);

// A host object array, deleted with its scope.
class ObjectArray {
 public:
  ObjectArray() : array_(AUTObjectArrayCreate()) {}
  ~ObjectArray() {
    if (array_) AUTObjectArrayDelete(array_);
  }
  ObjectArray(const ObjectArray&) = delete;
  ObjectArray& operator=(const ObjectArray&) = delete;
  HAUTARRAY get() const { return array_; }
  int Size() const { return array_ ? AUTObjectArraySize(array_) : 0; }
  HAUTOBJ At(int i) const { return AUTObjectArrayGetAt(array_, i); }

 private:
  HAUTARRAY array_;
};

}  // namespace tk::comp::lang
