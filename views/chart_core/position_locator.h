// Turns a stored view position (location kind, object number, sub-index)
// back into the model object it names: a step or transition by number, a
// part of it, an entry of a permanent list, a comment or a structural node
// found from a step or transition. A part that is missing falls back to
// the object found before it; a step or transition that does not exist
// gives none.
#pragma once

#include "views/chart_core/chart_view_core.h"

class CBlock;
class CLObject;
class CNode;

class CPositionLocator {
 public:
  CPositionLocator(CBlock* block, const CViewPosition& position) : m_block(block), m_position(position) {}
  // The object of the position; null when none.
  CLObject* Locate() const;

 private:
  CNode* Step() const;
  CNode* Transition() const;
  // From `from` along the successor (forward) or predecessor link to the
  // first node of the type; null when the walk ends before one.
  CNode* Walk(CNode* from, int type, bool forward) const;
  // The entry at the record's number of the begin or end list; the list
  // itself for a negative number or one past its entries.
  CLObject* PermanentEntry(bool atBegin) const;
  // `count` steps to the right of a branch piece; the piece itself when
  // there are fewer.
  static CLObject* RightSibling(CNode* piece, int count);

  CBlock* m_block;
  const CViewPosition& m_position;
};
