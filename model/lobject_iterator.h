// A short-lived list of model objects, filled once and read in order.
#pragma once

#include <list>

class CLObject;

class CLObjectIterator {
 public:
  virtual ~CLObjectIterator() = default;

  virtual void First() { m_cursor = m_objects.begin(); }
  virtual void Next() {
    if (m_cursor != m_objects.end()) ++m_cursor;
  }
  virtual bool IsDone() const { return m_cursor == m_objects.end(); }
  virtual CLObject* Current() const { return IsDone() ? nullptr : *m_cursor; }

  // Appends and counts a non-null object; null is ignored.
  void Add(CLObject* object);
  int GetCount() const { return m_count; }

 private:
  int m_count = 0;
  std::list<CLObject*> m_objects;
  std::list<CLObject*>::iterator m_cursor = m_objects.end();
};
