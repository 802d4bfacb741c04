// The host's project object database as the document and its block link use
// it: owned object arrays, filters and object sets, the linked-object lookup
// and the texts the database gives about an object.
#pragma once

#include <string>

#include "host/objbase/aut.h"

// An object array of the database, deleted with its owner.
class CAutArray {
 public:
  CAutArray() : m_array(AUTObjectArrayCreate()) {}
  ~CAutArray() {
    if (m_array) AUTObjectArrayDelete(m_array);
  }
  CAutArray(const CAutArray&) = delete;
  CAutArray& operator=(const CAutArray&) = delete;

  HAUTARRAY Get() const { return m_array; }
  explicit operator bool() const { return m_array != nullptr; }
  // 0 for an array that could not be made.
  int Size() const;
  HAUTOBJ At(int index) const { return AUTObjectArrayGetAt(m_array, index); }

 private:
  HAUTARRAY m_array;
};

// A filter of the database, destroyed with its owner.
class CAutFilter {
 public:
  CAutFilter() : m_filter(AUTCreateFilter()) {}
  ~CAutFilter() {
    if (m_filter) AUTDestroyFilter(m_filter);
  }
  CAutFilter(const CAutFilter&) = delete;
  CAutFilter& operator=(const CAutFilter&) = delete;

  HAUTFILTER Get() const { return m_filter; }
  explicit operator bool() const { return m_filter != nullptr; }

 private:
  HAUTFILTER m_filter;
};

// Fills `out` with the first object linked to `object` with the type (0 any
// type) in the direction (0 any link, -1 the parent) and answers how many
// there are; a null object, or a lookup the database refuses, gives 0 and a
// null `out`.
int FindLinkedObject(HAUTOBJ object, int type, HAUTOBJ& out, int direction = 0);

// The object that a 4-byte object reference attribute names (a program's
// CPU module, a module's program), a handle of the current set; null when
// the attribute is missing or names nothing.
HAUTOBJ ReferencedObject(HAUTOBJ object, int attribute);

// The host path of an object: the names from the project down to the object,
// separated by backslashes; empty when the database cannot tell.
std::string HostPathOf(HAUTOBJ object);
