#include "model/lobject_iterator.h"

void CLObjectIterator::Add(CLObject* object) {
  if (!object) return;
  bool wasDone = IsDone();
  m_objects.push_back(object);
  ++m_count;
  // A cursor past the end stays there; a fresh list starts at its first.
  if (wasDone && m_count == 1) m_cursor = m_objects.begin();
}
